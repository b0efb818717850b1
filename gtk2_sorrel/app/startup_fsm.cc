/*
 * Walks the program from launch to a chosen session with the audio engine running. start() enters
 * at the state the constructor picked; from then on responses come to dialog_response_handler(),
 * which uses _state to decide the next stage: notice, wizard, chooser, engine set-up, plug-in
 * scan. Stages that need no answer are passed by direct calls, so one response can run through
 * several. The choice collects in the public session fields, which the receiver reads after
 * SessionChosen. current_dialog_connection holds just the latest dialog's response handler, so a
 * dialog must be disconnected before the next one is shown.
 */
#include "app/startup_fsm.h"

#include <cstdlib>
#include <iostream>

#include <glibmm/exception.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "guikit/application.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/enumwriter.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/file_utils.h"
#include "sorrel/audioengine.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"
#include "sorrel/template_utils.h"

#include "app/sorrel_ui.h"
#include "app/splash.h"
#include "config/command_line.h"
#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "engine_setup/engine_dialog.h"
#include "processors/plugin_scan_dialog.h"
#include "session_dialogs/new_user_wizard.h"
#include "session_dialogs/session_dialog.h"

using namespace std;

// _state is initialised from new_user, which works because the class declares new_user first;
// members are initialised in declaration order, not in the order of this list.
StartupFSM::StartupFSM (EngineControl& amd)
	: session_sample_rate (0)
	, session_is_new (false)
	, master_channel_count (0)
	, new_user (NewUserWizard::required ())
	, new_session_required (SORREL_COMMAND_LINE::new_session)
	, _state (new_user ? WaitingForNewUser : WaitingForSessionPath)
	, audiomidi_dialog (amd)
	, new_user_dialog (0)
	, session_dialog (0)
	, pre_release_dialog (0)
{
	// The notice goes ahead of the wizard or chooser; its response handler asks
	// NewUserWizard::required() again to find where to go next.
	if (is_pre_release (PROGRAM_VERSION)) {
		if (!Glib::file_test (pre_release_marker_path (), Glib::FILE_TEST_EXISTS)) {
			_state = WaitingForPreRelease;
		}
	}

	Guikit::Application* app = Guikit::Application::instance ();
	app->ShouldQuit.connect (sigc::mem_fun (*this, &StartupFSM::queue_finish));
	/* a session manager's open may already wait */
	app->connect_open (sigc::mem_fun (*this, &StartupFSM::load_from_application_api));
	Guikit::Keyboard::HideMightMeanQuit.connect (sigc::mem_fun (*this, &StartupFSM::dialog_hidden));
}

StartupFSM::~StartupFSM ()
{
	// Cut first, so that destroying a dialog cannot send a response into the half-deleted machine.
	// The engine dialog is held by reference and stays.
	current_dialog_connection.disconnect ();
	delete session_dialog;
	delete pre_release_dialog;
	delete new_user_dialog;
}

string
StartupFSM::pre_release_marker_path ()
{
	return Glib::build_filename (SORREL::user_config_directory (-1),
				     ".i_swear_that_i_will_heed_the_guidelines_stated_in_the_pre_release_dialog");
}

bool
StartupFSM::is_pre_release (string const& version)
{
	// For example, "7.2.pre0.15" is a pre-release, while "7.2" and "7.2.pre1" are not.
	return version.find (".pre0") != string::npos;
}

void
StartupFSM::queue_finish ()
{
	// Emitted at once, within the caller's stack; nothing is queued.
	_signal_response (QuitRequested); /* EMIT SIGNAL */
}

void
StartupFSM::dialog_hidden (Gtk::Window*)
{
	_signal_response (QuitRequested); /* EMIT SIGNAL */
}

void
StartupFSM::load_from_application_api (string const& path)
{
	/* seen by the session-path stage when it comes */
	if (SORREL_COMMAND_LINE::session_name.empty ()) {
		// The first name wins: a path from the desktop is dropped when the command line or an
		// earlier open request already gave one.
		SORREL_COMMAND_LINE::session_name = path;
	}
}

