/* Rendering the master bus output block by block into a callback, with
 * the engine freewheeling or, when no engine runs the session, in the
 * calling thread. */
#include "sorrel/session_render.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <kiln/tsan_lock.h>

#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

namespace SORREL {

SessionRender::SessionRender (Session& s)
	: _session (s)
{
}

SessionRender::~SessionRender () {}

SessionRender&
Session::renderer ()
{
	return *_render;
}

SessionRender const&
Session::renderer () const
{
	return *_render;
}

int
SessionRender::start_render_from_reset (samplepos_t start, samplepos_t end, RenderCallback const& cb,
					std::function<void (bool)> const& finished, RenderStart how)
{
	const int r = reset_and_start_render (start, end, cb, finished, how);
	if (r != 0 || how != SettledAndHeld) {
		return r;
	}
	/* the silence has run: the processors have told their latency */
	while (!_render_settled.load () && !_render_done_flag.load () && !render_orphaned ()) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	/* always: another thread may have taken the change notice and not be
	 * done with it yet */
	_session._latency->_rt_latency_changed.store (false, std::memory_order_release);
	_session.latency ().update_latency_compensation ();
	return 0;
}

int
SessionRender::reset_and_start_render (samplepos_t start, samplepos_t end, RenderCallback const& cb,
				       std::function<void (bool)> const& finished, RenderStart how)
{
	Kiln::TsanLock pl (_session._engine.process_lock ());
	boost::shared_ptr<RouteList> rl = _session.routes ().get_routes ();
	for (auto const& r : *rl) {
		r->reset_processing ();
	}
	/* the feeds' delay lines too: nothing of a block before is heard. The
	 * graph is held for the walk: the notifier may put a new one in place */
	boost::shared_ptr<ProcessGraph> const graph = _session._graph->_process_graph.reader ();
	for (auto const& n : graph->nodes) {
		for (auto const& f : n.feeds) {
			if (f.delay) {
				f.delay->clear ();
			}
		}
	}
	_render_preroll_request = how == FromRest ? 0 : _session.nominal_sample_rate ();
	_render_hold = how == SettledAndHeld;
	const int r = start_render (start, end, cb, finished);
	_render_preroll_request = 0;
	if (r != 0) {
		_render_hold = false;
	}
	return r;
}

void
SessionRender::finish_render (bool completed)
{
	_render_completed = completed;
	_render_active = false;
	_session._transport->_transport_sample.store (_render_saved_position);
	_session._transport->_transport_speed.store (_render_saved_speed);
	if (_session._engine.running ()) {
		_session._engine.freewheel (false);
	}
	if (_render_finished) {
		_render_finished (completed);
	}
	_render_done_flag = true;
}

int
SessionRender::start_render (samplepos_t start, samplepos_t end, RenderCallback const& cb,
			     std::function<void (bool)> const& finished)
{
	if (_render_active.load () || _render_armed.load () || !cb || end <= start || start < 0) {
		return -1;
	}
	const uint32_t nch = _session.routes ().master_out ()
				     ? _session.routes ().master_out ()->output ()->n_ports ().n_audio ()
				     : 0;
	_master_ptrs.assign (nch, nullptr);
	_render_cb = cb;
	_render_finished = finished;
	_render_start = start;
	_render_end = end;
	_render_pos = start;
	_render_preroll = _render_preroll_request;
	_render_preroll_request = 0;
	_render_settled = _render_preroll == 0;
	_render_cancel = false;
	_render_done_flag = false;
	_render_completed = false;
	_render_saved_position = _session._transport->_transport_sample.load ();
	if (_session._latency->_rt_latency_changed.exchange (false, std::memory_order_acq_rel)) {
		/* told by a block this thread ran itself */
		_session.latency ().update_latency_compensation ();
	}
	_render_saved_speed = _session._transport->_transport_speed.load ();

	if (_session._engine.running () && _session._engine.session () == &_session) {
		_session._engine.freewheel (true);
		_render_armed = true;
		return 0;
	}
	/* no process thread: render in this one (a held render up to where it
	 * waits) */
	_render_armed = true;
	render_here ();
	return 0;
}

void
SessionRender::render_here ()
{
	const pframes_t block = std::min<pframes_t> (_session._engine.samples_per_cycle (), Route::max_block);
	while (!_render_done_flag.load () && !(_render_hold.load () && _render_settled.load ())) {
		_session.process (block);
		/* no notifier runs for this thread's blocks */
		if (AutomationControl::handover_pending ()) {
			AutomationControl::take_handovers ();
		}
	}
}

void
SessionRender::release_render (samplepos_t end)
{
	if (!_render_hold.load ()) {
		return;
	}
	_render_end = std::max (end, _render_start);
	_render_hold.store (false);
	wake_held_render ();
	if (!(_session._engine.running () && _session._engine.session () == &_session)) {
		render_here ();
	}
}

void
SessionRender::wait_while_render_held ()
{
	/* freewheeling, the back end would only call again at once: wait for
	 * the release a while instead. Never inside a block: whoever releases
	 * may need the process lock or the back end's first. */
	auto held = [this] () { return _render_hold.load () || AutomationControl::handover_pending (); };
	if (!_render_active.load () || !held ()) {
		return;
	}
	Glib::Threads::Mutex::Lock lm (_render_lock);
	if (held () && !_render_cancel.load ()) {
		_render_cond.wait_until (_render_lock, g_get_monotonic_time () + 5000);
	}
}

void
SessionRender::wake_held_render ()
{
	Glib::Threads::Mutex::Lock lm (_render_lock);
	_render_cond.broadcast ();
}

int
SessionRender::render (samplepos_t start, samplepos_t end, RenderCallback const& cb)
{
	if (start_render (start, end, cb)) {
		return -1;
	}
	while (!_render_done_flag.load ()) {
		if (render_orphaned ()) {
			end_render ();
			break;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	return _render_completed ? 0 : -1;
}

bool
SessionRender::render_orphaned () const
{
	if (!_render_armed.load () && !_render_active.load ()) {
		return false;
	}
	return !_session._engine.running () || _session._engine.has_died () ||
	       _session._engine.running_session () != &_session;
}

bool
SessionRender::end_render ()
{
	/* a held block waiting for its release lets go of the process lock */
	wake_held_render ();
	/* with the process lock no block is under way, so nothing below races
	 * the process thread */
	Kiln::TsanLock pl (_session._engine.process_lock ());
	const bool live = _render_armed.load () || _render_active.load ();
	_render_hold = false;
	if (live) {
		_render_armed = false;
		_render_active = false;
		_render_completed = false;
		_session._transport->_transport_sample.store (_render_saved_position);
		_session._transport->_transport_speed.store (_render_saved_speed);
		_session._engine.freewheel (false);
		_render_done_flag = true;
	}
	/* their owner may go once the render is over: never call them again */
	_render_cb = RenderCallback ();
	_render_finished = std::function<void (bool)> ();
	return live;
}

} // namespace SORREL
