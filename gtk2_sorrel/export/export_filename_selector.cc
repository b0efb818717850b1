/*
 * Edits one ExportFilename in place through a row of controls: name, label, revision, time span,
 * date and time, plus a target folder. set_state points the widget at a state's filename object,
 * fills the date and time lists and has load_state put the values on the controls. From then on
 * each control's change handler writes its value into that object and emits ProfileChanged. With
 * no filename set, the handlers do nothing. The example text is not worked out here; it is handed
 * in through set_example_filename.
 */
#include "export/export_filename_selector.h"

#include <filesystem>

#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/open_uri.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"

using namespace SORREL;

namespace {

bool
is_folder (std::string const& path)
{
	// The error_code overload reports failure as false instead of throwing, so a missing or
	// unreadable path simply counts as not a folder.
	std::error_code ec;
	return !path.empty () && std::filesystem::is_directory (path, ec);
}

} // namespace

ExportFilenameSelector::ExportFilenameSelector ()
	: Gtk::VBox (false, 0)
	, caption_size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL))
	, components_heading (_ ("Build filename(s) from these components:"))
	, label_caption (_ ("Label:"))
	, timespan_check (_ ("Timespan Name"))
	, revision_check (_ ("Revision:"))
	, folder_caption (_ ("Folder:"))
	, browse_folder_button (_ ("Browse"))
	, open_folder_button (_ ("Open Folder"))
{
	pack_start (folder_box, false, false, 12);
	pack_start (components_heading, false, false, 6);
	pack_start (components_box, false, false, 0);
	pack_start (example_label, false, false, 12);
	components_heading.set_use_markup (true);

	folder_box.pack_start (folder_caption, false, false, 3);
	folder_box.pack_start (folder_field, true, true, 3);
	folder_box.pack_start (browse_folder_button, false, false, 3);
	folder_box.pack_start (open_folder_button, false, false, 3);

	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { &name_combo, &label_caption, &label_field, &revision_check,
						   &revision_spin, &timespan_check, &date_combo, &time_combo }) {
		components_box.pack_start (*w, false, false, 3);
	}
	for (Gtk::Label* l : { &components_heading, &label_caption, &folder_caption, &example_label }) {
		l->set_alignment (0, 0.5);
	}
	caption_size_group->add_widget (label_caption);
	caption_size_group->add_widget (folder_caption);
	label_field.set_activates_default (true);
	folder_field.set_activates_default (true);

	// The row order is a contract: load_state selects rows 0, 1 and 2 by number and
	// change_session_selection decodes the same numbers.
	name_combo.append_text (_ ("No Name"));
	name_combo.append_text (_ ("Session Name"));
	name_combo.append_text (_ ("Snapshot Name"));
	name_combo.set_active (0);

	// Revisions run from 1 to 1000, in steps of 1 or pages of 10, with no decimals.
	revision_spin.configure (*manage (new Gtk::Adjustment (1, 1, 1000, 1, 10, 0)), 0, 0);
	// Matches the unticked revision box; change_revision_selection keeps the two in step
	// afterwards.
	revision_spin.set_sensitive (false);

	date_store = Gtk::ListStore::create (date_format_cols);
	date_combo.set_model (date_store);
	date_combo.pack_start (date_format_cols.label, true);
	time_store = Gtk::ListStore::create (time_format_cols);
	time_combo.set_model (time_store);
	time_combo.pack_start (time_format_cols.label, true);

	date_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_date_format));
	time_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_time_format));
	label_field.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::update_label));
	folder_field.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::update_folder));
	/* before the entry's own activation, which activates the default */
	folder_field.signal_activate ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::check_folder), false);
	name_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::change_session_selection));
	timespan_check.signal_toggled ().connect (
		sigc::mem_fun (*this, &ExportFilenameSelector::change_timespan_selection));
	revision_check.signal_toggled ().connect (
		sigc::mem_fun (*this, &ExportFilenameSelector::change_revision_selection));
	revision_spin.signal_value_changed ().connect (
		sigc::mem_fun (*this, &ExportFilenameSelector::change_revision_value));
	browse_folder_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &ExportFilenameSelector::open_browse_dialog));
	open_folder_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::open_folder));
}

ExportFilenameSelector::~ExportFilenameSelector () {}

