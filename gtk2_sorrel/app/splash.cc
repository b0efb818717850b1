/*
 * Puts a picture with a line of boot text on screen early in the start and holds display() in a
 * nested event loop until it is painted or no events are left. The map event arms a flag, the next
 * expose then queues a low-priority idle callback, and that callback sets the flag that ends the
 * loop. Boot messages go through boot_message(), which brings a hidden window back, to message(),
 * which replaces the text and has its strip redrawn. One static pointer tracks the single
 * instance.
 */
#include "app/splash.h"

#include <iostream>

#include <glibmm/markup.h>
#include <gtkmm/main.h>

#include "guikit/gtk_ui.h"
#include "kiln/failed_constructor.h"
#include "kiln/file_utils.h"
#include "kiln/search_path.h"
#include "sorrel/gui_support.h"
#include "sorrel/sorrel.h"

#include "config/program_name.h"

Splash* Splash::the_splash = 0;

Splash*
Splash::instance ()
{
	if (!the_splash) {
		/* the constructor sets the_splash; a throw leaves it null */
		new Splash;
	}
	return the_splash;
}

bool
Splash::exists ()
{
	return the_splash != 0;
}

void
Splash::drop ()
{
	delete the_splash;
	the_splash = 0;
}

Splash::Splash ()
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, first_expose_done (false)
	, mapped_since_display (false)
{
	Kiln::Searchpath sp (SORREL::sorrel_data_search_path ());
	sp.add_subdirectory_to_paths ("resources");

	std::string path;
	if (!Kiln::find_file (sp, "MartenZeta-splash.png", path)) {
		std::cerr << "Cannot find splash screen image file" << std::endl;
		throw failed_constructor ();
	}

	try {
		image = Gdk::Pixbuf::create_from_file (path);
	} catch (Glib::Exception const& e) {
		std::cerr << "Cannot construct splash screen image: " << e.what () << std::endl;
		throw failed_constructor ();
	}

	drawing_area.set_size_request (image->get_width (), image->get_height ());
	set_position (Gtk::WIN_POS_CENTER);
	drawing_area.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	drawing_area.set_double_buffered (false);

	message_layout = create_pango_layout ("");

	drawing_area.show ();
	drawing_area.signal_expose_event ().connect (sigc::mem_fun (*this, &Splash::expose));
	add (drawing_area);

	set_default_size (image->get_width (), image->get_height ());
	set_resizable (false);
	set_type_hint (Gdk::WINDOW_TYPE_HINT_SPLASHSCREEN);
	/* what pagers and task lists show for it */
	set_title (PROGRAM_NAME);

	// Published only after the picture has loaded, so a constructor that throws leaves neither
	// the_splash nor the application hook pointing at a dead object.
	the_splash = this;
	ApplicationHooks::set_splash (this);
	first_expose_done = false;
	mapped_since_display = false;

	SORREL::BootMessage.connect (
		boot_message_connection, invalidator (*this), [this] (std::string text) { boot_message (text); },
		Guikit::UI::theGtkUI);
}

Splash::~Splash ()
{
	after_expose_connection.disconnect ();
	first_expose_done = true;
	Gtk::Window::hide ();
	the_splash = 0;
	ApplicationHooks::set_splash (0);
}

void
Splash::on_realize ()
{
	Gtk::Window::on_realize ();
	// The base call comes first because it creates the GDK window and attaches the style whose
	// font the text uses.
	get_window ()->set_decorations (Gdk::WMDecoration (0));
	message_layout->set_font_description (get_style ()->get_font ());
}

bool
Splash::on_button_release_event (GdkEventButton* ev)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return false;
	}
	if (ev->window == win->gobj () || ev->window == drawing_area.get_window ()->gobj ()) {
		hide ();
		return true;
	}
	return false;
}

bool
Splash::on_map_event (GdkEventAny* ev)
{
	mapped_since_display = true;
	return Gtk::Window::on_map_event (ev);
}

void
Splash::display ()
{
	bool const was_mapped = get_mapped ();
	// Only a window that is not yet on screen starts a new wait; flags left from an earlier
	// showing would end the loop at once.
	if (!was_mapped) {
		first_expose_done = false;
		mapped_since_display = false;
	}
	if (get_realized ()) {
		show ();
	}
	present ();

	if (!was_mapped) {
		/* until the first drawing was followed by an idle moment, or there
		 * is nothing left to do */
		while (!first_expose_done && Gtk::Main::events_pending ()) {
			// Does not block, so the loop also ends when the queue runs dry before any expose.
			Gtk::Main::iteration (false);
		}
		gdk_display_flush (gdk_display_get_default ());
	}
}

void
Splash::hide ()
{
	Gtk::Window::hide ();
}

void
Splash::pop_back_for (Gtk::Window&)
{
	hide ();
}

bool
Splash::pop_back_for_dialog (Gtk::Window& w)
{
	if (!get_visible ()) {
		return false;
	}
	pop_back_for (w);
	return true;
}

void
Splash::pop_front ()
{
	if (get_window ()) {
		show ();
	}
}

bool
Splash::expose (GdkEventExpose* ev)
{
	int const x = ev->area.x;
	int const y = ev->area.y;
	// Clips to the picture: with an image 600 pixels wide and an exposed area at x 500, width 200,
	// w is 100. An area wholly outside it gives zero or less, and just the text is drawn.
	int const w = std::min (ev->area.width, image->get_width () - x);
	int const h = std::min (ev->area.height, image->get_height () - y);

	Glib::RefPtr<Gdk::Window> win = drawing_area.get_window ();
	if (w > 0 && h > 0) {
		win->draw_pixbuf (get_style ()->get_bg_gc (Gtk::STATE_NORMAL), image, x, y, x, y, w, h,
				  Gdk::RGB_DITHER_NONE, 0, 0);
	}
	win->draw_layout (drawing_area.get_style ()->get_white_gc (), 10, image->get_height () - 20, message_layout);

	if (mapped_since_display) {
		/* after the toolkit's redraws (priority 120) */
		after_expose_connection =
			Glib::signal_idle ().connect (sigc::mem_fun (*this, &Splash::idle_after_expose), 122);
	}
	return true;
}

bool
Splash::idle_after_expose ()
{
	first_expose_done = true;
	return false;
}

void
Splash::boot_message (std::string text)
{
	if (!get_visible ()) {
		display ();
	}
	message (text);
}

void
Splash::message (const std::string& text)
{
	// Escaped so that an ampersand or angle bracket in a message is shown, not parsed as Pango
	// markup.
	_markup = "<b>" + Glib::Markup::escape_text (text) + "</b>";
	show ();
	message_layout->set_markup (_markup);

	Glib::RefPtr<Gdk::Window> win = drawing_area.get_window ();
	if (!win) {
		return;
	}
	if (win->is_visible ()) {
		Gtk::Allocation a = drawing_area.get_allocation ();
		// The text starts 20 pixels above the picture's bottom edge, so repainting the lowest 60
		// pixels covers it: in an area 400 high, rows 340 to 399.
		Gdk::Rectangle strip (0, a.get_height () - 60, a.get_width (), 60);
		win->invalidate_rect (strip, true);
	} else {
		drawing_area.queue_draw ();
	}

	if (first_expose_done) {
		SORREL::GUIIdle (); /* EMIT SIGNAL */
	}
}
