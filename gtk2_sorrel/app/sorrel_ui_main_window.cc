/* The application object: its main window, actions and saved GUI state. */
#include <glibmm/main.h>
#include <gtkmm/accelmap.h>
#include <gtkmm/menu.h>

#include <gtkmm/entry.h>

#include "config/actions.h"
#include "config/command_line.h"
#include "config/engine_enums.h"
#include "config/sorrel_keyboard.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/cairo_widget.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "peakdraw/wave_view.h"
#include "sorrel/audioengine.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/gui_support.h"
#include "sorrel/latent.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/transport_master.h"
#include "transport/main_clock.h"

#include "controls/sorrel_button.h"
#include "controls/sorrel_drop_shadow.h"
#include "lanes/editor_commands.h"
#include "mixer/mixer_ui.h"
#include "mixer/monitor_section.h"
#include "preferences/rc_option_editor.h"

#include "app/screensaver.h"
#include "app/sorrel_ui.h"
#include "app/transport_bar.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "mixer/meterbridge.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_window.h"
#include "transport/time_info_box.h"

// Copies the toggle's state into the engine's flag and announces it, but only when the two differ.
// Ticking the action while the flag is false sets it to true and emits once;
// latency_switch_changed () then finds both equal, so the pair cannot drive each other in a loop.
void
SORREL_UI::toggle_latency_switch ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact =
		ActionManager::get_toggle_action ("Main", "ToggleLatencyCompensation", false);
	if (tact && tact->get_active () != SORREL::Latent::_zero_latency) {
		/* active: latency compensation is off */
		SORREL::Latent::_zero_latency = tact->get_active ();
		SORREL::Latent::DisableSwitchChanged (); /* EMIT SIGNAL */
	}
}

// The opposite direction of toggle_latency_switch (): the flag is the truth and the toggle
// follows. Setting the toggle runs its handler, which sees equal values and emits nothing.
void
SORREL_UI::latency_switch_changed ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact =
		ActionManager::get_toggle_action ("Main", "ToggleLatencyCompensation", false);
	if (tact && tact->get_active () != SORREL::Latent::_zero_latency) {
		tact->set_active (SORREL::Latent::_zero_latency);
	}
}

