/* The file import's worker: audio of the formats libsndfile reads comes
 * in at the session's rate with its sound, a MIDI file as a MIDI source;
 * a cancel or a refused file leaves nothing in the session or its
 * folders. */
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sndfile.h>
#include <tessera/smf.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/import_status.h"
#include "sorrel/midi_source.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_media.h"
#include "sorrel/session_state.h"
#include "sorrel/tempo.h"
#include "sorrel/transient_detector.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

double
tone (int chan, double t)
{
	return 0.5 * sin (2.0 * M_PI * 440.0 * (chan + 1) * t);
}

/* seconds of a tone per channel (440 Hz times the channel's number) */
void
write_tone (std::string const& path, int format, int rate, int channels, double seconds)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = rate;
	info.channels = channels;
	info.format = format;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (nullptr, sf) << path << ": " << sf_strerror (nullptr);
	const sf_count_t n = (sf_count_t) llround (seconds * rate);
	std::vector<float> frames ((size_t) n * channels);
	for (sf_count_t i = 0; i < n; ++i) {
		for (int c = 0; c < channels; ++c) {
			frames[(size_t) i * channels + c] = (float) tone (c, (double) i / rate);
		}
	}
	ASSERT_EQ (n, sf_writef_float (sf, frames.data (), n));
	sf_close (sf);
}

std::vector<std::string>
files_in (std::string const& dir)
{
	std::vector<std::string> v;
	if (Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		Glib::Dir d (dir);
		for (std::string const& f : d) {
			v.push_back (f);
		}
	}
	return v;
}

} // namespace

class ImportFilesTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("imports");
		sources_before = s->media ().sources ().size ();
	}
	/* the session as it was: no new source, no file in its folders */
	void expect_nothing_left ()
	{
		EXPECT_EQ (sources_before, s->media ().sources ().size ());
		EXPECT_TRUE (files_in (s->audio_path ()).empty ()) << files_in (s->audio_path ()).front ();
		EXPECT_TRUE (files_in (s->midi_path ()).empty ());
		EXPECT_TRUE (s->media ().whole_file_regions ().empty ());
	}
	std::unique_ptr<Session> s;
	size_t sources_before = 0;
};

/* Each file gives one source per channel at 48 kHz, exactly as long as
 * the file at that rate (whole frames, whatever its channel count), whose samples are the tone sampled at 48 kHz (a
 * null test within what the format and the converter keep), and one whole-file region. */
