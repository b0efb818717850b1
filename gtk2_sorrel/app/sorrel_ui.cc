/* The application object: construction, members and teardown. */
#include "app/sorrel_ui.h"
#include "app/transport_bar.h"
#include "controls/sorrel_button.h"
#include "lanes/editor_commands.h"
#include "mixer/meterbridge.h"
#include "mixer/mixer_ui.h"
#include "preferences/rc_option_editor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <boost/bind/bind.hpp>
#include <libxml/xmlerror.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/control_protocol.h"
#include "sorrel/disk_reader.h"
#include "sorrel/disk_writer.h"
#include "sorrel/file_source.h"
#include "sorrel/gui_support.h"
#include "sorrel/latent.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_event.h"
#include "sorrel/session_graph.h"

#include "app/diagnostics.h"
#include "app/gtk_sorrel_enums.h"
#include "app/screensaver.h"
#include "app/splash.h"
#include "config/command_line.h"
#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_keyboard.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "kiln/stateful.h"
#include "lanes/time_axis_view_item.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"
#include "transport/mini_timeline.h"
#include "transport/shuttle_control.h"
#include "transport/time_info_box.h"

using namespace SORREL;

// Set by the first object constructed and left alone by later ones.
SORREL_UI* SORREL_UI::theSorrelUI = 0;

// Passed as a plain function to handle_old_configuration_files, which gets true only for a clear
// yes. The two path arguments are not used; with version 5 the text speaks of files from 5.x to be
// used for 6.x.
bool
SORREL_UI::ask_about_configuration_copy (std::string const&, std::string const&, int version)
{
	SorrelMessageDialog msg (string_compose (_ ("%1 %2.x has discovered configuration files from %1 %3.x.\n\n"
						    "Would you like these files to be copied and used for %1 %2.x?\n\n"
						    "(This will require you to restart %1.)"),
						 PROGRAM_NAME, 6, version),
				 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_YES_NO, true);
	msg.set_default_response (Gtk::RESPONSE_YES);
	msg.set_position (Gtk::WIN_POS_CENTER);
	msg.show_all ();
	// Closing the window gives a response other than RESPONSE_YES and so counts as no.
	return msg.run () == Gtk::RESPONSE_YES;
}

