/* The application object's global action groups and the commands behind
 * them that the application object itself carries out. */
#include <algorithm>
#include <ctime>

#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/open_uri.h"
#include "sorrel/automation_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/track.h"
#include "sorrel/transport_master.h"

#include "app/sorrel_ui.h"
#include "config/actions.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/editor_commands.h"
#include "lanes/selection.h"
#include "midi/midi_tracer.h"
#include "mixer/meterbridge.h"
#include "mixer/mixer_ui.h"
#include "scripting/lua_window.h"
#include "transport/main_clock.h"
#include "transport/transport_requests.h"
#include "video/video_timeline.h"

using namespace ActionManager;

namespace {

typedef std::initializer_list<ActionList*> Lists;

void
add_to (Glib::RefPtr<Gtk::Action> const& act, Lists lists)
{
	for (ActionList* l : lists) {
		l->push_back (act);
	}
}

} // namespace

void
SORREL_UI::install_actions ()
{
	Guikit::Bindings* global = global_bindings;
	ActionList* const session = &session_sensitive_actions;
	ActionList* const write = &write_sensitive_actions;
	ActionList* const rec = &rec_sensitive_actions;
	ActionList* const transport = &transport_sensitive_actions;
	ActionList* const route_sel = &route_selection_sensitive_actions;

	Glib::RefPtr<Gtk::ActionGroup> main_actions = create_action_group (global, "Main");
	Glib::RefPtr<Gtk::ActionGroup> main_menu_actions = create_action_group (global, "Main Menu");

	register_action (main_actions, "Escape", _ ("Escape (deselect all)"),
			 sigc::mem_fun (*this, &SORREL_UI::escape));
	register_action (main_actions, "close-current-dialog", _ ("Close Current Dialog"),
			 sigc::mem_fun (*this, &SORREL_UI::close_current_dialog));

	register_action (main_menu_actions, "Session", _ ("Session"));
	add_to (register_action (main_menu_actions, "Cleanup", _ ("Clean-up")), { write });
	register_action (main_menu_actions, "Sync", _ ("Sync"));
	register_action (main_menu_actions, "TransportOptions", _ ("Options"));
	register_action (main_menu_actions, "WindowMenu", _ ("Window"));
	register_action (main_menu_actions, "MixerMenu", _ ("Mixer"));
	register_action (main_menu_actions, "EditorMenu", _ ("Editor"));
	register_action (main_menu_actions, "PrefsMenu", _ ("Preferences"));
	register_action (main_menu_actions, "DetachMenu", _ ("Detach"));
	register_action (main_menu_actions, "Help", _ ("Help"));
	register_action (main_menu_actions, "KeyMouseActions", _ ("Misc. Shortcuts"));
	register_action (main_menu_actions, "AudioFileFormat", _ ("Audio File Format"));
	register_action (main_menu_actions, "AudioFileFormatHeader", _ ("File Type"));
	register_action (main_menu_actions, "AudioFileFormatData", _ ("Sample Format"));
	register_action (main_menu_actions, "ControlSurfaces", _ ("Control Surfaces"));
	register_action (main_menu_actions, "Plugins", _ ("Plugins"));
	register_action (main_menu_actions, "Metering", _ ("Metering"));
	register_action (main_menu_actions, "MeteringFallOffRate", _ ("Fall Off Rate"));
	register_action (main_menu_actions, "MeteringHoldTime", _ ("Hold Time"));
	register_action (main_menu_actions, "Denormals", _ ("Denormal Handling"));

	struct Cmd {
		const char* name;
		const char* label;
		sigc::slot<void> slot;
		Lists lists;
	};

	Cmd const main_cmds[] = {
		{ "New", N_ ("New..."), sigc::bind (sigc::mem_fun (*this, &SORREL_UI::start_session_load), true), {} },
		{ "Open", N_ ("Open..."), sigc::mem_fun (*this, &SORREL_UI::open_session), {} },
		{ "Recent", N_ ("Recent..."), sigc::mem_fun (*this, &SORREL_UI::open_recent_session), {} },
		{ "Close", N_ ("Close"), sigc::mem_fun (*this, &SORREL_UI::close_session), { session } },
		{ "AddTrackBus",
		  N_ ("Add Track, Bus or VCA..."),
		  sigc::mem_fun (*this, &SORREL_UI::add_route),
		  { session, write, rec } },
		{ "duplicate-routes",
		  N_ ("Duplicate Tracks/Busses..."),
		  sigc::mem_fun (*this, &SORREL_UI::start_duplicate_routes),
		  { session, write, route_sel } },
		{ "cancel-solo",
		  N_ ("Cancel Solo"),
		  sigc::mem_fun (*this, &SORREL_UI::cancel_solo),
		  { session, write } },
	};
	for (Cmd const& c : main_cmds) {
		add_to (register_action (main_actions, c.name, _ (c.label), c.slot), c.lists);
	}
	add_to (register_action (main_actions, "Scripting", Q_ ("Session|Scripting")), { session });
	add_to (register_action (main_actions, "OpenVideo", _ ("Open Video..."),
				 sigc::bind (sigc::mem_fun (*this, &SORREL_UI::add_video), (Gtk::Window*) 0)),
		{ session });
	Glib::RefPtr<Gtk::Action> close_video = register_action (main_actions, "CloseVideo", _ ("Remove Video"),
								 sigc::mem_fun (*this, &SORREL_UI::remove_video));
	close_video->set_sensitive (false);

	Cmd const session_cmds[] = {
		{ "ExportVideo",
		  N_ ("Export to Video File..."),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::export_video), false),
		  { session } },
		{ "SnapshotStay",
		  N_ ("Snapshot (& keep working on current version) ..."),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::snapshot_session), false),
		  { session } },
		{ "SnapshotSwitch",
		  N_ ("Snapshot (& switch to new version) ..."),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::snapshot_session), true),
		  { session } },
		{ "QuickSnapshotStay",
		  N_ ("Quick Snapshot (& keep working on current version) ..."),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::quick_snapshot_session), false),
		  { session } },
		{ "QuickSnapshotSwitch",
		  N_ ("Quick Snapshot (& switch to new version) ..."),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::quick_snapshot_session), true),
		  { session, write } },
		{ "SaveAs", N_ ("Save As..."), sigc::mem_fun (*this, &SORREL_UI::save_session_as), { session } },
		{ "Archive", N_ ("Archive..."), sigc::mem_fun (*this, &SORREL_UI::archive_session), { session } },
		{ "Rename", N_ ("Rename..."), sigc::mem_fun (*this, &SORREL_UI::rename_session), { session, write } },
		{ "SaveTemplate",
		  N_ ("Save Template..."),
		  sigc::mem_fun (*this, &SORREL_UI::save_template),
		  { session } },
		{ "ManageTemplates",
		  N_ ("Templates"),
		  sigc::mem_fun (*this, &SORREL_UI::manage_templates),
		  { session } },
	};
	for (Cmd const& c : session_cmds) {
		add_to (register_action (main_actions, c.name, _ (c.label), c.slot), c.lists);
	}
	add_to (register_action (main_actions, "Metadata", _ ("Metadata")), { session });
	add_to (register_action (main_actions, "EditMetadata", _ ("Edit Metadata..."),
				 sigc::mem_fun (*this, &SORREL_UI::edit_metadata)),
		{ session });
	add_to (register_action (main_actions, "ImportMetadata", _ ("Import Metadata..."),
				 sigc::mem_fun (*this, &SORREL_UI::import_metadata)),
		{ session });
	add_to (register_action (main_actions, "Export", _ ("Export")), { session });
	add_to (register_action (main_actions, "FlushWastebasket", _ ("Flush Wastebasket"),
				 sigc::mem_fun (*this, &SORREL_UI::flush_trash)),
		{ write, session });

	common_actions = create_action_group (global, "Common");
	Cmd const common_cmds[] = {
		{ "Quit", N_ ("Quit"), sigc::mem_fun (*this, &SORREL_UI::finish), {} },
		{ "Hide", N_ ("Hide"), sigc::mem_fun (*this, &SORREL_UI::hide_application), {} },
		{ "show-ui-prefs",
		  N_ ("Show more UI preferences"),
		  sigc::mem_fun (*this, &SORREL_UI::show_ui_prefs),
		  {} },
	};
	for (Cmd const& c : common_cmds) {
		add_to (register_action (common_actions, c.name, _ (c.label), c.slot), c.lists);
	}
	register_action (common_actions, "toggle-luawindow", Q_ ("Window|Scripting"), [] () {
		LuaWindow* w = LuaWindow::instance ();
		if (w->fully_visible ()) {
			w->hide_window (0);
		} else {
			w->show_window ();
		}
	});
	register_action (common_actions, "toggle-meterbridge", Q_ ("Window|Meterbridge"),
			 sigc::mem_fun (*this, &SORREL_UI::toggle_meterbridge));
	add_to (register_action (common_actions, "NewMIDITracer", _ ("MIDI Tracer"),
				 sigc::mem_fun (*this, &SORREL_UI::new_midi_tracer_window)),
		{ session });
	register_action (common_actions, "chat", _ ("Chat"), sigc::mem_fun (*this, &SORREL_UI::launch_chat));
	register_action (common_actions, "manual", Q_ ("Help|Manual"),
			 sigc::mem_fun (*this, &SORREL_UI::launch_manual));
	Cmd const help_cmds[] = {
		{ "reference", N_ ("Support"), sigc::mem_fun (*this, &SORREL_UI::launch_reference), {} },
		{ "videos", N_ ("Videos"), sigc::mem_fun (*this, &SORREL_UI::launch_videos), {} },
		{ "tracker", N_ ("Report a Bug"), sigc::mem_fun (*this, &SORREL_UI::launch_tracker), {} },
		{ "cheat-sheet", N_ ("Cheat Sheet"), sigc::mem_fun (*this, &SORREL_UI::launch_cheat_sheet), {} },
		{ "website", N_ ("Website"), sigc::mem_fun (*this, &SORREL_UI::launch_website), {} },
		{ "website-dev", N_ ("Development"), sigc::mem_fun (*this, &SORREL_UI::launch_website_dev), {} },
		{ "forums", N_ ("User Forums"), sigc::mem_fun (*this, &SORREL_UI::launch_forums), {} },
		{ "howto-report",
		  N_ ("How to Report a Bug"),
		  sigc::mem_fun (*this, &SORREL_UI::launch_howto_report),
		  {} },
		{ "Save", N_ ("Save"), sigc::mem_fun (*this, &SORREL_UI::save_session), { session, write } },
	};
	for (Cmd const& c : help_cmds) {
		add_to (register_action (common_actions, c.name, _ (c.label), c.slot), c.lists);
	}

	create_action_group (global, "Monitor Section");

	Glib::RefPtr<Gtk::ActionGroup> tr = create_action_group (global, "Transport");
	register_action (tr, "Transport", _ ("Transport"));
	Cmd const transport_cmds[] = {
		{ "Stop", N_ ("Stop"), sigc::mem_fun (*this, &SORREL_UI::transport_stop), { session, transport } },
		{ "Roll", N_ ("Roll"), sigc::mem_fun (*this, &SORREL_UI::transport_roll), { session, transport } },
		{ "ToggleRoll",
		  N_ ("Start/Stop"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::toggle_roll), false, false),
		  { session, transport } },
		{ "alternate-ToggleRoll",
		  N_ ("Start/Stop"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::toggle_roll), false, false),
		  { session, transport } },
		{ "ToggleRollMaybe",
		  N_ ("Start/Continue/Stop"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::toggle_roll), false, true),
		  { session, transport } },
		{ "ToggleRollForgetCapture",
		  N_ ("Stop and Forget Capture"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::toggle_roll), true, false),
		  { session, transport } },
		{ "Loop",
		  N_ ("Play Loop Range"),
		  sigc::mem_fun (*this, &SORREL_UI::toggle_session_auto_loop),
		  { session, transport } },
		{ "PlaySelection",
		  N_ ("Play Selection"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_play_selection),
		  { session, transport } },
		{ "PlayPreroll",
		  N_ ("Play w/Preroll"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_play_preroll),
		  { session, transport } },
		{ "RecordPreroll",
		  N_ ("Record w/Preroll"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_rec_preroll),
		  { session, write } },
		{ "RecordCountIn",
		  N_ ("Record w/Count-In"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_rec_count_in),
		  { session, write } },
		{ "Record",
		  N_ ("Enable Record"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_record), false),
		  { session, write } },
		{ "record-roll",
		  N_ ("Start Recording"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_record), true),
		  { session, write, transport } },
		{ "alternate-record-roll",
		  N_ ("Start Recording"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_record), true),
		  { session, write, transport } },
		{ "Rewind",
		  N_ ("Rewind"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_rewind), 0),
		  { session, transport } },
		{ "RewindSlow",
		  N_ ("Rewind (Slow)"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_rewind), -1),
		  { session, transport } },
		{ "RewindFast",
		  N_ ("Rewind (Fast)"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_rewind), 1),
		  { session, transport } },
		{ "Forward",
		  N_ ("Forward"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_forward), 0),
		  { session, transport } },
		{ "ForwardSlow",
		  N_ ("Forward (Slow)"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_forward), -1),
		  { session, transport } },
		{ "ForwardFast",
		  N_ ("Forward (Fast)"),
		  sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_forward), 1),
		  { session, transport } },
		{ "GotoZero",
		  N_ ("Go to Zero"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_goto_zero),
		  { session, transport } },
		{ "GotoStart",
		  N_ ("Go to Start"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_goto_start),
		  { session, transport } },
		{ "alternate-GotoStart",
		  N_ ("Go to Start"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_goto_start),
		  { session, transport } },
		{ "GotoEnd",
		  N_ ("Go to End"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_goto_end),
		  { session, transport } },
		{ "GotoWallClock",
		  N_ ("Go to Wall Clock"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_goto_wallclock),
		  { session, transport } },
		{ "numpad-decimal",
		  N_ ("Numpad Decimal"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_numpad_decimal),
		  { session, transport } },
		{ "alternate-numpad-decimal",
		  N_ ("Numpad Decimal"),
		  sigc::mem_fun (*this, &SORREL_UI::transport_numpad_decimal),
		  { session, transport } },
	};
	for (Cmd const& c : transport_cmds) {
		add_to (register_action (tr, c.name, _ (c.label), c.slot), c.lists);
	}
	for (int n = 0; n < 10; ++n) {
		add_to (register_action (tr, string_compose ("numpad-%1", n), string_compose (_ ("Numpad %1"), n),
					 sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_numpad_event), n)),
			{ session, transport });
	}
	add_to (register_action (tr, "focus-on-clock", _ ("Focus On Clock"),
				 sigc::mem_fun (*this, &SORREL_UI::focus_on_clock)),
		{ session, transport });

	struct ClockMode {
		const char* suffix;
		const char* label;
		AudioClock::Mode mode;
	};
	ClockMode const modes[] = {
		{ "timecode", N_ ("Timecode"), AudioClock::Timecode },
		{ "bbt", N_ ("Bars & Beats"), AudioClock::BBT },
		{ "minsec", N_ ("Minutes & Seconds"), AudioClock::MinSec },
		{ "seconds", N_ ("Seconds"), AudioClock::Seconds },
		{ "samples", N_ ("Samples"), AudioClock::Samples },
	};
	for (MainClock* clock : { primary_clock.get (), secondary_clock.get () }) {
		std::string prefix = clock == primary_clock.get () ? "primary-clock-" : "secondary-clock-";
		for (ClockMode const& m : modes) {
			add_to (register_action (
					tr, prefix + m.suffix, _ (m.label),
					sigc::bind (sigc::mem_fun (*clock, &AudioClock::set_mode), m.mode, false)),
				{ session });
		}
	}

	struct Toggle {
		const char* name;
		const char* label;
		const char* short_label;
		sigc::slot<void> slot;
		Lists lists;
	};
	Toggle const toggles[] = {
		{ "SessionMonitorIn",
		  N_ ("All Input"),
		  N_ ("All In"),
		  sigc::mem_fun (*this, &SORREL_UI::toggle_session_monitoring_in),
		  { session } },
		{ "SessionMonitorDisk",
		  N_ ("All Disk"),
		  N_ ("All Disk"),
		  sigc::mem_fun (*this, &SORREL_UI::toggle_session_monitoring_disk),
		  { session } },
		{ "TogglePunchIn",
		  N_ ("Punch In"),
		  N_ ("In"),
		  sigc::mem_fun (*this, &SORREL_UI::toggle_punch_in),
		  { session, transport } },
		{ "TogglePunchOut",
		  N_ ("Punch Out"),
		  N_ ("Out"),
		  sigc::mem_fun (*this, &SORREL_UI::toggle_punch_out),
		  { session, transport } },
		{ "TogglePunch",
		  N_ ("Punch In/Out"),
		  N_ ("In/Out"),
		  sigc::mem_fun (*this, &SORREL_UI::toggle_punch),
		  { session, transport } },
		{ "ToggleClick",
		  N_ ("Click"),
		  0,
		  sigc::mem_fun (*this, &SORREL_UI::toggle_click),
		  { session, transport } },
		{ "ToggleAutoInput",
		  N_ ("Auto Input"),
		  0,
		  sigc::mem_fun (*this, &SORREL_UI::toggle_auto_input),
		  { session, transport } },
		{ "ToggleAutoPlay",
		  N_ ("Auto Play"),
		  0,
		  sigc::mem_fun (*this, &SORREL_UI::toggle_auto_play),
		  { session, transport } },
		{ "ToggleAutoReturn",
		  N_ ("Auto Return"),
		  0,
		  sigc::mem_fun (*this, &SORREL_UI::toggle_auto_return),
		  { session, transport } },
		{ "ToggleFollowEdits",
		  N_ ("Follow Range"),
		  0,
		  sigc::mem_fun (*this, &SORREL_UI::toggle_follow_edits),
		  { session, transport } },
	};
	for (Toggle const& t : toggles) {
		Glib::RefPtr<Gtk::Action> act = register_toggle_action (tr, t.name, _ (t.label), t.slot);
		if (t.short_label) {
			act->set_short_label (_ (t.short_label));
		}
		add_to (act, t.lists);
	}
	add_to (register_toggle_action (main_actions, "ToggleLatencyCompensation", _ ("Disable Latency Compensation"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_latency_switch)),
		{ session });
	add_to (register_action (main_actions, "MonitorMenu", _ ("Monitor Section")), { session });
	add_to (register_toggle_action (tr, "ToggleVideoSync", _ ("Sync Startup to Video"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_video_sync)),
		{ session });
	add_to (register_toggle_action (tr, "ToggleTimeMaster", _ ("Time Master"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_time_master)),
		{ session });
	add_to (register_toggle_action (tr, "ToggleExternalSync", _ ("Use External Positional Sync Source"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_external_sync)),
		{ session });

	for (int n = 1; n <= 32; ++n) {
		add_to (register_action (common_actions, string_compose ("ToggleRecordEnableTrack%1", n),
					 string_compose (_ ("Toggle Record Enable Track %1"), n),
					 sigc::bind (sigc::mem_fun (*this, &SORREL_UI::toggle_record_enable),
						     (uint16_t) (n - 1))),
			{ session });
	}

	Glib::RefPtr<Gtk::ActionGroup> shuttle = create_action_group (global, "ShuttleActions");
	shuttle->add (Gtk::Action::create ("SetShuttleUnitsPercentage", _ ("Percentage"), ""),
		      [] () { SORREL::Config->set_shuttle_units (SORREL::Percentage); });
	shuttle->add (Gtk::Action::create ("SetShuttleUnitsSemitones", _ ("Semitones"), ""),
		      [] () { SORREL::Config->set_shuttle_units (SORREL::Semitones); });

	Glib::RefPtr<Gtk::ActionGroup> options = create_action_group (global, "Options");
	add_to (register_toggle_action (options, "SendMTC", _ ("Send MTC"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_send_mtc)),
		{ session });
	add_to (register_toggle_action (options, "SendMMC", _ ("Send MMC"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_send_mmc)),
		{ session });
	add_to (register_toggle_action (options, "UseMMC", _ ("Use MMC"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_use_mmc)),
		{ session });
	add_to (register_toggle_action (options, "SendMidiClock", _ ("Send MIDI Clock"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_send_midi_clock)),
		{ session });

	Glib::RefPtr<Gtk::ActionGroup> midi = create_action_group (global, "MIDI");
	add_to (register_action (midi, "panic", _ ("Panic (Send MIDI all-notes-off)"),
				 sigc::mem_fun (*this, &SORREL_UI::midi_panic)),
		{ session, transport });
}

