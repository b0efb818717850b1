/* A MIDI region cloned onto a source of its own: the copy plays what the
 * shared source held, takes the original's place in its playlist and its
 * stacking, no longer follows edits of the shared source, and keeps its
 * own source through save and reload. */

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using Horolog::Beats;

namespace {

/* note number and start in ticks of each note of the source */
std::vector<std::pair<int, int64_t>>
notes_of (MidiSource const& src)
{
	// The lock is held until the whole note list has been copied. Pairs are handed back by value,
	// so a caller can compare two sources after both locks are gone.
	std::vector<std::pair<int, int64_t>> got;
	MidiModel::ReadLock lm (src.model ().read_lock ());
	for (MidiModel::NotePtr const& n : src.model ().notes ()) {
		got.emplace_back (n->note (), n->time ().to_ticks ());
	}
	return got;
}

class MidiForkTest : public SorrelTest::SessionTest
{
};

TEST_F (MidiForkTest, AClonedRegionKeepsItsPlaceAndNoLongerSharesItsSource)
{
	// Only the ids outlive the inner block. The session and its regions are destroyed there, so
	// what is loaded later can be matched by id alone.
	Kiln::ID shared_id, copy_id, copy_source_id;
	{
		std::unique_ptr<Session> s = make_session ("Fork");
		std::list<boost::shared_ptr<MidiTrack>> tl = s->routes ().new_midi_track (1, "Keys");
		ASSERT_EQ (1u, tl.size ());
		boost::shared_ptr<MidiTrack> t = tl.front ();
		boost::shared_ptr<MidiSource> src =
			SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "Keys-1.mid"));
		ASSERT_TRUE (src);
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			// Two notes as plain MIDI on and off events, times in ticks: note 60 from 0 to 960 and
			// note 67 from 1920 to 3840. They come back from notes_of as (60, 0) and (67, 1920).
			for (auto const& e :
			     std::vector<std::pair<int64_t, std::vector<uint8_t>>> { { 0, { 0x90, 60, 100 } },
										     { 960, { 0x80, 60, 0 } },
										     { 1920, { 0x90, 67, 90 } },
										     { 3840, { 0x80, 67, 0 } } }) {
				src->append_event_beats (lm, MidiModel::Event (1, Beats::ticks (e.first),
									       (uint32_t) e.second.size (),
									       e.second.data ()));
			}
			src->mark_streaming_write_completed (lm);
		}
		shared_id = src->id ();
		boost::shared_ptr<Playlist> pl = t->playlist ();
		boost::shared_ptr<MidiRegion> a = MidiRegion::create (*s, Region::SourceList (1, src), "a", 0, 96000);
		boost::shared_ptr<MidiRegion> b = MidiRegion::create (*s, Region::SourceList (1, src), "b", 0, 96000);
		pl->add_region (a, 10000);
		pl->add_region (b, 30000); // over a, above it
		// Start, length and mute are changed from what the region was made with, so a clone that
		// fell back to the values of the whole source would show. The region now covers 10000 to
		// 59999.
		a->set_start (1000);
		a->set_length (50000);
		a->set_muted (true);

		/* a file that is in the way of the first name */
		Glib::file_set_contents (Glib::build_filename (s->midi_path (), "Keys-u1.mid"), "x");
		boost::shared_ptr<MidiSource> own = s->media ().create_midi_source_by_stealing_name (t);
		ASSERT_TRUE (own);
		EXPECT_EQ ("Keys-u2.mid", Glib::path_get_basename (own->path ()));
		boost::shared_ptr<MidiRegion> copy = a->clone (own);
		ASSERT_TRUE (copy);
		EXPECT_EQ (0, pl->replace_region (a, copy, a->position ()));

		EXPECT_EQ (own, copy->midi_source ());
		EXPECT_EQ (notes_of (*src), notes_of (*own)) << "the copy plays what the shared source held";
		EXPECT_EQ (10000, copy->position ());
		EXPECT_EQ (1000, copy->start ());
		EXPECT_EQ (50000, copy->length ());
		EXPECT_TRUE (copy->muted ());
		EXPECT_FALSE (a->playlist ()) << "the original left the playlist";
		ASSERT_EQ (2u, pl->region_list ().size ());
		// At 20000 the copy is alone, since b begins at 30000. At 40000 both lie there and b, the
		// upper one, must still win.
		EXPECT_EQ (pl->top_region_at (20000), copy);
		EXPECT_EQ (pl->top_region_at (40000), b);
		EXPECT_LT (copy->layer (), b->layer ()) << "the copy keeps the original's place in the stacking";
		EXPECT_EQ (src, b->midi_source ()) << "the other copy still shares the source";

		/* the shared source changes; the clone does not */
		MidiModel::NoteDiffCommand* cmd = src->model ().new_note_diff_command ("edit");
		{
			// The read lock covers just the lookup of the first note and the recording of its
			// change. It is released before the command is applied to the same model.
			MidiModel::ReadLock lm (src->model ().read_lock ());
			cmd->change (*src->model ().notes ().begin (), MidiModel::NoteDiffCommand::NoteNumber, 72);
		}
		(*cmd) ();
		// The command was run directly and not given to the undo history, so it is deleted here.
		delete cmd;
		EXPECT_EQ (72, notes_of (*src).front ().first);
		EXPECT_EQ (60, notes_of (*own).front ().first);

		copy_id = copy->id ();
		copy_source_id = own->id ();
		ASSERT_EQ (0, s->state ().save_state (""));
	}

	// The first session is gone by now, so everything checked below comes from what was saved.
	std::unique_ptr<Session> back = load_session ("Fork");
	std::map<Kiln::ID, boost::shared_ptr<Region>> rm = RegionFactory::region_map (*back);
	// Counted before the lookup below, because operator[] on a map would add an empty entry for a
	// missing id.
	ASSERT_EQ (1u, rm.count (copy_id));
	boost::shared_ptr<MidiRegion> copy = boost::dynamic_pointer_cast<MidiRegion> (rm[copy_id]);
	ASSERT_TRUE (copy && copy->midi_source ());
	EXPECT_EQ (copy_source_id, copy->midi_source ()->id ());
	EXPECT_NE (shared_id, copy->midi_source ()->id ());
	// Still 60 and not 72: the edit of the shared source must not reach the copy through the saved
	// files either.
	EXPECT_EQ ((std::vector<std::pair<int, int64_t>> { { 60, 0 }, { 67, 1920 } }),
		   notes_of (*copy->midi_source ()));
}

} // namespace
