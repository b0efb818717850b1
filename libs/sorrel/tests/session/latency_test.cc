/* Processing latency: what the routes' processors report, and the
 * alignment of parallel paths into a bus. */
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sndfile.h>

#include <kiln/xml++.h>

#include "sorrel/audio_backend.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/route_processor_change.h"
#include "sorrel/send.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST_F (SessionTest, TheMasterLimiterReportsItsLookAhead)
{
	struct Case {
		int rate;
		bool limiter;
		samplecnt_t latency;
	} const cases[] = {
		{ 48000, true, 280 },
		{ 44100, true, 280 },
		{ 96000, true, 560 },
		{ 48000, false, 0 },
	};
	for (Case const& c : cases) {
		const std::string name = "lim" + std::to_string (c.rate) + (c.limiter ? "on" : "off");
		SCOPED_TRACE (name);
		ASSERT_EQ (engine->stop (), 0);
		ASSERT_EQ (engine->set_sample_rate (c.rate), 0);
		ASSERT_EQ (engine->start (), 0);
		auto s = make_session (name);
		boost::shared_ptr<Route> m = s->routes ().master_out ();
		m->limiter_enable_control ()->set_value (c.limiter ? 1.0 : 0.0, Kiln::Controllable::NoGroup);
		EXPECT_TRUE (eventually ([&] {
			return m->signal_latency () == c.latency && s->latency ().worst_output_latency () == c.latency;
		})) << m->signal_latency ();
		engine->remove_session ();
	}
}

namespace {

void
write_impulse (std::string const& path, int frames, int at)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (sf, nullptr);
	std::vector<float> v ((size_t) frames, 0.f);
	v[(size_t) at] = 0.5f;
	sf_writef_float (sf, v.data (), frames);
	sf_close (sf);
}

} // namespace

TEST_F (SessionTest, ParallelPathsIntoABusArriveTogether)
{
	struct Case {
		const char* what;
		bool via_bus;  // the delayed track goes through a mix bus
		bool bus_late; // the plug-in is on that bus, not the track
	} const cases[] = {
		{ "a plug-in on one of two tracks", false, false },
		{ "a plug-in on the track of a bus path", true, false },
		{ "a plug-in on the bus of a bus path", true, true },
	};
	const int frames = 8192, at = 1000;
	write_impulse (tmp.file ("click.wav"), frames, at);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto s = make_session (std::string ("align") + std::to_string (&c - cases));
		s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		std::vector<boost::shared_ptr<AudioTrack>> tracks;
		for (int i = 0; i < 2; ++i) {
			auto srcs = s->media ().import_audio_file (tmp.file ("click.wav"));
			Region::SourceList sl (srcs.begin (), srcs.end ());
			tracks.push_back (s->routes ().new_audio_track (1, 2, nullptr, 1, "Click").front ());
			tracks.back ()->playlist ()->add_region (AudioRegion::create (*s, sl, "click"), 0);
		}
		boost::shared_ptr<Route> late = tracks[1];
		if (c.via_bus) {
			boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
			tracks[1]
				->send_enable_control (bus->mix_bus_number () - 1)
				->set_value (1.0, Kiln::Controllable::NoGroup);
			tracks[1]->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
			if (c.bus_late) {
				late = bus;
			}
		}
		late->add_processor (boost::shared_ptr<Processor> (new PluginInsert (
			*s, "delay",
			[] () {
				return boost::shared_ptr<Plugin> (
					new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate));
			},
			late->n_buffers ())));
		ASSERT_TRUE (eventually ([&] { return s->latency ().worst_output_latency () == 64; }))
			<< s->latency ().worst_output_latency ();

		Rendered out;
		std::atomic<bool> done { false };
		ASSERT_EQ (s->renderer ().start_render_from_reset (
				   0, frames,
				   [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
					   return out.collect (ch, n, nf);
				   },
				   [&] (bool) { done = true; }),
			   0);
		ASSERT_TRUE (eventually ([&] { return done.load (); }));
		ASSERT_EQ (out.chans.size (), 2u);
		ASSERT_EQ (out.chans[0].size (), (size_t) frames);
		/* one click, where the late path puts it: not two 64 samples apart */
		std::vector<float> const& l = out.chans[0];
		size_t peak = 0;
		for (size_t i = 0; i < l.size (); ++i) {
			peak = std::fabs (l[i]) > std::fabs (l[peak]) ? i : peak;
		}
		EXPECT_NEAR ((double) peak, at + 64, 8);
		for (size_t i = 0; i < l.size (); ++i) {
			if (i + 16 < peak || i > peak + 16) {
				ASSERT_LT (std::fabs (l[i]), 0.1 * std::fabs (l[peak]))
					<< "at " << i << ", the click at " << peak;
			}
		}
		engine->remove_session ();
	}
}

