/* Editing a route's own processors: several added before one of them,
 * several removed at once or not at all, copies made from a processor's
 * state, and the A/B switch of the user's plug-ins. */
#include <algorithm>

#include <kiln/xml++.h>

#include "sorrel/audio_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"
#include "sorrel/session_state.h"
#include "sorrel/unknown_processor.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const char* synth_uri = "urn:martenzeta:test:probe-synth";

class RouteProcessorEditTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		info = lv2_plugin (synth_uri);
		ASSERT_TRUE (info) << "the test plug-in is not installed";
		s = make_session ("edits");
		auto tracks = s->routes ().new_audio_track (1, 2, nullptr, 2, "T");
		ASSERT_EQ (2u, tracks.size ());
		a = tracks.front ();
		b = tracks.back ();
	}

	void TearDown () override
	{
		a.reset ();
		b.reset ();
		s.reset ();
		SessionTest::TearDown ();
	}

	/* a user plug-in named n */
	boost::shared_ptr<PluginInsert> plugin (std::string const& n)
	{
		boost::shared_ptr<PluginInsert> pi (
			new PluginInsert (*s, n, PluginInsert::factory_for (*info, rate), 2));
		return pi;
	}

	/* the names of the processors the user sees, in order */
	static std::vector<std::string> shown (Route const& r)
	{
		std::vector<std::string> v;
		for (auto const& p : r.processors ()) {
			if (p->display_to_user ()) {
				v.push_back (p->name ());
			}
		}
		return v;
	}

	std::shared_ptr<PluginInfo> info;
	std::unique_ptr<Session> s;
	boost::shared_ptr<AudioTrack> a;
	boost::shared_ptr<AudioTrack> b;
};

} // namespace

/* Several processors go in together, in their order, before the one
 * named, or at the end; a list the route cannot take is refused whole. */
