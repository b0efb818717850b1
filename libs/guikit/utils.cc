#include "guikit/utils.h"

#include <algorithm>

#include <gdkmm/screen.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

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
set_size_request_to_display_given_text (Gtk::Widget& w, std::string const& text, int hpadding, int vpadding)
{
	/* a font given to the widget counts only once its style is worked out,
	 * which its first size request would do */
	w.ensure_style ();
	int width = 0, height = 0;
	w.create_pango_layout (text)->get_pixel_size (width, height);
	w.set_size_request (width + hpadding, height + vpadding);
}

namespace {

/* The anchor's rectangle in root coordinates. A widget with a window of
 * its own (an event box) sits at that window's origin; its allocation is
 * relative to the parent's window and must not be added again. */
Gdk::Rectangle
root_rectangle (Gtk::Widget& w)
{
	int ox = 0;
	int oy = 0;
	w.get_window ()->get_origin (ox, oy);
	Gtk::Allocation const a = w.get_allocation ();
	if (!w.get_has_window ()) {
		ox += a.get_x ();
		oy += a.get_y ();
	}
	return Gdk::Rectangle (ox, oy, a.get_width (), a.get_height ());
}

/* Below the anchor, or above it where the screen ends below; with an item
 * to show over the anchor, at that item. The menu is moved onto the screen
 * here rather than by the toolkit's push-in, which keeps the menu's height
 * and scrolls its items out of sight to show a blank part with arrows. */
void
place_at_anchor (Gtk::Menu& menu, Gtk::Widget& anchor, int offset, int& x, int& y, bool& push_in)
{
	Gdk::Rectangle const r = root_rectangle (anchor);
	Gtk::Requisition const req = menu.size_request ();
	Glib::RefPtr<Gdk::Screen> const screen = anchor.get_screen ();
	Gdk::Rectangle m;
	screen->get_monitor_geometry (screen->get_monitor_at_point (r.get_x (), r.get_y ()), m);
	int const top = m.get_y ();
	int const bottom = m.get_y () + m.get_height ();
	int const below = r.get_y () + r.get_height ();
	int const above = r.get_y () - req.height;

	x = r.get_x ();
	if (offset >= 0) {
		y = r.get_y () - offset;
	} else if (below + req.height <= bottom || bottom - below >= r.get_y () - top) {
		y = below;
	} else {
		y = above;
	}
	/* on the screen, its top shown first when it is taller than the screen */
	y = std::max (top, std::min (y, bottom - req.height));
	push_in = false;
}

} // namespace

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
				offset = y + menu->get_border_width () + menu->get_style ()->get_ythickness ();
				menu->select_item (*item);
				break;
			}
			y += req.height;
		}
	}
	menu->popup (
		[menu, anchor, offset] (int& x, int& y, bool& push_in) {
			place_at_anchor (*menu, *anchor, offset, x, y, push_in);
		},
		button, time);
}

bool
bring_on_screen (Gtk::Window& w)
{
	Glib::RefPtr<Gdk::Window> win = w.get_window ();
	if (!win || !w.get_mapped ()) {
		return false;
	}
	if (win->get_state () & (Gdk::WINDOW_STATE_MAXIMIZED | Gdk::WINDOW_STATE_FULLSCREEN)) {
		return false;
	}
	bool changed = false;
	Glib::RefPtr<Gdk::Screen> screen = w.get_screen ();
	Gdk::Rectangle mon;
	screen->get_monitor_geometry (screen->get_monitor_at_window (win), mon);
	Gdk::Rectangle frame;
	win->get_frame_extents (frame);
	int width, height;
	w.get_size (width, height);
	int const deco_w = std::max (0, frame.get_width () - width);
	int const deco_h = std::max (0, frame.get_height () - height);

	/* larger than the monitor: as large as it may be, when the user may resize it */
	if (w.get_resizable () && (frame.get_width () > mon.get_width () || frame.get_height () > mon.get_height ())) {
		Gtk::Requisition const least = w.size_request ();
		int const nw = std::max (least.width, std::min (width, mon.get_width () - deco_w));
		int const nh = std::max (least.height, std::min (height, mon.get_height () - deco_h));
		if (nw != width || nh != height) {
			w.resize (nw, nh);
			changed = true;
			width = nw;
			height = nh;
			frame.set_width (nw + deco_w);
			frame.set_height (nh + deco_h);
		}
	}

	int x = frame.get_x (), y = frame.get_y ();
	x = std::min (x, mon.get_x () + mon.get_width () - frame.get_width ());
	y = std::min (y, mon.get_y () + mon.get_height () - frame.get_height ());
	x = std::max (x, mon.get_x ());
	y = std::max (y, mon.get_y ());
	if (x != frame.get_x () || y != frame.get_y ()) {
		/* the frame's corner, for the usual north-west gravity */
		w.move (x, y);
		changed = true;
	}
	return changed;
}

namespace {

/* The window's keeper. The toolkit object owns it, but a dialog deleted
 * inside its own response handler leaves that object alive past the C++
 * window until the emission ends, and a main loop turned meanwhile would
 * run the idle call on a window that is gone: the keeper lets go of the
 * window, idle call and all, as the C++ window is deleted. */
struct OnScreenKeeper : public sigc::trackable {
	explicit OnScreenKeeper (Gtk::Window& win)
		: w (&win)
		, watched (&win)
	{
		watched->add_destroy_notify_callback (this, &OnScreenKeeper::window_deleted);
	}
	~OnScreenKeeper ()
	{
		idle.disconnect ();
		/* the toolkit object may go first, inside the C++ window's own
		 * destructor, whose tracking part still stands */
		if (w) {
			watched->remove_destroy_notify_callback (this);
		}
	}

