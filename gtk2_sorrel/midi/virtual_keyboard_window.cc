#include "midi/virtual_keyboard_window.h"

#include "config/i18n.h"

VirtualKeyboardWindow::VirtualKeyboardWindow ()
	: SorrelWindow (_ ("Virtual MIDI Keyboard"))
{
	_keyboard.set_octave (4);
	_keyboard.SwitchOctave.connect (
		[this] (bool up) { _keyboard.set_octave (_keyboard.octave () + (up ? 1 : -1)); });
	add (_keyboard);
	_keyboard.show ();
}