TEST_F (ImportFilesTest, AudioFormatsComeInAtTheSessionRateWithTheirSound)
{
	struct Case {
		char const* file;
		int format;
		int rate;
		int channels;
		SrcQuality quality;
		double tolerance;
	} const cases[] = {
		{ "mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, SrcBest, 2e-3 },
		{ "st24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 96000, 2, SrcGood, 2e-3 },
		{ "six.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 6, SrcBest, 1e-6 },
		{ "st32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 44100, 2, SrcBest, 2e-3 },
		{ "mono24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 1, SrcQuick, 5e-3 },
		{ "st.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, SrcBest, 5e-2 },
		{ "lin16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32000, 1, SrcFast, 6e-2 },
		/* a converter of more than one channel gives a frame too many at the end */
		{ "st32k.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 32000, 2, SrcBest, 2e-3 },
		{ "st22.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 2, SrcBest, 2e-3 },
		{ "quad88.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 88200, 4, SrcBest, 2e-3 },
	};
	/* a length that no rate here divides into whole frames at 48 kHz */
	const double seconds = 0.50003;
	/* each case at its own quality: one import per file */
	size_t region_count = 0;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.file);
		write_tone (folder (c.file), c.format, c.rate, c.channels, seconds);
		ImportStatus one;
		one.paths.push_back (folder (c.file));
		one.quality = c.quality;
		s->media ().import_files (one);
		EXPECT_TRUE (one.done.load ());
		EXPECT_TRUE (one.errors.empty ()) << one.errors.front ();
		ASSERT_EQ ((size_t) c.channels, one.sources.size ());
		const samplecnt_t frames = (samplecnt_t) llround (seconds * c.rate);
		const samplecnt_t want = frames * 48000 / c.rate;
		for (int ch = 0; ch < c.channels; ++ch) {
			boost::shared_ptr<AudioFileSource> src =
				boost::dynamic_pointer_cast<AudioFileSource> (one.sources[ch]);
			ASSERT_TRUE (src);
			EXPECT_EQ (48000.f, src->sample_rate ());
			EXPECT_EQ (want, src->length ());
			std::vector<Sample> got ((size_t) src->length ());
			src->read (got.data (), 0, src->length ());
			/* the converter's ends ramp in and out */
			double worst = 0;
			for (size_t i = 200; i + 200 < got.size (); ++i) {
				worst = std::max (worst, std::fabs (got[i] - tone (ch, (double) i / 48000)));
			}
			EXPECT_LT (worst, c.tolerance) << "channel " << ch;
		}
		++region_count;
		EXPECT_EQ (region_count, s->media ().whole_file_regions ().size ());
	}
}

/* A Standard MIDI File becomes a MIDI source in the MIDI folder with the
 * file's events at their times, and a region over them. */
TEST_F (ImportFilesTest, MidiFileComesInAsMidiSource)
{
	std::vector<Tessera::SMF::MidiEvent> evs;
	const uint8_t on[3] = { 0x90, 60, 100 }, off[3] = { 0x80, 60, 0 }, on2[3] = { 0x91, 64, 90 };
	evs.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (0, 0), 3, on));
	evs.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (1, 0), 3, off));
	evs.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (2, 0), 3, on2));
	Tessera::SMF::write (folder ("song.mid"), evs);

	ImportStatus st;
	st.paths.push_back (folder ("song.mid"));
	s->media ().import_files (st);
	EXPECT_TRUE (st.errors.empty ()) << st.errors.front ();
	ASSERT_EQ (1u, st.sources.size ());
	boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (st.sources[0]);
	ASSERT_TRUE (m);
	EXPECT_EQ (s->midi_path (), Glib::path_get_dirname (m->path ()));
	EXPECT_TRUE (Glib::file_test (m->path (), Glib::FILE_TEST_IS_REGULAR));
	ASSERT_EQ (3u, m->model ().events ().size ());
	for (size_t i = 0; i < 3; ++i) {
		EXPECT_EQ (evs[i].time (), m->model ().events ()[i].time ());
		EXPECT_EQ (0, memcmp (evs[i].buffer (), m->model ().events ()[i].buffer (), 3));
	}
	EXPECT_EQ (1u, s->media ().whole_file_regions ().size ());
}

/* A file that ends bars after its only note (a clip with its rest) comes
 * in as long as the file, and its copy in the session keeps that length
 * when read again; a tempo map that starts later (as one imported with a
 * file starts at the import position) makes it no longer. */
TEST_F (ImportFilesTest, AMidiFileIsAsLongAsItsEndOfTrack)
{
	const uint8_t on[3] = { 0x90, 60, 100 }, off[3] = { 0x80, 60, 0 };
	std::vector<Tessera::SMF::MidiEvent> evs;
	evs.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (0, 0), 3, on));
	evs.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats (1, 0), 3, off));
	/* sixteen quarters at 120 a minute */
	const samplecnt_t sixteen = 16 * rate / 2;
	for (samplepos_t map_start : { (samplepos_t) 0, (samplepos_t) 10 * rate }) {
		SCOPED_TRACE (map_start);
		TempoMap& map = s->tempo_map ();
		ASSERT_TRUE (map.replace_tempo (*map.tempos ().front (), Tempo (120, 4), 0.0, map_start, AudioTime));
		const std::string file = folder ("clip-" + std::to_string (map_start) + ".mid");
		Tessera::SMF::write (file, evs, Horolog::Beats (16, 0));
		const size_t regions = s->media ().whole_file_regions ().size ();

		ImportStatus st;
		st.paths.push_back (file);
		s->media ().import_files (st);
		ASSERT_TRUE (st.errors.empty ()) << st.errors.front ();
		ASSERT_EQ (1u, st.sources.size ());
		boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (st.sources[0]);
		ASSERT_TRUE (m);
		EXPECT_EQ (Horolog::Beats (16, 0), m->length_beats ());
		ASSERT_EQ (regions + 1, s->media ().whole_file_regions ().size ());
		for (auto const& r : s->media ().whole_file_regions ()) {
			if (r->source (0) == m) {
				EXPECT_EQ (sixteen, r->length ());
			}
		}
		MidiSource again (*s, m->path (), 0);
		EXPECT_EQ (Horolog::Beats (16, 0), again.length_beats ()) << "the session's copy ends there too";
	}
}

