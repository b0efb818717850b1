/*
 * Collects small helpers for the GUI: key filtering and synthetic key events, colour conversion,
 * text formatting, fonts, menus, dialogs and the theme list. Most stand alone; those that need the
 * running program ask ApplicationHooks::instance () and cope with getting null. Two function-level
 * conveniences keep state between calls, the decimal separator found on first use and the fallback
 * popup menu, and neither is locked, so calls belong on the GUI thread. When the engine is
 * stopped, engine_is_running answers at once and leaves the message to an idle callback.
 */
#include "config/utils.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"

#include "config/application_hooks.h"
#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/ui_configuration.h"

namespace SORREL_UI_UTILS {

namespace {

/* -1 unknown, 1 comma, 0 point: set once, on the first separator key */
int comma_decimal = -1;

// Idle callback that tells the user the engine is not running and offers to open the setup window.
// Without the toggle action, or with that window already open, only Cancel is offered.
bool
idle_notify_engine_stopped ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact;
	try {
		tact = ActionManager::get_toggle_action ("Window", "toggle-audio-midi-setup", true);
	} catch (ActionManager::MissingActionException const&) {
	}

	Gtk::MessageDialog msg (
		_ ("The current operation is not possible because of an error communicating with the audio hardware."),
		false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true);
	msg.add_button (_ ("Cancel"), Gtk::RESPONSE_CANCEL);
	if (tact && !tact->get_active ()) {
		msg.add_button (_ ("Configure Hardware"), Gtk::RESPONSE_OK);
	}
	if (msg.run () == Gtk::RESPONSE_OK && tact) {
		tact->set_active (true);
	}
	// False removes the idle source, so each request shows the dialog once.
	return false;
}

} // namespace

// Decides whether a key may reach a numeric field: digits, signs, editing and cursor keys pass,
// others such as letters and Tab do not. Of comma and period only the locale's decimal separator
// passes; with "," as decimal point, comma is accepted and period refused.
bool
key_is_legal_for_numeric_entry (guint keyval)
{
	if ((keyval == GDK_comma || keyval == GDK_period) && comma_decimal < 0) {
		// Asked once and then kept, so a locale change after the first separator key has no effect
		// here.
		std::lconv* lc = localeconv ();
		comma_decimal = (lc && lc->decimal_point && strchr (lc->decimal_point, ',')) ? 1 : 0;
	}

	switch (keyval) {
	case GDK_period:
		return comma_decimal == 0;
	case GDK_comma:
		return comma_decimal == 1;
	// Keypad and dedicated decimal keys pass in any locale.
	case GDK_decimalpoint:
	case GDK_KP_Separator:
	case GDK_KP_Decimal:
	case GDK_KP_Add:
	case GDK_KP_Subtract:
	case GDK_KP_Enter:
	case GDK_minus:
	case GDK_plus:
	case GDK_0:
	case GDK_1:
	case GDK_2:
	case GDK_3:
	case GDK_4:
	case GDK_5:
	case GDK_6:
	case GDK_7:
	case GDK_8:
	case GDK_9:
	case GDK_KP_0:
	case GDK_KP_1:
	case GDK_KP_2:
	case GDK_KP_3:
	case GDK_KP_4:
	case GDK_KP_5:
	case GDK_KP_6:
	case GDK_KP_7:
	case GDK_KP_8:
	case GDK_KP_9:
	case GDK_Return:
	case GDK_BackSpace:
	case GDK_Delete:
	case GDK_Home:
	case GDK_End:
	case GDK_Left:
	case GDK_Right:
		return true;
	default:
		return false;
	}
}

bool
relay_key_press (GdkEventKey* ev, Gtk::Window* win)
{
	ApplicationHooks* app = ApplicationHooks::instance ();
	return app ? app->key_event_handler (ev, win) : false;
}

