#include "guikit/utils.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

namespace Guikit {

bool
event_inside_widget_window (Gtk::Widget& widget, GdkEvent* ev)
{
	gdouble evx, evy;
	if (!gdk_event_get_root_coords (ev, &evx, &evy)) {
		return false;
	}
	Gtk::Widget* top = widget.get_toplevel ();
	if (!top || !top->get_window ()) {
		return false;
	}
	int wx, wy;
	top->get_window ()->get_origin (wx, wy);
	Gtk::Allocation const a = top->get_allocation ();
	return evx >= wx && evx < wx + a.get_width () && evy >= wy && evy < wy + a.get_height ();
}

bool
load_rcfile (std::string const& path, bool reapply)
{
	/* no display, no toolkit styles to change */
	if (!gdk_screen_get_default () || g_access (path.c_str (), R_OK) != 0) {
		return false;
	}
	gtk_rc_parse (path.c_str ());
	if (reapply) {
		gtk_rc_reset_styles (gtk_settings_get_default ());
	}
	return true;
}

void
add_volume_shortcuts (Gtk::FileChooser& c)
{
	std::string const user = Glib::get_user_name ();
	std::vector<std::string> const parents = { Glib::build_filename ("/media", user), Glib::build_filename ("/run/media", user),
		                                       "/mnt" };
	for (std::string const& parent : parents) {
		try {
			Glib::Dir d (parent);
			for (auto i = d.begin (); i != d.end (); ++i) {
				std::string const f = Glib::build_filename (parent, *i);
				if (Glib::file_test (f, Glib::FILE_TEST_IS_DIR)) {
					try {
						c.add_shortcut_folder (f);
					} catch (Glib::Error const&) {
						/* already there */
					}
				}
			}
		} catch (Glib::Error const&) {
		}
	}
}

std::string
markup_escape_text (std::string const& s)
{
	return Glib::Markup::escape_text (s);
}

} // namespace Guikit
