#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "sorrel/export_broadcast_info.h"
#include "sorrel/export_writer.h"

using SORREL::ExportFormatBase;
using SORREL::ExportWriter;

namespace {

struct TmpDir {
	std::string path;
	TmpDir ()
	{
		char t[] = "/tmp/mz-export-types-XXXXXX";
		path = mkdtemp (t);
	}
	~TmpDir () { std::system (("rm -rf '" + path + "'").c_str ()); }
	size_t count () const
	{
		size_t n = 0;
		DIR* d = opendir (path.c_str ());
		while (dirent* e = readdir (d)) {
			n += e->d_name[0] != '.' || (e->d_name[1] && (e->d_name[1] != '.' || e->d_name[2]));
		}
		closedir (d);
		return n;
	}
};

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
	r.data.resize ((size_t) r.info.frames * r.info.channels);
	sf_readf_float (sf, r.data.data (), r.info.frames);
	sf_close (sf);
	r.ok = true;
	return r;
}

/* a chord with a slow swell, so that codecs and loudness gates see music
 * rather than one steady tone */
std::vector<float>
programme (uint32_t frames, uint32_t channels, double rate, float amp)
{
	std::vector<float> v ((size_t) frames * channels);
	uint32_t seed = 1;
	for (uint32_t i = 0; i < frames; ++i) {
		const double t = i / rate;
		const double swell = 0.6 + 0.4 * std::sin (2 * M_PI * 0.5 * t);
		for (uint32_t c = 0; c < channels; ++c) {
			seed = seed * 1664525u + 1013904223u;
			const double noise = ((double) (seed >> 8) / (1 << 24) - 0.5) * 0.05;
			const double s = std::sin (2 * M_PI * 220 * t) +
					 0.5 * std::sin (2 * M_PI * (330 + 110 * c) * t) +
					 0.25 * std::sin (2 * M_PI * 1760 * t);
			v[(size_t) i * channels + c] = (float) (amp * swell * (s / 1.75 + noise));
		}
	}
	return v;
}

bool
export_to (std::string const& path, ExportWriter::Spec const& spec, std::vector<float> const& audio,
	   std::string* error = nullptr)
{
	ExportWriter w (path, spec);
	bool ok = w.open ();
	const uint32_t frames = audio.size () / spec.channels;
	for (uint32_t pos = 0; ok && pos < frames; pos += 1000) {
		ok = w.write (audio.data () + (size_t) pos * spec.channels, std::min (1000u, frames - pos));
	}
	ok = ok && w.finish ();
	if (error) {
		*error = w.error ();
	}
	return ok;
}

double
rms (std::vector<float> const& v)
{
	double s = 0;
	for (float x : v) {
		s += (double) x * x;
	}
	return v.empty () ? 0 : std::sqrt (s / v.size ());
}

} // namespace

/* Every file type at each depth it holds, at the session rate and at a
 * converted one: the header says what was asked for, and the audio is the
 * float WAV export of the same rate within the type's resolution. */
