/* The transport button row: its real buttons, clicked with the pointer
 * (xdotool), roll, stop and loop the engine and show what it does, also
 * during range play and step entry; the transport controllables fire
 * their actions; their ids are saved with the configuration and come
 * back from it; the main window still fits a 1280-pixel screen. Also the tables of what the buttons show. */
#include <cmath>
#include <cstdio>
#include <limits>
#include <list>
#include <thread>

#include "kiln/error.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "strip/level_meter.h"
#include "transport/shuttle_control.h"
#include "transport/transport_control_ui.h"

#include "tests/frame_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

using SorrelWidgets::ActiveState;
using SorrelWidgets::ExplicitActive;
using SorrelWidgets::Off;
typedef TransportControlUI::TransportView View;
using SorrelWidgets::SorrelButton;

/* the button under w that shows this text, or has this style name */
SorrelButton*
find_button (Gtk::Widget& w, std::string const& text, bool by_name = false)
{
	// The search goes depth first: w itself is tested before its children, and the first match in
	// child order ends it. When two buttons show the same text, the later one is not found.
	if (SorrelButton* b = dynamic_cast<SorrelButton*> (&w)) {
		if ((by_name ? std::string (b->get_name ()) : b->get_text ()) == text) {
			return b;
		}
	}
	// This is no else branch: a button that does not match but is also a container still has its
	// children searched.
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* k : c->get_children ()) {
			if (SorrelButton* f = find_button (*k, text, by_name)) {
				return f;
			}
		}
	}
	// A null result means no match anywhere below w. The tests check for it with ASSERT_TRUE
	// before they use the button.
	return nullptr;
}

// A pure table test that needs no window and no engine. The looping rows show how the flags
// combine: at speed 1 with loop play, play is dark; follow-edits lights it; external sync on top
// of that darkens it again.
TEST (TransportButtonStates, PlayStopAndLoopFollowTheTransport)
{
	// The rows fill v by position, so the braces depend on the order of the fields in
	// TransportView. Changing that order there means changing the rows here.
	struct Row {
		View v;
		ActiveState play, stop, loop;
		const char* what;
	};
	/* session, speed, range play, loop play, loop-is-mode, follow-edits, external sync */
	Row const rows[] = {
		{ { false, 0, false, false, false, false, false }, Off, ExplicitActive, Off, "no session" },
		{ { true, 0, false, false, false, false, false }, Off, ExplicitActive, Off, "stopped" },
		{ { true, 0, false, true, true, false, false },
		  Off,
		  ExplicitActive,
		  ExplicitActive,
		  "stopped, loop play as a mode" },
		{ { true, 0, false, true, false, false, false },
		  Off,
		  ExplicitActive,
		  Off,
		  "stopped, loop play no mode" },
		{ { true, 1, false, false, false, false, false }, ExplicitActive, Off, Off, "rolling" },
		{ { true, -0.5f, false, false, false, false, false }, ExplicitActive, Off, Off, "rolling backwards" },
		{ { true, 1, false, true, false, false, false }, Off, Off, ExplicitActive, "looping, no mode" },
		{ { true, 1, false, true, true, false, false },
		  ExplicitActive,
		  Off,
		  ExplicitActive,
		  "looping as a mode" },
		{ { true, 1, false, true, false, true, false },
		  ExplicitActive,
		  Off,
		  ExplicitActive,
		  "looping with follow-edits" },
		{ { true, 1, false, true, false, true, true },
		  Off,
		  Off,
		  ExplicitActive,
		  "follow-edits does not apply under external sync" },
		{ { true, 1, true, false, false, false, false }, Off, Off, Off, "range play" },
		{ { true, 1, true, false, true, true, false },
		  ExplicitActive,
		  Off,
		  Off,
		  "range play with follow-edits" },
	};
	// EXPECT rather than ASSERT, so that one run reports all the rows that fail, each with its
	// text from what.
	for (Row const& r : rows) {
		TransportControlUI::ButtonStates const b = TransportControlUI::button_states (r.v);
		EXPECT_EQ (b.play, r.play) << r.what;
		EXPECT_EQ (b.stop, r.stop) << r.what;
		EXPECT_EQ (b.loop, r.loop) << r.what;
	}
}

// Covers the three status values with and without an armed track, each in both phases of the
// blink. A button blinks where the on and off columns differ and is steady where they are equal.
TEST (TransportButtonStates, RecordBlinksWhileArmedAndIsSteadyWhileRecording)
{
	struct Row {
		int status;
		bool armed_track;
		ActiveState on, off;
		const char* what;
	};
	Row const rows[] = {
		{ 0, false, Off, Off, "disabled" },
		{ 0, true, Off, Off, "disabled with an armed track" },
		{ 1, false, ExplicitActive, Off, "enabled: blinks" },
		{ 1, true, ExplicitActive, Off, "enabled with an armed track: blinks" },
		{ 2, true, ExplicitActive, ExplicitActive, "recording a track: steady" },
		{ 2, false, ExplicitActive, Off, "recording without an armed track: blinks" },
	};
	for (Row const& r : rows) {
		// The third argument is the blink phase. With status 2 and an armed track both phases give
		// ExplicitActive; without the armed track the dark phase gives Off.
		EXPECT_EQ (TransportControlUI::rec_state (r.status, r.armed_track, true), r.on) << r.what;
		EXPECT_EQ (TransportControlUI::rec_state (r.status, r.armed_track, false), r.off) << r.what;
	}
}

