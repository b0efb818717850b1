/*
 * Asks for one line of text in a dialog. The entry's contents decide whether it can be accepted:
 * on_entry_changed switches the accept response on or off, and Enter in the entry answers with
 * accept or cancel to match. Buttons have to be added through the add_button methods here, which
 * also make an accept button the default.
 */
#include "controls/prompter.h"

#include <glibmm/ustring.h>

using namespace SorrelWidgets;

Prompter::Prompter (bool modal)
	: Gtk::Dialog ("", modal)
	, first_show (true)
	, can_accept_from_entry (false)
{
	init ();
}

Prompter::Prompter (Gtk::Window& parent, bool modal)
	: Gtk::Dialog ("", parent, modal)
	, first_show (true)
	, can_accept_from_entry (false)
{
	init ();
}

void
Prompter::init ()
{
	set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	set_position (Gtk::WIN_POS_MOUSE);
	set_name ("Prompter");

	entry_label.set_alignment (0.0, 0.5);
	entry_box.set_spacing (5);
	entry_box.set_border_width (6);
	entry_box.set_homogeneous (false);
	entry_box.pack_start (entry_label, false, false);
	entry_box.pack_start (_entry, true, true);
	get_vbox ()->pack_start (entry_box);
	show_all_children ();

	_entry.signal_changed ().connect (sigc::mem_fun (*this, &Prompter::on_entry_changed));
	_entry.signal_activate ().connect (sigc::mem_fun (*this, &Prompter::entry_activated));
}

void
Prompter::on_show ()
{
	/* the entry takes the keys from the start */
	if (first_show) {
		_entry.grab_focus ();
		first_show = false;
	}
	Gtk::Dialog::on_show ();
}

void
Prompter::note_default (int response)
{
	if (response == Gtk::RESPONSE_ACCEPT) {
		set_default_response (response);
		// Enter can accept right away if the entry was filled before the button was added.
		can_accept_from_entry = !default_text.empty () || !_entry.get_text ().empty ();
	}
}

Gtk::Button*
Prompter::add_button (Gtk::StockID const& stock, int response)
{
	Gtk::Button* b = Gtk::Dialog::add_button (stock, response);
	note_default (response);
	return b;
}

Gtk::Button*
Prompter::add_button (std::string const& label, int response)
{
	Gtk::Button* b = Gtk::Dialog::add_button (label, response);
	note_default (response);
	return b;
}

void
Prompter::set_initial_text (std::string const& txt, bool allow_replace)
{
	default_text = txt;
	_entry.set_text (txt);
	// An end of -1 selects everything, so typing replaces the text; 0 selects nothing.
	_entry.select_region (0, allow_replace ? -1 : 0);
	if (allow_replace) {
		_entry.grab_focus ();
	}
}

void
Prompter::on_entry_changed ()
{
	/* an edited text can be accepted, an empty one not */
	bool const yn = !_entry.get_text ().empty ();
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, yn);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	can_accept_from_entry = yn;
}

void
Prompter::entry_activated ()
{
	if (can_accept_from_entry) {
		response (Gtk::RESPONSE_ACCEPT);
	} else {
		response (Gtk::RESPONSE_CANCEL);
	}
}

void
Prompter::get_result (std::string& str, bool strip)
{
	str = _entry.get_text ();
	if (strip) {
		// White space around the text goes: two spaces, "take 2" and a newline put b at 2 and e at
		// 7, which keeps six characters. White space alone comes back as an empty string.
		std::string::size_type const b = str.find_first_not_of (" \t\n\r\f\v");
		if (b == std::string::npos) {
			str.clear ();
			return;
		}
		std::string::size_type const e = str.find_last_not_of (" \t\n\r\f\v");
		str = str.substr (b, e - b + 1);
	}
}