// Builds the window's contents, restores its saved place and tab, and shows it. Returns 0, or -1
// as soon as the editor or the mixer cannot be created; at that point nothing has been packed or
// shown, so a caller must not carry on with the window.
int
SORREL_UI::setup_windows ()
{
	_main_window.set_title (PROGRAM_NAME);
	_main_window.set_default_size (900, 560);

	_tabs.set_show_border (false);
	_tabs_switch_connection = _tabs.signal_switch_page ().connect (sigc::mem_fun (*this, &SORREL_UI::tabs_switch));
	_tabs.signal_page_added ().connect (sigc::mem_fun (*this, &SORREL_UI::tabs_page_added));
	_tabs.signal_page_removed ().connect (sigc::mem_fun (*this, &SORREL_UI::tabs_page_removed));

	editor_page_button.reset (new SorrelWidgets::SorrelButton (Q_ ("Window|Editor")));
	mixer_page_button.reset (new SorrelWidgets::SorrelButton (Q_ ("Window|Mixer")));
	preferences_page_button.reset (new SorrelWidgets::SorrelButton (Q_ ("Window|Preferences")));

	// The preferences object exists before the editor and the mixer are created, and its state
	// signal is connected before it joins the notebook, so a change caused by joining is not
	// missed.
	rc_option_editor = new RCOptionEditor;
	rc_option_editor->StateChange.connect (sigc::mem_fun (*this, &SORREL_UI::tabbable_state_change));

	if (create_editor ()) {
		Kiln::error << _ ("UI: cannot setup editor") << endmsg;
		return -1;
	}
	if (create_mixer ()) {
		Kiln::error << _ ("UI: cannot setup mixer") << endmsg;
		return -1;
	}

	time_info_box.reset (new TimeInfoBox ("ToolbarTimeInfo"));

	register_lua_actions ();
	we_have_dependents ();

	// The pages can join only now that both views were created without failure; tabs_page_added ()
	// is already connected and sees each of them.
	rc_option_editor->add_to_notebook (_tabs, _ ("Preferences"));
	mixer->add_to_notebook (_tabs, _ ("Mixer"));
	editor->add_to_notebook (_tabs, _ ("Editor"));

	if (Gtk::Widget* menu_bar = ActionManager::get_widget ("/Main")) {
		menu_bar->set_name ("MainMenuBar");
		menu_hbox.pack_start (*menu_bar, false, false);
	}
	build_status_area ();
	menu_bar_base.set_name ("MainMenuBar");
	menu_bar_base.add (menu_hbox);
	top_packer.pack_start (menu_bar_base, false, false);

	SorrelWidgets::SorrelDropShadow* shadow = Gtk::manage (new SorrelWidgets::SorrelDropShadow (0.55f));
	shadow->set_size_request (-1, 4);
	shadow->show ();
	main_vpacker.pack_start (top_packer, false, false);
	main_vpacker.pack_start (*shadow, false, false);
	main_vpacker.pack_start (transport_frame, false, false);
	// The notebook is the one child packed to expand, so it takes the spare height while the bars
	// above keep their natural size.
	main_vpacker.pack_start (_tabs, true, true);

	LuaInstance::instance ()->ActionSlotChanged.connect (
		sigc::mem_fun (*this, &SORREL_UI::update_action_script_btn));
	setup_action_script_buttons ();

	setup_transport ();
	setup_tooltips ();

	/* a window that grows with a taller console, or comes back where a
	 * larger screen had it, stays on this one */
	Guikit::keep_on_screen (_main_window);
	_main_window.signal_delete_event ().connect (sigc::mem_fun (*this, &SORREL_UI::main_window_delete_event));
	_main_window.add (main_vpacker);
	transport_frame.show_all ();

	// The value -1 stands for "not saved". The window is moved only when both coordinates are zero
	// or more, and resized only when both sizes are above zero. With x=100, y=50, w=1200, h=800 it
	// is moved and gets 1200 by 800; with w or h missing it is still moved but keeps the 900 by
	// 560 set above.
	XMLNode* mnode = main_window_settings ();
	int x = -1, y = -1, w = -1, h = -1;
	mnode->get_property ("x", x);
	mnode->get_property ("y", y);
	mnode->get_property ("w", w);
	mnode->get_property ("h", h);
	if (x >= 0 && y >= 0) {
		if (w >= 0 && h >= 0) {
			_main_window.set_position (Gtk::WIN_POS_NONE);
		}
		_main_window.move (x, y);
	}
	if (w > 0 && h > 0) {
		_main_window.set_default_size (w, h);
	}
	// These names must match the ones save_sorrel_state () writes. An unknown or missing name
	// falls through to the editor's page.
	std::string current_tab = "editor";
	mnode->get_property ("current-tab", current_tab);
	Gtk::Widget* page = 0;
	if (current_tab == "mixer" && mixer) {
		page = &mixer->contents ();
	} else if (current_tab == "preferences" && rc_option_editor) {
		page = &rc_option_editor->contents ();
	} else if (editor) {
		page = &editor->contents ();
	}

	setup_toplevel_window (_main_window, "", this);
	update_title ();
	_main_window.show_all ();
	_tabs.set_show_tabs (false);
	connect_tab_root_drop ();
	// The page is chosen after show_all () because a GTK notebook does not switch to a page whose
	// child is hidden. page_num () gives -1 for contents that are not in the notebook, and then
	// the current page stays.
	if (page && _tabs.page_num (*page) >= 0) {
		_tabs.set_current_page (_tabs.page_num (*page));
	}
	// The status labels ignore show_all (), so this call is what brings up the ones that should be
	// seen.
	status_bar_visibility.update ();
	return 0;
}

