/* SessionTransport: the session's transport, owned by the session
 * (Session::transport ()): its position and speed, the requests that
 * move it, loop and range play, the transport master's queries and the
 * transport's signals. The requests are for non-audio threads; the
 * process thread reads the position, the speed and the rt_ values of the
 * block it plays with inline atomic loads (no lock). */

#pragma once

#include <atomic>
#include <cmath>
#include <list>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/rcu.h"
#include "sorrel/session_record.h"
#include "sorrel/types.h"

namespace SORREL {

class Session;
class TransportMaster;

class SessionTransport
{
public:
	explicit SessionTransport (Session&);

	SessionTransport (SessionTransport const&) = delete;
	SessionTransport& operator= (SessionTransport const&) = delete;

	samplepos_t transport_sample () const { return _transport_sample.load (); }
	/* latent_locate: set when a locate was asked for that the process
	 * thread has not carried out yet, so the position is still the old one */
	samplepos_t audible_sample (bool* latent_locate = nullptr) const
	{
		if (latent_locate) {
			*latent_locate = _requested_locate.load () >= 0;
		}
		return transport_sample ();
	}
	double transport_speed () const { return _transport_speed.load (); }
	bool transport_rolling () const { return _transport_speed.load () != 0.0; }
	bool transport_stopped () const { return !transport_rolling (); }
	/* Applied at the start of the next block (at once when the engine does
	 * not run). Below 0 the transport plays backwards (and stops at 0);
	 * other speeds than 1 play the tracks resampled. The speed's size is
	 * held to "max-transport-speed". */
	void request_transport_speed (double speed);
	void request_stop () { request_transport_speed (0.0); }
	void request_locate (samplepos_t target, bool with_roll = false);
	/* Loop play over the loop range (Locations::auto_loop_location; none:
	 * nothing happens): while it is on, the transport goes from the end
	 * of the range back to its start within a block, sample-exactly (the
	 * disk readers read across the end ahead). change_transport_roll:
	 * starting locates to the range's start and rolls; ending stops. */
	void request_play_loop (bool yn, bool change_transport_roll = false);
	/* Process thread: the transport samples a track with that capture
	 * latency keeps while recording, [from, to) (-1: no bound). With
	 * "punch-in" [and "punch-out"] on, the take, placed back by the
	 * latency, starts [ends] exactly at the punch range's start [end]. */
	void rt_capture_window (samplecnt_t latency, samplepos_t& from, samplepos_t& to) const;
	bool get_play_loop () const { return _play_loop.load (); }
	/* Range play: the transport plays each range in turn (ends inclusive)
	 * and stops after the last, at the end of the block that reaches its
	 * end; auto-return applies. A non-empty list locates to the first
	 * start and rolls. Null or empty ends range play: the transport rolls
	 * on with leave_rolling, else stops. Cancelling always rolls on. */
	void request_play_range (std::list<AudioRange> const* ranges, bool leave_rolling = false);
	void request_cancel_play_range ();
	/* one range start ... end (end exclusive) */
	void request_bounded_roll (samplepos_t start, samplepos_t end);
	bool get_play_range () const { return _play_range.load (); }
	std::list<AudioRange> current_audio_range () const;
	/* process thread, during a block: the loop range it plays, or false */
	bool rt_loop_range (samplepos_t& start, samplepos_t& end) const
	{
		start = _rt_loop_start;
		end = _rt_loop_end;
		return end > start;
	}
	/* process thread, during a block: the speed it plays at (0 stopped)
	 * and the fraction of a sample past transport_sample () it starts
	 * at; rt_direction () is the way the disk readers read (1 while
	 * stopped) */
	double rt_speed () const { return _rt_speed; }
	double rt_fraction () const { return _rt_frac; }
	int rt_direction () const { return _rt_dir; }
	/* process thread: what the tracks' playback is scaled by at this
	 * speed ("quieten-at-speed": 12 dB down from twice normal speed on) */
	gain_t rt_speed_gain () const
	{
		return _quieten_at_speed.load (std::memory_order_relaxed) && std::fabs (_rt_speed) >= 2.0 ? 0.25118864f
													  : 1.f;
	}
	/* The requests as sources make them. as_default marks a speed meant
	 * to stay; the non-zero form ignores a speed of 0 (the transport keeps
	 * its speed). */
	void request_transport_speed (double speed, bool as_default, TransportRequestSource);
	void request_transport_speed_nonzero (double speed, bool as_default, TransportRequestSource);
	void request_stop (bool abort, bool clear_state, TransportRequestSource);
	void request_locate (samplepos_t target, LocateTransportDisposition, TransportRequestSource);
	/* follow the master (the engine's own master: the session's own
	 * transport); turns "external-sync" on for any other */
	void request_sync_source (boost::shared_ptr<TransportMaster>);
	/* "external-sync" is on and the current master is not the engine's own */
	bool transport_master_is_external () const;
	/* "external-sync" is on and the master is the engine's own transport */
	bool synced_to_engine () const;
	/* the transport keeps to its master: always under its own or the
	 * engine's, and while an outside master's readings are followed */
	bool transport_locked () const;
	/* The speed's size; transport_speed () gives its direction by its
	 * sign, 0 when stopped. */
	double engine_speed () const { return std::fabs (_transport_speed.load ()); }
	/* With the option "auto-play" on, every locate also rolls, once the
	 * session's owner allows it (off while the session loads). */
	void allow_auto_play (bool yn) { _auto_play_legal = yn; }
	void goto_start ();

