/* A route's channels changing while the session runs: input ports added
 * and removed rebuild what plays, records, pans and inverts them, the
 * session keeps the new shape, and a MIDI port added to an audio track's
 * input gives it MIDI. */
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/midi_port.h"
#include "sorrel/panner_shell.h"
#include "sorrel/phase_control.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/speakers.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

int
add_input (Route& r, DataType t = DataType::AUDIO)
{
	return r.input ()->add_port (std::string (), nullptr, t);
}

} // namespace

class RouteChannelsTest : public SessionTest
{
protected:
	/* a mono track whose one region is stereo: a tone on the left, silence
	 * on the right, so that what each channel plays can be told apart */
	boost::shared_ptr<AudioTrack> add_left_only_mono_track (Session& s, int frames)
	{
		const std::string wav = tmp.file ("left.wav");
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.samplerate = rate;
		info.channels = 2;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (wav.c_str (), SFM_WRITE, &info);
		EXPECT_NE (nullptr, sf);
		if (!sf) {
			return boost::shared_ptr<AudioTrack> ();
		}
		std::vector<float> buf ((size_t) frames * 2, 0.f);
		for (int i = 0; i < frames; ++i) {
			buf[(size_t) i * 2] = (float) (0.5 * std::sin (2.0 * M_PI * 440.0 * i / rate));
		}
		sf_writef_float (sf, buf.data (), frames);
		sf_close (sf);
		std::vector<boost::shared_ptr<AudioFileSource>> srcs = s.media ().import_audio_file (wav);
		Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<AudioRegion> r = AudioRegion::create (s, sl, "left");
		auto tl = s.routes ().new_audio_track (1, 2, nullptr, 1, "Voice");
		EXPECT_EQ (1u, tl.size ());
		if (tl.empty ()) {
			return boost::shared_ptr<AudioTrack> ();
		}
		tl.front ()->playlist ()->add_region (r, 0);
		return tl.front ();
	}

	std::vector<double> master_levels (Session& s, int frames)
	{
		Rendered out = render_from_reset (s, frames);
		std::vector<double> l;
		for (auto const& c : out.chans) {
			l.push_back (rms (c, (size_t) frames / 3, (size_t) frames * 5 / 6));
		}
		return l;
	}
};

/* A mono track given a second input port plays, pans, inverts and
 * records two channels; the port taken away again makes it mono. */
TEST_F (RouteChannelsTest, AMonoTrackMadeStereoPlaysAndRecordsTwoChannels)
{
	const int frames = rate / 2;
	auto s = make_session ("mono-to-stereo");
	auto t = add_left_only_mono_track (*s, frames);
	ASSERT_TRUE (t);
	std::vector<double> mono = master_levels (*s, frames);
	ASSERT_EQ (2u, mono.size ());
	EXPECT_GT (mono[1], 0.1) << "the mono track plays its one channel on both sides";

	int told = 0;
	Kiln::ScopedConnection c;
	t->processors_changed.connect_same_thread (c, [&] () { ++told; });
	ASSERT_TRUE (t->input ()->can_add_port (DataType::AUDIO));
	ASSERT_EQ (0, add_input (*t));
	EXPECT_EQ (2u, t->n_channels ());
	EXPECT_EQ (2u, t->input ()->n_ports ().n_audio ());
	EXPECT_EQ ("Voice/audio_in 2", t->input ()->audio (1)->name ());
	EXPECT_EQ (2u, t->phase_control ()->size ());
	EXPECT_EQ (2u, t->panner ()->in ()) << "the balance of two channels";
	EXPECT_EQ (2u, t->disk_reader ()->n_channels ());
	EXPECT_EQ (2u, t->disk_writer ()->n_channels ());
	EXPECT_GE (told, 1) << "the views rebuild what follows the channels";

	std::vector<double> stereo = master_levels (*s, frames);
	EXPECT_NEAR (mono[0] * std::sqrt (2.0), stereo[0], mono[0] * 0.03)
		<< "the left channel at the centred balance's unity, not the mono law's half power";
	EXPECT_LT (stereo[1], 1e-4) << "the right side plays the region's silent channel";

	/* the polarity of the second channel, and that the first is kept when
	 * the first port goes */
	t->phase_control ()->set_phase_invert (1, true);
	t->rec_enable_control ()->set_value (1.0);
	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually (
		[&] { return s->record ().actively_recording () && t->get_captured_samples (0) > 8 * block; }));
	EXPECT_EQ (-1, add_input (*t)) << "no channel comes while a take is captured";
	EXPECT_EQ (2u, t->n_channels ());
	s->transport ().request_stop ();
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
	t->rec_enable_control ()->set_value (0.0);
	boost::shared_ptr<Region> take;
	for (auto const& r : t->playlist ()->region_list ()) {
		if (r->name () != "left") {
			take = r;
		}
	}
	ASSERT_TRUE (take) << "a take was recorded";
	EXPECT_EQ (2u, take->n_channels ()) << "one file per channel";

	ASSERT_EQ (0, t->input ()->remove_port (t->input ()->audio (0).get (), nullptr));
	EXPECT_EQ (1u, t->n_channels ());
	EXPECT_EQ ("Voice/audio_in 1", t->input ()->audio (0)->name ());
	EXPECT_TRUE (t->phase_control ()->inverted (0)) << "the remaining channel keeps its polarity";
	EXPECT_EQ (1u, t->panner ()->in ());
	EXPECT_EQ (-1, t->input ()->remove_port (t->input ()->audio (0).get (), nullptr)) << "the last port stays";
}

