/* The editor's selection across a reload, its clocks, lane clicks, operations, points, markers and groups, saved by id.
 */
#include "editor/editor_lanes.h"
#include "lanes/midi_cut_buffer.h"
#include "sorrel/session_routes.h"

#include "selection_fixture.h"
#include "sorrel/session_route_groups.h"

// Two round trips: first a state node is read back inside the running session, with one region
// lacking a view, then the whole session is saved and reloaded. After the reload the objects are
// new, so they can only be matched by id.
TEST_F (SelectionTest, TheSelectionComesBackAfterASessionReload)
{
	RouteTimeAxisView* a = add_lane ();
	RouteTimeAxisView* b = add_lane ();
	TestRegionView* r1 = add_view (a, 0);
	TestRegionView* r2 = add_view (b, 1000);
	// The ids are copied out now because the views and lanes they come from are destroyed before
	// they are compared again.
	const Kiln::ID id1 = r1->region ()->id ();
	const Kiln::ID id2 = r2->region ()->id ();
	const Kiln::ID route_b = b->route ()->id ();
	sel->set (tl ({ b }));
	// Lane selection goes through the session's own selection, so pending work has to run before
	// tracks () is read.
	run_pending ();
	EXPECT_EQ ((std::vector<TimeAxisView*> { b }), tracks ());

	/* a saved node with lanes, regions and time; regions without views wait */
	sel->add (r1);
	sel->add (r2);
	// get_state () hands over a node the caller must free; the unique_ptr takes it.
	std::unique_ptr<XMLNode> state (&sel->get_state ());
	ASSERT_EQ (2u, state->child ("Regions")->children ().size ());
	// views owns the region views in the order they were added, so index 1 is r2 and the pointer
	// r2 must not be used after this. The region itself stays in its playlist, and its id goes to
	// the pending list when the state is read.
	views.erase (views.begin () + 1); /* r2 has no view now */
	ASSERT_EQ (0, sel->set_state (*state, 0));
	EXPECT_EQ (1u, sel->regions.size ());
	EXPECT_EQ ((std::list<Kiln::ID> { id2 }), sel->regions.pending);

	sel->set (tl ({ b }));
	run_pending ();
	// The first two ranges overlap (150 lies before 200) and come out as one, 100 to 900. The
	// third begins after 900 and stays separate.
	sel->add (100, 200);
	sel->add (150, 900);
	sel->add (5000, 6000);
	// Setting lanes leaves the time ranges alone: both the lane and the ranges are expected after
	// the reload.
	sel->set (tl ({ b }));
	run_pending ();
	// The reload below reads what is written here, so a failed save has to end the test.
	ASSERT_EQ (0, ui->save_state_canfail ());

	/* the session again: new routes, new lanes, the same ids */
	views.clear ();
	// The views go before the lanes because each view was built on one of them.
	lanes.clear ();
	// A fatal assertion inside the helper only returns from the helper; this wrapper makes it end
	// the test as well.
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	// The fixture's session pointer still refers to the session before the reload and must be
	// renewed before anything else uses it.
	s = ui->session ();
	ASSERT_TRUE (s);
	// The session already knows its selected stripable here, before the test has built any lane
	// for it.
	EXPECT_EQ (1u, s->selection ().selected ());
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, samplepos_t>> { { 100, 900 }, { 5000, 6000 } }),
		   ranges (sel->time));

	/* lanes and views built for the reloaded routes find their selection */
	for (auto const& r : *s->routes ().get_routes ()) {
		// Routes that are not tracks are passed over and keep whatever lane the editor gave them.
		if (boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r)) {
			// The editor's own lane for this route makes way for a test lane, so that the route
			// does not end up with two. Deleting a null pointer would do no harm.
			delete ed->rtav_from_route (r);
			lanes.emplace_back (new Lane (*ed, s, *ed->track_canvas (), (int) lanes.size ()));
			lanes.back ()->set_route (r);
			ed->add_time_axis_view (lanes.back ().get ());
		}
	}
	// The test lanes were built after the selection was loaded, so no change is reported for them.
	// Sending the notice by hand makes the editor look up the selected stripables again.
	SORREL::PresentationInfo::send_static_change (Kiln::PropertyChange (SORREL::Properties::selected));
	run_pending ();
	ASSERT_EQ (1u, tracks ().size ());
	EXPECT_EQ (route_b, tracks ().front ()->stripable ()->id ());

	/* regions named in a saved state before their views exist are selected once they do */
	sel->regions.pending = { id1, id2 };
	// Both ids are tried on each lane, but a playlist only returns the regions it holds. One
	// region was put on each of the two lanes, so two views result.
	for (auto const& l : lanes) {
		for (Kiln::ID const& id : { id1, id2 }) {
			if (auto r = l->track ()->playlist ()->region_by_id (id)) {
				views.emplace_back (new TestRegionView (*l, r));
			}
		}
	}
	ASSERT_EQ (2u, views.size ());
	ed->select_pending_regions ();
	EXPECT_EQ (2u, sel->regions.size ());
}

