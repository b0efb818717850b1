#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "kiln/tsan_lock.h"
#include "sorrel/audio_track.h"
#include "sorrel/decibels.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/meter.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* the gain stage's law, computed here from its definition: equal power
 * over a 1024-step quarter sine, lifted by sqrt(2) for stereo sources */
double
pan_law (double p, bool left)
{
	const int i = (int) ((left ? (1.0 - p) : p) * 1024.0 + 0.5);
	if (i <= 0) {
		return 0.0;
	}
	if (i > 1023) {
		return 1.0;
	}
	return sin (i * M_PI / 2048.0);
}

double
db (double ratio)
{
	return 20.0 * log10 (ratio);
}

} // namespace

TEST_F (SessionTest, ToneThroughTheStripsReachesTheMasterAsTheGainStageSays)
{
	const double amp = 0.25;
	struct Case {
		const char* why;
		int channels;
		double gain;
		double pan;
	};
	const Case cases[] = {
		{ "stereo, neutral: unity", 2, 1.0, 0.5 },
		{ "mono, neutral: -3 dB centre", 1, 1.0, 0.5 },
		{ "stereo, fader at half", 2, 0.5, 0.5 },
		{ "stereo, hard left: +3 dB left, nothing right", 2, 1.0, 0.0 },
		{ "mono, hard right", 1, 1.0, 1.0 },
		{ "mono, a quarter right", 1, 1.0, 0.75 },
	};
	for (auto const& c : cases) {
		auto s = make_session ("level");
		auto t = add_tone_track (*s, c.channels, amp, rate);
		ASSERT_TRUE (t);
		t->gain_control ()->set_value (c.gain);
		t->pan_azimuth_control ()->set_value (c.pan);

		Rendered out;
		ASSERT_EQ (s->renderer ().render (0, rate,
						  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
							  return out.collect (ch, n, nf);
						  }),
			   0)
			<< c.why;
		ASSERT_EQ (out.chans.size (), 2u);
		ASSERT_EQ (out.chans[0].size (), (size_t) rate);

		const double lift = c.channels == 2 ? sqrt (2.0) : 1.0;
		const double tone = amp / sqrt (2.0);
		for (int side = 0; side < 2; ++side) {
			const double want = tone * c.gain * lift * pan_law (c.pan, side == 0);
			const double got = rms (out.chans[side], rate / 3, rate * 5 / 6);
			if (want < 1e-3) {
				EXPECT_LT (got, 1e-3) << c.why << " side " << side;
			} else {
				EXPECT_NEAR (db (got / want), 0.0, 0.25)
					<< c.why << " side " << side << " got " << got << " want " << want;
			}
		}
		s.reset ();
		system (("rm -rf '" + folder ("level") + "'").c_str ());
	}
}

TEST_F (SessionTest, TrimAndMuteOfTheMasterAssignmentChangeTheMix)
{
	auto s = make_session ("trim");
	auto t = add_tone_track (*s, 2, 0.1, rate / 2);
	auto level = [&] () {
		Rendered out;
		EXPECT_EQ (s->renderer ().render (0, rate / 2,
						  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
							  return out.collect (ch, n, nf);
						  }),
			   0);
		return rms (out.chans[0], rate / 6, rate * 5 / 12);
	};
	const double unity = level ();
	t->trim_control ()->set_value (2.0);
	EXPECT_NEAR (db (level () / unity), db (2.0), 0.2);
	t->master_assign_control ()->set_value (0.0);
	EXPECT_LT (level (), 1e-3);
}

TEST_F (SessionTest, TransportRollsUnderTheDummyBackEnd)
{
	auto s = make_session ("roll");
	EXPECT_EQ (engine->sample_rate (), (float) rate);
	EXPECT_EQ (engine->samples_per_cycle (), (pframes_t) block);
	EXPECT_TRUE (engine->running ());

	s->transport ().request_locate (0);
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () >= rate / 10; }));
	EXPECT_TRUE (s->transport ().transport_rolling ());
	/* the position moves a whole block per cycle */
	EXPECT_EQ (s->transport ().transport_sample () % block, 0);

	s->transport ().request_transport_speed (0.0);
	ASSERT_TRUE (eventually ([&] { return !s->transport ().transport_rolling (); }));
	const samplepos_t stopped_at = s->transport ().transport_sample ();
	const uint64_t c0 = engine->processed_cycles ();
	ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > c0 + 3; }));
	EXPECT_EQ (s->transport ().transport_sample (), stopped_at);

	s->transport ().request_locate (4 * rate);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == 4 * rate; }));
}