void
ExportFilenameSelector::set_state (ExportProfileManager::FilenameStatePtr state, Session* s)
{
	SessionHandlePtr::set_session (s);
	// The pointer is shared, not the contents copied, so edits land in the state's own filename. A
	// null state leaves the pointer empty, which turns load_state and the change handlers into
	// no-ops.
	filename = state ? state->filename : ExportFilenamePtr ();

	date_store->clear ();
	// Relies on the enum values being contiguous from D_None to D_BEShortY, both included; a
	// format added after the last one would not be listed.
	for (int d = ExportFilename::D_None; d <= ExportFilename::D_BEShortY; ++d) {
		Gtk::TreeModel::Row r = *date_store->append ();
		r[date_format_cols.format] = (ExportFilename::DateFormat) d;
		r[date_format_cols.label] =
			_ (ExportFilename::get_date_format_str ((ExportFilename::DateFormat) d).c_str ());
	}
	time_store->clear ();
	for (int t = ExportFilename::T_None; t <= ExportFilename::T_Delim; ++t) {
		Gtk::TreeModel::Row r = *time_store->append ();
		r[time_format_cols.format] = (ExportFilename::TimeFormat) t;
		r[time_format_cols.label] =
			_ (ExportFilename::get_time_format_str ((ExportFilename::TimeFormat) t).c_str ());
	}
	// Must come after both lists are filled, since load_state picks the date and time by searching
	// their rows.
	load_state ();
}

// Setting a control fires its change handler when the value really changes, so loading writes
// values back into the filename and can emit ProfileChanged several times. Listeners must cope
// with being called while the controls are only partly loaded.
void
ExportFilenameSelector::load_state ()
{
	if (!filename) {
		return;
	}
	// An excluded label shows as empty text, the counterpart of update_label, which takes empty
	// text to mean no label.
	label_field.set_text (filename->include_label ? filename->get_label () : std::string ());
	// The snapshot flag counts only together with the session flag: both set gives row 2, session
	// alone row 1, and snapshot alone row 0.
	name_combo.set_active (!filename->with_session_name ? 0 : filename->with_snapshot_name ? 2 : 1);
	timespan_check.set_active (filename->with_timespan_name);
	revision_check.set_active (filename->with_revision);
	revision_spin.set_value (filename->revision);
	folder_field.set_text (filename->get_folder ());
	for (Gtk::TreeModel::iterator i = date_store->children ().begin (); i != date_store->children ().end (); ++i) {
		if ((*i)[date_format_cols.format] == filename->date_format) {
			date_combo.set_active (i);
		}
	}
	for (Gtk::TreeModel::iterator i = time_store->children ().begin (); i != time_store->children ().end (); ++i) {
		if ((*i)[time_format_cols.format] == filename->time_format) {
			time_combo.set_active (i);
		}
	}
}

void
ExportFilenameSelector::update_label ()
{
	if (!filename) {
		return;
	}
	filename->set_label (label_field.get_text ());
	filename->include_label = !label_field.get_text ().empty ();
	ProfileChanged ();
}

// Runs on each edit of the text, so a half-typed path is stored as it stands; check_folder tests
// it only when Enter is pressed.
void
ExportFilenameSelector::update_folder ()
{
	if (!filename) {
		return;
	}
	filename->set_folder (folder_field.get_text ());
	ProfileChanged ();
}

void
ExportFilenameSelector::change_session_selection ()
{
	if (!filename) {
		return;
	}
	const int row = name_combo.get_active_row_number ();
	// Row 2 sets both flags, because load_state looks at the snapshot flag only when the session
	// flag is set. No selection, row -1, clears both.
	filename->with_session_name = row == 1 || row == 2;
	filename->with_snapshot_name = row == 2;
	ProfileChanged ();
}

void
ExportFilenameSelector::change_timespan_selection ()
{
	// While the box is mixed, a click flips only its tick. The flag stays forced on, and
	// update_timespan_sensitivity reads the tick when the mixed state ends.
	if (!filename || timespan_check.get_inconsistent ()) {
		return;
	}
	filename->with_timespan_name = timespan_check.get_active ();
	ProfileChanged ();
}

void
ExportFilenameSelector::change_revision_selection ()
{
	if (!filename) {
		return;
	}
	filename->with_revision = revision_check.get_active ();
	revision_spin.set_sensitive (revision_check.get_active ());
	ProfileChanged ();
}

void
ExportFilenameSelector::change_revision_value ()
{
	if (!filename) {
		return;
	}
	filename->revision = (uint32_t) revision_spin.get_value_as_int ();
	ProfileChanged ();
}