TEST (ExportFileTypes, EachTypeDepthAndRateReadsBackAsTheFloatExport)
{
	struct Case {
		ExportFormatBase::FormatId id;
		ExportFormatBase::SampleFormat fmt;
		int major, subtype;
		double max_error; // largest difference from the float export
	};
	const double lsb16 = 1.0 / 32768, lsb24 = 1.0 / 8388608;
	const Case cases[] = {
		{ ExportFormatBase::F_WAV, ExportFormatBase::SF_16, SF_FORMAT_WAV, SF_FORMAT_PCM_16, lsb16 },
		{ ExportFormatBase::F_WAV, ExportFormatBase::SF_24, SF_FORMAT_WAV, SF_FORMAT_PCM_24, lsb24 },
		{ ExportFormatBase::F_WAV, ExportFormatBase::SF_32, SF_FORMAT_WAV, SF_FORMAT_PCM_32, 1e-8 },
		{ ExportFormatBase::F_AIFF, ExportFormatBase::SF_16, SF_FORMAT_AIFF, SF_FORMAT_PCM_16, lsb16 },
		{ ExportFormatBase::F_AIFF, ExportFormatBase::SF_24, SF_FORMAT_AIFF, SF_FORMAT_PCM_24, lsb24 },
		{ ExportFormatBase::F_AIFF, ExportFormatBase::SF_32, SF_FORMAT_AIFF, SF_FORMAT_PCM_32, 1e-8 },
		{ ExportFormatBase::F_AIFF, ExportFormatBase::SF_Float, SF_FORMAT_AIFF, SF_FORMAT_FLOAT, 0 },
		{ ExportFormatBase::F_FLAC, ExportFormatBase::SF_16, SF_FORMAT_FLAC, SF_FORMAT_PCM_16, lsb16 },
		{ ExportFormatBase::F_FLAC, ExportFormatBase::SF_24, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, lsb24 },
		/* lossy: only the level and shape, checked below */
		{ ExportFormatBase::F_Ogg, ExportFormatBase::SF_16, SF_FORMAT_OGG, SF_FORMAT_VORBIS, -1 },
		{ ExportFormatBase::F_MP3, ExportFormatBase::SF_16, SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, -1 },
	};
	const uint32_t in_rate = 48000, frames = in_rate / 2;
	const std::vector<float> audio = programme (frames, 2, in_rate, 0.5f);

	for (uint32_t out_rate : { 48000u, 44100u }) {
		TmpDir dir;
		ExportWriter::Spec ref_spec;
		ref_spec.input_rate = in_rate;
		ref_spec.output_rate = out_rate;
		ref_spec.sample_format = ExportFormatBase::SF_Float;
		ASSERT_TRUE (export_to (dir.path + "/ref.wav", ref_spec, audio));
		const Readback ref = read_file (dir.path + "/ref.wav");
		ASSERT_TRUE (ref.ok);

		for (auto const& c : cases) {
			const std::string what = std::to_string (out_rate) + " Hz, type " + std::to_string (c.id) +
						 ", format " + std::to_string (c.fmt);
			ExportWriter::Spec spec = ref_spec;
			spec.file_format = c.id;
			spec.sample_format = c.fmt;
			const std::string path =
				dir.path + "/out-" + std::to_string (c.id) + "-" + std::to_string (c.fmt);
			std::string err;
			ASSERT_TRUE (export_to (path, spec, audio, &err)) << what << ": " << err;
			const Readback r = read_file (path);
			ASSERT_TRUE (r.ok) << what;
			EXPECT_EQ (r.info.format & SF_FORMAT_TYPEMASK, c.major) << what;
			EXPECT_EQ (r.info.format & SF_FORMAT_SUBMASK, c.subtype) << what;
			EXPECT_EQ (r.info.samplerate, (int) out_rate) << what;
			EXPECT_EQ (r.info.channels, 2) << what;
			ASSERT_EQ (r.info.frames, ref.info.frames) << what;

			if (c.max_error >= 0) {
				double worst = 0;
				for (size_t i = 0; i < r.data.size (); ++i) {
					worst = std::max (worst, (double) std::fabs (r.data[i] - ref.data[i]));
				}
				EXPECT_LE (worst, c.max_error * 1.01) << what;
			} else {
				std::vector<float> diff (r.data.size ());
				for (size_t i = 0; i < r.data.size (); ++i) {
					diff[i] = r.data[i] - ref.data[i];
				}
				/* the codec's error stays well under the music */
				EXPECT_LT (rms (diff), rms (ref.data) * 0.1) << what;
				EXPECT_NEAR (rms (r.data), rms (ref.data), rms (ref.data) * 0.05) << what;
			}
		}
	}
}