TEST_F (RouteProcessorEditTest, ProcessorsAreAddedTogetherBeforeTheOneNamedOrNotAtAll)
{
	boost::shared_ptr<PluginInsert> p = plugin ("P"), q = plugin ("Q");
	ASSERT_EQ (0, a->add_processors (ProcessorList { p, q }));
	boost::shared_ptr<PluginInsert> strip = a->strip_processor ("plugin_pan_amp_sum");
	ASSERT_TRUE (strip);
	boost::shared_ptr<PluginInsert> other = plugin ("O");
	ASSERT_EQ (0, b->add_processor (other));

	struct Case {
		const char* what;
		std::vector<std::string> add; // new plug-ins by name; "p", "other" and "twice" are special
		std::string before;           // "", "Q", "strip", "other"
		bool accepted;
		std::vector<std::string> after;
	};
	const std::vector<Case> cases = {
		{ "at the end", { "X" }, "", true, { "P", "Q", "X" } },
		{ "before the second, in order", { "Y", "Z" }, "Q", true, { "P", "Y", "Z", "Q" } },
		{ "before a hidden strip processor", { "W" }, "strip", true, { "W", "P", "Q" } },
		{ "before another route's processor", { "V" }, "other", false, { "P", "Q" } },
		{ "one of them in the route already", { "U", "p" }, "", false, { "P", "Q" } },
		{ "the same one twice", { "twice" }, "", false, { "P", "Q" } },
		{ "nothing", {}, "Q", true, { "P", "Q" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* back to P, Q alone */
		ProcessorList extra;
		for (auto const& x : a->processors ()) {
			if (x->display_to_user () && x != p && x != q) {
				extra.push_back (x);
			}
		}
		ASSERT_EQ (0, a->remove_processors (extra));
		ASSERT_EQ ((std::vector<std::string> { "P", "Q" }), shown (*a));

		ProcessorList add;
		for (std::string const& n : c.add) {
			if (n == "p") {
				add.push_back (p);
			} else if (n == "twice") {
				boost::shared_ptr<PluginInsert> t = plugin ("T2");
				add.push_back (t);
				add.push_back (t);
			} else {
				add.push_back (plugin (n));
			}
		}
		boost::shared_ptr<Processor> before;
		if (c.before == "Q") {
			before = q;
		} else if (c.before == "strip") {
			before = a->processors ().front ();
		} else if (c.before == "other") {
			before = other;
		}
		int changes = 0;
		Kiln::ScopedConnection watch;
		a->processors_changed.connect_same_thread (watch, [&] () { ++changes; });
		Route::ProcessorStreams err (99);
		EXPECT_EQ (c.accepted, a->add_processors (add, before, &err) == 0);
		EXPECT_EQ (c.after, shown (*a));
		/* one announcement for the lot, none for a refusal */
		EXPECT_EQ (c.accepted && !add.empty () ? 1 : 0, changes);
		if (!c.accepted) {
			EXPECT_NE (99u, err.index);
		}
	}
	EXPECT_EQ ((std::vector<std::string> { "O" }), shown (*b));
}

/* A removal of several processors takes all of them or none. */
TEST_F (RouteProcessorEditTest, ProcessorsAreRemovedAllOrNone)
{
	boost::shared_ptr<PluginInsert> strip = a->strip_processor ("plugin_pan_amp_sum");
	boost::shared_ptr<PluginInsert> other = plugin ("O");
	ASSERT_EQ (0, b->add_processor (other));

	struct Case {
		const char* what;
		std::vector<std::string> remove; // by name; "strip" and "other" are special
		bool accepted;
		std::vector<std::string> after;
	};
	const std::vector<Case> cases = {
		{ "one of three", { "B" }, true, { "A", "C" } },
		{ "two, in any order", { "C", "A" }, true, { "B" } },
		{ "with the strip's gain stage", { "A", "strip" }, false, { "A", "B", "C" } },
		{ "with another route's", { "A", "other" }, false, { "A", "B", "C" } },
		{ "nothing", {}, true, { "A", "B", "C" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ProcessorList mine;
		for (auto const& x : a->processors ()) {
			if (x->display_to_user ()) {
				mine.push_back (x);
			}
		}
		ASSERT_EQ (0, a->remove_processors (mine));
		std::map<std::string, boost::shared_ptr<Processor>> by_name;
		for (std::string const n : { "A", "B", "C" }) {
			by_name[n] = plugin (n);
			ASSERT_EQ (0, a->add_processor (by_name[n]));
		}
		by_name["strip"] = strip;
		by_name["other"] = other;
		ProcessorList victims;
		for (std::string const& n : c.remove) {
			victims.push_back (by_name[n]);
		}
		EXPECT_EQ (c.accepted, a->remove_processors (victims) == 0);
		EXPECT_EQ (c.after, shown (*a));
	}
	EXPECT_TRUE (a->strip_processor ("plugin_pan_amp_sum"));
	EXPECT_EQ ((std::vector<std::string> { "O" }), shown (*b));
	/* one at a time: the strip stays */
	EXPECT_NE (0, a->remove_processor (strip));
	EXPECT_TRUE (a->strip_processor ("plugin_pan_amp_sum"));
}

/* A processor made from another's state is the same plug-in with the
 * same settings; with ids regenerated it is an object of its own, which
 * the other route takes beside the original. */
TEST_F (RouteProcessorEditTest, ProcessorsMadeFromStateCopyTheSettingsUnderNewIds)
{
	boost::shared_ptr<PluginInsert> orig = plugin ("Synth");
	ASSERT_EQ (0, a->add_processor (orig));
	ASSERT_FALSE (orig->controls ().empty ());
	boost::shared_ptr<AutomationControl> level = orig->controls ().front ();
	level->set_value (0.25);
	orig->set_active (false);
	std::unique_ptr<XMLNode> state (&orig->get_state ());

	struct Case {
		const char* what;
		bool regenerate;
	};
	for (Case const& c : { Case { "ids regenerated", true }, Case { "ids kept", false } }) {
		SCOPED_TRACE (c.what);
		Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (c.regenerate);
		boost::shared_ptr<Processor> copy =
			b->processor_from_state (*state, Kiln::Stateful::current_state_version);
		Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (copy);
		ASSERT_TRUE (pi);
		EXPECT_NE (orig, pi);
		EXPECT_EQ (synth_uri, pi->plugin ()->label ());
		EXPECT_EQ ("Synth", pi->name ());
		EXPECT_FALSE (pi->active ());
		ASSERT_EQ (orig->controls ().size (), pi->controls ().size ());
		boost::shared_ptr<AutomationControl> copied = pi->controls ().front ();
		EXPECT_DOUBLE_EQ (0.25, copied->get_value ());
		EXPECT_EQ (c.regenerate, pi->id () != orig->id ());
		EXPECT_EQ (c.regenerate, copied->id () != level->id ());
		/* the copy's controls are its own */
		copied->set_value (0.75);
		EXPECT_DOUBLE_EQ (0.25, level->get_value ());
	}

	/* a state of nothing this system makes gives a stand-in keeping it */
	XMLNode odd ("Processor");
	odd.set_property ("type", std::string ("no-such-kind"));
	odd.set_property ("name", std::string ("Odd"));
	boost::shared_ptr<Processor> stub = b->processor_from_state (odd, Kiln::Stateful::current_state_version);
	ASSERT_TRUE (boost::dynamic_pointer_cast<UnknownProcessor> (stub));
	std::unique_ptr<XMLNode> kept (&stub->get_state ());
	std::string type;
	EXPECT_TRUE (kept->get_property ("type", type));
	EXPECT_EQ ("no-such-kind", type);
}

/* A/B: forward turns the user's plug-ins off and remembers how they were;
 * back gives them that again; the channel strip is never touched. */
TEST_F (RouteProcessorEditTest, AbSwitchesTheUsersPluginsBetweenTheirStatesAndOff)
{
	std::vector<boost::shared_ptr<PluginInsert>> p = { plugin ("A"), plugin ("B"), plugin ("C") };
	for (auto const& x : p) {
		ASSERT_EQ (0, a->add_processor (x));
	}
	p[1]->set_active (false);
	boost::shared_ptr<PluginInsert> strip = a->strip_processor ("plugin_pan_amp_sum");
	ASSERT_TRUE (strip && strip->active ());

	auto states = [&] () {
		std::string v;
		for (auto const& x : p) {
			v += x->active () ? '1' : '0';
		}
		return v;
	};
	struct Step {
		const char* what;
		std::function<void ()> act;
		std::string want;
	};
	const std::vector<Step> steps = {
		{ "back before any forward", [&] () { a->ab_plugins (false); }, "101" },
		{ "forward", [&] () { a->ab_plugins (true); }, "000" },
		{ "back", [&] () { a->ab_plugins (false); }, "101" },
		{ "back again", [&] () { a->ab_plugins (false); }, "101" },
		{ "forward", [&] () { a->ab_plugins (true); }, "000" },
		{ "the user turns B on meanwhile", [&] () { p[1]->set_active (true); }, "010" },
		{ "back", [&] () { a->ab_plugins (false); }, "101" },
		{ "C turned off, forward",
		  [&] () {
			  p[2]->set_active (false);
			  a->ab_plugins (true);
		  },
		  "000" },
		{ "back", [&] () { a->ab_plugins (false); }, "100" },
		{ "forward, A removed, back",
		  [&] () {
			  a->ab_plugins (true);
			  ASSERT_EQ (0, a->remove_processor (p[0]));
			  a->ab_plugins (false);
		  },
		  "000" },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.act ();
		EXPECT_EQ (st.want, states ());
		EXPECT_TRUE (strip->active ());
	}

	/* every processor the user sees, on and off at once */
	p[1]->set_active (true);
	a->all_visible_processors_active (false);
	EXPECT_FALSE (p[1]->active () || p[2]->active ());
	EXPECT_TRUE (strip->active ());
	a->all_visible_processors_active (true);
	EXPECT_TRUE (p[1]->active () && p[2]->active ());
}

/* The processor at a row index among the ones the user sees. */
TEST_F (RouteProcessorEditTest, TheProcessorBeforeAnIndexCountsOnlyShownOnes)
{
	std::vector<boost::shared_ptr<PluginInsert>> p = { plugin ("A"), plugin ("B") };
	ASSERT_EQ (0, a->add_processor (p[0], 0));
	ASSERT_EQ (0, a->add_processor (p[1]));
	EXPECT_EQ (p[0], a->before_processor_for_index (0));
	EXPECT_EQ (p[1], a->before_processor_for_index (1));
	EXPECT_FALSE (a->before_processor_for_index (2));
	EXPECT_FALSE (a->before_processor_for_index (-1));
}

/* A new order of the shown processors; the hidden strip stays put. */
TEST_F (RouteProcessorEditTest, ShownProcessorsAreReorderedAroundTheHiddenOnes)
{
	std::vector<boost::shared_ptr<PluginInsert>> p = { plugin ("A"), plugin ("B"), plugin ("C") };
	ASSERT_EQ (0, a->add_processor (p[0], 0));
	ASSERT_EQ (0, a->add_processor (p[1]));
	ASSERT_EQ (0, a->add_processor (p[2]));
	ProcessorList const before = a->processors ();

	struct Case {
		const char* what;
		std::vector<int> order;
		bool accepted;
		std::vector<std::string> after;
	};
	const std::vector<Case> cases = {
		{ "the same order", { 0, 1, 2 }, true, { "A", "B", "C" } },
		{ "reversed", { 2, 1, 0 }, true, { "C", "B", "A" } },
		{ "one missing", { 0, 1 }, false, { "C", "B", "A" } },
		{ "one twice", { 0, 0, 1 }, false, { "C", "B", "A" } },
		{ "back", { 0, 1, 2 }, true, { "A", "B", "C" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ProcessorList order;
		for (int i : c.order) {
			order.push_back (p[i]);
		}
		EXPECT_EQ (c.accepted, a->reorder_processors (order) == 0);
		EXPECT_EQ (c.after, shown (*a));
	}
	EXPECT_TRUE (a->processors () == before);
}

/* Plug-ins come back from a saved session where they were in the chain,
 * among the strip's own processors, a send and each other. */
TEST_F (RouteProcessorEditTest, PluginsReloadInTheirPlaces)
{
	boost::shared_ptr<PluginInsert> strip = a->strip_processor ("plugin_pan_amp_sum");
	ASSERT_TRUE (strip);
	ASSERT_EQ (0, a->add_processor (plugin ("Pre"), 0));
	ASSERT_EQ (0, a->add_processors (ProcessorList { plugin ("Mid") }, strip));
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	ASSERT_TRUE (s->sends ().add_internal_send (bus, -1, a));
	bus.reset ();
	ASSERT_EQ (0, a->add_processor (plugin ("Post")));
	auto names = [] (Route const& r) {
		std::vector<std::string> v;
		for (auto const& p : r.processors ()) {
			v.push_back (p->name ());
		}
		return v;
	};
	std::vector<std::string> const saved = names (*a);
	std::string const name = a->name ();
	ASSERT_EQ (0, s->state ().save_state (""));
	a.reset ();
	b.reset ();
	s.reset ();

	s = load_session ("edits");
	ASSERT_TRUE (s);
	boost::shared_ptr<Route> back = s->routes ().route_by_name (name);
	ASSERT_TRUE (back);
	EXPECT_EQ (saved, names (*back));
}
