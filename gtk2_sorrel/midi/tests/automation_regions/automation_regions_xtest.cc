/* A controller lane of a MIDI track in a running program: one view per
 * region of the track, showing the region's points of the lane's
 * controller as a line and following the regions; points drawn there with
 * the real pointer, each one undo step of the region's model, and played
 * by the track as drawn; a point dragged plays as moved; undo takes the
 * drawing away; the line shows on screen. */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "guikit/action_manager.h"
#include "notewire/midnam.h"
#include "sorrel/automation_list.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "editor/editor.h"
#include "editor/ops/clipboard.h"
#include "editor/visual_change_queue.h"
#include "lanes/automation_line.h"
#include "lanes/automation_region_view.h"
#include "lanes/automation_streamview.h"
#include "lanes/automation_time_axis.h"
#include "lanes/midi_automation_line.h"
#include "lanes/paste_context.h"
#include "lanes/selection.h"
#include "lanes/verbose_cursor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

typedef SORREL::MidiModel::ControlPoint Pt;
const int64_t B = 1920;
/* 480 samples a pixel: 50 pixels a beat at 120 per minute */
const int64_t spp = 480;
const samplepos_t beat = 24000;

/* An instrument that keeps the messages it is handed. */
class MidiProbe : public SORREL::Plugin
{
public:
	MidiProbe ()
	{
		SORREL::Plugin::PortInfo out;
		out.is_audio = true;
		_ports.assign (2, out);
		_controls.assign (2, 0.f);
		seen.reserve (256);
	}
	std::string name () const override { return "probe"; }
	std::string label () const override { return "probe"; }
	std::string maker () const override { return ""; }
	uint32_t unique_id () const override { return 1; }
	bool has_midi_input () const override { return true; }
	void connect_midi (SORREL::MidiBuffer const* b) noexcept override { _in = b; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, SORREL::Sample*) noexcept override {}
	void run (SORREL::pframes_t) noexcept override
	{
		if (_in) {
			_in->for_each ([this] (SORREL::pframes_t, uint32_t size, uint8_t const* d) {
				if (seen.size () < seen.capacity ()) {
					seen.push_back (std::vector<uint8_t> (d, d + size));
				}
			});
		}
	}
	std::vector<std::vector<uint8_t>> seen;

private:
	SORREL::MidiBuffer const* _in = nullptr;
};

class AutomationRegionsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::MidiTrack> track;
	MidiTimeAxisView* lane = nullptr;
	AutomationTimeAxisView* cc_lane = nullptr;
	const Tessera::Parameter volume { SORREL::MidiCCAutomation, 0, 7 };

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-automation-regions-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ui->main_window_ref ().resize (1200, 800);
		ASSERT_TRUE (show_editor ());
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 900; }));
		ed->reset_y_origin (0);
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		ed->set_snap_mode (Editing::SnapOff);
		settle ();
	}
	void TearDown () override
	{
		if (ed) {
			ed->set_mouse_mode (Editing::MouseObject, true);
			ed->get_selection ().clear ();
		}
		cc_lane = nullptr;
		lane = nullptr;
		if (s && track) {
			s->routes ().remove_route (track);
			track.reset ();
			run_pending ();
		}
	}

	void settle ()
	{
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	/* a source of a note and the points given, 8 beats long */
	boost::shared_ptr<SORREL::MidiSource> source (std::string const& name, std::vector<Pt> const& cc = {})
	{
		boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (
			*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		EXPECT_TRUE (src);
		if (!src) {
			return src;
		}
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		const uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		for (Pt const& p : cc) {
			const uint8_t ev[] = { 0xb0, 7, (uint8_t) p.value };
			src->append_event_beats (lm, SORREL::MidiModel::Event (1, p.time, 3, ev));
		}
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (8, 0), 3, off));
		src->mark_streaming_write_completed (lm);
		return src;
	}

	/* a track with one region at position of a source holding cc, and
	 * its CC 7 lane shown */
	boost::shared_ptr<SORREL::MidiRegion>
	make_track (std::string const& name, std::vector<Pt> const& cc, samplepos_t position,
		    std::shared_ptr<SORREL::PluginInfo> instrument = std::shared_ptr<SORREL::PluginInfo> ())
	{
		/* the session's MIDI folder comes with its first MIDI track */
		track = instrument ? s->routes ()
					     .new_midi_track (SORREL::ChanCount (SORREL::DataType::AUDIO, 2),
							      SORREL::ChanCount (SORREL::DataType::AUDIO, 2), true,
							      instrument, nullptr, nullptr, 1, name)
					     .front ()
				   : s->routes ().new_midi_track (1, name).front ();
		boost::shared_ptr<SORREL::MidiSource> src = source (name, cc);
		boost::shared_ptr<SORREL::MidiRegion> r =
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), name, 0, 8 * beat);
		track->playlist ()->add_region (r, position);
		EXPECT_TRUE (run_until ([&] {
			return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))) != nullptr;
		}));
		if (!lane) {
			return r;
		}
		lane->create_automation_child (volume, true);
		cc_lane = lane->automation_child (volume).get ();
		EXPECT_TRUE (cc_lane && cc_lane->region_container ());
		if (cc_lane) {
			cc_lane->set_height (160);
		}
		EXPECT_TRUE (run_until ([&] { return view_of (r) && view_of (r)->get_line (); }));
		settle ();
		return r;
	}

	AutomationRegionView* view_of (boost::shared_ptr<SORREL::Region> r) const
	{
		if (!cc_lane || !cc_lane->region_container ()) {
			return nullptr;
		}
		return dynamic_cast<AutomationRegionView*> (cc_lane->region_container ()->find_view (r));
	}

	std::vector<Pt> points (boost::shared_ptr<SORREL::MidiRegion> r) const
	{
		return r->midi_source ()->model ().control_points (volume);
	}

	/* the CC 7 values the track plays over its first ten beats */
	std::vector<int> played (MidiProbe& probe)
	{
		probe.seen.clear ();
		EXPECT_EQ (s->renderer ().render (0, 10 * beat,
						  [] (SORREL::Sample const* const*, uint32_t, SORREL::pframes_t,
						      samplepos_t) { return 0; }),
			   0);
		std::vector<int> v;
		for (std::vector<uint8_t> const& m : probe.seen) {
			if (m.size () == 3 && m[0] == 0xb0 && m[1] == 7) {
				v.push_back (m[2]);
			}
		}
		return v;
	}

	/* the canvas window point of a session sample, at a height in the lane */
	Duple at (samplepos_t when, double y) const
	{
		return cc_lane->canvas_display ()->item_to_window (Duple (ed->sample_to_pixel_unrounded (when), y));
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

	void click (Duple p)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (p));
		xdo_step ("click 1");
		run_pending ();
	}

	/* the value a click at y of the lane draws: the top of the lane above
	 * the name strip is 127 */
	int value_at (double y) const
	{
		const double h = cc_lane->current_height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2;
		return (int) std::lround (127.0 * std::max (0.0, std::min (1.0, 1.0 - y / h)));
	}

	uint32_t pixel (Duple w) const
	{
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (
			Glib::RefPtr<Gdk::Drawable> (ed->track_canvas ()->get_window ()), (int) w.x, (int) w.y, 1, 1);
		guint8 const* c = pb->get_pixels ();
		return (uint32_t) ((c[0] << 16) | (c[1] << 8) | c[2]);
	}

	void paint ()
	{
		for (int i = 0; i < 20; ++i) {
			run_pending ();
			g_usleep (10000);
		}
	}

	void undo ()
	{
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
	}

	void redo ()
	{
		ActionManager::get_action ("Editor", "redo")->activate ();
		run_pending ();
	}

	/* the nth point of the line dragged up with the real pointer, in Object mode */
	void drag_up (MidiAutomationLine& line, uint32_t n, double pixels)
	{
		ControlPoint* cp = line.nth (n);
		ASSERT_TRUE (cp);
		const Duple from = line.canvas_group ().item_to_window (Duple (cp->get_x (), cp->get_y ()));
		ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (from.x - 6, from.y + 12)));
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		xdo_step ("mousedown 1");
		const bool started = run_until ([] { return ed->drag_active (); });
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (from.x, from.y - pixels * i / 5)));
		}
		xdo_step ("mouseup 1");
		ASSERT_TRUE (started) << "the press started a drag";
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
	}
};

} // namespace

