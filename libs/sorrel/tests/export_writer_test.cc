/*
 * Runs the export writer against real files in temporary folders and reads the results back with
 * libsndfile. A test fills in a Spec, opens the writer, passes interleaved float blocks to write
 * and calls finish; only then is the file looked at under its final name. Other tests stop on
 * purpose at open, or drop the writer before finish, and check what is left in the folder. The
 * small helpers make the test tones, split them into blocks and measure peaks.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "sorrel/export_writer.h"

using SORREL::ExportFormatBase;
using SORREL::ExportWriter;

namespace {

struct TmpDir {
	std::string path;
	TmpDir ()
	{
		char t[] = "/tmp/mz-export-writer-XXXXXX";
		path = mkdtemp (t);
	}
	~TmpDir () { std::system (("rm -rf '" + path + "'").c_str ()); }
	// Names with a leading dot are listed too, which the tests need because the writer's temporary
	// files begin with one. The order is whatever the directory gives.
	std::vector<std::string> entries () const
	{
		std::vector<std::string> r;
		DIR* d = opendir (path.c_str ());
		while (dirent* e = readdir (d)) {
			if (strcmp (e->d_name, ".") && strcmp (e->d_name, "..")) {
				r.push_back (e->d_name);
			}
		}
		closedir (d);
		return r;
	}
};

// Interleaved samples, with the first channel at full amplitude and the others at half. The
// difference makes swapped or mixed channels visible, as well as a gain worked out for each
// channel apart.
std::vector<float>
sine (uint32_t frames, uint32_t channels, double rate, double hz, float amp)
{
	std::vector<float> v ((size_t) frames * channels);
	for (uint32_t i = 0; i < frames; ++i) {
		for (uint32_t c = 0; c < channels; ++c) {
			v[(size_t) i * channels + c] =
				amp * (float) std::sin (2 * M_PI * hz * i / rate) * (c == 0 ? 1.f : 0.5f);
		}
	}
	return v;
}

struct Readback {
	// Zeroed because libsndfile expects the format field to be 0 when a file is opened for
	// reading.
	SF_INFO info {};
	std::vector<float> data;
	bool ok = false;
};

Readback
read_file (std::string const& path)
{
	Readback r;
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &r.info);
	if (!sf) {
		return r;
	}
	r.data.resize ((size_t) r.info.frames * r.info.channels);
	sf_readf_float (sf, r.data.data (), r.info.frames);
	sf_close (sf);
	r.ok = true;
	return r;
}

// skip counts frames, not samples, and applies to the start alone. With skip 4410, two channels
// and channel 1 the search begins at index 8821 and goes on in steps of 2.
float
peak_of (std::vector<float> const& v, int channels, int chan, size_t skip = 0)
{
	float p = 0;
	for (size_t i = skip * channels + chan; i < v.size (); i += channels) {
		p = std::max (p, std::fabs (v[i]));
	}
	return p;
}

// Feeds the audio in blocks, the last one short if need be: 10000 frames in blocks of 512 make 19
// full blocks and one of 272. A failed write returns at once, without finish being called.
bool
write_all (ExportWriter& w, std::vector<float> const& audio, uint32_t channels, uint32_t block)
{
	const uint32_t frames = audio.size () / channels;
	for (uint32_t pos = 0; pos < frames; pos += block) {
		uint32_t n = std::min (block, frames - pos);
		if (!w.write (audio.data () + (size_t) pos * channels, n)) {
			return false;
		}
	}
	return w.finish ();
}

} // namespace

TEST (ExportWriter, EachSampleFormatRoundTrips)
{
	struct Case {
		ExportFormatBase::SampleFormat fmt;
		int subtype;
		// The largest error allowed for a sample. 1/16384 is two steps of 16-bit audio and 1/4e6
		// about two steps of 24-bit; for 32-bit the limit lies in the precision of float itself,
		// and float files must match exactly.
		float tolerance;
	};
	const Case cases[] = {
		{ ExportFormatBase::SF_16, SF_FORMAT_PCM_16, 1.f / 16384 },
		{ ExportFormatBase::SF_24, SF_FORMAT_PCM_24, 1.f / 4e6f },
		{ ExportFormatBase::SF_32, SF_FORMAT_PCM_32, 1e-6f },
		{ ExportFormatBase::SF_Float, SF_FORMAT_FLOAT, 0.f },
	};
	const auto audio = sine (10000, 2, 48000, 1000, 0.5f);
	for (auto const& c : cases) {
		TmpDir dir;
		// Just the sample format is set, so the two channels and 48000 Hz found in the file are
		// the Spec's defaults.
		ExportWriter::Spec spec;
		spec.sample_format = c.fmt;
		ExportWriter w (dir.path + "/out.wav", spec);
		ASSERT_TRUE (w.open ()) << w.error ();
		ASSERT_TRUE (write_all (w, audio, 2, 512)) << w.error ();

		Readback r = read_file (dir.path + "/out.wav");
		ASSERT_TRUE (r.ok);
		EXPECT_EQ (r.info.format, SF_FORMAT_WAV | c.subtype);
		EXPECT_EQ (r.info.channels, 2);
		EXPECT_EQ (r.info.samplerate, 48000);
		ASSERT_EQ (r.info.frames, 10000);
		float worst = 0;
		for (size_t i = 0; i < audio.size (); ++i) {
			worst = std::max (worst, std::fabs (r.data[i] - audio[i]));
		}
		EXPECT_LE (worst, c.tolerance) << "format " << c.fmt;
		EXPECT_EQ (dir.entries ().size (), 1u) << "no temporary file is left behind";
	}
}

TEST (ExportWriter, IntegerFormatsClipInsteadOfWrapping)
{
	TmpDir dir;
	ExportWriter::Spec spec;
	spec.channels = 1;
	ExportWriter w (dir.path + "/hot.wav", spec);
	ASSERT_TRUE (w.open ());
	// Wrapping would show as a wrong sign or level: in 16 bits, 1.5 scales to 49152, which wraps
	// to -16384 and reads back as -0.5.
	std::vector<float> hot = { 1.5f, -1.5f, 2.f, -3.f };
	ASSERT_TRUE (write_all (w, hot, 1, 4));
	Readback r = read_file (dir.path + "/hot.wav");
	ASSERT_TRUE (r.ok);
	EXPECT_GT (r.data[0], 0.99f);
	EXPECT_LT (r.data[1], -0.99f);
	EXPECT_GT (r.data[2], 0.99f);
	EXPECT_LT (r.data[3], -0.99f);
}

TEST (ExportWriter, SampleRateConversionKeepsDurationAndLevel)
{
	struct Case {
		uint32_t in, out;
	};
	// One case goes down slightly, one up, and one down by a factor of six. The 440 Hz tone lies
	// well below 4000 Hz, half the lowest output rate, so it must pass in every case.
	for (Case c : { Case { 48000, 44100 }, Case { 44100, 96000 }, Case { 48000, 8000 } }) {
		TmpDir dir;
		ExportWriter::Spec spec;
		spec.input_rate = c.in;
		spec.output_rate = c.out;
		spec.sample_format = ExportFormatBase::SF_Float;
		const uint32_t frames = c.in; // one second
		const auto audio = sine (frames, 2, c.in, 440, 0.5f);
		ExportWriter w (dir.path + "/src.wav", spec);
		ASSERT_TRUE (w.open ()) << w.error ();
		ASSERT_TRUE (write_all (w, audio, 2, 1000)) << w.error ();

		Readback r = read_file (dir.path + "/src.wav");
		ASSERT_TRUE (r.ok);
		EXPECT_EQ (r.info.samplerate, (int) c.out);
		// One second of input should give about as many frames as the output rate. Frames still
		// held in the converter when finish is called have to be written too, or the file would be
		// short.
		EXPECT_NEAR ((double) r.info.frames, (double) c.out, 2.0) << c.in << " -> " << c.out;
		// Level away from the converter's edges.
		EXPECT_NEAR (peak_of (r.data, 2, 0, c.out / 10), 0.5f, 0.01f);
		// The skip of a tenth of a second, 4410 frames at 44100 Hz, leaves out the converter's
		// start. The second channel was made at half level, hence 0.25.
		EXPECT_NEAR (peak_of (r.data, 2, 1, c.out / 10), 0.25f, 0.01f);
	}
}

TEST (ExportWriter, NormalisingBringsThePeakToTheTarget)
{
	struct Case {
		float amp;
		float target_db;
		// The target as a linear peak: -6 dB is 10^(-6/20) = 0.50119, so a peak of 0.9 needs a
		// gain of about 0.557. For silence there is no peak to divide by, and the result must stay
		// 0.
		float expect;
	};
	const Case cases[] = {
		{ 0.1f, 0.f, 1.f }, { 0.9f, -6.f, 0.50119f }, { 0.f, 0.f, 0.f }, // silence stays silence
	};
	for (auto const& c : cases) {
		TmpDir dir;
		ExportWriter::Spec spec;
		spec.sample_format = ExportFormatBase::SF_Float;
		spec.normalize = true;
		spec.normalize_target_dbfs = c.target_db;
		// At 48000 Hz a 1000 Hz period is 48 frames and its crest falls exactly on frame 12. The
		// sampled peak is therefore the amplitude itself, which permits the narrow tolerance
		// below.
		const auto audio = sine (30000, 2, 48000, 1000, c.amp);
		ExportWriter w (dir.path + "/n.wav", spec);
		ASSERT_TRUE (w.open ());
		// Written out here and not through write_all, because the cycle count is checked between
		// the last write and finish, and finish gets a progress callback.
		for (size_t pos = 0; pos < 30000; pos += 4096) {
			ASSERT_TRUE (w.write (audio.data () + pos * 2, std::min<size_t> (4096, 30000 - pos)));
		}
		// Rounded up: frames beyond the last whole cycle cost one more. The count is already known
		// before finish begins.
		EXPECT_EQ (w.normalize_cycles (),
			   (30000 + ExportWriter::cycle_frames - 1) / ExportWriter::cycle_frames);
		uint32_t last = 0, total = 0;
		ASSERT_TRUE (w.finish ([&] (uint32_t cycle, uint32_t of) {
			last = cycle;
			total = of;
		}));
		EXPECT_EQ (last, total);
		// Also shows that the callback ran at all; had it never been called, last and total would
		// both be 0 and the comparison above would still hold.
		EXPECT_EQ (total, w.normalize_cycles ());

		Readback r = read_file (dir.path + "/n.wav");
		ASSERT_TRUE (r.ok);
		EXPECT_EQ (r.info.frames, 30000);
		EXPECT_NEAR (peak_of (r.data, 2, 0), c.expect, 1e-4f);
		EXPECT_NEAR (peak_of (r.data, 2, 1), c.expect / 2, 1e-4f) << "one gain for all channels";
	}
}

TEST (ExportWriter, BroadcastInfoIsWritten)
{
	TmpDir dir;
	ExportWriter::Spec spec;
	spec.broadcast_info = true;
	// strncpy fills the rest of the fixed-size field with zeros, so no old bytes follow the short
	// text and the string comparison below finds its end.
	strncpy (spec.bwf.description, "mix", sizeof (spec.bwf.description));
	strncpy (spec.bwf.originator, "MartenZeta", sizeof (spec.bwf.originator));
	spec.bwf.time_reference_low = 96000;
	ExportWriter w (dir.path + "/b.wav", spec);
	ASSERT_TRUE (w.open ()) << w.error ();
	ASSERT_TRUE (write_all (w, sine (480, 2, 48000, 1000, 0.1f), 2, 480));

	SF_INFO info {};
	SNDFILE* sf = sf_open ((dir.path + "/b.wav").c_str (), SFM_READ, &info);
	ASSERT_TRUE (sf);
	SF_BROADCAST_INFO got {};
	EXPECT_EQ (sf_command (sf, SFC_GET_BROADCAST_INFO, &got, sizeof (got)), SF_TRUE);
	sf_close (sf);
	EXPECT_STREQ (got.description, "mix");
	EXPECT_STREQ (got.originator, "MartenZeta");
	EXPECT_EQ (got.time_reference_low, 96000u);
}

TEST (ExportWriter, FailuresLeaveTheDestinationAlone)
{
	TmpDir dir;
	ExportWriter::Spec spec;

	{ // missing folder
		ExportWriter w (dir.path + "/nope/out.wav", spec);
		EXPECT_FALSE (w.open ());
		EXPECT_NE (w.error ().find ("cannot create file"), std::string::npos) << w.error ();
	}
	{ // bad settings are refused before anything is created
		ExportWriter::Spec bad = spec;
		bad.sample_format = ExportFormatBase::SF_Double;
		ExportWriter w (dir.path + "/out.wav", bad);
		EXPECT_FALSE (w.open ());
		// Back to the good settings first, so that the channel count is the one thing wrong with
		// the second writer.
		bad = spec;
		bad.channels = 0;
		ExportWriter w2 (dir.path + "/out.wav", bad);
		EXPECT_FALSE (w2.open ());
	}
	EXPECT_TRUE (dir.entries ().empty ());

	// An unfinished export keeps an older file of the same name as it was.
	const std::string dest = dir.path + "/keep.wav";
	FILE* f = fopen (dest.c_str (), "w");
	fputs ("old", f);
	fclose (f);
	{
		ExportWriter w (dest, spec);
		ASSERT_TRUE (w.open ());
		auto audio = sine (1000, 2, 48000, 1000, 0.5f);
		ASSERT_TRUE (w.write (audio.data (), 1000));
		// The old file and the writer's temporary one, which lies in the same folder. Destroying
		// the writer must remove the second and leave the first with its three bytes.
		EXPECT_EQ (dir.entries ().size (), 2u);
		// destroyed without finish()
	}
	ASSERT_EQ (dir.entries ().size (), 1u);
	struct stat st;
	ASSERT_EQ (stat (dest.c_str (), &st), 0);
	EXPECT_EQ (st.st_size, 3);
}

TEST (ExportWriter, ExportsLongerThanAWavCanHoldAreRf64)
{
	/* 3 hours of 96 kHz stereo float is 8 GB: a WAV header would say 65 s */
	struct Case {
		const char* why;
		// The length announced before the export, from which the header type is chosen. At four
		// bytes a frame, 7 h at 48 kHz is about 4.84e9 bytes and passes the 32-bit limit of
		// 4.29e9, while 6 h is about 4.15e9 and fits. 0 means the length is not known.
		uint64_t frames;
		ExportFormatBase::SampleFormat fmt;
		const char* magic;
	};
	const Case cases[] = {
		{ "3 h, 96 kHz float", 3ull * 3600 * 96000, ExportFormatBase::SF_Float, "RF64" },
		{ "7 h, 48 kHz 16-bit", 7ull * 3600 * 48000, ExportFormatBase::SF_16, "RF64" },
		{ "6 h, 48 kHz 16-bit fits", 6ull * 3600 * 48000, ExportFormatBase::SF_16, "RIFF" },
		{ "unknown length", 0, ExportFormatBase::SF_Float, "RIFF" },
	};
	const auto audio = sine (1000, 2, 48000, 1000, 0.5f);
	for (auto const& c : cases) {
		TmpDir dir;
		ExportWriter::Spec spec;
		spec.sample_format = c.fmt;
		spec.frames = c.frames;
		ExportWriter w (dir.path + "/long.wav", spec);
		/* only the header is looked at: the free space it claims is not needed */
		if (!w.open ()) {
			// A disk too small for the announced length may refuse the export. That refusal is
			// accepted for this one reason, and the case is then passed over.
			EXPECT_NE (w.error ().find ("free space"), std::string::npos) << c.why << ": " << w.error ();
			continue;
		}
		ASSERT_TRUE (write_all (w, audio, 2, 512)) << c.why << ": " << w.error ();
		FILE* f = fopen ((dir.path + "/long.wav").c_str (), "rb");
		ASSERT_TRUE (f);
		// One more than the four bytes read, so the zero at the end closes the string.
		char magic[5] = {};
		EXPECT_EQ (fread (magic, 1, 4, f), 4u);
		fclose (f);
		EXPECT_STREQ (magic, c.magic) << c.why;
		Readback r = read_file (dir.path + "/long.wav");
		ASSERT_TRUE (r.ok) << c.why;
		// A mere 1000 frames were written whatever was announced, and the finished header must
		// give the real number.
		EXPECT_EQ (r.info.frames, 1000) << c.why;
	}
}