// Checks the conversion between a gain factor and decibels, where dB is 20 * log10 (gain): 1 is 0
// dB, 0.001 is -60 dB, and silence has no finite value.
TEST (TransportButtonStates, MetronomeLevelByWheelAndTooltip)
{
	float const inf = std::numeric_limits<float>::infinity ();
	EXPECT_EQ (TransportControlUI::click_gain_db (0), -inf);
	EXPECT_FLOAT_EQ (TransportControlUI::click_gain_db (1), 0);

	// One row is one turn of the wheel. The results follow from a factor of 10^(1/20) per dB: 1
	// goes up to 1.12202 and down to 0.891251. Silence cannot be multiplied upwards, so its first
	// step lands on the floor of 0.001.
	struct Step {
		float gain;
		int step;
		float after;
		const char* what;
	};
	Step const steps[] = {
		{ 0, 1, 0.001f, "up from silence: the -60 dB floor" },
		{ 0.001f, -1, 0.001f, "down at the floor: unchanged" },
		{ 2, 1, 2, "up at the maximum: unchanged" },
		{ 1, 1, 1.12202f, "up one dB" },
		{ 1, -1, 0.891251f, "down one dB" },
		{ 1, 0, 1, "no direction" },
	};
	for (Step const& s : steps) {
		// 2.0f is the maximum gain that the third row starts from. The tolerance covers the
		// rounding of the factors written in the table.
		EXPECT_NEAR (TransportControlUI::click_gain_after_step (s.gain, s.step, 2.0f), s.after, 1e-5) << s.what;
	}
	// Looks for a part of the tooltip, so other words around the level may change. The sign and
	// the single decimal are part of what is expected.
	EXPECT_NE (TransportControlUI::click_tooltip (1).find ("Signal Level: +0.0 dBFS"), std::string::npos);
	EXPECT_NE (TransportControlUI::click_tooltip (0).find ("Signal Level: -inf dBFS"), std::string::npos);
}

// The fixture for tests on the running program's own transport bar. The program, its session and
// its configuration outlive a single test, so a test that changes a setting for itself has to put
// it back.
class TransportBarTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }
	// gtest looks this function up by name in the fixture class, so the empty one hides any
	// inherited from MainWindowTest, and nothing is run when this suite ends.
	static void TearDownTestSuite () {}

	TransportControlUI* bar = 0;
	SORREL::Session* s = 0;
	// Set by the tests that add a loop location to the session. TearDown removes it from there and
	// clears the pointer, so the next test starts without a loop range.
	SORREL::Location* loop = 0;

	void SetUp ()
	{
		bar = ui->transport_control_ptr ();
		s = ui->session ();
		ASSERT_TRUE (bar && s);
		only_the_main_window ();
		// The clicks go to a place on the screen, so the button has to be mapped before a test
		// aims at it.
		ASSERT_TRUE (run_until ([this] { return bar->roll_button.get_mapped (); }));
		stop ();
	}

	void TearDown ()
	{
		// The order matters: loop play is ended and the transport has stopped before the location
		// is removed, so the loop range is not taken away from under a rolling loop.
		s->transport ().request_play_loop (false, false);
		stop ();
		if (loop) {
			s->locations ()->remove (loop);
			loop = 0;
		}
		run_pending ();
	}

	/* the page the preferences window shows */
	static std::string preferences_page ()
	{
		// Reads column 0 of the selected row in the preferences' tree. With no row selected the
		// result is an empty string, which matches none of the page names the tests expect.
		Gtk::TreeIter i = ui->preferences_ptr ()->treeview ().get_selection ()->get_selected ();
		if (!i) {
			return "";
		}
		gchar* name = 0;
		GtkTreeIter* gi = const_cast<GtkTreeIter*> (i.get_gobject_if_not_end ());
		// For a string column GTK hands out a newly allocated copy, which the caller must release;
		// hence the copy into a std::string and the g_free after it. The column may hold null, and
		// g_free accepts that.
		gtk_tree_model_get (ui->preferences_ptr ()->treeview ().get_model ()->gobj (), gi, 0, &name, -1);
		std::string const r = name ? name : "";
		g_free (name);
		return r;
	}

	// A stop is only requested here and takes effect later, so the helper waits until the
	// transport no longer rolls. A failed ASSERT in it returns from this helper, not from the test
	// that called it.
	void stop ()
	{
		s->transport ().request_stop ();
		ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));
	}
};

