/* A bus on a JACK server the test starts itself ("jackd -d dummy" under a
 * private name) hears every port wired to its input ports: another
 * program's as a track's input does, and a track of its own session once,
 * whichever program made the connection. */
#include <cmath>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

class BusPortsJackTest : public SorrelTest::JackSessionTest
{
protected:
	/* in step with its clients: what the tone client writes in a cycle
	 * is what the engine reads in it */
	BusPortsJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256" }, { "--sync", "-t", "10000" })
	{
	}
};

} // namespace

TEST_F (BusPortsJackTest, ABusHearsEveryPortWiredToItsInputsAndItsOwnTracksOnce)
{
	/* in series: until the graph knows of a connection another program
	 * made, the bus may run beside the track whose port it reads */
	const int32_t usage = Config->get_processor_usage ();
	Config->set_processor_usage (1);
	auto s = make_session ("bus");
	Config->set_processor_usage (usage);
	auto t = add_tone_track (*s, 1, 0.25, rate * 60, "Tone", 1000.0);
	ASSERT_TRUE (t);
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	t->output ()->disconnect (nullptr);

	/* a sine of another frequency than the track's: the two add up in power */
	double phase = 0;
	SorrelTest::FeedClient tone ("tone", [&phase] () {
		phase += 2 * M_PI * 440.0 / 48000.0;
		return (float) (0.2 * std::sin (phase));
	});
	SorrelTest::EarClient ears ("ears", (size_t) rate / 2);
	ASSERT_TRUE (tone.client && ears.client);
	std::string const bus_in = "Unit-Test:" + bus->input ()->audio (0)->name ();
	std::string const bus_out = "Unit-Test:" + bus->output ()->audio (0)->name ();
	std::string const track_out = "Unit-Test:" + t->output ()->audio (0)->name ();
	ASSERT_EQ (0, jack_connect (ears.client, bus_out.c_str (), "ears:in"));

	s->transport ().request_locate (rate / 4, true);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () > rate / 2; }));
	/* what the bus gives once a change has reached the engine and the
	 * server: half a second after the next half second */
	auto level = [&] () {
		for (int i = 0; i < 2; ++i) {
			ears.listen ();
			EXPECT_TRUE (SorrelTest::eventually ([&] { return ears.full (); }));
		}
		return SorrelTest::rms (ears.got (), 0, ears.got ().size ());
	};
	/* the same, tried again for a while until it is the level wanted */
	auto heard = [&] (double want) {
		double got = level ();
		for (int i = 0; i < 20 && !(std::fabs (got - want) < 0.02 * want + 1e-4); ++i) {
			got = level ();
		}
		return got;
	};

	/* another program's port alone, wired by that program */
	ASSERT_EQ (0, jack_connect (tone.client, "tone:out", bus_in.c_str ()));
	const double a = heard (0.2 / std::sqrt (2.0));
	EXPECT_NEAR (a, 0.2 / std::sqrt (2.0), 0.004) << "the bus hears the other program";
	ASSERT_EQ (0, jack_disconnect (tone.client, "tone:out", bus_in.c_str ()));
	EXPECT_LT (heard (0), 1e-4);

	/* the track alone, wired by the engine */
	ASSERT_EQ (0, t->output ()->connect (0, bus_in));
	double const own = level ();
	ASSERT_GT (own, 0.05);
	EXPECT_NEAR (own, level (), 0.01 * own) << "a steady level";

	/* both: the track once beside the other program */
	ASSERT_EQ (0, jack_connect (tone.client, "tone:out", bus_in.c_str ()));
	double const both = std::sqrt (a * a + own * own);
	EXPECT_NEAR (both, heard (both), 0.02 * both);

	/* the track's connection made by another program instead, and undone
	 * by it, twice: the bus follows the server's connections as soon as
	 * the server made them, whatever the engine's record of them says
	 * meanwhile, and keeps nothing of the track once they are gone */
	ASSERT_EQ (0, t->output ()->disconnect (0, bus_in));
	EXPECT_NEAR (a, heard (a), 0.02 * a);
	for (int round = 0; round < 2; ++round) {
		ASSERT_EQ (0, jack_connect (tone.client, track_out.c_str (), bus_in.c_str ()));
		EXPECT_NEAR (both, level (), 0.02 * both) << round;
		ASSERT_EQ (0, jack_disconnect (tone.client, track_out.c_str (), bus_in.c_str ()));
		EXPECT_NEAR (a, level (), 0.02 * a) << round;
	}
	ASSERT_EQ (0, jack_disconnect (tone.client, "tone:out", bus_in.c_str ()));
	EXPECT_LT (level (), 1e-4);
	s->transport ().request_stop ();
}
