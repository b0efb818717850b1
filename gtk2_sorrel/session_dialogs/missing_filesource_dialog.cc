#include "session_dialogs/missing_filesource_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "kiln/compose.h"

#include "guikit/utils.h"

#include "config/i18n.h"

using namespace SORREL;

MissingFileSourceDialog::MissingFileSourceDialog (Session* s, std::list<std::string> const& files, DataType type)
	: SorrelDialog (_ ("Missing Source Files"), true, false)
{
	set_position (Gtk::WIN_POS_CENTER);
	set_session (s);
	add_button (_ ("OK"), Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);

	const char* word = type == DataType (DataType::AUDIO)  ? "audio"
			   : type == DataType (DataType::MIDI) ? "midi"
							       : "unknown";
	std::string m = string_compose (
		_ ("This session misses following %1 files.\nThey have been replaced with silence:\n\n"), word);
	for (std::string const& f : files) {
		m += Guikit::markup_escape_text (f) + "\n";
	}
	m += _ ("\nThe Regions and edits have been retained.\n"
		"If this is unexpected, manually loacate the files and restore them in the session folder.\n");
	if (type == DataType (DataType::MIDI)) {
		m += _ ("Editing the MIDI files by adding new content will re-create the file and disable this "
			"warning,\n"
			"but also prevent future recovery of the original in the exising region(s).\n");
	}

	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup (m);
	get_vbox ()->pack_start (*l, false, false);
	show_all ();
}
