/* The editor's selection model in a running program with a session: lane
 * lists, region and time selections, the editor selection with its
 * exclusions and signals, its lanes kept by the engine, its saved form
 * across a session reload, and the memento that undoes a change. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "kiln/memento_command.h"
#include "kiln/string_convert.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/core_selection.h"
#include "sorrel/event_type_map.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"

#include "editor/editor.h"
#include "editor/marker.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/selection_memento.h"
#include "tableau/canvas.h"
#include "tableau/scroll_group.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"
#include "transport/audio_clock.h"
#include "transport/time_info_box.h"

using SORREL::samplepos_t;

namespace {

/* a concrete view announces that it goes, as every region view does */
class TestRegionView : public RegionView
{
public:
	// The view registers itself with the editor while being built, so a test needs no separate
	// step. Without an editor instance it is still built, only unannounced.
	TestRegionView (TimeAxisView& tv, boost::shared_ptr<SORREL::Region> r)
		: RegionView (tv.canvas_display (), tv, r, 480, 0x8aa6c1ff)
	{
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->region_view_added (this);
		}
	}
	// Emitted from the destructor body, while the RegionView part of the object is still whole.
	// Selections drop the pointer on this signal, so the tests can end a view just by erasing it
	// from views.
	~TestRegionView () override { RegionViewGoingAway (this); /* EMIT SIGNAL */ }
	GhostRegion* add_ghost (TimeAxisView&) override { return 0; }
};

// Counts how often one Selection emits each signal, from the moment of construction, so what the
// fixture's clearing emitted is not included. The handlers capture this, so an instance has to
// stay where it was built.
struct Signals {
	int tracks = 0, regions = 0, time = 0, playlists = 0, points = 0, markers = 0, lines = 0;
	std::vector<sigc::connection> c;
	explicit Signals (Selection& s)
	{
		c.push_back (s.TracksChanged.connect ([this] { ++tracks; }));
		c.push_back (s.RegionsChanged.connect ([this] { ++regions; }));
		c.push_back (s.TimeChanged.connect ([this] { ++time; }));
		c.push_back (s.PlaylistsChanged.connect ([this] { ++playlists; }));
		c.push_back (s.PointsChanged.connect ([this] { ++points; }));
		c.push_back (s.MarkersChanged.connect ([this] { ++markers; }));
		c.push_back (s.LinesChanged.connect ([this] { ++lines; }));
	}
	// The Selection belongs to the editor and outlives this object. A handler left connected would
	// write into a dead counter at the next emission, at the latest when TearDown clears the
	// selection.
	~Signals ()
	{
		for (auto& x : c) {
			x.disconnect ();
		}
	}
};

// Nothing is filtered here: order and duplicates reach the constructor as written, so a test can
// pass { a, bus, a } and see what TrackViewList::add makes of it.
TrackViewList
tl (std::vector<TimeAxisView*> const& v)
{
	return TrackViewList (std::list<TimeAxisView*> (v.begin (), v.end ()));
}

// Gives the ranges in the order held and without their ids, so that one comparison checks bounds
// and order together. Tests that care about ids read them from the TimeSelection itself.
std::vector<std::pair<samplepos_t, samplepos_t>>
ranges (TimeSelection const& t)
{
	std::vector<std::pair<samplepos_t, samplepos_t>> out;
	for (auto const& r : t) {
		out.push_back (std::make_pair (r.start, r.end));
	}
	return out;
}

class SelectionTest : public AppFixture
{
protected:
	// Shared by the tests of the suite. It stays null when the folders could not be made or the
	// cast in SetUpTestSuite fails, and the first assertion in SetUp turns that into a failure of
	// each test.
	static inline Editor* ed = nullptr;