/* Aux sends take the signal at their place in the chain: a send before a
 * latent plug-in is delayed to meet a send after one on another track, so
 * the bus passes on one click. */
TEST_F (SessionTest, AuxSendsIntoABusArriveTogether)
{
	const int frames = 8192, at = 1000;
	write_impulse (tmp.file ("click.wav"), frames, at);
	auto s = make_session ("aux-align");
	s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	/* the tracks reach the master only through the bus */
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	for (int i = 0; i < 2; ++i) {
		auto srcs = s->media ().import_audio_file (tmp.file ("click.wav"));
		Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<AudioTrack> t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Click").front ();
		t->playlist ()->add_region (AudioRegion::create (*s, sl, "click"), 0);
		t->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		boost::shared_ptr<Processor> delay (new PluginInsert (
			*s, "delay",
			[] () {
				return boost::shared_ptr<Plugin> (
					new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate));
			},
			t->n_buffers ()));
		boost::shared_ptr<InternalSend> send = InternalSend::create_aux (*s, t, bus);
		/* the first track sends before its delay, the second after it */
		ASSERT_EQ (0, t->add_processor (i == 0 ? send : delay, 0));
		ASSERT_EQ (0, t->add_processor (i == 0 ? delay : send, 1));
	}
	ASSERT_TRUE (eventually ([&] { return bus->output_latency () == 64; })) << bus->output_latency ();

	Rendered out;
	ASSERT_EQ (0, s->renderer ().render (0, frames,
					     [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
						     return out.collect (ch, n, nf);
					     }));
	ASSERT_EQ (out.chans.size (), 2u);
	std::vector<float> const& l = out.chans[0];
	ASSERT_EQ ((size_t) frames, l.size ());
	size_t peak = 0;
	for (size_t i = 0; i < l.size (); ++i) {
		peak = std::fabs (l[i]) > std::fabs (l[peak]) ? i : peak;
	}
	EXPECT_NEAR ((double) peak, at + 64, 8);
	for (size_t i = 0; i < l.size (); ++i) {
		if (i + 16 < peak || i > peak + 16) {
			ASSERT_LT (std::fabs (l[i]), 0.1 * std::fabs (l[peak]))
				<< "at " << i << ", the click at " << peak;
		}
	}
}

/* Adding strips in a batch: the session realigns its paths once, when the
 * last blocker goes, not for every change it is told of meanwhile. The
 * notifier's rounds are run by the test (the engine is stopped). */
TEST_F (SessionTest, ProcessorChangesWaitForTheLastBlocker)
{
	auto s = make_session ("batch");
	engine->stop ();
	s->emit_pending_rt_notices ();
	int aligned = 0;
	Kiln::ScopedConnection c;
	s->latency ().LatencyUpdated.connect_same_thread (c, [&] () { ++aligned; });

	{
		Session::ProcessorChangeBlocker outer (s.get ());
		{
			Session::ProcessorChangeBlocker inner (s.get ());
			s->route_processors_changed (RouteProcessorChange ());
			s->route_processors_changed (RouteProcessorChange ());
			s->emit_pending_rt_notices ();
			EXPECT_EQ (aligned, 0);
		}
		EXPECT_TRUE (s->processor_changes_blocked ());
		s->emit_pending_rt_notices ();
		EXPECT_EQ (aligned, 0) << "an inner blocker told the session";
	}
	EXPECT_FALSE (s->processor_changes_blocked ());
	s->emit_pending_rt_notices ();
	EXPECT_EQ (aligned, 1);

	/* unblocked, each change is told */
	s->route_processors_changed (RouteProcessorChange ());
	s->emit_pending_rt_notices ();
	EXPECT_EQ (aligned, 2);
}

/* A latency the user states for an insert stands for the plug-in's own in
 * the paths' alignment, until it is taken back; the state keeps it. */
