/* Presses, drags and keys on the editor's canvas with the real pointer and
 * keyboard (xdotool), in a running program with a session: automation and
 * gain lines dragged in every mode that drags them, and a click on a line
 * of a scrolled editor; the fade-in handle of a region at the start of the
 * timeline, under the playhead; Delete released over tempo and meter
 * markers; a music-locked MIDI region dragged, and such a drag ended with
 * Escape; a position-locked region that a drag leaves where it is; a time
 * selection turned into a region and dragged at once. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "guikit/action_manager.h"
#include "kiln/undo.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/marker_display.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/marker.h"
#include "lanes/region_gain_line.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

class CanvasEventsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline int64_t const spp = 480;
	static inline boost::shared_ptr<SORREL::AudioTrack> track;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-canvas-events-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		auto tl = ui->session ()->routes ().new_audio_track (1, 2, nullptr, 1, "Lines");
		ASSERT_EQ (1u, tl.size ());
		track = tl.front ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 4 * 48000);
	}

	static void TearDownTestSuite ()
	{
		track.reset ();
		remove_home ();
	}

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 900; }));
		UIConfiguration::instance ().set_new_automation_points_on_lane (false);
		ed->set_mouse_mode (MouseObject, true);
		ed->set_snap_mode (SnapOff);
		/* lanes of the normal height, as a test that makes them taller may
		 * have left them */
		if (AudioTimeAxisView* l = lane ()) {
			l->set_height (TimeAxisView::preset_height (HeightNormal));
			if (l->gain_track ()) {
				l->gain_track ()->set_height (TimeAxisView::preset_height (HeightNormal));
			}
		}
		scroll_to (0, 0);
		track->playlist ()->clear ();
		ed->get_selection ().clear ();
		run_pending ();
	}

	void settle ()
	{
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	void scroll_to (samplepos_t left, double top)
	{
		ed->reset_zoom (spp);
		ed->reset_x_origin (left);
		ed->reset_y_origin (top);
		settle ();
	}

	AudioTimeAxisView* lane () const { return dynamic_cast<AudioTimeAxisView*> (ed->rtav_from_route (track)); }

	/* the track's fader lane, shown through its lane's automation menu */
	AutomationTimeAxisView* fader_lane ()
	{
		AudioTimeAxisView* l = lane ();
		EXPECT_TRUE (l && l->gain_track ());
		if (!l || !l->gain_track ()) {
			return 0;
		}
		AutomationTimeAxisView* atv = l->gain_track ().get ();
		if (atv->hidden ()) {
			l->build_automation_action_menu (false);
			for (Gtk::MenuItem& i : l->automation_action_menu ()->items ()) {
				if (i.get_label () == "Fader") {
					dynamic_cast<Gtk::CheckMenuItem&> (i).set_active (true);
				}
			}
			EXPECT_TRUE (
				run_until ([atv] { return !atv->hidden () && atv->canvas_display ()->visible (); }));
		}
		settle ();
		return atv;
	}

	boost::shared_ptr<SORREL::AudioRegion> add_region (samplepos_t at, samplepos_t length)
	{
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		boost::shared_ptr<SORREL::AudioRegion> r = SORREL::AudioRegion::create (
			*s, SORREL::Region::SourceList (srcs.begin (), srcs.end ()), "tone", 0, length);
		track->playlist ()->add_region (r, at);
		EXPECT_TRUE (run_until ([&] { return view_of (r) != 0; }));
		settle ();
		return r;
	}

	AudioRegionView* view_of (boost::shared_ptr<SORREL::Region> r) const
	{
		AudioTimeAxisView* l = lane ();
		return l && l->audio_view () ? dynamic_cast<AudioRegionView*> (l->audio_view ()->find_view (r)) : 0;
	}

	/* the canvas window's point of an item point */
	static Duple window_of (SorrelCanvas::Item const& i, Duple p) { return i.item_to_window (p); }

	/* a line's window point at a time (relative to the line) and its
	 * height there, straight between the points on either side */
	Duple on_line (AutomationLine& line, samplepos_t when) const
	{
		double const x = ed->sample_to_pixel_unrounded (when);
		uint32_t before = 0, after = 0;
		EXPECT_TRUE (line.control_points_adjacent ((double) when, before, after));
		ControlPoint const* b = line.nth (before);
		ControlPoint const* a = line.nth (after);
		double const t = (a->get_x () - x) / (a->get_x () - b->get_x ());
		return window_of (line.canvas_group (), Duple (x, (1 - t) * a->get_y () + t * b->get_y ()));
	}

	void pointer_to (Duple p)
	{
		/* the lane headers may settle a pixel wider or narrower while the
		 * pointer travels: aim again from where the canvas is now */
		int tries = 0;
		ASSERT_TRUE (run_until ([&] {
			int x, y;
			ed->track_canvas ()->get_pointer (x, y);
			if (x == (int) std::lrint (p.x) && y == (int) std::lrint (p.y)) {
				return true;
			}
			if (tries++ % 50 == 0) {
				pointer_at (*ed->track_canvas (), (int) std::lrint (p.x), (int) std::lrint (p.y));
			}
			return false;
		}));
		run_pending ();
	}

	/* press, move there in steps, and with release the release; keys
	 * are held around it all */
	void mouse_drag (Duple from, Duple to, std::string const& keys = "", bool release = true)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		if (!keys.empty ()) {
			xdo_step ("keydown " + keys);
		}
		xdo_step ("mousedown 1");
		bool const started = run_until ([] { return ed->drag_active (); });
		EXPECT_TRUE (started) << "the press started a drag";
		for (int i = 1; started && i <= 5; ++i) {
			pointer_to (Duple (from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5));
		}
		if (!release && started) {
			return;
		}
		/* released even after a failure, so that no later test starts pressed */
		xdo_step ("mouseup 1");
		if (!keys.empty ()) {
			xdo_step ("keyup " + keys);
		}
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
		settle ();
	}

	void click_at (Duple p)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (p));
		xdo_step ("click 1");
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
		settle ();
	}

	/* a tempo or meter mark added past the start, and its marker once shown */
	SorrelMarker* add_metric_marker (bool tempo)
	{
		SORREL::TempoMap& map = s->tempo_map ();
		if (tempo) {
			map.add_tempo (8.0, 90.0, 4.0);
		} else {
			map.add_meter (3, 3.0, 4.0);
		}
		SorrelMarker* m = 0;
		EXPECT_TRUE (run_until ([&] {
			m = 0;
			for (SorrelMarker* i : ed->markers ().metric_markers ()) {
				bool const is_tempo = dynamic_cast<TempoMarker*> (i) != 0;
				if (is_tempo == tempo && i->position () > 0) {
					m = i;
				}
			}
			return m != 0;
		}));
		return m;
	}

	/* the middle of a marker's mark, in the canvas window */
	static Duple mark_middle (SorrelMarker const& m)
	{
		SorrelCanvas::Polygon const& mark = m.polygon ();
		SorrelCanvas::Rect const box = mark.item_to_window (mark.bounding_box ());
		return Duple ((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
	}

	static std::vector<std::pair<double, double>> points_of (SORREL::AutomationList const& l)
	{
		std::vector<std::pair<double, double>> v;
		for (Tessera::ControlEvent const* e : l.events ()) {
			v.push_back ({ e->when, e->value });
		}
		return v;
	}
};

} // namespace

