#include "transport/transport_masters_window.h"

#include "config/i18n.h"

TransportMastersWindow::TransportMastersWindow ()
	: SorrelWindow (_ ("Transport Masters"))
{
}
