/* The editor's mixer strip and the lanes' meters in a running program on
 * a session whose tracks play: the strip shown and hidden by its action,
 * following the selected lane, moving on when its lane goes, its width
 * saved; the lanes' and the strip's meters moving with the signal, and
 * "show-track-meters" switching the lanes' meters. */
#include <gtest/gtest.h>

#include <filesystem>

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/control_protocol.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_mixer.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "mixer/mixer_strip.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

namespace {

// Runs two tests against one program and one session, which the suite setup builds once with three
// tracks, the first two carrying a region each. The tests are not independent: the first expects
// that no strip has been made yet, and it removes Track 2, so the second works on Track 1 alone.
// Each test sets actions, selection or settings, lets the main loop run, and then reads the strip
// and lanes back. After each test the transport is stopped, the strip hidden and the lane meters
// switched on again, but the strip object and the track changes stay.
class EditorMixerTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-edmixer-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		SORREL::Session* s = ui->session ();
		s->routes ().new_audio_track (1, 2, nullptr, 3, "Track");
		write_wav (home + "/dc.wav", 48000 * 30);
		auto srcs = s->media ().import_audio_file (home + "/dc.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		for (char const* n : { "Track 1", "Track 2" }) {
			// A playlist belongs to a track, not to a plain route, so the looked-up route is cast
			// first. Position 0 puts the region under the playhead as soon as the transport rolls
			// from the start; Track 3 stays empty.
			boost::shared_ptr<SORREL::Track> t =
				boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name (n));
			t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, n), 0);
		}
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 900);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until ([this] { return ed ()->contents ().get_mapped (); }));
	}

	void TearDown () override
	{
		// The stop is only a request, so the main loop has to run until the transport no longer
		// rolls before the next test changes anything.
		ui->session ()->transport ().request_stop ();
		run_until ([] { return !ui->session ()->transport ().transport_rolling (); });
		mixer_action ()->set_active (false);
		UIConfiguration::instance ().set_show_track_meters (true);
		run_pending ();
	}

	static Editor* ed () { return dynamic_cast<Editor*> (ui->editor_ptr ()); }
	static Glib::RefPtr<Gtk::ToggleAction> mixer_action ()
	{
		return ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	}
	// Looks the lane up afresh by track name on each call, so no test holds a lane pointer across
	// the removal of its track.
	static RouteTimeAxisView* lane (std::string const& name)
	{
		return ed ()->rtav_from_route (ui->session ()->routes ().route_by_name (name));
	}
};

} // namespace