// Fills the right part of the menu bar row. Children packed at the end run from right to left, so
// the log button sits at the far right and the wall clock is leftmost. The event box is there
// because labels have no window of their own to receive clicks.
void
SORREL_UI::build_status_area ()
{
	status_bar_hpacker.set_border_width (2);
	status_bar_event_box.set_name ("MainMenuBar");
	status_bar_event_box.add (status_bar_hpacker);
	sample_rate_label.set_name ("SampleRate");
	timecode_format_label.set_name ("WallClock");
	format_label.set_name ("Format");
	peak_thread_work_label.set_name ("PeakThreadWork");
	wall_clock_label.set_name ("WallClock");
	error_alert_button_ptr.reset (new SorrelWidgets::SorrelButton (_ ("Log")));
	error_alert_button_ptr->set_name ("error alert");
	error_alert_button_ptr->set_elements (SorrelWidgets::SorrelButton::just_led_default_elements);
	error_alert_button_ptr->set_custom_led_color (0x333333ff, true);
	// Connected ahead of the button's default handler (the false argument), so error_alert_press
	// () sees the release first and can stop it from going further.
	error_alert_button_ptr->signal_button_release_event ().connect (
		sigc::mem_fun (*this, &SORREL_UI::error_alert_press), false);
	status_bar_hpacker.pack_end (*error_alert_button_ptr, false, false, 2);
	status_bar_hpacker.pack_end (dsp_load_label, false, false, 4);
	status_bar_hpacker.pack_end (disk_space_label, false, false, 4);
	status_bar_hpacker.pack_end (sample_rate_label, false, false, 4);
	status_bar_hpacker.pack_end (timecode_format_label, false, false, 4);
	status_bar_hpacker.pack_end (format_label, false, false, 4);
	status_bar_hpacker.pack_end (peak_thread_work_label, false, false, 4);
	status_bar_hpacker.pack_end (wall_clock_label, false, false, 2);
	menu_hbox.pack_end (status_bar_event_box, true, true, 2);

	// The second argument names the label within the group's saved state, which save_sorrel_state
	// () stores, so renaming one would lose the user's saved choice for it. The last argument is
	// the visibility used by default; disk space starts hidden on a small screen.
	status_bar_visibility.add (&peak_thread_work_label, "Peakfile", _ ("Active Peak-file Work"), false);
	status_bar_visibility.add (&format_label, "Format", _ ("File Format"), false);
	status_bar_visibility.add (&timecode_format_label, "TCFormat", _ ("Timecode Format"), false);
	status_bar_visibility.add (&sample_rate_label, "Audio", _ ("Audio"), true);
	status_bar_visibility.add (&disk_space_label, "Disk", _ ("Disk Space"), !SORREL::Profile->get_small_screen ());
	status_bar_visibility.add (&dsp_load_label, "DSP", _ ("DSP"), true);
	/* the group shows them: a label hidden by default must not widen the
	 * window when it is first shown, since the window never shrinks back */
	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { &peak_thread_work_label, &format_label, &timecode_format_label,
						   &sample_rate_label, &disk_space_label, &dsp_load_label }) {
		w->set_no_show_all (true);
	}

	// Press and release go to different owners: the visibility group takes the press, and
	// xrun_button_release () looks at the release for its modified click.
	status_bar_event_box.signal_button_press_event ().connect (
		sigc::mem_fun (status_bar_visibility, &VisibilityGroup::button_press_event));
	status_bar_event_box.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &SORREL_UI::xrun_button_release));
}

// Only button 1 with exactly the tertiary modifier counts; other releases return false and travel
// on. The matching click is consumed even without a session, when there is nothing to reset. The
// load display is refreshed at once so that the old count does not linger.
bool
SORREL_UI::xrun_button_release (GdkEventButton* ev)
{
	if (ev->button != 1 ||
	    !Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		return false;
	}
	if (_session) {
		SORREL::AudioEngine::instance ()->reset_xruns ();
		update_cpu_load ();
	}
	return true;
}

bool
SORREL_UI::main_window_delete_event (GdkEventAny*)
{
	/* asked once the close has been handled; the window itself stays */
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &SORREL_UI::idle_ask_about_quit));
	// True keeps GTK from destroying the window. The idle slot returns false on each of its paths,
	// so one close request leads to one question.
	return true;
}

// Runs once from the main loop. A session with unsaved changes goes straight to finish (), which
// avoids asking twice; otherwise a yes/no dialog is run. Closing that dialog in another way does
// not give the yes response, so the program keeps running.
bool
SORREL_UI::idle_ask_about_quit ()
{
	if (_session && _session->dirty ()) {
		/* it asks about saving itself */
		finish ();
		return false;
	}
	SorrelMessageDialog msg (string_compose (_ ("Quit %1?"), PROGRAM_NAME), false, Gtk::MESSAGE_INFO,
				 Gtk::BUTTONS_YES_NO, true);
	msg.set_default_response (Gtk::RESPONSE_YES);
	if (msg.run () == Gtk::RESPONSE_YES) {
		finish ();
	}
	return false;
}

