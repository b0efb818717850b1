/* A MIDI track's MIDI output plays an external instrument: what its
 * regions play, what comes in, the editor's auditions and patch changes go
 * out at the sample they fall on, as long as nothing in the chain stops
 * them; a mute ends what it left sounding, and the output's connections
 * are kept with the session. The engine's cycles are run by the tests. */
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <glibmm/miscutils.h>

#include "sorrel/audioengine.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/port_engine.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/source_factory.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

typedef std::vector<uint8_t> Bytes;

struct Heard {
	samplepos_t at; // the transport's sample, or the test's own count while stopped
	Bytes bytes;
};

// Each test gets a running session with one MIDI track, "Ext", whose MIDI output is connected to a
// port the test reads. The engine's own thread is stopped in SetUp, so time moves only when cycles
// () runs a block, and TearDown starts it again for the next test.
class MidiOutputTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("midi-out");
		t = s->routes ().new_midi_track (1, "Ext").front ();
		probe.reset (new Port ("ext_synth", DataType::MIDI, false));
		ASSERT_TRUE (probe->port_handle ());
		// The probe is an input, so the track's output is the source; it is named in full because
		// the connection is made by port name.
		ASSERT_EQ (probe->connect (t->midi_output ().full_name ()), 0);
		ASSERT_EQ (engine->stop (), 0);
		/* what goes out is as late as the master's audio, whose
		 * latency the first cycles find */
		for (int i = 0; i < 2; ++i) {
			engine->process_callback (block);
		}
		// The order matters: the compensation uses the latencies the two cycles found, and the
		// delay read next is what the tests add to a note's place on the timeline.
		s->latency ().update_latency_compensation ();
		delay = s->latency ().worst_output_latency ();
	}
	void TearDown () override
	{
		// The port and the track are let go before the session they belong with, and the engine
		// runs again before the base class takes its own fixture down.
		probe.reset ();
		t.reset ();
		s.reset ();
		engine->start ();
		SessionTest::TearDown ();
	}

	/* a note of the track's region from beat 1 to beat 2 of its source,
	 * the region over the first three seconds */
	void add_region (uint8_t note)
	{
		boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (
			*s, Glib::build_filename (s->midi_path (), "n" + std::to_string (note) + ".mid"));
		{
			// One lock covers the whole write, from started to completed, and is handed to each
			// call as proof that it is held. The block ends before the region is made, which frees
			// the source again.
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			const uint8_t on[] = { 0x90, note, 100 }, off[] = { 0x80, note, 0 };
			// At 120 to the minute a beat is half a second, so with a rate of 48000 the note
			// starts at sample 24000 and ends at 48000.
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, on));
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, off));
			src->mark_streaming_write_completed (lm);
		}
		// The region lies at 0 and starts at 0 in its source, so the source's beats are the
		// timeline's beats.
		t->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "n", 0, 3 * rate), 0);
	}

	/* n cycles; what reached the probe */
	std::vector<Heard> cycles (int n)
	{
		PortEngine& pe = *engine->port_engine ();
		std::vector<Heard> got;
		for (int i = 0; i < n; ++i) {
			// Both are read before the cycle runs, since the cycle moves the transport and the
			// events' times count from the block's start.
			const bool rolling = s->transport ().transport_rolling ();
			const samplepos_t pos = s->transport ().transport_sample ();
			engine->process_callback (block);
			frames += block;
			void* buf = pe.get_buffer (probe->port_handle (), block);
			for (uint32_t k = 0; k < pe.get_midi_event_count (buf); ++k) {
				pframes_t at;
				size_t size;
				uint8_t const* d;
				EXPECT_EQ (pe.midi_event_get (at, size, &d, buf, k), 0);
				// Rolling, an event is at the transport's position plus its offset in the block.
				// Stopped, the position stands still, so the count of samples run serves instead:
				// an offset of 17 in the third cycle gives 2 * block + 17. The bytes are copied
				// out, as the port's buffer is used again by the next cycle.
				got.push_back (Heard { (rolling ? pos : frames - block) + at, Bytes (d, d + size) });
			}
		}
		return got;
	}

	// Drops the times, for checks where only the messages and their order matter.
	std::vector<Bytes> bytes_of (std::vector<Heard> const& h)
	{
		std::vector<Bytes> b;
		for (Heard const& x : h) {
			b.push_back (x.bytes);
		}
		return b;
	}

	/* rolls from the start over the note; the note's events */
	std::vector<Heard> roll_over_note ()
	{
		s->transport ().request_locate (0);
		// Lets the locate take place before the start; what these cycles send is not returned.
		cycles (2);
		s->transport ().request_transport_speed (1.0);
		// The division rounds down and the two extra cycles make up for it: with 48000 and a block
		// of 1024, 46 + 2 cycles run 49152 samples, past the note's end at 48000.
		std::vector<Heard> got = cycles (rate / block + 2);
		s->transport ().request_stop ();
		// Run after the stop request, so that anything the stop itself sends is also counted and a
		// stray message fails the tests.
		std::vector<Heard> after = cycles (4);
		got.insert (got.end (), after.begin (), after.end ());
		return got;
	}

	std::unique_ptr<Session> s;
	boost::shared_ptr<MidiTrack> t;
	std::unique_ptr<Port> probe;
	samplecnt_t delay = 0;
	// Samples run by cycles () so far, rolling or not; the two cycles of SetUp are not in it.
	samplepos_t frames = 0;
};

} // namespace

