/* MIDI tracks, regions and sources in a session: a streaming write makes
 * the file, a region over it follows the tempo map in musical time, and
 * all of it (tempo map included) is saved and loaded back unchanged; the
 * panic reaches a MIDI track's output in the next cycle. */

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <tessera/smf.h>

#include <array>

#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/port.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

class MidiSessionTest : public SorrelTest::SessionTest
{
};

TEST_F (MidiSessionTest, MidiMaterialIsSavedAndLoadedBack)
{
	Kiln::ID region_id (uint64_t (0));
	{
		std::unique_ptr<Session> s = make_session ("Midi");
		s->tempo_map ().add_meter (1, 6, 8); // 6/8: a beat is an eighth
		std::list<boost::shared_ptr<MidiTrack>> tl = s->routes ().new_midi_track (1, "Keys");
		ASSERT_EQ (tl.size (), 1u);

		std::string path = Glib::build_filename (s->midi_path (), "keys.mid");
		boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (*s, path);
		ASSERT_TRUE (src);
		EXPECT_TRUE (src->empty ());
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 960), 3, off));
			src->mark_streaming_write_completed (lm);
		}
		EXPECT_EQ (Tessera::SMF::read (path).size (), 2u);
		EXPECT_FALSE (src->empty ());

		/* one quarter at 120 per minute is 24000 samples */
		boost::shared_ptr<MidiRegion> r =
			MidiRegion::create (*s, Region::SourceList (1, src), "phrase", 0, 48000);
		tl.front ()->playlist ()->add_region (r, 0);
		r->set_position (24000);
		EXPECT_DOUBLE_EQ (r->quarter_note (), 1.0);
		EXPECT_DOUBLE_EQ (r->beat (), 2.0);
		EXPECT_DOUBLE_EQ (r->length_beats (), 4.0);
		region_id = r->id ();
		ASSERT_EQ (RegionFactory::region_map (*s).count (region_id), 1u);
		ASSERT_EQ (s->state ().save_state (""), 0);
	}

	std::unique_ptr<Session> back = load_session ("Midi");
	EXPECT_DOUBLE_EQ (back->tempo_map ().meter_at_beat (0).note_divisor (), 8.0);
	boost::shared_ptr<MidiTrack> t =
		boost::dynamic_pointer_cast<MidiTrack> (back->routes ().route_by_name ("Keys"));
	ASSERT_TRUE (t);
	std::map<Kiln::ID, boost::shared_ptr<Region>> rm = RegionFactory::region_map (*back);
	ASSERT_EQ (rm.count (region_id), 1u);
	boost::shared_ptr<MidiRegion> r = boost::dynamic_pointer_cast<MidiRegion> (rm[region_id]);
	ASSERT_TRUE (r);
	EXPECT_EQ (r->position (), 24000);
	EXPECT_DOUBLE_EQ (r->beat (), 2.0);
	EXPECT_DOUBLE_EQ (r->length_beats (), 4.0);
	ASSERT_TRUE (r->midi_source ());
	ASSERT_EQ (r->midi_source ()->model ().events ().size (), 2u);
	EXPECT_EQ (r->midi_source ()->model ().events ()[1].time (), Horolog::Beats (1, 960));
}

TEST_F (MidiSessionTest, PanicReachesEveryMidiTrackOutputOnceInTheNextCycle)
{
	std::unique_ptr<Session> s = make_session ("Panic");
	std::list<boost::shared_ptr<MidiTrack>> tl = s->routes ().new_midi_track (2, "Keys");
	ASSERT_EQ (tl.size (), 2u);
	tl.back ()->set_name ("Bass");
	EXPECT_EQ (tl.back ()->midi_output ().name (), "Bass/midi_out 1") << "the port follows the track's name";

	/* one probe per track, so each track's own events are seen */
	std::vector<std::unique_ptr<Port>> probes;
	for (auto const& t : tl) {
		probes.emplace_back (new Port (t->name () + "_probe", DataType::MIDI, false));
		ASSERT_TRUE (probes.back ()->port_handle ());
		ASSERT_EQ (probes.back ()->connect (t->midi_output ().full_name ()), 0);
	}
	/* the test runs the cycles itself, so it can look between them */
	ASSERT_EQ (engine->stop (), 0);
	PortEngine& pe = *engine->port_engine ();
	typedef std::vector<std::array<uint8_t, 3>> Events;
	auto cycle = [&] () {
		engine->process_callback (256);
		std::vector<Events> got;
		for (auto const& p : probes) {
			void* buf = pe.get_buffer (p->port_handle (), 256);
			Events ev;
			for (uint32_t i = 0; i < pe.get_midi_event_count (buf); ++i) {
				pframes_t t;
				size_t n;
				uint8_t const* d;
				EXPECT_EQ (pe.midi_event_get (t, n, &d, buf, i), 0);
				EXPECT_EQ (n, 3u);
				ev.push_back ({ d[0], d[1], d[2] });
			}
			got.push_back (ev);
		}
		return got;
	};

	for (Events const& e : cycle ()) {
		EXPECT_TRUE (e.empty ()) << "nothing before the panic";
	}
	s->routes ().midi_panic ();
	Events want;
	for (uint8_t chn = 0; chn < 16; ++chn) {
		for (uint8_t cc : { 123, 120, 121 }) { // notes off, sound off, controllers reset
			want.push_back ({ (uint8_t) (0xb0 | chn), cc, 0 });
		}
	}
	for (Events const& e : cycle ()) {
		EXPECT_EQ (e, want);
	}
	for (Events const& e : cycle ()) {
		EXPECT_TRUE (e.empty ()) << "sent once, not every cycle";
	}
	probes.clear ();
	engine->start ();
}

