/* Commands that select many objects at once: all of some lanes, those
 * before or after a point, those inside the loop, punch or time range, and
 * the inverse of the selection on the clicked lane; and the time range
 * taken from a location or from the selected regions. The working lanes
 * are the selected ones, or all when none is. Each is one step of the
 * selection's history. GUI thread only. */
#pragma once

#include "sorrel/types.h"

#include "lanes/selection.h"

class EditorContext;
class EditorCursor;

namespace SORREL {
class Location;
}

void select_all_objects (EditorContext&, Selection::Operation);
void select_all_in_track (EditorContext&, Selection::Operation);
void invert_selection_in_track (EditorContext&);
void select_all_selectables_using_edit (EditorContext&, bool after, bool from_context_menu);
void select_all_selectables_using_cursor (EditorContext&, EditorCursor*, bool after);
void select_all_selectables_between (EditorContext&, bool within);
void select_all_selectables_using_loop (EditorContext&);
void select_all_selectables_using_punch (EditorContext&);
void select_all_selectables_using_time_selection (EditorContext&);

/* the time selection from a location, the loop or punch range, or the
 * selected regions (with their lanes); then range mode, unless smart
 * object mode */
void set_selection_from_range (EditorContext&, SORREL::Location&);
void set_selection_from_loop (EditorContext&);
void set_selection_from_punch (EditorContext&);
void set_selection_from_region (EditorContext&);
/* the range between the playhead and the edit point as the time
 * selection, in place of the one there was */
void select_range_between (EditorContext&);
/* [start, end] as the time selection, with the clicked lane */
void select_range (EditorContext&, SORREL::samplepos_t start, SORREL::samplepos_t end);
