/* MIDI lanes in a running program with a session: a MIDI track's lane
 * shows the notes of its regions where their beats and rows put them, as
 * bars or as hits; its automation lanes show ghosts of the regions with a
 * copy of every note laid out over their own height; notes are selected
 * per region view, mirrored into the editor selection, and a saved note
 * selection comes back after the session is loaded again; a copy drag
 * adds a copy of a region and leaves the region where it was. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"
#include "tableau/line_set.h"
#include "tableau/polygon.h"
#include "tableau/rectangle.h"

#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/editor_lanes.h"
#include "editor/visual_change_queue.h"
#include "guikit/colors.h"
#include "lanes/automation_time_axis.h"
#include "lanes/midi_cut_buffer.h"
#include "lanes/selection.h"
#include "midi/midi_ghost_region.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "sorrel/tempo.h"
#include "tests/app_fixture.h"

using SORREL::samplepos_t;
using namespace SorrelCanvas;

namespace {

/* a note: its number, start and length in beats from the source's start */
struct N {
	uint8_t note;
	double start;
	double length;
};

/* a child lane with a height of the test's choosing, as automation lanes
 * hang below a track */
class SizedChild : public TimeAxisView
{
public:
	SizedChild (EditorCommands& ed, TimeAxisView& parent, uint32_t h)
		: TimeAxisView (0, ed, &parent, *static_cast<Editor&> (ed).track_canvas ())
	{
		height = h;
	}
	Gdk::Color color () const override { return Gdk::Color ("#ff8000"); }
	boost::shared_ptr<SORREL::Stripable> stripable () const override
	{
		return boost::shared_ptr<SORREL::Stripable> ();
	}
	std::string state_id () const override { return "sized child"; }
};

class MidiLaneTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-midi-lanes-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		zoom (480);
	}

	void TearDown () override
	{
		if (ed) {
			ed->get_selection ().clear ();
		}
	}

	/* 480 samples a pixel: 50 pixels a beat at 120 per minute */
	void zoom (int64_t spp)
	{
		ed->reposition_and_zoom (0, spp);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	boost::shared_ptr<SORREL::MidiTrack> new_track (std::string const& name)
	{
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, name);
		EXPECT_EQ (1u, tl.size ());
		return tl.front ();
	}

	/* a MIDI file of these notes on channel 1, in the session's folder */
	boost::shared_ptr<SORREL::MidiSource> source (std::string const& name, std::vector<N> const& notes)
	{
		std::multimap<Horolog::Beats, std::vector<uint8_t>> events;
		for (N const& n : notes) {
			/* offs before ons at one time */
			events.insert ({ Horolog::Beats::from_double (n.start + n.length), { 0x80, n.note, 0 } });
		}
		std::multimap<Horolog::Beats, std::vector<uint8_t>> ons;
		for (N const& n : notes) {
			ons.insert ({ Horolog::Beats::from_double (n.start), { 0x90, n.note, 100 } });
		}
		boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (
			*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		EXPECT_TRUE (src);
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		auto on = ons.begin ();
		auto off = events.begin ();
		while (on != ons.end () || off != events.end ()) {
			const bool take_off = off != events.end () && (on == ons.end () || off->first <= on->first);
			auto& e = take_off ? off : on;
			src->append_event_beats (lm,
						 SORREL::MidiModel::Event (1, e->first, (uint32_t) e->second.size (),
									   e->second.data ()));
			++e;
		}
		src->mark_streaming_write_completed (lm);
		return src;
	}

	/* a region over the whole source at that position, on the track's playlist */
	boost::shared_ptr<SORREL::MidiRegion> add_region (boost::shared_ptr<SORREL::MidiTrack> t,
							  boost::shared_ptr<SORREL::MidiSource> src, samplepos_t at,
							  SORREL::samplecnt_t len)
	{
		boost::shared_ptr<SORREL::MidiRegion> r =
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, len);
		t->playlist ()->add_region (r, at);
		return r;
	}

	MidiTimeAxisView* lane_for (boost::shared_ptr<SORREL::Route> r)
	{
		MidiTimeAxisView* lane = 0;
		EXPECT_TRUE (run_until ([&] {
			return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (r)));
		})) << "a MIDI route gets a MIDI lane";
		return lane;
	}

	static MidiRegionView* view_of (MidiTimeAxisView* lane, boost::shared_ptr<SORREL::Region> r)
	{
		MidiRegionView* v = 0;
		EXPECT_TRUE (
			run_until ([&] { return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (r))); }));
		return v;
	}

	/* the canvas widget's point of a sample, a little way down a lane */
	Duple at (TimeAxisView* lane, samplepos_t sample) const
	{
		double const y = ed->get_trackview_group ()->item_to_window (Duple (0, lane->y_position () + 10)).y;
		return Duple (ed->sample_to_pixel (sample) - ed->horizontal_position (), y);
	}

	static NoteBase* item_of (MidiRegionView* v, uint8_t note)
	{
		for (auto const& e : v->events ()) {
			if (e.first->note () == note) {
				return e.second;
			}
		}
		return 0;
	}

	static MidiGhostRegion* ghost_in (TimeAxisView& host)
	{
		for (GhostRegion* g : host.ghost_list ()) {
			if (MidiGhostRegion* mg = dynamic_cast<MidiGhostRegion*> (g)) {
				return mg;
			}
		}
		return 0;
	}

	static MidiGhostRegion::GhostEvent* copy_of (MidiGhostRegion& g, uint8_t note)
	{
		for (auto const& e : g.events ()) {
			if (e.first->note () == note) {
				return e.second;
			}
		}
		return 0;
	}

	/* the rows of the region view: contents height, note height, a note's top */
	struct Rows {
		double contents, note;
		uint8_t lowest;
		double top (uint8_t n) const { return contents + 1 - (n - lowest + 1) * note; }
	};
	static Rows rows_of (MidiRegionView* v)
	{
		Rows r;
		r.contents = v->height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2;
		r.lowest = v->lowest_shown_note ();
		r.note = r.contents / (v->highest_shown_note () - v->lowest_shown_note () + 1);
		return r;
	}
};

} // namespace

