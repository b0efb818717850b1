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
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"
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

// Each pointer names one of the shared sensitivity lists. An action may belong to several of them,
// and an empty list leaves it out of them all.
typedef std::initializer_list<ActionList*> Lists;

void
add_to (Glib::RefPtr<Gtk::Action> const& act, Lists lists)
{
	for (ActionList* l : lists) {
		l->push_back (act);
	}
}

/* one global action: a menu's own (without a slot), a command or a toggle,
 * the lists whose sensitivity it follows and a toggle's short label */
struct GlobalAction {
	// The kind picks the register call in install: Menu passes no slot, Command passes the slot to
	// a plain action, and Toggle passes it to an action that also holds an on/off state.
	enum Kind { Menu, Command, Toggle };
	Kind kind;
	Glib::RefPtr<Gtk::ActionGroup> group;
	char const* name;
	std::string label;
	sigc::slot<void> slot;
	// An initializer_list does not own its elements. The arrays behind it live as long as the
	// table entry that was brace-initialised with them, so an entry copied elsewhere must not be
	// used after the table has gone out of scope.
	Lists lists;
	char const* short_label = nullptr;
};

// Registers one table row and then enters the new action in its lists. The switch covers each
// value of Kind; a new kind needs its own case, or act stays empty and the calls below it would
// work on a null reference.
void
install (GlobalAction const& a)
{
	Glib::RefPtr<Gtk::Action> act;
	switch (a.kind) {
	case GlobalAction::Menu:
		act = register_action (a.group, a.name, a.label);
		break;
	case GlobalAction::Command:
		act = register_action (a.group, a.name, a.label, a.slot);
		break;
	case GlobalAction::Toggle:
		act = register_toggle_action (a.group, a.name, a.label, a.slot);
		break;
	}
	// Rows that leave out the last field get nullptr from the member's default, and their action
	// keeps whatever short label it already has.
	if (a.short_label) {
		act->set_short_label (a.short_label);
	}
	add_to (act, a.lists);
}

} // namespace

