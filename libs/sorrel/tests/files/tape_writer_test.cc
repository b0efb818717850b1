/* A tape track's tape: its file is written in place and grows at its end
 * in every sample format the engine writes, a take of the engine's own
 * writer stays whole when written over, layouts it could not keep whole
 * are refused, a pass crossfades with what was on the tape at both of its
 * ends, what takes went over is kept and given back byte for byte, and a
 * full disk leaves a tape whole. */
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include "sorrel/sndfile_file.h"
#include "sorrel/tape_keep.h"
#include "sorrel/tape_writer.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

class TapeTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/mz-tape-XXXXXX";
		dir = g_mkdtemp (tmpl);
	}
	void TearDown () override
	{
		const std::string cmd = "rm -rf '" + dir + "'";
		EXPECT_EQ (system (cmd.c_str ()), 0);
	}
	std::string file (char const* name) const { return dir + "/" + name; }
	std::string file (std::string const& name) const { return dir + "/" + name; }

	/* a float tape of n samples of a wave from at on */
	static void make_tape (std::string const& path, SampleFormat format, samplepos_t at, samplecnt_t n)
	{
		std::string why;
		std::unique_ptr<TapeFile> t = TapeFile::create (path, 48000, format, why);
		ASSERT_TRUE (t) << why;
		std::vector<float> v ((size_t) n);
		for (samplecnt_t i = 0; i < n; ++i) {
			v[i] = (float) (i % 997) / 997.f - 0.5f;
		}
		ASSERT_TRUE (t->write (v.data (), at, n, why)) << why;
	}

	/* a take's passes of one value over the tape at path, kept; false
	 * (with why) once a write fails */
	static bool take_over (std::string const& path, std::vector<std::pair<samplepos_t, samplecnt_t>> const& passes,
			       float value, std::string& why, samplepos_t* written_to = nullptr)
	{
		std::vector<std::unique_ptr<TapeFile>> files;
		files.push_back (TapeFile::open (path, why));
		if (!files[0] || !files[0]->keep (why)) {
			return false;
		}
		TapeWriter w (std::move (files), 0, 480);
		/* blocks as the disk writer's */
		std::vector<float> v (512, value);
		Sample const* ch[1] = { v.data () };
		bool ok = true;
		for (auto const& p : passes) {
			ok = ok && w.begin (p.first, why);
			for (samplecnt_t done = 0; ok && done < p.second; done += 512) {
				ok = w.write (ch, std::min<samplecnt_t> (512, p.second - done), why);
			}
		}
		std::string w2;
		const bool closed = w.close (w2);
		if (written_to) {
			*written_to = w.written_to ();
		}
		return ok && closed;
	}

	/* what libsndfile reads of a mono file */
	static std::vector<float> read_back (std::string const& path, int* format = nullptr)
	{
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		EXPECT_TRUE (sf) << sf_strerror (nullptr);
		if (!sf) {
			return {};
		}
		EXPECT_EQ (info.channels, 1);
		std::vector<float> v ((size_t) info.frames);
		EXPECT_EQ (sf_readf_float (sf, v.data (), info.frames), info.frames);
		if (format) {
			*format = info.format;
		}
		sf_close (sf);
		return v;
	}

	/* a file as libsndfile writes one through the engine's take writer */
	static void engine_take (std::string const& path, int format, std::vector<float> const& samples)
	{
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.samplerate = 48000;
		info.channels = 1;
		info.format = format;
		std::unique_ptr<SndfileFile> io;
		std::string why;
		SNDFILE* sf = SndfileFile::create (path, info, io, why);
		ASSERT_TRUE (sf) << why;
		sf_writef_float (sf, samples.data (), (sf_count_t) samples.size ());
		sf_close (sf);
	}

	std::string dir;
};

/* a pass's gain as a tape punch gives it: up from nothing over the
 * crossfade, down to nothing over its last samples */
