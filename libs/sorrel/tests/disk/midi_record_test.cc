/* MIDI tracks record what comes in at their input: the notes of a take
 * land at their times in a new region of the track's playlist (one undo
 * step), the GUI is told of them while they are written, and the take's
 * file reads back after a reload. The test runs the cycles itself. */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/import_status.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"
#include "tessera/smf.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// One three-byte channel message of a script. Its sample from the start of the roll is its block
// number times the block length, plus the offset, so { 10, 100, ... } comes 100 samples into the
// eleventh block.
struct Sent {
	int block;        // from the roll's start
	pframes_t offset; // in that block
	uint8_t bytes[3];
};

/* where a note of the region starts on the timeline */
samplepos_t
note_sample (Session& s, MidiRegion const& r, MidiModel::NotePtr const& n)
{
	// Position less start is where the beginning of the region's source would lie on the timeline,
	// even if the region shows only a later part of it. Note times are in beats from there, so
	// they are added as quarter notes and turned back into samples through the tempo map, not
	// added as samples.
	TempoMap const& map = s.tempo_map ();
	const double origin = map.quarter_note_at_sample (r.position () - r.start ());
	return (samplepos_t) std::llround (map.sample_at_quarter_note (origin + n->time ().to_double ()));
}

samplepos_t
note_end_sample (Session& s, MidiRegion const& r, MidiModel::NotePtr const& n)
{
	// The length is added in beats before the conversion, so a tempo change within the note would
	// count towards its end.
	TempoMap const& map = s.tempo_map ();
	const double origin = map.quarter_note_at_sample (r.position () - r.start ());
	return (samplepos_t) std::llround (
		map.sample_at_quarter_note (origin + n->time ().to_double () + n->length ().to_double ()));
}

size_t
midi_files (Session& s)
{
	size_t n = 0;
	Glib::Dir d (s.midi_path ());
	for (auto const& f : d) {
		// The size test comes first because size () - 4 would wrap round for a shorter name and
		// substr would throw. A file named just ".mid" is not counted.
		n += f.size () > 4 && f.substr (f.size () - 4) == ".mid";
	}
	return n;
}

} // namespace

