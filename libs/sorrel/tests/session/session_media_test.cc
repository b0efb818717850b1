/* Bringing the media a session uses from outside into its folder: each
 * outside audio and MIDI file is copied under a free name and its source
 * uses the copy (also after save and reload), the files already inside
 * stay, the originals are left alone, and the copying is told file by
 * file. */

#include <sys/stat.h>

#include <set>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

class SessionMediaTest : public SorrelTest::SessionTest
{
};

TEST_F (SessionMediaTest, OutsideFilesAreCopiedInAndTheSourcesUseTheCopies)
{
	SorrelTest::TempDir outside ("sorrel-outside");
	const std::string wav = outside.file ("take.wav");
	SorrelTest::write_tone (wav, 48000, 1, 440, 0.5, 4800);
	const std::string mid = outside.file ("riff.mid");

	Kiln::ID audio_id, midi_id, inside_id;
	std::string inside_path;
	{
		std::unique_ptr<Session> s = make_session ("Media");
		ASSERT_EQ (1u, s->routes ().new_midi_track (1, "Keys").size ()); // makes the MIDI folder
		{
			boost::shared_ptr<MidiSource> w = SourceFactory::createWritable (
				*s, Glib::build_filename (s->midi_path (), "scratch.mid"));
			Glib::Threads::Mutex::Lock lm (w->mutex ());
			w->mark_streaming_write_started (lm, 0);
			uint8_t const on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
			w->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (), 3, on));
			w->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, off));
			w->mark_streaming_write_completed (lm);
			ASSERT_EQ (0, ::rename (w->path ().c_str (), mid.c_str ()));
			s->media ().remove_source (w);
		}
		boost::shared_ptr<AudioFileSource> a (new AudioFileSource (*s, wav));
		s->media ().add_source (a);
		boost::shared_ptr<MidiSource> m = SourceFactory::createExternal (*s, mid, 0);
		ASSERT_TRUE (m);
		std::vector<Sample> quiet (100, 0.f);
		boost::shared_ptr<AudioFileSource> in = AudioFileSource::create (*s, "inside", quiet.data (), 100);
		ASSERT_TRUE (in);
		inside_path = in->path ();
		/* a file of that name is in the way already */
		Glib::file_set_contents (Glib::build_filename (s->audio_path (), "take.wav"), "other");
		audio_id = a->id ();
		midi_id = m->id ();
		inside_id = in->id ();

		std::vector<std::string> counts;
		std::set<std::string> names;
		s->media ().bring_all_sources_into_session ([&] (uint32_t n, uint32_t total, std::string const& name) {
			counts.push_back (std::to_string (n) + "/" + std::to_string (total));
			names.insert (name);
		});
		EXPECT_EQ ((std::vector<std::string> { "1/2", "2/2" }), counts);
		EXPECT_EQ ((std::set<std::string> { "riff.mid", "take.wav" }), names);

		EXPECT_EQ (Glib::build_filename (s->audio_path (), "take-1.wav"), a->path ());
		EXPECT_EQ (Glib::build_filename (s->midi_path (), "riff.mid"), m->path ());
		EXPECT_EQ (inside_path, in->path ());
		EXPECT_EQ (SorrelTest::read_file (wav), SorrelTest::read_file (a->path ()));
		EXPECT_EQ (SorrelTest::read_file (mid), SorrelTest::read_file (m->path ()));
		EXPECT_EQ ("other", SorrelTest::read_file (Glib::build_filename (s->audio_path (), "take.wav")));
		EXPECT_TRUE (Glib::file_test (wav, Glib::FILE_TEST_EXISTS)) << "the original stays";
		Sample got[10];
		EXPECT_EQ (10, a->read (got, 100, 10)) << "the copy plays";
		ASSERT_EQ (0, s->state ().save_state (""));
	}
	std::unique_ptr<Session> back = load_session ("Media");
	auto a = boost::dynamic_pointer_cast<AudioFileSource> (back->media ().source_by_id (audio_id));
	auto m = boost::dynamic_pointer_cast<MidiSource> (back->media ().source_by_id (midi_id));
	ASSERT_TRUE (a && m);
	EXPECT_EQ (Glib::build_filename (back->audio_path (), "take-1.wav"), a->path ());
	EXPECT_EQ (Glib::build_filename (back->midi_path (), "riff.mid"), m->path ());
	EXPECT_EQ (1u, m->model ().notes ().size ());
}

/* A source whose outside file is not a plain file is named and left
 * where it is; nothing half-written is left behind. */
TEST_F (SessionMediaTest, AFileThatIsNotPlainIsNamedAndLeftWhereItIs)
{
	SorrelTest::TempDir outside ("sorrel-outside");
	const std::string wav = outside.file ("take.wav");
	SorrelTest::write_tone (wav, 48000, 1, 440, 0.5, 4800);
	std::unique_ptr<Session> s = make_session ("Pipe");
	boost::shared_ptr<AudioFileSource> a (new AudioFileSource (*s, wav));
	s->media ().add_source (a);
	/* the file turns into a pipe under the source's feet */
	ASSERT_EQ (0, ::unlink (wav.c_str ()));
	ASSERT_EQ (0, ::mkfifo (wav.c_str (), 0600));
	SorrelTest::Messages msgs;
	s->media ().bring_all_sources_into_session (nullptr);
	EXPECT_EQ (wav, a->path ());
	EXPECT_EQ (1, msgs.count ("not a plain file")) << msgs.text;
	Glib::Dir d (s->audio_path ());
	EXPECT_EQ (std::vector<std::string> (), std::vector<std::string> (d.begin (), d.end ()));
}

} // namespace
