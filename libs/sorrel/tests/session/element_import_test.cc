/* Parts of another session brought in through the element importers:
 * tracks with the audio they play (copied into this session), audio and
 * MIDI playlists, also from a session moved to another folder, a marker
 * and the tempo map; a damaged or hostile file lists nothing it cannot
 * stand by and changes nothing. */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/element_importer.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* the samples a track plays over [0, n) of its first channel */
std::vector<Sample>
played (boost::shared_ptr<Track> t, samplecnt_t n)
{
	// Starts as silence, so gaps between regions stay 0. Each region's samples are laid over what
	// is there, not mixed with it.
	std::vector<Sample> out ((size_t) n, 0.f);
	for (auto const& r : t->playlist ()->region_list ()) {
		boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (r);
		std::vector<Sample> buf ((size_t) ar->length ());
		// Read straight from the source at the region's start, so fades and gain play no part in
		// the comparison.
		ar->audio_source (0)->read (buf.data (), ar->start (), ar->length ());
		// Cut at n. At 48000 Hz the Keys region, 12000 samples long at position 6000, fills
		// out[6000] to out[17999].
		for (samplecnt_t i = 0; i < ar->length () && ar->position () + i < n; ++i) {
			out[(size_t) (ar->position () + i)] = buf[(size_t) i];
		}
	}
	return out;
}

// The handlers for one state tree and one receiving session. Constructing them reads the tree:
// afterwards their elements are listed and _dirty tells whether damage was found, while the
// session changes only through prepare_move and move.
struct Handlers {
	Handlers (XMLTree& tree, Session& s)
		: regions (tree, s)
		, playlists (tree, s, regions, "Playlists")
		, unused (tree, s, regions)
		, tracks (tree, s, playlists)
		, locations (tree, s)
		, tempo (tree, s)
	{
	}
	// The declaration order is the order of construction: the playlist handlers are given regions,
	// and tracks is given playlists, so each must come after the one it takes.
	AudioRegionImportHandler regions;
	AudioPlaylistImportHandler playlists;
	UnusedAudioPlaylistImportHandler unused;
	AudioTrackImportHandler tracks;
	LocationImportHandler locations;
	TempoMapImportHandler tempo;
	size_t count ()
	{
		return regions.elements ().size () + playlists.elements ().size () + unused.elements ().size () +
		       tracks.elements ().size () + locations.elements ().size () + tempo.elements ().size ();
	}
};

} // namespace

// Every test starts with a session "other" that was saved and closed, with two tone tracks, a
// marker and a tempo change, and with an open session "here" to import into.
class ElementImportTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		// Both flags are static and shared by all handlers, so what an earlier test left in them
		// would be taken for this one's result.
		ElementImportHandler::_dirty = false;
		ElementImportHandler::_errors = false;
		std::unique_ptr<Session> a = make_session ("other");
		add_tone_track (*a, 1, 0.5, rate / 2, "Bass", 220.0);
		boost::shared_ptr<AudioTrack> keys = add_tone_track (*a, 1, 0.25, rate / 4, "Keys", 660.0);
		// Off the start of the timeline, so that an import which lost the region's position would
		// not match want_keys.
		keys->playlist ()->region_list ().front ()->set_position (rate / 8);
		a->locations ()->add (new Location (*a, rate / 3, rate / 3, "Chorus", Location::IsMark));
		// A second tempo besides the one at the start, which is why two are expected after the
		// import.
		ASSERT_TRUE (a->tempo_map ().add_tempo (4.0, 90.0, 4.0));
		a->state ().save_state ("");
		other_state = Glib::build_filename (folder ("other"), std::string ("other") + statefile_suffix);
		ASSERT_TRUE (Glib::file_test (other_state, Glib::FILE_TEST_IS_REGULAR));
		// What the tracks play is taken while their session is open; after that it is there only
		// as files.
		want_bass = played (boost::dynamic_pointer_cast<Track> (a->routes ().route_by_name ("Bass")), rate);
		want_keys = played (keys, rate);
		a.reset ();
		s = make_session ("here");
	}
	std::unique_ptr<Session> s;
	std::string other_state;
	std::vector<Sample> want_bass, want_keys;
};

/* Both tracks, the marker and the tempo map ticked and moved: the tracks
 * play what they played there, from files of this session; a name that
 * is taken is asked about, and the tempo map only after a yes. */
