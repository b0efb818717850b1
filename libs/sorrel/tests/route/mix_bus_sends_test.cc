/* The mix-bus sends as a processor of the strip: it offers the level of
 * each send whose bus is in the session as a parameter of its own, named
 * after the bus; it stays in the strip (not removable, not saved as a
 * processor of its own); and automating a level through it plays: the
 * bus hears the send's ramp. */
#include <kiln/xml++.h>

#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/mix_bus_sends.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST_F (SessionTest, TheMixBusSendsOfferTheLevelsOfTheBussesThere)
{
	auto s = make_session ("mbs-params");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	boost::shared_ptr<Processor> p = t->mix_bus_sends ();
	ASSERT_TRUE (p);
	EXPECT_EQ (5, p->strip_kind ());
	EXPECT_FALSE (p->display_to_user ());
	ProcessorList const procs = t->processors ();
	EXPECT_NE (procs.end (), std::find (procs.begin (), procs.end (), p)) << "one of the strip's processors";
	EXPECT_TRUE (p->what_can_be_automated ().empty ()) << "no mix bus yet";

	RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 2, "Bus");
	ASSERT_EQ (2u, b.size ());
	std::set<Tessera::Parameter> const params = p->what_can_be_automated ();
	ASSERT_EQ (2u, params.size ());
	uint32_t n = 0;
	for (Tessera::Parameter const& what : params) {
		SCOPED_TRACE (n);
		EXPECT_EQ (BusSendLevel, what.type ());
		EXPECT_EQ (n, what.id ()) << "numbered by send";
		EXPECT_EQ (t->send_level_control (n), p->automation_control (what));
		EXPECT_EQ ("Send to " + s->routes ().get_marten (n)->name (), p->describe_parameter (what));
		++n;
	}

	/* the strip's plug-ins say what they are; a bus of the last four sends nowhere */
	for (auto const& q : procs) {
		if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (q)) {
			EXPECT_EQ (pi->is_channelstrip () ? 1 : 0, pi->strip_kind ()) << pi->name ();
		}
	}
	EXPECT_FALSE (s->routes ().master_out ()->mix_bus_sends ()) << "the master has no sends";

	EXPECT_NE (0, t->remove_processor (p)) << "the strip keeps it";
	XMLNode& state = t->get_state ();
	for (XMLNode* c : state.children ("Processor")) {
		std::string name;
		c->get_property ("name", name);
		EXPECT_NE (p->name (), name) << "its levels are saved as the route's own";
	}
	delete &state;
}

TEST_F (SessionTest, ASendLevelAutomatedThroughTheProcessorPlaysAndIsKept)
{
	{
		auto s = make_session ("mbs-play");
		auto t = add_tone_track (*s, 1, 0.5, rate / 2, "Voc", 440.0);
		ASSERT_TRUE (t);
		ASSERT_EQ (1u, s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").size ());
		/* only the send reaches the master: taken before a closed fader */
		t->gain_control ()->set_value (0.0);
		t->send_pre_fader_control (0)->set_value (1.0);
		t->send_enable_control (0)->set_value (1.0);

		boost::shared_ptr<AutomationControl> level =
			t->mix_bus_sends ()->automation_control (Tessera::Parameter (BusSendLevel, 0, 0));
		ASSERT_TRUE (level);
		level->alist ()->add (0.0, 1.0, false, false);
		level->alist ()->add (rate / 4.0, 0.0, false, false);
		level->set_automation_state (Play);
		EXPECT_EQ (1u, t->mix_bus_sends ()->what_has_data ().size ());
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("mbs-play");
	auto t = s->routes ().route_by_name ("Voc");
	ASSERT_TRUE (t && t->mix_bus_sends ());
	std::set<Tessera::Parameter> const data = t->mix_bus_sends ()->what_has_data ();
	ASSERT_EQ (1u, data.size ());
	EXPECT_EQ (Tessera::Parameter (BusSendLevel, 0, 0), *data.begin ());
	EXPECT_EQ (Play, t->send_level_control (0)->automation_state ());

	const Rendered out = render_from_reset (*s, rate / 2);
	ASSERT_FALSE (out.chans.empty ());
	EXPECT_GT (rms (out.chans[0], 0, rate / 20), 0.05) << "the send carries the tone at first";
	EXPECT_LT (rms (out.chans[0], rate / 3, rate / 2), 1e-4) << "the send's ramp closed it";
}
