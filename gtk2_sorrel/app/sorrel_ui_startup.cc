/* The application object: the start-up sequence. */
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <gdkmm/screen.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "guikit/application.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/xml++.h"
#include "sorrel/bus_profile.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/sorrel.h"

#include "app/pingback.h"
#include "app/sorrel_ui.h"
#include "app/splash.h"
#include "config/actions.h"
#include "config/command_line.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_keyboard.h"
#include "config/sorrel_message_dialog.h"
#include "lanes/editor_commands.h"
#include "midi/patch_name_folders.h"

using namespace std;

namespace {

// A glib timeout callback: the object travels as a plain pointer, so it must still exist when the
// timeout fires. Returning false removes the source, so the splash is dropped once and not again
// every interval.
bool
_hide_splash (void* arg)
{
	static_cast<SORREL_UI*> (arg)->hide_splash ();
	return false;
}

// The program version is part of the file name, so each version reads and refreshes a cache of its
// own.
std::string
announcement_cache_path ()
{
	return Glib::build_filename (SORREL::user_config_directory (-1),
				     string ("MartenZeta_announcements_osx_") + PROGRAM_VERSION);
}

} // namespace

// Returns 0 once the startup machine is running and -1 when the program can't go on. Loading a
// session is not done here directly: it follows from sfsm_response, when the machine reports a
// choice.
int
SORREL_UI::starting ()
{
	Guikit::Application* app = Guikit::Application::instance ();

	if (SORREL_COMMAND_LINE::check_announcements) {
		check_announcements ();
	}

	app->ready ();

	// There are two ways to fail, an exception from get () or a backend that is not an
	// EngineControl, for which the pointer cast gives null. Both leave ec at 0 and meet in the one
	// test below.
	EngineControl* ec = 0;
	try {
		ec = dynamic_cast<EngineControl*> (audio_midi_setup.get (true));
	} catch (std::exception const& e) {
		cerr << e.what () << endl;
	} catch (...) {
		/* reported below */
	}
	if (!ec) {
		cerr << "audio-midi engine setup failed." << endl;
		/* the program ends without its main loop: not a normal end */
		_exit_status = 1;
		return -1;
	}

	{
		/* the instruments' patch names, before any session asks for them */
		std::string problems;
		load_patch_name_documents (problems);
		// Splits the collected text into one warning per line. For "a\nb" the loop reports "a" and
		// moves from to 2, then the test after it reports "b". For "a\n" from ends at 2, the size,
		// so no empty warning follows the last newline.
		std::string::size_type from = 0, to;
		while ((to = problems.find ('\n', from)) != std::string::npos) {
			Kiln::warning << problems.substr (from, to - from) << endmsg;
			from = to + 1;
		}
		if (from < problems.size ()) {
			Kiln::warning << problems.substr (from) << endmsg;
		}
	}

	if (nsm_init ()) {
		_exit_status = 1;
		return -1;
	}

	startup_fsm.reset (new StartupFSM (*ec));
	// Connect before start (): an answer given during start () would otherwise be lost. That
	// answer can also destroy the machine, so startup_fsm must not be used after start () returns.
	startup_fsm->signal_response ().connect (sigc::mem_fun (*this, &SORREL_UI::sfsm_response));
	/* may answer before it returns */
	startup_fsm->start ();
	return 0;
}

// Handles the machine's answers, possibly several in one start: a failed load leaves the machine
// alive to answer again, while a successful one destroys it and finishes the start-up. Other
// results are ignored.
void
SORREL_UI::sfsm_response (StartupFSM::Result r)
{
	switch (r) {
	case StartupFSM::SessionChosen:
		// Non-zero means the load failed.
		if (load_session_from_startup_fsm ()) {
			if (session_manager_client) {
				/* the manager named the session; another is not ours to offer */
				Kiln::error << _ ("NSM: no session created") << endmsg;
				_exit_status = 1;
				queue_finish ();
				return;
			}
			// This is the machine's own reset (), called through the arrow, not that of the smart
			// pointer. The object and its signal connection survive, so another choice still
			// arrives here.
			startup_fsm->reset ();
			return;
		}
		/* it does nothing after emitting, so it may go from here */
		startup_fsm.reset ();
		startup_done ();
		break;
	case StartupFSM::QuitRequested:
		queue_finish ();
		break;
	default:
		break;
	}
}

