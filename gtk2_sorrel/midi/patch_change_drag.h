/* PatchChangeDrag: moves a patch-change flag along its MIDI region; the
 * flag follows the pointer (kept within the region) and the release moves
 * the patch change there as one undo step. A double click without motion
 * opens the patch-change dialog instead. GUI thread only. */
#pragma once

#include "lanes/drag.h"

class MidiRegionView;
class PatchChange;

class PatchChangeDrag : public Drag
{
public:
	PatchChangeDrag (PublicEditor*, PatchChange*, MidiRegionView*);

	void motion (GdkEvent*, bool) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_movement_matters () const override { return false; }
	void setup_pointer_sample_offset () override;

private:
	MidiRegionView* _region_view;
	PatchChange* _patch_change;
	/* how far the flag has been moved, in pixels */
	double _cumulative_dx = 0;

	/* the session sample the pointer puts the patch change at */
	SORREL::samplepos_t target (GdkEvent*) const;
};
