/* Sessions whose audio or MIDI files went missing: skipping stands in
 * silence (audio) or no notes (MIDI) of the recorded length, stopping
 * throws and writes nothing, and saving keeps the file's place so that it
 * plays again once it is back. */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <regex>
#include <thread>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/receiver.h>
#include <kiln/signals.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/silent_file_source.h"
#include "sorrel/track.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Gives null when there is no such route, when it is not a track, when its playlist is missing or
// empty, or when its first region is not an audio region.
boost::shared_ptr<AudioRegion>
first_region (Session& s, std::string const& track)
{
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (s.routes ().route_by_name (track));
	if (!t || !t->playlist () || t->playlist ()->empty ()) {
		return boost::shared_ptr<AudioRegion> ();
	}
	return boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
}

// As first_region, but an audio region at the front gives null here.
boost::shared_ptr<MidiRegion>
first_midi_region (Session& s, std::string const& track)
{
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (s.routes ().route_by_name (track));
	if (!t || !t->playlist () || t->playlist ()->empty ()) {
		return boost::shared_ptr<MidiRegion> ();
	}
	return boost::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
}

/* The notes of a MIDI source as "ticks:status:note" words. */
std::string
notes_of (MidiSource const& src)
{
	std::string r;
	// Velocity is left out. For Keys the text is "0:144:60 1920:128:60 3840:144:60 6720:128:60 ",
	// with 1920 ticks to a beat, so that the last event at 3.5 beats is tick 6720. A source
	// without events gives an empty string.
	for (auto const& e : src.model ().events ()) {
		r += std::to_string (e.time ().to_ticks ()) + ":" + std::to_string (e.buffer ()[0]) + ":" +
		     std::to_string (e.buffer ()[1]) + " ";
	}
	return r;
}

/* The master output of [0, len), from reset strips. */
Rendered
render_all (Session& s, samplecnt_t len)
{
	Rendered out;
	// Atomic because the render may finish on another thread. The callback sets completed before
	// done, so whoever sees done as true also sees the right value of completed.
	std::atomic<bool> done { false };
	bool completed = false;
	EXPECT_EQ (s.renderer ().start_render_from_reset (
			   0, len,
			   [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
				   return out.collect (ch, n, nf);
			   },
			   [&] (bool c) {
				   completed = c;
				   done = true;
			   }),
		   0);
	// The callbacks write to locals of this function, so it has to wait for them. The test for a
	// running engine keeps it from waiting forever when the engine has stopped; completed is then
	// still false and the check below fails.
	while (!done.load () && s.engine ().running ()) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	EXPECT_TRUE (completed);
	return out;
}

// Sizes are compared before samples, as the loops index both sides with the same numbers. The
// first difference ends the comparison, which avoids a failure message for each of thousands of
// samples. The ASSERTs return from this helper only.
void
expect_same (Rendered const& a, Rendered const& b, std::string const& why)
{
	ASSERT_EQ (a.chans.size (), b.chans.size ()) << why;
	for (size_t c = 0; c < a.chans.size (); ++c) {
		ASSERT_EQ (a.chans[c].size (), b.chans[c].size ()) << why;
		for (size_t i = 0; i < a.chans[c].size (); ++i) {
			ASSERT_NEAR (a.chans[c][i], b.chans[c][i], 1e-6) << why << ": channel " << c << " sample " << i;
		}
	}
}

// Collects the text of warnings while it exists, so it has to be made before the load whose
// warnings are wanted. It hangs up in its own destructor, while text is still there to receive a
// message.
class WarningLog : public Receiver
{
public:
	WarningLog () { listen_to (Kiln::warning); }
	~WarningLog () override { hangup (); }
	std::string text;

protected:
	void receive (Transmitter::Channel, char const* msg) override { text += std::string (msg) + "\n"; }
};

/* Answers MissingFile with one value and keeps the paths asked about,
 * each with the type it was asked with. */
