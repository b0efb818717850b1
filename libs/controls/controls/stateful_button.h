/* StatefulToggleButton: a toolkit toggle button that takes its look from
 * the theme by a widget name of its own; the theme styles its states
 * (off and on) under that name. GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/togglebutton.h>

namespace SorrelWidgets {

class StatefulToggleButton : public Gtk::ToggleButton
{
public:
	StatefulToggleButton () {}
	explicit StatefulToggleButton (std::string const& label);

	/* the name the theme's styles are looked up by */
	void set_widget_name (std::string const& name);
	std::string const& get_widget_name () const { return _widget_name; }

private:
	std::string _widget_name;
};

} // namespace SorrelWidgets