// Copies the choices out of the machine, then builds a new session or loads an existing one.
// Returns 0 on success. The bus profile matters only for a new session; an existing one is loaded
// without it.
int
SORREL_UI::load_session_from_startup_fsm ()
{
	string const path = startup_fsm->session_folder;
	string const name = startup_fsm->session_name;
	string const templ = startup_fsm->session_template;
	bool const is_new = startup_fsm->session_is_new;
	SORREL::BusProfile bp;
	bp.master_out_channels = startup_fsm->master_channel_count;

	Kiln::debug << "loading from " << path << " as " << name << " templ " << templ << " is_new " << is_new << " bp "
		    << bp.master_out_channels << endmsg;

	if (is_new) {
		return build_session (path, name, templ, bp, true) == 0 ? 0 : -1;
	}
	return load_session (path, name, templ);
}

// Runs after a session has loaded and the startup machine is gone. The stored configuration is
// applied before the windows are shown.
void
SORREL_UI::startup_done ()
{
	Guikit::Application* app = Guikit::Application::instance ();
	app->ShouldQuit.connect (sigc::mem_fun (*this, &SORREL_UI::queue_finish));
	app->connect_open (sigc::mem_fun (*this, &SORREL_UI::load_from_application_api));

	use_config ();
	nsm_session_loaded ();

	WM::Manager::instance ().show_visible ();
	status_bar_visibility.update ();

	SORREL::BootMessage (string_compose (_ ("%1 is ready for use"), PROGRAM_NAME)); /* EMIT SIGNAL */

	/* once per start, with the windows up */
	marten_screensizing ();
	tell_load_problems ();
}

void
SORREL_UI::tell_load_problems ()
{
	std::string text;
	std::string const* const problems[] = { &SORREL::Config->load_problem (), &SorrelKeyboard::load_problem,
						&ActionManager::menus_problem };
	// Empty entries are skipped and the rest are parted by a blank line: with only the first and
	// third set to "A" and "C", the text is "A\n\nC".
	for (std::string const* p : problems) {
		if (!p->empty ()) {
			text += (text.empty () ? "" : "\n\n") + *p;
		}
	}
	// An existing dialog also stops a second one, even when it has been hidden, since hiding keeps
	// the pointer set.
	if (text.empty () || load_problems_dialog) {
		return;
	}
	/* not modal: the program is usable meanwhile */
	load_problems_dialog.reset (new SorrelMessageDialog (_main_window, _ ("Damaged settings files"), false,
							     Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, false));
	load_problems_dialog->set_title (_ ("Damaged settings files"));
	load_problems_dialog->set_secondary_text (text);
	// Only hides: destroying the dialog here would delete it in the middle of its own signal
	// emission.
	load_problems_dialog->signal_response ().connect ([this] (int) { load_problems_dialog->hide (); });
	load_problems_dialog->show ();
}

void
SORREL_UI::use_config ()
{
	// Without a stored node the controllables keep the state they have.
	if (XMLNode* node = SORREL::Config->extra_xml ("TransportControllables")) {
		set_transport_controllable_state (*node);
	}
}

bool
SORREL_UI::first_idle ()
{
	if (_session) {
		_session->transport ().allow_auto_play (true);
	}
	if (editor) {
		editor->first_idle ();
	}
	// The splash stays for another 1000 ms after this call, without blocking the main loop.
	Glib::signal_timeout ().connect (sigc::bind (sigc::ptr_fun (&_hide_splash), this), 1000);
	Guikit::Keyboard::set_can_save_keybindings (true);
	return false;
}

