/*
 * Lists the user's session and track templates on two pages and changes them on disk.
 * TemplateManager is the common page: the tree view's cursor sets _current_selection, and the
 * description editor and most buttons act on that row. What differs by kind goes through virtual
 * methods, such as where a template lives and how it is renamed. A session template is a folder
 * with a file of the same name in it; a track template is a file with an optional state folder
 * beside it. As templates refer to plug-in state by path, renaming, exporting and importing also
 * rewrite those paths, through adjust_plugin_paths ().
 */
#include "session_dialogs/template_dialog.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stock.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/file_archive.h>
#include <kiln/file_utils.h>
#include <kiln/search_path.h>
#include <kiln/xml++.h>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/sorrel.h"

#include "config/i18n.h"

#include <gdk/gdkkeysyms.h>

using namespace Kiln;

namespace {

// Takes the place of the real templates folder in the plug-in paths of an exported archive, so
// that they do not depend on the exporting user's folders.
const std::string template_dir_placeholder = "$TEMPLATEDIR";

// The cast comes before the division: in integers, 3 of 12 would give 0 instead of 0.25. With a
// total of 0 nothing is reported, as there is no share to compute.
void
_set_progress (SORREL::Progress* p, size_t done, size_t total)
{
	if (total > 0) {
		p->set_progress ((float) done / (float) total);
	}
}

// Used by the export, which wants the whole content of the copied folder, plug-in state included,
// and not just the template files.
bool
accept_all_files (std::string const&, void*)
{
	return true;
}

// Reads errno, so it has to be called before another library call can overwrite it; the callers
// put it straight into the message about the call that failed.
std::string
system_error ()
{
	return g_strerror (errno);
}

/* what a file chooser of template archives shows */
void
add_archive_filter (Gtk::FileChooser& chooser)
{
	Gtk::FileFilter filter;
	filter.set_name (_ ("Template archives"));
	filter.add_pattern (string_compose ("*%1", SORREL::template_archive_suffix));
	chooser.add_filter (filter);
}

/* a relative name inside one of the two template folders, no ".." on its way */
bool
is_template_entry (std::string const& name, std::string const& session_dir, std::string const& route_dir)
{
	if (name.empty () || name[0] == '/') {
		return false;
	}
	std::vector<std::string> parts;
	size_t start = 0;
	// Walks the parts between the slashes. For "a/b" start is 0, then 2, then 4, which is past the
	// size of 3 and ends the loop. After a trailing slash start equals the size once, where substr
	// () still gives an empty part.
	while (start <= name.size ()) {
		size_t end = name.find ('/', start);
		if (end == std::string::npos) {
			end = name.size ();
		}
		const std::string part = name.substr (start, end - start);
		if (part == "..") {
			return false;
		}
		// Dropping these parts lets "./templates//Rock" be judged by "templates" and not by ".".
		if (!part.empty () && part != ".") {
			parts.push_back (part);
		}
		start = end + 1;
	}
	// Whole parts are compared, so "templates2/x" does not pass for "templates". The bare folder
	// name passes; a name of only dots and slashes leaves no parts and fails.
	return !parts.empty () && (parts[0] == session_dir || parts[0] == route_dir);
}

} // namespace

// 268435456 bytes, set as the limit for a single entry and not for the archive as a whole.
const int64_t TemplateManager::max_imported_file_size = (int64_t) 256 * 1024 * 1024;

/* ---- the dialog ---- */

