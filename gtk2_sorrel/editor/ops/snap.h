/* Snapping: a position to the nearest marker, region boundary or grid
 * line, the grid lines from the grid type and the density the rulers show;
 * a target farther than the threshold in pixels does not pull. The
 * editor's snap_to and snap_to_grid forward here. GUI thread only. */
#pragma once

#include <cstdint>

#include "sorrel/types.h"

class EditorContext;

typedef union _GdkEvent GdkEvent;

/* as the snap mode says; off snaps nothing unless ensure_snap. The
 * division becomes 0. */
void snap_to (EditorContext&, SORREL::MusicSample&, SORREL::RoundMode direction = SORREL::RoundNearest,
	      SORREL::SnapPref pref = SORREL::SnapToAny_Visual, bool ensure_snap = false);
/* the event's snap modifier inverts the snap mode; no event, no snap */
void snap_to_with_modifier (EditorContext&, SORREL::MusicSample&, GdkEvent const*,
			    SORREL::RoundMode direction = SORREL::RoundNearest,
			    SORREL::SnapPref pref = SORREL::SnapToAny_Visual);
/* to the grid line of the grid type, whatever the snap mode */
SORREL::MusicSample snap_to_grid (EditorContext&, SORREL::MusicSample, SORREL::RoundMode, SORREL::SnapPref);
/* how far the nth paste of that duration goes, snapped */
SORREL::samplecnt_t get_paste_offset (EditorContext&, SORREL::samplepos_t pos, uint32_t paste_count,
				      SORREL::samplecnt_t duration);
