/*
 * Gives the base window its translated title and adds nothing else.
 */
#include "location_ui.h"

#include "i18n.h"

LocationUIWindow::LocationUIWindow ()
	: SorrelWindow (Q_("Ranges|Locations"))
{
}