namespace {

/* a format 1 file of a conductor track and three tracks: one of notes
 * named "Keys" played by "Grand/Piano", one named "../Bass" without an
 * instrument, one unnamed; times at 480 pulses a quarter note */
void
write_three_tracks (std::string const& path)
{
	auto chunk = [] (std::string const& body) {
		uint32_t const n = (uint32_t) body.size ();
		return std::string ("MTrk") + (char) (n >> 24) + (char) (n >> 16) + (char) (n >> 8) + (char) n + body;
	};
	auto meta = [] (int type, std::string const& text) {
		return std::string ("\0\xff", 2) + (char) type + (char) text.size () + text;
	};
	std::string const end ("\0\xff\x2f\0", 4);
	std::string const conductor = chunk (std::string ("\0\xff\x51\x03\x07\xa1\x20", 7) + end);
	std::string const keys = chunk (meta (3, "Keys") + meta (4, "Grand/Piano") +
					std::string ("\0\x90\x3c\x64\x83\x60\x80\x3c\0", 9) + end);
	std::string const bass =
		chunk (meta (3, "../Bass") + std::string ("\x81\x70\x91\x28\x50\x78\x81\x28\0", 9) + end);
	std::string const plain = chunk (std::string ("\0\x92\x40\x40\x10\x82\x40\0", 8) + end);
	std::ofstream (path, std::ios::binary)
		<< std::string ("MThd\0\0\0\6\0\1\0\4\x01\xe0", 14) << conductor << keys << bass << plain;
}

} // namespace

/* Each track of a MIDI file that holds events comes in as its own source
 * and region with that track's events, named after the file and the track
 * by the chosen name source, the track's number where the file names
 * nothing; names from the file never reach outside the MIDI folder. */
TEST_F (ImportFilesTest, EachTrackOfAMidiFileIsASourceNamedAsChosen)
{
	write_three_tracks (folder ("band.mid"));
	struct Case {
		MidiTrackNameSource by;
		std::vector<std::string> names;
	} const cases[] = {
		{ SMFTrackNumber, { "band-t2", "band-t3", "band-t4" } },
		{ SMFTrackName, { "band-Keys", "band-_Bass", "band-t4" } },
		{ SMFInstrumentName, { "band-Grand_Piano", "band-_Bass", "band-t4" } },
	};
	/* first note of each track: its time in quarter notes and key */
	std::pair<double, int> const firsts[] = { { 0.0, 60 }, { 0.5, 40 }, { 0.0, 64 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.by);
		ImportStatus st;
		st.midi_track_name_source = c.by;
		st.paths.push_back (folder ("band.mid"));
		s->media ().import_files (st);
		ASSERT_TRUE (st.errors.empty ()) << st.errors.front ();
		ASSERT_EQ (3u, st.sources.size ());
		for (size_t i = 0; i < 3; ++i) {
			boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (st.sources[i]);
			ASSERT_TRUE (m);
			EXPECT_EQ (c.names[i], m->name ());
			EXPECT_EQ (s->midi_path (), Glib::path_get_dirname (m->path ()));
			ASSERT_EQ (2u, m->model ().events ().size ()) << "a note on and its note off";
			EXPECT_DOUBLE_EQ (firsts[i].first, m->model ().events ()[0].time ().to_double ());
			EXPECT_EQ (firsts[i].second, m->model ().events ()[0].buffer ()[1]);
		}
	}
}

/* Split by channel, each channel a track uses comes in as a source of
 * its own named after the file (and the track) and the channel counted
 * from 1, with that channel's events; a system-exclusive message goes
 * with the first channel only. A track of one channel stays whole and
 * keeps its name; without the split a file of two channels is one
 * source. */