TEST_F (ElementImportTest, TracksMarkerAndTempoComeOverPlayingTheSame)
{
	// Takes the name "Keys" in the receiving session, so that one of the two imported tracks
	// collides.
	add_tone_track (*s, 1, 0.1, rate / 10, "Keys");
	size_t const routes = s->routes ().get_routes ()->size ();
	XMLTree tree;
	ASSERT_TRUE (tree.read (other_state));
	Handlers h (tree, *s);
	EXPECT_FALSE (ElementImportHandler::_dirty);
	ASSERT_EQ (2u, h.tracks.elements ().size ());
	ASSERT_EQ (1u, h.locations.elements ().size ());
	ASSERT_EQ (1u, h.tempo.elements ().size ());
	EXPECT_EQ ("Chorus", h.locations.elements ().front ()->get_name ());

	std::vector<std::string> asked;
	Kiln::ScopedConnectionList c;
	// Accepts each proposed name unchanged, which is how the second track comes to be called "Keys
	// 2".
	ElementImporter::Rename.connect_same_thread (c, [&] (std::string const& text, std::string const& proposal) {
		asked.push_back (text);
		return std::make_pair (true, proposal);
	});
	int prompts = 0;
	// Answers no to the first prompt and yes to the second. Both are meant for the tempo map: a
	// prompt from a track or the marker would use up an answer and upset the expectations below.
	ElementImporter::Prompt.connect_same_thread (c, [&] (std::string const&) { return ++prompts == 2; });

	// prepare_move settles the questions and move does the work, so all the answers are in before
	// anything is brought over.
	for (auto const& e : h.tracks.elements ()) {
		EXPECT_TRUE (e->prepare_move ()) << e->get_name ();
	}
	ASSERT_EQ (1u, asked.size ()) << "only the name already taken";
	EXPECT_TRUE (h.locations.elements ().front ()->prepare_move ());
	auto tempo = h.tempo.elements ().front ();
	EXPECT_FALSE (tempo->prepare_move ()) << "answered no";
	// A refusal is not final: the same element can be prepared again, and it is moved only after
	// this yes.
	EXPECT_TRUE (tempo->prepare_move ()) << "answered yes";

	for (auto const& e : h.tracks.elements ()) {
		e->move ();
	}
	h.locations.elements ().front ()->move ();
	tempo->move ();
	EXPECT_FALSE (ElementImportHandler::_errors);

	EXPECT_EQ (routes + 2, s->routes ().get_routes ()->size ());
	boost::shared_ptr<Track> bass = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Bass"));
	boost::shared_ptr<Track> keys = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Keys 2"));
	ASSERT_TRUE (bass && keys);
	// Compared for equality, without a tolerance: the import has to hand over the samples
	// unaltered, at their old positions.
	EXPECT_EQ (want_bass, played (bass, rate));
	EXPECT_EQ (want_keys, played (keys, rate));
	for (auto const& t : { bass, keys }) {
		for (auto const& r : t->playlist ()->region_list ()) {
			std::string const path = boost::dynamic_pointer_cast<AudioFileSource> (
							 boost::dynamic_pointer_cast<AudioRegion> (r)->audio_source (0))
							 ->path ();
			EXPECT_EQ (s->audio_path (), Glib::path_get_dirname (path)) << "copied into this session";
			/* the lists are the region's own: undo steps name them by id */
			for (auto const& l : { boost::dynamic_pointer_cast<AudioRegion> (r)->fade_in (),
					       boost::dynamic_pointer_cast<AudioRegion> (r)->envelope () }) {
				// Searches the whole text of the other session's file, so an id that was carried
				// over from any place in it would be found.
				EXPECT_EQ (std::string::npos,
					   read_file (other_state).find ("id=\"" + l->id ().to_s () + "\""))
					<< "a list id of the other session";
			}
		}
	}
	bool marker = false;
	// The session may hold locations of its own, so the marker is looked for by name, kind and
	// position and not by its place in the list.
	for (Location* l : s->locations ()->list ()) {
		marker = marker || (l->name () == "Chorus" && l->is_mark () && l->start () == rate / 3);
	}
	EXPECT_TRUE (marker);
	ASSERT_EQ (2u, s->tempo_map ().n_tempos ()) << "the tempo change came";
	// Index 0 is the tempo at the start; the imported change is the one after it.
	EXPECT_EQ (90.0, s->tempo_map ().tempos ()[1]->note_types_per_minute ());
}

