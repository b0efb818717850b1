/*
 * Writes small audio files, opens them as session sources and compares what comes back with
 * samples worked out some other way: by libsndfile, by the generator function, or by a render of
 * the same audio imported. Helpers in the unnamed namespaces make the files and do the comparing.
 * The tests then take a file through reading, saving, loading, going missing, being replaced and
 * being copied into the session. Session blocks are scoped so that one session is closed before
 * its files are moved or it is loaded again. Signal handlers and static flags are shared by the
 * whole process, so they are held by scoped objects that undo them on the way out.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sys/stat.h>

#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/bus_profile.h"
#include "sorrel/disk_reader.h"
#include "sorrel/playlist.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* distinct values per frame and channel, so a wrong offset or channel shows */
float
value (int frame, int chan)
{
	// The result stays within -0.5 to 0.75, so integer formats store it without clipping. Frame 0
	// gives 0 on channel 0 and about 0.67 on channel 1 (0.5 * sin (1) + 0.25), so a swapped
	// channel is visible from the first sample.
	return (float) (0.5 * sin (0.01 * frame + chan)) + (chan ? 0.25f : 0.f);
}

/* a float WAV as some tools write it: an 18-byte format chunk, so that its
 * samples start off their alignment */
const int float_wav_odd_offset = -1;

// Builds the header byte by byte in a string, since the layout is the point here. The numbers are
// put in low byte first by the two lambdas, while the samples are copied as they lie in memory,
// which matches the format on a little-endian machine.
void
write_odd_float_wav (std::string const& path, int channels, int frames)
{
	std::string h;
	auto u32 = [&h] (uint32_t v) {
		for (int i = 0; i < 4; ++i) {
			h += (char) (v >> (8 * i));
		}
	};
	auto u16 = [&h] (uint16_t v) { h += (char) v, h += (char) (v >> 8); };
	// The size of the samples in bytes, four for each float: 30011 stereo frames make 240088.
	const uint32_t data = (uint32_t) (frames * channels * 4);
	h += "RIFF";
	// What follows this field: "WAVE", the format chunk's 8-byte head and 18-byte body, the data
	// chunk's 8-byte head, and the samples. For 240088 bytes of samples that is 240126, and the
	// whole file is 8 bytes longer.
	u32 (4 + 8 + 18 + 8 + data);
	h += "WAVEfmt ";
	// Two bytes more than the plain 16-byte format chunk. They hold the size of an extension,
	// written below as 0, and are what pushes the samples off a multiple of four.
	u32 (18);
	// Format tag 3 marks IEEE float samples; with tag 1 the same bytes would be taken as integers.
	u16 (3);
	u16 ((uint16_t) channels);
	u32 (48000);
	u32 (48000u * 4 * channels);
	u16 ((uint16_t) (4 * channels));
	u16 (32);
	u16 (0);
	h += "data";
	u32 (data);
	// The header comes to 46 bytes, which leaves 2 over when divided by 4. If an edit to the
	// header changed that, the odd cases would go on passing without testing an unaligned start,
	// so it is checked here.
	ASSERT_EQ (h.size () % 4, 2u);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			const float v = value (i, c);
			h.append ((char const*) &v, 4);
		}
	}
	// The stream is a temporary, so it is flushed and closed at the end of this statement and the
	// file is complete when the caller opens it.
	std::ofstream (path, std::ios::binary) << h;
}

// Fills a file with value() for each frame and channel. A failed ASSERT leaves this helper but not
// the test that called it, so the test goes on to its own checks of the file.
void
write_file (std::string const& path, int format, int channels, int frames)
{
	// This has to come before the format is masked: -1 has all its bits set, so it would pass the
	// mask as a container type and go to libsndfile as a format.
	if (format == float_wav_odd_offset) {
		write_odd_float_wav (path, channels, frames);
		return;
	}
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = channels;
	// A bare sample type such as SF_FORMAT_PCM_16 has no container bits and becomes a WAV; one
	// that names its container, such as SF_FORMAT_WAVEX, is kept as given.
	info.format = (format & SF_FORMAT_TYPEMASK) ? format : SF_FORMAT_WAV | format;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (sf, nullptr);
	std::vector<float> buf ((size_t) frames * channels);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			buf[(size_t) i * channels + c] = value (i, c);
		}
	}
	ASSERT_EQ (sf_writef_float (sf, buf.data (), frames), frames);
	// Closing brings the sizes in the header up to date, so the file must not be read before this.
	sf_close (sf);
}

