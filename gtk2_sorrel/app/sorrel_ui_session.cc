/* The application object: loading, creating, binding and saving sessions. */
#include <algorithm>
#include <ctime>
#include <iostream>
#include <sstream>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stock.h>

#include "controls/prompter.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_watch.h"
#include "sorrel/bus_profile.h"
#include "sorrel/control_protocol.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/gui_support.h"
#include "sorrel/location.h"
#include "sorrel/port_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_metadata.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"

#include "app/nsm_client.h"
#include "app/sorrel_ui.h"
#include "app/splash.h"
#include "config/delete_when_idle.h"
#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "config/timers.h"
#include "config/utils.h"
#include "guikit/action_manager.h"
#include "kiln/enumwriter.h"
#include <glibmm/miscutils.h>

#include "app/transport_bar.h"
#include "config/actions.h"
#include "engine_setup/engine_dialog.h"
#include "guikit/utils.h"
#include "kiln/xml++.h"
#include "mixer/meterbridge.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_window.h"
#include "session_dialogs/missing_filesource_dialog.h"
#include "session_dialogs/missing_plugin_dialog.h"
#include "session_dialogs/session_archive_dialog.h"
#include "session_dialogs/session_dialog.h"
#include "session_dialogs/session_metadata_dialog.h"
#include "session_dialogs/template_dialog.h"
#include "transport/main_clock.h"
#include "transport/mini_timeline.h"
#include "transport/shuttle_control.h"
#include "transport/time_info_box.h"
#include "video/video_timeline.h"

using namespace SORREL;

// Returns -1 when the load is refused or fails. Zero means that it succeeded or that it waits for
// the engine dialog's answer, so zero doesn't prove that a session is open.
int
SORREL_UI::load_session (std::string const& path, std::string const& snapshot, std::string template_folder)
{
	/* a modal dialog of this load runs a main loop, from which another
	 * load may be asked for */
	if (_session_load_in_progress) {
		return -1;
	}
	// Each return from here on has to clear the flag by hand. One that forgot would refuse all
	// later loads, and store_clock_modes would stop keeping changes.
	_session_load_in_progress = true;

	// Applies only when a session is being replaced. With none open, the load goes straight to
	// stage two and leaves the engine as it is.
	if (_session) {
		if (unload_session (false)) {
			/* the user kept it */
			hide_splash ();
			_session_load_in_progress = false;
			return -1;
		}
		float sr = 0;
		SampleFormat fmt;
		std::string version;
		const std::string state = Glib::build_filename (path, snapshot + SORREL::statefile_suffix);
		/* the start built it; one built now would set the engine up again */
		EngineControl* ec = dynamic_cast<EngineControl*> (audio_midi_setup.get (false));
		/* an unreadable file has no rate to ask for: stage two says what is wrong with it */
		if (SORREL::Session::get_info_from_path (state, sr, fmt, version) == 0 && ec) {
			// The rate saved with the session is handed to the engine dialog before it may be
			// shown, so the user starts from the rate the session needs.
			ec->set_desired_sample_rate ((uint32_t) sr);
		}
		if (ec && !AudioEngine::instance ()->running ()) {
			ec->set_position (Gtk::WIN_POS_CENTER);
			ec->present ();
			// The bound arguments are copies, so they outlive this call and the references it was
			// given. The load goes on in audio_midi_setup_reconfigure_done.
			_engine_dialog_connection = ec->signal_response ().connect (
				sigc::bind (sigc::mem_fun (*this, &SORREL_UI::audio_midi_setup_reconfigure_done), path,
					    snapshot, template_folder));
			_session_load_in_progress = false;
			return 0;
		}
	}

	const int r = load_session_stage_two (path, snapshot, template_folder);
	_session_load_in_progress = false;
	return r;
}

void
SORREL_UI::audio_midi_setup_reconfigure_done (int response, std::string path, std::string snapshot,
					      std::string template_folder)
{
	// Dropped first, so that a later response of the same dialog, which is reused, doesn't start
	// this load again.
	_engine_dialog_connection.disconnect ();
	if (response != Gtk::RESPONSE_DELETE_EVENT && !AudioEngine::instance ()->running ()) {
		return;
	}
	if (EngineControl* ec = dynamic_cast<EngineControl*> (audio_midi_setup.get (false))) {
		ec->hide ();
	}
	load_session_stage_two (path, snapshot, template_folder);
}

namespace {

/* what went wrong before a failed load, for its message; the whole queue
 * goes to the terminal */
std::string
collect_errors (bool creating = false)
{
	std::ostringstream shown;
	if (Guikit::UI::theGtkUI) {
		Guikit::UI::theGtkUI->dump_errors (shown, 6);
		if (creating) {
			std::cerr << "Here are the errors associated with this failed session:\n";
		}
		Guikit::UI::theGtkUI->dump_errors (std::cerr, 0);
		if (creating) {
			std::cerr << "---------\n";
		}
		// Emptied after both dumps, so that the message of a later failure doesn't repeat these
		// errors.
		Guikit::UI::theGtkUI->clear_errors ();
	}
	return shown.str ();
}

// Shows a message, waits for the answer and returns the response. With markup set, the caller must
// escape all names and error texts it puts into the text.
int
run_load_message (std::string const& text, bool markup, Gtk::ButtonsType buttons, std::string const& title,
		  std::string const& secondary = std::string ())
{
	SorrelMessageDialog msg (text, markup, Gtk::MESSAGE_INFO, buttons, false);
	msg.set_title (title);
	if (!secondary.empty ()) {
		msg.set_secondary_text (secondary);
	}
	msg.set_position (Gtk::WIN_POS_CENTER);
	const int r = msg.run ();
	msg.hide ();
	return r;
}

} // namespace

