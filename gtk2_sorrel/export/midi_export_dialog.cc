/*
 * Builds a save dialog around an embedded file chooser. The region's name goes into the title and
 * the suggested file name, and set_session points the chooser at the session's export folder. The
 * caller runs the dialog and reads get_path after an accepting response.
 */
#include "export/midi_export_dialog.h"

#include <gtkmm/stock.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/midi_region.h"
#include "sorrel/session.h"

#include "config/i18n.h"

MidiExportDialog::MidiExportDialog (PublicEditor&, boost::shared_ptr<SORREL::MidiRegion> region)
	: SorrelDialog (string_compose (_ ("Export MIDI: %1"), region->name ()), false, false)
	, file_chooser (Gtk::FILE_CHOOSER_ACTION_SAVE)
{
	set_border_width (12);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (file_chooser, true, true, 0);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	Guikit::add_volume_shortcuts (file_chooser);
	file_chooser.set_current_name (region->name () + ".mid");
	file_chooser.show ();
	// Activating a file in the chooser, as by a double click, answers like the Save button.
	file_chooser.signal_file_activated ().connect ([this] () { response (Gtk::RESPONSE_ACCEPT); });
}

void
MidiExportDialog::set_session (SORREL::Session* s)
{
	SorrelDialog::set_session (s);
	if (_session) {
		/* not made here when missing: the chooser then stays where it was */
		file_chooser.set_current_folder (_session->export_path ());
	}
}

std::string
MidiExportDialog::get_path () const
{
	return file_chooser.get_filename ();
}
