/*
 * Gives the window its translated title; the constructor body is empty.
 */
#include "transport_masters_window.h"

#include "i18n.h"

TransportMastersWindow::TransportMastersWindow ()
	: SorrelWindow (_("Transport Masters"))
{
}
