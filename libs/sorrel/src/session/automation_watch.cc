/*
 * Ends running automation passes when the watched session is replaced or goes away, at that
 * session's transport position.
 */
#include "sorrel/automation_watch.h"

#include "sorrel/automation_control.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

namespace SORREL {

AutomationWatch&
AutomationWatch::instance ()
{
	static AutomationWatch* w = new AutomationWatch;
	return *w;
}

void
AutomationWatch::set_session (Session* s)
{
	if (_session && _session != s) {
		// This must precede the base call, since finish_passes() reads the position through the
		// old _session pointer.
		finish_passes ();
	}
	SessionHandlePtr::set_session (s);
}

void
AutomationWatch::session_going_away ()
{
	finish_passes ();
	SessionHandlePtr::session_going_away ();
}

void
AutomationWatch::finish_passes ()
{
	AutomationControl::finish_all_passes (_session->transport ().transport_sample ());
}

} // namespace SORREL