struct Answerer {
	// The handler keeps a pointer to this object, which therefore must stay where it is while
	// connected. Make it before load_session, because the question comes during the load.
	explicit Answerer (int a)
		: answer (a)
	{
		Session::MissingFile.connect_same_thread (c, [this] (Session*, std::string p, DataType t) {
			asked.push_back (p);
			types.push_back (t);
			return answer;
		});
	}
	// As the tests below show, -1 skips the one file, 3 skips all missing files of this load, 0
	// looks again, and 1 or an unknown value stops the load.
	int answer;
	std::vector<std::string> asked;
	std::vector<DataType> types;
	// Declared last and so destroyed first: the handler is disconnected before the vectors it
	// writes to are gone.
	Kiln::ScopedConnection c;
};

/* The listing and content of every file below a folder. */
std::string
tree_of (std::string const& dir)
{
	std::string r;
	Glib::Dir d (dir);
	std::vector<std::string> names (d.begin (), d.end ());
	// A folder is read in no fixed order, so the names are sorted to make two listings comparable.
	std::sort (names.begin (), names.end ());
	for (auto const& n : names) {
		/* who has the session open, not what is in it */
		if (n == SORREL::lock_file_name) {
			continue;
		}
		const std::string p = Glib::build_filename (dir, n);
		r += p + "\n";
		// Goes down into folders and appends the content of files, so equal results mean that
		// nothing was added, removed, renamed or rewritten with other content.
		r += Glib::file_test (p, Glib::FILE_TEST_IS_DIR) ? tree_of (p) : read_file (p);
	}
	return r;
}

} // namespace

/* A session "two": Kick over the whole second, Bass shorter and later;
 * MIDI tracks Keys and Drums, each with a region over its own file. */
class MissingFileTest : public SessionTest
{
protected:
	// Builds and saves the session, then closes it at the end of the function, so every test
	// starts by loading it from disk. A failed ASSERT in here keeps the test body from running.
	void SetUp () override
	{
		SessionTest::SetUp ();
		auto s = make_session ("two");
		ASSERT_TRUE (add_tone_track (*s, 1, 0.5, rate, "Kick"));
		ASSERT_TRUE (add_tone_track (*s, 1, 0.25, rate / 2, "Bass"));
		keys_file = add_midi_track (*s, "Keys", 60);
		drums_file = add_midi_track (*s, "Drums", 36);
		auto bass = first_region (*s, "Bass");
		// At a rate of 48000 the region sits at 12000, is 16000 long and starts 100 into a source
		// of 24000. Its end at 16100 is short of the source's end, so a length taken from the
		// region can be told from the file's own.
		bass->set_position (rate / 4);
		bass->set_length (rate / 3);
		bass->set_start (100);
		bass_source_length = bass->source ()->length ();
		bass_file = boost::dynamic_pointer_cast<AudioFileSource> (bass->source ())->path ();
		kick_file =
			boost::dynamic_pointer_cast<AudioFileSource> (first_region (*s, "Kick")->source ())->path ();
		s->ranges ().update_session_range_from_playlists ();
		// Saved after the session range was brought up to date with the playlists, so the file
		// holds the final range.
		ASSERT_EQ (s->state ().save_state (""), 0);
		state = s->state_file_path ("two");
	}

