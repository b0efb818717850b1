/* A route's deliveries: its main outputs and its internal sends into the
 * mix busses, which exist while their slot is on and their bus is in the
 * session; what each one's fader, meter and panner work on; and a send's
 * meter, which reads what the bus is fed only while its metering is on. */
#include <cmath>

#include "kiln/xml++.h"
#include "sorrel/amp.h"
#include "sorrel/audio_track.h"
#include "sorrel/delivery.h"
#include "sorrel/meter.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/send.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

double
db (double g)
{
	return 20.0 * log10 (g);
}

void
switch_on (boost::shared_ptr<Route> const& from, boost::shared_ptr<Route> const& bus, bool yn = true)
{
	const int i = from->send_index_for (*bus);
	ASSERT_GE (i, 0);
	from->send_enable_control ((uint32_t) i)->set_value (yn ? 1.0 : 0.0);
}

} // namespace

/* An amp glides from the gain of its last block to its control's, so a
 * fader move never steps; a block at a steady gain is scaled throughout. */
TEST_F (SessionTest, AnAmpGlidesFromTheLastGainToTheControls)
{
	auto s = make_session ("amp");
	struct Case {
		double from, to;
		float want[4];
	} const cases[] = {
		{ 1.0, 0.5, { 0.875f, 0.75f, 0.625f, 0.5f } },
		{ 0.0, 1.0, { 0.25f, 0.5f, 0.75f, 1.0f } },
		{ 0.5, 0.5, { 0.5f, 0.5f, 0.5f, 0.5f } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.from) + " to " + std::to_string (c.to));
		boost::shared_ptr<AutomationControl> gain (
			new AutomationControl ("g", ParameterDescriptor (GainAutomation)));
		gain->set_value (c.from);
		Amp amp (*s, "amp", gain, ChanCount (DataType::AUDIO, 2));
		gain->set_value (c.to);
		std::vector<float> a (4, 1.f), b (4, -1.f);
		Sample* chans[2] = { a.data (), b.data () };
		BufferSet bs;
		bs.set (chans, 2, 4);
		amp.run (bs, 0, 4);
		for (int i = 0; i < 4; ++i) {
			EXPECT_FLOAT_EQ (c.want[i], a[i]) << i;
			EXPECT_FLOAT_EQ (-c.want[i], b[i]) << i;
		}
		EXPECT_FLOAT_EQ ((float) c.to, amp.current_gain ());
	}
}

/* Two tracks feed bus A, one feeds bus B: each finds its send to the bus
 * it feeds and none to a bus it does not, to itself or from a bus the
 * slots do not reach. A slot switched off or a bus taken away drops the
 * send, which tells its holders once. */
TEST_F (SessionTest, ARouteFindsItsSendToEachBusItFeeds)
{
	auto s = make_session ("sends-for");
	auto t1 = s->routes ().new_audio_track (1, 2, nullptr, 1, "T1").front ();
	auto t2 = s->routes ().new_audio_track (2, 2, nullptr, 1, "T2").front ();
	auto t3 = s->routes ().new_audio_track (2, 2, nullptr, 1, "T3").front ();
	auto t4 = s->routes ().new_audio_track (2, 2, nullptr, 1, "T4").front ();
	RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 2, "Bus");
	ASSERT_EQ (2u, b.size ());
	boost::shared_ptr<Route> A = s->routes ().get_marten (0), B = s->routes ().get_marten (1);
	ASSERT_TRUE (A && B);
	switch_on (t1, A);
	switch_on (t2, A);
	switch_on (t3, B);

	struct Case {
		boost::shared_ptr<Route> from, bus;
		bool found;
		char const* why;
	} const cases[] = {
		{ t1, A, true, "mono track into A" },
		{ t2, A, true, "stereo track into A" },
		{ t3, B, true, "the one track into B" },
		{ t1, B, false, "its slot to B is off" },
		{ t3, A, false, "its slot to A is off" },
		{ t4, A, false, "a track feeding nothing" },
		{ A, A, false, "a bus's own" },
		{ A, B, false, "mix busses 1 to 8 send only to 9 to 12" },
		{ s->routes ().master_out (), A, false, "the master sends nowhere" },
		{ t1, boost::shared_ptr<Route> (), false, "no bus" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		boost::shared_ptr<InternalSend> send = c.from->internal_send_for (c.bus);
		ASSERT_EQ (c.found, (bool) send);
		if (send) {
			EXPECT_EQ (c.bus, send->target_route ());
			EXPECT_EQ (c.from, send->owner ());
			EXPECT_EQ (Delivery::Aux, send->role ());
			EXPECT_EQ (send, c.from->internal_send_for (c.bus)) << "the same send every time";
			EXPECT_EQ (c.from->send_level_control (send->slot ()), send->gain_control ());
		}
	}

	/* going away: a slot switched off, then a bus removed */
	int t1_gone = 0, t3_gone = 0;
	Kiln::ScopedConnectionList c;
	t1->internal_send_for (A)->DropReferences.connect_same_thread (c, [&] () { ++t1_gone; });
	t3->internal_send_for (B)->DropReferences.connect_same_thread (c, [&] () { ++t3_gone; });
	switch_on (t1, A, false);
	EXPECT_EQ (1, t1_gone);
	EXPECT_FALSE (t1->internal_send_for (A));
	EXPECT_TRUE (t2->internal_send_for (A)) << "the other track's send stays";
	s->routes ().remove_route (B);
	EXPECT_EQ (1, t3_gone);
	EXPECT_FALSE (t3->internal_send_for (B));
	EXPECT_EQ (1, t1_gone) << "told once";
	switch_on (t1, A);
	EXPECT_TRUE (t1->internal_send_for (A)) << "switched on again, a new send";
}

