/*
 * Holds a curve as a time-ordered list of points, which the list owns, and gives its value at a
 * given time. Evaluation finds the first point later than that time and interpolates from the one
 * before it, so the order by time must hold. Point edits take _lock exclusively and call
 * mark_dirty () once it is released; the unlocked_ functions expect the caller to hold it. The
 * rt_safe_ calls give up when the lock is busy instead of waiting. Between start_write_pass () and
 * write_pass_finished () a snapshot of the old curve supplies the guard points at the edges of the
 * pass.
 */
#include "tessera/control_list.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>

namespace Tessera {

// In the same unit as the points' times: how far from a new point a guard is put to pin the old
// curve.
const double ControlList::guard_distance = 64.0;

namespace {
/* the faders' law for gains: position 0..1 from a gain coefficient */
double
gain_position (double g)
{
	if (g <= 0.0) {
		return 0.0;
	}
	// Gain 2 maps to position 1, since (6 + 192) / 198 is 1, and gain 1 to about 0.78. The inner
	// max () stops at gains of 2^-32 and below, where the base would turn negative and the even
	// power would make it rise again.
	return std::pow (std::max (0.0, (6.0 * std::log2 (g) + 192.0) / 198.0), 8.0);
}

double
position_gain (double p)
{
	if (p <= 0.0) {
		return 0.0;
	}
	// The inverse of gain_position (): position 1 gives 2^((198 - 192) / 6), which is 2.
	return std::exp2 ((std::pow (p, 1.0 / 8.0) * 198.0 - 192.0) / 6.0);
}
} // namespace

ControlList::ControlList (Parameter const& id, InterpolationStyle s)
	: _parameter (id)
	, _interpolation (s)
{
}

ControlList::ControlList (ControlList const& o)
	: _parameter (o._parameter)
	, _interpolation (o._interpolation)
	, _lower (o._lower)
	, _upper (o._upper)
{
	copy_events (o);
}

// Takes the points from start to end, both included, and moves them so that start becomes 0.
// Unlike copy (), it adds no points at the edges, so a range between two points gives an empty
// list.
ControlList::ControlList (ControlList const& o, double start, double end)
	: _parameter (o._parameter)
	, _interpolation (o._interpolation)
	, _lower (o._lower)
	, _upper (o._upper)
{
	std::shared_lock<std::shared_mutex> lm (o._lock);
	for (ControlEvent const* e : o._events) {
		if (e->when >= start && e->when <= end) {
			_events.push_back (new ControlEvent (e->when - start, e->value));
		}
	}
}

// The parameter stays this list's own; interpolation, range and points are taken over.
ControlList&
ControlList::operator= (ControlList const& o)
{
	if (this != &o) {
		{
			std::unique_lock<std::shared_mutex> lm (_lock);
			_interpolation = o._interpolation;
			_lower = o._lower;
			_upper = o._upper;
			copy_events (o);
		}
		mark_dirty ();
	}
	return *this;
}

ControlList&
ControlList::operator= (ControlList&& o)
{
	if (this != &o) {
		{
			std::unique_lock<std::shared_mutex> lm (_lock);
			std::unique_lock<std::shared_mutex> olm (o._lock);
			_interpolation = o._interpolation;
			_lower = o._lower;
			_upper = o._upper;
			// Swapping leaves this list's former points with o, which then owns and frees them.
			_events.swap (o._events);
		}
		mark_dirty ();
	}
	return *this;
}

ControlList::~ControlList ()
{
	for (ControlEvent* e : _events) {
		delete e;
	}
}

// The new list has no points and does not take over the range; copy () sets that itself.
boost::shared_ptr<ControlList>
ControlList::create (Parameter const& id) const
{
	return boost::shared_ptr<ControlList> (new ControlList (id, _interpolation));
}

void
ControlList::copy_events (ControlList const& o)
{
	for (ControlEvent* e : _events) {
		delete e;
	}
	_events.clear ();
	std::shared_lock<std::shared_mutex> lm (o._lock);
	for (ControlEvent const* e : o._events) {
		_events.push_back (new ControlEvent (*e));
	}
}

// The bounds may come in either order. Equal bounds switch clamping off, see clamp (). Points
// already in the list keep their values.
void
ControlList::set_range (double lower, double upper)
{
	_lower = std::min (lower, upper);
	_upper = std::max (lower, upper);
}

bool
ControlList::set_interpolation (InterpolationStyle s)
{
	{
		/* the audio thread interpolates with it */
		std::unique_lock<std::shared_mutex> lm (_lock);
		if (s == _interpolation) {
			return false;
		}
		_interpolation = s;
	}
	// Sent after the lock is released, so a handler can evaluate the list without blocking on it.
	InterpolationChanged (s); /* EMIT SIGNAL */
	return true;
}

ControlList::InterpolationStyle
ControlList::default_interpolation (bool toggled, bool logarithmic, bool gain)
{
	// The first match wins: a toggled parameter is Discrete even when it is also a gain, and a
	// gain is Exponential even when it is also logarithmic.
	if (toggled) {
		return Discrete;
	}
	if (gain) {
		return Exponential;
	}
	return logarithmic ? Logarithmic : Linear;
}

size_t
ControlList::size () const
{
	return _events.size ();
}

bool
ControlList::empty () const
{
	return _events.empty ();
}

// Measured from time 0 and not from the first point: points at 100 and 300 give 300.
double
ControlList::length () const
{
	return _events.empty () ? 0.0 : _events.back ()->when;
}

double
ControlList::clamp (double v) const
{
	// This has to come first, because std::clamp () would let a NaN through.
	if (!std::isfinite (v)) {
		return _lower;
	}
	return _upper > _lower ? std::clamp (v, _lower, _upper) : v;
}

// The first point strictly later than t, found by walking the list, or end (). Inserting in front
// of it keeps the time order and puts the new point behind those at the same time.
ControlList::iterator
ControlList::upper_bound (double t)
{
	return std::find_if (_events.begin (), _events.end (), [t] (ControlEvent const* e) { return e->when > t; });
}

ControlList::const_iterator
ControlList::upper_bound (double t) const
{
	return std::find_if (_events.begin (), _events.end (), [t] (ControlEvent const* e) { return e->when > t; });
}

/* Edits */

void
ControlList::fast_simple_add (double when, double value)
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		// Appends without looking for the place, so the caller must add points in ascending time;
		// evaluation goes wrong on an unordered list.
		_events.push_back (new ControlEvent (when, clamp (value)));
	}
	// Outside the lock's scope, so that whatever this sets off can take the lock itself.
	mark_dirty ();
}