/* The segment between two points moves up with the pointer, whichever mode
 * drags lines, for a lane's line and a region's gain line alike; nothing is
 * added on the way, and it is one undo step. */
TEST_F (CanvasEventsTest, ALineFollowsThePointerInEveryModeThatDragsIt)
{
	AutomationTimeAxisView* atv = fader_lane ();
	ASSERT_TRUE (atv && atv->line ());
	boost::shared_ptr<SORREL::AutomationList> fader = track->gain_control ()->alist ();
	boost::shared_ptr<SORREL::AudioRegion> r = add_region (48000, 3 * 48000);
	AudioRegionView* rv = view_of (r);
	ASSERT_TRUE (rv && rv->get_gain_line ());

	struct {
		MouseMode mode;
		bool gain;
		char const* what;
	} const cases[] = {
		{ MouseObject, false, "object mode, a lane's line" },
		{ MouseDraw, false, "draw mode, a lane's line" },
		{ MouseContent, false, "content mode, a lane's line" },
		{ MouseDraw, true, "draw mode, a gain line" },
		{ MouseContent, true, "content mode, a gain line" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_mouse_mode (c.mode, true);
		boost::shared_ptr<SORREL::AutomationList> list = c.gain ? r->envelope () : fader;
		AutomationLine& line = c.gain ? (AutomationLine&) *rv->get_gain_line () : *atv->line ();
		list->clear ();
		/* the gain line's times are the region's */
		samplepos_t const base = c.gain ? 0 : 48000;
		list->add (base, 0.5, false, false);
		list->add (base + 96000, 0.5, false, false);
		ASSERT_TRUE (run_until ([&] { return line.npoints () == 2 && !line.update_pending (); }));
		settle ();
		ASSERT_TRUE (line.line_item ().visible ());
		std::string const undo_before = s->undo ().next_undo ();

		Duple const from = on_line (line, base + 48000);
		ASSERT_NO_FATAL_FAILURE (mouse_drag (from, Duple (from.x, from.y - 20)));
		std::vector<std::pair<double, double>> const v = points_of (*list);
		ASSERT_EQ (2u, v.size ()) << "the drag added no point";
		EXPECT_GT (v[0].second, 0.5) << "the line went up";
		EXPECT_NEAR (v[0].second, v[1].second, 1e-6) << "both ends alike";
		EXPECT_EQ ((double) base, v[0].first) << "in place in time";
		EXPECT_EQ ("automation range move", s->undo ().next_undo ());
		s->undo ().undo (1);
		EXPECT_EQ (undo_before, s->undo ().next_undo ());
	}
	ed->set_mouse_mode (MouseObject, true);
}

/* With the editor scrolled both ways, a click on a lane's line adds a
 * point at the clicked time on the line as it is drawn there, and a press
 * selects the points around the click. */
TEST_F (CanvasEventsTest, AClickOnALineOfAScrolledEditorAddsThePointWhereItWasClicked)
{
	AutomationTimeAxisView* atv = fader_lane ();
	ASSERT_TRUE (atv && atv->line ());
	AutomationLine& line = *atv->line ();
	/* a lane tall enough that the editor can scroll down */
	atv->set_height (600);
	settle ();
	boost::shared_ptr<SORREL::AutomationList> list = track->gain_control ()->alist ();
	list->clear ();
	list->add (48000, 0.1, false, false);
	list->add (240000, 0.9, false, false);
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 2 && !line.update_pending (); }));

	/* the lane's line still in view, 100 pixels scrolled off each way */
	scroll_to (100 * spp, 100);
	ASSERT_EQ (100, ed->vertical_adjustment ().get_value ()) << "the editor scrolled down";
	ASSERT_DOUBLE_EQ (100, ed->horizontal_position ());

	samplepos_t const when = 144000;
	double const y = line.canvas_group ().window_to_item (on_line (line, when)).y;
	ASSERT_NO_FATAL_FAILURE (click_at (on_line (line, when)));
	std::vector<std::pair<double, double>> const v = points_of (*list);
	ASSERT_EQ (3u, v.size ()) << "the click added one point";
	EXPECT_NEAR ((double) when, v[1].first, spp) << "at the clicked time";
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3 && !line.update_pending (); }));
	EXPECT_NEAR (y, line.nth (1)->get_y (), 1.5) << "on the line as it was drawn there";
	EXPECT_EQ ("add automation event", s->undo ().next_undo ());
	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 2 && !line.update_pending (); }));

	/* a press and release selects the two points around it */
	ed->get_selection ().clear ();
	ASSERT_NO_FATAL_FAILURE (pointer_to (on_line (line, when)));
	xdo_step ("mousedown 1");
	run_pending ();
	EXPECT_EQ (2u, ed->get_selection ().points.size ()) << "the points around the press";
	xdo_step ("mouseup 1");
	settle ();
	if (points_of (*list).size () == 3) {
		s->undo ().undo (1);
	}
}