// Builds the session and binds it to the engine and the windows. Any failure shows its reason,
// takes the splash down and returns -1 before the engine or the recent list has been touched.
int
SORREL_UI::load_session_stage_two (std::string const& path, std::string const& snapshot, std::string template_folder)
{
	SORREL::BootMessage (
		string_compose (_ ("Please wait while %1 loads your session"), PROGRAM_NAME)); /* EMIT SIGNAL */

	Session* s = 0;
	// Nothing may escape from here, as callers expect a result code. The catch clauses are tried
	// in order, so the catch-all has to stay last.
	try {
		s = new Session (*AudioEngine::instance (), path, snapshot, 0, template_folder);
	} catch (PortManager::PortRegistrationFailure const& e) {
		SorrelMessageDialog msg (Guikit::markup_escape_text (e.what ()), true, Gtk::MESSAGE_INFO,
					 Gtk::BUTTONS_NONE, false);
		msg.add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
		msg.set_title (_ ("Port Registration Error"));
		msg.set_secondary_text (_ ("Click the Close button to try again."));
		msg.set_position (Gtk::WIN_POS_CENTER);
		const int r = msg.run ();
		msg.hide ();
		if (r == Gtk::RESPONSE_CANCEL) {
			exit (1);
		}
		hide_splash ();
		return -1;
	} catch (SessionException const& e) {
		const std::string errors = collect_errors ();
		// Shown without markup, so path, snapshot and errors go in as they are.
		run_load_message (string_compose (_ ("Session \"%1 (snapshot %2)\" did not load successfully:\n%3%4%5"),
						  path, snapshot, e.what (), errors.empty () ? "" : "\n\n---", errors),
				  false, Gtk::BUTTONS_OK, _ ("Loading Error"));
		hide_splash ();
		return -1;
	} catch (...) {
		const std::string errors = collect_errors ();
		// This message is markup, so the inserted texts are escaped: a folder named "Rock & Roll"
		// would otherwise make the text invalid.
		run_load_message (
			string_compose (_ ("Session \"%1 (snapshot %2)\" did not load successfully.%3%4"),
					Guikit::markup_escape_text (path), Guikit::markup_escape_text (snapshot),
					errors.empty () ? "" : "\n\n---", Guikit::markup_escape_text (errors)),
			true, Gtk::BUTTONS_OK, _ ("Loading Error"));
		hide_splash ();
		return -1;
	}

	// The session now exists and the load goes through. The dialogs about missing files and
	// plugins below only inform; their answers aren't read.
	AudioEngine::instance ()->set_session (s);
	/* the chooser offers it at the next start */
	SORREL::store_recent_sessions (s->snapshot_name (), s->path ());

	{
		const std::list<std::string> missing = s->media ().missing_filesources (DataType::MIDI);
		if (!missing.empty ()) {
			MissingFileSourceDialog d (_session, missing, DataType::MIDI);
			d.run ();
		}
	}
	{
		const std::list<std::string> plugins = s->media ().unknown_processors ();
		if (!plugins.empty ()) {
			MissingPluginDialog d (_session, plugins);
			d.run ();
		}
	}
	if (!s->state ().writable ()) {
		run_load_message (_ ("This session has been opened in read-only mode.\n\nYou will not be able to "
				     "record or save."),
				  true, Gtk::BUTTONS_OK, _ ("Read-only Session"));
	}

	/* only state recovered after a crash is unsaved when the engine is done */
	const bool recovered = s->dirty ();
	set_session (s);
	// Whatever the binding marked as modified is wiped here. Recovered state is marked again, so
	// that closing the session still asks whether to save it.
	if (_session) {
		_session->set_clean ();
		if (recovered) {
			_session->set_dirty ();
		}
	}
	{
		Timers::TimerSuspender t;
		flush_pending (10);
	}
	// Runs last, when the session is bound and the windows have caught up. A template folder
	// without this script is passed over quietly by meta_session_setup.
	if (!template_folder.empty ()) {
		meta_session_setup (Glib::build_filename (template_folder, "template.lua"));
	}
	return 0;
}

// Zero covers three outcomes: the session was made, the user kept the old one, or the work waits
// for the engine dialog. A caller that needs to know must look at _session.
int
SORREL_UI::build_session (std::string const& path, std::string const& snapshot, std::string const& session_template,
			  BusProfile const& bus_profile, bool from_startup_fsm)
{
	if (_session) {
		const int r = unload_session (false);
		if (r < 0) {
			return -1;
		}
		if (r > 0) {
			/* the user kept it */
			return 0;
		}
	}
	AudioEngine* const engine = AudioEngine::instance ();
	// At program start a running engine is taken as set up. Later on, the engine is also asked
	// whether it still requires setup.
	if (engine->running () && (from_startup_fsm || !engine->setup_required ())) {
		return build_session_stage_two (path, snapshot, session_template, bus_profile);
	}
	/* the new session is made once the user has the engine running */
	engine->stop (false);
	// Passing true creates the dialog if there is none yet, unlike the lookups with false
	// elsewhere, which can return null.
	EngineControl* ec = dynamic_cast<EngineControl*> (audio_midi_setup.get (true));
	ec->set_position (Gtk::WIN_POS_CENTER);
	ec->set_modal (true);
	ec->present ();
	// Path, names and bus profile are copied into the slot, so the caller's objects may be gone by
	// the time the user answers.
	_engine_dialog_connection = ec->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &SORREL_UI::audio_midi_setup_for_new_session_done), path, snapshot,
			    session_template, bus_profile));
	return 0;
}

void
SORREL_UI::audio_midi_setup_for_new_session_done (int response, std::string path, std::string snapshot,
						  std::string session_template, BusProfile bus_profile)
{
	_engine_dialog_connection.disconnect ();
	EngineControl* ec = dynamic_cast<EngineControl*> (audio_midi_setup.get (false));
	if (!ec) {
		return;
	}
	// Closing the window only lifts the modality here. Whether the session is made depends on the
	// engine running, not on the response.
	if (response == Gtk::RESPONSE_DELETE_EVENT) {
		ec->set_modal (false);
	}
	if (!AudioEngine::instance ()->running ()) {
		return;
	}
	// The dialog must stop holding the input before stage two, which may show an error message or
	// ask about the template's script.
	ec->set_modal (false);
	ec->hide ();
	build_session_stage_two (path, snapshot, session_template, bus_profile);
}