	/* Notes at beats 0 and 2, the last event at 3.5; the region starts
	 * an eighth into the source, half a second into the session. */
	std::string add_midi_track (Session& s, std::string const& name, uint8_t note)
	{
		auto t = s.routes ().new_midi_track (1, name).front ();
		const std::string path = Glib::build_filename (s.midi_path (), name + ".mid");
		// Makes the source only; the notes are written under its lock below.
		auto src = SourceFactory::createWritable (s, path);
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			uint8_t on[] = { 0x90, note, 100 }, off[] = { 0x80, note, 0 };
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, off));
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, on));
			// 960 ticks are half a beat, so the source is 3.5 beats long, more than its region
			// reaches.
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (3, 960), 3, off));
			src->mark_streaming_write_completed (lm);
		}
		src->set_natural_position (rate / 2);
		// The region starts 6000 samples into the source, a quarter of a beat at 120, and its one
		// second is two beats. expect_midi_region_kept checks the same numbers.
		t->playlist ()->add_region (MidiRegion::create (s, Region::SourceList (1, src), name, rate / 8, rate),
					    rate / 2);
		return path;
	}

	void expect_midi_region_kept (Session& s, std::string const& track)
	{
		auto r = first_midi_region (s, track);
		ASSERT_TRUE (r) << track;
		EXPECT_EQ (r->position (), rate / 2) << track;
		EXPECT_EQ (r->start (), rate / 8) << track;
		EXPECT_EQ (r->length (), samplecnt_t (rate)) << track;
		EXPECT_DOUBLE_EQ (r->length_beats (), 2.0) << track;
	}

	// Renames the file within its folder, so a search for the old name does not find it. Both
	// functions take the original path, and each lose needs its restore before the file can be
	// found again.
	static void lose (std::string const& f) { ASSERT_EQ (::rename (f.c_str (), (f + ".away").c_str ()), 0); }
	static void restore (std::string const& f) { ASSERT_EQ (::rename ((f + ".away").c_str (), f.c_str ()), 0); }

	// The numbers are those given to Bass in SetUp; change them together.
	void expect_bass_region_kept (Session& s)
	{
		auto r = first_region (s, "Bass");
		ASSERT_TRUE (r);
		EXPECT_EQ (r->position (), rate / 4);
		EXPECT_EQ (r->start (), 100);
		EXPECT_EQ (r->length (), rate / 3);
	}

	samplecnt_t bass_source_length = 0;
	std::string bass_file, kick_file, keys_file, drums_file, state;
};

