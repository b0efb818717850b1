/*
 * Builds the dialog as a plain SorrelDialog with a translated title.
 */
#include "add_route_dialog.h"

#include "i18n.h"

AddRouteDialog::AddRouteDialog ()
	: SorrelDialog (_("Add Track/Bus/VCA"), false, false)
{
}
