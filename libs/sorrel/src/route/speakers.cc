/*
 * Builds, edits, saves and loads a loudspeaker layout kept as a vector in output order. Each edit
 * changes the vector first and then emits Changed, so a listener finds the new layout in place.
 * Loading fills a separate vector and swaps it in only after all nodes have passed their checks.
 */
#include "sorrel/speakers.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "kiln/xml++.h"

namespace SORREL {

Speaker::Speaker (int id, Kiln::AngularVector const& position)
	: _id (id)
	, _position_changed (new Kiln::Signal0<void>)
{
	move (position);
}

void
Speaker::move (Kiln::AngularVector const& a)
{
	_angles = a;
	// The negated test also catches a NaN length, which a plain <= 0 would let through.
	if (!(_angles.length > 0.0)) {
		_angles.length = 1.0;
	}
	_coords = _angles.cartesian ();
	PositionChanged () (); /* EMIT SIGNAL */
}

Speakers::Speakers (uint32_t n)
{
	setup_default_speakers (n);
}

int
Speakers::add_speaker (Kiln::AngularVector const& a)
{
	// One past the highest id in use: ids 0, 1 and 4 give 5, an empty layout gives 0. Removing the
	// highest id makes it available again.
	int id = 0;
	for (Speaker const& s : _speakers) {
		id = std::max (id, s.id () + 1);
	}
	_speakers.emplace_back (id, a);
	Changed (); /* EMIT SIGNAL */
	return id;
}

bool
Speakers::remove_speaker (int id)
{
	auto i = std::find_if (_speakers.begin (), _speakers.end (), [id] (Speaker const& s) { return s.id () == id; });
	if (i == _speakers.end ()) {
		return false;
	}
	_speakers.erase (i);
	Changed (); /* EMIT SIGNAL */
	return true;
}

bool
Speakers::move_speaker (int id, Kiln::AngularVector const& a)
{
	for (Speaker& s : _speakers) {
		if (s.id () == id) {
			s.move (a);
			Changed (); /* EMIT SIGNAL */
			return true;
		}
	}
	return false;
}

void
Speakers::setup_default_speakers (uint32_t n)
{
	_speakers.clear ();
	for (uint32_t i = 0; i < n; ++i) {
		// For n = 4 the azimuths are 0, 90, 180 and 270 degrees.
		_speakers.emplace_back ((int) i, Kiln::AngularVector (360.0 * i / n, 0.0, 1.0));
	}
	Changed (); /* EMIT SIGNAL */
}

XMLNode&
Speakers::get_state () const
{
	XMLNode* node = new XMLNode ("Speakers");
	for (Speaker const& s : _speakers) {
		XMLNode* c = node->add_child ("Speaker");
		c->set_property ("id", s.id ());
		c->set_property ("azimuth", s.angles ().azi);
		c->set_property ("elevation", s.angles ().ele);
		c->set_property ("distance", s.angles ().length);
	}
	return *node;
}

int
Speakers::set_state (XMLNode const& node, int)
{
	if (node.name () != "Speakers") {
		return -1;
	}
	std::vector<Speaker> loaded;
	std::set<int> ids;
	for (XMLNode* c : node.children ("Speaker")) {
		int id;
		double azi, ele = 0.0, len = 1.0;
		// The insert fails for an id already seen, so a duplicate rejects the whole node.
		if (!c->get_property ("id", id) || !c->get_property ("azimuth", azi) || !std::isfinite (azi) ||
		    !ids.insert (id).second) {
			return -1;
		}
		if ((c->property ("elevation") && (!c->get_property ("elevation", ele) || !std::isfinite (ele))) ||
		    (c->property ("distance") && (!c->get_property ("distance", len) || !std::isfinite (len)))) {
			return -1;
		}
		loaded.emplace_back (id, Kiln::AngularVector (azi, ele, len));
	}
	_speakers.swap (loaded);
	Changed (); /* EMIT SIGNAL */
	return 0;
}

} // namespace SORREL