double
punch_gain (long i, long length, long xfade)
{
	return std::max (0.0, std::min ({ 1.0, (double) i / xfade, (double) (length - 1 - i) / xfade }));
}

} // namespace

TEST_F (TapeTest, ATapeIsWrittenInPlaceAndGrowsWithAHole)
{
	struct Row {
		SampleFormat format;
		int sf_format;
		double step; // what the format keeps of a sample
	} const rows[] = {
		{ FormatFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0 },
		{ FormatInt24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0 / 8388608 },
		{ FormatInt16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0 / 32768 },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.format);
		const std::string path = file (("t" + std::to_string (r.format) + ".wav").c_str ());
		std::string why;
		{
			std::unique_ptr<TapeFile> t = TapeFile::create (path, 48000, r.format, why);
			ASSERT_TRUE (t) << why;
			std::vector<float> a (1000, 0.5f), b (10, -0.25f), far (3, 0.125f);
			ASSERT_TRUE (t->write (a.data (), 0, 1000, why)) << why;
			ASSERT_TRUE (t->write (b.data (), 100, 10, why)) << why;
			/* a minute in: the gap takes no room */
			ASSERT_TRUE (t->write (far.data (), 48000 * 60, 3, why)) << why;
			EXPECT_EQ (t->length (), 48000 * 60 + 3);
			std::vector<float> got (20);
			ASSERT_TRUE (t->read (got.data (), 95, 20));
			EXPECT_EQ (got[4], 0.5f);
			EXPECT_NEAR (got[5], -0.25f, r.step);
		}
		int format = 0;
		std::vector<float> v = read_back (path, &format);
		EXPECT_EQ (format, r.sf_format);
		ASSERT_EQ (v.size (), 48000u * 60 + 3);
		for (size_t i : { 0, 99, 110, 999 }) {
			EXPECT_NEAR (v[i], 0.5f, r.step) << i;
		}
		for (size_t i : { 100, 109 }) {
			EXPECT_NEAR (v[i], -0.25f, r.step) << i;
		}
		EXPECT_EQ (v[1000], 0.f);
		EXPECT_EQ (v[48000 * 30], 0.f);
		EXPECT_NEAR (v.back (), 0.125f, r.step);
		struct stat st;
		ASSERT_EQ (stat (path.c_str (), &st), 0);
		EXPECT_LT ((int64_t) st.st_blocks * 512, 1 << 20) << "the hole is not written";
	}
}

/* The engine's own takes (a float format chunk widened by its extension
 * size, PCM ones as libsndfile makes them) are overwritten and extended
 * without a sample moving; read back, the rest is as it was. */
TEST_F (TapeTest, AnEngineTakeStaysWholeWhenWrittenOver)
{
	for (int format : { SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_PCM_24 }) {
		SCOPED_TRACE (format);
		const std::string path = file (("take" + std::to_string (format) + ".wav").c_str ());
		std::vector<float> ramp (500);
		for (size_t i = 0; i < ramp.size (); ++i) {
			ramp[i] = (float) i / 1000.f;
		}
		ASSERT_NO_FATAL_FAILURE (engine_take (path, format, ramp));
		std::string why;
		{
			std::unique_ptr<TapeFile> t = TapeFile::open (path, why);
			ASSERT_TRUE (t) << why;
			ASSERT_EQ (t->length (), 500);
			std::vector<float> over (20, -0.75f);
			ASSERT_TRUE (t->write (over.data (), 200, 20, why));
			ASSERT_TRUE (t->write (over.data (), 510, 20, why)) << "past the end";
		}
		std::vector<float> v = read_back (path);
		ASSERT_EQ (v.size (), 530u);
		const double step = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? 0.0 : 1.0 / 8388608;
		for (size_t i = 0; i < 500; ++i) {
			const float want = i >= 200 && i < 220 ? -0.75f : ramp[i];
			ASSERT_NEAR (v[i], want, step) << i;
		}
		EXPECT_EQ (v[505], 0.f);
		EXPECT_NEAR (v[529], -0.75f, step);
	}
}

