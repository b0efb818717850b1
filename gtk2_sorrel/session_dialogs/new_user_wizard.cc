#include "session_dialogs/new_user_wizard.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/file_utils.h"
#include "kiln/search_path.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/utils.h"

using namespace std;

bool
NewUserWizard::required ()
{
	string const marker = SORREL::been_here_before_path (-1);
	return marker.empty () || !Glib::file_test (marker, Glib::FILE_TEST_EXISTS);
}

NewUserWizard::NewUserWizard ()
	: config_modified (false)
	, default_dir_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, external_monitoring_radio (string_compose (_ ("Use an external mixer or the hardware mixer of your audio "
							"interface.\n%1 will play NO role in monitoring"),
						     PROGRAM_NAME))
	, playback_monitoring_radio (
		  string_compose (_ ("Ask %1 to play back material as it is being recorded"), PROGRAM_NAME))
	, use_monitor_bus_radio (_ ("Use an additional Monitor bus"))
	, master_bus_only_radio (_ ("Use a Master bus directly"))
{
	set_position (Gtk::WIN_POS_CENTER);
	set_border_width (12);

	icon_pixbuf = SORREL_UI_UTILS::get_icon ("MartenZeta-icon_48px", string ());
	if (!icon_pixbuf) {
		throw failed_constructor ();
	}
	std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons;
	for (const char* n :
	     { "MartenZeta-icon_16px", "MartenZeta-icon_22px", "MartenZeta-icon_32px", "MartenZeta-icon_48px" }) {
		if (Glib::RefPtr<Gdk::Pixbuf> p = SORREL_UI_UTILS::get_icon (n, string ())) {
			icons.push_back (p);
		}
	}
	if (!icons.empty ()) {
		Gtk::Window::set_default_icon_list (icons);
	}

	setup_first_page ();
	setup_new_user_page ();
	setup_monitoring_choice_page ();
	setup_monitor_section_choice_page ();
	setup_final_page ();
}

NewUserWizard::~NewUserWizard () {}

void
NewUserWizard::setup_first_page ()
{
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	Gtk::Label* label = Gtk::manage (new Gtk::Label);
	vbox->set_border_width (24);
	label->set_markup (string_compose (
		_ ("<span size=\"larger\">%1 is a digital audio workstation. You can use it to record, edit and mix "
		   "multi-track audio. You can produce your own CDs, mix video soundtracks, or experiment with new "
		   "ideas "
		   "about music and sound. \n\nThere are a few things that need to be configured before you start "
		   "using "
		   "the program.</span> "),
		PROGRAM_NAME));
	label->set_justify (Gtk::JUSTIFY_FILL);
	label->set_line_wrap (true);
	vbox->pack_start (*label, true, true, 12);
	vbox->show_all ();

	append_page (*vbox);
	set_page_type (*vbox, Gtk::ASSISTANT_PAGE_INTRO);
	set_page_title (*vbox, string_compose (_ ("Welcome to %1"), PROGRAM_NAME));
	set_page_header_image (*vbox, icon_pixbuf);
	set_page_complete (*vbox, true);
}

void
NewUserWizard::setup_new_user_page ()
{
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	Gtk::Label* label = Gtk::manage (new Gtk::Label);
	vbox->set_spacing (18);
	vbox->set_border_width (24);
	label->set_markup (string_compose (_ ("Each project that you work on with %1 has its own folder.\nThese can "
					      "require a lot of disk space if you "
					      "are recording audio.\n\nWhere would you like new %1 sessions to be "
					      "stored by default?\n\n<i>(You can put "
					      "new sessions anywhere, this is just a default)</i>"),
					   PROGRAM_NAME));
	label->set_alignment (0.0, 0.0);
	vbox->pack_start (*label, false, false);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (default_dir_chooser, false, true, 8);
	vbox->pack_start (*hbox, false, false);

	default_dir_chooser.set_title (string_compose (_ ("Default folder for %1 sessions"), PROGRAM_NAME));
	Guikit::add_volume_shortcuts (default_dir_chooser);
	string const folder = SORREL::poor_mans_glob (SORREL::Config->get_default_session_parent_dir ());
	default_dir_chooser.set_current_folder (folder);
	std::cerr << "set default folder to " << folder << std::endl;
	default_dir_chooser.signal_current_folder_changed ().connect (
		sigc::mem_fun (*this, &NewUserWizard::default_dir_changed));

	vbox->show_all ();
	append_page (*vbox);
	set_page_title (*vbox, _ ("Default folder for new sessions"));
	set_page_header_image (*vbox, icon_pixbuf);
	set_page_type (*vbox, Gtk::ASSISTANT_PAGE_CONTENT);
	set_page_complete (*vbox, true);
}