// Adds a point, or changes the value of one already at that time. Outside a write pass, guards can
// pin the old curve on both sides; inside one, the new point replaces what the pass has rolled
// over. The caller holds the lock exclusively.
void
ControlList::unlocked_add (double when, double value, bool with_guards, bool with_initial)
{
	value = clamp (value);
	if (_events.empty () && with_initial && when > 0.0) {
		/* a flat line up to the new point: nothing to guard */
		_events.push_back (new ControlEvent (0.0, value));
		with_guards = false;
	}
	if (_in_write_pass && when >= _write_pass_start) {
		if (!_write_pass_added) {
			/* the curve up to the pass stays as it was */
			_write_pass_added = true;
			const double g = when - guard_distance;
			bool earlier = false, near = false;
			for (ControlEvent const* e : _events) {
				earlier = earlier || e->when < g;
				near = near || (e->when >= g && e->when < when);
			}
			if (g > 0.0 && earlier && !near && _pass_original) {
				_events.insert (upper_bound (g),
						new ControlEvent (g, _pass_original->unlocked_eval (g)));
			}
		}
		/* the pass writes over what lay between its last point and this */
		const double from = _write_pass_last;
		// The range leaves out from, which is the pass's own last point, and includes when. With
		// the last point at 100 and a new one at 150, a point at 100 stays and those at 120 and
		// 150 go.
		_events.remove_if ([from, when] (ControlEvent* e) {
			if (e->when > from && e->when <= when) {
				delete e;
				return true;
			}
			return false;
		});
		_write_pass_last = when;
		with_guards = false;
	}
	if (with_guards && !_events.empty ()) {
		const double g = guard_distance;
		const double before = when - g, after = when + g;
		bool earlier = false, near_before = false, later = false, near_after = false;
		// A guard is needed only where the curve goes on beyond it and no point already sits
		// within the guard distance. Adding at 1000 between points at 0 and 2000 puts guards at
		// 936 and 1064.
		for (ControlEvent const* e : _events) {
			earlier = earlier || e->when < before;
			near_before = near_before || (e->when >= before && e->when < when);
			later = later || e->when > after;
			near_after = near_after || (e->when > when && e->when <= after);
		}
		// Both values are read before either guard goes in, so they come from the curve as it was.
		const double vb = unlocked_eval (before), va = unlocked_eval (after);
		if (earlier && !near_before) {
			_events.insert (upper_bound (before), new ControlEvent (before, vb));
		}
		if (later && !near_after) {
			_events.insert (upper_bound (after), new ControlEvent (after, va));
		}
	}
	iterator at = upper_bound (when);
	// The point before at is the latest one not later than when. If the times are equal its value
	// is replaced, so no second point appears at that time.
	if (at != _events.begin () && (*std::prev (at))->when == when) {
		(*std::prev (at))->value = value;
		return;
	}
	_events.insert (at, new ControlEvent (when, value));
}