// One take goes through its whole life here: played in block by block, announced to the GUI, made
// into a region, undone and redone, saved and loaded again. The times expected all come from
// roll_at and the latency, both read before the first block is run.
TEST_F (SessionTest, RecordedMidiBecomesTheNotesOfANewRegionAtTheirTimes)
{
	auto s = make_session ("midi-record");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	/* channel 2 is filtered out of what the track takes in */
	t->set_capture_channel_mode (FilterChannels, 0x0001);
	t->rec_enable_control ()->set_value (1.0);
	// From here on no cycle runs but those the test asks for, so a message put in block b is heard
	// in that block and no other.
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	// An output port of the test's own stands in for a keyboard: what is put in its buffer reaches
	// the track's input through the connection made below.
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);

	// Atomic, so the handler may count on whichever thread writes the take while the loop below
	// reads it.
	std::atomic<int> told { 0 };
	Kiln::ScopedConnection c;
	t->DataRecorded.connect_same_thread (c, [&] (boost::weak_ptr<MidiSource> w) {
		// Only news of the source now being written counts; a source that is already gone locks to
		// null and does not match.
		if (w.lock () == t->write_source ()) {
			++told;
		}
	});

	// Notes 60 and 64 are on channel 1 (status 0x90 and 0x80), note 62 on channel 2 (0x91 and
	// 0x81). Note 62 starts and ends among the others, so if it slipped through it would upset
	// both the count and the order checked later.
	const Sent sent[] = {
		{ 10, 100, { 0x90, 60, 100 } }, { 20, 0, { 0x91, 62, 90 } }, { 30, 5, { 0x80, 60, 0 } },
		{ 40, 255, { 0x90, 64, 80 } },  { 50, 17, { 0x80, 64, 0 } }, { 55, 3, { 0x81, 62, 0 } },
	};
	const samplepos_t from = rate + 13;
	const int blocks = 80;
	// Recording is enabled before the locate that also starts the roll, so the take covers the
	// roll from its first block.
	s->record ().maybe_enable_record ();
	s->transport ().request_locate (from, true);
	ASSERT_TRUE (s->transport ().transport_rolling ());
	// Input is placed earlier on the timeline by this much. Each expected time below is therefore
	// the sample at which the message was fed, less lat.
	const samplecnt_t lat = t->capture_latency ();
	const samplepos_t roll_at = s->transport ().transport_sample ();
	for (int b = 0; b < blocks; ++b) {
		void* buf = pe->get_buffer (feeder, block);
		// The test fills this buffer itself, so it has to empty it before each block; nothing else
		// here removes the events of the block before.
		pe->midi_clear (buf);
		for (Sent const& e : sent) {
			if (e.block == b) {
				pe->midi_event_put (buf, e.offset, e.bytes, 3);
			}
		}
		engine->process_callback (block);
	}
	pe->midi_clear (pe->get_buffer (feeder, block));

	/* told while the take goes on, with the events at their samples */
	for (int i = 0; i < 30000 && told.load () == 0; ++i) {
		// Writing goes on beside the test, so it polls: up to 30,000 waits of a millisecond, about
		// half a minute, before the check below fails.
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	EXPECT_GT (told.load (), 0) << "the written data is announced while recording";
	std::vector<std::pair<int64_t, uint8_t>> fed;
	// The feed may hand over the events in several portions, so they are gathered until all four
	// are there or the waits run out.
	for (int i = 0; i < 30000 && fed.size () < 4; ++i) {
		boost::shared_ptr<MidiTrack::GuiFeedBuffer> f = t->get_gui_feed_buffer ();
		// Each record is an 8-byte sample time followed by the message, so the step of 11 bytes
		// holds only because every message sent here has three bytes. Four events make 44 bytes.
		// The time is copied out with memcpy as it may lie unaligned: the second one starts at
		// byte 11.
		for (size_t off = 0; off + 8 + 3 <= f->size (); off += 8 + 3) {
			int64_t at;
			memcpy (&at, f->data () + off, 8);
			fed.push_back (std::make_pair (at, (*f)[off + 8]));
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	// Six messages were sent and the two on channel 2 were filtered out. This has to stop the
	// test, since fed[3] is read below.
	ASSERT_EQ (fed.size (), 4u) << "the channel-1 events, for the GUI";
	EXPECT_EQ (fed[0], std::make_pair ((int64_t) (roll_at + 10 * block + 100 - lat), (uint8_t) 0x90));
	EXPECT_EQ (fed[3], std::make_pair ((int64_t) (roll_at + 50 * block + 17 - lat), (uint8_t) 0x80));

	// Read before the stop, so that whatever the end of the take adds to the history shows in the
	// difference.
	const uint32_t undo_before = s->undo ().undo_depth ();
	s->transport ().request_stop ();
	s->record ().finish_capture ();
	EXPECT_EQ (s->undo ().undo_depth (), undo_before + 1) << "one undo step";
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	boost::shared_ptr<MidiRegion> r =
		boost::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);
	EXPECT_EQ (r->position (), roll_at - lat);
	// The region covers all 80 blocks that were rolled, though the last message came in block 55.
	EXPECT_EQ (r->length (), (samplecnt_t) blocks * block);
	EXPECT_EQ (r->name (), "Keys-1");
	ASSERT_EQ (1u, s->record ().last_capture ().size ());
	EXPECT_EQ (r, s->record ().last_capture ().front ().lock ());

	// The two channel-1 notes in order of time, each with the samples its start and end should
	// have on the timeline.
	struct Want {
		uint8_t note;
		samplepos_t on, off;
	} const want[] = {
		{ 60, roll_at + 10 * block + 100 - lat, roll_at + 30 * block + 5 - lat },
		{ 64, roll_at + 40 * block + 255 - lat, roll_at + 50 * block + 17 - lat },
	};
	// Used on the recorded session and again on the reloaded one, hence the session argument. A
	// failed ASSERT in here leaves only the lambda, not the test; the label tells which of the two
	// calls failed.
	auto check_notes = [&] (Session& x, MidiRegion const& region, const char* when) {
		boost::shared_ptr<MidiSource> src = region.midi_source ();
		ASSERT_TRUE (src) << when;
		// Held while the notes are walked, so the model cannot change under the loop.
		MidiModel::ReadLock lm = src->model ().read_lock ();
		MidiModel::Notes const& notes = src->model ().notes ();
		// Checked before the loop because i indexes want, which has two rows.
		ASSERT_EQ (notes.size (), 2u) << when << ": channel 2 was not taken in";
		size_t i = 0;
		for (MidiModel::NotePtr const& n : notes) {
			EXPECT_EQ (n->note (), want[i].note) << when;
			// Notes are kept in beats, so the way back to samples is not exact; a block either way
			// is allowed. The exact samples were checked on the GUI feed above.
			EXPECT_NEAR (note_sample (x, region, n), want[i].on, block) << when;
			EXPECT_NEAR (note_end_sample (x, region, n), want[i].off, block) << when;
			++i;
		}
	};
	check_notes (*s, *r, "recorded");

	s->undo ().undo (1);
	EXPECT_EQ (t->playlist ()->n_regions (), 0u) << "undone";
	s->undo ().redo (1);
	ASSERT_EQ (t->playlist ()->n_regions (), 1u) << "redone";

	// The feeder goes while the engine is still stopped; after start () the engine runs its own
	// cycles again.
	pe->unregister_port (feeder);
	engine->start ();
	ASSERT_EQ (s->state ().save_state (), 0);
	// Copied out now because the region is let go before the session is loaded again, and the
	// reloaded region must name this same file.
	const std::string path = r->midi_source ()->path ();
	EXPECT_TRUE (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) << path;
	EXPECT_EQ (Glib::path_get_dirname (path), s->midi_path ());
	// The test's own pointers to the region and the track go before the session, so that they do
	// not keep parts of it alive when it is opened a second time.
	r.reset ();
	t.reset ();
	s.reset ();

	auto again = load_session ("midi-record");
	boost::shared_ptr<MidiTrack> m =
		boost::dynamic_pointer_cast<MidiTrack> (again->routes ().route_by_name ("Keys"));
	ASSERT_TRUE (m);
	ASSERT_EQ (m->playlist ()->n_regions (), 1u);
	boost::shared_ptr<MidiRegion> back =
		boost::dynamic_pointer_cast<MidiRegion> (m->playlist ()->region_list ().front ());
	ASSERT_TRUE (back);
	EXPECT_EQ (back->midi_source ()->path (), path);
	check_notes (*again, *back, "reloaded");
}

/* Messages of any length are recorded whole (a system-exclusive dump of
 * over a thousand bytes among short ones), system common ones with them;
 * real-time ones (clock, active sensing) are not. The take's file holds
 * them as they came in. */
TEST_F (SessionTest, SystemExclusiveMessagesAreRecordedWhole)
{
	auto s = make_session ("midi-record-sysex");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	t->rec_enable_control ()->set_value (1.0);
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);

	std::vector<uint8_t> dump = { 0xf0, 0x43, 0x00, 0x09 };
	for (int i = 0; i < 1200; ++i) {
		// Kept below 128, since a byte with its top bit set would be a status byte and end the
		// message. With four bytes in front and the end byte the dump is 1205 bytes long.
		dump.push_back ((uint8_t) (i % 128));
	}
	dump.push_back (0xf7);
	// A message to feed and whether the take should hold it. The rows are in the order of play,
	// and the expected contents are built from them in that order.
	struct Put {
		int block;
		std::vector<uint8_t> bytes;
		bool kept;
	} const put[] = {
		{ 3, { 0x90, 60, 100 }, true },
		{ 4, dump, true },
		{ 4, { 0xfe }, false }, // active sensing
		{ 6, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }, true },
		{ 6, { 0xf8 }, false }, // clock
		{ 7, { 0xf1, 0x21 }, true },
		{ 8, { 0xf2, 0x10, 0x02 }, true },
		{ 9, { 0x80, 60, 0 }, true },
	};
	s->record ().maybe_enable_record ();
	s->transport ().request_locate (rate, true);
	for (int b = 0; b < 20; ++b) {
		void* buf = pe->get_buffer (feeder, block);
		pe->midi_clear (buf);
		// Starts again in each block, so messages sharing a block keep the table's order at rising
		// offsets: in block 4 the dump is at sample 7 and the active sensing at 14.
		pframes_t at = 0;
		for (Put const& p : put) {
			if (p.block == b) {
				// A message the port refused would look like one the recording lost, so each put
				// has to succeed.
				ASSERT_EQ (pe->midi_event_put (buf, at += 7, p.bytes.data (), p.bytes.size ()), 0);
			}
		}
		engine->process_callback (block);
	}
	pe->midi_clear (pe->get_buffer (feeder, block));
	s->transport ().request_stop ();
	s->record ().finish_capture ();
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	boost::shared_ptr<MidiRegion> r =
		boost::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);

	std::vector<std::vector<uint8_t>> want;
	// Six of the eight rows are kept. The comparisons below are of whole lists, so a message
	// missing, added, split or out of order fails them.
	for (Put const& p : put) {
		if (p.kept) {
			want.push_back (p.bytes);
		}
	}
	std::vector<std::vector<uint8_t>> in_file;
	// Read straight from disk, apart from the session's own model of the source, which is checked
	// separately after it.
	for (Tessera::SMF::MidiEvent const& e : Tessera::SMF::read (r->midi_source ()->path ())) {
		in_file.emplace_back (e.buffer (), e.buffer () + e.size ());
	}
	EXPECT_EQ (in_file, want) << "the take's file, in the order played";
	std::vector<std::vector<uint8_t>> in_model;
	for (MidiModel::Event const& e : r->midi_source ()->model ().events ()) {
		in_model.emplace_back (e.buffer (), e.buffer () + e.size ());
	}
	EXPECT_EQ (in_model, want) << "the source as the editor shows it";
	pe->unregister_port (feeder);
	engine->start ();
}

