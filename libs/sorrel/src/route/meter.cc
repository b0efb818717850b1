#include "sorrel/meter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sorrel/decibels.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_context.h"

namespace SORREL {

namespace {

float const minus_inf = -std::numeric_limits<float>::infinity ();

inline float
to_db (float x) noexcept
{
	return amplitude_to_dB (x);
}

/* A non-finite sample meters as silence; a finite one beyond +200 dBFS
 * as +200 dBFS, so that its square stays finite. */
inline float
clean (float x) noexcept
{
	float const a = fabsf (x);
	if (a <= 1e10f) {
		return x;
	}
	return a <= FLT_MAX ? copysignf (1e10f, x) : 0.f;
}

/* The highest magnitude of a block, NaN samples passed over (clean ()
 * makes them silence), and whether there were any. Every sample lies
 * within what clean () leaves alone when the peak is at most 1e10. */
inline float
scan (Sample const* buf, pframes_t n, bool& nan) noexcept
{
	pframes_t i = 0;
	float peak = 0.f;
	nan = false;
#if defined(__SSE2__)
	__m128 const magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
	__m128 m = _mm_setzero_ps ();
	__m128 odd = _mm_setzero_ps ();
	for (; i + 4 <= n; i += 4) {
		__m128 const x = _mm_loadu_ps (buf + i);
		/* a NaN in the first operand gives the second */
		m = _mm_max_ps (_mm_and_ps (x, magnitude), m);
		odd = _mm_or_ps (odd, _mm_cmpunord_ps (x, x));
	}
	float lanes[4];
	_mm_storeu_ps (lanes, m);
	peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
	nan = _mm_movemask_ps (odd) != 0;
#endif
	for (; i < n; ++i) {
		float const a = fabsf (buf[i]);
		peak = std::max (peak, a);
		nan |= std::isnan (a);
	}
	return peak;
}

/* a block all of whose samples clean () leaves alone */
inline bool
plain (float peak, bool nan) noexcept
{
	return peak <= 1e10f && !nan;
}

/* a tiny filter state is silence, before it turns denormal */
inline void
flush (float& z) noexcept
{
	if (fabsf (z) < 1e-25f) {
		z = 0.f;
	}
}

/* The RMS and VU filters, whose time constants are hundreds of
 * milliseconds, take the mean of every chunk of this many samples: the
 * mean is summed four ways at once, the filter runs once per chunk. */
pframes_t const chunk = 16;

/* Sums the squares (RMS) or magnitudes (VU) of buf into acc, chunk by
 * chunk across blocks (cnt samples of the current one are in), and hands
 * each chunk's mean to update; peak takes the highest magnitude. */
template <bool Square, typename Update>
inline void
accumulate (Sample const* buf, pframes_t nframes, float& peak, float& acc, uint32_t& cnt, Update const& update) noexcept
{
	pframes_t i = 0;
	for (; cnt != 0 && i < nframes; ++i) {
		float const x = clean (buf[i]);
		peak = std::max (peak, fabsf (x));
		acc += Square ? x * x : fabsf (x);
		if (++cnt == chunk) {
			update (acc * (1.f / chunk));
			acc = 0.f;
			cnt = 0;
		}
	}
#if defined(__SSE2__)
	bool nan;
	const float block_peak = scan (buf, nframes, nan);
	if (plain (block_peak, nan)) {
		/* the same sums in the same order, four at a time; the peak is
		 * the block's */
		__m128 const magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
		for (; i + chunk <= nframes; i += chunk) {
			__m128 sum = _mm_setzero_ps ();
			for (pframes_t j = 0; j < chunk; j += 4) {
				__m128 const x = _mm_loadu_ps (buf + i + j);
				sum = _mm_add_ps (sum, Square ? _mm_mul_ps (x, x) : _mm_and_ps (x, magnitude));
			}
			float s[4];
			_mm_storeu_ps (s, sum);
			update ((s[0] + s[1] + s[2] + s[3]) * (1.f / chunk));
		}
		peak = std::max (peak, block_peak);
	}
#endif
	for (; i + chunk <= nframes; i += chunk) {
		float sum[4] = { 0.f, 0.f, 0.f, 0.f };
		float pk[4] = { peak, peak, peak, peak };
		for (pframes_t j = 0; j < chunk; j += 4) {
			for (int k = 0; k < 4; ++k) {
				float const x = clean (buf[i + j + k]);
				pk[k] = std::max (pk[k], fabsf (x));
				sum[k] += Square ? x * x : fabsf (x);
			}
		}
		peak = std::max (std::max (pk[0], pk[1]), std::max (pk[2], pk[3]));
		update ((sum[0] + sum[1] + sum[2] + sum[3]) * (1.f / chunk));
	}
	for (; i < nframes; ++i) {
		float const x = clean (buf[i]);
		peak = std::max (peak, fabsf (x));
		acc += Square ? x * x : fabsf (x);
		++cnt;
	}
}

/* the VU needle reads a sine's RMS from its rectified mean */
float const vu_calibration = (float) (M_PI / (2.0 * M_SQRT2));
/* the quasi-peak detectors settle a little under a steady sine's peak,
 * which they are calibrated to read */
float const type1_calibration = 1.0236f; // +0.203 dB
float const type2_calibration = 1.0286f; // +0.245 dB

} // namespace

struct PeakMeter::ChannelState {
	float peak_db = minus_inf; // the falling peak
	float max_db = minus_inf;
	float z1 = 0.f; // the filter of the meter type
	float z2 = 0.f;
	float acc = 0.f; // the chunk being summed
	uint32_t cnt = 0;
};

PeakMeter::PeakMeter (RouteContext& s, std::string const& name, uint32_t max_channels)
	: Processor (s, name)
	, _max_channels (max_channels)
	, _out (new Published[max_channels])
	, _state (new ChannelState[max_channels])
{
	for (uint32_t n = 0; n < _max_channels; ++n) {
		_out[n].peak.store (minus_inf);
		_out[n].max.store (minus_inf);
		_out[n].level.store (minus_inf);
	}
	set_display_to_user (false);
	if (Config) {
		_falloff.store (Config->get_meter_falloff ());
		Config->ParameterChanged.connect_same_thread (
			_config_connection, [this] (std::string const& key) { falloff_changed (key); });
	}
}

PeakMeter::~PeakMeter () {}

void
PeakMeter::falloff_changed (std::string const& key)
{
	if (key == "meter-falloff") {
		set_falloff (Config->get_meter_falloff ());
	}
}

void
PeakMeter::set_falloff (float db_per_second)
{
	/* a damaged configuration must not make the peak climb */
	if (!(db_per_second >= 0.f) || !std::isfinite (db_per_second)) {
		db_per_second = 0.f;
	}
	_falloff.store (db_per_second);
}

void
PeakMeter::configure (ChanCount const& in)
{
	uint32_t midi = std::min (in.n_midi (), _max_channels);
	uint32_t audio = std::min (in.n_audio (), _max_channels - midi);
	ChanCount const before = input_streams ();
	_n_midi.store (midi);
	_n_audio.store (audio);
	reset ();
	ChanCount const now = input_streams ();
	if (now != before) {
		ConfigurationChanged (now, now); /* EMIT SIGNAL */
	}
}

ChanCount
PeakMeter::input_streams () const
{
	ChanCount c;
	c.set_midi (_n_midi.load ());
	c.set_audio (_n_audio.load ());
	return c;
}

bool
PeakMeter::set_meter_type (MeterType t)
{
	int const v = (int) t;
	if (v < MeterPeak || v > MeterMCP || (v & (v - 1)) != 0) {
		return false;
	}
	if (_type.exchange (v) != v) {
		MeterTypeChanged (t); /* EMIT SIGNAL */
	}
	return true;
}

void
PeakMeter::reset ()
{
	_reset_req.fetch_add (1);
}

void
PeakMeter::reset_max ()
{
	_max_req.fetch_add (1);
}

PeakMeter::Family
PeakMeter::family_of (MeterType t)
{
	switch (t) {
	case MeterKrms:
	case MeterK20:
	case MeterK14:
	case MeterK12:
		return RmsFamily;
	case MeterVU:
		return VuFamily;
	case MeterIEC1DIN:
		return Type1Din;
	case MeterIEC1NOR:
		return Type1Nordic;
	case MeterIEC2BBC:
	case MeterIEC2EBU:
		return Type2;
	default:
		return PeakFamily;
	}
}

float
PeakMeter::meter_level (uint32_t n, MeterType type) const
{
	if (n >= _n_midi.load () + _n_audio.load ()) {
		return minus_inf;
	}
	/* a reset the audio thread has not answered yet reads as silence */
	if (_reset_done.load (std::memory_order_acquire) != _reset_req.load ()) {
		return n < _n_midi.load () && type != MeterMaxPeak && type != MeterMaxSignal ? 0.f : minus_inf;
	}
	bool const midi = n < _n_midi.load ();
	if (type == MeterMaxPeak || type == MeterMaxSignal) {
		if (_max_done.load (std::memory_order_acquire) != _max_req.load ()) {
			return minus_inf;
		}
		return _out[n].max.load (std::memory_order_relaxed);
	}
	if (midi) {
		float const db = _out[n].peak.load (std::memory_order_relaxed);
		return dB_to_coefficient (db, -200.f);
	}
	Family const f = family_of (type);
	if (f == PeakFamily) {
		return _out[n].peak.load (std::memory_order_relaxed);
	}
	if (_published_family.load (std::memory_order_acquire) != f) {
		return minus_inf;
	}
	return _out[n].level.load (std::memory_order_relaxed);
}

void
PeakMeter::set_rate (double rate) noexcept
{
	_rate = rate;
	double const dt = 1.0 / rate;
	double const dt_chunk = chunk / rate;
	/* RMS: the power reaches 0.99^2 of its level after the rise time */
	double const tau = rms_rise_seconds / -log (1.0 - 0.99 * 0.99);
	_rms_w = (float) (1.0 - exp (-dt_chunk / tau));
	/* VU: a second-order needle; its damping gives the overshoot and its
	 * natural frequency puts the first crossing of 99 % at the rise time
	 * (13.514 rad/s for 300 ms at a damping of 0.8127) */
	double const lo = log (vu_overshoot);
	double const zeta = -lo / sqrt (M_PI * M_PI + lo * lo);
	double const wn = 13.51393 * (0.3 / vu_rise_seconds);
	_vu_wn2dt = (float) (wn * wn * dt_chunk);
	_vu_2zwndt = (float) (2.0 * zeta * wn * dt_chunk);
	_vu_dt = (float) dt_chunk;
	_t1_a = (float) (1.0 - exp (-dt / type1_tau));
	_t2_a = (float) (1.0 - exp (-dt / type2_tau));
	_din_g = (float) dB_to_amplitude (-din_return * dt);
	_nordic_g = (float) dB_to_amplitude (-nordic_return * dt);
	_t2_g = (float) dB_to_amplitude (-type2_return * dt);
}

void
PeakMeter::clear_state (bool all) noexcept
{
	for (uint32_t n = 0; n < _max_channels; ++n) {
		ChannelState& s = _state[n];
		if (all) {
			s.peak_db = minus_inf;
			s.max_db = minus_inf;
			_out[n].peak.store (minus_inf, std::memory_order_relaxed);
			_out[n].max.store (minus_inf, std::memory_order_relaxed);
		}
		s.z1 = s.z2 = s.acc = 0.f;
		s.cnt = 0;
		_out[n].level.store (minus_inf, std::memory_order_relaxed);
	}
}

void
PeakMeter::run (BufferSet& bufs, samplepos_t, pframes_t nframes) noexcept
{
	double const rate = (double) _session.sample_rate ();
	if (rate > 0 && rate != _rate) {
		set_rate (rate);
	}
	if (_rate <= 0) {
		return;
	}
	uint32_t const reset_req = _reset_req.load (std::memory_order_acquire);
	uint32_t const max_req = _max_req.load (std::memory_order_acquire);
	Family const family = family_of ((MeterType) _type.load (std::memory_order_relaxed));
	if (reset_req != _reset_seen) {
		clear_state (true);
		_reset_seen = reset_req;
	}
	if (max_req != _max_seen) {
		for (uint32_t n = 0; n < _max_channels; ++n) {
			_state[n].max_db = minus_inf;
		}
		_max_seen = max_req;
	}
	if ((int) family != _run_family) {
		clear_state (false);
		_run_family = family;
	}

	uint32_t const n_midi = std::min (_n_midi.load (std::memory_order_relaxed), _max_channels);
	uint32_t const n_audio = std::min (_n_audio.load (std::memory_order_relaxed), _max_channels - n_midi);
	for (uint32_t n = 0; n < n_midi; ++n) {
		run_midi (bufs, n, nframes);
	}
	for (uint32_t a = 0; a < n_audio; ++a) {
		if (a < bufs.count ()) {
			run_audio (bufs.channel (a), n_midi + a, nframes, family);
		}
	}
	_published_family.store (family, std::memory_order_release);
	_max_done.store (max_req, std::memory_order_release);
	_reset_done.store (reset_req, std::memory_order_release);
}

void
PeakMeter::run_midi (BufferSet& bufs, uint32_t n, pframes_t nframes) noexcept
{
	float v = 0.f;
	if (MidiBuffer const* m = bufs.midi ()) {
		m->for_each ([&v] (pframes_t, uint32_t size, uint8_t const* b) {
			if (size >= 3 && (b[0] & 0xf0) == 0x90 && b[2] > 0) {
				v = std::max (v, (float) b[2] / 127.f);
			}
		});
	}
	ChannelState& s = _state[n];
	float const db = to_db (v);
	float const fall = _falloff.load (std::memory_order_relaxed) * (float) (nframes / _rate);
	s.peak_db = fall > 0.f ? std::max (db, s.peak_db - fall) : db;
	s.max_db = std::max (s.max_db, db);
	_out[n].peak.store (s.peak_db, std::memory_order_relaxed);
	_out[n].max.store (s.max_db, std::memory_order_relaxed);
}

void
PeakMeter::run_audio (Sample const* buf, uint32_t n, pframes_t nframes, Family family) noexcept
{
	ChannelState& s = _state[n];
	float peak = 0.f;
	float z1 = s.z1;
	float z2 = s.z2;
	switch (family) {
	case PeakFamily: {
		bool nan;
		peak = scan (buf, nframes, nan);
		if (!(peak <= 1e10f)) {
			/* out of bounds: sample by sample */
			peak = 0.f;
			for (pframes_t i = 0; i < nframes; ++i) {
				peak = std::max (peak, fabsf (clean (buf[i])));
			}
		}
		break;
	}
	case RmsFamily: {
		float const w = _rms_w;
		accumulate<true> (buf, nframes, peak, s.acc, s.cnt, [&z1, w] (float power) { z1 += w * (power - z1); });
		break;
	}
	case VuFamily: {
		/* z1 the needle's position, z2 its speed */
		float const k = _vu_wn2dt, d = _vu_2zwndt, dt = _vu_dt;
		accumulate<false> (buf, nframes, peak, s.acc, s.cnt, [&z1, &z2, k, d, dt] (float x) {
			z2 += k * (x - z1) - d * z2;
			z1 += z2 * dt;
		});
		break;
	}
	default: {
		float const a = family == Type2 ? _t2_a : _t1_a;
		float const g = family == Type2 ? _t2_g : family == Type1Din ? _din_g : _nordic_g;
		bool nan;
		peak = scan (buf, nframes, nan);
		if (peak <= 1e10f) {
			/* a NaN falls as silence does: it is never above z1 */
			for (pframes_t i = 0; i < nframes; ++i) {
				float const x = fabsf (buf[i]);
				z1 = x > z1 ? z1 + a * (x - z1) : z1 * g;
			}
			break;
		}
		peak = 0.f;
		for (pframes_t i = 0; i < nframes; ++i) {
			float const x = fabsf (clean (buf[i]));
			peak = std::max (peak, x);
			z1 = x > z1 ? z1 + a * (x - z1) : z1 * g;
		}
		break;
	}
	}
	flush (z1);
	flush (z2);
	s.z1 = z1;
	s.z2 = z2;

	float const db = to_db (peak);
	float const fall = _falloff.load (std::memory_order_relaxed) * (float) (nframes / _rate);
	s.peak_db = fall > 0.f ? std::max (db, s.peak_db - fall) : db;
	s.max_db = std::max (s.max_db, db);
	_out[n].peak.store (s.peak_db, std::memory_order_relaxed);
	_out[n].max.store (s.max_db, std::memory_order_relaxed);

	float level = minus_inf;
	switch (family) {
	case PeakFamily:
		break;
	case RmsFamily:
		level = power_to_dB (z1);
		break;
	case VuFamily:
		level = to_db (z1 * vu_calibration);
		break;
	case Type2:
		level = to_db (z1 * type2_calibration);
		break;
	default:
		level = to_db (z1 * type1_calibration);
		break;
	}
	_out[n].level.store (level, std::memory_order_relaxed);
}

} // namespace SORREL
