/* The actions that the main window's views bring: the editor's marker,
 * range and transport commands at the playhead, and which of them follow
 * the session. */
#include <algorithm>

#include <gtkmm/toggleaction.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/port_engine.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"

#include "config/actions.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "sorrel/route.h"
#include "sorrel/session_undo.h"

#include "tests/frame_fixture.h"

namespace {

// Drives the editor's commands by action name against the session of the real main window, and
// reads the outcome from the session itself: its locations, transport, undo history and latency. A
// test puts the playhead somewhere with at(), activates an action with run(), then compares
// marks() or a location with positions in samples. Transport requests take effect later, so their
// results are waited for with run_until() instead of being read at once. The session belongs to
// the window and outlives a single test, so SetUp() stops the transport, TearDown() clears the
// locations, and tests put back the other things they switch.
class SessionActionsTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }

	SORREL::Session* s = 0;
	static int const rate = 48000;

	void SetUp ()
	{
		s = ui->session ();
		ASSERT_TRUE (s);
		only_the_main_window ();
		s->transport ().request_stop ();
		// The stop is only a request. Waiting for it matters because at() compares the playhead
		// for equality, which a rolling transport could step past.
		ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));
	}

	void TearDown ()
	{
		for (SORREL::Location* l : s->locations ()->list ()) {
			// Loop and punch ranges go along with the marks, so the next test finds none of them.
			// The session range stays, and a test that depends on its ends has to set them itself.
			if (!l->is_session_range ()) {
				s->locations ()->remove (l);
			}
		}
	}

	// Turns seconds into samples at 48000, so at (2) waits for sample 96000. It needs a stopped
	// transport. A failed wait returns from this helper only; the test body carries on.
	void at (double seconds)
	{
		SORREL::samplepos_t const p = seconds * rate;
		s->transport ().request_locate (p);
		ASSERT_TRUE (run_until ([this, p] { return s->transport ().transport_sample () == p; }));
	}

	static void run (const char* group, const char* name)
	{
		ActionManager::get_action (group, name)->activate ();
		// Handles the events the action left in the main loop. A locate or a speed change may
		// still be under way afterwards, so callers wait for those separately.
		run_pending ();
	}

	std::vector<SORREL::samplepos_t> marks () const
	{
		std::vector<SORREL::samplepos_t> v;
		for (SORREL::Location* l : s->locations ()->list ()) {
			if (l->is_mark ()) {
				v.push_back (l->start ());
			}
		}
		// Sorted, so the comparisons do not depend on the order in which the session keeps its
		// locations.
		std::sort (v.begin (), v.end ());
		return v;
	}
};

TEST_F (SessionActionsTest, MarksAndRangesFromThePlayhead)
{
	at (2);
	run ("Common", "add-location-from-playhead");
	at (6);
	run ("Common", "alternate-add-location-from-playhead");
	EXPECT_EQ ((std::vector<SORREL::samplepos_t> { 2 * rate, 6 * rate }), marks ());

	struct Jump {
		double from;
		const char* action;
		double to;
	};
	// With marks at 2 s and 6 s, the nearest one in the direction asked for is expected: from 3 s
	// forward that is 6 s, from 5 s backward it is 2 s. The plain and the alternate actions are
	// held to the same rule.
	Jump const jumps[] = {
		{ 0, "jump-forward-to-mark", 2 },
		{ 3, "alternate-jump-forward-to-mark", 6 },
		{ 5, "jump-backward-to-mark", 2 },
		{ 9, "alternate-jump-backward-to-mark", 6 },
	};
	for (Jump const& j : jumps) {
		at (j.from);
		run ("Common", j.action);
		SORREL::samplepos_t const to = j.to * rate;
		EXPECT_TRUE (run_until ([this, to] { return s->transport ().transport_sample () == to; }))
			<< j.action << " from " << j.from;
	}

	at (6);
	// The playhead stays at 6 s for both toggles, so the second one puts back exactly the mark
	// that the first took away.
	run ("Common", "toggle-location-at-playhead");
	EXPECT_EQ ((std::vector<SORREL::samplepos_t> { 2 * rate }), marks ()) << "a mark there: toggled away";
	run ("Common", "toggle-location-at-playhead");
	EXPECT_EQ ((std::vector<SORREL::samplepos_t> { 2 * rate, 6 * rate }), marks ()) << "and back";
	at (2);
	run ("Common", "remove-location-from-playhead");
	EXPECT_EQ ((std::vector<SORREL::samplepos_t> { 6 * rate }), marks ());

	// The four edges lie at different positions, so a command that moved the wrong edge or the
	// wrong range would show up in the values below.
	at (1);
	run ("Common", "start-loop-range");
	at (3);
	run ("Common", "finish-loop-range");
	at (4);
	run ("Common", "start-punch-range");
	at (8);
	run ("Common", "finish-punch-range");
	SORREL::Location* loop = s->locations ()->auto_loop_location ();
	SORREL::Location* punch = s->locations ()->auto_punch_location ();
	ASSERT_TRUE (loop && punch);
	EXPECT_EQ (1 * rate, loop->start ());
	EXPECT_EQ (3 * rate, loop->end ());
	EXPECT_EQ (4 * rate, punch->start ());
	EXPECT_EQ (8 * rate, punch->end ());
}

