/*
 * Sets only the translated window title; the constructor adds no content.
 */
#include "big_transport_window.h"

#include "i18n.h"

BigTransportWindow::BigTransportWindow ()
	: SorrelWindow (_("Transport Controls"))
{
}