TEST (ExportWriter, AnExportTheFolderHasNoRoomForIsRefusedBeforeItStarts)
{
	struct Case {
		const char* why;
		bool normalize;
		uint64_t frames;
	};
	/* a session end of 1e11 samples, and more than any disk holds */
	const Case cases[] = {
		{ "1e11 samples", false, (uint64_t) 1e11 },
		{ "1e15 samples", false, (uint64_t) 1e15 },
		{ "normalised, the scratch copy too", true, (uint64_t) 1e15 },
	};
	for (auto const& c : cases) {
		TmpDir dir;
		struct statvfs vfs;
		ASSERT_EQ (statvfs (dir.path.c_str (), &vfs), 0);
		// Four bytes a frame, as for two 16-bit channels: 1e11 frames need 400 GB. The product is
		// taken in long double so that large values cannot overflow an integer.
		if ((long double) vfs.f_bavail * vfs.f_frsize > (long double) c.frames * 4) {
			continue; // this disk would take it
		}
		ExportWriter::Spec spec;
		spec.frames = c.frames;
		spec.normalize = c.normalize;
		ExportWriter w (dir.path + "/big.wav", spec);
		EXPECT_FALSE (w.open ()) << c.why;
		EXPECT_NE (w.error ().find ("not enough free space"), std::string::npos) << c.why << ": " << w.error ();
		EXPECT_TRUE (dir.entries ().empty ()) << c.why;
	}
}