/* what read() gives for [start, start + cnt), and how many it said */
std::vector<Sample>
read_range (AudioFileSource const& src, samplepos_t start, samplecnt_t cnt, samplecnt_t& got)
{
	// -9 lies outside anything value() gives, so a sample that read() did not write can be told
	// from one it did.
	std::vector<Sample> v ((size_t) cnt, -9.f);
	got = src.read (v.data (), start, cnt);
	return v;
}

// Checks one source against the whole of its channel in want. It needs a file of at least 10000
// frames, because the read back below covers 1000 up to 10000, and want must hold one value for
// each frame.
void
expect_reads (AudioFileSource const& src, int frames, std::vector<float> const& want)
{
	ASSERT_EQ (src.length (), frames);
	samplecnt_t got = 0;
	std::vector<Sample> all = read_range (src, 0, frames, got);
	EXPECT_EQ (got, frames);
	EXPECT_EQ (all, want);

	/* on through the file in a render's small blocks, then back to
	 * where it was: the same samples as one read */
	std::vector<Sample> blocks;
	// 506 does not divide 30011: after 59 full blocks the last starts at 29854 and gets 157
	// samples, so a short block is covered as well.
	for (samplepos_t p = 0; p < frames; p += 506) {
		std::vector<Sample> b = read_range (src, p, 506, got);
		EXPECT_EQ (got, std::min<samplecnt_t> (506, frames - p));
		// Just the samples reported as read are kept; the rest of a short block is still the -9
		// filler and would spoil the comparison.
		blocks.insert (blocks.end (), b.begin (), b.begin () + got);
	}
	EXPECT_EQ (blocks, want);
	std::vector<Sample> back = read_range (src, 1000, 9000, got);
	EXPECT_EQ (got, 9000);
	EXPECT_TRUE (std::equal (back.begin (), back.end (), want.begin () + 1000)) << "read back";

	/* across the end: only what the file has, the rest untouched */
	std::vector<Sample> tail = read_range (src, frames - 10, 64, got);
	EXPECT_EQ (got, 10);
	for (int i = 0; i < 64; ++i) {
		EXPECT_EQ (tail[i], i < 10 ? want[frames - 10 + i] : -9.f) << i;
	}
	// A start right at the end, or before the beginning, is answered with a count of 0.
	read_range (src, frames, 16, got);
	EXPECT_EQ (got, 0);
	read_range (src, -1, 16, got);
	EXPECT_EQ (got, 0);

	// The peak is taken over this channel's samples without sign, and compared exactly: a peak
	// over all channels of the file would not match for a channel quieter than its neighbour.
	float peak = 0.f;
	for (float v : want) {
		peak = std::max (peak, std::fabs (v));
	}
	EXPECT_EQ (src.max_amplitude (), peak);
}

/* each read as the butler makes it too (the file, not the mapping) */
void
expect_reads_everywhere (AudioFileSource const& src, int frames, std::vector<float> const& want)
{
	expect_reads (src, frames, want);
	std::thread butler ([&] {
		DiskReader::set_in_butler (true);
		expect_reads (src, frames, want);
	});
	// Joined before returning, because the thread uses src and want by reference.
	butler.join ();
}

} // namespace

