/* The session's selection of stripables: what each operation leaves
 * selected, how its change is announced, and that it comes back with the
 * session. */
#include <memory>
#include <string>
#include <vector>

#include "sorrel/audio_track.h"
#include "sorrel/core_selection.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Drives the session's CoreSelection over three audio routes and compares the ordered entries, the
// routes' own selected flag and the number of announcements with what each operation should give.
// SetUp makes the session and the routes and connects a counter to the static
// PresentationInfo::Change, so the tests read announced before and after a step. An entry pairs a
// stripable with an optional control, and selected_routes reports just the entries without one.
class CoreSelectionTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("sel");
		RouteList rl = s->routes ().new_audio_route (2, 2, 0, 3, "Bus");
		routes.assign (rl.begin (), rl.end ());
		ASSERT_EQ (3u, routes.size ());
		// Connected once the routes exist, so nothing their creation announces is counted; changes
		// of other properties are left out as well.
		PresentationInfo::Change.connect_same_thread (conns, [this] (Kiln::PropertyChange const& pc) {
			if (pc.contains (Properties::selected)) {
				++announced;
			}
		});
	}

	/* the selected routes by index into routes, in the selection's order */
	std::vector<int> selected_routes () const
	{
		CoreSelection::StripableAutomationControls sl;
		s->selection ().get_stripables (sl);
		std::vector<int> out;
		for (auto const& e : sl) {
			for (size_t i = 0; i < routes.size (); ++i) {
				// An entry with a control gives no index, so a route selected only through its
				// gain control does not appear here. The plain count from selected () is what
				// shows such entries.
				if (routes[i] == e.stripable && !e.controllable) {
					out.push_back ((int) i);
				}
			}
		}
		return out;
	}

	// Members are destroyed from the last to the first: the connections go before the routes and
	// the session, so the counter is not called while those are torn down.
	std::unique_ptr<Session> s;
	std::vector<boost::shared_ptr<Route>> routes;
	Kiln::ScopedConnectionList conns;
	int announced = 0;
};

// An empty control makes an entry stand for the stripable itself.
boost::shared_ptr<AutomationControl> const none;

} // namespace

TEST_F (CoreSelectionTest, OperationsLeaveTheirEntriesInOrderAndMarkTheStripables)
{
	enum Op { Add, Remove, Toggle, Clear };
	struct Step {
		Op op;
		int route;
		std::vector<int> after;
		bool announces;
	};
	// The rows build on each other: each after is the whole selection left by all steps so far.
	// From { 2, 0 }, toggling 1 appends it, giving { 2, 0, 1 }, and toggling 2 then takes it out,
	// giving { 0, 1 }.
	const Step steps[] = {
		{ Add, 2, { 2 }, true },          { Add, 0, { 2, 0 }, true },
		{ Add, 2, { 2, 0 }, false }, /* already there */
		{ Toggle, 1, { 2, 0, 1 }, true }, { Toggle, 2, { 0, 1 }, true },
		{ Remove, 2, { 0, 1 }, false }, /* absent */
		{ Remove, 0, { 1 }, true },       { Clear, -1, {}, true },
		{ Clear, -1, {}, false }, /* already empty */
	};
	CoreSelection& cs = s->selection ();
	for (auto const& st : steps) {
		const int before = announced;
		boost::shared_ptr<Route> r = st.route >= 0 ? routes[st.route] : boost::shared_ptr<Route> ();
		switch (st.op) {
		case Add:
			cs.add (r, none);
			break;
		case Remove:
			cs.remove (r, none);
			break;
		case Toggle:
			cs.toggle (r, none);
			break;
		case Clear:
			cs.clear_stripables ();
			break;
		}
		SCOPED_TRACE (testing::Message () << "op " << st.op << " on " << st.route);
		EXPECT_EQ (st.after, selected_routes ());
		EXPECT_EQ (st.after.size (), cs.selected ());
		// Exact on both sides: a step that changes something announces once, and one that changes
		// nothing stays silent.
		EXPECT_EQ (st.announces ? before + 1 : before, announced);
		for (size_t i = 0; i < routes.size (); ++i) {
			const bool in = std::find (st.after.begin (), st.after.end (), (int) i) != st.after.end ();
			EXPECT_EQ (in, routes[i]->is_selected ()) << "route " << i;
			// The explicit pointer type picks the overload that asks about the stripable, not
			// about a control.
			EXPECT_EQ (in, cs.selected (boost::shared_ptr<const Stripable> (routes[i])));
		}
	}
}