// One continuous session at the buttons, where each part starts from the state the part before has
// left: play, stop, range play, a loop range that comes and goes, looping, back to plain play,
// external sync, and last a bar without a session.
TEST_F (TransportBarTest, ButtonsRollStopAndLoopTheEngine)
{
	EXPECT_EQ (bar->stop_button.active_state (), ExplicitActive);
	EXPECT_FALSE (bar->auto_loop_button.is_sensitive ()) << "no loop range yet";

	// Two waits follow each click: first for the engine to obey, then for the buttons to show it,
	// since the display catches up with the engine later.
	pointer_on (bar->roll_button, "click 1");
	ASSERT_TRUE (run_until ([this] { return s->transport ().transport_rolling (); })) << "play rolls";
	EXPECT_TRUE (run_until ([this] {
		return bar->roll_button.active_state () == ExplicitActive && bar->stop_button.active_state () == Off;
	}));

	pointer_on (bar->stop_button, "click 1");
	ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); })) << "stop stops";
	EXPECT_TRUE (run_until ([this] {
		return bar->roll_button.active_state () == Off && bar->stop_button.active_state () == ExplicitActive;
	}));

	int const rate = s->sample_rate ();
	/* range play lights neither play nor loop */
	std::list<SORREL::AudioRange> ranges { SORREL::AudioRange (0, 20 * rate, 0) };
	// The range is 20 seconds long, so it does not run out while the buttons are awaited. The list
	// is a local of this test and lives until the test returns, after range play has been stopped.
	s->transport ().request_play_range (&ranges);
	ASSERT_TRUE (run_until (
		[this] { return s->transport ().get_play_range () && s->transport ().transport_rolling (); }));
	EXPECT_TRUE (run_until ([this] {
		return bar->roll_button.active_state () == Off && bar->auto_loop_button.active_state () == Off &&
		       bar->stop_button.active_state () == Off;
	})) << "range play: play and loop off";
	stop ();

	/* a range that becomes the loop range afterwards */
	loop = new SORREL::Location (*s, 2 * rate, 3 * rate, "Loop", SORREL::Location::IsRangeMarker);
	// Added as a plain range marker from second 2 to second 3. The button must stay insensitive
	// until the session is told that this location is its loop.
	s->locations ()->add (loop);
	run_pending ();
	EXPECT_FALSE (bar->auto_loop_button.is_sensitive ()) << "a plain range is no loop range";
	s->ranges ().set_auto_loop_location (loop);
	ASSERT_TRUE (run_until ([this] { return bar->auto_loop_button.is_sensitive (); }))
		<< "a loop range makes the loop button work";
	// Taken away and given back, to see that the button follows in both directions and not just
	// the first time.
	s->ranges ().set_auto_loop_location (nullptr);
	EXPECT_TRUE (run_until ([this] { return !bar->auto_loop_button.is_sensitive (); })) << "no loop range any more";
	s->ranges ().set_auto_loop_location (loop);
	ASSERT_TRUE (run_until ([this] { return bar->auto_loop_button.is_sensitive (); }));

	pointer_on (bar->auto_loop_button, "click 1");
	ASSERT_TRUE (run_until ([this] {
		return s->transport ().get_play_loop () && s->transport ().transport_rolling ();
	})) << "loop plays the loop range";
	EXPECT_TRUE (run_until ([this] {
		return bar->auto_loop_button.active_state () == ExplicitActive &&
		       bar->roll_button.active_state () == Off;
	})) << "loop lit, play dark: looping is not a mode";
	/* the transport comes round to the loop's start again */
	EXPECT_TRUE (run_until ([this, rate] { return s->transport ().transport_sample () > 2.8 * rate; }));
	// The order of these two waits proves the jump. At 48000 samples per second the loop runs from
	// 96000 to 144000; once the position has been above 134400, a position below 120000 means that
	// it went back. Asked first, this condition would already hold in the first pass.
	EXPECT_TRUE (run_until ([this, rate] { return s->transport ().transport_sample () < 2.5 * rate; }));
	screenshot ("transport_bar_looping");

	pointer_on (bar->roll_button, "click 1");
	EXPECT_TRUE (run_until ([this] { return !s->transport ().get_play_loop (); })) << "play leaves loop play";
	// Checked at once and without a wait: leaving the loop must not pass through a stop.
	EXPECT_TRUE (s->transport ().transport_rolling ()) << "and keeps rolling";
	EXPECT_TRUE (run_until ([this] {
		return bar->auto_loop_button.active_state () == Off &&
		       bar->roll_button.active_state () == ExplicitActive;
	}));
	pointer_on (bar->stop_button, "click 1");
	ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));

	// External sync is set in the session's configuration instead of by a click, and run_pending
	// lets the bar react. The loop range still exists, so sync alone accounts for the insensitive
	// button.
	s->config.set_external_sync (true);
	run_pending ();
	EXPECT_FALSE (bar->auto_loop_button.is_sensitive ()) << "no loop under external sync";
	s->config.set_external_sync (false);
	run_pending ();
	EXPECT_TRUE (bar->auto_loop_button.is_sensitive ());

	// Takes the session from the bar alone; the program keeps it. The buttons then have to match
	// the "no session" row of the table. The bar belongs to the running program, so it gets its
	// session back below.
	bar->set_session (nullptr);
	EXPECT_FALSE (bar->auto_loop_button.is_sensitive ()) << "without a session";
	EXPECT_FALSE (bar->rec_button.is_sensitive ());
	EXPECT_EQ (bar->stop_button.active_state (), ExplicitActive);
	EXPECT_EQ (bar->roll_button.active_state (), Off);
	bar->set_session (s);
	EXPECT_TRUE (bar->rec_button.is_sensitive ());
}

