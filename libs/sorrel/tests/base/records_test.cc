/*
 * Checks small records by themselves and then the lookups that need a live session. Variants,
 * channel counts, import status and nested progress are plain objects made on the spot. The tests
 * on SessionTest make a session, add tracks through its routes and ask those for controls,
 * processors and plugin instances. They compare shared pointers, so they check that the very same
 * object comes back and not one that looks like it.
 */
#include "sorrel/audio_track.h"
#include "sorrel/chan_count.h"
#include "sorrel/import_status.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/progress.h"
#include "sorrel/session_routes.h"
#include "sorrel/utils.h"
#include "sorrel/variant.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST (Records, VariantNamesAndTheWrongTypeError)
{
	struct Row {
		Variant::Type t;
		const char* name;
	};
	const Row rows[] = { { Variant::BOOL, "bool" },     { Variant::DOUBLE, "double" }, { Variant::FLOAT, "float" },
			     { Variant::INT, "int" },       { Variant::LONG, "long" },     { Variant::PATH, "path" },
			     { Variant::STRING, "string" }, { Variant::URI, "uri" } };
	for (auto const& r : rows) {
		EXPECT_STREQ (Variant::type_name (r.t), r.name);
	}
	EXPECT_EQ (Variant (Variant::PATH, "/tmp/x").get_path (), "/tmp/x");
	try {
		// Both types are made from text, so the type asked for must decide and not the storage.
		// ADD_FAILURE is reached when nothing was thrown; an exception of another kind passes the
		// handler and fails the test in gtest.
		Variant (Variant::URI, "urn:x").get_path ();
		ADD_FAILURE ();
	} catch (std::domain_error const& e) {
		EXPECT_STREQ (e.what (), "get_path called on uri variant");
	}
}

TEST (Records, ChanCountSumsPerType)
{
	ChanCount a (DataType::AUDIO, 2);
	a.set (DataType::MIDI, 1);
	ChanCount b (DataType::MIDI, 3);
	// Types are added each by itself, and one that a side does not have counts as 0: audio is 2 +
	// 0, MIDI 1 + 3.
	ChanCount s = a + b;
	EXPECT_EQ (s.n_audio (), 2u);
	EXPECT_EQ (s.n_midi (), 4u);
}

TEST (Records, ImportStatusClearIsRepeatable)
{
	ImportStatus st;
	st.paths.push_back ("a.wav");
	st.clear ();
	// The second call works on a status that is already empty and must leave it so.
	st.clear ();
	EXPECT_TRUE (st.paths.empty ());
	EXPECT_TRUE (st.sources.empty ());
}

namespace {
// Progress calls this hook with the value already folded into the whole, so the list shows what a
// user would see.
struct Recorder : public Progress {
	std::vector<float> seen;
	void set_overall_progress (float p) override { seen.push_back (p); }
};
} // namespace

TEST (Records, NestedProgressFoldsIntoTheOverallShare)
{
	Recorder r;
	r.set_progress (0.5f);
	// The nested part starts where the outer progress stands, at 0.5, and covers a share of 0.5.
	// Half of it is thus 0.5 + 0.5 * 0.5 = 0.75. After descend the values count for the whole
	// again. These numbers are exact in binary, which lets the lists be compared with ==.
	r.ascend (0.5f); // the next half of the work
	r.set_progress (0.5f);
	r.descend ();
	r.set_progress (1.f);
	EXPECT_EQ (r.seen, (std::vector<float> { 0.5f, 0.75f, 1.f }));
}

TEST_F (SessionTest, ControlListsAndPluginInstances)
{
	auto s = make_session ("ctl");
	s->routes ().new_audio_track (1, 2, nullptr, 2, "T");
	boost::shared_ptr<RouteList> rl (new RouteList (s->routes ().get_routelist (true)));
	/* the master has no master assignment: two of three routes give one */
	auto cl = route_list_to_control_list<AutomationControl> (rl, &Stripable::master_assign_control);
	// A route without the control is left out and not entered as a null pointer, so users of the
	// list need no test for null.
	ASSERT_EQ (cl->size (), 2u);
	EXPECT_EQ (cl->front (), rl->front ()->master_assign_control ());
	// No route list at all still gives a control list, an empty one that can be used at once.
	EXPECT_TRUE (route_list_to_control_list<AutomationControl> (boost::shared_ptr<RouteList> (),
								    &Stripable::gain_control)
			     ->empty ());

	/* the mono input stage runs once per strip channel; a later index
	 * gives the first instance */
	auto pre = rl->front ()->strip_processor ("plugin_channel_pre");
	ASSERT_TRUE (pre);
	EXPECT_EQ (pre->get_count (), 2u);
	EXPECT_EQ (pre->plugin (5), pre->plugin (0));
	// Shows that the strip really holds two different instances; otherwise the line above would
	// prove nothing about the fallback.
	EXPECT_NE (pre->plugin (1), pre->plugin (0));
}

TEST_F (SessionTest, ControlsAreFoundByIdAndSetTogether)
{
	auto s = make_session ("ids");
	auto tl = s->routes ().new_audio_track (2, 2, nullptr, 2, "T");
	boost::shared_ptr<Route> a = tl.front (), b = tl.back ();
	auto eq = a->eq_gain_control (2);
	ASSERT_TRUE (eq);
	EXPECT_EQ (a->automation_control (eq->id ()), eq);
	EXPECT_EQ (a->automation_control_recurse (a->gain_control ()->id ()), a->gain_control ());
	// An id belongs to one control, so the second track finds nothing for it although it was made
	// in the same call.
	EXPECT_FALSE (b->automation_control (eq->id ()));
	EXPECT_TRUE (a->slavables ().empty ());

	boost::shared_ptr<RouteList> rl (new RouteList { a, b });
	// Sets the listed controls to one value without spreading it to a group. The new values must
	// be readable as soon as the call returns.
	s->routes ().set_controls (route_list_to_control_list<AutomationControl> (rl, &Stripable::gain_control), 0.25,
				   Kiln::Controllable::NoGroup);
	EXPECT_DOUBLE_EQ (a->gain_control ()->get_value (), 0.25);
	EXPECT_DOUBLE_EQ (b->gain_control ()->get_value (), 0.25);
}
