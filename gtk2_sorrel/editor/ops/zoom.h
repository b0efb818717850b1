/* The zoom commands: by steps about the zoom focus, to the session, its
 * material, the selection, a range or a preset span, and the focus
 * itself. A zoom asks the view for a new zoom and left edge, carried out
 * on idle, one step of the view's own undo. GUI thread only. */
#pragma once

#include <cstdint>

#include "sorrel/types.h"

#include "config/editing.h"

class EditorContext;

void horolog_zoom (EditorContext&, int64_t samples_per_pixel);
/* by half or twice, never out past the point where all the material fits */
void horolog_zoom_step (EditorContext&, bool zoom_out);
void horolog_zoom_step_scale (EditorContext&, bool zoom_out, double scale);
/* about the pointer, whatever the zoom focus */
void horolog_zoom_step_mouse_focus (EditorContext&, bool zoom_out);
void horolog_zoom_step_mouse_focus_scale (EditorContext&, bool zoom_out, double scale);
void horolog_zoom_session (EditorContext&);
void horolog_zoom_extents (EditorContext&);
void horolog_zoom_by_sample (EditorContext&, SORREL::samplepos_t start, SORREL::samplepos_t end);
/* by 3/2 or 1/2, the sample keeping its place on screen */
void horolog_zoom_to_sample (EditorContext&, bool coarser, SORREL::samplepos_t);
/* the selected regions' span, else the time selection's; false
 * when neither gives a range */
bool get_selection_extents (EditorContext const&, SORREL::samplepos_t& start, SORREL::samplepos_t& end);
/* to the selection, then clears it; with nothing selected one step out */
void horolog_zoom_selection (EditorContext&, Editing::ZoomAxis);
/* widens the range by 10 mm of screen on each side */
void calc_extra_zoom_edges (EditorContext const&, SORREL::samplepos_t& start, SORREL::samplepos_t& end);
/* ms below 1 zooms to the session */
void set_zoom_preset (EditorContext&, int64_t ms);
void cycle_zoom_focus (EditorContext&);