TemplateDialog::TemplateDialog ()
	: SorrelDialog ("Manage Templates")
	, _session_page (Gtk::manage (new SessionTemplateManager))
	, _route_page (Gtk::manage (new RouteTemplateManager))
{
	Gtk::Notebook* nb = Gtk::manage (new Gtk::Notebook);
	nb->append_page (*_session_page, _ ("Session Templates"));
	nb->append_page (*_route_page, _ ("Track Templates"));

	get_vbox ()->pack_start (*nb, true, true);
	add_button (_ ("Done"), Gtk::RESPONSE_OK);
	// This also shows the progress bars that the pages' constructors had hidden. The init () calls
	// have to follow, because fill () hides the bars again.
	get_vbox ()->show_all ();

	// The lists are filled here and not in the base constructor, since fill () calls get_templates
	// (), which is still pure virtual while that constructor runs.
	_session_page->init ();
	_route_page->init ();

	// A page reloads itself after its own import, so each signal only has to reload the other
	// page. The dialog is itself the list that holds these connections.
	_session_page->TemplatesImported.connect (
		*this, invalidator (*this), [this] () { _route_page->init (); }, Guikit::UI::theGtkUI);
	_route_page->TemplatesImported.connect (
		*this, invalidator (*this), [this] () { _session_page->init (); }, Guikit::UI::theGtkUI);

	// Both pages are asked, whichever is in front; one without unsaved text returns at once.
	auto ask_both = [this] () {
		_session_page->handle_dirty_description ();
		_route_page->handle_dirty_description ();
	};
	signal_hide ().connect (ask_both);
	nb->signal_switch_page ().connect ([ask_both] (GtkNotebookPage*, guint) { ask_both (); });
}

/* ---- the page ---- */

TemplateManager::TemplateManager ()
	: Gtk::HBox (false, 6)
	, _save_desc (_ ("Save Description"))
	, _desc_dirty (false)
	, _remove_button (_ ("Remove"))
	, _rename_button (_ ("Rename"))
	, _export_all_templates_button (_ ("Export all"))
	, _import_template_set_button (_ ("Import"))
{
	_template_model = Gtk::ListStore::create (_template_columns);
	_treeview.set_model (_template_model);

	_validated_column.set_title (_ ("Template Name"));
	_validated_column.pack_start (_validating_cellrenderer, true);
	_validated_column.set_cell_data_func (_validating_cellrenderer,
					      sigc::mem_fun (*this, &TemplateManager::render_template_names));
	_treeview.append_column (_validated_column);
	_validating_cellrenderer.property_editable () = true;
	_validating_cellrenderer.signal_edited ().connect (sigc::mem_fun (*this, &TemplateManager::validate_edit));
	// The connection is kept so that start_edit () can block it.
	_cursor_changed_connection = _treeview.signal_cursor_changed ().connect (
		sigc::mem_fun (*this, &TemplateManager::row_selection_changed));
	/* after the view's own keys: F2 and Delete are not among them */
	_treeview.signal_key_press_event ().connect (sigc::mem_fun (*this, &TemplateManager::key_event), true);

	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	sw->add (_treeview);
	sw->set_size_request (300, 200);

	Gtk::VBox* vb_btns = Gtk::manage (new Gtk::VBox (false, 4));
	vb_btns->pack_start (_rename_button, false, false);
	vb_btns->pack_start (_remove_button, false, false);
	vb_btns->pack_start (_save_desc, false, false);
	vb_btns->pack_start (*Gtk::manage (new Gtk::VSeparator), true, true);
	vb_btns->pack_start (_export_all_templates_button, false, false);
	vb_btns->pack_start (_import_template_set_button, false, false);

	// delete_selected_template () is virtual: the call made on a click reaches the derived page's
	// version, although it is connected in the base constructor.
	_rename_button.signal_clicked ().connect (sigc::mem_fun (*this, &TemplateManager::start_edit));
	_remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &TemplateManager::delete_selected_template));
	_save_desc.signal_clicked ().connect (sigc::mem_fun (*this, &TemplateManager::save_template_desc));
	_export_all_templates_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &TemplateManager::export_all_templates));
	_import_template_set_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &TemplateManager::import_template_set));

	// Rename and Remove wait for a selected row, Export for a list with entries, Save Description
	// for a changed text. Import needs none of these.
	_rename_button.set_sensitive (false);
	_remove_button.set_sensitive (false);
	_export_all_templates_button.set_sensitive (false);
	_save_desc.set_sensitive (false);
	_import_template_set_button.set_sensitive (true);

	_description_editor.set_wrap_mode (Gtk::WRAP_WORD);
	_description_editor.set_size_request (300, 400);
	_description_editor.set_border_width (6);
	// The buffer sends this for set_text () as well as for typing, so loading a description also
	// marks it dirty.
	_description_editor.get_buffer ()->signal_changed ().connect (
		sigc::mem_fun (*this, &TemplateManager::set_desc_dirty));

	Gtk::Frame* desc_frame = Gtk::manage (new Gtk::Frame (_ ("Description")));
	desc_frame->add (_description_editor);

	Gtk::VBox* vb = Gtk::manage (new Gtk::VBox);
	vb->pack_start (*sw, true, true);
	vb->pack_start (_progress_bar, true, true);

	pack_start (*vb, true, true);
	pack_start (*desc_frame, true, true);
	pack_start (*vb_btns, true, true);

	show_all_children ();
	// Has to come after show_all_children (), which would show the bar again.
	_progress_bar.hide ();
}