TEST_F (MidiOutputTest, RegionsAuditionsPatchesAndTheInputGoOutAtTheirSample)
{
	add_region (60);
	std::vector<Heard> got = roll_over_note ();
	ASSERT_EQ (got.size (), 2u) << "the note, nothing else";
	EXPECT_EQ (got[0].bytes, (Bytes { 0x90, 60, 100 }));
	EXPECT_EQ (got[0].at, rate / 2 + delay) << "beat 1 at 120 to the minute";
	EXPECT_EQ (got[1].bytes, (Bytes { 0x80, 60, 0 }));
	EXPECT_EQ (got[1].at, rate + delay);

	/* stopped: an audition and a program change go out in the next cycle */
	const uint8_t audition[3] = { 0x91, 64, 90 };
	ASSERT_TRUE (t->write_immediate_event (3, audition));
	t->automation_control (Tessera::Parameter (MidiPgmChangeAutomation, 0, 0), true)
		->set_value (5, Kiln::Controllable::NoGroup);
	// Enough cycles for an event anywhere in the first block to come out: with a block of 1024 and
	// a delay of 1500, one at offset 1023 leaves at 2523, in the third cycle, and 1 + 2 is 3.
	const int after_delay = (int) (delay / block) + 2;
	EXPECT_EQ (bytes_of (cycles (after_delay)), (std::vector<Bytes> { { 0x91, 64, 90 }, { 0xc0, 5 } }));

	/* what comes in goes out while the track takes its input */
	PortEngine& pe = *engine->port_engine ();
	PortEngine::PortHandle keys = pe.register_port ("keys", DataType::MIDI, IsOutput);
	ASSERT_TRUE (keys);
	ASSERT_EQ (pe.connect (pe.get_port_name (keys), t->midi_input ()->full_name ()), 0);
	// Puts one note-on in the input's next block and returns what comes out, timed from that
	// block's start. It relies on the transport being stopped, as only then are the times counted
	// in frames.
	auto play_key = [&] () {
		void* buf = pe.get_buffer (keys, block);
		pe.midi_clear (buf);
		const uint8_t on[] = { 0x92, 67, 70 };
		pe.midi_event_put (buf, 17, on, 3);
		const samplepos_t from = frames;
		std::vector<Heard> h = cycles (1);
		// Without this the same note would be read again in each of the later cycles.
		pe.midi_clear (buf);
		std::vector<Heard> later = cycles (after_delay);
		h.insert (h.end (), later.begin (), later.end ());
		for (Heard& x : h) {
			x.at -= from;
		}
		return h;
	};
	std::vector<Heard> const played = play_key ();
	ASSERT_EQ (played.size (), 1u);
	EXPECT_EQ (played[0].bytes, (Bytes { 0x92, 67, 70 }));
	EXPECT_EQ (played[0].at, 17 + delay) << "at its time in the cycle";
	t->set_input_active (false);
	EXPECT_TRUE (play_key ().empty ()) << "an inactive input";
	pe.unregister_port (keys);
}