TEST (ExportFileTypes, WhatATypeCannotHoldIsRefusedAndNothingIsLeft)
{
	struct Case {
		ExportFormatBase::FormatId id;
		ExportFormatBase::SampleFormat fmt;
		bool bwf;
	};
	const Case cases[] = {
		{ ExportFormatBase::F_FLAC, ExportFormatBase::SF_32, false },
		{ ExportFormatBase::F_FLAC, ExportFormatBase::SF_Float, false },
		{ ExportFormatBase::F_AIFF, ExportFormatBase::SF_16, true },
		{ ExportFormatBase::F_None, ExportFormatBase::SF_16, false },
	};
	for (auto const& c : cases) {
		TmpDir dir;
		ExportWriter::Spec spec;
		spec.file_format = c.id;
		spec.sample_format = c.fmt;
		spec.broadcast_info = c.bwf;
		ExportWriter w (dir.path + "/x", spec);
		EXPECT_FALSE (w.open ()) << c.id << "/" << c.fmt;
		EXPECT_FALSE (w.error ().empty ());
		EXPECT_EQ (dir.count (), 0u) << c.id << "/" << c.fmt;
	}
}

/* A signal under half a step of 16 bits: plain conversion distorts it
 * (libsndfile rounds toward the lower step), each dither keeps it on
 * average with an error of a bounded size, and the shaped one puts its
 * error high up the spectrum. */
TEST (ExportFileTypes, DitherKeepsWhatRoundingLoses)
{
	const double lsb = 1.0 / 32768;
	const uint32_t rate = 48000, frames = rate;
	std::vector<float> in (frames);
	for (uint32_t i = 0; i < frames; ++i) {
		in[i] = (float) (0.3 * lsb * std::sin (2 * M_PI * 1000.0 * i / rate));
	}
	struct Case {
		ExportFormatBase::DitherType type;
		double max_error_lsb;
	};
	const Case cases[] = {
		{ ExportFormatBase::D_None, 1.0 },
		{ ExportFormatBase::D_Rect, 1.0 },
		{ ExportFormatBase::D_Tri, 1.5 },
		{ ExportFormatBase::D_Shaped, 6.0 },
	};
	TmpDir dir;
	for (auto const& c : cases) {
		ExportWriter::Spec spec;
		spec.channels = 1;
		spec.input_rate = spec.output_rate = rate;
		spec.dither = c.type;
		const std::string path = dir.path + "/d" + std::to_string (c.type) + ".wav";
		ASSERT_TRUE (export_to (path, spec, in));
		const Readback r = read_file (path);
		ASSERT_TRUE (r.ok);
		ASSERT_EQ (r.data.size (), in.size ());

		double corr = 0, norm = 0, worst = 0, low = 0, high = 0;
		std::vector<double> e (frames);
		for (uint32_t i = 0; i < frames; ++i) {
			corr += (double) r.data[i] * in[i];
			norm += (double) in[i] * in[i];
			e[i] = (r.data[i] - in[i]) / lsb;
			worst = std::max (worst, std::fabs (e[i]));
		}
		for (uint32_t i = 1; i < frames; ++i) {
			low += (e[i] + e[i - 1]) * (e[i] + e[i - 1]);
			high += (e[i] - e[i - 1]) * (e[i] - e[i - 1]);
		}
		EXPECT_LE (worst, c.max_error_lsb + 1e-6) << c.type;
		if (c.type == ExportFormatBase::D_None) {
			EXPECT_GT (std::fabs (corr / norm - 1.0), 0.5) << "undithered, the level is lost";
			continue;
		}
		/* the signal's own gain through the dither: one, give or take the noise */
		EXPECT_NEAR (corr / norm, 1.0, 0.25) << c.type;
		if (c.type == ExportFormatBase::D_Shaped) {
			/* first-order shaping: three times the high-band energy, in theory */
			EXPECT_GT (high, 2 * low) << "shaped noise lies high";
		} else {
			EXPECT_NEAR (high / low, 1.0, 0.2) << c.type << ": white noise";
		}
	}
}

/* Loudness normalising, measured by a check of its own (K-weighting and
 * gating done apart from the engine's measurement). A loud target that
 * would push the true peak past its limit is held at the limit. */