TEST_F (ImportFilesTest, MidiFileSplitByChannelGivesASourcePerChannelUsed)
{
	auto ev = [] (double beats, std::vector<uint8_t> const& b) {
		return Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, Horolog::Beats::from_double (beats),
						(uint32_t) b.size (), b.data ());
	};
	/* channel 10, then channel 1, a reset between */
	std::vector<Tessera::SMF::MidiEvent> const evs = {
		ev (0, { 0x99, 36, 100 }), ev (0.5, { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }),
		ev (1, { 0x89, 36, 0 }),   ev (1, { 0x90, 60, 90 }),
		ev (2, { 0xe0, 0, 0x40 }), ev (3, { 0x80, 60, 0 }),
	};
	Tessera::SMF::write (folder ("duo.mid"), evs);
	write_three_tracks (folder ("band.mid"));

	struct Case {
		char const* file;
		bool split;
		/* each source's name and its events' status bytes */
		std::vector<std::pair<std::string, std::vector<int>>> want;
	} const cases[] = {
		{ "duo.mid", true, { { "duo-ch1", { 0xf0, 0x90, 0xe0, 0x80 } }, { "duo-ch10", { 0x99, 0x89 } } } },
		{ "duo.mid", false, { { "duo", { 0x99, 0xf0, 0x89, 0x90, 0xe0, 0x80 } } } },
		{ "band.mid",
		  true,
		  { { "band-t2", { 0x90, 0x80 } }, { "band-t3", { 0x91, 0x81 } }, { "band-t4", { 0x92, 0x82 } } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.file) + (c.split ? " split" : " whole"));
		ImportStatus st;
		st.split_midi_channels = c.split;
		st.paths.push_back (folder (c.file));
		s->media ().import_files (st);
		ASSERT_TRUE (st.errors.empty ()) << st.errors.front ();
		ASSERT_EQ (c.want.size (), st.sources.size ());
		std::set<std::string> paths;
		for (size_t i = 0; i < c.want.size (); ++i) {
			boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (st.sources[i]);
			ASSERT_TRUE (m);
			EXPECT_EQ (c.want[i].first, m->name ());
			EXPECT_EQ (folder (c.file), m->origin ());
			paths.insert (m->path ());
			std::vector<int> got;
			for (auto const& e : m->model ().events ()) {
				got.push_back (e.buffer ()[0]);
			}
			EXPECT_EQ (c.want[i].second, got);
			/* what is on disk is what the source holds */
			EXPECT_EQ (got.size (), Tessera::SMF::read (m->path ()).size ());
		}
		EXPECT_EQ (c.want.size (), paths.size ()) << "a file per source";
	}
	EXPECT_EQ (2u + 1u + 3u, s->media ().whole_file_regions ().size ());
}

/* A FIFO, a truncated file, a file of noise, an empty file and a
 * truncated MIDI file are each refused with a message naming them, in
 * good time; the good file among them still comes in. */