TEST_F (MissingFileTest, ASkippedFilePlaysSilenceOfItsLengthAndPlaysAgainOnceBack)
{
	Rendered full, without_bass;
	{
		auto s = load_session ("two");
		full = render_all (*s, rate);
		// Muting gives the sound to expect when the file is missing. The session is not saved, so
		// the mute does not reach the loads below.
		first_region (*s, "Bass")->set_muted (true);
		without_bass = render_all (*s, rate);
	}
	// Without this a silent render would pass the comparisons below and prove nothing.
	ASSERT_GT (rms (full.chans[0], 0, rate), 0.1);

	lose (bass_file);
	{
		Answerer skip (-1);
		auto s = load_session ("two");
		ASSERT_EQ (skip.asked, std::vector<std::string> { bass_file });

		auto bass = first_region (*s, "Bass");
		ASSERT_TRUE (bass);
		auto stand_in = boost::dynamic_pointer_cast<SilentFileSource> (bass->source ());
		ASSERT_TRUE (stand_in) << "the region plays a stand-in flagged missing";
		EXPECT_EQ (stand_in->length (), bass_source_length);
		EXPECT_EQ (stand_in->path (), bass_file);
		expect_bass_region_kept (*s);
		EXPECT_EQ (s->media ().missing_filesources (DataType::AUDIO),
			   std::list<std::string> { stand_in->name () });
		EXPECT_TRUE (s->media ().missing_filesources (DataType::MIDI).empty ());
		EXPECT_TRUE (boost::dynamic_pointer_cast<AudioFileSource> (first_region (*s, "Kick")->source ()));

		expect_same (render_all (*s, rate), without_bass, "Kick plays, Bass is silent");
		// Saved while the file is missing; the next two loads read this state, first without the
		// file and then with it back.
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	{
		Answerer skip (-1);
		auto s = load_session ("two");
		EXPECT_EQ (skip.asked, std::vector<std::string> { bass_file }) << "saved under its own path";
		EXPECT_EQ (first_region (*s, "Bass")->source ()->length (), bass_source_length)
			<< "saved with its length";
	}

	restore (bass_file);
	{
		// If a question did come, this answer would stop the load, so a needless question cannot
		// go unnoticed.
		Answerer ask (1);
		auto s = load_session ("two");
		EXPECT_TRUE (ask.asked.empty ());
		EXPECT_TRUE (s->media ().missing_filesources (DataType::AUDIO).empty ());
		expect_bass_region_kept (*s);
		expect_same (render_all (*s, rate), full, "saved while missing, played again once back");
	}
}

TEST_F (MissingFileTest, EachAnswerDecidesTheLoadOfEitherType)
{
	struct Type {
		DataType type;
		std::vector<std::string> files;
	};
	const Type types[] = {
		{ DataType::AUDIO, { kick_file, bass_file } },
		{ DataType::MIDI, { keys_file, drums_file } },
	};
	struct Case {
		const char* why;
		int answer;
		// The number of questions for two lost files. Skipping one at a time asks twice, while
		// skipping all asks once; stopping ends the load at the first file.
		size_t asked;
		bool loads;
	};
	/* in this order: the case after "skip all" shows that it lasts for
	 * one load only */
	const Case cases[] = {
		{ "skip this file: asked about each", -1, 2, true },
		{ "skip all: asked once", 3, 1, true },
		{ "stop", 1, 1, false },
		{ "an answer it does not know stops", 7, 1, false },
	};
	for (auto const& t : types) {
		const DataType other = t.type == DataType (DataType::AUDIO) ? DataType::MIDI : DataType::AUDIO;
		for (auto const& f : t.files) {
			lose (f);
		}
		// Taken after the files were moved away, so that their absence is not seen as a change
		// made by a load.
		const std::string before = tree_of (folder ("two"));
		for (auto const& c : cases) {
			const std::string why = std::string (t.type.to_string ()) + ", " + c.why;
			Answerer a (c.answer);
			if (c.loads) {
				auto s = load_session ("two");
				EXPECT_EQ (s->media ().missing_filesources (t.type).size (), 2u) << why;
				// Files of the other type are in place during this round, so none of them may be
				// listed.
				EXPECT_TRUE (s->media ().missing_filesources (other).empty ()) << why;
				expect_bass_region_kept (*s);
				expect_midi_region_kept (*s, "Keys");
				expect_midi_region_kept (*s, "Drums");
				if (t.type == DataType (DataType::AUDIO)) {
					EXPECT_LT (rms (render_all (*s, rate).chans[0], 0, rate), 1e-6)
						<< why << ": silence (the strips add a floor far below -100 dB)";
				} else {
					auto keys = first_midi_region (*s, "Keys")->midi_source ();
					EXPECT_TRUE (keys->missing ()) << why;
					EXPECT_TRUE (keys->model ().events ().empty ()) << why;
					EXPECT_EQ (keys->length_beats (), Horolog::Beats (3, 960)) << why;
				}
			} else {
				try {
					load_session ("two");
					// Reached only if the load went through despite the answer.
					ADD_FAILURE () << why << ": loaded";
				} catch (Session::Failed const& e) {
					const std::string msg = e.what ();
					ASSERT_FALSE (a.asked.empty ()) << why;
					// The message has to name the file that was asked about first, which is also
					// where the load ended.
					EXPECT_NE (msg.find (a.asked[0]), std::string::npos) << why << ": " << msg;
					EXPECT_NE (msg.find ("put the file back"), std::string::npos)
						<< why << ": " << msg;
				}
			}
			EXPECT_EQ (a.asked.size (), c.asked) << why;
			for (size_t i = 0; i < a.asked.size (); ++i) {
				EXPECT_NE (std::find (t.files.begin (), t.files.end (), a.asked[i]), t.files.end ())
					<< why << ": " << a.asked[i];
				EXPECT_TRUE (a.types[i] == t.type) << why << ": asked with the file's type";
			}
			// Compared after the sessions of this case are closed, for loads that succeed and
			// loads that fail.
			EXPECT_EQ (tree_of (folder ("two")), before) << why << ": a load writes nothing";
		}
		// Puts the files back before the round for the other type, which counts on exactly two
		// missing files.
		for (auto const& f : t.files) {
			restore (f);
		}
	}
}

TEST_F (MissingFileTest, ASkippedMidiFileIsSavedAsItWasAndPlaysItsNotesOnceBack)
{
	std::string notes, drums;
	{
		auto s = load_session ("two");
		notes = notes_of (*first_midi_region (*s, "Keys")->midi_source ());
		drums = notes_of (*first_midi_region (*s, "Drums")->midi_source ());
	}
	ASSERT_FALSE (notes.empty ());
	// Since [^>]* cannot pass the end of a tag, the match is the one Source tag that names
	// Keys.mid. The whole tag is compared later, so a change to any attribute of it is noticed.
	const std::regex keys_node ("<Source [^>]*file=\"Keys.mid\"[^>]*>");
	std::smatch m;
	const std::string text = read_file (state);
	ASSERT_TRUE (std::regex_search (text, m, keys_node));
	const std::string original = m.str ();
	EXPECT_NE (original.find ("length-beats=\"3.5\""), std::string::npos) << original;

	lose (keys_file);
	// The second pass loads what the first one saved. A length or path that shifted a little with
	// each save would show up there.
	for (int pass = 0; pass < 2; ++pass) {
		const std::string before = tree_of (folder ("two"));
		Answerer skip (-1);
		auto s = load_session ("two");
		EXPECT_EQ (tree_of (folder ("two")), before) << "pass " << pass << ": a load writes nothing";
		ASSERT_EQ (skip.asked, std::vector<std::string> { keys_file })
			<< "pass " << pass << ": asked under its own path";
		auto src = first_midi_region (*s, "Keys")->midi_source ();
		ASSERT_TRUE (src && src->missing ());
		EXPECT_EQ (src->path (), keys_file);
		EXPECT_EQ (src->length_beats (), Horolog::Beats (3, 960)) << "pass " << pass;
		EXPECT_EQ (s->media ().missing_filesources (DataType::MIDI), std::list<std::string> { src->name () });
		EXPECT_EQ (notes_of (*first_midi_region (*s, "Drums")->midi_source ()), drums)
			<< "the other file plays";
		expect_midi_region_kept (*s, "Keys");
		ASSERT_EQ (s->state ().save_state (""), 0);
		const std::string saved = read_file (state);
		ASSERT_TRUE (std::regex_search (saved, m, keys_node)) << saved;
		EXPECT_EQ (m.str (), original) << "pass " << pass << ": saved as the file's own source was";
	}

	restore (keys_file);
	const std::string before = tree_of (folder ("two"));
	Answerer ask (1);
	auto s = load_session ("two");
	EXPECT_TRUE (ask.asked.empty ());
	EXPECT_EQ (tree_of (folder ("two")), before);
	EXPECT_TRUE (s->media ().missing_filesources (DataType::MIDI).empty ());
	auto src = first_midi_region (*s, "Keys")->midi_source ();
	EXPECT_FALSE (src->missing ());
	EXPECT_EQ (notes_of (*src), notes) << "saved while missing, its notes are back";
	// Set in add_midi_track; it too has to survive two saves made without the file.
	EXPECT_EQ (src->natural_position (), rate / 2);
	expect_midi_region_kept (*s, "Keys");
}

/* A MIDI region drawn and left empty has a source without a file: the
 * save writes the file, so the next load asks about nothing. */
TEST_F (MissingFileTest, AnEmptyNewMidiSourceIsSavedAsAFile)
{
	std::string empty_file;
	{
		auto s = load_session ("two");
		auto t = s->routes ().new_midi_track (1, "Empty").front ();
		empty_file = Glib::build_filename (s->midi_path (), "Empty.mid");
		auto src = SourceFactory::createWritable (*s, empty_file);
		ASSERT_TRUE (src);
		t->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "Empty", 0, rate), 0);
		// Making the source has not written anything yet, so the file found after the save was
		// made by the save.
		ASSERT_FALSE (Glib::file_test (empty_file, Glib::FILE_TEST_EXISTS));
		ASSERT_EQ (s->state ().save_state (""), 0);
		EXPECT_TRUE (Glib::file_test (empty_file, Glib::FILE_TEST_IS_REGULAR));
	}
	Answerer ask (-1);
	auto s = load_session ("two");
	// The message after << is evaluated only when the check fails, and then the list has at least
	// one entry, so front is valid.
	EXPECT_TRUE (ask.asked.empty ()) << ask.asked.front ();
	auto r = first_midi_region (*s, "Empty");
	ASSERT_TRUE (r);
	EXPECT_FALSE (r->midi_source ()->missing ());
	EXPECT_TRUE (r->midi_source ()->model ().events ().empty ());
	EXPECT_EQ (r->length (), samplecnt_t (rate)) << "the region keeps its length";
}

