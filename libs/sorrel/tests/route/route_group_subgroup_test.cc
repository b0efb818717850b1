/* A route group's subgroup bus: the members' outputs (or aux sends from
 * before or after their faders) feed one bus named after the group
 * instead of the master; it goes with the group's state into the session
 * file, and removing it gives the members back to the master. */
#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/route_group.h"
#include "sorrel/send.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* every output port of r goes to some input port of to */
bool
outputs_into (Route const& r, Route const& to)
{
	// Starting from false for a route without audio outputs keeps the loop, which would then find
	// nothing to object to, from reporting a connection.
	bool all = r.output ()->n_ports ().n_audio () > 0;
	for (Port* p : r.output ()->ports ()) {
		bool any = false;
		for (Port* q : to.input ()->ports ()) {
			any = any || p->connected_to (q->full_name ());
		}
		// One output port that reaches no input of the other route is enough to make the answer
		// false.
		all = all && any;
	}
	return all;
}

} // namespace

TEST_F (SessionTest, ASubgroupBusTakesTheMembersOutputs)
{
	auto s = make_session ("subgroup");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 3, "T");
	std::vector<boost::shared_ptr<AudioTrack>> t (tl.begin (), tl.end ());
	RouteGroup* g = new RouteGroup (*s, "Band");
	s->groups ().add_route_group (g);
	g->add (t[0]);
	g->add (t[1]);
	// Checked before the bus is made, so that the feed missing later can be put down to
	// make_subgroup.
	ASSERT_TRUE (t[0]->feeds (*s->routes ().master_out ()));

	g->make_subgroup (false, PreFader);
	ASSERT_TRUE (g->has_subgroup ());
	boost::shared_ptr<Route> bus = g->subgroup_bus ();
	EXPECT_EQ ("Band", bus->name ());
	EXPECT_FALSE (bus->is_track ());
	EXPECT_EQ (2u, bus->input ()->n_ports ().n_audio ()) << "as wide as the members' outputs";
	for (int n : { 0, 1 }) {
		EXPECT_TRUE (outputs_into (*t[n], *bus)) << n;
		EXPECT_FALSE (t[n]->feeds (*s->routes ().master_out ())) << n;
	}
	EXPECT_TRUE (t[2]->feeds (*s->routes ().master_out ())) << "not a member";
	EXPECT_TRUE (bus->feeds (*s->routes ().master_out ()));
	// Counted with the first bus in place. The second request differs in both arguments, yet must
	// add no route.
	size_t const routes = s->routes ().get_routes ()->size ();
	g->make_subgroup (true, PostFader);
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ()) << "one at most";

	g->destroy_subgroup ();
	EXPECT_FALSE (g->has_subgroup ());
	EXPECT_FALSE (s->routes ().route_by_name ("Band"));
	for (int n : { 0, 1 }) {
		EXPECT_TRUE (t[n]->feeds (*s->routes ().master_out ())) << n;
		// The members feed the master again although no output port has a connection, so that feed
		// is not made through the ports and both checks are needed.
		for (Port* p : t[n]->output ()->ports ()) {
			EXPECT_FALSE (p->connected ()) << "nothing left connected to the gone bus";
		}
	}
}

TEST_F (SessionTest, AnAuxSubgroupBusIsFedBySendsBeforeOrAfterTheFaders)
{
	auto s = make_session ("auxgroup");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 2, "T");
	RouteGroup* g = new RouteGroup (*s, "Aux");
	s->groups ().add_route_group (g);
	for (auto const& t : tl) {
		g->add (t);
	}
	// Each round has to end with destroy_subgroup, because a group that still has a bus gets no
	// second one, and the post-fader round would then look at the pre-fader sends.
	for (Placement where : { PreFader, PostFader }) {
		SCOPED_TRACE (where == PreFader ? "pre-fader" : "post-fader");
		g->make_subgroup (true, where);
		// This pointer keeps the bus object alive past destroy_subgroup, so that the members can
		// still be asked below for a send to it.
		boost::shared_ptr<Route> bus = g->subgroup_bus ();
		ASSERT_TRUE (bus);
		for (auto const& t : tl) {
			boost::shared_ptr<InternalSend> send = t->aux_send_for (*bus);
			ASSERT_TRUE (send) << t->name ();
			EXPECT_EQ (where, t->placement_of (*send)) << t->name ();
			// Unlike a direct subgroup, the aux kind adds a path and takes none away: the members
			// go on feeding the master.
			EXPECT_TRUE (t->feeds (*s->routes ().master_out ())) << "still into the master";
		}
		g->destroy_subgroup ();
		for (auto const& t : tl) {
			EXPECT_FALSE (t->aux_send_for (*bus)) << "its sends go with it";
		}
	}
}

TEST_F (SessionTest, TheSessionFileKeepsAGroupsSubgroupBus)
{
	{
		auto s = make_session ("keepsubgroup");
		auto tl = s->routes ().new_audio_track (1, 2, nullptr, 2, "T");
		RouteGroup* g = new RouteGroup (*s, "Band");
		s->groups ().add_route_group (g);
		g->add (tl.front ());
		g->make_subgroup (false, PreFader);
		// A second group without a bus shows that loading does not give one to a group that had
		// none.
		RouteGroup* other = new RouteGroup (*s, "None");
		s->groups ().add_route_group (other);
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("keepsubgroup");
	RouteGroup* g = s->groups ().route_group_by_name ("Band");
	ASSERT_TRUE (g);
	ASSERT_TRUE (g->has_subgroup ());
	EXPECT_EQ ("Band", g->subgroup_bus ()->name ());
	EXPECT_FALSE (s->groups ().route_group_by_name ("None")->has_subgroup ());
	/* the bus removed by hand: the group has none any more */
	s->routes ().remove_route (g->subgroup_bus ());
	// The bus was removed through the session's routes and not through destroy_subgroup, so the
	// group has to notice the loss itself.
	EXPECT_FALSE (g->has_subgroup ());
}
