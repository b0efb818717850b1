/*
 * Lays the archive form out as a table and keeps OK in step with it: editing the name or moving to
 * another folder runs the same check, which allows OK only for a non-empty name whose target file
 * does not exist yet. The setters and getters translate between the engine's enums and the combo
 * boxes, whose active text is the only place those choices are held. When progress reports start
 * to arrive, both buttons are disabled and the progress bar appears in the same window.
 */
#include "session_dialogs/session_archive_dialog.h"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "guikit/utils.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_state.h"
#include "sorrel/session_utils.h"

#include "config/i18n.h"

SessionArchiveDialog::SessionArchiveDialog ()
	: SorrelDialog (_ ("Zip/Archive Current Session"), false, false)
	, target_folder_selector (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, only_used_checkbox (_ ("Exclude unused audio sources"))
{
	Gtk::VBox* vbox = get_vbox ();
	vbox->set_spacing (6);

	// The active entry is appended to the typed name when the target path is checked, so one must
	// be selected from the start.
	format_selector.append_text (SORREL::session_archive_suffix);
	format_selector.set_active_text (SORREL::session_archive_suffix);

	// These translated texts double as keys: the encode setter selects by them and the getter
	// compares against them, so a changed text must change in all three places. The compression
	// texts below work the same way.
	encode_selector.append_text (_ ("None"));
	encode_selector.append_text (_ ("FLAC 16bit"));
	encode_selector.append_text (_ ("FLAC 24bit"));
	encode_selector.set_active_text (_ ("FLAC 16bit"));

	compression_selector.append_text (_ ("None"));
	compression_selector.append_text (_ ("Fast"));
	compression_selector.append_text (_ ("Good"));
	compression_selector.set_active_text (_ ("Good"));

	Gtk::Table* table = Gtk::manage (new Gtk::Table ());
	table->set_col_spacings (10);
	table->set_row_spacings (8);

	auto label = [] (const char* text) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	int row = 0;
	Gtk::HBox* name_row = Gtk::manage (new Gtk::HBox);
	name_row->set_spacing (6);
	name_row->pack_start (name_entry, true, true);
	name_row->pack_start (format_selector, false, false);
	table->attach (*label (_ ("Archive Name:")), 0, 1, row, row + 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (*name_row, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	++row;
	table->attach (*label (_ ("Target directory/folder:")), 0, 1, row, row + 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (target_folder_selector, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	++row;
	table->attach (*label (_ ("Audio Compression:")), 0, 1, row, row + 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (encode_selector, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	++row;
	table->attach (*label (_ ("Archive Compression:")), 0, 1, row, row + 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (compression_selector, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	++row;
	table->attach (only_used_checkbox, 0, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	++row;
	Gtk::Label* note = Gtk::manage (
		new Gtk::Label (_ ("Note: This archives only the current session state, snapshots are not included.")));
	note->set_alignment (0.0, 0.5);
	note->set_line_wrap (true);
	table->attach (*note, 0, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);

	vbox->pack_start (*table, false, false);
	vbox->pack_start (progress_bar, true, true, 12);
	vbox->show_all ();
	// Must follow show_all, which would otherwise bring the bar up before any progress is
	// reported.
	progress_bar.hide ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	Guikit::add_volume_shortcuts (target_folder_selector);
	target_folder_selector.set_current_folder (SORREL::Config->get_default_session_parent_dir ());

	name_entry.signal_changed ().connect (sigc::mem_fun (*this, &SessionArchiveDialog::name_entry_changed));
	target_folder_selector.signal_current_folder_changed ().connect (
		sigc::mem_fun (*this, &SessionArchiveDialog::name_entry_changed));
	target_folder_selector.signal_selection_changed ().connect (
		sigc::mem_fun (*this, &SessionArchiveDialog::name_entry_changed));
	// The name starts empty, so OK stays off until name_entry_changed finds a usable one.
	set_response_sensitive (Gtk::RESPONSE_OK, false);
}

void
SessionArchiveDialog::name_entry_changed ()
{
	if (name_entry.get_text ().empty ()) {
		set_response_sensitive (Gtk::RESPONSE_OK, false);
		return;
	}
	// For folder /tmp and name take1 this is /tmp/take1 plus the suffix. An existing file or
	// folder of that name keeps OK off, so nothing is overwritten by accepting the dialog.
	const std::string path =
		Glib::build_filename (target_folder (), name_entry.get_text () + format_selector.get_active_text ());
	set_response_sensitive (Gtk::RESPONSE_OK, !Glib::file_test (path, Glib::FILE_TEST_EXISTS));
}

std::string
SessionArchiveDialog::target_folder () const
{
	return target_folder_selector.get_filename ();
}

std::string
SessionArchiveDialog::name () const
{
	return name_entry.get_text ();
}

void
SessionArchiveDialog::set_name (std::string const& name)
{
	name_entry.set_text (name);
	// GTK emits no changed signal when the new text equals the old, so the check is also run
	// directly.
	name_entry_changed ();
}

void
SessionArchiveDialog::set_target_folder (std::string const& name)
{
	target_folder_selector.set_current_folder (name);
	// A name that is free in one folder may be taken in another.
	name_entry_changed ();
}

void
SessionArchiveDialog::set_encode_option (SORREL::SessionState::ArchiveEncode e)
{
	switch (e) {
	case SORREL::SessionState::FLAC_16BIT:
		encode_selector.set_active_text (_ ("FLAC 16bit"));
		break;
	case SORREL::SessionState::FLAC_24BIT:
		encode_selector.set_active_text (_ ("FLAC 24bit"));
		break;
	// Every value but the two FLAC ones shows as "None", which encode_option reads back as
	// NO_ENCODE.
	default:
		encode_selector.set_active_text (_ ("None"));
		break;
	}
}

SORREL::SessionState::ArchiveEncode
SessionArchiveDialog::encode_option () const
{
	const std::string t = encode_selector.get_active_text ();
	if (t == _ ("FLAC 16bit")) {
		return SORREL::SessionState::FLAC_16BIT;
	}
	if (t == _ ("FLAC 24bit")) {
		return SORREL::SessionState::FLAC_24BIT;
	}
	return SORREL::SessionState::NO_ENCODE;
}

void
SessionArchiveDialog::set_compression_level (Kiln::FileArchive::CompressionLevel l)
{
	switch (l) {
	case Kiln::FileArchive::CompressFast:
		compression_selector.set_active_text (_ ("Fast"));
		break;
	case Kiln::FileArchive::CompressGood:
		compression_selector.set_active_text (_ ("Good"));
		break;
	// There is no default case: a level outside these three leaves the current selection as it is.
	case Kiln::FileArchive::CompressNone:
		compression_selector.set_active_text (_ ("None"));
		break;
	}
}

Kiln::FileArchive::CompressionLevel
SessionArchiveDialog::compression_level () const
{
	const std::string t = compression_selector.get_active_text ();
	if (t == _ ("Fast")) {
		return Kiln::FileArchive::CompressFast;
	}
	if (t == _ ("None")) {
		return Kiln::FileArchive::CompressNone;
	}
	// "Good" and an empty selection both end here, in line with the constructor's preselected
	// entry.
	return Kiln::FileArchive::CompressGood;
}

void
SessionArchiveDialog::set_only_used_sources (bool yn)
{
	only_used_checkbox.set_active (yn);
}

bool
SessionArchiveDialog::only_used_sources () const
{
	return only_used_checkbox.get_active ();
}

void
SessionArchiveDialog::update_progress_gui (float p)
{
	set_response_sensitive (Gtk::RESPONSE_OK, false);
	set_response_sensitive (Gtk::RESPONSE_CANCEL, false);
	progress_bar.show ();
	// Values outside 0 to 1 select a caption and leave the fill alone: -1 shows "Archiving
	// Session", 2 shows "Encoding Audio". A value such as 0.25 fills a quarter of the bar and
	// keeps the last caption.
	if (p < 0) {
		progress_bar.set_text (_ ("Archiving Session"));
		return;
	}
	if (p > 1.0) {
		progress_bar.set_text (_ ("Encoding Audio"));
		return;
	}
	progress_bar.set_fraction (p);
}