/* a locate asked for is reported as not yet audible until a cycle made it */
TEST_F (SessionTest, AudibleSampleReportsALocateTheProcessThreadHasNotMade)
{
	auto s = make_session ("latent");
	const samplepos_t one = rate, three = 3 * rate;
	s->transport ().request_locate (one);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == one; }));
	bool latent = true;
	EXPECT_EQ (one, s->transport ().audible_sample (&latent));
	EXPECT_FALSE (latent);

	{
		/* no cycle runs the session while this is held */
		Kiln::TsanLock lm (engine->process_lock ());
		s->transport ().request_locate (three);
		EXPECT_EQ (one, s->transport ().audible_sample (&latent));
		EXPECT_TRUE (latent);
	}
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == three; }));
	EXPECT_EQ (three, s->transport ().audible_sample (&latent));
	EXPECT_FALSE (latent);
	EXPECT_EQ (three, s->transport ().audible_sample ()) << "the report is optional";
}

/* the requests as a source makes them: what each leaves of the rolling state */
TEST_F (SessionTest, SourceRequestsKeepOrChangeTheRollingState)
{
	auto s = make_session ("requests");
	struct Row {
		const char* what;
		bool rolling_before;
		std::function<void ()> request;
		bool rolling_after;
	};
	Row const rows[] = {
		{ "non-zero 0 while rolling", true,
		  [&] { s->transport ().request_transport_speed_nonzero (0.0, false, TRS_UI); }, true },
		{ "non-zero 2 while stopped", false,
		  [&] { s->transport ().request_transport_speed_nonzero (2.0, true, TRS_UI); }, true },
		{ "speed 0 while rolling", true, [&] { s->transport ().request_transport_speed (0.0, true, TRS_UI); },
		  false },
		{ "stop while rolling", true, [&] { s->transport ().request_stop (false, false, TRS_UI); }, false },
		{ "navigation locate while rolling", true,
		  [&] { s->transport ().request_locate (rate, RollIfAppropriate, TRS_UI); }, true },
		{ "navigation locate while stopped", false,
		  [&] { s->transport ().request_locate (rate, RollIfAppropriate, TRS_UI); }, false },
		{ "must-stop locate while rolling", true,
		  [&] { s->transport ().request_locate (rate, MustStop, TRS_UI); }, false },
		{ "must-roll locate while stopped", false,
		  [&] { s->transport ().request_locate (rate, MustRoll, TRS_UI); }, true },
	};
	for (Row const& r : rows) {
		s->transport ().request_transport_speed (r.rolling_before ? 1.0 : 0.0);
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_rolling () == r.rolling_before; }))
			<< r.what;
		r.request ();
		const uint64_t c0 = engine->processed_cycles ();
		ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > c0 + 2; })) << r.what;
		EXPECT_EQ (s->transport ().transport_rolling (), r.rolling_after) << r.what;
	}
	/* a navigation locate lands where it was asked, also while rolling */
	s->transport ().request_transport_speed (0.0);
	s->transport ().request_locate (3 * rate, RollIfAppropriate, TRS_UI);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == 3 * rate; }));
	s->transport ().request_transport_speed (-0.5, false, TRS_UI);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_rolling (); }));
	EXPECT_DOUBLE_EQ (s->transport ().engine_speed (), 0.5);
	EXPECT_LT (s->transport ().transport_speed (), 0.0);
	s->transport ().request_stop ();
}