/* The notes a source's events make: each note-on takes the next note-off
 * of its channel and number, a note left open lasts to the last event,
 * and the ids (the order of the note-ons) come back the same when the
 * file is read again; every rebuild is announced. */
TEST_F (MidiSessionTest, ASourceModelPairsItsEventsIntoNotesWithIdsThatLastAcrossAReload)
{
	std::unique_ptr<Session> s = make_session ("Notes");
	ASSERT_EQ (1u, s->routes ().new_midi_track (1, "Keys").size ()); // which makes the MIDI folder
	std::string path = Glib::build_filename (s->midi_path (), "notes.mid");
	boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (*s, path);
	ASSERT_TRUE (src);
	int announced = 0;
	Kiln::ScopedConnection c;
	src->model ().ContentsChanged.connect_same_thread (c, [&] () { ++announced; });

	struct Ev {
		int beats, ticks;
		uint8_t status, note, velocity;
	};
	const Ev events[] = {
		{ 0, 0, 0x90, 60, 100 },  // 60 from 0
		{ 0, 960, 0x91, 60, 90 }, // 60 on channel 2 from 0.5
		{ 1, 0, 0x90, 60, 80 },   // a second 60 on channel 1 from 1, while the first sounds
		{ 1, 960, 0x80, 60, 0 },  // ends the first 60 (the oldest)
		{ 2, 0, 0x90, 60, 0 },    // a note-on of velocity 0 ends the second
		{ 2, 0, 0x81, 60, 0 },    // ends channel 2's
		{ 2, 480, 0x80, 61, 0 },  // an off without its on: nothing
		{ 3, 0, 0x90, 67, 70 },   // never ended: lasts to the last event
		{ 4, 0, 0xb0, 7, 100 },   // a controller: not a note
	};
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		for (Ev const& e : events) {
			uint8_t b[] = { e.status, e.note, e.velocity };
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (e.beats, e.ticks), 3, b));
		}
		src->mark_streaming_write_completed (lm);
	}
	EXPECT_EQ (2, announced) << "emptied at the start, made at the end";

	struct Want {
		double start, length;
		uint8_t channel, note, velocity;
		int32_t id;
	};
	const std::vector<Want> want = {
		{ 0.0, 1.5, 0, 60, 100, 0 },
		{ 0.5, 1.5, 1, 60, 90, 1 },
		{ 1.0, 1.0, 0, 60, 80, 2 },
		{ 3.0, 1.0, 0, 67, 70, 3 },
	};
	auto notes_of = [] (MidiModel const& m) {
		std::vector<Want> got;
		MidiModel::ReadLock lm (m.read_lock ());
		for (MidiModel::NotePtr const& n : m.notes ()) {
			got.push_back ({ n->time ().to_double (), n->length ().to_double (), n->channel (), n->note (),
					 n->velocity (), n->id () });
		}
		return got;
	};
	auto same = [] (std::vector<Want> const& a, std::vector<Want> const& b) {
		if (a.size () != b.size ()) {
			return false;
		}
		for (size_t i = 0; i < a.size (); ++i) {
			if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].channel != b[i].channel ||
			    a[i].note != b[i].note || a[i].velocity != b[i].velocity || a[i].id != b[i].id) {
				return false;
			}
		}
		return true;
	};
	EXPECT_TRUE (same (want, notes_of (src->model ())));
	EXPECT_EQ (60, src->model ().lowest_note ());
	EXPECT_EQ (67, src->model ().highest_note ());

	/* the same file read by another source gives the same notes and ids */
	boost::shared_ptr<MidiSource> again = SourceFactory::createExternal (*s, path, 0);
	ASSERT_TRUE (again);
	EXPECT_TRUE (same (want, notes_of (again->model ())));

	/* a source without notes */
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
	}
	EXPECT_TRUE (notes_of (src->model ()).empty ());
	EXPECT_EQ (127, src->model ().lowest_note ());
	EXPECT_EQ (0, src->model ().highest_note ());
}

} // namespace
