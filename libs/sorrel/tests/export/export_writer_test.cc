/*
 * Sends short generated audio through the export writer and judges the result from outside:
 * through libsndfile, by raw bytes, by the folder's listing, and with ffprobe or soxi where they
 * are installed. A test fills a Spec, makes a writer, opens it, writes interleaved blocks and
 * finishes; write_all does the last two steps. While it runs, the writer keeps its data in a
 * temporary file beside the destination, which takes its new content only from a finish that
 * succeeds. That is why many tests count the folder's entries, and why some end the writer's scope
 * before they count.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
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
	// Lists hidden names too, which matters because the writer's temporary files begin with a dot.
	// The order is whatever readdir gives, so callers count or search rather than compare
	// positions.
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

// Interleaved, with the first channel at full amplitude and the others at half, so swapped
// channels or a separate gain for each show up in the peaks: amp 0.5 gives 0.5 and 0.25.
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

// What libsndfile makes of a file. When it cannot be opened, ok stays false and data is empty, so
// callers check ok before they index.
struct Readback {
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
	// info.frames is known only after the open. The read below counts in frames, so the buffer
	// needs room for frames times channels.
	r.data.resize ((size_t) r.info.frames * r.info.channels);
	sf_readf_float (sf, r.data.data (), r.info.frames);
	sf_close (sf);
	r.ok = true;
	return r;
}

// Highest absolute value of one channel. skip is in frames, not samples: with 2 channels, skip
// 4410 and chan 1 the walk begins at index 8821. A skip beyond the end gives 0.
float
peak_of (std::vector<float> const& v, int channels, int chan, size_t skip = 0)
{
	float p = 0;
	for (size_t i = skip * channels + chan; i < v.size (); i += channels) {
		p = std::max (p, std::fabs (v[i]));
	}
	return p;
}

// Writes everything and finishes; false comes from the first write that fails, without a finish,
// or from the finish itself. The last block may be short: 10000 frames in blocks of 512 are 19
// full ones and one of 272.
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

/* The chunks of a RIFF file after "WAVE", by name, with their bodies;
 * empty when the sizes do not add up to the file. */
std::vector<std::pair<std::string, std::string>>
chunks_of (std::string const& path)
{
	std::vector<std::pair<std::string, std::string>> r;
	FILE* f = fopen (path.c_str (), "rb");
	if (!f) {
		return r;
	}
	std::string d;
	char buf[65536];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), f)) > 0) {
		d.append (buf, n);
	}
	fclose (f);
	// Puts the bytes together by hand, through unsigned char so that one of 0x80 or more is not
	// sign-extended. There is no bounds check: the caller makes sure that four bytes follow.
	auto le32 = [&] (size_t at) {
		unsigned char const* p = reinterpret_cast<unsigned char const*> (d.data () + at);
		return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24;
	};
	// The length test comes first because the others read up to byte 12. The RIFF size leaves out
	// the name and the size field, hence the 8. An RF64 file also ends here with an empty result.
	if (d.size () < 12 || d.compare (0, 4, "RIFF") || d.compare (8, 4, "WAVE") || le32 (4) + 8 != d.size ()) {
		return r;
	}
	for (size_t at = 12; at + 8 <= d.size ();) {
		const uint32_t size = le32 (at + 4);
		// Gives up the chunks found so far, so that a caller need only test for empty to know that
		// the sizes are wrong.
		if (at + 8 + size > d.size ()) {
			return {};
		}
		r.push_back (std::make_pair (d.substr (at, 4), d.substr (at + 8, size)));
		// Chunks begin at even offsets: a body of 5 bytes has one byte of padding, and the step is
		// 8 + 5 + 1 = 14.
		at += 8 + size + (size & 1);
	}
	return r;
}

} // namespace

