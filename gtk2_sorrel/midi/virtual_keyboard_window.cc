#include "midi/virtual_keyboard_window.h"

#include "app/i18n.h"

VirtualKeyboardWindow::VirtualKeyboardWindow ()
	: SorrelWindow (_ ("Virtual MIDI Keyboard"))
{
}
