/* FloatingTextEntry: an undecorated pop-up holding one text entry, for
 * renaming something in place.
 *
 * Allocate with new, connect to edit_finished and present it; it grabs the
 * application's input, ends on Return, Tab, Shift-Tab, Escape, a click
 * outside or being hidden, and deletes itself when idle. GUI thread only.
 */
#pragma once

#include <list>
#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/window.h>

class FloatingTextEntry : public Gtk::Window
{
public:
	FloatingTextEntry (Gtk::Window* parent, std::string const& initial_contents);

	/* text, and 0 in place, 1 next (Tab), -1 previous (Shift-Tab) */
	sigc::signal2<void, std::string, int> edit_finished;

private:
	Gtk::Entry entry;
	bool entry_changed;
	/* the direction of the Tab key last pressed: users often let go of
	 * Shift before Tab, so the release alone cannot tell */
	int pending_direction;
	std::list<sigc::connection> connections;

	void changed ();
	void activated ();
	bool key_press (GdkEventKey*);
	bool key_release (GdkEventKey*);
	bool button_press (GdkEventButton*);
	void finish (int direction);
	void end ();
	void drop_connections ();

	void on_hide ();
	void on_realize ();
};