void
StartupFSM::start ()
{
	if (!SORREL_COMMAND_LINE::no_splash) {
		try {
			Splash::instance ()->display ();
			Splash::instance ()->pop_front ();
		} catch (failed_constructor&) {
			/* no picture: start without it */
		}
	}
	SORREL_UI::instance ()->flush_pending (0);

	switch (_state) {
	case WaitingForNewUser:
		show_new_user_dialog ();
		break;
	case WaitingForSessionPath:
		handle_waiting_for_session_path ();
		break;
	case WaitingForPreRelease:
		show_pre_release_dialog ();
		break;
	// The constructor assigns just the three states above, so the engine and plug-in states are
	// reached only after start() has begun.
	default: {
		string const msg = string_compose (_ ("Programming error: %1"),
						   string_compose ("impossible starting state in StartupFSM (%1)",
								   Kiln::EnumWriter::instance ().write (_state)));
		Kiln::fatal << msg << endmsg;
		cerr << msg << endl;
		abort ();
	}
	}
}

void
StartupFSM::reset ()
{
	// The chooser opens filled in with the name, folder and template of the last attempt, since
	// those fields are kept.
	show_session_dialog (new_session_required);
}

// Called from inside the dialog's own response emission, so deletion waits for an idle moment.
// Taking the pointer by reference lets it clear the member, so the destructor does not delete the
// same dialog again.
template <typename T>
void
StartupFSM::close_dialog (T*& dialog)
{
	if (!dialog) {
		return;
	}
	dialog->hide ();
	current_dialog_connection.disconnect ();
	delete_when_idle (dialog);
	dialog = 0;
}