void
NewUserWizard::setup_monitoring_choice_page ()
{
	monitoring_vbox.set_spacing (18);
	monitoring_vbox.set_border_width (24);
	monitoring_label.set_markup (_ (
		"While recording instruments or vocals, you probably want to listen to the\nsignal as well as record "
		"it. "
		"This is called \"monitoring\". There are\ndifferent ways to do this depending on the equipment you "
		"have "
		"and the\nconfiguration of that equipment. The two most common are presented here.\nPlease choose "
		"whichever "
		"one is right for your setup.\n\n<i>(You can change this preference at any time, via the Preferences "
		"dialog)</i>\n\n<i>If you do not understand what this is about, just accept the default.</i>"));
	monitoring_label.set_alignment (0.0, 0.0);
	monitoring_vbox.pack_start (monitoring_label, false, false);

	Gtk::RadioButton::Group g (playback_monitoring_radio.get_group ());
	external_monitoring_radio.set_group (g);
	playback_monitoring_radio.set_active (true);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	vbox->set_spacing (6);
	vbox->pack_start (external_monitoring_radio);
	vbox->pack_start (playback_monitoring_radio);
	hbox->pack_start (*vbox, true, true, 8);
	monitoring_vbox.pack_start (*hbox, false, false);

	external_monitoring_radio.signal_toggled ().connect (sigc::mem_fun (*this, &NewUserWizard::config_changed));
	playback_monitoring_radio.signal_toggled ().connect (sigc::mem_fun (*this, &NewUserWizard::config_changed));

	monitoring_vbox.show_all ();
	append_page (monitoring_vbox);
	set_page_title (monitoring_vbox, _ ("Monitoring Choices"));
	set_page_header_image (monitoring_vbox, icon_pixbuf);
	set_page_complete (monitoring_vbox, true);
}

void
NewUserWizard::setup_monitor_section_choice_page ()
{
	monitor_section_vbox.set_spacing (18);
	monitor_section_vbox.set_border_width (24);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	Gtk::VBox* main_vbox = Gtk::manage (new Gtk::VBox);
	main_vbox->set_spacing (32);

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	vbox->set_spacing (6);
	vbox->pack_start (master_bus_only_radio, false, false);
	l->set_markup (
		_ ("Connect the Master bus directly to your hardware outputs. This is preferable for simple usage."));
	l->set_alignment (0.0, 1.0);
	vbox->pack_start (*l, false, false);
	main_vbox->pack_start (*vbox, false, false);

	vbox = Gtk::manage (new Gtk::VBox);
	l = Gtk::manage (new Gtk::Label);
	vbox->set_spacing (6);
	vbox->pack_start (use_monitor_bus_radio, false, false);
	l->set_text (_ ("Use a Monitor bus between Master bus and hardware outputs for \ngreater control in monitoring "
			"without affecting the mix."));
	l->set_alignment (0.0, 1.0);
	vbox->pack_start (*l, false, false);
	main_vbox->pack_start (*vbox, false, false);

	hbox->pack_start (*main_vbox, true, true, 8);
	monitor_section_vbox.pack_start (*hbox, false, false);

	monitor_section_label.set_markup (_ ("<i>You can change this preference at any time via the Preferences "
					     "dialog.\nYou can also add or remove the "
					     "monitor section to/from any session.</i>\n\n<i>If you do not understand "
					     "what this is about, just accept "
					     "the default.</i>"));
	monitor_section_label.set_alignment (0.0, 0.0);
	monitor_section_vbox.pack_start (monitor_section_label, false, false);

	Gtk::RadioButton::Group g (use_monitor_bus_radio.get_group ());
	master_bus_only_radio.set_group (g);
	if (SORREL::Config->get_use_monitor_bus ()) {
		use_monitor_bus_radio.set_active (true);
	} else {
		master_bus_only_radio.set_active (true);
	}
	use_monitor_bus_radio.signal_toggled ().connect (sigc::mem_fun (*this, &NewUserWizard::config_changed));
	master_bus_only_radio.signal_toggled ().connect (sigc::mem_fun (*this, &NewUserWizard::config_changed));

	monitor_section_vbox.show_all ();
	append_page (monitor_section_vbox);
	set_page_title (monitor_section_vbox, _ ("Monitor Section"));
	set_page_header_image (monitor_section_vbox, icon_pixbuf);
	set_page_complete (monitor_section_vbox, true);
}

