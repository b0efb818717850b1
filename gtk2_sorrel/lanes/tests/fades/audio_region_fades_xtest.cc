/* The fades of audio region views in the running program: the handles
 * placed for a fade's length, the crossfade drawn from the region's
 * lists, the handles the pointer shows by mouse mode and lock, and a fade
 * handle dragged with pointer events: the preview while it moves, the
 * region's new fade on release, and its undo. */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "guikit/action_manager.h"
#include "peakdraw/wave_view.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/rectangle.h"
#include "tableau/xfade_curve.h"

#include "editor/drags/editor_drag_fade.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "lanes/tape_region_view.h"
#include "tests/pointer_event.h"
#include "tests/track_editor_fixture.h"
#include "tests/wav_file.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using namespace SorrelCanvas;

namespace {

class FadesTest : public TrackEditorFixture
{
protected:
	static void SetUpTestSuite () { start_suite ("/tmp/mz-fades-XXXXXX", "Fades"); }

	void SetUp () override
	{
		show_editor (Editing::MouseObject);
		if (HasFatalFailure ()) {
			return;
		}
		s->config.set_show_region_fades (true);
		run_pending ();
	}

	void zoom (int64_t spp)
	{
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		ed->reset_y_origin (0);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
	}

	AudioTimeAxisView* lane () const { return dynamic_cast<AudioTimeAxisView*> (ed->rtav_from_route (track)); }

	/* a region of the tone placed on the lane, and its view */
	AudioRegionView* add_region (samplepos_t at, samplecnt_t len, boost::shared_ptr<SORREL::AudioRegion>& r)
	{
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		r = SORREL::AudioRegion::create (*s, SORREL::Region::SourceList (srcs.begin (), srcs.end ()), "faded",
						 0, len);
		track->playlist ()->add_region (r, at);
		AudioRegionView* rv = 0;
		EXPECT_TRUE (run_until ([&] {
			AudioTimeAxisView* l = lane ();
			return l && l->audio_view () &&
			       (rv = dynamic_cast<AudioRegionView*> (l->audio_view ()->find_view (r)));
		}));
		return rv;
	}

	Duple at (samplepos_t sample, double down = 5) const
	{
		double const y =
			ed->get_trackview_group ()->item_to_window (Duple (0, lane ()->y_position () + down)).y;
		return Duple (ed->sample_to_pixel (sample) - ed->horizontal_position (), y);
	}

	/* press, move there in steps, then release or (release false) abort */
	void drag (Drag* d, Duple from, Duple to, std::function<void ()> const& midway, bool release = true)
	{
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, from, 0);
		ed->drags ()->set (d, &p);
		for (int i = 1; i <= 4; ++i) {
			Duple const m (from.x + (to.x - from.x) * i / 4, from.y);
			GdkEvent e = pointer_event (GDK_MOTION_NOTIFY, m, GDK_BUTTON1_MASK);
			ed->drags ()->motion_handler (&e, false);
			run_pending ();
		}
		midway ();
		if (release) {
			GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, to, GDK_BUTTON1_MASK);
			ed->drags ()->end_grab (&r);
		} else {
			ed->drags ()->abort ();
		}
		run_pending ();
	}
};

} // namespace

/* Where the handles sit for a fade's length, at 100 samples a pixel on a
 * region of 10000 samples: a fade shorter than 64 samples is drawn as 64,
 * and a crossfade narrower than 5 pixels is not drawn. */
