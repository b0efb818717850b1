#include "session_dialogs/add_route_dialog.h"

#include "app/i18n.h"

AddRouteDialog::AddRouteDialog ()
	: SorrelDialog (_("Add Track/Bus/VCA"), false, false)
{
}