// The base class is constructed before the members, so it has received argc and argv before any
// clock or window proxy is made. The proxies given a bound create_ method hold this object's
// pointer and must not call it once the object is gone.
SORREL_UI::SORREL_UI (int* argcp, char** argvp[], const char* localedir)
	: Guikit::UI (PROGRAM_NAME, "gui", argcp, argvp)
	, gui_object_state (new GUIObjectState)
	, editor (0)
	, mixer (0)
	, rc_option_editor (0)
	, primary_clock (new MainClock ("primary", "transport", true))
	, secondary_clock (new MainClock ("secondary", "secondary", false))
	, big_clock (new AudioClock ("bigclock", false, "big", true, true, false, false, false))
	, global_bindings (0)
	, speaker_config_window ("speaker-config", _ ("Speaker Configuration"))
	, add_route_dialog ("add-routes", _ ("Add Tracks/Busses"))
	, about ("about", _ ("About"))
	, location_ui ("locations", Q_ ("Ranges|Locations"))
	, route_params ("inspector", _ ("Tracks and Busses"))
	, audio_midi_setup ("audio-midi-setup", _ ("Audio/MIDI Setup"))
	, export_video_dialog ("video-export", _ ("Video Export Dialog"))
	, lua_script_window ("script-manager", _ ("Script Manager"))
	, idleometer ("idle-o-meter", _ ("Idle'o'Meter"))
	, plugin_dsp_load_window ("plugin-dsp-load", _ ("Plugin DSP Load"))
	, transport_masters_window ("transport-masters", _ ("Transport Masters"))
	, session_option_editor ("session-options-editor", _ ("Properties"),
				 boost::bind (&SORREL_UI::create_session_option_editor, this))
	, add_video_dialog ("add-video", _ ("Add Video"), boost::bind (&SORREL_UI::create_add_video_dialog, this))
	, bundle_manager ("bundle-manager", _ ("Bundle Manager"), boost::bind (&SORREL_UI::create_bundle_manager, this))
	, big_clock_window ("big-clock", _ ("Big Clock"), boost::bind (&SORREL_UI::create_big_clock_window, this))
	, big_transport_window ("big-transport", _ ("Transport Controls"),
				boost::bind (&SORREL_UI::create_big_transport_window, this))
	, virtual_keyboard_window ("virtual-keyboard", _ ("Virtual Keyboard"),
				   boost::bind (&SORREL_UI::create_virtual_keyboard_window, this))
	, audio_port_matrix ("audio-connection-manager", _ ("Audio Connections"),
			     boost::bind (&SORREL_UI::create_global_port_matrix, this, DataType (DataType::AUDIO)))
	, midi_port_matrix ("midi-connection-manager", _ ("MIDI Connections"),
			    boost::bind (&SORREL_UI::create_global_port_matrix, this, DataType (DataType::MIDI)))
	, key_editor ("key-editor", _ ("Keyboard Shortcuts"), boost::bind (&SORREL_UI::create_key_editor, this))
	, status_bar_visibility ("status-bar")
	, _feedback_exists (false)
	, disk_speed_dialog_active (false)
	, rec_enabled_streams (0)
	, engine_starts (0)
	, post_engine_done (false)
	, _exit_status (0)
	, suppress_dual_punch (false)
	, _numpad_locate_happening (false)
	, _pending_locate_num (0)
	, log_alert_level (0)
{
	Guikit::init (localedir);
	UIConfiguration::instance ().post_gui_init ();
	// These two are made in the body and not in the member list, so that Guikit::init and the
	// configuration's post_gui_init have run before them.
	shuttle_box.reset (new ShuttleControl);
	mini_timeline.reset (new MiniTimeline);

	// A true result ends the program further down, so this stands before the object is published
	// as the instance and before any action or signal is set up.
	if (SORREL::handle_old_configuration_files (&ask_about_configuration_copy)) {
		/* this version has run now: do not ask again */
		int fd = ::open (SORREL::been_here_before_path (-1).c_str (), O_CREAT | O_TRUNC | O_RDWR, 0666);
		if (fd >= 0) {
			::close (fd);
		}
		SorrelMessageDialog msg (
			string_compose (_ ("Your configuration files were copied. You can now restart %1."),
					PROGRAM_NAME),
			true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
		// _exit skips static destructors and exit handlers, so no shutdown code runs from this
		// half-built state after the files were copied.
		_exit (0);
	}

	if (!theSorrelUI) {
		theSorrelUI = this;
	}
	// Unlike theSorrelUI this is set without a test, so the newest object takes over the hooks.
	// The destructor clears them only if they still point to it.
	ApplicationHooks::set_instance (this);

	main_window_visibility.reset (new Guikit::VisibilityTracker (_main_window));

	// libxml passes the first argument back to the handler as its context, which is how the
	// callbacks reach this object. Where both kinds are set, libxml reports its errors through the
	// structured one.
	xmlSetGenericErrorFunc (this, libxml_generic_error_func);
	xmlSetStructuredErrorFunc (this, libxml_structured_error_func);

	setup_gtk_sorrel_enums ();

	keyboard.reset (new SorrelKeyboard (*this));
	// The saved keyboard settings are applied before the key bindings are set up, so that the
	// set-up works with the user's settings and not the defaults.
	keyboard->set_state (*keyboard_settings (), Kiln::Stateful::loading_state_version);
	keyboard->setup_keybindings ();

	ActionManager::init ();
	/* surfaces ask from their own threads */
	SORREL::BasicUI::set_action_finder (&ActionManager::known_action);
	// Asked for only after setup_keybindings. A null result is reported and the start continues,
	// so later code cannot count on global_bindings being set.
	global_bindings = Guikit::Bindings::get_bindings ("Global");
	if (!global_bindings) {
		Kiln::error << _ ("Global keybindings are missing") << endmsg;
	}
	/* the windows' toggle actions are bound with the global keys */
	WM::Manager::set_window_bindings (global_bindings);
	// Comes after the action manager is initialised and the windows have been given the global
	// bindings.
	install_actions ();
	setup_log ();
	register_log_action ();

	/* the transport clocks follow the audible position */
	Clock.connect ([this] (samplepos_t p) {
		primary_clock->set (p, false, 0);
		secondary_clock->set (p, false, 0);
	});
	// The signal belongs to the AudioClock class and not to one clock, so a mode change in another
	// clock is stored too.
	AudioClock::ModeChanged.connect (sigc::mem_fun (*this, &SORREL_UI::store_clock_modes));
	primary_clock->ValueEdited.connect (sigc::mem_fun (*this, &SORREL_UI::primary_clock_value_changed));
	secondary_clock->ValueEdited.connect (sigc::mem_fun (*this, &SORREL_UI::secondary_clock_value_changed));
	big_clock->ValueEdited.connect (sigc::mem_fun (*this, &SORREL_UI::big_clock_value_changed));

	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &SORREL_UI::parameter_changed));
	boost::function<void (std::string)> pc = [this] (std::string k) { parameter_changed (k); };
	// The same handler serves the connection above and this pass over the parameters, so present
	// values and later changes are applied by one piece of code.
	UIConfiguration::instance ().map_parameters (pc);

	connect_engine_signals ();

	SORREL::Config->ParameterChanged.connect (
		forever_connections, MISSING_INVALIDATOR, [this] (std::string) { set_flat_buttons (); }, this);
	// The signal tells only of later changes, so the first state is set by hand. The handler
	// ignores which parameter changed and simply sets the buttons again.
	set_flat_buttons ();

	theme_changed.connect (sigc::mem_fun (*this, &SORREL_UI::on_theme_changed));
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &SORREL_UI::on_theme_changed));
	UIConfiguration::instance ().DPIChanged.connect (sigc::mem_fun (*this, &SORREL_UI::on_theme_changed));
	// Theme, colour and DPI changes share one handler; this direct call applies the look in force
	// at start, for which no signal is sent here.
	on_theme_changed ();

	setup_profile ();

	// The pool belongs to the calling thread, so it must be made here in the GUI thread, before
	// that thread creates session events.
	SessionEvent::create_per_thread_pool ("GUI", 4096);

	// The resolution is settled before the heights are set, since text size depends on it.
	UIConfiguration::instance ().reset_dpi ();
	/* the item names' font, before any item is made */
	TimeAxisViewItem::set_constant_heights ();

	restore_proxies_and_register ();

	UIConfiguration::instance ().load_rc_file (false, true);

	// When the option is given, the engine's ports are kept from being connected. The flag is
	// static and so holds for all ports.
	SORREL::Port::_connecting_blocked = SORREL_COMMAND_LINE::no_connect_ports;
}