TEST_F (SessionActionsTest, TransitionsRollAndTheSessionListsHoldTheEditorsCommands)
{
	run ("Transport", "TransitionToReverse");
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_speed () == -1.0; }));
	run ("Transport", "TransitionToRoll");
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_speed () == 1.0; }));
	s->transport ().request_stop ();

	// Switching the list off by hand gives the state of having no session while the window keeps
	// its own open.
	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, false);
	for (const char* n :
	     { "jump-forward-to-mark", "add-location-from-playhead", "start-loop-range", "deselect-all" }) {
		EXPECT_FALSE (ActionManager::get_action ("Common", n)->get_sensitive ()) << n << " needs a session";
	}
	for (const char* n :
	     { "ExportAudio", "StemExport", "CleanupUnusedSources", "CleanupUnusedRegions", "CleanupPeakFiles" }) {
		EXPECT_FALSE (ActionManager::get_action ("Main", n)->get_sensitive ()) << n << " needs a session";
	}
	for (const char* path :
	     { "/ui/Main/Session/addExistingAudioFiles", "/ui/Main/Session/Export/ExportAudio",
	       "/ui/Main/Session/Export/StemExport", "/ui/Main/Session/Cleanup/CleanupUnusedRegions" }) {
		EXPECT_TRUE (ActionManager::get_widget (path)) << path << " in the menus";
	}
	// These are not on the session list, so switching it off must leave them usable.
	for (const char* n : { "detach-editor", "next-tab", "ToggleMaximalMixer" }) {
		EXPECT_TRUE (ActionManager::get_action ("Common", n)->get_sensitive ()) << n << " works without one";
	}
	// The actions are shared with the tests that follow, and GTK does not activate an insensitive
	// action: left off, later calls of run() would do nothing.
	ActionManager::set_sensitive (ActionManager::session_sensitive_actions, true);
}

TEST_F (SessionActionsTest, TheLatencyValuesAreTheSessionsLongestPaths)
{
	/* a track hearing a device input that arrives 300 samples late:
	 * the pre-roll covers that capture as well as the way out */
	boost::shared_ptr<SORREL::Track> t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Late In").front ();
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	std::vector<std::string> phys;
	e->get_physical_inputs (SORREL::DataType::AUDIO, phys);
	ASSERT_FALSE (phys.empty ());
	t->input ()->disconnect_all ();
	ASSERT_EQ (0, t->input ()->connect (0, phys.front ()));
	SORREL::PortEngine* pe = e->port_engine ();
	SORREL::PortEngine::PortHandle const h = pe->get_port_by_name (phys.front ());
	// Kept so that the port can be given its old latency back at the end; the engine outlives this
	// test.
	SORREL::LatencyRange const was = pe->get_latency_range (h, false);
	SORREL::LatencyRange late;
	late.min = late.max = 300;
	pe->set_latency_range (h, false, late);

	// Works the two texts out afresh at each call, since switching the limiter changes the
	// latencies they are made from. The first is the largest signal latency among the routes, the
	// second the 300 samples of late capture plus the worst output latency.
	auto expected = [this] {
		SORREL::samplecnt_t pdc = 0;
		for (auto const& r : *s->routes ().get_routes ()) {
			pdc = std::max (pdc, r->signal_latency ());
		}
		return std::make_pair (SORREL_UI_UTILS::samples_as_time_string (pdc, 48000, false),
				       SORREL_UI_UTILS::samples_as_time_string (
					       300 + s->latency ().worst_output_latency (), 48000, false));
	};
	// Asked for directly this first time. After the limiter is switched below, the texts have to
	// change without this call.
	ui->session_latency_updated ();
	std::pair<std::string, std::string> const t1 = ui->latency_texts ();
	EXPECT_EQ (expected ().first, t1.first);
	EXPECT_EQ (expected ().second, t1.second);

	/* the master's limiter looks ahead: the bar follows the session's news */
	boost::shared_ptr<SORREL::Route> m = s->routes ().master_out ();
	const double limiter = m->limiter_enable_control ()->get_value ();
	const SORREL::samplecnt_t before = s->latency ().worst_output_latency ();
	// Switches the limiter to the opposite of whatever it was, so the latency changes from either
	// starting state.
	m->limiter_enable_control ()->set_value (limiter > 0.5 ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] {
		// Both conditions are needed: before the change has arrived, the old texts still match the
		// old latencies and the second condition alone would pass at once.
		return s->latency ().worst_output_latency () != before && ui->latency_texts () == expected ();
	})) << ui->latency_texts ().second;
	m->limiter_enable_control ()->set_value (limiter, Kiln::Controllable::NoGroup);
	pe->set_latency_range (h, false, was);
	s->routes ().remove_route (t);
	run_pending ();
}

} // namespace

