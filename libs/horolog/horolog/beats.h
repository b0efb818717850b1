/* Horolog::Beats: a musical time, in beats and ticks of a beat.

   Held as a whole number of ticks (PPQN per beat), so sums and
   comparisons are exact; conversions from and to double round to the
   nearest tick. Negative times are allowed (offsets). A value type:
   any thread, never blocks or allocates. */

#ifndef HOROLOG_BEATS_H
#define HOROLOG_BEATS_H

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>

namespace Horolog {

class Beats
{
public:
	static int32_t const PPQN = 1920;

	Beats ()
		: _ticks (0)
	{
	}
	Beats (int32_t b, int32_t t)
		: _ticks ((int64_t) b * PPQN + t)
	{
	}

	static Beats ticks (int64_t t) { return Beats (t, Raw ()); }
	static Beats beats (int32_t b) { return Beats (b, 0); }
	static Beats from_double (double b) { return Beats ((int64_t) llround (b * PPQN), Raw ()); }
	static Beats max () { return Beats (std::numeric_limits<int64_t>::max (), Raw ()); }

	int64_t to_ticks () const { return _ticks; }
	/* whole beats, toward zero, and the ticks left over (same sign) */
	int32_t get_beats () const { return (int32_t) (_ticks / PPQN); }
	int32_t get_ticks () const { return (int32_t) (_ticks % PPQN); }
	double to_double () const { return (double) _ticks / PPQN; }

	/* the nearest whole beat at or after / at or before this time */
	Beats round_up_to_beat () const;
	Beats round_down_to_beat () const;

	Beats operator+ (Beats const& o) const { return ticks (_ticks + o._ticks); }
	Beats operator- (Beats const& o) const { return ticks (_ticks - o._ticks); }
	Beats operator- () const { return ticks (-_ticks); }
	Beats& operator+= (Beats const& o)
	{
		_ticks += o._ticks;
		return *this;
	}
	Beats& operator-= (Beats const& o)
	{
		_ticks -= o._ticks;
		return *this;
	}
	Beats operator* (int32_t factor) const { return ticks (_ticks * factor); }

	bool operator== (Beats const& o) const { return _ticks == o._ticks; }
	bool operator!= (Beats const& o) const { return _ticks != o._ticks; }
	bool operator<(Beats const& o) const { return _ticks < o._ticks; }
	bool operator<= (Beats const& o) const { return _ticks <= o._ticks; }
	bool operator> (Beats const& o) const { return _ticks > o._ticks; }
	bool operator>= (Beats const& o) const { return _ticks >= o._ticks; }

private:
	struct Raw {
	};
	Beats (int64_t t, Raw)
		: _ticks (t)
	{
	}

	int64_t _ticks;
};

/* "beats:ticks" */
std::ostream& operator<< (std::ostream&, Beats const&);

} // namespace Horolog

#endif
