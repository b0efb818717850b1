/* VCA masters assigned to other masters: the gains that reach a route
 * through a chain, which masters an assignment must not offer, the
 * notices of a change, the render, and the session file keeping it. */
#include <cmath>

#include "sorrel/audio_track.h"
#include "sorrel/gain_control.h"
#include "sorrel/route_group.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

double
db (double g)
{
	return 20.0 * std::log10 (g);
}

} // namespace

TEST_F (SessionTest, AChainOfMastersScalesTheRouteByEveryGainOnIt)
{
	auto s = make_session ("chain");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	VCAList const made = s->vca_manager ().create_vca (3);
	auto it = made.begin ();
	boost::shared_ptr<VCA> a = *it++, b = *it++, c = *it;
	a->gain_control ()->set_value (std::pow (10.0, -6.0 / 20.0));
	b->gain_control ()->set_value (std::pow (10.0, -3.0 / 20.0));
	c->gain_control ()->set_value (std::pow (10.0, -1.0 / 20.0));

	struct Step {
		const char* what;
		std::function<void ()> act;
		double route_db;
	};
	Step const steps[] = {
		{ "the route on A", [&] { t->vca_assign (a); }, -6.0 },
		{ "A on B: B reaches the route", [&] { a->assign (b); }, -9.0 },
		{ "B on C: so does C", [&] { b->assign (c); }, -10.0 },
		{ "a master moved down the chain",
		  [&] { c->gain_control ()->set_value (std::pow (10.0, -4.0 / 20.0)); }, -13.0 },
		{ "the route on C as well: C counts once", [&] { t->vca_assign (c); }, -13.0 },
		{ "B leaves A", [&] { a->unassign (b); }, -10.0 },
		{ "A drops every master", [&] { a->unassign (boost::shared_ptr<VCA> ()); }, -10.0 },
		{ "the route drops every master", [&] { t->vca_unassign (boost::shared_ptr<VCA> ()); }, 0.0 },
	};
	for (Step const& st : steps) {
		st.act ();
		/* the process thread plays the masters of the graph, which is
		 * built again after an assignment: the route's gain follows then */
		eventually ([&] { return std::abs (st.route_db - db (t->vca_gain ())) < 1e-4; });
		EXPECT_NEAR (st.route_db, db (t->vca_gain ()), 1e-4) << st.what;
	}
}

TEST_F (SessionTest, ABlockOfTheOldGraphLeavesNoMastersGainAfterAnUnassignment)
{
	auto s = make_session ("stale");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	boost::shared_ptr<VCA> a = s->vca_manager ().create_vca (1).front ();
	a->gain_control ()->set_value (std::pow (10.0, -6.0 / 20.0));
	t->vca_assign (a);
	ASSERT_TRUE (eventually ([&] { return std::abs (db (t->vca_gain ()) + 6.0) < 1e-4; }));
	t->vca_unassign (a);
	/* what a block still playing the old graph stores after the unassignment */
	t->set_vca_gain_rt (0.5f);
	EXPECT_TRUE (eventually ([&] { return t->vca_gain () == 1.f; })) << db (t->vca_gain ());
}

TEST_F (SessionTest, AMasterIsNotOfferedWhereItWouldGovernItself)
{
	auto s = make_session ("offer");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	VCAManager& vm = s->vca_manager ();
	VCAList const made = vm.create_vca (3);
	auto it = made.begin ();
	boost::shared_ptr<VCA> a = *it++, b = *it++, c = *it;
	a->assign (b);
	b->assign (c);
	/* outside the manager: once of this session, now removed */
	boost::shared_ptr<VCA> gone = vm.create_vca (1).front ();
	vm.remove_vca (gone);

	struct Case {
		const char* what;
		Slavable const* on;
		boost::shared_ptr<VCA> offer;
		bool excluded;
	};
	Case const cases[] = {
		{ "a route is offered every master", t.get (), c, false },
		{ "a master is not its own", a.get (), a, true },
		{ "C is governed by nothing: A may take it again", a.get (), c, false },
		{ "B is C's slave", c.get (), b, true },
		{ "A, B's slave, is C's slave too", c.get (), a, true },
		{ "B may not take its slave A", b.get (), a, true },
		{ "a removed master", t.get (), gone, true },
		{ "no master", t.get (), boost::shared_ptr<VCA> (), true },
	};
	for (Case const& k : cases) {
		EXPECT_EQ (k.excluded, k.on->assigned_to (&vm, k.offer)) << k.what;
	}

	/* assign refuses what would make a loop */
	c->assign (a);
	EXPECT_FALSE (c->slaved_to (a));
	a->assign (a);
	EXPECT_FALSE (a->slaved_to (a));
}

