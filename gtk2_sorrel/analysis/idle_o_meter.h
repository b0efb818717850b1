/* IdleOMeter: the diagnostic dialog that measures how regularly the GUI
 * main loop gets idle. Built on first use by the "idle-o-meter" window
 * proxy and kept while hidden.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_dialog.h"

class IdleOMeter : public SorrelDialog
{
public:
	IdleOMeter ();
};
