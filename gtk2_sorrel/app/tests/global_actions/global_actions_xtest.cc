/* The application object's global actions against the table of them kept
 * beside this test, the bindings of toggles to configuration variables,
 * menus, enumeration names, focus handling, and a key press that runs its
 * action through the key bindings. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "guikit/bindings.h"
#include "kiln/enumwriter.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/transport_master.h"

#include "config/actions.h"
#include "config/editing.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"
#include "transport/main_clock.h"

namespace {

// Holds the registered global actions against a tab-separated table, then tries out what hangs on
// them: clock modes, configuration toggles, sensitivity lists, menus, enumeration names, focus and
// key bindings. read_table() makes a Row of each table line, and the first test compares the rows
// with the action registry in both directions. The suite shares one user interface and one
// registry, so what a test registers or switches is still there for those after it. The last test
// adds an engine on the dummy backend and a session, to see the actions switch on, arm tracks and
// drive the transport.
struct Row {
	std::string group, name, label, kind, short_label;
	std::set<std::string> lists;
};

// Skips blank lines and those starting with #, and splits the rest at tabs into group, name,
// label, kind, short label and a comma-separated set of list names. The file is named by the
// environment variable MZ_ACTION_TABLE; if that is not set, an expectation fails here.
std::vector<Row>
read_table ()
{
	std::vector<Row> rows;
	const char* path = getenv ("MZ_ACTION_TABLE");
	EXPECT_TRUE (path);
	std::ifstream f (path ? path : "");
	std::string line;
	while (std::getline (f, line)) {
		if (line.empty () || line[0] == '#') {
			continue;
		}
		std::vector<std::string> cells;
		std::stringstream s (line);
		std::string cell;
		while (std::getline (s, cell, '\t')) {
			cells.push_back (cell);
		}
		// A line may stop early when its last cells are empty: one with four cells gets an empty
		// short label and no lists. Without the padding, the indexing below would run past the
		// end.
		cells.resize (6);
		Row r { cells[0], cells[1], cells[2], cells[3], cells[4], {} };
		std::stringstream l (cells[5]);
		while (std::getline (l, cell, ',')) {
			r.lists.insert (cell);
		}
		rows.push_back (r);
	}
	return rows;
}

// Counts instead of only searching, so an action put on a list twice gives 2 and fails against the
// table's 0 or 1. It compares the action objects, not their names.
size_t
count (ActionManager::ActionList const& l, Glib::RefPtr<Gtk::Action> const& a)
{
	size_t n = 0;
	for (auto const& x : l) {
		n += (x == a);
	}
	return n;
}

class GlobalActionsTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (fresh_folders ("/tmp/mz-actions-XXXXXX")) {
			start_ui ();
		}
	}
};

} // namespace

// Has to run before the menu test, which registers further actions in groups such as Common and
// Main; the check for unlisted actions would find them as extras.
TEST_F (GlobalActionsTest, EveryActionOfTheTableIsRegisteredAsItSays)
{
	std::vector<Row> rows = read_table ();
	// A table that came out empty would leave the loops below with nothing to check and let them
	// pass. A new global action therefore needs a new row and a new number here.
	ASSERT_EQ (167u, rows.size ()) << "the table file was read whole";

	std::map<std::string, ActionManager::ActionList*> const lists = {
		{ "session", &ActionManager::session_sensitive_actions },
		{ "write", &ActionManager::write_sensitive_actions },
		{ "rec", &ActionManager::rec_sensitive_actions },
		{ "transport", &ActionManager::transport_sensitive_actions },
		{ "route_selection", &ActionManager::route_selection_sensitive_actions },
	};
	std::map<std::string, std::set<std::string>> by_group;
	for (Row const& r : rows) {
		std::string const what = r.group + "/" + r.name;
		// With false, a name that is not registered gives an empty pointer, so the failure can say
		// which row it was.
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (r.group, r.name, false);
		ASSERT_TRUE (act) << what;
		by_group[r.group].insert (r.name);
		EXPECT_EQ (r.label, std::string (act->get_label ())) << what;
		// The cast gives an empty pointer for a plain action. A radio action is a toggle action in
		// gtkmm, so its row has to say toggle as well.
		bool is_toggle = (bool) Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
		EXPECT_EQ (r.kind == "toggle", is_toggle) << what;
		// GTK uses the label where no short label was set, so an empty cell means there is nothing
		// of its own to compare.
		if (!r.short_label.empty ()) {
			EXPECT_EQ (r.short_label, std::string (act->get_short_label ())) << what;
		}
		for (auto const& l : lists) {
			// Checks absence as well as presence: a list the row does not name must hold the
			// action 0 times.
			EXPECT_EQ (r.lists.count (l.first), count (*l.second, act))
				<< what << " on the list " << l.first;
		}
	}
	/* and nothing else in the global groups */
	for (auto const& g : by_group) {
		// The other direction: an action registered in one of the table's groups but missing from
		// the table makes the two sets differ. Groups without a row are not looked at here.
		std::set<std::string> registered;
		for (auto const& a : ActionManager::get_action_group (g.first)->get_actions ()) {
			registered.insert (a->get_name ());
		}
		EXPECT_EQ (g.second, registered) << g.first;
	}
	EXPECT_TRUE (ActionManager::get_action_group ("Monitor Section")) << "made empty for the monitor section";
	EXPECT_FALSE (ActionManager::get_action ("Main", "CloseVideo")->get_sensitive ());
	// The record-enable actions are numbered by track and there is none for 33.
	EXPECT_FALSE (ActionManager::get_action ("Common", "ToggleRecordEnableTrack33", false));
}