void
ControlList::add (double when, double value, bool with_guards, bool with_initial)
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		unlocked_add (when, value, with_guards, with_initial);
	}
	mark_dirty ();
}

// For points placed by hand. Where add () would overwrite a point at the same time, this refuses
// and returns false, as it does for a negative or non-finite time.
bool
ControlList::editor_add (double when, double value, bool with_guard)
{
	if (when < 0.0 || !std::isfinite (when)) {
		return false;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		for (ControlEvent const* e : _events) {
			if (e->when == when) {
				return false;
			}
		}
		/* the line starts at the session start */
		unlocked_add (when, value, with_guard, true);
	}
	mark_dirty ();
	return true;
}

// The sort relinks list nodes without moving the points, so i still refers to the same point
// afterwards.
void
ControlList::modify (iterator i, double when, double value)
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		(*i)->when = when;
		(*i)->value = clamp (value);
		/* keep time order when the point moved past a neighbour */
		_events.sort ([] (ControlEvent const* a, ControlEvent const* b) { return a->when < b->when; });
	}
	mark_dirty ();
}

void
ControlList::erase (iterator i)
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		// The list holds plain pointers, so the point must be deleted before its node is dropped.
		delete *i;
		_events.erase (i);
	}
	mark_dirty ();
}

// Removes from first up to, but not including, last.
void
ControlList::erase (iterator first, iterator last)
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		for (iterator i = first; i != last; ++i) {
			delete *i;
		}
		_events.erase (first, last);
	}
	mark_dirty ();
}

// Both ends are included. The caller holds the lock exclusively.
void
ControlList::unlocked_erase_range (double start, double end)
{
	_events.remove_if ([start, end] (ControlEvent* e) {
		if (e->when >= start && e->when <= end) {
			delete e;
			return true;
		}
		return false;
	});
}

void
ControlList::erase_range (double start, double end)
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		unlocked_erase_range (start, end);
	}
	mark_dirty ();
}

void
ControlList::clear ()
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		for (ControlEvent* e : _events) {
			delete e;
		}
		_events.clear ();
	}
	mark_dirty ();
}

// Moves the points from pos onward by distance. With pos 100 and distance -30, the points from 70
// up to but not including 100 are removed first, then one at 100 lands on 70. Without that removal
// the moved points would end up among earlier ones and break the order.
void
ControlList::shift (double pos, double distance)
{
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		if (distance < 0.0) {
			/* what the moved points land on goes */
			_events.remove_if ([pos, distance] (ControlEvent* e) {
				if (e->when >= pos + distance && e->when < pos) {
					delete e;
					return true;
				}
				return false;
			});
		}
		for (ControlEvent* e : _events) {
			if (e->when >= pos) {
				// Times stop at 0: with a distance of -50, a point at 30 moves to 0.
				e->when = std::max (0.0, e->when + distance);
			}
		}
	}
	mark_dirty ();
}

