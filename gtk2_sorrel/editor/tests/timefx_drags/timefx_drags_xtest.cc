/* The time-stretch and scrub drags with the real pointer (xdotool) in a
 * running program: a stretch drag to twice a region's length, accepted in
 * the dialog, replaces the region by one twice as long as one undo step;
 * cancelled, it leaves the playlist as it was. A scrub drag moves the
 * transport in the drag's direction and its release stops it. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/button.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "editing_dialogs/time_fx_dialog.h"
#include "editor/drags/editor_drag_timefx.h"
#include "editor/editor.h"
#include "editor/ops/timefx.h"
#include "editor/visual_change_queue.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"
#include "transport/audio_clock.h"

using namespace Editing;
using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

class TimeFXDragsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline int64_t const spp = 480;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-timefx-drags-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ASSERT_EQ (1u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 1, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 96000);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 900; }));
		ed->reset_y_origin (0);
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		ed->set_snap_mode (SnapOff);
		settle ();
		ed->get_selection ().clear ();
		playlist ()->clear ();
		run_pending ();
	}

	void settle ()
	{
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	RouteTimeAxisView* lane () const { return ed->rtav_from_route (s->routes ().route_by_name ("Track")); }
	boost::shared_ptr<SORREL::Playlist> playlist () const { return lane ()->track ()->playlist (); }

	boost::shared_ptr<SORREL::Region> add_region (samplepos_t pos, samplepos_t length)
	{
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "tone", 0, length);
		playlist ()->add_region (r, pos);
		EXPECT_TRUE (run_until ([&] { return lane ()->view ()->find_view (r) != 0; }));
		return r;
	}

	Duple at (samplepos_t sample, double down = 0.5) const
	{
		Duple const top = lane ()->canvas_display ()->item_to_window (Duple (0, 0));
		return Duple (ed->sample_to_pixel (sample) - ed->horizontal_position (),
			      top.y + lane ()->current_height () * down);
	}

	void pointer_to (Duple p)
	{
		pointer_at (*ed->track_canvas (), (int) p.x, (int) p.y);
		ASSERT_TRUE (run_until ([&] {
			int x, y;
			ed->track_canvas ()->get_pointer (x, y);
			return x == (int) p.x && y == (int) p.y;
		}));
		run_pending ();
	}

	/* press, move there in steps, leaving the button down */
	void press_and_move (Duple from, Duple to)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		xdo_step ("mousedown 1");
		ASSERT_TRUE (run_until ([] { return ed->drag_active (); })) << "the press started a drag";
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to (
				Duple (from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5)));
		}
	}

	std::string saved () const
	{
		XMLTree t;
		t.set_root (&playlist ()->get_state ());
		return t.write_buffer ();
	}

	/* The dialog runs modally inside the release's handling: it is
	 * answered from a timer, with the pointer on one of its buttons.
	 * percent: what it showed; it is then set to exactly 200 %. With
	 * cancel_in_run, Cancel is clicked too while the stretch runs. */
	struct Answer {
		bool accept;
		bool cancel_in_run = false;
		double percent = 0;
		bool clicked = false;
		bool cancelled = false;
	};
	static bool click_button (Gtk::Widget* b)
	{
		int x, y;
		if (!b || !centre_of (*b, x, y)) {
			return false;
		}
		xdo ({ "mousemove", std::to_string (x), std::to_string (y) });
		xdo ({ "click", "1" });
		return true;
	}
	sigc::connection answer (Answer& a) const
	{
		return Glib::signal_timeout ().connect (
			[&a] {
				TimeFXDialog* d = current_timefx (*ed);
				if (!d || !d->get_mapped ()) {
					return true;
				}
				if (a.percent == 0) {
					a.percent = d->percent_adjustment ().get_value ();
					d->percent_adjustment ().set_value (200.0);
					return true;
				}
				if (!a.clicked) {
					a.clicked = click_button (
						a.accept ? d->get_widget_for_response (Gtk::RESPONSE_ACCEPT)
							 : (Gtk::Widget*) d->abort_button ());
					return !a.clicked || a.cancel_in_run;
				}
				if (d->fx_request.done.load ()) {
					return false;
				}
				a.cancelled = click_button (d->abort_button ());
				return !a.cancelled;
			},
			50);
	}
};

} // namespace