// Sends a press and a release of the given key to the main window's key handler, without
// modifiers. Returns false if there is no realised main window, or if the keymap does not have
// exactly one entry for the key; otherwise the result is that of the release, and that of the
// press is dropped.
bool
emulate_key_event (unsigned int keyval)
{
	ApplicationHooks* app = ApplicationHooks::instance ();
	Gtk::Window* main_window = app ? app->main_window () : 0;
	if (!main_window || !main_window->get_window ()) {
		return false;
	}
	GdkDisplay* display = gtk_widget_get_display (GTK_WIDGET (main_window->gobj ()));
	GdkKeymap* keymap = gdk_keymap_get_for_display (display);
	GdkKeymapKey* keymapkey = 0;
	gint n_keys = 0;

	gdk_keymap_get_entries_for_keyval (keymap, keyval, &keymapkey, &n_keys);
	// With none there is no hardware code to fill in, and with several the choice would be
	// arbitrary. The array is ours to free on either path.
	if (n_keys != 1) {
		g_free (keymapkey);
		return false;
	}

	// The event lives on the stack and borrows the window without taking a reference, so it must
	// not be passed to gdk_event_free.
	GdkEventKey ev;
	ev.type = GDK_KEY_PRESS;
	ev.window = main_window->get_window ()->gobj ();
	ev.send_event = FALSE;
	ev.time = 0;
	ev.state = 0;
	ev.keyval = keyval;
	ev.length = 0;
	ev.string = const_cast<gchar*> ("");
	ev.hardware_keycode = keymapkey[0].keycode;
	ev.group = keymapkey[0].group;
	ev.is_modifier = 0;
	g_free (keymapkey);

	relay_key_press (&ev, main_window);
	ev.type = GDK_KEY_RELEASE;
	return relay_key_press (&ev, main_window);
}

// Scales each 16-bit channel to 8 bits and packs them as RGBA with full alpha. A channel of 32768
// comes to 127.5 and is stored as 127.
uint32_t
gdk_color_to_rgba (Gdk::Color const& c)
{
	/* the fraction is dropped, not rounded */
	uint32_t r = (uint32_t) (c.get_red () / 65535.0 * 255.0);
	uint32_t g = (uint32_t) (c.get_green () / 65535.0 * 255.0);
	uint32_t b = (uint32_t) (c.get_blue () / 65535.0 * 255.0);
	return (r << 24) | (g << 16) | (b << 8) | 0xff;
}

void
set_color_from_rgba (Gdk::Color& c, uint32_t rgba)
{
	// Multiplying by 256 moves each byte to the upper half of a 16-bit channel: 0x80 becomes
	// 0x8000. The alpha byte is ignored, as Gdk::Color has none.
	c.set_rgb ((rgba >> 24) * 256, ((rgba >> 16) & 0xff) * 256, ((rgba >> 8) & 0xff) * 256);
}

void
set_color_from_rgb (Gdk::Color& c, uint32_t rgb)
{
	// Expects 0xRRGGBB; the masks discard whatever is in the top byte. An RGBA value passed here
	// would have its channels shifted by one.
	c.set_rgb (((rgb >> 16) & 0xff) * 256, ((rgb >> 8) & 0xff) * 256, (rgb & 0xff) * 256);
}

Gdk::Color
gdk_color_from_rgba (uint32_t rgba)
{
	Gdk::Color c;
	set_color_from_rgba (c, rgba);
	return c;
}

Gdk::Color
gdk_color_from_rgb (uint32_t rgb)
{
	Gdk::Color c;
	set_color_from_rgb (c, rgb);
	return c;
}

Gdk::Color
unique_random_color (std::list<Gdk::Color>& used_colors)
{
	Gdk::Color newcolor;
	while (true) {
		double h = fmod (random (), 360.0);
		double s = (random () % 65535) / 65535.0;
		double v = (random () % 65535) / 65535.0;
		// Capping saturation at 0.5 and keeping value at 0.9 or more leaves only light, soft
		// colours.
		s = std::min (0.5, s);
		v = std::max (0.9, v);
		newcolor.set_hsv (h, s, v);

		// The accepted colour is appended to the caller's list, so the same list should be passed
		// for the next one.
		if (used_colors.empty ()) {
			used_colors.push_back (newcolor);
			return newcolor;
		}
		for (std::list<Gdk::Color>::iterator i = used_colors.begin (); i != used_colors.end (); ++i) {
			float rdelta = newcolor.get_red () - i->get_red ();
			float bdelta = newcolor.get_blue () - i->get_blue ();
			float gdelta = newcolor.get_green () - i->get_green ();
			if (sqrtf (rdelta * rdelta + bdelta * bdelta + gdelta * gdelta) > 25.0f) {
				used_colors.push_back (newcolor);
				return newcolor;
			}
		}
	}
}

bool
just_hide_it (GdkEventAny*, Gtk::Window* win)
{
	win->hide ();
	// False leaves the event unhandled, so GTK goes on to the next handler.
	return false;
}