TEST_F (TransportBarTest, RecordButtonBlinksWhileArmed)
{
	// Runs the main loop for 3 * 240000 microseconds, that is 0.72 seconds, so that blink timers
	// go on firing. The condition is merely a clock, so the result of run_until is of no interest.
	auto for_three_blinks = [] {
		gint64 const t = g_get_monotonic_time () + 3 * 240000;
		run_until ([t] { return g_get_monotonic_time () > t; });
	};
	EXPECT_TRUE (bar->rec_button.is_sensitive ()) << "with a session";
	s->record ().maybe_enable_record ();
	ASSERT_EQ (s->record ().record_status (), SORREL::SessionRecord::Enabled);
	// Lit, dark and lit again: a single change of state would satisfy the first two waits, but not
	// the third.
	EXPECT_TRUE (run_until ([this] { return bar->rec_button.active_state () == ExplicitActive; }));
	EXPECT_TRUE (run_until ([this] { return bar->rec_button.active_state () == Off; })) << "it blinks";
	EXPECT_TRUE (run_until ([this] { return bar->rec_button.active_state () == ExplicitActive; }));

	/* step entry as the session announces it */
	s->routes ().step_edit_status_change (true);
	EXPECT_TRUE (run_until ([this] { return !bar->rec_button.is_sensitive (); })) << "step editing";
	// A blink that was still running would change the button during this time, so the state is
	// read after it and not before.
	for_three_blinks ();
	EXPECT_EQ (bar->rec_button.active_state (), SorrelWidgets::ImplicitActive) << "step editing holds it";
	EXPECT_FALSE (bar->rec_button.is_sensitive ());
	s->routes ().step_edit_status_change (false);
	EXPECT_TRUE (run_until ([this] { return bar->rec_button.is_sensitive (); }));

	s->record ().disable_record (false, true);
	// Waiting for Off with run_until would prove nothing here, because a button that still blinks
	// is also dark half of the time.
	for_three_blinks ();
	EXPECT_EQ (bar->rec_button.active_state (), Off) << "disarmed: dark";
}

TEST_F (TransportBarTest, MetronomeButtonWheelAndRightClick)
{
	// The gain and the metronome switch are global configuration, so both are remembered and
	// written back at the end.
	float const before = SORREL::Config->get_click_gain ();
	SORREL::Config->set_click_gain (1.0f);
	run_pending ();
	EXPECT_NE (bar->click_button.get_tooltip_text ().find ("+0.0 dBFS"), std::string::npos);

	// In X the wheel arrives as mouse buttons: 5 is one notch down. From a gain of 1 that gives
	// 10^(-1/20) = 0.891251, which the tooltip shows as -1.0 dBFS.
	pointer_on (bar->click_button, "click 5");
	EXPECT_TRUE (run_until ([] { return std::fabs (SORREL::Config->get_click_gain () - 0.891251f) < 1e-5; }))
		<< "the wheel down lowers the level by a dB";
	EXPECT_TRUE (run_until ([this] {
		return bar->click_button.get_tooltip_text ().find ("-1.0 dBFS") != std::string::npos;
	})) << bar->click_button.get_tooltip_text ();

	bool const clicking = SORREL::Config->get_clicking ();
	pointer_on (bar->click_button, "click 3");
	EXPECT_TRUE (run_until ([] { return ui->preferences_ptr ()->window_visible (); }))
		<< "a right click opens the preferences";
	EXPECT_EQ ("Metronome", preferences_page ());
	EXPECT_EQ (SORREL::Config->get_clicking (), clicking) << "and leaves the metronome as it was";
	// The preferences window may lie over the button, and the next click goes to whatever is on
	// top at that place, so the window is put away first.
	ui->hide_tabbable (ui->preferences_ptr ());
	only_the_main_window ();
	pointer_on (bar->click_button, "click 1");
	EXPECT_TRUE (run_until ([clicking] { return SORREL::Config->get_clicking () != clicking; }))
		<< "a left click toggles the metronome";
	SORREL::Config->set_clicking (clicking);
	SORREL::Config->set_click_gain (before);
}

