/* The editor's track, view, mode, ruler, video monitor, regions list and
 * import actions in a running program with a session: each action of the
 * table file is in its group with its label, kind and sensitivity lists;
 * each kind does what it names on the selected lanes; the configuration
 * keys the editor follows change what it shows, and its toggles write
 * them back. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/solo_control.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"
#include "tableau/canvas.h"

#include "config/actions.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_summary.h"
#include "editor/editor_toolbar.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "tests/app_fixture.h"

using namespace Editing;

namespace {

// One line of the table file, cell by cell. The lists cell holds comma-separated names of
// sensitivity lists, "-" for none, or the word "unbuilt" for an action that must be there but
// insensitive.
struct Row {
	std::string group, name, label, kind, lists;
};

// Parses the table into rows, skipping blank lines and those that begin with '#'. An absent
// environment variable is reported with EXPECT because the fatal ASSERT macros only work in
// functions returning void; the caller's check of the row count then stops the test.
std::vector<Row>
table_rows ()
{
	std::vector<Row> rows;
	char const* path = getenv ("MZ_EDITOR_TRACK_ACTION_TABLE");
	EXPECT_TRUE (path);
	std::ifstream f (path ? path : "");
	std::string line;
	while (std::getline (f, line)) {
		if (line.empty () || line[0] == '#') {
			continue;
		}
		std::vector<std::string> c;
		std::stringstream s (line);
		std::string cell;
		while (std::getline (s, cell, '\t')) {
			c.push_back (cell);
		}
		// getline yields no cell after a trailing tab, so a line can give fewer than five cells.
		// Padding makes the five reads below valid: a line with only group, name, label and kind
		// gets an empty lists cell, and no list is checked for it. Cells past the fifth are
		// dropped.
		c.resize (5);
		rows.push_back (Row { c[0], c[1], c[2], c[3], c[4] });
	}
	return rows;
}

bool
listed (ActionManager::ActionList const& l, Glib::RefPtr<Gtk::Action> const& a)
{
	return std::find (l.begin (), l.end (), a) != l.end ();
}

// Callers use the result at once without testing it, so the name must be that of a toggle action
// registered in the "Editor" group.
Glib::RefPtr<Gtk::ToggleAction>
toggle (char const* name)
{
	return ActionManager::get_toggle_action ("Editor", name, false);
}

class TrackActionsTest : public AppFixture
{
protected:
	// Static because the program and its session are started once and shared by the tests of this
	// suite. What one test changes is still there for the next, which is why the tests put orders,
	// heights and modes back.
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	// Starts the program once and adds three audio tracks and one MIDI track, the lanes the tests
	// refer to by name. Any early return here leaves ed null, which SetUp turns into a failure of
	// each test.
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-track-actions-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		// A local that hides the member of the same name: a static function has no fixture object,
		// so SetUp fills the member for each test.
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		for (char const* n : { "One", "Two", "Three" }) {
			ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, n).size ());
		}
		ASSERT_EQ (1u, s->routes ().new_midi_track (1, "Keys").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		// ed is tested first, so ui is not touched when the suite's start-up gave up before
		// running it. A fatal failure in SetUp keeps the test body from running.
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		// The same window size for each test; MovingShowsTheFirstMovedLane counts on a view too
		// short to show its lowest lane from the top.
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until ([] { return ed->track_canvas ()->get_mapped (); }));
		// Lanes can appear later than their routes, so wait for the one made last before a test
		// looks any of them up.
		ASSERT_TRUE (run_until ([&] { return lane ("Keys"); }));
		ed->get_selection ().clear ();
		run_pending ();
	}

	void TearDown () override { ed->get_selection ().clear (); }

	RouteTimeAxisView* lane (std::string const& route) const
	{
		return ed->rtav_from_route (s->routes ().route_by_name (route));
	}

	// Replaces the selection with the lanes of these routes, in the order given. That order
	// matters, since the toggling actions take their new state from the first lane.
	void select (std::vector<std::string> const& routes)
	{
		TrackViewList l;
		for (std::string const& r : routes) {
			l.push_back (lane (r));
		}
		ed->get_selection ().set (l);
		run_pending ();
	}

	// Activates an action as a user could, hence the demand that it is sensitive, then lets the
	// pending events finish so that callers may check results straight away. A failed ASSERT
	// leaves only this helper; the calling test goes on.
	void run (char const* group, char const* name)
	{
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, false);
		ASSERT_TRUE (a) << name;
		ASSERT_TRUE (a->get_sensitive ()) << name;
		a->activate ();
		run_pending ();
	}

	uint32_t order (std::string const& route) const
	{
		return s->routes ().route_by_name (route)->presentation_info ().order ();
	}

	// Routes are looked up before VCAs, so a VCA that shared its name with a route would not be
	// found here.
	boost::shared_ptr<SORREL::Stripable> strip (std::string const& name) const
	{
		if (boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (name)) {
			return r;
		}
		return s->vca_manager ().vca_by_name (name);
	}

	/* tracks, busses and VCAs alike */
	void select_strips (std::vector<std::string> const& names)
	{
		TrackViewList l;
		for (std::string const& n : names) {
			l.push_back (ed->time_axis_view_from_stripable (strip (n)));
		}
		ed->get_selection ().set (l);
		run_pending ();
	}

	/* the strips get these places, and the lanes follow */
	void arrange (std::vector<std::string> const& names)
	{
		// The places are 0, 1, 2 and so on in the order of the names. Strips left out, such as
		// Master, keep the order they had.
		for (size_t i = 0; i < names.size (); ++i) {
			strip (names[i])->set_presentation_order (i);
		}
		ASSERT_TRUE (run_until ([&] { return lane_order () == engine_order (); }));
	}

	// The names of the mixer strips as the engine sorts them, Master included, which is why the
	// expected lists in the tests end with it.
	std::vector<std::string> engine_order () const
	{
		SORREL::StripableList sl;
		s->routes ().get_stripables (sl, SORREL::PresentationInfo::MixerStripables);
		sl.sort (SORREL::Stripable::Sorter (false));
		std::vector<std::string> n;
		for (auto const& x : sl) {
			n.push_back (x->name ());
		}
		return n;
	}

	// The names of the editor's lanes from its own list of track views. Lanes without a strip are
	// passed over so that the result can be compared with engine_order.
	std::vector<std::string> lane_order () const
	{
		std::vector<std::string> n;
		for (TimeAxisView* tv : ed->get_track_views ()) {
			if (tv->stripable ()) {
				n.push_back (tv->stripable ()->name ());
			}
		}
		return n;
	}
};

} // namespace