TEST (ExportFileTypes, LoudnessNormalisingMeetsTheTargetMeasuredApart)
{
	const std::string check = LOUDNESS_CHECK;
	if (access ("/usr/bin/python3", X_OK) != 0 ||
	    std::system ("/usr/bin/python3 -c 'import numpy, scipy.signal' 2>/dev/null") != 0) {
		GTEST_SKIP () << "python3 with numpy and scipy is needed for the loudness check";
	}
	const uint32_t rate = 48000, frames = rate * 8;
	const std::vector<float> audio = programme (frames, 2, rate, 0.05f);

	struct Case {
		float target_lufs, tp_limit;
		bool held; // the true-peak limit decides the gain
	};
	const Case cases[] = { { -23.f, -1.f, false }, { -16.f, -1.f, false }, { -6.f, -3.f, true } };
	TmpDir dir;
	for (auto const& c : cases) {
		ExportWriter::Spec spec;
		spec.input_rate = spec.output_rate = rate;
		spec.sample_format = ExportFormatBase::SF_Float;
		spec.normalize = true;
		spec.normalize_loudness = true;
		spec.normalize_target_lufs = c.target_lufs;
		spec.normalize_true_peak_dbtp = c.tp_limit;
		const std::string path = dir.path + "/loud.wav";
		ASSERT_TRUE (export_to (path, spec, audio));
		const Readback r = read_file (path);
		ASSERT_TRUE (r.ok);

		const std::string raw = dir.path + "/loud.raw";
		FILE* f = fopen (raw.c_str (), "wb");
		ASSERT_TRUE (f);
		fwrite (r.data.data (), sizeof (float), r.data.size (), f);
		fclose (f);
		FILE* p = popen (("/usr/bin/python3 '" + check + "' '" + raw + "' 2").c_str (), "r");
		ASSERT_TRUE (p);
		double measured = 0;
		const int got = fscanf (p, "%lf", &measured);
		ASSERT_EQ (pclose (p), 0);
		ASSERT_EQ (got, 1);

		if (!c.held) {
			EXPECT_NEAR (measured, c.target_lufs, 0.1) << c.target_lufs;
		} else {
			EXPECT_LT (measured, c.target_lufs - 0.5) << "held under the true-peak limit";
			float peak = 0;
			for (float x : r.data) {
				peak = std::max (peak, std::fabs (x));
			}
			/* the sample peak never exceeds the true peak */
			EXPECT_LE (20 * std::log10 (peak), c.tp_limit + 0.01);
		}
	}
}

/* Trimming drops the silence at the ends (only there: the gap inside
 * stays), padding adds exact frames of it. */
TEST (ExportFileTypes, SilenceIsTrimmedAndPaddedExactly)
{
	const uint32_t lead = 1000, body = 500, gap = 300, tail = 700;
	std::vector<float> in (lead + body + gap + body + tail, 0.f);
	for (uint32_t i = 0; i < body; ++i) {
		in[lead + i] = in[lead + body + gap + i] = 0.25f + i * 1e-4f;
	}
	struct Case {
		bool trim_start, trim_end;
		uint32_t pad_start, pad_end;
		bool normalize;
	};
	const Case cases[] = {
		{ true, true, 0, 0, false },       { true, false, 0, 0, false },   { false, true, 0, 0, false },
		{ false, false, 100, 200, false }, { true, true, 100, 200, true },
	};
	TmpDir dir;
	for (auto const& c : cases) {
		ExportWriter::Spec spec;
		spec.channels = 1;
		spec.sample_format = ExportFormatBase::SF_Float;
		spec.trim_start = c.trim_start;
		spec.trim_end = c.trim_end;
		spec.pad_start = c.pad_start;
		spec.pad_end = c.pad_end;
		spec.normalize = c.normalize;
		ASSERT_TRUE (export_to (dir.path + "/t.wav", spec, in));
		const Readback r = read_file (dir.path + "/t.wav");
		ASSERT_TRUE (r.ok);

		std::vector<float> want (c.pad_start, 0.f);
		const size_t from = c.trim_start ? lead : 0;
		const size_t to = c.trim_end ? in.size () - tail : in.size ();
		const float gain = c.normalize ? 1.f / in[lead + body - 1] : 1.f;
		for (size_t i = from; i < to; ++i) {
			want.push_back (in[i] * gain);
		}
		want.resize (want.size () + c.pad_end, 0.f);
		ASSERT_EQ (r.data.size (), want.size ()) << c.trim_start << c.trim_end << c.pad_start;
		for (size_t i = 0; i < want.size (); ++i) {
			ASSERT_NEAR (r.data[i], want[i], 1e-6) << "frame " << i;
		}
	}

	/* all silence, trimmed: only the padding is left */
	ExportWriter::Spec spec;
	spec.channels = 1;
	spec.trim_start = spec.trim_end = true;
	spec.pad_start = 10;
	spec.pad_end = 5;
	ASSERT_TRUE (export_to (dir.path + "/s.wav", spec, std::vector<float> (4000, 0.f)));
	EXPECT_EQ (read_file (dir.path + "/s.wav").info.frames, 15);
}