/* The graph is rebuilt from other threads (the engine's notices) while
 * the GUI reshapes a route: the rebuild reads the route's buffer count as
 * the reshape publishes it, and what plays afterwards has every channel. */
TEST_F (RouteChannelsTest, ARouteReshapedWhileTheGraphIsRebuiltElsewhereKeepsPlaying)
{
	const int frames = rate / 2;
	auto s = make_session ("reshape-race");
	auto t = add_left_only_mono_track (*s, frames);
	ASSERT_TRUE (t);
	std::atomic<bool> done { false };
	std::thread rebuilder ([&] () {
		while (!done.load ()) {
			s->latency ().update_latency_compensation ();
		}
	});
	for (int i = 0; i < 20; ++i) {
		ASSERT_EQ (0, add_input (*t));
		ASSERT_EQ (0, add_input (*t));
		ASSERT_EQ (0, t->input ()->remove_port (t->input ()->audio (2).get (), nullptr));
		ASSERT_EQ (0, t->input ()->remove_port (t->input ()->audio (1).get (), nullptr));
	}
	ASSERT_EQ (0, add_input (*t));
	done.store (true);
	rebuilder.join ();
	EXPECT_EQ (2u, t->n_buffers ());
	std::vector<double> l = master_levels (*s, frames);
	ASSERT_EQ (2u, l.size ());
	EXPECT_GT (l[0], 0.1) << "the track still reaches the master";
}

/* The session keeps a route's new channels, a MIDI port on an audio
 * track's input among them. */