/* A region at the start of the timeline has its fade-in handle where the
 * playhead stands at zero: the handle still takes the pointer and drags
 * the fade. */
TEST_F (CanvasEventsTest, TheFadeInHandleOfARegionAtZeroTakesThePointer)
{
	s->transport ().request_locate (0, SORREL::MustStop, SORREL::TRS_UI);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor ()->current_sample () == 0; }));
	boost::shared_ptr<SORREL::AudioRegion> r = add_region (0, 2 * 48000);
	AudioRegionView* rv = view_of (r);
	ASSERT_TRUE (rv && rv->get_fade_in_handle ());
	samplepos_t const before = r->fade_in_length ();

	/* into the region, then onto its handle, which shows on entering */
	SorrelCanvas::Rectangle* handle = rv->get_fade_in_handle ();
	ASSERT_NO_FATAL_FAILURE (pointer_to (window_of (*rv->get_canvas_group (), Duple (100, 30))));
	ASSERT_TRUE (run_until ([&] { return handle->visible (); }));
	Duple const centre = window_of (*handle, Duple ((handle->get ().x0 + handle->get ().x1) / 2, 5));
	ASSERT_NO_FATAL_FAILURE (mouse_drag (centre, Duple (centre.x + 50, centre.y)));
	EXPECT_EQ ("change fade in length", s->undo ().next_undo ());
	EXPECT_GT (r->fade_in_length (), before + 40 * spp) << "the fade followed the pointer";
	EXPECT_LT (r->fade_in_length (), before + 60 * spp);
	s->undo ().undo (1);
}