// Each case writes a file, decodes all of it with libsndfile, picks one channel out as the
// expected samples and compares a source for that channel with them, first with the transport
// stopped and then after asking it to roll.
TEST_F (SessionTest, SourcesReadTheirFilesInEveryFormatAndWhileRolling)
{
	std::unique_ptr<Session> s = make_session ("Formats");
	const int frames = 30011;
	struct Case {
		const char* file;
		int format;
		int channels;
		uint16_t channel;
	} const cases[] = {
		{ "mono.wav", SF_FORMAT_FLOAT, 1, 0 },
		{ "pcm16.wav", SF_FORMAT_PCM_16, 1, 0 },
		{ "stereo.wav", SF_FORMAT_FLOAT, 2, 0 },
		{ "stereo-right.wav", SF_FORMAT_FLOAT, 2, 1 },
		{ "three.wav", SF_FORMAT_PCM_16, 3, 2 },
		{ "extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 1 },
		{ "extensible-three.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 3, 2 },
		{ "odd-mono.wav", float_wav_odd_offset, 1, 0 },
		{ "odd-stereo.wav", float_wav_odd_offset, 2, 1 },
	};
	for (Case const& c : cases) {
		// Names the file in any failure reported from the shared helpers, whose own lines are the
		// same for all cases.
		SCOPED_TRACE (c.file);
		const std::string path = tmp.file (c.file);
		write_file (path, c.format, c.channels, frames);
		/* the samples as the library converts them */
		std::vector<float> want (frames);
		{
			// The expected samples are not taken from value(), since 16-bit files round them and
			// the comparisons are exact.
			SF_INFO info;
			memset (&info, 0, sizeof (info));
			SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
			ASSERT_NE (sf, nullptr);
			std::vector<float> all ((size_t) frames * c.channels);
			ASSERT_EQ (sf_readf_float (sf, all.data (), frames), frames);
			sf_close (sf);
			for (int i = 0; i < frames; ++i) {
				// Frames lie interleaved: channel 2 of a three-channel file has its frame 1 at
				// index 1 * 3 + 2 = 5.
				want[i] = all[(size_t) i * c.channels + c.channel];
			}
		}
		AudioFileSource src (*s, path, c.channel);
		EXPECT_EQ (c.channel, src.channel ());
		expect_reads_everywhere (src, frames, want);
		s->transport ().request_transport_speed (1.0);
		expect_reads_everywhere (src, frames, want);
		// Stopped again, so that the next case's first pass runs with the transport at rest.
		s->transport ().request_transport_speed (0.0);
	}
	/* a channel the file lacks is refused, naming the file */
	try {
		// Channels count from 0, so 2 asks for a third. The loop above left stereo.wav in place
		// with two.
		AudioFileSource src (*s, tmp.file ("stereo.wav"), 2);
		ADD_FAILURE () << "a third channel of a stereo file";
	} catch (AudioFileSource::Failed const& e) {
		EXPECT_NE (std::string (e.what ()).find (tmp.file ("stereo.wav")), std::string::npos) << e.what ();
	}
}

namespace {

/* the session's file sources: channel by path, in channel order */
std::vector<std::pair<std::string, uint16_t>>
file_channels (Session const& s)
{
	// The cast gives null for a source that is not an audio file, which is then skipped. The sort
	// looks at the channel alone, so two files with the same channel number would come out in no
	// fixed order; the callers have one file with channels 0 and 1.
	std::vector<std::pair<std::string, uint16_t>> v;
	for (auto const& src : s.media ().sources ()) {
		if (auto a = boost::dynamic_pointer_cast<AudioFileSource> (src.second)) {
			v.emplace_back (a->path (), a->channel ());
		}
	}
	std::sort (v.begin (), v.end (), [] (auto const& a, auto const& b) { return a.second < b.second; });
	return v;
}

// Sizes are compared before the samples, as the loops index both renders by the size of the first.
// ASSERT stops at the first sample that differs, so a bad render gives one message and not
// thousands.
void
expect_same (Rendered const& want, Rendered const& got, std::string const& why)
{
	ASSERT_EQ (want.chans.size (), got.chans.size ()) << why;
	for (size_t c = 0; c < want.chans.size (); ++c) {
		ASSERT_EQ (want.chans[c].size (), got.chans[c].size ()) << why;
		for (size_t i = 0; i < want.chans[c].size (); ++i) {
			ASSERT_NEAR (want.chans[c][i], got.chans[c][i], 1e-6) << why << ": channel " << c << ", " << i;
		}
	}
}

// Lives outside the test because the handler that counts is a lambda turned into a plain function
// pointer, which cannot capture a local.
int times_asked = 0;

} // namespace

/* Each channel of a file used where it lies is a source that reads that
 * channel: a stereo track of them plays as the same file's channels
 * copied into the session do, each channel has peaks of its own, and the
 * channels outlive a save and a load, a load without the file (asked
 * about once, kept for the next load) and a copy into the session (one
 * file for both). */
TEST_F (SessionTest, AStereoFileUsedWhereItLiesPlaysBothChannels)
{
	const int frames = rate / 4;
	const std::string path = tmp.file ("outside.wav");
	write_file (path, SF_FORMAT_FLOAT, 2, frames);
	// Puts one region over all the given sources at position 0 of a new track, in the order of the
	// list, so the n-th source is the region's channel n.
	auto add_track = [] (Session& s, Region::SourceList const& sl) {
		auto tl = s.routes ().new_audio_track (2, 2, nullptr, 1, "T");
		ASSERT_EQ (tl.size (), 1u);
		tl.front ()->playlist ()->add_region (AudioRegion::create (s, sl, "R"), 0);
	};

	// The render that the later ones are held against. It is kept beyond its session, which is
	// closed at the end of the block.
	Rendered copied;
	{
		auto s = make_session ("copied");
		auto srcs = s->media ().import_audio_file (path);
		add_track (*s, Region::SourceList (srcs.begin (), srcs.end ()));
		copied = render_from_reset (*s, frames);
	}
	ASSERT_EQ (copied.chans.size (), 2u);
	// Keeps the comparisons below from passing on silence, and the next check keeps them from
	// passing when both outputs carry the same channel.
	ASSERT_GT (rms (copied.chans[1], 0, frames), 0.1);
	EXPECT_GT (std::fabs (copied.chans[0][1000] - copied.chans[1][1000]), 0.1f) << "two channels apart";

	{
		auto s = make_session ("inplace");
		Region::SourceList sl;
		// One source per channel, all on the same path. They go into the list in channel order,
		// because the region's channels follow it.
		for (uint16_t c = 0; c < 2; ++c) {
			boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*s, path, c));
			s->media ().add_source (src);
			sl.push_back (src);
		}
		// The very same object must be found, not another source on that file: the path alone no
		// longer tells two sources apart.
		EXPECT_EQ (sl[1], s->media ().audio_source_by_path_and_channel (path, 1));
		EXPECT_FALSE (s->media ().audio_source_by_path_and_channel (path, 2));
		add_track (*s, sl);
		expect_same (copied, render_from_reset (*s, frames), "used where it lies");

		/* peak files made for this part only */
		struct Peaks {
			// These flags are static and outlast the test, so the destructor turns them off, also
			// when an ASSERT leaves the block early. It sets them to false whatever they were
			// before.
			Peaks () { AudioSource::_build_peakfiles = AudioSource::_build_missing_peakfiles = true; }
			~Peaks () { AudioSource::_build_peakfiles = AudioSource::_build_missing_peakfiles = false; }
		} peaks;
		std::atomic<bool> cancel { false };
		for (uint16_t c = 0; c < 2; ++c) {
			auto a = boost::dynamic_pointer_cast<AudioSource> (sl[c]);
			ASSERT_EQ (0, a->setup_peaks (cancel));
			// Starts below the least that value() can give, which is -0.5. The highest samples are
			// about 0.5 on channel 0 and 0.75 on channel 1, so peaks made from the wrong channel
			// do not match.
			float most = -1.f;
			for (int i = 0; i < frames; ++i) {
				most = std::max (most, value (i, c));
			}
			PeakData p;
			// Asks for a single peak that spans all the frames, so its maximum is the channel's
			// highest sample.
			ASSERT_EQ (0, a->read_peaks (&p, 1, 0, frames, frames));
			EXPECT_FLOAT_EQ (p.max, most) << "channel " << c;
		}
		// With one peak file for both, the peaks of one channel would stand in for those of the
		// other.
		EXPECT_NE (boost::dynamic_pointer_cast<AudioSource> (sl[0])->peak_path (),
			   boost::dynamic_pointer_cast<AudioSource> (sl[1])->peak_path ());
		ASSERT_EQ (0, s->state ().save_state (""));
	}
	const std::vector<std::pair<std::string, uint16_t>> both = { { path, 0 }, { path, 1 } };
	{
		// Made before the session is loaded, so that whatever the load says is collected.
		Messages log;
		auto s = load_session ("inplace");
		EXPECT_EQ (log.text, "");
		EXPECT_EQ (file_channels (*s), both);
		expect_same (copied, render_from_reset (*s, frames), "loaded");
	}

	// Moved away while no session is open, so that the next load finds nothing at the path.
	ASSERT_EQ (0, ::rename (path.c_str (), (path + ".away").c_str ()));
	{
		// Drops the handler at the end of the block; the signal is static and would otherwise keep
		// calling it in later loads.
		Kiln::ScopedConnection skip;
		times_asked = 0;
		Session::MissingFile.connect_same_thread (
			skip, +[] (Session*, std::string, DataType) {
				++times_asked;
				return -1;
			});
		auto s = load_session ("inplace");
		// Two sources lie on the one missing path: the question comes once, yet both are counted
		// as missing.
		EXPECT_EQ (times_asked, 1) << "one file";
		EXPECT_EQ (s->media ().missing_filesources (DataType::AUDIO).size (), 2u);
		// Saved while the file is away, which is the step that could lose the sources; the next
		// load shows whether they were written out.
		ASSERT_EQ (0, s->state ().save_state (""));
	}
	ASSERT_EQ (0, ::rename ((path + ".away").c_str (), path.c_str ()));
	{
		auto s = load_session ("inplace");
		EXPECT_EQ (file_channels (*s), both) << "kept while the file was away";
		s->media ().bring_all_sources_into_session (nullptr);
		std::vector<std::string> in_session;
		Glib::Dir d (s->audio_path ());
		for (std::string const& f : d) {
			in_session.push_back (f);
		}
		// Two sources are brought in but the folder must hold one file. Comparing the whole
		// listing also catches a second copy under another name.
		ASSERT_EQ (in_session, std::vector<std::string> { "outside.wav" });
		const std::string copy = Glib::build_filename (s->audio_path (), "outside.wav");
		// Both sources now point at the copy and keep their channels.
		EXPECT_EQ (file_channels (*s),
			   (std::vector<std::pair<std::string, uint16_t>> { { copy, 0 }, { copy, 1 } }));
		expect_same (copied, render_from_reset (*s, frames), "copied in");
	}
}