// Dispatches on the state first and then, in all but the notice stage, checks the id, so a late
// answer from a dialog of an earlier stage is ignored instead of advancing the wrong one.
void
StartupFSM::dialog_response_handler (int response, DialogID id)
{
	bool const ok = response == Gtk::RESPONSE_OK || response == Gtk::RESPONSE_ACCEPT;

	switch (_state) {
	case WaitingForPreRelease:
		// Any response moves on, closing the window included.
		close_dialog (pre_release_dialog);
		if (NewUserWizard::required ()) {
			show_new_user_dialog ();
		} else {
			handle_waiting_for_session_path ();
		}
		break;

	case WaitingForNewUser:
		if (id != NewUserDialog) {
			break;
		}
		if (response == Gtk::RESPONSE_OK) {
			close_dialog (new_user_dialog);
			/* a session named on the command line is the one to open
			 * on the first start as on every other. Not from here: the
			 * wizard's Apply handler is still running, and the toolkit
			 * goes on with the wizard after it, which would be gone if
			 * the start ran the main loop meanwhile (a server running,
			 * the session opened straight away) */
			Glib::signal_idle ().connect_once (
				sigc::mem_fun (*this, &StartupFSM::handle_waiting_for_session_path));
		} else {
			/* the wizard stays until the program ends */
			_signal_response (QuitRequested); /* EMIT SIGNAL */
		}
		break;

	case WaitingForSessionPath:
		if (id != NewSessionDialog) {
			break;
		}
		if (!ok) {
			_signal_response (QuitRequested); /* EMIT SIGNAL */
			break;
		}
		switch (check_session_parameters (new_session_required)) {
		case 0:
			// Must come before the next stage: start_audio_midi_setup() may connect a new dialog
			// to current_dialog_connection, and closing the chooser afterwards would cut that one
			// off.
			close_dialog (session_dialog);
			start_audio_midi_setup ();
			break;
		case 1:
			/* the chooser hid itself: the user corrects the answer */
			session_dialog->present ();
			break;
		default:
			_signal_response (QuitRequested); /* EMIT SIGNAL */
			break;
		}
		break;

	case WaitingForEngineParams:
		if (id != AudioMIDISetup) {
			break;
		}
		if (!ok) {
			_signal_response (QuitRequested); /* EMIT SIGNAL */
			break;
		}
		if (!SORREL::AudioEngine::instance ()->running ()) {
			break;
		}
		audiomidi_dialog.set_ui_sensitive (false);
		audiomidi_dialog.hide ();
		// This dialog is hidden, not deleted, and show_audiomidi_dialog() connects afresh each
		// time; a connection left in place would run this handler twice for one answer.
		current_dialog_connection.disconnect ();
		plugin_stage ();
		break;

	case WaitingForPlugins:
		if (id != PluginDialog) {
			break;
		}
		current_dialog_connection.disconnect ();
		if (response != Gtk::RESPONSE_OK) {
			_signal_response (QuitRequested); /* EMIT SIGNAL */
			break;
		}
		// The engine may have stopped while plug-ins were scanned. Then no result is emitted and
		// the user goes back to engine set-up, after which the plug-in stage runs again.
		if (SORREL::AudioEngine::instance ()->running ()) {
			_signal_response (SessionChosen); /* EMIT SIGNAL */
		} else {
			SorrelMessageDialog msg (
				_ ("Sorrel's audioengine has stopped running unexpectedly.\nSomething is "
				   "probably wrong with your audio/MIDI device settings."),
				false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
			msg.set_position (Gtk::WIN_POS_CENTER);
			msg.run ();
			show_audiomidi_dialog ();
		}
		break;
	}
}

void
StartupFSM::show_pre_release_dialog ()
{
	pre_release_dialog = new SorrelDialog (_ ("Pre-Release Warning"), true, false);
	pre_release_dialog->add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	Gtk::Label* label = Gtk::manage (new Gtk::Label);
	string const site = "martenzeta.example.org";
	label->set_markup (string_compose (
		_ ("<span size=\"x-large\" weight=\"bold\">Welcome to this pre-release build of %1 %2</span>\n\n"
		   "<span size=\"large\">There are still several issues and bugs to be worked on,\n"
		   "as well as general workflow improvements, before this can be considered\n"
		   "release software. So, a few guidelines:\n\n"
		   "1) Please do <b>NOT</b> use this software with the expectation that it is stable or reliable\n"
		   "   though it may be so, depending on your workflow.\n"
		   "2) Please wait for a helpful writeup of new features.\n"
		   "3) <b>Please do NOT use the forums at %3 to report issues</b>.\n"
		   "4) <b>Please do NOT file bugs for this alpha-development versions at this point in time</b>. "
		   "There is no bug triaging before the initial development concludes and\n"
		   "   reporting issue for incomplete, ongoing work-in-progress is mostly useless.\n"
		   "5) Please <b>DO</b> join us on IRC for real time discussions about %1 %2. You\n"
		   "   can get there directly from within the program via the Help->Chat menu option.\n"
		   "6) Please <b>DO</b> submit patches for issues after discussing them on IRC.\n\n"
		   "Full information on all the above can be found on the support page at\n\n"
		   "                %4</span>"),
		PROGRAM_NAME, PROGRAM_VERSION, site, string ("https://") + site + "/support"));

	pre_release_dialog->get_vbox ()->set_border_width (12);
	pre_release_dialog->get_vbox ()->pack_start (*label, false, false, 12);
	pre_release_dialog->get_vbox ()->show_all ();

	current_dialog_connection = pre_release_dialog->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), PreReleaseDialog), true);
	pre_release_dialog->set_position (Gtk::WIN_POS_CENTER);
	pre_release_dialog->present ();
}

void
StartupFSM::show_new_user_dialog ()
{
	_state = WaitingForNewUser;
	new_user_dialog = new NewUserWizard;
	current_dialog_connection = new_user_dialog->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), NewUserDialog));
	new_user_dialog->set_position (Gtk::WIN_POS_CENTER);
	new_user_dialog->present ();
}