TEST (ExportWriter, EachSampleFormatRoundTrips)
{
	struct Case {
		ExportFormatBase::SampleFormat fmt;
		int subtype;
		// Largest error for one sample. A 16-bit step is 1/32768, so 1/16384 allows two of them;
		// 1/4e6 is about two 24-bit steps of 1/8388608. Float has to come back exactly.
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
		// A new folder for each row, or the count of entries below would include the files of
		// earlier rows.
		TmpDir dir;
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
		// Has to stop the test on a mismatch, as the loop below indexes the file's data by the
		// length of the input.
		ASSERT_EQ (r.info.frames, 10000);
		float worst = 0;
		for (size_t i = 0; i < audio.size (); ++i) {
			worst = std::max (worst, std::fabs (r.data[i] - audio[i]));
		}
		EXPECT_LE (worst, c.tolerance) << "format " << c.fmt;
		EXPECT_EQ (dir.entries ().size (), 1u) << "no temporary file is left behind";
	}
}

/* overs: an integer file clips them rather than wrapping around; a float
 * file keeps them as they are */
TEST (ExportWriter, IntegerFormatsClipAndFloatFormatsKeepOvers)
{
	struct Case {
		ExportFormatBase::SampleFormat fmt;
		bool clips;
	} const cases[] = {
		{ ExportFormatBase::SF_16, true },
		{ ExportFormatBase::SF_24, true },
		{ ExportFormatBase::SF_Float, false },
	};
	std::vector<float> const hot = { 1.5f, -1.5f, 2.f, -3.f };
	for (Case const& c : cases) {
		TmpDir dir;
		ExportWriter::Spec spec;
		spec.channels = 1;
		spec.sample_format = c.fmt;
		ExportWriter w (dir.path + "/hot.wav", spec);
		ASSERT_TRUE (w.open ());
		ASSERT_TRUE (write_all (w, hot, 1, 4));
		Readback r = read_file (dir.path + "/hot.wav");
		ASSERT_TRUE (r.ok);
		for (size_t i = 0; i < hot.size (); ++i) {
			if (c.clips) {
				// The factor turns negative samples positive, so one bound serves both signs.
				// Wrapped to 16 bits, 1.5 would read as -0.5 and fail here.
				EXPECT_GT (r.data[i] * (hot[i] > 0 ? 1 : -1), 0.99f)
					<< "format " << c.fmt << " sample " << i;
				EXPECT_LE (std::fabs (r.data[i]), 1.f) << "format " << c.fmt << " sample " << i;
			} else {
				EXPECT_EQ (hot[i], r.data[i]) << "format " << c.fmt << " sample " << i;
			}
		}
	}
}

TEST (ExportWriter, SampleRateConversionKeepsDurationAndLevel)
{
	struct Case {
		uint32_t in, out;
	};
	// One step down, one up and one far down. The 440 Hz tone stays well below 4000 Hz, half the
	// lowest rate, so the conversion has no reason to filter it away.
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
		EXPECT_NEAR ((double) r.info.frames, (double) c.out, 2.0) << c.in << " -> " << c.out;
		// Level away from the converter's edges.
		EXPECT_NEAR (peak_of (r.data, 2, 0, c.out / 10), 0.5f, 0.01f);
		// The skip is a tenth of a second counted in output frames, 4410 of them at 44100 Hz.
		EXPECT_NEAR (peak_of (r.data, 2, 1, c.out / 10), 0.25f, 0.01f);
	}
}

