#include "lanes/automation_line.h"

Kiln::Signal1<void, ControlPoint*> ControlPoint::CatchDeletion;

ControlPoint::~ControlPoint ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
}

ControlPoint*
AutomationLine::add_point ()
{
	_points.emplace_back (new ControlPoint (*this, (uint32_t) _points.size ()));
	return _points.back ().get ();
}
