/* The loudspeakers a speaker panner pans over: each at an angle around
 * the listener (azimuth in the x-y plane from the x axis towards y, in
 * degrees). Made and changed in non-audio threads; the panners keep a
 * prepared copy for the process thread. */
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/cartesian.h"
#include "kiln/signals.h"

class XMLNode;

namespace SORREL {

class Speaker
{
public:
	Speaker (int id, Kiln::AngularVector const& position);

	int id () const { return _id; }
	Kiln::AngularVector const& angles () const { return _angles; }
	Kiln::CartesianVector const& coords () const { return _coords; }
	/* a length of 0 (or less) is taken for the circle's */
	void move (Kiln::AngularVector const&);

	/* Emitted, in the thread that moved it, after the speaker moved; the
	 * same signal for every copy of this speaker. */
	Kiln::Signal0<void>& PositionChanged () const { return *_position_changed; }

private:
	int _id;
	Kiln::AngularVector _angles;
	Kiln::CartesianVector _coords;
	boost::shared_ptr<Kiln::Signal0<void>> _position_changed;
};

class Speakers
{
public:
	/* n speakers evenly round the circle, the first straight ahead on
	 * the x axis */
	explicit Speakers (uint32_t n = 0);

	/* in output order: speaker i feeds output i */
	std::vector<Speaker> const& speakers () const { return _speakers; }
	uint32_t size () const { return (uint32_t) _speakers.size (); }
	/* the new speaker's id, which no other speaker of the layout has */
	int add_speaker (Kiln::AngularVector const&);
	/* false for an id that is not in the layout */
	bool remove_speaker (int id);
	bool move_speaker (int id, Kiln::AngularVector const&);
	void setup_default_speakers (uint32_t n);

	XMLNode& get_state () const;
	/* 0, or -1 for a damaged node, which leaves the layout as it was */
	int set_state (XMLNode const&, int version);

	/* Emitted, in the thread that changed it, after any change. */
	Kiln::Signal0<void> Changed;

private:
	std::vector<Speaker> _speakers;
};

} // namespace SORREL
