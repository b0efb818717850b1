/* AddRouteDialog: the dialog that collects what tracks, busses and VCA
 * masters to add to the session; it creates nothing itself. One instance,
 * built on first use by the "add-routes" window proxy and kept.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_dialog.h"

class AddRouteDialog : public SorrelDialog
{
  public:
	AddRouteDialog ();
};
