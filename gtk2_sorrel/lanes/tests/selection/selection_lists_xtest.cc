/* The editor's selection: lane lists, regions, time, objects, the engine's order, playlists, lines and the memento. */
#include "selection_fixture.h"

#include "editor/visual_change_queue.h"
#include "sorrel/session_undo.h"

TEST_F (SelectionTest, LaneListsAddOnceAndGiveRoutesAndUniquePlaylists)
{
	RouteTimeAxisView* a = add_lane ();
	RouteTimeAxisView* bus = add_lane (false);
	RouteTimeAxisView* b = add_lane ();
	// b now plays from a's playlist, so two of the three lanes share one; the bus is a route
	// without a track. The filter below depends on that setup.
	ASSERT_EQ (0, b->track ()->use_playlist (a->track ()->playlist ()));

	TrackViewList l;
	// add returns the lanes it really took. The second a is a duplicate within the argument itself
	// and is dropped just like one already in the list.
	EXPECT_EQ ((std::list<TimeAxisView*> { a, bus }), l.add (tl ({ a, bus, a })));
	EXPECT_TRUE (l.add (tl ({ bus, a })).empty ()) << "all present: nothing added";
	EXPECT_TRUE (l.add (TrackViewList ()).empty ());
	EXPECT_EQ ((std::list<TimeAxisView*> { a, bus }), (std::list<TimeAxisView*>) l);

	TrackViewList shared ({ a, nullptr, bus, b });
	EXPECT_EQ ((SORREL::RouteList { a->route (), bus->route (), b->route () }), shared.routelist ())
		<< "the empty entry gives nothing";
	// The first lane on a playlist stays and later ones go: a is kept, b meets the same playlist
	// and is left out, so four entries give three.
	EXPECT_EQ ((std::list<TimeAxisView*> { a, nullptr, bus }),
		   (std::list<TimeAxisView*>) shared.filter_to_unique_playlists ())
		<< "the second lane on the shared playlist goes; the bus and the empty entry stay";
	// The filter hands back a new list; the one it was called on keeps its four entries, b and the
	// null included.
	EXPECT_EQ (4u, shared.size ());
}

TEST_F (SelectionTest, TimeRangesMergeWhenTheyShareASample)
{
	struct Case {
		std::vector<std::pair<samplepos_t, samplepos_t>> in, out;
		bool merged;
	};
	// A range's end counts as part of it: 200 belongs to both ranges of the first case, while 199
	// and 200 in the second have no sample in common. In the third, 55 lies past the first range's
	// end at 50 and is joined to it through the middle range, which reaches 60.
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
		// Ids run from 1 in input order, so id 1 at the front shows which range survived. For {
		// 10, 20 } and { 0, 100 } the result has the second range's bounds but the first one's id.
		for (auto const& r : c.in) {
			t.push_back (SORREL::AudioRange (r.first, r.second, ++id));
		}
		EXPECT_EQ (c.merged, t.consolidate ());
		EXPECT_EQ (c.out, ranges (t));
		EXPECT_EQ (1u, t.front ().id) << "the survivor keeps the first range's id";
		EXPECT_FALSE (t.consolidate ()) << "nothing left to merge";
	}
	// An empty selection answers 0 for start, end and length, so callers get numbers and no
	// failure.
	TimeSelection t;
	EXPECT_EQ (0, t.start ());
	EXPECT_EQ (0, t.end_sample ());
	EXPECT_EQ (0, t.length ());
	// Both ends count: 1999 - 1000 + 1 = 1000.
	t.push_back (SORREL::AudioRange (1000, 1999, 7));
	EXPECT_EQ (1000, t.length ());
	// The length is the span from the earliest start to the latest end, 3999 - 1000 + 1 = 3000,
	// though the two ranges cover just 2000 samples.
	t.push_back (SORREL::AudioRange (3000, 3999, 7));
	EXPECT_EQ (3000, t.length ()) << "gaps included";
	// The subscript is a range id, not a position: 7 works here with two entries in the list.
	EXPECT_EQ (1000, t[7].start) << "the first range of an id held twice";
}