/* Each note starts at its beat (50 pixels a beat from the region's start)
 * and sits in its row of the lane's note range; a note outside the range
 * keeps a hidden item that widening the range shows again, and a note
 * that starts after the region's end gets none. */
TEST_F (MidiLaneTest, ATracksRegionShowsItsNotesAtTheirBeatsAndRows)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Keys");
	const std::vector<N> notes = { { 60, 0, 1 }, { 64, 1, 0.5 }, { 67, 2, 1 },
				       { 71, 3, 2 }, { 72, 3, 1 },   { 62, 5, 1 } };
	boost::shared_ptr<SORREL::MidiRegion> r = add_region (t, source ("keys", notes), 48000, 96000);
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->midi_view ());
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	run_pending ();

	EXPECT_EQ (100.0, v->get_canvas_group ()->position ().x) << "two beats in";
	/* the region's own scale: samples and beats from its position, at
	 * 120 bpm and 48 kHz a beat of 24000 samples and 50 pixels */
	EXPECT_EQ (Horolog::Beats (1, 0), v->region_samples_to_region_beats (24000));
	EXPECT_EQ (Horolog::Beats (0, 960), v->region_samples_to_region_beats (12000));
	EXPECT_DOUBLE_EQ (1.5, v->region_samples_to_region_beats_double (36000));
	EXPECT_EQ (48000, v->region_beats_to_region_samples (Horolog::Beats (2, 0)));
	EXPECT_EQ (6000, v->region_beats_to_region_samples (Horolog::Beats (0, 480)));
	EXPECT_DOUBLE_EQ (100.0, v->get_position_pixels ());
	EXPECT_DOUBLE_EQ (300.0, v->get_end_position_pixels ()) << "four beats long";
	MidiStreamView& sv = *lane->midi_view ();
	EXPECT_EQ (60, sv.data_note_min ());
	EXPECT_EQ (72, sv.data_note_max ());
	sv.apply_note_range (60, 71, true);
	ASSERT_EQ (60, v->lowest_shown_note ());
	ASSERT_EQ (71, v->highest_shown_note ());
	EXPECT_EQ (5u, v->events ().size ()) << "no item for the note after the region's end";
	EXPECT_EQ (0, item_of (v, 62));

	const Rows rows = rows_of (v);
	struct Case {
		uint8_t note;
		double x0, x1;
		bool shown;
		char const* why;
	};
	const Case cases[] = {
		{ 60, 0, 49, true, "the first beat, one pixel short of the next" },
		{ 64, 50, 74, true, "half a beat" },
		{ 67, 100, 149, true, "" },
		{ 71, 150, 199, true, "cut at the region's end" },
		{ 72, 150, 199, false, "above the range: kept, hidden" },
	};
	for (Case const& c : cases) {
		::Note* n = dynamic_cast<::Note*> (item_of (v, c.note));
		ASSERT_TRUE (n) << (int) c.note;
		EXPECT_DOUBLE_EQ (c.x0, n->x0 ()) << (int) c.note << " " << c.why;
		EXPECT_DOUBLE_EQ (c.x1, n->x1 ()) << (int) c.note << " " << c.why;
		EXPECT_EQ (c.shown, n->item ()->visible ()) << (int) c.note << " " << c.why;
		if (c.shown) {
			EXPECT_DOUBLE_EQ (std::floor (rows.top (c.note)) + 1, n->y0 ()) << (int) c.note;
			EXPECT_DOUBLE_EQ (n->y0 () + std::max (1.0, std::floor (rows.note) - 1), n->y1 ())
				<< (int) c.note;
		}
	}
	EXPECT_LT (dynamic_cast<::Note*> (item_of (v, 71))->y1 (), dynamic_cast<::Note*> (item_of (v, 60))->y0 ())
		<< "higher notes above";

	/* a wider range shows the same item, a narrower one hides it again */
	NoteBase* high = item_of (v, 72);
	sv.apply_note_range (60, 72, true);
	EXPECT_EQ (high, item_of (v, 72));
	EXPECT_TRUE (high->item ()->visible ());
	sv.apply_note_range (60, 71, true);
	EXPECT_EQ (high, item_of (v, 72));
	EXPECT_FALSE (high->item ()->visible ());
	EXPECT_EQ ("71", lane->gui_property ("note-range-max")) << "the lane keeps its range";
	screenshot ("midi-lane-notes");

	/* a change of the model is shown: the old notes go, the new one comes */
	boost::shared_ptr<SORREL::MidiSource> src = r->midi_source (0);
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		uint8_t on[] = { 0x90, 65, 100 }, off[] = { 0x80, 65, 0 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (1, 0), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	ASSERT_TRUE (run_until ([&] { return v->events ().size () == 1u; }));
	EXPECT_TRUE (item_of (v, 65));
}

