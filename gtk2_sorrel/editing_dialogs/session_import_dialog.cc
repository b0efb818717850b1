/*
 * Drives an import in three stages that share the element tree model. load_session parses the
 * chosen file, builds one handler per kind of element and has fill_list turn them into rows.
 * Ticking a row runs update, which prepares or cancels the element's move, and do_merge later
 * moves the elements still ticked. Handlers and elements depend on the parsed tree in _source, so
 * all of them are replaced together. The error flags are class-wide and must be reset before the
 * work they report on.
 */
#include "editing_dialogs/session_import_dialog.h"

#include <sys/stat.h>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

#include "controls/prompter.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/element_importer.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"

SessionImportDialog::SessionImportDialog (SORREL::Session* target)
	: SorrelDialog (_ ("Import from Session"), false, false)
	, _file_browse_button (_ ("Browse"))
{
	// load_session does nothing without a session, so this has to be set before a file can be
	// listed.
	set_session (target);

	_file_entry.set_name ("ImportFileNameEntry");
	_file_entry.set_text ("/");
	Guikit::set_size_request_to_display_given_text (_file_entry, "Kg/quite/a/reasonable/size/for/files/i/think", 5,
							8);

	_file_browse_button.set_name ("EditorGTKButton");
	_file_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &SessionImportDialog::browse));

	_file_hbox.set_spacing (5);
	_file_hbox.set_border_width (5);
	_file_hbox.pack_start (_file_entry, true, true);
	_file_hbox.pack_start (_file_browse_button, false, false);

	_file_frame.add (_file_hbox);
	_file_frame.set_border_width (5);
	_file_frame.set_name ("ImportFrom");
	_file_frame.set_label (_ ("Import from Session"));
	get_vbox ()->pack_start (_file_frame, false, false);

	_session_tree_model = Gtk::TreeStore::create (_columns);
	_session_tree.set_model (_session_tree_model);
	_session_tree.set_name ("SessionBrowser");
	_session_tree.append_column (_ ("Elements"), _columns.name);
	_session_tree.append_column_editable (_ ("Import"), _columns.queued);
	_session_tree.get_column (0)->set_min_width (180);
	_session_tree.get_column (1)->set_min_width (40);
	_session_tree.get_column (1)->set_sizing (Gtk::TREE_VIEW_COLUMN_AUTOSIZE);
	if (UIConfiguration::instance ().get_use_tooltips ()) {
		// Model column 3 is info: the record adds name, queued, element and info as 0 to 3.
		_session_tree.set_tooltip_column (3);
	}

	_session_scroll.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_session_scroll.add (_session_tree);
	_session_scroll.set_size_request (220, 400);
	get_vbox ()->pack_start (_session_scroll, false, false);

	Gtk::CellRendererToggle* toggle =
		dynamic_cast<Gtk::CellRendererToggle*> (_session_tree.get_column_cell_renderer (1));
	// The editable column already has gtkmm's own toggled handler, connected first, which writes
	// the new value to the model. update therefore reads the state after the click and has to
	// reset it when a tick is refused.
	toggle->signal_toggled ().connect (sigc::mem_fun (*this, &SessionImportDialog::update));
	_session_tree.signal_row_activated ().connect (sigc::mem_fun (*this, &SessionImportDialog::show_info));

	_cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_cancel_button->signal_clicked ().connect (sigc::mem_fun (*this, &SessionImportDialog::end_dialog));
	_ok_button = add_button (_ ("Import"), Gtk::RESPONSE_ACCEPT);
	_ok_button->signal_clicked ().connect (sigc::mem_fun (*this, &SessionImportDialog::do_merge));

	/* the engine waits for the answers: they run inside its call */
	SORREL::ElementImporter::Rename.connect_same_thread (
		_connections, sigc::mem_fun (*this, &SessionImportDialog::open_rename_dialog));
	SORREL::ElementImporter::Prompt.connect_same_thread (
		_connections, sigc::mem_fun (*this, &SessionImportDialog::open_prompt_dialog));

	show_all ();
}

