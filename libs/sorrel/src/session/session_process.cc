#include "sorrel/async_midi_port.h"
#include "sorrel/automation_control.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_butler.h"
#include "sorrel/session_click.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_scripts.h"
#include "sorrel/session_timecode_out.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"

#include <kiln/undo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include <kiln/tsan_lock.h>

#include "sorrel/audioengine.h"
#include "sorrel/auditioner.h"
#include "sorrel/disk_reader.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/track.h"
#include "sorrel/varispeed.h"

namespace SORREL {

/* audio thread from here to render(): nothing below allocates, locks or
 * logs on the way through process() */

void
Session::rt_click_and_audition (pframes_t nframes, samplepos_t pos, bool rolling)
{
	if (_click->_rt_count_in_left > 0) {
		_click->rt_count_in (nframes);
	} else if (rolling && _transport->_rt_speed == 1.0 &&
		   !_render->_render_active.load (std::memory_order_relaxed) &&
		   _click->_clicking.load (std::memory_order_relaxed) &&
		   (!_click->_click_record_only.load (std::memory_order_relaxed) || _record->actively_recording ())) {
		_click->rt_click (pos, nframes);
	} else {
		_click->_rt_click_into = -1;
		/* the click's output is silent between clicks */
		std::fill_n (_click->_click.data (), std::min<size_t> (nframes, _click->_click.size ()), 0.f);
		_click->rt_deliver_click (std::min<pframes_t> (nframes, (pframes_t) _click->_click.size ()), false);
	}
	_audition->rt_audition (nframes);
}

samplepos_t
Session::engine_transport_sample () const
{
	return transport ().transport_sample ();
}

void
Session::engine_freewheel_idle ()
{
	renderer ().wait_while_render_held ();
}

void
Session::engine_xrun (samplepos_t at)
{
	SessionRecord& rec = record ();
	bool const recording = rec.actively_recording ();
	rec.set_recording_at_last_xrun (recording);
	Xrun (at); /* EMIT SIGNAL */
	/* the take so far is kept, as when the disk writer falls behind */
	if (recording && Config && Config->get_stop_recording_on_xrun ()) {
		rec.disable_record (false, true);
	}
}

void
Session::engine_end_recording ()
{
	record ().disable_record (false, true);
}

void
Session::process (pframes_t nframes)
{
	if (nframes > Route::max_block) {
		nframes = Route::max_block;
	}
	if (AsyncMidiPort* vk = _ports->_rt_vkbd_port.load (std::memory_order_acquire)) {
		/* before the routes, which take it in this cycle */
		if (AudioEngine::in_process_callback ()) {
			vk->cycle_start (nframes);
		}
	}
	if (AudioEngine::in_process_callback ()) {
		_timecode_out->rt_timecode_cycle_start (nframes);
		_timecode_out->rt_read_mmc (nframes);
	}
	_scripts->run_session_scripts (nframes);
	if (_render->_render_armed.load ()) {
		_render->_render_armed = false;
		_render->_render_pos.store (_render->_render_start);
		_transport->_transport_sample.store (_render->_render_start);
		_transport->_transport_speed.store (1.0);
		_render->_render_active = true;
	}
	const bool rendering = _render->_render_active.load ();
	if (rendering && _render->_render_preroll > 0) {
		/* the routes run with the transport stopped: tracks give silence */
		const pframes_t n = (pframes_t) std::min<samplecnt_t> (nframes, _render->_render_preroll);
		_graph->process_routes (n, _render->_render_start, false);
		_render->_render_preroll -= n;
		if (_render->_render_preroll == 0) {
			_render->_render_settled.store (true);
		}
		if (_render->_render_cancel.load ()) {
			_render->finish_render (false);
		}
		return;
	}
	/* a played value the notifier has still to take over (a solo) holds
	 * the render a block, as it would reach a block played in time */
	if (rendering && (_render->_render_hold.load () || AutomationControl::handover_pending ())) {
		if (_render->_render_cancel.load ()) {
			_render->finish_render (false);
			return;
		}
		return;
	}
	/* A render keeps its own place and always rolls: a stop or locate that
	 * reaches the transport meanwhile (applied at once while no engine
	 * runs the session) must not hold it on one block or send it back.
	 * A request made meanwhile waits for the render's end, not lost. */
	samplepos_t loc = rendering ? -1 : _transport->_requested_locate.load ();
	if (loc >= 0) {
		_transport->_transport_sample.store (loc);
		_transport->_rt_frac = 0.0;
		_transport->_rt_located_at.store (loc, std::memory_order_release);
		/* only now, so that audible_sample () never reports the old
		 * position as settled; a request made meanwhile waits for the
		 * next cycle */
		samplepos_t done = loc;
		_transport->_requested_locate.compare_exchange_strong (done, -1);
	}
	bool speed_applied = false;
	const double was = _transport->_transport_speed.load ();
	if (!rendering && _transport->_speed_request_pending.exchange (false)) {
		const double requested = _transport->_requested_speed.load ();
		_transport->_transport_speed.store (requested);
		if (requested == 1.0 || requested == 0.0) {
			/* normal speed plays the samples themselves again */
			_transport->_rt_frac = 0.0;
		}
		speed_applied = true;
	}
	if (!rendering) {
		_transport->follow_transport_master (nframes, loc, speed_applied);
	}

	if (!rendering && _record->_count_in_request.exchange (false)) {
		_click->_rt_count_in_left = _record->_count_in_length.load ();
		_click->_rt_count_in_done = 0;
	} else if (speed_applied && _click->_rt_count_in_left > 0) {
		/* any speed asked for ends the count-in */
		_click->_rt_count_in_left = 0;
		_record->_counting_in.store (false);
	}

	const samplepos_t pos = rendering ? _render->_render_pos.load () : _transport->_transport_sample.load ();
	const double speed = rendering ? 1.0 : _transport->_transport_speed.load ();
	if (!rendering && was == 0.0 && speed != 0.0) {
		_transport->_roll_start.store (pos);
	}
	const bool rolling = speed != 0.0;
	if (rendering) {
		_transport->_rt_frac = 0.0;
	}
	_transport->_rt_speed = speed;
	const int dir = speed < 0.0 ? -1 : 1;
	/* noted in the order they are told, so a notifier looking in between
	 * keeps that order */
	bool notice = speed_applied || loc >= 0;
	/* takes are made at normal speed only */
	if (!rendering && _record->follow_transport_rt (speed == 1.0)) {
		_rt_record_changed.store (true, std::memory_order_release);
		notice = true;
	}
	if (speed_applied) {
		_transport->_rt_transport_changed.store (true, std::memory_order_release);
	}
	if (notice && AudioEngine::in_process_callback ()) {
		_engine.wake_notifier ();
	}

	/* the loop this block plays: only from inside it */
	samplepos_t ls = 0, le = 0;
	if (!rendering && _transport->_play_loop.load () && speed > 0.0) {
		ls = _transport->_loop_start.load ();
		le = _transport->_loop_end.load ();
		if (pos < ls || pos >= le) {
			ls = le = 0;
		}
	}
	const bool loop_changed = ls != _transport->_rt_loop_start || le != _transport->_rt_loop_end;
	_transport->_rt_loop_start = ls;
	_transport->_rt_loop_end = le;

	/* real time: tracks play what the butler read ahead */
	const bool streaming = !rendering && AudioEngine::in_process_callback () && !_engine.freewheeling ();
	const bool turned = rolling && dir != _transport->_rt_dir;
	if (streaming && (!rolling || !_butler->_rt_rolled || loc >= 0 || loop_changed || turned)) {
		/* stopped, the readers wait to play forwards */
		_transport->_rt_dir = rolling ? dir : 1;
		if (!_butler->seek_playback_rt (pos, nframes) && rolling) {
			/* the transport holds here until the butler has the place */
			_butler->_rt_rolled = false;
			/* the devices wait with it */
			_timecode_out->rt_send_timecode (pos, nframes, 0.0, true, loc >= 0);
			_graph->process_routes (nframes, pos, false);
			return;
		}
	}
	_butler->_rt_rolled = streaming && rolling;
	/* A span rendered at the engine's pace plays what the butler read, not
	 * the playlists: like a roll's start it waits, writing nothing, until
	 * the butler has the place and a block of it, so a butler that is late
	 * (or still where the playhead stood) costs time, never samples. */
	if (rendering && AudioEngine::in_process_callback () && !_engine.freewheeling ()) {
		_transport->_rt_dir = 1;
		const pframes_t want = (pframes_t) std::max<samplecnt_t> (
			0, std::min<samplecnt_t> (nframes, _render->_render_end - pos));
		if (want > 0 && !_butler->seek_playback_rt (pos, want)) {
			/* nothing runs meanwhile, as while the render is held: the
			 * processors take up the span where the settling left them */
			if (_render->_render_cancel.load ()) {
				_render->finish_render (false);
			}
			return;
		}
	}

	pframes_t n = nframes;
	if (rendering) {
		n = (pframes_t) std::max<samplecnt_t> (0, std::min<samplecnt_t> (nframes, _render->_render_end - pos));
	}
	if (!rendering && AudioEngine::in_process_callback ()) {
		_timecode_out->rt_send_timecode (pos, n, speed, rolling, loc >= 0);
	}
	if (n > 0) {
		_graph->process_routes (n, pos, rolling);
	}

	if (rendering) {
		bool stop = _render->_render_cancel.load () || n == 0;
		if (!stop && _routes->_master_out) {
			Route& m = *_routes->_master_out;
			const uint32_t nch = m.output ()->n_audio_rt ();
			for (uint32_t c = 0; c < nch && c < _render->_master_ptrs.size (); ++c) {
				_render->_master_ptrs[c] = m.output ()->audio_rt (c)->buffer ().data ();
			}
			/* the render callback runs here while freewheeling: no device
			 * waits for this thread, so the callback may block */
			if (_render->_render_cb (_render->_master_ptrs.data (),
						 std::min<uint32_t> (nch, (uint32_t) _render->_master_ptrs.size ()), n,
						 pos) != 0) {
				stop = true;
			}
		}
		_render->_render_pos.store (pos + n);
		if (stop || pos + n >= _render->_render_end) {
			_render->finish_render (!stop ||
						(pos + n >= _render->_render_end && !_render->_render_cancel.load ()));
			return; // the transport is back where it was
		}
		_transport->_transport_sample.store (pos + n);
		return;
	}

	if (_click->_rt_count_in_left > 0) {
		_click->_rt_count_in_done += n;
		_click->_rt_count_in_left -= n;
		if (_click->_rt_count_in_left <= 0) {
			/* counted in: roll (and record) from here */
			_click->_rt_count_in_left = 0;
			_transport->_roll_start.store (pos);
			/* no one sees the count-in over with the speed still 0 */
			_record->_counting_in.store (false);
			_transport->_transport_speed.store (1.0);
			_transport->_rt_transport_changed.store (true, std::memory_order_release);
			if (AudioEngine::in_process_callback ()) {
				_engine.wake_notifier ();
			}
		}
	}
	if (!rolling) {
		return;
	}
	if (speed > 0.0 && _transport->_play_range.load (std::memory_order_relaxed) &&
	    _transport->end_play_range_rt (pos, (samplecnt_t) std::ceil (speed * n))) {
		return;
	}
	if (speed > 0.0 && _record->record_status () != SessionRecord::Recording) {
		_transport->skip_rt (pos, (samplecnt_t) std::ceil (speed * n));
	}
	if (speed == 1.0 && _transport->_rt_frac == 0.0) {
		const samplepos_t next = DiskReader::loop_advance (pos, n, ls, le);
		_transport->_transport_sample.store (next);
		_transport->note_loop_rt (pos, next);
		return;
	}
	samplepos_t next;
	Varispeed::advance (pos, _transport->_rt_frac, speed, n, ls, le, next, _transport->_rt_frac);
	if (next < 0) {
		/* backwards into the start: stop there */
		next = 0;
		_transport->_rt_frac = 0.0;
		_transport->_transport_speed.store (0.0);
		_transport->_rt_transport_changed.store (true, std::memory_order_release);
		if (AudioEngine::in_process_callback ()) {
			_engine.wake_notifier ();
		}
	}
	_transport->_transport_sample.store (next);
	if (speed > 0.0) {
		_transport->note_loop_rt (pos, next);
	}
}

} // namespace SORREL