void
SORREL_UI::escape ()
{
	Escape (); /* EMIT SIGNAL */
}

/* Shown when it is not on screen, or when a window over it has the
 * focus: then the user asked for it to come up, not to go. */
void
SORREL_UI::toggle_meterbridge ()
{
	Meterbridge* mb = Meterbridge::instance ();
	bool obscuring = false;
	bool focused = false;
	for (SorrelWidgets::Tabbable* t : { (SorrelWidgets::Tabbable*) editor, (SorrelWidgets::Tabbable*) mixer }) {
		Gtk::Window* own = t ? t->get (false) : nullptr;
		if (!own) {
			continue;
		}
		obscuring |= own->get_visible () && SORREL_UI_UTILS::windows_overlap (own, mb);
		focused |= own->property_has_toplevel_focus ();
	}
	if (!mb->is_shown () || (obscuring && focused)) {
		mb->show_window ();
		mb->present ();
		if (mb->get_window ()) {
			mb->get_window ()->raise ();
		}
	} else {
		mb->hide_window (0);
	}
}

void
SORREL_UI::new_midi_tracer_window ()
{
	for (MidiTracer* t : _midi_tracer_windows) {
		if (!t->get_visible ()) {
			t->show_all ();
			return;
		}
	}
	MidiTracer* t = new MidiTracer;
	t->show_all ();
	_midi_tracer_windows.push_back (t);
}