// The three clocks are read together as start, end and length, and compared after changes of
// selection, playlist and mouse mode.
TEST_F (SelectionTest, TheSelectionClocksFollowTheSelectionAndTheMouseMode)
{
	TimeInfoBox box ("Probe");
	box.set_session (s);
	AudioClock* clocks[] = { &box.start_clock (), &box.end_clock (), &box.length_clock () };
	auto shown = [&] () {
		std::vector<samplepos_t> v;
		for (AudioClock* c : clocks) {
			// A clock that is off reads as -1, which no position used in this test can be mistaken
			// for.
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
	// The end of a time range is exclusive, so the length is simply 96000 - 48000 = 48000.
	EXPECT_EQ ((std::vector<samplepos_t> { 48000, 96000, 48000 }), shown ());
	/* regions are worked on in object mode, where the box shows them */
	sel->set (rv);
	run_pending ();
	EXPECT_EQ (Editing::MouseObject, ed->current_mouse_mode ());
	// A region's end is its last sample: 1000 + 500 - 1 = 1499. The length clock shows end minus
	// start, 499, not the region's 500.
	EXPECT_EQ ((std::vector<samplepos_t> { 1000, 1499, 499 }), shown ());
	/* a change of the selected region's playlist shows without a selection change */
	rv->region ()->set_position (2000);
	// The new region is on the same playlist but not selected, so the clocks still cover rv alone:
	// 2000 to 2000 + 500 - 1 = 2499.
	add_view (lane, 9000);
	run_pending ();
	EXPECT_EQ ((std::vector<samplepos_t> { 2000, 2499, 499 }), shown ());
	sel->set (100, 200);
	EXPECT_EQ (off, shown ()) << "a time range shows in object mode only in smart mode";

	for (Editing::MouseMode m :
	     { Editing::MouseCut, Editing::MouseTimeFX, Editing::MouseDraw, Editing::MouseContent }) {
		// Each pass starts in range mode with the clocks on, so that finding them off afterwards
		// is the work of the mode under test.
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
	// The points are added out of order, so taking the first and last of the selection would give
	// 300 and 200. The right answer, 100 to 300, needs a search for the smallest and largest.
	for (uint32_t i : { 2, 0, 1 }) {
		sel->add (line.nth (i));
	}
	EXPECT_EQ ((std::vector<samplepos_t> { 2000, 2499, 499 }), shown ()) << "regions first";
	sel->clear_regions ();
	run_pending ();
	// Points have no length of their own, so nothing is subtracted from the end: 300 - 100 = 200.
	EXPECT_EQ ((std::vector<samplepos_t> { 100, 300, 200 }), shown ());
	// The selection holds plain pointers to the points of a local line, so it must be emptied
	// before the line goes out of scope.
	sel->clear ();
}

// The steps run on one another's results, and each one is checked for the lanes selected, their
// order and the length of the selection history.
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
	// Each row starts from the result of the row above, so rows cannot be reordered or removed
	// alone. In the Extend row lane 3 is selected and lane 0 is clicked: 0, 1 and 2 join behind 3,
	// which keeps its place at the front.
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
			// A lane that is not among the four would give index 4, which matches no row.
			v.push_back ((int) (std::find (std::begin (l), std::end (l), tv) - std::begin (l)));
		}
		return v;
	};
	for (auto const& st : steps) {
		const size_t depth = ed->edit_history ().selection_op_history_length ();
		ed->set_selected_track (*l[st.lane], st.op, st.no_remove);
		run_pending ();
		EXPECT_EQ (st.after, indices ()) << "lane " << st.lane << " op " << st.op;
		// This holds also for the row where Toggle may not remove and the selection stays as it
		// was: the history still grows by one.
		EXPECT_EQ (depth + 1, ed->edit_history ().selection_op_history_length ())
			<< "a step for each operation";
	}
	EXPECT_FALSE (ed->extend_selection_to_track (*l[2])) << "already selected";
	/* the lanes are the engine's: undoing a step leaves them */
	ed->undo_selection_op ();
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
	// In the Toggle row point 0 is not among the items and stays, point 1 was selected and goes,
	// and point 2 was not and comes in, which leaves 0 and 2.
	Case const cases[] = {
		{ { 0 }, Selection::Set, { 1, 2 }, { 1, 2 } },       { { 0, 1 }, Selection::Set, { 1 }, { 1 } },
		{ { 0 }, Selection::Add, { 1 }, { 0, 1 } },          { { 0 }, Selection::Extend, { 2 }, { 0, 2 } },
		{ { 0, 1 }, Selection::Toggle, { 1, 2 }, { 0, 2 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.op);
		// Starting from nothing keeps the cases independent of each other.
		sel->clear ();
		for (uint32_t i : c.before) {
			sel->add (line.nth (i));
		}
		std::vector<ControlPoint*> items;
		for (uint32_t i : c.items) {
			items.push_back (line.nth (i));
		}
		sel->apply (c.op, items);
		// The result is gathered by walking the line, so it is in line order whatever the order of
		// selection.
		std::vector<uint32_t> after;
		for (uint32_t i = 0; i < line.npoints (); ++i) {
			if (sel->selected (line.nth (i))) {
				after.push_back (i);
			}
		}
		EXPECT_EQ (c.after, after);
		// The walk above asks about each point once and would not notice a point held twice; the
		// size does.
		EXPECT_EQ (c.after.size (), sel->points.size ()) << "each point once";
	}
	sel->clear ();
}

// Points and time exclude each other, as do markers and time, while markers survive a new time
// range. The later parts cover lists that mix kinds and the ownership of note buffers.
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
	// Counts the selection's change signals, so that the test can tell a silent call from one that
	// reports a change.
	Signals n (*sel);

	sel->set (10, 20);
	sel->add (p[0]);
	sel->add (p[0]);
	EXPECT_TRUE (sel->time.empty ()) << "points drop time";
	EXPECT_TRUE (p[0]->selected ());
	/* held twice, a deleted point would stay behind after its one removal */
	sel->add (std::vector<ControlPoint*> { p[0], p[1] });
	// The same rule is tried through another overload, with a point that is already in.
	PointSelection again;
	again.push_back (p[1]);
	sel->add (again);
	EXPECT_EQ ((std::list<ControlPoint*> { p[0], p[1] }), (std::list<ControlPoint*>) sel->points)
		<< "each point once, in the order first added";
	sel->remove (p[0]);
	EXPECT_FALSE (sel->selected (p[0])) << "one removal takes it out";
	sel->remove (p[1]);
	// A point carries its own selected mark besides its place in the list. The mark is cleared by
	// hand so that the next check shows toggle setting it.
	p[1]->set_selected (false);
	sel->toggle (p[1]);
	EXPECT_TRUE (p[1]->selected ());
	EXPECT_TRUE (sel->selected (p[1]));
	sel->toggle (p[1]);
	EXPECT_FALSE (p[1]->selected ());

	/* set: the line's other points lose their mark, the selection holds only this one */
	p[2]->set_selected (true);
	sel->set (p[1]);
	EXPECT_EQ ((std::list<ControlPoint*> { p[1] }), (std::list<ControlPoint*>) sel->points);
	EXPECT_FALSE (p[0]->selected ());
	EXPECT_FALSE (p[2]->selected ());
	const int before = n.points;
	sel->set (p[1]);
	EXPECT_EQ (before, n.points) << "the only selected point: nothing beyond clearing time and lanes";

	/* markers */
	SorrelCanvas::Container& bar = *ed->get_hscroll_group ();
	// The positions 300, 100 and 200 are out of order, so the range of 100 to 300 has to be
	// searched for. The third marker is on the heap because it is destroyed midway.
	SorrelMarker a (*ed, bar, 0xff0000ff, "a", SorrelMarker::Mark, 300, false);
	SorrelMarker b (*ed, bar, 0xff0000ff, "b", SorrelMarker::Mark, 100, false);
	std::unique_ptr<SorrelMarker> c (new SorrelMarker (*ed, bar, 0xff0000ff, "c", SorrelMarker::Mark, 200, false));
	samplepos_t s0, e0;
	sel->markers.range (s0, e0);
	EXPECT_EQ (0, s0);
	EXPECT_EQ (0, e0);
	sel->add (&a);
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
	// The marker was selected, so this takes it out and leaves a and c.
	sel->toggle (&b);
	EXPECT_FALSE (sel->selected (&b));
	// Taken just before the marker is destroyed, to show that its leaving is reported exactly
	// once.
	const int m = n.markers;
	c.reset ();
	run_pending ();
	EXPECT_EQ (1u, sel->markers.size ()) << "a marker that goes leaves";
	EXPECT_EQ (m + 1, n.markers);

	sel->add (p[2]);
	sel->clear_objects ();
	EXPECT_TRUE (sel->points.empty ());
	EXPECT_EQ (1u, sel->markers.size ()) << "objects are not markers";
	// Markers stay through this call too; it is clear () below that empties the selection
	// entirely.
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
	sel->clear ();

	/* a cut buffer given twice is held once, so clearing deletes it once */
	MidiCutBuffer* cb = new MidiCutBuffer;
	sel->add (MidiNoteSelection { cb });
	sel->add (MidiNoteSelection { cb });
	EXPECT_EQ (1u, sel->midi_notes.size ());
	// The selection owns the buffer and deletes it here, so the test must neither delete cb nor
	// use it afterwards.
	sel->clear_midi_notes ();
	EXPECT_TRUE (sel->midi_notes.empty ());
}