/* Silence added to a dithered file is digital silence: the dither noise
 * belongs to the audio only. */
TEST (ExportFileTypes, AddedSilenceIsNotDithered)
{
	TmpDir dir;
	const std::vector<float> music = programme (4800, 2, 48000, 0.3f);
	for (auto d : { ExportFormatBase::D_Rect, ExportFormatBase::D_Tri, ExportFormatBase::D_Shaped }) {
		ExportWriter::Spec spec;
		spec.sample_format = ExportFormatBase::SF_16;
		spec.dither = d;
		spec.pad_start = 500;
		spec.pad_end = 700;
		ASSERT_TRUE (export_to (dir.path + "/d.wav", spec, music));
		const Readback r = read_file (dir.path + "/d.wav");
		ASSERT_TRUE (r.ok);
		ASSERT_EQ (r.info.frames, 500 + 4800 + 700);
		for (size_t i = 0; i < r.data.size (); ++i) {
			const size_t f = i / 2;
			if (f < 500 || f >= 500 + 4800) {
				ASSERT_EQ (r.data[i], 0.f) << "dither " << d << ", frame " << f;
			}
		}
	}
}

/* The codec quality is the lossy encoders' own: the best quality gives a
 * larger file than the smallest, and each one decodes. */
TEST (ExportFileTypes, CodecQualityReachesTheEncoder)
{
	TmpDir dir;
	const std::vector<float> music = programme (48000 * 3, 2, 48000, 0.3f);
	for (auto type : { ExportFormatBase::F_Ogg, ExportFormatBase::F_MP3 }) {
		std::map<int, off_t> size;
		for (int q : { 0, 100, -1 }) {
			ExportWriter::Spec spec;
			spec.file_format = type;
			spec.codec_quality = q;
			const std::string path = dir.path + "/q" + std::to_string (q);
			std::string why;
			ASSERT_TRUE (export_to (path, spec, music, &why)) << why;
			const Readback r = read_file (path);
			ASSERT_TRUE (r.ok) << type << " " << q;
			struct stat st;
			ASSERT_EQ (stat (path.c_str (), &st), 0);
			size[q] = st.st_size;
		}
		EXPECT_GT (size[100], size[0] * 3 / 2) << "file type " << type;
	}
}

namespace {

/* the loudness fields of a WAV's bext chunk, read from its bytes: the
 * chunk's version, then the integrated loudness, range, true peak and
 * momentary and short-term maxima (hundredths); empty without a chunk */
std::vector<int>
bext_loudness (std::string const& path)
{
	FILE* f = fopen (path.c_str (), "rb");
	if (!f) {
		return {};
	}
	std::vector<unsigned char> b;
	unsigned char buf[65536];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), f)) > 0) {
		b.insert (b.end (), buf, buf + n);
	}
	fclose (f);
	auto le = [&b] (size_t at, int bytes) {
		uint32_t v = 0;
		for (int i = bytes - 1; i >= 0; --i) {
			v = (v << 8) | b[at + i];
		}
		return v;
	};
	for (size_t at = 12; at + 8 <= b.size ();) {
		const uint32_t size = le (at + 4, 4);
		if (!memcmp (&b[at], "bext", 4) && size >= 422 && at + 8 + 422 <= b.size ()) {
			/* description, originator, its reference, date, time, time reference */
			const size_t version = at + 8 + 256 + 32 + 32 + 10 + 8 + 8;
			const size_t loudness = version + 2 + 64; // past the UMID
			std::vector<int> v { (int) le (version, 2) };
			for (int i = 0; i < 5; ++i) {
				v.push_back ((int16_t) le (loudness + 2 * i, 2));
			}
			return v;
		}
		at += 8 + size + (size & 1);
	}
	return {};
}

} // namespace

