/* BigTransportWindow: the floating transport controls, built by the
 * "big-transport" window proxy's creator, which then hands it the
 * current session.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class BigTransportWindow : public SorrelWindow
{
  public:
	BigTransportWindow ();
};
