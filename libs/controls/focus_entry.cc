/*
 * Selects the whole text when an unfocused entry is clicked; this waits for the release because
 * the press itself places the cursor and drops any selection.
 */
#include "controls/focus_entry.h"

namespace SorrelWidgets {

bool
FocusEntry::on_button_press_event (GdkEventButton* ev)
{
	if (!has_focus ()) {
		next_release_selects = true;
	}
	return Gtk::Entry::on_button_press_event (ev);
}

bool
FocusEntry::on_button_release_event (GdkEventButton* ev)
{
	if (next_release_selects) {
		bool const ret = Gtk::Entry::on_button_release_event (ev);
		select_region (0, -1);
		next_release_selects = false;
		return ret;
	}
	return Gtk::Entry::on_button_release_event (ev);
}

} // namespace SorrelWidgets
