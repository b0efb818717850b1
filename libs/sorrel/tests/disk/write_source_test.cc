/* The sources a take is written to while it records: their peaks against
 * those of the same samples in a file, the notices of new stretches, and
 * a recorded take's sources growing before it ends, new ones for the next
 * take, and the passes of a roll; a take's files carry the header of
 * their sample format. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/write_source.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* the (start, count) notices of a source, from whatever thread told them */
struct Notices {
	// Guards the list, since a notice may come from another thread while the test reads it.
	std::mutex lock;
	std::vector<std::pair<samplepos_t, samplecnt_t>> got;
	// Declared last and so destroyed first, before the list and lock its handler uses.
	Kiln::ScopedConnection c;

	void follow (WriteSource& w)
	{
		// The handler holds a pointer to this object, which must therefore stay where it is while
		// connected.
		w.PeakRangeReady.connect_same_thread (c, [this] (samplepos_t s, samplecnt_t n) {
			std::lock_guard<std::mutex> lm (lock);
			got.push_back ({ s, n });
		});
	}
	/* back to back from 0; their total */
	samplecnt_t contiguous ()
	{
		std::lock_guard<std::mutex> lm (lock);
		samplecnt_t at = 0;
		for (auto const& g : got) {
			// Each stretch has to start where the one before ended: (0, 4800) then (4800, 5000)
			// gives 9800, while a gap or a repeat fails here.
			EXPECT_EQ (at, g.first);
			EXPECT_GT (g.second, 0);
			at += g.second;
		}
		return at;
	}
};

// A file that cannot be opened reads as empty, which format_chunk_of also answers with an empty
// string, so the caller's size check catches it.
std::string
contents_of (std::string const& path)
{
	std::string d;
	if (FILE* f = fopen (path.c_str (), "rb")) {
		char buf[65536];
		size_t n;
		while ((n = fread (buf, 1, sizeof (buf), f)) > 0) {
			d.append (buf, n);
		}
		fclose (f);
	}
	return d;
}

/* the body of a RIFF WAV's format chunk; empty when the sizes of the
 * RIFF and its chunks do not add up to the file */
std::string
format_chunk_of (std::string const& d)
{
	auto le32 = [&] (size_t at) {
		// Read as unsigned bytes, because a plain char of 0x80 or more could be sign-extended and
		// spoil the sum. The caller makes sure that four bytes are there.
		unsigned char const* p = reinterpret_cast<unsigned char const*> (d.data () + at);
		return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24;
	};
	// The length test comes first so that the later reads stay inside the data. The RIFF size
	// leaves out its own first 8 bytes, hence the + 8.
	if (d.size () < 12 || d.compare (0, 4, "RIFF") != 0 || d.compare (8, 4, "WAVE") != 0 ||
	    le32 (4) + 8 != d.size ()) {
		return std::string ();
	}
	std::string fmt;
	size_t at = 12;
	while (at + 8 <= d.size ()) {
		uint32_t const n = le32 (at + 4);
		if (at + 8 + n > d.size ()) {
			return std::string ();
		}
		if (d.compare (at, 4, "fmt ") == 0) {
			fmt = d.substr (at + 8, n);
		}
		// Chunks are padded to an even length and the pad byte is not in their size: a 17-byte
		// body moves on by 8 + 17 + 1 = 26.
		at += 8 + n + (n & 1);
	}
	// A few stray bytes at the end leave the position short of the size, and a missing pad byte
	// puts it beyond; both give the empty answer.
	return at == d.size () ? fmt : std::string ();
}

} // namespace