TEST_F (RouteChannelsTest, TheSessionKeepsTheNewShape)
{
	{
		auto s = make_session ("kept");
		auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Gtr").front ();
		auto b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
		ASSERT_EQ (0, add_input (*t));
		ASSERT_EQ (0, add_input (*b));
		ASSERT_FALSE (t->midi_input ());
		ASSERT_TRUE (t->input ()->can_add_port (DataType::MIDI));
		ASSERT_EQ (0, add_input (*t, DataType::MIDI));
		ASSERT_TRUE (t->midi_input ());
		EXPECT_EQ ("Gtr/midi_in 1", t->midi_input ()->name ());
		EXPECT_FALSE (t->input ()->can_add_port (DataType::MIDI)) << "one MIDI input";
		EXPECT_EQ (1u, t->input ()->n_ports ().n_midi ());
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto s = load_session ("kept");
	auto t = s->routes ().route_by_name ("Gtr");
	auto b = s->routes ().route_by_name ("Bus");
	ASSERT_TRUE (t && b);
	EXPECT_EQ (2u, t->n_channels ());
	EXPECT_EQ (2u, t->input ()->n_ports ().n_audio ());
	EXPECT_EQ (3u, b->n_channels ());
	EXPECT_EQ (3u, b->input ()->n_ports ().n_audio ());
	EXPECT_EQ (3u, b->n_buffers ());
	ASSERT_TRUE (t->midi_input ()) << "the MIDI port came back";
	EXPECT_EQ (1u, t->input ()->n_ports ().n_midi ());
	ASSERT_EQ (0, t->input ()->remove_port (t->midi_input (), nullptr));
	EXPECT_FALSE (t->midi_input ());
	EXPECT_EQ (0u, t->input ()->n_ports ().n_midi ());
}

/* A route grown past two channels runs its strip on all of them: the
 * fader reaches the third, and over more than two outputs the speaker
 * panner takes every channel. */
TEST_F (RouteChannelsTest, AWideRouteRunsItsStripOnEveryChannelAndIsPannedWithAll)
{
	auto s = make_session ("wide");
	auto t = s->routes ().new_audio_track (2, 2, nullptr, 1, "Wide").front ();
	ASSERT_EQ (0, add_input (*t));
	ASSERT_EQ (3u, t->n_buffers ());
	boost::shared_ptr<PluginInsert> sum = t->strip_processor ("plugin_pan_amp_sum");
	ASSERT_TRUE (sum);
	EXPECT_EQ (3u, sum->input_streams ().n_audio ());
	EXPECT_EQ (2u, sum->get_count ()) << "a second stereo stage takes the third channel";
	EXPECT_EQ (2u, t->panner ()->in ()) << "onto two outputs the strip pans the first two";
	s->speakers ()->setup_default_speakers (4);
	for (int i = 0; i < 2; ++i) {
		ASSERT_EQ (0, t->output ()->add_port (std::string (), nullptr, DataType (DataType::AUDIO)));
	}
	ASSERT_TRUE (t->panner ());
	EXPECT_EQ ("urn:martenzeta:panner:vbap", t->panner ()->uri ());
	EXPECT_EQ (3u, t->panner ()->in ());
	EXPECT_EQ (4u, t->panner ()->out ());
}

/* An insert set by hand to its own outputs gives the processors after it
 * and the panner that many channels: one makes the stereo track mono at
 * the strip (panned to both sides alike), three over four speakers pan
 * three; its state keeps them, and back to automatic it is stereo again. */
TEST_F (RouteChannelsTest, AnInsertsOwnOutputsReshapeWhatFollowsIt)
{
	const int frames = rate / 2;
	auto s = make_session ("insert-outs");
	auto t = add_left_only_mono_track (*s, frames);
	ASSERT_TRUE (t);
	ASSERT_EQ (0, add_input (*t)) << "stereo: the region's tone left, silence right";
	auto make = [&] () {
		return boost::shared_ptr<PluginInsert> (new PluginInsert (
			*s, "io_2_1",
			[] () {
				return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, "io_2_1", rate));
			},
			t->n_buffers ()));
	};
	boost::shared_ptr<PluginInsert> pi = make ();
	ASSERT_EQ (0, t->add_processor (pi, 0));
	std::vector<double> const automatic = master_levels (*s, frames);
	ASSERT_EQ (2u, automatic.size ());
	EXPECT_LT (automatic[1], 1e-4) << "the silent right channel passes the insert";
	EXPECT_EQ (2u, t->panner ()->in ());

	ChanCount const pins (DataType::AUDIO, 2);
	EXPECT_FALSE (
		t->customize_plugin_insert (pi, 1, ChanCount (DataType::AUDIO, 1), ChanCount (DataType::AUDIO, 3)))
		<< "the plug-in's own pins only";
	ASSERT_TRUE (t->customize_plugin_insert (pi, 1, ChanCount (DataType::AUDIO, 1), pins));
	EXPECT_EQ (1u, pi->output_streams ().n_audio ());
	EXPECT_EQ (1u, t->pan_inputs ());
	ASSERT_TRUE (t->panner ());
	EXPECT_EQ ("urn:martenzeta:panner:mono", t->panner ()->uri ());
	EXPECT_EQ (0.0, t->strip_processor ("plugin_pan_amp_sum")->control_by_name ("stereo")->get_value ());
	std::vector<double> const one = master_levels (*s, frames);
	EXPECT_GT (one[0], 0.1);
	EXPECT_NEAR (one[0], one[1], one[0] * 0.01) << "one channel, panned to the centre";

	s->speakers ()->setup_default_speakers (4);
	for (int i = 0; i < 2; ++i) {
		ASSERT_EQ (0, t->output ()->add_port (std::string (), nullptr, DataType (DataType::AUDIO)));
	}
	ASSERT_TRUE (t->customize_plugin_insert (pi, 1, ChanCount (DataType::AUDIO, 3), pins));
	EXPECT_EQ (3u, t->n_buffers ());
	EXPECT_EQ (3u, t->strip_processor ("plugin_pan_amp_sum")->input_streams ().n_audio ());
	ASSERT_TRUE (t->panner ());
	EXPECT_EQ ("urn:martenzeta:panner:vbap", t->panner ()->uri ());
	EXPECT_EQ (3u, t->panner ()->in ());

	/* the state keeps the outputs: an insert made from it reshapes the route as it goes in */
	XMLNode& state = pi->get_state ();
	ASSERT_EQ (0, t->remove_processor (pi));
	EXPECT_EQ (2u, t->pan_inputs ());
	boost::shared_ptr<PluginInsert> again = make ();
	again->set_state (state, Kiln::Stateful::current_state_version);
	delete &state;
	EXPECT_EQ (3u, again->outputs ());
	ASSERT_EQ (0, t->add_processor (again, 0));
	EXPECT_EQ (3u, t->pan_inputs ());
	EXPECT_EQ (3u, t->panner ()->in ());

	ASSERT_TRUE (t->reset_plugin_insert (again));
	EXPECT_EQ (2u, again->output_streams ().n_audio ());
	EXPECT_EQ (2u, t->n_buffers ());
	EXPECT_EQ (2u, t->panner ()->in ());
}

/* A plug-in on a mono track runs on its one channel, and both sides of
 * the strip hear what it made of it. */
TEST_F (RouteChannelsTest, APlugInOnAMonoTrackIsHeardOnBothSides)
{
	const int frames = rate / 2;
	auto s = make_session ("mono-insert");
	auto t = add_left_only_mono_track (*s, frames);
	ASSERT_TRUE (t);
	std::vector<double> const dry = master_levels (*s, frames);
	boost::shared_ptr<PluginInsert> pi (new PluginInsert (
		*s, "io_1_1",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, "io_1_1", rate)); },
		t->n_channels ()));
	ASSERT_EQ (0, t->add_processor (pi, 0));
	EXPECT_EQ (1u, pi->input_streams ().n_audio ());
	std::vector<double> const wet = master_levels (*s, frames);
	ASSERT_EQ (2u, wet.size ());
	/* the probe writes 11 times its input (the master's limiter holds it back) */
	EXPECT_GT (wet[0], 2 * dry[0]);
	EXPECT_NEAR (wet[0], wet[1], wet[0] * 0.01) << "the right side hears the plug-in too";
}