void
NewUserWizard::setup_final_page ()
{
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	Gtk::Label* label = Gtk::manage (new Gtk::Label);
	label->set_markup (string_compose ("<span weight=\"bold\" size=\"large\">%1</span>",
					   string_compose (_ ("%1 is ready for use"), PROGRAM_NAME)));
	vbox->pack_start (*label, true, true);
	vbox->show_all ();
	append_page (*vbox);
	set_page_type (*vbox, Gtk::ASSISTANT_PAGE_CONFIRM);
	set_page_header_image (*vbox, icon_pixbuf);
	set_page_complete (*vbox, true);
}

void
NewUserWizard::config_changed ()
{
	config_modified = true;
}

void
NewUserWizard::default_dir_changed ()
{
	SORREL::Config->set_default_session_parent_dir (default_dir_chooser.get_filename ());
	default_dir_chooser.set_current_folder (SORREL::Config->get_default_session_parent_dir ());
	config_modified = true;
}

bool
NewUserWizard::on_delete_event (GdkEventAny*)
{
	_signal_response (Gtk::RESPONSE_CLOSE); /* EMIT SIGNAL */
	return true;
}

void
NewUserWizard::on_cancel ()
{
	_signal_response (Gtk::RESPONSE_CANCEL); /* EMIT SIGNAL */
}

void
NewUserWizard::on_apply ()
{
	string const chosen = default_dir_chooser.get_filename ();
	if (chosen != SORREL::Config->get_default_session_parent_dir ()) {
		config_modified = true;
	}
	if (config_modified) {
		SORREL::Config->set_default_session_parent_dir (chosen);
		if (external_monitoring_radio.get_active ()) {
			SORREL::Config->set_monitoring_model (SORREL::ExternalMonitoring);
		} else if (playback_monitoring_radio.get_active ()) {
			SORREL::Config->set_monitoring_model (SORREL::SoftwareMonitoring);
		}
		SORREL::Config->set_use_monitor_bus (use_monitor_bus_radio.get_active ());
		SORREL::Config->save_state ();
	}

	string const marker = SORREL::been_here_before_path (-1);
	if (!marker.empty ()) {
		int const fd = ::open (marker.c_str (), O_CREAT | O_TRUNC | O_RDWR, 0666);
		if (fd >= 0) {
			::close (fd);
		}
	}

	if (SORREL::Config->get_copy_demo_sessions ()) {
		copy_demo_sessions ();
	}
	_signal_response (Gtk::RESPONSE_OK); /* EMIT SIGNAL */
}

void
NewUserWizard::copy_demo_sessions ()
{
	Kiln::Searchpath sp (SORREL::sorrel_data_search_path ());
	sp.add_subdirectory_to_paths ("sessions");
	vector<string> demos;
	Kiln::find_files_matching_pattern (demos, sp, string ("*") + SORREL::session_archive_suffix);
	if (demos.empty ()) {
		return;
	}
	SORREL::RecentSessions rs;
	SORREL::read_recent_sessions (rs);
	string const parent = SORREL::Config->get_default_session_parent_dir ();
	for (string const& demo : demos) {
		string const name = Kiln::basename_nosuffix (Kiln::basename_nosuffix (demo));
		string const target = Glib::build_filename (parent, name);
		if (Glib::file_test (target, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		try {
			string folder, snapshot;
			if (SORREL::inflate_session (demo, parent, folder, snapshot) == 0) {
				SORREL::store_recent_sessions (name, target);
				Kiln::info << string_compose (_ ("Copied Demo Session %1."), name) << endmsg;
			}
		} catch (std::exception const& e) {
			/* one broken archive keeps none of the others from coming */
			Kiln::warning << string_compose (_ ("Could not copy demo session %1: %2"), name, e.what ())
				      << endmsg;
		}
	}
}
