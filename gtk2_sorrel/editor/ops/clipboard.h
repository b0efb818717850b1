/* The editor's clipboard commands: cut, copy, delete and clear of the
 * selected regions and control points or of the time range on the track
 * and automation lanes, and paste of the cut buffer onto the lanes. In the
 * modes that edit the contents the selected notes of each MIDI region view
 * are cut and copied instead, and notes are pasted into the MIDI region
 * under the paste position. Also the removal of regions and the filling
 * of a track with repeats of them. Each change is one undoable command.
 * GUI thread only. */
#pragma once

#include <cstdint>

#include "sorrel/types.h"

#include "config/editing.h"

namespace Horolog {
class Beats;
}

class EditorContext;
class RegionSelection;
class TimeAxisView;
class TrackViewList;

/* what the clipboard keeps between commands; the editor owns one */
struct ClipboardState {
	/* where the last cut or copy came from; paste falls back to it */
	TimeAxisView* last_cut_copy_source_track = nullptr;
	/* pastes at the last paste position so far, and that position (-1: none) */
	uint32_t paste_count = 0;
	SORREL::samplepos_t last_paste_pos = -1;
};

void cut (EditorContext&);
void copy (EditorContext&);
/* over the editor's own strip, its selected processors go instead */
void delete_ (EditorContext&);
bool can_cut_copy (EditorContext&);
void cut_copy (EditorContext&, Editing::CutCopyOp);
void cut_copy_midi (EditorContext&, Editing::CutCopyOp);
void cut_copy_ranges (EditorContext&, Editing::CutCopyOp);
/* the selected points into the cut buffer, relative to the earliest
 * (in beats from earliest on, with midi) */
void cut_copy_points (EditorContext&, Editing::CutCopyOp, Horolog::Beats earliest, bool midi);
void keyboard_paste (EditorContext&);
void paste (EditorContext&, float times, bool from_context_menu);
void mouse_paste (EditorContext&);
/* position: the largest sample position for the edit point */
void paste_internal (EditorContext&, SORREL::samplepos_t position, float times, int32_t division);

/* regions: cut, copy, delete and clear into the cut buffer, removal,
 * fill */
void cut_copy_regions (EditorContext&, Editing::CutCopyOp, RegionSelection&);
void remove_selected_regions (EditorContext&);
void remove_clicked_region (EditorContext&);
void region_fill_track (EditorContext&);
/* the selected regions, or the one under the pointer */
void duplicate_regions (EditorContext&, float times);
/* the lanes a range action acts on: the selected ones, else those of the
 * selected regions, else all; each playlist once */
TrackViewList get_tracks_for_range_action (EditorContext&);