TEST_F (MidiOutputTest, TheChainAndTheMuteDecideWhatGoesOut)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin ("urn:martenzeta:test:probe-synth");
	ASSERT_TRUE (synth) << "the test instrument is not installed";
	add_region (62);
	boost::shared_ptr<PluginInsert> pi (
		new PluginInsert (*s, "synth", PluginInsert::factory_for (*synth, rate), t->n_buffers ()));
	ASSERT_EQ (t->add_processor (pi, 0), 0);
	EXPECT_EQ (roll_over_note ().size (), 2u) << "an instrument that passes its MIDI on";

	/* the instrument keeps the MIDI to itself */
	ChanMapping thru = pi->thru_map ();
	thru.unset (DataType::MIDI, 0);
	pi->set_thru_map (thru);
	EXPECT_TRUE (roll_over_note ().empty ()) << "nothing past an instrument that keeps it";
	// Taken out so that the mute below is tested on the bare track, with its MIDI flowing again.
	ASSERT_EQ (t->remove_processor (pi), 0);

	/* a mute while the note sounds ends it at once; nothing more until unmuted */
	s->transport ().request_locate (0);
	cycles (2);
	s->transport ().request_transport_speed (1.0);
	// Stops between the note's two ends: three quarters of a second is about sample 36000 at
	// 48000, after the on at 24000 and before the off at 48000.
	std::vector<Heard> got = cycles (rate * 3 / 4 / block);
	ASSERT_EQ (bytes_of (got), (std::vector<Bytes> { { 0x90, 62, 100 } }));
	t->mute_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	// A further second, which takes the transport past the region's own note-off; a second off
	// would show up here.
	got = cycles (rate / block);
	ASSERT_EQ (bytes_of (got), (std::vector<Bytes> { { 0x80, 62, 0 } })) << "ended once, the region's off not sent";
	// Stopped before the unmute, so that the unmuting does not fall into a roll.
	s->transport ().request_stop ();
	cycles (2);
	t->mute_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_EQ (roll_over_note ().size (), 2u) << "plays again once unmuted";
}

TEST_F (MidiOutputTest, TheOutputsConnectionsAreKeptWithTheSession)
{
	ASSERT_EQ (s->state ().save_state (), 0);
	// The probe belongs to the test and stays registered while the session is closed, so the
	// loaded session finds a port of this name to connect to again.
	const std::string probe_name = probe->full_name ();
	// The track goes before its session; both are then replaced by the loaded ones, which TearDown
	// lets go in turn.
	t.reset ();
	s.reset ();
	s = load_session ("midi-out");
	t = boost::dynamic_pointer_cast<MidiTrack> (s->routes ().route_by_name ("Ext"));
	ASSERT_TRUE (t);
	EXPECT_TRUE (t->midi_output ().connected_to (probe_name));
}