void
SORREL_UI::hide_splash ()
{
	Splash::drop ();
}

// Takes a path to open, either a session folder or a file inside one. A session name that is
// already set wins, and the path is then ignored. A running startup machine gets the path instead
// of a direct load.
void
SORREL_UI::load_from_application_api (string const& path)
{
	if (!SORREL_COMMAND_LINE::session_name.empty ()) {
		return;
	}
	if (startup_fsm) {
		startup_fsm->handle_path (path);
		return;
	}

	// Set before loading, so a further request arriving meanwhile is turned away by the first
	// test.
	SORREL_COMMAND_LINE::session_name = path;
	string const snapshot = Kiln::basename_nosuffix (path);
	int rv;
	// A folder "/s/song" loads as folder "/s/song", name "song". A file "/s/song/take.ext" loads
	// as folder "/s/song", name "take".
	if (Glib::file_test (path, Glib::FILE_TEST_IS_DIR)) {
		rv = load_session (path, snapshot);
	} else {
		rv = load_session (Glib::path_get_dirname (path), snapshot);
	}
	// With a session present, even a failed load needs no startup machine.
	if (rv == 0 || _session) {
		return;
	}

	// Cleared so that the next request is not ignored, then the choice goes back to the startup
	// machine.
	SORREL_COMMAND_LINE::session_name.clear ();
	EngineControl* ec = dynamic_cast<EngineControl*> (audio_midi_setup.get (true));
	startup_fsm.reset (new StartupFSM (*ec));
	startup_fsm->signal_response ().connect (sigc::mem_fun (*this, &SORREL_UI::sfsm_response));
	startup_fsm->start ();
}

void
SORREL_UI::setup_profile ()
{
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	// A width of 1199 counts as small, 1200 does not. Only the presence of the variable is tested,
	// so even an empty value or "0" turns this on. Without a default screen the variable alone
	// decides.
	if ((screen && screen->get_width () < 1200) || getenv ("SORREL_NARROW_SCREEN")) {
		SORREL::Profile->set_small_screen ();
	}
	if (getenv ("MARTEN")) {
		SORREL::Profile->set_single_product ();
	}
}

void
SORREL_UI::check_announcements ()
{
	string const path = announcement_cache_path ();
	announcement_text.clear ();

	/* a FIFO or a device in its place would stall or flood the start */
	std::string why;
	// A missing cache is normal and gives no warning; the text then stays empty. The last argument
	// is 1048576.
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS) &&
	    !Kiln::read_regular_file (path, announcement_text, why, size_t (1) << 20)) {
		Kiln::warning << why << endmsg;
	}
	/* what was read is what this run shows; the fetch refreshes the
	 * cache for the next start */
	SORREL::pingback (PROGRAM_VERSION, path);
}

XMLNode*
SORREL_UI::keyboard_settings () const
{
	XMLNode* node = SORREL::Config->extra_xml ("Keyboard");
	if (node) {
		return node;
	}
	// The reference is to the map's own slot, so the node made on the first call is handed out
	// again on later ones. The caller must not delete it.
	std::unique_ptr<XMLNode>& fresh = empty_settings["Keyboard"];
	if (!fresh) {
		fresh.reset (new XMLNode ("Keyboard"));
	}
	return fresh.get ();
}

// Looks up a settings node by name and does not return null. The order is instant XML, extra XML,
// the environment fallback if allowed, then an empty node kept in empty_settings. The first two
// come from the session if one is loaded, otherwise from the global configuration, so the answer
// can change once a session loads.
XMLNode*
SORREL_UI::instant_settings (string const& name, bool with_fallback) const
{
	XMLNode* node = _session ? _session->state ().instant_xml (name) : SORREL::Config->instant_xml (name);
	if (!node) {
		/* where older versions of the program kept it */
		node = _session ? _session->extra_xml (name) : SORREL::Config->extra_xml (name);
	}
	if (!node && with_fallback) {
		// This step asks the global configuration even when a session is loaded, using the
		// variable's value as the name to look up.
		if (const char* p = getenv ("SORREL_INSTANT_XML_PATH")) {
			node = SORREL::Config->instant_xml (p);
			if (!node) {
				node = SORREL::Config->extra_xml (p);
			}
		}
	}
	if (node) {
		return node;
	}
	/* callers only read it; we keep it so it is freed with us */
	std::unique_ptr<XMLNode>& fresh = empty_settings[name];
	if (!fresh) {
		fresh.reset (new XMLNode (name));
	}
	return fresh.get ();
}

