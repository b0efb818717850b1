/*
 * Lists the session's state files and turns clicks on the rows into loading, removing or renaming
 * a snapshot. redisplay rebuilds the rows from the session's folder, and runs after a new session
 * is set, a removal or a rename. Loading hangs on the selection: whatever selects a row runs
 * selection_changed, so code that selects one itself relies on the checks there. The session does
 * the work on the files, while this class asks the user and refreshes the list.
 */
#include "editor/editor_snapshots.h"

#include <ctime>
#include <sys/stat.h>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/stock.h>

#include "controls/choice.h"
#include "controls/prompter.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"
#include "sorrel/session_state.h"
#include "sorrel/session_utils.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/utils.h"

// The store is created from _columns, which therefore has to be declared before _store in the
// class.
EditorSnapshots::EditorSnapshots (Editor* e)
	: EditorComponent (e)
	, _store (Gtk::ListStore::create (_columns))
{
	_scrolled_window.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scrolled_window.add (_view);

	_view.set_model (_store);
	_view.append_column (_ ("Snapshot (click to load)"), _columns.shown_name);
	_view.append_column (_ ("Modified Date"), _columns.date_text);
	_view.set_headers_visible (true);
	_view.set_reorderable (false);
	_view.set_size_request (75, -1);
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &EditorSnapshots::selection_changed));
	// Connected before the view's own handler: a right click is used up in button_press and never
	// selects the row, which would load the snapshot.
	_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorSnapshots::button_press), false);
}

void
EditorSnapshots::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	redisplay ();
}

// Returns without touching the rows when there is no session or its folder has no state files.
void
EditorSnapshots::redisplay ()
{
	if (!_session) {
		return;
	}
	std::vector<std::string> files;
	SORREL::get_state_files_in_directory (_session->path (), files);
	if (files.empty ()) {
		return;
	}
	std::vector<std::string> const names = SORREL::get_file_names_no_extension (files);
	_store->clear ();
	for (std::string const& name : names) {
		Gtk::TreeModel::Row row = *_store->append ();
		if (name == _session->snapshot_name ()) {
			// Selecting runs selection_changed at once. The row has no state_name yet, so the
			// check for an empty name there ends it and nothing is loaded.
			_view.get_selection ()->select (row);
		}
		std::string const file = Glib::build_filename (_session->path (), name + SORREL::statefile_suffix);
		struct stat st;
		char date[64] = "";
		// A file that cannot be examined keeps its row, with an empty date.
		if (stat (file.c_str (), &st) == 0) {
			struct tm local;
			localtime_r (&st.st_mtime, &local);
			strftime (date, sizeof (date), "%F %H:%M", &local);
		}
		row[_columns.shown_name] = name;
		row[_columns.state_name] = name;
		row[_columns.date_text] = date;
	}
}

void
EditorSnapshots::selection_changed ()
{
	Gtk::TreeModel::iterator i = _view.get_selection ()->get_selected ();
	if (!i || !_session) {
		return;
	}
	// A copy, since the load refills the store and this row goes away meanwhile.
	std::string const name = (*i)[_columns.state_name];
	// The current snapshot is not loaded again when its own row is selected.
	if (name.empty () || name == _session->snapshot_name ()) {
		return;
	}
	// A second click during the load must not start another one.
	_view.set_sensitive (false);
	/* the load replaces the session; the new one refills this list */
	if (ApplicationHooks* h = ApplicationHooks::instance ()) {
		h->load_snapshot (_session->path (), name);
	}
	_view.set_sensitive (true);
}

bool
EditorSnapshots::button_press (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col;
	int cx, cy;
	if (_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
		Gtk::TreeModel::iterator i = _store->get_iter (path);
		if (i) {
			popup_context_menu (ev->button, ev->time, (*i)[_columns.state_name]);
		}
	}
	// Right clicks beside the rows are used up too, though they open no menu.
	return true;
}

void
EditorSnapshots::popup_context_menu (int button, int time, std::string snapshot_name)
{
	if (!_session) {
		return;
	}
	using namespace Gtk::Menu_Helpers;
	// The menu is one member used for all rows, so the items of the previous click go first. Each
	// new item carries its own copy of the snapshot's name.
	MenuList& items = _row_menu.items ();
	items.clear ();
	bool const allowed = snapshot_name != _session->snapshot_name () && snapshot_name != _session->name ();
	SORREL_UI_UTILS::add_item_with_sensitivity (
		items,
		MenuElem (_ ("Remove"), sigc::bind (sigc::mem_fun (*this, &EditorSnapshots::remove), snapshot_name)),
		allowed);
	SORREL_UI_UTILS::add_item_with_sensitivity (
		items,
		MenuElem (_ ("Rename..."), sigc::bind (sigc::mem_fun (*this, &EditorSnapshots::rename), snapshot_name)),
		allowed);
	_row_menu.popup (button, time);
}

void
EditorSnapshots::remove (std::string name)
{
	if (!_session) {
		return;
	}
	std::vector<std::string> choices;
	choices.push_back (_ ("No, do nothing."));
	choices.push_back (_ ("Yes, remove it."));
	std::string const prompt =
		string_compose (_ ("Do you really want to remove snapshot \"%1\" ?\n(which cannot be undone)"), name);
	SorrelWidgets::Choice prompter (_ ("Remove snapshot"), prompt, choices, true);
	// The answer is the index into choices: 1 is the second entry, and any other result leaves the
	// snapshot alone. Reordering the choices would change what is removed.
	if (prompter.run () == 1) {
		_session->state ().remove_state (name);
		redisplay ();
	}
}

void
EditorSnapshots::rename (std::string old_name)
{
	if (!_session) {
		return;
	}
	SorrelWidgets::Prompter prompter (true);
	prompter.set_name ("Prompter");
	prompter.set_title (_ ("Rename Snapshot"));
	prompter.add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	prompter.set_prompt (_ ("New name of snapshot"));
	prompter.set_initial_text (old_name);
	if (prompter.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string new_name;
	prompter.get_result (new_name);
	if (new_name.empty ()) {
		return;
	}
	/* the session refuses a name that is taken or no file name */
	if (_session->state ().rename_state (old_name, new_name) != 0) {
		Kiln::error << string_compose (
				       _ ("The snapshot \"%1\" was not renamed: \"%2\" is taken or not a usable "
					  "snapshot name."),
				       old_name, new_name)
			    << endmsg;
	}
	// Reached after a refusal as well, so the list shows what the folder holds either way.
	redisplay ();
}