TEST_F (FadesTest, HandlesAndCrossfadesSitAtTheFadesEnds)
{
	zoom (100);
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* rv = add_region (0, 10000, r);
	ASSERT_TRUE (rv && rv->get_fade_in_handle () && rv->get_fade_out_trim_handle ());
	struct Case {
		samplecnt_t fade;
		double in_x0, out_x0, out_trim_x0;
		bool drawn;
	} const cases[] = {
		{ 1000, 10, 80, 91, true },
		/* the fade-out's width is rounded to the nearest pixel, the
		 * fade-in's floored */
		{ 64, 0, 89, 91, false },
		{ 10, 0, 89, 91, false },
		{ 2500, 25, 65, 91, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.fade);
		rv->reset_fade_in_shape_width (r, c.fade, false);
		rv->reset_fade_out_shape_width (r, c.fade, false);
		EXPECT_EQ (c.in_x0, rv->get_fade_in_handle ()->get ().x0);
		EXPECT_EQ (c.in_x0 + 10, rv->get_fade_in_handle ()->get ().x1);
		EXPECT_EQ (0, rv->get_fade_in_trim_handle ()->get ().x0);
		EXPECT_EQ (c.out_x0, rv->get_fade_out_handle ()->get ().x0);
		EXPECT_EQ (c.out_trim_x0, rv->get_fade_out_trim_handle ()->get ().x0);
		EXPECT_EQ (c.out_trim_x0 + 10, rv->get_fade_out_trim_handle ()->get ().x1);
		EXPECT_EQ (c.drawn, rv->start_xfade_shown ());
		EXPECT_EQ (c.drawn, rv->end_xfade_shown ());
	}

	/* the curves follow the region's lists: the fade-in rises from the
	 * bottom to the top of the fade's rectangle, its inverse falls */
	r->set_fade_in (SORREL::FadeConstantPower, 2000);
	run_pending ();
	XFadeCurve* curve = rv->get_start_xfade_curve ();
	ASSERT_TRUE (curve && rv->get_start_xfade_rect ());
	EXPECT_TRUE (curve->visible ());
	Rect const area = rv->get_start_xfade_rect ()->get ();
	EXPECT_EQ (Rect (0, 0, 20, area.y1), area);
	ASSERT_EQ (r->fade_in ()->size (), curve->in_curve ().size ());
	EXPECT_DOUBLE_EQ (area.y1, curve->in_curve ().front ().y) << "silence at the bottom";
	EXPECT_DOUBLE_EQ (1.0, curve->in_curve ().back ().y) << "full gain at the top";
	EXPECT_DOUBLE_EQ (20.0, curve->in_curve ().back ().x);
	EXPECT_NEAR (0.0, curve->out_curve ().front ().y, 1e-9) << "the inverse starts at full gain";
	EXPECT_NEAR (area.y1, curve->out_curve ().back ().y, 1e-9);

	/* an inactive fade fills its rectangle */
	EXPECT_FALSE (rv->get_start_xfade_rect ()->filled ());
	r->set_fade_in_active (false);
	EXPECT_TRUE (rv->get_start_xfade_rect ()->filled ());
	r->set_fade_in_active (true);
	EXPECT_FALSE (rv->get_start_xfade_rect ()->filled ());

	/* fades switched off in the session: no crossfade however wide */
	s->config.set_show_region_fades (false);
	rv->reset_fade_in_shape ();
	EXPECT_FALSE (rv->start_xfade_shown ());
	s->config.set_show_region_fades (true);
}

/* Switching the session's fade display off hides the crossfades of the
 * views already drawn, and on again shows them, with no redraw of their
 * regions. */
TEST_F (FadesTest, SwitchingTheFadeDisplayHidesAndShowsTheDrawnFades)
{
	zoom (100);
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* rv = add_region (0, 10000, r);
	ASSERT_TRUE (rv);
	r->set_fade_in (SORREL::FadeConstantPower, 2000);
	run_pending ();
	XFadeCurve* curve = rv->get_start_xfade_curve ();
	ASSERT_TRUE (curve && rv->get_start_xfade_rect ());
	ASSERT_TRUE (curve->visible ());
	s->config.set_show_region_fades (false);
	EXPECT_TRUE (run_until ([&] { return !curve->visible (); }));
	EXPECT_FALSE (rv->get_start_xfade_rect ()->visible ());
	s->config.set_show_region_fades (true);
	EXPECT_TRUE (run_until ([&] { return curve->visible (); }));
	EXPECT_TRUE (rv->get_start_xfade_rect ()->visible ());
}