// Builds the groups first, then the table, then the actions whose names are computed in loops.
// Both the primary and the secondary clock must exist before this runs, because the clock-mode
// slots are bound to the clock objects themselves.
void
SORREL_UI::install_actions ()
{
	Guikit::Bindings* global = global_bindings;
	// These short names are pointers to the shared lists, so the table rows append to the real
	// lists and not to copies.
	ActionList* const session = &session_sensitive_actions;
	ActionList* const write = &write_sensitive_actions;
	ActionList* const rec = &rec_sensitive_actions;
	ActionList* const transport = &transport_sensitive_actions;
	ActionList* const route_sel = &route_selection_sensitive_actions;

	/* the groups, made before the table that fills them */
	Glib::RefPtr<Gtk::ActionGroup> main_actions = create_action_group (global, "Main");
	Glib::RefPtr<Gtk::ActionGroup> main_menu_actions = create_action_group (global, "Main Menu");
	// Unlike the other groups here, this one is kept in a member, so it outlives the method and
	// can be used by other code of the class.
	common_actions = create_action_group (global, "Common");
	// The returned group is not kept, as no row below registers anything in it; the call is there
	// to make the group exist under its name.
	create_action_group (global, "Monitor Section");
	Glib::RefPtr<Gtk::ActionGroup> tr = create_action_group (global, "Transport");
	Glib::RefPtr<Gtk::ActionGroup> shuttle = create_action_group (global, "ShuttleActions");
	Glib::RefPtr<Gtk::ActionGroup> options = create_action_group (global, "Options");
	Glib::RefPtr<Gtk::ActionGroup> midi = create_action_group (global, "MIDI");

	/* the table's shorthand */
	GlobalAction::Kind const menu = GlobalAction::Menu;
	GlobalAction::Kind const command = GlobalAction::Command;
	GlobalAction::Kind const toggle = GlobalAction::Toggle;
	// Shortens a row's slot to a method of this object. The parameter is generic because the
	// methods differ in signature; those that take arguments are wrapped in sigc::bind, so that
	// each row still ends up as a slot without parameters.
	auto ui = [this] (auto f) { return sigc::mem_fun (*this, f); };
	// Rows are filled by position: kind, group, name, label, slot, lists and, for some toggles, a
	// short label. The order of the fields in GlobalAction must therefore not change alone. The
	// group and name of a toggle are also spelled out as strings in its handler further down, so
	// renaming a row means changing the handler with it.
	GlobalAction const actions[] = {
		{ command, main_actions, "Escape", _ ("Escape (deselect all)"), ui (&SORREL_UI::escape), {} },
		{ command,
		  main_actions,
		  "close-current-dialog",
		  _ ("Close Current Dialog"),
		  ui (&SORREL_UI::close_current_dialog),
		  {} },
		{ menu, main_menu_actions, "Session", _ ("Session"), {}, {} },
		{ menu, main_menu_actions, "Cleanup", _ ("Clean-up"), {}, { write } },
		{ menu, main_menu_actions, "Sync", _ ("Sync"), {}, {} },
		{ menu, main_menu_actions, "TransportOptions", _ ("Options"), {}, {} },
		{ menu, main_menu_actions, "WindowMenu", _ ("Window"), {}, {} },
		{ menu, main_menu_actions, "MixerMenu", _ ("Mixer"), {}, {} },
		{ menu, main_menu_actions, "EditorMenu", _ ("Editor"), {}, {} },
		{ menu, main_menu_actions, "PrefsMenu", _ ("Preferences"), {}, {} },
		{ menu, main_menu_actions, "DetachMenu", _ ("Detach"), {}, {} },
		{ menu, main_menu_actions, "Help", _ ("Help"), {}, {} },
		{ menu, main_menu_actions, "KeyMouseActions", _ ("Misc. Shortcuts"), {}, {} },
		{ menu, main_menu_actions, "AudioFileFormat", _ ("Audio File Format"), {}, {} },
		{ menu, main_menu_actions, "AudioFileFormatHeader", _ ("File Type"), {}, {} },
		{ menu, main_menu_actions, "AudioFileFormatData", _ ("Sample Format"), {}, {} },
		{ menu, main_menu_actions, "ControlSurfaces", _ ("Control Surfaces"), {}, {} },
		{ menu, main_menu_actions, "Plugins", _ ("Plugins"), {}, {} },
		{ menu, main_menu_actions, "Metering", _ ("Metering"), {}, {} },
		{ menu, main_menu_actions, "MeteringFallOffRate", _ ("Fall Off Rate"), {}, {} },
		{ menu, main_menu_actions, "MeteringHoldTime", _ ("Hold Time"), {}, {} },
		{ menu, main_menu_actions, "Denormals", _ ("Denormal Handling"), {}, {} },
		{ command,
		  main_actions,
		  "New",
		  _ ("New..."),
		  sigc::bind (ui (&SORREL_UI::start_session_load), true),
		  {} },
		{ command, main_actions, "Open", _ ("Open..."), ui (&SORREL_UI::open_session), {} },
		{ command, main_actions, "Recent", _ ("Recent..."), ui (&SORREL_UI::open_recent_session), {} },
		{ command, main_actions, "Close", _ ("Close"), ui (&SORREL_UI::close_session), { session } },
		{ command,
		  main_actions,
		  "AddTrackBus",
		  _ ("Add Track, Bus or VCA..."),
		  ui (&SORREL_UI::add_route),
		  { session, write, rec } },
		{ command,
		  main_actions,
		  "duplicate-routes",
		  _ ("Duplicate Tracks/Busses..."),
		  ui (&SORREL_UI::start_duplicate_routes),
		  { session, write, route_sel } },
		{ command,
		  main_actions,
		  "cancel-solo",
		  _ ("Cancel Solo"),
		  ui (&SORREL_UI::cancel_solo),
		  { session, write } },
		{ menu, main_actions, "Scripting", Q_ ("Session|Scripting"), {}, { session } },
		{ command,
		  main_actions,
		  "OpenVideo",
		  _ ("Open Video..."),
		  sigc::bind (ui (&SORREL_UI::add_video), (Gtk::Window*) 0),
		  { session } },
		{ command,
		  main_actions,
		  "ExportVideo",
		  _ ("Export to Video File..."),
		  sigc::bind (ui (&SORREL_UI::export_video), false),
		  { session } },
		{ command,
		  main_actions,
		  "SnapshotStay",
		  _ ("Snapshot (& keep working on current version) ..."),
		  sigc::bind (ui (&SORREL_UI::snapshot_session), false),
		  { session } },
		{ command,
		  main_actions,
		  "SnapshotSwitch",
		  _ ("Snapshot (& switch to new version) ..."),
		  sigc::bind (ui (&SORREL_UI::snapshot_session), true),
		  { session } },
		{ command,
		  main_actions,
		  "QuickSnapshotStay",
		  _ ("Quick Snapshot (& keep working on current version) ..."),
		  sigc::bind (ui (&SORREL_UI::quick_snapshot_session), false),
		  { session } },
		{ command,
		  main_actions,
		  "QuickSnapshotSwitch",
		  _ ("Quick Snapshot (& switch to new version) ..."),
		  sigc::bind (ui (&SORREL_UI::quick_snapshot_session), true),
		  { session, write } },
		{ command, main_actions, "SaveAs", _ ("Save As..."), ui (&SORREL_UI::save_session_as), { session } },
		{ command, main_actions, "Archive", _ ("Archive..."), ui (&SORREL_UI::archive_session), { session } },
		{ command,
		  main_actions,
		  "Rename",
		  _ ("Rename..."),
		  ui (&SORREL_UI::rename_session),
		  { session, write } },
		{ command,
		  main_actions,
		  "SaveTemplate",
		  _ ("Save Template..."),
		  ui (&SORREL_UI::save_template),
		  { session } },
		{ command,
		  main_actions,
		  "ManageTemplates",
		  _ ("Templates"),
		  ui (&SORREL_UI::manage_templates),
		  { session } },
		{ menu, main_actions, "Metadata", _ ("Metadata"), {}, { session } },
		{ command,
		  main_actions,
		  "EditMetadata",
		  _ ("Edit Metadata..."),
		  ui (&SORREL_UI::edit_metadata),
		  { session } },
		{ command,
		  main_actions,
		  "ImportMetadata",
		  _ ("Import Metadata..."),
		  ui (&SORREL_UI::import_metadata),
		  { session } },
		{ menu, main_actions, "Export", _ ("Export"), {}, { session } },
		{ command,
		  main_actions,
		  "FlushWastebasket",
		  _ ("Flush Wastebasket"),
		  ui (&SORREL_UI::flush_trash),
		  { write, session } },
		{ command, common_actions, "Quit", _ ("Quit"), ui (&SORREL_UI::finish), {} },
		{ command, common_actions, "Hide", _ ("Hide"), ui (&SORREL_UI::hide_application), {} },
		{ command,
		  common_actions,
		  "show-ui-prefs",
		  _ ("Show more UI preferences"),
		  ui (&SORREL_UI::show_ui_prefs),
		  {} },
		{ command,
		  common_actions,
		  "toggle-luawindow",
		  Q_ ("Window|Scripting"),
		  [] () {
			  LuaWindow* w = LuaWindow::instance ();
			  // The test is for full visibility, so a script window that is shown but partly
			  // covered is brought up by the command instead of being hidden.
			  if (w->fully_visible ()) {
				  w->hide_window (0);
			  } else {
				  w->show_window ();
			  }
		  },
		  {} },
		{ command,
		  common_actions,
		  "toggle-meterbridge",
		  Q_ ("Window|Meterbridge"),
		  ui (&SORREL_UI::toggle_meterbridge),
		  {} },
		{ command,
		  common_actions,
		  "NewMIDITracer",
		  _ ("MIDI Tracer"),
		  ui (&SORREL_UI::new_midi_tracer_window),
		  { session } },
		{ command, common_actions, "chat", _ ("Chat"), ui (&SORREL_UI::launch_chat), {} },
		{ command, common_actions, "manual", Q_ ("Help|Manual"), ui (&SORREL_UI::launch_manual), {} },
		{ command, common_actions, "reference", _ ("Support"), ui (&SORREL_UI::launch_reference), {} },
		{ command, common_actions, "videos", _ ("Videos"), ui (&SORREL_UI::launch_videos), {} },
		{ command, common_actions, "tracker", _ ("Report a Bug"), ui (&SORREL_UI::launch_tracker), {} },
		{ command, common_actions, "cheat-sheet", _ ("Cheat Sheet"), ui (&SORREL_UI::launch_cheat_sheet), {} },
		{ command, common_actions, "website", _ ("Website"), ui (&SORREL_UI::launch_website), {} },
		{ command, common_actions, "website-dev", _ ("Development"), ui (&SORREL_UI::launch_website_dev), {} },
		{ command, common_actions, "forums", _ ("User Forums"), ui (&SORREL_UI::launch_forums), {} },
		{ command,
		  common_actions,
		  "howto-report",
		  _ ("How to Report a Bug"),
		  ui (&SORREL_UI::launch_howto_report),
		  {} },
		{ command, common_actions, "Save", _ ("Save"), ui (&SORREL_UI::save_session), { session, write } },
		{ menu, tr, "Transport", _ ("Transport"), {}, {} },
		{ command, tr, "Stop", _ ("Stop"), ui (&SORREL_UI::transport_stop), { session, transport } },
		{ command, tr, "Roll", _ ("Roll"), ui (&SORREL_UI::transport_roll), { session, transport } },
		{ command,
		  tr,
		  "ToggleRoll",
		  _ ("Start/Stop"),
		  sigc::bind (ui (&SORREL_UI::toggle_roll), false, false),
		  { session, transport } },
		{ command,
		  tr,
		  "alternate-ToggleRoll",
		  _ ("Start/Stop"),
		  sigc::bind (ui (&SORREL_UI::toggle_roll), false, false),
		  { session, transport } },
		{ command,
		  tr,
		  "ToggleRollMaybe",
		  _ ("Start/Continue/Stop"),
		  sigc::bind (ui (&SORREL_UI::toggle_roll), false, true),
		  { session, transport } },
		{ command,
		  tr,
		  "ToggleRollForgetCapture",
		  _ ("Stop and Forget Capture"),
		  sigc::bind (ui (&SORREL_UI::toggle_roll), true, false),
		  { session, transport } },
		{ command,
		  tr,
		  "Loop",
		  _ ("Play Loop Range"),
		  ui (&SORREL_UI::toggle_session_auto_loop),
		  { session, transport } },
		{ command,
		  tr,
		  "PlaySelection",
		  _ ("Play Selection"),
		  ui (&SORREL_UI::transport_play_selection),
		  { session, transport } },
		{ command,
		  tr,
		  "PlayPreroll",
		  _ ("Play w/Preroll"),
		  ui (&SORREL_UI::transport_play_preroll),
		  { session, transport } },
		{ command,
		  tr,
		  "RecordPreroll",
		  _ ("Record w/Preroll"),
		  ui (&SORREL_UI::transport_rec_preroll),
		  { session, write } },
		{ command,
		  tr,
		  "RecordCountIn",
		  _ ("Record w/Count-In"),
		  ui (&SORREL_UI::transport_rec_count_in),
		  { session, write } },
		{ command,
		  tr,
		  "Record",
		  _ ("Enable Record"),
		  sigc::bind (ui (&SORREL_UI::transport_record), false),
		  { session, write } },
		{ command,
		  tr,
		  "record-roll",
		  _ ("Start Recording"),
		  sigc::bind (ui (&SORREL_UI::transport_record), true),
		  { session, write, transport } },
		{ command,
		  tr,
		  "alternate-record-roll",
		  _ ("Start Recording"),
		  sigc::bind (ui (&SORREL_UI::transport_record), true),
		  { session, write, transport } },
		{ command,
		  tr,
		  "Rewind",
		  _ ("Rewind"),
		  sigc::bind (ui (&SORREL_UI::transport_rewind), 0),
		  { session, transport } },
		{ command,
		  tr,
		  "RewindSlow",
		  _ ("Rewind (Slow)"),
		  sigc::bind (ui (&SORREL_UI::transport_rewind), -1),
		  { session, transport } },
		{ command,
		  tr,
		  "RewindFast",
		  _ ("Rewind (Fast)"),
		  sigc::bind (ui (&SORREL_UI::transport_rewind), 1),
		  { session, transport } },
		{ command,
		  tr,
		  "Forward",
		  _ ("Forward"),
		  sigc::bind (ui (&SORREL_UI::transport_forward), 0),
		  { session, transport } },
		{ command,
		  tr,
		  "ForwardSlow",
		  _ ("Forward (Slow)"),
		  sigc::bind (ui (&SORREL_UI::transport_forward), -1),
		  { session, transport } },
		{ command,
		  tr,
		  "ForwardFast",
		  _ ("Forward (Fast)"),
		  sigc::bind (ui (&SORREL_UI::transport_forward), 1),
		  { session, transport } },
		{ command,
		  tr,
		  "GotoZero",
		  _ ("Go to Zero"),
		  ui (&SORREL_UI::transport_goto_zero),
		  { session, transport } },
		{ command,
		  tr,
		  "GotoStart",
		  _ ("Go to Start"),
		  ui (&SORREL_UI::transport_goto_start),
		  { session, transport } },
		{ command,
		  tr,
		  "alternate-GotoStart",
		  _ ("Go to Start"),
		  ui (&SORREL_UI::transport_goto_start),
		  { session, transport } },
		{ command,
		  tr,
		  "GotoEnd",
		  _ ("Go to End"),
		  ui (&SORREL_UI::transport_goto_end),
		  { session, transport } },
		{ command,
		  tr,
		  "GotoWallClock",
		  _ ("Go to Wall Clock"),
		  ui (&SORREL_UI::transport_goto_wallclock),
		  { session, transport } },
		{ command,
		  tr,
		  "numpad-decimal",
		  _ ("Numpad Decimal"),
		  ui (&SORREL_UI::transport_numpad_decimal),
		  { session, transport } },
		{ command,
		  tr,
		  "alternate-numpad-decimal",
		  _ ("Numpad Decimal"),
		  ui (&SORREL_UI::transport_numpad_decimal),
		  { session, transport } },
		{ command,
		  tr,
		  "focus-on-clock",
		  _ ("Focus On Clock"),
		  ui (&SORREL_UI::focus_on_clock),
		  { session, transport } },
		{ toggle,
		  tr,
		  "SessionMonitorIn",
		  _ ("All Input"),
		  ui (&SORREL_UI::toggle_session_monitoring_in),
		  { session },
		  _ ("All In") },
		{ toggle,
		  tr,
		  "SessionMonitorDisk",
		  _ ("All Disk"),
		  ui (&SORREL_UI::toggle_session_monitoring_disk),
		  { session },
		  _ ("All Disk") },
		{ toggle,
		  tr,
		  "TogglePunchIn",
		  _ ("Punch In"),
		  ui (&SORREL_UI::toggle_punch_in),
		  { session, transport },
		  _ ("In") },
		{ toggle,
		  tr,
		  "TogglePunchOut",
		  _ ("Punch Out"),
		  ui (&SORREL_UI::toggle_punch_out),
		  { session, transport },
		  _ ("Out") },
		{ toggle,
		  tr,
		  "TogglePunch",
		  _ ("Punch In/Out"),
		  ui (&SORREL_UI::toggle_punch),
		  { session, transport },
		  _ ("In/Out") },
		{ toggle, tr, "ToggleClick", _ ("Click"), ui (&SORREL_UI::toggle_click), { session, transport } },
		{ toggle,
		  tr,
		  "ToggleAutoInput",
		  _ ("Auto Input"),
		  ui (&SORREL_UI::toggle_auto_input),
		  { session, transport } },
		{ toggle,
		  tr,
		  "ToggleAutoPlay",
		  _ ("Auto Play"),
		  ui (&SORREL_UI::toggle_auto_play),
		  { session, transport } },
		{ toggle,
		  tr,
		  "ToggleAutoReturn",
		  _ ("Auto Return"),
		  ui (&SORREL_UI::toggle_auto_return),
		  { session, transport } },
		{ toggle,
		  tr,
		  "ToggleFollowEdits",
		  _ ("Follow Range"),
		  ui (&SORREL_UI::toggle_follow_edits),
		  { session, transport } },
		{ toggle,
		  main_actions,
		  "ToggleLatencyCompensation",
		  _ ("Disable Latency Compensation"),
		  ui (&SORREL_UI::toggle_latency_switch),
		  { session } },
		{ menu, main_actions, "MonitorMenu", _ ("Monitor Section"), {}, { session } },
		{ toggle,
		  tr,
		  "ToggleVideoSync",
		  _ ("Sync Startup to Video"),
		  ui (&SORREL_UI::toggle_video_sync),
		  { session } },
		{ toggle, tr, "ToggleTimeMaster", _ ("Time Master"), ui (&SORREL_UI::toggle_time_master), { session } },
		{ toggle,
		  tr,
		  "ToggleExternalSync",
		  _ ("Use External Positional Sync Source"),
		  ui (&SORREL_UI::toggle_external_sync),
		  { session } },
		{ toggle, options, "SendMTC", _ ("Send MTC"), ui (&SORREL_UI::toggle_send_mtc), { session } },
		{ toggle, options, "SendMMC", _ ("Send MMC"), ui (&SORREL_UI::toggle_send_mmc), { session } },
		{ toggle, options, "UseMMC", _ ("Use MMC"), ui (&SORREL_UI::toggle_use_mmc), { session } },
		{ toggle,
		  options,
		  "SendMidiClock",
		  _ ("Send MIDI Clock"),
		  ui (&SORREL_UI::toggle_send_midi_clock),
		  { session } },
		{ command,
		  midi,
		  "panic",
		  _ ("Panic (Send MIDI all-notes-off)"),
		  ui (&SORREL_UI::midi_panic),
		  { session, transport } },
	};
	// Registration follows the order of the table. The actions are also appended to the
	// sensitivity lists in that order.
	for (GlobalAction const& a : actions) {
		install (a);
	}

	/* greyed until a video is open */
	Glib::RefPtr<Gtk::Action> close_video = register_action (main_actions, "CloseVideo", _ ("Remove Video"),
								 sigc::mem_fun (*this, &SORREL_UI::remove_video));
	// This action is put in none of the lists, so switching a whole list on or off does not touch
	// it; its sensitivity has to be changed on the action itself.
	close_video->set_sensitive (false);

	/* the actions made in numbers */
	for (int n = 0; n < 10; ++n) {
		// Makes "numpad-0" to "numpad-9". The digit is bound into the slot, so ten actions share
		// one handler and each passes its own number.
		add_to (register_action (tr, string_compose ("numpad-%1", n), string_compose (_ ("Numpad %1"), n),
					 sigc::bind (sigc::mem_fun (*this, &SORREL_UI::transport_numpad_event), n)),
			{ session, transport });
	}
	// One row for each display mode: the suffix completes the action's name, and the mode is what
	// the clock is set to.
	struct ClockMode {
		const char* suffix;
		const char* label;
		AudioClock::Mode mode;
	};
	// N_ only marks the labels for the translators and leaves the text as it is. The translation
	// is looked up by _ () in the loop below, so both are needed.
	ClockMode const modes[] = {
		{ "timecode", N_ ("Timecode"), AudioClock::Timecode },
		{ "bbt", N_ ("Bars & Beats"), AudioClock::BBT },
		{ "minsec", N_ ("Minutes & Seconds"), AudioClock::MinSec },
		{ "seconds", N_ ("Seconds"), AudioClock::Seconds },
		{ "samples", N_ ("Samples"), AudioClock::Samples },
	};
	// Two clocks with five modes each give ten actions, such as "primary-clock-bbt" and
	// "secondary-clock-samples". Each slot calls set_mode on its own clock, so the two can show
	// different units.
	for (MainClock* clock : { primary_clock.get (), secondary_clock.get () }) {
		std::string prefix = clock == primary_clock.get () ? "primary-clock-" : "secondary-clock-";
		for (ClockMode const& m : modes) {
			add_to (register_action (
					tr, prefix + m.suffix, _ (m.label),
					sigc::bind (sigc::mem_fun (*clock, &AudioClock::set_mode), m.mode, false)),
				{ session });
		}
	}
	// Names and labels count from 1, the handler's argument from 0: "ToggleRecordEnableTrack1"
	// passes 0 and "ToggleRecordEnableTrack32" passes 31. The actions exist however many tracks
	// the session has; toggle_record_enable ignores a number with no route behind it.
	for (int n = 1; n <= 32; ++n) {
		add_to (register_action (common_actions, string_compose ("ToggleRecordEnableTrack%1", n),
					 string_compose (_ ("Toggle Record Enable Track %1"), n),
					 sigc::bind (sigc::mem_fun (*this, &SORREL_UI::toggle_record_enable),
						     (uint16_t) (n - 1))),
			{ session });
	}
	/* not bound to keys */
	shuttle->add (Gtk::Action::create ("SetShuttleUnitsPercentage", _ ("Percentage"), ""),
		      [] () { SORREL::Config->set_shuttle_units (SORREL::Percentage); });
	// The units belong to the global configuration and not to the session, so these two actions
	// are in no session list and their slots need no session.
	shuttle->add (Gtk::Action::create ("SetShuttleUnitsSemitones", _ ("Semitones"), ""),
		      [] () { SORREL::Config->set_shuttle_units (SORREL::Semitones); });
}