TEST_F (SessionTest, AUserLatencyStandsForThePluginsOwn)
{
	auto s = make_session ("user-latency");
	s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	boost::shared_ptr<Route> t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	boost::shared_ptr<PluginInsert> delay (new PluginInsert (
		*s, "delay",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate)); },
		t->n_buffers ()));
	ASSERT_EQ (0, t->add_processor (delay));
	ASSERT_TRUE (eventually ([&] { return s->latency ().worst_output_latency () == 64; }))
		<< s->latency ().worst_output_latency ();
	delay->set_user_latency (100);
	EXPECT_TRUE (delay->user_latency_in_force ());
	EXPECT_EQ (64, delay->plugin_latency ());
	ASSERT_TRUE (eventually ([&] { return s->latency ().worst_output_latency () == 100; }))
		<< s->latency ().worst_output_latency ();

	std::unique_ptr<XMLNode> state (&delay->get_state ());
	boost::shared_ptr<PluginInsert> again (new PluginInsert (
		*s, "delay",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate)); },
		t->n_buffers ()));
	again->set_state (*state, 0);
	EXPECT_TRUE (again->user_latency_in_force ());
	EXPECT_EQ (100, again->user_latency ());

	delay->unset_user_latency ();
	EXPECT_FALSE (delay->user_latency_in_force ());
	ASSERT_TRUE (eventually ([&] { return s->latency ().worst_output_latency () == 64; }))
		<< s->latency ().worst_output_latency ();
}

/* A latency an LV2 plug-in reports that is no count of samples (NaN,
 * negative, huge, infinite) is taken as none, and said once. */
TEST_F (SessionTest, AnLv2PluginsLatencyThatIsNoCountIsTakenAsNoneAndSaid)
{
	for (char const* told : { "nan", "-5", "1e30", "inf" }) {
		SCOPED_TRACE (told);
		setenv ("MZ_TEST_LATENCY", told, 1);
		auto s = make_session (std::string ("lv2-told-") + (told[0] == '-' ? "minus" : told));
		auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
		Messages log;
		boost::shared_ptr<PluginInsert> pi (new PluginInsert (
			*s, "told",
			[] () {
				return boost::shared_ptr<Plugin> (
					new LV2Plugin ("urn:martenzeta:test:latency-told", rate));
			},
			t->n_buffers ()));
		ASSERT_EQ (0, t->add_processor (pi));
		EXPECT_TRUE (eventually ([&] { return log.count ("reports a latency of") == 1; })) << log.text;
		EXPECT_EQ (0, pi->plugin_latency ());
		/* once per insert */
		s->latency ().update_latency_compensation ();
		EXPECT_EQ (1, log.count ("reports a latency of")) << log.text;
	}
	unsetenv ("MZ_TEST_LATENCY");
}

/* An LV2 plug-in tells its latency on the control output its description
 * marks, whatever that port is called; an unmarked output named "latency"
 * is a meter like any other. The other track is held back by as much, so
 * the bus hears one click, where the late path puts it. */
TEST_F (SessionTest, AnLv2PluginsLatencyIsOnThePortItsDescriptionMarks)
{
	struct Case {
		const char* uri;
		samplecnt_t latency;
	} const cases[] = {
		{ "urn:martenzeta:test:delay-reports", 64 },     // lv2:reportsLatency on "Signal Latency"
		{ "urn:martenzeta:test:delay-designated", 240 }, // lv2:designation lv2:latency on "Latency OUT"
		{ "urn:martenzeta:test:latency-meter", 0 },      // "latency", marked as nothing
	};
	const int frames = 8192, at = 1000;
	write_impulse (tmp.file ("click.wav"), frames, at);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.uri);
		auto s = make_session (std::string ("lv2-latency") + std::to_string (&c - cases));
		s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		std::vector<boost::shared_ptr<AudioTrack>> tracks;
		for (int i = 0; i < 2; ++i) {
			auto srcs = s->media ().import_audio_file (tmp.file ("click.wav"));
			Region::SourceList sl (srcs.begin (), srcs.end ());
			tracks.push_back (s->routes ().new_audio_track (1, 2, nullptr, 1, "Click").front ());
			tracks.back ()->playlist ()->add_region (AudioRegion::create (*s, sl, "click"), 0);
		}
		const std::string uri = c.uri;
		boost::shared_ptr<PluginInsert> delay (new PluginInsert (
			*s, "delay", [uri] () { return boost::shared_ptr<Plugin> (new LV2Plugin (uri, rate)); },
			tracks[0]->n_buffers ()));
		ASSERT_EQ (0, tracks[0]->add_processor (delay));
		ASSERT_TRUE (eventually ([&] { return delay->plugin_latency () == c.latency; }))
			<< delay->plugin_latency ();
		ASSERT_TRUE (eventually ([&] { return s->latency ().worst_output_latency () == c.latency; }))
			<< s->latency ().worst_output_latency ();

		Rendered out;
		ASSERT_EQ (0, s->renderer ().render (0, frames,
						     [&] (Sample const* const* ch, uint32_t n, pframes_t nf,
							  samplepos_t) { return out.collect (ch, n, nf); }));
		ASSERT_EQ (out.chans.size (), 2u);
		std::vector<float> const& l = out.chans[0];
		ASSERT_EQ ((size_t) frames, l.size ());
		size_t peak = 0;
		for (size_t i = 0; i < l.size (); ++i) {
			peak = std::fabs (l[i]) > std::fabs (l[peak]) ? i : peak;
		}
		EXPECT_NEAR ((double) peak, (double) (at + c.latency), 8);
		for (size_t i = 0; i < l.size (); ++i) {
			if (i + 16 < peak || i > peak + 16) {
				ASSERT_LT (std::fabs (l[i]), 0.1 * std::fabs (l[peak]))
					<< "at " << i << ", the click at " << peak;
			}
		}
		engine->remove_session ();
	}
}