/* What a tape cannot be: nothing of the file is changed. */
TEST_F (TapeTest, FilesATapeCannotKeepWholeAreRefused)
{
	auto with = [&] (char const* name, auto make) {
		const std::string p = file (name);
		make (p);
		return p;
	};
	auto sndfile = [] (int format, int channels) {
		return [format, channels] (std::string const& p) {
			SF_INFO info;
			memset (&info, 0, sizeof (info));
			info.samplerate = 48000;
			info.channels = channels;
			info.format = format;
			SNDFILE* sf = sf_open (p.c_str (), SFM_WRITE, &info);
			std::vector<float> z (100 * channels, 0.5f);
			sf_writef_float (sf, z.data (), 100);
			sf_close (sf);
		};
	};
	struct Row {
		char const* what;
		std::string path;
	} const rows[] = {
		{ "two channels", with ("stereo.wav", sndfile (SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2)) },
		{ "an AIFF file", with ("a.aiff", sndfile (SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1)) },
		{ "a FLAC file", with ("a.flac", sndfile (SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1)) },
		{ "8-bit samples", with ("a8.wav", sndfile (SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1)) },
		{ "a chunk after the samples",
		  with ("list.wav",
			[&] (std::string const& p) {
				sndfile (SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1) (p);
				std::ofstream (p, std::ios::app | std::ios::binary).write ("LIST\4\0\0\0INFO", 12);
			}) },
		{ "text", with ("text.wav", [] (std::string const& p) { std::ofstream (p) << "not a sound"; }) },
		{ "no file", file ("none.wav") },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.what);
		struct stat before;
		const bool there = stat (r.path.c_str (), &before) == 0;
		std::string why;
		EXPECT_FALSE (TapeFile::open (r.path, why));
		EXPECT_FALSE (why.empty ());
		struct stat after;
		if (there) {
			ASSERT_EQ (stat (r.path.c_str (), &after), 0);
			EXPECT_EQ (after.st_size, before.st_size);
		}
	}
	std::string why;
	EXPECT_FALSE (TapeFile::create (rows[0].path, 48000, FormatFloat, why)) << "nothing is made over a file";
}

/* A pass goes over the tape crossfading at both ends, however its samples
 * come in; a short one fades in and out at once; one that begins before
 * the tape's first sample leaves that part out; loop passes each punch. */