TEST_F (TimeFXDragsTest, AStretchDragThenStretchInTheDialogDoublesTheRegionAsOneUndoStep)
{
	samplepos_t const pos = 4800, len = 48000;
	boost::shared_ptr<SORREL::Region> r = add_region (pos, len);
	ed->set_mouse_mode (MouseTimeFX, true);
	settle ();

	struct Case {
		char const* what;
		bool accept;
	} const cases[] = { { "cancelled", false }, { "accepted", true } };
	for (Case const& c : cases) {
		std::string const before = saved ();
		uint32_t const depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (press_and_move (at (pos + len * 3 / 4), at (pos + len * 2)));
		Answer a { c.accept };
		sigc::connection timer = answer (a);
		xdo_step ("mouseup 1");
		ASSERT_TRUE (run_until ([&] { return a.clicked && !ed->drag_active (); }, 200000)) << c.what;
		timer.disconnect ();
		settle ();
		EXPECT_NEAR (200.0, a.percent, 2.0) << c.what;
		if (!c.accept) {
			EXPECT_EQ (before, saved ()) << c.what;
			EXPECT_EQ (depth, s->undo ().undo_depth ()) << c.what;
			continue;
		}
		ASSERT_EQ (1u, playlist ()->n_regions ());
		boost::shared_ptr<SORREL::Region> now = playlist ()->region_list ().front ();
		EXPECT_NE (r, now);
		EXPECT_EQ (pos, now->position ());
		EXPECT_NEAR ((double) len * 2, (double) now->length (), len * 0.01);
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());

		s->undo ().undo (1);
		run_pending ();
		EXPECT_EQ (before, saved ());
	}
	ed->set_mouse_mode (MouseObject, true);
}

/* Pitch Shift... on a selected region of a 500 Hz tone, an octave up in
 * the dialog: the region is replaced by one as long at 1000 Hz, as one
 * undo step "pitch shift"; cancelled, nothing changes. */
TEST_F (TimeFXDragsTest, PitchShiftRaisesTheRegionsToneAsOneUndoStep)
{
	samplepos_t const pos = 4800, len = 48000;
	write_wav (home + "/sine.wav", (int) len, 1,
		   [] (int i, int) { return 0.5 * std::sin (2 * M_PI * 500.0 * i / 48000.0); });
	auto srcs = s->media ().import_audio_file (home + "/sine.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "sine", 0, len);
	playlist ()->add_region (r, pos);
	ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (r) != 0; }));
	settle ();
	auto crossings = [] (SORREL::AudioRegion const& a) {
		std::vector<SORREL::Sample> buf ((size_t) a.length ());
		a.read_at (buf.data (), a.position (), a.length (), 0);
		int n = 0;
		/* away from the ends, where the stretcher fades in and out */
		for (size_t i = buf.size () / 4 + 1; i < buf.size () * 3 / 4; ++i) {
			n += (buf[i - 1] < 0) != (buf[i] < 0);
		}
		return n;
	};
	int const before_crossings = crossings (dynamic_cast<SORREL::AudioRegion&> (*r));

	for (bool accept : { false, true }) {
		SCOPED_TRACE (accept ? "accepted" : "cancelled");
		std::string const before = saved ();
		uint32_t const depth = s->undo ().undo_depth ();
		ed->get_selection ().set (lane ()->view ()->find_view (r));
		bool clicked = false;
		sigc::connection timer = Glib::signal_timeout ().connect (
			[&] {
				TimeFXDialog* d = current_timefx (*ed);
				if (!d || !d->get_mapped ()) {
					return true;
				}
				d->octave_adjustment ().set_value (1);
				clicked = click_button (accept ? d->get_widget_for_response (Gtk::RESPONSE_ACCEPT)
							       : (Gtk::Widget*) d->abort_button ());
				return !clicked;
			},
			50);
		ActionManager::get_action ("Region", "pitch-shift-region")->activate ();
		timer.disconnect ();
		ASSERT_TRUE (clicked);
		settle ();
		if (!accept) {
			EXPECT_EQ (before, saved ());
			EXPECT_EQ (depth, s->undo ().undo_depth ());
			continue;
		}
		ASSERT_EQ (1u, playlist ()->n_regions ());
		auto now = boost::dynamic_pointer_cast<SORREL::AudioRegion> (playlist ()->region_list ().front ());
		ASSERT_TRUE (now);
		EXPECT_NE (r, now);
		EXPECT_EQ (pos, now->position ());
		EXPECT_NEAR ((double) len, (double) now->length (), len * 0.01);
		EXPECT_NEAR (2.0 * before_crossings, (double) crossings (*now), before_crossings * 0.05);
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ ("pitch shift", s->undo ().next_undo ());
		s->undo ().undo (1);
		run_pending ();
		EXPECT_EQ (before, saved ());
	}
}