/* Rows taller than about 20 pixels show more notes instead: the range is
 * widened to 5% of the height, down first and then alternately, never past
 * 0 or 127; the piano-roll rows appear from 140 pixels on, dark for the
 * black keys. */
TEST_F (MidiLaneTest, TheVisibleNoteRangeWidensInTallLanesAndDrawsThePianoRollRows)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Range");
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	MidiStreamView& sv = *lane->midi_view ();
	struct Case {
		double height;
		uint8_t lowest, highest;
		uint8_t want_lowest, want_highest;
		char const* why;
	};
	const Case cases[] = {
		{ 300, 60, 71, 58, 73, "floor(300/11) > 20: 15 notes, down, up, down, up" },
		{ 300, 0, 11, 0, 15, "at the bottom it widens upwards" },
		{ 300, 116, 127, 112, 127, "at the top it widens downwards" },
		{ 200, 60, 71, 60, 71, "rows of 18 pixels stay" },
		{ 1000, 0, 127, 0, 127, "the whole range cannot widen" },
	};
	for (Case const& c : cases) {
		ASSERT_EQ (0, sv.set_height (c.height)) << c.why;
		sv.apply_note_range (c.lowest, c.highest, true);
		EXPECT_EQ (c.want_lowest, sv.lowest_note ()) << c.why;
		EXPECT_EQ (c.want_highest, sv.highest_note ()) << c.why;
		EXPECT_EQ (c.want_lowest, sv.note_range_adjustment ().get_value ()) << c.why;
		EXPECT_EQ (c.want_highest - c.want_lowest, sv.note_range_adjustment ().get_page_size ()) << c.why;
	}

	/* the note under a y: the highest at the top, the lowest at the rows' end, lower below them */
	ASSERT_EQ (0, sv.set_height (200));
	sv.apply_note_range (60, 71, true);
	EXPECT_EQ (71, sv.y_to_note (0));
	EXPECT_EQ (60, sv.y_to_note (sv.contents_height () - 0.01));
	EXPECT_EQ (59, sv.y_to_note (sv.contents_height () + sv.note_height ()));

	/* one outline per row and one band per row; C sharp dark, C light */
	UIConfiguration& c (UIConfiguration::instance ());
	const uint32_t black = c.color_mod ("piano roll black", "piano roll black");
	const uint32_t white = c.color_mod ("piano roll white", "piano roll white");
	auto band_of = [&] (uint8_t note) {
		const double top = std::floor (sv.note_to_y (note)) + 0.5;
		for (auto const& l : sv.note_lines ()->lines ()) {
			if (l.width > 1 && std::fabs (l.position - l.width / 2 - top) < 1e-9) {
				return l.color;
			}
		}
		return 0u;
	};
	EXPECT_EQ (black, band_of (61));
	EXPECT_EQ (white, band_of (60));
	EXPECT_EQ (white, band_of (64));
	EXPECT_EQ (black, band_of (70));
	size_t outlines = 0;
	for (auto const& l : sv.note_lines ()->lines ()) {
		outlines += l.width == 1.0;
	}
	EXPECT_EQ (12u, outlines);

	ASSERT_EQ (0, sv.set_height (139));
	EXPECT_TRUE (sv.note_lines ()->lines ().empty ()) << "no rows in lanes under 140 pixels";
	ASSERT_EQ (0, sv.set_height (lane->current_height ()));
}

/* In percussive note mode every note is a diamond centred on its start,
 * as high as its row less two pixels; the track keeps the mode. */
TEST_F (MidiLaneTest, PercussiveNoteModeDrawsHitsAtTheNotesStarts)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Drums");
	boost::shared_ptr<SORREL::MidiRegion> r =
		add_region (t, source ("drums", { { 62, 0, 0.25 }, { 64, 1.5, 0.25 } }), 0, 96000);
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	ASSERT_TRUE (dynamic_cast<::Note*> (item_of (v, 62)));

	lane->set_note_mode (SORREL::Percussive);
	EXPECT_EQ (SORREL::Percussive, t->note_mode ());
	EXPECT_EQ ("Percussive", lane->gui_property ("note-mode"));
	const Rows rows = rows_of (v);
	const double size = std::max (1.0, std::floor (rows.note) - 2);
	for (auto c : { std::make_pair (62, 0.0), std::make_pair (64, 75.0) }) {
		Hit* h = dynamic_cast<Hit*> (item_of (v, c.first));
		ASSERT_TRUE (h) << c.first;
		EXPECT_DOUBLE_EQ (c.second, h->position ().x) << c.first;
		EXPECT_DOUBLE_EQ (1.5 + std::floor (rows.top (c.first)) + size / 2, h->position ().y) << c.first;
		EXPECT_DOUBLE_EQ (h->position ().x - size / 2, h->x0 ()) << c.first;
		EXPECT_DOUBLE_EQ (h->position ().y + size / 2, h->y1 ()) << c.first;
	}
	lane->set_note_mode (SORREL::Sustained);
	EXPECT_TRUE (dynamic_cast<::Note*> (item_of (v, 62)));
}

