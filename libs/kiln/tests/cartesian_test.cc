/* Angular and cartesian directions: the axes the panners rely on and the
 * round trip between the two forms. */
#include <cmath>

#include <gtest/gtest.h>

#include <kiln/cartesian.h>

using Kiln::AngularVector;
using Kiln::CartesianVector;

// Angles are in degrees and the table runs azimuth, elevation, length. For { 0, -30, 1 } x is cos
// 30 = 0.866 and z is sin -30 = -0.5. With length 0 the angles 123 and 45 no longer matter and the
// origin comes out.
TEST (CartesianVector, AzimuthTurnsFromXTowardsYAndElevationRisesTowardsZ)
{
	struct {
		AngularVector a;
		CartesianVector c;
	} const cases[] = {
		{ { 0, 0, 1 }, { 1, 0, 0 } },
		{ { 90, 0, 1 }, { 0, 1, 0 } },
		{ { 180, 0, 2 }, { -2, 0, 0 } },
		{ { 270, 0, 1 }, { 0, -1, 0 } },
		{ { 0, 90, 1 }, { 0, 0, 1 } },
		{ { 45, 0, std::sqrt (2.0) }, { 1, 1, 0 } },
		{ { 0, -30, 1 }, { std::cos (M_PI / 6), 0, -0.5 } },
		{ { 123, 45, 0 }, { 0, 0, 0 } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.a.azi);
		CartesianVector const got = c.a.cartesian ();
		EXPECT_NEAR (c.c.x, got.x, 1e-12);
		EXPECT_NEAR (c.c.y, got.y, 1e-12);
		EXPECT_NEAR (c.c.z, got.z, 1e-12);
	}
}

TEST (CartesianVector, BackToAnglesGivesAFullTurnFromZeroAndTheLength)
{
	struct {
		CartesianVector c;
		AngularVector a;
	} const cases[] = {
		{ { 0, -1, 0 }, { 270, 0, 1 } }, /* a negative turn comes back positive */
		{ { -1, 0, 0 }, { 180, 0, 1 } },
		{ { 0, 0, -3 }, { 0, -90, 3 } },
		{ { 1, 1, 0 }, { 45, 0, std::sqrt (2.0) } },
		{ { 0, 0, 0 }, { 0, 0, 0 } }, /* the origin has no direction */
	};
	// The plain arctangent of { 0, -1, 0 } is -90, so 360 has to be added to reach the expected
	// 270. Straight down, { 0, 0, -3 }, fixes no azimuth; 0 is the agreed answer there.
	for (auto const& c : cases) {
		AngularVector const got = c.c.angular ();
		EXPECT_NEAR (c.a.azi, got.azi, 1e-9);
		EXPECT_NEAR (c.a.ele, got.ele, 1e-9);
		EXPECT_NEAR (c.a.length, got.length, 1e-12);
	}
	// The sweep stops at 80 degrees either way because x and y vanish at the poles and take the
	// azimuth with them. 360 is left out since it would come back as 0.
	for (double azi = 0; azi < 360; azi += 7.5) {
		for (double ele = -80; ele <= 80; ele += 20) {
			AngularVector const back = AngularVector (azi, ele, 0.75).cartesian ().angular ();
			EXPECT_NEAR (azi, back.azi, 1e-9);
			EXPECT_NEAR (ele, back.ele, 1e-9);
			EXPECT_NEAR (0.75, back.length, 1e-12);
		}
	}
}
