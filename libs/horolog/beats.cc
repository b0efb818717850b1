/*
 * Rounds to whole beats by the remainder of the ticks, which takes the time's own sign.
 */
#include <ostream>

#include <horolog/beats.h>

using namespace Horolog;

Beats
Beats::round_up_to_beat () const
{
	int64_t r = _ticks % PPQN;
	if (r == 0) {
		return *this;
	}
	return ticks (r > 0 ? _ticks + (PPQN - r) : _ticks - r);
}

Beats
Beats::round_down_to_beat () const
{
	int64_t r = _ticks % PPQN;
	if (r == 0) {
		return *this;
	}
	// -10 ticks leaves r at -10, so 1910 more come off: -1920.
	return ticks (r > 0 ? _ticks - r : _ticks - (PPQN + r));
}

std::ostream&
Horolog::operator<< (std::ostream& os, Beats const& b)
{
	return os << b.get_beats () << ':' << b.get_ticks ();
}