TEST (ExportWriter, TheTemporaryFilesOfKilledExportsGoWithTheNextExport)
{
	TmpDir dir;
	/* a pid that is no process: a child that has ended */
	pid_t dead = fork ();
	if (dead == 0) {
		// _exit ends the child at once, without running the exit handlers or flushing the buffers
		// it inherited from the test program.
		_exit (0);
	}
	// Until it is waited for, an ended child remains as a zombie and its pid still counts as
	// existing.
	waitpid (dead, nullptr, 0);
	const std::string d = std::to_string (dead), me = std::to_string (getpid ());
	struct Case {
		std::string name;
		bool stays;
	};
	// A leftover is known by its leading dot, the pid of an ended process and a suffix of six
	// characters; "toolong" has seven. The name before .export- need not match this export, as the
	// other.wav entry shows.
	const Case cases[] = {
		{ ".mix.wav.export-" + d + "-a1B2c3", false }, { ".other.wav.export-" + d + "-zzzzzz", false },
		{ ".mix.wav.export-" + me + "-q1w2e3", true }, // this process may be writing it
		{ ".mix.wav.export-1-abcdef", true },          // a running process
		{ ".mix.wav.export-" + d + "-toolong", true }, // not a writer's name
		{ "mix.wav.export-" + d + "-a1B2c3", true },   { ".notes", true },
	};
	for (auto const& c : cases) {
		FILE* f = fopen ((dir.path + "/" + c.name).c_str (), "w");
		ASSERT_TRUE (f);
		fclose (f);
	}
	ExportWriter::Spec spec;
	ExportWriter w (dir.path + "/mix.wav", spec);
	ASSERT_TRUE (w.open ()) << w.error ();
	ASSERT_TRUE (write_all (w, sine (100, 2, 48000, 1000, 0.5f), 2, 100));
	const std::vector<std::string> left = dir.entries ();
	for (auto const& c : cases) {
		// The finished mix.wav is in the listing as well, but it is not among the cases and so is
		// not looked for.
		EXPECT_EQ (std::find (left.begin (), left.end (), c.name) != left.end (), c.stays) << c.name;
	}
}