TEST_F (SelectionTest, RegionSelectionsKeepLayersAndLoseDeadViews)
{
	RouteTimeAxisView* lane = add_lane ();
	TestRegionView* low = add_view (lane, 0);
	TestRegionView* mid = add_view (lane, 0); /* above low */
	TestRegionView* apart = add_view (lane, 5000);
	// Both regions cover samples 0 to 99, so the playlist has to stack them. The by_layer checks
	// mean nothing unless this holds.
	ASSERT_LT (low->region ()->layer (), mid->region ()->layer ());

	RegionSelection rs;
	// mid goes in before low, so that by_layer cannot pass by giving back the order of adding.
	EXPECT_TRUE (rs.add (mid));
	EXPECT_TRUE (rs.add (low));
	EXPECT_FALSE (rs.add (low)) << "twice";
	EXPECT_TRUE (rs.add (apart));
	EXPECT_EQ (low, rs.by_layer ().front ());
	EXPECT_EQ (mid, rs.by_layer ().back ()) << "apart overlaps nothing: layer 0 too";
	EXPECT_EQ (0, rs.start ());
	// apart starts at 5000 and is 100 samples long, so its last sample is 5000 + 100 - 1 = 5099.
	EXPECT_EQ (5099, rs.end_sample ());

	std::list<RegionView*> out { apart };
	// by_position adds its views to the list it is given and does not empty it first: one entry
	// plus three makes four, with apart in it twice.
	rs.by_position (out);
	EXPECT_EQ (4u, out.size ()) << "earlier contents are sorted with the rest";
	EXPECT_EQ (apart, out.back ());

	/* a region that left its playlist is not taken, also not by a copy */
	RegionSelection copy_src;
	// This add has to come before the region is taken off the playlist; afterwards it would be
	// refused, as fresh shows.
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
	// The first view is low, and destroying it emits RegionViewGoingAway, which is how the
	// selections learn of it. The pointer dangles from here on and serves just as a value to look
	// up.
	views.erase (views.begin ());
	run_pending ();
	EXPECT_FALSE (rs.contains ((RegionView*) low));
	EXPECT_TRUE (other.empty ());
	// mid and apart are left. Taking a region off its playlist bars it from new selections but
	// does not drop a view that rs already held.
	EXPECT_EQ (2u, rs.by_layer ().size ());
}

