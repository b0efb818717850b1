/* TransportMastersWindow: the tool window that lists the transport sync
 * sources. Built on first use by the "transport-masters" window proxy.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class TransportMastersWindow : public SorrelWindow
{
public:
	TransportMastersWindow ();
};