TEST_F (CoreSelectionTest, AControlIsAnEntryOfItsOwnBesideItsStripable)
{
	CoreSelection& cs = s->selection ();
	boost::shared_ptr<AutomationControl> gain = routes[0]->gain_control ();
	ASSERT_TRUE (gain);
	cs.add (routes[0], gain);
	EXPECT_TRUE (cs.selected (boost::shared_ptr<const AutomationControl> (gain)));
	EXPECT_FALSE (cs.selected (boost::shared_ptr<const Stripable> (routes[0]))) << "only its control is selected";
	EXPECT_FALSE (routes[0]->is_selected ());
	cs.add (routes[0], none);
	EXPECT_EQ (2u, cs.selected ());
	// Removing with no control takes the route's own entry alone; the gain entry of the same route
	// stays.
	cs.remove (routes[0], none);
	EXPECT_TRUE (cs.selected (boost::shared_ptr<const AutomationControl> (gain)));
}

TEST_F (CoreSelectionTest, ASuspendedBatchIsAnnouncedOnceAtTheEnd)
{
	CoreSelection& cs = s->selection ();
	// Suspensions nest. Three adds and a remove happen under two of them, and the counter moves
	// from 0 to 1 only at the second unsuspend.
	PresentationInfo::suspend_change_signal ();
	PresentationInfo::suspend_change_signal ();
	for (auto const& r : routes) {
		cs.add (r, none);
	}
	cs.remove (routes[1], none);
	PresentationInfo::unsuspend_change_signal ();
	EXPECT_EQ (0, announced) << "an outer suspension still holds";
	PresentationInfo::unsuspend_change_signal ();
	EXPECT_EQ (1, announced);
	EXPECT_EQ ((std::vector<int> { 0, 2 }), selected_routes ());
	/* an unmatched unsuspend announces nothing and does not leave the count below zero */
	PresentationInfo::unsuspend_change_signal ();
	// With the count back at zero this add is announced at once, as the second announcement.
	cs.add (routes[1], none);
	EXPECT_EQ (2, announced);
}

TEST_F (CoreSelectionTest, ARemovedRouteLeavesTheSelection)
{
	CoreSelection& cs = s->selection ();
	cs.add (routes[0], none);
	cs.add (routes[1], routes[1]->gain_control ());
	cs.add (routes[1], none);
	// Both entries of the route go with it, the one for its gain control and its own: three
	// entries become one.
	s->routes ().remove_route (routes[1]);
	EXPECT_EQ (1u, cs.selected ());
	EXPECT_EQ ((std::vector<int> { 0 }), selected_routes ());
}

TEST_F (CoreSelectionTest, TheSelectionComesBackWithTheSessionInItsOrder)
{
	CoreSelection& cs = s->selection ();
	cs.add (routes[2], none);
	cs.add (routes[0], routes[0]->gain_control ());
	cs.add (routes[0], none);
	// Loading makes new objects, so ids are kept for the comparison instead of pointers.
	std::vector<Kiln::ID> ids;
	for (auto const& r : routes) {
		ids.push_back (r->id ());
	}
	const Kiln::ID gain_id = routes[0]->gain_control ()->id ();
	ASSERT_EQ (0, s->state ().save_state ());
	// The references held here go first, so that none of the routes outlives its session.
	routes.clear ();
	s.reset ();

	s = load_session ("sel");
	ASSERT_TRUE (s);
	CoreSelection::StripableAutomationControls sl;
	s->selection ().get_stripables (sl);
	ASSERT_EQ (3u, sl.size ());
	EXPECT_EQ (ids[2], sl[0].stripable->id ());
	EXPECT_FALSE (sl[0].controllable);
	EXPECT_EQ (ids[0], sl[1].stripable->id ());
	ASSERT_TRUE (sl[1].controllable);
	EXPECT_EQ (gain_id, sl[1].controllable->id ());
	EXPECT_EQ (ids[0], sl[2].stripable->id ());
	EXPECT_TRUE (sl[2].stripable->is_selected ());
	EXPECT_FALSE (s->routes ().route_by_id (ids[1])->is_selected ());
}

TEST_F (CoreSelectionTest, EntriesOfADamagedSelectionNodeAreSkipped)
{
	XMLNode node ("Selection");
	auto entry = [&] (std::string const& sid, std::string const& cid, std::string const& order) {
		XMLNode* c = node.add_child ("StripableAutomationControl");
		c->set_property ("stripable", sid);
		c->set_property ("control", cid);
		c->set_property ("order", order);
	};
	entry (routes[1]->id ().to_s (), "0", "4");
	entry ("not an id", "0", "1");
	entry ("999999999", "0", "2");                      /* no such route */
	// The whole entry is dropped when its control is not found. Falling back to the route itself
	// would show up as index 0 below.
	entry (routes[0]->id ().to_s (), "999999999", "3"); /* no such control */
	entry (routes[2]->id ().to_s (), "0", "zero");
	entry (routes[1]->id ().to_s (), "0", "5"); /* twice */
	EXPECT_EQ (0, s->selection ().set_state (node, 0));
	EXPECT_EQ ((std::vector<int> { 1 }), selected_routes ());
	// A node of another name is refused with -1, and the selection set before it stays.
	EXPECT_EQ (-1, s->selection ().set_state (XMLNode ("Other"), 0));
	EXPECT_EQ ((std::vector<int> { 1 }), selected_routes ());
}
