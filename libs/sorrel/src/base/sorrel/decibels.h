/* Gain factors and levels in dB, the one rule every display, entry and
 * meter of the program shares.
 *
 * A factor below 1e-15 (and a NaN or negative one) reads as minus
 * infinity dB; a level at or below the silence floor (and a NaN) gives a
 * factor of exactly 0. Callers with a floor of their own (a detector's
 * threshold, a meter's gate) pass it; nobody writes the formula again.
 *
 * Pure inline functions: any thread, the audio thread included. */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace SORREL {

/* the level at and below which a factor is 0 rather than a tiny number */
constexpr float dB_silence_floor = -318.8f;

/* the smallest factor that has a level; anything below is -inf dB */
constexpr float coefficient_floor = 1e-15f;

/* 20 log10 of the factor in single precision */
inline float
accurate_coefficient_to_dB (float coeff)
{
	return coeff >= coefficient_floor ? 20.f * log10f (coeff) : -std::numeric_limits<float>::infinity ();
}

/* 10^(dB/20): the exponent formed in single precision, the power taken in
 * double precision and stored as a float, 0 at or below floor_dB */
inline float
dB_to_coefficient (float dB, float floor_dB = dB_silence_floor)
{
	return dB > floor_dB ? (float) std::pow (10.0, (double) (dB * 0.05f)) : 0.f;
}

/* a factor moved by step dB (the step added in double precision); a
 * factor with no level stays 0 whichever way it is stepped */
inline float
gain_stepped_by_dB (float gain, double step)
{
	if (!(gain >= coefficient_floor)) {
		return 0.f;
	}
	return dB_to_coefficient ((float) (accurate_coefficient_to_dB (gain) + step));
}

/* 10 log10 of a power (a mean square, an FFT bin's power, a ratio of
 * powers) and 20 log10 of an amplitude, for callers with a floor of
 * their own: a value that is not above 0 (or a NaN) gives floor_dB. No
 * clamping above it; a caller that clamps takes the max itself. */
template <typename T>
inline T
power_to_dB (T power, T floor_dB = -std::numeric_limits<T>::infinity ())
{
	return power > T (0) ? T (10) * std::log10 (power) : floor_dB;
}

template <typename T>
inline T
amplitude_to_dB (T amplitude, T floor_dB = -std::numeric_limits<T>::infinity ())
{
	return amplitude > T (0) ? T (20) * std::log10 (amplitude) : floor_dB;
}

/* 10^(dB/20) in T's own precision, no floor: for a level that is always
 * in range (a preset, a target), where dB_to_coefficient's rounding and
 * floor are not wanted */
template <typename T>
inline T
dB_to_amplitude (T dB)
{
	return std::pow (T (10), dB / T (20));
}

/* The faders' law: the 0..1 position of a linear gain on a fader whose top
 * is max_gain. It is the gain control's own interface mapping, so a scale
 * drawn with it meets the fader cap. */
inline double
gain_to_slider_position_with_max (double gain, double max_gain)
{
	if (!(max_gain > 0.0) || !(gain > 0.0)) {
		return 0.0;
	}
	/* a fourth root: about 1 dB per step at the top, a wide run down to
	 * -60 dB, and nothing at the bottom */
	return std::min (1.0, std::pow (gain / max_gain, 0.25));
}

inline double
slider_position_to_gain_with_max (double pos, double max_gain)
{
	double const p = std::min (1.0, std::max (0.0, pos));
	return p * p * p * p * max_gain;
}

} // namespace SORREL