TEST_F (AutomationRegionsTest, ARampDrawnWithThePointerPlaysAsDrawnAndAsMovedAndUndoTakesItAway)
{
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Ramp", {}, 2 * beat));
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	boost::shared_ptr<SORREL::PluginInsert> pi (new SORREL::PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	ASSERT_EQ (track->add_processor (pi, 0), 0);
	EXPECT_TRUE (played (*probe).empty ()) << "nothing drawn yet";

	struct Click {
		int beats; // into the region
		double y;
	};
	const std::vector<Click> clicks = { { 1, 120 }, { 2, 90 }, { 3, 60 }, { 5, 20 } };

	ed->set_mouse_mode (Editing::MouseDraw, true);
	settle ();
	std::vector<Pt> want;
	std::vector<int> values;
	for (Click const& c : clicks) {
		SCOPED_TRACE (c.beats);
		const uint32_t depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (click (at (2 * beat + c.beats * beat, c.y)));
		want.push_back (Pt { Horolog::Beats::ticks (c.beats * B), (uint16_t) value_at (c.y) });
		values.push_back (value_at (c.y));
		ASSERT_TRUE (run_until ([&] { return points (r).size () == want.size (); }));
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1) << "one step of undo";
		EXPECT_EQ (s->undo ().next_undo (), "add automation event");
	}
	EXPECT_EQ (points (r), want) << "at the beats clicked, the values of the heights";
	for (size_t i = 1; i < values.size (); ++i) {
		EXPECT_GT (values[i], values[i - 1]) << "a ramp";
	}
	EXPECT_EQ (played (*probe), values) << "played in order";

	/* the line shows the points */
	AutomationRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	MidiAutomationLine* line = v->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == clicks.size (); }));
	paint ();
	std::vector<Duple> spots;
	std::vector<uint32_t> drawn;
	for (size_t i = 0; i < clicks.size (); ++i) {
		ControlPoint* cp = line->nth ((uint32_t) i);
		ASSERT_TRUE (cp);
		spots.push_back (line->canvas_group ().item_to_window (Duple (cp->get_x (), cp->get_y ())));
		drawn.push_back (pixel (spots.back ()));
		EXPECT_NEAR (spots.back ().x, at (2 * beat + clicks[i].beats * beat, 0).x, 1.0)
			<< "point " << i << " where it was clicked";
	}

	/* the second point dragged 30 pixels up with the pointer */
	ed->set_mouse_mode (Editing::MouseObject, true);
	settle ();
	const double y1 = line->nth (1)->get_y () - 30;
	ASSERT_NO_FATAL_FAILURE (drag_up (*line, 1, 30));
	std::vector<int> moved = values;
	double f = 1.0 - y1 / line->height ();
	line->view_to_model_coord_y (f);
	moved[1] = (int) std::lround (f);
	ASSERT_TRUE (run_until ([&] { return points (r)[1].value != want[1].value; }));
	EXPECT_EQ (points (r)[1].time, want[1].time) << "moved up only";
	EXPECT_NEAR (points (r)[1].value, moved[1], 1);
	moved[1] = points (r)[1].value;
	EXPECT_GT (moved[1], values[1]);
	EXPECT_EQ (played (*probe), moved) << "plays as moved";

	undo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == want; })) << "the drag undone";
	EXPECT_EQ (played (*probe), values);

	/* the third point deleted with the delete click (shift and the right button) */
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == clicks.size (); }));
	ControlPoint* third = line->nth (2);
	const Duple spot = line->canvas_group ().item_to_window (Duple (third->get_x (), third->get_y ()));
	ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (spot.x - 6, spot.y + 12)));
	ASSERT_NO_FATAL_FAILURE (pointer_to (spot));
	const uint32_t depth = s->undo ().undo_depth ();
	xdo_step ("keydown shift");
	xdo_step ("click 3");
	xdo_step ("keyup shift");
	std::vector<Pt> fewer = want;
	fewer.erase (fewer.begin () + 2);
	ASSERT_TRUE (run_until ([&] { return points (r) == fewer; })) << "the point deleted";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	std::vector<int> left = values;
	left.erase (left.begin () + 2);
	EXPECT_EQ (played (*probe), left);
	undo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == want; })) << "the deletion undone";
	for (size_t i = 0; i < clicks.size (); ++i) {
		undo ();
	}
	ASSERT_TRUE (run_until ([&] { return points (r).empty (); })) << "the drawing undone";
	EXPECT_TRUE (played (*probe).empty ());
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 0; }));
	paint ();
	for (size_t i = 0; i < spots.size (); ++i) {
		EXPECT_NE (pixel (spots[i]), drawn[i]) << "point " << i << " showed on the lane";
	}
	track->remove_processor (pi);
}

/* A point dragged on the line is a step of the region's source: undo
 * gives the points back with the lane hidden, and back on display the
 * line shows them; with the region's view and its line gone, redo and
 * undo still move the points, and the step is saved with the history. */