/* Every action of the table file is in its group with its label and kind
 * and in the sensitivity lists the file names; the ones without a command
 * yet are there but offer nothing. */
TEST_F (TrackActionsTest, EveryTableActionIsInItsGroupWithItsLabelAndLists)
{
	std::map<std::string, ActionManager::ActionList const*> const lists = {
		{ "session", &ActionManager::session_sensitive_actions },
		{ "write", &ActionManager::write_sensitive_actions },
		{ "track", &ActionManager::track_selection_sensitive_actions },
		{ "stripable", &ActionManager::stripable_selection_sensitive_actions },
		{ "route", &ActionManager::route_selection_sensitive_actions },
	};
	std::vector<Row> const rows = table_rows ();
	// The exact count catches a table that is missing, cut short or extended; adding or removing a
	// row means changing this number too.
	ASSERT_EQ (62u, rows.size ());
	for (Row const& r : rows) {
		SCOPED_TRACE (r.group + "/" + r.name);
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (r.group.c_str (), r.name.c_str (), false);
		ASSERT_TRUE (a);
		EXPECT_EQ (r.label, a->property_label ().get_value ());
		// In gtkmm a RadioAction is also a ToggleAction, so the radio cast has to be tried first,
		// or each radio action would count as a toggle.
		bool const radio = (bool) Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (a);
		bool const toggle = !radio && Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a);
		EXPECT_EQ (r.kind, radio ? "radio" : toggle ? "toggle" : "plain");
		if (r.lists == "unbuilt") {
			EXPECT_FALSE (a->get_sensitive ());
			continue;
		}
		std::stringstream names (r.lists);
		std::string l;
		while (std::getline (names, l, ',')) {
			if (l != "-") {
				// Fatal, because at() below would throw on a list name that the map does not know.
				ASSERT_TRUE (lists.count (l)) << l;
				EXPECT_TRUE (listed (*lists.at (l), a)) << l;
			}
		}
	}
}