// Gathers the GUI's state into XML nodes, hands them to the session and to the program's
// configuration, and writes the configuration at the end. Whatever is to be kept must be added
// before the save_state () calls; a node added after them would miss this save.
void
SORREL_UI::save_sorrel_state ()
{
	/* until all of them are built there is no whole state to keep, and a
	 * partial one would replace the last whole one */
	if (!keyboard || !editor || !mixer || !Meterbridge::exists ()) {
		return;
	}
	XMLNode* main = new XMLNode ("Main");
	// An unrealized window has no real geometry to record. The properties are then left out, and
	// setup_windows () reads them as -1 and uses its defaults.
	if (_main_window.get_realized ()) {
		int x, y, w, h;
		_main_window.get_position (x, y);
		_main_window.get_size (w, h);
		main->set_property ("x", x);
		main->set_property ("y", y);
		main->set_property ("w", w);
		main->set_property ("h", h);
	}
	std::string current_tab;
	if (Gtk::Widget* page = _tabs.get_nth_page (_tabs.get_current_page ())) {
		if (editor && page == &editor->contents ()) {
			current_tab = "editor";
		} else if (mixer && page == &mixer->contents ()) {
			current_tab = "mixer";
		} else if (rc_option_editor && page == &rc_option_editor->contents ()) {
			current_tab = "preferences";
		}
	}
	main->set_property ("current-tab", current_tab);
	std::vector<XMLNode*> views;
	if (editor) {
		views.push_back (&editor->get_state ());
	}
	if (mixer) {
		views.push_back (&mixer->get_state ());
		mixer->save_plugin_order_file ();
	}
	if (rc_option_editor) {
		views.push_back (&rc_option_editor->get_state ());
	}
	/* the configuration's copy is what the views read when they are
	 * built, before a session is loaded */
	for (XMLNode* v : views) {
		// The session's copy is taken before the selection is removed below, so the session keeps
		// it while the program-wide state does not. Swapping the two steps would lose it from
		// both.
		if (_session) {
			_session->state ().add_instant_xml (*new XMLNode (*v), true);
		}
		/* a selection names one session's regions and lanes */
		if (v->name () == "Editor") {
			v->remove_nodes_and_delete ("Selection");
		}
		SORREL::Config->add_instant_xml (*v, false);
	}
	/* the engine states that worked, for the next start; a set-up never
	 * built has nothing new, and building it would pick a back end again */
	if (EngineControl* ec = dynamic_cast<EngineControl*> (audio_midi_setup.get (false))) {
		SORREL::Config->add_extra_xml (ec->get_state ());
	}
	/* without a session these windows' settings are the program's own */
	auto keep = [this] (XMLNode* node) {
		if (_session) {
			_session->state ().add_instant_xml (*node, true);
		} else {
			SORREL::Config->add_instant_xml (*node, true);
		}
	};
	keep (Meterbridge::instance ()->get_state ());
	/* the locations window's clock mode, once it was built */
	if (LocationUIWindow* lw = dynamic_cast<LocationUIWindow*> (location_ui.get (false))) {
		keep (&lw->locations ().get_state ());
	}
	/* only a keyboard window that was opened has settings of its own */
	if (VirtualKeyboardWindow* vk = dynamic_cast<VirtualKeyboardWindow*> (virtual_keyboard_window.get (false))) {
		XMLNode* node = vk->get_state ();
		// The proxy's own state is nested in the keyboard's node, which takes ownership of it, so
		// both travel as one.
		node->add_child_nocopy (virtual_keyboard_window.get_state ());
		keep (node);
	}
	if (_session) {
		_session->state ().add_instant_xml (*new XMLNode (*main), true);
	}
	SORREL::Config->add_instant_xml (*main, true);

	XMLNode* ui = new XMLNode ("UI");
	WM::Manager::instance ().add_state (*ui);
	/* the scripting window has no proxy: its place goes beside theirs,
	 * the one saved before while it has not been made in this run */
	if (LuaWindow* lw = LuaWindow::existing ()) {
		ui->add_child_nocopy (lw->get_state ());
	} else if (XMLNode* before = SORREL::Config->extra_xml ("UI")) {
		// The earlier "UI" node has to be read before the new one is handed over below. The entry
		// is copied because the old node still belongs to the configuration, and the search stops
		// at the first match.
		for (XMLNode const* c : before->children ()) {
			if (c->name () == "Window" && c->has_property_with_value ("name", "luawindow")) {
				ui->add_child_copy (*c);
				break;
			}
		}
	}
	ui->set_property (status_bar_visibility.get_state_name ().c_str (), status_bar_visibility.get_state_value ());
	XMLNode* monitor = ui->add_child ("Tearoffs")->add_child ("monitor-section");
	if (mixer) {
		mixer->monitor_section ().tearoff ().add_state (*monitor);
	}
	SORREL::Config->add_extra_xml (*ui);
	if (keyboard) {
		SORREL::Config->add_extra_xml (keyboard->get_state ());
	}
	SORREL::Config->add_extra_xml (get_transport_controllable_state ());
	SORREL::Config->add_extra_xml (SORREL::ControlProtocolManager::instance ().get_state ());

	// Up to here the nodes were only collected in memory; these three calls save the program's
	// configuration, the GUI configuration and the key bindings.
	SORREL::Config->save_state ();
	UIConfiguration::instance ().save_state ();
	Guikit::Keyboard::save_keybindings ();
}