namespace {

/* An instrument that keeps the notes it is handed. */
class NoteKeeper : public Plugin
{
public:
	// Stands as a plug-in with two audio outputs and no library behind it. The room in seen is
	// made here because run () does not let it grow.
	NoteKeeper ()
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (2, out);
		_controls.assign (2, 0.f);
		seen.reserve (64);
	}
	std::string name () const override { return "keeper"; }
	std::string label () const override { return "keeper"; }
	std::string maker () const override { return ""; }
	uint32_t unique_id () const override { return 7; }
	bool has_midi_input () const override { return true; }
	// Borrowed, not owned: run () reads whichever buffer was connected last.
	void connect_midi (MidiBuffer const* b) noexcept override { _in = b; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, Sample*) noexcept override {}
	void run (pframes_t) noexcept override
	{
		if (_in) {
			_in->for_each ([this] (pframes_t, uint32_t size, uint8_t const* d) {
				// Messages past the reserved room are dropped, so the vector is never reallocated
				// during a cycle. Clearing it between rolls keeps the room.
				if (seen.size () < seen.capacity ()) {
					seen.push_back (Bytes (d, d + size));
				}
			});
		}
	}
	std::vector<Bytes> seen;

private:
	MidiBuffer const* _in = nullptr;
};

} // namespace

/* A MIDI effect's own MIDI is what the instrument after it plays and what
 * the track sends on; its pins decide, and are kept with the session. */
TEST_F (MidiOutputTest, AMidiEffectChangesWhatTheInstrumentAndTheOutputGet)
{
	std::shared_ptr<PluginInfo> shift_info = lv2_plugin ("urn:martenzeta:test:midi-shift");
	ASSERT_TRUE (shift_info) << "the test MIDI effect is not installed";
	add_region (60);
	boost::shared_ptr<PluginInsert> shift (
		new PluginInsert (*s, "shift", PluginInsert::factory_for (*shift_info, rate), t->n_buffers ()));
	ASSERT_TRUE (shift->plugin ()->has_midi_output ());
	ASSERT_EQ (t->add_processor (shift, 0), 0);
	// The raw pointer is for reading seen; kp owns the plug-in, and the insert's factory returns
	// that same instance, so the test sees what the insert runs.
	NoteKeeper* keeper = new NoteKeeper;
	boost::shared_ptr<Plugin> kp (keeper);
	boost::shared_ptr<PluginInsert> synth (new PluginInsert (
		*s, "keeper", [kp] () { return kp; }, 2));
	// At position 1, after the effect, so it is handed the effect's result.
	ASSERT_EQ (t->add_processor (synth, 1), 0);
	EXPECT_EQ (t->the_instrument (), synth) << "a MIDI effect makes no sound";

	// The cases build on each other: each changes the pins the one before left, so their order
	// counts. The effect raises notes by twelve, hence 60 comes out as 72 when its output is used
	// and as 60 when it is passed by.
	struct Case {
		char const* how;
		std::function<void ()> pins;
		uint8_t note;
	} const cases[] = {
		{ "as the effect comes", [] () {}, 72 },
		{ "the effect's output taken off and the route's MIDI passed instead",
		  [&] () {
			  // Both maps have to change: with the output off alone nothing would go on, and with
			  // both on the effect's and the route's MIDI would compete for one pin.
			  ChanMapping out = shift->output_map (0), thru = shift->thru_map ();
			  out.unset (DataType::MIDI, 0);
			  thru.set (DataType::MIDI, 0, 0);
			  shift->set_output_map (0, out);
			  shift->set_thru_map (thru);
		  },
		  60 },
		{ "and back on",
		  [&] () {
			  ChanMapping out = shift->output_map (0), thru = shift->thru_map ();
			  out.set (DataType::MIDI, 0, 0);
			  thru.unset (DataType::MIDI, 0);
			  shift->set_output_map (0, out);
			  shift->set_thru_map (thru);
		  },
		  72 },
	};
	for (Case const& c : cases) {
		c.pins ();
		// Cleared before the roll, which fills it again; it is compared only after the roll is
		// done.
		keeper->seen.clear ();
		EXPECT_EQ (bytes_of (roll_over_note ()),
			   (std::vector<Bytes> { { 0x90, c.note, 100 }, { 0x80, c.note, 0 } }))
			<< c.how << ": the track's output";
		EXPECT_EQ (keeper->seen, (std::vector<Bytes> { { 0x90, c.note, 100 }, { 0x80, c.note, 0 } }))
			<< c.how << ": the instrument";
	}

	/* the custom pins come back with the insert's state */
	std::unique_ptr<XMLNode> const state (&shift->get_state ());
	// The pins are made to differ from the saved ones first, or the checks after set_state ()
	// would pass even if it restored nothing.
	shift->reset_map ();
	ChanMapping out = shift->output_map (0);
	out.unset (DataType::MIDI, 0);
	shift->set_output_map (0, out);
	ASSERT_EQ (shift->set_state (*state, Kiln::Stateful::current_state_version), 0);
	bool v;
	// The flag tells whether the pin is mapped at all, so the index alone is not enough to go by.
	EXPECT_EQ (shift->output_map (0).get (DataType::MIDI, 0, &v), 0u);
	EXPECT_TRUE (v) << "the effect's MIDI output is kept";
	shift->thru_map ().get (DataType::MIDI, 0, &v);
	EXPECT_FALSE (v);
}

