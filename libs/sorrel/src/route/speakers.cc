#include "sorrel/speakers.h"

namespace SORREL {

Speaker::Speaker (int id, Kiln::AngularVector const& position)
	: _id (id)
{
	move (position);
}

void
Speaker::move (Kiln::AngularVector const& a)
{
	_angles = a;
	_coords = a.cartesian ();
}

Speakers::Speakers (uint32_t n)
{
	setup_default_speakers (n);
}

int
Speakers::add_speaker (Kiln::AngularVector const& a)
{
	const int id = (int) _speakers.size ();
	_speakers.emplace_back (id, a);
	Changed (); /* EMIT SIGNAL */
	return id;
}

void
Speakers::move_speaker (int id, Kiln::AngularVector const& a)
{
	for (Speaker& s : _speakers) {
		if (s.id () == id) {
			s.move (a);
			Changed (); /* EMIT SIGNAL */
			return;
		}
	}
}

void
Speakers::setup_default_speakers (uint32_t n)
{
	_speakers.clear ();
	for (uint32_t i = 0; i < n; ++i) {
		_speakers.emplace_back ((int) i, Kiln::AngularVector (360.0 * i / n, 0.0, 1.0));
	}
	Changed (); /* EMIT SIGNAL */
}

} // namespace SORREL