void
StartupFSM::show_session_dialog (bool require_new)
{
	_state = WaitingForSessionPath;
	// Cut before the handle is overwritten: an old chooser lives on until the next idle moment,
	// and its answer must not count.
	current_dialog_connection.disconnect ();
	if (session_dialog) {
		/* reset () while a chooser is up: show it again */
		delete_when_idle (session_dialog);
	}
	session_dialog = new SessionDialog (require_new, session_name, session_folder, session_template, false);
	current_dialog_connection = session_dialog->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), NewSessionDialog), true);
	session_dialog->set_position (Gtk::WIN_POS_CENTER);
	session_dialog->present ();
}

void
StartupFSM::show_audiomidi_dialog ()
{
	_state = WaitingForEngineParams;
	current_dialog_connection = audiomidi_dialog.signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), AudioMIDISetup), true);
	audiomidi_dialog.set_ui_sensitive (true);
	audiomidi_dialog.set_position (Gtk::WIN_POS_CENTER);
	audiomidi_dialog.present ();
}

void
StartupFSM::show_plugin_scan_dialog ()
{
	// plugin_stage() calls the response handler itself afterwards, and that call is taken as the
	// scan's answer only in this state.
	_state = WaitingForPlugins;
	/* shown only while a library is really read, or always for a new user */
	PluginScanDialog d (true, new_user);
	d.set_position (Gtk::WIN_POS_CENTER);
	d.start ();
}

void
StartupFSM::plugin_stage ()
{
	show_plugin_scan_dialog ();
	/* this runs in a dialog's signal handler: what leaves it would be
	 * dropped by the toolkit, and the start would wait for good */
	try {
		SORREL_UI::instance ()->attach_to_engine ();
	} catch (Glib::Exception const& e) {
		// In the gtkmm 2 bindings Glib::Exception is no std::exception, so it needs its own
		// clause. start_failed() does not return, so a failure never reaches the handler call
		// below.
		start_failed (e.what ().raw ());
	} catch (std::exception const& e) {
		start_failed (e.what ());
	} catch (...) {
		start_failed (std::string ());
	}
	/* what the scan dialog answers when its scan is done */
	dialog_response_handler (Gtk::RESPONSE_OK, PluginDialog);
}

void
StartupFSM::start_failed (std::string const& why)
{
	if (why.empty ()) {
		Kiln::error << string_compose (_ ("%1 could not build its windows"), PROGRAM_NAME) << endmsg;
	} else {
		Kiln::error << string_compose (_ ("%1 could not build its windows: %2"), PROGRAM_NAME, why) << endmsg;
	}
	SORREL_UI::instance ()->end_start (1);
}

void
StartupFSM::handle_waiting_for_session_path ()
{
	// A named session skips the chooser. No name, an unreadable state file or a refusal to open an
	// existing session all lead to it instead.
	if (!SORREL_COMMAND_LINE::session_name.empty () &&
	    get_session_parameters_from_path (SORREL_COMMAND_LINE::session_name, SORREL_COMMAND_LINE::load_template,
					      new_session_required)) {
		if (!new_session_required && session_sample_rate > 0) {
			audiomidi_dialog.set_desired_sample_rate (session_sample_rate);
		}
		start_audio_midi_setup ();
		return;
	}
	show_session_dialog (new_session_required);
}