// Deselects nothing itself. It only emits the signal whose name differs from the method's by its
// capital letter, and the work is left to whatever is connected to it.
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
	// The editor and the mixer are looked at in turn, and one that is null or gives no window is
	// passed over. If both are passed over, the two flags stay false, and a meterbridge that is
	// shown gets hidden.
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
		// The GDK window exists only once the widget has been realized, so it is tested before
		// being raised.
		if (mb->get_window ()) {
			mb->get_window ()->raise ();
		}
	} else {
		mb->hide_window (0);
	}
}

// Takes up a hidden tracer before making a new one. With two tracers on screen the command adds a
// third; with one of the two hidden it shows that one again and the count stays at two.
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
	// The list holds the plain pointer, and it is what lets a later call find this tracer and
	// reuse it. Nothing in this method deletes a tracer, so entries stay valid only while no other
	// code destroys the window.
	_midi_tracer_windows.push_back (t);
}

void
SORREL_UI::close_current_dialog ()
{
	Guikit::Keyboard::close_current_dialog ();
}

// The "chat" row of the action table binds to this method, so it has to exist even though choosing
// the command has no effect.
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

// Saves the session under a name made from the local time. The flag is passed on to save_state and
// decides whether work goes on in the new snapshot or in the current one.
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
	// Gives date and time in 19 characters for a four-digit year, well within the buffer, with
	// dots in the time: seven minutes and nine seconds past two in the afternoon ends in
	// "T14.07.09". The name is only as fine as a second, so two snapshots within one second get
	// the same name.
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