/* Releasing Delete over a tempo or a meter marker removes it as one undo
 * step; pressing it does not. */
TEST_F (CanvasEventsTest, ReleasingDeleteOverATempoOrMeterMarkerRemovesIt)
{
	SORREL::TempoMap& map = s->tempo_map ();
	struct {
		bool tempo;
		char const* undo;
	} const cases[] = {
		{ true, "remove tempo mark" }, { false, "remove tempo mark" }, /* one name for both kinds */
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.tempo ? "tempo" : "meter");
		size_t const n = c.tempo ? map.n_tempos () : map.n_meters ();
		auto count = [&] { return c.tempo ? map.n_tempos () : map.n_meters (); };
		SorrelMarker* m = add_metric_marker (c.tempo);
		ASSERT_EQ (n + 1, count ());
		ASSERT_TRUE (m);
		/* the canvas has the keys once a press gave it the focus */
		ed->track_canvas ()->grab_focus ();
		/* on the mark itself: the label of the marker before reaches it */
		ASSERT_NO_FATAL_FAILURE (pointer_to (mark_middle (*m)));
		xdo_step ("keydown Delete");
		run_pending ();
		EXPECT_EQ (n + 1, count ()) << "a press removes nothing";
		xdo_step ("keyup Delete");
		ASSERT_TRUE (run_until ([&] { return count () == n; })) << "the release removed it";
		EXPECT_EQ (c.undo, s->undo ().next_undo ());
		s->undo ().undo (1);
		ASSERT_TRUE (run_until ([&] { return count () == n + 1; })) << "undone";
	}
}

/* A tempo or meter marker under the pointer is drawn in the colour of the
 * other lock style, and in its own once the pointer leaves it. */