// Creates the session on disk, gives it the last window layout, binds it and saves it. A failed
// creation returns -1 with nothing bound.
int
SORREL_UI::build_session_stage_two (std::string const& path, std::string const& snapshot,
				    std::string const& session_template, BusProfile const& bus_profile)
{
	/* a script template sets up an empty session once it is saved */
	std::string engine_template = session_template;
	// The prefix is 11 characters long. For "urn:sorrel:/x/a.lua" the engine gets no template, and
	// substr (11) below yields "/x/a.lua" for meta_session_setup. A name shorter than the prefix
	// simply compares unequal.
	bool const scripted = session_template.compare (0, 11, "urn:sorrel:") == 0;
	if (scripted) {
		engine_template.clear ();
	}

	Session* s = 0;
	try {
		s = new Session (*AudioEngine::instance (), path, snapshot,
				 bus_profile.master_out_channels ? &bus_profile : 0, engine_template);
	} catch (std::exception const& e) {
		// Collected before the message is built, because collect_errors also empties the queue.
		const std::string errors = collect_errors (true);
		// Only a SessionException has its own text put into the message; other exceptions get the
		// general wording with the collected errors.
		const SessionException* se = dynamic_cast<SessionException const*> (&e);
		run_load_message (se ? string_compose (_ ("Could not create session in \"%1\": %2%3%4"), path,
						       e.what (), errors.empty () ? "" : "\n\n---", errors)
				     : string_compose (_ ("Could not create session in \"%1\"%2%3"), path,
						       errors.empty () ? "" : "\n\n---", errors),
				  false, Gtk::BUTTONS_OK, _ ("Loading Error"));
		return -1;
	} catch (...) {
		const std::string errors = collect_errors (true);
		run_load_message (string_compose (_ ("Could not create session in \"%1\"%2%3"), path,
						  errors.empty () ? "" : "\n\n---", errors),
				  false, Gtk::BUTTONS_OK, _ ("Loading Error"));
		return -1;
	}

	AudioEngine::instance ()->set_session (s);
	/* the chooser offers it at the next start */
	SORREL::store_recent_sessions (s->snapshot_name (), s->path ());
	/* a new session starts with the windows as they were last, at its start */
	for (char const* name : { "Editor", "Mixer", "Preferences" }) {
		XMLNode* n = SORREL::Config->instant_xml (name);
		if (!n) {
			continue;
		}
		if (n->name () == "Editor") {
			// Removed before the copy below is taken: a selection made in another session has no
			// meaning in a new one.
			n->remove_nodes_and_delete ("Selection");
		}
		s->state ().add_instant_xml (*new XMLNode (*n), false);
	}
	// Resets the position taken over with the layout. Otherwise the new session would open with
	// its playhead wherever the last one had stopped.
	if (XMLNode* ed = s->state ().instant_xml ("Editor")) {
		ed->set_property ("playhead", "0");
		ed->set_property ("left-frame", "0");
	}
	set_session (s);
	/* a new session is on disk under its own name at once; a quit asked for
	 * while it was being set up may have closed it already */
	if (!_session) {
		return 0;
	}
	_session->state ().save_state ("");
	if (scripted) {
		meta_session_setup (session_template.substr (11));
	}
	return 0;
}

// Binds the whole GUI to a session, or with null releases it. The first half serves both cases;
// after the early return everything may rely on a session. New code belongs in the half that fits
// its needs.
void
SORREL_UI::set_session (Session* s)
{
	// Comes first, since most of what follows reads _session and not the argument.
	SessionHandlePtr::set_session (s);
	WM::Manager::instance ().set_session (s);
	AutomationWatch::instance ().set_session (s);
	ControlProtocolManager::instance ().set_session (s);

	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, _session != 0);
	/* no external transport master drives this engine: the transport is ours */
	ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, _session != 0);
	for (AudioClock* c :
	     { (AudioClock*) primary_clock.get (), (AudioClock*) secondary_clock.get (), big_clock.get () }) {
		c->set_session (s);
	}
	/* lanes and strips read their state from the store as they are built */
	if (XMLNode* ui_node = _session ? _session->extra_xml ("UI") : 0) {
		for (XMLNode* c : ui_node->children ()) {
			if (c->name () == GUIObjectState::xml_node_name) {
				// One matching node is enough, so the search stops here. It must happen before
				// connect_dependents_to_session, which lets lanes and strips be built from the
				// store.
				gui_object_state->load (*c);
				break;
			}
		}
	}
	connect_dependents_to_session (s);
	if (_transport_bar) {
		_transport_bar->transport_ctrl.set_session (s);
	}
	if (s) {
		// Transport controls are registered with each session anew, as they outlive it.
		for (boost::shared_ptr<TransportControllable> c :
		     { roll_controllable, stop_controllable, goto_start_controllable, goto_end_controllable,
		       auto_loop_controllable, play_selection_controllable, rec_controllable }) {
			s->add_controllable (c);
		}
	}
	// These are used without a null test, unlike the transport bar and the time info box, so they
	// must have been created before the first call.
	shuttle_box->set_session (s);
	LuaInstance::instance ()->set_session (s);
	LuaWindow::instance ()->set_session (s);
	mini_timeline->set_session (s);
	if (time_info_box) {
		time_info_box->set_session (s);
	}
	repack_transport_hbox ();
	rebuild_editor_meter ();
	session_latency_updated ();

	map_transport_state ();
	// Without a session the actions for writing and for ranges are switched off, the blinking
	// stops, and nothing below is connected.
	if (!_session) {
		ActionManager::set_sensitive (ActionManager::write_sensitive_actions, false);
		ActionManager::set_sensitive (ActionManager::range_sensitive_actions, false);
		/* these two hold session state of their own */
		session_option_editor.drop_window ();
		add_video_dialog.drop_window ();
		blink_connection.disconnect ();
		update_title ();
		return;
	}
	/* a session bound while a session manager drives us is the manager's */
	if (session_manager_client) {
		_session->state ().set_session_manager_controlled (session_manager_client->is_active ());
	}
	/* built now and kept hidden, so they follow the session from its start */
	lua_script_window.get (true);
	plugin_dsp_load_window.get (true);
	transport_masters_window.get (true);
	start_blinking ();
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "FlushWastebasket", true)) {
		a->set_sensitive (true);
	}
	if (_transport_bar) {
		_transport_bar->solo_alert_button.set_active (_session->solo ().soloing ());
	}

	// Recording and saving stay disabled for a session opened read-only; unload_session turns off
	// just the session list, so this is set afresh at each bind.
	ActionManager::set_sensitive (ActionManager::write_sensitive_actions, _session->state ().writable ());
	ActionManager::ActionList* const selection_lists[] = {
		&ActionManager::route_selection_sensitive_actions,
		&ActionManager::track_selection_sensitive_actions,
		&ActionManager::bus_selection_sensitive_actions,
		&ActionManager::vca_selection_sensitive_actions,
		&ActionManager::stripable_selection_sensitive_actions,
		&ActionManager::time_selection_sensitive_actions,
		&ActionManager::line_selection_sensitive_actions,
		&ActionManager::point_selection_sensitive_actions,
		&ActionManager::playlist_selection_sensitive_actions,
	};
	// Nothing is selected in a session that has just been bound. Actions that need a selection
	// start disabled, whatever the previous session left behind.
	for (ActionManager::ActionList* l : selection_lists) {
		ActionManager::set_sensitive (*l, false);
	}
	// Sets the starting state by hand, because the signals connected next report only later
	// changes. The argument is unused, so null will do.
	handle_locations_change (0);
	// This and the following connections are gathered in _session_connections, which
	// unload_session drops before it deletes the session. A connection made outside that list
	// would have to be undone separately.
	_session->locations ()->added.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location* l) { handle_locations_change (l); }, this);
	_session->locations ()->removed.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location* l) { handle_locations_change (l); }, this);

	_session->state ().SaveSessionRequested.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (std::string n) { save_session_at_its_request (n); },
		this);
	_session->DirtyChanged.connect (
		_session_connections, MISSING_INVALIDATOR, [this] () { session_dirty_changed (); }, this);
	_session->latency ().LatencyUpdated.connect (
		_session_connections, MISSING_INVALIDATOR, [this] () { session_latency_updated (); }, this);
	_session->state ().StateSaved.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (std::string) { update_title (); }, this);
	_session->Xrun.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (samplepos_t w) { xrun_handler (w); }, this);
	_session->config.ParameterChanged.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (std::string k) { session_parameter_changed (k); },
		this);
	setup_session_options ();
	_session->record ().RecordStateChanged.connect (
		_session_connections, MISSING_INVALIDATOR, [this] () { record_state_changed (); }, this);
	_session->solo ().SoloActive.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (bool yn) { soloing_changed (yn); }, this);
	_session->audition ().AuditionActive.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (bool yn) { auditioning_changed (yn); }, this);
	_session->transport ().TransportStateChange.connect (
		_session_connections, MISSING_INVALIDATOR, [this] () { map_transport_state (); }, this);
	// A second handler on the same two signals: the one above looks at range markers, this one at
	// the punch controls. Both have to follow each change of the locations.
	_session->locations ()->added.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location*) { set_punch_sensitivity (); }, this);
	_session->locations ()->removed.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location*) { set_punch_sensitivity (); }, this);
	_session->ranges ().auto_punch_location_changed.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location*) { set_punch_sensitivity (); }, this);
	_session->ranges ().auto_loop_location_changed.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location*) { set_punch_sensitivity (); }, this);
	// Gives the punch controls their first state; the four connections above only keep it current.
	set_punch_sensitivity ();

	update_format ();
	update_title ();
	/* the session follows the master it was saved with: the sync button names it */
	parameter_changed ("sync-source");

	// The timers start once everything they may touch is bound. unload_session disconnects these
	// three and stops the clocking before the session is deleted.
	second_connection = Timers::second_connect (sigc::mem_fun (*this, &SORREL_UI::every_second));
	point_one_second_connection =
		Timers::rapid_connect (sigc::mem_fun (*this, &SORREL_UI::every_point_one_seconds));
	point_zero_something_second_connection =
		Timers::super_rapid_connect (sigc::mem_fun (*this, &SORREL_UI::every_point_zero_something_seconds));
	set_fps_timeout_connection ();
	start_clocking ();

	// Put off until the main loop has nothing more urgent to do, so it runs after this function
	// has returned and pending events have been handled.
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &SORREL_UI::first_idle), Glib::PRIORITY_DEFAULT_IDLE);
}