boost::shared_ptr<ControlList>
ControlList::copy (double start, double end)
{
	boost::shared_ptr<ControlList> r = create (_parameter);
	r->_lower = _lower;
	r->_upper = _upper;
	r->_interpolation = _interpolation;
	if (end <= start) {
		return r;
	}
	std::shared_lock<std::shared_mutex> lm (_lock);
	if (_events.empty ()) {
		return r;
	}
	// unlocked_eval () and not eval (), because this thread already holds the shared lock and must
	// not take it twice.
	r->_events.push_back (new ControlEvent (0.0, unlocked_eval (start)));
	for (ControlEvent const* e : _events) {
		// The edges are left out here because they get points of their own.
		if (e->when > start && e->when < end) {
			r->_events.push_back (new ControlEvent (e->when - start, e->value));
		}
	}
	r->_events.push_back (new ControlEvent (end - start, unlocked_eval (end)));
	return r;
}

void
ControlList::clear (double start, double end)
{
	if (end <= start) {
		return;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		if (_events.empty ()) {
			return;
		}
		// Read before the points go: the new edge points keep the curve outside the range from
		// changing when the inside is emptied.
		const double vs = unlocked_eval (start), ve = unlocked_eval (end);
		unlocked_erase_range (start, end);
		_events.insert (upper_bound (start), new ControlEvent (start, vs));
		_events.insert (upper_bound (end), new ControlEvent (end, ve));
	}
	mark_dirty ();
}

// The copy has to come first, since clear () removes the points it reads.
boost::shared_ptr<ControlList>
ControlList::cut (double start, double end)
{
	boost::shared_ptr<ControlList> r = copy (start, end);
	clear (start, end);
	return r;
}

// Replaces what lies between position and position plus the other list's last time. Points at 0,
// 50 and 100 pasted at 200 clear 200 to 300 and land on 200, 250 and 300. Returns false if there
// is nothing to paste.
bool
ControlList::paste (ControlList const& other, double position)
{
	if (&other == this) {
		// Pasting a list into itself would lock one mutex twice and change the list while walking
		// it, so it goes through a copy.
		ControlList c (other);
		return paste (c, position);
	}
	{
		std::shared_lock<std::shared_mutex> lo (other._lock);
		if (other._events.empty ()) {
			return false;
		}
		std::unique_lock<std::shared_mutex> lm (_lock);
		unlocked_erase_range (position, position + other._events.back ()->when);
		// With the range cleared, this is the first point after it. Inserting each new point in
		// front of the same place keeps them in order.
		iterator at = upper_bound (position);
		for (ControlEvent const* e : other._events) {
			_events.insert (at, new ControlEvent (position + e->when, clamp (e->value)));
		}
	}
	mark_dirty ();
	return true;
}

void
ControlList::thin (double thinning_factor)
{
	thin (thinning_factor, -std::numeric_limits<double>::infinity (), std::numeric_limits<double>::infinity ());
}

// Removes points that bend the curve little. Each point is judged by the triangle it makes with
// the next point and the last one kept. For (0, 0), (10, 1) and (20, 0) the area is 10, so the
// middle one goes if the factor is above 10. The first and last points always stay, and a factor
// of 0 or less does nothing.
void
ControlList::thin (double thinning_factor, double from, double to)
{
	if (thinning_factor <= 0.0) {
		return;
	}
	bool changed = false;
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		if (_events.size () < 3) {
			return;
		}
		iterator prev = _events.begin ();
		iterator cur = std::next (prev);
		while (cur != _events.end ()) {
			iterator next = std::next (cur);
			if (next == _events.end ()) {
				break;
			}
			ControlEvent const &a = **prev, &b = **cur, &c = **next;
			/* twice the area of the triangle the middle point makes */
			const double area = std::fabs ((b.when - a.when) * (c.value - a.value) -
						       (c.when - a.when) * (b.value - a.value));
			if (b.when >= from && b.when <= to && area / 2.0 < thinning_factor) {
				delete *cur;
				_events.erase (cur);
				changed = true;
			} else {
				prev = cur;
			}
			// next was taken before the erase, so it is still valid. After a removal prev stays
			// put, and the next triangle starts from a point that is still there.
			cur = next;
		}
	}
	if (changed) {
		mark_dirty ();
	}
}

