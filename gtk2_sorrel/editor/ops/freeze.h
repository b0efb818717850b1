/* Freezing the clicked audio track, bouncing the clicked range of the
 * selected tracks or the selected regions, giving MIDI regions sources of
 * their own, and combining the selected regions of each lane into
 * compound ones. The freeze runs in a worker thread while the GUI thread
 * keeps the interface alive under a modal progress window; the others run
 * in the GUI thread. */
#pragma once

class EditorContext;

void freeze_route (EditorContext&);
void unfreeze_route (EditorContext&);
void bounce_range_selection (EditorContext&, bool replace, bool enable_processing);
/* each selected region through its lane's track into new files and a
 * region in the source list; the playlists stay as they are, so there is
 * nothing to undo */
void bounce_region_selection (EditorContext&, bool with_processing);
void fork_region (EditorContext&);
void combine_regions (EditorContext&);
void uncombine_regions (EditorContext&);