/* A track's automation lanes show a ghost of its MIDI region with a copy
 * of each note: rows divide the host lane's height by the source lane's
 * note range; a note whose item is hidden gets a hidden copy; the view's
 * redisplay hides the copies of notes outside its range. */
TEST_F (MidiLaneTest, AutomationLanesShowGhostsWithTheNotesLaidOutOverTheirHeight)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Ghosts");
	boost::shared_ptr<SORREL::MidiRegion> r = add_region (
		t,
		source ("ghosts",
			{ { 59, 0, 1 }, { 60, 0, 1 }, { 64, 1, 1 }, { 71, 2, 1 }, { 72, 3, 1 }, { 73, 3, 1 } }),
		48000, 96000);
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	MidiStreamView& sv = *lane->midi_view ();

	/* the gain lane got its ghost when the region's view came */
	ASSERT_TRUE (lane->gain_track ());
	MidiGhostRegion* gain_ghost = ghost_in (*lane->gain_track ());
	ASSERT_TRUE (gain_ghost);
	EXPECT_EQ (v->events ().size (), gain_ghost->events ().size ());
	EXPECT_TRUE (gain_ghost->base_rect ()->visible ()) << "an automation lane shows the ghost's background";

	struct Case {
		uint32_t host_height;
		uint8_t lowest, highest, note;
		double y, h;
		bool shown;
		char const* why;
	};
	const Case cases[] = {
		{ 100, 60, 71, 60, 100 - 100.0 / 12, 7, true, "range 12: rows of 8.33, copies floor(7.33)" },
		{ 100, 60, 71, 71, 0, 7, true, "the highest note at the top" },
		{ 100, 60, 71, 72, 0, 0, false, "its item is hidden, so is its copy" },
		{ 20, 0, 127, 64, 20 - 65 * 20 / 128.0, 1, true, "rows of 0.16: copies 1 pixel high" },
	};
	for (Case const& c : cases) {
		sv.apply_note_range (c.lowest, c.highest, true);
		ASSERT_EQ (c.lowest, sv.lowest_note ()) << c.why;
		ASSERT_EQ (c.highest, sv.highest_note ()) << c.why;
		SizedChild host (*ed, *lane, c.host_height);
		host.add_ghost (v);
		MidiGhostRegion* g = ghost_in (host);
		ASSERT_TRUE (g) << c.why;
		EXPECT_DOUBLE_EQ (100.0, g->group ()->position ().x) << "at the region's start";
		MidiGhostRegion::GhostEvent* e = copy_of (*g, c.note);
		ASSERT_TRUE (e) << c.why;
		EXPECT_EQ (c.shown, e->item->visible ()) << c.why;
		if (c.shown) {
			Rectangle* rect = dynamic_cast<Rectangle*> (e->item);
			ASSERT_TRUE (rect) << c.why;
			EXPECT_NEAR (c.y, rect->get ().y0, 1e-9) << c.why;
			EXPECT_DOUBLE_EQ (c.h, rect->get ().height ()) << c.why;
		}
	}
	/* each host lane went first: the view forgot their ghosts */
	for (GhostRegion* g : v->ghost_list ()) {
		EXPECT_TRUE (dynamic_cast<AutomationTimeAxisView*> (&g->host_lane ()))
			<< "only the automation lanes' ghosts are left";
	}

	/* the view's own range decides which copies its redisplay shows */
	sv.apply_note_range (60, 71, true);
	lane->show_all_automation ();
	ASSERT_TRUE (run_until ([&] { return !lane->gain_track ()->hidden (); }));
	v->apply_note_range (60, 72, true);
	struct Shown {
		uint8_t note;
		bool shown;
	};
	for (Shown const& c : { Shown { 59, false }, Shown { 60, true }, Shown { 72, true }, Shown { 73, false } }) {
		MidiGhostRegion::GhostEvent* e = copy_of (*gain_ghost, c.note);
		ASSERT_TRUE (e) << (int) c.note;
		EXPECT_EQ (c.shown, e->item->visible ()) << (int) c.note;
	}
	sv.apply_note_range (58, 74, true);
	screenshot ("midi-lane-ghosts");
	lane->hide_all_automation ();
}

/* A hidden automation lane's ghost misses the region's redisplays: when
 * the lane shows again its note copies lie where the notes are, not where
 * they were at another zoom or tempo (at twice their time, past the
 * region's end, after a zoom out). */