TEST_F (AutomationRegionsTest, ADraggedPointIsUndoneWithTheLaneHiddenOrItsLineGone)
{
	const std::vector<Pt> cc = { Pt { Horolog::Beats::ticks (B), 40 }, Pt { Horolog::Beats::ticks (3 * B), 80 } };
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Kept", cc, 0));
	MidiAutomationLine* line = view_of (r)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 2; }));
	ed->set_mouse_mode (Editing::MouseObject, true);
	settle ();
	const uint32_t depth = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (drag_up (*line, 1, 30));
	ASSERT_TRUE (run_until ([&] { return points (r).size () == 2 && points (r)[1].value > 80; }));
	const std::vector<Pt> moved = points (r);
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);

	cc_lane->hide_button ().signal_clicked ();
	ASSERT_TRUE (run_until ([&] { return !cc_lane->marked_for_display (); }));
	settle ();
	undo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == cc; })) << "undone with the lane hidden";
	cc_lane->set_marked_for_display (true);
	lane->request_redraw ();
	settle ();
	ASSERT_TRUE (run_until ([&] {
		boost::shared_ptr<SORREL::AutomationList> l = line->the_list ();
		return !line->update_pending () && l->size () == 2 && l->events ().back ()->value == 80;
	})) << "the line shows the points undone";

	redo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == moved; }));
	undo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == cc; }));
	track->playlist ()->remove_region (r);
	ASSERT_TRUE (run_until ([&] { return view_of (r) == nullptr; })) << "the view and its line went";
	line = nullptr;
	redo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == moved; })) << "redone without its line";
	undo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == cc; })) << "undone without its line";

	/* only what can be undone is saved */
	redo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == moved; }));
	ASSERT_EQ (s->state ().save_state (""), 0);
	std::string history;
	ASSERT_NO_THROW (history = Glib::file_get_contents (
				 Glib::build_filename (s->path (), s->snapshot_name () + ".history")));
	const std::string id = r->midi_source ()->id ().to_s ();
	EXPECT_NE (history.find ("source-id=\"" + id + "\""), std::string::npos) << history;
	EXPECT_NE (history.find ("type-name=\"SORREL::MidiAutomationListBinder\""), std::string::npos);
}

/* An undo that comes before the line has handed its edit to the model
 * (in the same turn of the loop) still takes the edit back. */
TEST_F (AutomationRegionsTest, AnUndoRightAfterAnEditTakesItBack)
{
	const std::vector<Pt> cc = { Pt { Horolog::Beats::ticks (B), 40 }, Pt { Horolog::Beats::ticks (3 * B), 80 } };
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Quick", cc, 0));
	MidiAutomationLine* line = view_of (r)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 2; }));
	line->modify_point_y (*line->nth (1), 0.9);
	s->undo ().undo (1);
	run_pending ();
	ASSERT_TRUE (run_until ([&] {
		boost::shared_ptr<SORREL::AutomationList> l = line->the_list ();
		return !line->update_pending () && l->size () == 2 && l->events ().back ()->value == 80;
	})) << "the line shows the points undone";
	EXPECT_EQ (points (r), cc);
	s->undo ().redo (1);
	ASSERT_TRUE (run_until ([&] { return points (r).size () == 2 && points (r)[1].value > 100; }));
}

/* One view per region, each drawing its own region's points where they
 * play: a new region gets a view, a moved region takes its points along,
 * a trimmed one shows only what it plays, a removed one loses its view,
 * and a point added to the model by anyone shows at once. */
TEST_F (AutomationRegionsTest, TheViewsFollowTheRegionsOfTheTrack)
{
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (
		r = make_track ("Follow", { Pt { Horolog::Beats (1, 0), 20 }, Pt { Horolog::Beats (3, 0), 100 } },
				4 * beat));
	AutomationStreamView* sv = cc_lane->region_container ();
	ASSERT_EQ (sv->region_view_list ().size (), 1u);
	MidiAutomationLine* line = view_of (r)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 2; }));

	/* where the line's points are on the timeline */
	auto positions = [] (MidiAutomationLine& l) {
		std::vector<samplepos_t> v;
		for (uint32_t i = 0; i < l.npoints (); ++i) {
			ControlPoint const* cp = l.nth (i);
			Duple const w = l.canvas_group ().item_to_canvas (Duple (cp->get_x (), cp->get_y ()));
			v.push_back ((samplepos_t) std::llround (w.x * spp));
		}
		return v;
	};
	EXPECT_EQ (positions (*line), (std::vector<samplepos_t> { 5 * beat, 7 * beat }));
	EXPECT_TRUE (cc_lane->has_automation ());
	EXPECT_EQ (cc_lane->lines ().size (), 1u);

	/* moved two beats later */
	r->set_position (6 * beat);
	ASSERT_TRUE (run_until ([&] {
		return !line->update_pending () && positions (*line) == std::vector<samplepos_t> { 7 * beat, 9 * beat };
	})) << positions (*line).size ();

	/* its first two beats trimmed off: only the second point is played */
	r->trim_front (8 * beat);
	ASSERT_TRUE (run_until ([&] {
		return !line->update_pending () && positions (*line) == std::vector<samplepos_t> { 9 * beat };
	})) << positions (*line).size ();

	/* a point drawn elsewhere, through the model */
	SORREL::MidiModel& m = r->midi_source ()->model ();
	SORREL::MidiModel::ControlDiffCommand* c = m.new_control_diff_command ("add", volume);
	c->add (Pt { Horolog::Beats (4, 0), 60 });
	m.apply_command (*s, c);
	ASSERT_TRUE (run_until ([&] {
		return !line->update_pending () &&
		       positions (*line) == std::vector<samplepos_t> { 9 * beat, 10 * beat };
	}));
	s->undo ().undo ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 1; }));

	/* a second region of its own source, then the first one removed */
	boost::shared_ptr<SORREL::MidiRegion> r2 = SORREL::MidiRegion::create (
		*s, SORREL::Region::SourceList (1, source ("second", { Pt { Horolog::Beats (2, 0), 64 } })), "second",
		0, 4 * beat);
	track->playlist ()->add_region (r2, 20 * beat);
	ASSERT_TRUE (run_until ([&] { return sv->region_view_list ().size () == 2 && view_of (r2); }));
	MidiAutomationLine* line2 = view_of (r2)->midi_line ();
	ASSERT_TRUE (run_until ([&] {
		return !line2->update_pending () && positions (*line2) == std::vector<samplepos_t> { 22 * beat };
	}));
	track->playlist ()->remove_region (r);
	ASSERT_TRUE (run_until ([&] { return sv->region_view_list ().size () == 1; }));
	EXPECT_FALSE (view_of (r));
	EXPECT_TRUE (view_of (r2));
}

/* In Content mode a rectangle dragged with the pointer over a region of
 * the controller lane selects the points inside it, and only those; the
 * points themselves stay as they were. */
TEST_F (AutomationRegionsTest, ARubberBandOverARegionSelectsItsPointsInside)
{
	const std::vector<Pt> cc = { Pt { Horolog::Beats (1, 0), 20 }, Pt { Horolog::Beats (3, 0), 100 },
				     Pt { Horolog::Beats (5, 0), 60 } };
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Band", cc, 2 * beat));
	MidiAutomationLine* line = view_of (r)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 3; }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	settle ();
	const uint32_t depth = s->undo ().undo_depth ();

	/* from half a beat into the region near its top to beat 4 near the
	 * bottom of the line: the points of beats 1 and 3 */
	const double bottom = cc_lane->current_height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 6;
	const Duple from = at (2 * beat + beat / 2, 4);
	const Duple to = at (2 * beat + 4 * beat, bottom);
	ASSERT_NO_FATAL_FAILURE (pointer_to (from));
	xdo_step ("mousedown 1");
	const bool started = run_until ([] { return ed->drag_active (); });
	for (int i = 1; i <= 6; ++i) {
		ASSERT_NO_FATAL_FAILURE (
			pointer_to (Duple (from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6)));
	}
	xdo_step ("mouseup 1");
	ASSERT_TRUE (started) << "the press over the region started a drag";
	ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));

	PointSelection const& sel = ed->get_selection ().points;
	ASSERT_EQ (sel.size (), 2u);
	std::vector<bool> picked;
	for (uint32_t i = 0; i < 3; ++i) {
		picked.push_back (line->nth (i)->selected ());
	}
	EXPECT_EQ (picked, (std::vector<bool> { true, true, false }));
	EXPECT_EQ (points (r), cc) << "a selection moves no point";
	EXPECT_EQ (s->undo ().undo_depth (), depth);
}