TEST_F (ImportFilesTest, BadFilesAreRefusedWithAMessageAndLeaveNothing)
{
	ASSERT_EQ (0, mkfifo (folder ("pipe.wav").c_str (), 0600));
	write_tone (folder ("whole.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0.5);
	{
		std::ifstream in (folder ("whole.wav"), std::ios::binary);
		std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		std::ofstream (folder ("cut.wav"), std::ios::binary) << bytes.substr (0, bytes.size () / 2);
		std::string noise (5000, 'x');
		for (size_t i = 0; i < noise.size (); ++i) {
			noise[i] = (char) ((i * 7919) % 251);
		}
		std::ofstream (folder ("noise.wav"), std::ios::binary) << noise;
		std::ofstream (folder ("empty.wav"), std::ios::binary);
		std::ofstream (folder ("cut.mid"), std::ios::binary)
			<< std::string ("MThd\0\0\0\6\0\0\0\1\1\xe0MTrk\0\0\1\0\x90", 23);
	}
	char const* bad[] = { "pipe.wav", "cut.wav", "noise.wav", "empty.wav", "cut.mid" };
	for (char const* b : bad) {
		SCOPED_TRACE (b);
		ImportStatus st;
		st.paths.push_back (folder (b));
		s->media ().import_files (st);
		EXPECT_TRUE (st.done.load ());
		EXPECT_TRUE (st.sources.empty ());
		ASSERT_EQ (1u, st.errors.size ());
		EXPECT_NE (std::string::npos, st.errors[0].find (folder (b))) << st.errors[0];
		expect_nothing_left ();
	}

	ImportStatus all;
	for (char const* b : bad) {
		all.paths.push_back (folder (b));
	}
	all.paths.insert (all.paths.begin () + 2, folder ("whole.wav"));
	s->media ().import_files (all);
	EXPECT_EQ (5u, all.errors.size ());
	EXPECT_EQ (2u, all.sources.size ());
	EXPECT_EQ (6u, all.total);
}

/* Files whose header gives no length or only a guess of it, as encoders
 * write them: MP3s without an Info header (the guess is the first frame's
 * bit rate times the file's size: a varying rate makes it far too short,
 * tags make a constant rate one look longer) and a WAV written to a pipe
 * (its sizes 0xFFFFFFFF). Each is read to the end of its data, as the
 * encoder's own decoder reads it. Where an Info header gives the length,
 * the file is held to it: one cut short is refused, as other formats are. */
TEST_F (ImportFilesTest, FilesWhoseHeaderOnlyGuessesTheirLengthAreReadToTheEnd)
{
	write_tone (folder ("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 3.02);
	struct Case {
		char const* file;
		char const* encode;
		/* written to a pipe, which leaves no Info header in an MP3 */
		bool piped;
		bool cut;
	} const cases[] = {
		/* first, while nothing is imported */
		{ "vbr-info-cut.mp3", "-c:a libmp3lame -q:a 2 -id3v2_version 0", false, true },
		{ "vbr.mp3", "-c:a libmp3lame -q:a 2 -write_xing 0 -id3v2_version 0", true, false },
		{ "cbr-tagged.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 3 -metadata title=Tagged",
		  true, false },
		{ "streamed.wav", "-c:a pcm_s16le", true, false },
		/* a constant rate one, untagged: the guess is right */
		{ "cbr.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0", true, false },
		{ "vbr-info.mp3", "-c:a libmp3lame -q:a 2 -id3v2_version 0", false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		std::string const format = std::string (c.file).find (".mp3") != std::string::npos ? "mp3" : "wav";
		std::string const cmd = std::string ("ffmpeg -nostdin -loglevel error -threads 1 -y -i '") +
					folder ("tone.wav") + "' " + c.encode + " -f " + format + " " +
					(c.piped ? "- > '" + folder (c.file) + "'" : "'" + folder (c.file) + "'");
		ASSERT_EQ (0, system (cmd.c_str ())) << cmd;
		if (c.cut) {
			struct stat whole;
			ASSERT_EQ (0, stat (folder (c.file).c_str (), &whole));
			ASSERT_EQ (0, truncate (folder (c.file).c_str (), whole.st_size / 2));
		}
		/* what the encoder's decoder makes of it, in frames */
		std::string const count = folder (c.file) + ".raw";
		ASSERT_EQ (0, system ((std::string ("ffmpeg -nostdin -loglevel error -y -i '") + folder (c.file) +
				       "' -f s16le -ac 1 -ar 48000 '" + count + "'")
					      .c_str ()));
		struct stat st;
		ASSERT_EQ (0, stat (count.c_str (), &st));
		samplecnt_t const decoded = st.st_size / 2;
		ImportStatus one;
		one.paths.push_back (folder (c.file));
		s->media ().import_files (one);
		if (c.cut) {
			ASSERT_EQ (1u, one.errors.size ());
			EXPECT_NE (one.errors[0].find ("the file ends before the length its header gives"),
				   std::string::npos)
				<< one.errors[0];
			EXPECT_TRUE (one.sources.empty ());
			expect_nothing_left ();
			continue;
		}
		EXPECT_TRUE (one.errors.empty ()) << one.errors.front ();
		ASSERT_EQ (1u, one.sources.size ());
		/* the decoders may differ by a frame of the codec at each end */
		EXPECT_NEAR ((double) decoded, (double) one.sources[0]->length (), 2 * 1152) << "decoded " << decoded;
	}
}

/* A cancel while a file is being converted stops the worker soon, and
 * nothing of that file, nor of the files after it, is left. */
TEST_F (ImportFilesTest, CancelLeavesNothing)
{
	write_tone (folder ("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 60.0);
	write_tone (folder ("next.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.5);
	ImportStatus st;
	st.paths = { folder ("long.wav"), folder ("next.wav") };
	st.quality = SrcBest;
	std::thread worker ([&] { s->media ().import_files (st); });
	while (st.progress.load () <= 0.f && !st.done.load ()) {
		std::this_thread::yield ();
	}
	st.cancel = true;
	worker.join ();
	ASSERT_LT (st.progress.load (), 1.f) << "the import ended before the cancel";
	EXPECT_TRUE (st.done.load ());
	EXPECT_TRUE (st.sources.empty ());
	EXPECT_TRUE (st.errors.empty ());
	EXPECT_EQ (1u, st.current);
	expect_nothing_left ();
}

/* A caller that hands the files over one run each has them numbered
 * across its whole call; the sources keep the file they came from, also
 * through a save and a load. */
TEST_F (ImportFilesTest, FilesAreNumberedAcrossRunsAndSourcesKnowTheirFile)
{
	write_tone (folder ("one.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 0.1);
	write_tone (folder ("two.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 0.1);
	ImportStatus st;
	st.current = 2;
	st.total = 3;
	st.paths = { folder ("one.wav") };
	s->media ().import_files (st);
	EXPECT_EQ (2u, st.current) << "the second file of the call";
	EXPECT_EQ (3u, st.total);

	EXPECT_EQ (2u, s->media ().count_sources_by_origin (folder ("one.wav")));
	EXPECT_EQ (0u, s->media ().count_sources_by_origin (folder ("two.wav")));
	ImportStatus again;
	again.paths = { folder ("two.wav"), folder ("one.wav") };
	s->media ().import_files (again);
	EXPECT_EQ (2u, again.current);
	EXPECT_EQ (2u, again.total);
	EXPECT_EQ (4u, s->media ().count_sources_by_origin (folder ("one.wav")));
	EXPECT_EQ (1u, s->media ().count_sources_by_origin (folder ("two.wav")));

	s->state ().save_state ("");
	s.reset ();
	s = load_session ("imports");
	ASSERT_TRUE (s);
	EXPECT_EQ (4u, s->media ().count_sources_by_origin (folder ("one.wav")));
	EXPECT_EQ (1u, s->media ().count_sources_by_origin (folder ("two.wav")));
}

namespace {

std::string
bytes_of (std::string const& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
}

void
put_bytes (std::string const& path, std::string const& bytes)
{
	std::ofstream (path, std::ios::binary) << bytes;
}

} // namespace

/* Files whose headers claim what they do not hold: a FLAC file of one
 * second whose stream information claims 2^36-1 samples, an Ogg Vorbis
 * file cut at half its length (its length unknown), a WAV file of 64
 * channels at 1 Hz. Each is refused with a message naming it before
 * anything is allocated for what it claims, by the import (on its worker
 * thread, as the editor runs it) and by the audition, and leaves nothing;
 * a file at a low rate that can be converted still comes in. */
TEST_F (ImportFilesTest, FilesClaimingWhatTheyDoNotHoldAreRefusedBeforeAnythingIsAllocated)
{
	write_tone (folder ("one.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, 1.0);
	std::string flac = bytes_of (folder ("one.flac"));
	ASSERT_EQ ("fLaC", flac.substr (0, 4));
	/* the 36-bit sample count ends the STREAMINFO block's first 18 bytes */
	flac[21] = (char) (flac[21] | 0x0f);
	flac.replace (22, 4, "\xff\xff\xff\xff");
	put_bytes (folder ("huge.flac"), flac);

	write_tone (folder ("whole.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, 2.0);
	std::string const ogg = bytes_of (folder ("whole.ogg"));
	put_bytes (folder ("half.ogg"), ogg.substr (0, ogg.size () / 2));

	write_tone (folder ("slow.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 64, 4.0);
	ASSERT_EQ (556u, bytes_of (folder ("slow.wav")).size ());

	struct Case {
		char const* file;
		char const* says;
	} const cases[] = {
		{ "huge.flac", "claims" },
		{ "half.ogg", "cut short" },
		{ "slow.wav", "1 Hz cannot be converted" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		ImportStatus st;
		st.paths.push_back (folder (c.file));
		std::thread worker ([&] { s->media ().import_files (st); });
		worker.join ();
		EXPECT_TRUE (st.done.load ());
		EXPECT_TRUE (st.sources.empty ());
		ASSERT_EQ (1u, st.errors.size ());
		EXPECT_NE (std::string::npos, st.errors[0].find (folder (c.file))) << st.errors[0];
		EXPECT_NE (std::string::npos, st.errors[0].find (c.says)) << st.errors[0];
		expect_nothing_left ();
		try {
			s->audition ().audition_file (folder (c.file));
			ADD_FAILURE () << "auditioned";
		} catch (Session::Failed const& e) {
			EXPECT_NE (std::string::npos, std::string (e.what ()).find (folder (c.file))) << e.what ();
		}
	}

	/* 240 times its rate: converted in blocks of a bounded size */
	write_tone (folder ("low.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 200, 4, 2.0);
	ImportStatus low;
	low.paths.push_back (folder ("low.wav"));
	s->media ().import_files (low);
	EXPECT_TRUE (low.errors.empty ()) << low.errors.front ();
	ASSERT_EQ (4u, low.sources.size ());
	EXPECT_NEAR (96000.0, (double) boost::dynamic_pointer_cast<AudioFileSource> (low.sources[3])->length (), 2.0);
}

/* A session copied to a folder of another name finds the sources it has
 * under its old name and imports new ones under its own, also after it is
 * saved and loaded again. */
TEST_F (ImportFilesTest, ASessionCopiedToAFolderOfAnotherNameImportsUnderItsOwnName)
{
	write_tone (folder ("first.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 0.5);
	write_tone (folder ("second.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 0.25);
	ImportStatus first;
	first.paths = { folder ("first.wav") };
	s->media ().import_files (first);
	ASSERT_TRUE (first.errors.empty ()) << first.errors.front ();
	ASSERT_EQ (0, s->state ().save_state (""));
	s.reset ();
	ASSERT_EQ (0, system (("cp -r '" + folder ("imports") + "' '" + folder ("Copy") + "'").c_str ()));

	auto copy = [&] {
		std::unique_ptr<Session> c (new Session (*engine, folder ("Copy"), "imports"));
		engine->set_session (c.get ());
		return c;
	};
	std::unique_ptr<Session> c = copy ();
	ASSERT_EQ (1u, c->media ().sources ().size ());
	boost::shared_ptr<AudioFileSource> old =
		boost::dynamic_pointer_cast<AudioFileSource> (c->media ().sources ().begin ()->second);
	ASSERT_TRUE (old);
	EXPECT_EQ (folder ("Copy") + "/interchange/imports/audiofiles", Glib::path_get_dirname (old->path ()));
	EXPECT_EQ (24000, old->length ());

	ImportStatus second;
	second.paths = { folder ("second.wav") };
	c->media ().import_files (second);
	ASSERT_TRUE (second.errors.empty ()) << second.errors.front ();
	ASSERT_EQ (1u, second.sources.size ());
	boost::shared_ptr<AudioFileSource> made = boost::dynamic_pointer_cast<AudioFileSource> (second.sources[0]);
	EXPECT_EQ (folder ("Copy") + "/interchange/Copy/audiofiles", Glib::path_get_dirname (made->path ()));
	ASSERT_EQ (0, c->state ().save_state (""));
	c.reset ();

	c = copy ();
	std::set<samplecnt_t> lengths;
	for (auto const& src : c->media ().sources ()) {
		lengths.insert (boost::dynamic_pointer_cast<AudioFileSource> (src.second)->length ());
	}
	EXPECT_EQ (std::set<samplecnt_t> ({ 12000, 24000 }), lengths);
}

namespace {

std::string
be32 (uint32_t n)
{
	return std::string () + (char) (n >> 24) + (char) (n >> 16) + (char) (n >> 8) + (char) n;
}

std::string
vlq (uint32_t v)
{
	std::string out (1, (char) (v & 0x7f));
	while (v >>= 7) {
		out.insert (out.begin (), (char) (0x80 | (v & 0x7f)));
	}
	return out;
}

/* a format 1 file of the tracks given (their bytes before the end of track) */
std::string
smf (uint16_t division, std::vector<std::string> const& tracks)
{
	std::string f = std::string ("MThd\0\0\0\6\0\1", 10) + (char) (tracks.size () >> 8) + (char) tracks.size () +
			(char) (division >> 8) + (char) division;
	for (std::string const& t : tracks) {
		std::string const body = t + std::string ("\0\xff\x2f\0", 4);
		f += "MTrk" + be32 ((uint32_t) body.size ()) + body;
	}
	return f;
}

std::string const one_note ("\0\x90\x3c\x64\x60\x80\x3c\0", 8);

std::string
named (std::string const& name)
{
	return std::string ("\0\xff\x03", 3) + (char) name.size () + name + one_note;
}

} // namespace

/* Track names that are no UTF-8 (ff fe fd, or "Keys" with one byte
 * changed) become valid text (Latin-1) before they name sources and
 * regions, so that the session saves and loads again with them. */
TEST_F (ImportFilesTest, TrackNamesThatAreNoTextAreMadeTextAndTheSessionSaves)
{
	put_bytes (folder ("odd.mid"), smf (480, { named ("\xff\xfe\xfd"), named ("Ke\xf9s") }));
	ImportStatus st;
	st.midi_track_name_source = SMFTrackName;
	st.paths.push_back (folder ("odd.mid"));
	s->media ().import_files (st);
	ASSERT_TRUE (st.errors.empty ()) << st.errors.front ();
	ASSERT_EQ (2u, st.sources.size ());
	EXPECT_EQ ("odd-\xc3\xbf\xc3\xbe\xc3\xbd", st.sources[0]->name ());
	EXPECT_EQ ("odd-Ke\xc3\xb9s", st.sources[1]->name ());
	for (auto const& r : s->media ().whole_file_regions ()) {
		EXPECT_TRUE (g_utf8_validate (r->name ().c_str (), -1, nullptr)) << r->name ();
	}
	ASSERT_EQ (0, s->state ().save_state ("")) << "the names made the session unsaveable";
	s.reset ();
	s = load_session ("imports");
	std::set<std::string> names;
	for (auto const& src : s->media ().sources ()) {
		names.insert (src.second->name ());
	}
	EXPECT_EQ (std::set<std::string> ({ "odd-\xc3\xbf\xc3\xbe\xc3\xbd", "odd-Ke\xc3\xb9s" }), names);
}

/* Small MIDI files that would make the import write or work without end
 * are refused with a message naming them, in good time, and leave
 * nothing: gaps of 2^28-1 ticks at one tick a quarter note, ten thousand
 * tracks, a file larger than a MIDI file has any need to be. */
TEST_F (ImportFilesTest, MidiFilesPastWhatAnImportTakesAreRefusedAndLeaveNothing)
{
	std::string gaps;
	for (int i = 0; i < 50000; ++i) {
		gaps += vlq ((1u << 28) - 1) + std::string ("\x90\x3c\x64", 3);
	}
	put_bytes (folder ("gaps.mid"), smf (1, { gaps }));
	put_bytes (folder ("crowd.mid"), smf (480, std::vector<std::string> (10000, one_note)));
	put_bytes (folder ("big.mid"), smf (480, { one_note }));
	ASSERT_EQ (0, truncate (folder ("big.mid").c_str (), 17 << 20));

	struct Case {
		char const* file;
		char const* says;
	} const cases[] = {
		{ "gaps.mid", "later than quarter note 100000" },
		{ "crowd.mid", "10000 tracks of events, more than the 256" },
		{ "big.mid", "larger than the 16 MB" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		ImportStatus st;
		st.paths.push_back (folder (c.file));
		s->media ().import_files (st);
		EXPECT_TRUE (st.sources.empty ());
		ASSERT_EQ (1u, st.errors.size ());
		EXPECT_NE (std::string::npos, st.errors[0].find (folder (c.file))) << st.errors[0];
		EXPECT_NE (std::string::npos, st.errors[0].find (c.says)) << st.errors[0];
		expect_nothing_left ();
	}

	/* 256 tracks and a last note at quarter note 100000 still come in */
	put_bytes (folder ("full.mid"),
		   smf (1, std::vector<std::string> (256, vlq (100000) + std::string ("\x90\x3c\x64", 3))));
	ImportStatus full;
	full.paths.push_back (folder ("full.mid"));
	s->media ().import_files (full);
	EXPECT_TRUE (full.errors.empty ()) << full.errors.front ();
	EXPECT_EQ (256u, full.sources.size ());
}

/* With "auto-analyse-audio" on, a file's onsets are found as it comes in:
 * a region cut from it has those within it, at their places on the
 * timeline; one with transients of its own keeps those. Off, none. */
TEST_F (ImportFilesTest, ImportedAudioIsAnalysedForOnsetsWhenAsked)
{
	struct Keep {
		bool const was = Config->get_auto_analyse_audio ();
		~Keep () { Config->set_auto_analyse_audio (was); }
	} const keep;
	/* a click at each of 0.25, 0.5, 0.75 s in silence */
	std::vector<float> v (48000, 0.f);
	for (int at : { 12000, 24000, 36000 }) {
		for (int i = 0; i < 400; ++i) {
			v[at + i] = 0.8f * (float) std::sin (2.0 * M_PI * 1000.0 * i / 48000.0);
		}
	}
	for (bool on : { false, true }) {
		SCOPED_TRACE (on ? "on" : "off");
		Config->set_auto_analyse_audio (on);
		std::string const path = folder (on ? "clicks-on.wav" : "clicks-off.wav");
		SF_INFO info = {};
		info.samplerate = 48000;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* f = sf_open (path.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (f);
		sf_writef_float (f, v.data (), (sf_count_t) v.size ());
		sf_close (f);
		std::vector<boost::shared_ptr<AudioFileSource>> made = s->media ().import_audio_file (path);
		ASSERT_EQ (1u, made.size ());
		/* from 0.4 s to the end, placed at 2 s */
		boost::shared_ptr<AudioRegion> r =
			AudioRegion::create (*s, Region::SourceList (1, made.front ()), "cut", 19200, 28800);
		r->set_position (96000);
		std::vector<samplepos_t> const t = r->transients ();
		if (!on) {
			EXPECT_TRUE (t.empty ());
			continue;
		}
		/* found to a block of the level */
		samplecnt_t const block = TransientDetector (48000.f).block_size ();
		ASSERT_EQ (2u, t.size ());
		EXPECT_NEAR (96000 + 24000 - 19200, t[0], block);
		EXPECT_NEAR (96000 + 36000 - 19200, t[1], block);
		r->remove_transient (t[0]);
		EXPECT_EQ (std::vector<samplepos_t> { t[1] }, r->transients ()) << "edited as the region's own";
	}
}
