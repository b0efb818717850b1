/* Guikit::Keyboard: the toolkit extension's keyboard object: which window
 * has the keyboard focus, and whether key bindings may be saved yet.
 *
 * There is one; the program's keyboard class derives from it and makes it
 * at start-up (the_keyboard() is null before). GUI thread only.
 */
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/window.h>

namespace Guikit {

class Keyboard
{
  public:
	Keyboard ();
	virtual ~Keyboard ();

	static Keyboard* the_keyboard () { return _the_keyboard; }

	/* window focus changes, reported by the dialog and window bases */
	static bool focus_in_window (GdkEventFocus*, Gtk::Window*);
	static bool focus_out_window (GdkEventFocus*, Gtk::Window*);
	static bool leave_window (GdkEventCrossing*, Gtk::Window*);

	/* the window that last reported focus, or none */
	static Gtk::Window* current_window () { return _current_window; }

	static void set_can_save_keybindings (bool yn) { _can_save_keybindings = yn; }
	static bool can_save_keybindings () { return _can_save_keybindings; }

  private:
	static Keyboard*    _the_keyboard;
	static Gtk::Window* _current_window;
	static bool         _can_save_keybindings;
};

} // namespace Guikit
