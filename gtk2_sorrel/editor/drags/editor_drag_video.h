/* VideoTimeLineDrag: moves the session's video in whole video frames by
 * dragging its bar, and with it the audio regions locked to the video;
 * one undoable command at the end. GUI thread. */
#pragma once

#include <list>

#include "editor/drags/editor_drag.h"

class VideoTimeLineDrag : public EditorDrag
{
public:
	VideoTimeLineDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool) override;
	void finished (GdkEvent*, bool) override;
	void aborted (bool) override;

	bool y_movement_matters () const override { return false; }
	bool allow_vertical_autoscroll () const override { return false; }

private:
	struct Follower {
		RegionView* view;
		SORREL::samplepos_t initial_position;
	};
	std::list<Follower> _views;
	SORREL::samplepos_t _startdrag_video_offset = 0;
	SORREL::samplepos_t _max_backwards_drag = -1;
	bool _stuck = false;

	/* whole video frames */
	SORREL::samplepos_t quantized (SORREL::samplepos_t) const;
	std::string timecode (SORREL::samplepos_t) const;
};
