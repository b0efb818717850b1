/* StartupFSM: the start-up state machine. It leads from program start to a
 * chosen session on a running engine, showing one dialog at a time and
 * only where needed: the pre-release notice (pre-release builds), the
 * new-user wizard on the first run, the session chooser unless a usable
 * session was named, the engine set-up dialog unless the engine can start
 * without it, and the plug-in scan. It ends by emitting one Result.
 *
 * GUI thread only. It does nothing after emitting a result, so the
 * receiver may delete it from inside the emission. Its own dialogs are
 * deleted from an idle callback once answered; the engine set-up dialog is
 * the application object's and only shown and hidden here.
 */
#pragma once

#include <cstdint>
#include <string>

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

namespace Gtk {
class Window;
}

class EngineControl;
class NewUserWizard;
class SessionDialog;
class SorrelDialog;

class StartupFSM : public sigc::trackable
{
public:
	enum Result {
		SessionChosen = 0,
		QuitRequested = 1,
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

	explicit StartupFSM (EngineControl&);
	~StartupFSM ();

	void start ();
	/* the session chooser again, after a failed load */
	void reset ();
	/* a path the desktop asked to open while the machine exists */
	void handle_path (std::string const& path);

	sigc::signal1<void, Result>& signal_response () { return _signal_response; }

	MainState state () const { return _state; }
	/* the dialog shown now; for tests */
	SessionDialog* session_chooser () const { return session_dialog; }
	NewUserWizard* new_user_wizard () const { return new_user_dialog; }

	/* the choice, read after SessionChosen */
	std::string session_folder;
	std::string session_name;
	std::string session_template;
	int32_t session_sample_rate;
	bool session_is_new;
	int32_t master_channel_count;

	/* the pre-release marker of this version's configuration folder */
	static std::string pre_release_marker_path ();
	/* whether a version string names a pre-release build */
	static bool is_pre_release (std::string const& version);

private:
	bool new_user;
	bool new_session_required;
	MainState _state;
	EngineControl& audiomidi_dialog;
	NewUserWizard* new_user_dialog;
	SessionDialog* session_dialog;
	SorrelDialog* pre_release_dialog;
	sigc::connection current_dialog_connection;
	sigc::signal1<void, Result> _signal_response;

	void queue_finish ();
	void dialog_hidden (Gtk::Window*);
	void load_from_application_api (std::string const& path);

	void dialog_response_handler (int response, DialogID);

	void show_pre_release_dialog ();
	void show_new_user_dialog ();
	void show_session_dialog (bool require_new);
	void show_audiomidi_dialog ();
	void show_plugin_scan_dialog ();

	void handle_waiting_for_session_path ();
	void start_audio_midi_setup ();
	void plugin_stage ();
	[[noreturn]] void start_failed (std::string const& why);
	int check_session_parameters (bool must_be_new);
	bool get_session_parameters_from_path (std::string const& path, std::string const& template_name,
					       bool must_be_new);
	void resolve_template (std::string const& template_name);
	bool ask_about_loading_existing_session (std::string const& path);
	/* an information message with an OK button, over the chooser */
	void tell (std::string const& msg);

	template <typename T>
	void close_dialog (T*& dialog);
};