TEST_F (SessionTest, RenderWithoutARunningEngineUsesTheCallingThread)
{
	auto s = make_session ("offline");
	add_tone_track (*s, 1, 0.2, 1000);
	engine->stop ();
	Rendered out;
	std::vector<samplepos_t> positions;
	ASSERT_EQ (s->renderer ().render (100, 1100,
					  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t pos) {
						  positions.push_back (pos);
						  return out.collect (ch, n, nf);
					  }),
		   0);
	ASSERT_FALSE (positions.empty ());
	EXPECT_EQ (positions.front (), 100);
	EXPECT_EQ (out.chans[0].size (), 1000u);
	/* a callback that asks to stop ends the render early */
	int calls = 0;
	EXPECT_NE (s->renderer ().render (0, 10 * block,
					  [&] (Sample const* const*, uint32_t, pframes_t, samplepos_t) {
						  return ++calls == 2 ? 1 : 0;
					  }),
		   0);
	EXPECT_EQ (calls, 2);
	EXPECT_EQ (s->transport ().transport_sample (), 0);
}

TEST_F (SessionTest, SessionRangeFollowsTheRegions)
{
	auto s = make_session ("range");
	EXPECT_EQ (s->ranges ().current_end_sample (), 0);
	auto t = add_tone_track (*s, 1, 0.1, 1000);
	EXPECT_EQ (s->ranges ().current_start_sample (), 0);
	EXPECT_EQ (s->ranges ().current_end_sample (), 1000);
	auto r = t->playlist ()->region_list ().front ();
	t->playlist ()->remove_region (r);
	t->playlist ()->add_region (r, 5000);
	EXPECT_EQ (s->ranges ().current_end_sample (), 6000);
	ASSERT_TRUE (s->locations ()->session_range_location ());
}

TEST_F (SessionTest, EditsWhileTheProcessThreadRollsAreSafe)
{
	auto s = make_session ("busy");
	s->transport ().request_transport_speed (1.0);
	int signals = 0;
	Kiln::ScopedConnectionList c;
	s->routes ().RouteAdded.connect_same_thread (c, [&] (RouteList&) { ++signals; });
	for (int i = 0; i < 20; ++i) {
		auto t = add_tone_track (*s, 1 + i % 2, 0.1, 4 * block, "T" + std::to_string (i));
		ASSERT_TRUE (t);
		auto r = t->playlist ()->region_list ().front ();
		t->playlist ()->remove_region (r);
		t->playlist ()->add_region (r, i * block);
		t->use_new_playlist ();
		if (i % 3 == 0) {
			s->routes ().remove_route (t);
		}
		const uint64_t c0 = engine->processed_cycles ();
		ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > c0; }));
	}
	EXPECT_EQ (signals, 20);
	EXPECT_EQ (s->routes ().nroutes (), 1u + 20u - 7u);
}

TEST_F (SessionTest, EngineAnnouncesStartAndStop)
{
	int running = 0, stopped = 0;
	Kiln::ScopedConnectionList c;
	engine->Running.connect_same_thread (c, [&] () { ++running; });
	engine->Stopped.connect_same_thread (c, [&] () { ++stopped; });
	EXPECT_EQ (engine->stop (), 0);
	EXPECT_FALSE (engine->running ());
	EXPECT_EQ (engine->set_sample_rate (44100), 0);
	EXPECT_EQ (engine->start (), 0);
	EXPECT_EQ (engine->sample_rate (), 44100.f);
	EXPECT_EQ (running, 1);
	EXPECT_EQ (stopped, 1);
	/* settings are refused while running, and unknown back ends are null */
	EXPECT_NE (engine->set_sample_rate (96000), 0);
	EXPECT_FALSE (engine->set_backend ("No Such Back End", "", ""));
}

TEST_F (SessionTest, SendsFeedTheMixBusWhichFeedsTheMaster)
{
	auto s = make_session ("sends");
	auto t = add_tone_track (*s, 2, 0.1, rate / 2);
	RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
	ASSERT_EQ (b.size (), 1u);
	t->master_assign_control ()->set_value (0.0);

	auto level = [&] () {
		Rendered out;
		EXPECT_EQ (s->renderer ().render (0, rate / 2,
						  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
							  return out.collect (ch, n, nf);
						  }),
			   0);
		return rms (out.chans[0], rate / 6, rate * 5 / 12);
	};
	EXPECT_LT (level (), 1e-3) << "nothing reaches the master without the send";
	t->send_enable_control (0)->set_value (1.0);
	const double full = level ();
	EXPECT_GT (full, 0.01);
	/* the bus's own gain stage scales what it passes on */
	b.front ()->gain_control ()->set_value (0.5);
	EXPECT_NEAR (db (level () / full), db (0.5), 0.3);
}