TEST_F (MidiLaneTest, AHiddenAutomationLanesGhostNotesFollowTheNotesWhenItShows)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Later");
	boost::shared_ptr<SORREL::MidiRegion> r =
		add_region (t, source ("later", { { 60, 0, 1 }, { 64, 2, 1 }, { 67, 3, 1 } }), 48000, 96000);
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	AutomationTimeAxisView* gain = lane->gain_track ().get ();
	ASSERT_TRUE (gain);
	MidiGhostRegion* g = ghost_in (*gain);
	ASSERT_TRUE (g);
	SORREL::TempoMap& map = s->tempo_map ();
	struct Restore {
		SORREL::TempoMap& map;
		~Restore () { map.change_initial_tempo (120, 4, 120); }
	} restore { map };

	struct Case {
		char const* what;
		SORREL::NoteMode mode;
		std::function<void ()> while_hidden;
	} const cases[] = {
		{ "zoomed out", SORREL::Sustained, [this] { zoom (960); } },
		{ "zoomed in", SORREL::Sustained, [this] { zoom (240); } },
		{ "a slower tempo", SORREL::Sustained, [&map] { map.change_initial_tempo (60, 4, 60); } },
		{ "hits, zoomed out", SORREL::Percussive, [this] { zoom (960); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		lane->set_note_mode (c.mode);
		run_pending ();
		g = ghost_in (*gain);
		ASSERT_TRUE (g);
		lane->hide_all_automation ();
		ASSERT_TRUE (run_until ([&] { return gain->hidden (); }));
		c.while_hidden ();
		run_pending ();
		lane->show_all_automation ();
		ASSERT_TRUE (run_until ([&] { return !gain->hidden (); }));
		run_pending ();
		for (uint8_t n : { 60, 64, 67 }) {
			NoteBase* item = item_of (v, n);
			MidiGhostRegion::GhostEvent* e = copy_of (*g, n);
			ASSERT_TRUE (item && e) << (int) n;
			if (Hit* h = dynamic_cast<Hit*> (item)) {
				EXPECT_DOUBLE_EQ (h->position ().x, e->item->position ().x) << (int) n;
				continue;
			}
			Rectangle* rect = dynamic_cast<Rectangle*> (e->item);
			ASSERT_TRUE (rect);
			EXPECT_DOUBLE_EQ (item->x0 (), rect->get ().x0) << (int) n;
			EXPECT_DOUBLE_EQ (item->x1 (), rect->get ().x1) << (int) n;
			EXPECT_LE (rect->get ().x1, g->base_rect ()->get ().x1) << "within the region";
		}
		zoom (480);
		map.change_initial_tempo (120, 4, 120);
		run_pending ();
	}
	lane->set_note_mode (SORREL::Sustained);
	lane->hide_all_automation ();
	s->routes ().remove_route (t);
	run_pending ();
}

/* Notes are selected by id in a region view, now or when a redisplay
 * shows them; a view with selected notes is in the editor selection until
 * the note selection is cleared, and the lane reports them by region. */
TEST_F (MidiLaneTest, NoteSelectionsArePerRegionViewAndMirroredInTheEditorSelection)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Pick");
	boost::shared_ptr<SORREL::MidiSource> src = source ("pick", { { 60, 0, 1 }, { 62, 1, 1 }, { 64, 2, 1 } });
	boost::shared_ptr<SORREL::MidiRegion> r = add_region (t, src, 0, 96000);
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	Selection& sel = ed->get_selection ();
	int regions_changed = 0;
	sigc::connection c = sel.MidiRegionsChanged.connect ([&] { ++regions_changed; });

	sel.set (1000, 2000);
	v->select_notes ({ 0, 2, 77 });
	EXPECT_EQ (2u, v->selected_notes ().size ());
	EXPECT_TRUE (item_of (v, 60)->selected ());
	EXPECT_FALSE (item_of (v, 62)->selected ());
	EXPECT_TRUE (item_of (v, 64)->selected ());
	EXPECT_EQ (std::set<int32_t> { 77 }, v->pending_select_ids ()) << "no shown note has that id";
	ASSERT_EQ (1u, sel.midi_regions.size ());
	EXPECT_EQ (v, sel.midi_regions.front ());
	EXPECT_EQ (1, regions_changed);
	EXPECT_TRUE (sel.time.empty ()) << "selecting notes ends a time selection";
	EXPECT_FALSE (sel.empty ());
	lane->midi_view ()->redisplay_track ();
	EXPECT_EQ (v, lane->view ()->find_view (r));
	EXPECT_EQ (2u, v->selected_notes ().size ()) << "the playlist shown again keeps the selection";

	std::list<std::pair<Kiln::ID, std::set<SORREL::MidiModel::NotePtr>>> per_region;
	ed->get_per_region_note_selection (per_region);
	ASSERT_EQ (1u, per_region.size ());
	EXPECT_EQ (r->id (), per_region.front ().first);
	std::set<int32_t> ids;
	for (auto const& n : per_region.front ().second) {
		ids.insert (n->id ());
	}
	EXPECT_EQ ((std::set<int32_t> { 0, 2 }), ids);

	/* a removed note goes from the selection; the last one takes the view out */
	v->remove_from_selection (item_of (v, 60));
	EXPECT_EQ (1u, sel.midi_regions.size ());
	v->remove_from_selection (item_of (v, 64));
	EXPECT_TRUE (sel.midi_regions.empty ());
	EXPECT_FALSE (item_of (v, 64)->selected ());

	/* clearing the editor's note selection clears every listed view; the
	 * cut buffers it owns go with it */
	v->select_notes ({ 1 });
	sel.add (new MidiCutBuffer);
	EXPECT_FALSE (sel.empty ()) << "a view with selected notes counts";
	sel.clear_midi_regions ();
	EXPECT_TRUE (sel.empty ()) << "copied notes count only for the internal selection";
	EXPECT_FALSE (sel.empty (true));
	sel.add_midi_region (v);
	sel.clear_midi_notes ();
	EXPECT_TRUE (v->selected_notes ().empty ());
	EXPECT_TRUE (sel.midi_regions.empty ());
	EXPECT_TRUE (sel.midi_notes.empty ());
	EXPECT_TRUE (sel.empty (true));

	/* the notes of a region whose view comes later are selected when it does */
	boost::shared_ptr<SORREL::MidiRegion> later =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "later", 0, 96000);
	sel.pending_midi_notes.push_back (std::make_pair (Kiln::ID (uint64_t (12345)), std::vector<int32_t> { 0 }));
	sel.pending_midi_notes.push_back (std::make_pair (later->id (), std::vector<int32_t> { 1 }));
	t->playlist ()->add_region (later, 192000);
	MidiRegionView* lv = view_of (lane, later);
	ASSERT_TRUE (lv);
	ASSERT_EQ (1u, lv->selected_notes ().size ());
	EXPECT_EQ (1, (*lv->selected_notes ().begin ())->note ()->id ());
	ASSERT_EQ (1u, sel.pending_midi_notes.size ()) << "the entry applied is gone, the other waits";
	EXPECT_EQ (Kiln::ID (uint64_t (12345)), sel.pending_midi_notes.front ().first);

	/* a view that goes leaves the list of views with selected notes */
	ASSERT_EQ ((std::list<RegionView*> { lv }), (std::list<RegionView*>) sel.midi_regions);
	t->playlist ()->remove_region (later);
	ASSERT_TRUE (run_until ([&] { return !lane->view ()->find_view (later); }));
	EXPECT_TRUE (sel.midi_regions.empty ());
	sel.clear_midi_notes ();
	c.disconnect ();
}

