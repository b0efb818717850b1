/* The transport bar's mini-timeline in the main window: the span menu and
 * the label step, the marks it draws and locates to, and the wheel's
 * jumps, driven with the real pointer (xdotool). */
#include <cmath>
#include <cstdio>

#include <gtkmm/radiomenuitem.h>

#include "sorrel/location.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "transport/mini_timeline.h"

#include "tests/frame_fixture.h"
#include "tests/pointer.h"

namespace {

// Each test starts with a stopped transport and enough width for several labels. The expectations
// rest on a span of 120 seconds, which TearDown() puts back after a test has changed it.
class MiniTimelineTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }

	MiniTimeline* mt = 0;
	SORREL::Session* s = 0;
	// Positions are compared in samples at this rate, so the session has to run at 48000: 12
	// seconds is sample 576000.
	int const rate = 48000;
	std::vector<SORREL::Location*> added;

	void SetUp ()
	{
		mt = ui->mini_timeline_ptr ();
		s = ui->session ();
		ASSERT_TRUE (mt && s);
		only_the_main_window ();
		/* room for labels on a 1280-pixel screen: two groups fewer */
		UIConfiguration::instance ().set_show_secondary_clock (false);
		UIConfiguration::instance ().set_show_toolbar_recpunch (false);
		ui->main_window_ref ().resize (1260, 560);
		// The resize and the new layout take effect through the event loop, so wait for the
		// result. A failed assertion here also keeps the test body from running.
		ASSERT_TRUE (run_until ([this] {
			return mt->get_mapped () && mt->get_width () > 300 && mt->label_count () > 1;
		})) << "the mini-timeline is in the transport bar with room for labels";
		s->transport ().request_stop ();
	}

	void TearDown ()
	{
		// Removes just the marks that add_mark() recorded, leaving the session's other locations
		// alone.
		for (SORREL::Location* l : added) {
			s->locations ()->remove (l);
		}
		s->config.set_minitimeline_span (120);
		UIConfiguration::instance ().set_show_secondary_clock (true);
		UIConfiguration::instance ().set_show_toolbar_recpunch (true);
	}

	void add_mark (std::string const& name, double seconds)
	{
		// Start and end are the same sample, since a mark has no length.
		SORREL::samplepos_t const p = seconds * rate;
		added.push_back (new SORREL::Location (*s, p, p, name, SORREL::Location::IsMark));
		s->locations ()->add (added.back ());
	}

	// Waits for the widget as well as the transport: the clicks are aimed by the time shown, and a
	// display still at the old position would put them somewhere else. A failed assertion leaves
	// this helper only, and the calling test goes on.
	void locate_and_follow (double seconds)
	{
		SORREL::samplepos_t const p = seconds * rate;
		s->transport ().request_locate (p);
		ASSERT_TRUE (run_until ([this, p] {
			return s->transport ().transport_sample () == p && mt->shown_position () == p;
		})) << "at "
		    << s->transport ().transport_sample () << ", shown " << mt->shown_position () << ", mapped "
		    << mt->get_mapped () << ", engine " << SORREL::AudioEngine::instance ()->running ();
	}

	// Rebuilds the menu on each call so that the active item reflects the current span; fetch the
	// item again rather than keep it. Returns null if no radio item has that label.
	Gtk::RadioMenuItem* span_item (std::string const& label)
	{
		mt->build_minitl_context_menu ();
		for (Gtk::Widget* w : mt->context_menu ()->get_children ()) {
			Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (w);
			if (i && static_cast<Gtk::Label*> (i->get_child ())->get_text () == label) {
				return i;
			}
		}
		return 0;
	}
};

TEST_F (MiniTimelineTest, TheSpanMenuSetsTheSessionsSpanAndTheLabelStep)
{
	int const n = mt->label_count ();
	EXPECT_EQ (mt->half_span (), 60 * rate);
	// The span divided by the label count is rounded up to whole seconds before it becomes
	// samples: with 7 labels, 120 / 7 is 17.1, so 18 seconds or 864000 samples.
	EXPECT_EQ (mt->label_step (), (int64_t) std::ceil (120.0 / n) * rate) << "labels on whole seconds";

	ASSERT_TRUE (span_item ("2 mins")->get_active ()) << "the menu shows the session's span";
	span_item ("5 mins")->activate ();
	EXPECT_EQ (s->config.get_minitimeline_span (), 300);
	EXPECT_EQ (mt->half_span (), 150 * rate);
	EXPECT_EQ (mt->label_step (), (int64_t) std::ceil (300.0 / n) * rate);
	EXPECT_TRUE (span_item ("5 mins")->get_active ());
}

