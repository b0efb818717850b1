/* Commands that move the edges of regions: trim to the edit point, to a
 * neighbour or to a range, and crop. Each is one undo step, none when
 * nothing changes. GUI thread only. */
#pragma once

#include "sorrel/types.h"

namespace SORREL {
class Location;
}

class EditorContext;

/* the regions at the edit point, their start (front) or end to it */
void trim_region (EditorContext&, bool front);
/* each region's end to the start of the next one (forward), or its start
 * to the end of the previous one */
void trim_to_region (EditorContext&, bool forward);
/* the regions that reach past both ends of the range, to the range */
void trim_region_to_location (EditorContext&, SORREL::Location const&, char const* name);
void trim_region_to_loop (EditorContext&);
void trim_region_to_punch (EditorContext&);
/* the top regions at either end of the range on the selected lanes (all
 * when none is), cut to it, inside an undo step the caller opens */
void crop_region_to (EditorContext&, SORREL::samplepos_t start, SORREL::samplepos_t end);
/* to the time selection, else to the edit range */
void crop_region_to_selection (EditorContext&);