	static void SetUpTestSuite ()
	{
		// A skip on failure is not possible from the tests' point of view here, so the function
		// just returns and leaves ed null for SetUp to report.
		if (!fresh_folders ("/tmp/mz-selection-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// add_view imports this file on each call, so it has to be there before the first test
		// runs.
		write_wav (home + "/tone.wav", 48000);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		// Read again for each test, since a test may reload the session and the earlier pointer
		// would then name a session that is gone.
		s = ui->session ();
		sel = &ed->get_selection ();
		// The selected lanes live in the engine's selection, the rest in the editor's, so both are
		// emptied. Running the pending work afterwards keeps late announcements out of the
		// counters of the test that follows.
		sel->clear ();
		s->selection ().clear_stripables ();
		run_pending ();
	}

	void TearDown () override
	{
		// Views go before the lanes they were built on. The order has to be written out: lanes is
		// declared after views, so leaving it to the member destructors would end the lanes first.
		views.clear ();
		lanes.clear ();
		sel->clear ();
		run_pending ();
	}

	/* a track (or bus) with its lane in the editor, at that order */
	RouteTimeAxisView* add_lane (bool track = true)
	{
		boost::shared_ptr<SORREL::Route> r;
		if (track) {
			r = s->new_audio_track (1, 2, nullptr, 1, "T").front ();
		} else {
			// A bus lane has no playlist to put regions on, so add_view is for lanes made with
			// track set to true.
			r = s->new_audio_route (2, 2, nullptr, 1, "B").front ();
		}
		/* a bare lane in place of the editor's own (which the new route's
		 * lane selected), so that the only region views are the test's */
		RouteTimeAxisView* own = ed->rtav_from_route (r);
		sel->remove (own);
		delete own;
		// The size is read before the new entry is stored, so the first lane gets order 0, the
		// second 1 and so on.
		lanes.emplace_back (new Lane (*ed, s, *ed->track_canvas (), (int) lanes.size ()));
		lanes.back ()->set_route (r);
		// The editor is given a plain pointer; the unique_ptr in lanes decides when the lane ends.
		// The route is set first, so the editor meets a lane that already has one.
		ed->add_time_axis_view (lanes.back ().get ());
		return lanes.back ().get ();
	}

	/* a region at pos on the lane's playlist, with its view */
	TestRegionView* add_view (RouteTimeAxisView* lane, samplepos_t pos, samplepos_t len = 100)
	{
		// Each call imports the file anew, so two views never share a region. The length counts
		// samples: 100 samples at position 5000 end at 5099.
		auto srcs = s->import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		auto r = SORREL::AudioRegion::create (*s, sl, "r", 0, len);
		// The region joins the playlist before its view exists, because a RegionSelection refuses
		// a view whose region is on no playlist.
		lane->track ()->playlist ()->add_region (r, pos);
		views.emplace_back (new TestRegionView (*lane, r));
		return views.back ().get ();
	}

	// A copy in the order the selection holds the lanes, so comparisons check the order as well as
	// the members. Changes to lanes arrive through the engine, so callers run the pending work
	// before they read this.
	std::vector<TimeAxisView*> tracks () const
	{
		return std::vector<TimeAxisView*> (sel->tracks.begin (), sel->tracks.end ());
	}

	SORREL::Session* s = nullptr;
	Selection* sel = nullptr;
	std::vector<std::unique_ptr<TestRegionView>> views;
	// Subclassed to set the base's order and hidden state directly, which gives a test lane a
	// known place without having the editor lay it out.
	struct Lane : public RouteTimeAxisView {
		Lane (PublicEditor& e, SORREL::Session* s, SorrelCanvas::Canvas& c, int order)
			: RouteTimeAxisView (e, s, c)
		{
			_order = order;
			_hidden = false;
		}
	};

	std::vector<std::unique_ptr<Lane>> lanes;
};

} // namespace

TEST_F (SelectionTest, LaneListsAddOnceAndGiveRoutesAndUniquePlaylists)
{
	RouteTimeAxisView* a = add_lane ();
	RouteTimeAxisView* bus = add_lane (false);
	RouteTimeAxisView* b = add_lane ();
	// From here a and b share one playlist, which makes b the entry that
	// filter_to_unique_playlists has to drop below.
	ASSERT_EQ (0, b->track ()->use_playlist (a->track ()->playlist ()));

	TrackViewList l;
	// The result of add is what was newly taken, not the whole list. The second a is checked
	// against the entry just added by the same call, so { a, bus, a } gives { a, bus }.
	EXPECT_EQ ((std::list<TimeAxisView*> { a, bus }), l.add (tl ({ a, bus, a })));
	EXPECT_TRUE (l.add (tl ({ bus, a })).empty ()) << "all present: nothing added";
	EXPECT_TRUE (l.add (TrackViewList ()).empty ());
	EXPECT_EQ ((std::list<TimeAxisView*> { a, bus }), (std::list<TimeAxisView*>) l);

	TrackViewList shared ({ a, nullptr, bus, b });
	EXPECT_EQ ((SORREL::RouteList { a->route (), bus->route (), b->route () }), shared.routelist ())
		<< "the empty entry gives nothing";
	EXPECT_EQ ((std::list<TimeAxisView*> { a, nullptr, bus }),
		   (std::list<TimeAxisView*>) shared.filter_to_unique_playlists ())
		<< "the second lane on the shared playlist goes; the bus and the empty entry stay";
	// Both routelist and the filter return new lists; the source keeps its four entries, the empty
	// one included.
	EXPECT_EQ (4u, shared.size ());
}

TEST_F (SelectionTest, TimeRangesMergeWhenTheyShareASample)
{
	struct Case {
		std::vector<std::pair<samplepos_t, samplepos_t>> in, out;
		bool merged;
	};
	// Both ends of a range count as part of it: 100 to 200 and 200 to 300 share sample 200 and
	// merge, while 100 to 199 and 200 to 300 share none. In the third case the first two become 0
	// to 60, and only that grown range is sure to reach 55 to 100 in one chain.
	const Case cases[] = {
		{ { { 100, 200 }, { 200, 300 } }, { { 100, 300 } }, true },
		{ { { 100, 199 }, { 200, 300 } }, { { 100, 199 }, { 200, 300 } }, false }, /* adjacent only */
		{ { { 0, 50 }, { 40, 60 }, { 55, 100 } }, { { 0, 100 } }, true },
		{ { { 10, 20 }, { 0, 100 } }, { { 0, 100 } }, true }, /* inside: the first keeps its place */
		{ { { 50, 10 }, { 0, 100 } }, { { 50, 10 }, { 0, 100 } }, false }, /* backwards: never merged */
	};
	for (auto const& c : cases) {
		TimeSelection t;
		uint32_t id = 0;
		for (auto const& r : c.in) {
			// Ids run 1, 2, 3 in the order of input, so the check for id 1 below shows that a
			// merge grows the first range rather than making a new one, even where the second
			// range encloses it.
			t.push_back (SORREL::AudioRange (r.first, r.second, ++id));
		}
		EXPECT_EQ (c.merged, t.consolidate ());
		EXPECT_EQ (c.out, ranges (t));
		EXPECT_EQ (1u, t.front ().id) << "the survivor keeps the first range's id";
		EXPECT_FALSE (t.consolidate ()) << "nothing left to merge";
	}
	TimeSelection t;
	EXPECT_EQ (0, t.start ());
	EXPECT_EQ (0, t.end_sample ());
	EXPECT_EQ (0, t.length ());
	t.push_back (SORREL::AudioRange (1000, 1999, 7));
	// The length counts both end samples: 1999 - 1000 + 1 is 1000. With the second range it is
	// measured from the first start to the last end, 3999 - 1000 + 1, or 3000.
	EXPECT_EQ (1000, t.length ());
	t.push_back (SORREL::AudioRange (3000, 3999, 7));
	EXPECT_EQ (3000, t.length ()) << "gaps included";
	// The index is an id, not a position; two entries carry id 7 and the one pushed first is
	// found.
	EXPECT_EQ (1000, t[7].start) << "the first range of an id held twice";
}

TEST_F (SelectionTest, RegionSelectionsKeepLayersAndLoseDeadViews)
{
	RouteTimeAxisView* lane = add_lane ();
	TestRegionView* low = add_view (lane, 0);
	TestRegionView* mid = add_view (lane, 0); /* above low */
	TestRegionView* apart = add_view (lane, 5000);
	ASSERT_LT (low->region ()->layer (), mid->region ()->layer ());

	RegionSelection rs;
	// The upper region is added first, so by_layer cannot pass by merely repeating the order of
	// adding.
	EXPECT_TRUE (rs.add (mid));
	EXPECT_TRUE (rs.add (low));
	EXPECT_FALSE (rs.add (low)) << "twice";
	EXPECT_TRUE (rs.add (apart));
	// low and apart are both on layer 0. That low comes first shows that, within a layer, the one
	// added earlier stays ahead.
	EXPECT_EQ (low, rs.by_layer ().front ());
	EXPECT_EQ (mid, rs.by_layer ().back ()) << "apart overlaps nothing: layer 0 too";
	EXPECT_EQ (0, rs.start ());
	EXPECT_EQ (5099, rs.end_sample ());

	std::list<RegionView*> out { apart };
	// by_position adds its three views to what the caller's list already holds, so apart appears
	// twice among the four. It starts at 5000, the latest position, and so ends up last.
	rs.by_position (out);
	EXPECT_EQ (4u, out.size ()) << "earlier contents are sorted with the rest";
	EXPECT_EQ (apart, out.back ());

	/* a region that left its playlist is not taken, also not by a copy */
	RegionSelection copy_src;
	// Added while the region is still on its playlist; the removal on the next line then leaves
	// copy_src holding a view that a fresh add, and a copy, must refuse.
	copy_src.add (apart);
	lane->track ()->playlist ()->remove_region (apart->region ());
	RegionSelection fresh;
	EXPECT_FALSE (fresh.add (apart));
	EXPECT_TRUE (fresh.by_layer ().empty ());
	copy_src.pending.push_back (Kiln::ID ());
	RegionSelection copy (copy_src);
	EXPECT_TRUE (copy.empty ());
	EXPECT_TRUE (copy.pending.empty ()) << "pending ids are not copied";

	/* a view that goes leaves every selection that held it */
	RegionSelection other;
	other.add (low);
	// The first entry is low. Erasing it runs the view's destructor, whose signal takes it out of
	// both rs and other; from here on the pointer serves only for comparison.
	views.erase (views.begin ());
	run_pending ();
	EXPECT_FALSE (rs.contains ((RegionView*) low));
	EXPECT_TRUE (other.empty ());
	// mid and apart remain. The region of apart left the playlist above, but rs still holds the
	// view: the playlist is checked when a view is added, not for those already held.
	EXPECT_EQ (2u, rs.by_layer ().size ());
}

TEST_F (SelectionTest, SelectingObjectsDropsTimeAndTimeDropsObjects)
{
	RouteTimeAxisView* lane = add_lane ();
	TestRegionView* rv = add_view (lane, 1000, 500);
	Signals n (*sel);

	EXPECT_EQ (1u, sel->set (100, 200));
	sel->add (rv);
	EXPECT_TRUE (sel->time.empty ());
	EXPECT_EQ (1, n.regions);
	EXPECT_EQ (3, n.time) << "set clears and sets; adding the region clears again";

	// Unlike set, add does not clear the time selection first, so time rises by one, from 3 to 4.
	// Dropping the region accounts for the one step of the regions counter, from 1 to 2.
	sel->add (150, 300);
	EXPECT_TRUE (sel->regions.empty ());
	EXPECT_EQ (2, n.regions);
	EXPECT_EQ (4, n.time);

	/* toggling a region emits twice, either way */
	const int before = n.regions;
	sel->toggle (rv);
	EXPECT_TRUE (sel->selected (rv));
	sel->toggle (rv);
	EXPECT_FALSE (sel->selected (rv));
	EXPECT_EQ (before + 4, n.regions);
}

TEST_F (SelectionTest, TimeOperationsGiveIdsMergeAndSort)
{
	Signals n (*sel);
	struct BadSet {
		samplepos_t s, e;
	};
	for (BadSet b : { BadSet { 0, 0 }, BadSet { 500, 100 } }) {
		const int t = n.time;
		// A range that is empty at zero or runs backwards is refused with the id 0. The earlier
		// selection is cleared all the same, and the one signal comes from that clearing, even if
		// nothing was held.
		EXPECT_EQ (0u, sel->set (b.s, b.e));
		EXPECT_TRUE (sel->time.empty ());
		EXPECT_EQ (t + 1, n.time);
	}
	const uint32_t first = sel->add (100, 200);
	// The new range overlaps 100 to 200 and is merged into it, so the id returned here is handed
	// out but no longer held by any range.
	const uint32_t second = sel->add (150, 300);
	EXPECT_NE (first, second);
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 100, 300 } }), ranges (sel->time));
	EXPECT_EQ (first, sel->time.front ().id) << "the merged range keeps the first id";

	sel->clear_time ();
	sel->add (500, 600);
	// Pushed straight onto the list, past Selection::add and its sorting, so that the next call
	// meets ranges out of order.
	sel->time.push_back (SORREL::AudioRange (100, 200, 99)); /* held in that order */
	// Moves only the outer edges: the earliest start becomes 10 and the latest end 900. 100 to 200
	// turns into 10 to 200, 500 to 600 into 500 to 900, and the gap between them stays. The result
	// is also sorted, which the input was not.
	sel->set_preserving_all_ranges (10, 900);
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 10, 200 }, { 500, 900 } }),
		   ranges (sel->time));

	sel->add (2000, 2100);
	const uint32_t fresh = sel->set (100, 500);
	EXPECT_EQ (1u, sel->time.size ());
	EXPECT_GT (fresh, second) << "a fresh id";

	sel->move_time (50);
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 150, 550 } }), ranges (sel->time));
	// The range is replaced in place and keeps its id, which is why the removal by the same id
	// below still finds it.
	sel->replace (fresh, 0, 10);
	EXPECT_EQ (0, sel->time.front ().start);
	const int t = n.time;
	sel->remove (fresh + 1000);
	EXPECT_EQ (t, n.time) << "an unknown id changes nothing";
	sel->remove (fresh);
	EXPECT_TRUE (sel->time.empty ());
}