// The right click must open the preferences without switching sync, and the left click must switch
// it without a detour. The label and the sensitivity of related actions show which master is in
// charge.
TEST_F (TransportBarTest, SyncButtonRightClickOpensTheTransportPageAndLeftClickToggles)
{
	SorrelWidgets::SorrelButton& sync = ui->sync_button ();
	ASSERT_TRUE (run_until ([&sync] { return sync.get_mapped (); }));
	EXPECT_FALSE (sync.visual_insensitive ()) << "external sync can be switched on with a session";
	EXPECT_EQ ("Int.", sync.get_text ());
	EXPECT_EQ ("Enable/Disable external positional sync", sync.get_tooltip_text ());

	pointer_on (sync, "click 3");
	EXPECT_TRUE (run_until ([] { return ui->preferences_ptr ()->window_visible (); }));
	EXPECT_EQ ("Transport", preferences_page ());
	EXPECT_FALSE (s->config.get_external_sync ()) << "a right click leaves the sync as it is";
	ui->hide_tabbable (ui->preferences_ptr ());
	only_the_main_window ();

	pointer_on (sync, "click 1");
	EXPECT_TRUE (run_until ([this] { return s->config.get_external_sync (); })) << "a left click switches it on";
	/* the engine's own master: the name of the source, steady, the transport the program's own */
	EXPECT_TRUE (run_until ([&sync] { return sync.get_text () == "Engine"; })) << sync.get_text ();
	EXPECT_TRUE (s->transport ().synced_to_engine ());
	EXPECT_TRUE (ActionManager::get_action ("Transport", "ToggleAutoReturn")->get_sensitive ())
		<< "the engine returns the transport itself";
	// Auto play is unavailable while the engine is the master, and comes back below once sync is
	// switched off.
	EXPECT_FALSE (ActionManager::get_action ("Transport", "ToggleAutoPlay")->get_sensitive ());
	pointer_on (sync, "click 1");
	EXPECT_TRUE (run_until ([this] { return !s->config.get_external_sync (); }));
	EXPECT_TRUE (run_until ([&sync] { return sync.get_text () == "Int."; }));
	EXPECT_TRUE (ActionManager::get_action ("Transport", "ToggleAutoPlay")->get_sensitive ());

	/* a pull-up bars the engine's transport from external sync */
	s->config.set_video_pullup (4.1667f);
	// The button looks insensitive and its tooltip gives the reason. The pull-up is set back to 0
	// afterwards, which must restore both the look and the usual tooltip.
	EXPECT_TRUE (run_until ([&sync] { return sync.visual_insensitive (); }));
	EXPECT_EQ ("Sync to JACK is not possible: video pull up/down is set", sync.get_tooltip_text ());
	s->config.set_video_pullup (0.0f);
	EXPECT_TRUE (run_until ([&sync] { return !sync.visual_insensitive (); }));
	EXPECT_EQ ("Enable/Disable external positional sync", sync.get_tooltip_text ());
}

TEST_F (TransportBarTest, ControllablesFireTheirActions)
{
	ASSERT_TRUE (ui->roll_controllable);
	EXPECT_EQ (s->controllable_by_id (ui->rec_controllable->id ()), ui->rec_controllable)
		<< "the session knows them by id";

	ui->roll_controllable->set_value (0.4999, Kiln::Controllable::NoGroup);
	// NaN makes every ordered comparison false, so a test written as "value below 0.5: return"
	// would let it through. It must not fire either.
	ui->roll_controllable->set_value (std::nan (""), Kiln::Controllable::NoGroup);
	// The action runs from the main loop, so pending events have to be worked off before the
	// absence of an effect means anything.
	run_pending ();
	EXPECT_FALSE (s->transport ().transport_rolling ()) << "below 0.5 nothing fires";
	// Exactly 0.5 is the lowest value that fires. The value is not stored: the controllable reads
	// 0 again at once, like a push button and not a switch.
	ui->roll_controllable->set_value (0.5, Kiln::Controllable::UseGroup);
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_rolling (); })) << "0.5 fires Roll";
	EXPECT_EQ (ui->roll_controllable->get_value (), 0.0) << "nothing is kept";
	ui->roll_controllable->set_value (0.0, Kiln::Controllable::NoGroup);
	run_pending ();
	EXPECT_TRUE (s->transport ().transport_rolling ()) << "the release does nothing";

	/* from a surface's own thread: the action runs in the GUI thread */
	std::thread ([] { ui->stop_controllable->set_value (1.0, Kiln::Controllable::NoGroup); }).join ();
	// join holds up the GUI thread until set_value has returned, so set_value must not wait for
	// the action to finish there. The action gets its turn when run_until runs the main loop.
	EXPECT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }))
		<< "Stop from another thread";

	int const rate = s->sample_rate ();
	loop = new SORREL::Location (*s, rate, 2 * rate, "Loop", SORREL::Location::IsAutoLoop);
	s->locations ()->add (loop);
	// The same value sent twice must act twice: the first starts loop play and the second ends it.
	ui->auto_loop_controllable->set_value (1.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([this] { return s->transport ().get_play_loop (); })) << "Loop starts loop play";
	ui->auto_loop_controllable->set_value (1.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([this] { return !s->transport ().get_play_loop (); })) << "and the second call ends it";
}

