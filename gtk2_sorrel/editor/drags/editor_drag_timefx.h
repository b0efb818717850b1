/* ScrubDrag: scrubs the transport from the pointer's motion; release
 * stops it. TimeFXDrag: the pointer sets a new end for the primary region,
 * the lane shows the stretched extent, and release hands the ratio to the
 * editor's time stretch of the selected regions. GUI thread only. */
#pragma once

#include "editor/drags/editor_drag.h"

class ScrubDrag : public EditorDrag
{
public:
	ScrubDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}
};

class TimeFXDrag : public RegionDrag
{
public:
	TimeFXDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	void setup_video_sample_offset () override
	{
		_video_sample_offset = 0;
		_preview_video = false;
	}

private:
	SORREL::samplepos_t snapped_end (GdkEvent*) const;
};