TEST_F (SelectionTest, LanesAreTheEnginesSelectionInItsOrder)
{
	RouteTimeAxisView* a = add_lane ();
	RouteTimeAxisView* b = add_lane ();
	RouteTimeAxisView* c = add_lane (false);
	Signals n (*sel);
	int announced = 0;
	Kiln::ScopedConnectionList conns;
	// A static signal, not tied to one route, so it counts what the engine announces for all of
	// them. The connection ends with conns, before the counter it writes to.
	SORREL::PresentationInfo::Change.connect_same_thread (conns,
							      [&] (Kiln::PropertyChange const&) { ++announced; });

	/* without groups each lane stands for itself */
	struct Step {
		char op;
		std::vector<TimeAxisView*> lanes, after;
	};
	// The steps build on one another: each starts from the lanes the last one left. s is set, a
	// add, t toggle and r remove. Toggling b off and on again moves it from the front to the end,
	// because a lane selected anew is appended.
	const Step steps[] = {
		{ 's', { b, a }, { b, a } },
		{ 'a', { c }, { b, a, c } },
		{ 'a', { a }, { b, a, c } },
		{ 't', { b }, { a, c } },
		{ 't', { b }, { a, c, b } },
		{ 'r', { a, c }, { b } },
		{ 's', {}, {} },
	};
	for (auto const& st : steps) {
		TrackViewList l = tl (st.lanes);
		switch (st.op) {
		case 's':
			sel->set (l);
			break;
		case 'a':
			sel->add (l);
			break;
		case 't':
			sel->toggle (l);
			break;
		case 'r':
			sel->remove (l);
			break;
		}
		// The editor asks the engine to change the selected lanes and learns the result from its
		// announcement, so tracks () is only meaningful after the pending work has run.
		run_pending ();
		SCOPED_TRACE (testing::Message () << st.op << " of " << st.lanes.size ());
		EXPECT_EQ (st.after, tracks ());
		for (TimeAxisView* tv : { (TimeAxisView*) a, (TimeAxisView*) b, (TimeAxisView*) c }) {
			const bool in = std::find (st.after.begin (), st.after.end (), tv) != st.after.end ();
			EXPECT_EQ (in, sel->selected (tv));
			EXPECT_EQ (in, tv->selected ()) << "the lane shows it";
		}
	}

	/* one announcement per batch; setting what is selected asks nothing of the engine */
	sel->set (tl ({ a, b }));
	run_pending ();
	const int tracks_changed = n.tracks;
	const int before = announced;
	// The same two lanes in the other order count as the same selection, so no request is made,
	// nothing is announced and TracksChanged stays silent.
	sel->set (tl ({ b, a }));
	run_pending ();
	EXPECT_EQ (before, announced);
	EXPECT_EQ (tracks_changed, n.tracks);
	// Leaving only a means b has to go, yet the engine announces the whole change once.
	sel->set (tl ({ a }));
	run_pending ();
	EXPECT_EQ (before + 1, announced);
	EXPECT_EQ ((std::vector<TimeAxisView*> { a }), tracks ());

	/* selecting an object drops the lanes; the cut buffer never touches them */
	TestRegionView* rv = add_view ((RouteTimeAxisView*) a, 0);
	// The cut buffer is a Selection of its own that is not tied to the engine's lanes, so lane a
	// stays selected after this add. The same add on the editor's selection below drops it.
	ed->get_cut_buffer ().add (rv);
	run_pending ();
	EXPECT_EQ (1u, s->selection ().selected ());
	sel->add (rv);
	run_pending ();
	EXPECT_EQ (0u, s->selection ().selected ());
	EXPECT_TRUE (tracks ().empty ());
	/* a lane that goes leaves the selection */
	sel->set (tl ({ b }));
	run_pending ();
	// Index 1 is b, the lane just selected; destroying it must take it out of the selection
	// without any call to remove.
	lanes.erase (lanes.begin () + 1);
	run_pending ();
	EXPECT_TRUE (tracks ().empty ());
}

