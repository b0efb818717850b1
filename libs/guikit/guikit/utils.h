/* Small toolkit helpers shared by the widget set and the program.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gdk/gdk.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/menu.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace Guikit {

/* Whether a button or motion event happened inside the widget's top-level
 * window, whichever child window reported it. */
bool event_inside_widget_window (Gtk::Widget&, GdkEvent*);

/* Parses a toolkit style (rc) file into the running toolkit; with reapply
 * the widgets that already exist are re-styled. False when the file cannot
 * be read. */
bool load_rcfile (std::string const& path, bool reapply);

/* Offers the mounted volumes (the folders under /media/<user>,
 * /run/media/<user> and /mnt) as shortcut folders of the chooser. */
void add_volume_shortcuts (Gtk::FileChooser&);

/* Asks for the room the text takes in the widget's own font, plus the
 * padding: for widgets sized to a sample of what they will show rather
 * than to what they show now. */
void set_size_request_to_display_given_text (Gtk::Widget&, std::string const& text, int hpadding, int vpadding);

/* The text with '<', '>', '&', '\'' and '"' written as markup entities. */
std::string markup_escape_text (std::string const&);

/* Pops the menu up at the anchor widget: the item labelled `selected`
 * lies over the anchor; without such an item (or an empty label) the
 * menu opens below the anchor's left edge, or above it when it does not
 * fit below. It is moved only as far as it must to stay on the screen,
 * every item in sight from its first draw. */
void anchored_menu_popup (Gtk::Menu*, Gtk::Widget* anchor, std::string const& selected, guint button, guint32 time);

/* Keeps the window, its window manager's frame and all, on the monitor it
 * stands on: each time it is mapped or takes a new size it is moved just
 * as far as it must, and a resizable one larger than the monitor is made
 * smaller. What does not fit keeps its top-left corner (the title bar) on
 * the monitor. Moves by the user between those times are left alone.
 * Installing it twice on one window does nothing more; it ends when the
 * C++ window is deleted, even while its toolkit object lives on. */
void keep_on_screen (Gtk::Window&);

/* The move and resize of keep_on_screen, once, now; whether it moved or
 * resized the window. */
bool bring_on_screen (Gtk::Window&);

/* From now on no tooltip comes up while a menu is open: the pointer that
 * crosses a widget beside the menu on its way to an item shows nothing
 * over it. The tooltips' own setting comes back when the last menu closes.
 * Installing it twice does nothing more. */
void keep_tooltips_off_menus ();

} // namespace Guikit
