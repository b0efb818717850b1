#include "video/add_video_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"

AddVideoDialog::AddVideoDialog (SORREL::Session* s)
	: SorrelDialog (_ ("Set Video Track"), false, false)
	, _chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, pellum_checkbox (_ ("Open Video Monitor Window"))
	, set_session_fps_checkbox (_ ("Adjust Session Framerate to Match Video Framerate"))
{
	set_session (s);
	set_name ("AddVideoDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);

	Gtk::FileFilter video_filter;
	video_filter.set_name (_ ("Video files"));
	for (char const* ext : { "*.avi", "*.mov", "*.mp4", "*.mkv", "*.mpg", "*.mpeg", "*.ogv", "*.webm", "*.dv",
				 "*.flv", "*.m4v", "*.AVI", "*.MOV", "*.MP4" }) {
		video_filter.add_pattern (ext);
	}
	Gtk::FileFilter all;
	all.set_name (_ ("All files"));
	all.add_pattern ("*");
	_chooser.add_filter (video_filter);
	_chooser.add_filter (all);
	_chooser.set_filter (video_filter);
	_chooser.set_size_request (600, 300);

	_import_choice.append_text (_ ("Reference from Current Location"));
	_import_choice.append_text (_ ("Import/Transcode Video to Session"));
	_import_choice.set_active (0);

	Gtk::HBox* import_row = Gtk::manage (new Gtk::HBox (false, 4));
	import_row->pack_start (*Gtk::manage (new Gtk::Label (_ ("Video:"))), false, false);
	import_row->pack_start (_import_choice, true, true);

	Gtk::VBox* vbox = get_vbox ();
	vbox->set_spacing (4);
	vbox->pack_start (_chooser, true, true);
	vbox->pack_start (*import_row, false, false);
	vbox->pack_start (set_session_fps_checkbox, false, false);
	vbox->pack_start (pellum_checkbox, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	show_all_children ();
}

std::string
AddVideoDialog::file_name (bool& local)
{
	local = true;
	return _chooser.get_filename ();
}

int
AddVideoDialog::import_option ()
{
	return _import_choice.get_active_row_number () == 1 ? 1 : 0;
}

void
AddVideoDialog::set_monitor_available (bool yn)
{
	pellum_checkbox.set_sensitive (yn);
	if (!yn) {
		pellum_checkbox.set_active (false);
	}
}
