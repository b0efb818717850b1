/* TearOff: holds a widget that the user can tear off into a window of
 * its own and put back. A grip beside the contents tears them off; closing
 * the window puts them back. Detach and Attach tell the owner. Its state
 * (torn off or not, the window's place and size) is written to and read
 * from an XML node, so a torn-off widget comes back where it was.
 *
 * GUI thread only. */
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

class XMLNode;

namespace SorrelWidgets {

class TearOff : public Gtk::HBox
{
public:
	TearOff (Gtk::Widget& contents, bool allow_resize = false);
	~TearOff ();

	sigc::signal<void> Detach;
	sigc::signal<void> Attach;

	Gtk::Window& tearoff_window () { return _window; }
	Gtk::Widget& grip () { return _grip; }
	bool torn_off () const { return _torn_off; }

	void tear_it_off ();
	void put_it_back ();
	/* the torn-off window is hidden and stays torn off */
	void hide_visible ();

	void add_state (XMLNode&) const;
	void set_state (XMLNode const&);

private:
	bool grip_pressed (GdkEventButton*);
	bool window_deleted (GdkEventAny*);
	bool grip_exposed (GdkEventExpose*);
	void remember_geometry ();

	Gtk::Widget& _contents;
	Gtk::EventBox _grip;
	Gtk::Window _window;
	bool _torn_off = false;
	int _x = -1, _y = -1, _width = -1, _height = -1;
};

} // namespace SorrelWidgets
