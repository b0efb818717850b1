#include "processors/route_params_ui.h"

#include "config/i18n.h"

RouteParams_UI::RouteParams_UI ()
	: SorrelWindow (_ ("Tracks and Busses"))
{
}