// Counts the range markers afresh instead of looking at the location it is given, so one handler
// serves added, removed and the initial call.
void
SORREL_UI::handle_locations_change (Location*)
{
	if (_session) {
		ActionManager::set_sensitive (ActionManager::range_sensitive_actions,
					      _session->locations ()->num_range_markers () > 0);
	}
}

void
SORREL_UI::store_clock_modes ()
{
	/* a load sets the clocks from the session: nothing new to keep */
	if (!_session || _session_load_in_progress) {
		return;
	}
	// All clocks are written each time, not just the one that changed, so the node is a complete
	// picture.
	XMLNode* node = new XMLNode ("ClockModes");
	for (AudioClock* c : AudioClock::clocks) {
		XMLNode* child = node->add_child ("Clock");
		child->set_property ("name", c->name ());
		child->set_property ("mode", Kiln::EnumWriter::instance ().write (c->mode ()));
		child->set_property ("on", !c->off ());
	}
	_session->add_extra_xml (*node);
	// Without this mark, closing the session wouldn't ask about saving and the new modes would be
	// lost.
	_session->set_dirty ();
}

// The interval depends on the sample rate and the timecode rate, so this has to be called again
// when either changes. At 25 frames a second, half a frame is 20 ms.
void
SORREL_UI::set_fps_timeout_connection ()
{
	if (!_session) {
		return;
	}
	/* about half a timecode frame */
	Timers::set_fps_interval (Timers::fps_interval_for ((double) _session->sample_rate (),
							    (double) _session->nominal_sample_rate (),
							    _session->timecode ().timecode_frames_per_second ()));
}

// For callers that don't need the outcome: a failure code is dropped here. Code that must not go
// on after a failed save calls save_state_canfail.
void
SORREL_UI::save_state (std::string const& name, bool switch_to_it)
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	save_state_canfail (name, switch_to_it);
}

// Returns 0 on success, or the engine's error code, in which case the program's own state isn't
// saved either. Without a session only the program's state is written.
int
SORREL_UI::save_state_canfail (std::string const& name, bool switch_to_it)
{
	if (_session) {
		/* every save carries the windows' state, a quit's too */
		XMLNode* ui_node = new XMLNode ("UI");
		// The window state has to be attached before the save_state call below, since that call
		// writes out whatever the session holds at that moment.
		WM::Manager::instance ().add_state (*ui_node);
		ui_node->add_child_nocopy (*gui_object_state->get_state ());
		_session->add_extra_xml (*ui_node);
		/* the export settings of a dialog that was opened */
		if (ExportVideoDialog* evd = dynamic_cast<ExportVideoDialog*> (export_video_dialog.get (false))) {
			_session->add_extra_xml (evd->get_state ());
		}
		if (const int r = _session->state ().save_state (name, false, switch_to_it)) {
			return r;
		}
	}
	save_sorrel_state ();
	return 0;
}