// Does the work of init () for both pages, at opening and after an import. The editor stays locked
// until a row is chosen, since a text without a row has no file to go to.
void
TemplateManager::fill ()
{
	std::vector<SORREL::TemplateInfo> templates;
	get_templates (templates);
	setup_model (templates);
	_progress_bar.hide ();
	_description_editor.set_sensitive (false);
	_save_desc.set_sensitive (false);
}

void
TemplateManager::setup_model (std::vector<SORREL::TemplateInfo> const& templates)
{
	// Without this a reload would list the same templates twice.
	_template_model->clear ();
	for (SORREL::TemplateInfo const& t : templates) {
		Gtk::TreeModel::Row row = *_template_model->append ();
		row[_template_columns.name] = t.name;
		row[_template_columns.path] = t.path;
		row[_template_columns.description] = t.description;
	}
	_export_all_templates_button.set_sensitive (!templates.empty ());
}

// The model keeps names as std::string while the renderer's text is a Glib::ustring, so the cell
// is filled by this conversion.
void
TemplateManager::render_template_names (Gtk::CellRenderer*, Gtk::TreeModel::iterator const& it)
{
	if (it) {
		_validating_cellrenderer.property_text () = Glib::ustring ((std::string) (*it)[_template_columns.name]);
	}
}

void
TemplateManager::row_selection_changed ()
{
	// An unsaved text is dealt with while _current_selection is still the old row, because the
	// question and the saving take the name and the file from it.
	if (_current_selection) {
		handle_dirty_description ();
	} else {
		_description_editor.get_buffer ()->set_text ("");
	}

	_current_selection = _treeview.get_selection ()->get_selected ();
	if (_current_selection) {
		const std::string desc = (*_current_selection)[_template_columns.description];
		_description_editor.get_buffer ()->set_text (desc);
	}

	// The set_text () above has marked the description dirty though the user typed nothing, so the
	// flag and the button are reset after it and not before.
	_desc_dirty = false;
	_save_desc.set_sensitive (false);

	const bool selected = (bool) _current_selection;
	_description_editor.set_sensitive (selected);
	_rename_button.set_sensitive (selected);
	_remove_button.set_sensitive (selected);
}

// Opens the name cell of the cursor's row; the typed name arrives in validate_edit () through the
// renderer's signal. Without a cursor the path is empty and nothing happens.
void
TemplateManager::start_edit ()
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col;
	_treeview.get_cursor (path, col);
	if (path.empty ()) {
		return;
	}
	/* a row reached by the keyboard has no cursor column: the name is the one */
	if (!col) {
		col = &_validated_column;
	}
	/* the cursor is set again only to open the cell: no selection change */
	_cursor_changed_connection.block ();
	_treeview.set_cursor (path, *col, true);
	_cursor_changed_connection.unblock ();
}

bool
TemplateManager::key_event (GdkEventKey* ev)
{
	if (ev->keyval == GDK_F2) {
		start_edit ();
		return true;
	}
	// This does not look at whether the Remove button is sensitive, so delete_selected_template ()
	// has to check for a selection itself.
	if (ev->keyval == GDK_Delete) {
		delete_selected_template ();
		return true;
	}
	return false;
}

