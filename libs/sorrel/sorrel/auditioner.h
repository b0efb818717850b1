/* Auditioner: the route that the session's auditions play through on
 * their way into the master bus, so that they have a level (its gain
 * control, applied by its strip) and a meter like any other route. It is
 * not among the session's routes: it is not saved, shown in the mixer or
 * given ports of its own, and it runs only while an audition plays (the
 * session feeds it from the process thread, see Session::rt_audition).
 *
 * Made and initialised (init, which may throw Session::Failed) by the
 * session in a non-audio thread. */
#pragma once

#include "sorrel/route.h"

namespace SORREL {

class Auditioner : public Route
{
public:
	explicit Auditioner (Session& s)
		: Route (s, "auditioner", PresentationInfo::Auditioner, 2)
	{
	}
};

} // namespace SORREL