TEST_F (TransportBarTest, ControllableIdsAreSavedAndComeBack)
{
	// The order counts: saved is filled in the same order, and the end of the test uses saved[0]
	// for roll and saved[1] for stop.
	std::vector<boost::shared_ptr<Kiln::Controllable>> const all = {
		ui->roll_controllable,       ui->stop_controllable,
		ui->goto_start_controllable, ui->goto_end_controllable,
		ui->auto_loop_controllable,  ui->play_selection_controllable,
		ui->rec_controllable,        ui->shuttle_ptr ()->controllable (),
	};
	std::vector<Kiln::ID> saved;
	for (auto const& c : all) {
		saved.push_back (c->id ());
	}
	ui->save_sorrel_state ();
	// The file is read back from disk, so the test covers what was really written and not the
	// state in memory.
	XMLTree tree (SORREL::RCConfiguration::config_file_path ());
	ASSERT_TRUE (tree.root ());
	XMLNode const* extra = tree.root ()->child ("Extra");
	XMLNode const* node = extra ? extra->child ("TransportControllables") : 0;
	ASSERT_TRUE (node) << "saved in the configuration file";
	std::string rec;
	ASSERT_TRUE (node->get_property ("rec", rec));
	EXPECT_EQ (rec, ui->rec_controllable->id ().to_s ());

	// Every controllable gets another id first. Otherwise the old ids would still be in place and
	// a restore that did nothing would pass.
	for (auto const& c : all) {
		c->reset_id ();
	}
	// Two steps bring the ids back: the configuration takes in the file's XML, where 0 means
	// success, and use_config then hands it to the controllables.
	ASSERT_EQ (0, SORREL::Config->set_state (*tree.root (), Kiln::Stateful::current_state_version));
	ui->use_config ();
	for (size_t i = 0; i < all.size (); ++i) {
		EXPECT_EQ (all[i]->id (), saved[i]) << all[i]->name () << " has its saved id again";
	}
	Kiln::ID fresh;
	EXPECT_GT (fresh.get_id (), saved[0].get_id ()) << "new ids stay clear of the restored ones";

	/* a node naming one gives that one; an unreadable id changes nothing */
	XMLNode only ("TransportControllables");
	only.set_property ("rec", "4242424242");
	only.set_property ("stop", "not-an-id");
	// Three cases in one node: rec takes the id that is named, stop keeps its own because the text
	// is no id, and roll keeps its own because the node does not mention it.
	ui->set_transport_controllable_state (only);
	EXPECT_EQ (ui->rec_controllable->id ().to_s (), "4242424242");
	EXPECT_EQ (ui->stop_controllable->id (), saved[1]);
	EXPECT_EQ (ui->roll_controllable->id (), saved[0]);
}

TEST_F (TransportBarTest, TheEditorMeterWatchesTheMasterAtTheRightEndAndItsPeakButtonResets)
{
	UIConfiguration& c = UIConfiguration::instance ();
	c.set_show_editor_meter (true);
	run_pending ();
	LevelMeterHBox* m = ui->editor_meter_ptr ();
	ASSERT_TRUE (m);
	Gtk::Table* box = ui->editor_meter_box ();
	ASSERT_EQ (&ui->transport_hbox_ref (), box->get_parent ());
	// One meter is shown for each audio port of the master's output, so the expected number comes
	// from the session and is not fixed here.
	EXPECT_EQ (s->routes ().master_out ()->output ()->n_ports ().n_audio (), m->shown_meter_count ());

	/* the meter group is the last thing on the right */
	ASSERT_TRUE (run_until ([&] { return box->get_mapped (); }));
	size_t const with_meter = ui->transport_hbox_ref ().get_children ().size ();
	// Compares the allocated x positions instead of the packing order. A widget further right than
	// the meter may be at most 10 pixels wide.
	for (Gtk::Widget* w : ui->transport_hbox_ref ().get_children ()) {
		if (w != box && w->get_allocation ().get_x () > box->get_allocation ().get_x ()) {
			EXPECT_LE (w->get_allocation ().get_width (), 10) << "only a spacer right of the meter";
		}
	}

	SorrelWidgets::SorrelButton* peak = ui->editor_meter_peak_button ();
	// The peak light is switched on by hand, so no signal has to be played to get a peak.
	peak->set_active_state (ExplicitActive);
	ui->reset_route_peak_display (s->routes ().master_out ().get ());
	EXPECT_EQ (Off, peak->active_state ()) << "the master's reset";
	peak->set_active_state (ExplicitActive);
	ui->reset_route_peak_display (0);
	EXPECT_EQ (ExplicitActive, peak->active_state ()) << "another route's reset leaves it lit";
	pointer_on (*peak, "click 1");
	EXPECT_TRUE (run_until ([&] { return peak->active_state () == Off; })) << "a click resets every peak";

	c.set_show_editor_meter (false);
	run_pending ();
	EXPECT_FALSE (box->get_parent ());
	// Three children go together: the meter's box and the spacer on each side of it. A spacer left
	// behind would show up as a difference of 1 or 2 instead of 3.
	EXPECT_EQ (with_meter - 3, ui->transport_hbox_ref ().get_children ().size ()) << "with both spacers";
	c.set_show_editor_meter (true);
	run_pending ();
	EXPECT_EQ (&ui->transport_hbox_ref (), box->get_parent ());
}