TEST_F (SelectionTest, PlaylistsAreHeldInUseWhileSelected)
{
	RouteTimeAxisView* a = add_lane ();
	boost::shared_ptr<SORREL::Playlist> pl = a->track ()->playlist ();
	// The track uses the playlist already, so the tests compare with this count rather than with
	// zero. Adding the playlist twice raises it by one, since the second add finds it held.
	const uint32_t users = pl->used ();
	sel->add (pl);
	sel->add (pl);
	EXPECT_EQ (users + 1, pl->used ());
	EXPECT_EQ (1u, sel->playlists.size ());
	sel->add (100, 200);
	EXPECT_TRUE (sel->playlists.empty ()) << "time drops objects";
	EXPECT_EQ (users, pl->used ());

	/* a copy let go of gives up its regions, and its listeners hear of it */
	TestRegionView* rv = add_view (a, 1000);
	// No track uses this playlist; the selection will be its only user. The local pointer keeps
	// the object alive after the selection lets go, so that its emptied state can still be read.
	boost::shared_ptr<SORREL::Playlist> copy (new SORREL::Playlist (*s, "copy", true));
	copy->add_region (SORREL::AudioRegion::create (*s, rv->region ()->sources (), "copy", 0, 100), 0);
	int removed = 0;
	Kiln::ScopedConnection heard;
	copy->RegionRemoved.connect_same_thread (heard, [&] (boost::weak_ptr<SORREL::Region>) { ++removed; });
	sel->add (copy);
	// Letting go of the last use empties the playlist, and its one region is reported through
	// RegionRemoved once.
	sel->clear_playlists ();
	EXPECT_TRUE (copy->empty ());
	EXPECT_EQ (1, removed);
	EXPECT_EQ (1u, pl->n_regions ()) << "the lane's own playlist keeps its region";
}

/* Automation lists: only automation lists are taken, each as a copy;
 * one with events drops time; they leave with the objects and count in
 * the comparison. */
TEST_F (SelectionTest, LinesAreCopiesOfAutomationLists)
{
	Signals n (*sel);
	Tessera::Parameter const gain (SORREL::GainAutomation);
	// The argument type is the general ControlList, so a plain list can be passed. It is turned
	// away like a null pointer, and neither emits a signal.
	sel->add (boost::shared_ptr<Tessera::ControlList> (
		new Tessera::ControlList (gain, Tessera::ControlList::Linear)));
	sel->add (boost::shared_ptr<Tessera::ControlList> ());
	EXPECT_TRUE (sel->lines.empty ()) << "neither a plain list nor none is taken";
	EXPECT_EQ (0, n.lines);

	boost::shared_ptr<SORREL::AutomationList> empty (new SORREL::AutomationList (gain));
	boost::shared_ptr<SORREL::AutomationList> full (new SORREL::AutomationList (gain));
	full->fast_simple_add (10, 0.5);
	struct Case {
		boost::shared_ptr<SORREL::AutomationList> list;
		bool drops_time;
	} const cases[] = { { empty, false }, { full, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.list->size ());
		// The lines are cleared and a time range set before the counter is read, since both steps
		// may emit LinesChanged. What is counted after that belongs to the add alone.
		sel->clear_lines ();
		sel->set (100, 200);
		int const before = n.lines;
		sel->add (c.list);
		ASSERT_EQ (1u, sel->lines.size ());
		EXPECT_EQ (before + 1, n.lines);
		EXPECT_NE (c.list, sel->lines.front ()) << "a copy";
		EXPECT_EQ (c.list->size (), sel->lines.front ()->size ());
		EXPECT_EQ (c.drops_time, sel->time.empty ());
	}
	full->fast_simple_add (20, 0.7);
	EXPECT_EQ (1u, sel->lines.front ()->size ()) << "the copy does not follow the list";

	Selection other (ed, false);
	EXPECT_FALSE (*sel == other) << "lines count";
	// The selection holds a copy of full, and remove compares objects, not contents, so passing
	// the original finds nothing. The call after it passes the held copy and succeeds.
	sel->remove (full);
	EXPECT_EQ (1u, sel->lines.size ()) << "only the same list object goes";
	sel->remove (sel->lines.front ());
	EXPECT_TRUE (sel->lines.empty ());

	sel->set (full);
	sel->add (empty);
	EXPECT_EQ (2u, sel->lines.size ());
	sel->set (full);
	EXPECT_EQ (1u, sel->lines.size ()) << "set drops the others";
	int const before = n.lines;
	// The false argument turns off the signals, not the clearing. Adding full had already dropped
	// the time range, so the selection now equals one that was never filled.
	sel->clear_objects (false);
	EXPECT_TRUE (sel->lines.empty ());
	EXPECT_EQ (before, n.lines) << "no signal asked for";
	EXPECT_TRUE (*sel == other);
}

TEST_F (SelectionTest, TheMementoUndoesAndRedoesASelectionChange)
{
	RouteTimeAxisView* a = add_lane ();
	TestRegionView* rv = add_view (a, 0);
	sel->set (rv);
	// The memento records the mouse mode along with the selection, so a known mode is set before
	// the history begins. Otherwise undo would return to whatever the last test left.
	ed->set_mouse_mode (Editing::MouseObject);
	/* the history starts from what is selected now */
	ed->begin_selection_op_history ();
	EXPECT_EQ (1u, ed->selection_op_history_length ());

	// Changes to the selection and the mode between begin and commit make one step. Undo restores
	// the state before begin, and redo the state at commit.
	ed->begin_reversible_selection_op ("test");
	sel->set (1000, 2000);
	ed->set_mouse_mode (Editing::MouseRange);
	ed->commit_reversible_selection_op ();

	ed->undo_selection_op ();
	run_pending ();
	EXPECT_TRUE (sel->selected (rv));
	EXPECT_TRUE (sel->time.empty ());
	EXPECT_EQ (Editing::MouseObject, ed->current_mouse_mode ());

	ed->redo_selection_op ();
	run_pending ();
	EXPECT_FALSE (sel->selected (rv));
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 1000, 2000 } }), ranges (sel->time));
	EXPECT_EQ (Editing::MouseRange, ed->current_mouse_mode ());

	/* every outermost step is kept, a change or not; redo's entries give way to it */
	EXPECT_EQ (2u, ed->selection_op_history_length ());
	// Begin and commit nest. The inner pair leaves the length at 2; the outer commit takes it to
	// 3, although the selection did not change. Position 0 afterwards means the newest state is
	// the current one.
	ed->begin_reversible_selection_op ("nothing");
	ed->begin_reversible_selection_op ("inner");
	ed->commit_reversible_selection_op ();
	EXPECT_EQ (2u, ed->selection_op_history_length ()) << "only the outermost commit keeps a state";
	ed->commit_reversible_selection_op ();
	EXPECT_EQ (3u, ed->selection_op_history_length ());
	EXPECT_EQ (0u, ed->selection_op_history_position ());

	/* an edit's undo step in the session brings the selection back too */
	ed->begin_reversible_command ("edit");
	sel->set (rv);
	ed->commit_reversible_command ();
	// This change belongs to no command. Undo still brings back 1000 to 2000, the selection at the
	// start of the edit, because each command carries whole states before and after rather than
	// differences.
	sel->set (5, 6);
	s->undo (1);
	run_pending ();
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 1000, 2000 } }), ranges (sel->time));
	s->redo (1);
	run_pending ();
	EXPECT_TRUE (sel->selected (rv));
}

TEST_F (SelectionTest, AMementoNodeAsksTheEditorForWhatItHolds)
{
	SelectionMemento m;
	sel->set (100, 200);
	// The editor is shared by the suite, so its zoom is kept here and put back at the end of the
	// test.
	const int64_t zoom = ed->get_current_zoom ();
	// A node of another name is refused with -1 before anything is touched; the time range set
	// above is still there.
	EXPECT_EQ (-1, m.set_state (XMLNode ("Other"), 0));
	EXPECT_EQ (1u, sel->time.size ());

	/* the mode keeps the time ranges it shows: object mode shows none */
	struct Case {
		char const* mode;
		Editing::MouseMode expect;
		size_t ranges;
	};
	// Mode names are not all restored as they stand: MouseAudition becomes range mode, and a name
	// that is not known falls back to object mode.
	for (Case c : { Case { "MouseAudition", Editing::MouseRange, 1 }, Case { "MouseDraw", Editing::MouseDraw, 1 },
			Case { "Nonsense", Editing::MouseObject, 0 } }) {
		sel->set (100, 200);
		XMLNode n ("SelectionMemento");
		n.set_property ("mouse-mode", std::string (c.mode));
		EXPECT_EQ (0, m.set_state (n, 0));
		EXPECT_EQ (c.expect, ed->current_mouse_mode ()) << c.mode;
		EXPECT_EQ (c.ranges, sel->time.size ()) << "no child: no selection restored, " << c.mode;
	}

	XMLNode n ("SelectionMemento");
	n.set_property ("zoom", std::string ("256"));
	n.set_property ("left-frame", std::string ("-500"));
	EXPECT_EQ (0, m.set_state (n, 0));
	// Zoom and origin are queued as a pending visual change, so they are read before the pending
	// work runs. The negative left edge of -500 is limited to 0.
	EXPECT_EQ (256, ed->pending_visual_change ().samples_per_pixel);
	EXPECT_EQ (0, ed->pending_visual_change ().time_origin);
	ed->reset_zoom (zoom);
	run_pending ();
}

