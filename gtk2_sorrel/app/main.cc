/* The GUI program's entry: the engine library and the application object
 * around the toolkit's main loop. */
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include <curl/curl.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

#include "guikit/application.h"
#include "kiln/compose.h"
#include "kiln/debug.h"
#include "kiln/error.h"
#include "kiln/thread.h"
#include "sorrel/audioengine.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/gui_support.h"
#include "sorrel/init.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/sorrel.h"

#include "app/bundle_env.h"
#include "app/diagnostics.h"
#include "app/sorrel_ui.h"
#include "app/text_receiver.h"
#include "config/command_line.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/script_run_bounds.h"
#include "config/ui_configuration.h"

using namespace std;

namespace {

// Not a constant in practice: fixup_bundle_environment is handed this string first, and the text
// domain, the engine's init and SORREL_UI read it afterwards.
string localedir = "/usr/local/share/sorrel6/locale";
SORREL_UI* ui = 0;
TextReceiver text_receiver (PROGRAM_NAME);

} // namespace

int
main (int argc, char* argv[])
{
	SORREL::check_for_old_configuration_files ();

	// curl_global_init is not thread-safe in every libcurl build, so it runs here, before the
	// engine and the interface are started. A non-zero result is only reported and the start goes
	// on.
	if (curl_global_init (CURL_GLOBAL_ALL)) {
		cerr << "curl_global_init() failed. The web is gone. We're all doomed." << endl;
	}

	fixup_bundle_environment (argc, argv, localedir);
	load_custom_fonts ();

	if (SORREL::translations_are_enabled ()) {
		setlocale (LC_ALL, "");
	}

	cerr << "bind txt domain [" << GETTEXT_PACKAGE << "] to " << localedir << endl;
	bindtextdomain (GETTEXT_PACKAGE, localedir.c_str ());
	// Translated texts come out as UTF-8 whatever the locale's own charset is, because GTK expects
	// UTF-8 in its labels.
	bind_textdomain_codeset (GETTEXT_PACKAGE, "UTF-8");

	pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, 0);

	// Listening starts before the options are parsed, so a message sent while parsing already has
	// a receiver.
	text_receiver.listen_to (Kiln::error);
	text_receiver.listen_to (Kiln::info);
	text_receiver.listen_to (Kiln::fatal);
	text_receiver.listen_to (Kiln::warning);

	if (SORREL_COMMAND_LINE::parse_opts (argc, argv)) {
		exit (1);
	}

	if (const char* flags = getenv ("SORREL_DEBUG_FLAGS")) {
		Kiln::parse_debug_options (flags);
	}

	cout << PROGRAM_NAME << PROGRAM_VERSION << _ (" (built using ") << SORREL::revision ()
	     << _ (" and GCC version ") << __VERSION__ << ")" << endl;

	// The version line is already printed at this point, so the option ends here without starting
	// the engine.
	if (SORREL_COMMAND_LINE::just_version) {
		exit (0);
	}

	if (!SORREL_COMMAND_LINE::no_splash) {
		cout << _ ("Copyright (C) the MartenZeta developers") << endl
		     << _ ("MartenZeta comes with ABSOLUTELY NO WARRANTY; it is free software, and you are welcome to "
			   "redistribute it under the terms of its licence.")
		     << endl;
	}

	if (!SORREL::init (SORREL_COMMAND_LINE::use_vst, SORREL_COMMAND_LINE::try_hw_optimization, localedir.c_str (),
			   true)) {
		Kiln::error << string_compose (_ ("could not initialize %1."), PROGRAM_NAME) << endmsg;
		// SORREL_UI, which otherwise brings the toolkit up, does not exist yet, so the message box
		// needs a Gtk::Main of its own.
		Gtk::Main main (argc, argv);
		Gtk::MessageDialog msg (
			string_compose (_ ("Could not initialize %1 (likely due to corrupt config files).\n"
					   "Run %1 from a commandline for more information."),
					PROGRAM_NAME),
			false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		msg.run ();
		exit (1);
	}
	/* the engine's init does not read the user's configuration file */
	SORREL::Config->load_state ();
	/* every script the GUI runs from now on is bounded */
	ScriptRunBounds::install ();

	// By default SIGPIPE ends the process when it writes to a pipe or socket whose reader has
	// gone. A failure to install the handler is a warning only.
	if (install_sigpipe_handler ()) {
		cerr << _ ("Cannot xinstall SIGPIPE error handler") << endl;
	}

	// A non-zero result means failure, and the program leaves before SORREL_UI is made.
	if (UIConfiguration::instance ().pre_gui_init ()) {
		Kiln::error << _ ("Could not complete pre-GUI initialization") << endmsg;
		exit (1);
	}

	ui = new SORREL_UI (&argc, &argv, localedir.c_str ());
	/* the toolkit's own start-up ignores SIGPIPE: ours goes back in */
	if (install_sigpipe_handler ()) {
		cerr << _ ("Cannot xinstall SIGPIPE error handler") << endl;
	}
	ui->run (text_receiver);
	// Read before the delete below, because the object that answers is gone after it.
	int const status = ui->exit_status ();

	/* surfaces still running (a quit that did not go through finish) */
	SORREL::ControlProtocolManager::instance ().drop_protocols ();
	Guikit::Application::instance ()->cleanup ();
	// The interface goes before the engine whose signals it is connected to.
	delete ui;
	ui = 0;

	/* no engine object may outlive the library */
	SORREL::AudioEngine::destroy ();
	SORREL::cleanup ();
	pthread_cancel_all ();
	return status;
}