void
SessionImportDialog::browse ()
{
	Gtk::FileChooserDialog dialog (_ ("Import from session"), browse_action ());
	dialog.set_transient_for (*this);
	dialog.set_filename (_file_entry.get_text ());

	Gtk::FileFilter filter;
	filter.add_pattern (string_compose ("*%1", SORREL::statefile_suffix));
	filter.set_name (string_compose (_ ("%1 sessions"), PROGRAM_NAME));
	dialog.add_filter (filter);
	dialog.set_filter (filter);

	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	if (dialog.run () == Gtk::RESPONSE_OK) {
		std::string const filename = dialog.get_filename ();
		// The chooser gives an empty name when the choice has no local path; the entry and the
		// list then stay as they were.
		if (!filename.empty ()) {
			_file_entry.set_text (filename);
			load_session (filename);
		}
	}
}

void
SessionImportDialog::load_session (std::string const& path)
{
	if (!_session) {
		return;
	}
	/* a FIFO or a device would never end: only plain files are read */
	struct stat st;
	std::unique_ptr<XMLTree> tree (new XMLTree);
	// The order matters: st is valid only once stat has succeeded, and the file is opened only
	// after the type check. stat follows symbolic links, so a link to a plain file is accepted.
	if (::stat (path.c_str (), &st) != 0 || !S_ISREG (st.st_mode) || !tree->read (path)) {
		Kiln::error << string_compose (_ ("Cannot load XML for session from %1"), path) << endmsg;
		return;
	}
	/* the handlers of an earlier load point into the tree they were made
	 * over: they go with it */
	_session_tree_model->clear ();
	_handlers.clear ();
	// The old tree is freed here, after the rows and the handler list have let go of the elements
	// made over it.
	_source = std::move (tree);
	// Cleared before the handlers are built, so that the check after fill_list tells only of this
	// load.
	SORREL::ElementImportHandler::_dirty = false;
	SORREL::ElementImportHandler::_errors = false;

	// The region and playlist handlers keep their concrete types in locals because later
	// constructors take them by reference. They must therefore be built first, and they stay alive
	// in _handlers beside their users.
	boost::shared_ptr<SORREL::AudioRegionImportHandler> region_handler (
		new SORREL::AudioRegionImportHandler (*_source, *_session));
	boost::shared_ptr<SORREL::AudioPlaylistImportHandler> pl_handler (
		new SORREL::AudioPlaylistImportHandler (*_source, *_session, *region_handler, "Playlists"));
	_handlers.push_back (region_handler);
	_handlers.push_back (pl_handler);
	_handlers.push_back (
		HandlerPtr (new SORREL::UnusedAudioPlaylistImportHandler (*_source, *_session, *region_handler)));
	_handlers.push_back (HandlerPtr (new SORREL::AudioTrackImportHandler (*_source, *_session, *pl_handler)));
	_handlers.push_back (HandlerPtr (new SORREL::LocationImportHandler (*_source, *_session)));
	_handlers.push_back (HandlerPtr (new SORREL::TempoMapImportHandler (*_source, *_session)));

	// The rows of kinds appear in the order the handlers were pushed.
	fill_list ();

	if (SORREL::ElementImportHandler::_dirty) {
		SorrelMessageDialog dlg (_ ("Some elements had errors in them. Please see the log for details"), false,
					 Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
		dlg.run ();
	}
}

void
SessionImportDialog::fill_list ()
{
	_session_tree_model->clear ();
	for (HandlerPtr const& h : _handlers) {
		Gtk::TreeModel::Row row = *_session_tree_model->append ();
		// A kind's row gets neither element nor info; update and show_info tell it from an
		// element's row by its depth of 1.
		row[_columns.name] = h->get_info ();
		row[_columns.queued] = false;
		for (boost::shared_ptr<SORREL::ElementImporter> const& e : h->elements ()) {
			Gtk::TreeModel::Row child = *_session_tree_model->append (row.children ());
			child[_columns.name] = e->get_name ();
			child[_columns.queued] = false;
			child[_columns.element] = e;
			child[_columns.info] = e->get_info ();
		}
	}
}

void
SessionImportDialog::update (std::string path)
{
	Gtk::TreeModel::iterator cell = _session_tree_model->get_iter (path);
	if (!cell) {
		return;
	}
	// Path "2" is the third kind and has size 1; "2:0" is that kind's first element and has size
	// 2.
	if (Gtk::TreePath (cell).size () == 1) {
		SorrelMessageDialog msg (_ ("This will select all elements of this type!"), false,
					 Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_OK_CANCEL, true);
		int const answer = msg.run ();
		// Hidden at once because msg stays in scope while the elements are prepared, and
		// prepare_move can open questions of its own.
		msg.hide ();
		if (answer == Gtk::RESPONSE_OK || answer == Gtk::RESPONSE_ACCEPT) {
			// Each element is prepared separately. If the second of three refuses, the first and
			// third are ticked and the kind's own box is cleared.
			for (Gtk::TreeModel::iterator el = cell->children ().begin (); el != cell->children ().end ();
			     ++el) {
				boost::shared_ptr<SORREL::ElementImporter> e = (*el)[_columns.element];
				if (e->prepare_move ()) {
					(*el)[_columns.queued] = true;
				} else {
					(*cell)[_columns.queued] = false;
				}
			}
		} else {
			(*cell)[_columns.queued] = false;
		}
		return;
	}
	boost::shared_ptr<SORREL::ElementImporter> element = (*cell)[_columns.element];
	if (!element) {
		return;
	}
	// An element's tick stands only if prepare_move agreed, and do_merge relies on that when it
	// calls move. Unticking takes the preparation back.
	if ((*cell)[_columns.queued]) {
		if (!element->prepare_move ()) {
			(*cell)[_columns.queued] = false;
		}
	} else {
		element->cancel_move ();
	}
}

void
SessionImportDialog::show_info (Gtk::TreeModel::Path const& path, Gtk::TreeViewColumn*)
{
	if (path.size () == 1) {
		return;
	}
	Gtk::TreeModel::iterator cell = _session_tree_model->get_iter (path);
	if (!cell) {
		return;
	}
	std::string const info = (*cell)[_columns.info];
	SorrelMessageDialog msg (info, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	msg.run ();
}

void
SessionImportDialog::do_merge ()
{
	/* the flag is class-wide: what an earlier dialog's moves left must
	 * not be told as this one's */
	SORREL::ElementImportHandler::_errors = false;
	for (Gtk::TreeModel::iterator h = _session_tree_model->children ().begin ();
	     h != _session_tree_model->children ().end (); ++h) {
		for (Gtk::TreeModel::iterator el = h->children ().begin (); el != h->children ().end (); ++el) {
			// Only the ticks of elements count; the box of a kind is not looked at.
			if ((*el)[_columns.queued]) {
				boost::shared_ptr<SORREL::ElementImporter> e = (*el)[_columns.element];
				e->move ();
			}
		}
	}
	hide_all ();
	set_modal (false);
	_ok_button->set_sensitive (true);

	// Told after the dialog has been hidden and is no longer modal, so the warning stands alone.
	if (SORREL::ElementImportHandler::_errors) {
		SorrelMessageDialog msg (_ ("Some elements had errors in them. Please see the log for details"), false,
					 Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
		msg.run ();
	}
}

// Cancel only hides the window: the list and its ticks stay until the next load.
void
SessionImportDialog::end_dialog ()
{
	hide_all ();
	set_modal (false);
	_ok_button->set_sensitive (true);
}

std::pair<bool, std::string>
SessionImportDialog::open_rename_dialog (std::string text, std::string name)
{
	SorrelWidgets::Prompter prompter (true);
	prompter.set_name ("Prompter");
	prompter.add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	prompter.set_prompt (text);
	prompter.set_initial_text (name, true);
	// The first member tells the engine whether a name was given. Any other way out of the prompt
	// returns false with an empty name.
	if (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string result;
		prompter.get_result (result);
		return std::make_pair (true, result);
	}
	return std::make_pair (false, std::string ());
}

bool
SessionImportDialog::open_prompt_dialog (std::string text)
{
	SorrelMessageDialog msg (text, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_OK_CANCEL, true);
	// Closing the window counts as a no, since only the OK response gives true.
	return msg.run () == Gtk::RESPONSE_OK;
}