TEST_F (GlobalActionsTest, ClockModeActionsSetTheirClock)
{
	ActionManager::do_action ("Transport", "secondary-clock-samples");
	EXPECT_EQ (AudioClock::Samples, ui->secondary_clock_ptr ()->mode ());
	// The other clock must not have followed; an action tied to both clocks would fail here.
	EXPECT_NE (AudioClock::Samples, ui->primary_clock_ptr ()->mode ());
	ActionManager::do_action ("Transport", "primary-clock-bbt");
	EXPECT_EQ (AudioClock::BBT, ui->primary_clock_ptr ()->mode ());
}

TEST_F (GlobalActionsTest, ToggleAndConfigurationFollowEachOtherWithOneWriteEachWay)
{
	int told = 0;
	Kiln::ScopedConnection c;
	// The slot runs within the call that changes the parameter, so told is up to date as soon as a
	// setter returns. The connection is declared after told and so is cut before told goes away.
	SORREL::Config->ParameterChanged.connect_same_thread (c, [&] (std::string k) { told += (k == "send-mtc"); });
	Glib::RefPtr<Gtk::ToggleAction> tact = ActionManager::get_toggle_action ("Options", "SendMTC");
	bool const start = SORREL::Config->get_send_mtc ();
	ASSERT_EQ (start, tact->get_active ());

	tact->set_active (!start);
	EXPECT_EQ (!start, SORREL::Config->get_send_mtc ());
	EXPECT_EQ (1, told);
	// Called by hand to do what a change notice asks for: bring the toggle in line with the
	// configuration. The two already agree, so told must stay at 1.
	ActionManager::map_some_state ("Options", "SendMTC", &SORREL::RCConfiguration::get_send_mtc);
	EXPECT_EQ (1, told) << "the notice finds both equal";

	SORREL::Config->set_send_mtc (start);
	EXPECT_EQ (2, told);
	// Now the toggle is the one behind. Setting it runs its own slot, which finds the
	// configuration already at that value and must not write again; a second write would make told
	// 3.
	ActionManager::map_some_state ("Options", "SendMTC", &SORREL::RCConfiguration::get_send_mtc);
	EXPECT_EQ (start, tact->get_active ());
	EXPECT_EQ (2, told) << "the action's slot wrote nothing";

	/* a name not registered and a plain action: nothing, nothing thrown */
	ActionManager::map_some_state ("Options", "NoSuchToggle", &SORREL::RCConfiguration::get_send_mtc);
	ActionManager::map_some_state ("Transport", "Stop", &SORREL::RCConfiguration::get_send_mtc);
	// Unlike map_some_state() above, which passes over an unknown name, toggling one is an error.
	EXPECT_THROW (ActionManager::toggle_config_state ("Options", "NoSuchToggle",
							  &SORREL::RCConfiguration::set_send_mtc,
							  &SORREL::RCConfiguration::get_send_mtc),
		      ActionManager::MissingActionException);
}

