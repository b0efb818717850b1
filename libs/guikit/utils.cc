#include "guikit/utils.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "kiln/error.h"
#include "kiln/file_utils.h"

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
	/* the toolkit's parser would wait on a FIFO and read a device for good */
	std::string text, why;
	if (!Kiln::read_regular_file (path, text, why)) {
		Kiln::error << why << endmsg;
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
	std::vector<std::string> const parents = { Glib::build_filename ("/media", user),
						   Glib::build_filename ("/run/media", user), "/mnt" };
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

void
anchored_menu_popup (Gtk::Menu* menu, Gtk::Widget* anchor, std::string const& selected, guint button, guint32 time)
{
	if (!menu) {
		return;
	}
	if (!anchor || !anchor->get_window ()) {
		menu->popup (button, time);
		return;
	}
	/* the vertical offset of the wanted item inside the menu */
	int offset = -1;
	int y = 0;
	if (!selected.empty ()) {
		for (Gtk::Widget* child : menu->get_children ()) {
			Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (child);
			if (!item || !item->get_visible ()) {
				continue;
			}
			GtkRequisition req;
			gtk_widget_size_request (GTK_WIDGET (item->gobj ()), &req);
			Gtk::Label* label = dynamic_cast<Gtk::Label*> (item->get_child ());
			if (label && label->get_text () == selected) {
				offset = y;
				menu->select_item (*item);
				break;
			}
			y += req.height;
		}
	}
	menu->popup (
		[anchor, offset] (int& x, int& py, bool& push_in) {
			int ox, oy;
			anchor->get_window ()->get_origin (ox, oy);
			Gtk::Allocation const a = anchor->get_allocation ();
			x = ox + a.get_x ();
			py = offset < 0 ? oy + a.get_y () + a.get_height () : oy + a.get_y () - offset;
			push_in = true;
		},
		button, time);
}

} // namespace Guikit