/* A broadcast chunk is of version 2: its loudness fields hold what the
 * export measured of the file (the integrated loudness as a check of its
 * own measures it), or the chunk's "not measured" where nothing was, or
 * where the file has no loudness (silence). */
TEST (ExportFileTypes, TheBroadcastChunkHoldsTheMeasuredLoudnessOrSaysItWasNotMeasured)
{
	const uint32_t rate = 48000, frames = rate * 6;
	const std::vector<float> music = programme (frames, 2, rate, 0.3f);
	const std::vector<float> silence (music.size (), 0.f);
	const int none = 0x7fff;
	struct Case {
		const char* what;
		bool measure;
		bool silent;
	} const cases[] = {
		{ "not measured", false, false },
		{ "measured", true, false },
		{ "measured silence", true, true },
	};
	TmpDir dir;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ExportWriter::Spec spec;
		spec.input_rate = spec.output_rate = rate;
		spec.sample_format = ExportFormatBase::SF_Float;
		spec.broadcast_info = true;
		spec.bwf = SORREL::BroadcastInfo ().record ();
		spec.measure_loudness = c.measure;
		const std::string path = dir.path + "/bwf.wav";
		ASSERT_TRUE (export_to (path, spec, c.silent ? silence : music));
		const std::vector<int> got = bext_loudness (path);
		ASSERT_EQ (6u, got.size ()) << "no bext chunk";
		EXPECT_EQ (2, got[0]) << "the chunk's version";
		if (!c.measure || c.silent) {
			EXPECT_EQ (std::vector<int> (got.begin () + 1, got.end ()), std::vector<int> (5, none));
			continue;
		}
		for (size_t i = 1; i < got.size (); ++i) {
			EXPECT_NE (none, got[i]) << "field " << i;
		}
		const double integrated = got[1] / 100.0, range = got[2] / 100.0, true_peak = got[3] / 100.0;
		const double momentary = got[4] / 100.0, short_term = got[5] / 100.0;
		EXPECT_GT (momentary, short_term - 0.01) << "a shorter window swings further";
		EXPECT_GT (short_term, integrated);
		EXPECT_GT (range, 0.5) << "the programme swells";
		const Readback r = read_file (path);
		float peak = 0;
		for (float x : r.data) {
			peak = std::max (peak, std::fabs (x));
		}
		EXPECT_GE (true_peak, 20 * std::log10 (peak) - 0.01) << "a true peak is at least the sample peak";
		EXPECT_LT (true_peak, 20 * std::log10 (peak) + 1.0);

		if (access ("/usr/bin/python3", X_OK) != 0 ||
		    std::system ("/usr/bin/python3 -c 'import numpy, scipy.signal' 2>/dev/null") != 0) {
			continue;
		}
		const std::string raw = dir.path + "/bwf.raw";
		FILE* f = fopen (raw.c_str (), "wb");
		ASSERT_TRUE (f);
		fwrite (r.data.data (), sizeof (float), r.data.size (), f);
		fclose (f);
		FILE* p = popen (("/usr/bin/python3 '" LOUDNESS_CHECK "' '" + raw + "' 2").c_str (), "r");
		ASSERT_TRUE (p);
		double measured = 0;
		const int read = fscanf (p, "%lf", &measured);
		ASSERT_EQ (pclose (p), 0);
		ASSERT_EQ (read, 1);
		EXPECT_NEAR (integrated, measured, 0.1);
	}
}
