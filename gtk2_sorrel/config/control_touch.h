/* A widget's gesture touches and releases its control at the session's
 * transport sample, where the touch shows in the control's automation;
 * without a session (a widget not yet bound) at sample 0.
 *
 * GUI thread. */
#pragma once

#include "sorrel/automation_control.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

inline void
start_touch_at_transport (SORREL::AutomationControl& c, SORREL::Session const* s)
{
	c.start_touch (s ? s->transport ().transport_sample () : 0);
}

inline void
stop_touch_at_transport (SORREL::AutomationControl& c, SORREL::Session const* s)
{
	c.stop_touch (s ? s->transport ().transport_sample () : 0);
}