/* Damaged or hostile files: what does not hold together is not listed
 * (and _dirty tells), and nothing is brought in by reading them. */
TEST_F (ElementImportTest, DamagedFilesListOnlyWhatHoldsTogether)
{
	std::string const text = Glib::file_get_contents (other_state);
	// Changes the first occurrence only. A text that is not found fails the test, since the case
	// would otherwise run on an undamaged file and prove nothing.
	auto replaced = [&text] (std::string const& from, std::string const& to) {
		std::string t = text;
		size_t at = t.find (from);
		EXPECT_NE (std::string::npos, at) << from;
		if (at != std::string::npos) {
			t.replace (at, from.size (), to);
		}
		return t;
	};
	// Here reads is whether the file parses as XML, and dirty whether constructing the handlers
	// finds damage. The two rows that read without being dirty are put to the test in the moves
	// below. For the missing source a 1 is put before the id, so that 123, say, becomes 1123.
	struct Case {
		char const* what;
		std::string file;
		bool reads;
		bool dirty;
	} const cases[] = {
		{ "not XML", "this is not a session", false, false },
		{ "cut short", text.substr (0, text.size () / 2), false, false },
		{ "no sample rate", replaced ("sample-rate=\"48000\"", "sample-rate=\"-5\""), true, true },
		{ "a region past its source", replaced ("length=\"24000\"", "length=\"999999999\""), true, false },
		{ "a source's file named outside its folder",
		  replaced ("file=\"Bass-src.wav\"", "file=\"../../../../etc/passwd\""), true, false },
		{ "a region on a source that is not there", replaced ("source-0=\"", "source-0=\"1"), true, true },
		{ "a track without channels", replaced ("channels=\"1\"", "channels=\"0\""), true, true },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ElementImportHandler::_dirty = false;
		ElementImportHandler::_errors = false;
		std::string const path = folder (std::string ("damaged") + statefile_suffix);
		// The stream is a temporary, closed at the end of this statement, so the whole text is
		// written before the tree reads it. The same path is cut to nothing and used again for
		// each case.
		std::ofstream (path, std::ios::trunc) << c.file;
		XMLTree tree;
		size_t const routes = s->routes ().get_routes ()->size (), sources = s->media ().sources ().size ();
		std::set<std::string> before;
		{
			boost::shared_ptr<RouteList> now = s->routes ().get_routes ();
			for (auto const& r : *now) {
				// The names present before the import tell afterwards which routes it made.
				before.insert (r->name ());
			}
		}
		ASSERT_EQ (c.reads, tree.read (path));
		if (!c.reads) {
			continue;
		}
		Handlers h (tree, *s);
		EXPECT_EQ (c.dirty, ElementImportHandler::_dirty);
		Kiln::ScopedConnectionList conn;
		bool const yes = true;
		ElementImporter::Prompt.connect_same_thread (conn, [&yes] (std::string const&) { return yes; });
		/* whatever is listed may be tried: a failure leaves nothing */
		for (auto* hl : std::initializer_list<ElementImportHandler*> { &h.regions, &h.tracks }) {
			for (auto const& e : hl->elements ()) {
				// Counted anew for each element, so a failure is measured against the state just
				// before it and not against earlier elements that succeeded.
				size_t const r = s->routes ().get_routes ()->size (),
					     n = s->media ().sources ().size ();
				ASSERT_TRUE (e->prepare_move ());
				e->move ();
				if (ElementImportHandler::_errors) {
					EXPECT_EQ (r, s->routes ().get_routes ()->size ());
					EXPECT_EQ (n, s->media ().sources ().size ());
					// Cleared so that the next element is judged by its own result.
					ElementImportHandler::_errors = false;
				}
			}
		}
		// Holds for every file source in the session, whether a move succeeded or not. A source
		// taken from the path in the row with "../" would be caught here.
		for (auto const& [id, src] : s->media ().sources ()) {
			if (auto f = boost::dynamic_pointer_cast<AudioFileSource> (src)) {
				EXPECT_EQ (s->audio_path (), Glib::path_get_dirname (f->path ()));
			}
		}
		/* the tracks it made, taken away for the next case */
		std::vector<boost::shared_ptr<Route>> made;
		boost::shared_ptr<RouteList> now = s->routes ().get_routes ();
		for (auto const& r : *now) {
			if (!before.count (r->name ())) {
				// Gathered first and removed in a second loop, so the list is not changed while it
				// is being walked.
				made.push_back (r);
			}
		}
		for (auto const& r : made) {
			// Without this the next case would find the track names taken and ask for new ones,
			// and no Rename handler is connected in this test.
			s->routes ().remove_route (r);
		}
		EXPECT_EQ (routes, s->routes ().get_routes ()->size ());
		(void) sources;
	}
}

