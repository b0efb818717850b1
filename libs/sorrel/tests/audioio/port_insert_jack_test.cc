/* A port insert on a JACK server the test starts itself ("jackd -d
 * dummy" under a private name), its send ports looped back to its return
 * ports: the signal comes back through the server, and the insert's
 * latency detection measures the loop, which then becomes the latency the
 * route reports. */
#include <cmath>

#include <gtest/gtest.h>

#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/send.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

class PortInsertJackTest : public SorrelTest::JackSessionTest
{
protected:
	/* in step with its clients: a block a late engine missed would
	 * break the loop's measurement */
	PortInsertJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256" }, { "--sync", "-t", "10000" })
	{
	}
};

} // namespace

TEST_F (PortInsertJackTest, ALoopedBackInsertPassesAudioAndMeasuresItsLatency)
{
	auto s = make_session ("insert");
	const int frames = rate * 4;
	auto t = add_tone_track (*s, 2, 0.25, frames);
	boost::shared_ptr<PortInsert> ins (new PortInsert (*s, "outboard", t->n_buffers ()));
	ins->ensure_io (2);
	const size_t keep = (size_t) rate / 2;
	auto before = boost::make_shared<SorrelTest::Tap> (*s, keep);
	auto after = boost::make_shared<SorrelTest::Tap> (*s, keep);
	ASSERT_EQ (0, t->add_processor (before));
	ASSERT_EQ (0, t->add_processor (ins));
	ASSERT_EQ (0, t->add_processor (after));
	for (uint32_t c = 0; c < 2; ++c) {
		const std::string out = "Unit-Test:" + ins->output ()->audio (c)->name ();
		const std::string in = "Unit-Test:" + ins->input ()->audio (c)->name ();
		ASSERT_EQ (0, engine->connect (out, in)) << out << " -> " << in;
	}

	/* well into the tone, both taps start together */
	s->transport ().request_locate (rate / 4, true);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () > rate / 2; }));
	before->clear ();
	after->clear ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return before->full () && after->full (); }));
	std::vector<float> const sent = before->got (), back = after->got ();
	const double want = SorrelTest::rms (sent, keep / 4, keep);
	ASSERT_GT (want, 0.1);
	EXPECT_NEAR (want, SorrelTest::rms (back, keep / 4, keep), want * 0.01) << "what went out came back";

	/* the detector's tones go round the loop */
	ins->start_latency_detection ();
	int resolved = -1;
	ASSERT_TRUE (SorrelTest::eventually ([&] {
		resolved = ins->mtdm ()->resolve ();
		return resolved >= 0 && ins->mtdm ()->err () < 0.2;
	})) << "no signal detected";
	ins->stop_latency_detection ();
	const double del = ins->mtdm ()->del ();
	EXPECT_FALSE (ins->mtdm ()->inv ());
	/* the server hands a client's own output to its input a period late, or at once */
	EXPECT_GE (del, -0.5);
	EXPECT_LE (del, 2 * 256 + 0.5);
	const samplecnt_t measured = (samplecnt_t) std::lround (del);
	ins->set_measured_latency (measured);
	EXPECT_EQ (measured, ins->latency ());
	EXPECT_EQ (measured, ins->signal_latency ());
	if (measured > 0) {
		/* the route's chain as the process thread finds it */
		ASSERT_TRUE (SorrelTest::eventually ([&] { return t->signal_latency () >= measured; }));
	}
	s->transport ().request_stop ();
}

/* An external send's ports looped back to a return on a bus: the bus
 * hears the track's signal through the server at the return's level. */
TEST_F (PortInsertJackTest, AReturnBringsInWhatItsPortsHoldAtItsLevel)
{
	auto s = make_session ("return");
	const int frames = rate * 4;
	auto t = add_tone_track (*s, 2, 0.25, frames);
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	boost::shared_ptr<Send> out = Send::create_external (*s, t, "out");
	out->ensure_io (2);
	boost::shared_ptr<Return> back (new Return (*s, "back", bus->n_buffers ()));
	back->ensure_io (2);
	back->gain_control ()->set_value (0.5);
	const size_t keep = (size_t) rate / 2;
	auto sent = boost::make_shared<SorrelTest::Tap> (*s, keep);
	auto heard = boost::make_shared<SorrelTest::Tap> (*s, keep);
	ASSERT_EQ (0, t->add_processor (sent));
	ASSERT_EQ (0, t->add_processor (out));
	ASSERT_EQ (0, bus->add_processor (back, 0));
	ASSERT_EQ (0, bus->add_processor (heard, 1));
	for (uint32_t c = 0; c < 2; ++c) {
		const std::string from = "Unit-Test:" + out->output ()->audio (c)->name ();
		const std::string to = "Unit-Test:" + back->input ()->audio (c)->name ();
		ASSERT_EQ (0, engine->connect (from, to)) << from << " -> " << to;
	}

	s->transport ().request_locate (rate / 4, true);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () > rate / 2; }));
	sent->clear ();
	heard->clear ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return sent->full () && heard->full (); }));
	const double want = SorrelTest::rms (sent->got (), keep / 4, keep);
	ASSERT_GT (want, 0.1);
	EXPECT_NEAR (want * 0.5, SorrelTest::rms (heard->got (), keep / 4, keep), want * 0.01);

	/* switched off, it brings nothing */
	back->set_active (false);
	heard->clear ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return heard->full (); }));
	EXPECT_EQ (0.0, SorrelTest::rms (heard->got (), 0, keep));
	s->transport ().request_stop ();
}