void
SORREL_UI::close_current_dialog ()
{
	Guikit::Keyboard::close_current_dialog ();
}

void
SORREL_UI::launch_chat ()
{
	/* there is no chat */
}

namespace {
/* the help pages, each on its site; whether a browser came up is not told */
void
open_help_page (std::string const& uri)
{
	Kiln::open_uri (uri);
}
} // namespace

void
SORREL_UI::launch_manual ()
{
	open_help_page ("http://manual.martenzeta.org/marten/martenzeta-6-live-manual/1/en/topic/introduction");
}

void
SORREL_UI::launch_reference ()
{
	open_help_page ("https://support.martenzeta.org/");
}

void
SORREL_UI::launch_videos ()
{
	open_help_page ("https://videos.martenzeta.org/playlist?list=martenzeta-tutorials");
}

void
SORREL_UI::launch_tracker ()
{
	open_help_page ("http://tracker.martenzeta.org/");
}

void
SORREL_UI::launch_cheat_sheet ()
{
	/* the sheet of this platform's keys */
	open_help_page ("http://manual.martenzeta.org/files/martenzeta-keys-linux.pdf");
}

void
SORREL_UI::launch_website ()
{
	open_help_page ("https://www.martenzeta.org/site/martenzeta.html");
}

void
SORREL_UI::launch_website_dev ()
{
	open_help_page ("http://dev.martenzeta.org/development.html");
}

