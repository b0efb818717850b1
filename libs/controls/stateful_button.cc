#include "controls/stateful_button.h"

namespace SorrelWidgets {

StatefulToggleButton::StatefulToggleButton (std::string const& label)
	: Gtk::ToggleButton (label)
{
}

void
StatefulToggleButton::set_widget_name (std::string const& name)
{
	_widget_name = name;
	/* the rc styles are matched on the widget path, so the name must be
	 * the toolkit's own */
	set_name (name);
}

} // namespace SorrelWidgets
