/* AutomationLine: the line of an automation list on a lane, drawn through
 * its control points, which it owns, in the list's order.
 *
 * ControlPoint: one point of such a line, selectable; it knows its line
 * and its index among the line's points, and announces its destruction
 * through CatchDeletion.
 *
 * GUI thread only. */
#pragma once

#include <memory>
#include <vector>

#include "kiln/signals.h"

#include "lanes/selectable.h"

class AutomationLine;

class ControlPoint : public Selectable
{
public:
	ControlPoint (AutomationLine& line, uint32_t view_index)
		: _line (line)
		, _view_index (view_index)
	{
	}
	~ControlPoint () override;

	static Kiln::Signal1<void, ControlPoint*> CatchDeletion;

	AutomationLine& line () const { return _line; }
	uint32_t view_index () const { return _view_index; }
	void show () { _visible = true; }
	bool visible () const { return _visible; }

private:
	AutomationLine& _line;
	uint32_t _view_index;
	bool _visible = false;
};

class AutomationLine
{
public:
	AutomationLine () {}
	virtual ~AutomationLine () {}

	/* appends a point at the next index */
	ControlPoint* add_point ();
	/* the n-th point; none past the last */
	ControlPoint* nth (uint32_t n) const { return n < _points.size () ? _points[n].get () : 0; }
	uint32_t npoints () const { return (uint32_t) _points.size (); }

private:
	std::vector<std::unique_ptr<ControlPoint> > _points;
};
