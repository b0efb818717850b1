/* Splash: the borderless picture window shown while the program starts and
 * while a session loads, with the latest boot message in bold near its
 * bottom edge.
 *
 * At most one exists (instance(), exists(), drop()). GUI thread only;
 * boot messages emitted in other threads arrive through the GUI event
 * loop. display() runs nested main-loop iterations until the first
 * drawing is done.
 */
#pragma once

#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include "kiln/scoped_connections.h"

#include "config/application_hooks.h"

class Splash : public Gtk::Window, public ApplicationHooks::SplashWindow
{
public:
	/* builds it on first use; throws failed_constructor without an image */
	static Splash* instance ();
	static bool exists ();
	static void drop ();

	~Splash ();

	void display ();
	void message (const std::string& text);
	void boot_message (std::string text);
	void hide ();
	void pop_front ();
	void pop_back_for (Gtk::Window&);
	bool pop_back_for_dialog (Gtk::Window&);

	bool expose (GdkEventExpose*);
	bool idle_after_expose ();

	/* the text of the progress line, as markup; for tests */
	std::string message_markup () const { return _markup; }

protected:
	void on_realize ();
	bool on_button_release_event (GdkEventButton*);
	bool on_map_event (GdkEventAny*);

private:
	Splash ();

	static Splash* the_splash;

	Glib::RefPtr<Gdk::Pixbuf> image;
	Gtk::DrawingArea drawing_area;
	Glib::RefPtr<Pango::Layout> message_layout;
	Kiln::ScopedConnection boot_message_connection;
	sigc::connection after_expose_connection;
	bool first_expose_done;
	bool mapped_since_display;
	std::string _markup;
};
