/*
 * Checks the conversions between gain factors and levels in dB, mostly at the places where a
 * logarithm goes wrong: zero, negative factors, NaN, infinities and the floors. The tests walk
 * tables whose rows hold the input, the wanted result and the reason. In the tables of the factor,
 * level and stepping tests a wanted value of NaN is a marker that sends the row to a comparison
 * with a reference worked out in double, while the other rows must match bit for bit. The power
 * and amplitude table gives its numbers outright and compares them within a tolerance.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "sorrel/decibels.h"

using namespace SORREL;

namespace {

float const inf = std::numeric_limits<float>::infinity ();
float const nan_f = std::numeric_limits<float>::quiet_NaN ();

/* the reference is written the long way, in double, and compared within a
 * float's rounding */
double
reference_dB (double g)
{
	return 20.0 * std::log10 (g);
}

// Stricter than ==, which takes 0 and -0 as equal: a row that wants 0 fails on -0. Infinities
// compare as usual.
bool
same_bits (float a, float b)
{
	return std::memcmp (&a, &b, sizeof a) == 0;
}

} // namespace

TEST (Decibels, FactorToLevelAtTheFloorUnityAndOddInput)
{
	// The floor belongs to the range that has a level: 1e-15 gives -300 dB, while 9.9e-16 gives
	// minus infinity. NaN can serve as the marker because no row wants NaN as its result.
	struct Row {
		float gain;
		float want; // NaN: compare with the reference
		char const* why;
	} const rows[] = {
		{ 1.f, 0.f, "unity is exactly 0 dB" },
		{ 0.f, -inf, "silence" },
		{ 1e-15f, nan_f, "the floor itself still has a level" },
		{ 9.9e-16f, -inf, "just under the floor" },
		{ -0.5f, -inf, "a negative factor has no level, not NaN" },
		{ nan_f, -inf, "NaN is silence, not NaN" },
		{ inf, inf, "an infinite factor" },
		{ 2.f, nan_f, "+6 dB" },
		{ 0.001f, nan_f, "-60 dB" },
	};
	for (auto const& r : rows) {
		float const got = accurate_coefficient_to_dB (r.gain);
		if (std::isnan (r.want)) {
			// The allowed error grows with the level, about 0.03 dB at -300 dB and 0.0006 dB at +6
			// dB, since a float's rounding grows with its size. The small fixed part keeps the
			// tolerance above zero for levels close to 0 dB.
			EXPECT_NEAR (got, reference_dB (r.gain), 1e-4 * std::fabs (reference_dB (r.gain)) + 1e-6)
				<< r.why;
		} else {
			EXPECT_TRUE (same_bits (got, r.want)) << r.why << ": " << got;
		}
	}
}

TEST (Decibels, LevelToFactorAtTheFloorsUnityAndOddInput)
{
	// Here the floor itself is already silence: -318.8 at the default floor and -80 at a floor of
	// -80 both give 0, while a level just above gives a factor.
	struct Row {
		float dB;
		float floor_dB;
		float want; // NaN: compare with the reference
		char const* why;
	} const rows[] = {
		{ 0.f, dB_silence_floor, 1.f, "0 dB is exactly unity" },
		{ -318.8f, dB_silence_floor, 0.f, "at the silence floor" },
		{ -318.7f, dB_silence_floor, nan_f, "just above it is a tiny factor, not 0" },
		{ -inf, dB_silence_floor, 0.f, "minus infinity" },
		{ nan_f, dB_silence_floor, 0.f, "NaN is silence" },
		{ inf, dB_silence_floor, inf, "plus infinity" },
		{ 6.f, dB_silence_floor, nan_f, "+6 dB" },
		{ -80.f, -80.f, 0.f, "a detector's floor is its own" },
		{ -79.f, -80.f, nan_f, "just above the detector's floor" },
		{ -100.f, -80.f, 0.f, "below the detector's floor though far above silence" },
	};
	for (auto const& r : rows) {
		float const got = dB_to_coefficient (r.dB, r.floor_dB);
		if (std::isnan (r.want)) {
			// For -318.7 dB the reference is about 1.16e-16, for +6 dB about 2. A fixed tolerance
			// could not serve both, so the error is measured against the reference.
			double const ref = std::pow (10.0, r.dB / 20.0);
			EXPECT_GT (got, 0.f) << r.why;
			EXPECT_NEAR (got, ref, ref * 1e-6) << r.why;
		} else {
			EXPECT_TRUE (same_bits (got, r.want)) << r.why << ": " << got;
		}
	}
	/* the default floor is the silence floor */
	EXPECT_EQ (dB_to_coefficient (-318.8f), 0.f);
	EXPECT_GT (dB_to_coefficient (-300.f), 0.f);
}

