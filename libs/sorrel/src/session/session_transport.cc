/*
 * Takes requests to roll, stop, locate, loop or play ranges and turns them into transport state.
 * While the engine runs this session, requests are left in atomics for the process thread;
 * otherwise the position and speed are changed on the spot and the signals emitted here. Most
 * speed changes end in apply_transport_speed(), which also ends recordings and works out the
 * auto-return position. The methods ending in _rt run in the audio thread, where they read range
 * lists between rt_enter() and rt_leave() and wake the notifier for follow-up work.
 */
#include "sorrel/session_transport.h"

#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"

#include <algorithm>
#include <cmath>

#include "sorrel/audioengine.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"
#include "sorrel/transport_master.h"

namespace SORREL {

SessionTransport::SessionTransport (Session& s)
	: _session (s)
{
}

SessionTransport&
Session::transport ()
{
	return *_transport;
}

SessionTransport const&
Session::transport () const
{
	return *_transport;
}

void
SessionTransport::request_transport_speed (double speed)
{
	// Only a start from standstill at exactly normal speed with recording enabled is turned into a
	// count-in; the roll is then left to the record side. The pending test lets a second request
	// through as a plain roll.
	if (speed == 1.0 && _session.config.get_count_in () &&
	    _session.record ().record_status () == SessionRecord::Enabled && transport_stopped () &&
	    !_session.record ().count_in_pending ()) {
		_session.record ().request_count_in_record ();
		return;
	}
	apply_transport_speed (speed);
}

samplepos_t
SessionTransport::auto_return_target ()
{
	// Taken even if auto-return is off or the transport is stopped, so an old return request
	// cannot affect a later stop.
	const samplepos_t asked = _requested_return.exchange (-1);
	if (!_session.config.get_auto_return () || transport_stopped ()) {
		return -1;
	}
	return asked >= 0 ? asked : _roll_start.load ();
}

void
SessionTransport::apply_transport_speed (double speed)
{
	_quieten_at_speed.store (Config->get_quieten_at_speed ());
	const double most = Config->get_max_transport_speed ();
	// A limit of 0 or less means no limit. With a limit of 8, a speed of -10 becomes -8.
	if (most > 0.0) {
		speed = std::clamp (speed, -most, most);
	}
	if (speed == 0.0 && _session._record->actively_recording ()) {
		_session._record->disable_record (false);
	}
	samplepos_t back = -1;
	if (speed == 0.0) {
		_play_range.store (false);
		_range_index.store (-1);
		_session._record->_record_from.store (-1);
		if (_session._record->_count_in_request.exchange (false)) {
			/* the process thread never took it up */
			_session._record->_counting_in.store (false);
		}
		// Asked before the new speed is stored, because auto_return_target() gives -1 for a
		// transport that is already stopped.
		back = auto_return_target ();
	}
	if (_session._engine.running () && _session._engine.session () == &_session) {
		if (back >= 0) {
			_requested_locate.store (back);
		}
		// The speed is stored before the flag that announces it, so a thread that sees the flag
		// reads the new speed.
		_requested_speed.store (speed);
		_speed_request_pending.store (true);
		if (speed == 0.0) {
			/* the takes of a recording that stops here become regions */
			_session._record->finish_capture ();
		}
	} else {
		if (back >= 0) {
			_transport_sample.store (back);
		} else if (speed != 0.0 && transport_stopped ()) {
			_roll_start.store (_transport_sample.load ());
		}
		_session._record->_counting_in.store (false);
		_transport_speed.store (speed);
		const SessionRecord::RecordState before = _session._record->record_status ();
		_session._record->follow_transport_rt (speed == 1.0);
		TransportStateChange (); /* EMIT SIGNAL */
		if (_session._record->record_status () != before) {
			_session._record->RecordStateChanged (); /* EMIT SIGNAL */
		}
	}
}

void
SessionTransport::request_play_loop (bool yn, bool change_transport_roll)
{
	Location* loc = _session._locations->auto_loop_location ();
	if (yn && (!loc || loc->end () <= loc->start ())) {
		return;
	}
	if (yn) {
		// Loop and range play exclude each other: this drops the ranges, and request_play_range()
		// turns the loop off.
		_play_range.store (false);
		_range_index.store (-1);
		// The bounds are in place before _play_loop is set, so a reader that sees the loop turned
		// on does not find the old ones.
		_loop_start.store (loc->start ());
		_loop_end.store (loc->end ());
	}
	_play_loop.store (yn);
	if (yn && change_transport_roll) {
		request_locate (loc->start (), true);
	} else if (!yn && change_transport_roll) {
		request_stop ();
	}
	TransportStateChange (); /* EMIT SIGNAL */
}

// Gives the stretch in which input is recorded, in transport samples. A "to" of -1 leaves the end
// open, which is also the result when neither punch is on or no punch range is set.
void
SessionTransport::rt_capture_window (samplecnt_t latency, samplepos_t& from, samplepos_t& to) const
{
	from = _session._record->record_from ();
	to = -1;
	const bool in = _rt_punch_in.load (std::memory_order_relaxed);
	const bool out = _rt_punch_out.load (std::memory_order_relaxed);
	if (!in && !out) {
		return;
	}
	samplepos_t ps, pe;
	uint32_t seq;
	/* a writer never waits for us, and writes seldom */
	for (;;) {
		// The counter is odd while the punch range is being changed. Start and end are used only
		// if it was even and unchanged around both reads; otherwise they could come from two
		// different ranges.
		seq = _punch_seq.load (std::memory_order_acquire);
		ps = _punch_start.load (std::memory_order_acquire);
		pe = _punch_end.load (std::memory_order_acquire);
		if (!(seq & 1) && seq == _punch_seq.load (std::memory_order_relaxed)) {
			break;
		}
	}
	if (ps < 0) {
		return;
	}
	/* what comes in at transport sample t was played at t - latency */
	if (in) {
		// With a punch-in at 48000 and a latency of 256, recording begins at 48256, or later if
		// the recording itself starts later.
		from = std::max (from, ps + latency);
	}
	if (out) {
		to = pe + latency;
	}
}

void
SessionTransport::request_play_range (std::list<AudioRange> const* ranges, bool leave_rolling)
{
	boost::shared_ptr<std::vector<AudioRange>> r (new std::vector<AudioRange>);
	if (ranges) {
		for (AudioRange const& a : *ranges) {
			// The end is the last sample played, so a range whose end equals its start is one
			// sample long and is kept.
			if (a.end >= a.start && a.start >= 0) {
				r->push_back (a);
			}
		}
	}
	// No usable range, or a null list, cancels range play. This is how request_cancel_play_range()
	// works.
	if (r->empty ()) {
		const bool was = _play_range.exchange (false);
		_range_index.store (-1);
		if (!leave_rolling && transport_rolling ()) {
			request_stop ();
		} else if (was) {
			TransportStateChange (); /* EMIT SIGNAL */
		}
		return;
	}
	if (_play_loop.load ()) {
		request_play_loop (false, false);
	}
	const samplepos_t first = r->front ().start;
	// The new list is published before the index and the flag are set, so index 0 refers to it
	// when end_play_range_rt() looks it up.
	boost::shared_ptr<std::vector<AudioRange>> w = _play_ranges.write_copy ();
	w->swap (*r);
	_play_ranges.update (w);
	_range_index.store (0);
	_rt_range_done.store (false);
	_play_range.store (true);
	request_locate (first, true);
	TransportStateChange (); /* EMIT SIGNAL */
}

void
SessionTransport::request_cancel_play_range ()
{
	request_play_range (nullptr, true);
}

void
SessionTransport::request_bounded_roll (samplepos_t start, samplepos_t end)
{
	if (end <= start) {
		return;
	}
	// The caller's end lies one past the last sample and AudioRange's does not: 0 to 48000 becomes
	// 0 to 47999. end_play_range_rt() adds the 1 back.
	std::list<AudioRange> one { AudioRange (start, end - 1, 0) };
	request_play_range (&one, true);
}

std::list<AudioRange>
SessionTransport::current_audio_range () const
{
	std::list<AudioRange> l;
	if (_play_range.load ()) {
		boost::shared_ptr<std::vector<AudioRange>> r = _play_ranges.reader ();
		l.assign (r->begin (), r->end ());
	}
	return l;
}

/* notifier thread: the process thread stopped at the last range's end */
void
SessionTransport::finish_range_play ()
{
	samplepos_t back = -1;
	// Repeats the choice made in auto_return_target(), which cannot be used here: the transport
	// has already stopped, and it would answer -1.
	const samplepos_t asked = _requested_return.exchange (-1);
	if (_session.config.get_auto_return ()) {
		back = asked >= 0 ? asked : _roll_start.load ();
	}
	_session._record->_record_from.store (-1);
	if (_rt_range_recorded && !Config->get_latched_record_enable ()) {
		_session._record->disable_record (false, true);
	}
	if (back >= 0) {
		request_locate (back, false);
	}
	_session._record->finish_capture ();
}

void
SessionTransport::goto_start ()
{
	request_locate (_session._ranges->current_start_sample ());
}

void
SessionTransport::request_locate (samplepos_t target, bool with_roll)
{
	target = std::max<samplepos_t> (0, target);
	with_roll =
		with_roll || (_auto_play_legal && _session.config.get_auto_play () && !_session._render->rendering ());
	if (_session._engine.running () && _session._engine.session () == &_session) {
		_requested_locate.store (target);
		// Goes to apply_transport_speed() directly, so a locate that rolls does not set off a
		// count-in.
		if (with_roll) {
			apply_transport_speed (1.0);
		}
	} else {
		_transport_sample.store (target);
		if (with_roll) {
			if (transport_stopped ()) {
				_roll_start.store (target);
			}
			_transport_speed.store (1.0);
		}
		PositionChanged (target); /* EMIT SIGNAL */
		Located (target);         /* EMIT SIGNAL */
	}
}

// The length of the preroll before pos. A setting of 0 or more is in seconds, 2.0 at 48000 Hz
// giving 96000 samples; a negative one is a number of bars.
samplecnt_t
SessionTransport::preroll_samples (samplepos_t pos) const
{
	const float pr = Config->get_preroll_seconds ();
	if (pr >= 0.f) {
		return (samplecnt_t) std::llround ((double) pr * (double) _session._sample_rate);
	}
	/* bars back from pos, as far as the map goes */
	const uint32_t bars = (uint32_t) std::lround (-pr);
	const double beats = _session.tempo_map ().beat_at_sample (pos);
	const double want = bars * _session.tempo_map ().meter_at_sample (pos).divisions_per_bar ();
	// Too little music lies before pos: two bars of four beats need 8, so at beat 5 the preroll
	// runs from zero and its length is pos.
	if (want > beats) {
		return pos;
	}
	return _session.tempo_map ().bbt_duration_at (pos, BBT_Time (bars, 0, 0), -1);
}

void
SessionTransport::request_transport_speed (double speed, bool, TransportRequestSource)
{
	request_transport_speed (speed);
}

void
SessionTransport::request_transport_speed_nonzero (double speed, bool as_default, TransportRequestSource origin)
{
	if (speed != 0.0) {
		request_transport_speed (speed, as_default, origin);
	}
}

void
SessionTransport::request_stop (bool abort, bool, TransportRequestSource)
{
	// Must come before the stop below, which would finish the takes in the ordinary way and turn
	// them into regions.
	if (abort) {
		/* what was captured is not kept: the takes end unrecorded */
		_session.record ().disable_record (false, true);
		_session.record ().finish_capture (true);
	}
	request_transport_speed (0.0);
}

void
SessionTransport::request_locate (samplepos_t target, LocateTransportDisposition d, TransportRequestSource)
{
	switch (d) {
	case MustRoll:
		request_locate (target, true);
		break;
	case MustStop:
		// The stop may ask for a return position of its own; the locate after it replaces that
		// with the target.
		request_stop ();
		request_locate (target, false);
		break;
	case RollIfAppropriate:
		/* a rolling transport rolls on from there */
		request_locate (target, false);
		break;
	}
}

void
SessionTransport::request_sync_source (boost::shared_ptr<TransportMaster> m)
{
	if (!m) {
		return;
	}
	if (MIDIClock_TransportMaster* mc = dynamic_cast<MIDIClock_TransportMaster*> (m.get ())) {
		mc->set_session_bpm (_session.tempo_map ().tempo_at_sample (0).quarter_notes_per_minute ());
	}
	if (TransportMasterManager::instance ().set_current (m)) {
		return;
	}
	_session.config.set_external_sync (m->type () != Engine);
}

bool
SessionTransport::transport_master_is_external () const
{
	boost::shared_ptr<TransportMaster> m = TransportMasterManager::instance ().current ();
	return _session.config.get_external_sync () && m && m->type () != Engine;
}

bool
SessionTransport::synced_to_engine () const
{
	boost::shared_ptr<TransportMaster> m = TransportMasterManager::instance ().current ();
	return _session.config.get_external_sync () && m && m->type () == Engine;
}

bool
SessionTransport::transport_locked () const
{
	boost::shared_ptr<TransportMaster> m = TransportMasterManager::instance ().current ();
	// Without an external master there is nothing to wait for, so the transport counts as locked.
	return !transport_master_is_external () || (m && m->locked ());
}

void
SessionTransport::check_track_speed ()
{
	const double speed = transport_speed ();
	// Tracks are told only of a rolling speed that differs from the last one. A stop does not
	// reset it, so stopping and starting again at the same speed emits nothing.
	if (speed == 0.0 || speed == _last_rolling_speed) {
		return;
	}
	_last_rolling_speed = speed;
	/* held for the walk: a route added meanwhile puts a new list in place */
	boost::shared_ptr<RouteList> const routes = _session.routes ().get_routes ();
	for (auto const& r : *routes) {
		if (boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r)) {
			t->SpeedChanged (); /* EMIT SIGNAL */
		}
	}
}