/* Without both the track armed and the session recording, a roll with
 * MIDI at the input keeps no take and leaves no file. */
TEST_F (SessionTest, NoMidiTakeWithoutArmingOrRecording)
{
	auto s = make_session ("midi-record-none");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);
	// Each row is a setting under which no take may be left. The label is more than a message: the
	// loop looks in it to decide whether anything is played.
	struct Row {
		const char* why;
		bool armed, record;
		size_t regions;
	} const rows[] = {
		{ "not armed", false, true, 0 },
		{ "armed, the session not recording", true, false, 0 },
		{ "armed and recording, nothing coming in", true, true, 0 },
	};
	// All rows run in one session, so the arming is set afresh each time and recording is switched
	// off at the end of the row; otherwise the second row would start with the session still
	// recording from the first.
	for (Row const& row : rows) {
		t->rec_enable_control ()->set_value (row.armed ? 1.0 : 0.0);
		if (row.record) {
			s->record ().maybe_enable_record ();
		}
		s->transport ().request_locate (rate, true);
		for (int b = 0; b < 40; ++b) {
			void* buf = pe->get_buffer (feeder, block);
			pe->midi_clear (buf);
			const uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
			// Only the third label contains "nothing", so only that row sends no notes. Rewording
			// a label can change what its row tests.
			if (std::string (row.why).find ("nothing") == std::string::npos) {
				// Note on in the even blocks and off in the odd ones: twenty whole notes in forty
				// blocks.
				pe->midi_event_put (buf, 3, b % 2 ? off : on, 3);
			}
			engine->process_callback (block);
		}
		pe->midi_clear (pe->get_buffer (feeder, block));
		s->transport ().request_stop ();
		s->record ().finish_capture ();
		s->record ().disable_record (false, true);
		EXPECT_EQ (t->playlist ()->n_regions (), row.regions) << row.why;
		// The folder is counted after every row, so an empty file left behind by any of them is
		// caught as well as a region.
		EXPECT_EQ (midi_files (*s), 0u) << row.why;
	}
	pe->unregister_port (feeder);
	engine->start ();
}