TEST_F (CanvasEventsTest, ATempoOrMeterMarkerUnderThePointerShowsTheOtherLockStylesColour)
{
	for (bool const tempo : { true, false }) {
		SCOPED_TRACE (tempo ? "tempo" : "meter");
		SorrelMarker* m = add_metric_marker (tempo);
		ASSERT_TRUE (m);
		SORREL::PositionLockStyle const style =
			tempo ? dynamic_cast<TempoMarker*> (m)->tempo ().position_lock_style ()
			      : dynamic_cast<MeterMarker*> (m)->meter ().position_lock_style ();
		std::string const own = tempo ? "tempo marker" : "meter marker";
		std::string const music = own + " music";
		/* RRGGBBAA to the screen's RRGGBB, a rounding step either way */
		auto near = [] (std::string const& name) {
			uint32_t const c = UIConfiguration::instance ().color (name) >> 8;
			return [c] (uint32_t p) {
				for (int shift : { 0, 8, 16 }) {
					if (std::abs ((int) ((p >> shift) & 0xff) - (int) ((c >> shift) & 0xff)) > 2) {
						return false;
					}
				}
				return true;
			};
		};
		auto const in_own_style = near (style == SORREL::MusicTime ? music : own);
		auto const in_other_style = near (style == SORREL::MusicTime ? own : music);
		Duple const middle = mark_middle (*m);
		PixelBox const box { (int) middle.x - 2, (int) middle.y - 2, (int) middle.x + 3, (int) middle.y + 3 };
		Duple const away (middle.x + 300, middle.y + 200);

		ASSERT_NO_FATAL_FAILURE (pointer_to (away));
		ASSERT_NO_FATAL_FAILURE (pointer_to (middle));
		auto shown = grab_pixels (*ed->track_canvas ());
		EXPECT_GT (pixels_where (shown, box, in_other_style), 0) << "entered: the other style";
		EXPECT_EQ (0, pixels_where (shown, box, in_own_style));
		ASSERT_NO_FATAL_FAILURE (pointer_to (away));
		shown = grab_pixels (*ed->track_canvas ());
		EXPECT_GT (pixels_where (shown, box, in_own_style), 0) << "left: its own style again";
		if (tempo) {
			s->tempo_map ().remove_tempo (dynamic_cast<TempoMarker*> (m)->tempo (), true);
		} else {
			s->tempo_map ().remove_meter (dynamic_cast<MeterMarker*> (m)->meter (), true);
		}
	}
}

/* A MIDI region follows the beat grid: dragged, its view keeps up with the
 * pointer; Escape puts it back where it was, shown on its lane; released,
 * the region is where the view was. */
TEST_F (CanvasEventsTest, AMusicLockedRegionFollowsThePointerAndEscapeBringsItBack)
{
	auto tl = s->routes ().new_midi_track (1, "Keys");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::MidiTrack> mt = tl.front ();
	MidiTimeAxisView* ml = 0;
	ASSERT_TRUE (run_until ([&] { return (ml = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (mt))); }));
	boost::shared_ptr<SORREL::MidiSource> src =
		SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "keys.mid"));
	ASSERT_TRUE (src);
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		uint8_t const on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (), 3, on));
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats::from_double (1), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<SORREL::MidiRegion> r =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, 96000);
	ASSERT_EQ (SORREL::MusicTime, r->position_lock_style ());
	mt->playlist ()->add_region (r, 48000);
	RegionView* v = 0;
	ASSERT_TRUE (run_until ([&] { return (v = ml->view ()->find_view (r)) != 0; }));
	settle ();
	SorrelCanvas::Container* group = v->get_canvas_group ();
	SorrelCanvas::Container* lane_group = group->parent ();
	Duple const start = window_of (*group, Duple (0, 0));
	Duple const from = window_of (*group, Duple (40, v->height () / 2));
	size_t const depth = s->undo ().undo_depth ();

	ASSERT_NO_FATAL_FAILURE (mouse_drag (from, Duple (from.x + 100, from.y), "", false));
	EXPECT_NEAR (start.x + 100, window_of (*group, Duple (0, 0)).x, 2) << "the view keeps up with the pointer";
	EXPECT_NEAR (start.y, window_of (*group, Duple (0, 0)).y, 1) << "on its lane";
	xdo_step ("key Escape");
	ASSERT_TRUE (run_until ([] { return !ed->drag_active (); })) << "Escape ended the drag";
	xdo_step ("mouseup 1");
	settle ();
	EXPECT_EQ (lane_group, group->parent ()) << "back on its lane";
	EXPECT_TRUE (group->visible ());
	EXPECT_EQ (start, window_of (*group, Duple (0, 0))) << "where it was";
	EXPECT_EQ (48000, v->get_position ());
	EXPECT_EQ (48000, r->position ());
	EXPECT_EQ (depth, s->undo ().undo_depth ());

	ASSERT_NO_FATAL_FAILURE (mouse_drag (from, Duple (from.x + 100, from.y)));
	EXPECT_NEAR (48000 + 100 * spp, (double) r->position (), 2 * spp) << "released, the region moved";
	v = ml->view ()->find_view (r);
	ASSERT_TRUE (v);
	EXPECT_NEAR (ed->sample_to_pixel (r->position ()) - ed->horizontal_position (),
		     window_of (*v->get_canvas_group (), Duple (0, 0)).x, 1)
		<< "and its view is drawn there";
	s->undo ().undo (1);
	s->routes ().remove_route (mt);
	settle ();
}