TEST_F (SessionTest, AWriteSourceHasThePeaksOfWhatWasWritten)
{
	auto s = make_session ("peaks");
	// Not a multiple of 256: 187 blocks of that size end at 47872 and leave 205 samples over, so
	// the end is tested too.
	const samplecnt_t n = 48000 + 77;
	std::vector<Sample> data ((size_t) n);
	for (samplecnt_t i = 0; i < n; ++i) {
		data[(size_t) i] = (Sample) (0.8 * std::sin (i * 0.013) * std::cos (i * 0.0007));
	}
	WriteSource w (*s, "take", 4800);
	Notices notes;
	notes.follow (w);
	/* in pieces that do not line up with the peaks */
	for (samplecnt_t at = 0, step = 1; at < n; at += step, step = step * 3 + 1) {
		// Pieces of 1, 4, 13, 40 and so on reach 44281; the last is cut to the 3796 samples left,
		// fewer than a stretch of 4800.
		w.append (data.data () + at, std::min (step, n - at));
	}
	EXPECT_EQ (n, w.length ());
	EXPECT_LT (notes.contiguous (), n) << "the last stretch waits for the take's end";
	w.announce ();
	EXPECT_EQ (n, notes.contiguous ());
	for (auto const& g : notes.got) {
		// Only the last notice may be short, and it is known by its address, so the loop must go
		// by reference.
		EXPECT_TRUE (g.second >= 4800 || &g == &notes.got.back ()) << "a tenth of a second at a time";
	}
	Sample most = 0.f;
	for (Sample v : data) {
		most = std::max (most, std::fabs (v));
	}
	EXPECT_FLOAT_EQ (most, w.max_amplitude ());

	// These switches are static, shared by all sources, so they are on only while the reference
	// file and its peaks are made.
	AudioSource::_build_peakfiles = true;
	AudioSource::_build_missing_peakfiles = true;
	boost::shared_ptr<AudioFileSource> f = AudioFileSource::create (*s, "same", data.data (), n);
	std::atomic<bool> no (false);
	ASSERT_EQ (0, f->setup_peaks (no));
	AudioSource::_build_peakfiles = false;
	AudioSource::_build_missing_peakfiles = false;

	// One request for peaks: cnt samples from start, with spp samples to each peak, which may be a
	// fraction.
	struct Case {
		samplepos_t start;
		samplecnt_t cnt;
		double spp;
	};
	for (Case const& c : std::vector<Case> {
		     { 0, n, 256 }, { 512, 20000, 1024 }, { 47872, 2000, 256 }, { 1000, 3000, 37.5 }, { 0, n, 1 } }) {
		// Rounded up so that a part peak gets its place: 2000 samples at 256 make 8 peaks, the
		// last ones here past the end of the data.
		const samplecnt_t np = (samplecnt_t) std::ceil (c.cnt / c.spp);
		std::vector<PeakData> a ((size_t) np), b ((size_t) np);
		ASSERT_EQ (0, w.read_peaks (a.data (), np, c.start, c.cnt, c.spp));
		ASSERT_EQ (0, f->read_peaks (b.data (), np, c.start, c.cnt, c.spp));
		for (samplecnt_t i = 0; i < np; ++i) {
			// Below the stored resolution the file can be exact while the growing source has only
			// its whole peaks, so its range may be wider but never narrower.
			if (c.spp >= AudioSource::frames_per_peak) {
				/* both from whole peaks */
				ASSERT_FLOAT_EQ (b[i].min, a[i].min) << c.start << " " << c.spp << " " << i;
				ASSERT_FLOAT_EQ (b[i].max, a[i].max) << c.start << " " << c.spp << " " << i;
			} else {
				/* the whole peak the samples lie in holds them */
				ASSERT_LE (a[i].min, b[i].min) << c.spp << " " << i;
				ASSERT_GE (a[i].max, b[i].max) << c.spp << " " << i;
			}
		}
	}
	PeakData p[2];
	ASSERT_EQ (0, w.read_peaks (p, 2, n, 512, 256));
	EXPECT_EQ (0.f, p[0].min) << "past what was written";
	EXPECT_EQ (-1, w.read_peaks (p, 2, 0, 512, 0.0));
	Sample buf[8];
	EXPECT_EQ (0, w.read (buf, 0, 8)) << "the samples come from the finished file";

	/* a region over it may reach past what it holds so far */
	boost::shared_ptr<Region> r = RegionFactory::create (Region::SourceList { f }, n - 10, 1, "");
	ASSERT_TRUE (r);
	EXPECT_EQ (n - 10, r->start ());
	EXPECT_EQ (1, r->length ());
	boost::shared_ptr<WriteSource> growing (new WriteSource (*s, "g", 10));
	r = RegionFactory::create (Region::SourceList { growing }, 5000, 1, "");
	ASSERT_TRUE (r);
	EXPECT_EQ (5000, r->start ()) << "not cut to the empty source";
	EXPECT_FALSE (RegionFactory::create (Region::SourceList (), 0, 1, ""));
}

