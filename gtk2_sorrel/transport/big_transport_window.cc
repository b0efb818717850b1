#include "transport/big_transport_window.h"

#include "app/i18n.h"

BigTransportWindow::BigTransportWindow ()
	: SorrelWindow (_("Transport Controls"))
{
}
