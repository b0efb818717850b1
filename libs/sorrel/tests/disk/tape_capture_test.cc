/* A tape track's captures in a session whose cycles the test runs itself,
 * a tone track playing into the tape track: a forgotten capture gives the
 * tape back byte for byte, one that never ended (the program stopped) is
 * given back when the session is opened again, a full disk stops the
 * recording with what was written kept and readable, and the tape keeps
 * its one playlist whatever asks for another. */
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/disk_writer.h"
#include "sorrel/io.h"
#include "sorrel/playlist.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/tape_keep.h"
#include "sorrel/tape_writer.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

class TapeCaptureTest : public SessionTest
{
protected:
	/* a tone track feeding a new track of that mode, armed */
	boost::shared_ptr<AudioTrack> fed_track (Session& s, TrackMode mode, std::string const& name)
	{
		tone = add_tone_track (s, 1, 0.5, 20 * rate, name + " source", 440.0);
		boost::shared_ptr<AudioTrack> t =
			s.routes ()
				.new_audio_track (1, 2, nullptr, 1, name, PresentationInfo::max_order, mode)
				.front ();
		t->input ()->disconnect_all ();
		EXPECT_EQ (tone->output ()->connect (0, t->input ()->audio (0)->full_name ()), 0);
		t->rec_enable_control ()->set_value (1.0);
		EXPECT_EQ (engine->stop (), 0);
		return t;
	}

	/* one block, and what the engine's notifier would tell of it */
	void cycle ()
	{
		engine->process_callback (block);
		engine->emit_pending_xruns ();
	}

	/* a recording over [from, to) of the timeline, stopped there */
	void take (Session& s, samplepos_t from, samplepos_t to, bool forget = false)
	{
		s.record ().maybe_enable_record ();
		s.transport ().request_locate (from, true);
		while (s.transport ().transport_sample () < to) {
			cycle ();
		}
		s.transport ().request_stop (forget, false, TRS_UI);
		s.record ().finish_capture ();
	}

	/* the tone's loudness from now on */
	void tone_scale (float g)
	{
		boost::static_pointer_cast<AudioRegion> (tone->playlist ()->region_list ().front ())
			->set_scale_amplitude (g);
	}

	static std::string tape_path (AudioTrack const& t)
	{
		boost::shared_ptr<AudioRegion> r = t.tape_region ();
		return r ? boost::dynamic_pointer_cast<AudioFileSource> (r->audio_source (0))->path () : std::string ();
	}

	static samplecnt_t frames_of (std::string const& path)
	{
		SF_INFO info = {};
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		EXPECT_TRUE (sf) << path << ": " << sf_strerror (nullptr);
		if (sf) {
			sf_close (sf);
		}
		return sf ? info.frames : -1;
	}

	/* where a WAV file's samples end, as its chunks tell; -1 without them */
	static off_t samples_end (std::string const& b)
	{
		for (size_t at = 12; at + 8 <= b.size ();) {
			uint32_t len = 0;
			memcpy (&len, b.data () + at + 4, 4);
			if (b.compare (at, 4, "data") == 0) {
				return (off_t) (at + 8 + len + (len & 1));
			}
			at += 8 + len + (len & 1);
		}
		return -1;
	}

	boost::shared_ptr<AudioTrack> tone;
};

} // namespace

/* Stop and Forget Capture on a tape track: the take went over the tape's
 * samples and past its end; forgotten, the tape is what it was, byte for
 * byte, and plays as it did. A take kept after it leaves no keep behind. */
