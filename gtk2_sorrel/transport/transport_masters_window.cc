#include "transport/transport_masters_window.h"

#include "app/i18n.h"

TransportMastersWindow::TransportMastersWindow ()
	: SorrelWindow (_ ("Transport Masters"))
{
}
