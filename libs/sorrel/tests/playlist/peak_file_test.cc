/* Peak files: made in the peak thread, kept while the audio is as it was,
 * made again when it changed or the file is damaged; visual peaks read
 * from them (or the audio) at any zoom. */

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_media.h"
#include "sorrel/session_state.h"
#include "sorrel/source_factory.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* distinct per channel, with spikes near peak-entry edges */
float
sample_at (int i, int chan)
{
	// With 256 samples to a peak entry, 299 falls in the second entry (256 to 511) and 1023 is the
	// last sample of the fourth. An entry border that is off by one would move the spike at 1023
	// into the wrong peak.
	if (i == 299) {
		return chan ? -0.97f : 0.99f;
	}
	if (i == 1023) {
		return -0.8f;
	}
	// The sine stays within 0.5, and the second channel is raised by 0.2 and runs at twice the
	// rate. The spikes are therefore the extremes of their entries, and swapped channels give
	// different peaks.
	return (float) (0.5 * sin (0.003 * i * (chan + 1))) + (chan ? 0.2f : 0.f);
}

void
write_audio (std::string const& path, int channels, int frames, float gain = 1.f)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = channels;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	// A failed ASSERT leaves only this helper; the calling test goes on.
	ASSERT_NE (sf, nullptr);
	std::vector<float> buf ((size_t) frames * channels);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			// Samples are interleaved: frame i of channel c is at i * channels + c. The write
			// below counts frames, not single samples.
			buf[(size_t) i * channels + c] = gain * sample_at (i, c);
		}
	}
	ASSERT_EQ (sf_writef_float (sf, buf.data (), frames), frames);
	sf_close (sf);
}

/* waits for the source's peaks */
bool
ready (AudioSource const& s)
{
	// The connection is filled in when the peaks are not there yet. The handler writes to a local
	// flag, so the connection is deleted before returning, also when the wait ran out of time.
	Kiln::ScopedConnection* c = nullptr;
	std::atomic<bool> done { false };
	if (s.peaks_ready ([&done] { done = true; }, &c, nullptr)) {
		return true;
	}
	const bool ok = eventually ([&done] { return done.load (); });
	delete c;
	return ok;
}

// Tells whether a file was replaced: a new file of the same size still differs by its inode.
// Rewriting a file in place at the same size compares equal. A missing file keeps the defaults, 0
// and -1.
struct FileId {
	ino_t ino = 0;
	off_t size = -1;
	bool operator== (FileId const& o) const { return ino == o.ino && size == o.size; }
};

FileId
file_id (std::string const& p)
{
	struct stat st;
	FileId f;
	if (::stat (p.c_str (), &st) == 0) {
		f.ino = st.st_ino;
		f.size = st.st_size;
	}
	return f;
}

std::vector<boost::shared_ptr<AudioFileSource>>
audio_sources (Session const& s)
{
	std::vector<boost::shared_ptr<AudioFileSource>> v;
	for (auto const& e : s.media ().sources ()) {
		if (auto a = boost::dynamic_pointer_cast<AudioFileSource> (e.second)) {
			v.push_back (a);
		}
	}
	// Sorted by name because the tests use index 0 and 1 as the left and right channel, and must
	// get the same order after each load.
	std::sort (v.begin (), v.end (), [] (auto const& a, auto const& b) { return a->name () < b->name (); });
	return v;
}

/* the contract of read_peaks, worked out from the samples themselves */
std::vector<PeakData>
expected_peaks (std::vector<float> const& data, samplepos_t start, samplecnt_t cnt, double spp, samplecnt_t n)
{
	const samplecnt_t len = (samplecnt_t) data.size ();
	// The range is cut at the end of the data. For a start of 4800, a count of 1000 and 5000
	// samples, the end is 5000: at 100 samples a peak, the first two peaks have samples and the
	// other eight are empty.
	const samplecnt_t end = std::min (start + cnt, len);
	const samplecnt_t fpp = AudioSource::frames_per_peak;
	std::vector<PeakData> out;
	for (samplecnt_t i = 0; i < n; ++i) {
		// Both borders are rounded down from multiples of spp, so neighbouring peaks meet without
		// gap or overlap and no rounding error adds up. At 7.5 from 0, the first peak takes
		// samples 0 to 6 and the second 7 to 14.
		samplepos_t a = std::min<samplepos_t> (end, start + (samplepos_t) floor (i * spp));
		samplepos_t b = std::min<samplepos_t> (end, start + (samplepos_t) floor ((i + 1) * spp));
		// A peak without samples is expected as zero, not left unwritten.
		if (b <= a) {
			out.push_back ({ 0.f, 0.f });
			continue;
		}
		if (spp >= fpp) {
			/* whole entries of the peak file */
			a = a / fpp * fpp;
			// Rounded outwards to entry borders. A peak from 300 to 1300 becomes 256 to 1536, so
			// it may take in samples outside its own range. The last entry can be partly filled,
			// hence the limit to the data's length.
			b = std::min (len, (b + fpp - 1) / fpp * fpp);
		}
		// Seeded with the first sample and not with zero, which would be a false minimum where all
		// samples are positive.
		PeakData p = { data[(size_t) a], data[(size_t) a] };
		for (samplepos_t s = a; s < b; ++s) {
			p.min = std::min (p.min, data[(size_t) s]);
			p.max = std::max (p.max, data[(size_t) s]);
		}
		out.push_back (p);
	}
	return out;
}

class PeakFileTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		// These switches are static and outlast a test, so TearDown puts them back to false for
		// whatever runs next in the same process.
		AudioSource::_build_peakfiles = true;
		AudioSource::_build_missing_peakfiles = true;
	}
	void TearDown () override
	{
		AudioSource::_build_peakfiles = false;
		AudioSource::_build_missing_peakfiles = false;
		SessionTest::TearDown ();
	}

	/* a session "Song" holding one stereo import of frames samples */
	void make_song (int frames)
	{
		write_audio (tmp.file ("song.wav"), 2, frames);
		std::unique_ptr<Session> s = make_session ("Song");
		auto srcs = s->media ().import_audio_file (tmp.file ("song.wav"));
		ASSERT_EQ (srcs.size (), 2u);
		for (auto const& a : srcs) {
			// The peaks must be finished before the session is saved and destroyed at the end of
			// this function; the tests that call it start from complete peak files.
			ASSERT_TRUE (ready (*a));
			peak_files.push_back (a->peak_path ());
			audio_files.push_back (a->path ());
		}
		ASSERT_EQ (0, s->state ().save_state (""));
	}

	// Filled by make_song in the order of the import, one entry for each channel, and usable after
	// that session is gone.
	std::vector<std::string> peak_files, audio_files;
};

} // namespace

TEST_F (PeakFileTest, MadeOnceKeptOnReloadMadeAgainWhenTheAudioChanges)
{
	const int frames = 100000;
	make_song (frames);
	for (std::string const& p : peak_files) {
		EXPECT_EQ (Glib::path_get_dirname (p), SessionDirectory (folder ("Song")).peak_path ());
		// A 64 byte header, then 8 bytes (minimum and maximum as floats) for each 256 samples
		// begun. 100000 samples give 391 entries and so 3192 bytes.
		EXPECT_EQ (file_id (p).size, (off_t) (64 + 8 * ((frames + 255) / 256))) << p;
	}
	const FileId left = file_id (peak_files[0]), right = file_id (peak_files[1]);
	{
		std::unique_ptr<Session> s = load_session ("Song");
		for (auto const& a : audio_sources (*s)) {
			ASSERT_TRUE (ready (*a));
		}
		EXPECT_EQ (file_id (peak_files[0]), left) << "a good peak file is kept";
		EXPECT_EQ (file_id (peak_files[1]), right);
	}

	/* the left channel's audio is written again, louder, a second later */
	{
		std::vector<float> louder ((size_t) frames);
		for (int i = 0; i < frames; ++i) {
			// Half of each imported sample, so the spike of 0.99 becomes 0.495. The frame count
			// stays the same, and with it the size of the peak file.
			louder[(size_t) i] = 0.5f * sample_at (i, 0);
		}
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.samplerate = 48000;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (audio_files[0].c_str (), SFM_WRITE, &info);
		ASSERT_NE (sf, nullptr);
		sf_writef_float (sf, louder.data (), frames);
		sf_close (sf);
		struct stat st;
		ASSERT_EQ (0, ::stat (audio_files[0].c_str (), &st));
		// The modification time is moved on by a whole second, so that it differs from the one at
		// import however fast the test runs.
		struct timeval tv[2] = { { st.st_atime, 0 }, { st.st_mtime + 1, 0 } };
		ASSERT_EQ (0, ::utimes (audio_files[0].c_str (), tv));
	}
	std::unique_ptr<Session> s = load_session ("Song");
	auto srcs = audio_sources (*s);
	ASSERT_EQ (srcs.size (), 2u);
	for (auto const& a : srcs) {
		ASSERT_TRUE (ready (*a));
	}
	// The size is the same as before, so the difference has to come from a new inode.
	EXPECT_FALSE (file_id (peak_files[0]) == left) << "stale peaks are made again";
	EXPECT_EQ (file_id (peak_files[1]), right);
	PeakData p;
	// One peak over samples 256 to 511, the entry that holds the spike at 299.
	ASSERT_EQ (0, srcs[0]->read_peaks (&p, 1, 256, 256, 256.0));
	EXPECT_FLOAT_EQ (p.max, 0.5f * 0.99f) << "the new audio's peaks";
}