/* Removing a bus takes the aux sends that fed it out of the other routes'
 * processor lists: none is left sending to nothing, in the session or in
 * its saved state. */
TEST_F (SessionTest, RemovingABusRemovesTheAuxSendsThatFedIt)
{
	auto s = make_session ("aux-gone");
	boost::shared_ptr<Route> t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	boost::shared_ptr<Route> keep = s->routes ().new_audio_route (2, 2, nullptr, 1, "Keep").front ();
	boost::shared_ptr<Route> gone = s->routes ().new_audio_route (2, 2, nullptr, 1, "Gone").front ();
	for (boost::shared_ptr<Route> const& b : { keep, gone }) {
		ASSERT_EQ (0, t->add_processor (InternalSend::create_aux (*s, t, b), 0));
	}
	auto sends_to = [&] (boost::shared_ptr<Route> const& b) {
		int n = 0;
		for (boost::shared_ptr<Processor> const& p : t->processors ()) {
			boost::shared_ptr<InternalSend> x = boost::dynamic_pointer_cast<InternalSend> (p);
			n += x && x->target_route () == b;
		}
		return n;
	};
	ASSERT_EQ (1, sends_to (keep));
	ASSERT_EQ (1, sends_to (gone));
	size_t const before = t->processors ().size ();
	std::string const gone_id = gone->id ().to_s ();

	s->routes ().remove_route (gone);
	EXPECT_EQ (before - 1, t->processors ().size ()) << "the send to the removed bus is gone";
	EXPECT_EQ (1, sends_to (keep)) << "the other bus's send stays";
	EXPECT_FALSE (t->internal_send_for (gone));
	XMLTree tree;
	tree.set_root (&t->get_state ());
	std::string const text = tree.write_buffer ();
	EXPECT_EQ (std::string::npos, text.find (gone_id)) << "nothing in the saved state names the removed bus";
}

/* What the fader, meter and panner of each delivery work on, and the
 * counts a strip asks the panner manager with. */
