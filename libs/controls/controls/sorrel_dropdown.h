/* SorrelDropdown: a button that pops up a menu of choices under itself and
 * shows the text its owner sets, usually the current choice. GUI thread
 * only.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/menu.h>

#include "controls/sorrel_button.h"

namespace SorrelWidgets {

class SorrelDropdown : public SorrelButton
{
public:
	SorrelDropdown ();

	void add_menu_elem (std::string const& label, sigc::slot<void> const& activated);
	void add_separator ();
	void clear_items ();
	Gtk::Menu& menu () { return _menu; }
	/* the button is as wide as the widest of these */
	void set_sizing_texts (std::vector<std::string> const&);

protected:
	bool on_button_press_event (GdkEventButton*);

private:
	Gtk::Menu _menu;
};

} // namespace SorrelWidgets