void
StartupFSM::start_audio_midi_setup ()
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();

	if (e->current_backend ()) {
		if (session_is_new && e->running () && e->sample_rate () == session_sample_rate) {
			Kiln::warning << "A running engine should not be possible at this point" << endmsg;
			plugin_stage ();
			return;
		}
		// An engine that needs no set-up is used as it is, or started; a return of 0 from start()
		// counts as success. A failed start falls through to the choices below.
		if (!e->setup_required ()) {
			if (e->running () || e->start (false) == 0) {
				plugin_stage ();
				return;
			}
		}
	}

	if (session_is_new) {
		show_audiomidi_dialog ();
		return;
	}

	// For an existing session the engine may be started without asking, at the session's own rate.
	// The environment variable counts when set at all, even to an empty value.
	if (SORREL::Config->get_try_autostart_engine () || getenv ("SORREL_TRY_AUTOSTART_ENGINE")) {
		if (e->current_backend ()) {
			e->set_sample_rate (session_sample_rate);
			if (e->start (false) == 0 && e->running ()) {
				plugin_stage ();
				return;
			}
		}
	}
	if (session_sample_rate > 0) {
		audiomidi_dialog.set_desired_sample_rate (session_sample_rate);
	}
	show_audiomidi_dialog ();
}

// Fills the session fields from a path and returns whether the start can go on without the
// chooser. A path that does not exist means a new session; an existing one is opened and its rate
// read from the state file.
bool
StartupFSM::get_session_parameters_from_path (string const& path, string const& template_name, bool must_be_new)
{
	if (path.empty ()) {
		return false;
	}

	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		if (path.find ('/') == string::npos) {
			session_name = SORREL_COMMAND_LINE::session_name;
			session_folder =
				Glib::build_filename (SORREL::Config->get_default_session_parent_dir (), session_name);
		} else {
			// "/work/tune" gives the name "tune" and the folder "/work/tune"; a bare name is put
			// below the default session directory instead.
			session_name = Kiln::basename_nosuffix (path);
			session_folder = path;
		}
		if (!template_name.empty ()) {
			resolve_template (template_name);
		}
		// Zero stands for unknown here, and the callers preset a rate in the engine dialog only
		// when it is above zero. The two master channels are a default, as no chooser was asked.
		session_sample_rate = 0;
		session_is_new = true;
		master_channel_count = 2;
		return true;
	}

	session_is_new = false;
	if (must_be_new && !ask_about_loading_existing_session (path)) {
		return false;
	}
	session_name = Kiln::basename_nosuffix (path);
	// A state file stands for the directory that holds it, so "/work/tune" and a state file inside
	// it lead to the same folder.
	session_folder = Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR) ? Glib::path_get_dirname (path) : path;

	string const state_file = Glib::build_filename (session_folder, session_name + SORREL::statefile_suffix);
	float sr;
	SORREL::SampleFormat fmt;
	string version;
	if (SORREL::Session::get_info_from_path (state_file, sr, fmt, version)) {
		Kiln::error << string_compose (_ ("Cannot get existing session information from %1"), state_file)
			    << endmsg;
		return false;
	}
	session_sample_rate = (int32_t) sr;
	return true;
}

void
StartupFSM::resolve_template (string const& template_name)
{
	vector<SORREL::TemplateInfo> templates;
	SORREL::find_session_templates (templates, false);
	bool found = false;
	for (auto const& t : templates) {
		if (t.name == template_name) {
			session_template = t.path;
			found = true;
			break;
		}
	}
	/* a setup script of that name takes the place of a template folder */
	for (SORREL::LuaScriptInfoPtr const& s : SessionDialog::session_setup_scripts ()) {
		if (s->name == template_name) {
			session_template = "urn:sorrel:" + s->path;
			found = true;
			break;
		}
	}
	// A name found in neither list is taken as a folder below the user's template directory.
	if (!found) {
		session_template = Glib::build_filename (SORREL::user_template_directory (), template_name);
	}
}

bool
StartupFSM::ask_about_loading_existing_session (string const& path)
{
	SorrelMessageDialog msg (string_compose (_ ("This session\n%1\nalready exists. Do you want to open it?"), path),
				 false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO, true);
	msg.set_name ("OpenExistingDialog");
	msg.set_title (_ ("Open Existing Session"));
	msg.set_wmclass ("existing_session", PROGRAM_NAME);
	msg.set_position (Gtk::WIN_POS_CENTER);
	return msg.run () == Gtk::RESPONSE_YES;
}