TEST_F (TransportBarTest, TheMainWindowFitsA1280PixelScreen)
{
	/* the bar's groups as a new user has them */
	UIConfiguration& c = UIConfiguration::instance ();
	c.set_show_secondary_clock (true);
	c.set_show_toolbar_recpunch (true);
	c.set_show_mini_timeline (true);
	c.set_show_toolbar_monitoring (false);
	c.set_show_toolbar_latency (false);
	c.set_show_toolbar_selclock (false);
	run_pending ();
	// The size request is the least width that the window's contents allow. If it were above 1280,
	// the resize below could not reach the width it waits for.
	EXPECT_LE (ui->main_window_ref ().size_request ().width, 1280);
	ui->main_window_ref ().resize (1280, 800);
	ASSERT_TRUE (run_until ([] { return ui->main_window_ref ().get_width () == 1280; }));
	screenshot ("transport_bar_1280");
	for (MainClock* m : { ui->primary_clock_ptr (), ui->secondary_clock_ptr () }) {
		EXPECT_EQ (m->left_info_button.get_width (), m->right_info_button.get_width ())
			<< m->name () << ": the info buttons are as wide as each other";
	}
}

TEST_F (TransportBarTest, TheLayeredButtonSwitchesTheSessionsRecordModeExceptWhileATakeRecords)
{
	SorrelWidgets::SorrelButton& b = ui->layered_button ();
	ASSERT_TRUE (run_until ([&] { return b.get_mapped (); }));
	EXPECT_EQ ("layered button", b.get_name ());
	EXPECT_TRUE (b.is_sensitive ()) << "with a session, stopped";
	const bool was = s->config.get_layered_record_mode ();
	EXPECT_EQ (was, b.get_active ());
	// Two clicks, the first to the opposite mode and the second back, so both directions are
	// tested and the session ends up with its own setting.
	for (bool v : { !was, was }) {
		pointer_on (b, "click 1");
		EXPECT_TRUE (run_until ([&] { return s->config.get_layered_record_mode () == v; })) << v;
		EXPECT_TRUE (run_until ([&] { return b.get_active () == v; })) << "lit exactly while layered";
	}
	s->config.set_layered_record_mode (!was);
	run_pending ();
	EXPECT_EQ (!was, b.get_active ()) << "the option shows however it is set";
	s->config.set_layered_record_mode (was);

	// Arming alone is not recording; the transport has to roll as well. The button is therefore
	// judged at a moment when the session is actively recording.
	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (run_until ([&] { return s->record ().actively_recording () && !b.is_sensitive (); }))
		<< "not while recording";
	stop ();
	EXPECT_TRUE (run_until ([&] { return b.is_sensitive (); }));
	s->record ().disable_record (false, true);
}

TEST_F (TransportBarTest, OptionButtonsShowTheirStateOnTheirLedAndLeaveTheBodyUnlit)
{
	UIConfiguration& c = UIConfiguration::instance ();
	// Both groups of the toolbar are shown for this test, so that buttons inside them can be
	// mapped, and their settings are put back at the end.
	bool const monitoring = c.get_show_toolbar_monitoring (), latency = c.get_show_toolbar_latency ();
	c.set_show_toolbar_monitoring (true);
	c.set_show_toolbar_latency (true);
	struct Case {
		const char* text;
		const char* group;
		const char* action;
	} const cases[] = {
		{ "Auto-Input", "Transport", "ToggleAutoInput" },
		{ "Disable PDC", "Main", "ToggleLatencyCompensation" },
		{ "Follow Range", "Transport", "ToggleFollowEdits" },
		{ "Auto Return", "Transport", "ToggleAutoReturn" },
	};
	for (Case const& k : cases) {
		SorrelButton* b = find_button (ui->main_window_ref (), k.text);
		ASSERT_TRUE (b) << k.text;
		ASSERT_TRUE (run_until ([&] { return b->get_mapped (); })) << k.text;
		Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action (k.group, k.action);
		bool const was = a->get_active ();
		Glib::RefPtr<Gdk::Pixbuf> face[2];
		PixelBox box {};
		// on serves as the index too: face[0] is the picture of the unlit button and face[1] that
		// of the lit one.
		for (bool on : { false, true }) {
			a->set_active (on);
			// The picture is taken once the button has taken over the action's state; before that,
			// both pictures could show the same state.
			ASSERT_TRUE (run_until ([&] { return b->get_active () == on; })) << k.text;
			box = grab_face (*b, face[on]);
		}
		a->set_active (was);
		PixelBox led = box, rest = box;
		// Splits the button 18 pixels from its left edge. A box from x 100 to 200 gives an LED
		// part from 100 to 118 and a rest from 118 to 200, without overlap.
		led.x1 = rest.x0 = box.x0 + 18;
		EXPECT_GT (differing_pixels (face[0], face[1], led), 10) << k.text << ": the LED lights";
		// Not a single pixel may differ here, so the text must keep its colour and its place as
		// well.
		EXPECT_EQ (0, differing_pixels (face[0], face[1], rest)) << k.text << ": the body stays as it is";
	}
	c.set_show_toolbar_monitoring (monitoring);
	c.set_show_toolbar_latency (latency);
	run_pending ();
}