// Takes exactly three button texts, in the order stay, discard, save; fewer would read past the
// vector's end. Returns 1 for save, 0 for discard and -1 for stay.
int
SORREL_UI::ask_about_saving_session (std::vector<std::string> const& actions)
{
	SorrelDialog window (_main_window, _ ("Unsaved Session"), false);
	window.set_name (_ ("Prompter"));
	const std::string snapshot = _session ? _session->snapshot_name () : std::string ();
	// The main state has the session's own name. For a session "Song", the snapshot "Song" is
	// called a session in the question, while "Song-2" is called a snapshot.
	const bool is_session = !_session || snapshot == _session->name ();
	std::string prompt = string_compose (is_session ? _ ("The session \"%1\"\nhas not been saved.\n\nAny changes "
							     "made this time\nwill be lost unless "
							     "you save it.\n\nWhat do you want to do?")
							: _ ("The snapshot \"%1\"\nhas not been saved.\n\nAny changes "
							     "made this time\nwill be lost unless "
							     "you save it.\n\nWhat do you want to do?"),
					     snapshot);
	Gtk::Label prompt_label (prompt);
	prompt_label.set_name ("PrompterLabel");
	prompt_label.set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_TOP);
	Gtk::Image* image = Gtk::manage (new Gtk::Image (Gtk::Stock::DIALOG_WARNING, Gtk::ICON_SIZE_DIALOG));
	image->set_alignment (Gtk::ALIGN_CENTER, Gtk::ALIGN_TOP);
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox ());
	hbox->pack_start (*image, false, false, 5);
	hbox->pack_start (prompt_label, true, false, 5);
	window.get_vbox ()->pack_start (*hbox, true, true);

	window.add_button (actions[0], Gtk::RESPONSE_REJECT);
	window.add_button (actions[1], Gtk::RESPONSE_APPLY);
	window.add_button (actions[2], Gtk::RESPONSE_ACCEPT);
	// Return saves, which is the choice that loses nothing.
	window.set_default_response (Gtk::RESPONSE_ACCEPT);
	window.set_modal (true);
	window.set_resizable (false);
	window.show_all ();
	window.present ();

	const int r = window.run ();
	window.hide ();
	switch (r) {
	case Gtk::RESPONSE_ACCEPT:
		return 1;
	case Gtk::RESPONSE_APPLY:
		return 0;
	// Escape and the window's close button also end up here, so leaving the question unanswered
	// keeps the session and its changes.
	default:
		return -1;
	}
}

