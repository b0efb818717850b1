/* mz_midi_fixture: MIDI sessions for the fix_bbtppq checks.
 *
 *   mz_midi_fixture make <session-dir> <snapshot>   6/8 meter, a MIDI track
 *       with two regions sharing one source (events at beats 0, 2, 3.5)
 *   mz_midi_fixture regions <session-dir> <snapshot>  one line per MIDI
 *       region: name, position, length, source file
 *   mz_midi_fixture dump <file.mid>                 one line per event:
 *       time in ticks and the status byte
 *
 * Test-only: not installed. */

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <glibmm/miscutils.h>

#include <tessera/smf.h>

#include "common.h"

#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/tempo.h"

using namespace SORREL;

// Each mode gives the checks something to compare: make writes a known session, regions prints how
// its MIDI regions lie, and dump prints a file's events. The first two work on a session that
// already exists and share one path through init, load, unload and cleanup, while dump only reads
// a file and never starts the engine.
static int
make (Session* s)
{
	s->tempo_map ().add_meter (1, 6, 8);
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "keys.mid"));
	{
		// The lock is handed to each write call and must be held from start to completion; the
		// block ends it before regions are made from the source.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		uint8_t on[] = { 0x90, 60, 100 }, mid[] = { 0x90, 64, 100 }, off[] = { 0x80, 60, 0 };
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, mid));
		// 960 ticks are half a beat here, so this event lies at beat 3.5.
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (3, 960), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	Region::SourceList sl (1, src);
	t->playlist ()->add_region (MidiRegion::create (*s, sl, "phrase", 0, 48000), 0);
	// The first region covers 0 to 48000, so this one starts after a gap of 48000 samples.
	t->playlist ()->add_region (MidiRegion::create (*s, sl, "again", 0, 48000), 96000);
	return s->state ().save_state ("");
}

static int
regions (Session* s)
{
	for (auto const& i : RegionFactory::region_map (*s)) {
		boost::shared_ptr<MidiRegion> r = boost::dynamic_pointer_cast<MidiRegion> (i.second);
		// The cast gives null for regions that are not MIDI, which are left out.
		if (r) {
			printf ("%s %lld %lld %s\n", r->name ().c_str (), (long long) r->position (),
				(long long) r->length (),
				Glib::path_get_basename (r->midi_source ()->path ()).c_str ());
		}
	}
	return 0;
}

int
main (int argc, char* argv[])
{
	if (argc == 3 && !strcmp (argv[1], "dump")) {
		try {
			for (auto const& e : Tessera::SMF::read (argv[2])) {
				printf ("%lld %02x\n", (long long) e.time ().to_ticks (), e.buffer ()[0]);
			}
			return 0;
		} catch (std::exception const& e) {
			fprintf (stderr, "%s\n", e.what ());
			return 1;
		}
	}
	// strcmp gives nonzero for a difference, so the inner test holds when the word is neither
	// command.
	if (argc != 4 || (strcmp (argv[1], "make") && strcmp (argv[1], "regions"))) {
		fprintf (stderr, "usage: %s make|regions <session-dir> <snapshot> | dump <file.mid>\n", argv[0]);
		return 2;
	}
	SessionUtils::init (true);
	Session* s = SessionUtils::load_session (argv[2], argv[3]);
	// Starts as failure, so an exception that skips the assignment still gives status 1.
	int status = 1;
	try {
		status = !strcmp (argv[1], "make") ? make (s) : regions (s);
	} catch (std::exception const& e) {
		fprintf (stderr, "mz_midi_fixture: %s\n", e.what ());
	}
	SessionUtils::unload_session (s);
	SessionUtils::cleanup ();
	return status;
}