/* In Draw mode a drag inside the time selection of a controller lane
 * raises the region's points inside it, with guard points at the range's
 * edges keeping the values outside, as one undo step that gives the
 * points back exactly; Escape leaves them as they were. */
TEST_F (AutomationRegionsTest, ARangeDragOverARegionRaisesItsPointsInside)
{
	const std::vector<Pt> cc = { Pt { Horolog::Beats (1, 0), 40 }, Pt { Horolog::Beats (3, 0), 40 },
				     Pt { Horolog::Beats (5, 0), 40 }, Pt { Horolog::Beats (7, 0), 40 } };
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Range", cc, 2 * beat));
	MidiAutomationLine* line = view_of (r)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 4; }));
	/* the session's beats 4 to 8: the points of the source's beats 3 and 5 */
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->get_selection ().set (cc_lane);
	ed->get_selection ().set (4 * beat, 8 * beat);
	settle ();
	ASSERT_FALSE (ed->get_selection ().time.empty ());
	const uint32_t depth = s->undo ().undo_depth ();
	const double y = line->nth (1)->get_y ();

	auto drag = [&] (bool escape) {
		const Duple from = at (6 * beat, y + 4);
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		xdo_step ("mousedown 1");
		ASSERT_TRUE (run_until ([] { return ed->drag_active (); })) << "the press started a drag";
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (from.x, from.y - 4.0 * i)));
		}
		if (escape) {
			xdo_step ("key Escape");
		}
		xdo_step ("mouseup 1");
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
	};

	ASSERT_NO_FATAL_FAILURE (drag (false));
	/* at each edge of the range a guard point keeps the value outside and
	 * one just inside takes the new one */
	ASSERT_TRUE (run_until ([&] { return points (r).size () == 8; })) << points (r).size ();
	const std::vector<Pt> got = points (r);
	EXPECT_EQ (got.front (), cc[0]);
	EXPECT_EQ (got.back (), cc[3]);
	/* source beats 2 and 6 are the range's edges */
	EXPECT_EQ (got[1].time, Horolog::Beats (2, 0));
	EXPECT_EQ (got[1].value, 40);
	EXPECT_EQ (got[6].time, Horolog::Beats (6, 0));
	EXPECT_EQ (got[6].value, 40);
	EXPECT_EQ (got[3].time, cc[1].time);
	EXPECT_EQ (got[4].time, cc[2].time);
	EXPECT_GT (got[3].value, 40) << "raised";
	for (int i : { 2, 4, 5 }) {
		EXPECT_EQ (got[i].value, got[3].value) << "as one: " << i;
	}
	EXPECT_EQ (s->undo ().next_undo (), "automation range move");
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	undo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == cc; })) << "undo gives the points back";

	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 4; }));
	EXPECT_FALSE (ed->get_selection ().time.empty ()) << "undo keeps the time selection";
	ASSERT_NO_FATAL_FAILURE (drag (true));
	run_pending ();
	EXPECT_EQ (points (r), cc) << "Escape changes nothing";
	EXPECT_EQ (s->undo ().undo_depth (), depth);
}

/* The line between two points of a region, dragged up with the pointer
 * in Object mode, raises both as one, in one undo step. */
TEST_F (AutomationRegionsTest, TheLineBetweenTwoPointsOfARegionMovesUpAsOne)
{
	const std::vector<Pt> cc = { Pt { Horolog::Beats (1, 0), 40 }, Pt { Horolog::Beats (3, 0), 40 } };
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Segment", cc, 2 * beat));
	MidiAutomationLine* line = view_of (r)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 2; }));
	ed->set_mouse_mode (Editing::MouseObject, true);
	settle ();
	const uint32_t depth = s->undo ().undo_depth ();
	ControlPoint* first = line->nth (0);
	const Duple from = line->canvas_group ().item_to_window (Duple (first->get_x () + 50, first->get_y ()));
	ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (from.x - 6, from.y + 12)));
	ASSERT_NO_FATAL_FAILURE (pointer_to (from));
	xdo_step ("mousedown 1");
	const bool started = run_until ([] { return ed->drag_active (); });
	for (int i = 1; i <= 5; ++i) {
		ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (from.x, from.y - 4.0 * i)));
	}
	xdo_step ("mouseup 1");
	ASSERT_TRUE (started) << "the press on the line started a drag";
	ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
	ASSERT_TRUE (run_until ([&] { return points (r)[0].value != 40; }));
	const std::vector<Pt> got = points (r);
	ASSERT_EQ (got.size (), 2u);
	EXPECT_GT (got[0].value, 40);
	EXPECT_EQ (got[1].value, got[0].value) << "as one";
	EXPECT_EQ (got[0].time, cc[0].time);
	EXPECT_EQ (got[1].time, cc[1].time);
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	undo ();
	ASSERT_TRUE (run_until ([&] { return points (r) == cc; }));
}

/* Points of one region copied over a time range with the copy key land
 * with the paste key in the region under the pointer, one undo step; a second paste there
 * follows the first; a paste between regions changes nothing. */