TEST_F (SessionTest, ATakesSourcesGrowWhileItRecordsAndTheNextTakeGetsNewOnes)
{
	auto s = make_session ("growing");
	auto t = s->routes ().new_audio_track (2, 2, 0, 1, "Pair").front ();
	ASSERT_EQ (2u, t->n_channels ());
	EXPECT_FALSE (t->write_source (2));
	t->rec_enable_control ()->set_value (1.0);
	// Held here to the end of the test, so a new source cannot get the address of an old one and
	// the comparison after the take means something.
	boost::shared_ptr<WriteSource> first[2] = { t->write_source (0), t->write_source (1) };
	ASSERT_TRUE (first[0] && first[1]);
	EXPECT_NE (first[0], first[1]);
	Notices notes[2];
	// Followed before the transport rolls; a later start would miss the first stretch and the
	// count from 0 would fail.
	notes[0].follow (*first[0]);
	notes[1].follow (*first[1]);

	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->record ().actively_recording () && first[1]->length () > 48000 / 5; }))
		<< "written before the take ends";
	EXPECT_EQ (first[0], t->write_source (0)) << "the same while it records";
	EXPECT_GT (t->get_captured_samples (0), 0);
	EXPECT_EQ (t->current_capture_start (), t->get_capture_start_sample (0));
	EXPECT_EQ (0, t->get_captured_samples (1)) << "no second pass";
	s->transport ().request_stop ();
	// The stop is only a request, so the region and the final lengths are looked at once the
	// transport has really stopped.
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
	ASSERT_EQ (1u, t->playlist ()->n_regions ());
	boost::shared_ptr<Region> take = t->playlist ()->region_list ().front ();
	for (int c = 0; c < 2; ++c) {
		EXPECT_EQ (take->length (), first[c]->length ()) << c;
		EXPECT_EQ (take->length (), notes[c].contiguous ()) << "every sample told, once: " << c;
	}
	EXPECT_NE (first[0], t->write_source (0)) << "the next take is written to new sources";
	EXPECT_EQ (0, t->get_captured_samples (0)) << "a new roll counts its passes again";
	t->rec_enable_control ()->set_value (0.0);
}

/* A take in float samples has the 18-byte format chunk (extension size 0)
 * that non-PCM WAV asks for, so that readers take it without a warning;
 * PCM takes keep the 16-byte one. The samples read back whole. */
TEST_F (SessionTest, ATakesFilesCarryTheHeaderOfTheirSampleFormat)
{
	// The format to record in, with the size of the format chunk and the coding number expected in
	// the file.
	struct Case {
		const char* why;
		SampleFormat format;
		size_t fmt_size;
		int code;
	};
	Case const cases[] = {
		{ "float", FormatFloat, 18, 3 },
		{ "24-bit", FormatInt24, 16, 1 },
		{ "16-bit", FormatInt16, 16, 1 },
	};
	bool const have_sox = std::system ("command -v soxi >/dev/null 2>&1") == 0;
	auto s = make_session ("headers");
	auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Take").front ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		s->set_native_file_data_format (c.format);
		t->rec_enable_control ()->set_value (1.0);
		// Fetched anew for each format, as every take is written to a source of its own.
		boost::shared_ptr<WriteSource> w = t->write_source (0);
		ASSERT_TRUE (w);
		s->record ().maybe_enable_record ();
		s->transport ().request_transport_speed (1.0);
		ASSERT_TRUE (
			eventually ([&] { return s->record ().actively_recording () && w->length () > 48000 / 10; }));
		s->transport ().request_stop ();
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
		t->rec_enable_control ()->set_value (0.0);
		// The track keeps the regions of the earlier rounds, so the newest is taken from the back.
		boost::shared_ptr<Region> take = t->playlist ()->region_list ().back ();
		boost::shared_ptr<AudioFileSource> f = boost::dynamic_pointer_cast<AudioFileSource> (take->source (0));
		ASSERT_TRUE (f);

		std::string const fmt = format_chunk_of (contents_of (f->path ()));
		ASSERT_EQ (c.fmt_size, fmt.size ()) << f->path () << ": the chunk sizes add up to the file";
		// The coding is a two-byte little-endian number; 1 and 3 both fit in its first byte.
		EXPECT_EQ (c.code, fmt[0]) << "the sample coding";
		if (c.fmt_size == 18) {
			EXPECT_EQ (std::string (2, '\0'), fmt.substr (16)) << "no extension";
		}
		// Zeroed because libsndfile wants the format field to be 0 when it opens a file for
		// reading.
		SF_INFO info {};
		SNDFILE* sf = sf_open (f->path ().c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << sf_strerror (nullptr);
		sf_close (sf);
		EXPECT_EQ (take->length (), info.frames) << "every sample of the take";
		if (have_sox) {
			// Errors are joined to the output, as popen gives only the latter and a warning could
			// otherwise go unseen.
			FILE* p = popen (("soxi '" + f->path () + "' 2>&1").c_str (), "r");
			ASSERT_TRUE (p);
			std::string said;
			char buf[512];
			size_t n;
			while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
				said.append (buf, n);
			}
			pclose (p);
			EXPECT_EQ (std::string::npos, said.find ("WARN")) << said;
		}
	}
	// Says that the check was skipped, so that a pass without the tool is not taken for one with
	// it.
	if (!have_sox) {
		std::cout << "soxi is not installed: the takes were not read by sox\n";
	}
}