TEST_F (TapeTest, APassCrossfadesWithTheTapeAtBothEnds)
{
	const long xfade = 50;
	struct Pass {
		samplepos_t position; // on the timeline
		long length;
	};
	struct Row {
		char const* what;
		samplepos_t origin;
		std::vector<Pass> passes;
		samplepos_t from, to;
		samplecnt_t left_out;
	} const rows[] = {
		{ "a punch inside", 0, { { 200, 300 } }, 200, 500, 0 },
		{ "shorter than two crossfades", 0, { { 400, 60 } }, 400, 460, 0 },
		{ "past the tape's end", 0, { { 950, 200 } }, 950, 1150, 0 },
		{ "before the tape's start", 1000, { { 900, 300 } }, 1000, 1200, 100 },
		/* latency compensation puts a take's start there on any track */
		{ "before the timeline's start: not counted", 0, { { -100, 300 } }, 0, 200, 0 },
		{ "before both", 1000, { { -50, 1250 } }, 1000, 1200, 1000 },
		{ "two loop rounds", 0, { { 100, 120 }, { 100, 80 } }, 100, 220, 0 },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.what);
		const std::string path = file ("pass.wav");
		unlink (path.c_str ());
		std::string why;
		std::unique_ptr<TapeFile> f = TapeFile::create (path, 48000, FormatFloat, why);
		ASSERT_TRUE (f) << why;
		std::vector<float> tape (1000, 0.25f);
		ASSERT_TRUE (f->write (tape.data (), 0, 1000, why));
		std::vector<std::unique_ptr<TapeFile>> files;
		files.push_back (std::move (f));
		TapeWriter w (std::move (files), r.origin, xfade);

		/* what the file must hold, worked out pass by pass */
		std::vector<double> want (1200, 0.0);
		std::fill (want.begin (), want.begin () + 1000, 0.25);
		for (Pass const& p : r.passes) {
			ASSERT_TRUE (w.begin (p.position, why)) << why;
			/* the new material counts up, in odd pieces */
			std::vector<float> in ((size_t) p.length);
			for (long i = 0; i < p.length; ++i) {
				in[i] = -0.5f - (float) i / 10000.f;
			}
			for (long i = 0; i < p.length; i += 7) {
				Sample const* ch[1] = { in.data () + i };
				ASSERT_TRUE (w.write (ch, std::min (7L, p.length - i), why)) << why;
			}
			ASSERT_TRUE (w.end (why)) << why;
			const long skip = std::max<long> (0, (long) (r.origin - p.position));
			for (long i = skip; i < p.length; ++i) {
				const long at = (long) (p.position - r.origin) + i;
				const double g = punch_gain (i - skip, p.length - skip, xfade);
				want[at] = want[at] * (1 - g) + in[i] * g;
			}
		}
		ASSERT_TRUE (w.close (why)) << why;
		EXPECT_EQ (w.written_from (), r.from);
		EXPECT_EQ (w.written_to (), r.to);
		EXPECT_EQ (w.left_out (), r.left_out);
		std::vector<float> v = read_back (path);
		ASSERT_GE (v.size (), 1000u);
		for (size_t i = 0; i < want.size (); ++i) {
			const double got = i < v.size () ? v[i] : 0.0;
			ASSERT_NEAR (got, want[i], 1e-6) << "sample " << i;
		}
	}
}

/* What the takes of a capture went over (a hole, samples, loop passes over
 * each other, growth past the end, one take after another) is given back
 * byte for byte when the capture is forgotten, also from the keep and the
 * tape as a crash in the middle of a take leaves them; a record a crash
 * left unfinished is never written back. A kept capture drops its keep. */
TEST_F (TapeTest, AForgottenCaptureGivesTheTapeBackByteForByte)
{
	for (SampleFormat format : { FormatFloat, FormatInt24 }) {
		SCOPED_TRACE (format);
		/* an odd length: a 24-bit tape ends on a pad byte */
		const std::string path = file ("k" + std::to_string (format) + ".wav");
		ASSERT_NO_FATAL_FAILURE (make_tape (path, format, 48000, 3 * 48000 + 1));
		const std::string before = SorrelTest::read_file (path);
		const std::string keep = TapeKeep::path_of (path);
		std::string why;
		ASSERT_TRUE (take_over (path, { { 24000, 48000 }, { 30000, 20000 } }, 0.5f, why)) << why;
		EXPECT_EQ (TapeKeep::tape_of (keep), path);

		/* the disk as a crash in the middle of the next take leaves it */
		const std::string crashed = file ("crashed" + std::to_string (format) + ".wav");
		{
			std::vector<std::unique_ptr<TapeFile>> files;
			files.push_back (TapeFile::open (path, why));
			ASSERT_TRUE (files[0] && files[0]->keep (why)) << why;
			TapeWriter w (std::move (files), 0, 480);
			std::vector<float> v (96000, -0.25f);
			Sample const* ch[1] = { v.data () };
			ASSERT_TRUE (w.begin (3 * 48000, why) && w.write (ch, 96000, why)) << why;
			SorrelTest::write_file (crashed, SorrelTest::read_file (path));
			SorrelTest::write_file (TapeKeep::path_of (crashed), SorrelTest::read_file (keep));
			ASSERT_TRUE (w.write (ch, 96000, why) && w.close (why)) << "past the end: " << why;
		}
		EXPECT_FALSE (SorrelTest::read_file (path) == before);
		/* half a record, its checksum not yet right: it is never written back */
		{
			std::string junk (24 + 64, '\x7f');
			memset (&junk[0], 0, 16);
			junk[8] = 64;
			std::ofstream (keep, std::ios::app | std::ios::binary) << junk;
		}
		ASSERT_TRUE (TapeKeep::restore (keep, why)) << why;
		EXPECT_TRUE (SorrelTest::read_file (path) == before) << "byte for byte";
		EXPECT_FALSE (g_file_test (keep.c_str (), G_FILE_TEST_EXISTS));
		ASSERT_TRUE (TapeKeep::restore (TapeKeep::path_of (crashed), why)) << why;
		EXPECT_TRUE (SorrelTest::read_file (crashed) == before) << "after a crash";

		/* kept: the take stays, its keep goes */
		ASSERT_TRUE (take_over (path, { { 0, 1000 } }, 0.5f, why)) << why;
		ASSERT_TRUE (TapeKeep::drop (keep, why)) << why;
		EXPECT_FALSE (g_file_test (keep.c_str (), G_FILE_TEST_EXISTS));
		EXPECT_NEAR (read_back (path)[500], 0.5f, 1e-6);
	}
}

