/*
 * Each answer becomes a button whose response id is its index: with "Yes" and "No" given, pressing
 * "No" makes run () return 1, while GTK's own responses are negative and cannot be mistaken for an
 * index.
 */
#include "controls/choice.h"

namespace SorrelWidgets {

Choice::Choice (std::string const& title, std::string const& prompt, std::vector<std::string> const& choices,
		bool center)
	: Gtk::Dialog (title, true)
	, _prompt (prompt)
{
	set_name ("ChoiceWindow");
	set_resizable (false);
	if (center) {
		set_position (Gtk::WIN_POS_CENTER);
	} else {
		set_position (Gtk::WIN_POS_NONE);
	}
	_prompt.set_line_wrap (true);
	_prompt.set_justify (Gtk::JUSTIFY_CENTER);
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (_prompt, true, true, 12);
	_prompt.show ();
	int n = 0;
	for (std::string const& c : choices) {
		add_button (c, n++);
	}
}

} // namespace SorrelWidgets