void
SORREL_UI::launch_forums ()
{
	open_help_page ("http://community.martenzeta.org/forum");
}

void
SORREL_UI::launch_howto_report ()
{
	open_help_page ("http://dev.martenzeta.org/reporting_bugs");
}

void
SORREL_UI::save_session ()
{
	save_state ("", false);
}

void
SORREL_UI::quick_snapshot_session (bool switch_to_it)
{
	if (!_session) {
		return;
	}
	char buf[128];
	time_t now = time (0);
	struct tm local;
	localtime_r (&now, &local);
	strftime (buf, sizeof (buf), "%FT%H.%M.%S", &local);
	/* what changed stays with the snapshot left behind */
	if (switch_to_it && _session->dirty ()) {
		save_state_canfail ("", false);
	}
	save_state (buf, switch_to_it);
}

void
SORREL_UI::transport_stop ()
{
	TransportRequests::stop (_session);
}

void
SORREL_UI::transport_roll ()
{
	TransportRequests::roll (_session);
}

void
SORREL_UI::toggle_roll (bool with_abort, bool roll_out_of_bounded_mode)
{
	TimeSelection const* follow_edits = nullptr;
	if (UIConfiguration::instance ().get_follow_edits () && editor) {
		follow_edits = &editor->get_selection ().time;
	}
	TransportRequests::toggle_roll (_session, with_abort, roll_out_of_bounded_mode, follow_edits);
}

