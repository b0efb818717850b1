/* Moves of the playhead, the other editor cursors, the selected marker
 * and the ends of the time selection: to the selection, to region
 * boundaries and region points, and the playhead by pages. A direction is
 * 1 forward, -1 backward. The playhead is never moved here: the session
 * locates and the playhead follows. GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>

#include "sorrel/region.h"
#include "sorrel/types.h"

class EditorContext;
class EditorCursor;
class TimeAxisView;
class TrackViewList;

void move_to_start (EditorContext&);
void move_to_end (EditorContext&);
void center_playhead (EditorContext&);
void center_edit_point (EditorContext&);
void cursor_to_selection_start (EditorContext&, EditorCursor*);
void cursor_to_selection_end (EditorContext&, EditorCursor*);
void selected_marker_to_selection_start (EditorContext&);
void selected_marker_to_selection_end (EditorContext&);
void set_playhead_cursor (EditorContext&);
void set_edit_point (EditorContext&);
void cursor_align (EditorContext&, bool playhead_to_edit);

/* the nearest region start or end over the lanes; -1 for none */
SORREL::samplepos_t get_region_boundary (EditorContext&, SORREL::samplepos_t pos, int32_t dir, bool with_selection,
					 bool only_onscreen);
SORREL::samplepos_t find_next_region_boundary (SORREL::samplepos_t pos, int32_t dir, TrackViewList const&);
void cursor_to_next_region_boundary (EditorContext&, bool with_selection);
void cursor_to_previous_region_boundary (EditorContext&, bool with_selection);
void selected_marker_to_next_region_boundary (EditorContext&, bool with_selection);
void selected_marker_to_previous_region_boundary (EditorContext&, bool with_selection);
void move_range_selection_start_or_end_to_region_boundary (EditorContext&, bool move_end, bool next);

boost::shared_ptr<SORREL::Region> find_next_region (SORREL::samplepos_t, SORREL::RegionPoint, int32_t dir,
						    TrackViewList&, TimeAxisView** ontrack = nullptr);
void cursor_to_next_region_point (EditorContext&, EditorCursor*, SORREL::RegionPoint);
void cursor_to_previous_region_point (EditorContext&, EditorCursor*, SORREL::RegionPoint);
void selected_marker_to_next_region_point (EditorContext&, SORREL::RegionPoint);
void selected_marker_to_previous_region_point (EditorContext&, SORREL::RegionPoint);

/* by a page and a quarter */
void scroll_playhead (EditorContext&, bool forward);
/* to the next or previous onset of the selected lanes' playlists, or of
 * the regions the operation takes */
void tab_to_transient (EditorContext&, bool forward);
