#include "sorrel/mtdm.h"

#include <algorithm>
#include <cmath>

namespace SORREL {

namespace {
/* eleven tones at this level stay below -6 dBFS together */
const float tone_level = 0.045f;
const uint32_t base_bin = MTDM::window / 16;

/* the distance of a and b on a circle of circumference p */
double
circular_distance (double a, double b, double p)
{
	double d = a - b;
	d -= p * std::floor (d / p + 0.5);
	return std::fabs (d);
}

double
wrap (double v, double p)
{
	v = std::fmod (v, p);
	return v < 0 ? v + p : v;
}
} // namespace

MTDM::MTDM ()
	: _sin (window)
	, _cos (window)
{
	_bin[0] = base_bin;
	for (uint32_t k = 1; k < n_tones; ++k) {
		/* the difference to the base tone repeats every window / (512 >> (k - 1)) samples */
		_bin[k] = base_bin + (512u >> (k - 1));
	}
	for (uint32_t i = 0; i < window; ++i) {
		const double w = 2.0 * M_PI * i / window;
		_sin[i] = (float) std::sin (w);
		_cos[i] = (float) std::cos (w);
	}
	for (uint32_t k = 0; k < n_tones; ++k) {
		_res_re[k].store (0);
		_res_im[k].store (0);
	}
	reset ();
}

void
MTDM::reset ()
{
	_pos = 0;
	_windows = 0;
	std::fill (_acc_re, _acc_re + n_tones, 0.0);
	std::fill (_acc_im, _acc_im + n_tones, 0.0);
	_full_windows.store (0);
	_peak.store (0.f);
	_del = 0;
	_err = 0;
}

void
MTDM::process (uint32_t n, float const* in, float* out)
{
	const uint32_t mask = window - 1;
	float peak = _peak.load (std::memory_order_relaxed);
	for (uint32_t i = 0; i < n; ++i) {
		const float x = in ? in[i] : 0.f;
		peak = std::max (peak, std::fabs (x));
		float y = 0.f;
		for (uint32_t k = 0; k < n_tones; ++k) {
			const uint32_t idx = (_bin[k] * _pos) & mask;
			y += _sin[idx];
			_acc_re[k] += x * _cos[idx];
			_acc_im[k] -= x * _sin[idx];
		}
		if (out) {
			out[i] = tone_level * y;
		}
		if (++_pos == window) {
			_pos = 0;
			/* the first window holds the silence before the signal came back */
			if (++_windows > 1) {
				_seq.fetch_add (1, std::memory_order_acq_rel);
				for (uint32_t k = 0; k < n_tones; ++k) {
					_res_re[k].store (_acc_re[k], std::memory_order_relaxed);
					_res_im[k].store (_acc_im[k], std::memory_order_relaxed);
				}
				_seq.fetch_add (1, std::memory_order_acq_rel);
				_full_windows.fetch_add (1, std::memory_order_release);
			}
			std::fill (_acc_re, _acc_re + n_tones, 0.0);
			std::fill (_acc_im, _acc_im + n_tones, 0.0);
		}
	}
	_peak.store (peak, std::memory_order_relaxed);
}

int
MTDM::resolve ()
{
	if (_full_windows.load (std::memory_order_acquire) == 0) {
		return -1;
	}
	std::complex<double> c[n_tones];
	for (;;) {
		const uint32_t s = _seq.load (std::memory_order_acquire);
		if (s & 1) {
			continue;
		}
		for (uint32_t k = 0; k < n_tones; ++k) {
			c[k] = std::complex<double> (_res_re[k].load (std::memory_order_relaxed),
						     _res_im[k].load (std::memory_order_relaxed));
		}
		if (_seq.load (std::memory_order_acquire) == s) {
			break;
		}
	}

	/* taken inverted here, not as it comes in: a toggle applies to the
	 * window already there, and the caller resolves again at once */
	if (_inv.load ()) {
		for (auto& v : c) {
			v = -v;
		}
	}

	double lo = 1e30, hi = 0;
	for (uint32_t k = 0; k < n_tones; ++k) {
		const double a = 2.0 * std::abs (c[k]) / window;
		lo = std::min (lo, a);
		hi = std::max (hi, a);
	}
	/* silence, or something that is not our tones */
	if (lo < 1e-5 || lo < 0.1 * hi) {
		return -1;
	}

	/* a tone sent as sin (w n) comes back with phase -w D, seen through i c */
	const std::complex<double> i (0, 1);
	double p = (double) window / base_bin;
	double d = wrap (-std::arg (i * c[0]) * p / (2.0 * M_PI), p);
	double err = 0;
	for (uint32_t k = 1; k < n_tones; ++k) {
		const double q = (double) window / (_bin[k] - base_bin);
		const double e = wrap (-std::arg (c[k] * std::conj (c[0])) * q / (2.0 * M_PI), q);
		/* d is known modulo p = q / 2: d or d + p, whichever e is nearer */
		const double d1 = circular_distance (e, d, q);
		const double d2 = circular_distance (e, d + p, q);
		if (d2 < d1) {
			d += p;
		}
		err = std::max (err, std::min (d1, d2) / (p / 2));
		p = q;
	}
	_del = wrap (d, window);
	_err = std::min (err, 1.0);
	return 0;
}

} // namespace SORREL