void
SORREL_UI::transport_record (bool roll)
{
	if (!_session) {
		return;
	}
	switch (_session->record_status ()) {
	case SORREL::Session::Disabled: {
		bool have_track = false;
		for (auto const& r : *_session->get_routes ()) {
			have_track = have_track || boost::dynamic_pointer_cast<SORREL::Track> (r);
		}
		if (!have_track) {
			SorrelMessageDialog msg (
				_main_window,
				_ ("Please create one or more tracks before trying to record.\n"
				   "You can do this with the \"Add Track or Bus\" option in the Session menu."),
				false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
			msg.run ();
			return;
		}
		_session->maybe_enable_record ();
		if (roll) {
			transport_roll ();
		}
		break;
	}
	case SORREL::Session::Recording:
		if (roll) {
			TransportRequests::halt (_session);
		} else {
			_session->disable_record (false, true);
		}
		break;
	case SORREL::Session::Enabled:
		if (roll) {
			transport_roll ();
		} else {
			_session->disable_record (false, true);
		}
		break;
	}
}

namespace {
/* the speed a rewind or forward asks for: faster when already going that
 * way, else normal (0), fast (1) or slow (-1); 0 for nothing */
float
shuttle_speed (float current, int option, float direction)
{
	if (current * direction > 0.f) {
		return current * 1.5f;
	}
	switch (option) {
	case 0:
		return direction;
	case 1:
		return 4.f * direction;
	case -1:
		return 0.5f * direction;
	default:
		return 0.f;
	}
}
} // namespace

void
SORREL_UI::transport_rewind (int option)
{
	float const speed = _session ? shuttle_speed (_session->transport_speed (), option, -1.f) : 0.f;
	if (speed != 0.f) {
		TransportRequests::set_speed (_session, speed);
	}
}

void
SORREL_UI::transport_forward (int option)
{
	float const speed = _session ? shuttle_speed (_session->transport_speed (), option, 1.f) : 0.f;
	if (speed != 0.f) {
		TransportRequests::set_speed (_session, speed);
	}
}

void
SORREL_UI::transport_goto_zero ()
{
	if (!_session) {
		return;
	}
	_session->request_locate (0, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	if (editor) {
		editor->reset_x_origin (0);
	}
}

void
SORREL_UI::transport_goto_start ()
{
	if (!_session) {
		return;
	}
	_session->goto_start ();
	if (editor) {
		editor->center_screen_at_locate (_session->current_start_sample ());
	}
}

void
SORREL_UI::transport_goto_end ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const end = _session->current_end_sample ();
	_session->request_locate (end, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	if (editor) {
		editor->center_screen_at_locate (end);
	}
}

void
SORREL_UI::transport_goto_wallclock ()
{
	if (!_session) {
		return;
	}
	time_t now = time (0);
	struct tm local;
	localtime_r (&now, &local);
	int64_t const rate = _session->sample_rate ();
	if (!editor || rate == 0) {
		return;
	}
	int64_t const pos = local.tm_hour * 3600 * rate + local.tm_min * 60 * rate + local.tm_sec * rate;
	_session->request_locate (pos, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	editor->center_screen_at_locate (pos);
}

void
SORREL_UI::transport_play_selection ()
{
	if (_session && editor) {
		editor->play_selection ();
	}
}

void
SORREL_UI::transport_play_preroll ()
{
	if (_session && editor) {
		editor->play_with_preroll ();
	}
}

void
SORREL_UI::transport_rec_preroll ()
{
	if (_session && editor) {
		editor->rec_with_preroll ();
	}
}

void
SORREL_UI::transport_rec_count_in ()
{
	if (_session && editor) {
		editor->rec_with_count_in ();
	}
}

void
SORREL_UI::update_transport_clocks (SORREL::samplepos_t pos)
{
	primary_clock->set (pos, false, 0);
	secondary_clock->set (pos, false, 0);
	/* the big clock follows only once its window is there */
	if (big_clock_window.get (false)) {
		big_clock->set (pos, false, 0);
	}
	/* a preview drag of the video lane moves the monitor itself */
	if (editor && !editor->preview_video_drag_active ()) {
		if (VideoTimeLine* tl = video_timeline ()) {
			tl->manual_seek_video_monitor (pos);
		}
	}
}

void
SORREL_UI::primary_clock_value_changed ()
{
	if (_session) {
		_session->request_locate (primary_clock->current_time (0), SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

void
SORREL_UI::secondary_clock_value_changed ()
{
	if (_session) {
		_session->request_locate (secondary_clock->current_time (0), SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

void
SORREL_UI::big_clock_value_changed ()
{
	if (_session) {
		_session->request_locate (big_clock->current_time (0), SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

void
SORREL_UI::reset_main_clocks ()
{
	SORREL::samplepos_t const pos = _session ? _session->audible_sample () : 0;
	primary_clock->set (pos, true, 0);
	secondary_clock->set (pos, true, 0);
}

void
SORREL_UI::record_state_changed ()
{
	if (!_session) {
		return;
	}
	ActionManager::set_sensitive (ActionManager::rec_sensitive_actions,
				      _session->record_status () != SORREL::Session::Recording);
	if (big_clock_window.get (false)) {
		big_clock->set_active_state (_session->record_status () == SORREL::Session::Recording &&
					     _session->have_rec_enabled_track ());
	}
}

void
SORREL_UI::cancel_solo ()
{
	if (_session) {
		_session->cancel_all_solo ();
	}
}

void
SORREL_UI::focus_on_clock ()
{
	/* a clock that is not on screen would keep the keyboard for good */
	if (primary_clock && primary_clock->get_mapped ()) {
		primary_clock->focus ();
	}
}

void
SORREL_UI::toggle_record_enable (uint16_t rid)
{
	if (!_session) {
		return;
	}
	/* the route of that number in presentation order, the master and
	 * monitor busses not counted; busses have no record-enable */
	std::vector<boost::shared_ptr<SORREL::Route>> routes;
	for (auto const& r : *_session->get_routes ()) {
		if (!r->is_master () && !r->is_monitor ()) {
			routes.push_back (r);
		}
	}
	std::sort (routes.begin (), routes.end (), [] (auto const& a, auto const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	if (rid >= routes.size ()) {
		return;
	}
	boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (routes[rid]);
	if (t && t->rec_enable_control ()) {
		/* as the track's group shares record-enabling */
		t->rec_enable_control ()->set_value (t->rec_enable_control ()->get_value () ? 0.0 : 1.0,
						     Kiln::Controllable::UseGroup);
	}
}

namespace {

/* a session option behind a toggle: written from the action's state */
void
toggle_session_option (SORREL::Session* s, const char* group, const char* action,
		       bool (SORREL::SessionConfiguration::*set) (bool),
		       bool (SORREL::SessionConfiguration::*get) () const)
{
	if (!s) {
		return;
	}
	toggle_config_state_foo (group, action, sigc::mem_fun (s->config, set), sigc::mem_fun (s->config, get));
}

/* while punching, the loop/punch ruler shows and cannot be hidden */
void
show_loop_punch_ruler_and_disallow_hide ()
{
	Glib::RefPtr<Gtk::ToggleAction> ruler = get_toggle_action ("Rulers", "toggle-loop-punch-ruler", false);
	if (!ruler) {
		return; /* no editor yet */
	}
	ruler->set_sensitive (false);
	if (!ruler->get_active ()) {
		ruler->set_active (true);
	}
}

void
reenable_hide_loop_punch_ruler_if_appropriate (SORREL::Session* s)
{
	if (s && !s->config.get_punch_in () && !s->config.get_punch_out ()) {
		Glib::RefPtr<Gtk::ToggleAction> ruler = get_toggle_action ("Rulers", "toggle-loop-punch-ruler", false);
		if (ruler) {
			ruler->set_sensitive (true);
		}
	}
}

/* a punch side's toggle: stored, then the ruler follows */
void
toggle_punch_side (SORREL::Session* s, const char* action, bool (SORREL::SessionConfiguration::*set) (bool),
		   bool (SORREL::SessionConfiguration::*get) () const)
{
	toggle_session_option (s, "Transport", action, set, get);
	Glib::RefPtr<Gtk::ToggleAction> t = get_toggle_action ("Transport", action, false);
	if (t && t->get_active ()) {
		show_loop_punch_ruler_and_disallow_hide ();
	}
	reenable_hide_loop_punch_ruler_if_appropriate (s);
}

} // namespace

void
SORREL_UI::toggle_punch_in ()
{
	toggle_punch_side (_session, "TogglePunchIn", &SORREL::SessionConfiguration::set_punch_in,
			   &SORREL::SessionConfiguration::get_punch_in);
}

void
SORREL_UI::toggle_punch_out ()
{
	toggle_punch_side (_session, "TogglePunchOut", &SORREL::SessionConfiguration::set_punch_out,
			   &SORREL::SessionConfiguration::get_punch_out);
}

void
SORREL_UI::toggle_punch ()
{
	Glib::RefPtr<Gtk::ToggleAction> both = get_toggle_action ("Transport", "TogglePunch", false);
	if (both && !suppress_dual_punch) {
		set_toggleaction_state ("Transport", "TogglePunchIn", both->get_active ());
		set_toggleaction_state ("Transport", "TogglePunchOut", both->get_active ());
	}
}

void
SORREL_UI::toggle_auto_input ()
{
	toggle_session_option (_session, "Transport", "ToggleAutoInput", &SORREL::SessionConfiguration::set_auto_input,
			       &SORREL::SessionConfiguration::get_auto_input);
}

void
SORREL_UI::toggle_auto_play ()
{
	toggle_session_option (_session, "Transport", "ToggleAutoPlay", &SORREL::SessionConfiguration::set_auto_play,
			       &SORREL::SessionConfiguration::get_auto_play);
}

void
SORREL_UI::toggle_auto_return ()
{
	toggle_session_option (_session, "Transport", "ToggleAutoReturn",
			       &SORREL::SessionConfiguration::set_auto_return,
			       &SORREL::SessionConfiguration::get_auto_return);
}

void
SORREL_UI::toggle_video_sync ()
{
	toggle_session_option (_session, "Transport", "ToggleVideoSync",
			       &SORREL::SessionConfiguration::set_use_video_sync,
			       &SORREL::SessionConfiguration::get_use_video_sync);
}

void
SORREL_UI::toggle_external_sync ()
{
	if (!_session) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> tact = get_toggle_action ("Transport", "ToggleExternalSync");
	if (tact && tact->get_active () == _session->config.get_external_sync ()) {
		/* the button following the session's option: nothing to ask */
		SORREL::Config->ParameterChanged ("sync-source");
		return;
	}
	boost::shared_ptr<SORREL::TransportMaster> m = SORREL::TransportMasterManager::instance ().current ();
	if (_session->config.get_video_pullup () != 0.0f && m && m->type () == SORREL::Engine) {
		SorrelMessageDialog msg (_ ("It is not possible to use JACK as the the sync source\n when the pull "
					    "up/down setting is non-zero."));
		msg.run ();
		if (tact) {
			tact->set_active (_session->config.get_external_sync ());
		}
		return;
	}
	toggle_session_option (_session, "Transport", "ToggleExternalSync",
			       &SORREL::SessionConfiguration::set_external_sync,
			       &SORREL::SessionConfiguration::get_external_sync);
	/* the sync button names the source now followed */
	SORREL::Config->ParameterChanged ("sync-source");
}

void
SORREL_UI::toggle_time_master ()
{
	toggle_session_option (_session, "Transport", "ToggleTimeMaster",
			       &SORREL::SessionConfiguration::set_jack_time_master,
			       &SORREL::SessionConfiguration::get_jack_time_master);
}

void
SORREL_UI::toggle_session_monitoring (const char* action, SORREL::MonitorChoice choice)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = get_toggle_action ("Transport", action);
	if (!_session) {
		return;
	}
	bool const on = tact->get_active ();
	if (on == (_session->config.get_session_monitoring () == choice)) {
		return;
	}
	_session->config.set_session_monitoring (on ? choice : SORREL::MonitorAuto);
}

void
SORREL_UI::toggle_session_monitoring_in ()
{
	toggle_session_monitoring ("SessionMonitorIn", SORREL::MonitorInput);
}

void
SORREL_UI::toggle_session_monitoring_disk ()
{
	toggle_session_monitoring ("SessionMonitorDisk", SORREL::MonitorDisk);
}

void
SORREL_UI::toggle_follow_edits ()
{
	toggle_config_state ("Transport", "ToggleFollowEdits", &UIConfiguration::set_follow_edits,
			     &UIConfiguration::get_follow_edits);
}

void
SORREL_UI::toggle_click ()
{
	toggle_config_state ("Transport", "ToggleClick", &SORREL::RCConfiguration::set_clicking,
			     &SORREL::RCConfiguration::get_clicking);
}

void
SORREL_UI::toggle_send_mtc ()
{
	toggle_config_state ("Options", "SendMTC", &SORREL::RCConfiguration::set_send_mtc,
			     &SORREL::RCConfiguration::get_send_mtc);
}

void
SORREL_UI::toggle_send_mmc ()
{
	toggle_config_state ("Options", "SendMMC", &SORREL::RCConfiguration::set_send_mmc,
			     &SORREL::RCConfiguration::get_send_mmc);
}

void
SORREL_UI::toggle_use_mmc ()
{
	toggle_config_state ("Options", "UseMMC", &SORREL::RCConfiguration::set_mmc_control,
			     &SORREL::RCConfiguration::get_mmc_control);
}

void
SORREL_UI::toggle_send_midi_clock ()
{
	toggle_config_state ("Options", "SendMidiClock", &SORREL::RCConfiguration::set_send_midi_clock,
			     &SORREL::RCConfiguration::get_send_midi_clock);
}
