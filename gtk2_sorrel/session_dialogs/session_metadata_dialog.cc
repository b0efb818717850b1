/*
 * Builds two modal dialogs from one template: init_data makes a set of fields per page, hands each
 * set the session and adds its widget to the notebook. Editable sets load the current metadata
 * into edit widgets and write every field back; importable sets show current and imported values
 * side by side and write back only ticked rows. Both work on the one SessionMetadata object that
 * session_metadata returns. A session must be set first, init_data must fill data_list before the
 * importer's init_gui reads it, and the destructors must empty the notebook before the sets go.
 */
#include "session_dialogs/session_metadata_dialog.h"

#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/sgettext.h>
#include <kiln/xml++.h>

#include "guikit/utils.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

#include "config/i18n.h"

using namespace Kiln;

namespace {

// Created on first use and kept in a static pointer, so it is shared by the whole process rather
// than tied to one session object. Whatever a dialog saves is what the next one loads.
SORREL::SessionMetadata&
session_metadata ()
{
	if (!SORREL::SessionMetadata::_metadata) {
		SORREL::SessionMetadata::_metadata = new SORREL::SessionMetadata;
	}
	return *SORREL::SessionMetadata::_metadata;
}

} // namespace

/* ---- pages ---- */

SessionMetadataSet::SessionMetadataSet (std::string const& name)
	: name (name)
{
}

// The order of the calls is the order of the rows. Fields must be added before set_session on an
// editable page, or load_extra_data on an importable one, since those walk the list to build the
// rows.
void
SessionMetadataSet::add_data_field (MetadataPtr field)
{
	list.push_back (field);
}

SessionMetadataSetEditable::SessionMetadataSetEditable (std::string const& name)
	: SessionMetadataSet (name)
	, vbox (false, 6)
	, table (1, 1, false)
{
	vbox.set_border_width (6);
	table.set_row_spacings (6);
	table.set_col_spacings (12);
	vbox.pack_start (table, false, false);
}

Gtk::Widget&
SessionMetadataSetEditable::get_tab_widget ()
{
	tab_widget.set_text (name);
	return tab_widget;
}

// The rows are built here and not in the constructor, because the field list is still empty then.
// init_data calls this once per set, after the fields are in. A null session is stored and nothing
// is built.
void
SessionMetadataSetEditable::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!s) {
		return;
	}
	SORREL::SessionMetadata& data = session_metadata ();
	// The table starts as 1 by 1 and grows to one row per field, with the name on the left and the
	// editor on the right; the 8 fields of the Track page give 8 by 2.
	table.resize (list.size (), 2);
	guint row = 0;
	for (MetadataPtr const& field : list) {
		field->load_data (data);
		table.attach (field->name_widget (), 0, 1, row, row + 1, Gtk::FILL, Gtk::EXPAND | Gtk::FILL);
		table.attach (field->edit_widget (), 1, 2, row, row + 1);
		++row;
	}
}

// Writes every field, changed or not.
void
SessionMetadataSetEditable::save_data ()
{
	SORREL::SessionMetadata& data = session_metadata ();
	for (MetadataPtr const& field : list) {
		field->save_data (data);
	}
}

SessionMetadataSetImportable::SessionMetadataSetImportable (std::string const& name)
	: SessionMetadataSet (name)
{
	tree = Gtk::ListStore::create (tree_cols);
	tree_view.set_model (tree);

	Gtk::TreeView::Column* viewcol;

	/* the import toggle */
	Gtk::CellRendererToggle* import_render = Gtk::manage (new Gtk::CellRendererToggle ());
	// A toggle renderer only reports the click and does not change the model, so selection_changed
	// has to flip the stored value itself.
	import_render->signal_toggled ().connect (
		sigc::mem_fun (*this, &SessionMetadataSetImportable::selection_changed));
	viewcol = Gtk::manage (new Gtk::TreeView::Column (_ ("Import"), *import_render));
	viewcol->add_attribute (import_render->property_active (), tree_cols.import);
	tree_view.append_column (*viewcol);

	tree_view.append_column (_ ("Field"), tree_cols.field);

	Gtk::CellRendererText* values_render = Gtk::manage (new Gtk::CellRendererText ());
	viewcol = Gtk::manage (new Gtk::TreeView::Column (_ ("Values (current value on top)"), *values_render));
	// Bound to the markup property, not to text, because load_extra_data fills this column with
	// span markup to tell the two values apart.
	viewcol->add_attribute (values_render->property_markup (), tree_cols.values);
	tree_view.append_column (*viewcol);

	select_all_check.signal_toggled ().connect (sigc::mem_fun (*this, &SessionMetadataSetImportable::select_all));
}