TEST_F (AutomationRegionsTest, CopiedPointsPasteIntoTheRegionUnderThePointer)
{
	using Horolog::Beats;
	const std::vector<Pt> cc = { Pt { Beats (1, 0), 40 }, Pt { Beats (2, 0), 80 }, Pt { Beats (3, 0), 100 },
				     Pt { Beats (6, 0), 10 } };
	boost::shared_ptr<SORREL::MidiRegion> a, b;
	/* a over the session's beats 2 to 10, b over 12 to 20 */
	ASSERT_NO_FATAL_FAILURE (a = make_track ("Copied", cc, 2 * beat));
	b = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, source ("Pasted")), "Pasted", 0, 8 * beat);
	track->playlist ()->add_region (b, 12 * beat);
	ASSERT_TRUE (run_until ([&] { return view_of (b) && view_of (b)->get_line (); }));
	settle ();
	ed->set_edit_point_preference (Editing::EditAtMouse);
	ed->set_mouse_mode (Editing::MouseObject, true);
	/* a's source beats 1 to 3, on the lane under the pointer */
	ed->get_selection ().set (3 * beat, 5 * beat);
	ed->get_selection ().clear_tracks ();
	settle ();
	auto key_at = [&] (samplepos_t where, char const* k) {
		ASSERT_NO_FATAL_FAILURE (pointer_to (at (where, 20)));
		xdo_step (std::string ("key ") + k);
		run_pending ();
	};
	/* the copy key over a's region: no lane selected, the one under the pointer */
	ASSERT_NO_FATAL_FAILURE (key_at (4 * beat, "ctrl+c"));
	ASSERT_EQ (ed->get_cut_buffer ().lines.size (), 1u) << "the range of a's line";
	EXPECT_EQ (points (a), cc) << "a copy leaves the points";

	const uint32_t depth = s->undo ().undo_depth ();

	ASSERT_NO_FATAL_FAILURE (key_at (14 * beat, "ctrl+v"));
	const std::vector<Pt> once = { Pt { Beats (2, 0), 40 }, Pt { Beats (3, 0), 80 }, Pt { Beats (4, 0), 100 } };
	ASSERT_TRUE (run_until ([&] { return points (b) == once; })) << points (b).size ();
	EXPECT_EQ (points (a), cc) << "the region copied from is untouched";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (s->undo ().next_undo (), "paste");

	/* again at the same place: after the first copy's two beats */
	ASSERT_NO_FATAL_FAILURE (key_at (14 * beat, "ctrl+v"));
	const std::vector<Pt> twice = { Pt { Beats (2, 0), 40 }, Pt { Beats (3, 0), 80 }, Pt { Beats (4, 0), 40 },
					Pt { Beats (5, 0), 80 }, Pt { Beats (6, 0), 100 } };
	ASSERT_TRUE (run_until ([&] { return points (b) == twice; })) << points (b).size ();
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2);

	undo ();
	ASSERT_TRUE (run_until ([&] { return points (b) == once; })) << "undo takes one paste away";
	undo ();
	ASSERT_TRUE (run_until ([&] { return points (b).empty (); }));

	/* between the regions: nothing to paste into */
	ASSERT_NO_FATAL_FAILURE (key_at (11 * beat, "ctrl+v"));
	paint ();
	EXPECT_TRUE (points (b).empty ());
	EXPECT_EQ (points (a), cc);
	/* and a paste that found no region leaves the buffer's list for the next */
	PasteContext ctx (0, 1.f, ItemCounts (), false);
	ed->begin_reversible_command ("paste");
	EXPECT_FALSE (cc_lane->paste (11 * beat, ed->get_cut_buffer (), ctx, 0));
	EXPECT_EQ (0u, ctx.counts.n_lists (cc_lane->parameter ()));
	EXPECT_TRUE (cc_lane->paste (14 * beat, ed->get_cut_buffer (), ctx, 0));
	EXPECT_EQ (1u, ctx.counts.n_lists (cc_lane->parameter ()));
	ed->commit_reversible_command ();
	EXPECT_TRUE (run_until ([&] { return !points (b).empty (); }));
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
}

/* Notes and points copied together paste into the region under the
 * pointer in one undo step, also with only the MIDI lane selected: the
 * region hands the paste on to the lane's controller lanes. Each lane
 * takes one line of a paste, though the region and the editor both offer
 * it one. */
TEST_F (AutomationRegionsTest, NotesAndPointsPasteTogetherIntoTheRegion)
{
	using Horolog::Beats;
	const std::vector<Pt> cc = { Pt { Beats (1, 0), 40 }, Pt { Beats (2, 0), 80 }, Pt { Beats (3, 0), 100 } };
	boost::shared_ptr<SORREL::MidiRegion> a, b;
	ASSERT_NO_FATAL_FAILURE (a = make_track ("NotesFrom", cc, 2 * beat));
	b = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, source ("NotesTo")), "NotesTo", 0, 8 * beat);
	track->playlist ()->add_region (b, 12 * beat);
	ASSERT_TRUE (run_until ([&] { return view_of (b) && view_of (b)->get_line (); }));
	settle ();
	ed->set_edit_point_preference (Editing::EditAtMouse);
	ed->set_mouse_mode (Editing::MouseObject, true);
	ed->get_selection ().set (3 * beat, 5 * beat);
	ed->get_selection ().clear_tracks ();
	settle ();
	ASSERT_NO_FATAL_FAILURE (pointer_to (at (4 * beat, 20)));
	xdo_step ("key ctrl+c");
	run_pending ();
	ASSERT_EQ (ed->get_cut_buffer ().lines.size (), 1u);
	/* a second line of the same controller, at half the height */
	boost::shared_ptr<SORREL::AutomationList> half (
		new SORREL::AutomationList (*ed->get_cut_buffer ().lines.front ()));
	for (auto i = half->begin (); i != half->end (); ++i) {
		(*i)->value /= 2;
	}
	ed->get_cut_buffer ().add (half);
	ASSERT_EQ (ed->get_cut_buffer ().lines.size (), 2u);

	ed->set_mouse_mode (Editing::MouseContent, true);
	settle ();
	MidiRegionView* from = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (a));
	MidiRegionView* to = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (b));
	ASSERT_TRUE (from && to);
	from->select_all_notes ();
	from->cut_copy_clear (Editing::Copy);
	ASSERT_EQ (ed->get_cut_buffer ().midi_notes.size (), 1u);

	auto notes_of = [] (boost::shared_ptr<SORREL::MidiRegion> r) {
		SORREL::MidiModel const& m = r->midi_source ()->model ();
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		std::vector<int64_t> starts;
		for (auto const& n : m.notes ()) {
			starts.push_back (n->time ().to_ticks ());
		}
		return starts;
	};
	/* each at a place of its own, so that neither follows on from the other */
	struct Case {
		const char* what;
		bool lane_selected;
		int at; // beats into b
	};
	for (Case const& c :
	     { Case { "the MIDI lane alone selected", true, 2 }, Case { "no lane selected", false, 3 } }) {
		SCOPED_TRACE (c.what);
		if (c.lane_selected) {
			ed->get_selection ().set (lane);
		} else {
			ed->get_selection ().clear_tracks ();
		}
		ASSERT_NO_FATAL_FAILURE (pointer_to (at ((12 + c.at) * beat, 20)));
		const uint32_t depth = s->undo ().undo_depth ();
		paste (*ed, 1.0f, false);
		run_pending ();
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1) << "one step";
		EXPECT_EQ (notes_of (b), (std::vector<int64_t> { 0, c.at * Beats::PPQN })) << "the note at the pointer";
		const std::vector<Pt> once = { Pt { Beats (c.at, 0), 40 }, Pt { Beats (c.at + 1, 0), 80 },
					       Pt { Beats (c.at + 2, 0), 100 } };
		ASSERT_TRUE (run_until ([&] { return points (b) == once; })) << points (b).size ();
		EXPECT_EQ (points (a), cc);
		undo ();
		ASSERT_TRUE (run_until ([&] { return points (b).empty (); })) << "undo takes both";
		EXPECT_EQ (notes_of (b), (std::vector<int64_t> { 0 }));
	}
	ed->get_selection ().clear_tracks ();
	ed->set_mouse_mode (Editing::MouseObject, true);
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
}

/* The cut key takes a time range of a region's points, or the point
 * clicked, out of the region in one undo step, and the paste key puts
 * what it took into the region under the pointer in another; undo gives
 * both regions back. */