TEST (Decibels, RoundTripAndStepping)
{
	// The range stays far above the silence floors of both conversions, so no level is lost on the
	// way. The rounding that adds up in dB does no harm, as each level is compared with itself.
	for (float dB = -120.f; dB <= 12.f; dB += 0.7f) {
		EXPECT_NEAR (accurate_coefficient_to_dB (dB_to_coefficient (dB)), dB, 1e-4) << dB;
	}

	// The step is added to the level and the sum turned back into a factor. Silence is minus
	// infinity, which stays so after adding 1, and 1e-15 is -300 dB, which a step of -100 takes to
	// -400, past the floor at -318.8, so the result is 0.
	struct Row {
		float gain;
		double step;
		float want; // NaN: the stepped level is checked instead
		char const* why;
	} const rows[] = {
		{ 1.f, 1.0, nan_f, "unity up a dB" },
		{ 1.f, -0.1, nan_f, "unity down a tenth" },
		{ 0.f, 1.0, 0.f, "silence stays silent going up" },
		{ 1e-16f, 1.0, 0.f, "below the floor counts as silence" },
		{ nan_f, -1.0, 0.f, "NaN steps to silence, not NaN" },
		{ 1e-15f, -100.0, 0.f, "a step past the silence floor gives 0" },
	};
	for (auto const& r : rows) {
		float const got = gain_stepped_by_dB (r.gain, r.step);
		if (std::isnan (r.want)) {
			// Compared as levels, so that the same tolerance in dB holds whatever the size of the
			// factor.
			EXPECT_NEAR (reference_dB (got), reference_dB (r.gain) + r.step, 1e-4) << r.why;
		} else {
			EXPECT_TRUE (same_bits (got, r.want)) << r.why << ": " << got;
		}
	}
}

TEST (Decibels, PowersAndAmplitudesWithTheirCallersFloor)
{
	float const inf = std::numeric_limits<float>::infinity ();
	// The floor is the answer for values that have no logarithm, not a lower limit for the others:
	// 1e-30 gives -300 and -600 although the floor is -200. Power takes ten times the logarithm
	// and amplitude twenty, so a half gives -3.0103 and -6.0206.
	struct Row {
		double value;
		double floor_dB;
		double power_dB;
		double amplitude_dB;
		char const* why;
	} const rows[] = {
		{ 1.0, -200.0, 0.0, 0.0, "unity is 0 dB either way" },
		{ 0.5, -200.0, -3.0103, -6.0206, "a half: half the power's dB" },
		{ 100.0, -200.0, 20.0, 40.0, "above unity" },
		{ 1e-30, -200.0, -300.0, -600.0, "no clamping above the floor's test" },
		{ 0.0, -200.0, -200.0, -200.0, "zero gives the floor" },
		{ -1.0, -90.0, -90.0, -90.0, "a negative value gives the floor, not NaN" },
		{ std::nan (""), -90.0, -90.0, -90.0, "NaN gives the floor" },
	};
	for (auto const& r : rows) {
		EXPECT_NEAR (power_to_dB (r.value, r.floor_dB), r.power_dB, 1e-4) << r.why;
		EXPECT_NEAR (amplitude_to_dB (r.value, r.floor_dB), r.amplitude_dB, 1e-4) << r.why;
		/* the float forms agree with the double ones */
		if (r.value >= 1e-30 || !(r.value > 0.0)) {
			// The negated comparison in the condition is what lets NaN through along with zero and
			// the negatives. The casts pick the float form, whose coarser rounding gets a wider
			// tolerance.
			EXPECT_NEAR (power_to_dB ((float) r.value, (float) r.floor_dB), r.power_dB, 1e-3) << r.why;
		}
	}
	/* without a floor, silence is minus infinity */
	EXPECT_EQ (power_to_dB (0.f), -inf);
	// The type of the argument picks the form: the float one is asked above, the double one here.
	EXPECT_EQ (amplitude_to_dB (0.0), -(double) inf);
}