TEST (ExportWriter, NormalisingBringsThePeakToTheTarget)
{
	struct Case {
		float amp;
		float target_db;
		// Peak of the first channel, 10^(target / 20): -6 dB gives 0.50119. The rows cover a gain
		// above one, a gain below one, and a peak of zero, from which no gain can be worked out.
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
		// At 1000 Hz and 48000 Hz a period has 48 samples and the 12th falls on the crest, so the
		// peak of the samples is the amplitude itself and the tolerance below can be small.
		const auto audio = sine (30000, 2, 48000, 1000, c.amp);
		ExportWriter w (dir.path + "/n.wav", spec);
		ASSERT_TRUE (w.open ());
		// Not write_all, because the number of cycles is asked for between the last write and the
		// finish, and the finish gets a callback.
		for (size_t pos = 0; pos < 30000; pos += 4096) {
			ASSERT_TRUE (w.write (audio.data () + pos * 2, std::min<size_t> (4096, 30000 - pos)));
		}
		// Rounded up: a last cycle that is only partly filled still counts as one.
		EXPECT_EQ (w.normalize_cycles (),
			   (30000 + ExportWriter::cycle_frames - 1) / ExportWriter::cycle_frames);
		// Hold the values of the latest progress call. Had there been no call, both would be 0 and
		// equal; the comparison of total with normalize_cycles, which is at least 1 here, is what
		// catches that.
		uint32_t last = 0, total = 0;
		ASSERT_TRUE (w.finish ([&] (uint32_t cycle, uint32_t of) {
			last = cycle;
			total = of;
		}));
		EXPECT_EQ (last, total);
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
	// strncpy fills the rest of the fixed-width field with zeros. The text has to be shorter than
	// the field for the string comparison below to find an end.
	strncpy (spec.bwf.description, "mix", sizeof (spec.bwf.description));
	strncpy (spec.bwf.originator, "MartenZeta", sizeof (spec.bwf.originator));
	// A position in samples, not a time: 96000 is two seconds at 48 kHz.
	spec.bwf.time_reference_low = 96000;
	ExportWriter w (dir.path + "/b.wav", spec);
	ASSERT_TRUE (w.open ()) << w.error ();
	ASSERT_TRUE (write_all (w, sine (480, 2, 48000, 1000, 0.1f), 2, 480));

	SF_INFO info {};
	SNDFILE* sf = sf_open ((dir.path + "/b.wav").c_str (), SFM_READ, &info);
	ASSERT_TRUE (sf);
	// Zeroed, so that after a failed sf_command the comparisons below see empty fields and not
	// stray memory.
	SF_BROADCAST_INFO got {};
	EXPECT_EQ (sf_command (sf, SFC_GET_BROADCAST_INFO, &got, sizeof (got)), SF_TRUE);
	sf_close (sf);
	EXPECT_STREQ (got.description, "mix");
	EXPECT_STREQ (got.originator, "MartenZeta");
	EXPECT_EQ (got.time_reference_low, 96000u);
}

/* Tags read back from each file type that carries them, with text beyond
 * plain ASCII; a type without them refuses tags and leaves no file. */
TEST (ExportWriter, TagsAreWrittenWhereTheFileTypeCarriesThem)
{
	TmpDir dir;
	// A libsndfile string field and its text in UTF-8. The title has a two-byte letter and
	// quotation marks, and both have to come back unchanged.
	std::vector<std::pair<int, std::string>> const tags {
		{ SF_STR_TITLE, "Zw\xc3\xb6lf \"Takte\"" }, { SF_STR_ARTIST, "The Band" }, { SF_STR_ALBUM, "First" },
		{ SF_STR_COMMENT, "mixed twice" },          { SF_STR_DATE, "2026" },
	};
	struct Case {
		ExportFormatBase::FormatId id;
		char const* name;
	} const cases[] = {
		{ ExportFormatBase::F_FLAC, "t.flac" },
		{ ExportFormatBase::F_Ogg, "t.ogg" },
		{ ExportFormatBase::F_MP3, "t.mp3" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		ExportWriter::Spec spec;
		spec.file_format = c.id;
		spec.tags = tags;
		ExportWriter w (dir.path + "/" + c.name, spec);
		ASSERT_TRUE (w.open ()) << w.error ();
		ASSERT_TRUE (write_all (w, sine (4800, 2, 48000, 1000, 0.1f), 2, 4800));
		SF_INFO info {};
		SNDFILE* sf = sf_open ((dir.path + "/" + c.name).c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << sf_strerror (nullptr);
		for (auto const& t : tags) {
			char const* got = sf_get_string (sf, t.first);
			EXPECT_EQ (t.second, got ? got : "(none)") << "field " << t.first;
		}
		sf_close (sf);
	}
	for (ExportFormatBase::FormatId id : { ExportFormatBase::F_WAV, ExportFormatBase::F_AIFF }) {
		ExportWriter::Spec spec;
		spec.file_format = id;
		spec.tags = tags;
		ExportWriter w (dir.path + "/untagged", spec);
		EXPECT_FALSE (w.open ());
		EXPECT_NE (std::string::npos, w.error ().find ("tags")) << w.error ();
	}
	// One file for each type in the first loop, all in the same folder, and none from the two
	// refusals.
	EXPECT_EQ (3u, dir.entries ().size ());
}

/* An MP3's tags as another program reads them: texts beyond ASCII as
 * they were given (ISO-8859-1 where they fit, UTF-16 where they do not),
 * the copyright among them, and an ID3v1 tag at the end for old players,
 * which has ISO-8859-1 only. */
TEST (ExportWriter, AnMp3sTagsReadAsGivenInAnotherProgram)
{
	if (std::system ("command -v ffprobe >/dev/null 2>&1") != 0) {
		GTEST_SKIP () << "ffprobe reads the tags";
	}
	struct Case {
		const char* what;
		std::vector<std::pair<int, std::string>> tags;
		// The same texts under the names ffprobe prints, still in UTF-8 whichever encoding the
		// file uses inside.
		std::vector<std::pair<std::string, std::string>> read; // ffprobe's keys
		std::string v1_title;
	} const cases[] = {
		{ "ISO-8859-1",
		  { { SF_STR_TITLE, "Zeta Tone T\xc3\xa4st" },
		    { SF_STR_ARTIST, "The Band" },
		    { SF_STR_COPYRIGHT, "\xc2\xa9 2026 Zeta" },
		    { SF_STR_COMMENT, "mixed twice" },
		    { SF_STR_DATE, "2026" } },
		  { { "title", "Zeta Tone T\xc3\xa4st" },
		    { "artist", "The Band" },
		    { "copyright", "\xc2\xa9 2026 Zeta" },
		    { "comment", "mixed twice" },
		    { "date", "2026" } },
		  "Zeta Tone T\xe4st" },
		{ "beyond ISO-8859-1",
		  { { SF_STR_TITLE, "\xce\x96\xce\xae\xcf\x84\xce\xb1 \xf0\x9f\x8e\xb5" },
		    { SF_STR_ALBUM, "Caf\xc3\xa9" } },
		  { { "title", "\xce\x96\xce\xae\xcf\x84\xce\xb1 \xf0\x9f\x8e\xb5" }, { "album", "Caf\xc3\xa9" } },
		  "???? ?" },
	};
	TmpDir dir;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ExportWriter::Spec spec;
		spec.file_format = ExportFormatBase::F_MP3;
		spec.tags = c.tags;
		const std::string path = dir.path + "/t.mp3";
		ExportWriter w (path, spec);
		ASSERT_TRUE (w.open ()) << w.error ();
		ASSERT_TRUE (write_all (w, sine (48000, 2, 48000, 1000, 0.1f), 2, 48000));

		// Prints one line of the form TAG:key=value for each tag, without section headings around
		// them.
		FILE* p = popen (
			("ffprobe -v error -show_entries format_tags -of default=nw=1 '" + path + "'").c_str (), "r");
		ASSERT_TRUE (p);
		std::string text;
		char buf[4096];
		size_t n;
		while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
			text.append (buf, n);
		}
		ASSERT_EQ (0, pclose (p));
		for (auto const& r : c.read) {
			// The prefix and the line end pin the whole value: a date of "2026-01-01" would not
			// pass for "2026".
			EXPECT_NE (std::string::npos, text.find ("TAG:" + r.first + "=" + r.second + "\n"))
				<< r.first << " in:\n"
				<< text;
		}
		/* the audio is whole behind the tag */
		SF_INFO info {};
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << sf_strerror (nullptr);
		sf_close (sf);
		// An MP3 frame holds 1152 samples here, and the length may be off by two of them, 2304
		// samples, since the encoder works in whole frames.
		EXPECT_NEAR (48000.0, (double) info.frames, 1152.0 * 2);

		FILE* f = fopen (path.c_str (), "rb");
		ASSERT_TRUE (f);
		// An ID3v1 tag is the last 128 bytes of the file: "TAG", then 30 bytes of title. A title
		// that fills its field has no terminating zero, hence strnlen below.
		char v1[128] = {};
		ASSERT_EQ (0, fseek (f, -128, SEEK_END));
		ASSERT_EQ (128u, fread (v1, 1, 128, f));
		fclose (f);
		EXPECT_EQ (std::string ("TAG"), std::string (v1, 3));
		EXPECT_EQ (c.v1_title, std::string (v1 + 3, strnlen (v1 + 3, 30)));
	}
}

/* A float WAV has the 18-byte format chunk (extension size 0) and the
 * "fact" chunk with its length, as the format asks of non-PCM data; the
 * samples read back as written, and sox reads it without a warning. */
TEST (ExportWriter, FloatFilesCarryTheHeaderOfIEEEFloat)
{
	struct Case {
		const char* why;
		ExportFormatBase::SampleFormat fmt;
		uint32_t channels, out_rate;
		bool bwf, normalize;
		// Size of the "fmt " chunk's body: 16 bytes for PCM, and two more for the extension size
		// otherwise.
		uint32_t fmt_size;
	};
	const Case cases[] = {
		{ "stereo float", ExportFormatBase::SF_Float, 2, 48000, false, false, 18 },
		{ "mono float", ExportFormatBase::SF_Float, 1, 48000, false, false, 18 },
		/* the broadcast chunk comes in after the header was first written */
		{ "float with broadcast info", ExportFormatBase::SF_Float, 2, 48000, true, false, 18 },
		{ "float, normalised in a second pass", ExportFormatBase::SF_Float, 2, 48000, false, true, 18 },
		{ "float at another rate", ExportFormatBase::SF_Float, 2, 44100, false, false, 18 },
		{ "16-bit PCM is left as it is", ExportFormatBase::SF_16, 2, 48000, true, false, 16 },
	};
	const bool have_sox = std::system ("command -v soxi >/dev/null 2>&1") == 0;
	for (auto const& c : cases) {
		TmpDir dir;
		const std::string out = dir.path + "/f.wav";
		ExportWriter::Spec spec;
		spec.channels = c.channels;
		spec.output_rate = c.out_rate;
		spec.sample_format = c.fmt;
		spec.broadcast_info = c.bwf;
		spec.normalize = c.normalize;
		const auto audio = sine (4800, c.channels, 48000, 1000, 0.25f);
		ExportWriter w (out, spec);
		ASSERT_TRUE (w.open ()) << c.why << ": " << w.error ();
		ASSERT_TRUE (write_all (w, audio, c.channels, 512)) << c.why << ": " << w.error ();

		const auto chunks = chunks_of (out);
		ASSERT_FALSE (chunks.empty ()) << c.why << ": the sizes do not add up";
		// Also holds for the rows with a broadcast chunk, which must not push the format chunk
		// from its place.
		EXPECT_EQ (chunks.front ().first, "fmt ") << c.why;
		std::string const& fmt = chunks.front ().second;
		ASSERT_EQ (fmt.size (), c.fmt_size) << c.why;
		const Readback r = read_file (out);
		ASSERT_TRUE (r.ok) << c.why;
		EXPECT_EQ (r.info.channels, (int) c.channels) << c.why;
		if (c.fmt == ExportFormatBase::SF_Float) {
			// Low byte of the format tag, the first field of the chunk; 3 is the tag for IEEE
			// float and 1 would be PCM.
			EXPECT_EQ (fmt[0], 3) << c.why << ": IEEE float";
			EXPECT_EQ (fmt.substr (16), std::string (2, '\0')) << c.why << ": no extension";
			auto fact = std::find_if (chunks.begin (), chunks.end (),
						  [] (auto const& k) { return k.first == "fact"; });
			ASSERT_NE (fact, chunks.end ()) << c.why;
			uint32_t frames = 0;
			// The chunk begins with the length in frames, not samples: 4800 for the stereo row,
			// where the data has 9600 values.
			memcpy (&frames, fact->second.data (), 4);
			EXPECT_EQ ((sf_count_t) frames, r.info.frames) << c.why;
		}
		// Resampled or normalised audio differs from the input by design, so the samples are
		// compared only in the other rows.
		if (c.out_rate == 48000 && !c.normalize) {
			ASSERT_EQ (r.data.size (), audio.size ()) << c.why;
			float worst = 0.f;
			for (size_t i = 0; i < audio.size (); ++i) {
				worst = std::max (worst, std::fabs (r.data[i] - audio[i]));
			}
			// Three 16-bit steps of about 3e-5 fit into 1e-4.
			EXPECT_LT (worst, c.fmt == ExportFormatBase::SF_Float ? 1e-7f : 1e-4f) << c.why;
		}
		if (have_sox) {
			// Warnings go to standard error, so without the redirection the search for "WARN"
			// could never find one.
			FILE* p = popen (("soxi '" + out + "' 2>&1").c_str (), "r");
			ASSERT_TRUE (p);
			std::string said;
			char buf[512];
			size_t n;
			while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
				said.append (buf, n);
			}
			pclose (p);
			EXPECT_EQ (said.find ("WARN"), std::string::npos) << c.why << ": " << said;
			EXPECT_NE (said.find ("Sample Rate    : " + std::to_string (c.out_rate)), std::string::npos)
				<< said;
		}
	}
	if (!have_sox) {
		std::cout << "soxi is not installed: the files were not read by sox\n";
	}
}

