/* Tessera::ControlList: the automation data of one parameter: events (a
   time and a value each, in time order) with an interpolation style, the
   edits the editor and the automation writer make, and evaluation at any
   time.

   Threads: every edit takes the write lock and tells Dirty in the
   editing thread once the lock is released. eval() takes the read lock;
   rt_safe_eval() and rt_safe_fill() only try it and never allocate, for the
   audio thread. Iterators into events() stay valid until their event is
   erased (the events are held by pointer); they are used with lock()
   held, or from the one thread that edits the list. */

#ifndef TESSERA_CONTROL_LIST_H
#define TESSERA_CONTROL_LIST_H

#include <atomic>
#include <list>
#include <memory>
#include <shared_mutex>

#include <boost/shared_ptr.hpp>

#include <kiln/signals.h>

#include <tessera/parameter.h>

namespace Tessera {

struct ControlEvent {
	ControlEvent (double w, double v)
		: when (w)
		, value (v)
	{
	}
	double when;
	double value;
};

class ControlList
{
public:
	/* the numbers are stored in saved lists */
	enum InterpolationStyle {
		Discrete = 0,
		Linear = 1,
		Curved = 2,
		Logarithmic = 3,
		Exponential = 4,
	};

	typedef std::list<ControlEvent*> EventList;
	typedef EventList::iterator iterator;
	typedef EventList::const_iterator const_iterator;

	/* guard points sit this far (in the list's time unit) from an edit */
	static const double guard_distance;

	explicit ControlList (Parameter const& id, InterpolationStyle s = Linear);
	ControlList (ControlList const&);
	/* the events from start to end, moved to start at 0 */
	ControlList (ControlList const&, double start, double end);
	ControlList& operator= (ControlList const&);
	/* takes o's events without copying them; o keeps the old ones */
	ControlList& operator= (ControlList&& o);
	virtual ~ControlList ();

	/* a new empty list of the same kind (cut and copy make these) */
	virtual boost::shared_ptr<ControlList> create (Parameter const& id) const;

	Parameter const& parameter () const { return _parameter; }
	/* for an owner that numbers its parameters after making the list */
	void set_parameter (Parameter const& p) { _parameter = p; }

	/* The value range: values are clamped to it, and Logarithmic and
	   Exponential interpolate on its scale. */
	void set_range (double lower, double upper);
	double lower () const { return _lower; }
	double upper () const { return _upper; }

	InterpolationStyle interpolation () const { return _interpolation; }
	/* false, and no notice, when the style is already s */
	bool set_interpolation (InterpolationStyle s);
	/* the style a new list of this parameter starts with */
	static InterpolationStyle default_interpolation (bool toggled, bool logarithmic, bool gain);

	std::shared_mutex& lock () const { return _lock; }
	EventList const& events () const { return _events; }
	iterator begin () { return _events.begin (); }
	iterator end () { return _events.end (); }
	const_iterator begin () const { return _events.begin (); }
	const_iterator end () const { return _events.end (); }
	size_t size () const;
	bool empty () const;
	/* the time of the last event, 0 when empty */
	double length () const;

	/* Edits */
	/* appends without looking: for building a list in time order */
	void fast_simple_add (double when, double value);
	/* Puts a point at when, replacing one at the same time. with_guards:
	   points just around it keep the curve outside as it was; with_initial:
	   an empty list gets a point at 0 with the value first. */
	void add (double when, double value, bool with_guards = true, bool with_initial = true);
	/* The editor's add: as add, but false (and nothing changes) when a
	   point is already there or the time is negative; an empty list gets
	   its first point at 0 too, so that the line starts at the session
	   start. */
	bool editor_add (double when, double value, bool with_guard);
	void modify (iterator, double when, double value);
	void erase (iterator);
	void erase (iterator first, iterator last);
	/* the events from start to end, both included */
	void erase_range (double start, double end);
	void clear ();
	/* moves the events from pos on by distance (negative: earlier; those
	   that would land before pos are dropped) */
	void shift (double pos, double distance);

	/* The events from start to end: cut takes them out (the values at
	   start and end stay in this list as points, so the curve outside does
	   not change), copy leaves them; both hand them over moved to start at
	   0, with points at 0 and at end - start holding the values there. */
	boost::shared_ptr<ControlList> cut (double start, double end);
	boost::shared_ptr<ControlList> copy (double start, double end);
	/* as cut, without handing anything over */
	void clear (double start, double end);
	/* Puts the other list's events at position on, replacing what this
	   list had over their span; false for an empty list. */
	bool paste (ControlList const&, double position);

	/* Drops points the curve does not need: a point whose removal changes
	   the area under the line by less than the factor. */
	void thin (double thinning_factor);
	/* as thin, for the points from from to to only */
	void thin (double thinning_factor, double from, double to);

	/* Evaluation */
	double eval (double where) const;
	/* with lock() held (or from the editing thread) */
	double unlocked_eval (double where) const;
	/* audio thread: ok is false (and the result 0) when an edit holds the
	   list or it is empty */
	double rt_safe_eval (double where, bool& ok) const;
	/* audio thread: n values from start on, step apart; false when an
	   edit holds the list or it is empty */
	bool rt_safe_fill (double start, double step, float* out, uint32_t n) const;

	/* Write passes: while one runs, each add() from its start on replaces
	   the points between the previous add and it; the curve before and
	   after the written span stays as it was (guard points hold it). */
	void start_write_pass (double when);
	void write_pass_finished (double when, double thinning_factor = 0.0);
	/* any thread: a pass starts and ends under the list's lock */
	bool in_write_pass () const { return _in_write_pass.load (std::memory_order_acquire); }

	bool operator== (ControlList const&) const;

	/* an edit happened */
	void mark_dirty () const { Dirty (); }

	Kiln::Signal1<void, InterpolationStyle> InterpolationChanged;
	mutable Kiln::Signal0<void> Dirty;

protected:
	double clamp (double) const;
	/* the first event after t (or end) */
	iterator upper_bound (double t);
	const_iterator upper_bound (double t) const;
	void unlocked_add (double when, double value, bool with_guards, bool with_initial);
	void unlocked_erase_range (double start, double end);
	void copy_events (ControlList const&);
	double interpolate (ControlEvent const& a, ControlEvent const& b, double where) const;
	double curved (const_iterator after, double where) const;

private:
	Parameter _parameter;
	InterpolationStyle _interpolation;
	double _lower = 0.0;
	double _upper = 1.0;
	EventList _events;
	mutable std::shared_mutex _lock;
	std::atomic<bool> _in_write_pass { false };
	double _write_pass_start = 0.0;
	double _write_pass_last = 0.0;
	bool _write_pass_added = false;
	/* the list as it was when the pass started */
	std::unique_ptr<ControlList> _pass_original;
};

} // namespace Tessera

#endif