TEST_F (PeakFileTest, ADamagedPeakFileIsMadeAgainAndNeverTrusted)
{
	const int frames = 20000;
	make_song (frames);
	// The intact bytes serve twice: each damaged version is derived from them, and each file made
	// again must equal them exactly.
	const std::string good = read_file (peak_files[0]);
	ASSERT_EQ (good.size (), (size_t) (64 + 8 * ((frames + 255) / 256)));

	struct Damage {
		const char* what;
		std::string content;
	};
	std::string flipped = good;
	// Skips the header and the first entry, then goes to the last byte of the second entry. On a
	// little-endian machine this flips the top exponent bit of 0.99, which becomes about 3.4e38.
	// Size and header stay right, so only a check of the peaks themselves can notice.
	flipped[64 + 8 * 1 + 7] ^= 0x40; // the max of the entry with the spike
	std::string bad_magic = good;
	bad_magic[0] = 'X';
	std::string bad_count = good;
	bad_count[40] += 1;
	// For 20000 samples the good file has 79 entries, 696 bytes. Cutting 5 bytes leaves a broken
	// last entry, while the longer file has exactly one whole entry too many.
	const std::vector<Damage> damages = {
		{ "truncated", good.substr (0, good.size () - 5) },
		{ "a flipped bit in the peaks", flipped },
		{ "another file's header", bad_magic },
		{ "a count that does not fit", bad_count },
		{ "empty", "" },
		{ "longer", good + "xxxxxxxx" },
	};
	for (Damage const& d : damages) {
		write_file (peak_files[0], d.content);
		// Set up before the load so that it is listening when the damage is reported.
		Messages m;
		std::unique_ptr<Session> s = load_session ("Song");
		auto srcs = audio_sources (*s);
		ASSERT_EQ (srcs.size (), 2u);
		ASSERT_TRUE (ready (*srcs[0])) << d.what;
		EXPECT_EQ (read_file (peak_files[0]), good) << d.what;
		// Exactly one message: the left file is reported once and the intact right one not at all.
		EXPECT_EQ (1, m.count ("is damaged")) << d.what << ": " << m.text;
		PeakData p;
		ASSERT_EQ (0, srcs[0]->read_peaks (&p, 1, 256, 256, 256.0));
		EXPECT_FLOAT_EQ (p.max, 0.99f) << d.what;
		ASSERT_TRUE (ready (*srcs[1]));
	}
	std::vector<std::string> left;
	Glib::Dir dir (SessionDirectory (folder ("Song")).peak_path ());
	for (std::string const& f : dir) {
		left.push_back (f);
	}
	// One finished peak file for each channel, after six rebuilds.
	EXPECT_EQ (left.size (), 2u) << "no temporary file is left";
}

TEST_F (PeakFileTest, VisualPeaksAtEveryZoomAgainstTheAudio)
{
	const int frames = 5000;
	make_song (frames);
	std::unique_ptr<Session> s = load_session ("Song");
	auto srcs = audio_sources (*s);
	ASSERT_EQ (srcs.size (), 2u);

	struct Row {
		const char* what;
		samplepos_t start;
		samplecnt_t cnt;
		double spp;
		samplecnt_t n;
	};
	// From 256 samples a peak upwards the expected values come from whole entries, below that from
	// single samples. For 300 a peak from 4600, the first peak takes 4352 to 4999, the second 4864
	// to 4999, and the last two are zero.
	const std::vector<Row> rows = {
		{ "one sample a peak", 290, 20, 1.0, 20 },
		{ "from the audio, fractional", 0, 1000, 7.5, 133 },
		{ "from the audio, just under an entry", 100, 3000, 255.0, 12 },
		{ "entries of the file, aligned", 0, 5000, 256.0, 20 },
		{ "two entries a peak", 256, 4096, 512.0, 8 },
		{ "unaligned: a peak takes its entries whole", 300, 4000, 1000.0, 4 },
		{ "fractional entries", 17, 4900, 333.3, 15 },
		{ "one peak for everything", 0, 5000, 5000.0, 1 },
		{ "past the end", 4800, 1000, 100.0, 10 },
		{ "past the end, from the file", 4600, 1000, 300.0, 4 },
		{ "start past the end", 6000, 100, 10.0, 10 },
		{ "nothing asked", 0, 0, 256.0, 3 },
	};
	for (int chan = 0; chan < 2; ++chan) {
		std::vector<float> data ((size_t) frames);
		for (int i = 0; i < frames; ++i) {
			data[(size_t) i] = sample_at (i, chan);
		}
		ASSERT_TRUE (ready (*srcs[chan]));
		for (Row const& r : rows) {
			// Filled with 9, a value no sample reaches, so a peak that read_peaks did not write
			// shows up.
			std::vector<PeakData> got ((size_t) r.n, PeakData { 9.f, 9.f });
			ASSERT_EQ (0, srcs[chan]->read_peaks (got.data (), r.n, r.start, r.cnt, r.spp));
			std::vector<PeakData> want = expected_peaks (data, r.start, r.cnt, r.spp, r.n);
			for (samplecnt_t i = 0; i < r.n; ++i) {
				EXPECT_FLOAT_EQ (got[i].min, want[i].min)
					<< r.what << ", channel " << chan << ", peak " << i;
				EXPECT_FLOAT_EQ (got[i].max, want[i].max)
					<< r.what << ", channel " << chan << ", peak " << i;
			}
		}
	}
	PeakData p;
	EXPECT_EQ (-1, srcs[0]->read_peaks (&p, 1, 0, 100, 0.0)) << "no samples per peak";
	EXPECT_EQ (-1, srcs[0]->read_peaks (&p, 1, -5, 100, 1.0)) << "before the start";
}

