/*
 * Shows a greyed placeholder in a search entry that is empty and without focus. showing_hint tells
 * the placeholder from typed text: while it is set, search_string gives an empty string and
 * on_changed emits no search. Focus takes the hint away, and leaving the entry empty brings it
 * back.
 */
#include "controls/search_bar.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stock.h>

namespace SorrelWidgets {

SearchBar::SearchBar (std::string const& placeholder, bool resets)
	: placeholder_text (placeholder)
	, showing_hint (false)
	, icon_click_resets (resets)
{
	icon = render_icon (Gtk::Stock::CLEAR, Gtk::ICON_SIZE_MENU);
	if (icon) {
		set_icon_from_pixbuf (icon, Gtk::ENTRY_ICON_SECONDARY);
	}
	signal_icon_release ().connect (sigc::mem_fun (*this, &SearchBar::icon_clicked));
	show_hint ();
}

std::string
SearchBar::search_string () const
{
	return showing_hint ? std::string () : std::string (get_text ());
}

void
SearchBar::show_hint ()
{
	// Set before the text, or on_changed would send the placeholder out as a search.
	showing_hint = true;
	modify_text (Gtk::STATE_NORMAL, get_style ()->get_text (Gtk::STATE_INSENSITIVE));
	set_text (placeholder_text);
}

void
SearchBar::hide_hint ()
{
	unset_text (Gtk::STATE_NORMAL);
	/* cleared first, so the change reports an empty search */
	set_text ("");
	showing_hint = false;
}

bool
SearchBar::on_focus_in_event (GdkEventFocus* ev)
{
	if (showing_hint) {
		hide_hint ();
	}
	return Gtk::Entry::on_focus_in_event (ev);
}

bool
SearchBar::on_focus_out_event (GdkEventFocus* ev)
{
	if (get_text ().empty ()) {
		show_hint ();
	}
	return Gtk::Entry::on_focus_out_event (ev);
}

bool
SearchBar::on_key_press_event (GdkEventKey* ev)
{
	if (ev->keyval == GDK_Escape) {
		set_text ("");
		return true;
	}
	return Gtk::Entry::on_key_press_event (ev);
}

void
SearchBar::on_changed ()
{
	Gtk::Entry::on_changed ();
	if (!showing_hint) {
		sig_search_string_updated (get_text ());
	}
}

void
SearchBar::icon_clicked (Gtk::EntryIconPosition, GdkEventButton const*)
{
	if (icon_click_resets) {
		reset ();
	}
}

void
SearchBar::reset ()
{
	set_text ("");
	// With focus the hint stays away, since it is removed on focus-in and typing would mix with
	// it.
	if (!has_focus ()) {
		show_hint ();
	}
}

} // namespace SorrelWidgets