TEST_F (SelectionTest, SelectingObjectsDropsTimeAndTimeDropsObjects)
{
	RouteTimeAxisView* lane = add_lane ();
	TestRegionView* rv = add_view (lane, 1000, 500);
	// The counters are connected after the lane and view are made, so what their creation emits is
	// not counted.
	Signals n (*sel);

	EXPECT_EQ (1u, sel->set (100, 200));
	sel->add (rv);
	EXPECT_TRUE (sel->time.empty ());
	EXPECT_EQ (1, n.regions);
	EXPECT_EQ (3, n.time) << "set clears and sets; adding the region clears again";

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
	// A refused range still clears: set returns 0 in place of an id, leaves no range, and emits
	// TimeChanged once even when there was nothing to clear.
	for (BadSet b : { BadSet { 0, 0 }, BadSet { 500, 100 } }) {
		const int t = n.time;
		EXPECT_EQ (0u, sel->set (b.s, b.e));
		EXPECT_TRUE (sel->time.empty ());
		EXPECT_EQ (t + 1, n.time);
	}
	const uint32_t first = sel->add (100, 200);
	// The two ranges overlap from 150 to 200 and merge at once. The returned id differs from the
	// first, yet no range in the list carries it any more.
	const uint32_t second = sel->add (150, 300);
	EXPECT_NE (first, second);
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 100, 300 } }), ranges (sel->time));
	EXPECT_EQ (first, sel->time.front ().id) << "the merged range keeps the first id";

	sel->clear_time ();
	sel->add (500, 600);
	// Written straight into the list, this range is neither sorted nor announced, so the later
	// range stands first.
	sel->time.push_back (SORREL::AudioRange (100, 200, 99)); /* held in that order */
	// The ranges are put in time order, then just the outer edges move: the earliest start goes
	// from 100 to 10 and the latest end from 600 to 900. The gap from 200 to 500 stays.
	sel->set_preserving_all_ranges (10, 900);
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 10, 200 }, { 500, 900 } }),
		   ranges (sel->time));

	sel->add (2000, 2100);
	const uint32_t fresh = sel->set (100, 500);
	EXPECT_EQ (1u, sel->time.size ());
	EXPECT_GT (fresh, second) << "a fresh id";

	sel->move_time (50);
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 150, 550 } }), ranges (sel->time));
	// Moving keeps a range's id, and so does replacing its bounds, so fresh still names the range
	// here and in the removal below.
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
	// The signal is static and the handler writes to a local counter, so the connection is tied to
	// conns, which ends with the test.
	SORREL::PresentationInfo::Change.connect_same_thread (conns,
							      [&] (Kiln::PropertyChange const&) { ++announced; });

	/* without groups each lane stands for itself */
	struct Step {
		char op;
		std::vector<TimeAxisView*> lanes, after;
	};
	// The steps build on one another. Lanes keep the order in which they were selected, not the
	// order of their creation: toggling b off and on again moves it from the front to the end,
	// while adding a lane already there moves nothing.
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
		// The lanes follow the engine's selection, so let queued work run before reading them
		// back.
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
	// The same two lanes in another order count as already selected, so neither the engine nor
	// TracksChanged reports anything.
	sel->set (tl ({ b, a }));
	run_pending ();
	EXPECT_EQ (before, announced);
	EXPECT_EQ (tracks_changed, n.tracks);
	sel->set (tl ({ a }));
	run_pending ();
	EXPECT_EQ (before + 1, announced);
	EXPECT_EQ ((std::vector<TimeAxisView*> { a }), tracks ());

	/* selecting an object drops the lanes; the cut buffer never touches them */
	TestRegionView* rv = add_view ((RouteTimeAxisView*) a, 0);
	// The cut buffer is a Selection too, but adding a region to it leaves a selected in the
	// engine. The same add on the editor's own selection further down empties it.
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
	// b was the second lane made, hence index 1. It is destroyed here while still selected.
	lanes.erase (lanes.begin () + 1);
	run_pending ();
	EXPECT_TRUE (tracks ().empty ());
}