/* The dummy device's systemic latencies reach the ports connected to its
 * ports, as a server carries them: a take from the device is placed that
 * much earlier (and by what the way out adds, the material it was played
 * against), and the session's I/O latency counts the way in until the
 * only track that hears the device goes. */
TEST_F (SessionTest, TheDevicesLatenciesReachItsConnectionsTheTakesAndTheIOLatency)
{
	auto s = make_session ("device-latency");
	AudioBackend& device = *engine->current_backend ();
	ASSERT_EQ (0, device.set_systemic_input_latency (300));
	ASSERT_EQ (0, device.set_systemic_output_latency (200));
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voice").front ();
	boost::shared_ptr<Route> m = s->routes ().master_out ();
	t->input ()->disconnect (nullptr);
	ASSERT_EQ (0, t->input ()->connect (0, "system:capture_1"));
	m->output ()->disconnect (nullptr);
	for (uint32_t c = 0; c < 2; ++c) {
		ASSERT_EQ (0, m->output ()->connect (c, "system:playback_" + std::to_string (c + 1)));
	}
	EXPECT_EQ (300u, t->input ()->audio (0)->public_latency_range (false).max);
	EXPECT_EQ (200u, m->output ()->audio (0)->public_latency_range (true).max);
	EXPECT_EQ (300 + s->latency ().worst_output_latency (), s->latency ().worst_latency_preroll ());

	t->rec_enable_control ()->set_value (1.0);
	ASSERT_EQ (engine->stop (), 0);
	/* a cycle another thread holds the engine in is skipped: cycles until
	 * the transport is where it should be */
	auto run_until = [&] (samplepos_t at) {
		for (int i = 0; i < 100000 && s->transport ().transport_sample () < at; ++i) {
			engine->process_callback (block);
		}
	};
	s->transport ().request_locate (rate);
	run_until (rate);
	s->record ().maybe_enable_record ();
	EXPECT_EQ (500, t->capture_latency ());
	const samplepos_t from = s->transport ().transport_sample ();
	s->transport ().request_transport_speed (1.0);
	run_until (from + 8 * block);
	s->transport ().request_stop ();
	engine->process_callback (block);
	s->record ().finish_capture (); // no process thread runs to do it
	/* or the butler, which the stop woke */
	ASSERT_TRUE (eventually ([&] { return t->playlist ()->n_regions () == 1; }));
	EXPECT_EQ (t->playlist ()->region_list ().front ()->position (), from - 500);
	ASSERT_EQ (engine->start (), 0);

	/* what the transport bar shows: the I/O latency when last told */
	std::atomic<samplecnt_t> shown { -1 };
	Kiln::ScopedConnection c;
	s->latency ().LatencyUpdated.connect_same_thread (
		c, [&] () { shown.store (s->latency ().worst_latency_preroll ()); });
	s->latency ().update_latency_compensation ();
	EXPECT_EQ (300 + s->latency ().worst_output_latency (), shown.load ());
	s->routes ().remove_route (t);
	EXPECT_EQ (s->latency ().worst_output_latency (), shown.load ()) << "the transport bar is told";
	device.set_systemic_input_latency (0);
	device.set_systemic_output_latency (0);
}