// A group brings its lanes along only when it is active and also shares selection; the other two
// rows switch off one condition each. The fourth lane stays outside the group as a control.
TEST_F (SelectionTest, AGroupThatSharesSelectionBringsItsLanesAlong)
{
	RouteTimeAxisView* a = add_lane ();
	RouteTimeAxisView* b = add_lane ();
	RouteTimeAxisView* c = add_lane ();
	RouteTimeAxisView* alone = add_lane ();
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "G");
	s->groups ().add_route_group (g);
	for (RouteTimeAxisView* l : { a, b, c }) {
		g->add (l->route ());
	}
	// The lists are the lanes expected after each step of the loop below, in that sequence. The
	// order within a list counts too.
	struct Case {
		bool active, select;
		std::vector<TimeAxisView*> add_b, then_remove_c, set_alone_and_a;
	};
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
		// An empty list drops the lanes left from the case before.
		sel->set (tl ({}));
		sel->add (b);
		run_pending ();
		EXPECT_EQ (cs.add_b, tracks ());
		// Where the group does not share, c was never selected, so this changes nothing and b
		// remains.
		sel->remove (c);
		run_pending ();
		EXPECT_EQ (cs.then_remove_c, tracks ());
		sel->set (tl ({ alone, a }));
		run_pending ();
		EXPECT_EQ (cs.set_alone_and_a, tracks ());
		// With sharing, b and c go together with a; without it only a was selected from the group.
		// Either way the lane outside is left, so one expectation serves for the three rows.
		sel->toggle (a);
		run_pending ();
		EXPECT_EQ ((std::vector<TimeAxisView*> { alone }), tracks ())
			<< "toggling takes the group's lanes off together";
	}
	s->groups ().remove_route_group (g);
}