/* With punch in and out the take keeps exactly the punch range: the notes
 * inside it, timed from the range's start, and none of those outside. */
TEST_F (SessionTest, AMidiTakeKeepsThePunchRangeOnly)
{
	auto s = make_session ("midi-record-punch");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	t->rec_enable_control ()->set_value (1.0);
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);
	const samplecnt_t lat = t->capture_latency ();
	// Both ends are kept off the block grid, counted from the roll's start: the range begins 77
	// samples into one block and ends 5 into another, 40 blocks less 72 samples later. A take cut
	// only at block edges would fail the exact checks on its ends.
	const samplepos_t from = rate, ps = rate + 20 * block + 77, pend = rate + 60 * block + 5;
	// Handed over by plain pointer to the session's locations and not deleted here. It is added
	// there before it is named as the punch range.
	Location* punch = new Location (*s, ps, pend, "Punch", Location::IsAutoPunch);
	s->locations ()->add (punch);
	s->ranges ().set_auto_punch_location (punch);
	s->config.set_punch_in (true);
	s->config.set_punch_out (true);

	/* one note before the range, one inside, one after */
	const Sent sent[] = {
		{ 5, 0, { 0x90, 50, 100 } }, { 10, 0, { 0x80, 50, 0 } },   { 30, 9, { 0x90, 60, 100 } },
		{ 40, 0, { 0x80, 60, 0 } },  { 70, 0, { 0x90, 70, 100 } }, { 75, 0, { 0x80, 70, 0 } },
	};
	s->record ().maybe_enable_record ();
	s->transport ().request_locate (from, true);
	const samplepos_t roll_at = s->transport ().transport_sample ();
	// Ninety blocks run well past the range's end at block 60, so the note at blocks 70 to 75 is
	// really played and has to be left out.
	for (int b = 0; b < 90; ++b) {
		void* buf = pe->get_buffer (feeder, block);
		pe->midi_clear (buf);
		for (Sent const& e : sent) {
			if (e.block == b) {
				pe->midi_event_put (buf, e.offset, e.bytes, 3);
			}
		}
		engine->process_callback (block);
	}
	pe->midi_clear (pe->get_buffer (feeder, block));
	s->transport ().request_stop ();
	s->record ().finish_capture ();
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	boost::shared_ptr<MidiRegion> r =
		boost::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);
	// The range itself, with no latency taken off, unlike a take without punch, which begins at
	// roll_at - lat. The note inside is still moved earlier by the latency.
	EXPECT_EQ (r->position (), ps);
	EXPECT_EQ (r->position () + r->length (), pend);
	MidiModel::ReadLock lm = r->midi_source ()->model ().read_lock ();
	MidiModel::Notes const& notes = r->midi_source ()->model ().notes ();
	ASSERT_EQ (notes.size (), 1u) << "only the note inside the range";
	EXPECT_EQ ((*notes.begin ())->note (), 60);
	EXPECT_NEAR (note_sample (*s, *r, *notes.begin ()), roll_at + 30 * block + 9 - lat, block);
	s->config.set_punch_in (false);
	s->config.set_punch_out (false);
	pe->unregister_port (feeder);
	engine->start ();
}

