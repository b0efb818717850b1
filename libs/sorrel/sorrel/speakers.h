/* The loudspeakers a speaker panner pans over: each at an angle around
 * the listener (azimuth in the x-y plane from the x axis towards y, in
 * degrees). Made and changed in non-audio threads. */
#pragma once

#include <vector>

#include "kiln/cartesian.h"
#include "kiln/signals.h"

namespace SORREL {

class Speaker
{
public:
	Speaker (int id, Kiln::AngularVector const& position);

	int id () const { return _id; }
	Kiln::AngularVector const& angles () const { return _angles; }
	Kiln::CartesianVector const& coords () const { return _coords; }
	void move (Kiln::AngularVector const&);

private:
	int _id;
	Kiln::AngularVector _angles;
	Kiln::CartesianVector _coords;
};

class Speakers
{
public:
	/* n speakers evenly round the circle, the first straight ahead on
	 * the x axis */
	explicit Speakers (uint32_t n = 0);

	std::vector<Speaker> const& speakers () const { return _speakers; }
	uint32_t size () const { return (uint32_t) _speakers.size (); }
	int add_speaker (Kiln::AngularVector const&);
	void move_speaker (int id, Kiln::AngularVector const&);
	void setup_default_speakers (uint32_t n);

	Kiln::Signal0<void> Changed;

private:
	std::vector<Speaker> _speakers;
};

} // namespace SORREL
