/*
 * Does no more than hand its translated title to SorrelWindow.
 */
#include "virtual_keyboard_window.h"

#include "i18n.h"

VirtualKeyboardWindow::VirtualKeyboardWindow ()
	: SorrelWindow (_("Virtual MIDI Keyboard"))
{
}
