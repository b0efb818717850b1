/* Prompter: a dialog that asks for one line of text: a prompt, an entry
 * and the buttons its caller adds. The first button with the accept
 * response is the default, so Return in the entry answers with it; a
 * response made insensitive comes back once the text is edited, and
 * goes again while the entry is empty. GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

namespace SorrelWidgets {

class Prompter : public Gtk::Dialog
{
public:
	explicit Prompter (bool modal = false);
	Prompter (Gtk::Window& parent, bool modal = false);

	void set_prompt (std::string const& prompt) { entry_label.set_label (prompt); }
	/* allow_replace: the whole text is selected, so typing replaces it */
	void set_initial_text (std::string const& txt, bool allow_replace = true);
	void set_name (std::string const& name) { Gtk::Dialog::set_name (name); }

	Gtk::Button* add_button (Gtk::StockID const& stock, int response);
	Gtk::Button* add_button (std::string const& label, int response);

	/* the entry's text, stripped of white space at both ends when strip */
	void get_result (std::string& str, bool strip = true);

	Gtk::Entry& entry () { return _entry; }

protected:
	void on_show ();

private:
	Gtk::Entry _entry;
	Gtk::HBox entry_box;
	Gtk::Label entry_label;
	bool first_show;
	bool can_accept_from_entry;
	std::string default_text;

	void init ();
	void on_entry_changed ();
	void entry_activated ();
	void note_default (int response);
};

} // namespace SorrelWidgets