// Opens a session by a bare relative name from inside the temporary folder, then goes back and
// loads it by its full path, to show that the name was resolved when the session was made.
TEST_F (SessionTest, ARelativeSessionFolderImportsAndReloads)
{
	const std::string wav = tmp.file ("rel.wav");
	write_file (wav, SF_FORMAT_FLOAT, 1, 1000);
	char* cwd = g_get_current_dir ();
	ASSERT_EQ (chdir (tmp.file ("").c_str ()), 0);
	{
		SORREL::BusProfile bp;
		bp.master_out_channels = 2;
		std::unique_ptr<Session> s (new Session (*engine, "Rel", "Rel", &bp));
		// Done by hand here because the session is not made by the fixture's make_session. The
		// engine is told to let go again before the block ends and the session is destroyed.
		engine->set_session (s.get ());
		std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->media ().import_audio_file (wav);
		ASSERT_EQ (srcs.size (), 1u);
		EXPECT_TRUE (g_path_is_absolute (srcs.front ()->path ().c_str ())) << srcs.front ()->path ();
		EXPECT_TRUE (Glib::file_test (srcs.front ()->path (), Glib::FILE_TEST_EXISTS));
		engine->set_session (nullptr);
	}
	/* the folder stays the one it named when the working folder changes */
	ASSERT_EQ (chdir (cwd), 0);
	g_free (cwd);
	std::unique_ptr<Session> again = load_session ("Rel");
	EXPECT_EQ (again->path (), folder ("Rel") + "/");
}