// Formats a sample count as a duration at r samples per second, with fewer decimals as the time
// grows. At 48000, 24 samples give 500 µs, 240 give 5.000 ms, 96000 give 2.000 s and 6000000 give
// '2m5.0. With show_samples, counts up to 999 are printed as samples instead.
std::string
samples_as_time_string (int64_t n, float r, bool show_samples)
{
	char buf[32];
	float const s = (float) n;
	// Written as a negation so that NaN is caught along with zero and negative rates, before any
	// division by r.
	if (!(r > 0)) {
		snprintf (buf, sizeof (buf), "--");
	} else if (n == 0) {
		snprintf (buf, sizeof (buf), "0");
	} else if (n <= 999 && show_samples) {
		snprintf (buf, sizeof (buf), "%lld spl", (long long) n);
	} else if (s < r * 0.001f) {
		snprintf (buf, sizeof (buf), "%.0f \u00B5s", (double) (s * 1000000.f / r));
	} else if (s < r * 0.01f) {
		snprintf (buf, sizeof (buf), "%.3f ms", (double) (s * 1000.f / r));
	} else if (s < r * 0.1f) {
		snprintf (buf, sizeof (buf), "%.2f ms", (double) (s * 1000.f / r));
	} else if (s < r) {
		snprintf (buf, sizeof (buf), "%.1f ms", (double) (s * 1000.f / r));
	} else if (s < r * 10.f) {
		snprintf (buf, sizeof (buf), "%.3f s", (double) (s / r));
	} else if (s < r * 90.f) {
		snprintf (buf, sizeof (buf), "%.2f s", (double) (s / r));
	} else {
		snprintf (buf, sizeof (buf), "'%.0fm%.1f", (double) floorf (s / (r * 60.f)),
			  (double) fmodf (s / r, 60.f));
	}
	return buf;
}

// Whole kilohertz lose the decimal: 48000 gives "48 kHz", 44100 gives "44.1 kHz".
std::string
rate_as_string (float r)
{
	char buf[32];
	/* the product, not the quotient: they round apart (1150 Hz) */
	if (fmodf (r, 1000.0f) == 0.0f) {
		snprintf (buf, sizeof (buf), "%.0f kHz", r * 0.001);
	} else {
		snprintf (buf, sizeof (buf), "%.1f kHz", r * 0.001);
	}
	return buf;
}

// Compares lengths in bytes, not displayed characters, so accented UTF-8 text counts for more than
// it shows. Among equals the first wins; an empty list gives an empty string.
std::string
longest (std::vector<std::string>& strings)
{
	if (strings.empty ()) {
		return std::string ();
	}
	std::vector<std::string>::iterator longest = strings.begin ();
	for (std::vector<std::string>::iterator i = strings.begin (); i != strings.end (); ++i) {
		if (i->length () > longest->length ()) {
			longest = i;
		}
	}
	return *longest;
}

// GTK labels with mnemonics take a single underscore as the accelerator mark; doubled, it is shown
// literally, so "a_b" becomes "a__b".
std::string
escape_underscores (std::string const& s)
{
	std::string o;
	for (char c : s) {
		o += c;
		if (c == '_') {
			o += '_';
		}
	}
	return o;
}

Gtk::Menu*
shared_popup_menu ()
{
	if (ApplicationHooks* app = ApplicationHooks::instance ()) {
		return app->shared_popup_menu ();
	}
	/* without the application object, keep the same one-menu rule here */
	static Gtk::Menu* menu = 0;
	// Destroys the menu handed out last time, so callers must not keep the pointer beyond the next
	// call.
	delete menu;
	menu = new Gtk::Menu;
	return menu;
}

void
add_item_with_sensitivity (Gtk::Menu_Helpers::MenuList& m, Gtk::Menu_Helpers::MenuElem e, bool s)
{
	m.push_back (e);
	if (!s) {
		// back () is the item just appended, so this must directly follow the push.
		m.back ().set_sensitive (false);
	}
}

bool
engine_is_running ()
{
	ApplicationHooks* app = ApplicationHooks::instance ();
	if (app && app->engine_running ()) {
		return true;
	}
	// Deferred to idle so that the caller gets its answer before a modal dialog starts its own
	// loop. Every call that ends up here queues another message.
	Glib::signal_idle ().connect (sigc::ptr_fun (&idle_notify_engine_stopped), Glib::PRIORITY_DEFAULT_IDLE);
	return false;
}

// Finds the font the style files give a widget of this name by styling a throwaway label. The
// label sits in a window that is never shown, and ensure_style attaches the style without
// realising it.
Pango::FontDescription
get_font_for_style (std::string widgetname)
{
	Gtk::Window window (Gtk::WINDOW_TOPLEVEL);
	Gtk::Label foobar;
	window.add (foobar);
	foobar.set_name (widgetname);
	foobar.ensure_style ();

	Glib::RefPtr<Pango::Layout> layout = foobar.get_layout ();
	PangoFontDescription const* pfd = pango_layout_get_font_description (layout->gobj ());
	if (pfd) {
		// The description belongs to the layout, which goes away with the label, so it is copied;
		// false makes the wrapper own that copy rather than make another.
		return Pango::FontDescription (pango_font_description_copy (pfd), false);
	}
	// The layout has no font of its own here, so its context's font applies.
	return layout->get_context ()->get_font_description ();
}

