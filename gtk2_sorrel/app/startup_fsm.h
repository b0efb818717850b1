/* StartupFSM: the start-up state machine. It turns the command line (a
 * session named, or -N) into a session to load or create, starts the
 * engine through the engine set-up dialog, has the application object
 * attach to the engine, and reports its result: load (0) or quit (1).
 *
 * GUI thread only. It does nothing after emitting a result, so the
 * receiver may delete it from inside the emission.
 */
#pragma once

#include <string>

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "sorrel/session.h"

class EngineControl;

class StartupFSM : public sigc::trackable
{
  public:
	enum Result {
		LoadSession = 0,
		ExitProgram = 1,
	};

	/* stored and shown by name (the GUI's enumeration registry) */
	enum MainState {
		WaitingForPreRelease = 0,
		WaitingForNewUser = 1,
		WaitingForSessionPath = 2,
		WaitingForEngineParams = 3,
		WaitingForPlugins = 4,
	};

	enum DialogID {
		PreReleaseDialog = 0,
		NewUserDialog = 1,
		NewSessionDialog = 2,
		AudioMIDISetup = 3,
		PluginDialog = 4,
	};

	explicit StartupFSM (EngineControl& setup_window);
	~StartupFSM ();

	void start ();
	/* after a failed load */
	void reset ();
	/* a session path from the platform */
	void handle_path (std::string const& path);

	sigc::signal1<void, Result>& signal_response () { return _signal_response; }

	/* the result, read after LoadSession */
	std::string        session_path;
	std::string        session_name;
	std::string        session_template;
	bool               session_is_new;
	SORREL::BusProfile bus_profile;

	/* Splits a session argument into folder and snapshot name: a folder,
	 * a state file in one, or a folder to be made for a new session.
	 * False (with a message in why) when it cannot name a session. */
	static bool session_from_argument (std::string const& arg, bool is_new, std::string& folder,
	                                   std::string& snapshot, bool& create, std::string& why);

  private:
	EngineControl&              engine_dialog;
	sigc::signal1<void, Result> _signal_response;
	sigc::connection            quit_connection;
	sigc::connection            load_connection;

	bool start_engine_and_attach ();
	void quit_requested ();
	void fail (std::string const& why);
};
