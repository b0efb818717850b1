/* The playhead-following commands: the follow and stationary toggles,
 * which go through their actions so the menus agree, and the page turn
 * that brings the playhead back into view. GUI thread only. */
#pragma once

class EditorContext;

void toggle_follow_playhead ();
void toggle_stationary_playhead ();
/* a view that does not show the playhead turns to it: rolling forward
 * the playhead ends at the left edge, rolling backward at the right,
 * stopped a quarter page in; playing in reverse centres it */
void reset_x_origin_to_follow_playhead (EditorContext&);