TEST_F (SelectionTest, TheSelectionComesBackAfterASessionReload)
{
	RouteTimeAxisView* a = add_lane ();
	RouteTimeAxisView* b = add_lane ();
	TestRegionView* r1 = add_view (a, 0);
	TestRegionView* r2 = add_view (b, 1000);
	const Kiln::ID id1 = r1->region ()->id ();
	const Kiln::ID id2 = r2->region ()->id ();
	const Kiln::ID route_b = b->route ()->id ();
	sel->set (tl ({ b }));
	run_pending ();
	EXPECT_EQ ((std::vector<TimeAxisView*> { b }), tracks ());

	/* a saved node with lanes, regions and time; regions without views wait */
	sel->add (r1);
	sel->add (r2);
	// The caller owns the node that get_state returns by reference, so its address goes straight
	// into a unique_ptr.
	std::unique_ptr<XMLNode> state (&sel->get_state ());
	ASSERT_EQ (2u, state->child ("Regions")->children ().size ());
	// The second entry is r2. Its region stays on the playlist, but without a view set_state
	// cannot select it, so its id is put in pending while r1 is selected at once.
	views.erase (views.begin () + 1); /* r2 has no view now */
	ASSERT_EQ (0, sel->set_state (*state, 0));
	EXPECT_EQ (1u, sel->regions.size ());
	EXPECT_EQ ((std::list<Kiln::ID> { id2 }), sel->regions.pending);

	sel->set (tl ({ b }));
	run_pending ();
	sel->add (100, 200);
	// Overlaps 100 to 200 and merges with it, so two ranges are saved: 100 to 900 and 5000 to
	// 6000.
	sel->add (150, 900);
	sel->add (5000, 6000);
	// Setting lanes leaves the time ranges alone, so the session is saved with both and the reload
	// can bring both back.
	sel->set (tl ({ b }));
	run_pending ();
	ASSERT_EQ (0, ui->save_state_canfail ());

	/* the session again: new routes, new lanes, the same ids */
	views.clear ();
	// Views and lanes hold on to the session's routes and regions, so they have to be gone before
	// the session is replaced.
	lanes.clear ();
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	// The old pointer refers to the session that was closed. The Selection belongs to the editor,
	// so sel remains valid.
	s = ui->session ();
	ASSERT_TRUE (s);
	EXPECT_EQ (1u, s->selection ().selected ());
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 100, 900 }, { 5000, 6000 } }),
		   ranges (sel->time));

	/* lanes and views built for the reloaded routes find their selection */
	for (auto const& r : *s->get_routes ()) {
		// Only tracks get a new lane; busses fail the cast and keep the lane the editor made. As
		// in add_lane, the editor's own lane is deleted before a bare one takes its place.
		if (boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r)) {
			delete ed->rtav_from_route (r);
			lanes.emplace_back (new Lane (*ed, s, *ed->track_canvas (), (int) lanes.size ()));
			lanes.back ()->set_route (r);
			ed->add_time_axis_view (lanes.back ().get ());
		}
	}
	// The engine restored its selection before these lanes existed, so none of them heard of it.
	// Sending the change once more by hand makes the editor look up the lanes for the selected
	// routes.
	SORREL::PresentationInfo::send_static_change (Kiln::PropertyChange (SORREL::Properties::selected));
	run_pending ();
	ASSERT_EQ (1u, tracks ().size ());
	EXPECT_EQ (route_b, tracks ().front ()->stripable ()->id ());

	/* regions named in a saved state before their views exist are selected once they do */
	sel->regions.pending = { id1, id2 };
	for (auto const& l : lanes) {
		for (Kiln::ID const& id : { id1, id2 }) {
			// Routes may come in any order after the reload, so both ids are tried on each lane. A
			// lookup that finds nothing gives no view, and the count below makes sure that both
			// were found.
			if (auto r = l->track ()->playlist ()->region_by_id (id)) {
				views.emplace_back (new TestRegionView (*l, r));
			}
		}
	}
	ASSERT_EQ (2u, views.size ());
	ed->select_pending_regions ();
	EXPECT_EQ (2u, sel->regions.size ());
}

TEST_F (SelectionTest, TheSelectionClocksFollowTheSelectionAndTheMouseMode)
{
	TimeInfoBox box ("Probe");
	box.set_session (s);
	AudioClock* clocks[] = { &box.start_clock (), &box.end_clock (), &box.length_clock () };
	auto shown = [&] () {
		std::vector<samplepos_t> v;
		for (AudioClock* c : clocks) {
			// A clock that is off reads as -1, which keeps it apart from one that shows position
			// 0.
			v.push_back (c->off () ? -1 : c->current_time ());
		}
		return v;
	};
	const std::vector<samplepos_t> off { -1, -1, -1 };
	RouteTimeAxisView* lane = add_lane ();
	TestRegionView* rv = add_view (lane, 1000, 500);

	ed->set_mouse_mode (Editing::MouseRange);
	run_pending ();
	sel->set (48000, 96000);
	// The length clock shows end minus start: 96000 - 48000 is 48000. TimeSelection::length would
	// give one more, as it counts both end samples.
	EXPECT_EQ ((std::vector<samplepos_t> { 48000, 96000, 48000 }), shown ());
	sel->set (rv);
	EXPECT_EQ (off, shown ()) << "regions count in range mode only in smart mode";

	ed->set_mouse_mode (Editing::MouseObject);
	run_pending ();
	// The region has 500 samples from 1000, so its last is 1499, and the length shown is 1499 -
	// 1000, or 499.
	EXPECT_EQ ((std::vector<samplepos_t> { 1000, 1499, 499 }), shown ());
	/* a change of the selected region's playlist shows without a selection change */
	rv->region ()->set_position (2000);
	// This region is not selected, so its position does not reach the clocks. It only brings one
	// more change to the playlist that holds the selected region.
	add_view (lane, 9000);
	run_pending ();
	EXPECT_EQ ((std::vector<samplepos_t> { 2000, 2499, 499 }), shown ());
	sel->set (100, 200);
	EXPECT_EQ (off, shown ()) << "a time range shows in object mode only in smart mode";

	for (Editing::MouseMode m :
	     { Editing::MouseCut, Editing::MouseTimeFX, Editing::MouseDraw, Editing::MouseContent }) {
		// Each round goes back to range mode and a fresh range, so the clocks are known to be on
		// before the mode changes. Without that, clocks left off by the last round would pass the
		// check.
		ed->set_mouse_mode (Editing::MouseRange);
		/* the mode left may have cleared the range it did not show */
		sel->set (100, 200);
		run_pending ();
		ASSERT_NE (off, shown ());
		ed->set_mouse_mode (m);
		run_pending ();
		EXPECT_EQ (off, shown ()) << Editing::mousemodestrs[m];
	}
	ed->set_mouse_mode (Editing::MouseObject);
	run_pending ();

	/* control points, without regions: their earliest and latest positions */
	boost::shared_ptr<SORREL::AutomationList> list (new SORREL::AutomationList (Tessera::Parameter (1)));
	for (double t : { 100.0, 200.0, 300.0 }) {
		list->fast_simple_add (t, 0.5);
	}
	AutomationLine line ("points", *lane, *lane->canvas_display (), list, SORREL::ParameterDescriptor ());
	line.set_height (50);
	sel->set (rv);
	// The points are added out of order, so the clocks have to find the earliest and latest, 100
	// and 300, and cannot take the first and last held.
	for (uint32_t i : { 2, 0, 1 }) {
		sel->add (line.nth (i));
	}
	EXPECT_EQ ((std::vector<samplepos_t> { 2000, 2499, 499 }), shown ()) << "regions first";
	sel->clear_regions ();
	run_pending ();
	EXPECT_EQ ((std::vector<samplepos_t> { 100, 300, 200 }), shown ());
	// Done here and not left to TearDown, because the line is a local: its points are destroyed at
	// the end of this body, before TearDown runs.
	sel->clear ();
}

