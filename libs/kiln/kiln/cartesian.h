/* Directions in space as the panners and the speaker layout see them.
 * Azimuth is measured in the x-y plane from the x axis towards y,
 * elevation from that plane towards z, both in degrees; a length of 0
 * is the origin. Plain values: any thread, no allocation. */
#pragma once

namespace Kiln {

void spherical_to_cartesian (double azi, double ele, double len, double& x, double& y, double& z);
/* azimuth in [0, 360), elevation in [-90, 90]; the origin gives all 0 */
void cartesian_to_spherical (double x, double y, double z, double& azi, double& ele, double& len);

struct AngularVector;

struct CartesianVector {
	double x = 0.0;
	double y = 0.0;
	double z = 0.0;

	CartesianVector () = default;
	CartesianVector (double xv, double yv, double zv = 0.0)
		: x (xv)
		, y (yv)
		, z (zv)
	{
	}

	CartesianVector operator- (CartesianVector const& o) const
	{
		return CartesianVector (x - o.x, y - o.y, z - o.z);
	}
	bool operator== (CartesianVector const& o) const { return x == o.x && y == o.y && z == o.z; }
	bool operator!= (CartesianVector const& o) const { return !(*this == o); }

	double length () const;
	AngularVector angular () const;
};

struct AngularVector {
	double azi = 0.0;
	double ele = 0.0;
	double length = 0.0;

	AngularVector () = default;
	AngularVector (double a, double e, double l = 1.0)
		: azi (a)
		, ele (e)
		, length (l)
	{
	}

	bool operator== (AngularVector const& o) const { return azi == o.azi && ele == o.ele && length == o.length; }
	bool operator!= (AngularVector const& o) const { return !(*this == o); }

	CartesianVector cartesian () const;
};

} // namespace Kiln