/* Only a regular file the user may write is replaced by an export: a
 * FIFO, a device (made in the test's folder) or a link to one, and a file
 * marked read-only (also for the superuser) stay as they are, and nothing
 * is left beside them. */
TEST (ExportWriter, ADestinationThatIsNotAWritableFileIsLeftAlone)
{
	TmpDir dir;
	// The read-only file holds four bytes, "mine", and its size is looked at again after the
	// refusals.
	const std::string fifo = dir.path + "/fifo.wav", dev = dir.path + "/zero.wav", ro = dir.path + "/ro.wav";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0644), 0);
	ASSERT_EQ (symlink (fifo.c_str (), (dir.path + "/to-fifo.wav").c_str ()), 0);
	FILE* f = fopen (ro.c_str (), "w");
	fputs ("mine", f);
	fclose (f);
	ASSERT_EQ (chmod (ro.c_str (), 0444), 0);
	struct Case {
		std::string path;
		const char* says;
	};
	std::vector<Case> cases = {
		{ fifo, "is a FIFO" },
		{ dir.path + "/to-fifo.wav", "is a FIFO" },
		{ ro, "is write-protected" },
	};
	// Making a device node usually takes superuser rights, so these rows join the table only where
	// it works, and the output says so where it does not.
	if (mknod (dev.c_str (), S_IFCHR | 0666, makedev (1, 5)) == 0) {
		ASSERT_EQ (symlink (dev.c_str (), (dir.path + "/to-zero.wav").c_str ()), 0);
		cases.push_back ({ dev, "is a device" });
		cases.push_back ({ dir.path + "/to-zero.wav", "is a device" });
	} else {
		std::cout << "cannot make a device node here: the device cases are not checked\n";
	}
	// Taken once all the obstacles are in place, so that an entry more or less can only come from
	// a writer.
	const std::vector<std::string> before = dir.entries ();
	for (auto const& c : cases) {
		ExportWriter w (c.path, ExportWriter::Spec ());
		EXPECT_FALSE (w.open ()) << c.path;
		EXPECT_NE (w.error ().find (c.says), std::string::npos) << c.path << ": " << w.error ();
		EXPECT_EQ (dir.entries ().size (), before.size ()) << c.path << ": something was left";
	}
	struct stat st;
	// lstat looks at the entry itself; a regular file or a link put in its place would fail the
	// next check.
	ASSERT_EQ (lstat (fifo.c_str (), &st), 0);
	EXPECT_TRUE (S_ISFIFO (st.st_mode));
	ASSERT_EQ (stat (ro.c_str (), &st), 0);
	EXPECT_EQ (st.st_size, 4);

	/* one that comes into the destination's place while the export runs */
	const std::string late = dir.path + "/late.wav";
	{
		// Nothing is in the way when the writer opens, so the refusal has to come from a second
		// look at the destination after that. The scope ends before the folder is counted, since
		// the temporary file may live as long as the writer.
		ExportWriter w (late, ExportWriter::Spec ());
		ASSERT_TRUE (w.open ()) << w.error ();
		ASSERT_EQ (mkfifo (late.c_str (), 0644), 0);
		const auto audio = sine (100, 2, 48000, 1000, 0.5f);
		EXPECT_FALSE (write_all (w, audio, 2, 100));
		EXPECT_NE (w.error ().find ("is a FIFO"), std::string::npos) << w.error ();
	}
	ASSERT_EQ (lstat (late.c_str (), &st), 0);
	EXPECT_TRUE (S_ISFIFO (st.st_mode));
	// The one entry more is the FIFO made during the export, with no temporary file beside it.
	EXPECT_EQ (dir.entries ().size (), before.size () + 1);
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
		bad = spec;
		bad.channels = 0;
		ExportWriter w2 (dir.path + "/out.wav", bad);
		EXPECT_FALSE (w2.open ());
	}
	// Covers the refusals above together: even the temporary file must not have been made.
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
		// The older file and the temporary one; the audio written so far is not in the
		// destination.
		EXPECT_EQ (dir.entries ().size (), 2u);
		// destroyed without finish()
	}
	// The destructor of an unfinished writer removes its temporary file. Three bytes, "old",
	// remain in the destination.
	ASSERT_EQ (dir.entries ().size (), 1u);
	struct stat st;
	ASSERT_EQ (stat (dest.c_str (), &st), 0);
	EXPECT_EQ (st.st_size, 3);
}