/* Recording round a loop: one MIDI file for the take, a region for each
 * pass over its part of the file, holding the notes played in that pass. */
TEST_F (SessionTest, AMidiTakeRoundALoopGivesARegionPerPass)
{
	auto s = make_session ("midi-record-loop");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	t->rec_enable_control ()->set_value (1.0);
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);
	const samplecnt_t lat = t->capture_latency ();
	/* forty blocks round */
	const samplepos_t ls = rate, le = rate + 40 * block;
	// As with the punch range, the location is given to the session and then named as the loop.
	Location* loop = new Location (*s, ls, le, "Loop", Location::IsAutoLoop);
	s->locations ()->add (loop);
	s->ranges ().set_auto_loop_location (loop);

	/* a note of its own in each pass, the last pass cut short */
	const Sent sent[] = {
		{ 10, 0, { 0x90, 60, 100 } }, { 15, 0, { 0x80, 60, 0 } },   { 50, 7, { 0x90, 62, 100 } },
		{ 55, 0, { 0x80, 62, 0 } },   { 90, 9, { 0x90, 64, 100 } }, { 95, 0, { 0x80, 64, 0 } },
	};
	s->record ().maybe_enable_record ();
	// Starts the roll as well, so no locate is needed here.
	s->transport ().request_play_loop (true, true);
	// 110 blocks round a loop of 40 make two whole passes and a third of 30 blocks. The notes
	// start in blocks 10, 50 and 90, which is block 10 of each pass.
	for (int b = 0; b < 110; ++b) {
		void* buf = pe->get_buffer (feeder, block);
		pe->midi_clear (buf);
		for (Sent const& e : sent) {
			if (e.block == b) {
				pe->midi_event_put (buf, e.offset, e.bytes, 3);
			}
		}
		engine->process_callback (block);
	}
	pe->midi_clear (pe->get_buffer (feeder, block));
	const uint32_t undo_before = s->undo ().undo_depth ();
	s->transport ().request_play_loop (false, true);
	s->record ().finish_capture ();
	EXPECT_EQ (s->undo ().undo_depth (), undo_before + 1) << "one undo step";
	ASSERT_EQ (t->playlist ()->n_regions (), 3u);
	EXPECT_EQ (midi_files (*s), 1u) << "one file for the take";

	std::vector<boost::shared_ptr<MidiRegion>> passes;
	for (auto const& r : t->playlist ()->region_list ()) {
		passes.push_back (boost::dynamic_pointer_cast<MidiRegion> (r));
		ASSERT_TRUE (passes.back ());
	}
	// Ordered by where each begins in the shared file, which is the order of play. Position would
	// not do, as the second and third passes both lie at the loop's start.
	std::sort (passes.begin (), passes.end (),
		   [] (auto const& a, auto const& b) { return a->start () < b->start (); });
	for (size_t k = 0; k < 3; ++k) {
		SCOPED_TRACE (k);
		MidiRegion const& r = *passes[k];
		EXPECT_EQ (r.name (), "Keys-1." + std::to_string (k + 1));
		EXPECT_EQ (r.midi_source (), passes[0]->midi_source ());
		EXPECT_EQ (r.position (), k == 0 ? ls - lat : ls);
		// The latency moves every cut in the file: the first pass gains lat at its front and the
		// last one loses it at its end. Together the three still make the 110 blocks rolled: 40 +
		// 40 + 30, with + lat and - lat cancelling.
		EXPECT_EQ (r.length (), k == 0 ? 40 * block + lat : k == 1 ? 40 * block : 30 * block - lat);
		/* the notes of the file inside this pass */
		std::vector<int> inside;
		MidiModel::ReadLock lm = r.midi_source ()->model ().read_lock ();
		// All passes share one source, so this walks the notes of the whole take each time. Placed
		// by this region's position and start, the notes of other passes fall outside its bounds
		// and are skipped.
		for (MidiModel::NotePtr const& n : r.midi_source ()->model ().notes ()) {
			const samplepos_t at = note_sample (*s, r, n);
			if (at >= r.position () && at < r.position () + r.length ()) {
				inside.push_back (n->note ());
				/* within a tick of the file's beats */
				EXPECT_NEAR (at, ls + sent[2 * k].block % 40 * block + sent[2 * k].offset - lat, 13)
					<< "where it was played in its pass";
			}
		}
		// Exactly one note for each pass: 60, 62 and 64.
		EXPECT_EQ (inside, std::vector<int> { 60 + 2 * (int) k });
	}
	pe->unregister_port (feeder);
	engine->start ();
}

