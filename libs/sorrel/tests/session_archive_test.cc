#include <cmath>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/file_archive.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_track.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/playlist.h"
#include "sorrel/progress.h"
#include "sorrel/region.h"
#include "sorrel/session_utils.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

struct Phases : public Progress {
	std::vector<float> seen;
	void set_overall_progress (float p) override { seen.push_back (p); }
};

size_t
count_sources (Session& s, bool flac)
{
	size_t n = 0;
	for (auto const& src : s.sources ()) {
		auto a = boost::dynamic_pointer_cast<AudioFileSource> (src.second);
		if (a &&
		    (a->path ().size () > 5 && a->path ().compare (a->path ().size () - 5, 5, ".flac") == 0) == flac) {
			++n;
		}
	}
	return n;
}

} // namespace

TEST_F (SessionTest, ArchiveRoundTripKeepsRoutesRegionsAndAudio)
{
	struct Case {
		Session::ArchiveEncode encode;
		Kiln::FileArchive::CompressionLevel level;
		bool only_used;
		float tolerance;
	};
	const Case cases[] = {
		{ Session::NO_ENCODE, Kiln::FileArchive::CompressNone, false, 0.f },
		{ Session::FLAC_16BIT, Kiln::FileArchive::CompressGood, true, 1.f / 16384 },
		{ Session::FLAC_24BIT, Kiln::FileArchive::CompressFast, false, 1.f / 4000000 },
	};
	auto s = make_session ("song");
	add_tone_track (*s, 1, 0.25, 4800, "Voice");
	add_tone_track (*s, 2, 0.5, 2400, "Keys");
	/* a source no region uses */
	write_tone (tmp.file ("spare.wav"), rate, 1, 440.0, 0.1, 100);
	s->import_audio_file (tmp.file ("spare.wav"));
	ASSERT_EQ (s->save_state (""), 0);
	const size_t all_sources = s->sources ().size ();
	ASSERT_EQ (all_sources, 4u);

	int i = 0;
	for (Case const& c : cases) {
		const std::string dest = tmp.file ("archives" + std::to_string (i));
		const std::string out = tmp.file ("out" + std::to_string (i));
		const std::string name = "song_" + std::to_string (i++);
		g_mkdir (dest.c_str (), 0755);
		g_mkdir (out.c_str (), 0755);
		Phases p;
		ASSERT_EQ (s->archive_session (dest, name, c.encode, c.level, c.only_used, &p), 0);
		/* the open session is unchanged and nothing but the archive is left */
		EXPECT_EQ (s->name (), "song");
		EXPECT_EQ (s->path (), folder ("song") + "/");
		std::vector<std::string> left;
		for (auto const& f : Glib::Dir (dest)) {
			left.push_back (f);
		}
		EXPECT_EQ (left, std::vector<std::string> (1, name + session_archive_suffix));
		ASSERT_FALSE (p.seen.empty ());
		EXPECT_EQ (p.seen.front (), -1.f);
		EXPECT_EQ (std::count (p.seen.begin (), p.seen.end (), 2.f), c.encode != Session::NO_ENCODE ? 1 : 0);
		EXPECT_EQ (p.seen.back (), 1.f);

		/* a second archive of that name is refused */
		EXPECT_NE (s->archive_session (dest, name, c.encode, c.level, c.only_used, 0), 0);

		std::string f, n;
		ASSERT_EQ (inflate_session (Glib::build_filename (dest, name + session_archive_suffix), out, f, n), 0)
			<< inflate_error (-3);
		EXPECT_EQ (f, Glib::build_filename (out, name));
		EXPECT_EQ (n, name);
		std::unique_ptr<Session> l (new Session (*engine, f, n));
		EXPECT_EQ (l->sources ().size (), c.only_used ? all_sources - 1 : all_sources);
		EXPECT_EQ (count_sources (*l, c.encode != Session::NO_ENCODE), l->sources ().size ());
		for (auto const& [track, amp, frames] :
		     { std::make_tuple ("Voice", 0.25f, 4800), std::make_tuple ("Keys", 0.5f, 2400) }) {
			auto t = boost::dynamic_pointer_cast<Track> (l->route_by_name (track));
			ASSERT_TRUE (t) << track;
			ASSERT_EQ (t->playlist ()->n_regions (), 1u);
			boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
			EXPECT_EQ (r->length (), frames);
			auto src = boost::dynamic_pointer_cast<AudioFileSource> (r->source (0));
			ASSERT_TRUE (src);
			/* every file lives inside the unpacked folder */
			EXPECT_EQ (src->path ().rfind (f + "/", 0), 0u) << src->path ();
			EXPECT_NEAR (src->max_amplitude (), amp, c.tolerance + 1e-4) << track;
		}
		/* and the tone itself survived */
		auto orig = boost::dynamic_pointer_cast<AudioFileSource> (
			boost::dynamic_pointer_cast<Track> (s->route_by_name ("Voice"))
				->playlist ()
				->region_list ()
				.front ()
				->source (0));
		auto copy = boost::dynamic_pointer_cast<AudioFileSource> (
			boost::dynamic_pointer_cast<Track> (l->route_by_name ("Voice"))
				->playlist ()
				->region_list ()
				.front ()
				->source (0));
		ASSERT_EQ (orig->length (), copy->length ());
		std::vector<Sample> a (orig->length ()), b (copy->length ());
		orig->read (a.data (), 0, orig->length ());
		copy->read (b.data (), 0, copy->length ());
		float worst = 0.f;
		for (size_t k = 0; k < a.size (); ++k) {
			worst = std::max (worst, std::fabs (a[k] - b[k]));
		}
		EXPECT_LE (worst, c.tolerance);

		/* extracting over the unpacked session is refused */
		EXPECT_EQ (inflate_session (Glib::build_filename (dest, name + session_archive_suffix), out, f, n), -2);
	}
}

TEST_F (SessionTest, InflateRefusesArchivesThatAreNoSessionOrLeaveTheFolder)
{
	const std::string state = tmp.file ("x.sorrel");
	write_file (state, "<Session/>");
	struct Case {
		const char* what;
		std::map<std::string, std::string> entries;
		int expect;
	};
	const Case cases[] = {
		{ "dot-dot", { { state, "s/s.sorrel" }, { tmp.file ("spare.wav"), "s/../../evil.wav" } }, -3 },
		{ "two folders", { { state, "s/s.sorrel" }, { tmp.file ("spare.wav"), "t/x.wav" } }, -4 },
		{ "no state file", { { tmp.file ("spare.wav"), "s/x.wav" } }, -4 },
	};
	write_file (tmp.file ("spare.wav"), "RIFF");
	int i = 0;
	for (Case const& c : cases) {
		const std::string file = tmp.file ("bad" + std::to_string (i) + session_archive_suffix);
		const std::string out = tmp.file ("bad-out" + std::to_string (i++));
		g_mkdir (out.c_str (), 0755);
		Kiln::FileArchive a (file);
		ASSERT_EQ (a.create (c.entries, Kiln::FileArchive::CompressFast), 0) << a.error ();
		std::string f, n;
		EXPECT_EQ (inflate_session (file, out, f, n), c.expect) << c.what;
		Glib::Dir d (out);
		EXPECT_TRUE (d.begin () == d.end ()) << c.what;
		if (c.expect == -3) {
			EXPECT_NE (inflate_error (c.expect).find ("s/../../evil.wav"), std::string::npos)
				<< inflate_error (c.expect);
		}
	}
	EXPECT_FALSE (Glib::file_test (tmp.file ("evil.wav"), Glib::FILE_TEST_EXISTS));
}
