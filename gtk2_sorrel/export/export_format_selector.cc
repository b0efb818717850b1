/*
 * Shows the page's format profiles as a combo sorted by description and writes the active row's
 * profile into page_format_state->format. That state is shared with the page, so a choice made
 * here is seen there at once; until set_state() supplies it, the buttons have nothing to act on.
 * Edit and New run an ExportFormatDialog and report the outcome through signals, leaving storing,
 * making and removing to the page. When its list changes, the page calls update_format_list(),
 * which rebuilds the rows and restores the choice.
 */
#include "export/export_format_selector.h"

#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"
#include "export/export_format_dialog.h"

using namespace SORREL;

ExportFormatSelector::ExportFormatSelector ()
	: Gtk::HBox (false, 0)
	, edit_format_button (Gtk::Stock::EDIT)
	, remove_format_button (Gtk::Stock::REMOVE)
	, new_format_button (Gtk::Stock::NEW)
{
	pack_start (profile_combo, true, true, 0);
	pack_start (edit_format_button, false, false, 3);
	pack_start (remove_format_button, false, false, 3);
	pack_start (new_format_button, false, false, 3);

	profile_store = Gtk::ListStore::create (profile_columns);
	profile_store->set_sort_column (profile_columns.row_text, Gtk::SORT_ASCENDING);
	profile_combo.set_model (profile_store);
	profile_combo.pack_start (profile_columns.row_text, true);
	profile_combo.set_active (0);

	// Connected last, so that setting up the combo above does not run the handlers.
	edit_format_button.signal_clicked ().connect ([this] { open_edit_dialog (false); });
	remove_format_button.signal_clicked ().connect ([this] { remove_format (true); });
	new_format_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFormatSelector::add_new_format));
	profile_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatSelector::update_format_combo));
}

ExportFormatSelector::~ExportFormatSelector () {}

void
ExportFormatSelector::set_state (boost::shared_ptr<FormatState> state, Session* s)
{
	SessionHandlePtr::set_session (s);
	page_format_state = state;
	update_format_list ();
}

void
ExportFormatSelector::update_format_list ()
{
	if (!page_format_state) {
		return;
	}
	// Taken before clear(): as rows go and the first becomes active again, update_format_combo()
	// can write another profile into the state.
	FormatPtr selected = page_format_state->format;
	profile_store->clear ();
	if (!page_format_state->list || page_format_state->list->empty ()) {
		edit_format_button.set_sensitive (false);
		remove_format_button.set_sensitive (false);
		return;
	}
	// Must follow clear(), since the combo's handler turns both buttons off when it finds the
	// store empty.
	edit_format_button.set_sensitive (true);
	remove_format_button.set_sensitive (true);
	for (FormatPtr const& f : *page_format_state->list) {
		Gtk::TreeModel::Row r = *profile_store->append ();
		r[profile_columns.profile] = f;
		r[profile_columns.row_text] = f->description (true);
	}
	if (!profile_combo.get_active () && !profile_store->children ().empty ()) {
		profile_combo.set_active (0);
	}
	select_format (selected);
}

void
ExportFormatSelector::select_format (FormatPtr f)
{
	for (Gtk::TreeModel::iterator i = profile_store->children ().begin (); i != profile_store->children ().end ();
	     ++i) {
		FormatPtr shown = (*i)[profile_columns.profile];
		if (shown == f) {
			profile_combo.set_active (i);
			break;
		}
	}
	// Emitted even if no row matched or the row was already active, a case in which the combo
	// itself reports no change.
	ProfileChanged ();
}

void
ExportFormatSelector::update_format_combo ()
{
	Gtk::TreeModel::iterator i = profile_combo.get_active ();
	if (i && page_format_state) {
		page_format_state->format = (*i)[profile_columns.profile];
	} else if (profile_store->children ().empty ()) {
		edit_format_button.set_sensitive (false);
		remove_format_button.set_sensitive (false);
	} else {
		// Activating row 0 runs this handler again, and that inner call stores the profile.
		profile_combo.set_active (0);
	}
	ProfileChanged ();
}

// The store is sorted by this text, so a renamed profile's row may move; it stays the active one.
void
ExportFormatSelector::update_format_description ()
{
	Gtk::TreeModel::iterator i = profile_combo.get_active ();
	if (i && page_format_state && page_format_state->format) {
		(*i)[profile_columns.row_text] = page_format_state->format->description (true);
	}
}

int
ExportFormatSelector::open_edit_dialog (bool is_new)
{
	if (!page_format_state || !page_format_state->format) {
		return Gtk::RESPONSE_NONE;
	}
	// A pointer of its own keeps the profile alive and the same for the signals below, even if the
	// choice changes while the dialog runs.
	FormatPtr format = page_format_state->format;
	ExportFormatDialog dialog (format, is_new);
	dialog.set_session (_session);
	const int response = dialog.run ();
	if (response == Gtk::RESPONSE_APPLY) {
		update_format_description ();
		ProfileSaved (format);
	} else {
		ProfileEditCancelled (format);
	}
	ProfileChanged ();
	return response;
}

void
ExportFormatSelector::remove_format (bool ask)
{
	if (ask) {
		Gtk::MessageDialog msg (_ ("Do you really want to remove the format?"), false, Gtk::MESSAGE_QUESTION,
					Gtk::BUTTONS_YES_NO);
		if (msg.run () != Gtk::RESPONSE_YES) {
			return;
		}
	}
	// Acts on the active row, not on the state's choice, and removes nothing itself: the row goes
	// when the page rebuilds the list.
	Gtk::TreeModel::iterator i = profile_combo.get_active ();
	if (!i) {
		return;
	}
	FormatPtr f = (*i)[profile_columns.profile];
	if (f) {
		ProfileRemovalAsked (f);
	}
}

void
ExportFormatSelector::add_new_format ()
{
	if (!page_format_state) {
		return;
	}
	// With no handler connected the signal returns an empty pointer, and nothing is opened.
	FormatPtr fresh = NewProfileAsked (page_format_state->format);
	if (!fresh) {
		return;
	}
	page_format_state->format = fresh;
	// Cancelling a new profile takes it out again without asking, as its row is still the active
	// one.
	if (open_edit_dialog (true) != Gtk::RESPONSE_APPLY) {
		remove_format (false);
		if (!page_format_state->list || page_format_state->list->empty ()) {
			page_format_state->format.reset ();
		}
	}
}
