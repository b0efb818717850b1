/* RouteParams_UI: the inspector, a tool window that lists the session's
 * tracks and busses and shows the connections and processors of the one
 * selected. Built on first use by the "inspector" window proxy.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "kiln/scoped_connections.h"

#include "config/sorrel_window.h"

class RouteParams_UI : public SorrelWindow, public Kiln::ScopedConnectionList
{
public:
	RouteParams_UI ();
};
