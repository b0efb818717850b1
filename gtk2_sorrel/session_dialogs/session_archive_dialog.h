/* SessionArchiveDialog: collects the archive's name, folder, audio
 * encoding, compression and whether unused sources stay out, then stays
 * open as the progress receiver while the engine archives.
 *
 * GUI thread only; built on the stack for one archiving.
 */
#pragma once

#include <string>

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/progressbar.h>

#include "kiln/file_archive.h"
#include "sorrel/session_state.h"

#include "config/progress_reporter.h"
#include "config/sorrel_dialog.h"

class SessionArchiveDialog : public SorrelDialog, public ProgressReporter
{
public:
	SessionArchiveDialog ();

	std::string target_folder () const;
	std::string name () const;
	SORREL::SessionState::ArchiveEncode encode_option () const;
	Kiln::FileArchive::CompressionLevel compression_level () const;
	bool only_used_sources () const;

	void set_name (std::string const&);
	void set_target_folder (std::string const&);
	void set_encode_option (SORREL::SessionState::ArchiveEncode);
	void set_compression_level (Kiln::FileArchive::CompressionLevel);
	void set_only_used_sources (bool);

	/* for tests */
	Gtk::ProgressBar& progress_bar_ref () { return progress_bar; }

protected:
	/* stays up after OK: it shows the progress */
	void on_response (int response_id) { Gtk::Dialog::on_response (response_id); }
	void update_progress_gui (float);

private:
	Gtk::FileChooserButton target_folder_selector;
	Gtk::Entry name_entry;
	Gtk::ComboBoxText format_selector;
	Gtk::ComboBoxText encode_selector;
	Gtk::ComboBoxText compression_selector;
	Gtk::CheckButton only_used_checkbox;
	Gtk::ProgressBar progress_bar;

	void name_entry_changed ();
};
