#include "guikit/keyboard.h"

using namespace Guikit;

Keyboard*    Keyboard::_the_keyboard = 0;
Gtk::Window* Keyboard::_current_window = 0;
bool         Keyboard::_can_save_keybindings = false;

Keyboard::Keyboard ()
{
	if (!_the_keyboard) {
		_the_keyboard = this;
	}
}

Keyboard::~Keyboard ()
{
	if (_the_keyboard == this) {
		_the_keyboard = 0;
	}
}

bool
Keyboard::focus_in_window (GdkEventFocus*, Gtk::Window* win)
{
	_current_window = win;
	return false;
}

bool
Keyboard::focus_out_window (GdkEventFocus*, Gtk::Window* win)
{
	if (_current_window == win) {
		_current_window = 0;
	}
	return false;
}

bool
Keyboard::leave_window (GdkEventCrossing*, Gtk::Window* win)
{
	/* an unmapped window can no longer take keys */
	if (_current_window == win) {
		_current_window = 0;
	}
	return false;
}