/* Every take gets a file of its own: beside a source drawn before it
 * whose file is not written yet, after a MIDI file's import and after an
 * undone take; after a save and a reload each region has its notes. */
TEST_F (SessionTest, EveryMidiTakeGetsAFileOfItsOwn)
{
	auto s = make_session ("midi-takes");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	t->rec_enable_control ()->set_value (1.0);
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);
	/* a take of one note from where the last one ended */
	samplepos_t at = rate;
	// The note starts in block 5 and ends in block 20 of a 40-block roll. Each take and each
	// placed region moves at on by rate, so the next one starts a second further along.
	auto take = [&] (uint8_t note) {
		s->record ().maybe_enable_record ();
		s->transport ().request_locate (at, true);
		for (int b = 0; b < 40; ++b) {
			void* buf = pe->get_buffer (feeder, block);
			pe->midi_clear (buf);
			const uint8_t on[] = { 0x90, note, 100 }, off[] = { 0x80, note, 0 };
			if (b == 5 || b == 20) {
				pe->midi_event_put (buf, 0, b == 5 ? on : off, 3);
			}
			engine->process_callback (block);
		}
		pe->midi_clear (pe->get_buffer (feeder, block));
		s->transport ().request_stop ();
		s->record ().finish_capture ();
		at += rate;
	};
	auto put_region = [&] (boost::shared_ptr<MidiSource> src, std::string const& name) {
		// The region shows half a second from the very start of its source.
		t->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), name, 0, rate / 2),
					    at);
		at += rate;
	};

	/* drawn: a note in a source whose file the save writes, under the
	 * name the track's first take would get */
	boost::shared_ptr<MidiSource> drawn =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "Keys-1.mid"));
	{
		// The append calls ask for the source's lock as an argument. The braces let it go before
		// the notes are rebuilt.
		Glib::Threads::Mutex::Lock lm (drawn->mutex ());
		const uint8_t on[] = { 0x90, 50, 100 }, off[] = { 0x80, 50, 0 };
		drawn->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		drawn->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 960), 3, off));
	}
	// Only events were appended; this makes the notes from them, and the notes are what the
	// reloaded session is checked for.
	drawn->model ().rebuild_notes ();
	// The case depends on this: with no file on disk yet, looking for existing files alone would
	// not show that the name is taken.
	ASSERT_FALSE (Glib::file_test (drawn->path (), Glib::FILE_TEST_EXISTS));
	put_region (drawn, "drawn");
	take (60);

	/* imported, under the name the track's next take would get */
	const std::string file = folder ("Keys-2.mid");
	{
		const uint8_t on[] = { 0x90, 52, 100 }, off[] = { 0x80, 52, 0 };
		std::vector<Tessera::SMF::MidiEvent> ev = {
			Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (0, 0), 3, on),
			Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (0, 960), 3, off),
		};
		Tessera::SMF::write (file, ev, Horolog::Beats (1, 0));
	}
	ImportStatus st;
	st.paths.push_back (file);
	// Fills st.sources, which is read straight after.
	s->media ().import_files (st);
	ASSERT_EQ (st.sources.size (), 1u);
	put_region (boost::dynamic_pointer_cast<MidiSource> (st.sources.front ()), "imported");
	take (62);

	/* a take undone, then another */
	take (64);
	// A take is one undo step, so this takes back note 64's region alone. The next take must still
	// not write into a file that belongs to another source.
	s->undo ().undo (1);
	take (65);

	// The set folds equal paths into one while the counter does not, so the two numbers agree only
	// if no two MIDI sources name the same file.
	std::set<std::string> paths;
	size_t n_sources = 0;
	for (auto const& src : s->media ().sources ()) {
		if (boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (src.second)) {
			paths.insert (m->path ());
			++n_sources;
		}
	}
	EXPECT_EQ (paths.size (), n_sources) << "two sources share a file";

	/* the whole-file regions the Sources list shows, by file */
	auto whole_midi = [] (Session& in) {
		// Paths are compared, not regions, because the reloaded session has objects of its own.
		std::set<std::string> r;
		for (auto const& w : in.media ().whole_file_regions ()) {
			if (boost::shared_ptr<MidiRegion> m = boost::dynamic_pointer_cast<MidiRegion> (w)) {
				r.insert (m->midi_source ()->path ());
			}
		}
		return r;
	};
	std::set<std::string> const listed = whole_midi (*s);
	// Only a lower bound; the full set is compared after the reload.
	EXPECT_GE (listed.size (), 3u) << "the takes' and the import's";

	pe->unregister_port (feeder);
	engine->start ();
	ASSERT_EQ (s->state ().save_state (), 0);
	t.reset ();
	s.reset ();
	auto again = load_session ("midi-takes");
	EXPECT_EQ (whole_midi (*again), listed) << "they come back with the session";
	boost::shared_ptr<Track> back = boost::dynamic_pointer_cast<Track> (again->routes ().route_by_name ("Keys"));
	ASSERT_TRUE (back);
	// A multiset, so that two regions reading the same file show up as a doubled note, which a
	// plain set would hide.
	std::multiset<int> notes;
	for (auto const& r : back->playlist ()->region_list ()) {
		boost::shared_ptr<MidiRegion> mr = boost::dynamic_pointer_cast<MidiRegion> (r);
		ASSERT_TRUE (mr && mr->midi_source ());
		MidiModel::ReadLock lm = mr->midi_source ()->model ().read_lock ();
		for (MidiModel::NotePtr const& n : mr->midi_source ()->model ().notes ()) {
			notes.insert (n->note ());
		}
	}
	// 50 was drawn, 52 imported, and 60, 62 and 65 were recorded; 64 belongs to the undone take.
	EXPECT_EQ (notes, (std::multiset<int> { 50, 52, 60, 62, 65 })) << "each region's notes, the undone take's gone";
}