/* A region whose position is locked stays put while it is dragged. */
TEST_F (CanvasEventsTest, APositionLockedRegionStaysWhileDragged)
{
	boost::shared_ptr<SORREL::AudioRegion> r = add_region (48000, 48000);
	r->set_position_locked (true);
	AudioRegionView* rv = view_of (r);
	ASSERT_TRUE (rv);
	SorrelCanvas::Container* group = rv->get_canvas_group ();
	Duple const start = window_of (*group, Duple (0, 0));
	Duple const from = window_of (*group, Duple (30, rv->height () / 2));
	ASSERT_NO_FATAL_FAILURE (mouse_drag (from, Duple (from.x + 80, from.y), "", false));
	EXPECT_EQ (start.x, window_of (*group, Duple (0, 0)).x) << "not moved on the canvas";
	xdo_step ("key Escape");
	ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
	xdo_step ("mouseup 1");
	settle ();
	EXPECT_EQ (start.x, window_of (*group, Duple (0, 0)).x);
}

/* In range mode, Primary and Secondary held on a time selection make its
 * range a new region on the clicked lane, selected, that the same press
 * drags on: one step for the new region, one for its move. */
TEST_F (CanvasEventsTest, ASelectionGrabDragsANewRegionOfTheRange)
{
	boost::shared_ptr<SORREL::AudioRegion> r = add_region (0, 4 * 48000);
	AudioRegionView* rv = view_of (r);
	ASSERT_TRUE (rv);
	ed->set_mouse_mode (MouseRange, true);
	settle ();
	double const mid = rv->height () / 2;
	/* a range from one second to two, swept over the region */
	Duple const a = window_of (*rv->get_canvas_group (), Duple (ed->sample_to_pixel (48000), mid));
	Duple const b = window_of (*rv->get_canvas_group (), Duple (ed->sample_to_pixel (96000), mid));
	ASSERT_NO_FATAL_FAILURE (mouse_drag (a, b));
	ASSERT_EQ (1u, ed->get_selection ().time.size ());
	samplepos_t const start = ed->get_selection ().time.start ();
	samplepos_t const end = ed->get_selection ().time.end_sample ();
	EXPECT_NEAR (48000, (double) start, spp);
	size_t const depth = s->undo ().undo_depth ();

	Duple const in = Duple ((a.x + b.x) / 2, a.y);
	/* Primary and Secondary alone make the toolkit's one-button context
	 * click: the grab takes them with Tertiary too */
	ASSERT_NO_FATAL_FAILURE (mouse_drag (in, Duple (in.x + 150, in.y), "ctrl+alt+shift"));
	std::vector<boost::shared_ptr<SORREL::Region>> rs;
	for (auto const& i : track->playlist ()->region_list ()) {
		rs.push_back (i);
	}
	ASSERT_EQ (2u, rs.size ()) << "a new region beside the old one";
	boost::shared_ptr<SORREL::Region> made = rs[0] == r ? rs[1] : rs[0];
	EXPECT_EQ (end - start + 1, made->length ()) << "as long as the range";
	EXPECT_EQ (r->start () + start, made->start ()) << "of the sound in the range";
	EXPECT_NEAR ((double) (start + 150 * spp), (double) made->position (), 2 * spp) << "dragged on";
	EXPECT_EQ (48000 * 4, r->length ()) << "the old region unchanged";
	EXPECT_EQ (depth + 2, s->undo ().undo_depth ());
	EXPECT_EQ ("region drag", s->undo ().next_undo ());
	s->undo ().undo (1);
	EXPECT_EQ ("selection grab", s->undo ().next_undo ());
	s->undo ().undo (1);
	EXPECT_EQ (1u, track->playlist ()->region_list ().size ());
	ed->set_mouse_mode (MouseObject, true);
}
