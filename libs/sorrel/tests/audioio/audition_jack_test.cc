/* Auditions heard where they leave, on a JACK server the test starts
 * itself ("jackd -d dummy" under a private name): the auditioner's own
 * outputs, connected as the master's are, carry a file's audition and a
 * MIDI file's through the chosen instrument; the master carries neither. */
#include <atomic>
#include <cmath>
#include <cstring>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include "jack_test_server.h"
#include <sndfile.h>

#include "sorrel/auditioner.h"
#include "sorrel/io.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/port.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_routes.h"
#include "sorrel/source_factory.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

/* "ears:audition" and "ears:master" keep what reaches them, from a
 * moment asked for, until full */
class Ears
{
public:
	Ears ()
	{
		jack_status_t st;
		client = SorrelTest::open_test_client ("ears", JackNullOption, &st);
		if (!client) {
			return;
		}
		for (int i = 0; i < 2; ++i) {
			ports[i] = jack_port_register (client, i ? "master" : "audition", JACK_DEFAULT_AUDIO_TYPE,
						       JackPortIsInput, 0);
			got[i].assign (9600, 0.f);
		}
		jack_set_process_callback (client, &Ears::process, this);
		jack_activate (client);
	}
	~Ears ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	void listen () { _n.store (0, std::memory_order_release); }
	bool full () const { return _n.load (std::memory_order_acquire) == got[0].size (); }

	jack_client_t* client = nullptr;
	jack_port_t* ports[2] = { nullptr, nullptr };
	std::vector<float> got[2];

private:
	/* the buffers are handed over by the server, which the thread checker does not see */
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		Ears* e = static_cast<Ears*> (arg);
		size_t k = e->_n.load (std::memory_order_acquire);
		const size_t take = std::min<size_t> (n, e->got[0].size () - k);
		for (int i = 0; i < 2; ++i) {
			float const* in = static_cast<float const*> (jack_port_get_buffer (e->ports[i], n));
			/* a plain loop: a library copy would be checked after all */
			for (size_t j = 0; j < take; ++j) {
				e->got[i][k + j] = in[j];
			}
		}
		e->_n.store (k + take, std::memory_order_release);
		return 0;
	}
	std::atomic<size_t> _n { 9600 };
};

float
peak (std::vector<float> const& v)
{
	float m = 0.f;
	for (float x : v) {
		m = std::max (m, std::fabs (x));
	}
	return m;
}

/* sign changes over the samples: twice the frequency times their duration */
int
crossings (std::vector<float> const& v)
{
	int n = 0;
	for (size_t i = 1; i < v.size (); ++i) {
		n += (v[i - 1] < 0) != (v[i] < 0);
	}
	return n;
}

class AuditionJackTest : public SorrelTest::JackSessionTest
{
protected:
	AuditionJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256", "-C", "2", "-P", "2" })
	{
	}
};

} // namespace

TEST_F (AuditionJackTest, AuditionsAreHeardAtTheAuditionersOwnOutputs)
{
	std::shared_ptr<PluginInfo> synth = SorrelTest::lv2_plugin ("urn:martenzeta:test:probe-synth");
	ASSERT_TRUE (synth) << "the test instrument is not installed";
	auto s = make_session ("audition-jack");
	Ears ears;
	ASSERT_TRUE (ears.client);
	/* connected as the master is: to the device's playback ports */
	for (int i = 1; i <= 2; ++i) {
		jack_port_t* own = jack_port_by_name (
			ears.client, ("Unit-Test:auditioner/audio_out " + std::to_string (i)).c_str ());
		ASSERT_TRUE (own);
		EXPECT_TRUE (jack_port_connected_to (own, ("system:playback_" + std::to_string (i)).c_str ()));
	}
	ASSERT_EQ (engine->connect ("Unit-Test:auditioner/audio_out 1", "ears:audition"), 0);
	ASSERT_EQ (engine->connect ("Unit-Test:Master/audio_out 1", "ears:master"), 0);

	/* a 1 kHz sine at half scale */
	{
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.samplerate = rate;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (folder ("sine.wav").c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<float> v (rate * 10);
		for (size_t i = 0; i < v.size (); ++i) {
			v[i] = 0.5f * (float) std::sin (2 * M_PI * 1000.0 * i / rate);
		}
		sf_writef_float (sf, v.data (), (sf_count_t) v.size ());
		sf_close (sf);
	}
	s->audition ().audition_file (folder ("sine.wav"));
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->audition ().audition_position () > rate / 2; }));
	ears.listen ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return ears.full (); }));
	EXPECT_NEAR (peak (ears.got[0]), 0.5f, 0.01f) << "the file, at its level";
	EXPECT_NEAR (crossings (ears.got[0]), 2 * 1000 * 9600 / rate, 2) << "at its pitch";
	EXPECT_LT (peak (ears.got[1]), 1e-6f) << "not through the master";
	s->audition ().cancel_audition ();

	/* a MIDI file's note through the instrument chosen */
	s->routes ().new_midi_track (1, "Keys"); // the MIDI folder comes with it
	const std::string path = Glib::build_filename (s->midi_path (), "a.mid");
	{
		boost::shared_ptr<MidiSource> w = SourceFactory::createWritable (*s, path);
		ASSERT_TRUE (w);
		Glib::Threads::Mutex::Lock lm (w->mutex ());
		w->mark_streaming_write_started (lm, 0);
		const uint8_t on[] = { 0x90, 69, 100 }, off[] = { 0x80, 69, 0 };
		w->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		w->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (8, 0), 3, off));
		w->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<MidiSource> file (new MidiSource (*s, path, 0));
	s->audition ().set_audition_instrument (synth);
	s->audition ().audition_region (MidiRegion::create (*s, Region::SourceList (1, file), "a", 0, 4 * rate));
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->audition ().audition_position () > rate / 2; }));
	ears.listen ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return ears.full (); }));
	EXPECT_NEAR (peak (ears.got[0]), 0.5f, 0.01f) << "the instrument's note";
	EXPECT_NEAR (crossings (ears.got[0]), 2 * 440 * 9600 / rate, 2) << "A 440";
	EXPECT_LT (peak (ears.got[1]), 1e-6f) << "not through the master";
	s->audition ().cancel_audition ();
}