/* One action of each kind does what it names on the selected lanes; the
 * first selected lane decides the state all of them get. */
TEST_F (TrackActionsTest, EachKindOfActionRuns)
{
	boost::shared_ptr<SORREL::Route> one = s->routes ().route_by_name ("One"),
					 two = s->routes ().route_by_name ("Two");
	struct Case {
		char const* action;
		std::vector<std::string> selected;
		std::function<bool ()> done;
	};
	// The cases run in order and build on each other. After { Two } is muted, { Two, One } finds
	// its first lane muted and so unmutes both; led by One, it would have muted both. In the same
	// way One, already record-enabled, turns both off. The last cases undo each other, leaving Two
	// active and One above it.
	Case const cases[] = {
		{ "track-solo-toggle",
		  { "One", "Two" },
		  [&] { return one->solo_control ()->self_soloed () && two->solo_control ()->self_soloed (); } },
		{ "track-solo-toggle",
		  { "Two", "One" },
		  [&] { return !one->solo_control ()->self_soloed () && !two->solo_control ()->self_soloed (); } },
		{ "track-mute-toggle",
		  { "Two" },
		  [&] { return two->mute_control ()->muted () && !one->mute_control ()->muted (); } },
		{ "track-mute-toggle",
		  { "Two", "One" },
		  [&] { return !two->mute_control ()->muted () && !one->mute_control ()->muted (); } },
		{ "track-record-enable-toggle",
		  { "One" },
		  [&] { return one->rec_enable_control ()->get_value () > 0; } },
		{ "track-record-enable-toggle",
		  { "One", "Two" },
		  [&] {
			  return one->rec_enable_control ()->get_value () == 0 &&
				 two->rec_enable_control ()->get_value () == 0;
		  } },
		{ "toggle-track-active", { "Two" }, [&] { return !two->active (); } },
		{ "toggle-track-active", { "Two" }, [&] { return two->active (); } },
		{ "move-selected-tracks-down", { "One" }, [&] { return order ("Two") < order ("One"); } },
		{ "move-selected-tracks-up", { "One" }, [&] { return order ("One") < order ("Two"); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		select (c.selected);
		run ("Editor", c.action);
		EXPECT_TRUE (run_until (c.done));
	}

	/* a strip at the top stays there; the one below it does not pass it */
	select ({ "One", "Two" });
	uint32_t const first = order ("One");
	run ("Editor", "move-selected-tracks-up");
	EXPECT_EQ (first, order ("One"));
	EXPECT_LT (order ("One"), order ("Two"));

	/* the MIDI input of the selected MIDI track only */
	boost::shared_ptr<SORREL::MidiTrack> keys =
		boost::dynamic_pointer_cast<SORREL::MidiTrack> (s->routes ().route_by_name ("Keys"));
	// The starting value is read and not assumed, so the check below holds whichever way the input
	// was set.
	bool const input = keys->input_active ();
	select ({ "One", "Keys" });
	run ("Editor", "toggle-midi-input-active");
	EXPECT_TRUE (run_until ([&] { return keys->input_active () != input; }));

	/* a mouse mode, an edit mode */
	run ("MouseMode", "set-mouse-mode-range");
	EXPECT_EQ (MouseRange, ed->current_mouse_mode ());
	run ("MouseMode", "set-mouse-mode-object");
	EXPECT_EQ (MouseObject, ed->current_mouse_mode ());
	run ("Editor", "set-edit-ripple");
	EXPECT_EQ (SORREL::Ripple, SORREL::Config->get_edit_mode ());
	run ("Editor", "set-edit-slide");
	EXPECT_EQ (SORREL::Slide, SORREL::Config->get_edit_mode ());

	/* no video monitor can start: its toggle falls back */
	EXPECT_FALSE (toggle ("TogglePellumView")->get_sensitive ()) << "off until there is a video";
	ed->set_pellum_sensitive (true);
	// Setting the toggle active runs its handler. With no monitor to start, the handler's side has
	// to switch it off again, which is what the check after the pending events sees.
	toggle ("TogglePellumView")->set_active (true);
	run_pending ();
	EXPECT_FALSE (toggle ("TogglePellumView")->get_active ());
	ed->set_pellum_sensitive (false);
}

/* The selected strips pass the unselected one beside them as a block, a
 * VCA as well as a track; strips with nothing to pass stay. The lanes
 * take the engine's new order. */
TEST_F (TrackActionsTest, MovingSelectedStripsPassesTheirNeighbourAsABlock)
{
	boost::shared_ptr<SORREL::VCA> v = s->vca_manager ().create_vca (1, "V").front ();
	// select_strips needs the VCA's lane, and that lane may come some time after the VCA itself.
	ASSERT_TRUE (run_until ([&] { return ed->time_axis_view_from_stripable (v); }));
	typedef std::vector<std::string> Names;
	Names const start = { "One", "Two", "Three", "Keys", "V" };
	struct Case {
		char const* action;
		Names selected;
		Names after;
	};
	char const* const up = "move-selected-tracks-up";
	char const* const down = "move-selected-tracks-down";
	// Each case starts again from the start order, so they are independent. For { One, Three }
	// moving up, One is already at the top and stays, while Three passes Two: One, Three, Two,
	// Keys. For { Two, Three } moving down, Keys ends up above both. V moving down stays put, as
	// it does not pass Master.
	Case const cases[] = {
		{ up, { "One" }, start },
		{ up, { "One", "Two" }, start },
		{ up, { "Three", "Keys" }, { "One", "Three", "Keys", "Two", "V" } },
		{ up, { "One", "Three" }, { "One", "Three", "Two", "Keys", "V" } },
		{ up, { "Two", "Three", "Keys" }, { "Two", "Three", "Keys", "One", "V" } },
		{ up, { "V" }, { "One", "Two", "Three", "V", "Keys" } },
		{ down, { "V" }, start },
		{ down, { "Keys", "V" }, start },
		{ down, { "One" }, { "Two", "One", "Three", "Keys", "V" } },
		{ down, { "Two", "Three" }, { "One", "Keys", "Two", "Three", "V" } },
		{ down, { "One", "V" }, { "Two", "One", "Three", "Keys", "V" } },
	};
	for (Case const& c : cases) {
		// The trace names the first strip and how many more are selected, for instance
		// "move-selected-tracks-up Two+2" for Two, Three and Keys. It needs at least one selected
		// strip.
		SCOPED_TRACE (std::string (c.action) + " " + c.selected.front () + "+" +
			      std::to_string (c.selected.size () - 1));
		arrange (start);
		select_strips (c.selected);
		run ("Editor", c.action);
		Names expect = c.after;
		expect.push_back ("Master");
		// The engine's order is compared directly after the action, while the lanes are given time
		// to follow it.
		EXPECT_EQ (expect, engine_order ());
		EXPECT_TRUE (run_until ([&] { return lane_order () == expect; }));
	}
	// The selection is emptied first so that it does not hold the lane of a strip about to go. The
	// VCA has to go because later tests list the whole order without it.
	ed->get_selection ().clear ();
	s->vca_manager ().remove_vca (v);
	EXPECT_TRUE (run_until ([&] { return lane_order () == engine_order (); }));
}

/* The view goes to the first lane that moved, where it is now */
TEST_F (TrackActionsTest, MovingShowsTheFirstMovedLane)
{
	arrange ({ "One", "Two", "Three", "Keys" });
	std::map<TimeAxisView*, uint32_t> heights;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		heights[tv] = tv->current_height ();
		// At 400 pixels each, the four lanes start at 0, 400, 800 and 1200, so in a window 700
		// high Keys is out of sight when the view is at the top.
		tv->set_height (400);
	}
	ed->reset_y_origin (0);
	TimeAxisView* keys = lane ("Keys");
	ASSERT_TRUE (run_until ([&] { return keys->y_position () >= 1200; }));
	select ({ "Keys" });
	Gtk::Adjustment const& a = ed->vertical_adjustment ();
	/* the view's origin moves from an idle call */
	ed->reset_y_origin (0);
	ASSERT_TRUE (run_until ([&] { return a.get_value () == 0; }));
	run ("Editor", "move-selected-tracks-up");
	EXPECT_EQ (800, keys->y_position ()) << "one place up";
	// Keys now covers 800 to 1200 and must lie wholly inside the view. A view that had gone to its
	// old place at 1200 would start below it and fail here; one that had not moved would end too
	// soon and fail the next check.
	EXPECT_LE (a.get_value (), keys->y_position ());
	EXPECT_GE (a.get_value () + a.get_page_size (), keys->y_position () + keys->current_height ());
	for (auto const& h : heights) {
		h.first->set_height (h.second);
	}
	ed->reset_y_origin (0);
}

/* However many strips move, the engine announces the new order once */
TEST_F (TrackActionsTest, MovingAnnouncesTheNewOrderOnce)
{
	arrange ({ "One", "Two", "Three", "Keys" });
	int orders = 0;
	Kiln::ScopedConnection c;
	// Connected only after arrange, whose own changes of order would otherwise be counted. The
	// handler refers to orders, and c, declared after it, is destroyed before it.
	SORREL::PresentationInfo::Change.connect_same_thread (c, [&] (Kiln::PropertyChange const& what) {
		orders += what.contains (SORREL::Properties::order) ? 1 : 0;
	});
	select ({ "Two", "Three", "Keys" });
	run ("Editor", "move-selected-tracks-up");
	// The block passes One, so all four tracks change places, yet one announcement is expected.
	// Two is then at the top, and moving it up again must give none.
	EXPECT_EQ (1, orders);
	EXPECT_EQ (std::vector<std::string> ({ "Two", "Three", "Keys", "One", "Master" }), engine_order ());
	orders = 0;
	select ({ "Two" });
	run ("Editor", "move-selected-tracks-up");
	EXPECT_EQ (0, orders) << "nothing moved, nothing told";
}

/* Each configuration key the editor follows changes what it shows, and a
 * toggle that mirrors a key writes it back when the user flips it. */
TEST_F (TrackActionsTest, ConfigurationKeysAndTheEditorsReactions)
{
	UIConfiguration& ui_config = UIConfiguration::instance ();
	SORREL::SessionConfiguration& session_config = s->config;
	// Without this wait, a summary that had not been shown yet would satisfy the unmapped half of
	// the "show-summary" case for the wrong reason.
	ASSERT_TRUE (run_until ([] { return ed->summary ()->get_mapped (); }));
	struct Case {
		char const* what;
		std::function<void ()> change;
		std::function<bool ()> reaction;
	};
	// The cases come in pairs, the second putting the key back: MIDI notes end silent, the edit
	// mode is Slide and the summary is shown. The toggle checks after the loop start from that
	// state.
	Case const cases[] = {
		{ "sound-midi-notes on", [&] { ui_config.set_sound_midi_notes (true); },
		  [] { return toggle ("sound-midi-notes")->get_active (); } },
		{ "sound-midi-notes off", [&] { ui_config.set_sound_midi_notes (false); },
		  [] { return !toggle ("sound-midi-notes")->get_active (); } },
		{ "edit-mode", [] { SORREL::Config->set_edit_mode (SORREL::Ripple); },
		  [] { return ed->toolbar ().edit_mode_selector ().get_text () == "Ripple"; } },
		{ "edit-mode back", [] { SORREL::Config->set_edit_mode (SORREL::Slide); },
		  [] { return ed->toolbar ().edit_mode_selector ().get_text () == "Slide"; } },
		{ "show-summary", [&] { session_config.set_show_summary (false); },
		  [] { return !ed->summary ()->get_mapped () && !toggle ("ToggleSummary")->get_active (); } },
		{ "show-summary back", [&] { session_config.set_show_summary (true); },
		  [] { return ed->summary ()->get_mapped () && toggle ("ToggleSummary")->get_active (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.change ();
		EXPECT_TRUE (run_until (c.reaction));
	}

	/* the other way: the toggles write their state into the configuration */
	toggle ("sound-midi-notes")->set_active (true);
	run_pending ();
	EXPECT_TRUE (ui_config.get_sound_midi_notes ());
	toggle ("sound-midi-notes")->set_active (false);
	run_pending ();
	EXPECT_FALSE (ui_config.get_sound_midi_notes ());
	toggle ("ToggleSummary")->set_active (false);
	// Both the key and the widget are awaited, since the summary may be hidden some time after the
	// key has changed.
	EXPECT_TRUE (run_until ([&] { return !session_config.get_show_summary () && !ed->summary ()->get_mapped (); }));
	EXPECT_FALSE (toggle ("ToggleSummary")->get_active ());
	toggle ("ToggleSummary")->set_active (true);
	EXPECT_TRUE (run_until ([&] { return session_config.get_show_summary () && ed->summary ()->get_mapped (); }));
}