	void queue ()
	{
		if (w && !idle.connected ()) {
			idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &OnScreenKeeper::run),
							     Glib::PRIORITY_LOW);
		}
	}
	bool run ()
	{
		/* whole on the screen once the window manager has answered the
		 * map: its placement is over, and later moves are the user's */
		if (w && !bring_on_screen (*w) && placing < placing_events) {
			placing = 0;
		}
		return false;
	}
	static int const placing_events = 3;
	static void gone (void* k) { delete static_cast<OnScreenKeeper*> (k); }
	static void* window_deleted (void* p)
	{
		OnScreenKeeper* k = static_cast<OnScreenKeeper*> (p);
		k->w = 0;
		k->idle.disconnect ();
		return 0;
	}

	Gtk::Window* w;
	sigc::trackable const* watched;
	sigc::connection idle;
	/* configure events still to look at after a map: the window
	 * manager's placement, not the user's later moves */
	int placing = 0;
};

const char* const on_screen_key = "guikit-keep-on-screen";

} // namespace

void
keep_on_screen (Gtk::Window& w)
{
	if (w.get_data (on_screen_key)) {
		return;
	}
	OnScreenKeeper* k = new OnScreenKeeper (w);
	w.set_data (on_screen_key, k, &OnScreenKeeper::gone);
	/* once the window manager has placed or sized it */
	w.signal_map_event ().connect (
		[k] (GdkEventAny*) {
			k->placing = OnScreenKeeper::placing_events;
			k->queue ();
			return false;
		},
		false);
	w.signal_configure_event ().connect (
		[k] (GdkEventConfigure*) {
			if (k->placing > 0) {
				--k->placing;
				k->queue ();
			}
			return false;
		},
		false);
	w.signal_size_allocate ().connect ([k] (Gtk::Allocation&) { k->queue (); });
}

namespace {

/* menus mapped now, and the tooltips' setting from before the first */
int open_menus = 0;
gboolean tooltips_before_menus = TRUE;

bool
is_tooltip (GObject* o)
{
	if (!GTK_IS_WINDOW (o)) {
		return false;
	}
	GtkWindow* w = GTK_WINDOW (o);
	return !g_strcmp0 (gtk_widget_get_name (GTK_WIDGET (w)), "gtk-tooltip") ||
	       gtk_window_get_type_hint (w) == GDK_WINDOW_TYPE_HINT_TOOLTIP;
}

gboolean
hide_tooltip_over_menu (gpointer w)
{
	if (open_menus > 0 && gtk_widget_get_mapped (GTK_WIDGET (w))) {
		gtk_widget_hide (GTK_WIDGET (w));
	}
	return FALSE;
}

gboolean
menu_shown_or_hidden (GSignalInvocationHint*, guint, const GValue* params, gpointer shown)
{
	GObject* o = G_OBJECT (g_value_get_object (&params[0]));
	if (GPOINTER_TO_INT (shown) && open_menus > 0 && is_tooltip (o)) {
		/* the toolkit's delay for a tooltip started before the menu
		 * opened, and ends with it open: the setting, turned off since,
		 * does not stop it. Gone before it is drawn. */
		g_idle_add_full (G_PRIORITY_HIGH, hide_tooltip_over_menu, g_object_ref (o), g_object_unref);
		return TRUE;
	}
	if (!GTK_IS_MENU (o)) {
		return TRUE;
	}
	GtkSettings* settings = gtk_settings_get_default ();
	if (GPOINTER_TO_INT (shown)) {
		/* one already up would stay over the menu, taking the clicks on
		 * its items: the toolkit hides tooltips only while they are on */
		GList* tops = gtk_window_list_toplevels ();
		for (GList* l = tops; l; l = l->next) {
			GtkWidget* w = GTK_WIDGET (l->data);
			if (gtk_widget_get_mapped (w) && is_tooltip (G_OBJECT (w))) {
				gtk_widget_hide (w);
			}
		}
		g_list_free (tops);
		if (open_menus++ == 0) {
			g_object_get (settings, "gtk-enable-tooltips", &tooltips_before_menus, NULL);
			g_object_set (settings, "gtk-enable-tooltips", FALSE, NULL);
		}
	} else if (open_menus > 0 && --open_menus == 0) {
		g_object_set (settings, "gtk-enable-tooltips", tooltips_before_menus, NULL);
	}
	return TRUE;
}

} // namespace

void
keep_tooltips_off_menus ()
{
	static bool installed = false;
	if (installed) {
		return;
	}
	installed = true;
	/* a widget's signals exist once its class does, which may be before
	 * the first widget is made; the class stays */
	g_type_class_ref (GTK_TYPE_MENU);
	/* the hooks see every widget's map and unmap; only menus count */
	g_signal_add_emission_hook (g_signal_lookup ("map", GTK_TYPE_WIDGET), 0, menu_shown_or_hidden,
				    GINT_TO_POINTER (1), NULL);
	g_signal_add_emission_hook (g_signal_lookup ("unmap", GTK_TYPE_WIDGET), 0, menu_shown_or_hidden,
				    GINT_TO_POINTER (0), NULL);
}

} // namespace Guikit
