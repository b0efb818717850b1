#include "editor/location_ui.h"

#include "app/i18n.h"

LocationUIWindow::LocationUIWindow ()
	: SorrelWindow (Q_ ("Ranges|Locations"))
{
}