TEST_F (SelectionTest, ClickingLanesIsOneSelectionStepEach)
{
	RouteTimeAxisView* l[4];
	for (auto& x : l) {
		x = add_lane ();
	}
	struct Step {
		int lane;
		Selection::Operation op;
		bool no_remove;
		std::vector<int> after;
	};
	// Each step starts from the lanes the last one left. Extend from lane 3 to lane 0 takes the
	// lanes between as well, giving 3, 0, 1, 2: the held lane first, then the new ones in display
	// order.
	const Step steps[] = {
		{ 1, Selection::Set, false, { 1 } },
		{ 3, Selection::Add, false, { 1, 3 } },
		{ 1, Selection::Toggle, false, { 3 } },
		{ 3, Selection::Toggle, true, { 3 } }, /* kept: no removal */
		{ 0, Selection::Extend, false, { 3, 0, 1, 2 } },
		{ 2, Selection::Set, false, { 2 } },
	};
	auto indices = [&] () {
		std::vector<int> v;
		for (TimeAxisView* tv : tracks ()) {
			v.push_back ((int) (std::find (std::begin (l), std::end (l), tv) - std::begin (l)));
		}
		return v;
	};
	for (auto const& st : steps) {
		// Measured anew for each step, so that even the toggle which is not allowed to remove, and
		// so changes no lane, must add one state to the history.
		const size_t depth = ed->selection_op_history_length ();
		ed->set_selected_track (*l[st.lane], st.op, st.no_remove);
		run_pending ();
		EXPECT_EQ (st.after, indices ()) << "lane " << st.lane << " op " << st.op;
		EXPECT_EQ (depth + 1, ed->selection_op_history_length ()) << "a step for each operation";
	}
	EXPECT_FALSE (ed->extend_selection_to_track (*l[2])) << "already selected";
	/* the lanes are the engine's: undoing a step leaves them */
	ed->undo_selection_op ();
	// Undo restores the editor's part of the selection only. The last step selected lane 2, and it
	// is still selected after the undo.
	run_pending ();
	EXPECT_EQ ((std::vector<int> { 2 }), indices ());
}

/* Each operation on a group of items: Set leaves only them, Add and
 * Extend add them, Toggle flips each one. */