/* A pin connected to a side-chain MIDI port hears that port alone. */
TEST_F (MidiOutputTest, APinConnectedToASideChainMidiPortHearsThatPort)
{
	std::shared_ptr<PluginInfo> shift_info = lv2_plugin ("urn:martenzeta:test:midi-shift");
	ASSERT_TRUE (shift_info);
	add_region (60);
	// Its output is not connected to the probe: its note can be heard only by way of the side
	// chain.
	boost::shared_ptr<MidiTrack> other = s->routes ().new_midi_track (1, "Other").front ();
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "other.mid"));
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		const uint8_t on[] = { 0x90, 40, 90 }, off[] = { 0x80, 40, 0 };
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, on));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	other->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "o", 0, 3 * rate), 0);
	boost::shared_ptr<PluginInsert> shift (
		new PluginInsert (*s, "shift", PluginInsert::factory_for (*shift_info, rate), t->n_buffers ()));
	ASSERT_EQ (t->add_processor (shift, 0), 0);
	// The three steps go in this order, as each needs the one before: the side chain, a MIDI port
	// on it, then the source of that port.
	ASSERT_TRUE (shift->add_sidechain ());
	ASSERT_TRUE (shift->add_sidechain_port (DataType::MIDI));
	ASSERT_TRUE (shift->set_sidechain_port_source (DataType::MIDI, 0, other, 0, t.get ()));
	cycles (2);
	// Both notes pass through the effect, 60 to 72 and 40 to 52. They fall on the same samples,
	// and the route's own comes first.
	EXPECT_EQ (bytes_of (roll_over_note ()),
		   (std::vector<Bytes> { { 0x90, 72, 100 }, { 0x90, 52, 90 }, { 0x80, 72, 0 }, { 0x80, 52, 0 } }))
		<< "the route's MIDI input takes the side chain's with it";

	ChanMapping in = shift->input_map (0);
	// Input 0 is the route's own MIDI, so the side chain's begin at 1. With the pin moved there,
	// the track's note 60 no longer reaches the effect.
	in.set (DataType::MIDI, 0, 1); // the first side-chain MIDI input
	shift->set_input_map (0, in);
	EXPECT_EQ (bytes_of (roll_over_note ()), (std::vector<Bytes> { { 0x90, 52, 90 }, { 0x80, 52, 0 } }));
	std::unique_ptr<XMLNode> const state (&shift->get_state ());
	// Back to the default map, so that the 1 read below can only come from the saved state.
	shift->reset_map ();
	ASSERT_EQ (shift->set_state (*state, Kiln::Stateful::current_state_version), 0);
	bool v;
	EXPECT_EQ (shift->input_map (0).get (DataType::MIDI, 0, &v), 1u);
	EXPECT_TRUE (v) << "kept with the insert";
}
