/* LuaScriptManager: the tool window that shows and manages the action
 * scripts, hooks and session scripts. Built on first use by the
 * "script-manager" window proxy.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class LuaScriptManager : public SorrelWindow
{
public:
	LuaScriptManager ();
};