TEST_F (SessionActionsTest, LoopPunchAndSessionEndsFromThePlayheadAreEachOneUndoStep)
{
	struct Step {
		double at;
		const char* action;
		// A function and not a value, because the position has to be read after the action has
		// run, when the range it belongs to is there.
		std::function<SORREL::samplepos_t ()> moved;
		SORREL::samplepos_t after;
	};
	auto loop = [this] { return s->locations ()->auto_loop_location (); };
	auto punch = [this] { return s->locations ()->auto_punch_location (); };
	auto range = [this] { return s->locations ()->session_range_location (); };
	s->ranges ().maybe_update_session_range (0, 10 * rate);
	ASSERT_TRUE (range ());
	// The session range survives TearDown(), so its ends are set outright to 0 and 480000, the
	// values the undo checks come back to.
	range ()->set (0, 10 * rate);
	Step const steps[] = {
		{ 1, "start-loop-range", [&] { return loop ()->start (); }, 1 * rate },
		{ 3, "finish-loop-range", [&] { return loop ()->end (); }, 3 * rate },
		{ 4, "start-punch-range", [&] { return punch ()->start (); }, 4 * rate },
		{ 8, "finish-punch-range", [&] { return punch ()->end (); }, 8 * rate },
		{ 2, "set-session-start-from-playhead", [&] { return range ()->start (); }, 2 * rate },
		{ 7, "set-session-end-from-playhead", [&] { return range ()->end (); }, 7 * rate },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.action);
		at (st.at);
		// Read after at(), so only what the action itself adds is counted.
		uint32_t const depth = s->undo ().undo_depth ();
		run ("Common", st.action);
		EXPECT_EQ (st.after, st.moved ());
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one undo step";
	}
	// Undo runs backwards through the table: first the session end, from 7 s back to 10 s, then
	// the session start, from 2 s back to 0.
	s->undo ().undo (1);
	EXPECT_EQ (10 * rate, range ()->end ()) << "the session end undone";
	s->undo ().undo (1);
	EXPECT_EQ (0, range ()->start ()) << "the session start undone";
	s->undo ().undo (1);
	// Before its end was set, the punch range started at 4 s and was open to the last possible
	// position.
	EXPECT_EQ (SORREL::max_samplepos, punch ()->end ()) << "the punch end undone";
	// The punch start and the two loop edges are left; with these, six steps are undone for the
	// six made.
	s->undo ().undo (3);
}

TEST_F (SessionActionsTest, JumpingBackWhileRollingJustPastAMarkGoesToTheOneBefore)
{
	at (2);
	run ("Common", "add-location-from-playhead");
	at (6);
	run ("Common", "add-location-from-playhead");
	ASSERT_EQ ((std::vector<SORREL::samplepos_t> { 2 * rate, 6 * rate }), marks ());

	// The playhead is still at 6 s from placing the second mark, so rolling only has to pass
	// sample 288000.
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([this] {
		return s->transport ().transport_rolling () && s->transport ().transport_sample () > 6 * rate;
	}));
	run ("Common", "jump-backward-to-mark");
	// The transport may go on rolling after the jump, so the playhead is only required to be below
	// 3 s; an exact 2 s could be missed.
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_sample () < 3 * rate; }))
		<< "less than half a second past 6 s: back to 2 s, not to 6 s";
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));

	// Again a tenth of a second past the mark, but stopped: now 6 s itself is the target, which
	// shows that the leeway belongs to rolling.
	at (6.1);
	run ("Common", "jump-backward-to-mark");
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 6 * rate; }))
		<< "stopped, the nearest mark before the playhead";
}

TEST_F (SessionActionsTest, TheFollowAndStationaryToggleCommandsFlipTheirActions)
{
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed);
	Glib::RefPtr<Gtk::ToggleAction> follow = ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead");
	Glib::RefPtr<Gtk::ToggleAction> still =
		ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead");
	bool const f = follow->get_active (), st = still->get_active ();
	// The first pass flips both settings and the second flips them back, so the editor ends as it
	// began. With f true, f != flipped is false in pass 0 and true in pass 1. The action and the
	// editor's own value are both checked, as either could lag behind the other.
	for (int i = 0; i < 2; ++i) {
		ed->toggle_follow_playhead ();
		ed->toggle_stationary_playhead ();
		bool const flipped = i == 0;
		EXPECT_EQ (f != flipped, follow->get_active ());
		EXPECT_EQ (f != flipped, ed->follow_playhead ());
		EXPECT_EQ (st != flipped, still->get_active ());
		EXPECT_EQ (st != flipped, ed->stationary_playhead ());
	}
}