/* Write passes */

void
ControlList::start_write_pass (double when)
{
	/* what the pass rolls over, to go back to where it ends */
	std::unique_ptr<ControlList> original (new ControlList (*this));
	// Locked only now, because the copy above takes this same lock shared.
	std::unique_lock<std::shared_mutex> lm (_lock);
	_in_write_pass = true;
	_write_pass_added = false;
	_write_pass_start = when;
	_write_pass_last = when;
	// Any earlier snapshot moves into original, which is destroyed after lm and so is freed with
	// the lock released.
	_pass_original.swap (original);
}

void
ControlList::write_pass_finished (double, double thinning_factor)
{
	// Declared outside the locked block so that the snapshot is freed after unlocking.
	std::unique_ptr<ControlList> original;
	bool added = false;
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		if (_write_pass_added && _pass_original) {
			/* after the pass the curve goes on as it was */
			const double g = _write_pass_last + guard_distance;
			bool later = false, near = false;
			for (ControlEvent const* e : _events) {
				later = later || e->when > g;
				near = near || (e->when > _write_pass_last && e->when <= g);
			}
			// With the last written point at 500, a guard goes to 564 if the list continues beyond
			// that and has no point after 500 up to 564. Its value comes from the snapshot.
			if (later && !near) {
				_events.insert (upper_bound (g),
						new ControlEvent (g, _pass_original->unlocked_eval (g)));
				added = true;
			}
		}
		_in_write_pass = false;
		_write_pass_added = false;
		original.swap (_pass_original);
	}
	if (added) {
		mark_dirty ();
	}
	// thin () takes the lock itself, so it can only run after the block above.
	thin (thinning_factor);
}

/* Evaluation */

double
ControlList::interpolate (ControlEvent const& a, ControlEvent const& b, double where) const
{
	// Covers two points at one time, which would otherwise divide by zero.
	if (b.when <= a.when) {
		return b.value;
	}
	const double f = (where - a.when) / (b.when - a.when);
	switch (_interpolation) {
	case Discrete:
		return a.value;
	case Logarithmic:
		// A logarithm needs values above zero; if either end is not, the line at the bottom is
		// used. Halfway from 100 to 10000 this gives 1000.
		if (a.value > 0.0 && b.value > 0.0) {
			return std::exp (std::log (a.value) + f * (std::log (b.value) - std::log (a.value)));
		}
		break;
	case Exponential: {
		// Straight in fader position and not in gain: halfway from gain 0 to 2 is position 0.5, a
		// gain of about 0.3, where a straight line would give 1.
		const double pa = gain_position (a.value), pb = gain_position (b.value);
		return clamp (position_gain (pa + f * (pb - pa)));
	}
	default:
		break;
	}
	return a.value + f * (b.value - a.value);
}

