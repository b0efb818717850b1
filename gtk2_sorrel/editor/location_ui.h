/* LocationUIWindow: the tool window that lists and edits the session's
 * markers and ranges, built on first use by the "locations" window proxy.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class LocationUIWindow : public SorrelWindow
{
public:
	LocationUIWindow ();
};