// The table binds three combinations of the flags: both false for plain start/stop, the first true
// for stopping and forgetting the capture, and the second true for start/continue/stop.
void
SORREL_UI::toggle_roll (bool with_abort, bool roll_out_of_bounded_mode)
{
	// Stays null when the preference is off or there is no editor, so the callee must accept null.
	// Otherwise it points into the editor's live selection; it is no copy and is meant for the
	// length of this call.
	TimeSelection const* follow_edits = nullptr;
	if (UIConfiguration::instance ().get_follow_edits () && editor) {
		follow_edits = &editor->get_selection ().time;
	}
	TransportRequests::toggle_roll (_session, with_abort, roll_out_of_bounded_mode, follow_edits);
}

// Acts on the record status and on whether the transport should roll too. "Record" passes false
// and so switches between enabled and disabled; "record-roll" passes true, which starts a take
// when none is running and halts the transport when one is.
void
SORREL_UI::transport_record (bool roll)
{
	if (!_session) {
		return;
	}
	switch (_session->record ().record_status ()) {
	case SORREL::SessionRecord::Disabled: {
		// Only tracks can record, so a session that has nothing but busses gets the message and
		// stays disabled. The cast yields null for a route that is not a track.
		bool have_track = false;
		for (auto const& r : *_session->routes ().get_routes ()) {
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
		// Recording is enabled before the roll is requested; in the other order the transport
		// could start moving before the session was ready to record.
		_session->record ().maybe_enable_record ();
		if (roll) {
			transport_roll ();
		}
		break;
	}
	case SORREL::SessionRecord::Recording:
		if (roll) {
			// With roll set, pressing the same command again ends the take through a halt request.
			// Without it, the branch below only disables recording and sends no transport request
			// from here.
			TransportRequests::halt (_session);
		} else {
			_session->record ().disable_record (false, true);
		}
		break;
	case SORREL::SessionRecord::Enabled:
		if (roll) {
			// Recording is already enabled, so the only thing missing is a moving transport.
			transport_roll ();
		} else {
			_session->record ().disable_record (false, true);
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
	// The product is positive only if both have the same sign. Rewinding at -1 gives (-1) * (-1) =
	// 1, so repeated calls go to -1.5, then -2.25, then -3.375. The option plays no part here: a
	// slow or fast command also multiplies by 1.5 once the transport is moving its way. No upper
	// limit is applied in this function.
	if (current * direction > 0.f) {
		return current * 1.5f;
	}
	// Reached from standstill or when moving the other way. At normal speed 1, a rewind has the
	// product -1 and starts afresh: -1 for option 0, -4 for option 1 and -0.5 for option -1.
	switch (option) {
	case 0:
		return direction;
	case 1:
		return 4.f * direction;
	case -1:
		return 0.5f * direction;
	default:
		// An unknown option yields 0, which both callers take as "send no request" and not as
		// "stop".
		return 0.f;
	}
}
} // namespace

void
SORREL_UI::transport_rewind (int option)
{
	// A missing session also ends up as 0, so the single test below covers both a null session and
	// an unknown option.
	float const speed = _session ? shuttle_speed (_session->transport ().transport_speed (), option, -1.f) : 0.f;
	if (speed != 0.f) {
		TransportRequests::set_speed (_session, speed);
	}
}

void
SORREL_UI::transport_forward (int option)
{
	float const speed = _session ? shuttle_speed (_session->transport ().transport_speed (), option, 1.f) : 0.f;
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
	_session->transport ().request_locate (0, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	if (editor) {
		// The view is moved to begin at zero, whereas going to the start or the end centres the
		// view on the position.
		editor->reset_x_origin (0);
	}
}

// The start is that of the session's range, which need not be sample zero; transport_goto_zero is
// the command for that.
void
SORREL_UI::transport_goto_start ()
{
	if (!_session) {
		return;
	}
	_session->transport ().goto_start ();
	if (editor) {
		editor->center_screen_at_locate (_session->ranges ().current_start_sample ());
	}
}

void
SORREL_UI::transport_goto_end ()
{
	if (!_session) {
		return;
	}
	// Read once, so that the transport and the editor's view are given the same position.
	SORREL::samplepos_t const end = _session->ranges ().current_end_sample ();
	_session->transport ().request_locate (end, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	if (editor) {
		editor->center_screen_at_locate (end);
	}
}

// Takes the time of day as a position on the timeline: midnight is sample 0, and 01:02:03 at 48000
// samples a second is 3723 seconds, or sample 178704000.
void
SORREL_UI::transport_goto_wallclock ()
{
	if (!_session) {
		return;
	}
	time_t now = time (0);
	struct tm local;
	localtime_r (&now, &local);
	// The rate is held in 64 bits so that the products below are too. At 48000, one second before
	// midnight is sample 4147152000, beyond what a signed 32-bit integer can hold.
	int64_t const rate = _session->sample_rate ();
	// Without an editor nothing happens at all, not even the locate, unlike in the commands for
	// zero, start and end. A rate of 0 would turn any time of day into position 0.
	if (!editor || rate == 0) {
		return;
	}
	int64_t const pos = local.tm_hour * 3600 * rate + local.tm_min * 60 * rate + local.tm_sec * rate;
	_session->transport ().request_locate (pos, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	editor->center_screen_at_locate (pos);
}

// This and the next three methods leave the work to the editor. They need both a session and an
// editor and do nothing if either is missing.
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

// Passes a new transport position to the displays. The primary and secondary clocks are used
// without a test and must exist by the time of the first call.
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
		// There may be no video timeline, in which case only the clocks are updated.
		if (VideoTimeLine* tl = video_timeline ()) {
			tl->manual_seek_video_monitor (pos);
		}
	}
}

// The three value handlers share one pattern: the clock whose value changed is read, and its time
// becomes a locate request to the transport. Each must read its own clock, as the others may still
// show the old position.
void
SORREL_UI::primary_clock_value_changed ()
{
	if (_session) {
		_session->transport ().request_locate (primary_clock->current_time (0), SORREL::RollIfAppropriate,
						       SORREL::TRS_UI);
	}
}

void
SORREL_UI::secondary_clock_value_changed ()
{
	if (_session) {
		_session->transport ().request_locate (secondary_clock->current_time (0), SORREL::RollIfAppropriate,
						       SORREL::TRS_UI);
	}
}

void
SORREL_UI::big_clock_value_changed ()
{
	if (_session) {
		_session->transport ().request_locate (big_clock->current_time (0), SORREL::RollIfAppropriate,
						       SORREL::TRS_UI);
	}
}

void
SORREL_UI::reset_main_clocks ()
{
	// Without a session the clocks go to 0. With one, they take the audible position, that is,
	// what is being heard.
	SORREL::samplepos_t const pos = _session ? _session->transport ().audible_sample () : 0;
	primary_clock->set (pos, true, 0);
	secondary_clock->set (pos, true, 0);
}

void
SORREL_UI::record_state_changed ()
{
	if (!_session) {
		return;
	}
	// Actions in this list are off only while a take is running; being merely enabled for
	// recording leaves them on. "AddTrackBus" is the table's one entry here, so no route is added
	// through it during a take.
	ActionManager::set_sensitive (ActionManager::rec_sensitive_actions,
				      _session->record ().record_status () != SORREL::SessionRecord::Recording);
	if (big_clock_window.get (false)) {
		// Recording alone is not enough: the big clock is marked active only if at least one track
		// is record-enabled as well.
		big_clock->set_active_state (_session->record ().record_status () == SORREL::SessionRecord::Recording &&
					     _session->record ().have_rec_enabled_track ());
	}
}

void
SORREL_UI::cancel_solo ()
{
	if (_session) {
		_session->solo ().cancel_all_solo ();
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

// The number counts routes from 0 and includes busses. In a session ordered track, bus, track,
// number 0 toggles the first track, number 1 falls on the bus and does nothing, and number 2
// toggles the second track.
void
SORREL_UI::toggle_record_enable (uint16_t rid)
{
	if (!_session) {
		return;
	}
	/* the route of that number in presentation order, the master and
	 * monitor busses not counted; busses have no record-enable */
	std::vector<boost::shared_ptr<SORREL::Route>> routes;
	for (auto const& r : *_session->routes ().get_routes ()) {
		if (!r->is_master () && !r->is_monitor ()) {
			routes.push_back (r);
		}
	}
	// The order in which the session hands out its routes is not relied on; sorting by
	// presentation order is what ties a number to a place in the list.
	std::sort (routes.begin (), routes.end (), [] (auto const& a, auto const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	// The actions go up to 32 whatever the size of the session, so a number past the last route is
	// an ordinary case and is ignored.
	if (rid >= routes.size ()) {
		return;
	}
	// Gives null for a bus, which the next test catches together with a track that has no
	// record-enable control.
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
	// The group and name find the action by its text and must match the row in install_actions.
	// The setter and getter are bound to this session's config, so the two must belong to the same
	// option.
	toggle_config_state_foo (group, action, sigc::mem_fun (s->config, set), sigc::mem_fun (s->config, get));
}

/* while punching, the loop/punch ruler shows and cannot be hidden */
void
show_loop_punch_ruler_and_disallow_hide ()
{
	// The "Rulers" group is not one of those made in install_actions, so the lookup can come back
	// empty.
	Glib::RefPtr<Gtk::ToggleAction> ruler = get_toggle_action ("Rulers", "toggle-loop-punch-ruler", false);
	if (!ruler) {
		return; /* no editor yet */
	}
	// Making the ruler's action insensitive is what keeps the user from hiding it while a punch
	// point is in use.
	ruler->set_sensitive (false);
	if (!ruler->get_active ()) {
		ruler->set_active (true);
	}
}

void
reenable_hide_loop_punch_ruler_if_appropriate (SORREL::Session* s)
{
	// Both sides must be off. With punch in and punch out both on, switching punch in off leaves
	// the ruler locked; only switching punch out off as well releases it.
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
	// The option is stored first, because the release check at the end reads punch-in and
	// punch-out back from the session's config and would otherwise judge by the old value.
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

// Sets the two sides from the state of the combined button and writes no option itself; the
// options are written by the handlers of "TogglePunchIn" and "TogglePunchOut".
void
SORREL_UI::toggle_punch ()
{
	Glib::RefPtr<Gtk::ToggleAction> both = get_toggle_action ("Transport", "TogglePunch", false);
	// While suppress_dual_punch is set, the combined button can change its state without dragging
	// the two sides along, for instance when only one of them is on.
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
	// This test also ends the round trip of the refusal further down, where the button is set back
	// and the handler is called again.
	if (tact && tact->get_active () == _session->config.get_external_sync ()) {
		/* the button following the session's option: nothing to ask */
		SORREL::Config->ParameterChanged ("sync-source");
		return;
	}
	boost::shared_ptr<SORREL::TransportMaster> m = SORREL::TransportMasterManager::instance ().current ();
	// Refused before anything is stored, so the session's option still has the value the button
	// must return to. A null current source passes this test, as only the engine as source
	// conflicts with the pull-up.
	if (_session->config.get_video_pullup () != 0.0f && m && m->type () == SORREL::Engine) {
		SorrelMessageDialog msg (_ ("It is not possible to use JACK as the the sync source\n when the pull "
					    "up/down setting is non-zero."));
		msg.run ();
		if (tact) {
			// Setting the button back emits its toggle signal and re-enters this method. If the
			// option is off and the user pressed the button on, the second call finds off equal to
			// off and returns at the first test, so the message is not shown twice.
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

// Two buttons share one option with a value for input, one for disk and one for automatic.
// Switching a button on stores its choice; switching off the button whose choice is in force goes
// back to automatic.
void
SORREL_UI::toggle_session_monitoring (const char* action, SORREL::MonitorChoice choice)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = get_toggle_action ("Transport", action);
	if (!_session) {
		return;
	}
	bool const on = tact->get_active ();
	// Leaves alone a button that already agrees with the option. If input is in force and disk is
	// switched on, the option becomes disk; when the input button then goes off, off matches "not
	// input" and nothing is written. Without this test, that second step would store automatic and
	// undo the choice of disk.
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

// Stored in the user interface's configuration, not in the session, so it holds across sessions;
// toggle_roll reads the same setting to decide whether to pass the selection on.
void
SORREL_UI::toggle_follow_edits ()
{
	toggle_config_state ("Transport", "ToggleFollowEdits", &UIConfiguration::set_follow_edits,
			     &UIConfiguration::get_follow_edits);
}

// From here on the toggles write to the global configuration through toggle_config_state. They
// need no session to store their value, although the table greys their actions together with the
// session's.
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

// The option's name differs from the action's: "UseMMC" is stored as mmc_control, which is
// separate from the sending of MMC set by the method above.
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
