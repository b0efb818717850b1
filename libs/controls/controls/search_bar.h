/* SearchBar: a text entry for search strings that shows a greyed hint
 * while empty and unfocused, reports every change of the search string,
 * and clears on Escape. GUI thread only.
 */
#pragma once

#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/entry.h>

namespace SorrelWidgets {

class SearchBar : public Gtk::Entry
{
public:
	explicit SearchBar (std::string const& placeholder_text = "Search...", bool icon_click_resets = true);
	~SearchBar () {}

	/* the search string: empty while the hint shows */
	std::string search_string () const;
	void reset ();

	sigc::signal<void, std::string const&>& signal_search_string_updated () { return sig_search_string_updated; }

protected:
	bool on_focus_in_event (GdkEventFocus*);
	bool on_focus_out_event (GdkEventFocus*);
	bool on_key_press_event (GdkEventKey*);
	void on_changed ();

private:
	std::string placeholder_text;
	sigc::signal<void, std::string const&> sig_search_string_updated;
	Glib::RefPtr<Gdk::Pixbuf> icon;
	bool showing_hint;
	bool icon_click_resets;

	void show_hint ();
	void hide_hint ();
	void icon_clicked (Gtk::EntryIconPosition, GdkEventButton const*);
};

} // namespace SorrelWidgets