void
ExportFilenameSelector::change_date_format ()
{
	Gtk::TreeModel::iterator i = date_combo.get_active ();
	// There is no active row after set_state clears the list, and reading a column through that
	// iterator would be invalid.
	if (!filename || !i) {
		return;
	}
	filename->set_date_format ((*i)[date_format_cols.format]);
	ProfileChanged ();
}

void
ExportFilenameSelector::change_time_format ()
{
	Gtk::TreeModel::iterator i = time_combo.get_active ();
	if (!filename || !i) {
		return;
	}
	filename->set_time_format ((*i)[time_format_cols.format]);
	ProfileChanged ();
}

// The change handlers do not refresh the mixed state themselves, so this has to be called again
// after a component changes, even if the requirement is the same.
void
ExportFilenameSelector::require_timespan (bool required)
{
	timespan_required = required;
	update_timespan_sensitivity ();
}

/* Without another component the span's name is forced into the name: the
 * box shows that as mixed and keeps the user's own choice for later. */
void
ExportFilenameSelector::update_timespan_sensitivity ()
{
	if (!filename) {
		return;
	}
	// When the time span is required, the other components do not matter. Otherwise any one of
	// them is enough, including the channel configuration name, which has no control here.
	const bool other = !timespan_required &&
			   (filename->include_label || filename->with_session_name || filename->with_revision ||
			    filename->with_channel_config_name || filename->date_format != ExportFilename::D_None ||
			    filename->time_format != ExportFilename::T_None);
	if (other) {
		// Acting only on a change of state makes repeated calls harmless. For example, with the
		// box unticked, a requirement sets the flag to true but leaves the tick off; once it is
		// lifted and a label exists, the flag goes back to false from that tick. No ProfileChanged
		// is emitted for either step.
		if (timespan_check.get_inconsistent ()) {
			filename->with_timespan_name = timespan_check.get_active ();
			timespan_check.set_inconsistent (false);
		}
	} else if (!timespan_check.get_inconsistent ()) {
		timespan_check.set_inconsistent (true);
		filename->with_timespan_name = true;
	}
}

void
ExportFilenameSelector::not_a_folder (std::string const& path)
{
	SorrelMessageDialog msg (string_compose (_ ("%1: this is only the directory/folder name, not the filename.\n"
						    "The filename will be chosen from the information just above the "
						    "folder selector."),
						 path),
				 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
	msg.run ();
}

void
ExportFilenameSelector::check_folder ()
{
	if (!filename) {
		return;
	}
	const std::string typed = folder_field.get_text ();
	if (is_folder (typed)) {
		return;
	}
	not_a_folder (typed);
	// Drops the last path element, taking it for a file name: /tmp/out/mix.wav becomes /tmp/out. A
	// bare name without a slash becomes a single dot, the current directory.
	folder_field.set_text (Glib::path_get_dirname (typed));
	filename->set_folder (folder_field.get_text ());
	ProfileChanged ();
}

void
ExportFilenameSelector::open_browse_dialog ()
{
	Gtk::FileChooserDialog chooser (_ ("Choose export folder"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	Guikit::add_volume_shortcuts (chooser);
	chooser.set_filename (folder_field.get_text ());
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	// A choice that is not a folder brings up the message and then the same dialog again, until a
	// folder is chosen or the dialog is dismissed.
	while (chooser.run () == Gtk::RESPONSE_OK) {
		const std::string chosen = chooser.get_filename ();
		if (is_folder (chosen)) {
			// Storing the path is left to update_folder, which the text change triggers.
			folder_field.set_text (chosen);
			break;
		}
		not_a_folder (chosen);
	}
	// Reached after a cancel too, so this signal does not prove that the folder changed.
	ProfileChanged ();
}

void
ExportFilenameSelector::open_folder ()
{
	// Uses the text in the field rather than the stored folder, so it works without a filename
	// set.
	const std::string dir = folder_field.get_text ();
	if (is_folder (dir)) {
		Kiln::open_folder (dir);
		return;
	}
	SorrelMessageDialog msg (string_compose (_ ("%1: this is not a valid directory/folder."), dir), false,
				 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
	msg.run ();
}

void
ExportFilenameSelector::set_example_filename (std::string const& name)
{
	if (name.empty ()) {
		example_label.set_markup (
			_ ("<small><i>Sorry, no example filename can be shown at the moment</i></small>"));
	} else {
		// The name is user text inside markup; unescaped, an ampersand or angle bracket in it
		// would make the markup invalid and the label would not show it.
		example_label.set_markup (string_compose (_ ("<i>Current (approximate) filename</i>: \"%1\""),
							  Glib::Markup::escape_text (name)));
	}
}
