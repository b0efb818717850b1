/* A route group's VCA master and the session's notices of its groups:
 * who ends up assigned to the master as members come and go, that the
 * session file keeps the master, and which notice each change gives. */
#include "sorrel/audio_track.h"
#include "sorrel/route_group.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/vca_manager.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* "1-2" for a master assigned to the first two of the tracks */
std::string
slaves_of (std::vector<boost::shared_ptr<AudioTrack>> const& t, boost::shared_ptr<VCA> const& v)
{
	// Builds the list from 1-based positions in t, with the dash going in only once s holds
	// something. With the second and third tracks assigned it returns "2-3"; with none assigned,
	// an empty string.
	std::string s;
	for (size_t i = 0; i < t.size (); ++i) {
		if (t[i]->slaved_to (v)) {
			s += (s.empty () ? "" : "-") + std::to_string (i + 1);
		}
	}
	return s;
}

} // namespace

TEST_F (SessionTest, AGroupsMasterFollowsItsMembers)
{
	auto s = make_session ("master");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 4, "T");
	std::vector<boost::shared_ptr<AudioTrack>> t (tl.begin (), tl.end ());
	// The two masters get the numbers 1 and 2 in this new session, which the number column of the
	// table below relies on.
	VCAList const made = s->vca_manager ().create_vca (2);
	boost::shared_ptr<VCA> v1 = made.front (), v2 = made.back ();
	RouteGroup* g = new RouteGroup (*s, "Band");
	s->groups ().add_route_group (g);
	g->add (t[0]);
	g->add (t[1]);

	// A number of 0 stands for no master, and on_v1 and on_v2 are written in the form slaves_of
	// returns.
	struct Step {
		const char* what;
		std::function<void ()> act;
		int32_t number;
		const char* on_v1;
		const char* on_v2;
	};
	// The rows build on each other and can't be reordered: t[0] leaves in the fourth step and
	// never returns, so the second master later takes over "2-3" and not "1-2-3".
	Step const steps[] = {
		{ "no master yet", [] {}, 0, "", "" },
		{ "assigned: every member", [&] { g->assign_master (v1); }, 1, "1-2", "" },
		{ "a new member joins the master", [&] { g->add (t[2]); }, 1, "1-2-3", "" },
		{ "a member leaving leaves it", [&] { g->remove (t[0]); }, 1, "2-3", "" },
		{ "dropping another master changes nothing", [&] { g->unassign_master (v2); }, 1, "2-3", "" },
		{ "a second master replaces the first", [&] { g->assign_master (v2); }, 2, "", "2-3" },
		{ "dropped: no member keeps it", [&] { g->unassign_master (v2); }, 0, "", "" },
		{ "joining without a master assigns nothing", [&] { g->add (t[3]); }, 0, "", "" },
	};
	for (Step const& st : steps) {
		st.act ();
		EXPECT_EQ (st.number, g->group_master_number ()) << st.what;
		// The number and has_control_master must agree after each step, so a master dropped in one
		// of them alone would show here.
		EXPECT_EQ (st.number != 0, g->has_control_master ()) << st.what;
		EXPECT_EQ (st.on_v1, slaves_of (t, v1)) << st.what;
		EXPECT_EQ (st.on_v2, slaves_of (t, v2)) << st.what;
	}
}

TEST_F (SessionTest, TheSessionFileKeepsAGroupsMaster)
{
	{
		// The inner scope lets go of the first session before the same one is loaded, so what is
		// checked below comes from the file.
		auto s = make_session ("keepmaster");
		auto tl = s->routes ().new_audio_track (1, 2, nullptr, 2, "T");
		s->vca_manager ().create_vca (2);
		RouteGroup* g = new RouteGroup (*s, "Band");
		s->groups ().add_route_group (g);
		// Just the first of the two tracks joins, which leaves "T 2" free to join after the load.
		g->add (tl.front ());
		g->assign_master (s->vca_manager ().vca_by_number (2));
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("keepmaster");
	// Pointers from the first session are of no use here, so the group, the routes and the master
	// are all looked up again by name or number.
	RouteGroup* g = s->groups ().route_group_by_name ("Band");
	ASSERT_TRUE (g);
	EXPECT_EQ (2, g->group_master_number ());
	boost::shared_ptr<Route> t1 = s->routes ().route_by_name ("T 1");
	ASSERT_TRUE (t1);
	EXPECT_TRUE (t1->slaved_to (s->vca_manager ().vca_by_number (2)));
	/* the master reached on load is the one that a later member joins */
	boost::shared_ptr<Route> t2 = s->routes ().route_by_name ("T 2");
	ASSERT_TRUE (t2);
	g->add (t2);
	EXPECT_TRUE (t2->slaved_to (s->vca_manager ().vca_by_number (2)));
}

TEST_F (SessionTest, TheSessionTellsOfEveryGroupsChanges)
{
	auto s = make_session ("notices");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	RouteGroup* g = new RouteGroup (*s, "Band");
	s->groups ().add_route_group (g);

	std::vector<std::string> heard;
	Kiln::ScopedConnectionList c;
	// The notice carries a weak pointer, so the route has to be locked before its name is read;
	// one that has already gone is recorded as "gone".
	auto who = [&] (boost::weak_ptr<Route> w) {
		boost::shared_ptr<Route> r = w.lock ();
		return r ? r->name () : std::string ("gone");
	};
	// The handlers are connected after the group was added, so heard starts with the first change
	// made below.
	s->groups ().RouteGroupPropertyChanged.connect_same_thread (
		c, [&] (RouteGroup* x) { heard.push_back (std::string ("property ") + (x == g ? "Band" : "?")); });
	s->groups ().RouteAddedToRouteGroup.connect_same_thread (
		c, [&] (RouteGroup*, boost::weak_ptr<Route> w) { heard.push_back ("added " + who (w)); });
	s->groups ().RouteRemovedFromRouteGroup.connect_same_thread (
		c, [&] (RouteGroup*, boost::weak_ptr<Route> w) { heard.push_back ("removed " + who (w)); });

	g->set_name ("Drums");
	g->set_active (false);
	g->set_rgba (0x11223344);
	g->add (t);
	g->add (t); /* already in: no notice */
	// A new master counts as a property change of the group, which gives the "property Band"
	// between "added T" and "removed T".
	g->assign_master (s->vca_manager ().create_vca (1).front ());
	g->remove (t);
	g->set_active (false); /* unchanged: no notice */
	EXPECT_EQ (std::vector<std::string> ({ "property Band", "property Band", "property Band", "added T",
					       "property Band", "removed T" }),
		   heard);
}