// Checks a typed name and hands it to rename_template (), which changes the row only after the new
// files are in place. A refused or failed rename therefore leaves the old name showing, as the
// cells are drawn from the model.
void
TemplateManager::validate_edit (Glib::ustring const& path_string, Glib::ustring const& new_name)
{
	Gtk::TreeModel::iterator it = _template_model->get_iter (path_string);
	if (!it) {
		return;
	}
	const Glib::ustring old_name = (std::string) (*it)[_template_columns.name];
	if (old_name == new_name) {
		return;
	}
	/* the name becomes a file and a folder beside the others: one that is
	 * empty, a folder reference or holds a separator would put the
	 * template elsewhere, or nowhere */
	if (new_name.empty () || new_name == "." || new_name == ".." || new_name.find ('/') != Glib::ustring::npos) {
		error << string_compose (
				 _ ("\"%1\" cannot name a template: a name may not be empty, \".\" or \"..\", nor "
				    "contain a '/' character"),
				 new_name)
		      << endmsg;
		return;
	}
	for (Gtk::TreeModel::Row const& r : _template_model->children ()) {
		if (Glib::ustring ((std::string) r[_template_columns.name]) == new_name) {
			error << string_compose (_ ("Template of name \"%1\" already exists"), new_name) << endmsg;
			return;
		}
	}
	rename_template (it, new_name);
}

void
TemplateManager::set_desc_dirty ()
{
	_desc_dirty = true;
	_save_desc.set_sensitive (true);
}

// Stores the editor's text in the selected template's file. The file is read afresh and only its
// description is exchanged, so the rest of the template is kept.
void
TemplateManager::save_template_desc ()
{
	if (!_current_selection) {
		return;
	}
	const std::string file = template_file (_current_selection);

	std::string desc = _description_editor.get_buffer ()->get_text ();
	// "two guitars \n\n" is stored as "two guitars", and a text of blanks only as an empty one.
	// The cast is needed for UTF-8: bytes above 127 can be negative as char, which isspace () must
	// not be given.
	while (!desc.empty () && isspace ((unsigned char) desc.back ())) {
		desc.pop_back ();
	}
	(*_current_selection)[_template_columns.description] = desc;

	XMLTree tree;
	if (!tree.read (file) || !tree.root ()) {
		error << string_compose (_ ("Could not parse template file \"%1\"."), file) << endmsg;
		return;
	}
	// Old nodes go first, so that saving twice leaves one description; an emptied text leaves
	// none.
	tree.root ()->remove_nodes_and_delete ("description");
	if (!desc.empty ()) {
		tree.root ()->add_child ("description")->add_child ("content")->add_content (desc);
	}
	// The dirty state is cleared only by a successful write, so after a failure the button can be
	// used again.
	if (tree.write ()) {
		_save_desc.set_sensitive (false);
		_desc_dirty = false;
	} else {
		error << string_compose ("Could not write to template file \"%1\".", file) << endmsg;
	}
}

void
TemplateManager::handle_dirty_description ()
{
	if (!_desc_dirty || !_current_selection) {
		return;
	}
	SorrelDialog d (_ ("Description not saved"), true);
	const std::string name = (*_current_selection)[_template_columns.name];
	Gtk::Label msg (
		string_compose (_ ("The description of template \"%1\" has been modified but has not been saved yet.\n"
				   "Do you want to save it?"),
				name));
	d.get_vbox ()->pack_start (msg);
	d.add_button (_ ("Save"), Gtk::RESPONSE_ACCEPT);
	d.add_button (_ ("Discard"), Gtk::RESPONSE_REJECT);
	d.set_default_response (Gtk::RESPONSE_REJECT);
	d.show_all ();

	// Any answer but Save, closing the window included, puts the row's stored text back into the
	// editor.
	if (d.run () == Gtk::RESPONSE_ACCEPT) {
		save_template_desc ();
	} else {
		const std::string desc = (*_current_selection)[_template_columns.description];
		_description_editor.get_buffer ()->set_text (desc);
	}
}