TEST_F (MissingFileTest, LookingAgainFindsTheFilesInTheReplacementFolder)
{
	Rendered full;
	std::string notes;
	{
		auto s = load_session ("two");
		full = render_all (*s, rate);
		notes = notes_of (*first_midi_region (*s, "Keys")->midi_source ());
	}
	const std::string elsewhere = tmp.file ("elsewhere");
	ASSERT_EQ (g_mkdir (elsewhere.c_str (), 0755), 0);
	// Filled in the order of the loop: index 0 is the audio file of Bass and 1 the MIDI file of
	// Keys.
	std::vector<std::string> moved;
	for (auto const& f : { bass_file, keys_file }) {
		moved.push_back (Glib::build_filename (elsewhere, Glib::path_get_basename (f)));
		ASSERT_EQ (::rename (f.c_str (), moved.back ().c_str ()), 0);
	}

	int asked = 0;
	Kiln::ScopedConnection c;
	Session::MissingFile.connect_same_thread (c, [&] (Session* s, std::string, DataType) {
		++asked;
		// The session passed in is still being loaded. Answering 0 makes it look again, now in
		// this folder as well, and the second file is then found there without a question.
		s->media ().set_missing_file_replacement (elsewhere);
		return 0;
	});
	auto s = load_session ("two");
	EXPECT_EQ (asked, 1) << "the folder given for the first file serves the second";
	auto src = boost::dynamic_pointer_cast<AudioFileSource> (first_region (*s, "Bass")->source ());
	ASSERT_TRUE (src);
	EXPECT_EQ (src->path (), moved[0]);
	expect_same (render_all (*s, rate), full, "the file found elsewhere plays");
	auto keys = first_midi_region (*s, "Keys")->midi_source ();
	EXPECT_EQ (keys->path (), moved[1]);
	EXPECT_EQ (notes_of (*keys), notes);
	ASSERT_EQ (s->state ().save_state (""), 0);
	for (auto const& m : moved) {
		// These files lie outside the session folder, so they are saved with their full path, not
		// by name as files inside it are.
		EXPECT_NE (read_file (state).find ("file=\"" + m + "\""), std::string::npos)
			<< m << ": saved where it was found";
	}
}

