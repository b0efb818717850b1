/* The editor's playback commands: run-ups to playing and recording from
 * the playhead, playing the selection, a range or a location; and the
 * commands of the playhead and the edit point: jumps between marks, the
 * session range, markers at the playhead, loop and punch ends at the edit
 * point; locations, loop and punch from the selection or the regions.
 * Without a session each does nothing. The transport is only asked: the
 * engine locates and rolls. GUI thread only. */
#pragma once

#include "sorrel/types.h"

class EditorContext;

namespace SORREL {
class Location;
}

void play_selection (EditorContext&);
/* with "follow-edits" on and a selection: its range with pre- and
 * post-roll; otherwise from the playhead after the pre-roll, returning
 * there */
void play_with_preroll (EditorContext&);
void rec_with_preroll (EditorContext&);
void rec_with_count_in (EditorContext&);
/* the selected tracks (else those of the selected regions) soloed; with a
 * time range and restart, that range is played */
void play_solo_selection (EditorContext&, bool restart);
void transition_to_rolling (EditorContext&, bool forwards);
void jump_forward_to_mark (EditorContext&);
void jump_backward_to_mark (EditorContext&);
void set_session_start_from_playhead (EditorContext&);
void set_session_end_from_playhead (EditorContext&);
void toggle_location_at_playhead_cursor (EditorContext&);
void add_location_from_playhead_cursor (EditorContext&);
void remove_location_at_playhead_cursor (EditorContext&);
void set_punch_start_from_edit_point (EditorContext&);
void set_punch_end_from_edit_point (EditorContext&);
void set_loop_start_from_edit_point (EditorContext&);
void set_loop_end_from_edit_point (EditorContext&);
/* when stopped with "follow-edits" on: to the position less the pre-roll */
void maybe_locate_with_edit_preroll (EditorContext&, SORREL::samplepos_t);

void play_from_start (EditorContext&);
void play_from_edit_point (EditorContext&);
/* while rolling only stops there */
void play_from_edit_point_and_return (EditorContext&);
void play_edit_range (EditorContext&);
void play_selected_region (EditorContext&);
void loop_location (EditorContext&, SORREL::Location&);
void play_location (EditorContext&, SORREL::Location&);

/* a mark at the playhead, not undoable */
void set_mark (EditorContext&);
void add_location_from_selection (EditorContext&);
/* one range over the regions, or one per region */
void add_location_from_region (EditorContext&);
void add_locations_from_region (EditorContext&);
void clear_locations (EditorContext&);
void set_loop_from_selection (EditorContext&, bool play);
void set_loop_from_region (EditorContext&, bool play);
void set_punch_from_selection (EditorContext&);
void set_punch_from_region (EditorContext&);
/* punch in, then out, then neither, press by press */
void set_auto_punch_range (EditorContext&);
void set_session_extents_from_selection (EditorContext&);
