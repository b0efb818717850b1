/*
 * Gathers requests to move or zoom the view and passes them on as one combined change from a GLib
 * idle handler. Each queue call sets a kind bit and its value in _pending, so the last value of a
 * kind wins, then arms the handler. After a change has gone out, _change_done holds the next one
 * until pre_render or the 100 ms fallback clears it.
 */
#include "editor/visual_change_queue.h"

#include <glib.h>
#include <glibmm/main.h>

VisualChangeQueue::VisualChangeQueue (std::function<void (VisualChange const&)> carry_out,
				      std::function<void ()> want_render)
	: _carry_out (std::move (carry_out))
	, _want_render (std::move (want_render))
	, _change_done (false)
	, _changes_done (0)
{
}

VisualChangeQueue::~VisualChangeQueue ()
{
	_fallback.disconnect ();
	if (_pending.idle_handler_id >= 0) {
		g_source_remove (_pending.idle_handler_id);
	}
}

void
VisualChangeQueue::queue_zoom (int64_t spp)
{
	_pending.add (VisualChange::ZoomLevel);
	_pending.samples_per_pixel = spp;
	ensure_idle_handler ();
}

void
VisualChangeQueue::queue_time_origin (SORREL::samplepos_t s)
{
	_pending.add (VisualChange::TimeOrigin);
	_pending.time_origin = s;
	ensure_idle_handler ();
}

void
VisualChangeQueue::queue_y_origin (double y)
{
	_pending.add (VisualChange::YOrigin);
	_pending.y_origin = y;
	ensure_idle_handler ();
}

void
VisualChangeQueue::queue_video_timeline ()
{
	_pending.add (VisualChange::VideoTimeline);
	ensure_idle_handler ();
}

void
VisualChangeQueue::ensure_idle_handler ()
{
	if (_pending.idle_handler_id < 0) {
		_pending.idle_handler_id = g_idle_add_full (110, _idle_handler, this, 0);
		_pending.being_handled = false;
	}
}

int
VisualChangeQueue::_idle_handler (void* arg)
{
	return static_cast<VisualChangeQueue*> (arg)->idle_handler ();
}

int
VisualChangeQueue::idle_handler ()
{
	// Returning 0 makes GLib drop this source, so its id is forgotten first; with a stale id
	// ensure_idle_handler would not arm again.
	_pending.idle_handler_id = -1;
	if (_pending.pending == 0) {
		return 0;
	}
	/* one change per canvas render: the next pre-render re-arms it, so
	 * make sure there is a next render even when the last change drew
	 * nothing */
	if (_change_done) {
		_want_render ();
		if (!_fallback.connected ()) {
			_fallback = Glib::signal_timeout ().connect (
				[this] () {
					_change_done = false;
					if (_pending.pending) {
						ensure_idle_handler ();
					}
					return false;
				},
				100);
		}
		return 0;
	}
	_pending.being_handled = true;
	VisualChange vc = _pending;
	// Cleared before the call, so that a change queued from within _carry_out is kept for the next
	// round.
	_pending.pending = (VisualChange::Type) 0;
	_carry_out (vc);
	_pending.being_handled = false;
	_change_done = true;
	++_changes_done;
	return 0;
}

void
VisualChangeQueue::pre_render ()
{
	_fallback.disconnect ();
	_change_done = false;
	if (_pending.pending) {
		ensure_idle_handler ();
	}
}
