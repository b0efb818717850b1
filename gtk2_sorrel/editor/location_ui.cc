#include "editor/location_ui.h"

#include "config/i18n.h"

LocationUIWindow::LocationUIWindow ()
	: SorrelWindow (Q_ ("Ranges|Locations"))
{
}