/* A send's level, pan and position, heard at the mix bus it feeds (the
 * track itself reaches the master only through the bus): post-fader the
 * track's fader counts, pre-fader not; the pan weighs the two sides. The
 * first eight mix busses send to the last four the same way. The
 * settings come back with the session. */
TEST_F (SessionTest, ASendsLevelPanAndPositionAreHeardAtItsBus)
{
	struct Case {
		const char* why;
		double fader, level, pan;
		bool pre;
		double want[2]; // against the track at unity through a unity send
	};
	const Case cases[] = {
		{ "-6 dB post-fader", 1.0, 0.5, 0.5, false, { 0.5, 0.5 } },
		{ "post-fader follows the track's fader", 0.5, 1.0, 0.5, false, { 0.5, 0.5 } },
		{ "pre-fader ignores the track's fader", 0.25, 1.0, 0.5, true, { 1.0, 1.0 } },
		{ "pre-fader at -6 dB", 0.25, 0.5, 0.5, true, { 0.5, 0.5 } },
		{ "panned hard left", 1.0, 1.0, 0.0, false, { 1.0, 0.0 } },
		{ "panned a quarter right, pre-fader", 0.5, 1.0, 0.75, true, { 0.5, 1.0 } },
	};
	auto s = make_session ("send-kinds");
	auto t = add_tone_track (*s, 2, 0.1, rate / 2);
	RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 9, "Bus");
	ASSERT_EQ (b.size (), 9u);
	boost::shared_ptr<Route> bus1 = s->routes ().get_marten (0), bus9 = s->routes ().get_marten (8);
	ASSERT_TRUE (bus1 && bus9);
	ASSERT_EQ (bus1->n_sends (), 4u) << "mix busses 1 to 8 send to 9 to 12";
	EXPECT_EQ (bus9->n_sends (), 0u);
	EXPECT_EQ (t->n_sends (), 12u);
	EXPECT_EQ (bus1->send_index_for (*bus9), 0);
	EXPECT_EQ (t->send_index_for (*bus9), 8);
	t->master_assign_control ()->set_value (0.0);
	auto levels = [&] () {
		Rendered out;
		EXPECT_EQ (s->renderer ().render (0, rate / 2,
						  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
							  return out.collect (ch, n, nf);
						  }),
			   0);
		return std::vector<double> { rms (out.chans[0], rate / 6, rate * 5 / 12),
					     rms (out.chans[1], rate / 6, rate * 5 / 12) };
	};
	t->send_enable_control (0)->set_value (1.0);
	const std::vector<double> unity = levels ();
	ASSERT_GT (unity[0], 0.01);
	for (auto const& c : cases) {
		t->gain_control ()->set_value (c.fader);
		t->send_level_control (0)->set_value (c.level);
		t->send_pan_control (0)->set_value (c.pan);
		t->send_pre_fader_control (0)->set_value (c.pre ? 1.0 : 0.0);
		const std::vector<double> got = levels ();
		for (int side = 0; side < 2; ++side) {
			if (c.want[side] == 0.0) {
				EXPECT_LT (got[side], 1e-3) << c.why << " side " << side;
			} else {
				EXPECT_NEAR (db (got[side] / unity[side]), db (c.want[side]), 0.2)
					<< c.why << " side " << side;
			}
		}
	}

	/* through bus 1's send into bus 9, bus 1 itself off the master */
	t->gain_control ()->set_value (1.0);
	for (auto const& c : { t->send_level_control (0), t->send_pan_control (0), t->send_pre_fader_control (0) }) {
		c->set_value (c->normal ());
	}
	bus1->master_assign_control ()->set_value (0.0);
	EXPECT_LT (levels ()[0], 1e-3) << "bus 1 sends nowhere yet";
	bus1->send_enable_control (0)->set_value (1.0);
	bus1->send_level_control (0)->set_value (0.5);
	EXPECT_NEAR (db (levels ()[0] / unity[0]), db (0.5), 0.2) << "bus 1 at -6 dB into bus 9";

	t->send_pan_control (3)->set_value (0.25);
	t->send_pre_fader_control (3)->set_value (1.0);
	ASSERT_EQ (0, s->state ().save_state ());
	const std::string name = t->name ();
	t.reset ();
	b.clear ();
	bus1.reset ();
	bus9.reset ();
	s.reset ();
	s = load_session ("send-kinds");
	boost::shared_ptr<Route> back = s->routes ().route_by_name (name);
	ASSERT_TRUE (back);
	EXPECT_DOUBLE_EQ (back->send_pan_control (3)->get_value (), 0.25);
	EXPECT_DOUBLE_EQ (back->send_pre_fader_control (3)->get_value (), 1.0);
	EXPECT_DOUBLE_EQ (s->routes ().get_marten (0)->send_level_control (0)->get_value (), 0.5);
	EXPECT_DOUBLE_EQ (s->routes ().get_marten (0)->send_enable_control (0)->get_value (), 1.0);
}