XMLNode*
SORREL_UI::editor_settings () const
{
	return instant_settings ("Editor", true);
}

XMLNode*
SORREL_UI::main_window_settings () const
{
	return instant_settings ("Main", true);
}

XMLNode*
SORREL_UI::mixer_settings () const
{
	return instant_settings ("Mixer", false);
}

XMLNode*
SORREL_UI::preferences_settings () const
{
	return instant_settings ("Preferences", false);
}

// Returns 0 to load the session anyway and 1 to leave it. Blocks until the user answers.
int
SORREL_UI::sr_mismatch_dialog (int64_t session_rate, int64_t engine_rate)
{
	SorrelDialog dialog (_ ("Sample Rate Mismatch"), true, false);
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox ());
	Gtk::Image* image = Gtk::manage (new Gtk::Image (Gtk::Stock::DIALOG_WARNING, Gtk::ICON_SIZE_DIALOG));
	// A local, unlike the managed box and image. It is declared after the dialog, so it is
	// destroyed first and leaves its container by itself.
	Gtk::Label message (string_compose (_ ("This session was created with a sample rate of %1 Hz, but\n"
					       "%2 is currently running at %3 Hz.  If you load this session,\n"
					       "audio may be played at the wrong sample rate.\n"),
					    session_rate, PROGRAM_NAME, engine_rate));
	image->set_alignment (Gtk::ALIGN_CENTER, Gtk::ALIGN_TOP);
	hbox->pack_start (*image, Gtk::PACK_EXPAND_WIDGET, 12);
	hbox->pack_end (message, Gtk::PACK_EXPAND_PADDING, 12);
	dialog.get_vbox ()->pack_start (*hbox, Gtk::PACK_EXPAND_PADDING, 6);
	dialog.add_button (_ ("Do not load session"), Gtk::RESPONSE_REJECT);
	dialog.add_button (_ ("Load session anyway"), Gtk::RESPONSE_ACCEPT);
	dialog.set_default_response (Gtk::RESPONSE_ACCEPT);
	dialog.set_position (Gtk::WIN_POS_CENTER);
	message.show ();
	image->show ();
	hbox->show ();
	/* closing the window does not load either */
	return dialog.run () == Gtk::RESPONSE_ACCEPT ? 0 : 1;
}

void
SORREL_UI::session_format_mismatch (std::string xml_path, std::string backup_path)
{
	// The tags go in as arguments %4 to %7, which keeps markup out of the translated text. Only
	// the two paths are escaped: "A&B" becomes "A&amp;B", while escaping the tags would show them
	// as plain text.
	const char* const start_big = "<span size=\"x-large\" weight=\"bold\">";
	const char* const end_big = "</span>";
	const char* const start_mono = "<tt>";
	const char* const end_mono = "</tt>";
	/* a path may hold markup characters ("&" in a folder name) */
	SorrelMessageDialog msg (string_compose (_ ("%4This is a session from an older version of %3%5\n\n"
						    "%3 has copied the old session file\n\n%6%1%7\n\nto\n\n%6%2%7\n\n"
						    "From now on, use the backup copy with older versions of %3"),
						 Glib::Markup::escape_text (xml_path),
						 Glib::Markup::escape_text (backup_path), PROGRAM_NAME, start_big,
						 end_big, start_mono, end_mono),
				 true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}