/* The audition mode that starts a scrub drag on a press is never the
 * editor's mode (choosing it gives range mode), so the drag is handed to
 * the editor's drag manager with events at the lane's points. */
TEST_F (TimeFXDragsTest, AScrubDragMovesTheTransportTheWayThePointerGoesAndReleaseStopsIt)
{
	add_region (0, 96000);
	struct Case {
		char const* what;
		samplepos_t from, to;
		int direction;
	} const cases[] = { { "right", 24000, 72000, 1 }, { "left", 72000, 24000, -1 } };
	for (Case const& c : cases) {
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_stopped (); })) << c.what;
		drag_in_steps (new ScrubDrag (ed, lane ()->canvas_display ()), at (c.from), at (c.to), 0, false);
		ASSERT_TRUE (ed->drag_active ()) << c.what;
		EXPECT_TRUE (run_until ([&] { return s->transport ().transport_speed () * c.direction > 0; }))
			<< c.what << " " << s->transport ().transport_speed ();
		samplepos_t const p0 = s->transport ().transport_sample ();
		EXPECT_TRUE (run_until ([&] { return (s->transport ().transport_sample () - p0) * c.direction > 0; }))
			<< c.what;
		GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, at (c.to), GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&r);
		EXPECT_FALSE (ed->drag_active ()) << c.what;
		EXPECT_TRUE (run_until ([&] { return s->transport ().transport_stopped (); })) << c.what;
	}
}

/* The dialog's fractions: the pitch interval as a frequency ratio, the
 * percentage as a time ratio, and the percentage and the length clock in
 * step without bouncing back. */