namespace {

// The text is shown without markup, so names with "&" or "<" need no escaping.
void
info_message (std::string const& text)
{
	SorrelMessageDialog msg (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}

std::string
local_time_name ()
{
	char buf[128];
	time_t now = time (0);
	struct tm local;
	localtime_r (&now, &local);
	// The result is proposed as a snapshot name, hence the dots between hours, minutes and seconds
	// instead of colons. It is 19 characters long, well within the buffer.
	strftime (buf, sizeof (buf), "%FT%H.%M.%S", &local);
	return buf;
}

} // namespace

// Returns true when the caller may go on, saved or not, and false when the user backed out or the
// save failed. _session must be set. The failure message quotes "Don't save now", so the second
// choice has to contain those words.
bool
SORREL_UI::save_first_or_stop (std::vector<std::string> const& choices)
{
	switch (ask_about_saving_session (choices)) {
	case -1:
		return false;
	case 1:
		if (save_state_canfail ("", false)) {
			SorrelMessageDialog msg (_main_window,
						 string_compose (_ ("%1 was unable to save your session.\n\n"
								    "If you still wish to proceed, please use the\n\n"
								    "\"Don't save now\" option."),
								 PROGRAM_NAME),
						 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
			msg.run ();
			return false;
		}
		return true;
	case 0:
		/* what was not saved is not offered as a crash recovery either */
		_session->state ().remove_pending_capture_state ();
		return true;
	default:
		return true;
	}
}

void
SORREL_UI::snapshot_session (bool switch_to_it)
{
	if (!_session) {
		return;
	}
	// A snapshot without switching leaves the changes in the open session, so there is nothing to
	// ask. Switching moves on to another state file, hence the question.
	if (switch_to_it && _session->dirty ()) {
		if (!save_first_or_stop ({ _ ("Abort saving snapshot"), _ ("Don't save now, just snapshot"),
					   _ ("Save it first") })) {
			return;
		}
	}
	SorrelWidgets::Prompter prompter (true);
	prompter.set_name (_ ("Prompter"));
	prompter.add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	if (switch_to_it) {
		prompter.set_title (_ ("Snapshot and switch"));
		prompter.set_prompt (_ ("New session name"));
		prompter.set_initial_text (_session->snapshot_name ());
	} else {
		prompter.set_title (_ ("Take Snapshot"));
		prompter.set_prompt (_ ("Name of new snapshot"));
		prompter.set_initial_text (local_time_name ());
	}
	// A rejected name brings the prompt back with the same window; cancelling it ends the loop
	// without a snapshot.
	while (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		if (process_snapshot_session_prompter (prompter, switch_to_it)) {
			break;
		}
	}
}

// Returns true when the snapshot was requested and the prompt is done with, and false to have the
// user asked again.
bool
SORREL_UI::process_snapshot_session_prompter (SorrelWidgets::Prompter& prompter, bool switch_to_it)
{
	std::string name;
	prompter.get_result (name, true);
	if (!name.empty ()) {
		// The check returns the offending character, or zero for a legal name. An empty name skips
		// it and is turned down further below.
		if (char const bad = Session::session_name_is_legal (name)) {
			info_message (string_compose (_ ("To ensure compatibility with various systems\n"
							 "snapshot names may not contain a '%1' character"),
						      bad));
			return false;
		}
	}
	std::vector<std::string> files;
	SORREL::get_state_files_in_directory (_session->path (), files);
	// Extensions are removed so that the typed name can be compared with the snapshots directly.
	// An empty name matches none and leaves save false.
	std::vector<std::string> const names = SORREL::get_file_names_no_extension (files);
	bool save;
	if (std::find (names.begin (), names.end (), name) != names.end ()) {
		save = SORREL_UI_UTILS::overwrite_file_dialog (
			prompter, _ ("Confirm Snapshot Overwrite"),
			_ ("A snapshot already exists with that name. Do you want to overwrite it?"));
	} else {
		save = !name.empty ();
	}
	if (!save) {
		return false;
	}
	save_state (name, switch_to_it);
	return true;
}

void
SORREL_UI::rename_session ()
{
	if (!_session) {
		return;
	}
	SorrelWidgets::Prompter prompter (true);
	prompter.set_name (_ ("Prompter"));
	prompter.add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	prompter.set_title (_ ("Rename Session"));
	prompter.set_prompt (_ ("New session name"));
	while (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string name;
		prompter.get_result (name, true);
		if (name.empty ()) {
			// An empty name ends the renaming here, whereas the snapshot prompt asks again.
			return;
		}
		if (char const bad = Session::session_name_is_legal (name)) {
			info_message (string_compose (_ ("To ensure compatibility with various systems\n"
							 "session names may not contain a '%1' character"),
						      bad));
			continue;
		}
		// Zero is success and -1 a name already taken, where asking again makes sense. Any other
		// code means the renaming stopped somewhere in between, so no second attempt is offered.
		switch (_session->state ().rename (name)) {
		case 0:
			update_title ();
			return;
		case -1:
			info_message (_ ("That name is already in use by another directory/folder. Please try again."));
			continue;
		default:
			info_message (
				_ ("Renaming this session failed.\nThings could be seriously messed up at this point"));
			return;
		}
	}
}

// Returns 0 when no session is left and 1 when the user keeps it or saving failed. Both refusals
// happen before anything is torn down, so a kept session goes on working. Past the question there
// is no way back.
int
SORREL_UI::unload_session (bool hide_windows)
{
	if (_session) {
		// The video timeline writes its state into the session before the modified flag is read,
		// so that its changes count in the question and go into the save.
		if (VideoTimeLine* tl = video_timeline ()) {
			tl->sync_session_state ();
		}
		save_sorrel_state ();
		if (_session->dirty ()) {
			switch (ask_about_saving_session (
				{ _ ("Don't close"), _ ("Just close"), _ ("Save and close") })) {
			case -1:
				return 1;
			case 0:
				/* thrown away on purpose: nothing to recover next time */
				_session->state ().remove_pending_capture_state ();
				break;
			case 1:
				/* closing would throw the changes away */
				if (_session->state ().save_state ("")) {
					SorrelMessageDialog msg (
						_main_window,
						string_compose (_ ("%1 was unable to save your session.\n\n"
								   "If you still wish to proceed, please use the\n\n"
								   "\"Just close\" option."),
								PROGRAM_NAME),
						false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
					msg.run ();
					return 1;
				}
				break;
			default:
				break;
			}
		}
	}
	/* surfaces' editors go, also without a session */
	for (ControlProtocolInfo* cpi : ControlProtocolManager::instance ().control_protocol_info ()) {
		if (cpi->protocol && cpi->protocol->has_editor ()) {
			cpi->protocol->tear_down_gui ();
		}
	}
	if (hide_windows) {
		CloseAllDialogs (); /* EMIT SIGNAL */
		for (Guikit::WindowProxy* p :
		     { (Guikit::WindowProxy*) editor, (Guikit::WindowProxy*) mixer,
		       (Guikit::WindowProxy*) &audio_port_matrix, (Guikit::WindowProxy*) &midi_port_matrix,
		       (Guikit::WindowProxy*) &route_params }) {
			// The editor and the mixer are pointers that may still be null; the others are members
			// and always pass.
			if (p) {
				p->hide ();
			}
		}
		if (Meterbridge* mb = Meterbridge::instance (); mb->is_shown ()) {
			mb->hide_window (0);
		}
	}
	// The periodic callbacks have to stop before the session is deleted, as a tick in between
	// would work on a session half gone.
	second_connection.disconnect ();
	point_one_second_connection.disconnect ();
	point_zero_something_second_connection.disconnect ();
	stop_clocking ();
	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, false);
	WM::Manager::instance ().set_session (0);
	/* the video monitor and the frames belong to the session going */
	if (VideoTimeLine* tl = video_timeline ()) {
		tl->close_session ();
	}
	blink_connection.disconnect ();

	drop_editor_meter ();
	if (Session* s = _session) {
		// Cleared before the deletion, so that code running while the session is destroyed finds
		// none. With the connections dropped as well, signals sent by the dying session no longer
		// reach this object.
		_session = 0;
		_session_connections.drop_connections ();
		/* everything that follows it lets go when it goes */
		delete s;
		// Called once more with _session null, so that the transport buttons show that there is no
		// session.
		map_transport_state ();
	}
	// With no session left this only removes the timer.
	update_autosave ();
	update_title ();
	return 0;
}

// Removes the old timer and starts a new one only for a session with unsaved changes. The
// configured seconds are turned into milliseconds: 30 becomes 30000. A setting of 0 is raised to
// 1, since a zero timeout would fire without pause.
void
SORREL_UI::update_autosave ()
{
	_autosave_connection.disconnect ();
	if (_session && _session->dirty ()) {
		/* every change of the modified state starts the full period again */
		_autosave_connection = Glib::signal_timeout ().connect (
			sigc::mem_fun (*this, &SORREL_UI::autosave_session),
			std::max<uint32_t> (1, SORREL::Config->get_periodic_safety_backup_interval ()) * 1000);
	}
}

bool
SORREL_UI::autosave_session ()
{
	/* not from inside a modal dialog or a save-as copy */
	if (Gtk::Main::level () > 1) {
		return true;
	}
	if (SORREL::Config->get_periodic_safety_backups () && _session) {
		_session->state ().maybe_write_autosave ();
	}
	// The timer goes on even with backups switched off, so switching them on takes effect at the
	// next tick. update_autosave is what ends it.
	return true;
}

void
SORREL_UI::save_session_at_its_request (std::string snapshot_name)
{
	if (_session) {
		_session->state ().save_state (snapshot_name);
	}
}

void
SORREL_UI::session_dirty_changed ()
{
	update_autosave ();
	update_title ();
}

void
SORREL_UI::start_session_load (bool create_new)
{
	if (_session) {
		if (VideoTimeLine* tl = video_timeline ()) {
			tl->sync_session_state ();
		}
		// A modified session is settled before the dialog appears. An unmodified one stays open
		// until the user has chosen, and load_session or build_session unloads it then.
		if (_session->dirty () && unload_session (false)) {
			return;
		}
	}
	SessionDialog* d =
		new SessionDialog (create_new, "", SORREL::Config->get_default_session_parent_dir (), "", true);
	// The dialog runs without blocking and outlives this function, so the handler gets the pointer
	// and deletes the dialog once a choice is carried out.
	d->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &SORREL_UI::session_dialog_response_handler), d), true);
	d->present ();
}