/* Entering a region shows its fade handles in object mode only; the trim
 * handles need a fade longer than the shortest, or room in the source to
 * trim into, and no lock. */
TEST_F (FadesTest, EnteringShowsTheHandlesTheModeAndLockAllow)
{
	zoom (100);
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* rv = add_region (10000, 20000, r);
	ASSERT_TRUE (rv && rv->get_fade_in_handle ());
	struct Case {
		const char* what;
		Editing::MouseMode mode;
		bool locked;
		samplecnt_t fade_in;
		bool handles, in_trim, out_trim;
	} const cases[] = {
		/* the region starts at the source's start: no room before it,
		 * plenty after it */
		{ "object, shortest fades", Editing::MouseObject, false, 64, true, false, true },
		{ "object, a longer fade-in", Editing::MouseObject, false, 65, true, true, true },
		{ "object, locked", Editing::MouseObject, true, 2000, true, false, false },
		{ "range", Editing::MouseRange, false, 2000, false, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_mouse_mode (c.mode, true);
		r->set_locked (c.locked);
		r->set_fade_in_length (c.fade_in);
		run_pending ();
		rv->entered ();
		EXPECT_EQ (c.handles, rv->get_fade_in_handle ()->visible ());
		EXPECT_EQ (c.handles, rv->get_fade_out_handle ()->visible ());
		EXPECT_EQ (c.in_trim, rv->get_fade_in_trim_handle ()->visible ());
		EXPECT_EQ (c.out_trim, rv->get_fade_out_trim_handle ()->visible ());
		EXPECT_EQ (r, ed->current_trimmable ()) << "in any mode";
		EXPECT_EQ (r, ed->current_movable ());
		rv->exited ();
		EXPECT_FALSE (rv->get_fade_in_handle ()->visible ());
		EXPECT_FALSE (rv->get_fade_out_trim_handle ()->visible ());
		EXPECT_FALSE (ed->current_trimmable ());
		EXPECT_FALSE (ed->current_movable ());
	}
	r->set_locked (false);
	ed->set_mouse_mode (Editing::MouseObject, true);

	/* what the editor was given trims and moves the region itself */
	rv->entered ();
	ed->current_trimmable ()->trim_front (10500);
	EXPECT_EQ (10500, r->position ());
	EXPECT_EQ (30000, r->last_sample () + 1) << "the end stays";
	ed->current_movable ()->set_position (12000);
	EXPECT_EQ (12000, r->position ());
	rv->exited ();
}

/* The fade lengths a drag gives for pointer positions: never shorter than
 * 64 samples, and one sample short of the other fade. */
TEST (FadeDragLengths, StayBetweenTheShortestAndTheOtherFade)
{
	struct Case {
		double pos;
		samplecnt_t in, out;
	} const cases[] = {
		/* a region at 1000, 10000 long (its last sample 10999), with
		 * the other fade 2000 long */
		{ 0, 64, 7999 },      { 1063, 64, 7999 },   { 1064, 64, 7999 },   { 1065, 65, 7999 },
		{ 3001, 2001, 7998 }, { 5000, 4000, 5999 }, { 9000, 8000, 1999 }, { 9001, 7999, 1998 },
		{ 10935, 7999, 64 },  { 10936, 7999, 64 },  { 20000, 7999, 64 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.pos);
		EXPECT_EQ (c.in, FadeInDrag::length_at (c.pos, 1000, 10000, 2000));
		EXPECT_EQ (c.out, FadeOutDrag::length_at (c.pos, 1000, 10000, 2000));
	}
}

/* Dragging the fade-in handle previews the fade while the pointer moves,
 * leaving the region alone; the release gives the region the fade, as one
 * step of undo; an abort leaves everything as it was. */
TEST_F (FadesTest, DraggingAFadeHandleSetsTheFadeAndUndoes)
{
	zoom (48);
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* rv = add_region (4800, 36000, r);
	ASSERT_TRUE (rv && rv->get_fade_in_handle ());
	r->set_fade_in_active (false);
	ASSERT_EQ (SORREL::AudioRegion::min_fade_length, r->fade_in_length ());

	/* the fade's preview: the region keeps its fade until the release */
	drag (
		new FadeInDrag (ed, rv->get_fade_in_handle (), rv, { rv }), at (4800 + 64), at (4800 + 12000),
		[&] {
			EXPECT_TRUE (rv->fade_in_dragging ());
			EXPECT_EQ (SORREL::AudioRegion::min_fade_length, r->fade_in_length ());
			EXPECT_NEAR (12000 / 48, rv->get_fade_in_handle ()->get ().x0, 1.0);
			EXPECT_TRUE (rv->start_xfade_shown ());
		},
		false);
	EXPECT_EQ (SORREL::AudioRegion::min_fade_length, r->fade_in_length ()) << "aborted";
	EXPECT_FALSE (rv->start_xfade_shown ()) << "the shortest fade is not drawn";
	EXPECT_FALSE (rv->fade_in_dragging ());

	drag (new FadeInDrag (ed, rv->get_fade_in_handle (), rv, { rv }), at (4800 + 64), at (4800 + 12000), [] {});
	EXPECT_NEAR (12000, r->fade_in_length (), 48);
	EXPECT_TRUE (r->fade_in_active ()) << "a dragged fade is switched on";
	EXPECT_TRUE (rv->start_xfade_shown ());
	EXPECT_NEAR (12000 / 48, rv->get_start_xfade_rect ()->get ().x1, 1.0);
	EXPECT_EQ ("change fade in length", s->undo ().next_undo ());

	drag (new FadeOutDrag (ed, rv->get_fade_out_handle (), rv, { rv }), at (4800 + 36000 - 64),
	      at (4800 + 36000 - 6000), [] {});
	EXPECT_NEAR (6000, r->fade_out_length (), 48);
	EXPECT_TRUE (rv->end_xfade_shown ());
	EXPECT_EQ ("change fade out length", s->undo ().next_undo ());
	rv->entered ();
	screenshot ("fades-dragged");

	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ (SORREL::AudioRegion::min_fade_length, r->fade_out_length ());
	EXPECT_FALSE (rv->end_xfade_shown ());
	ActionManager::get_action ("Editor", "undo")->activate ();
	run_pending ();
	EXPECT_EQ (SORREL::AudioRegion::min_fade_length, r->fade_in_length ());
	EXPECT_FALSE (rv->start_xfade_shown ()) << "the view follows the undo";
	ActionManager::get_action ("Editor", "redo")->activate ();
	run_pending ();
	EXPECT_NEAR (12000, r->fade_in_length (), 48);
	EXPECT_TRUE (rv->start_xfade_shown ());
}

/* A press on either fade handle goes through the editor's press dispatch
 * and starts that handle's drag; the release sets the fade. */
TEST_F (FadesTest, APressOnAFadeHandleStartsItsDrag)
{
	zoom (48);
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* rv = add_region (4800, 36000, r);
	ASSERT_TRUE (rv && rv->get_fade_in_handle () && rv->get_fade_out_handle ());
	struct Case {
		bool in;
		samplepos_t from;
		samplepos_t to;
		samplecnt_t length;
	} const cases[] = {
		{ true, 4800 + 64, 4800 + 9600, 9600 },
		{ false, 4800 + 36000 - 64, 4800 + 36000 - 4800, 4800 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.in ? "fade in" : "fade out");
		rv->entered ();
		Rectangle* h = c.in ? rv->get_fade_in_handle () : rv->get_fade_out_handle ();
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, at (c.from), 0);
		h->Event (&p);
		ASSERT_TRUE (ed->drag_active ()) << "the press started a drag";
		for (int i = 1; i <= 4; ++i) {
			GdkEvent m = pointer_event (GDK_MOTION_NOTIFY, at (c.from + (c.to - c.from) * i / 4),
						    GDK_BUTTON1_MASK);
			ed->drags ()->motion_handler (&m, false);
			run_pending ();
		}
		GdkEvent e = pointer_event (GDK_BUTTON_RELEASE, at (c.to), GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&e);
		run_pending ();
		EXPECT_FALSE (ed->drag_active ());
		EXPECT_NEAR (c.length, c.in ? r->fade_in_length () : r->fade_out_length (), 48);
		EXPECT_EQ (c.in ? "change fade in length" : "change fade out length", s->undo ().next_undo ());
	}
}

