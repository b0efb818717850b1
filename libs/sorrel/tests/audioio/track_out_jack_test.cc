/* What a track sends at each of its output ports reaches another JACK
 * client connected to that port, as the master hears it: also a track
 * asked to be named as the metronome's own output, "Click", whose first
 * port was the metronome's, silent. */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "jack_test_server.h"
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/playlist.h"
#include "sorrel/port.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

/* "rec:in_1" and "rec:in_2": the loudest sample each has heard */
class Recorder
{
public:
	// On failure the client stays null, so a test must check it before use. The ports are
	// registered before activation because the callback reads both without a null check.
	Recorder ()
	{
		jack_status_t st;
		client = SorrelTest::open_test_client ("rec", JackNullOption, &st);
		if (!client) {
			return;
		}
		for (int i = 0; i < 2; ++i) {
			in[i] = jack_port_register (client, ("in_" + std::to_string (i + 1)).c_str (),
						    JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
		}
		jack_set_process_callback (client, &Recorder::process, this);
		jack_activate (client);
	}
	// Deactivating first ends the callbacks, which hold a raw pointer to this object and its
	// peaks.
	~Recorder ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	Recorder (Recorder const&) = delete;
	Recorder& operator= (Recorder const&) = delete;

	// A running maximum over both cycles and time that nothing resets, so a fresh measurement
	// needs a new Recorder.
	float peak (int i) const { return _peak[i].load (std::memory_order_acquire); }

	jack_client_t* client = nullptr;
	jack_port_t* in[2] = { nullptr, nullptr };

private:
	// Runs on JACK's thread, the sole writer of the peaks. Its own earlier value can therefore be
	// loaded relaxed, while the release store pairs with the acquire in peak ().
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		Recorder* self = static_cast<Recorder*> (arg);
		for (int c = 0; c < 2; ++c) {
			float const* b = static_cast<float const*> (jack_port_get_buffer (self->in[c], n));
			float p = self->_peak[c].load (std::memory_order_relaxed);
			for (jack_nframes_t i = 0; i < n; ++i) {
				p = std::max (p, std::fabs (b[i]));
			}
			self->_peak[c].store (p, std::memory_order_release);
		}
		return 0;
	}
	std::atomic<float> _peak[2] = { { 0.f }, { 0.f } };
};

class TrackOutJackTest : public SorrelTest::JackSessionTest
{
protected:
	TrackOutJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256" })
	{
	}
};

} // namespace

TEST_F (TrackOutJackTest, EveryOutputPortOfATrackReachesAnotherClient)
{
	auto s = make_session ("track-out");
	/* half a second of 0.5 in each channel */
	std::vector<boost::shared_ptr<AudioFileSource>> srcs[2];
	for (int channels : { 1, 2 }) {
		// Interleaved samples: at 48000 Hz two channels give 48000 floats, which are 24000 frames.
		std::vector<float> wav (channels * rate / 2, 0.5f);
		SF_INFO info {};
		info.samplerate = rate;
		info.channels = channels;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		std::string const path = folder ("level" + std::to_string (channels) + ".wav");
		SNDFILE* f = sf_open (path.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (f);
		// This call counts frames, not floats, hence the division by the channel count.
		sf_writef_float (f, wav.data (), (sf_count_t) wav.size () / channels);
		sf_close (f);
		// The import yields one source per channel, kept at index channels - 1 so that a case
		// finds its set by its input count.
		srcs[channels - 1] = s->media ().import_audio_file (path);
		ASSERT_EQ ((size_t) channels, srcs[channels - 1].size ());
	}
	struct Case {
		char const* name;
		uint32_t inputs;
		// The mono case expects 0.5 * 0.7071, about 0.354, on both sides; the stereo one keeps
		// 0.5.
		float each; // what each output carries
	} const cases[] = {
		{ "Click", 1, 0.5f * (float) M_SQRT1_2 }, // mono, panned to the middle
		{ "Stereo", 2, 0.5f },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		boost::shared_ptr<AudioTrack> t =
			s->routes ().new_audio_track (c.inputs, 2, nullptr, 1, c.name).front ();
		EXPECT_NE (t->output ()->audio (0)->full_name (), s->ports ().click_io ()->audio (0)->full_name ());
		auto const& src = srcs[c.inputs - 1];
		t->playlist ()->add_region (
			AudioRegion::create (*s, Region::SourceList (src.begin (), src.end ()), "l"), 0);
		// Made anew in each round: its peaks start at zero, and the previous client has closed,
		// which frees the name "rec" that the connections below rely on.
		Recorder rec;
		ASSERT_TRUE (rec.client);
		for (int i = 0; i < 2; ++i) {
			ASSERT_EQ (engine->connect (t->output ()->audio (i)->full_name (),
						    "rec:in_" + std::to_string (i + 1)),
				   0);
		}
		s->transport ().request_locate (0);
		// In the second round the transport still stands past a quarter second from the first.
		// Without this wait the check after the start could pass on that old position, before
		// anything had played.
		ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () == 0; }));
		s->transport ().request_transport_speed (1.0);
		/* well into the region, past its fade in and the outputs' latency */
		ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () > rate / 4; }));
		s->transport ().request_stop ();
		ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_stopped (); }));
		for (int i = 0; i < 2; ++i) {
			// The peak is the loudest sample of the whole roll, so a passing overshoot fails this
			// as surely as a level too low.
			EXPECT_NEAR (rec.peak (i), c.each, 1e-3) << "output " << i + 1;
		}
		s->routes ().remove_route (t);
	}
}