TEST_F (PeakFileTest, TheWorkIsCountedAndACleanUpMakesThePeaksAgain)
{
	std::unique_ptr<Session> s = make_session ("Busy");
	std::vector<float> data (30000, 0.25f);
	/* the first source's ready notice holds the peak thread until released */
	std::promise<void> release;
	// A shared future, because the handler captures it by value and may be copied; a plain future
	// can only be moved.
	std::shared_future<void> released (release.get_future ());
	auto first = AudioFileSource::create (*s, "first", data.data (), (samplecnt_t) data.size ());
	Kiln::ScopedConnection* hold = nullptr;
	std::atomic<bool> held { false };
	// Connected before the source is added to the session. It has to report "not ready", otherwise
	// the handler would not be waiting for the notice and the thread would not be held.
	ASSERT_FALSE (first->peaks_ready (
		[&held, released] {
			held = true;
			released.wait ();
		},
		&hold, nullptr));
	s->media ().add_source (first);
	auto second = AudioFileSource::create (*s, "second", data.data (), (samplecnt_t) data.size ());
	s->media ().add_source (second);
	auto third = AudioFileSource::create (*s, "third", data.data (), (samplecnt_t) data.size ());
	s->media ().add_source (third);
	// Only once the handler runs is the count settled: the first source stays counted while its
	// notice is being given, and the other two cannot start.
	ASSERT_TRUE (eventually ([&held] { return held.load (); }));
	EXPECT_EQ (SourceFactory::peak_work_queue_length (), 3) << "one being done, two waiting";
	release.set_value ();
	EXPECT_TRUE (ready (*second));
	EXPECT_TRUE (ready (*third));
	// Waited for and not checked at once, since a source is still counted while its ready notice
	// runs.
	EXPECT_TRUE (eventually ([] { return SourceFactory::peak_work_queue_length () == 0; }));
	delete hold;

	/* the files go at once; the peaks come back from the peak thread */
	const std::string peak = second->peak_path ();
	const off_t size = file_id (peak).size;
	ASSERT_EQ (0, s->media ().cleanup_peakfiles ());
	EXPECT_TRUE (ready (*second));
	EXPECT_TRUE (ready (*first));
	EXPECT_EQ (file_id (peak).size, size) << "made again";
}

TEST_F (PeakFileTest, ASessionGoingWhileItsPeaksAreMadeLeavesNoPartialFile)
{
	// 4000000 samples are about 83 seconds of audio, enough work for the session to go while the
	// peaks are still being made. Nothing waits for them here.
	write_audio (tmp.file ("long.wav"), 1, 4000000);
	std::string peaks;
	{
		std::unique_ptr<Session> s = make_session ("Gone");
		peaks = SessionDirectory (s->path ()).peak_path ();
		s->media ().import_audio_file (tmp.file ("long.wav"));
	}
	// Checked without waiting: when the session's destructor has returned, none of its work may be
	// left in the queue.
	EXPECT_EQ (SourceFactory::peak_work_queue_length (), 0);
	for (std::string const& f : Glib::Dir (peaks)) {
		EXPECT_EQ (f.find (".peak."), std::string::npos) << "a temporary file is left: " << f;
	}
}
