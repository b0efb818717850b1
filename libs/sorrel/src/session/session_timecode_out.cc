/* Timecode, clock and machine control: the MMC, MTC, LTC and MIDI clock
 * outputs and the MMC input, the options the process thread follows, and
 * what it sends each block. MTC runs at the session's timecode rate, or
 * half of it above 30 frames (MTC has no code for more); MMC locates,
 * sent and received, label their position the same way. */
#include "sorrel/session_timecode_out.h"

#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "horolog/timecode.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/ltc_generator.h"
#include "sorrel/port.h"
#include "sorrel/port_engine.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_timecode.h"
#include "sorrel/tempo.h"

namespace SORREL {

namespace {

/* the frame rate MTC carries */
double
mtc_rate (double fps)
{
	// 60 becomes 30 and 59.94 becomes 29.97, while 30 and everything below it pass unchanged.
	return fps > 30.5 ? fps / 2.0 : fps;
}

/* MTC's two-bit rate code: 24, 25, 30 drop-frame, 30 */
uint8_t
rate_code (double fps, bool drop)
{
	// Rounds fractional rates up to their nominal one: 23.976 gives 24, 24.976 gives 25 and 29.97
	// gives 30. The 0.01 taken off first keeps a whole rate with a tiny rounding error from
	// landing one higher.
	const double r = std::ceil (mtc_rate (fps) - 0.01);
	if (r <= 24.0) {
		return 0;
	}
	if (r <= 25.0) {
		return 1;
	}
	return drop ? 2 : 3;
}

/* the label MTC and MMC give a position, its hours byte with the rate
 * code; no allocation */
Timecode::Time
label_of (samplepos_t t, double fps, bool drop, samplecnt_t sr, uint8_t& hours)
{
	Timecode::Time tc;
	Timecode::sample_to_timecode (std::max<samplepos_t> (0, t), tc, mtc_rate (fps), drop, (double) sr);
	// The rate code sits above the five bits of the hour: hour 10 at 25 frames is (1 << 5) | 10 =
	// 0x2a. Hours wrap after 23, so a position at 25 hours is labelled 1.
	hours = (uint8_t) ((rate_code (fps, drop) << 5) | (tc.hours % 24));
	return tc;
}

// Builds the whole locate message in the caller's array. Both send_mmc_locate() and the audio
// thread's rt_send_mmc_locate() use it, so it must stay free of allocation and of configuration
// reads.
void
mmc_locate_bytes (uint8_t (&m)[13], samplepos_t t, double fps, bool drop, samplecnt_t sr, int device)
{
	uint8_t hours;
	Timecode::Time const tc = label_of (t, fps, drop, sr, hours);
	/* hundredths of a frame past the label's start */
	const double into = (double) std::max<samplepos_t> (0, t) * mtc_rate (fps) / (double) sr;
	// With 100.25 frames elapsed the fraction 0.25 gives 25. The cap at 99 keeps the value within
	// two decimal digits.
	const uint8_t sub = (uint8_t) std::min (99.0, std::floor ((into - std::floor (into)) * 100.0));
	const uint8_t b[13] = { 0xf0,
				0x7f,
				(uint8_t) (device & 0x7f),
				0x06,
				0x44,
				0x06,
				0x01,
				hours,
				(uint8_t) tc.minutes,
				(uint8_t) tc.seconds,
				(uint8_t) tc.frames,
				sub,
				0xf7 };
	std::copy (b, b + 13, m);
}

} // namespace

SessionTimecodeOut::SessionTimecodeOut (Session& s)
	: _session (s)
{
}

/* out of line: the generator's type is complete here */
SessionTimecodeOut::~SessionTimecodeOut () = default;

// Makes the ports first, then publishes their raw pointers, and only then follows the options. The
// audio thread's senders find a null pointer until the stores below and do nothing.
void
SessionTimecodeOut::setup_timecode_outputs ()
{
	/* room for a drag's locates between two cycles */
	_session._ports->_mmc_out = make_port<AsyncMidiPort> ("MMC out", 256, true);
	_session._ports->_mtc_out = make_port<AsyncMidiPort> ("MTC out", 16, true);
	_session._ports->_ltc_out = make_port<AudioPort> ("LTC out", true);
	_ltc.reset (new LTCGenerator (_session._sample_rate));
	// Allocated once here because rt_send_ltc() may not allocate; it skips a block longer than
	// this buffer.
	_ltc_buf.assign (Route::max_block, 0.f);
	_session._ports->_mclk_out = make_port<AsyncMidiPort> ("MIDI clock out", 64, false);
	_session._ports->_mmc_in = make_port<MidiPort> ("MMC in", false);
	// The release stores pair with the acquire loads in the rt_ methods, so a thread that sees a
	// pointer also sees a fully built port. Ownership stays with the port members of
	// _session._ports.
	_session._ports->_rt_mmc_out.store (_session._ports->_mmc_out.get (), std::memory_order_release);
	_session._ports->_rt_mtc_out.store (_session._ports->_mtc_out.get (), std::memory_order_release);
	_session._ports->_rt_mclk_out.store (_session._ports->_mclk_out.get (), std::memory_order_release);
	_session._ports->_rt_mmc_in.store (_session._ports->_mmc_in.get (), std::memory_order_release);
	Config->ParameterChanged.connect_same_thread (_timecode_connections,
						      [this] (std::string const& p) { timecode_option_changed (p); });
	_session.config.ParameterChanged.connect_same_thread (
		_timecode_connections, [this] (std::string const& p) { timecode_option_changed (p); });
	// Runs the handler once for each option, to load the starting values. The generator offset
	// needs no entry, since "timecode-format" computes it as well.
	for (char const* p : { "send-mmc", "send-mtc", "mmc-send-device-id", "mtc-qf-speed-tolerance", "send-ltc",
			       "ltc-send-continuously", "ltc-output-volume", "send-midi-clock", "mmc-control",
			       "mmc-receive-device-id", "timecode-format" }) {
		timecode_option_changed (p);
	}
}

// Copies each option into an atomic, which is what the audio thread reads in place of the
// configuration. Names not listed here are ignored, so both configurations can share this one
// handler.
void
SessionTimecodeOut::timecode_option_changed (std::string const& p)
{
	if (p == "send-mmc") {
		_tc_send_mmc.store (Config->get_send_mmc ());
	} else if (p == "send-mtc") {
		_tc_send_mtc.store (Config->get_send_mtc ());
	} else if (p == "mmc-send-device-id") {
		_tc_mmc_device.store (Config->get_mmc_send_device_id () & 0x7f);
	} else if (p == "mtc-qf-speed-tolerance") {
		// In percent; rt_send_timecode() divides it by 100. A negative setting counts as 0, which
		// leaves only normal speed.
		_tc_qf_tolerance.store (std::max (0, Config->get_mtc_qf_speed_tolerance ()));
	} else if (p == "send-ltc") {
		_tc_send_ltc.store (Config->get_send_ltc ());
	} else if (p == "ltc-send-continuously") {
		_tc_ltc_continuous.store (Config->get_ltc_send_continuously ());
	} else if (p == "ltc-output-volume") {
		_tc_ltc_gain.store (std::clamp (Config->get_ltc_output_volume (), 0.f, 1.f));
	} else if (p == "send-midi-clock") {
		_tc_send_mclk.store (Config->get_send_midi_clock ());
	} else if (p == "mmc-control") {
		_tc_mmc_control.store (Config->get_mmc_control ());
	} else if (p == "mmc-receive-device-id") {
		_tc_mmc_in_device.store (Config->get_mmc_receive_device_id () & 0x7f);
	} else if (p == "timecode-generator-offset") {
		update_ltc_offset ();
	} else if (p == "timecode-format") {
		_tc_drop.store (_session.timecode ().timecode_drop_frames ());
		_tc_fps.store (_session.timecode ().timecode_frames_per_second ());
		// The offset is kept in samples but written in frames, so a new rate gives the same text
		// another length.
		update_ltc_offset ();
	}
}

void
SessionTimecodeOut::update_ltc_offset ()
{
	/* the text the session properties' clock writes: a sign (blank or
	 * "-"), then hours, minutes, seconds and frames of the session's
	 * timecode */
	std::string const text = _session.config.get_timecode_generator_offset ();
	char sign = 0, sep = 0;
	unsigned h = 0, m = 0, sec = 0, f = 0;
	int used = 0;
	// %n is not counted in sscanf's result, hence 6 for seven arguments. Comparing it with the
	// text's size rejects anything left over after the frames. The leading %c does not skip
	// blanks, so a blank sign is read as a sign.
	if (std::sscanf (text.c_str (), "%c%u:%u:%u%c%u%n", &sign, &h, &m, &sec, &sep, &f, &used) != 6 ||
	    (size_t) used != text.size () || (sep != ':' && sep != ';') ||
	    (sign != ' ' && sign != '-' && sign != '+') || m > 59 || sec > 59) {
		Kiln::warning << "The timecode generator offset \"" << text
			      << "\" is no timecode; the generated timecode is not offset" << endmsg;
		_tc_ltc_offset.store (0);
		return;
	}
	Timecode::Time t;
	t.hours = h;
	t.minutes = m;
	t.seconds = sec;
	t.frames = f;
	t.rate = _session.timecode ().timecode_frames_per_second ();
	t.drop = _session.timecode ().timecode_drop_frames ();
	// At 25 frames and 48000 Hz, "-00:00:10:00" gives n = 480000 and stores -480000. The sign is
	// applied last, because the label itself holds only the size of the offset.
	const samplecnt_t n = Timecode::timecode_to_sample (t, (double) _session._sample_rate);
	_tc_ltc_offset.store (sign == '-' ? -n : n);
}

// Carries out what rt_take_mmc() left behind. Each exchange takes a request once and resets it to
// its "nothing asked" value, -1 or 0; of several commands of a kind that came in between, only the
// newest is seen.
void
SessionTimecodeOut::apply_mmc_requests ()
{
	const samplepos_t at = _mmc_locate_request.exchange (-1);
	const int speed = _mmc_speed_request.exchange (0);
	// The locate goes ahead of the speed, so a play that came with it is asked for after the new
	// position.
	if (at >= 0) {
		_session._transport->request_locate (at, false);
	}
	if (speed == 1) {
		_session._transport->request_stop ();
	} else if (speed == 2) {
		_session._transport->request_transport_speed (1.0);
	}
}

// The counterpart of rt_send_mmc_locate() for callers outside the audio thread: it reads the
// configuration itself and queues with write() where the other uses rt_put().
void
SessionPorts::send_mmc_locate (samplepos_t t)
{
	if (!_mmc_out || !Config->get_send_mmc ()) {
		return;
	}
	uint8_t m[13];
	mmc_locate_bytes (m, t, _session.timecode ().timecode_frames_per_second (),
			  _session.timecode ().timecode_drop_frames (), _session._sample_rate,
			  Config->get_mmc_send_device_id ());
	_mmc_out->write (m, sizeof (m), 0);
}

void
SessionPorts::request_suspend_timecode_transmission ()
{
	// While the engine runs this session, the request is left for rt_send_timecode() to apply at
	// the start of a block. Otherwise no block would pick it up, so it is applied right here.
	if (_session._engine.running () && _session._engine.session () == &_session) {
		_tc_suspend_request.store (1);
	} else {
		apply_timecode_suspension (true);
	}
}

void
SessionPorts::request_resume_timecode_transmission ()
{
	if (_session._engine.running () && _session._engine.session () == &_session) {
		// 1 asks for a suspension and 2 for a resume, with 0 for nothing. A later request
		// overwrites one not yet taken up.
		_tc_suspend_request.store (2);
	} else {
		apply_timecode_suspension (false);
	}
}

void
SessionPorts::apply_timecode_suspension (bool yn)
{
	// Only a real change from suspended to running asks for the full message; resuming twice sends
	// nothing extra.
	if (!yn && _tc_suspended.load ()) {
		/* the devices hear where the transport is before the quarter
		 * frames go on */
		_tc_full_request.store (true);
	}
	_tc_suspended.store (yn);
}

/* audio thread from here on: no allocation, no lock */

void
SessionTimecodeOut::rt_timecode_cycle_start (pframes_t nframes)
{
	for (AsyncMidiPort* p : { _session._ports->_rt_mmc_out.load (std::memory_order_acquire),
				  _session._ports->_rt_mtc_out.load (std::memory_order_acquire),
				  _session._ports->_rt_mclk_out.load (std::memory_order_acquire) }) {
		if (p) {
			p->cycle_start (nframes);
		}
	}
}

void
SessionTimecodeOut::rt_send_mmc (uint8_t command, pframes_t at)
{
	AsyncMidiPort* p = _session._ports->_rt_mmc_out.load (std::memory_order_acquire);
	if (!p) {
		return;
	}
	const uint8_t m[6] = { 0xf0, 0x7f, (uint8_t) _tc_mmc_device.load (), 0x06, command, 0xf7 };
	p->rt_put (m, sizeof (m), at);
}

void
SessionTimecodeOut::rt_mtc_resync (samplepos_t pos)
{
	/* a sequence begins on the first frame boundary from here */
	const double frame_len = (double) _session._sample_rate / mtc_rate (_tc_fps.load ());
	// At 48000 Hz and 25 frames a frame is 1920 samples: position 2000 gives frame 2, which starts
	// at 3840. The 1e-9 keeps a position right on a boundary, such as 3840, from being pushed to
	// frame 3.
	_mtc_frame = (int64_t) std::ceil ((double) pos / frame_len - 1e-9);
	_mtc_piece = 0;
	_mtc_synced = true;
	rt_mtc_label_sequence ();
}

void
SessionTimecodeOut::rt_mtc_label_sequence ()
{
	/* the eight pieces carry the time of the frame where the first goes out */
	Timecode::Time t;
	t.rate = mtc_rate (_tc_fps.load ());
	t.drop = _tc_drop.load ();
	Timecode::time_of_frames (_mtc_frame, t);
	const uint32_t h = t.hours % 24;
	const uint32_t v[4] = { t.frames, t.seconds, t.minutes, h };
	for (int i = 0; i < 4; ++i) {
		// The piece number goes in the high four bits and half of the value in the low four, low
		// half first. Seconds 37 (0x25) become 0x25 as piece 2 and 0x32 as piece 3.
		_mtc_pieces[2 * i] = (uint8_t) (((2 * i) << 4) | (v[i] & 0x0f));
		_mtc_pieces[2 * i + 1] = (uint8_t) (((2 * i + 1) << 4) | ((v[i] >> 4) & 0x0f));
	}
	// Overwrites the last piece from the loop, which has to carry the rate as well: hour 17 at 25
	// frames gives 0x70 | 1 | (1 << 1) = 0x73.
	_mtc_pieces[7] = (uint8_t) (0x70 | ((h >> 4) & 0x01) | (rate_code (_tc_fps.load (), t.drop) << 1));
}

void
SessionTimecodeOut::rt_send_full_timecode (samplepos_t pos)
{
	AsyncMidiPort* p = _session._ports->_rt_mtc_out.load (std::memory_order_acquire);
	if (!p) {
		return;
	}
	uint8_t hours;
	Timecode::Time const tc = label_of (pos, _tc_fps.load (), _tc_drop.load (), _session._sample_rate, hours);
	// The third byte, 0x7f, addresses all devices, so the MMC device option plays no part here.
	const uint8_t m[10] = {
		0xf0, 0x7f, 0x7f, 0x01, 0x01, hours, (uint8_t) tc.minutes, (uint8_t) tc.seconds, (uint8_t) tc.frames,
		0xf7
	};
	p->rt_put (m, sizeof (m), 0);
}

void
SessionTimecodeOut::rt_send_mmc_locate (samplepos_t pos)
{
	if (AsyncMidiPort* p = _session._ports->_rt_mmc_out.load (std::memory_order_acquire)) {
		uint8_t m[13];
		mmc_locate_bytes (m, pos, _tc_fps.load (), _tc_drop.load (), _session._sample_rate,
				  _tc_mmc_device.load ());
		p->rt_put (m, sizeof (m), 0);
	}
}

void
SessionTimecodeOut::rt_mtc_quarter_frames (samplepos_t pos, pframes_t nframes, double speed)
{
	AsyncMidiPort* p = _session._ports->_rt_mtc_out.load (std::memory_order_acquire);
	if (!p) {
		return;
	}
	const double frame_len = (double) _session._sample_rate / mtc_rate (_tc_fps.load ());
	/* at most eight to a frame: a bound for a block much longer than one */
	for (int guard = 0; guard < 256; ++guard) {
		// Worked out from the frame number each time and not by adding up steps, so rounding does
		// not build up. With 1920 samples to a frame the pieces lie 480 apart: a block of 1024
		// from 3840 sends at 0, 480 and 960.
		const double at = (double) _mtc_frame * frame_len + _mtc_piece * frame_len / 4.0;
		const double off = (at - (double) pos) / speed;
		// The piece that falls beyond this block stays the current one, and the next block goes on
		// with it.
		if (off >= (double) nframes) {
			return;
		}
		const uint8_t m[2] = { 0xf1, _mtc_pieces[_mtc_piece] };
		p->rt_put (m, 2, (pframes_t) std::max (0.0, std::floor (off)));
		if (++_mtc_piece == 8) {
			/* the next sequence: two frames on */
			_mtc_frame += 2;
			_mtc_piece = 0;
			rt_mtc_label_sequence ();
		}
	}
}

// Called for each block, rolling or not. Suspension requests are applied first, then MMC, MTC, LTC
// and MIDI clock are sent, and last the transport state is kept for the next block, which finds
// starts, stops and jumps by comparing with it.
void
SessionTimecodeOut::rt_send_timecode (samplepos_t pos, pframes_t nframes, double speed, bool rolling, bool located)
{
	if (const int r = _session._ports->_tc_suspend_request.exchange (0)) {
		_session._ports->apply_timecode_suspension (r == 1);
	}
	// The position is compared with where the last block should have led. Two samples either way
	// are allowed for rounding, and a negative expectation means there is nothing to compare with.
	const bool jumped = _tc_expect >= 0 && std::llabs (pos - _tc_expect) > 2;
	const bool started = rolling && !_tc_rolling;
	// Stop, locate, play, in this order, so that a receiver is in position before it is told to
	// roll.
	if (_tc_send_mmc.load (std::memory_order_relaxed)) {
		if (!rolling && _tc_rolling) {
			rt_send_mmc (0x01, 0); // stop
		}
		if (located) {
			rt_send_mmc_locate (pos);
		}
		if (started) {
			rt_send_mmc (0x03, 0); // deferred play
		}
	}
	// The exchange stands first because || stops at the first true operand: placed later, it could
	// leave the request set, and a second full message would follow in the next block.
	const bool full = _session._ports->_tc_full_request.exchange (false) || located || started || jumped;
	if (!_tc_send_mtc.load (std::memory_order_relaxed)) {
		_mtc_synced = false;
	} else {
		if (full) {
			rt_send_full_timecode (pos);
			_mtc_synced = false;
		}
		const double tolerance = _tc_qf_tolerance.load (std::memory_order_relaxed) / 100.0;
		// A tolerance of 5 percent lets quarter frames out from speed 0.95 to 1.05. Reverse,
		// stopped, suspended or faster playback sends none and drops the sync, so the next
		// sequence starts afresh from the position at that time.
		if (rolling && speed > 0.0 && std::fabs (speed - 1.0) <= tolerance + 1e-9 &&
		    !_session._ports->_tc_suspended.load ()) {
			if (!_mtc_synced) {
				rt_mtc_resync (pos);
			}
			rt_mtc_quarter_frames (pos, nframes, speed);
		} else {
			_mtc_synced = false;
		}
	}
	rt_send_ltc (pos, nframes, rolling ? speed : 0.0);
	rt_send_midi_clock (pos, nframes, speed, rolling, located || jumped);
	_tc_rolling = rolling;
	// At speed 0.5 a block of 1024 from 48000 should lead to 48512.
	_tc_expect = pos + (samplepos_t) std::llround (speed * (double) nframes);
}

void
SessionTimecodeOut::rt_send_ltc (samplepos_t pos, pframes_t nframes, double speed)
{
	AudioPort* p = _session._ports->_ltc_out.get ();
	if (!p || !_ltc || nframes > _ltc_buf.size ()) {
		return;
	}
	Sample* b = _ltc_buf.data ();
	// A negative offset can put the generated time before zero; the test below turns that stretch
	// into silence.
	const samplepos_t at = pos + _tc_ltc_offset.load (std::memory_order_relaxed);
	if (_tc_send_ltc.load (std::memory_order_relaxed) && !_session._ports->_tc_suspended.load () && at >= 0) {
		_ltc->run (b, at, nframes, speed, _tc_ltc_continuous.load (std::memory_order_relaxed),
			   _tc_ltc_gain.load (std::memory_order_relaxed), _tc_fps.load (), _tc_drop.load ());
	} else {
		_ltc->silence (b, nframes);
	}
	// Reached by the silent branch too, so the port gets a fresh buffer whether or not timecode is
	// generated.
	p->set_buffer (b, nframes);
	p->publish (nframes);
}

void
SessionTimecodeOut::rt_send_song_position (AsyncMidiPort& p, double quarter)
{
	/* in sixteenths, the one at or before the transport */
	const int beats = (int) std::clamp (std::floor (quarter * 4.0 + 1e-9), 0.0, 16383.0);
	// Fourteen bits sent low seven first: quarter 40.5 is sixteenth 162, sent as 0x22, 0x01. The
	// clamp above stops at 16383, the most these two bytes hold.
	const uint8_t m[3] = { 0xf2, (uint8_t) (beats & 0x7f), (uint8_t) ((beats >> 7) & 0x7f) };
	p.rt_put (m, 3, 0);
}

void
SessionTimecodeOut::rt_send_midi_clock (samplepos_t pos, pframes_t nframes, double speed, bool rolling, bool jumped)
{
	AsyncMidiPort* p = _session._ports->_rt_mclk_out.load (std::memory_order_acquire);
	TempoMap const* map = _session._tempo_map.get ();
	if (!p || !map || !_tc_send_mclk.load (std::memory_order_relaxed)) {
		// Forgetting that the clock was rolling makes it send a fresh start or continue when the
		// option is turned on in the middle of a roll.
		_mclk_rolling = false;
		return;
	}
	/* a clock has no way backwards, and a transport waiting for its
	 * data has not started yet */
	const bool moving = rolling && speed > 0.0;
	/* while the map is being changed this block sends nothing; a
	 * start or stop waits for the next */
	if (!map->lock ().reader_trylock ()) {
		return;
	}
	const double q = map->quarter_note_at_sample (pos);
	const uint8_t stop = 0xfc, start = 0xfa, resume = 0xfb;
	// A start means "from the beginning", so it is sent only at position 0. From elsewhere the
	// song position goes first and continue picks up from it.
	if (moving && !_mclk_rolling) {
		if (pos == 0) {
			p->rt_put (&start, 1, 0);
		} else {
			rt_send_song_position (*p, q);
			p->rt_put (&resume, 1, 0);
		}
	} else if (!moving && _mclk_rolling) {
		p->rt_put (&stop, 1, 0);
		rt_send_song_position (*p, q);
	} else if (jumped) {
		if (moving) {
			p->rt_put (&stop, 1, 0);
		}
		rt_send_song_position (*p, q);
		if (moving) {
			p->rt_put (&resume, 1, 0);
		}
	}
	if (moving) {
		/* at most one a sample: a bound for a tempo far too fast */
		double k = std::ceil (q * 24.0 - 1e-9);
		const uint8_t tick = 0xf8;
		// Counts in 24ths of a quarter: at quarter 1.01 the first tick is number 25, since 24.24
		// is rounded up. Each tick's place comes from the map, so a tempo change inside the block
		// moves the ticks after it.
		for (pframes_t guard = 0; guard < nframes; ++guard, k += 1.0) {
			const double off = (map->sample_at_quarter_note (k / 24.0) - (double) pos) / speed;
			if (off >= (double) nframes) {
				break;
			}
			p->rt_put (&tick, 1, (pframes_t) std::max (0.0, std::floor (off)));
		}
	}
	// Every path after the successful trylock has to come through here, so do not add a return
	// above.
	map->lock ().reader_unlock ();
	_mclk_rolling = moving;
}

void
SessionTimecodeOut::rt_take_mmc (uint8_t const* m, size_t n)
{
	/* F0 7F <device> 06 <command> ... F7 */
	if (n < 6 || m[0] != 0xf0 || m[1] != 0x7f || m[3] != 0x06 || m[n - 1] != 0xf7) {
		return;
	}
	const int ours = _tc_mmc_in_device.load (std::memory_order_relaxed);
	// 0x7f on either side, in the message or in our option, matches every device.
	if (m[2] != 0x7f && ours != 0x7f && m[2] != ours) {
		return;
	}
	// Only notes the request in an atomic; apply_mmc_requests() acts on it outside this method.
	// Commands not listed return before the notifier is woken.
	switch (m[4]) {
	case 0x01: // stop
		_mmc_speed_request.store (1);
		break;
	case 0x02: // play
	case 0x03: // deferred play
		_mmc_speed_request.store (2);
		break;
	case 0x44: {
		/* locate to a target: 44 06 01 hr mn sc fr sf */
		if (n < 13 || m[5] != 0x06 || m[6] != 0x01) {
			return;
		}
		const double rate = mtc_rate (_tc_fps.load ());
		Timecode::Time t;
		// Takes the rate code off the hours byte. The sender's rate is not used: the label is read
		// at this session's own MTC rate.
		t.hours = m[7] & 0x1f;
		t.minutes = std::min<uint32_t> (59, m[8] & 0x7f);
		t.seconds = std::min<uint32_t> (59, m[9] & 0x7f);
		// The highest frame number is the nominal rate less one: 29 for 29.97, 24 for 25. Larger
		// numbers are pulled down to it.
		t.frames = std::min<uint32_t> ((uint32_t) std::ceil (rate) - 1, m[10] & 0x7f);
		t.rate = rate;
		t.drop = _tc_drop.load ();
		const double sub = (double) std::min<uint8_t> (99, m[11] & 0x7f) / 100.0;
		// The hundredths are added in samples: 25 of them at 25 frames and 48000 Hz are 0.25 *
		// 1920 = 480.
		const samplepos_t at = Timecode::timecode_to_sample (t, (double) _session._sample_rate) +
				       (samplepos_t) std::llround (sub * (double) _session._sample_rate / rate);
		_mmc_locate_request.store (at);
		break;
	}
	default:
		return;
	}
	_session._engine.wake_notifier ();
}

void
SessionTimecodeOut::rt_read_mmc (pframes_t nframes)
{
	MidiPort* port = _session._ports->_rt_mmc_in.load (std::memory_order_acquire);
	PortEngine* pe = _session._engine.port_engine ();
	PortEngine::PortHandle h = port ? port->port_handle () : nullptr;
	void* buf = pe && h ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	const bool obey = _tc_mmc_control.load (std::memory_order_relaxed);
	const uint32_t count = pe->get_midi_event_count (buf);
	for (uint32_t i = 0; i < count; ++i) {
		pframes_t t;
		size_t size;
		uint8_t const* data;
		// With MMC control off the events are passed over unread.
		if (obey && pe->midi_event_get (t, size, &data, buf, i) == 0) {
			rt_take_mmc (data, size);
		}
	}
}

} // namespace SORREL