/* A session with a MIDI track, copied to a folder of another name: its
 * playlists come in, the MIDI one with its notes on a copy of its file in
 * this session's MIDI folder, the audio one from the files its first
 * folder name still holds, and nothing is called damaged. */
TEST_F (ElementImportTest, MidiPlaylistsComeInFromASessionMovedToAnotherFolder)
{
	std::string const band_state = Glib::build_filename (folder ("band"), std::string ("band") + statefile_suffix);
	{
		std::unique_ptr<Session> b = make_session ("band");
		add_tone_track (*b, 1, 0.5, rate / 2, "Bass", 220.0);
		boost::shared_ptr<MidiTrack> keys = b->routes ().new_midi_track (1, "Keys").front ();
		boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (*b, b->midi_path () + "/keys.mid");
		ASSERT_TRUE (src);
		{
			// The writing calls take the lock as an argument: it is held from the start of the
			// write until it is marked complete.
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			// Note 60 on the first channel, switched on with velocity 100 at beat 0 and off at
			// beat 2. These two events are looked for in the imported copy.
			uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, off));
			src->mark_streaming_write_completed (lm);
		}
		b->media ().add_source (src);
		// The region starts at 24000 and lasts 48000 samples at 48000 Hz; the position and length
		// are checked again after the import.
		keys->playlist ()->add_region (MidiRegion::create (*b, Region::SourceList (1, src), "riff", 0, rate),
					       rate / 2);
		keys->playlist ()->set_name ("Keys.1");
		ASSERT_EQ (0, b->state ().save_state (""));
	}
	std::string const moved = folder ("moved");
	// The block above has closed the session by now. Only the folder gets a new name; the state
	// file inside is still called band, so the two no longer agree.
	ASSERT_EQ (0, rename (folder ("band").c_str (), moved.c_str ()));

	XMLTree tree;
	ASSERT_TRUE (tree.read (Glib::build_filename (moved, std::string ("band") + statefile_suffix)));
	Handlers h (tree, *s);
	EXPECT_FALSE (ElementImportHandler::_dirty) << "a MIDI playlist is no damage";
	// One handler lists both kinds: the playlist of the Bass track and the MIDI one.
	ASSERT_EQ (2u, h.playlists.elements ().size ());
	for (auto const& e : h.playlists.elements ()) {
		ASSERT_TRUE (e->prepare_move ()) << e->get_name ();
		e->move ();
	}
	EXPECT_FALSE (ElementImportHandler::_errors);
	boost::shared_ptr<Playlist> midi = s->playlists ().by_name ("Keys.1");
	ASSERT_TRUE (midi);
	ASSERT_EQ (1u, midi->n_regions ());
	boost::shared_ptr<MidiRegion> r = boost::dynamic_pointer_cast<MidiRegion> (midi->region_list ().front ());
	ASSERT_TRUE (r);
	EXPECT_EQ ((samplepos_t) rate / 2, r->position ());
	EXPECT_EQ ((samplecnt_t) rate, r->length ());
	boost::shared_ptr<MidiSource> copy = r->midi_source ();
	ASSERT_TRUE (copy);
	EXPECT_EQ (s->midi_path (), Glib::path_get_dirname (copy->path ())) << "copied into this session";
	ASSERT_EQ (2u, copy->model ().events ().size ());
	// The last event is the note off, so its time shows that the note kept its length.
	EXPECT_EQ (Horolog::Beats (2, 0), copy->model ().events ().back ().time ());
	int audio = 0;
	for (auto const& e : h.playlists.elements ()) {
		boost::shared_ptr<Playlist> pl = s->playlists ().by_name (e->get_name ());
		ASSERT_TRUE (pl) << e->get_name ();
		// Adds 1 for a playlist other than the MIDI one that has exactly one region. An audio
		// playlist that came in without its region would leave the sum at 0.
		audio += pl != midi && pl->n_regions () == 1;
	}
	EXPECT_EQ (1, audio) << "the audio playlist found its file under the session's first name";
}
