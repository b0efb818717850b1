/* PluginDSPLoadWindow: the tool window that lists the load statistics of
 * the session's plug-in inserts. Built on first use by the
 * "plugin-dsp-load" window proxy.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class PluginDSPLoadWindow : public SorrelWindow
{
public:
	PluginDSPLoadWindow ();
};