/* a link to a file: the file it points at is replaced, the link stays,
 * and nothing is left beside either */
TEST (ExportWriter, AnExportThroughALinkReplacesTheFileItPointsAt)
{
	TmpDir dir;
	const std::string real = dir.path + "/real", link = dir.path + "/mix.wav";
	ASSERT_EQ (mkdir (real.c_str (), 0755), 0);
	FILE* f = fopen ((real + "/take.wav").c_str (), "w");
	fputs ("old", f);
	fclose (f);
	ASSERT_EQ (symlink ((real + "/take.wav").c_str (), link.c_str ()), 0);
	ExportWriter w (link, ExportWriter::Spec ());
	ASSERT_TRUE (w.open ()) << w.error ();
	ASSERT_TRUE (write_all (w, sine (100, 2, 48000, 1000, 0.5f), 2, 100)) << w.error ();
	struct stat st;
	// stat would follow the link and report the file behind it, so it could not tell whether the
	// link was replaced.
	ASSERT_EQ (lstat (link.c_str (), &st), 0);
	EXPECT_TRUE (S_ISLNK (st.st_mode));
	Readback r = read_file (real + "/take.wav");
	ASSERT_TRUE (r.ok);
	EXPECT_EQ (r.info.frames, 100);
	// The folder "real" and the link. entries does not look into subfolders, so the target's own
	// folder is listed by hand below, where a temporary file could have been left as well.
	EXPECT_EQ (dir.entries ().size (), 2u);
	std::vector<std::string> beside;
	DIR* d = opendir (real.c_str ());
	while (dirent* e = readdir (d)) {
		if (strcmp (e->d_name, ".") && strcmp (e->d_name, "..")) {
			beside.push_back (e->d_name);
		}
	}
	closedir (d);
	EXPECT_EQ (beside, std::vector<std::string> { "take.wav" }) << "a temporary left beside the file";
}