/* A disk that fills in the middle of a take: the tape is as long as what
 * was written (nothing half written after it), the next take can use it,
 * and forgetting the take gives it back, the disk still full. Where the
 * keep has no room, the take stops before it writes over what it could
 * not keep. */
TEST_F (TapeTest, AFullDiskLeavesTheTapeWholeAndGivesItBack)
{
	struct Row {
		char const* what;
		samplecnt_t tape;
		samplepos_t from;
		samplecnt_t take;
		rlim_t room;
		char const* why;
		samplepos_t at_least; // the room less a write or two
	} const rows[] = {
		{ "the tape grows past the room", 24000, 12000, 96000, 200000, "cannot write the tape", 45000 },
		/* its header's sizes were kept before: the close needs no room */
		{ "the room ends soon after the tape's end", 24000, 23000, 48000, 100000, "cannot write the tape",
		  23900 },
		{ "no room to keep what it goes over", 12 * 48000, 0, 10 * 48000, 1536 * 1024,
		  "cannot keep what the take goes over", 250000 },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.what);
		const std::string path = file ("full-" + std::to_string (&r - rows) + ".wav");
		ASSERT_NO_FATAL_FAILURE (make_tape (path, FormatFloat, 0, r.tape));
		const std::string before = SorrelTest::read_file (path);
		std::string why;
		samplepos_t to = 0;
		{
			SorrelTest::FileSizeLimit full (r.room);
			EXPECT_FALSE (take_over (path, { { r.from, r.take } }, 0.5f, why, &to));
			EXPECT_EQ (why.find ("cannot write the tape \"" + path + "\""), 0u) << why;
			EXPECT_NE (why.find (r.why), std::string::npos) << why;
			EXPECT_NE (why.find ("File too large"), std::string::npos) << why;
			EXPECT_GT (to, r.at_least) << "written until the disk was full";
			EXPECT_LT (to, r.from + r.take);

			std::unique_ptr<TapeFile> t = TapeFile::open (path, why);
			ASSERT_TRUE (t) << "the next take can use it: " << why;
			EXPECT_EQ (t->length (), std::max<samplecnt_t> (r.tape, to));
			t.reset ();
			std::vector<float> v = read_back (path);
			ASSERT_EQ ((samplecnt_t) v.size (), std::max<samplecnt_t> (r.tape, to));
			EXPECT_NEAR (v[to - 100], 0.5f, 1e-6);
			if (to < r.tape) {
				EXPECT_NEAR (v[to + 1000], (float) ((to + 1000) % 997) / 997.f - 0.5f, 1e-6)
					<< "not written over";
			}
			ASSERT_TRUE (TapeKeep::restore (TapeKeep::path_of (path), why)) << why;
		}
		EXPECT_TRUE (SorrelTest::read_file (path) == before);
	}
}