TEST_F (SessionTest, EachDeliveryOffersItsGainMeterAndPanner)
{
	auto s = make_session ("delivery-parts");
	auto mono = s->routes ().new_audio_track (1, 2, nullptr, 1, "Mono").front ();
	auto stereo = s->routes ().new_audio_track (2, 2, nullptr, 1, "Stereo").front ();
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	switch_on (mono, bus);

	struct Case {
		char const* why;
		boost::shared_ptr<Delivery> d;
		boost::shared_ptr<Route> route;
		bool send;
		uint32_t in, out;
		char const* panner;
	} const cases[] = {
		{ "mono track's outputs", mono->main_outs (), mono, false, 1, 2, "urn:martenzeta:panner:mono" },
		{ "stereo track's outputs", stereo->main_outs (), stereo, false, 2, 2,
		  "urn:martenzeta:panner:balance" },
		{ "bus's outputs", bus->main_outs (), bus, false, 2, 2, "urn:martenzeta:panner:balance" },
		{ "the mono track's send: the strip's two channels balanced onto the bus's two",
		  mono->internal_send_for (bus), mono, true, 2, 2, "urn:martenzeta:panner:balance" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		ASSERT_TRUE (c.d);
		EXPECT_EQ (c.route, c.d->owner ());
		EXPECT_EQ (c.send, (bool) boost::dynamic_pointer_cast<Send> (c.d));
		EXPECT_EQ (c.send ? Delivery::Aux : Delivery::Main, c.d->role ());
		EXPECT_EQ (c.in, c.d->pans_required ());
		EXPECT_EQ (c.out, c.d->pan_outs ());
		ASSERT_TRUE (c.d->panner ());
		EXPECT_EQ (c.panner, c.d->panner ()->uri ());
		EXPECT_EQ (1u, PannerManager::instance ().get_available_panners (c.in, c.out).count (c.panner));
		ASSERT_TRUE (c.d->peak_meter ());
		boost::shared_ptr<AutomationControl> const pan = c.d->panner ()->pannable ()->pan_azimuth_control ();
		if (c.send) {
			ASSERT_TRUE (c.d->amp ());
			EXPECT_EQ (c.d->amp ()->gain_control (), c.d->gain_control ());
			EXPECT_EQ (2u, c.d->amp ()->input_streams ().n_audio ()) << "what the delivery carries";
			const uint32_t slot = (uint32_t) c.route->send_index_for (*bus);
			EXPECT_EQ (c.route->send_level_control (slot), c.d->gain_control ());
			EXPECT_EQ (c.route->send_pan_control (slot), pan);
			EXPECT_NE (c.route->peak_meter (), c.d->peak_meter ()) << "a meter of its own";
		} else {
			EXPECT_EQ (c.route->gain_control (), c.d->gain_control ());
			EXPECT_EQ (c.route->pan_azimuth_control (), pan);
			EXPECT_EQ (c.route->peak_meter (), c.d->peak_meter ());
			/* the strip applies the fader's gain: the outputs run no amp */
			EXPECT_FALSE (c.d->amp ());
			boost::shared_ptr<PluginInsert> const stage = c.route->gain_stage ();
			ASSERT_TRUE (stage);
			EXPECT_EQ (2u, stage->input_streams ().n_audio ()) << "what the strip runs on";
		}
	}
}

/* The send's meter reads what its bus is fed, at the send's level, only
 * while its metering is on; the route's own meter is not the send's. */
TEST_F (SessionTest, ASendsMeterRunsOnlyWhileMetering)
{
	auto s = make_session ("send-meter");
	const double amplitude = 0.2;
	auto t = add_tone_track (*s, 2, amplitude, rate / 4);
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	switch_on (t, bus);
	boost::shared_ptr<InternalSend> send = t->internal_send_for (bus);
	ASSERT_TRUE (send);
	EXPECT_FALSE (send->metering ()) << "a new send does not meter";
	/* two strips show the send (the mixer's and the editor's); one stops */
	send->set_metering (true);
	send->set_metering (true);
	send->set_metering (false);
	EXPECT_TRUE (send->metering ()) << "the other strip still shows it";
	send->set_metering (false);
	send->set_metering (false);
	EXPECT_FALSE (send->metering ());
	send->set_metering (true);
	EXPECT_TRUE (send->metering ()) << "an extra switch-off is not remembered";
	send->set_metering (false);
	boost::shared_ptr<PeakMeter> m = send->peak_meter ();

	auto render = [&] (samplecnt_t frames) {
		Rendered out;
		EXPECT_EQ (0, s->renderer ().render (0, frames,
						     [&] (Sample const* const* ch, uint32_t n, pframes_t nf,
							  samplepos_t) { return out.collect (ch, n, nf); }));
	};
	auto peak_after_render = [&] () {
		/* past the amp's glide to a new level */
		render (block * 2);
		m->reset_max ();
		render (rate / 8);
		return std::max (m->meter_level (0, MeterMaxPeak), m->meter_level (1, MeterMaxPeak));
	};

	struct Step {
		bool metering;
		double level;
		double want_db; // minus infinity: silent
		char const* why;
	} const steps[] = {
		{ false, 1.0, -INFINITY, "metering off: nothing read" },
		{ true, 1.0, db (amplitude), "unity send" },
		{ true, 0.5, db (amplitude * 0.5), "the send's level, not the track's fader" },
		{ false, 0.5, -INFINITY, "off again" },
	};
	t->gain_control ()->set_value (0.25);
	t->send_pre_fader_control (send->slot ())->set_value (1.0);
	for (Step const& st : steps) {
		SCOPED_TRACE (st.why);
		if (st.metering != send->metering ()) {
			send->set_metering (st.metering);
		}
		t->send_level_control (send->slot ())->set_value (st.level);
		const float got = peak_after_render ();
		if (std::isinf (st.want_db)) {
			EXPECT_TRUE (std::isinf (got) && got < 0) << got;
		} else {
			EXPECT_NEAR (st.want_db, got, 0.5);
		}
	}
}