namespace {

/* a session option mapped onto its toggle; nothing without a session */
void
map_session_option (SORREL::Session* s, const char* group, const char* action,
		    bool (SORREL::SessionConfiguration::*get) () const)
{
	// The getter is bound to this session's configuration, so the toggle shows that session's
	// value. With no session the toggle keeps whatever state it had.
	if (s) {
		ActionManager::map_some_state (group, action, sigc::mem_fun (s->config, get));
	}
}

void
set_transport_sensitive (const char* name, bool yn)
{
	// An action that is not registered is passed over quietly, so this may be called before the
	// transport actions exist.
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Transport", name, false)) {
		a->set_sensitive (yn);
	}
}

} // namespace

// Brings the GUI in line with one named option. Branches read the current value instead of
// receiving it, so repeating a key does no harm, and setup_session_options () relies on that to
// replay a whole session. Where a test also asks for a widget or a session that does not exist
// yet, the key falls through the chain and nothing happens.
void
SORREL_UI::parameter_changed (std::string key)
{
	UIConfiguration& c = UIConfiguration::instance ();
	using SORREL::SessionConfiguration;
	if (key == "external-sync") {
		map_session_option (_session, "Transport", "ToggleExternalSync",
				    &SessionConfiguration::get_external_sync);
		// This is true only with a session, which is why the else branch below may use _session
		// without testing it. No session counts as internal sync.
		bool const ext = _session && _session->config.get_external_sync ();
		if (!ext) {
			if (_transport_bar) {
				_transport_bar->sync_button.set_text (Q_ ("SyncSource|Int."));
			}
			set_transport_sensitive ("ToggleAutoPlay", true);
			set_transport_sensitive ("ToggleAutoReturn", true);
			set_transport_sensitive ("ToggleFollowEdits", true);
		} else {
			set_transport_sensitive ("ToggleAutoPlay", false);
			set_transport_sensitive ("ToggleFollowEdits", false);
			/* returning is the engine's to do only when it is the master */
			if (!_session->transport ().synced_to_engine ()) {
				set_transport_sensitive ("ToggleAutoReturn", false);
			}
		}
	} else if (key == "sync-source") {
		if (_transport_bar) {
			boost::shared_ptr<SORREL::TransportMaster> m =
				SORREL::TransportMasterManager::instance ().current ();
			// The button names the internal source while external sync is off, whichever master is
			// selected. Otherwise it shows the current master's short name, and if there is none
			// the text is left alone.
			if (_session && !_session->config.get_external_sync ()) {
				_transport_bar->sync_button.set_text (Q_ ("SyncSource|Int."));
			} else if (m) {
				_transport_bar->sync_button.set_text (m->display_name (true));
			}
		}
		/* a master of another kind may lift the pull-up's bar on external sync */
		synchronize_sync_source_and_video_pullup ();
	} else if (key == "follow-edits") {
		ActionManager::map_some_state ("Transport", "ToggleFollowEdits", &UIConfiguration::get_follow_edits);
	} else if (key == "send-mtc") {
		ActionManager::map_some_state ("Options", "SendMTC", &SORREL::RCConfiguration::get_send_mtc);
	} else if (key == "send-mmc") {
		ActionManager::map_some_state ("Options", "SendMMC", &SORREL::RCConfiguration::get_send_mmc);
	} else if (key == "mmc-control") {
		ActionManager::map_some_state ("Options", "UseMMC", &SORREL::RCConfiguration::get_mmc_control);
	} else if (key == "send-midi-clock") {
		/* its toggle would not follow the variable otherwise */
		ActionManager::map_some_state ("Options", "SendMidiClock",
					       &SORREL::RCConfiguration::get_send_midi_clock);
	} else if (key == "auto-play") {
		map_session_option (_session, "Transport", "ToggleAutoPlay", &SessionConfiguration::get_auto_play);
	} else if (key == "auto-return") {
		map_session_option (_session, "Transport", "ToggleAutoReturn", &SessionConfiguration::get_auto_return);
	} else if (key == "auto-input") {
		map_session_option (_session, "Transport", "ToggleAutoInput", &SessionConfiguration::get_auto_input);
	} else if (key == "punch-out") {
		map_session_option (_session, "Transport", "TogglePunchOut", &SessionConfiguration::get_punch_out);
		// The combined punch toggle stands for both ends, so losing either one has to clear it.
		// The punch-in branch does the same.
		if (_session && !_session->config.get_punch_out ()) {
			unset_dual_punch ();
		}
	} else if (key == "punch-in") {
		map_session_option (_session, "Transport", "TogglePunchIn", &SessionConfiguration::get_punch_in);
		if (_session && !_session->config.get_punch_in ()) {
			unset_dual_punch ();
		}
	} else if (key == "layered-record-mode") {
		if (_session && _transport_bar) {
			_transport_bar->layered_button.set_active (_session->config.get_layered_record_mode ());
		}
	} else if (key == "clicking") {
		ActionManager::map_some_state ("Transport", "ToggleClick", &SORREL::RCConfiguration::get_clicking);
	} else if (key == "jack-time-master") {
		map_session_option (_session, "Transport", "ToggleTimeMaster",
				    &SessionConfiguration::get_jack_time_master);
	} else if (key == "session-monitoring" && _session) {
		/* the two toggles exclude each other */
		Glib::RefPtr<Gtk::ToggleAction> in = ActionManager::get_toggle_action ("Transport", "SessionMonitorIn");
		Glib::RefPtr<Gtk::ToggleAction> disk =
			ActionManager::get_toggle_action ("Transport", "SessionMonitorDisk");
		// The option holds a single value, so at most one toggle ends up active; any value other
		// than the two named ones turns both off.
		switch (_session->config.get_session_monitoring ()) {
		case SORREL::MonitorInput:
			in->set_active (true);
			disk->set_active (false);
			break;
		case SORREL::MonitorDisk:
			disk->set_active (true);
			in->set_active (false);
			break;
		default:
			disk->set_active (false);
			in->set_active (false);
			break;
		}
	} else if (key == "use-video-sync") {
		map_session_option (_session, "Transport", "ToggleVideoSync",
				    &SessionConfiguration::get_use_video_sync);
	} else if (key == "primary-clock-delta-mode" && primary_clock) {
		/* a clock in a delta mode shows a distance: it cannot be typed into */
		bool const delta = c.get_primary_clock_delta_mode () != SORREL::NoDelta;
		primary_clock->set_is_duration (delta);
		primary_clock->set_editable (!delta);
		primary_clock->set_widget_name (delta ? "transport delta" : "transport");
	} else if (key == "secondary-clock-delta-mode" && secondary_clock) {
		bool const delta = c.get_secondary_clock_delta_mode () != SORREL::NoDelta;
		secondary_clock->set_is_duration (delta);
		secondary_clock->set_editable (!delta);
		secondary_clock->set_widget_name (delta ? "secondary delta" : "secondary");
	} else if (key == "super-rapid-clock-update") {
		// Clocking is stopped before it is started again, so two clocks never run side by side.
		// Without a session there is nothing to restart.
		if (_session) {
			stop_clocking ();
			start_clocking ();
		}
	} else if (key == "use-tooltips") {
		// This is a toolkit-wide setting and affects all windows of the program. The call is
		// variadic, hence the explicit gboolean and the closing NULL.
		g_object_set (gtk_settings_get_default (), "gtk-enable-tooltips", (gboolean) c.get_use_tooltips (),
			      NULL);
	} else if (key == "show-secondary-clock") {
		update_clock_visibility ();
	} else if (key == "waveform-gradient-depth") {
		SorrelWaveView::WaveView::set_global_gradient_depth (c.get_waveform_gradient_depth ());
	} else if (key == "waveform-scale") {
		SorrelWaveView::WaveView::set_global_logscaled (c.get_waveform_scale () == SORREL::Logarithmic);
	} else if (key == "waveform-shape") {
		SorrelWaveView::WaveView::set_global_shape (c.get_waveform_shape () == SORREL::Rectified
								    ? SorrelWaveView::WaveView::Rectified
								    : SorrelWaveView::WaveView::Normal);
	} else if (key == "show-waveform-clipping") {
		SorrelWaveView::WaveView::set_global_show_waveform_clipping (c.get_show_waveform_clipping ());
	} else if (key == "waveform-cache-size") {
		// The option counts in units of 1048576 bytes and the cache wants bytes: 256 becomes
		// 268435456.
		SorrelWaveView::WaveView::set_image_cache_size (c.get_waveform_cache_size () * 1048576);
	} else if (key == "use-wm-visibility") {
		Guikit::VisibilityTracker::set_use_window_manager_visibility (c.get_use_wm_visibility ());
	} else if (key == "widget-prelight") {
		Guikit::CairoWidget::set_widget_prelight (c.get_widget_prelight ());
	} else if (key == "action-table-columns" && _transport_bar) {
		/* bit k governs the column of buttons 2k and 2k+1 */
		uint32_t const cols = c.get_action_table_columns ();
		// With cols = 5, bits 0 and 2 are set: i / 2 is 0 for buttons 0 and 1 and 2 for buttons 4
		// and 5, so those four are shown and the other eight hidden. Bits above 5 have no column
		// and are ignored.
		for (int i = 0; i < 12; ++i) {
			if (cols & (1u << (i / 2))) {
				action_script_button (i).show ();
			} else {
				action_script_button (i).hide ();
			}
		}
	} else if (key == "flat-buttons") {
		// Resetting the styles makes every widget work out its look again, so it is done only on a
		// real change. The new flag is set first because the restyled widgets have to draw with
		// it. The boxy buttons below follow the same pattern.
		if (c.get_flat_buttons () != Guikit::CairoWidget::flat_buttons ()) {
			set_flat_buttons ();
			gtk_rc_reset_styles (gtk_settings_get_default ());
		}
	} else if (key == "boxy-buttons") {
		if (c.get_boxy_buttons () != Guikit::CairoWidget::boxy_buttons ()) {
			Guikit::CairoWidget::set_boxy_buttons (c.get_boxy_buttons ());
			gtk_rc_reset_styles (gtk_settings_get_default ());
		}
	} else if (key == "snap-to-region-sync" || key == "snap-to-region-start" || key == "snap-to-region-end") {
		if (editor) {
			editor->mark_region_boundary_cache_dirty ();
		}
	} else if (key == "screen-saver-mode") {
		switch (c.get_screen_saver_mode ()) {
		case SORREL::InhibitNever:
			SORREL_UI_UTILS::inhibit_screensaver (false);
			break;
		case SORREL::InhibitWhileRecording:
			// The record status is sampled at this moment, and without a session the screen saver
			// is left free to run.
			SORREL_UI_UTILS::inhibit_screensaver (_session && _session->record ().record_status () ==
										  SORREL::SessionRecord::Recording);
			break;
		case SORREL::InhibitAlways:
			SORREL_UI_UTILS::inhibit_screensaver (true);
			break;
		}
	} else if (key == "show-mini-timeline" || key == "show-dsp-load-info" || key == "show-disk-space-info" ||
		   key == "show-toolbar-recpunch" || key == "show-toolbar-monitoring" ||
		   key == "show-toolbar-selclock" || key == "show-toolbar-latency" || key == "show-editor-meter") {
		repack_transport_hbox ();
	}
}