/* A lane made once the editor has idled shows its track's regions at once:
 * the editor still learns of their views, finds them by region and hands
 * them the notes waiting for them. */
TEST_F (MidiLaneTest, ALaneMadeAfterTheFirstIdleAnnouncesTheViewsItShowsAtOnce)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Late");
	boost::shared_ptr<SORREL::MidiRegion> r =
		add_region (t, source ("late", { { 60, 0, 1 }, { 62, 1, 1 } }), 0, 96000);
	ASSERT_TRUE (view_of (lane_for (t), r));
	ASSERT_TRUE (ed->have_idled ());
	delete ed->rtav_from_route (t);
	run_pending ();
	ASSERT_FALSE (ed->rtav_from_route (t));

	Selection& sel = ed->get_selection ();
	sel.pending_midi_notes.push_back (std::make_pair (r->id (), std::vector<int32_t> { 1 }));
	SORREL::RouteList rl { t };
	ed->lanes ().add_routes (rl);
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (t));
	ASSERT_TRUE (lane);
	MidiRegionView* v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (r));
	ASSERT_TRUE (v) << "shown as the lane is made";
	RegionSelection found;
	ed->get_regionviews_by_id (r->id (), found);
	EXPECT_EQ ((std::list<RegionView*> { v }), (std::list<RegionView*>) found);
	/* (the new lane is selected then, which drops the selected objects) */
	EXPECT_TRUE (sel.pending_midi_notes.empty ()) << "given to the view";
}

/* A selection of notes is saved with the editor's state by region and note
 * ids and selects the same notes once the session is loaded again. */
TEST_F (MidiLaneTest, ASavedNoteSelectionComesBackAfterTheSessionIsLoadedAgain)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Saved");
	boost::shared_ptr<SORREL::MidiRegion> r =
		add_region (t, source ("saved", { { 60, 0, 1 }, { 62, 1, 1 }, { 64, 2, 1 }, { 65, 3, 1 } }), 0, 96000);
	const Kiln::ID region = r->id ();
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	v->select_notes ({ 1, 3 });
	ASSERT_EQ (2u, v->selected_notes ().size ());
	std::unique_ptr<XMLNode> state (&ed->get_selection ().get_state ());
	XMLNode const* notes = state->child ("MIDINotes");
	ASSERT_TRUE (notes);
	EXPECT_EQ (region.to_s (), notes->property ("region-id")->value ());
	EXPECT_EQ (2u, notes->children ().size ());
	ASSERT_EQ (0, ui->save_state_canfail ());

	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::MidiTrack> back =
		boost::dynamic_pointer_cast<SORREL::MidiTrack> (s->routes ().route_by_name ("Saved"));
	ASSERT_TRUE (back);
	boost::shared_ptr<SORREL::Region> br = back->playlist ()->region_by_id (region);
	ASSERT_TRUE (br);
	MidiTimeAxisView* blane = lane_for (back);
	ASSERT_TRUE (blane);
	MidiRegionView* bv = view_of (blane, br);
	ASSERT_TRUE (bv);
	ASSERT_TRUE (run_until ([&] { return bv->selected_notes ().size () == 2u; }));
	std::set<int32_t> ids;
	for (NoteBase* n : bv->selected_notes ()) {
		ids.insert (n->note ()->id ());
	}
	EXPECT_EQ ((std::set<int32_t> { 1, 3 }), ids);
	EXPECT_TRUE (item_of (bv, 62)->selected ());
	EXPECT_TRUE (item_of (bv, 65)->selected ());
	EXPECT_FALSE (item_of (bv, 60)->selected ());
	EXPECT_TRUE (ed->get_selection ().pending_midi_notes.empty ()) << "applied and gone";
	ASSERT_EQ (1u, ed->get_selection ().midi_regions.size ());
	EXPECT_EQ (bv, ed->get_selection ().midi_regions.front ());
}

/* A note's colour by velocity blends the two theme colours of its band,
 * component by component, and takes the "midi note" alpha; an unselected
 * note's outline is its fill halfway to opaque black, halves to even. */