Gtk::Widget&
SessionMetadataSetImportable::get_tab_widget ()
{
	tab_widget.set_text (name);
	return tab_widget;
}

// Labelled with the page name, like the tab, because the importer shows these boxes in a row
// outside the notebook, where nothing else tells which page each belongs to.
Gtk::Widget&
SessionMetadataSetImportable::get_select_all_widget ()
{
	select_all_check.set_label (name);
	return select_all_check;
}

// Each field is loaded with the current value and then copied, and the copy is reloaded from the
// other session's data. The field supplies the upper value of the row and the copy the lower one.
// Needs the session set and the fields added, both of which init_data does.
void
SessionMetadataSetImportable::load_extra_data (SORREL::SessionMetadata const& data)
{
	if (!_session) {
		error << string_compose (_ ("programming error: %1"),
					 "no session set for SessionMetaDataSetImportable (in load_data)!")
		      << endmsg;
		return;
	}

	SORREL::SessionMetadata& current = session_metadata ();
	for (MetadataPtr const& field : list) {
		field->load_data (current);
		copies.push_back (field->copy ());
	}

	// Copies are matched to fields by position alone, so both lists must keep the same order.
	DataList::const_iterator c = copies.begin ();
	for (MetadataPtr const& field : list) {
		MetadataPtr copy = *c++;
		copy->load_data (data);
		Gtk::TreeModel::Row row = *(tree->append ());
		row[tree_cols.field] = copy->name ();
		// The values are free text going into markup, so they are escaped; a title such as "A & B"
		// would otherwise make the cell's markup invalid.
		row[tree_cols.values] =
			"<span weight=\"ultralight\" color=\"#777\">" + Glib::Markup::escape_text (field->value ()) +
			"</span>\n<span weight=\"bold\">" + Glib::Markup::escape_text (copy->value ()) + "</span>";
		// Rows start unticked, so pressing OK without choosing anything takes over no value.
		row[tree_cols.import] = false;
		// The row carries the copy, which holds the imported value, so save_data needs nothing but
		// the model.
		row[tree_cols.data] = copy;
	}
}

void
SessionMetadataSetImportable::save_data ()
{
	if (!_session) {
		error << string_compose (_ ("programming error: %1"),
					 "no session set for SessionMetaDataSetImportable (in import_data)!")
		      << endmsg;
		return;
	}
	SORREL::SessionMetadata& data = session_metadata ();
	for (Gtk::TreeModel::Row const& row : tree->children ()) {
		if (row[tree_cols.import]) {
			MetadataPtr field = row[tree_cols.data];
			field->save_data (data);
		}
	}
}

void
SessionMetadataSetImportable::select_all ()
{
	// The inconsistent state only affects how the box is drawn. It has to be cleared by hand,
	// while get_active still reports the state the click produced.
	select_all_check.set_inconsistent (false);
	const bool state = select_all_check.get_active ();
	// A Row is a handle into the store, so writing through this by-value loop variable still
	// changes the model.
	for (Gtk::TreeModel::Row row : tree->children ()) {
		row[tree_cols.import] = state;
	}
}

// Receives the row's path as a string from the toggle renderer. Any single toggle makes the page's
// box show a mixed state until it is next clicked.
void
SessionMetadataSetImportable::selection_changed (std::string const& path)
{
	select_all_check.set_inconsistent (true);
	Gtk::TreeModel::iterator it = tree->get_iter (path);
	if (it) {
		bool value = (*it)[tree_cols.import];
		(*it)[tree_cols.import] = !value;
	}
}

/* ---- the dialog frame ---- */