TEST_F (GlobalActionsTest, SensitivityListsSwitchAsAWhole)
{
	// The same action twice in a list, to see that switching it more than once does no harm.
	ActionManager::ActionList twice = { ActionManager::get_action ("Transport", "Stop"),
					    ActionManager::get_action ("Transport", "Stop") };
	// Each value is set twice, so setting a list to the state it already has is covered too.
	for (bool yn : { false, false, true, true }) {
		ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, yn);
		for (auto const& a : ActionManager::transport_sensitive_actions) {
			EXPECT_EQ (yn, a->get_sensitive ()) << a->get_name ();
		}
	}
	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, false);
	// An action has one sensitive flag, which the lists overwrite in turn. Stop comes on again
	// although the session list is off, while Roll, not in this small list, stays off. Callers
	// that switch several lists therefore have to mind the order.
	ActionManager::set_sensitive (twice, true);
	EXPECT_TRUE (ActionManager::get_action ("Transport", "Stop")->get_sensitive ())
		<< "the last list switched wins";
	EXPECT_FALSE (ActionManager::get_action ("Transport", "Roll")->get_sensitive ());
	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, true);
}

TEST_F (GlobalActionsTest, MenusComeFromTheDefinitionOrNotAtAll)
{
	/* the editor registers its session-menu commands when it is built;
	 * this fixture has none */
	std::pair<char const*, char const*> const editor_commands[] = { { "Common", "addExistingAudioFiles" },
									{ "Editor", "importFromSession" },
									{ "Editor", "addExistingPTFiles" },
									{ "Editor", "export-audio" },
									{ "Editor", "export-range" },
									{ "Main", "ExportAudio" },
									{ "Main", "StemExport" },
									{ "Main", "CleanupUnusedSources" },
									{ "Main", "CleanupUnusedRegions" },
									{ "Main", "CleanupPeakFiles" } };
	for (auto const& c : editor_commands) {
		Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group (c.first);
		if (!g) {
			g = ActionManager::create_action_group (0, c.first);
		}
		ActionManager::register_action (g, c.second, c.second, [] () {});
	}
	ASSERT_EQ (0, ActionManager::try_load_menus ("sorrel.menus"));
	// Widgets are found by paths with and without the leading /ui, and both forms are tried here.
	EXPECT_TRUE (dynamic_cast<Gtk::MenuBar*> (ActionManager::get_widget ("/Main")));
	EXPECT_TRUE (ActionManager::get_widget ("/ui/Main/Session/Quit"));
	EXPECT_TRUE (ActionManager::get_widget ("/PopupRegionMenu"));
	EXPECT_TRUE (ActionManager::get_widget ("/ui/editorTabbableButtonMenu"));
	EXPECT_EQ (-1, ActionManager::try_load_menus ("no-such.menus"));

	std::string bad = std::string (getenv ("XDG_CONFIG_HOME")) + "/martenzeta/6/bad.menus";
	// The menu element is never closed, so the markup cannot be parsed. The stream is a temporary
	// that closes at the end of the statement, so the text is on disk before the load. The file
	// has to lie in a folder that is searched for menus: a file not found also gives -1, and the
	// parser would go untested.
	std::ofstream (bad) << "<ui><menubar name=\"X\"><menu action=\"Session\"></menubar></ui>";
	EXPECT_EQ (-1, ActionManager::try_load_menus ("bad.menus"));
}

