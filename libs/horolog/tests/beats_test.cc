/* Musical time arithmetic and conversions. */

#include <sstream>

#include <gtest/gtest.h>

#include <horolog/beats.h>

using Horolog::Beats;

TEST (Beats, ConversionsRoundToTheNearestTick)
{
	// 0.6 of a tick must become 1 tick, so a conversion that truncates fails here.
	struct {
		double in;
		int64_t ticks;
	} const cases[] = {
		{ 1.0, 1920 }, { 0.5, 960 }, { -0.25, -480 }, { 1.0 / 1920.0 * 0.6, 1 }, /* just over half a tick */
	};
	for (auto const& c : cases) {
		EXPECT_EQ (Beats::from_double (c.in).to_ticks (), c.ticks) << c.in;
	}
	EXPECT_DOUBLE_EQ (Beats (2, 960).to_double (), 2.5);
	EXPECT_EQ (Beats (3, 5).get_beats (), 3);
	EXPECT_EQ (Beats (3, 5).get_ticks (), 5);
}

TEST (Beats, ArithmeticAndOrderAreExact)
{
	// One tick short of beat 2, so adding b has to carry into the beats.
	Beats a (1, 1919), b = Beats::ticks (1);
	EXPECT_EQ (a + b, Beats (2, 0));
	EXPECT_EQ ((a + b) - b, a);
	EXPECT_LT (a, a + b);
	EXPECT_EQ (Beats (1, 1).round_up_to_beat (), Beats (2, 0));
	EXPECT_EQ (Beats (1, 1).round_down_to_beat (), Beats (1, 0));
	// Down means towards minus infinity: -10 ticks goes to -1920, not to 0.
	EXPECT_EQ ((-Beats (0, 10)).round_down_to_beat (), Beats (-1, 0));
	// A time already on a beat stays put.
	EXPECT_EQ (Beats (4, 0).round_up_to_beat (), Beats (4, 0));

	std::ostringstream os;
	os << Beats (7, 42);
	EXPECT_EQ (os.str (), "7:42");
}