// Shows _current_action beside the share done, so that text has to be set before the archive work
// starts. A value of 1 or more means finished.
void
TemplateManager::update_progress_gui (float p)
{
	if (p >= 1.0f) {
		_progress_bar.hide ();
		return;
	}
	_progress_bar.show ();
	_progress_bar.set_text (_current_action);
	_progress_bar.set_fraction (p);
}

/* ---- plug-in state paths ---- */

bool
TemplateManager::adjust_plugin_paths (XMLNode* node, std::string const& old_text, std::string const& new_text) const
{
	// Replaces old_text at the end of each plug-in's template-dir by new_text and returns whether
	// at least one value changed. With "Lead" and "Solo", "/cfg/tracks/Lead" becomes
	// "/cfg/tracks/Solo". A rename passes bare names, export and import pass whole paths. Only
	// Processor nodes directly below the given node are looked at.
	bool adjusted = false;
	for (XMLNode* processor : node->children ("Processor")) {
		XMLNode* lv2 = processor->child ("lv2");
		if (!lv2) {
			continue;
		}
		XMLProperty* dir = lv2->property ("template-dir");
		if (!dir) {
			continue;
		}
		const std::string value = dir->value ();
		// Has to come before the comparison: sizes are unsigned, so for a shorter value the start
		// position would wrap to a huge number and compare () would throw.
		if (value.size () < old_text.size ()) {
			std::cerr << "Template name\"" << old_text << "\" longer than template-dir \"" << value
				  << "\", WTH?" << std::endl;
			continue;
		}
		if (value.compare (value.size () - old_text.size (), old_text.size (), old_text) == 0) {
			dir->set_value (value.substr (0, value.size () - old_text.size ()) + new_text);
			adjusted = true;
		} else {
			std::cerr << "Template name \"" << old_text << "\" no suffix of template-dir \"" << value
				  << "\"" << std::endl;
		}
	}
	return adjusted;
}

/* ---- archives ---- */

void
TemplateManager::rewrite_template_files (std::string const& dir, std::string const& from_prefix,
					 std::string const& to_prefix) const
{
	// Exchanges the folder in the plug-in paths of the template files found under dir. This relies
	// on a state path ending in the template's own name: for "Lead.template" the export turns
	// "/cfg/tracks/Lead" into "$TEMPLATEDIR/Lead", and the import does the reverse.
	std::vector<std::string> files;
	find_files_matching_regex (files, Searchpath (dir), "\\.template$", true);
	for (std::string const& f : files) {
		const std::string name = basename_nosuffix (f);
		XMLTree tree;
		// A file that cannot be parsed is passed over, so it does not stop the others.
		if (!tree.read (f) || !tree.root ()) {
			continue;
		}
		if (adjust_xml_tree (tree, Glib::build_filename (from_prefix, name),
				     Glib::build_filename (to_prefix, name))) {
			tree.write (f);
		}
	}
}