TEST_F (SessionTest, TheProcessThreadPlaysFeedersFirstWhateverTheListOrder)
{
	/* master, bus, track: a list-order pass would run the bus before
	 * its sender, and the master would hear nothing */
	auto s = make_session ("order");
	RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
	ASSERT_EQ (b.size (), 1u);
	auto t = add_tone_track (*s, 2, 0.1, rate / 2);
	ASSERT_TRUE (t);
	t->master_assign_control ()->set_value (0.0);
	t->send_enable_control ((uint32_t) b.front ()->mix_bus_number () - 1)->set_value (1.0);
	ASSERT_TRUE (engine->running ()) << "rendered by the process thread";

	Rendered out;
	ASSERT_EQ (s->renderer ().render (0, rate / 2,
					  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
						  return out.collect (ch, n, nf);
					  }),
		   0);
	EXPECT_GT (rms (out.chans[0], rate / 6, rate * 5 / 12), 0.01);
	/* and the send switched off again leaves the graph the thread plays */
	t->send_enable_control ((uint32_t) b.front ()->mix_bus_number () - 1)->set_value (0.0);
	Rendered off;
	ASSERT_EQ (s->renderer ().render (0, rate / 2,
					  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
						  return off.collect (ch, n, nf);
					  }),
		   0);
	EXPECT_LT (rms (off.chans[0], rate / 6, rate * 5 / 12), 1e-3);
}

/* A bus hears the output ports connected to its input ports, each on the
 * channel of its input port, two ports on one channel adding up; a bus
 * listed before its senders still hears them in the same block, and a
 * disconnection leaves it silent. The master hears only what is assigned
 * to it, whatever is connected to its ports. */
