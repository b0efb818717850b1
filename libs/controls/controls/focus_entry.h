/* FocusEntry: a text entry whose first click after gaining the focus
 * selects the whole text, as numeric and name fields expect.
 * GUI thread only.
 */
#pragma once

#include <gtkmm/entry.h>

namespace SorrelWidgets {

class FocusEntry : public Gtk::Entry
{
public:
	FocusEntry ()
		: next_release_selects (false)
	{
	}
	~FocusEntry () {}

protected:
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);

private:
	bool next_release_selects;
};

} // namespace SorrelWidgets