namespace {

/* Something at a path that is not a regular file; false when this machine
 * cannot make it. */
bool
make_special (std::string const& kind, std::string const& path)
{
	// mkfifo, g_mkdir and symlink all fail if something already lies at the path, so the caller
	// has to clear it first.
	if (kind == "FIFO") {
		return mkfifo (path.c_str (), 0644) == 0;
	}
	if (kind == "folder") {
		return g_mkdir (path.c_str (), 0755) == 0;
	}
	/* a device that reads forever */
	return symlink ("/dev/zero", path.c_str ()) == 0;
}

} // namespace

TEST_F (SessionTest, OnlyRegularFilesAreOpenedAsAudio)
{
	auto s = make_session ("special");
	add_tone_track (*s, 1, 0.1, 480, "T");
	ASSERT_EQ (s->state ().save_state (""), 0);
	// The names are noted while the session is open; the tone track gives it a source whose file
	// is then swapped on disk.
	const std::string src = s->media ().sources ().begin ()->second->name ();
	const std::string src_path = s->audio_path () + "/" + src;
	s.reset ();

	// Answers the question about a missing file with -1, without asking anyone, for all the loads
	// in this test.
	Kiln::ScopedConnection skip;
	Session::MissingFile.connect_same_thread (
		skip, +[] (Session*, std::string, DataType) { return -1; });
	for (std::string kind : { "FIFO", "folder", "device" }) {
		/* imported: refused at once (a FIFO used to block until a writer came) */
		const std::string imp = tmp.file ("import-" + kind);
		ASSERT_TRUE (make_special (kind, imp)) << kind;
		{
			auto t = load_session ("special");
			try {
				t->media ().import_audio_file (imp);
				ADD_FAILURE () << kind << ": imported";
			} catch (Session::Failed const& e) {
				EXPECT_NE (std::string (e.what ()).find ("not a regular file"), std::string::npos)
					<< kind << ": " << e.what ();
			}
		}
		/* as a session's source: taken as missing, said so, played as silence */
		const std::string kept = src_path + ".kept";
		// The real file steps aside, so that the special one can take the name the session
		// recorded.
		ASSERT_EQ (rename (src_path.c_str (), kept.c_str ()), 0);
		ASSERT_TRUE (make_special (kind, src_path)) << kind;
		{
			Messages log;
			auto t = load_session ("special");
			EXPECT_EQ (log.count ("is not a regular file"), 1) << kind << ": " << log.text;
			EXPECT_EQ (t->media ().missing_filesources (DataType::AUDIO).size (), 1u) << kind;
		}
		// g_remove takes away an empty folder as well as a file, and for the device it removes the
		// link and not what it points to. The real file then goes back for the next kind.
		g_remove (src_path.c_str ());
		ASSERT_EQ (rename (kept.c_str (), src_path.c_str ()), 0);
	}
}