TEST_F (TimeFXDragsTest, TheDialogTurnsItsValuesIntoFractions)
{
	std::vector<std::string> const modes = { "Mushy", "Crisp monophonic instrumental" };
	struct Pitch {
		double octaves, semitones, cents;
		float fraction;
	} const pitches[] = {
		{ 0, 0, 0, 1.0f },
		{ 1, 0, 0, 2.0f },
		{ 0, 12, 0, 2.0f },
		{ 0, -1, 0, std::pow (2.0f, -100.f / 1200.f) },
		{ 0, 0, -499, std::pow (2.0f, -499.f / 1200.f) },
		{ 0, 7, 50, std::pow (2.0f, 750.f / 1200.f) },
	};
	TimeFXDialog pitch (s, modes, 1, true, 48000, 57600, 0);
	EXPECT_EQ (1.0f, pitch.get_time_fraction ());
	EXPECT_EQ (nullptr, pitch.length_clock ());
	for (Pitch const& p : pitches) {
		pitch.octave_adjustment ().set_value (p.octaves);
		pitch.semitone_adjustment ().set_value (p.semitones);
		pitch.cent_adjustment ().set_value (p.cents);
		EXPECT_FLOAT_EQ (p.fraction, pitch.get_pitch_fraction ())
			<< p.octaves << " " << p.semitones << " " << p.cents;
	}
	pitch.octave_adjustment ().set_value (0);
	pitch.semitone_adjustment ().set_value (0);
	pitch.cent_adjustment ().set_value (0);
	EXPECT_EQ (1.0f, pitch.get_pitch_fraction ()) << "no interval is exactly 1";

	TimeFXDialog stretch (s, modes, 1, false, 48000, 48000, 0);
	EXPECT_EQ (1.0f, stretch.get_pitch_fraction ());
	EXPECT_DOUBLE_EQ (100.0, stretch.percent_adjustment ().get_value ());
	EXPECT_EQ ("Crisp monophonic instrumental", stretch.contents ());
	ASSERT_TRUE (stretch.length_clock ());
	stretch.percent_adjustment ().set_value (50.0);
	EXPECT_EQ (24000, stretch.length_clock ()->current_time ());
	EXPECT_DOUBLE_EQ (50.0, stretch.percent_adjustment ().get_value ());
	EXPECT_FLOAT_EQ (0.5f, stretch.get_time_fraction ());
}

/* Cancel in the progress part of the dialog stops the run: the playlist,
 * the session's sources and the undo history stay as they were. */
TEST_F (TimeFXDragsTest, CancelWhileTheStretchRunsLeavesTheSessionAsItWas)
{
	/* long enough that the run is still going when Cancel is clicked */
	samplepos_t const len = 48000 * 60;
	write_wav (home + "/long.wav", (int) len);
	auto srcs = s->media ().import_audio_file (home + "/long.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "long", 0, len);
	playlist ()->add_region (r, 0);
	ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (r) != 0; }));
	ed->reset_zoom (len / 200);
	ed->set_mouse_mode (MouseTimeFX, true);
	settle ();

	std::string const before = saved ();
	uint32_t const depth = s->undo ().undo_depth ();
	size_t const sources = s->media ().sources ().size ();
	ASSERT_NO_FATAL_FAILURE (press_and_move (at (len * 3 / 4), at (len * 2)));
	Answer a { true };
	a.cancel_in_run = true;
	sigc::connection timer = answer (a);
	xdo_step ("mouseup 1");
	ASSERT_TRUE (run_until ([&] { return a.clicked && !ed->drag_active (); }, 200000));
	timer.disconnect ();
	settle ();
	ASSERT_TRUE (a.cancelled) << "the run ended before Cancel was clicked";
	EXPECT_EQ (-1, current_timefx (*ed)->run_status);
	EXPECT_EQ (before, saved ());
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (sources, s->media ().sources ().size ());
	ed->set_mouse_mode (MouseObject, true);
}

/* A stretch drag released left of the region's start stretches nothing:
 * no dialog, the playlist as it was. */
TEST_F (TimeFXDragsTest, AStretchDragEndingBeforeTheRegionsStartDoesNothing)
{
	samplepos_t const pos = 48000, len = 48000;
	add_region (pos, len);
	ed->set_mouse_mode (MouseTimeFX, true);
	settle ();
	std::string const before = saved ();
	TimeFXDialog* const earlier = current_timefx (*ed);
	ASSERT_NO_FATAL_FAILURE (press_and_move (at (pos + len / 2), at (pos / 2)));
	xdo_step ("mouseup 1");
	ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
	settle ();
	EXPECT_EQ (earlier, current_timefx (*ed));
	EXPECT_EQ (before, saved ());
	ed->set_mouse_mode (MouseObject, true);
}