/* Audio thread: a roll forwards that came out behind where it started went round the loop. */
void
SessionTransport::note_loop_rt (samplepos_t from, samplepos_t to)
{
	if (to < from) {
		_rt_looped.store (true, std::memory_order_release);
		if (AudioEngine::in_process_callback ()) {
			_session._engine.wake_notifier ();
		}
	}
}

/* Audio thread: a block that reaches a skip range has the next one start
 * at its end. A take is never cut short by one. */
void
SessionTransport::skip_rt (samplepos_t pos, samplecnt_t advance)
{
	_skip_ranges.rt_enter ();
	for (AudioRange const& r : *_skip_ranges.reader_raw ()) {
		// With a range from 1000 to 2000, a block of 512 from 512 reaches 1024 and the next one
		// starts at 2000.
		if (pos < r.end && pos + advance >= r.start) {
			samplepos_t none = -1;
			// Stored only if no locate is waiting, so one that was already asked for wins over the
			// skip.
			_requested_locate.compare_exchange_strong (none, r.end);
			break;
		}
	}
	_skip_ranges.rt_leave ();
}

/* Audio thread: at the end of the range it plays, go on to the next
 * one or stop there. True when the transport stopped. */
bool
SessionTransport::end_play_range_rt (samplepos_t pos, samplecnt_t advance)
{
	const int i = _range_index.load ();
	if (i < 0) {
		return false;
	}
	bool stopped = false;
	_play_ranges.rt_enter ();
	std::vector<AudioRange> const& r = *_play_ranges.reader_raw ();
	if ((size_t) i < r.size ()) {
		const samplepos_t end = r[i].end + 1;
		// With a last sample of 47999 the end is 48000: a block of 512 from 47616 reaches 48128
		// and so finishes the range.
		if (pos < end && pos + advance >= end) {
			if ((size_t) i + 1 < r.size ()) {
				_range_index.store (i + 1);
				_requested_locate.store (r[i + 1].start);
			} else {
				_range_index.store (-1);
				_play_range.store (false);
				// Kept for finish_range_play(), which runs after the stop, when the status may no
				// longer say that the range was recorded.
				_rt_range_recorded = _session._record->record_status () == SessionRecord::Recording;
				// Puts the transport right at the range's end, even if the block ran past it, and
				// drops the fraction of a sample carried along.
				_transport_sample.store (end);
				_rt_frac = 0.0;
				_transport_speed.store (0.0);
				// Set after the state above with release order, so a thread that reads the flag
				// with acquire also sees the final position and _rt_range_recorded.
				_rt_range_done.store (true, std::memory_order_release);
				_rt_transport_changed.store (true, std::memory_order_release);
				if (AudioEngine::in_process_callback ()) {
					_session._engine.wake_notifier ();
				}
				stopped = true;
			}
		}
	}
	_play_ranges.rt_leave ();
	return stopped;
}

} // namespace SORREL