void
SORREL_UI::connect_engine_signals ()
{
	/* notices reach the GUI thread through its event loop, whichever
	 * thread emits; the questions are answered in the emitting thread,
	 * which waits for the answer */
	DiskWriter::Overrun.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { disk_overrun_handler (); }, this);
	DiskReader::Underrun.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { disk_underrun_handler (); }, this);
	// The reason is taken by value: the handler runs later in the GUI thread, when the emitting
	// thread's own string may be gone.
	DiskWriter::WriteFailed.connect (
		forever_connections, MISSING_INVALIDATOR, [this] (std::string why) { disk_write_failed_handler (why); },
		this);
	Session::VersionMismatch.connect (
		forever_connections, MISSING_INVALIDATOR,
		[this] (std::string x, std::string b) { session_format_mismatch (x, b); }, this);
	Session::Dialog.connect (
		forever_connections, MISSING_INVALIDATOR, [this] (std::string m) { session_dialog (m); }, this);
	// Connected in the same thread because the engine needs the returned value before it can
	// continue; a handler queued to the GUI thread could not give one.
	Session::AskAboutPendingState.connect_same_thread (forever_connections,
							   [this] () { return pending_state_dialog (); });
	Session::AskAboutSampleRateMismatch.connect_same_thread (
		forever_connections, [this] (samplecnt_t s, samplecnt_t e) { return sr_mismatch_dialog (s, e); });
	Session::NotifyAboutSampleRateMismatch.connect (
		forever_connections, MISSING_INVALIDATOR,
		[this] (samplecnt_t s, samplecnt_t e) { sr_mismatch_message (s, e); }, this);
	Session::Quit.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { finish (); }, this);
	SessionGraph::FeedbackDetected.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { feedback_detected (); }, this);
	SessionGraph::SuccessfulGraphSort.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { successful_graph_sort (); }, this);
	Latent::DisableSwitchChanged.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { latency_switch_changed (); }, this);
	// The returned number goes straight back to the emitter as the user's decision about the file.
	Session::MissingFile.connect_same_thread (
		forever_connections, [this] (Session* s, std::string p, DataType t) { return missing_file (s, p, t); });
	FileSource::AmbiguousFileName.connect_same_thread (
		forever_connections,
		[this] (std::string f, std::vector<std::string> h) { return ambiguous_file (f, h); });
	SORREL::GUIIdle.connect (
		forever_connections, MISSING_INVALIDATOR, [this] () { gui_idle_handler (); }, this);
}

SORREL_UI::~SORREL_UI ()
{
	// Saved first, before the teardown below takes apart the objects the settings relate to.
	UIConfiguration::instance ().save_state ();
	// The screen saver settings belong to the X server and would stay changed after the program
	// ends. If nothing is held, the call does nothing.
	SORREL_UI_UTILS::inhibit_screensaver (false);
	stop_video_server (false);
	teardown_log ();

	// getenv returns non-null even for a variable set to an empty text, so its mere presence
	// counts. The resets free these objects now, ahead of the mixer and editor.
	if (getenv ("SORREL_RUNNING_UNDER_VALGRIND")) {
		big_clock.reset ();
		primary_clock.reset ();
		secondary_clock.reset ();
		gui_object_state.reset ();
		_shared_popup_menu.reset ();
		main_window_visibility.reset ();
	}

	// Cut before the editor and mixer go, so that a tab change during their removal cannot call
	// into this object.
	_tabs_switch_connection.disconnect ();
	/* the editor lives until the process ends; only a leak check wants
	 * it taken apart */
	if (getenv ("SORREL_RUNNING_UNDER_VALGRIND")) {
		delete editor;
		// Cleared so that later teardown code finds null and not a pointer to a deleted editor.
		editor = 0;
	}
	// Deleting null is harmless, so this also holds when the mixer was never created.
	delete mixer;
	Meterbridge::destroy_instance ();
	delete rc_option_editor;

	/* the registry must not reach a proxy or dialog of ours any more */
	for (WM::ProxyBase* p : window_proxies ()) {
		// The proxies held as members are destroyed only after this body ends, so their pointers
		// are still valid while they are taken out of the registry.
		WM::Manager::instance ().remove (p);
	}
	// If another object has registered since, its registration is left in place.
	if (ApplicationHooks::instance () == this) {
		ApplicationHooks::set_instance (0);
	}
	// Handlers connected with this object as their event loop reach it as requests, so processing
	// is stopped before the members they use are destroyed.
	stop_request_processing ();
}