/* A tape-mode view builds its waveforms at once, without the hatched
 * rectangle's wait for peaks, and always carries its name: a region at
 * the session start gets one more visibility bit. */
TEST_F (FadesTest, ATapeViewShowsItsWaveformsAtOnce)
{
	EXPECT_EQ (0xB7, (int) TapeAudioRegionView::visibility_for (0));
	EXPECT_EQ (0xA7, (int) TapeAudioRegionView::visibility_for (1));
	EXPECT_EQ (0xA7, (int) TapeAudioRegionView::visibility_for (48000));

	zoom (100);
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* plain = add_region (4800, 20000, r);
	ASSERT_TRUE (plain);
	std::unique_ptr<TapeAudioRegionView> tape (
		new TapeAudioRegionView (lane ()->audio_view ()->canvas_item (), *lane (), r, 100, 0x3a5a7aff));
	tape->init (true);
	EXPECT_EQ (1u, tape->wave_views ().size ()) << "made at once";
	EXPECT_FALSE (tape->pending_peak_rectangle ()->visible ());
	ASSERT_TRUE (tape->get_fade_in_handle ()) << "the fades of a plain view";
	tape->update (0);
	EXPECT_EQ (1u, tape->wave_views ().size ());
}

/* A feature line per transient of the region, at its pixel; hidden at
 * the region's last sample and outside it; moved and removed through the
 * line's pixel. */