/* A monotone cubic through the points: it never overshoots them. */
double
ControlList::curved (const_iterator after, double where) const
{
	// after must have a point before it; unlocked_eval () and rt_safe_fill () deal with the ends
	// of the list first.
	const_iterator before = std::prev (after);
	ControlEvent const &a = **before, &b = **after;
	const double h = b.when - a.when;
	if (h <= 0.0) {
		return b.value;
	}
	const double d = (b.value - a.value) / h;
	// The harmonic mean of the two secants, which leans to the flatter one: 1 and 3 give 1.5. The
	// sign test also rules out a zero divisor.
	auto slope = [d] (double other) {
		/* the two secants must agree in sign, else the curve is flat there */
		return (other * d <= 0.0) ? 0.0 : 2.0 * other * d / (other + d);
	};
	// At the first or last point there is no outer neighbour, so the segment's own secant serves
	// as the slope.
	double ma = d, mb = d;
	if (before != _events.begin ()) {
		ControlEvent const& p = **std::prev (before);
		ma = a.when > p.when ? slope ((a.value - p.value) / (a.when - p.when)) : d;
	}
	if (std::next (after) != _events.end ()) {
		ControlEvent const& n = **std::next (after);
		mb = n.when > b.when ? slope ((n.value - b.value) / (n.when - b.when)) : d;
	}
	const double t = (where - a.when) / h, t2 = t * t, t3 = t2 * t;
	// The cubic Hermite form: t = 0 gives exactly a.value and t = 1 exactly b.value, with ma and
	// mb as the slopes there.
	return clamp ((2 * t3 - 3 * t2 + 1) * a.value + (t3 - 2 * t2 + t) * h * ma + (-2 * t3 + 3 * t2) * b.value +
		      (t3 - t2) * h * mb);
}

// An empty list gives 0, and outside the points the curve stays flat at the nearest end's value.
// The caller holds the lock.
double
ControlList::unlocked_eval (double where) const
{
	if (_events.empty ()) {
		return 0.0;
	}
	if (where <= _events.front ()->when) {
		return _events.front ()->value;
	}
	if (where >= _events.back ()->when) {
		return _events.back ()->value;
	}
	// Past the two checks above, where lies strictly inside, so b is neither begin () nor end ()
	// and has a point before it.
	const_iterator b = upper_bound (where);
	if (_interpolation == Curved) {
		return curved (b, where);
	}
	return interpolate (**std::prev (b), **b, where);
}

double
ControlList::eval (double where) const
{
	std::shared_lock<std::shared_mutex> lm (_lock);
	return unlocked_eval (where);
}

// Never waits for the lock. ok is false when an edit holds it or the list is empty, which tells
// the returned 0 apart from a real value.
double
ControlList::rt_safe_eval (double where, bool& ok) const
{
	std::shared_lock<std::shared_mutex> lm (_lock, std::try_to_lock);
	ok = lm.owns_lock () && !_events.empty ();
	return ok ? unlocked_eval (where) : 0.0;
}

// Writes n values from start on, step apart, under one try of the lock. On false, out is left
// untouched.
bool
ControlList::rt_safe_fill (double start, double step, float* out, uint32_t n) const
{
	std::shared_lock<std::shared_mutex> lm (_lock, std::try_to_lock);
	if (!lm.owns_lock () || _events.empty ()) {
		return false;
	}
	const double first = _events.front ()->when, last = _events.back ()->when;
	// b only moves forward, so the points are walked once for the whole block and not once per
	// value. This needs a step that is not negative.
	const_iterator b = upper_bound (start);
	for (uint32_t i = 0; i < n; ++i) {
		// Multiplied out rather than summed, so rounding errors do not build up over the block.
		const double x = start + i * step;
		while (b != _events.end () && (*b)->when <= x) {
			++b;
		}
		double v;
		if (x <= first) {
			v = _events.front ()->value;
		} else if (x >= last || b == _events.end ()) {
			v = _events.back ()->value;
		} else if (_interpolation == Curved) {
			v = curved (b, x);
		} else {
			v = interpolate (**std::prev (b), **b, x);
		}
		out[i] = (float) v;
	}
	return true;
}

// Compares interpolation and points, exactly. The parameter and the range play no part.
bool
ControlList::operator== (ControlList const& o) const
{
	if (_interpolation != o._interpolation || _events.size () != o._events.size ()) {
		return false;
	}
	return std::equal (_events.begin (), _events.end (), o._events.begin (),
			   [] (ControlEvent const* a, ControlEvent const* b) {
				   return a->when == b->when && a->value == b->value;
			   });
}

} // namespace Tessera
