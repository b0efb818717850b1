#include "midi/virtual_keyboard_window.h"

#include "config/i18n.h"

VirtualKeyboardWindow::VirtualKeyboardWindow ()
	: SorrelWindow (_ ("Virtual MIDI Keyboard"))
{
}