TEST_F (MidiLaneTest, NoteColoursFollowTheVelocityBandsAndTheOutlineRule)
{
	UIConfiguration& c (UIConfiguration::instance ());
	NoteBase::set_colors ();
	const double alpha = c.modifier ("midi note").a ();
	auto mix = [&] (char const* lo, char const* hi, double f) {
		const uint32_t l = c.color (lo), u = c.color (hi);
		uint32_t out = 0;
		for (int shift = 24; shift >= 0; shift -= 8) {
			const double v = ((l >> shift) & 0xff) * (1 - f) + ((u >> shift) & 0xff) * f;
			out |= (uint32_t) std::nearbyint (v) << shift;
		}
		return Guikit::change_alpha (out, alpha);
	};
	struct Case {
		uint8_t velocity;
		char const *lower, *upper;
		double f;
	};
	const Case cases[] = {
		{ 0, "midi meter color0", "midi meter color1", 0 },
		{ 31, "midi meter color0", "midi meter color1", 31 / 32.0 },
		{ 32, "midi meter color2", "midi meter color3", 0 },
		{ 80, "midi meter color4", "midi meter color5", 16 / 36.0 },
		{ 105, "midi meter color6", "midi meter color7", 5 / 12.0 },
		{ 127, "midi meter color8", "midi meter color9", 15 / 17.0 },
	};
	for (Case const& k : cases) {
		EXPECT_EQ (mix (k.lower, k.upper, k.f), NoteBase::meter_style_fill_color (k.velocity, false))
			<< (int) k.velocity;
		EXPECT_EQ (NoteBase::meter_style_fill_color (k.velocity, false),
			   NoteBase::meter_style_fill_color (k.velocity, true))
			<< "selection does not change it";
	}
	struct Outline {
		uint32_t fill, outline;
	};
	for (Outline const& o : { Outline { 0x204060ff, 0x102030ff }, Outline { 0x21000001, 0x10000080 },
				  Outline { 0xffffff00, 0x80808080 } }) {
		EXPECT_EQ (o.outline, NoteBase::outline_for (o.fill)) << std::hex << o.fill;
	}
}

/* A copy drag of a region along its lane and onto another MIDI lane: the
 * source playlist keeps its region once, the copy lands where the pointer
 * left it with a view of its own showing the notes, and undo takes only
 * the copy away. */
TEST_F (MidiLaneTest, ACopyDragAddsACopyAndLeavesTheRegionOnce)
{
	boost::shared_ptr<SORREL::MidiTrack> from = new_track ("CopyFrom");
	boost::shared_ptr<SORREL::MidiTrack> to = new_track ("CopyTo");
	boost::shared_ptr<SORREL::MidiRegion> r =
		add_region (from, source ("copied", { { 60, 0, 1 }, { 64, 1, 1 } }), 48000, 96000);
	MidiTimeAxisView* from_lane = lane_for (from);
	MidiTimeAxisView* to_lane = lane_for (to);
	ASSERT_TRUE (from_lane && to_lane);
	ed->ensure_time_axis_view_is_visible (*from_lane, true);
	run_pending ();
	samplepos_t const later = 48000 + 200 * 480;

	for (boost::shared_ptr<SORREL::MidiTrack> dest : { from, to }) {
		MidiTimeAxisView* dest_lane = lane_for (dest);
		SCOPED_TRACE (dest->name ());
		MidiRegionView* v = view_of (from_lane, r);
		ASSERT_TRUE (v);
		uint32_t const depth = s->undo ().undo_depth ();
		drag_in_steps (new RegionMoveDrag (ed, v->get_canvas_group (), v, { v }, false, true),
			       at (from_lane, 50000), at (dest_lane, 50000 + 200 * 480),
			       Guikit::Keyboard::CopyModifier);

		SORREL::RegionList const src = from->playlist ()->region_list ();
		EXPECT_EQ (1, std::count (src.begin (), src.end (), r)) << "the region is in its playlist once";
		EXPECT_EQ (48000, r->position ());
		boost::shared_ptr<SORREL::Region> copy;
		for (boost::shared_ptr<SORREL::Region> const& c : dest->playlist ()->region_list ()) {
			if (c != r) {
				copy = c;
			}
		}
		ASSERT_TRUE (copy);
		EXPECT_EQ (later, copy->position ());
		EXPECT_EQ (r->midi_source (0), boost::dynamic_pointer_cast<SORREL::MidiRegion> (copy)->midi_source (0));
		EXPECT_EQ (dest == from ? 2u : 1u, dest->playlist ()->region_list ().size ());
		MidiRegionView* cv = view_of (dest_lane, copy);
		ASSERT_TRUE (cv);
		EXPECT_EQ (2u, cv->events ().size ());
		ASSERT_EQ (1u, ed->get_selection ().regions.size ());
		EXPECT_EQ (cv, ed->get_selection ().regions.front ()) << "the copy is selected";
		EXPECT_EQ (view_of (from_lane, r), v) << "the region's view stays";
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		screenshot ("midi-region-copied");

		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
		/* the playlist's state before: the region comes back as a new object */
		SORREL::RegionList const back = from->playlist ()->region_list ();
		ASSERT_EQ (1u, back.size ());
		EXPECT_EQ (r->id (), back.front ()->id ());
		EXPECT_EQ (48000, back.front ()->position ());
		EXPECT_EQ (dest == from ? 1u : 0u, dest->playlist ()->region_list ().size ());
		EXPECT_EQ (1u, from_lane->view ()->region_view_list ().size ());
		r = boost::dynamic_pointer_cast<SORREL::MidiRegion> (back.front ());
		ASSERT_TRUE (r);
	}
}