/* A source file that is there but does not read as audio (empty, text,
 * a header cut short) is taken as missing as a FIFO is: said once, the
 * session opens and the region plays silence. */
TEST_F (SessionTest, AnUnreadableSourceIsTakenAsMissing)
{
	auto s = make_session ("unreadable");
	add_tone_track (*s, 1, 0.1, 480, "T");
	ASSERT_EQ (s->state ().save_state (""), 0);
	const std::string src_path = s->audio_path () + "/" + s->media ().sources ().begin ()->second->name ();
	// Read after the save and before the session is closed, to have real bytes from which to cut
	// the short header.
	const std::string good = Glib::file_get_contents (src_path);
	s.reset ();

	Kiln::ScopedConnection skip;
	Session::MissingFile.connect_same_thread (
		skip, +[] (Session*, std::string, DataType) { return -1; });
	struct Case {
		char const* what;
		std::string text;
	} const cases[] = {
		{ "empty", "" },
		{ "text", "not a sound file at all\n" },
		{ "a header cut short", good.substr (0, 20) },
	};
	for (Case const& c : cases) {
		// Replaces the whole file, so nothing has to be restored between the cases.
		Glib::file_set_contents (src_path, c.text);
		Messages log;
		std::unique_ptr<Session> t;
		// Declared outside the macro and assigned inside it, so the session lives on for the
		// checks below.
		ASSERT_NO_THROW (t = load_session ("unreadable")) << c.what;
		EXPECT_EQ (log.count ("\"" + src_path + "\" is there, but it cannot be read as audio"), 1)
			<< c.what << ": " << log.text;
		EXPECT_EQ (t->media ().missing_filesources (DataType::AUDIO).size (), 1u) << c.what;
		auto tr = boost::dynamic_pointer_cast<AudioTrack> (t->routes ().route_by_name ("T"));
		ASSERT_TRUE (tr) << c.what;
		EXPECT_EQ (tr->playlist ()->n_regions (), 1u) << c.what << ": the region stays";
		// Loading must not write to a file it could not read, as its contents may still be of use
		// to someone.
		EXPECT_EQ (Glib::file_get_contents (src_path), c.text) << c.what << ": the file is left alone";
	}
}