// Decides whether external sync may be switched on. With a pull-up of 0 any master will do; with a
// nonzero one there must be a current master, and it must not be the engine. Without a session the
// action's sensitivity stays as it was.
void
SORREL_UI::synchronize_sync_source_and_video_pullup ()
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Transport", "ToggleExternalSync", false);
	if (!act) {
		return;
	}
	if (_session) {
		boost::shared_ptr<SORREL::TransportMaster> m = SORREL::TransportMasterManager::instance ().current ();
		/* the engine's transport cannot run pulled up or down */
		act->set_sensitive (_session->config.get_video_pullup () == 0.0f ||
				    (m && m->type () != SORREL::Engine));
	}
	// Comes after the sensitivity is settled, since the tooltip is chosen from it; the other way
	// round it would describe the previous state.
	if (_transport_bar) {
		_transport_bar->sync_button.set_tooltip_text (
			act->get_sensitive () ? _ ("Enable/Disable external positional sync")
					      : _ ("Sync to JACK is not possible: video pull up/down is set"));
	}
}

void
SORREL_UI::unset_dual_punch ()
{
	Glib::RefPtr<Gtk::ToggleAction> both = ActionManager::get_toggle_action ("Transport", "TogglePunch", false);
	if (both) {
		// set_active () runs the toggle's handlers before it returns, so the flag is up exactly
		// while they run and marks the change as the program's own rather than the user's. It must
		// be lowered again, or the user's next click would be taken for one of these.
		suppress_dual_punch = true;
		both->set_active (false);
		suppress_dual_punch = false;
	}
}