TEST_F (SessionTest, ABusHearsTheOutputPortsConnectedToItsInputs)
{
	auto s = make_session ("ports");
	RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
	ASSERT_EQ (b.size (), 1u);
	boost::shared_ptr<Route> bus = b.front ();
	boost::shared_ptr<AudioTrack> quiet = add_tone_track (*s, 2, 0.1, rate / 2, "Quiet");
	boost::shared_ptr<AudioTrack> loud = add_tone_track (*s, 2, 0.3, rate / 2, "Loud");
	ASSERT_TRUE (quiet && loud);
	std::vector<boost::shared_ptr<Route>> const metered { bus, quiet, loud, s->routes ().master_out () };
	for (auto const& r : metered) {
		r->set_meter_point (r == bus ? MeterInput : MeterOutput);
	}
	/* the peaks of every metered route's two channels over a render */
	auto peaks = [&] () {
		for (auto const& r : metered) {
			r->peak_meter ()->reset_max ();
		}
		Rendered out;
		EXPECT_EQ (s->renderer ().render (0, rate / 2,
						  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
							  return out.collect (ch, n, nf);
						  }),
			   0);
		std::vector<std::vector<double>> v;
		for (auto const& r : metered) {
			v.push_back ({ dB_to_coefficient (r->peak_meter ()->meter_level (0, MeterMaxPeak)),
				       dB_to_coefficient (r->peak_meter ()->meter_level (1, MeterMaxPeak)) });
		}
		return v;
	};
	quiet->master_assign_control ()->set_value (0.0);
	loud->master_assign_control ()->set_value (0.0);
	bus->master_assign_control ()->set_value (0.0);
	for (auto const& t : { quiet, loud }) {
		t->output ()->disconnect (nullptr);
	}
	/* the quiet track's left into the bus's right, the loud one's left
	 * into the bus's left */
	ASSERT_EQ (0, quiet->output ()->connect (0, bus->input ()->audio (1)->full_name ()));
	ASSERT_EQ (0, loud->output ()->connect (0, bus->input ()->audio (0)->full_name ()));
	std::vector<std::vector<double>> v = peaks ();
	double const q = v[1][0], l = v[2][0];
	ASSERT_GT (q, 0.05);
	ASSERT_GT (l, 2 * q);
	EXPECT_NEAR (v[0][0], l, 0.01 * l);
	EXPECT_NEAR (v[0][1], q, 0.01 * q);
	EXPECT_LT (v[3][0], 1e-4) << "nothing is assigned to the master";

	/* both into the bus's left: the same tone in phase adds up */
	ASSERT_EQ (0, quiet->output ()->connect (1, bus->input ()->audio (0)->full_name ()));
	v = peaks ();
	EXPECT_NEAR (v[0][0], l + q, 0.01 * (l + q));
	EXPECT_NEAR (v[0][1], q, 0.01 * q);

	/* the bus passes on to the master what it hears once assigned, and
	 * the master is not fed twice through its ports */
	bus->master_assign_control ()->set_value (1.0);
	bus->output ()->disconnect (nullptr);
	ASSERT_EQ (0, bus->output ()->connect (0, s->routes ().master_out ()->input ()->audio (0)->full_name ()));
	v = peaks ();
	double const once = v[3][0];
	bus->output ()->disconnect (nullptr);
	v = peaks ();
	EXPECT_GT (v[3][0], 0.05);
	EXPECT_NEAR (once, v[3][0], 0.01 * v[3][0]);

	for (auto const& t : { quiet, loud }) {
		t->output ()->disconnect (nullptr);
	}
	v = peaks ();
	EXPECT_LT (v[0][0], 1e-4);
	EXPECT_LT (v[0][1], 1e-4);
}

TEST_F (SessionTest, ARenderFromResetGivesTheSameSamplesHoweverLongTheEngineRanBefore)
{
	auto s = make_session ("again");
	auto t = add_tone_track (*s, 2, 0.5, rate);
	ASSERT_TRUE (t);
	/* everything with a glide or an envelope in use: trim, EQ, the
	 * compressors, and the master's drive and limiter behind them */
	t->trim_control ()->set_value (2.0);
	t->eq_enable_control ()->set_value (1);
	t->eq_gain_control (1)->set_value (6);
	t->comp_enable_control ()->set_value (1);
	if (auto c = s->routes ().master_out ()->comp_enable_control ()) {
		c->set_value (1);
	}

	auto render = [&] () {
		Rendered out;
		std::atomic<bool> done { false };
		bool completed = false;
		EXPECT_EQ (s->renderer ().start_render_from_reset (
				   0, rate / 2,
				   [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
					   return out.collect (ch, n, nf);
				   },
				   [&] (bool c) {
					   completed = c;
					   done = true;
				   }),
			   0);
		EXPECT_TRUE (eventually ([&] { return done.load (); }));
		EXPECT_TRUE (completed);
		return out;
	};
	/* rolls through the tone for a while, then stops somewhere else */
	auto roll = [&] (samplepos_t until, samplepos_t park) {
		s->transport ().request_locate (0);
		s->transport ().request_transport_speed (1.0);
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () >= until; }));
		s->transport ().request_transport_speed (0.0);
		s->transport ().request_locate (park);
		ASSERT_TRUE (eventually ([&] {
			return !s->transport ().transport_rolling () && s->transport ().transport_sample () == park;
		}));
	};

	const Rendered first = render ();
	ASSERT_EQ (first.chans.size (), 2u);
	ASSERT_EQ (first.chans[0].size (), (size_t) rate / 2);
	EXPECT_GT (rms (first.chans[0], 0, rate / 100), 1e-3) << "the tone is there from the start";

	roll (rate / 10, 3 * block);
	const Rendered second = render ();
	roll (rate / 3, rate / 2 + 7);
	const Rendered third = render ();
	for (size_t c = 0; c < 2; ++c) {
		ASSERT_EQ (second.chans[c].size (), first.chans[c].size ());
		ASSERT_EQ (third.chans[c].size (), first.chans[c].size ());
		for (size_t i = 0; i < first.chans[c].size (); ++i) {
			ASSERT_EQ (memcmp (&first.chans[c][i], &second.chans[c][i], sizeof (float)), 0)
				<< "channel " << c << " sample " << i;
			ASSERT_EQ (memcmp (&first.chans[c][i], &third.chans[c][i], sizeof (float)), 0)
				<< "channel " << c << " sample " << i;
		}
	}
	/* the transport is back where it was */
	EXPECT_EQ (s->transport ().transport_sample (), rate / 2 + 7);
}