TEST_F (EditorMixerTest, TheStripFollowsItsActionTheSelectionAndItsLane)
{
	Editor* e = ed ();
	EXPECT_FALSE (e->mixer ().current_mixer_strip ()) << "none before it is asked for";
	{
		// The caller owns the node behind the returned reference; the unique_ptr frees it.
		std::unique_ptr<XMLNode> st (&e->get_state ());
		EXPECT_FALSE (st->property ("mixer-width")) << "no strip, no width";
	}

	// With the selection empty, showing the strip has to fall back to the first route lane.
	e->get_selection ().clear ();
	mixer_action ()->set_active (true);
	run_pending ();
	MixerStrip* s = e->mixer ().current_mixer_strip ();
	ASSERT_TRUE (s);
	EXPECT_TRUE (s->get_parent ()) << "packed at the left of the editor";
	EXPECT_TRUE (s->is_embedded ());
	EXPECT_EQ (lane ("Track 1")->route (), s->route ()) << "no selection: the first route lane";

	/* a selected lane takes the strip */
	e->get_selection ().set (lane ("Track 3"));
	run_pending ();
	EXPECT_EQ (lane ("Track 3")->route (), s->route ());
	EXPECT_EQ (lane ("Track 3")->route (), SORREL::ControlProtocol::first_selected_stripable ())
		<< "the surfaces learn the selected lane's track";
	e->get_selection ().set (lane ("Track 2"));
	run_pending ();
	EXPECT_EQ (lane ("Track 2")->route (), s->route ());

	/* shown again with lanes selected: the first of them in display order */
	mixer_action ()->set_active (false);
	run_pending ();
	EXPECT_FALSE (s->get_parent ()) << "hidden, kept";
	EXPECT_EQ (s, e->mixer ().current_mixer_strip ());
	TrackViewList both;
	// Pushed against display order, Track 3 before Track 2, so that Track 2 at the front below
	// proves a sort and not mere insertion order.
	both.push_back (lane ("Track 3"));
	both.push_back (lane ("Track 2"));
	e->get_selection ().set (both);
	mixer_action ()->set_active (true);
	run_pending ();
	EXPECT_EQ (lane ("Track 2")->route (), s->route ());
	EXPECT_EQ (lane ("Track 2"), e->get_selection ().tracks.front ()) << "the selection is left in display order";

	/* its lane goes: the lane that followed takes it */
	boost::shared_ptr<SORREL::Route> gone = s->route ();
	// With nothing selected, only the removal can move the strip: of lanes 1, 2 and 3, the one
	// after Track 2 is Track 3.
	e->get_selection ().clear ();
	ui->session ()->routes ().remove_route (gone);
	// Drops the test's own reference so that it does not keep the removed route alive during the
	// wait.
	gone.reset ();
	// The route is checked for null first, as the strip may have none while the removal is
	// handled.
	ASSERT_TRUE (run_until ([&] { return s->route () && s->route ()->name () != "Track 2"; }));
	EXPECT_EQ ("Track 3", s->route ()->name ());
	EXPECT_TRUE (s->get_parent ());

	/* the hide button unchecks the action, which unpacks it */
	s->hide_clicked ();
	run_pending ();
	EXPECT_FALSE (mixer_action ()->get_active ());
	EXPECT_FALSE (s->get_parent ());

	/* hidden, the strip keeps its track while the surfaces still follow */
	e->get_selection ().set (lane ("Track 1"));
	run_pending ();
	EXPECT_EQ ("Track 3", s->route ()->name ());
	EXPECT_EQ (lane ("Track 1")->route (), SORREL::ControlProtocol::first_selected_stripable ());
	e->get_selection ().clear ();

	/* its width is saved */
	std::unique_ptr<XMLNode> st (&e->get_state ());
	std::string w;
	// The strip is hidden here but still exists, which is enough for its width to be written,
	// unlike at the start of the test.
	EXPECT_TRUE (st->get_property ("mixer-width", w));
	EXPECT_EQ ("Wide", w);
}

TEST_F (EditorMixerTest, LaneAndStripMetersMoveWithTheSignalWhileTheyRun)
{
	Editor* e = ed ();
	mixer_action ()->set_active (true);
	run_pending ();
	MixerStrip* s = e->mixer ().current_mixer_strip ();
	ASSERT_TRUE (s);
	RouteTimeAxisView* l = lane ("Track 1");
	e->get_selection ().set (l);
	run_pending ();
	ASSERT_EQ (l->route (), s->route ());
	EXPECT_TRUE (e->mixer ().meters_running ()) << "a new session starts them";

	// A missing bar reads as -1, which fails both the check for silence at 0 and the wait for more
	// than 0.5.
	auto lane_bar = [&] () {
		SorrelWidgets::FastMeter* b = l->lane_meter ().level_meter ().bar (0);
		return b ? b->get_level () : -1.f;
	};
	auto strip_bar = [&] () {
		SorrelWidgets::FastMeter* b = s->level_meter.bar (0);
		return b ? b->get_level () : -1.f;
	};
	EXPECT_FLOAT_EQ (0.f, lane_bar ());
	// Also only a request, so the levels are polled through the main loop instead of being read
	// once.
	ui->session ()->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (run_until ([&] { return lane_bar () > 0.5f && strip_bar () > 0.5f; }))
		<< lane_bar () << " " << strip_bar ();

	/* the lanes' meters stop with the setting, and run again */
	UIConfiguration::instance ().set_show_track_meters (false);
	run_pending ();
	// The strip is still shown at this point, so the setting alone decides this state.
	EXPECT_FALSE (e->mixer ().meters_running ());
	UIConfiguration::instance ().set_show_track_meters (true);
	run_pending ();
	EXPECT_TRUE (e->mixer ().meters_running ());
	screenshot ("editor-mixer-strip");
}
