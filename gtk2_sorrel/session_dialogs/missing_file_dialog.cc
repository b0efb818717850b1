#include "session_dialogs/missing_file_dialog.h"

#include <glibmm/miscutils.h>
#include <gtkmm/box.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"

#include "config/i18n.h"
#include "config/program_name.h"

using namespace SORREL;

MissingFileDialog::MissingFileDialog (Session* s, std::string const& path, DataType type)
	: SorrelDialog (_ ("Missing File"), true, false)
	, _filetype (type)
	, _is_absolute_path (Glib::path_is_absolute (path))
	, _chooser (_ ("Select a folder to search"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, _use_chosen (_ ("Add chosen folder to search path, and try again"))
	, _choice_group (_use_chosen.get_group ())
	, _stop_loading (_choice_group, _ ("Stop loading this session"), false)
	, _all_missing_ok (_choice_group, _ ("Skip all missing files"), false)
	, _this_missing_ok (_choice_group, _ ("Skip this file"), false)
{
	set_position (Gtk::WIN_POS_CENTER);
	set_session (s);

	add_button (_ ("Done"), Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);

	std::string typestr;
	if (type == DataType (DataType::AUDIO)) {
		typestr = _ ("audio");
	} else if (type == DataType (DataType::MIDI)) {
		typestr = _ ("MIDI");
	}

	std::string dirstr;
	if (s) {
		for (std::string const& f : s->media ().source_search_path (type)) {
			dirstr += f;
			dirstr += '\n';
		}
	}

	_msg.set_justify (Gtk::JUSTIFY_LEFT);
	_msg.set_markup (string_compose (_ ("%1 cannot find the %2 file\n\n<i>%3</i>\n\nin any of these folders:\n\n"
					    "\t\t\t\t\t<tt>%4</tt>\n\n"),
					 PROGRAM_NAME, typestr, Guikit::markup_escape_text (path),
					 Guikit::markup_escape_text (dirstr)));

	Gtk::VBox* vbox = get_vbox ();
	vbox->set_spacing (6);
	vbox->set_border_width (25);
	vbox->set_homogeneous (false);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (_msg, false, true);
	vbox->pack_start (*hbox, false, false);

	Gtk::VBox* button_packer = Gtk::manage (new Gtk::VBox);
	button_packer->set_spacing (6);
	button_packer->set_border_width (12);
	for (Gtk::RadioButton* b : { &_use_chosen, &_this_missing_ok, &_all_missing_ok, &_stop_loading }) {
		button_packer->pack_start (*b, false, false);
	}
	hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (*button_packer, false, false);
	vbox->pack_start (*hbox, false, false);

	hbox = Gtk::manage (new Gtk::HBox);
	hbox->set_spacing (6);
	hbox->set_border_width (12);
	hbox->pack_start (*Gtk::manage (new Gtk::Label (_ ("Click to choose an additional folder"))), false, false);
	hbox->pack_start (_chooser, true, true);
	vbox->pack_start (*hbox, true, true);

	show_all ();

	Guikit::add_volume_shortcuts (_chooser);
	_chooser.set_current_folder (Glib::get_home_dir ());
	_chooser.set_create_folders (false);
}

void
MissingFileDialog::add_chosen ()
{
	std::string str;
	if (_filetype == DataType (DataType::AUDIO)) {
		str = _session->config.get_audio_search_path ();
	} else if (_filetype == DataType (DataType::MIDI)) {
		str = _session->config.get_midi_search_path ();
	}

	std::vector<std::string> dirs;
	std::string::size_type from = 0;
	while (from <= str.size () && !str.empty ()) {
		std::string::size_type to = str.find (':', from);
		if (to == std::string::npos) {
			to = str.size ();
		}
		dirs.push_back (str.substr (from, to - from));
		from = to + 1;
	}

	const std::string newdir = _chooser.get_filename ();
	for (std::string const& d : dirs) {
		if (d == newdir) {
			return;
		}
	}
	if (!str.empty ()) {
		str += ':';
	}
	str += newdir;

	if (_filetype == DataType (DataType::AUDIO)) {
		_session->config.set_audio_search_path (str);
	} else if (_filetype == DataType (DataType::MIDI)) {
		_session->config.set_midi_search_path (str);
	}
}

void
MissingFileDialog::set_absolute ()
{
	_session->media ().set_missing_file_replacement (_chooser.get_filename ());
}

int
MissingFileDialog::get_action ()
{
	if (_use_chosen.get_active ()) {
		if (_is_absolute_path) {
			set_absolute ();
		} else {
			add_chosen ();
		}
		return 0;
	}
	if (_this_missing_ok.get_active ()) {
		return -1;
	}
	if (_all_missing_ok.get_active ()) {
		return 3;
	}
	return 1;
}
