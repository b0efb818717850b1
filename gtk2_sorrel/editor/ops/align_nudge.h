/* Commands that move regions in time without changing their length
 * (align, capture-offset nudges, a lane's nudge, sequence, snap to the
 * grid), the stacking order of the selected regions and their sync
 * points. Each is one undo step, none when nothing moves. GUI thread
 * only. */
#pragma once

#include <boost/shared_ptr.hpp>

#include "sorrel/region.h"
#include "sorrel/types.h"

class EditorContext;
class RegionSelection;

/* the regions at the edit point: their start, end or sync point to it */
void align_regions (EditorContext&, SORREL::RegionPoint);
/* the first of them so, the others keeping their distance to it */
void align_regions_relative (EditorContext&, SORREL::RegionPoint);
void align_region (EditorContext&, boost::shared_ptr<SORREL::Region>, SORREL::RegionPoint,
		   SORREL::samplepos_t position);

/* by the session's worst output latency */
void nudge_forward_capture_offset (EditorContext&);
void nudge_backward_capture_offset (EditorContext&);
/* everything after the edit point (or the whole lane) of the selected
 * lanes, by the nudge clock */
void nudge_track (EditorContext&, bool use_edit, bool forwards);
/* end to start in position order; locked regions stay */
void sequence_regions (EditorContext&);
void snap_regions_to_grid (EditorContext&);
/* asks the crossfade and pull-back lengths */
void close_region_gaps (EditorContext&);

enum class LayerOperation { Raise, RaiseToTop, Lower, LowerToBottom };
void do_layer_operation (EditorContext&, LayerOperation);

/* for those of the regions that hold the position */
void set_sync_point (EditorContext&, SORREL::samplepos_t where, RegionSelection const&);
void set_region_sync_position (EditorContext&);
void remove_region_sync (EditorContext&);
/* each region back where its contents were recorded */
void naturalize_region (EditorContext&);