	/* "preroll-seconds" before pos, in samples; a value below 0 is that
	 * many bars, at the tempo and meter before pos (never more than pos
	 * holds). */
	samplecnt_t preroll_samples (samplepos_t pos) const;
	/* With "auto-return" on, a stop goes back to where the last roll
	 * started, or to the sample asked for here (once; negative: none). */
	void set_requested_return_sample (samplepos_t p) { _requested_return.store (p); }
	samplepos_t requested_return_sample () const { return _requested_return.load (); }

	/* in the requesting thread, or the engine's notifier thread when the
	 * process thread applied the request */
	Kiln::Signal0<void> TransportStateChange;
	/* a locate done: the position it went to; with the engine running
	 * told by its notifier thread, after PositionChanged */
	Kiln::Signal1<void, samplepos_t> Located;
	Kiln::Signal1<void, samplepos_t> PositionChanged;
	/* the transport went from the loop's end back to its start (notifier thread) */
	Kiln::Signal0<void> TransportLooped;

private:
	/* the process thread and the session's notices play what is kept here */
	friend class Session;
	friend class SessionRender;
	friend class SessionRecord;
	friend class SessionRanges;

	/* the body of request_transport_speed, past the count-in */
	void apply_transport_speed (double speed);
	/* with "auto-return" on, where a stop goes; -1 for nowhere */
	samplepos_t auto_return_target ();
	/* notifier thread: the process thread stopped at the last range's end */
	void finish_range_play ();
	/* process thread: the skip ranges, the range play's ends and the loop's
	 * turn in the block the transport advanced over */
	void skip_rt (samplepos_t pos, samplecnt_t advance);
	bool end_play_range_rt (samplepos_t pos, samplecnt_t advance);
	void note_loop_rt (samplepos_t from, samplepos_t to);
	/* process thread: the transport takes the current master's speed
	 * and position while "external-sync" is on */
	void follow_transport_master (pframes_t, samplepos_t& located, bool& speed_changed);
	/* TransportStateChange: a new speed other than stopped reaches the tracks */
	void check_track_speed ();
	/* loop and punch ranges as the process thread sees them: written
	 * under _range_lock, read through the sequence count */
	void follow_transport_ranges ();
	void sync_transport_ranges ();

	Session& _session;

	std::atomic<samplepos_t> _transport_sample { 0 };
	std::atomic<double> _transport_speed { 0.0 };
	std::atomic<double> _requested_speed { 0.0 };
	std::atomic<bool> _speed_request_pending { false };
	std::atomic<samplepos_t> _requested_locate { -1 };
	std::atomic<bool> _auto_play_legal { false };
	/* with "auto-return" on, where a stop goes; -1 for nowhere */
	std::atomic<samplepos_t> _requested_return { -1 };
	/* where the last roll started (process thread, or any while no engine runs) */
	std::atomic<samplepos_t> _roll_start { 0 };
	std::atomic<bool> _quieten_at_speed { true };
	/* varispeed (process thread): see rt_speed () */
	double _rt_speed = 0.0;
	double _rt_frac = 0.0;
	int _rt_dir = 1;
	/* loop play: asked (any thread), and what this block plays (process thread) */
	std::atomic<bool> _play_loop { false };
	std::atomic<samplepos_t> _loop_start { 0 };
	std::atomic<samplepos_t> _loop_end { 0 };
	samplepos_t _rt_loop_start = 0;
	samplepos_t _rt_loop_end = 0;
	/* range play: the ranges (read by the process thread), the one it
	 * plays, and the end it reached (the notifier finishes the stop) */
	std::atomic<bool> _play_range { false };
	SerializedRCUManager<std::vector<AudioRange>> _play_ranges { boost::shared_ptr<std::vector<AudioRange>> (
		new std::vector<AudioRange>) };
	std::atomic<int> _range_index { -1 };
	std::atomic<bool> _rt_range_done { false };
	/* changes the process thread made, for Session::emit_pending_rt_notices */
	std::atomic<bool> _rt_transport_changed { false };
	std::atomic<samplepos_t> _rt_located_at { -1 };
	std::atomic<bool> _rt_looped { false };
	/* the skip ranges a forward roll jumps over; none while skip-playback is off */
	SerializedRCUManager<std::vector<AudioRange>> _skip_ranges { boost::shared_ptr<std::vector<AudioRange>> (
		new std::vector<AudioRange>) };
	bool _rt_range_recorded = false;
	Kiln::ScopedConnection _speed_connection;
	double _last_rolling_speed = 1.0;
	std::atomic<bool> _rt_external_sync { false };
	mutable std::mutex _range_lock;
	std::atomic<uint32_t> _punch_seq { 0 };
	std::atomic<samplepos_t> _punch_start { -1 };
	std::atomic<samplepos_t> _punch_end { -1 };
	std::atomic<bool> _rt_punch_in { false };
	std::atomic<bool> _rt_punch_out { false };
	Kiln::ScopedConnectionList _range_connections;
};

} // namespace SORREL
