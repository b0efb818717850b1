/* VisualChangeQueue: the changes of the view (zoom, left edge, vertical
 * scroll, the video timeline) asked for since the last one was carried
 * out, gathered into one and carried out from an idle handler, one per
 * canvas render. The editor makes and owns it, hands it what carries a
 * change out and what asks the canvas for a render, and calls pre_render
 * before each render. GUI thread only.
 */
#pragma once

#include <cstdint>
#include <functional>

#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "sorrel/types.h"

/* a pending change: its kinds, values and idle handler */
struct VisualChange {
	enum Type {
		TimeOrigin = 0x1,
		ZoomLevel = 0x2,
		YOrigin = 0x4,
		VideoTimeline = 0x8,
	};
	VisualChange ()
		: pending ((Type) 0)
		, time_origin (0)
		, samples_per_pixel (0)
		, y_origin (0)
		, idle_handler_id (-1)
		, being_handled (false)
	{
	}
	void add (Type t) { pending = Type (pending | t); }

	Type pending;
	SORREL::samplepos_t time_origin;
	int64_t samples_per_pixel;
	double y_origin;
	int idle_handler_id;
	bool being_handled;
};

class VisualChangeQueue : public sigc::trackable
{
public:
	VisualChangeQueue (std::function<void (VisualChange const&)> carry_out, std::function<void ()> want_render);
	~VisualChangeQueue ();

	void queue_zoom (int64_t samples_per_pixel);
	void queue_time_origin (SORREL::samplepos_t);
	void queue_y_origin (double);
	void queue_video_timeline ();
	/* before each render of the canvas: the next change may go */
	void pre_render ();

	VisualChange const& pending () const { return _pending; }
	/* how many changes the idle handler has carried out */
	uint64_t done () const { return _changes_done; }

private:
	void ensure_idle_handler ();
	static int _idle_handler (void*);
	int idle_handler ();

	std::function<void (VisualChange const&)> _carry_out;
	std::function<void ()> _want_render;
	VisualChange _pending;
	bool _change_done;
	uint64_t _changes_done;
	/* a render that never comes (the canvas hidden or covered) must not
	 * hold a change back for ever */
	sigc::connection _fallback;
};