template <typename DataSet>
SessionMetadataDialog<DataSet>::SessionMetadataDialog (std::string const& name)
	: SorrelDialog (name, true)
{
	// The response codes end Gtk::Dialog::run, while the clicked handlers do the work. Closing the
	// window in another way runs neither handler, so nothing is saved.
	cancel_button_ = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	cancel_button_->signal_clicked ().connect (sigc::mem_fun (*this, &SessionMetadataDialog::end_dialog));
	save_button = add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	save_button->signal_clicked ().connect (sigc::mem_fun (*this, &SessionMetadataDialog::save_and_close));
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_data (bool skip_user)
{
	// Without a session no sets are created and the notebook stays empty.
	if (!_session) {
		error << string_compose (_ ("programming error: %1"),
					 "no session set for SessionMetaDataDialog (in init_data)!")
		      << endmsg;
		return;
	}
	// The importer passes true, so the User page is not offered for import.
	if (!skip_user) {
		init_user_data ();
	}
	init_track_data ();
	init_album_data ();
	init_people_data ();
	init_school_data ();
	init_description_data ();

	// Runs after the init functions because they fill data_list, and its order becomes the tab
	// order. For an editable set, set_session also loads the values and lays out the rows.
	for (DataSetPtr const& set : data_list) {
		set->set_session (_session);
		notebook.append_page (set->get_widget (), set->get_tab_widget ());
	}
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::load_extra_data (SORREL::SessionMetadata const& data)
{
	// Has an effect only on importable sets; the base class version does nothing.
	for (DataSetPtr const& set : data_list) {
		set->load_extra_data (data);
	}
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::save_data ()
{
	for (DataSetPtr const& set : data_list) {
		set->save_data ();
	}
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::save_and_close ()
{
	// Each set decides what is written: the editor's save all their fields, the importer's only
	// ticked rows. The session is marked dirty in either case, even if no value changed.
	save_data ();
	_session->set_dirty ();
	end_dialog ();
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::end_dialog ()
{
	// Only hides the window. The dialog and its sets live on until the owner destroys the object.
	hide_all ();
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::warn_user (std::string const& string)
{
	// The second argument turns markup off, so the message is shown literally. The call blocks
	// until the user dismisses it.
	Gtk::MessageDialog msg (string, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
	msg.run ();
}

template <typename DataSet>
typename SessionMetadataDialog<DataSet>::WidgetListPtr
SessionMetadataDialog<DataSet>::get_custom_widgets (WidgetFunc f)
{
	WidgetListPtr list (new WidgetList);
	for (DataSetPtr const& set : data_list) {
		// data_list holds base class pointers, but f is a member of DataSet. The cast succeeds
		// because every init function creates its set as a DataSet. The widgets returned belong to
		// the sets and must not outlive them.
		DataSet* dset = dynamic_cast<DataSet*> (set.get ());
		list->push_back (&((*dset).*f) ());
	}
	return list;
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::remove_pages ()
{
	while (notebook.get_n_pages () > 0) {
		// -1 names the last page, so the loop works from the back until none is left.
		notebook.remove_page (-1);
	}
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_user_data ()
{
	std::shared_ptr<DataSet> set (new DataSet (_ ("User")));
	data_list.push_back (set);
	typedef SORREL::SessionMetadata M;
	// A field is tied to its value by a getter and setter pair. To offer another value, add such a
	// pair to a page; loading, layout, import and saving all walk the list and need no change.
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::user_name, &M::set_user_name, _ ("Name"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::user_email, &M::set_user_email, _ ("Email"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::user_web, &M::set_user_web, _ ("Web"))));
	set->add_data_field (
		MetadataPtr (new TextMetadataField (&M::organization, &M::set_organization, _ ("Organization"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::country, &M::set_country, _ ("Country"))));
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_track_data ()
{
	std::shared_ptr<DataSet> set (new DataSet (_ ("Track")));
	data_list.push_back (set);
	typedef SORREL::SessionMetadata M;
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::title, &M::set_title, _ ("Title"))));
	set->add_data_field (
		MetadataPtr (new NumberMetadataField (&M::track_number, &M::set_track_number, _ ("Track Number"), 3)));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::subtitle, &M::set_subtitle, _ ("Subtitle"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::grouping, &M::set_grouping, _ ("Grouping"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::artist, &M::set_artist, _ ("Artist"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::genre, &M::set_genre, _ ("Genre"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::comment, &M::set_comment, _ ("Comment"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::copyright, &M::set_copyright, _ ("Copyright"))));
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_album_data ()
{
	std::shared_ptr<DataSet> set (new DataSet (_ ("Album")));
	data_list.push_back (set);
	typedef SORREL::SessionMetadata M;
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::album, &M::set_album, _ ("Album"))));
	set->add_data_field (MetadataPtr (new NumberMetadataField (&M::year, &M::set_year, _ ("Year"), 4)));
	set->add_data_field (
		MetadataPtr (new TextMetadataField (&M::album_artist, &M::set_album_artist, _ ("Album Artist"))));
	set->add_data_field (
		MetadataPtr (new NumberMetadataField (&M::total_tracks, &M::set_total_tracks, _ ("Total Tracks"), 3)));
	set->add_data_field (
		MetadataPtr (new TextMetadataField (&M::disc_subtitle, &M::set_disc_subtitle, _ ("Disc Subtitle"))));
	set->add_data_field (
		MetadataPtr (new NumberMetadataField (&M::disc_number, &M::set_disc_number, _ ("Disc Number"), 2)));
	set->add_data_field (
		MetadataPtr (new NumberMetadataField (&M::total_discs, &M::set_total_discs, _ ("Total Discs"), 2)));
	set->add_data_field (
		MetadataPtr (new TextMetadataField (&M::compilation, &M::set_compilation, _ ("Compilation"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::isrc, &M::set_isrc, _ ("ISRC"))));
	// Kept under its own type, unlike the other fields, because the status label and update_status
	// are needed after it has been added.
	std::shared_ptr<EAN13MetadataField> barcode (
		new EAN13MetadataField (&M::barcode, &M::set_barcode, _ ("EAN barcode")));
	set->add_data_field (barcode);
	Gtk::Box* box = dynamic_cast<Gtk::Box*> (&set->get_widget ());
	// True for the editor, whose page widget is a VBox. The importer's page is a TreeView, so the
	// cast gives null and no barcode status is shown there.
	if (box) {
		box->pack_end (*barcode->status_label, true, true);
		barcode->update_status ();
	}
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_people_data ()
{
	std::shared_ptr<DataSet> set (new DataSet (_ ("People")));
	data_list.push_back (set);
	typedef SORREL::SessionMetadata M;
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::lyricist, &M::set_lyricist, _ ("Lyricist"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::composer, &M::set_composer, _ ("Composer"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::conductor, &M::set_conductor, _ ("Conductor"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::remixer, &M::set_remixer, _ ("Remixer"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::arranger, &M::set_arranger, _ ("Arranger"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::engineer, &M::set_engineer, _ ("Engineer"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::producer, &M::set_producer, _ ("Producer"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::dj_mixer, &M::set_dj_mixer, _ ("DJ Mixer"))));
	// By the sgettext convention the part before the bar is context for translators, which sets
	// this "Mixer" apart from other uses of the word, and is not meant to be displayed.
	set->add_data_field (MetadataPtr (
		new TextMetadataField (&M::mixer, &M::set_mixer, Kiln::sgettext (GETTEXT_PACKAGE, "Metadata|Mixer"))));
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_school_data ()
{
	std::shared_ptr<DataSet> set (new DataSet (_ ("School")));
	data_list.push_back (set);
	typedef SORREL::SessionMetadata M;
	set->add_data_field (
		MetadataPtr (new TextMetadataField (&M::instructor, &M::set_instructor, _ ("Instructor"))));
	set->add_data_field (MetadataPtr (new TextMetadataField (&M::course, &M::set_course, _ ("Course"))));
}

template <typename DataSet>
void
SessionMetadataDialog<DataSet>::init_description_data ()
{
	std::shared_ptr<DataSet> set (new DataSet (_ ("Description")));
	data_list.push_back (set);
	typedef SORREL::SessionMetadata M;
	set->add_data_field (
		MetadataPtr (new LongTextMetadataField (&M::description, &M::set_description, _ ("Description"))));
}

// The template's members are defined in this .cc, so other units can link only against the
// instantiations listed here. A further kind of page needs its own line, placed after the
// definitions.
template class SessionMetadataDialog<SessionMetadataSetEditable>;
template class SessionMetadataDialog<SessionMetadataSetImportable>;

/* ---- the editor ---- */

SessionMetadataEditor::SessionMetadataEditor ()
	: SessionMetadataDialog<SessionMetadataSetEditable> (_ ("Edit Session Metadata"))
{
}

SessionMetadataEditor::~SessionMetadataEditor ()
{
	// The notebook is declared before data_list, so members would be destroyed sets first, with
	// their widgets still in the pages. This body runs before any base member goes.
	remove_pages ();
}

// Builds the pages anew, as build () does, so use one or the other on an object, once, with the
// session already set.
void
SessionMetadataEditor::run ()
{
	init_data (false);
	init_gui ();
	Gtk::Dialog::run ();
}

void
SessionMetadataEditor::init_gui ()
{
	get_vbox ()->pack_start (notebook);
	show_all ();
}

/* ---- the importer ---- */

SessionMetadataImporter::SessionMetadataImporter ()
	: SessionMetadataDialog<SessionMetadataSetImportable> (_ ("Import session metadata"))
{
}

SessionMetadataImporter::~SessionMetadataImporter ()
{
	remove_pages ();
}

// Checks the session before asking for a file, since prepare would otherwise have no pages to
// fill. A cancelled chooser or a failed prepare returns without showing the dialog.
void
SessionMetadataImporter::run ()
{
	if (!_session) {
		error << string_compose (_ ("programming error: %1"),
					 "no session set for SessionMetaDataImporter (in run)!")
		      << endmsg;
		return;
	}

	// The inner block destroys the chooser before the import dialog opens; only the file name is
	// carried out of it.
	std::string filename;
	{
		Gtk::FileChooserDialog chooser (_ ("Choose session to import metadata from"),
						Gtk::FILE_CHOOSER_ACTION_OPEN);
		Guikit::add_volume_shortcuts (chooser);
		chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		chooser.add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
		chooser.set_default_response (Gtk::RESPONSE_ACCEPT);

		Gtk::FileFilter session_filter;
		session_filter.add_pattern (string_compose ("*%1", SORREL::statefile_suffix));
		session_filter.set_name (string_compose (_ ("%1 sessions"), "MartenZeta"));
		chooser.add_filter (session_filter);
		chooser.set_filter (session_filter);

		const int response = chooser.run ();
		chooser.hide ();
		if (response != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		filename = chooser.get_filename ();
	}
	if (filename.empty () || !prepare (filename)) {
		return;
	}
	Gtk::Dialog::run ();
	// Released only after the modal run, within which OK has already saved the ticked rows.
	_imported.reset ();
}

// Reads and checks the file before building anything, so a false return leaves the dialog without
// pages.
bool
SessionMetadataImporter::prepare (std::string const& filename)
{
	std::string path, name;
	bool is_new;
	if (SORREL::find_session (filename, path, name, is_new) != 0) {
		return false;
	}

	XMLTree session_tree;
	// The path is rebuilt from what find_session reports, not taken from the chosen name: folder
	// /a and name b give /a/b plus the state file suffix.
	session_tree.set_filename (Glib::build_filename (path, name + SORREL::statefile_suffix));
	if (!session_tree.read_internal (false) || !session_tree.root ()) {
		warn_user (_ ("This session file could not be read!"));
		return false;
	}
	XMLNode* node = session_tree.root ()->child ("Metadata");
	if (!node) {
		warn_user (_ ("The session file didn't contain metadata!\nMaybe this is an old session format?"));
		return false;
	}

	_imported.reset (new SORREL::SessionMetadata);
	_imported->set_state (*node, 3000);

	// The order matters: init_data creates the sets and gives them the session, load_extra_data
	// fills their rows, and init_gui then collects a check box from each set.
	init_data (true);
	load_extra_data (*_imported);
	init_gui ();
	return true;
}

void
SessionMetadataImporter::init_gui ()
{
	get_vbox ()->pack_start (selection_hbox);
	selection_label.set_text (_ ("Import all from:"));
	selection_hbox.pack_start (selection_label, false, false);

	// One "select all" box per page, in tab order. The boxes are members of the sets, so the list
	// only borrows them.
	WidgetListPtr list = get_custom_widgets (&SessionMetadataSetImportable::get_select_all_widget);
	for (Gtk::Widget* w : *list) {
		selection_hbox.pack_start (*w, false, false, 6);
	}

	get_vbox ()->pack_start (notebook);
	show_all ();
}