TEST_F (MissingFileTest, AnOldStateWithoutLengthsWarnsAndKeepsTheRegionLengths)
{
	/* a state file from before sources recorded their length */
	const std::string text = read_file (state);
	// Takes the numeric length or length-beats attribute out of a Source tag and keeps what stood
	// before it through $1. The check below makes sure that something was removed.
	const std::string old =
		std::regex_replace (text, std::regex ("(<Source [^>]*) length(-beats)?=\"[0-9.]+\""), "$1");
	ASSERT_NE (old, text);
	write_file (state, old);
	lose (bass_file);
	lose (keys_file);

	WarningLog log;
	Answerer skip (-1);
	auto s = load_session ("two");
	for (auto const& f : { bass_file, keys_file }) {
		EXPECT_NE (log.text.find ("\"" + f + "\" is missing and the session file does not record its length"),
			   std::string::npos)
			<< log.text;
	}
	expect_bass_region_kept (*s);
	expect_midi_region_kept (*s, "Keys");
	// The region starts at 100 and is 16000 long, so the source is taken to be 16100 long, not the
	// 24000 of the real file.
	EXPECT_EQ (first_region (*s, "Bass")->source ()->length (), 100 + rate / 3) << "as far as its regions reach";
	auto keys = first_midi_region (*s, "Keys");
	// A start of a quarter beat and a length of two beats give 2.25 beats, less than the 3.5 of
	// the real file.
	EXPECT_EQ (keys->midi_source ()->length_beats (),
		   Horolog::Beats::from_double (keys->start_beats () + keys->length_beats ()))
		<< "as far as its regions reach";

	ASSERT_EQ (s->state ().save_state (""), 0);
	const std::string saved = read_file (state);
	for (auto const& f : { bass_file, keys_file }) {
		std::smatch m;
		ASSERT_TRUE (std::regex_search (
			saved, m, std::regex ("<Source [^>]*file=\"" + Glib::path_get_basename (f) + "\"[^>]*>")));
		// The length worked out from the regions is too short for the real file, so saving it
		// would pass it off as a recorded one.
		EXPECT_EQ (m.str ().find ("length"), std::string::npos)
			<< "a length taken from the regions is not saved as the file's: " << m.str ();
	}
}