TEST_F (AutomationRegionsTest, TheCutKeyTakesPointsOutOfARegionForThePasteKey)
{
	using Horolog::Beats;
	const std::vector<Pt> cc = { Pt { Beats (1, 0), 40 }, Pt { Beats (2, 0), 80 }, Pt { Beats (3, 0), 100 },
				     Pt { Beats (6, 0), 10 } };
	boost::shared_ptr<SORREL::MidiRegion> a, b;
	/* a over the session's beats 2 to 10, b over 12 to 20 */
	ASSERT_NO_FATAL_FAILURE (a = make_track ("CutFrom", cc, 2 * beat));
	b = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, source ("CutInto")), "CutInto", 0, 8 * beat);
	track->playlist ()->add_region (b, 12 * beat);
	ASSERT_TRUE (run_until ([&] { return view_of (b) && view_of (b)->get_line (); }));
	MidiAutomationLine* line = view_of (a)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 4; }));
	ed->set_edit_point_preference (Editing::EditAtMouse);
	ed->set_mouse_mode (Editing::MouseObject, true);
	settle ();

	struct Case {
		const char* what;
		bool range;             // a's source beats 1 to 3 as a time range, or a's third point clicked
		std::vector<Pt> left;   // in a after the cut
		std::vector<Pt> pasted; // in b after a paste at its source beat 2
		const char* cut_undo;
	};
	const std::vector<Case> cases = {
		/* the range keeps the values at its edges, so the line outside it stays */
		{ "a range",
		  true,
		  { cc[0], cc[2], cc[3] },
		  { Pt { Beats (2, 0), 40 }, Pt { Beats (3, 0), 80 }, Pt { Beats (4, 0), 100 } },
		  "cut range" },
		{ "a point", false, { cc[0], cc[1], cc[3] }, { Pt { Beats (2, 0), 100 } }, "cut objects" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->get_selection ().clear ();
		settle ();
		if (c.range) {
			ed->get_selection ().set (3 * beat, 5 * beat);
			ed->get_selection ().clear_tracks ();
			ASSERT_NO_FATAL_FAILURE (pointer_to (at (4 * beat, 20)));
		} else {
			ControlPoint* cp = line->nth (2);
			ASSERT_TRUE (cp);
			const Duple p = line->canvas_group ().item_to_window (Duple (cp->get_x (), cp->get_y ()));
			ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (p.x + 30, p.y)));
			ASSERT_NO_FATAL_FAILURE (click (p));
			ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
			ASSERT_EQ (ed->get_selection ().points.size (), 1u) << "the click selects the point";
		}
		settle ();
		const uint32_t depth = s->undo ().undo_depth ();
		xdo_step ("key ctrl+x");
		ASSERT_TRUE (run_until ([&] { return points (a) == c.left; })) << [&] {
			std::string d;
			for (Pt const& p : points (a)) {
				d += std::to_string (p.time.to_ticks ()) + ":" + std::to_string (p.value) + " ";
			}
			return d;
		}();
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1) << "the cut is one step";
		EXPECT_EQ (s->undo ().next_undo (), c.cut_undo);
		ASSERT_EQ (ed->get_cut_buffer ().lines.size (), 1u);

		ASSERT_NO_FATAL_FAILURE (pointer_to (at (14 * beat, 20)));
		xdo_step ("key ctrl+v");
		ASSERT_TRUE (run_until ([&] { return points (b) == c.pasted; })) << points (b).size ();
		EXPECT_EQ (points (a), c.left) << "the paste leaves a as cut";
		EXPECT_EQ (s->undo ().undo_depth (), depth + 2) << "the paste is one step";

		undo ();
		ASSERT_TRUE (run_until ([&] { return points (b).empty (); }));
		undo ();
		ASSERT_TRUE (run_until ([&] { return points (a) == cc; })) << "undo puts back what was cut";
		ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 4; }));
	}
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
}

/* In Content mode points copied or cut with the keys keep their distance
 * in time when pasted, whatever the tempo: the copy and every paste
 * measure in session samples. Selected notes before the points move the
 * copy's start to the earliest of them, as a note paste expects. */
TEST_F (AutomationRegionsTest, PointsCopiedInContentModeLandAtTheirBeatsAtAnotherTempo)
{
	using Horolog::Beats;
	SORREL::TempoMap& map = s->tempo_map ();
	map.change_initial_tempo (60, 4, 60);
	struct Restore {
		SORREL::TempoMap& map;
		~Restore () { map.change_initial_tempo (120, 4, 120); }
	} restore { map };
	/* a beat at 60 per minute: 100 pixels */
	const samplepos_t S = 2 * beat;
	const std::vector<Pt> cc = { Pt { Beats (1, 0), 40 }, Pt { Beats (2, 0), 80 }, Pt { Beats (3, 0), 100 } };
	boost::shared_ptr<SORREL::MidiRegion> a, b;
	/* a over the session's beats 1 to 5, b over 5 to 9 */
	ASSERT_NO_FATAL_FAILURE (a = make_track ("Slow", cc, S));
	b = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, source ("SlowInto")), "SlowInto", 0,
					8 * beat);
	track->playlist ()->add_region (b, 5 * S);
	ASSERT_TRUE (run_until ([&] { return view_of (b) && view_of (b)->get_line (); }));
	MidiAutomationLine* line = view_of (a)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 3; }));
	MidiRegionView* notes = dynamic_cast<MidiRegionView*> (lane->midi_view ()->find_view (a));
	ASSERT_TRUE (notes);
	ed->set_edit_point_preference (Editing::EditAtMouse);
	ed->set_mouse_mode (Editing::MouseContent, true);
	settle ();

	struct Case {
		const char* what;
		const char* key;
		bool with_note;             // a's note at its source beat 0 selected too
		std::vector<double> buffer; // the copy's times, in samples
		std::vector<Pt> left;       // in a afterwards
		std::vector<Pt> pasted;     // in b after a paste at its source beat 1.5
	};
	const std::vector<Case> cases = {
		{ "copy",
		  "ctrl+c",
		  false,
		  { 0, (double) S },
		  cc,
		  { Pt { Beats (1, 960), 40 }, Pt { Beats (2, 960), 80 } } },
		{ "cut",
		  "ctrl+x",
		  false,
		  { 0, (double) S },
		  { cc[2] },
		  { Pt { Beats (1, 960), 40 }, Pt { Beats (2, 960), 80 } } },
		/* the note starts a beat before the first point */
		{ "copy with a note",
		  "ctrl+c",
		  true,
		  { (double) S, 2.0 * S },
		  cc,
		  { Pt { Beats (2, 960), 40 }, Pt { Beats (3, 960), 80 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->get_selection ().clear ();
		settle ();
		ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 3; }));
		ed->get_selection ().set (std::vector<ControlPoint*> { line->nth (0), line->nth (1) });
		if (c.with_note) {
			notes->select_all_notes ();
		}
		ASSERT_NO_FATAL_FAILURE (pointer_to (at (S + S / 2, 20)));
		const uint32_t depth = s->undo ().undo_depth ();
		xdo_step (std::string ("key ") + c.key);
		ASSERT_TRUE (run_until ([&] { return ed->get_cut_buffer ().lines.size () == 1; }));
		std::vector<double> times;
		for (auto const& e : ed->get_cut_buffer ().lines.front ()->events ()) {
			times.push_back (e->when);
		}
		EXPECT_EQ (times, c.buffer);
		ASSERT_TRUE (run_until ([&] { return points (a) == c.left; })) << points (a).size ();

		ASSERT_NO_FATAL_FAILURE (pointer_to (at (6 * S + S / 2, 20)));
		xdo_step ("key ctrl+v");
		ASSERT_TRUE (run_until ([&] { return points (b) == c.pasted; })) << [&] {
			std::string d;
			for (Pt const& p : points (b)) {
				d += std::to_string (p.time.to_ticks ()) + ":" + std::to_string (p.value) + " ";
			}
			return d;
		}();
		while (s->undo ().undo_depth () > depth) {
			undo ();
		}
		ASSERT_TRUE (run_until ([&] { return points (b).empty () && points (a) == cc; }));
		ed->get_selection ().clear_midi_notes (true);
	}
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
}