// Shows or hides the secondary clock together with its two info buttons and the spacer, so that no
// gap or stray button is left behind.
void
SORREL_UI::update_clock_visibility ()
{
	bool const show = UIConfiguration::instance ().get_show_secondary_clock ();
	Gtk::Widget* spacer = _transport_bar ? _transport_bar->secondary_clock_spacer : 0;
	for (Gtk::Widget* w :
	     { (Gtk::Widget*) secondary_clock.get (), (Gtk::Widget*) &secondary_clock->left_info_button,
	       (Gtk::Widget*) &secondary_clock->right_info_button, spacer }) {
		// The spacer is null until there is a transport bar, and a widget not yet packed has no
		// place to be shown in; both are skipped.
		if (!w || !w->get_parent ()) {
			continue;
		}
		if (show) {
			/* a show-all does not reach into them: their contents too */
			w->set_no_show_all (false);
			w->show_all ();
			// The flag goes back up so that a later show_all () on a parent, such as the main
			// window's, cannot reveal the clock after the option has hidden it.
			w->set_no_show_all (true);
		} else {
			w->hide ();
		}
	}
}

// Needs a session. It listens first and then replays the session's options through the same
// function, so the widgets start from the session's values and a change in between is not lost.
void
SORREL_UI::setup_session_options ()
{
	_session->config.ParameterChanged.connect (
		_session_connections, MISSING_INVALIDATOR, [this] (std::string k) { parameter_changed (k); }, this);
	boost::function<void (std::string)> pc = [this] (std::string k) { parameter_changed (k); };
	_session->config.map_parameters (pc);
}

