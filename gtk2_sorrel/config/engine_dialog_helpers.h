/* Drop-down and label helpers of the engine set-up dialog and the MIDI
 * dialogs. GUI thread only. */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "controls/sorrel_button.h"

namespace EngineDialogHelpers {

/* replaces the entries */
inline void
set_popdown_strings (Gtk::ComboBoxText& c, std::vector<std::string> const& strings)
{
	c.clear_items ();
	for (std::string const& s : strings) {
		c.append_text (s);
	}
}

inline int
get_popdown_string_count (Gtk::ComboBoxText& c)
{
	return (int) c.get_model ()->children ().size ();
}

/* selects the entry only when there is one of that text */
inline bool
set_active_text_if_present (Gtk::ComboBoxText& c, std::string const& text)
{
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model ();
	int i = 0;
	for (Gtk::TreeModel::iterator it = m->children ().begin (); it != m->children ().end (); ++it, ++i) {
		Glib::ustring s;
		it->get_value (0, s);
		if (s == text) {
			c.set_active (i);
			return true;
		}
	}
	return false;
}

template <class T>
bool
contains_value (std::vector<T> const& v, T const& x)
{
	return std::find (v.begin (), v.end (), x) != v.end ();
}

inline Gtk::Label*
left_aligned_label (std::string const& text)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
	l->set_alignment (0.0, 0.5);
	return l;
}

inline std::string
downcase (std::string s)
{
	std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return (char) tolower (c); });
	return s;
}

/* an LED button lit or not: its state and its LED's colour */
inline void
set_led_active (SorrelWidgets::SorrelButton& b, bool yn)
{
	b.set_active (yn);
	b.set_custom_led_color (yn ? 0x00ff00ff : 0x303030ff, true);
}

} // namespace EngineDialogHelpers