TEST (ExportWriter, ExportsLongerThanAWavCanHoldAreRf64)
{
	/* 3 hours of 96 kHz stereo float is 8 GB: a WAV header would say 65 s */
	struct Case {
		const char* why;
		// The length announced to the writer, not the length written: each row writes 1000 frames.
		// 0 stands for a length not known beforehand.
		uint64_t frames;
		ExportFormatBase::SampleFormat fmt;
		const char* magic;
	};
	// The 16-bit rows lie on both sides of the limit of a 32-bit size, 4294967296 bytes. At 4
	// bytes a stereo frame, 6 hours are 4147200000 bytes and fit; 7 hours are 4838400000 and do
	// not.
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
			// Lack of room is the one failure accepted here; on a small disk the row ends without
			// its header being looked at.
			EXPECT_NE (w.error ().find ("free space"), std::string::npos) << c.why << ": " << w.error ();
			continue;
		}
		ASSERT_TRUE (write_all (w, audio, 2, 512)) << c.why << ": " << w.error ();
		FILE* f = fopen ((dir.path + "/long.wav").c_str (), "rb");
		ASSERT_TRUE (f);
		// The fifth byte stays zero and ends the string.
		char magic[5] = {};
		EXPECT_EQ (fread (magic, 1, 4, f), 4u);
		fclose (f);
		EXPECT_STREQ (magic, c.magic) << c.why;
		Readback r = read_file (dir.path + "/long.wav");
		ASSERT_TRUE (r.ok) << c.why;
		// The length read back is the one written, although the header was chosen for the
		// announced one.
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
		// Reckons with four bytes a frame: 1e11 frames are 400 GB, and a folder with more room
		// than that passes over the row. f_bavail counts the blocks open to ordinary users; long
		// double keeps the product from overflowing.
		if ((long double) vfs.f_bavail * vfs.f_frsize > (long double) c.frames * 4) {
			continue; // this disk would take it
		}
		ExportWriter::Spec spec;
		spec.frames = c.frames;
		spec.normalize = c.normalize;
		ExportWriter w (dir.path + "/big.wav", spec);
		EXPECT_FALSE (w.open ()) << c.why;
		EXPECT_NE (w.error ().find ("not enough free space"), std::string::npos) << c.why << ": " << w.error ();
		// The refusal comes from open, before a temporary file is made.
		EXPECT_TRUE (dir.entries ().empty ()) << c.why;
	}
}

TEST (ExportWriter, TheTemporaryFilesOfKilledExportsGoWithTheNextExport)
{
	TmpDir dir;
	/* a pid that is no process: a child that has ended */
	pid_t dead = fork ();
	if (dead == 0) {
		// Not exit, which would run the test program's own exit handlers and flush its buffered
		// output a second time in the child.
		_exit (0);
	}
	// Until it is waited for, an ended child still holds its pid and would look like a process
	// that exists.
	waitpid (dead, nullptr, 0);
	const std::string d = std::to_string (dead), me = std::to_string (getpid ());
	struct Case {
		// A name the writer sweeps away is a dot, the destination's name, ".export-", a pid and
		// six characters. "toolong" has seven, and the row without the dot fails at the start. The
		// one for other.wav goes as well, so the sweep covers the folder and not just this
		// destination.
		std::string name;
		bool stays;
	};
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
		// A name still listed after the export has stayed; mix.wav itself is in the list too but
		// in no row.
		EXPECT_EQ (std::find (left.begin (), left.end (), c.name) != left.end (), c.stays) << c.name;
	}
}