/* A rename tells of the name as a property change, which the views
 * watch; setting the same name tells nothing. */
TEST_F (SessionTest, RenamingAMasterTellsOfItsName)
{
	auto s = make_session ("rename");
	boost::shared_ptr<VCA> a = s->vca_manager ().create_vca (1).front ();
	int named = 0;
	Kiln::ScopedConnection watch;
	a->PropertyChanged.connect_same_thread (
		watch, [&] (Kiln::PropertyChange const& what) { named += what.contains (Properties::name) ? 1 : 0; });
	a->set_name ("Drums");
	a->set_name ("Drums");
	EXPECT_EQ (1, named);
	EXPECT_EQ ("Drums", a->name ());
}

TEST_F (SessionTest, TheGainControlTellsWhenItsOwnersMastersChange)
{
	auto s = make_session ("notice");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	VCAList const made = s->vca_manager ().create_vca (2);
	boost::shared_ptr<VCA> a = made.front (), b = made.back ();
	int route_heard = 0, vca_heard = 0;
	Kiln::ScopedConnectionList cl;
	for (auto p :
	     { std::make_pair (t->gain_control (), &route_heard), std::make_pair (a->gain_control (), &vca_heard) }) {
		auto g = boost::dynamic_pointer_cast<GainControl> (p.first);
		ASSERT_TRUE (g);
		int* n = p.second;
		g->MasterStatusChange.connect_same_thread (cl, [n] () { ++*n; });
	}
	t->vca_assign (a);
	t->vca_assign (a); /* already: no notice */
	a->assign (b);
	EXPECT_EQ (1, route_heard);
	EXPECT_EQ (1, vca_heard);
	/* removing B drops it from A; removing A drops it from the route */
	s->vca_manager ().remove_vca (b);
	EXPECT_EQ (2, vca_heard);
	EXPECT_TRUE (a->masters ().empty ());
	s->vca_manager ().remove_vca (a);
	EXPECT_EQ (2, route_heard);
	EXPECT_TRUE (t->masters ().empty ());
	EXPECT_DOUBLE_EQ (1.0, t->vca_gain ());
}

/* the render hears a master's master; the file keeps the chain, also when
 * a master names one saved after it */
TEST_F (SessionTest, TheRenderAndTheSessionFileKeepAChain)
{
	const int frames = rate / 2;
	{
		auto s = make_session ("keepchain");
		auto t = add_tone_track (*s, 1, 0.5, frames, "Tone", 440.0);
		ASSERT_TRUE (t);
		const Rendered plain = render_from_reset (*s, frames);
		ASSERT_FALSE (plain.chans.empty ());
		VCAList const made = s->vca_manager ().create_vca (2);
		boost::shared_ptr<VCA> first = made.front (), second = made.back ();
		t->vca_assign (first);
		first->assign (second);
		second->gain_control ()->set_value (std::pow (10.0, -6.0 / 20.0));
		const Rendered lowered = render_from_reset (*s, frames);
		const size_t from = frames / 2, to = frames;
		/* within 0.1 dB: the master's tape stage bends the level a little */
		EXPECT_NEAR (-6.0, db (rms (lowered.chans[0], from, to) / rms (plain.chans[0], from, to)), 0.1);
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("keepchain");
	boost::shared_ptr<VCA> first = s->vca_manager ().vca_by_number (1),
			       second = s->vca_manager ().vca_by_number (2);
	ASSERT_TRUE (first && second);
	EXPECT_TRUE (first->slaved_to (second));
	EXPECT_FALSE (second->slaved_to (first));
	boost::shared_ptr<Route> t = s->routes ().route_by_name ("Tone");
	ASSERT_TRUE (t);
	EXPECT_TRUE (t->slaved_to (first));
	EXPECT_NEAR (-6.0, db (t->vca_gain ()), 1e-4);
}