TEST_F (TapeCaptureTest, AForgottenTapeTakeGivesTheTapeBackByteForByte)
{
	Messages said;
	auto s = make_session ("forget");
	boost::shared_ptr<AudioTrack> t = fed_track (*s, Destructive, "Tape");
	ASSERT_NO_FATAL_FAILURE (take (*s, rate / 2, 2 * rate));
	const std::string path = tape_path (*t);
	ASSERT_FALSE (path.empty ()) << "the first take made the tape";
	const std::string before = read_file (path);
	boost::shared_ptr<AudioRegion> region = t->tape_region ();
	const samplecnt_t length = region->length ();
	std::vector<Sample> played (rate), now (rate);
	ASSERT_EQ (region->read_at (played.data (), rate, rate, 0), (samplecnt_t) rate);

	tone_scale (0.25f);
	ASSERT_NO_FATAL_FAILURE (take (*s, rate, 3 * rate, true));
	EXPECT_TRUE (read_file (path) == before) << "the tape as it was, byte for byte";
	EXPECT_FALSE (Glib::file_test (TapeKeep::path_of (path), Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (t->tape_region (), region);
	EXPECT_EQ (region->length (), length);
	ASSERT_EQ (region->read_at (now.data (), rate, rate, 0), (samplecnt_t) rate);
	EXPECT_TRUE (now == played) << "plays as before";

	/* kept, the next take stays and its keep goes */
	ASSERT_NO_FATAL_FAILURE (take (*s, rate, 3 * rate));
	EXPECT_FALSE (read_file (path) == before);
	EXPECT_FALSE (Glib::file_test (TapeKeep::path_of (path), Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (tape_path (*t), path) << "one tape";
	EXPECT_EQ (said.text, "");
}

/* The program stopped in the middle of a take on the tape: the next load
 * gives the tape back what the take went over (the state never knew the
 * take) and says so. */
TEST_F (TapeCaptureTest, ATakeThatNeverEndedIsGivenBackAtTheNextLoad)
{
	std::string path, before;
	{
		auto s = make_session ("crash");
		boost::shared_ptr<AudioTrack> t = fed_track (*s, Destructive, "Tape");
		ASSERT_NO_FATAL_FAILURE (take (*s, 0, rate));
		path = tape_path (*t);
		ASSERT_FALSE (path.empty ());
		ASSERT_EQ (s->state ().save_state (""), 0);
		before = read_file (path);
	}
	{
		/* what the disk holds when the program stops mid take: the tape
		 * written over, its keep beside it */
		std::string why;
		std::vector<std::unique_ptr<TapeFile>> files;
		files.push_back (TapeFile::open (path, why));
		ASSERT_TRUE (files[0]) << why;
		ASSERT_TRUE (files[0]->keep (why)) << why;
		TapeWriter w (std::move (files), 0, 0);
		std::vector<Sample> v (rate, 0.75f);
		Sample const* ch[1] = { v.data () };
		ASSERT_TRUE (w.begin (rate / 2, why) && w.write (ch, rate, why) && w.close (why)) << why;
	}
	ASSERT_FALSE (read_file (path) == before);
	auto s = load_session ("crash");
	EXPECT_TRUE (read_file (path) == before) << "given back before the tape was read";
	EXPECT_FALSE (Glib::file_test (TapeKeep::path_of (path), Glib::FILE_TEST_EXISTS));
	ASSERT_EQ (s->load_repairs ().size (), 1u);
	EXPECT_NE (s->load_repairs ()[0].find (path), std::string::npos) << s->load_repairs ()[0];
}

/* A disk that fills in the middle of a take, for a tape and a normal
 * track: the recording stops at once with why, naming the file; what was
 * written is kept, closed whole (nearly all the room used) and readable;
 * a later take on the tape goes onto the same tape. */
TEST_F (TapeCaptureTest, AFullDiskStopsTheTakeAndKeepsWhatWasWritten)
{
	struct Row {
		TrackMode mode;
		const char* name;
	} const rows[] = { { Normal, "Plain" }, { Destructive, "Tape" } };
	for (Row const& r : rows) {
		SCOPED_TRACE (r.name);
		Messages said;
		auto s = make_session (r.name);
		boost::shared_ptr<AudioTrack> t = fed_track (*s, r.mode, r.name);
		std::vector<std::string> told;
		Kiln::ScopedConnection c;
		DiskWriter::WriteFailed.connect_same_thread (c, [&] (std::string w) { told.push_back (w); });
		DiskWriter* w = t->disk_writer ();
		const rlim_t room = 300000;
		const samplepos_t from = rate / 4;
		{
			FileSizeLimit full (room);
			s->record ().maybe_enable_record ();
			s->transport ().request_locate (from, true);
			/* in step with the disk writer: each block written, or the failure told */
			for (int i = 0; i < 20 * rate / block && told.empty (); ++i) {
				cycle ();
				ASSERT_TRUE (eventually ([&] {
					engine->emit_pending_xruns ();
					return !told.empty () || !w->write_source (0) ||
					       w->write_source (0)->length () >= w->captured ();
				}));
			}
			ASSERT_EQ (told.size (), 1u) << "told once";
			EXPECT_NE (told[0].find ("\"" + s->audio_path () + "/" + r.name), std::string::npos) << told[0];
			EXPECT_NE (told[0].find ("File too large"), std::string::npos) << told[0];
			EXPECT_EQ (s->record ().record_status (), SessionRecord::Disabled) << "the recording stopped";
			cycle ();
			EXPECT_FALSE (w->capturing ());
			EXPECT_TRUE (s->transport ().transport_rolling ()) << "the transport rolls on";
			s->transport ().request_stop ();
			s->record ().finish_capture ();
		}
		ASSERT_EQ (t->playlist ()->n_regions (), 1u) << "what was written is kept";
		boost::shared_ptr<AudioRegion> kept =
			boost::static_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
		const std::string path = boost::dynamic_pointer_cast<AudioFileSource> (kept->audio_source (0))->path ();
		struct stat st;
		ASSERT_EQ (stat (path.c_str (), &st), 0);
		EXPECT_LE (st.st_size, (off_t) room);
		EXPECT_EQ (samples_end (read_file (path)), st.st_size) << "nothing half written after the samples";
		/* the file's end: the take's (a tape holds the timeline from 0) */
		const samplecnt_t frames = frames_of (path);
		EXPECT_EQ (frames, r.mode == Destructive ? kept->position () + kept->length () : kept->length ());
		EXPECT_GT ((off_t) frames * 4, (off_t) room - 8192) << "all but the last write kept";
		std::vector<Sample> v (100);
		ASSERT_EQ (kept->read_at (v.data (), kept->position () + kept->length () - 100, 100, 0), 100);
		EXPECT_GT (*std::max_element (v.begin (), v.end ()), 0.1f) << "what was recorded plays to its end";
		EXPECT_EQ (said.count ("lay before the start of the tape"), 0) << said.text;

		if (r.mode == Destructive) {
			/* room again: the next take goes on the same tape */
			const samplepos_t end = kept->position () + kept->length ();
			ASSERT_NO_FATAL_FAILURE (take (*s, end + rate / 4, end + rate));
			EXPECT_EQ (tape_path (*t), path);
			EXPECT_EQ (said.count ("cannot be written"), 0) << said.text;
			EXPECT_GT (t->tape_region ()->position () + t->tape_region ()->length (), end + rate / 2);
			EXPECT_EQ (frames_of (path), t->tape_region ()->position () + t->tape_region ()->length ());
		}
	}
}

/* A tape track has one playlist: asked for a new one (a script, a group
 * command) it keeps it; a new tape track still gets its first. */
TEST_F (TapeCaptureTest, ATapeTrackKeepsItsPlaylist)
{
	auto s = make_session ("playlists");
	boost::shared_ptr<AudioTrack> tape =
		s->routes ()
			.new_audio_track (1, 2, nullptr, 1, "Tape", PresentationInfo::max_order, Destructive)
			.front ();
	boost::shared_ptr<AudioTrack> plain = s->routes ().new_audio_track (1, 2, nullptr, 1, "Plain").front ();
	ASSERT_TRUE (tape->playlist ()) << "the first one";
	EXPECT_TRUE (tape->destructive ());
	EXPECT_FALSE (plain->destructive ());
	boost::shared_ptr<Playlist> const first = tape->playlist ();
	EXPECT_NE (tape->use_new_playlist (), 0);
	EXPECT_EQ (tape->playlist (), first);
	boost::shared_ptr<Playlist> const other = plain->playlist ();
	EXPECT_EQ (plain->use_new_playlist (), 0);
	EXPECT_NE (plain->playlist (), other);
}