TEST_F (GlobalActionsTest, EnumerationNamesReadBackAsTheirValues)
{
	Kiln::EnumWriter& ew = Kiln::EnumWriter::instance ();
	EXPECT_EQ (AudioClock::MinSec, ew.read<AudioClock::Mode> ("MinSec"));
	// Compared with bare numbers, so that inserting or reordering enumerators is noticed as well
	// as a wrong name.
	EXPECT_EQ (5, ew.read<Editing::MouseMode> ("MouseDraw"));
	EXPECT_EQ (8, ew.read<Editing::GridType> ("GridTypeBeatDiv3"));
	EXPECT_EQ (0, ew.read<Editing::ImportMode> ("ImportAsRegion"));
	EXPECT_EQ ("WaveItem", ew.write (WaveItem));
	EXPECT_EQ ("StreamItem", ew.write (StreamItem));
	EXPECT_EQ ("SamplesRulerItem", ew.write (SamplesRulerItem));
	// Names are looked up by the type's typeid name. A value with no name registered is written as
	// its digits.
	EXPECT_EQ ("26", ew.write (typeid (ItemType).name (), 26)) << "no name for a number left out";
	EXPECT_EQ (-8, ew.read<Gtk::ResponseType> ("RESPONSE_YES"));
	EXPECT_EQ ("RESPONSE_HELP", ew.write (Gtk::RESPONSE_HELP));
	EXPECT_EQ ("Narrow", ew.write (Narrow));
	EXPECT_EQ ("EditAtSelectedMarker", ew.write (Editing::EditAtSelectedMarker));
}

TEST_F (GlobalActionsTest, FocusGoesUpToAFocusableAncestorOrNowhere)
{
	Gtk::Window win;
	Gtk::EventBox outer;
	Gtk::VBox box;
	Gtk::Entry entry, other;
	box.pack_start (entry);
	box.pack_start (other);
	outer.add (box);
	win.add (outer);
	win.show_all ();
	run_pending ();

	win.set_focus (entry);
	ui->reset_focus (&entry);
	// Neither the boxes nor the window can take focus here, so the window is left with no focus
	// widget.
	EXPECT_EQ (0, win.get_focus ()) << "nothing above the entry takes focus";

	outer.set_can_focus (true);
	// Focus is set again because the call above cleared it. This time the search passes over the
	// inner box and stops at the event box.
	win.set_focus (entry);
	ui->reset_focus (&entry);
	EXPECT_EQ (&outer, win.get_focus ());

	// With no widget given, the call simply has to return.
	ui->reset_focus (0);
	Gtk::Menu* a = ui->shared_popup_menu ();
	Gtk::Menu* b = ui->shared_popup_menu ();
	EXPECT_NE (a, b);
}