// Needs a live chooser, which becomes the message's parent. run() blocks until the message is
// answered.
void
StartupFSM::tell (string const& text)
{
	SorrelMessageDialog msg (*session_dialog, text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	msg.run ();
}

// Returns 0 to go on and 1 to show the chooser again. Archives are tried first, then the typed
// text is reduced to folder and name, checked for illegal characters and matched against the disk.
int
StartupFSM::check_session_parameters (bool must_be_new)
{
	bool requested_new = false;
	string name = session_dialog->session_name (requested_new);
	session_folder = session_dialog->session_folder ();
	session_name = name;

	if (!must_be_new) {
		string folder, snapshot;
		// Negative is a failed extraction, 0 an unpacked archive whose folder and snapshot are
		// used directly, and a positive value lets the name go through the ordinary checks.
		int const rv = SORREL::inflate_session (name, SORREL::Config->get_default_session_parent_dir (), folder,
							snapshot);
		if (rv < 0) {
			tell (string_compose (_ ("Extracting session-archive failed: %1"), SORREL::inflate_error (rv)));
			return 1;
		}
		if (rv == 0) {
			session_folder = folder;
			session_name = snapshot;
			return 0;
		}
	}

	string::size_type const suffix_at = name.find (SORREL::statefile_suffix);
	if (suffix_at != string::npos) {
		name = name.substr (0, suffix_at);
	}
	if (name.empty ()) {
		return 1;
	}

	if (session_dialog->use_session_template ()) {
		session_template = session_dialog->session_template_name ();
	}

	// A typed path replaces the chooser's folder: "/work/tune/tune" becomes folder "/work/tune"
	// and name "tune". The length tests demand at least one character after "./" or "../".
	if (name[0] == '/' || (name.length () > 2 && name.compare (0, 2, "./") == 0) ||
	    (name.length () > 3 && name.compare (0, 3, "../") == 0)) {
		session_folder = Glib::path_get_dirname (name);
		name = Glib::path_get_basename (name);
	}
	session_name = name;

	// Yields the offending character, or 0 for a legal name.
	if (char const illegal = SORREL::Session::session_name_is_legal (session_name)) {
		tell (string_compose (_ ("To ensure compatibility with various systems\n"
					 "session names may not contain a '%1' character"),
				      illegal));
		// With it cleared, handle_waiting_for_session_path() would go to the chooser rather than
		// try the name again.
		SORREL_COMMAND_LINE::session_name.clear ();
		return 1;
	}

	if (Glib::file_test (session_folder, Glib::FILE_TEST_IS_DIR)) {
		// Answering yes turns the request for a new session into opening the existing one.
		if (requested_new) {
			if (!ask_about_loading_existing_session (Glib::build_filename (session_folder, session_name))) {
				session_dialog->clear_name ();
				return 1;
			}
		}
		session_is_new = false;
	} else {
		if (!requested_new) {
			tell (string_compose (_ ("There is no existing session at \"%1\""), session_folder));
			session_dialog->clear_name ();
			return 1;
		}
		session_is_new = true;
	}

	if (session_is_new) {
		master_channel_count = session_dialog->master_channel_count ();
		return 0;
	}

	float sr;
	SORREL::SampleFormat fmt;
	string version;
	string const state_file = Glib::build_filename (session_folder, session_name + SORREL::statefile_suffix);
	string why;
	if (SORREL::Session::get_info_from_path (state_file, sr, fmt, version, &why)) {
		/* a damaged state file is told, and the user may choose again */
		tell (string_compose (_ ("Cannot get existing session information from %1"), state_file) + "\n" + why);
		return 1;
	}
	session_sample_rate = (int32_t) sr;
	return 0;
}

// Goes straight to a result, with no chooser or engine stage; when the path yields no parameters,
// no signal is emitted.
void
StartupFSM::handle_path (string const& path)
{
	if (get_session_parameters_from_path (path, string (), false)) {
		_signal_response (SessionChosen); /* EMIT SIGNAL */
	}
}