namespace {

TEST_F (SelectionTest, MarkersAndWaitingNotesAreSavedByIdAndComeBack)
{
	SORREL::Locations* ls = s->locations ();
	SORREL::Location* range = new SORREL::Location (*s, 1000, 2000, "r", SORREL::Location::IsRangeMarker);
	ls->add (range);
	// The editor makes the markers for a new location while pending work runs; looking for one
	// earlier could find none.
	run_pending ();
	// A range has two markers under one id. The flag picks between them: false for the end, true
	// for the start.
	SorrelMarker* end = ed->find_marker_from_location_id (range->id (), false);
	ASSERT_TRUE (end);

	/* the end marker of a range, by the range's id */
	sel->set (end);
	std::unique_ptr<XMLNode> state (&sel->get_state ());
	XMLNode const* m = state->child ("Marker");
	ASSERT_TRUE (m);
	EXPECT_EQ (range->id ().to_s (), m->property ("id")->value ());
	// Preset to the opposite of the expected value, so that false can only come from the saved
	// property.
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
	XMLNode* r = node.add_child ("AudioRange");
	r->set_property ("start", "300");
	r->set_property ("end", "400");
	node.add_child ("Marker")->set_property ("id", range->id ().to_s ());
	// The id is that of a real region, so the child is skipped for its unknown name and not for a
	// bad id.
	node.add_child ("Bogus")->set_property ("id", region);
	XMLNode* notes = node.add_child ("MIDINotes");
	notes->set_property ("region-id", "987654321");
	// Note ids are signed numbers: 7 and -3 are kept in this order, while "x" does not parse and
	// is dropped without losing the others.
	for (char const* n : { "7", "x", "-3" }) {
		notes->add_child ("note")->set_property ("note-id", n);
	}
	// This region has a view, so its notes do not go to the waiting list.
	XMLNode* shown = node.add_child ("MIDINotes");
	shown->set_property ("region-id", region);
	shown->add_child ("note")->set_property ("note-id", "1");
	// A child without a region id or any notes must not add an entry either.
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
	XMLNode* t = both.add_child ("AudioRange");
	t->set_property ("start", "5");
	t->set_property ("end", "50");
	XMLNode* gone = both.add_child ("Marker");
	gone->set_property ("id", "4242424242");
	gone->set_property ("start", "1");
	XMLNode* here = both.add_child ("Marker");
	here->set_property ("id", range->id ().to_s ());
	here->set_property ("start", "1");
	// Children are applied in order: the range 5 to 50 is selected, the unknown id does nothing,
	// and the last marker drops the time. An id that matches nothing is no error, so the result is
	// still 0.
	ASSERT_EQ (0, sel->set_state (both, 0));
	EXPECT_TRUE (sel->time.empty ());
	EXPECT_EQ ((std::list<SorrelMarker*> { ed->find_marker_from_location_id (range->id (), true) }),
		   (std::list<SorrelMarker*>) sel->markers);
	sel->clear ();
	EXPECT_TRUE (sel->pending_midi_notes.empty ()) << "clearing the selection forgets waiting notes";
	// The selection is emptied first, so it holds no marker of the range when the location is
	// removed.
	ls->remove (range);
	run_pending ();
}

/* An automation lane and points of its line are saved by the ids of the
 * stripable and the list and the point's place on the line, and come
 * back; ids that match nothing select nothing. */
TEST_F (SelectionTest, AutomationLanesAndTheirPointsAreSavedByIdAndComeBack)
{
	// The local name hides the fixture's tl () helper for the rest of this test.
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Auto");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
	run_pending ();
	StripableTimeAxisView* lane = dynamic_cast<StripableTimeAxisView*> (ed->rtav_from_route (t));
	ASSERT_TRUE (lane && lane->gain_track ());
	AutomationTimeAxisView* fader = lane->gain_track ().get ();
	lane->gain_track ()->set_marked_for_display (true);
	ed->lanes ().redisplay_track_views ();
	// This is the list of the track's own gain control, not a free-standing one as in the tests
	// above, so the editor's fader line follows it.
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	for (double when : { 0.0, 48000.0, 96000.0 }) {
		list->add (when, 0.5, false, false);
	}
	ASSERT_TRUE (fader->line ());
	AutomationLine& line = *fader->line ();
	// The line catches up with its list some time after the events are added, so the test waits
	// until three points stand for the three events.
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
	// The session keeps its own selected stripables besides the editor's selection. Both are
	// cleared so that a lane selected afterwards comes from the saved state.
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
	// The place counts from 0, so the last of three points is saved as 2.
	EXPECT_EQ ("2", cp->property ("view-index")->value ());

	/* the point comes back by its place on the line */
	sel->clear ();
	run_pending ();
	ASSERT_EQ (0, sel->set_state (*state, 0));
	EXPECT_EQ ((std::list<ControlPoint*> { line.nth (2) }), (std::list<ControlPoint*>) sel->points);
	EXPECT_TRUE (line.nth (2)->selected ());
	// Each row spoils one property of a node that was just shown to work, so that property alone
	// is the reason nothing is selected. With three points the last place is 2, and 3 is the first
	// one past the end.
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
		// A fresh copy for each row keeps the bad values from adding up.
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
	// The state before was taken above and the state after is taken below; undo and redo move the
	// list between three events and five.
	list->add (144000.0, 0.5, false, false);
	list->add (192000.0, 0.5, false, false);
	MementoCommand<SORREL::AutomationList> more (*list, before, &list->get_state ());
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 5; }));
	// One point of each kind: place 4, at 192000, goes with the undo, and place 1, at 48000,
	// survives it.
	sel->set (line.nth (4));
	sel->add (line.nth (1));
	more.undo ();
	ASSERT_EQ (3u, line.npoints ()) << "no wait for an idle turn";
	EXPECT_EQ ((std::list<ControlPoint*> { line.nth (1) }), (std::list<ControlPoint*>) sel->points);
	// The undo puts the list back from its saved state, so the surviving point must refer to an
	// event the list holds now. Reading the time through the point shows that it does.
	EXPECT_EQ (48000.0, (*line.nth (1)->model ())->when);
	more.redo ();
	ASSERT_EQ (5u, line.npoints ());
	EXPECT_EQ (192000.0, (*line.nth (4)->model ())->when);
	sel->clear ();

	// The stripable id is real and only the parameter has no lane, so the gain lane must not be
	// picked in its place.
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
	// The selection lets go of the lane and points before the route they belong to is removed.
	sel->clear ();
	s->routes ().remove_route (t);
	run_pending ();
}

} // namespace