TEST_F (SelectionTest, PlaylistsAreHeldInUseWhileSelected)
{
	RouteTimeAxisView* a = add_lane ();
	boost::shared_ptr<SORREL::Playlist> pl = a->track ()->playlist ();
	// The lane may already count as a user, so the checks compare with this starting value and not
	// with fixed numbers.
	const uint32_t users = pl->used ();
	sel->add (pl);
	// Adding the same playlist again makes no second entry and takes no second use, so one removal
	// is enough to give the use back.
	sel->add (pl);
	EXPECT_EQ (users + 1, pl->used ());
	EXPECT_EQ (1u, sel->playlists.size ());
	sel->add (100, 200);
	EXPECT_TRUE (sel->playlists.empty ()) << "time drops objects";
	EXPECT_EQ (users, pl->used ());

	/* a copy let go of gives up its regions, and its listeners hear of it */
	TestRegionView* rv = add_view (a, 1000);
	boost::shared_ptr<SORREL::Playlist> copy (new SORREL::Playlist (*s, "copy", true));
	copy->add_region (SORREL::AudioRegion::create (*s, rv->region ()->sources (), "copy", 0, 100), 0);
	int removed = 0;
	Kiln::ScopedConnection heard;
	copy->RegionRemoved.connect_same_thread (heard, [&] (boost::weak_ptr<SORREL::Region>) { ++removed; });
	sel->add (copy);
	// The local pointer keeps the playlist object alive past this call, so its emptiness can be
	// checked. What it loses is the use the selection held, and with that its one region.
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
	// It has the same parameter as the lists taken below, so it is the type of the list that
	// decides.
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
		sel->clear_lines ();
		sel->set (100, 200);
		// Read after the clearing and the new time range, either of which may emit LinesChanged,
		// so that just the add is measured.
		int const before = n.lines;
		sel->add (c.list);
		ASSERT_EQ (1u, sel->lines.size ());
		EXPECT_EQ (before + 1, n.lines);
		EXPECT_NE (c.list, sel->lines.front ()) << "a copy";
		EXPECT_EQ (c.list->size (), sel->lines.front ()->size ());
		EXPECT_EQ (c.drops_time, sel->time.empty ());
	}
	// The source now has two points and the held copy one: the contents are taken at the time of
	// the add.
	full->fast_simple_add (20, 0.7);
	EXPECT_EQ (1u, sel->lines.front ()->size ()) << "the copy does not follow the list";

	Selection other (ed, false);
	// The last case dropped the time range, so the line is what sets this selection apart from an
	// empty one.
	EXPECT_FALSE (*sel == other) << "lines count";
	// Removal compares list objects, and the selection holds a copy, so passing the source removes
	// nothing. A caller has to pass the entry taken from lines.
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
	ed->set_mouse_mode (Editing::MouseObject);
	/* the history starts from what is selected now */
	ed->edit_history ().begin_selection_op_history ();
	// The one entry is the starting state, which gives the first undo something to return to.
	EXPECT_EQ (1u, ed->edit_history ().selection_op_history_length ());

	// The new range and the new mouse mode fall between one begin and commit, so a single undo
	// takes both back.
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
	EXPECT_EQ (2u, ed->edit_history ().selection_op_history_length ());
	ed->begin_reversible_selection_op ("nothing");
	ed->begin_reversible_selection_op ("inner");
	ed->commit_reversible_selection_op ();
	EXPECT_EQ (2u, ed->edit_history ().selection_op_history_length ()) << "only the outermost commit keeps a state";
	ed->commit_reversible_selection_op ();
	EXPECT_EQ (3u, ed->edit_history ().selection_op_history_length ());
	EXPECT_EQ (0u, ed->edit_history ().selection_op_history_position ());

	/* an edit's undo step in the session brings the selection back too */
	ed->begin_reversible_command ("edit");
	sel->set (rv);
	ed->commit_reversible_command ();
	// This change lies outside the command and is not part of its record. Undo therefore goes back
	// to { 1000, 2000 }, selected when the command began, and redo to the region selected when it
	// was committed.
	sel->set (5, 6);
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 1000, 2000 } }), ranges (sel->time));
	s->undo ().redo (1);
	run_pending ();
	EXPECT_TRUE (sel->selected (rv));
}

TEST_F (SelectionTest, AMementoNodeAsksTheEditorForWhatItHolds)
{
	SelectionMemento m;
	sel->set (100, 200);
	// The editor is shared by the tests of this suite, so the zoom is kept here and put back at
	// the end.
	const int64_t zoom = ed->get_current_zoom ();
	// A node of another name is refused with -1 and the selection is left as it was.
	EXPECT_EQ (-1, m.set_state (XMLNode ("Other"), 0));
	EXPECT_EQ (1u, sel->time.size ());

	/* the mode keeps the time ranges it shows: object mode shows none */
	struct Case {
		char const* mode;
		Editing::MouseMode expect;
		size_t ranges;
	};
	for (Case c : { Case { "MouseAudition", Editing::MouseRange, 1 }, Case { "MouseDraw", Editing::MouseDraw, 1 },
			Case { "Nonsense", Editing::MouseObject, 0 } }) {
		// Set anew in each round, since a restored mode may have dropped the range. An unknown
		// mode name is no error: it falls back to object mode and set_state still returns 0.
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
	// The restored view waits in the queue of visual changes, so it is read before any pending
	// work runs. The negative left-frame of -500 is held at 0.
	EXPECT_EQ (256, ed->visual_changes ().pending ().samples_per_pixel);
	EXPECT_EQ (0, ed->visual_changes ().pending ().time_origin);
	ed->reset_zoom (zoom);
	run_pending ();
}