Pango::FontDescription
sanitized_font (std::string const& name)
{
	Pango::FontDescription fd (name);
	// Text such as "Bold 10" names no family; it gets the UI font's while its weight and size
	// stay.
	if (fd.get_family ().empty ()) {
		fd.set_family (UIConfiguration::instance ().get_ui_font_family ());
	}
	return fd;
}

bool
windows_overlap (Gtk::Window* a, Gtk::Window* b)
{
	if (!a || !b) {
		return false;
	}
	// Positions on different screens have no common origin, so they cannot be compared.
	if (a->get_screen () != b->get_screen ()) {
		return false;
	}
	int ex, ey, ew, eh;
	int mx, my, mw, mh;
	a->get_position (ex, ey);
	a->get_size (ew, eh);
	b->get_position (mx, my);
	b->get_size (mw, mh);

	GdkRectangle e = { ex, ey, ew, eh };
	GdkRectangle m = { mx, my, mw, mh };
	GdkRectangle r;
	// Windows that only share an edge do not count as overlapping.
	return gdk_rectangle_intersect (&e, &m, &r) && r.width > 0 && r.height > 0;
}

// Takes 80 % of the first monitor's size, whichever monitor the window is on, limited by the given
// maximum. On 1920x1080 with a maximum of 1200x1000 the result is 1200x864.
void
resize_window_to_proportion_of_monitor (Gtk::Window* window, int max_width, int max_height)
{
	Glib::RefPtr<Gdk::Screen> screen = window->get_screen ();
	Gdk::Rectangle monitor_rect;
	screen->get_monitor_geometry (0, monitor_rect);

	int const w = std::min ((int) (monitor_rect.get_width () * 0.8), max_width);
	int const h = std::min ((int) (monitor_rect.get_height () * 0.8), max_height);
	window->resize (w, h);
}

bool
overwrite_file_dialog (Gtk::Window& parent, std::string title, std::string text)
{
	SorrelDialog dialog (parent, title, true, false);
	Gtk::Label label (text);
	dialog.get_vbox ()->pack_start (label, true, true);
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (_ ("Overwrite"), Gtk::RESPONSE_ACCEPT);
	dialog.show_all ();
	// Runs modally; closing the dialog any other way than by Overwrite counts as no.
	return dialog.run () == Gtk::RESPONSE_ACCEPT;
}

// Goes by the themes path in the environment alone; with the variable unset the answer is false.
bool
running_from_source_tree ()
{
	char const* x = g_getenv ("SORREL_THEMES_PATH");
	return x && std::string (x).find ("gtk2_sorrel") != std::string::npos;
}

// Adds to the map, keyed by the display name in the file, the theme's short file name. Files that
// do not parse, have another root or carry no theme-name are skipped silently. Entries already in
// the map are kept.
void
get_color_themes (std::map<std::string, std::string>& color_themes)
{
	GuiPaths::Searchpath const sp = GuiPaths::theme_search_path ();
	for (std::string const& folder : sp) {
		std::vector<std::string> files = GuiPaths::find_files_matching_pattern (
			folder, std::string ("*") + UIConfiguration::color_file_suffix);
		for (std::string const& path : files) {
			XMLTree tree;
			if (!tree.read (path) || !tree.root ()) {
				continue;
			}
			XMLNode const* root = tree.root ();
			if (root->name () != "Sorrel") {
				continue;
			}
			XMLProperty const* prop = root->property ("theme-name");
			if (!prop) {
				continue;
			}
			std::string name = Glib::path_get_basename (path);
			// The search pattern ends in this suffix, so the name is at least that long.
			name = name.substr (0, name.size () - UIConfiguration::color_file_suffix.size ());
			// Everything from the first dash on is cut, so "dark-1" is listed as "dark"; a theme's
			// short name therefore cannot contain a dash.
			std::string::size_type dash = name.find ('-');
			if (dash != std::string::npos) {
				name = name.substr (0, dash);
			}
			/* the first folder that gives a display name keeps it */
			color_themes.insert (std::make_pair (prop->value (), name));
		}
	}
}

} // namespace SORREL_UI_UTILS