TEST_F (MissingFileTest, ARenamedSessionLooksForTheMissingFilesInItsNewFolder)
{
	lose (bass_file);
	lose (keys_file);
	std::vector<std::string> moved;
	{
		Answerer skip (-1);
		auto s = load_session ("two");
		ASSERT_EQ (s->state ().rename ("moved"), 0);
		auto stand_in = boost::dynamic_pointer_cast<SilentFileSource> (first_region (*s, "Bass")->source ());
		ASSERT_TRUE (stand_in);
		moved = { stand_in->path (), first_midi_region (*s, "Keys")->midi_source ()->path () };
		EXPECT_EQ (moved[0], Glib::build_filename (s->audio_path (), Glib::path_get_basename (bass_file)));
		EXPECT_EQ (moved[1], Glib::build_filename (s->midi_path (), Glib::path_get_basename (keys_file)));
		EXPECT_EQ (first_midi_region (*s, "Drums")->midi_source ()->path (),
			   Glib::build_filename (s->midi_path (), Glib::path_get_basename (drums_file)))
			<< "a file that is there moves too";
		const std::string saved = read_file (s->state_file_path ("moved"));
		for (auto const& f : { bass_file, keys_file, drums_file }) {
			// Saved by bare name, which is looked up in the session's current folder. A full path
			// would still point to the folder of the old name.
			EXPECT_NE (saved.find ("file=\"" + Glib::path_get_basename (f) + "\""), std::string::npos)
				<< f << ": named inside the session, so it moves with it";
		}
	}
	Answerer skip (-1);
	auto s = load_session ("moved");
	// Both lists are sorted because the order of the questions is not what is tested.
	std::sort (skip.asked.begin (), skip.asked.end ());
	std::sort (moved.begin (), moved.end ());
	EXPECT_EQ (skip.asked, moved) << "only the missing files are asked about, in the new folder";
	EXPECT_FALSE (first_midi_region (*s, "Drums")->midi_source ()->missing ());
}

