/* The application object: loading, creating, binding and saving sessions. */
#include <iostream>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audioengine.h"
#include "sorrel/gui_support.h"
#include "sorrel/location.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session.h"

#include "app/i18n.h"
#include "app/program_name.h"
#include "app/sorrel_ui.h"
#include "app/splash.h"
#include "config/gui_object_state.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "config/timers.h"
#include "guikit/action_manager.h"
#include "kiln/enumwriter.h"
#include "kiln/xml++.h"
#include "main_window/actions.h"
#include "transport/main_clock.h"
#include "transport/mini_timeline.h"
#include "transport/shuttle_control.h"
#include "transport/time_info_box.h"
#include "transport/transport_bar.h"

using namespace SORREL;

int
SORREL_UI::create_session (std::string const& path, std::string const& snapshot,
                           std::string const& session_template, BusProfile const* bus_profile)
{
	SORREL::BootMessage (string_compose (_("Please wait while %1 loads your session"), PROGRAM_NAME)); /* EMIT SIGNAL */

	Session* s = 0;
	try {
		s = new Session (*AudioEngine::instance (), path, snapshot, bus_profile, session_template);
	} catch (std::exception& e) {
		Kiln::error << string_compose (_("Session \"%1 (snapshot %2)\" did not load: %3"), path, snapshot, e.what ())
		            << endmsg;
		SorrelMessageDialog msg (string_compose (_("Session \"%1 (snapshot %2)\" did not load successfully:\n%3"),
		                                         path, snapshot, e.what ()),
		                         false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.set_title (_("Loading Error"));
		msg.set_position (Gtk::WIN_POS_CENTER);
		msg.run ();
		msg.hide ();
		hide_splash ();
		return -1;
	}

	AudioEngine::instance ()->set_session (s);
	/* the chooser offers it at the next start */
	SORREL::store_recent_sessions (s->snapshot_name (), s->path ());
	set_session (s);
	if (_session) {
		_session->set_clean ();
	}
	{
		Timers::TimerSuspender t;
		flush_pending (10);
	}
	return 0;
}

int
SORREL_UI::load_session (std::string const& path, std::string const& snapshot, std::string const& mix_template)
{
	if (_session) {
		/* closing a session is the session-closing module's; one session
		 * per run until it exists */
		Kiln::error << _("A session is open already") << endmsg;
		return -1;
	}
	return create_session (path, snapshot, mix_template, 0);
}

int
SORREL_UI::build_session (std::string const& path, std::string const& snapshot, std::string const& session_template,
                          BusProfile const& bus_profile, bool)
{
	if (_session) {
		Kiln::error << _("A session is open already") << endmsg;
		return -1;
	}
	if (create_session (path, snapshot, session_template, &bus_profile)) {
		return -1;
	}
	/* a new session is on disk under its own name at once */
	_session->save_state ("");
	return 0;
}

void
SORREL_UI::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	WM::Manager::instance ().set_session (s);

	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, _session != 0);
	/* no external transport master drives this engine: the transport is ours */
	ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, _session != 0);
	for (AudioClock* c : { (AudioClock*) primary_clock.get (), (AudioClock*) secondary_clock.get (), big_clock.get () }) {
		c->set_session (s);
	}
	connect_dependents_to_session (s);
	if (_transport_bar) {
		_transport_bar->transport_ctrl.set_session (s);
	}
	shuttle_box->set_session (s);
	mini_timeline->set_session (s);
	if (time_info_box) {
		time_info_box->set_session (s);
	}
	repack_transport_hbox ();
	session_latency_updated ();

	if (!_session) {
		blink_connection.disconnect ();
		update_title ();
		return;
	}
	start_blinking ();

	/* lanes and strips read their state from the store as they are built */
	if (XMLNode* ui_node = _session->extra_xml ("UI")) {
		for (XMLNode* c : ui_node->children ()) {
			if (c->name () == GUIObjectState::xml_node_name) {
				gui_object_state->load (*c);
				break;
			}
		}
	}

	/* the engine has no read-only sessions */
	ActionManager::set_sensitive (ActionManager::write_sensitive_actions, true);
	ActionManager::ActionList* const selection_lists[] = {
		&ActionManager::route_selection_sensitive_actions,    &ActionManager::track_selection_sensitive_actions,
		&ActionManager::bus_selection_sensitive_actions,      &ActionManager::vca_selection_sensitive_actions,
		&ActionManager::stripable_selection_sensitive_actions, &ActionManager::time_selection_sensitive_actions,
		&ActionManager::line_selection_sensitive_actions,     &ActionManager::point_selection_sensitive_actions,
		&ActionManager::playlist_selection_sensitive_actions,
	};
	for (ActionManager::ActionList* l : selection_lists) {
		ActionManager::set_sensitive (*l, false);
	}
	ActionManager::get_action ("Transport", "ToggleExternalSync")->set_sensitive (false);
	handle_locations_change (0);
	_session->locations ()->added.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location* l) { handle_locations_change (l); }, this);
	_session->locations ()->removed.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (Location* l) { handle_locations_change (l); }, this);

	_session->DirtyChanged.connect (_session_connections, MISSING_INVALIDATOR, [this] () { update_title (); }, this);
	_session->StateSaved.connect (_session_connections, MISSING_INVALIDATOR, [this] (std::string) { update_title (); },
	                              this);
	_session->Xrun.connect (_session_connections, MISSING_INVALIDATOR, [this] (samplepos_t w) { xrun_handler (w); },
	                        this);
	_session->config.ParameterChanged.connect (_session_connections, MISSING_INVALIDATOR,
	                                           [this] (std::string k) { session_parameter_changed (k); }, this);
	setup_session_options ();
	_session->RecordStateChanged.connect (_session_connections, MISSING_INVALIDATOR,
	                                      [this] () { record_state_changed (); }, this);
	_session->TransportStateChange.connect (_session_connections, MISSING_INVALIDATOR,
	                                        [this] () { shuttle_box->map_transport_state (); }, this);

	update_format ();
	update_title ();

	second_connection = Timers::second_connect (sigc::mem_fun (*this, &SORREL_UI::every_second));
	point_one_second_connection = Timers::rapid_connect (sigc::mem_fun (*this, &SORREL_UI::every_point_one_seconds));
	point_zero_something_second_connection =
		Timers::super_rapid_connect (sigc::mem_fun (*this, &SORREL_UI::every_point_zero_something_seconds));
	set_fps_timeout_connection ();

	Glib::signal_idle ().connect (sigc::mem_fun (*this, &SORREL_UI::first_idle), Glib::PRIORITY_DEFAULT_IDLE);
}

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
	if (!_session) {
		return;
	}
	XMLNode* node = new XMLNode ("ClockModes");
	for (AudioClock* c : AudioClock::clocks) {
		XMLNode* child = node->add_child ("Clock");
		child->set_property ("name", c->name ());
		child->set_property ("mode", Kiln::EnumWriter::instance ().write (c->mode ()));
		child->set_property ("on", !c->off ());
	}
	_session->add_extra_xml (*node);
}

