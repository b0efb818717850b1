/*
 * Converts between angles in degrees with a distance and x, y, z, with azimuth counted from x
 * towards y and elevation towards z.
 */
#include "kiln/cartesian.h"

#include <algorithm>
#include <cmath>

namespace Kiln {

namespace {
constexpr double deg = M_PI / 180.0;
}

void
spherical_to_cartesian (double azi, double ele, double len, double& x, double& y, double& z)
{
	x = len * std::cos (azi * deg) * std::cos (ele * deg);
	y = len * std::sin (azi * deg) * std::cos (ele * deg);
	z = len * std::sin (ele * deg);
}

void
cartesian_to_spherical (double x, double y, double z, double& azi, double& ele, double& len)
{
	len = std::sqrt (x * x + y * y + z * z);
	if (len == 0.0) {
		// The origin has no direction, and z / len would divide by zero.
		azi = ele = 0.0;
		return;
	}
	azi = std::atan2 (y, x) / deg;
	/* atan2 gives (-180, 180]; the panners count a full turn from 0 */
	if (azi < 0.0) {
		azi += 360.0;
	}
	// A tiny negative angle plus 360 can round to exactly 360.
	if (azi >= 360.0) {
		azi = 0.0;
	}
	// Rounding may push the ratio just past 1, where asin gives NaN.
	ele = std::asin (std::max (-1.0, std::min (1.0, z / len))) / deg;
}

double
CartesianVector::length () const
{
	return std::sqrt (x * x + y * y + z * z);
}

AngularVector
CartesianVector::angular () const
{
	AngularVector a;
	cartesian_to_spherical (x, y, z, a.azi, a.ele, a.length);
	return a;
}

CartesianVector
AngularVector::cartesian () const
{
	CartesianVector c;
	spherical_to_cartesian (azi, ele, length, c.x, c.y, c.z);
	return c;
}

} // namespace Kiln