/* A system-exclusive message that comes in pieces (its start without its
 * end, then data bytes, as a JACK port carries a long one) is joined and
 * kept whole among the notes around it; one that never ends is left out
 * alone, told once, and the take keeps everything else. */
TEST_F (SessionTest, ASystemExclusiveMessageInPiecesIsJoinedOrDroppedAlone)
{
	auto s = make_session ("midi-record-pieces");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	t->rec_enable_control ()->set_value (1.0);
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);
	typedef std::vector<uint8_t> Bytes;
	/* 50,000 bytes in 8 pieces of 7,000 or less, two pieces a block */
	Bytes dump = { 0xf0, 0x7d };
	// Each byte is its own index modulo 128, which keeps it a data byte and makes the place of a
	// piece matter: 7000 % 128 is 88, so two neighbouring pieces joined in the wrong order would
	// not match.
	while (dump.size () < 49999) {
		dump.push_back ((uint8_t) (dump.size () % 128));
	}
	dump.push_back (0xf7);
	struct Case {
		const char* what;
		bool ends;
	} const cases[] = { { "joined", true }, { "never ends", false } };
	// Both cases use the same track, which is why the playlist is cleared at the end of each: the
	// count of one region would fail in the second case otherwise.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::vector<std::pair<int, Bytes>> put;
		// The next free block of the schedule. Notes fill blocks 1 to 20, the pieces 21 to 24,
		// block 25 stays empty and the later notes fill 26 to 45.
		int b = 1;
		for (int n = 0; n < 20; ++n, ++b) {
			put.push_back ({ b, { 0x90, (uint8_t) (40 + n), 100 } });
			put.push_back ({ b, { 0x80, (uint8_t) (40 + n), 0 } });
		}
		// Rounded up: 56,999 / 7000 gives 8. Seven full pieces hold 49,000 bytes and the last has
		// the remaining 1000, which is why its end is clamped to the dump's size.
		const size_t pieces = (dump.size () + 6999) / 7000;
		for (size_t k = 0; k < pieces; ++k) {
			Bytes piece (dump.begin () + k * 7000, dump.begin () + std::min (dump.size (), (k + 1) * 7000));
			if (!c.ends && k + 1 == pieces) {
				// The next status byte that is not a real-time one is then the note-on in block
				// 26, with the message still open.
				piece.pop_back (); // no end byte
			}
			// The cast applies to k before the division, so pieces 0 and 1 share a block, 2 and 3
			// the next, and so on. The clock put after each piece is a real-time message, which
			// MIDI allows inside a system-exclusive one without ending it.
			put.push_back ({ b + (int) k / 2, piece });
			put.push_back ({ b + (int) k / 2, { 0xf8 } }); // a clock between the pieces
		}
		b += (int) pieces / 2 + 1;
		for (int n = 0; n < 20; ++n, ++b) {
			put.push_back ({ b, { 0x90, (uint8_t) (80 + n), 100 } });
			put.push_back ({ b, { 0x80, (uint8_t) (80 + n), 0 } });
		}
		// New for each case, so the count of warnings belongs to this take alone.
		Messages told;
		s->record ().maybe_enable_record ();
		s->transport ().request_locate (rate, true);
		// Two blocks more than the schedule, so the roll outlasts the last note.
		for (int blk = 0; blk < b + 2; ++blk) {
			void* buf = pe->get_buffer (feeder, block);
			pe->midi_clear (buf);
			pframes_t at = 0;
			for (auto const& p : put) {
				if (p.first == blk) {
					// Offsets rise by one sample from the block's start, which keeps the order of
					// the list: note on before its off, a piece before its clock.
					ASSERT_EQ (pe->midi_event_put (buf, at++, p.second.data (), p.second.size ()),
						   0);
				}
			}
			engine->process_callback (block);
		}
		pe->midi_clear (pe->get_buffer (feeder, block));
		s->transport ().request_stop ();
		s->record ().finish_capture ();
		ASSERT_EQ (t->playlist ()->n_regions (), 1u) << "the take is kept";
		boost::shared_ptr<MidiRegion> r =
			boost::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
		ASSERT_TRUE (r);
		size_t notes = 0, sysex = 0;
		for (Tessera::SMF::MidiEvent const& e : Tessera::SMF::read (r->midi_source ()->path ())) {
			// Of the messages sent only the notes have three bytes. Anything else must equal the
			// whole dump, so a clock or a loose piece in the file fails here too.
			if (e.size () == 3) {
				++notes;
			} else {
				EXPECT_EQ (Bytes (e.buffer (), e.buffer () + e.size ()), dump)
					<< "whole, as it was sent";
				++sysex;
			}
		}
		// Events, not notes: 20 notes before and 20 after, each with an on and an off.
		EXPECT_EQ (notes, 80u) << "every note around it";
		EXPECT_EQ (sysex, c.ends ? 1u : 0u);
		EXPECT_EQ (told.count ("never ended"), c.ends ? 0 : 1);
		t->playlist ()->clear ();
	}
	pe->unregister_port (feeder);
	engine->start ();
}