// With the transport at 10 seconds and a half span of 60, the view reaches to 70 seconds. The
// marks at 12 and 16 lie inside it and the one at 500 is beyond the right edge.
TEST_F (MiniTimelineTest, MarksAreDrawnAndAClickLocates)
{
	locate_and_follow (10);
	add_mark ("verse", 12);
	add_mark ("xrun3", 14);
	add_mark ("Xrun4", 16);
	add_mark ("far", 500);
	auto positions = [this] {
		std::vector<SORREL::samplepos_t> p;
		for (MiniTimeline::JumpZone const& z : mt->jump_zones ()) {
			p.push_back (z.position);
		}
		return p;
	};
	std::vector<SORREL::samplepos_t> const want = { 12 * rate, 16 * rate, 500 * rate };
	ASSERT_TRUE (run_until ([&] { return positions () == want; }))
		<< "a mark named xrun... is left out, Xrun... is not; the far one is an arrow at the right edge";
	screenshot ("mini_timeline");

	MiniTimeline::JumpZone const verse = mt->jump_zones ()[0];
	int const lane_y = mt->marker_height () / 2 + 3;
	int const below_y = mt->get_height () - 4;

	pointer_at (*mt, (verse.left + verse.right) / 2, lane_y, "click 2");
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 12 * rate; }))
		<< "any button on a mark";

	locate_and_follow (10);
	pointer_at (*mt, mt->get_width () * 3 / 4, below_y, "click 2");
	// There is no change to wait for, so events are handled for about 40 ms to let a wrong locate
	// show up.
	for (int i = 0; i < 20; ++i) {
		run_pending ();
		g_usleep (2000);
	}
	EXPECT_EQ (s->transport ().transport_sample (), 10 * rate) << "button 2 below the lane does nothing";

	// Read again after the locate, because the zones are laid out around the current position.
	MiniTimeline::JumpZone const far = mt->jump_zones ()[2];
	pointer_at (*mt, (far.left + far.right) / 2, lane_y, "click 1");
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 500 * rate; }))
		<< "the edge arrow's mark";

	locate_and_follow (10);
	int const x = mt->get_width () * 3 / 4;
	double const px = mt->get_width () / (mt->half_span () * 2.0);
	// Turns the pixel offset from the centre into samples. Three quarters across is a quarter of
	// 120 seconds past the centre, so about 40 seconds; the whole-pixel x makes it slightly less
	// at some widths.
	SORREL::samplepos_t const at = (SORREL::samplepos_t) ((x - mt->get_width () * 0.5) / px + 10 * rate);
	pointer_at (*mt, x, below_y, "click 1");
	EXPECT_TRUE (run_until ([this, at] { return s->transport ().transport_sample () == at; }))
		<< "button 1 below the lane locates to the time under the pointer: "
		<< s->transport ().transport_sample () << " for " << at;
}

TEST_F (MiniTimelineTest, TheWheelJumpsFromTheAudiblePosition)
{
	struct Row {
		double from;
		const char* what;
		double to;
	};
	// In X, buttons 4 and 5 are wheel up and down. Each row releases its modifier keys itself, so
	// they don't carry over into the next one.
	Row const rows[] = {
		{ 0.2, "keydown ctrl click 5 keyup ctrl", 0.0 },        /* fine step back, not before zero */
		{ 10, "keydown ctrl click 4 keyup ctrl", 10.5 },        /* fine: half a second */
		{ 10, "keydown ctrl+alt click 5 keyup ctrl+alt", 9.9 }, /* extra fine: a tenth */
		{ 10, "click 4", 12 },                                  /* a sixtieth of the 120 s span */
	};
	for (Row const& r : rows) {
		locate_and_follow (r.from);
		pointer_at (*mt, mt->get_width () / 2, mt->get_height () / 2, r.what);
		SORREL::samplepos_t const to = (SORREL::samplepos_t) (r.to * rate);
		EXPECT_TRUE (run_until ([this, to] { return s->transport ().transport_sample () == to; }))
			<< r.what << " from " << r.from << ": " << s->transport ().transport_sample ();
	}
}

} // namespace