/* Editing inside regions, inverting the selection inverts the notes of the
 * views that have selected notes, not the objects. */
TEST_F (MidiLaneTest, InvertingTheSelectionInsideRegionsInvertsTheNotes)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Invert");
	boost::shared_ptr<SORREL::MidiSource> src = source ("invert", { { 60, 0, 1 }, { 62, 1, 1 }, { 64, 2, 1 } });
	boost::shared_ptr<SORREL::MidiRegion> r = add_region (t, src, 0, 96000);
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	Selection& sel = ed->get_selection ();
	Editing::MouseMode const was = ed->current_mouse_mode ();

	for (Editing::MouseMode m : { Editing::MouseDraw, Editing::MouseContent }) {
		SCOPED_TRACE (m);
		ed->set_mouse_mode (m, true);
		run_pending ();
		ASSERT_TRUE (ed->internal_editing ());
		sel.clear_midi_notes ();
		v->select_notes ({ 0 });
		ASSERT_EQ (1u, v->selected_notes ().size ());
		ed->invert_selection ();
		EXPECT_FALSE (item_of (v, 60)->selected ());
		EXPECT_TRUE (item_of (v, 62)->selected ());
		EXPECT_TRUE (item_of (v, 64)->selected ());
		EXPECT_EQ (2u, v->selected_notes ().size ());
		ed->invert_selection ();
		EXPECT_EQ (1u, v->selected_notes ().size ()) << "and back";
		EXPECT_TRUE (item_of (v, 60)->selected ());
		ASSERT_EQ (1u, sel.midi_regions.size ()) << "the view stays listed";
	}
	sel.clear_midi_notes ();
	ed->set_mouse_mode (was, true);
	run_pending ();
}

/* The MIDI entries of the context menu stand after "Height", the same on a
 * track's lane and a bus's, and close with a separator of their own. */
TEST_F (MidiLaneTest, TheDisplayMenuHoldsTheMidiEntriesAfterTheHeight)
{
	boost::shared_ptr<SORREL::Route> track = new_track ("Menu Track");
	boost::shared_ptr<SORREL::Route> bus =
		s->routes ().new_midi_route (nullptr, 1, "Menu Bus", false, nullptr, nullptr).front ();
	for (auto const& r : { track, bus }) {
		SCOPED_TRACE (r->name ());
		MidiTimeAxisView* lane = lane_for (r);
		ASSERT_TRUE (lane);
		lane->build_display_menu ();
		std::vector<std::string> got;
		for (Gtk::Widget* w : lane->display_menu_ptr ()->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
			got.push_back (l ? std::string (l->get_text ()) : "-");
		}
		auto h = std::find (got.begin (), got.end (), "Height");
		ASSERT_NE (got.end (), h);
		ASSERT_GE (got.end () - h, 8);
		EXPECT_EQ ((std::vector<std::string> { "Height", "-", "Note Range", "Note Mode", "Channel Selector...",
						       "Patch Selector...", "Color Mode", "-" }),
			   std::vector<std::string> (h, h + 8));
	}
	s->routes ().remove_route (bus);
	s->routes ().remove_route (track);
	run_pending ();
}

/* A MIDI track's lane follows its route like any track lane: a new
 * panner brings its pan lanes, and a region that comes later shows its
 * ghost in every lane underlaid with this one. */
TEST_F (MidiLaneTest, TheLaneFollowsItsPannerAndShowsNewRegionsInItsUnderlays)
{
	boost::shared_ptr<SORREL::MidiTrack> t = new_track ("Followed");
	boost::shared_ptr<SORREL::MidiTrack> other = new_track ("Underlaid");
	MidiTimeAxisView* lane = lane_for (t);
	MidiTimeAxisView* mirror = lane_for (other);
	ASSERT_TRUE (lane && mirror);

	ASSERT_TRUE (t->panner_shell ());
	ASSERT_FALSE (lane->pan_tracks ().empty ());
	boost::shared_ptr<AutomationTimeAxisView> pan = lane->pan_tracks ().front ();
	lane->create_automation_child (pan->parameter (), true);
	ASSERT_TRUE (pan->marked_for_display ());
	/* one input and then two: at least one of them is another panner */
	t->panner_shell ()->configure (1, 2);
	t->panner_shell ()->configure (2, 2);
	EXPECT_TRUE (run_until ([&] { return !pan->marked_for_display (); }))
		<< "the pan lanes are set up again for the new panner, no one asking the lane";
	EXPECT_FALSE (lane->pan_tracks ().empty ());

	mirror->add_underlay (lane->view ());
	ASSERT_FALSE (ghost_in (*mirror));
	boost::shared_ptr<SORREL::MidiRegion> r = add_region (t, source ("followed", { { 60, 0, 1 } }), 0, 96000);
	MidiRegionView* v = view_of (lane, r);
	ASSERT_TRUE (v);
	MidiGhostRegion* g = ghost_in (*mirror);
	ASSERT_TRUE (g) << "the underlaid lane got the new region's ghost";
	EXPECT_EQ (v, &g->owner_view ());

	mirror->remove_underlay (lane->view ());
	s->routes ().remove_route (other);
	s->routes ().remove_route (t);
	run_pending ();
}