// Sets the flag alone. A caller changing it while widgets are on screen has to reset the styles as
// well, as parameter_changed () does.
void
SORREL_UI::set_flat_buttons ()
{
	Guikit::CairoWidget::set_flat_buttons (UIConfiguration::instance ().get_flat_buttons ());
}

// The plug-in look is held in static members, so this has to run again after a change of colours
// or scale for the values to be current. Of the program's own windows, the main one is queued for
// redrawing here.
void
SORREL_UI::on_theme_changed ()
{
	/* plug-in editors made from now on take the program's look */
	UIConfiguration& c = UIConfiguration::instance ();
	SORREL::LV2Plugin::_ui_background_color = c.color ("gtk_background");
	SORREL::LV2Plugin::_ui_foreground_color = c.color ("gtk_foreground");
	SORREL::LV2Plugin::_ui_scale_factor = c.get_ui_scale ();
	_main_window.queue_draw ();
}

// Returns a new, empty menu and destroys the one from the call before, so a menu must not be kept
// or used past the next call. The application object owns it; the caller fills and pops it up but
// does not delete it.
Gtk::Menu*
SORREL_UI::shared_popup_menu ()
{
	_shared_popup_menu.reset (new Gtk::Menu);
	return _shared_popup_menu.get ();
}

// Moves the focus away from w to its nearest ancestor that can take it, w itself not counted. If
// none is found below the window, the focus is cleared, and key_press_focus_accelerator_handler ()
// then starts from the set it was given instead of from a focus widget.
void
SORREL_UI::reset_focus (Gtk::Widget* w)
{
	if (!w) {
		return;
	}
	Gtk::Widget* top = w->get_toplevel ();
	// For a widget not yet placed in a window, get_toplevel () returns merely the topmost
	// ancestor, so it has to be checked before it is treated as a window.
	if (!top || !top->is_toplevel ()) {
		return;
	}
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (top);
	if (!win) {
		return;
	}
	for (Gtk::Widget* p = w->get_parent (); p && p != top; p = p->get_parent ()) {
		if (p->get_can_focus ()) {
			win->set_focus (*p);
			return;
		}
	}
	win->unset_focus ();
}