TEST_F (TransportBarTest, AlertsLightTheirWholeBodyUpToItsBorder)
{
	for (const char* text : { "Solo", "Audition", "Feedback" }) {
		SorrelButton* b = find_button (ui->main_window_ref (), text);
		ASSERT_TRUE (b) << text;
		ASSERT_TRUE (run_until ([&] { return b->get_mapped (); })) << text;
		Glib::RefPtr<Gdk::Pixbuf> face[2];
		PixelBox box {};
		for (bool on : { false, true }) {
			/* the blink puts out an alert with nothing behind it: again
			 * until a picture was taken in the state asked for */
			ASSERT_TRUE (run_until ([&] {
				// Setting, photographing and checking form one condition. If the blink has changed
				// the state in between, the check fails and the whole sequence is repeated.
				b->set_active (on);
				box = grab_face (*b, face[on]);
				return b->get_active () == on;
			})) << text;
		}
		b->set_active (false);
		int const w = box.x1 - box.x0, h = box.y1 - box.y0;
		// More than half of the pixels must change: for a body of 60 by 20 that is over 600, more
		// than an LED at the side would yield.
		EXPECT_GT (differing_pixels (face[0], face[1], box), w * h / 2) << text << ": the body lights";
		/* a frame would look the same in both states */
		PixelBox top = { box.x0 + w / 4, box.y0, box.x1 - w / 4, box.y0 + 1 };
		// Looks at the middle half of the topmost pixel row, away from the corners. With a width
		// of 60 that is 30 pixels, and all of them must differ between the two states.
		EXPECT_EQ (top.x1 - top.x0, differing_pixels (face[0], face[1], top)) << text << ": no frame";
	}
}

TEST_F (TransportBarTest, TheErrorIndicatorIsAnLedWhoseClicksAlsoReachTheStatusArea)
{
	SorrelButton* b = find_button (ui->status_bar_event_box_ref (), "error alert", true);
	ASSERT_TRUE (b);
	ASSERT_TRUE (run_until ([&] { return b->get_mapped (); }));
	// A made-up release of button 1 goes straight to the handler, to acknowledge messages from
	// earlier and have an unlit LED for the first picture.
	GdkEventButton ack = {};
	ack.type = GDK_BUTTON_RELEASE;
	ack.button = 1;
	ui->error_alert_press (&ack);
	Glib::RefPtr<Gdk::Pixbuf> quiet, warned;
	PixelBox const box = grab_face (*b, quiet);
	ui->display_message ("[WARNING]: ", 11, Glib::RefPtr<Gtk::TextBuffer::Tag> (),
			     Glib::RefPtr<Gtk::TextBuffer::Tag> (), "look here");
	// Asks for the lit phase directly, so the second picture does not depend on when a blink timer
	// fires.
	ui->error_blink (true);
	grab_face (*b, warned);
	EXPECT_GT (differing_pixels (quiet, warned, box), 10) << "the LED takes the warning's colour";
	/* a text would be light grey on the dark body */
	for (int y = box.y0; y < box.y1; ++y) {
		for (int x = box.x0; x < box.x1; ++x) {
			// The pixel holds red, green and blue from the high to the low byte. Only a pixel with
			// all three above 0xa0 counts as light, so a strong colour such as pure yellow, with
			// little blue, passes.
			uint32_t const p = pixel_at (warned, x, y);
			ASSERT_FALSE ((p >> 16) > 0xa0 && (p >> 8 & 0xff) > 0xa0 && (p & 0xff) > 0xa0)
				<< "no text: light pixel at " << x - box.x0 << "," << y - box.y0;
		}
	}
	EXPECT_LT (b->get_width (), 30) << "no room for a text";

	// The probe counts presses of button 1 on the event box around the LED. It returns false, so
	// the event goes on to other handlers and the log window can still be toggled.
	int reached = 0;
	sigc::connection probe =
		ui->status_bar_event_box_ref ().signal_button_press_event ().connect ([&reached] (GdkEventButton* ev) {
			reached += ev->button == 1;
			return false;
		});
	Glib::RefPtr<Gtk::ToggleAction> log = ActionManager::get_toggle_action ("Editor", "toggle-log-window");
	bool const shown = log->get_active ();
	pointer_on (*b, "click 1");
	EXPECT_TRUE (run_until ([&] { return reached > 0; })) << "the press goes on to the status area";
	EXPECT_TRUE (run_until ([&] { return log->get_active () != shown; })) << "and the click still toggles the log";
	EXPECT_EQ (0, ui->alert_level ()) << "and acknowledges the warning";
	// The probe holds a reference to the local variable reached, so it has to be disconnected
	// before the test returns.
	probe.disconnect ();
	// The click has toggled the log window, so it is set back to how it was found.
	log->set_active (shown);
	only_the_main_window ();
}

} // namespace