void
TemplateManager::export_all_templates ()
{
	Gtk::FileChooserDialog chooser (_ ("Save Exported Template Archive"), Gtk::FILE_CHOOSER_ACTION_SAVE);
	Guikit::add_volume_shortcuts (chooser);
	chooser.set_current_name ("templates");
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	add_archive_filter (chooser);

	if (chooser.run () != Gtk::RESPONSE_OK || chooser.get_filename ().empty ()) {
		return;
	}
	// The suffix is added to what the chooser returned, so the check for an existing file has to
	// be made here, on the full name.
	const std::string filename = chooser.get_filename () + SORREL::template_archive_suffix;

	if (Glib::file_test (filename, Glib::FILE_TEST_EXISTS)) {
		SorrelDialog d (_ ("File exists"), true);
		Gtk::Label msg (string_compose (_ ("The file %1 already exists."), filename));
		d.get_vbox ()->pack_start (msg);
		d.add_button (_ ("Overwrite"), Gtk::RESPONSE_ACCEPT);
		d.add_button (_ ("Cancel"), Gtk::RESPONSE_REJECT);
		d.set_default_response (Gtk::RESPONSE_REJECT);
		d.show_all ();
		if (d.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
	}
	export_templates_to (filename);
}

bool
TemplateManager::export_templates_to (std::string const& filename)
{
	std::string tmpdir = Glib::build_filename (Glib::get_tmp_dir (), "sorrel-templates-XXXXXX");
	// g_mkdtemp () writes the real name over the X's in the string's own buffer, so tmpdir names
	// the new folder afterwards.
	if (!g_mkdtemp (&tmpdir[0])) {
		error << string_compose (_ ("Could not make tmpdir: %1"), system_error ()) << endmsg;
		return false;
	}

	// The rewriting is done on a copy, so the installed templates keep their real paths. The copy
	// keeps the folder's own name, which becomes the first part of the archived names and is what
	// the import checks for.
	const std::string dir = templates_dir ();
	const std::string copy = Glib::build_filename (tmpdir, Glib::path_get_basename (dir));
	copy_recurse (dir, copy);

	// The copied files still hold paths into dir, so dir and not copy is the text to look for.
	rewrite_template_files (copy, dir, template_dir_placeholder);

	std::vector<std::string> files;
	find_files_matching_filter (files, Searchpath (tmpdir), accept_all_files, 0, true, true, true);
	std::map<std::string, std::string> filemap;
	for (std::string const& f : files) {
		// Maps a file to its name in the archive by cutting off tmpdir and the slash:
		// "/tmp/sorrel-templates-ab12cd/tracks/Lead.template" is stored as "tracks/Lead.template".
		filemap[f] = f.substr (tmpdir.size () + 1);
	}

	_current_action = _ ("Exporting templates");
	FileArchive archive (filename);
	ScopedConnectionList progress_connection;
	archive.progress.connect_same_thread (
		progress_connection, [this] (size_t done, size_t total) { _set_progress (this, done, total); });
	const bool ok = archive.create (filemap, FileArchive::CompressGood) == 0;
	// Done before the result is looked at, so the copy is removed after a failed export too.
	remove_directory (tmpdir);
	if (!ok) {
		error << string_compose (_ ("Could not export templates to \"%1\": %2"), filename, archive.error ())
		      << endmsg;
	}
	return ok;
}

void
TemplateManager::import_template_set ()
{
	Gtk::FileChooserDialog chooser (_ ("Import template archives"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	add_archive_filter (chooser);

	if (chooser.run () != Gtk::RESPONSE_OK || chooser.get_filename ().empty ()) {
		return;
	}
	import_templates_from (chooser.get_filename ());
}

bool
TemplateManager::import_templates_from (std::string const& filename)
{
	// The archive is unpacked into this folder, so comparing entries with just the last part of
	// each template folder's path relies on both folders lying directly in it.
	const std::string config = SORREL::user_config_directory ();
	FileArchive archive (filename);

	/* an archive of templates writes into the template folders only, never
	 * over the rest of the user's configuration; a damaged one is left to
	 * the unpacking, which refuses it before writing anything */
	const std::string session_dir = Glib::path_get_basename (SORREL::user_template_directory ());
	const std::string route_dir = Glib::path_get_basename (SORREL::user_route_template_directory ());
	std::string refused;
	// All names are checked before anything is unpacked; a single foreign entry refuses the whole
	// archive.
	for (std::string const& e : archive.contents ()) {
		if (!is_template_entry (e, session_dir, route_dir)) {
			refused = string_compose (_ ("the entry \"%1\" is no template"), e);
			break;
		}
	}

	_current_action = _ ("Importing templates");
	if (refused.empty ()) {
		ScopedConnectionList progress_connection;
		archive.progress.connect_same_thread (
			progress_connection, [this] (size_t done, size_t total) { _set_progress (this, done, total); });
		archive.set_entry_size_limit (max_imported_file_size);
		if (archive.inflate (config) != 0) {
			refused = archive.error ();
		}
	}
	if (!refused.empty ()) {
		_progress_bar.hide ();
		error << string_compose (_ ("Could not import templates from \"%1\": %2"), filename, refused) << endmsg;
		return false;
	}

	const std::string dir = templates_dir ();
	rewrite_template_files (dir, template_dir_placeholder, dir);

	init ();
	TemplatesImported (); /* EMIT SIGNAL */
	return true;
}

/* ---- session templates ---- */

void
SessionTemplateManager::get_templates (std::vector<SORREL::TemplateInfo>& templates) const
{
	SORREL::find_session_templates (templates, true);
}

std::string
SessionTemplateManager::templates_dir () const
{
	return SORREL::user_template_directory ();
}

std::string
SessionTemplateManager::template_file (Gtk::TreeModel::const_iterator const& it) const
{
	// The path is the template's folder and the file in it repeats the name: "/cfg/templates/Rock"
	// and "Rock" give "/cfg/templates/Rock/Rock.template".
	const std::string path = (*it)[_template_columns.path];
	const std::string name = (*it)[_template_columns.name];
	return Glib::build_filename (path, name + SORREL::template_suffix);
}

bool
SessionTemplateManager::adjust_xml_tree (XMLTree& tree, std::string const& old_text, std::string const& new_text) const
{
	XMLNode* routes = tree.root ()->child ("Routes");
	if (!routes) {
		return false;
	}
	bool adjusted = false;
	// The loop goes on after a hit, because each route can have plug-ins with paths of their own.
	for (XMLNode* route : routes->children ("Route")) {
		if (adjust_plugin_paths (route, old_text, new_text)) {
			adjusted = true;
		}
	}
	return adjusted;
}

void
SessionTemplateManager::delete_selected_template ()
{
	if (!_current_selection) {
		return;
	}
	remove_directory ((*_current_selection)[_template_columns.path]);
	_template_model->erase (_current_selection);
	// With the selection cleared first, row_selection_changed () does not ask about a description
	// for the erased row.
	_current_selection = Gtk::TreeModel::iterator ();
	row_selection_changed ();
}

void
SessionTemplateManager::rename_template (Gtk::TreeModel::iterator& it, Glib::ustring const& new_name_u)
{
	const std::string old_path = (*it)[_template_columns.path];
	const std::string old_name = (*it)[_template_columns.name];
	const std::string new_name = new_name_u;
	if (old_name == new_name) {
		return;
	}

	// The file is written under its new name into the old folder, then the folder is renamed, and
	// the old file is deleted last. A failure before the folder has moved leaves the template
	// usable under its old name.
	const std::string old_file = Glib::build_filename (old_path, old_name + SORREL::template_suffix);
	XMLTree tree;
	if (!tree.read (old_file) || !tree.root ()) {
		error << string_compose (_ ("Could not parse template file \"%1\"."), old_file) << endmsg;
		return;
	}
	if (XMLNode* routes = tree.root ()->child ("Routes")) {
		for (XMLNode* route : routes->children ("Route")) {
			adjust_plugin_paths (route, old_name, new_name);
		}
	}

	const std::string new_file = Glib::build_filename (old_path, new_name + SORREL::template_suffix);
	if (!tree.write (new_file)) {
		error << string_compose (_ ("Could not write to new template file \"%1\"."), new_file) << endmsg;
		return;
	}

	const std::string new_path = Glib::build_filename (SORREL::user_template_directory (), new_name);
	if (g_rename (old_path.c_str (), new_path.c_str ()) != 0) {
		error << string_compose (_ ("Could not rename template directory from \"%1\" to \"%2\": %3"), old_path,
					 new_path, system_error ())
		      << endmsg;
		::g_unlink (new_file.c_str ());
		return;
	}

	// The old file has moved along with its folder, so its path is built anew. If it cannot be
	// deleted this is only reported: the template already stands under its new name, and the row
	// follows.
	const std::string old_file_moved = Glib::build_filename (new_path, old_name + SORREL::template_suffix);
	if (g_unlink (old_file_moved.c_str ()) != 0) {
		error << string_compose ("Could not delete old template file \"%1\": %2", old_file_moved,
					 system_error ())
		      << endmsg;
	}

	(*it)[_template_columns.name] = new_name;
	(*it)[_template_columns.path] = new_path;
}

/* ---- track templates ---- */

void
RouteTemplateManager::get_templates (std::vector<SORREL::TemplateInfo>& templates) const
{
	SORREL::find_route_templates (templates);
}

std::string
RouteTemplateManager::templates_dir () const
{
	return SORREL::user_route_template_directory ();
}

std::string
RouteTemplateManager::template_file (Gtk::TreeModel::const_iterator const& it) const
{
	// For a track template the path is the file itself, not a folder.
	return (*it)[_template_columns.path];
}

bool
RouteTemplateManager::adjust_xml_tree (XMLTree& tree, std::string const& old_text, std::string const& new_text) const
{
	// The root is the route itself, so the Processor nodes lie directly below it.
	return adjust_plugin_paths (tree.root (), old_text, new_text);
}

void
RouteTemplateManager::delete_selected_template ()
{
	if (!_current_selection) {
		return;
	}
	const std::string file = (*_current_selection)[_template_columns.path];
	const std::string name = (*_current_selection)[_template_columns.name];
	// The file goes first: if that fails, the state folder and the row are both kept.
	if (g_unlink (file.c_str ()) != 0) {
		error << string_compose (_ ("Could not delete template file \"%1\": %2"), file, system_error ())
		      << endmsg;
		return;
	}
	remove_directory (Glib::build_filename (SORREL::user_route_template_directory (), name));
	_template_model->erase (_current_selection);
	_current_selection = Gtk::TreeModel::iterator ();
	row_selection_changed ();
}

void
RouteTemplateManager::rename_template (Gtk::TreeModel::iterator& it, Glib::ustring const& new_name_u)
{
	const std::string old_name = (*it)[_template_columns.name];
	const std::string old_file = (*it)[_template_columns.path];
	const std::string new_name = new_name_u;
	const std::string dir = SORREL::user_route_template_directory ();
	const std::string new_file = Glib::build_filename (dir, new_name + SORREL::template_suffix);
	if (Glib::ustring (old_name) == new_name_u) {
		return;
	}

	XMLTree tree;
	if (!tree.read (old_file) || !tree.root ()) {
		error << string_compose (_ ("Could not parse template file \"%1\"."), old_file) << endmsg;
		return;
	}
	XMLNode* root = tree.root ();
	// The name is stored in the root and in its first child that is not plain text; later children
	// keep theirs.
	root->set_property ("name", new_name);
	if (!root->children ().empty ()) {
		for (XMLNode* c : root->children ()) {
			if (!c->is_content ()) {
				c->set_property ("name", new_name);
				break;
			}
		}
	}

	const bool adjusted = adjust_plugin_paths (root, old_name, new_name);
	const std::string old_state = Glib::build_filename (dir, old_name);
	const std::string new_state = Glib::build_filename (dir, new_name);
	// The state folder is moved only if a plug-in path referred to it, and before the new file is
	// written, since that file names the new place. If the move fails, the old file and the row
	// still hold.
	if (adjusted && Glib::file_test (old_state, Glib::FILE_TEST_EXISTS)) {
		if (g_rename (old_state.c_str (), new_state.c_str ()) != 0) {
			error << string_compose (_ ("Could not rename state dir \"%1\" to \"%2\": %3"), old_state,
						 new_state, system_error ())
			      << endmsg;
			return;
		}
	}

	if (tree.write (new_file)) {
		// The old file is removed only once the new one is written, so a failure in between does
		// not lose the template.
		if (g_unlink (old_file.c_str ()) != 0) {
			error << string_compose (_ ("Could not remove old template file \"%1\": %2"), old_file,
						 system_error ())
			      << endmsg;
		}
		(*it)[_template_columns.name] = new_name;
		(*it)[_template_columns.path] = new_file;
	} else {
		error << string_compose (_ ("Could not write new template file \"%1\"."), new_file) << endmsg;
		// The old file stays in use and its paths name the old state folder, so the folder gets
		// its old name back.
		if (adjusted) {
			g_rename (new_state.c_str (), old_state.c_str ());
		}
	}
}