namespace {

// The lengths ask for something after the prefix: "./a" is a path, "./" alone isn't. A name such
// as "a/b" isn't taken for a path either and goes on to the check for legal characters.
bool
name_is_path (std::string const& n)
{
	return (!n.empty () && n[0] == '/') || (n.length () > 2 && n.compare (0, 2, "./") == 0) ||
	       (n.length () > 3 && n.compare (0, 3, "../") == 0);
}

// Shows the text over the given window, or on its own when parent is null.
void
tell_over (Gtk::Window* parent, std::string const& text)
{
	if (parent) {
		SorrelMessageDialog msg (*parent, text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
	} else {
		info_message (text);
	}
}

std::string
illegal_name_text (char c)
{
	return string_compose (_ ("To ensure compatibility with various systems\n"
				  "session names may not contain a '%1' character"),
			       c);
}

} // namespace

// Turns the dialog's choice into a load or a new session. The returns after an accepted response
// leave the dialog up, so the user can correct the choice; it is hidden only when all checks have
// passed.
void
SORREL_UI::session_dialog_response_handler (int response, SessionDialog* d)
{
	if (response != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	bool is_new = false;
	std::string name = d->session_name (is_new);
	std::string folder = d->session_folder ();
	std::string const parent = SORREL::Config->get_default_session_parent_dir ();

	/* under a session manager the manager owns opening: the choice makes one */
	if (session_manager_client) {
		is_new = true;
	}
	if (!is_new) {
		std::string f, n;
		// A negative result is an error, zero an unpacked archive with f and n filled in. A
		// positive one means that there was nothing to unpack, and the name is used as it is.
		int const rv = SORREL::inflate_session (name, parent, f, n);
		if (rv < 0) {
			tell_over (d, string_compose (_ ("Extracting session-archive failed: %1"),
						      SORREL::inflate_error (rv)));
			return;
		}
		if (rv == 0) {
			d->set_provided_session (n, f);
		}
	}
	// A state file's name is cut down to the session's name. If nothing is left in front of the
	// suffix, the empty name ends the handler below.
	std::string::size_type const suffix_at = name.find (SORREL::statefile_suffix);
	if (suffix_at != std::string::npos) {
		name = name.substr (0, suffix_at);
	}
	if (name.empty ()) {
		return;
	}
	std::string const session_template = d->use_session_template () ? d->session_template_name () : std::string ();

	// A path overrides the folder chosen in the dialog: "/a/b" gives the folder "/a" and the name
	// "b".
	if (name_is_path (name)) {
		folder = Glib::path_get_dirname (name);
		name = Glib::path_get_basename (name);
	} else {
		folder = d->session_folder ();
		if (char const bad = Session::session_name_is_legal (name)) {
			tell_over (d, illegal_name_text (bad));
			return;
		}
	}

	if (Glib::file_test (folder, Glib::FILE_TEST_EXISTS)) {
		if (is_new && !session_manager_client) {
			SorrelMessageDialog msg (
				string_compose (_ ("This session\n%1\nalready exists. Do you want to open it?"),
						Glib::build_filename (folder, name)),
				false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO, true);
			msg.set_name ("OpenExistingDialog");
			msg.set_title (_ ("Open Existing Session"));
			msg.set_wmclass ("existing_session", PROGRAM_NAME);
			msg.set_position (Gtk::WIN_POS_CENTER);
			if (msg.run () != Gtk::RESPONSE_YES) {
				return;
			}
		}
	} else if (!is_new) {
		info_message (string_compose (_ ("There is no existing session at \"%1\""), folder));
		return;
	} else if (char const bad = Session::session_name_is_legal (name)) {
		tell_over (d, illegal_name_text (bad));
		return;
	}

	d->hide ();
	// This runs inside the dialog's own response signal, so deleting it here would destroy the
	// object that is still emitting. All that is needed from it has been copied by now.
	delete_when_idle (d);

	// Only an existing session without a template is loaded; all else goes to build_session. The
	// false passed there makes it also ask whether the engine needs setup.
	if (session_template.empty () && !is_new) {
		load_session (folder, name, session_template);
	} else {
		BusProfile bp;
		// A nonzero count is what makes build_session_stage_two pass the profile on to the new
		// session.
		bp.master_out_channels = 2;
		build_session (folder, name, session_template, bp, false);
	}
}

void
SORREL_UI::open_session ()
{
	if (!check_audioengine (_main_window)) {
		return;
	}
	std::string const parent = SORREL::Config->get_default_session_parent_dir ();
	Gtk::FileChooserDialog chooser (_ ("Open Session"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	chooser.set_default_response (Gtk::RESPONSE_ACCEPT);
	if (_session) {
		std::string p = _session->path ();
		// Without this, the directory name of "/music/Song/" would be "/music/Song" and the
		// chooser would open inside the session. Stripped, it gives "/music", where the
		// neighbouring sessions are. The size test keeps a lone "/".
		while (p.size () > 1 && p[p.size () - 1] == '/') {
			p.erase (p.size () - 1);
		}
		chooser.set_current_folder (Glib::path_get_dirname (p));
	} else {
		chooser.set_current_folder (parent);
	}
	Guikit::add_volume_shortcuts (chooser);
	// GTK throws when it can't add the folder. A missing shortcut is no reason to give up the
	// chooser, so the error is only printed.
	try {
		chooser.add_shortcut_folder (parent);
	} catch (Glib::Error const& e) {
		std::cerr << "open_session_selector.add_shortcut_folder() threw Glib::Error " << e.what ().raw ()
			  << std::endl;
	}
	SessionDialog::add_session_filters (chooser);

	int const response = chooser.run ();
	chooser.hide ();
	if (response != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string const file = chooser.get_filename ();
	if (file.empty ()) {
		return;
	}
	std::string folder, name;
	// Zero is an unpacked archive that can be loaded at once, and a negative value is an error. A
	// positive one means an ordinary file, for which find_session works out the folder and name.
	int const rv = SORREL::inflate_session (file, parent, folder, name);
	if (rv == 0) {
		load_session (folder, name);
	} else if (rv < 0) {
		tell_over (&_main_window,
			   string_compose (_ ("Extracting session-archive failed: %1"), SORREL::inflate_error (rv)));
	} else {
		bool is_new = false;
		if (SORREL::find_session (file, folder, name, is_new) == 0) {
			load_session (folder, name);
		}
	}
}

void
SORREL_UI::open_recent_session ()
{
	// Cancelling may go back to a session that was open. Without one there is nothing to go back
	// to, and cancelling ends the program.
	bool can_return = _session != 0;
	SessionDialog recent;
	while (true) {
		if (recent.run () != Gtk::RESPONSE_ACCEPT) {
			if (can_return) {
				recent.hide ();
				return;
			}
			/* no session left and none chosen */
			exit (1);
		}
		recent.hide ();
		bool is_new = false;
		std::string const name = recent.session_name (is_new);
		std::string const folder = recent.session_folder ();
		if (is_new) {
			// This command opens existing sessions, so a choice to create one just brings the
			// dialog back.
			continue;
		}
		if (load_session (folder, name) == 0) {
			return;
		}
		can_return = false;
	}
}

void
SORREL_UI::close_session ()
{
	if (!check_audioengine (_main_window)) {
		return;
	}
	// Nonzero means that the session was kept. Otherwise its windows are hidden now, and the
	// session dialog takes their place.
	if (unload_session (true)) {
		return;
	}
	start_session_load (false);
}

// Called from within save_as for each progress report. The label and the bar belong to
// save_session_as, which is still waiting for the copy.
bool
SORREL_UI::save_as_progress_update (float fraction, int64_t copied, int64_t total, Gtk::Label* label,
				    Gtk::ProgressBar* bar)
{
	char buf[256];
	snprintf (buf, sizeof (buf), _ ("Copied %lld of %lld"), (long long) copied, (long long) total);
	label->set_text (buf);
	bar->set_fraction (fraction);
	/* the copy runs in this thread: let the dialog repaint */
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	return true;
}

void
SORREL_UI::save_session_as ()
{
	if (!_session) {
		return;
	}
	if (_session->dirty () &&
	    !save_first_or_stop ({ _ ("Abort save-as"), _ ("Don't save now, just save-as"), _ ("Save it first") })) {
		return;
	}
	if (!save_as_dialog) {
		save_as_dialog.reset (new SaveAsDialog);
	}
	// The dialog is kept between uses, so the name is set afresh for the current session each
	// time.
	save_as_dialog->set_name (_session->name ());
	const int r = save_as_dialog->run ();
	save_as_dialog->hide ();
	if (r != Gtk::RESPONSE_OK) {
		return;
	}

	// This structure goes both ways: the choices go in, and save_as leaves the new folder or the
	// failure text in it.
	SessionState::SaveAs sa;
	sa.new_parent_folder = save_as_dialog->new_parent_folder ();
	sa.new_name = save_as_dialog->new_name ();
	sa.switch_to = save_as_dialog->switch_to ();
	sa.copy_media = save_as_dialog->copy_media ();
	sa.copy_external = save_as_dialog->copy_external ();
	sa.include_media = save_as_dialog->include_media ();

	SorrelDialog progress (_ ("Save As"), true, false);
	Gtk::Label label;
	Gtk::ProgressBar bar;
	Kiln::ScopedConnectionList progress_connection;
	// Progress is shown only when media files are really copied. The connection list is declared
	// after the label and the bar, so it is destroyed before the widgets its slot points to.
	if (sa.include_media && sa.copy_media) {
		progress.get_vbox ()->pack_start (label, true, true);
		progress.get_vbox ()->pack_start (bar, true, true);
		label.show ();
		bar.show ();
		sa.progress.connect_same_thread (
			progress_connection,
			sigc::bind (sigc::mem_fun (*this, &SORREL_UI::save_as_progress_update), &label, &bar));
		progress.show_all ();
		progress.present ();
	}

	if (_session->state ().save_as (sa)) {
		SorrelMessageDialog msg (string_compose (_ ("Save As failed: %1"), sa.failure_text), false,
					 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
	progress.hide ();

	if (!sa.include_media && sa.switch_to) {
		/* the empty copy is a session of its own: open it */
		unload_session (false);
		load_session (sa.new_session_folder, sa.new_name);
	} else if (sa.include_media && sa.switch_to) {
		/* the engine switched over: the chooser and the title follow */
		SORREL::store_recent_sessions (_session->snapshot_name (), _session->path ());
		update_title ();
	}
}

void
SORREL_UI::archive_session ()
{
	if (!_session) {
		return;
	}
	time_t now = time (0);
	struct tm local;
	localtime_r (&now, &local);
	char stamp[64];
	// The stamp is 18 characters long and goes to the second, so archives made one after another
	// get different suggested names.
	strftime (stamp, sizeof (stamp), "_%F_%H%M%S", &local);

	SessionArchiveDialog sad;
	sad.set_name (_session->name () + stamp);
	if (sad.run () != Gtk::RESPONSE_OK) {
		sad.hide ();
		return;
	}
	/* the dialog stays up: it shows the progress */
	if (_session->state ().archive_session (sad.target_folder (), sad.name (), sad.encode_option (),
						sad.compression_level (), sad.only_used_sources (), &sad)) {
		SorrelMessageDialog msg (_ ("Session Archiving failed."), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
					 false);
		msg.run ();
	}
}

void
SORREL_UI::manage_templates ()
{
	TemplateDialog td;
	td.run ();
}

void
SORREL_UI::edit_metadata ()
{
	SessionMetadataEditor dialog;
	// Must be set before run (), which doesn't return until the dialog is closed.
	dialog.set_session (_session);
	dialog.run ();
}

void
SORREL_UI::import_metadata ()
{
	SessionMetadataImporter dialog;
	dialog.set_session (_session);
	dialog.run ();
}

void
SORREL_UI::save_template ()
{
	if (!_session || !check_audioengine (_main_window)) {
		return;
	}
	// Allocated because it is shown without blocking; save_template_dialog_response takes over the
	// pointer and sees to its deletion.
	SaveTemplateDialog* d =
		new SaveTemplateDialog (_session->name (), SessionMetadata::Metadata ()->description ());
	d->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &SORREL_UI::save_template_dialog_response), d));
	d->show ();
}

void
SORREL_UI::save_template_dialog_response (int response, SaveTemplateDialog* d)
{
	// The session is tested again because the dialog didn't block, so the session may have been
	// closed in the meantime.
	if (response != Gtk::RESPONSE_ACCEPT || !_session) {
		delete_when_idle (d);
		return;
	}
	const std::string name = d->get_template_name ();
	const std::string desc = d->get_description ();
	// The last argument forbids overwriting at first, and -2 reports that the name is taken. Only
	// after the user agrees is the same call repeated with true.
	if (_session->state ().save_template (name, desc, false) == -2) {
		if (SORREL_UI_UTILS::overwrite_file_dialog (
			    *d, _ ("Confirm Template Overwrite"),
			    _ ("A template already exists with that name. Do you want to overwrite it?"))) {
			_session->state ().save_template (name, desc, true);
		} else {
			/* again, for another name */
			d->show ();
			// The dialog isn't deleted on this way out: its response signal is still connected,
			// and the next answer arrives in this function again.
			return;
		}
	}
	// Deferred, because the dialog is still emitting the response that led here.
	delete_when_idle (d);
}
