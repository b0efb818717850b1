/* MIDI tracks, regions and sources in a session: a streaming write makes
 * the file, a region over it follows the tempo map in musical time, and
 * all of it (tempo map included) is saved and loaded back unchanged. */

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <tessera/smf.h>

#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

class MidiSessionTest : public SorrelTest::SessionTest
{
};

TEST_F (MidiSessionTest, MidiMaterialIsSavedAndLoadedBack)
{
	// Declared outside the block so the id outlives the first session and can find the region
	// again after loading.
	Kiln::ID region_id (uint64_t (0));
	{
		std::unique_ptr<Session> s = make_session ("Midi");
		s->tempo_map ().add_meter (1, 6, 8); // 6/8: a beat is an eighth
		std::list<boost::shared_ptr<MidiTrack> > tl = s->new_midi_track (1, "Keys");
		ASSERT_EQ (tl.size (), 1u);

		std::string path = Glib::build_filename (s->midi_path (), "keys.mid");
		boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (*s, path);
		ASSERT_TRUE (src);
		EXPECT_TRUE (src->empty ());
		{
			// The same lock is handed to every write call, and the block releases it before the
			// file is read back.
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
			// 960 ticks are half a beat, so the note ends at 1.5; a time between whole beats shows
			// that ticks survive the saving too.
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 960), 3, off));
			src->mark_streaming_write_completed (lm);
		}
		// Reads the file itself rather than the source's model, so it shows that the completed
		// write reached the disk.
		EXPECT_EQ (Tessera::SMF::read (path).size (), 2u);
		EXPECT_FALSE (src->empty ());

		/* one quarter at 120 per minute is 24000 samples */
		boost::shared_ptr<MidiRegion> r = MidiRegion::create (*s, Region::SourceList (1, src), "phrase", 0, 48000);
		tl.front ()->playlist ()->add_region (r, 0);
		// Moved after being added, so the musical position must follow: 24000 samples are one
		// quarter, which is two eighths, and the length of 48000 is four.
		r->set_position (24000);
		EXPECT_DOUBLE_EQ (r->quarter_note (), 1.0);
		EXPECT_DOUBLE_EQ (r->beat (), 2.0);
		EXPECT_DOUBLE_EQ (r->length_beats (), 4.0);
		region_id = r->id ();
		ASSERT_EQ (RegionFactory::region_map (*s).count (region_id), 1u);
		ASSERT_EQ (s->save_state (""), 0);
	}

	// The first session is gone by here, so what follows is checked on what was loaded.
	std::unique_ptr<Session> back = load_session ("Midi");
	EXPECT_DOUBLE_EQ (back->tempo_map ().meter_at_beat (0).note_divisor (), 8.0);
	// The cast gives null if the route came back as another kind, which the next line catches.
	boost::shared_ptr<MidiTrack> t = boost::dynamic_pointer_cast<MidiTrack> (back->route_by_name ("Keys"));
	ASSERT_TRUE (t);
	std::map<Kiln::ID, boost::shared_ptr<Region> > rm = RegionFactory::region_map (*back);
	// Must come before the lookup by index, which would insert a null region for a missing id.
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

} // namespace