TEST_F (GlobalActionsTest, AKeyPressRunsItsActionThroughTheBindings)
{
	Guikit::Bindings* global = ui->global_bindings_ptr ();
	ASSERT_TRUE (global) << "the default bindings give a global set";
	EXPECT_EQ ("Common/Quit", global->action_for (Guikit::KeyboardKey (GDK_CONTROL_MASK, GDK_q)));

	int ran = 0;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (global, "KeyTest");
	// The action counts its runs in a local variable, and it stays registered after the test.
	ActionManager::register_action (g, "poke", "Poke", [&] () { ++ran; });
	global->add (Guikit::KeyboardKey (GDK_CONTROL_MASK | GDK_SHIFT_MASK, GDK_F7), "KeyTest/poke");

	Gtk::Window win;
	Gtk::Entry entry;
	win.add (entry);
	// The false connects the handler ahead of the window's own, so the bindings see a key before
	// GTK passes it to the focused widget.
	win.signal_key_press_event ().connect ([&] (GdkEventKey* ev) { return ui->key_event_handler (ev, &win); },
					       false);
	win.show_all ();
	win.present ();
	run_pending ();

	GdkEventKey ev = {};
	ev.type = GDK_KEY_PRESS;
	// GTK finds the widget for an event by its GDK window, which exists only once the window has
	// been shown.
	ev.window = win.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
	ev.keyval = GDK_F7;
	// Handled before the call returns, so ran can be read straight away.
	gtk_main_do_event ((GdkEvent*) &ev);
	EXPECT_EQ (1, ran);

	/* a plain key goes to the focused entry, not to a binding */
	global->add (Guikit::KeyboardKey (0, GDK_x), "KeyTest/poke");
	win.set_focus (entry);
	ev.state = 0;
	ev.keyval = GDK_x;
	gtk_main_do_event ((GdkEvent*) &ev);
	EXPECT_EQ (1, ran);
	EXPECT_EQ ("x", entry.get_text ());

	/* an insensitive action is not run */
	ActionManager::get_action ("KeyTest", "poke")->set_sensitive (false);
	ev.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
	ev.keyval = GDK_F7;
	gtk_main_do_event ((GdkEvent*) &ev);
	EXPECT_EQ (1, ran);
	// The bindings are global and lead to an action that refers to the local ran, so they must not
	// outlast this test.
	global->remove (Guikit::KeyboardKey (0, GDK_x));
	global->remove (Guikit::KeyboardKey (GDK_CONTROL_MASK | GDK_SHIFT_MASK, GDK_F7));
}