void
SORREL_UI::set_fps_timeout_connection ()
{
	if (!_session) {
		return;
	}
	/* about half a timecode frame */
	Timers::set_fps_interval (Timers::fps_interval_for ((double) _session->sample_rate (),
							    (double) _session->nominal_sample_rate (),
							    _session->timecode_frames_per_second ()));
}

int
SORREL_UI::save_state_canfail (std::string const& name, bool switch_to_it)
{
	if (!_session) {
		return -1;
	}
	XMLNode* ui_node = new XMLNode ("UI");
	WM::Manager::instance ().add_state (*ui_node);
	ui_node->add_child_nocopy (*gui_object_state->get_state ());
	_session->add_extra_xml (*ui_node);
	save_sorrel_state ();
	return _session->save_state (name, false, switch_to_it);
}

int
SORREL_UI::ask_about_saving_session (std::vector<std::string> const& actions)
{
	SorrelDialog window (_main_window, _("Unsaved Session"), true);
	std::string prompt = string_compose (
		_("The session \"%1\"\nhas not been saved.\n\nAny changes made this time\nwill be lost unless you save it.\n\n"
		  "What do you want to do?"),
		_session ? _session->snapshot_name () : std::string ());
	Gtk::Label prompt_label (prompt);
	Gtk::Image* image = Gtk::manage (new Gtk::Image (Gtk::Stock::DIALOG_WARNING, Gtk::ICON_SIZE_DIALOG));
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox ());
	hbox->pack_start (*image, false, false, 6);
	hbox->pack_start (prompt_label, true, true, 6);
	window.get_vbox ()->pack_start (*hbox, true, true);

	window.add_button (actions[0], Gtk::RESPONSE_REJECT);
	window.add_button (actions[1], Gtk::RESPONSE_APPLY);
	window.add_button (actions[2], Gtk::RESPONSE_ACCEPT);
	window.set_default_response (Gtk::RESPONSE_ACCEPT);
	hbox->show_all ();

	switch (window.run ()) {
	case Gtk::RESPONSE_ACCEPT:
		return 1;
	case Gtk::RESPONSE_APPLY:
		return 0;
	default:
		return -1;
	}
}
