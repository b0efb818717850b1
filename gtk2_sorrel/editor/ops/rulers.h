/* The time rulers' commands: the bars the "Rulers" actions show and the
 * session's record of them, the rulers' scales and ranges after a change
 * of the view, the zoom or the tempo map, and the time bars' context
 * menus. Without a session they do nothing. GUI thread only. */
#pragma once

#include <vector>

#include <gdk/gdk.h>

#include "sorrel/tempo.h"
#include "sorrel/types.h"

#include "config/editing.h"

class EditorContext;

/* shows or hides the bars as their actions say and saves the choice; not
 * while the layout is held back */
void toggle_ruler_visibility (EditorContext&);
/* the node "RulerVisibility" in the session's extra state */
void store_ruler_visibility (EditorContext&);
/* a bar the saved state leaves out keeps its state; the CD marker bar
 * then shows when the session has CD markers */
void restore_ruler_visibility (EditorContext&);

/* the timecode, minutes:seconds and samples scales for the visible page,
 * for the rulers that show */
void compute_fixed_ruler_scale (EditorContext&);
void update_fixed_rulers (EditorContext&);
/* the timecode ruler alone, for a change of the clock's display */
void update_just_timecode (EditorContext&);
void compute_bbt_ruler_scale (EditorContext&, SORREL::samplepos_t lower, SORREL::samplepos_t upper);
void update_tempo_based_rulers (EditorContext&);
void compute_current_bbt_points (EditorContext&, std::vector<SORREL::TempoMap::BBTPoint>&, SORREL::samplepos_t lower,
				 SORREL::samplepos_t upper);

/* the menu of the time bar of type t, for a click at where */
void popup_ruler_menu (EditorContext&, SORREL::samplepos_t where, ItemType t);
/* a context click on the ruler labels presents the ruler dialog */
bool ruler_label_button_release (EditorContext&, GdkEventButton*);
