/* Timecode and machine control out: the MMC and MTC ports, the options
 * the process thread follows, and what it sends each block. MTC runs at
 * the session's timecode rate, or half of it above 30 frames (MTC has no
 * code for more); MMC locates label their position the same way. */
#include "sorrel/session.h"

#include <algorithm>
#include <cmath>

#include <kiln/xml++.h>

#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"

namespace SORREL {

namespace {

/* the frame rate MTC carries */
double
mtc_rate (double fps)
{
	return fps > 30.5 ? fps / 2.0 : fps;
}

/* MTC's two-bit rate code: 24, 25, 30 drop-frame, 30 */
uint8_t
rate_code (double fps, bool drop)
{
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
	hours = (uint8_t) ((rate_code (fps, drop) << 5) | (tc.hours % 24));
	return tc;
}

void
mmc_locate_bytes (uint8_t (&m)[13], samplepos_t t, double fps, bool drop, samplecnt_t sr, int device)
{
	uint8_t hours;
	Timecode::Time const tc = label_of (t, fps, drop, sr, hours);
	/* hundredths of a frame past the label's start */
	const double into = (double) std::max<samplepos_t> (0, t) * mtc_rate (fps) / (double) sr;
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

void
Session::setup_timecode_outputs ()
{
	/* room for a drag's locates between two cycles */
	_mmc_out = make_port<AsyncMidiPort> ("MMC out", 256, true);
	_mtc_out = make_port<AsyncMidiPort> ("MTC out", 16, true);
	_rt_mmc_out.store (_mmc_out.get (), std::memory_order_release);
	_rt_mtc_out.store (_mtc_out.get (), std::memory_order_release);
	Config->ParameterChanged.connect_same_thread (_timecode_connections,
						      [this] (std::string const& p) { timecode_option_changed (p); });
	config.ParameterChanged.connect_same_thread (_timecode_connections,
						     [this] (std::string const& p) { timecode_option_changed (p); });
	for (char const* p :
	     { "send-mmc", "send-mtc", "mmc-send-device-id", "mtc-qf-speed-tolerance", "timecode-format" }) {
		timecode_option_changed (p);
	}
}

void
Session::timecode_option_changed (std::string const& p)
{
	if (p == "send-mmc") {
		_tc_send_mmc.store (Config->get_send_mmc ());
	} else if (p == "send-mtc") {
		_tc_send_mtc.store (Config->get_send_mtc ());
	} else if (p == "mmc-send-device-id") {
		_tc_mmc_device.store (Config->get_mmc_send_device_id () & 0x7f);
	} else if (p == "mtc-qf-speed-tolerance") {
		_tc_qf_tolerance.store (std::max (0, Config->get_mtc_qf_speed_tolerance ()));
	} else if (p == "timecode-format") {
		_tc_drop.store (timecode_drop_frames ());
		_tc_fps.store (timecode_frames_per_second ());
	}
}

void
Session::send_mmc_locate (samplepos_t t)
{
	if (!_mmc_out || !Config->get_send_mmc ()) {
		return;
	}
	uint8_t m[13];
	mmc_locate_bytes (m, t, timecode_frames_per_second (), timecode_drop_frames (), _sample_rate,
			  Config->get_mmc_send_device_id ());
	_mmc_out->write (m, sizeof (m), 0);
}

void
Session::request_suspend_timecode_transmission ()
{
	if (_engine.running () && _engine.session () == this) {
		_tc_suspend_request.store (1);
	} else {
		apply_timecode_suspension (true);
	}
}

void
Session::request_resume_timecode_transmission ()
{
	if (_engine.running () && _engine.session () == this) {
		_tc_suspend_request.store (2);
	} else {
		apply_timecode_suspension (false);
	}
}

void
Session::apply_timecode_suspension (bool yn)
{
	if (!yn && _tc_suspended.load ()) {
		/* the devices hear where the transport is before the quarter
		 * frames go on */
		_tc_full_request.store (true);
	}
	_tc_suspended.store (yn);
}

/* audio thread from here on: no allocation, no lock */

void
Session::rt_timecode_cycle_start (pframes_t nframes)
{
	for (AsyncMidiPort* p :
	     { _rt_mmc_out.load (std::memory_order_acquire), _rt_mtc_out.load (std::memory_order_acquire) }) {
		if (p) {
			p->cycle_start (nframes);
		}
	}
}

void
Session::rt_send_mmc (uint8_t command, pframes_t at)
{
	AsyncMidiPort* p = _rt_mmc_out.load (std::memory_order_acquire);
	if (!p) {
		return;
	}
	const uint8_t m[6] = { 0xf0, 0x7f, (uint8_t) _tc_mmc_device.load (), 0x06, command, 0xf7 };
	p->rt_put (m, sizeof (m), at);
}

void
Session::rt_mtc_resync (samplepos_t pos)
{
	/* a sequence begins on the first frame boundary from here */
	const double frame_len = (double) _sample_rate / mtc_rate (_tc_fps.load ());
	_mtc_frame = (int64_t) std::ceil ((double) pos / frame_len - 1e-9);
	_mtc_piece = 0;
	_mtc_synced = true;
	rt_mtc_label_sequence ();
}

void
Session::rt_mtc_label_sequence ()
{
	/* the eight pieces carry the time of the frame where the first goes out */
	Timecode::Time t;
	t.rate = mtc_rate (_tc_fps.load ());
	t.drop = _tc_drop.load ();
	Timecode::time_of_frames (_mtc_frame, t);
	const uint32_t h = t.hours % 24;
	const uint32_t v[4] = { t.frames, t.seconds, t.minutes, h };
	for (int i = 0; i < 4; ++i) {
		_mtc_pieces[2 * i] = (uint8_t) (((2 * i) << 4) | (v[i] & 0x0f));
		_mtc_pieces[2 * i + 1] = (uint8_t) (((2 * i + 1) << 4) | ((v[i] >> 4) & 0x0f));
	}
	_mtc_pieces[7] = (uint8_t) (0x70 | ((h >> 4) & 0x01) | (rate_code (_tc_fps.load (), t.drop) << 1));
}

void
Session::rt_send_full_timecode (samplepos_t pos)
{
	AsyncMidiPort* p = _rt_mtc_out.load (std::memory_order_acquire);
	if (!p) {
		return;
	}
	uint8_t hours;
	Timecode::Time const tc = label_of (pos, _tc_fps.load (), _tc_drop.load (), _sample_rate, hours);
	const uint8_t m[10] = {
		0xf0, 0x7f, 0x7f, 0x01, 0x01, hours, (uint8_t) tc.minutes, (uint8_t) tc.seconds, (uint8_t) tc.frames,
		0xf7
	};
	p->rt_put (m, sizeof (m), 0);
}

void
Session::rt_send_mmc_locate (samplepos_t pos)
{
	if (AsyncMidiPort* p = _rt_mmc_out.load (std::memory_order_acquire)) {
		uint8_t m[13];
		mmc_locate_bytes (m, pos, _tc_fps.load (), _tc_drop.load (), _sample_rate, _tc_mmc_device.load ());
		p->rt_put (m, sizeof (m), 0);
	}
}

void
Session::rt_mtc_quarter_frames (samplepos_t pos, pframes_t nframes, double speed)
{
	AsyncMidiPort* p = _rt_mtc_out.load (std::memory_order_acquire);
	if (!p) {
		return;
	}
	const double frame_len = (double) _sample_rate / mtc_rate (_tc_fps.load ());
	/* at most eight to a frame: a bound for a block much longer than one */
	for (int guard = 0; guard < 256; ++guard) {
		const double at = (double) _mtc_frame * frame_len + _mtc_piece * frame_len / 4.0;
		const double off = (at - (double) pos) / speed;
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

void
Session::rt_send_timecode (samplepos_t pos, pframes_t nframes, double speed, bool rolling, bool located)
{
	if (const int r = _tc_suspend_request.exchange (0)) {
		apply_timecode_suspension (r == 1);
	}
	const bool jumped = _tc_expect >= 0 && std::llabs (pos - _tc_expect) > 2;
	const bool started = rolling && !_tc_rolling;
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
	const bool full = _tc_full_request.exchange (false) || located || started || jumped;
	if (!_tc_send_mtc.load (std::memory_order_relaxed)) {
		_mtc_synced = false;
	} else {
		if (full) {
			rt_send_full_timecode (pos);
			_mtc_synced = false;
		}
		const double tolerance = _tc_qf_tolerance.load (std::memory_order_relaxed) / 100.0;
		if (rolling && speed > 0.0 && std::fabs (speed - 1.0) <= tolerance + 1e-9 && !_tc_suspended.load ()) {
			if (!_mtc_synced) {
				rt_mtc_resync (pos);
			}
			rt_mtc_quarter_frames (pos, nframes, speed);
		} else {
			_mtc_synced = false;
		}
	}
	_tc_rolling = rolling;
	_tc_expect = pos + (samplepos_t) std::llround (speed * (double) nframes);
}

} // namespace SORREL