TEST_F (MissingFileTest, ASaveAsWithCopiedMediaTakesTheMidiFilesAlong)
{
	std::string drums;
	lose (keys_file);
	{
		Answerer skip (-1);
		auto s = load_session ("two");
		drums = notes_of (*first_midi_region (*s, "Drums")->midi_source ());
		SessionState::SaveAs req;
		req.new_parent_folder = tmp.path ();
		req.new_name = "copy";
		// Both are set: the media belong to the new session and are copied into its folder.
		req.include_media = req.copy_media = true;
		ASSERT_EQ (s->state ().save_as (req), 0) << req.failure_text;
		EXPECT_EQ (first_midi_region (*s, "Drums")->midi_source ()->path (), drums_file)
			<< "the session saved from goes on with its own files";
	}
	// The folder below interchange carries the name of the new session, not that of the one copied
	// from.
	const std::string copied =
		Glib::build_filename (folder ("copy"), "interchange", "copy", "midifiles", "Drums.mid");
	ASSERT_TRUE (Glib::file_test (copied, Glib::FILE_TEST_IS_REGULAR));
	EXPECT_EQ (read_file (copied), read_file (drums_file));

	/* the copy stands on its own; the missing file is still asked for where it was */
	ASSERT_EQ (::unlink (drums_file.c_str ()), 0);
	Answerer skip (-1);
	auto c = load_session ("copy");
	EXPECT_EQ (first_midi_region (*c, "Drums")->midi_source ()->path (), copied);
	EXPECT_EQ (notes_of (*first_midi_region (*c, "Drums")->midi_source ()), drums);
	// There was no file of Keys to copy, so the new session still refers to the place in the old
	// session's folder.
	EXPECT_EQ (skip.asked, std::vector<std::string> { keys_file });
}

TEST_F (MissingFileTest, LookingAgainSearchesTheFoldersAddedToTheSearchPathAndKeepsThem)
{
	const std::string elsewhere = tmp.file ("library");
	ASSERT_EQ (g_mkdir (elsewhere.c_str (), 0755), 0);
	const std::string moved = Glib::build_filename (elsewhere, Glib::path_get_basename (bass_file));
	ASSERT_EQ (::rename (bass_file.c_str (), moved.c_str ()), 0);

	std::vector<std::vector<std::string>> searched;
	Kiln::ScopedConnection c;
	Session::MissingFile.connect_same_thread (c, [&] (Session* s, std::string, DataType t) {
		// Noted before the folder is added on the next line, so that the check for its absence
		// sees the path as it was at the time of the question.
		searched.push_back (s->media ().source_search_path (t));
		s->config.set_audio_search_path (elsewhere);
		return 0;
	});
	{
		auto s = load_session ("two");
		ASSERT_EQ (searched.size (), 1u);
		EXPECT_EQ (std::count (searched[0].begin (), searched[0].end (), elsewhere), 0);
		auto src = boost::dynamic_pointer_cast<AudioFileSource> (first_region (*s, "Bass")->source ());
		ASSERT_TRUE (src);
		EXPECT_EQ (src->path (), moved);
		EXPECT_EQ (s->config.get_audio_search_path (), elsewhere) << "the folder added while loading stays";
		const std::vector<std::string> now = s->media ().source_search_path (DataType::AUDIO);
		// The added folder comes last, after the places searched already.
		EXPECT_EQ (now.back (), elsewhere);
		s->set_dirty ();
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	/* from the file's own search path now: nobody is asked */
	ASSERT_EQ (::rename (moved.c_str (), bass_file.c_str ()), 0);
	const std::string text = read_file (state);
	// Cuts the saved path down to the bare name. With a full path the file would be found
	// directly, and the search path kept in the session would not be tested.
	write_file (state,
		    std::regex_replace (text, std::regex ("file=\"[^\"]*" + Glib::path_get_basename (bass_file) + "\""),
					"file=\"" + Glib::path_get_basename (bass_file) + "\""));
	ASSERT_EQ (::rename (bass_file.c_str (), moved.c_str ()), 0);
	searched.clear ();
	auto s = load_session ("two");
	// The handler is still connected, so an empty list means that the load found the file through
	// the saved search path without asking.
	EXPECT_TRUE (searched.empty ());
	EXPECT_EQ (boost::dynamic_pointer_cast<AudioFileSource> (first_region (*s, "Bass")->source ())->path (), moved);
}