TEST_F (SelectionTest, AnOperationAppliesToItemsByItsPlainMeaning)
{
	RouteTimeAxisView* lane = add_lane ();
	boost::shared_ptr<SORREL::AutomationList> list (new SORREL::AutomationList (Tessera::Parameter (1)));
	for (double t : { 0.0, 100.0, 200.0 }) {
		list->fast_simple_add (t, 0.5);
	}
	AutomationLine line ("points", *lane, *lane->canvas_display (), list, SORREL::ParameterDescriptor ());
	line.set_height (50);
	struct Case {
		std::vector<uint32_t> before;
		Selection::Operation op;
		std::vector<uint32_t> items;
		std::vector<uint32_t> after;
	};
	// The toggle case acts on each item separately: 0 is not among the items and stays, 1 goes off
	// and 2 comes on, leaving 0 and 2. In the second set case the item is already selected and
	// must come out once.
	Case const cases[] = {
		{ { 0 }, Selection::Set, { 1, 2 }, { 1, 2 } },       { { 0, 1 }, Selection::Set, { 1 }, { 1 } },
		{ { 0 }, Selection::Add, { 1 }, { 0, 1 } },          { { 0 }, Selection::Extend, { 2 }, { 0, 2 } },
		{ { 0, 1 }, Selection::Toggle, { 1, 2 }, { 0, 2 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.op);
		sel->clear ();
		for (uint32_t i : c.before) {
			sel->add (line.nth (i));
		}
		std::vector<ControlPoint*> items;
		for (uint32_t i : c.items) {
			items.push_back (line.nth (i));
		}
		sel->apply (c.op, items);
		std::vector<uint32_t> after;
		for (uint32_t i = 0; i < line.npoints (); ++i) {
			if (sel->selected (line.nth (i))) {
				after.push_back (i);
			}
		}
		EXPECT_EQ (c.after, after);
		// The list of points can hold the same one twice, and selected () would not show it, so
		// the size is compared too.
		EXPECT_EQ (c.after.size (), sel->points.size ()) << "each point once";
	}
	// Drops the points while the local line that owns them still exists.
	sel->clear ();
}

TEST_F (SelectionTest, PointsAndMarkersDropTimeAndLeaveWhenTheyGo)
{
	RouteTimeAxisView* point_lane = add_lane ();
	boost::shared_ptr<SORREL::AutomationList> list (new SORREL::AutomationList (Tessera::Parameter (1)));
	for (double t : { 0.0, 100.0, 200.0 }) {
		list->fast_simple_add (t, 0.5);
	}
	AutomationLine line ("points", *point_lane, *point_lane->canvas_display (), list,
			     SORREL::ParameterDescriptor ());
	line.set_height (50);
	ControlPoint* p[3];
	for (uint32_t i = 0; i < 3; ++i) {
		p[i] = line.nth (i);
		ASSERT_TRUE (p[i]);
	}
	Signals n (*sel);

	sel->set (10, 20);
	sel->add (p[0]);
	sel->add (p[0]);
	EXPECT_TRUE (sel->time.empty ()) << "points drop time";
	EXPECT_EQ (2u, sel->points.size ()) << "a point may be held twice";
	EXPECT_TRUE (p[0]->selected ());
	sel->toggle (p[1]);
	EXPECT_TRUE (p[1]->selected ());
	EXPECT_TRUE (sel->selected (p[1]));
	sel->toggle (p[1]);
	EXPECT_FALSE (p[1]->selected ());

	/* set: the line's other points lose their mark, the selection holds only this one */
	p[2]->set_selected (true);
	// p[2] carries the mark without being in the selection. Clearing it means that set goes over
	// the whole line and not just over the points it held.
	sel->set (p[1]);
	EXPECT_EQ ((std::list<ControlPoint*> { p[1] }), (std::list<ControlPoint*>) sel->points);
	EXPECT_FALSE (p[0]->selected ());
	EXPECT_FALSE (p[2]->selected ());
	const int before = n.points;
	sel->set (p[1]);
	EXPECT_EQ (before, n.points) << "the only selected point: nothing beyond clearing time and lanes";

	/* markers */
	SorrelCanvas::Container& bar = *ed->get_hscroll_group ();
	SorrelMarker a (*ed, bar, 0xff0000ff, "a", SorrelMarker::Mark, 300, false);
	SorrelMarker b (*ed, bar, 0xff0000ff, "b", SorrelMarker::Mark, 100, false);
	// Held by a unique_ptr so that the test can end this marker early; the other two last until
	// the end of the body.
	std::unique_ptr<SorrelMarker> c (new SorrelMarker (*ed, bar, 0xff0000ff, "c", SorrelMarker::Mark, 200, false));
	samplepos_t s0, e0;
	// With no markers, range writes 0 to both outputs, so the uninitialised variables are filled
	// even then.
	sel->markers.range (s0, e0);
	EXPECT_EQ (0, s0);
	EXPECT_EQ (0, e0);
	sel->add (&a);
	// a is already held and is skipped; b and c join. The range runs from the lowest position, 100
	// for b, to the highest, 300 for a, whatever the order of adding.
	sel->add (std::list<SorrelMarker*> { &a, &b, c.get () });
	EXPECT_EQ (3u, sel->markers.size ()) << "each marker once";
	sel->markers.range (s0, e0);
	EXPECT_EQ (100, s0);
	EXPECT_EQ (300, e0);
	sel->set (10, 20);
	EXPECT_EQ (3u, sel->markers.size ()) << "time leaves markers";
	EXPECT_TRUE (sel->points.empty ()) << "and drops points";
	sel->add (&b);
	EXPECT_TRUE (sel->time.empty ()) << "markers drop time";
	sel->toggle (&b);
	EXPECT_FALSE (sel->selected (&b));
	const int m = n.markers;
	// b was toggled off, so a and c were left. Ending c leaves one marker and causes exactly one
	// signal.
	c.reset ();
	run_pending ();
	EXPECT_EQ (1u, sel->markers.size ()) << "a marker that goes leaves";
	EXPECT_EQ (m + 1, n.markers);

	sel->add (p[2]);
	// Neither this nor clear_all touches markers; only clear empties the whole selection.
	sel->clear_objects ();
	EXPECT_TRUE (sel->points.empty ());
	EXPECT_EQ (1u, sel->markers.size ()) << "objects are not markers";
	sel->clear_all ();
	EXPECT_EQ (1u, sel->markers.size ());
	sel->clear ();
	EXPECT_TRUE (sel->empty ());

	/* mixed lists take region views and points */
	RouteTimeAxisView* lane = add_lane ();
	TestRegionView* rv = add_view (lane, 0);
	sel->set (std::list<Selectable*> { rv, p[0] });
	EXPECT_TRUE (sel->selected (rv));
	EXPECT_TRUE (sel->selected (p[0]));
	sel->toggle (std::list<Selectable*> { rv, p[0] });
	EXPECT_FALSE (sel->selected (rv));
	EXPECT_FALSE (sel->selected (p[0]));
	sel->add (p[1]);
	// The points and the markers a and b belong to this body, so the selection is emptied before
	// they go.
	sel->clear ();
}

TEST_F (SelectionTest, AGroupThatSharesSelectionBringsItsLanesAlong)
{
	RouteTimeAxisView* a = add_lane ();
	RouteTimeAxisView* b = add_lane ();
	RouteTimeAxisView* c = add_lane ();
	RouteTimeAxisView* alone = add_lane ();
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "G");
	s->add_route_group (g);
	for (RouteTimeAxisView* l : { a, b, c }) {
		g->add (l->route ());
	}
	struct Case {
		bool active, select;
		std::vector<TimeAxisView*> add_b, then_remove_c, set_alone_and_a;
	};
	// The lanes of a group go along only when it is both active and set to share selection. Then
	// setting alone and a brings in b and c as well, with a after them.
	const Case cases[] = {
		/* the group's other lanes first, then the given one; remove takes only the given lane */
		{ true, true, { a, c, b }, { a, b }, { b, c, alone, a } },
		{ false, true, { b }, { b }, { alone, a } },
		{ true, false, { b }, { b }, { alone, a } },
	};
	for (auto const& cs : cases) {
		g->set_active (cs.active);
		g->set_select (cs.select);
		SCOPED_TRACE (testing::Message () << "active " << cs.active << " select " << cs.select);
		// Each case starts without lanes, so that what the previous one left does not change the
		// order.
		sel->set (tl ({}));
		sel->add (b);
		run_pending ();
		EXPECT_EQ (cs.add_b, tracks ());
		sel->remove (c);
		run_pending ();
		EXPECT_EQ (cs.then_remove_c, tracks ());
		sel->set (tl ({ alone, a }));
		run_pending ();
		EXPECT_EQ (cs.set_alone_and_a, tracks ());
		// The outcome is the same in each case, by different ways: a sharing group loses b, c and
		// a together, otherwise a is the only group lane held.
		sel->toggle (a);
		run_pending ();
		EXPECT_EQ ((std::vector<TimeAxisView*> { alone }), tracks ())
			<< "toggling takes the group's lanes off together";
	}
	s->remove_route_group (g);
}

namespace {

TEST_F (SelectionTest, MarkersAndWaitingNotesAreSavedByIdAndComeBack)
{
	SORREL::Locations* ls = s->locations ();
	SORREL::Location* range = new SORREL::Location (*s, 1000, 2000, "r", SORREL::Location::IsRangeMarker);
	ls->add (range);
	// The editor makes the markers for a new location while the pending work runs, so the lookup
	// comes after it.
	run_pending ();
	SorrelMarker* end = ed->find_marker_from_location_id (range->id (), false);
	ASSERT_TRUE (end);

	/* the end marker of a range, by the range's id */
	sel->set (end);
	std::unique_ptr<XMLNode> state (&sel->get_state ());
	XMLNode const* m = state->child ("Marker");
	ASSERT_TRUE (m);
	EXPECT_EQ (range->id ().to_s (), m->property ("id")->value ());
	// Starts as the opposite of the expected value, so a conversion that wrote nothing would be
	// noticed.
	bool start = true;
	ASSERT_TRUE (Kiln::string_to_bool (m->property ("start")->value (), start));
	EXPECT_FALSE (start);
	sel->clear ();
	ASSERT_EQ (0, sel->set_state (*state, 0));
	EXPECT_EQ ((std::list<SorrelMarker*> { end }), (std::list<SorrelMarker*>) sel->markers);

	/* hand-made nodes: bad children are skipped, the rest applied in order */
	RouteTimeAxisView* lane = add_lane ();
	TestRegionView* rv = add_view (lane, 0);
	const std::string region = rv->region ()->id ().to_s ();
	XMLNode node ("Selection");
	node.add_child ("AudioRange")->set_property ("start", "10");
	// The only complete range in the node. The one before it has no end and is left out without
	// failing the whole call.
	XMLNode* r = node.add_child ("AudioRange");
	r->set_property ("start", "300");
	r->set_property ("end", "400");
	node.add_child ("Marker")->set_property ("id", range->id ().to_s ());
	node.add_child ("Bogus")->set_property ("id", region);
	XMLNode* notes = node.add_child ("MIDINotes");
	notes->set_property ("region-id", "987654321");
	// Ids are kept if they read as numbers, negative ones too: 7 and -3 wait, x is dropped.
	for (char const* n : { "7", "x", "-3" }) {
		notes->add_child ("note")->set_property ("note-id", n);
	}
	// This region has a view, so its note is not put among those waiting. The last MIDINotes node
	// names no region at all and adds nothing.
	XMLNode* shown = node.add_child ("MIDINotes");
	shown->set_property ("region-id", region);
	shown->add_child ("note")->set_property ("note-id", "1");
	node.add_child ("MIDINotes");
	sel->clear ();
	ASSERT_EQ (0, sel->set_state (node, 0));
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 300, 400 } }), ranges (sel->time))
		<< "a range without its end, a marker without its side and unknown children are skipped";
	EXPECT_TRUE (sel->markers.empty ());
	ASSERT_EQ (1u, sel->pending_midi_notes.size ()) << "only notes of a region without any view wait";
	EXPECT_EQ ("987654321", sel->pending_midi_notes.front ().first.to_s ());
	EXPECT_EQ ((std::vector<int32_t> { 7, -3 }), sel->pending_midi_notes.front ().second);

	/* a marker whose location went selects nothing; the marker after a range drops it */
	XMLNode both ("Selection");
	// Children are applied in document order. The range is selected first, the marker without a
	// location changes nothing, and the last marker then drops the range.
	XMLNode* t = both.add_child ("AudioRange");
	t->set_property ("start", "5");
	t->set_property ("end", "50");
	XMLNode* gone = both.add_child ("Marker");
	gone->set_property ("id", "4242424242");
	gone->set_property ("start", "1");
	XMLNode* here = both.add_child ("Marker");
	here->set_property ("id", range->id ().to_s ());
	here->set_property ("start", "1");
	ASSERT_EQ (0, sel->set_state (both, 0));
	EXPECT_TRUE (sel->time.empty ());
	EXPECT_EQ ((std::list<SorrelMarker*> { ed->find_marker_from_location_id (range->id (), true) }),
		   (std::list<SorrelMarker*>) sel->markers);
	// The selection lets go of the marker before its location is removed below.
	sel->clear ();
	EXPECT_TRUE (sel->pending_midi_notes.empty ()) << "clearing the selection forgets waiting notes";
	ls->remove (range);
	run_pending ();
}