/* A region that comes to a controller lane (a take, a paste, a split)
 * joins the state the lane shows, so the lane keeps one state for all its
 * regions, also after every region has gone and a new one comes. */
TEST_F (AutomationRegionsTest, ANewRegionJoinsTheStateTheLaneShows)
{
	boost::shared_ptr<SORREL::MidiRegion> a;
	ASSERT_NO_FATAL_FAILURE (a = make_track ("Stated", { Pt { Horolog::Beats (1, 0), 64 } }, 2 * beat));
	auto choose = [&] (std::string const& label) {
		for (Gtk::Widget* w : cc_lane->state_dropdown ().menu ().get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			if (i && i->get_label () == label) {
				i->activate ();
				run_pending ();
				return true;
			}
		}
		return false;
	};
	auto state_of = [&] (boost::shared_ptr<SORREL::Region> r) {
		AutomationRegionView* v = view_of (r);
		return v && v->get_line () ? v->get_line ()->the_list ()->automation_state () : SORREL::Off;
	};
	int n = 0;
	auto add = [&] (samplepos_t at) {
		const std::string name = "Take" + std::to_string (++n);
		boost::shared_ptr<SORREL::MidiRegion> r = SORREL::MidiRegion::create (
			*s, SORREL::Region::SourceList (1, source (name)), name, 0, 4 * beat);
		track->playlist ()->add_region (r, at);
		EXPECT_TRUE (run_until ([&] { return view_of (r) && view_of (r)->get_line (); }));
		return r;
	};

	ASSERT_TRUE (choose ("Play"));
	EXPECT_EQ (state_of (a), SORREL::Play);
	struct Case {
		const char* what;
		bool empty_first; // every region taken off the lane before the new one comes
		const char* choice;
		SORREL::AutoState state;
		const char* shown;
	};
	const Case cases[] = {
		{ "a take beside", false, "Play", SORREL::Play, "Play" },
		{ "on an emptied lane", true, "Play", SORREL::Play, "Play" },
		/* a controller lane calls its manual state "Off" */
		{ "back to off", false, "Off", SORREL::Off, "Off" },
		{ "off, emptied", true, "Off", SORREL::Off, "Off" },
	};
	samplepos_t at = 12 * beat;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (choose (c.choice));
		if (c.empty_first) {
			track->playlist ()->clear ();
			ASSERT_TRUE (
				run_until ([&] { return cc_lane->region_container ()->region_view_list ().empty (); }));
			EXPECT_EQ (cc_lane->region_container ()->automation_state (), c.state)
				<< "an empty lane keeps it";
		}
		boost::shared_ptr<SORREL::MidiRegion> r;
		ASSERT_NO_FATAL_FAILURE (r = add (at));
		at += 5 * beat;
		EXPECT_EQ (state_of (r), c.state);
		EXPECT_EQ (cc_lane->region_container ()->automation_state (), c.state);
		EXPECT_EQ (cc_lane->state_dropdown ().get_text (), c.shown);
	}
}

/* A click with the primary modifier guards the curve around its new point
 * as an automation list does: where points lie further out and none close
 * by, the values held just before and after stay. */
TEST (AutomationRegionGuards, KeepTheHeldValuesAroundANewPoint)
{
	using Horolog::Beats;
	typedef SORREL::MidiModel::ControlPoints Pts;
	auto t = [] (int64_t ticks) { return Beats::ticks (ticks); };
	Pts const three = { { t (0), 10 }, { t (1920), 50 }, { t (3840), 90 } };
	struct Case {
		const char* what;
		Pts had;
		int64_t at;
		Pts guards;
	} const cases[] = {
		{ "between two points", three, 960, { { t (896), 10 }, { t (1024), 10 } } },
		{ "just after a point", three, 1950, { { t (2014), 50 } } },
		{ "after the last", three, 5000, { { t (4936), 90 } } },
		{ "near the start", three, 30, { { t (94), 10 } } },
		{ "on an empty list", {}, 960, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		EXPECT_EQ (c.guards, AutomationRegionView::guard_points (c.had, t (c.at)));
	}
}

/* The controller lane's Mode menu shows and sets the style of its regions'
 * lists. */
TEST_F (AutomationRegionsTest, TheModeMenuSetsTheRegionsInterpolation)
{
	boost::shared_ptr<SORREL::MidiRegion> a;
	ASSERT_NO_FATAL_FAILURE (a = make_track ("Moded", { Pt { Horolog::Beats (1, 0), 64 } }, 2 * beat));
	ASSERT_TRUE (view_of (a) && view_of (a)->get_line ());
	boost::shared_ptr<SORREL::AutomationList> const in_region = view_of (a)->get_line ()->the_list ();

	for (Tessera::ControlList::InterpolationStyle st :
	     { Tessera::ControlList::Discrete, Tessera::ControlList::Linear }) {
		SCOPED_TRACE (st);
		/* the other one is marked first, as the regions have it */
		Tessera::ControlList::InterpolationStyle const other = st == Tessera::ControlList::Discrete
									       ? Tessera::ControlList::Linear
									       : Tessera::ControlList::Discrete;
		in_region->set_interpolation (other);
		cc_lane->build_display_menu ();
		ASSERT_TRUE (cc_lane->interpolation_item (st) && cc_lane->interpolation_item (other));
		EXPECT_TRUE (cc_lane->interpolation_item (other)->get_active ());
		cc_lane->interpolation_item (st)->set_active (true);
		run_pending ();
		EXPECT_EQ (st, in_region->interpolation ());
	}
}

/* What the lane's mode and state choose is what plays, heard from an LV2
 * instrument whose volume is controller 7: a rise from 0 at beat 1 to 127 at
 * beat 3 under a held note plays as a step at the second point in Discrete,
 * as a ramp in Linear, and not at all in Off (the instrument stays at its
 * full volume). A region shown on the lane keeps what it plays. */
TEST_F (AutomationRegionsTest, TheLanesModeAndStatePlayAsShown)
{
	std::shared_ptr<SORREL::PluginInfo> synth;
	SORREL::PluginManager::instance ().refresh ();
	for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
		if (p->unique_id == "urn:martenzeta:test:probe-synth") {
			synth = p;
		}
	}
	ASSERT_TRUE (synth) << "the test instrument is not installed";
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Heard",
						 { Pt { Horolog::Beats (1, 0), 0 }, Pt { Horolog::Beats (3, 0), 127 } },
						 0, synth));
	EXPECT_EQ (cc_lane->state_dropdown ().get_text (), "Play") << "shown, it plays as it did";

	/* the level of the master over each eighth of a beat */
	auto levels = [&] () {
		std::vector<double> sum (64, 0.0);
		EXPECT_EQ (s->renderer ().render (0, 8 * beat,
						  [&] (SORREL::Sample const* const* ch, uint32_t n,
						       SORREL::pframes_t nf, samplepos_t at) {
							  for (SORREL::pframes_t i = 0; n > 0 && i < nf; ++i) {
								  const size_t k = (size_t) ((at + i) * 8 / beat);
								  if (k < sum.size ()) {
									  sum[k] += (double) ch[0][i] * ch[0][i];
								  }
							  }
							  return 0;
						  }),
			   0);
		for (double& v : sum) {
			v = std::sqrt (v / (beat / 8.0));
		}
		return sum;
	};
	auto mode = [&] (Tessera::ControlList::InterpolationStyle st) {
		cc_lane->build_display_menu ();
		ASSERT_TRUE (cc_lane->interpolation_item (st));
		cc_lane->interpolation_item (st)->set_active (true);
		run_pending ();
	};
	auto state = [&] (std::string const& label) {
		for (Gtk::Widget* w : cc_lane->state_dropdown ().menu ().get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			if (i && i->get_label () == label) {
				i->activate ();
				run_pending ();
				return;
			}
		}
		ADD_FAILURE () << "no state " << label;
	};

	std::vector<double> steps = levels ();
	const double full = steps[2];
	ASSERT_GT (full, 0.01) << "the note sounds before the first point";
	/* the instrument takes a block's messages at its start: the eighths
	 * next to a point may hear it a block early */
	for (int k = 9; k < 23; ++k) {
		EXPECT_LT (steps[k], full * 0.01) << "held at 0 from beat 1 to 3, eighth " << k;
	}
	EXPECT_NEAR (steps[26], full, full * 0.01) << "back up at beat 3";

	ASSERT_NO_FATAL_FAILURE (mode (Tessera::ControlList::Linear));
	EXPECT_EQ (r->midi_source ()->model ().control_settings (volume).style, Tessera::ControlList::Linear);
	std::vector<double> ramp = levels ();
	for (int k = 9; k < 24; ++k) {
		/* the middle of the eighth lies (k + 0.5 - 8) / 16 of the way up */
		EXPECT_NEAR (ramp[k], full * (k + 0.5 - 8) / 16, full * 0.03) << "a line from 0 to full, eighth " << k;
	}

	ASSERT_NO_FATAL_FAILURE (state ("Off"));
	EXPECT_EQ (cc_lane->state_dropdown ().get_text (), "Off");
	std::vector<double> off = levels ();
	for (int k = 2; k < 30; ++k) {
		EXPECT_NEAR (off[k], full, full * 0.01) << "no controller plays, eighth " << k;
	}
	ASSERT_NO_FATAL_FAILURE (state ("Play"));
	EXPECT_NEAR (levels ()[12], ramp[12], full * 0.001) << "playing the line again";
}

