#include "app/startup_fsm.h"

#include <unistd.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "guikit/application.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/file_utils.h"
#include "sorrel/filename_extensions.h"

#include "app/command_line.h"
#include "engine_setup/engine_dialog.h"
#include "app/i18n.h"
#include "app/sorrel_ui.h"
#include "app/splash.h"

using namespace std;

StartupFSM::StartupFSM (EngineControl& setup_window)
	: session_is_new (false)
	, engine_dialog (setup_window)
{
	Guikit::Application* app = Guikit::Application::instance ();
	quit_connection = app->ShouldQuit.connect (sigc::mem_fun (*this, &StartupFSM::quit_requested));
	load_connection = app->ShouldLoad.connect (sigc::mem_fun (*this, &StartupFSM::handle_path));
}

StartupFSM::~StartupFSM ()
{
	quit_connection.disconnect ();
	load_connection.disconnect ();
}

bool
StartupFSM::session_from_argument (string const& arg, bool is_new, string& folder, string& snapshot, bool& create,
                                   string& why)
{
	if (arg.empty ()) {
		why = _("No session was named");
		return false;
	}
	string path = arg;
	if (!Glib::path_is_absolute (path)) {
		path = Glib::build_filename (Glib::get_current_dir (), path);
	}
	/* "a/b/" names the folder b */
	while (path.size () > 1 && path[path.size () - 1] == '/') {
		path.erase (path.size () - 1);
	}

	if (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		folder = Glib::path_get_dirname (path);
		snapshot = Kiln::basename_nosuffix (path);
	} else {
		folder = path;
		snapshot = Glib::path_get_basename (path);
	}

	string const statefile = Glib::build_filename (folder, snapshot + SORREL::statefile_suffix);
	bool const exists = Glib::file_test (statefile, Glib::FILE_TEST_IS_REGULAR);
	if (!exists && !is_new) {
		why = string_compose (_("There is no session in \"%1\""), folder);
		return false;
	}
	if (SORREL::Session::session_name_is_legal (snapshot)) {
		why = string_compose (_("\"%1\" cannot be used as a session name"), snapshot);
		return false;
	}
	create = !exists;
	return true;
}

void
StartupFSM::start ()
{
	if (!SORREL_COMMAND_LINE::no_splash) {
		try {
			Splash::instance ()->display ();
		} catch (failed_constructor&) {
			/* no picture: start without it */
		}
	}

	string why;
	if (!session_from_argument (SORREL_COMMAND_LINE::session_name, SORREL_COMMAND_LINE::new_session, session_path,
	                            session_name, session_is_new, why)) {
		fail (why + "\n" + _("Start with a session folder, or with -N and the folder of a new session."));
		return;
	}
	session_template = SORREL_COMMAND_LINE::load_template;

	if (!start_engine_and_attach ()) {
		return;
	}
	_signal_response (LoadSession); /* EMIT SIGNAL */
}

bool
StartupFSM::start_engine_and_attach ()
{
	if (engine_dialog.start_engine ()) {
		fail (_("The audio engine could not be started."));
		return false;
	}
	SORREL_UI::instance ()->attach_to_engine ();
	return true;
}

void
StartupFSM::reset ()
{
	/* there is no session chooser to go back to */
	fail (_("The session could not be opened."));
}

void
StartupFSM::handle_path (string const& path)
{
	string why;
	if (!session_from_argument (path, false, session_path, session_name, session_is_new, why)) {
		Kiln::error << why << endmsg;
		return;
	}
	session_template.clear ();
	if (!start_engine_and_attach ()) {
		return;
	}
	_signal_response (LoadSession); /* EMIT SIGNAL */
}

void
StartupFSM::quit_requested ()
{
	_signal_response (ExitProgram); /* EMIT SIGNAL */
}

void
StartupFSM::fail (string const& why)
{
	Kiln::error << why << endmsg;
	/* a start that could not happen is not a normal end */
	SORREL_UI::instance ()->set_exit_status (1);
	_signal_response (ExitProgram); /* EMIT SIGNAL */
}
