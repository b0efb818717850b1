#include "guikit/utils.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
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

} // namespace Guikit