/* In Object mode a click on the controller lane after the track's last
 * region stretches that region to the pointer and starts no band; the
 * track keeps its one region. */
TEST_F (AutomationRegionsTest, AClickAfterTheLastRegionStretchesItToThePointer)
{
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Grow", {}, 0));
	ed->set_mouse_mode (Editing::MouseObject, true);
	settle ();
	ASSERT_EQ (r->length (), 8 * beat);
	const Duple p = at (12 * beat, cc_lane->current_height () / 2);
	ASSERT_NO_FATAL_FAILURE (pointer_to (p));
	xdo_step ("mousedown 1");
	run_pending ();
	EXPECT_FALSE (ed->drag_active ()) << "no rubber band";
	xdo_step ("mouseup 1");
	run_pending ();
	EXPECT_EQ (track->playlist ()->n_regions (), 1u);
	EXPECT_NEAR ((double) r->length (), (double) (12 * beat), (double) spp);
	EXPECT_EQ (r->position (), 0);
}

/* With an instrument whose patch-name document names a controller's
 * values, the pointer over a point of that controller shows the value's
 * name beside it; a value below every name, or the Generic model, shows
 * the number. */
TEST_F (AutomationRegionsTest, APointShowsTheNameTheInstrumentGivesItsValue)
{
	const std::string doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <MasterDeviceNames>
    <Manufacturer>Test</Manufacturer>
    <Model>Named Volume</Model>
    <CustomDeviceMode Name="Only">
      <ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="All"/></ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="All">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <UsesControlNameList Name="Controls"/>
    </ChannelNameSet>
    <ControlNameList Name="Controls">
      <Control Type="7bit" Number="7" Name="Volume"><Values><UsesValueNameList Name="Levels"/></Values></Control>
    </ControlNameList>
    <ValueNameList Name="Levels"><Value Number="20" Name="Quiet"/><Value Number="100" Name="Loud"/></ValueNameList>
  </MasterDeviceNames>
</MIDINameDocument>
)";
	const std::string path = Glib::build_filename (home, "named.midnam");
	Glib::file_set_contents (path, doc);
	std::string why;
	ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_file (path, why)) << why;

	using Horolog::Beats;
	const std::vector<Pt> cc = { Pt { Beats (1, 0), 10 }, Pt { Beats (3, 0), 50 }, Pt { Beats (5, 0), 110 } };
	boost::shared_ptr<SORREL::MidiRegion> r;
	ASSERT_NO_FATAL_FAILURE (r = make_track ("Names", cc, 0));
	MidiAutomationLine* line = view_of (r)->midi_line ();
	ASSERT_TRUE (run_until ([&] { return !line->update_pending () && line->npoints () == 3; }));
	ed->set_mouse_mode (Editing::MouseObject, true);
	settle ();

	SorrelCanvas::Text* text = dynamic_cast<SorrelCanvas::Text*> (ed->verbose_cursor ()->canvas_item ());
	ASSERT_TRUE (text);
	auto shown_over = [&] (uint32_t i) {
		ControlPoint* cp = line->nth (i);
		const Duple p = line->canvas_group ().item_to_window (Duple (cp->get_x (), cp->get_y ()));
		/* from beside the point on the lane, so the pointer enters it */
		pointer_to (Duple (p.x + 30, p.y));
		pointer_to (p);
		EXPECT_TRUE (run_until ([&] { return ed->verbose_cursor ()->visible (); })) << "point " << i;
		return text->text ();
	};
	const std::string numbers[] = { shown_over (0), shown_over (1), shown_over (2) };
	EXPECT_NE (numbers[0], numbers[1]) << "the Generic model names nothing: the values show";

	lane->model_changed ("Named Volume");
	ASSERT_EQ (lane->gui_property ("midnam-model-name"), "Named Volume");
	const char* const want[] = { nullptr, "Quiet", "Loud" };
	for (uint32_t i = 0; i < 3; ++i) {
		EXPECT_EQ (shown_over (i), want[i] ? want[i] : numbers[i]) << "point " << i;
	}
	lane->model_changed ("Generic");
}