TEST_F (GlobalActionsTest, ASessionSwitchesTheListsAndTracksRecordByNumber)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
	// The engine is stopped first, and the backend is chosen before its sample rate is set and it
	// is started.
	e->stop ();
	e->set_backend ("None (Dummy)", "test", "");
	e->set_sample_rate (48000);
	ASSERT_EQ (0, e->start ());
	std::string const folder = std::string (getenv ("XDG_CONFIG_HOME")) + "/../Rec";
	// Made and deleted by this test; the user interface is only lent it through set_session().
	SORREL::Session* s = new SORREL::Session (*e, folder, "Rec");
	auto tracks = s->routes ().new_midi_track (2, "T");
	ASSERT_EQ (2u, tracks.size ());
	ui->set_session (s);

	EXPECT_TRUE (ActionManager::get_action ("Main", "Close")->get_sensitive ());
	EXPECT_TRUE (ActionManager::get_action ("Common", "Save")->get_sensitive ());
	EXPECT_TRUE (ActionManager::get_action ("Transport", "ToggleExternalSync")->get_sensitive ())
		<< "on the session list, no pull-up set";
	EXPECT_FALSE (ActionManager::get_action ("Main", "CloseVideo")->get_sensitive ());
	EXPECT_FALSE (ActionManager::get_action ("Main", "duplicate-routes")->get_sensitive ()) << "nothing selected";

	auto first = tracks.front ();
	auto second = tracks.back ();
	// Track numbers start at 1, so this reaches the second track, and the first must stay
	// disarmed.
	ActionManager::do_action ("Common", "ToggleRecordEnableTrack2");
	EXPECT_EQ (1.0, second->rec_enable_control ()->get_value ());
	EXPECT_EQ (0.0, first->rec_enable_control ()->get_value ());
	ActionManager::do_action ("Common", "ToggleRecordEnableTrack2");
	EXPECT_EQ (0.0, second->rec_enable_control ()->get_value ());
	ActionManager::do_action ("Common", "ToggleRecordEnableTrack32"); /* no such route: nothing */

	/* a group that shares record-enabling arms its tracks together */
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "G");
	s->groups ().add_route_group (g);
	g->add (first);
	g->add (second);
	ActionManager::do_action ("Common", "ToggleRecordEnableTrack2");
	EXPECT_EQ (1.0, second->rec_enable_control ()->get_value ());
	EXPECT_EQ (1.0, first->rec_enable_control ()->get_value ()) << "armed with its group";
	// Toggled through the other member this time, so sharing is shown to work from either track.
	ActionManager::do_action ("Common", "ToggleRecordEnableTrack1");
	EXPECT_EQ (0.0, first->rec_enable_control ()->get_value ());
	EXPECT_EQ (0.0, second->rec_enable_control ()->get_value ()) << "disarmed with its group";
	g->set_recenable (false);
	ActionManager::do_action ("Common", "ToggleRecordEnableTrack2");
	EXPECT_EQ (1.0, second->rec_enable_control ()->get_value ());
	EXPECT_EQ (0.0, first->rec_enable_control ()->get_value ()) << "the group does not share it now";
	// Disarms the second track again, so neither is armed when the transport is tried below.
	ActionManager::do_action ("Common", "ToggleRecordEnableTrack2");

	/* This session is not the engine's, so the transport's requests take
	 * effect at once. An audition has the transport: the transport actions
	 * are insensitive while it runs, and what still reaches the commands
	 * (the transport buttons, the numeric pad) rolls nothing; Start/Stop
	 * and Stop end the audition. */
	std::string const wav = folder + "/audition.wav";
	write_wav (wav, 48000 * 10);
	// One case per command: rolling leaves the audition running, the other two end it, and the
	// transport speed is expected to stay 0 in all three.
	struct Audition {
		const char* what;
		std::function<void ()> command;
		bool still_auditioning;
	};
	const Audition auditions[] = {
		{ "roll", [] () { ui->transport_roll (); }, true },
		{ "start/stop", [] () { ui->toggle_roll (false, false); }, false },
		{ "stop", [] () { ui->transport_stop (); }, false },
	};
	for (Audition const& a : auditions) {
		s->audition ().audition_file (wav);
		ASSERT_TRUE (s->audition ().is_auditioning ());
		EXPECT_FALSE (ActionManager::get_action ("Transport", "Roll")->get_sensitive ()) << a.what;
		a.command ();
		EXPECT_EQ (0.0, s->transport ().transport_speed ()) << a.what << " while auditioning";
		EXPECT_EQ (a.still_auditioning, s->audition ().is_auditioning ()) << a.what;
		// Ends the audition that the roll case leaves running. The pending events are then
		// handled, so the transport actions can come back before the next case and before the
		// check after the loop.
		s->audition ().cancel_audition ();
		run_pending ();
	}
	EXPECT_TRUE (ActionManager::get_action ("Transport", "Roll")->get_sensitive ()) << "the audition is over";

	/* so has an external master while the session follows it */
	SORREL::TransportMasterManager& tmm = SORREL::TransportMasterManager::instance ();
	ASSERT_EQ (0, tmm.add (SORREL::MTC, "actions mtc"));
	// The new master is made the current one before external sync goes on, so that the session has
	// this one to follow.
	ASSERT_EQ (0, tmm.set_current (tmm.master_by_name ("actions mtc")));
	s->config.set_external_sync (true);
	for (const char* a : { "Roll", "ToggleRoll", "ToggleRollMaybe" }) {
		ActionManager::do_action ("Transport", a);
		EXPECT_EQ (0.0, s->transport ().transport_speed ()) << a << " under an external master";
	}
	// Roll works right after this, which shows that it was the external master that held the three
	// commands back.
	s->config.set_external_sync (false);
	ActionManager::do_action ("Transport", "Roll");
	EXPECT_EQ (1.0, s->transport ().transport_speed ()) << "the transport is ours again";
	ActionManager::do_action ("Transport", "Stop");
	EXPECT_EQ (0.0, s->transport ().transport_speed ());
	// The manager is a single shared instance, so the added master must not stay behind.
	tmm.reset ();

	// The user interface lets go of the session first and its pending events are handled; only
	// then is the session deleted, and the engine it was built on is stopped last. In another
	// order, something could still use what is already gone.
	ui->set_session (0);
	EXPECT_FALSE (ActionManager::get_action ("Main", "Close")->get_sensitive ());
	EXPECT_TRUE (ActionManager::get_action ("Common", "Quit")->get_sensitive ()) << "on no list";
	run_pending ();
	delete s;
	e->stop ();
}