TEST_F (FadesTest, FeatureLinesFollowTheRegionsTransients)
{
	zoom (100);
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* rv = add_region (10000, 10000, r);
	ASSERT_TRUE (rv);
	auto xs = [&] {
		std::vector<float> v;
		for (auto const& f : rv->get_feature_lines ()) {
			v.push_back (f.second->visible () ? AudioRegionView::feature_line_position (f.second) : -1.f);
		}
		return v;
	};
	/* the last sample's line is hidden, the one before shows */
	r->set_transients ({ 11000, 12000, 13000, 19998, 19999 });
	run_pending ();
	EXPECT_EQ ((std::vector<float> { 10, 20, 30, 100, -1 }), xs ());
	r->set_transients ({ 11000, 12500, 15000 });
	run_pending ();
	EXPECT_EQ ((std::vector<float> { 10, 25, 50 }), xs ()) << "two lines fewer";

	rv->update_transient (25, 40);
	EXPECT_EQ ((std::vector<SORREL::samplepos_t> { 11000, 12500, 15000 }), r->transients ())
		<< "no line at the pixel the drag ended on";
	/* the drag moves the line and its position first */
	Line* moved = std::next (rv->get_feature_lines ().begin ())->second;
	*static_cast<float*> (moved->get_data ("position")) = 40;
	rv->update_transient (25, 40);
	run_pending ();
	EXPECT_EQ ((std::vector<SORREL::samplepos_t> { 11000, 14000, 15000 }), r->transients ());
	rv->remove_transient (33);
	EXPECT_EQ (3u, r->transients ().size ()) << "no line there";
	rv->remove_transient (40);
	run_pending ();
	EXPECT_EQ ((std::vector<SORREL::samplepos_t> { 11000, 15000 }), r->transients ());
	EXPECT_EQ ((std::vector<float> { 10, 50 }), xs ());

	/* a trim leaves a transient outside the region: its line hides */
	r->trim_end (14999);
	run_pending ();
	EXPECT_EQ ((std::vector<float> { 10, -1 }), xs ());
}
