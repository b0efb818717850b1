/* Choice: a dialog that asks one question with a row of answers; run ()
 * gives the index of the answer pressed, from 0 in the order given, or a
 * negative response when the dialog was closed otherwise. GUI thread only.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

namespace SorrelWidgets {

class Choice : public Gtk::Dialog
{
public:
	/* center: in the middle of the screen, otherwise where the window
	 * manager puts it */
	Choice (std::string const& title, std::string const& prompt, std::vector<std::string> const& choices,
		bool center = true);

	std::string prompt () const { return _prompt.get_text (); }

private:
	Gtk::Label _prompt;
};

} // namespace SorrelWidgets
