/* A MIDI track without an instrument plays an external one: another JACK
 * client connected to the track's MIDI output gets the region's notes in
 * the very cycle, at the very sample, that the audio of the same moment
 * reaches it from an audio track through the master. */
#include <atomic>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include "jack_test_server.h"
#include <jack/midiport.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/port.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/source_factory.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

/* "synth:midi" and "synth:audio": the sample count, from the client's
 * start, of each MIDI message and of each audio sample that is not
 * silent, both read in one callback */
class Synth
{
public:
	// Both kinds of entry count from the same _frames, so a note's at can be compared directly
	// with a click.
	struct Event {
		uint64_t at;
		uint8_t bytes[3];
	};

	Synth ()
	{
		jack_status_t st;
		client = SorrelTest::open_test_client ("synth", JackNullOption, &st);
		if (!client) {
			return;
		}
		// The ports and the callback are in place before jack_activate, since process uses both
		// ports from its first cycle. If the client could not be opened, client stays null and the
		// destructor has nothing to close.
		midi = jack_port_register (client, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
		audio = jack_port_register (client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
		jack_set_process_callback (client, &Synth::process, this);
		jack_activate (client);
	}
	~Synth ()
	{
		if (client) {
			// Deactivating first ends the calls to process before the client is closed and the
			// vectors it writes to are destroyed.
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	Synth (Synth const&) = delete;
	Synth& operator= (Synth const&) = delete;

	// Returns a copy of the finished entries and may be called while process runs. The acquire
	// load pairs with the release store in process, so each entry below the count is completely
	// written; entries are never rewritten and the vector never grows.
	std::vector<Event> notes () const
	{
		return std::vector<Event> (_notes.begin (),
					   _notes.begin () + _n_notes.load (std::memory_order_acquire));
	}
	std::vector<uint64_t> clicks () const
	{
		return std::vector<uint64_t> (_clicks.begin (),
					      _clicks.begin () + _n_clicks.load (std::memory_order_acquire));
	}

	jack_client_t* client = nullptr;
	jack_port_t* midi = nullptr;
	jack_port_t* audio = nullptr;

private:
	// Runs in JACK's process thread, so it neither locks nor allocates. Once 64 entries of a kind
	// are kept, later ones are dropped.
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		Synth* self = static_cast<Synth*> (arg);
		void* mb = jack_port_get_buffer (self->midi, n);
		// Relaxed is enough here, as this thread alone writes the counter.
		size_t k = self->_n_notes.load (std::memory_order_relaxed);
		for (uint32_t i = 0; i < jack_midi_get_event_count (mb) && k < self->_notes.size (); ++i) {
			jack_midi_event_t ev;
			if (jack_midi_event_get (&ev, mb, i) == 0 && ev.size == 3) {
				Event& e = self->_notes[k++];
				// ev.time is an offset within the cycle: with 512 samples already counted, an
				// event at offset 10 is kept as 522.
				e.at = self->_frames + ev.time;
				for (int b = 0; b < 3; ++b) {
					e.bytes[b] = ev.buffer[b];
				}
			}
		}
		self->_n_notes.store (k, std::memory_order_release);
		float const* ab = static_cast<float const*> (jack_port_get_buffer (self->audio, n));
		k = self->_n_clicks.load (std::memory_order_relaxed);
		for (jack_nframes_t i = 0; i < n && k < self->_clicks.size (); ++i) {
			// Anything up to 0.1, negative samples included, leaves no entry. Each sample above it
			// makes its own, so a click smeared over two loud samples would count twice.
			if (ab[i] > 0.1f) {
				self->_clicks[k++] = self->_frames + i;
			}
		}
		self->_n_clicks.store (k, std::memory_order_release);
		// Advanced after both loops, so MIDI and audio of one cycle are counted from the same
		// base.
		self->_frames += n;
		return 0;
	}
	uint64_t _frames = 0;
	std::vector<Event> _notes = std::vector<Event> (64);
	std::vector<uint64_t> _clicks = std::vector<uint64_t> (64);
	std::atomic<size_t> _n_notes { 0 };
	std::atomic<size_t> _n_clicks { 0 };
};

class MidiOutJackTest : public SorrelTest::JackSessionTest
{
protected:
	MidiOutJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256" })
	{
	}
};

} // namespace

TEST_F (MidiOutJackTest, AnotherClientGetsTheNotesInTimeWithTheAudio)
{
	auto s = make_session ("midi-out");
	/* a click a second and a half in, and a note at the same moment (beat 3 at 120) */
	const samplepos_t click = 3 * rate / 2;
	{
		std::vector<float> wav (2 * rate, 0.f);
		wav[click] = 1.f;
		SF_INFO info {};
		info.samplerate = rate;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* f = sf_open (folder ("click.wav").c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (f);
		sf_writef_float (f, wav.data (), (sf_count_t) wav.size ());
		sf_close (f);
	}
	std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->media ().import_audio_file (folder ("click.wav"));
	boost::shared_ptr<AudioTrack> audio = s->routes ().new_audio_track (1, 2, nullptr, 1, "Click").front ();
	audio->playlist ()->add_region (
		AudioRegion::create (*s, Region::SourceList (srcs.begin (), srcs.end ()), "click"), 0);

	boost::shared_ptr<MidiTrack> keys = s->routes ().new_midi_track (1, "Ext").front ();
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "n.mid"));
	{
		// The one lock is handed to each step of the write, and is released at the end of the
		// block, before the region is made from the source.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		const uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (3, 0), 3, on));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (3, 960), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	keys->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "n", 0, 2 * rate), 0);

	// Destroyed when the test body ends, before TearDown stops the server, so the client closes
	// while its server still runs.
	Synth synth;
	ASSERT_TRUE (synth.client);
	ASSERT_EQ (engine->connect (keys->midi_output ().full_name (), "synth:midi"), 0);
	ASSERT_EQ (engine->connect ("Unit-Test:Master/audio_out 1", "synth:audio"), 0);

	s->transport ().request_transport_speed (1.0);
	// The second message is the note-off, a quarter of a second after the click is due, so by then
	// the click has been recorded too.
	ASSERT_TRUE (SorrelTest::eventually ([&] { return synth.notes ().size () >= 2; }));
	s->transport ().request_stop ();
	std::vector<Synth::Event> const notes = synth.notes ();
	std::vector<uint64_t> const clicks = synth.clicks ();
	ASSERT_EQ (clicks.size (), 1u);
	ASSERT_EQ (notes.size (), 2u);
	EXPECT_EQ (notes[0].bytes[0], 0x90);
	// The counts include the time before the transport rolled, so the two are compared with each
	// other and not with the timeline position.
	EXPECT_EQ (notes[0].at, clicks[0]) << "the note and the click of one moment arrive together";
	EXPECT_EQ (notes[1].bytes[0], 0x80);
	// Half a beat at 120 lasts a quarter of a second, 12000 samples at 48000.
	EXPECT_EQ (notes[1].at - notes[0].at, (uint64_t) rate / 4) << "an eighth note long";
}