// Saves a session with one mono source of 480 samples, then puts other files under the same name
// and looks at what each load reports.
TEST_F (SessionTest, ASourceFileUnlikeTheOneRecordedIsReported)
{
	{
		auto s = make_session ("swapped");
		add_tone_track (*s, 1, 0.1, 480, "T");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string path = folder ("swapped") + "/interchange/swapped/audiofiles/T-src.wav";
	// The path is spelled out from the session's folder layout. Without this check a change of
	// layout would have the loop write its files where no session looks.
	ASSERT_TRUE (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR));
	{
		Messages log;
		// The returned session is not kept, so it is closed again at once. This load is the
		// control: the unchanged file must give no message.
		load_session ("swapped");
		EXPECT_EQ (log.text, "") << "the recorded file";
	}
	struct Case {
		const char* why;
		int rate, channels, frames;
		std::vector<std::string> says;
	};
	const Case cases[] = {
		{ "shorter", rate, 1, 100, { "100 samples where the session recorded 480" } },
		{ "another rate", 44100, 1, 480, { "44100 Hz where the session recorded 48000 Hz" } },
		{ "stereo", rate, 2, 480, { "2 channels" } },
		{ "all three", 44100, 2, 4800, { "4800 samples", "44100 Hz", "2 channels" } },
	};
	for (auto const& c : cases) {
		// Nothing saves the session again, so each case is measured against the facts of the first
		// save.
		write_tone (path, c.rate, c.channels, 500.0, 0.1, c.frames);
		Messages log;
		auto s = load_session ("swapped");
		// One message for the file however many facts differ; the phrases are then looked for
		// within it.
		EXPECT_EQ (log.count ("is not the one the session recorded"), 1) << c.why << ": " << log.text;
		for (auto const& w : c.says) {
			EXPECT_EQ (log.count (w), 1) << c.why << ": " << w << " in " << log.text;
		}
		EXPECT_EQ (log.count (path), 1) << c.why << ": " << log.text;
	}
}

namespace {

/* read calls this thread made so far */
uint64_t
reads_made ()
{
	// Linux keeps these counts per thread, so reads by other threads do not disturb the figure.
	// Reading the file adds to the count itself, which the caller has to take off.
	std::ifstream io ("/proc/thread-self/io");
	std::string key;
	uint64_t v = 0;
	while (io >> key >> v) {
		if (key == "syscr:") {
			return v;
		}
	}
	// Reached when the file cannot be opened or has no such line; the 0 merely lets the caller go
	// on after the failure is recorded.
	ADD_FAILURE () << "no read count in /proc/thread-self/io";
	return 0;
}

} // namespace

/* What a file's header tells, in the formats a session takes in, and a
 * file's header read once while a session loads (for as long as the file
 * stays the same), every time otherwise. */
