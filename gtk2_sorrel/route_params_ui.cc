/*
 * Builds a SorrelWindow that has a translated title and nothing else.
 */
#include "route_params_ui.h"

#include "i18n.h"

RouteParams_UI::RouteParams_UI ()
	: SorrelWindow (_("Tracks and Busses"))
{
}
