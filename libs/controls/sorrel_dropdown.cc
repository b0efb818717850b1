/*
 * Opens a menu of added entries on a left press, and can size the button for the widest of a set
 * of texts.
 */
#include "controls/sorrel_dropdown.h"

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <pangomm/layout.h>

namespace SorrelWidgets {

SorrelDropdown::SorrelDropdown () {}

void
SorrelDropdown::add_menu_elem (std::string const& label, sigc::slot<void> const& activated)
{
	Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (label));
	item->signal_activate ().connect (activated);
	item->show ();
	_menu.append (*item);
}

void
SorrelDropdown::add_separator ()
{
	Gtk::SeparatorMenuItem* item = Gtk::manage (new Gtk::SeparatorMenuItem);
	item->show ();
	_menu.append (*item);
}

void
SorrelDropdown::clear_items ()
{
	_menu.items ().clear ();
}

void
SorrelDropdown::set_sizing_texts (std::vector<std::string> const& texts)
{
	std::string widest;
	int widest_px = -1;
	for (std::string const& t : texts) {
		int w, h;
		// Compares pixels, not characters, as letters differ in width. Starting from -1 lets even
		// a text of no width be taken, and on a tie the first one stays.
		create_pango_layout (t)->get_pixel_size (w, h);
		if (w > widest_px) {
			widest_px = w;
			widest = t;
		}
	}
	set_sizing_text (widest);
}

bool
SorrelDropdown::on_button_press_event (GdkEventButton* ev)
{
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	focus_handler (this);
	// The base handler is not called, so _pressed stays false and the release makes no click.
	_menu.popup (1, ev->time);
	return true;
}

} // namespace SorrelWidgets