TEST_F (SessionTest, DenormalProtectionFlushesSubnormalInputAndIsSaved)
{
	/* the process thread keeps subnormals: only the route flushes them */
	struct KeepModel {
		DenormalModel const was = Config->get_denormal_model ();
		~KeepModel () { Config->set_denormal_model (was); }
	} const keep;
	Config->set_denormal_model (DenormalNone);
	auto s = make_session ("denormal");
	/* every sample of this tone is below the smallest normal float */
	auto t = add_tone_track (*s, 2, 1e-39, rate / 4);
	ASSERT_TRUE (t);
	/* the input meter sees what comes into the route */
	t->set_meter_point (MeterInput);
	auto highest_input = [&] () {
		t->peak_meter ()->reset_max ();
		EXPECT_EQ (s->renderer ().render (
				   0, rate / 4,
				   [&] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; }),
			   0);
		return t->peak_meter ()->meter_level (0, MeterMaxPeak);
	};
	EXPECT_TRUE (std::isfinite (highest_input ())) << "without protection the tiny tone comes in";
	t->set_denormal_protection (true);
	EXPECT_TRUE (std::isinf (highest_input ())) << "with protection nothing of it is left";

	XMLNode& st = t->get_state ();
	bool saved = false;
	EXPECT_TRUE (st.get_property ("denormal-protection", saved));
	EXPECT_TRUE (saved);
	delete &st;
}

/* The GUI thread moving every part of the sends (and the bus assignment
 * the bus section toggles) while the process thread rolls and plays them:
 * no data race, and the bus still hears the track at the end. */
TEST_F (SessionTest, SendChangesWhileTheProcessThreadRollsAreSafe)
{
	auto s = make_session ("busy-sends");
	auto t = add_tone_track (*s, 2, 0.1, 4 * block);
	ASSERT_TRUE (t);
	RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 2, "Bus");
	ASSERT_EQ (b.size (), 2u);
	ASSERT_TRUE (engine->running ());
	s->transport ().request_transport_speed (1.0);

	struct Step {
		const char* what;
		std::function<void (int)> change;
	};
	std::vector<Step> const steps = {
		{ "enable", [&] (int i) { t->send_enable_control (i % 2)->set_value (i % 3 ? 1.0 : 0.0); } },
		{ "level", [&] (int i) { t->send_level_control (i % 2)->set_value (0.1 * (i % 10)); } },
		{ "pan", [&] (int i) { t->send_pan_control (i % 2)->set_value (0.25 * (i % 5)); } },
		{ "pre-fader", [&] (int i) { t->send_pre_fader_control (i % 2)->set_value (i % 2 ? 1.0 : 0.0); } },
		{ "fader", [&] (int i) { t->gain_control ()->set_value (0.5 + 0.05 * (i % 10)); } },
		{ "bus alone", [&] (int i) { t->set_bus_exclusively (i % 3, Kiln::Controllable::NoGroup); } },
	};
	for (int i = 0; i < 30; ++i) {
		for (Step const& st : steps) {
			SCOPED_TRACE (st.what);
			st.change (i);
			const uint64_t c0 = engine->processed_cycles ();
			ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > c0; }));
		}
	}
	s->transport ().request_transport_speed (0.0);

	/* what the last steps left: the track into bus 1 alone, post-fader */
	t->set_bus_exclusively (1, Kiln::Controllable::NoGroup);
	t->send_level_control (0)->set_value (1.0);
	t->send_pre_fader_control (0)->set_value (0.0);
	AutomationControl const* level = nullptr;
	EXPECT_TRUE (t->feeds (*b.front (), &level));
	EXPECT_FALSE (t->feeds (*b.back ()));
}