/* An automation lane and points of its line are saved by the ids of the
 * stripable and the list and the point's place on the line, and come
 * back; ids that match nothing select nothing. */
TEST_F (SelectionTest, AutomationLanesAndTheirPointsAreSavedByIdAndComeBack)
{
	// Uses the lane the editor makes itself, not add_lane, since the test needs that lane's gain
	// automation.
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->new_audio_track (1, 2, nullptr, 1, "Auto");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
	run_pending ();
	StripableTimeAxisView* lane = dynamic_cast<StripableTimeAxisView*> (ed->rtav_from_route (t));
	ASSERT_TRUE (lane && lane->gain_track ());
	AutomationTimeAxisView* fader = lane->gain_track ().get ();
	lane->gain_track ()->set_marked_for_display (true);
	ed->redisplay_track_views ();
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	for (double when : { 0.0, 48000.0, 96000.0 }) {
		list->add (when, 0.5, false, false);
	}
	ASSERT_TRUE (fader->line ());
	AutomationLine& line = *fader->line ();
	// The line follows its list with some delay, so the test waits until all three points exist
	// before it picks any.
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3; }));

	/* the lane alone: selecting points drops lanes */
	sel->set (fader);
	run_pending ();
	ASSERT_TRUE (sel->selected (fader));
	std::unique_ptr<XMLNode> lane_state (&sel->get_state ());
	XMLNode const* av = lane_state->child ("AutomationView");
	ASSERT_TRUE (av);
	EXPECT_EQ (t->id ().to_s (), av->property ("id")->value ());
	EXPECT_EQ ("gain", av->property ("parameter")->value ());
	sel->clear ();
	// An automation lane is selected through the engine too, so both selections are emptied.
	// Otherwise the restore could pass on what was still selected.
	s->selection ().clear_stripables ();
	run_pending ();
	ASSERT_FALSE (sel->selected (fader));
	ASSERT_EQ (0, sel->set_state (*lane_state, 0));
	run_pending ();
	EXPECT_TRUE (sel->selected (fader)) << "the lane is selected again";

	sel->set (line.nth (2));
	run_pending ();
	std::unique_ptr<XMLNode> state (&sel->get_state ());
	XMLNode const* cp = state->child ("ControlPoint");
	ASSERT_TRUE (cp);
	EXPECT_EQ ("track", cp->property ("type")->value ());
	EXPECT_EQ (t->id ().to_s (), cp->property ("route-id")->value ());
	EXPECT_EQ (list->id ().to_s (), cp->property ("automation-list-id")->value ());
	// The index counts from 0: nth (2) is the third and last point. That makes 3 the first index
	// past the end among the bad values below.
	EXPECT_EQ ("2", cp->property ("view-index")->value ());

	/* the point comes back by its place on the line */
	sel->clear ();
	run_pending ();
	ASSERT_EQ (0, sel->set_state (*state, 0));
	EXPECT_EQ ((std::list<ControlPoint*> { line.nth (2) }), (std::list<ControlPoint*>) sel->points);
	EXPECT_TRUE (line.nth (2)->selected ());
	struct Bad {
		char const* what;
		char const* property;
		char const* value;
	} const bad[] = {
		{ "a place past the line's end", "view-index", "3" },
		{ "another list", "automation-list-id", "12345" },
		{ "a parameter without a lane", "parameter", "pan-azimuth" },
		{ "a route without a lane", "route-id", "12345" },
		{ "a form not known", "type", "bus" },
	};
	for (Bad const& b : bad) {
		SCOPED_TRACE (b.what);
		// A fresh copy for each case, so the node differs from the good one in a single property
		// and the failure can only come from that.
		XMLNode changed (*state);
		changed.child ("ControlPoint")->set_property (b.property, b.value);
		sel->clear ();
		ASSERT_EQ (0, sel->set_state (changed, 0));
		EXPECT_TRUE (sel->points.empty ());
	}

	/* an undo that takes points away takes them out of the selection at
	 * once, and those left stand on the list's events (the selection
	 * clocks read a selected point's event) */
	XMLNode* before = &list->get_state ();
	list->add (144000.0, 0.5, false, false);
	list->add (192000.0, 0.5, false, false);
	// Built by hand and not put into the session's history, so the test calls undo and redo on it
	// directly.
	MementoCommand<SORREL::AutomationList> more (*list, before, &list->get_state ());
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 5; }));
	// nth (4) is the point at 192000, which the undo takes away; nth (1) at 48000 is there before
	// and after, so it should stay selected.
	sel->set (line.nth (4));
	sel->add (line.nth (1));
	more.undo ();
	ASSERT_EQ (3u, line.npoints ()) << "no wait for an idle turn";
	EXPECT_EQ ((std::list<ControlPoint*> { line.nth (1) }), (std::list<ControlPoint*>) sel->points);
	// Undo puts other events in the list, so the point must have been moved to the new one;
	// reading through an iterator to an old event would not be valid.
	EXPECT_EQ (48000.0, (*line.nth (1)->model ())->when);
	more.redo ();
	ASSERT_EQ (5u, line.npoints ());
	EXPECT_EQ (192000.0, (*line.nth (4)->model ())->when);
	sel->clear ();

	XMLNode node ("Selection");
	XMLNode* a = node.add_child ("AutomationView");
	a->set_property ("id", t->id ().to_s ());
	a->set_property ("parameter", "pan-azimuth");
	sel->clear ();
	s->selection ().clear_stripables ();
	run_pending ();
	ASSERT_EQ (0, sel->set_state (node, 0));
	run_pending ();
	EXPECT_FALSE (sel->selected (fader)) << "a parameter without a lane selects nothing";
	sel->clear ();
	// This route was made outside add_lane, so TearDown knows nothing of its lane; the test
	// removes the route itself, after the selection is empty.
	s->remove_route (t);
	run_pending ();
}

} // namespace