namespace {

/* A take that fills a real disk (ENOSPC for every file, its keep too):
 * the tape is closed whole, the next take can use it, and forgetting the
 * take gives it back on the full disk. */
void
take_on_a_full_disk (std::string const& disk)
{
	const std::string path = disk + "/tape.wav";
	std::string why;
	{
		std::unique_ptr<TapeFile> t = TapeFile::create (path, 48000, FormatFloat, why);
		ASSERT_TRUE (t) << why;
		std::vector<float> v (24000, 0.25f);
		ASSERT_TRUE (t->write (v.data (), 0, 24000, why)) << why;
	}
	const std::string before = SorrelTest::read_file (path);
	/* what is left: 64 kB */
	struct statvfs st;
	ASSERT_EQ (statvfs (disk.c_str (), &st), 0);
	const int64_t fill = (int64_t) st.f_bavail * (int64_t) st.f_frsize - 65536;
	ASSERT_GT (fill, 0);
	SorrelTest::write_file (disk + "/filler", std::string ((size_t) fill, 'x'));

	std::vector<std::unique_ptr<TapeFile>> files;
	files.push_back (TapeFile::open (path, why));
	ASSERT_TRUE (files[0] && files[0]->keep (why)) << why;
	TapeWriter w (std::move (files), 0, 480);
	std::vector<float> v (512, 0.5f);
	Sample const* ch[1] = { v.data () };
	bool ok = w.begin (20000, why);
	for (int i = 0; ok && i < 1000; ++i) {
		ok = w.write (ch, 512, why);
	}
	EXPECT_FALSE (ok) << "the disk filled";
	EXPECT_NE (why.find ("No space left on device"), std::string::npos) << why;
	std::string w2;
	EXPECT_TRUE (w.close (w2)) << "closed whole: " << w2;
	const samplepos_t to = w.written_to ();
	EXPECT_GT (to, 24000 + 8000) << "it grew until the disk was full";

	std::unique_ptr<TapeFile> t = TapeFile::open (path, why);
	ASSERT_TRUE (t) << "the next take can use it: " << why;
	EXPECT_EQ (t->length (), to);
	t.reset ();
	SF_INFO info = {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	ASSERT_TRUE (sf);
	EXPECT_EQ (info.frames, to);
	sf_close (sf);

	ASSERT_TRUE (TapeKeep::restore (TapeKeep::path_of (path), why)) << why;
	EXPECT_TRUE (SorrelTest::read_file (path) == before) << "given back on the full disk";
}

} // namespace

/* On a small file system of its own (a tmpfs in a mount namespace of
 * this program run again): skipped where none can be made. */
TEST_F (TapeTest, AFullFileSystemLeavesTheTapeWholeAndGivesItBack)
{
	if (char const* small = getenv ("MZ_TEST_SMALL_DISK")) {
		take_on_a_full_disk (small);
		return;
	}
	char exe[4096];
	const ssize_t n = readlink ("/proc/self/exe", exe, sizeof (exe) - 1);
	ASSERT_GT (n, 0);
	exe[n] = 0;
	const std::string disk = file ("disk"), log = file ("disk.log");
	ASSERT_EQ (mkdir (disk.c_str (), 0755), 0);
	/* root needs no user namespace; the test's shard is not the child's */
	const std::string cmd = std::string ("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX unshare ") +
				(geteuid () == 0 ? "-m" : "-r -m") +
				" --propagation private sh -c 'mount -t tmpfs -o size=1m tmpfs \"$0\" || exit 1; "
				"MZ_TEST_SMALL_DISK=\"$0\" exec \"$1\" --gtest_filter=TapeTest.AFullFileSystem*' '" +
				disk + "' '" + exe + "' > '" + log + "' 2>&1";
	const int rc = system (cmd.c_str ());
	const std::string said = SorrelTest::read_file (log);
	if (said.find ("[ RUN      ]") == std::string::npos) {
		GTEST_SKIP () << "no file system of its own here: " << said;
	}
	EXPECT_TRUE (WIFEXITED (rc) && WEXITSTATUS (rc) == 0) << said;
}