TEST_F (SessionTest, AFilesHeaderTellsItsFactsAndIsReadOncePerLoad)
{
	struct Case {
		const char* file;
		int format, channels, frames;
		const char* kind;
		int64_t stamp;
	} const cases[] = {
		{ "f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 4801, "WAV", 0 },
		{ "s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 480, "WAV", 0 },
		{ "bwf.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 480, "WAV", 123456789012ll },
		{ "x.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 3, 480, "WAVEX", 0 },
		{ "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 480, "AIFF", 0 },
		{ "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 10000, "FLAC", 0 },
	};
	for (Case const& c : cases) {
		const std::string path = tmp.file (c.file);
		SF_INFO w;
		memset (&w, 0, sizeof (w));
		w.samplerate = 44100;
		w.channels = c.channels;
		w.format = c.format;
		SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &w);
		ASSERT_NE (sf, nullptr) << c.file;
		// The stamp is set before any audio is written, as it goes into a chunk of the header. It
		// is split into two halves: 123456789012 is 28 * 2^32 + 3197704724, so a reader that
		// dropped the high half would show.
		if (c.stamp) {
			SF_BROADCAST_INFO b;
			memset (&b, 0, sizeof (b));
			b.time_reference_low = (uint32_t) c.stamp;
			b.time_reference_high = (uint32_t) (c.stamp >> 32);
			ASSERT_EQ (sf_command (sf, SFC_SET_BROADCAST_INFO, &b, sizeof (b)), SF_TRUE);
		}
		std::vector<float> z ((size_t) c.frames * c.channels, 0.25f);
		ASSERT_EQ (sf_writef_float (sf, z.data (), c.frames), c.frames);
		sf_close (sf);
		SoundFileInfo info;
		std::string why;
		ASSERT_TRUE (AudioFileSource::get_soundfile_info (path, info, why)) << c.file << ": " << why;
		EXPECT_EQ (info.samplerate, 44100.f) << c.file;
		EXPECT_EQ (info.channels, c.channels) << c.file;
		EXPECT_EQ (info.length, c.frames) << c.file;
		EXPECT_NE (info.format_name.find (c.kind), std::string::npos) << c.file << ": " << info.format_name;
		EXPECT_EQ (info.timestamp, c.stamp) << c.file;
	}

	std::unique_ptr<Session> s = make_session ("kept");
	const std::string path = tmp.file ("f.wav");
	SoundFileInfo info;
	std::string why;
	/* less the reads of the count itself */
	auto look = [&] {
		const uint64_t a = reads_made ();
		const uint64_t b = reads_made ();
		EXPECT_TRUE (AudioFileSource::get_soundfile_info (path, info, why)) << why;
		return (int64_t) (reads_made () - b) - (int64_t) (b - a);
	};
	{
		// Headers are kept for as long as this object lives, so the order of the looks inside and
		// after its block matters.
		AudioFileSource::HeadersKept kept;
		EXPECT_GT (look (), 0);
		EXPECT_EQ (look (), 0) << "read again while kept";
		AudioFileSource src (*s, path, 0);
		EXPECT_EQ (src.length (), 4801);
		/* another file in its place is read anew */
		write_file (path, SF_FORMAT_FLOAT, 2, 100);
		EXPECT_GT (look (), 0);
		EXPECT_EQ (info.channels, 2);
		EXPECT_EQ (info.length, 100);
	}
	// Two looks in a row must both read the file: the first shows that the old entry is gone, the
	// second that no new one was stored.
	EXPECT_GT (look (), 0);
	EXPECT_GT (look (), 0) << "kept once the load is over";

	/* a file cut in its header, or none, is refused with the reason */
	Glib::file_set_contents (path, Glib::file_get_contents (path).substr (0, 30));
	EXPECT_FALSE (AudioFileSource::get_soundfile_info (path, info, why));
	EXPECT_FALSE (why.empty ());
	EXPECT_FALSE (AudioFileSource::get_soundfile_info (tmp.file ("none.wav"), info, why));
	EXPECT_FALSE (why.empty ());
}
