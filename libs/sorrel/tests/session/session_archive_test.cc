/* Session archives opened as the chooser and the first-run wizard open
 * them: tar streams made here entry by entry, compressed with xz. A bad
 * archive (damaged, cut short, an entry outside its folder, a link, a
 * folder that exists) is refused and leaves nothing behind. */
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include <kiln/file_archive.h>
#include <kiln/file_utils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_track.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/playlist.h"
#include "sorrel/progress.h"
#include "sorrel/region.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_utils.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

// One member of a tar stream. It is a plain aggregate, so the tests list entries as { name, type,
// data, link }, and the default on link lets everything but links leave it out. tar() copies type
// into the header as it stands, so a type given here is not checked against the name or the data.
struct Entry {
	std::string name;
	char type; /* '0' file, '5' folder, '1' hard link, '2' link, '6' pipe, 'x' pax header */
	std::string data;
	std::string link = {}; /* links only */
};

// Writes v as octal text that fills a header field: n - 1 digits with leading zeros, then a NUL.
// With n = 8, 0644 becomes "0000644". A value with more digits than that loses its last ones,
// since snprintf stops at n; the 12-byte size field has room for 11 digits, just under 8 GiB.
void
put_octal (char* at, size_t n, uint64_t v)
{
	snprintf (at, n, "%0*llo", (int) n - 1, (unsigned long long) v);
}

// Builds the stream by hand, so that names and links an ordinary archiver might tidy or refuse go
// in exactly as given. Each entry is a 512-byte header, then its data padded to a whole block.
// Entries keep the order of the list, which matters to the cases where a link comes before or
// after what it leads through.
std::string
tar (std::vector<Entry> const& entries)
{
	std::string out;
	for (Entry const& e : entries) {
		char h[512] = { 0 };
		// The name field has 100 bytes and a longer name is cut here without a word, so a test of
		// a long name has to put a pax entry before it. Shorter names end in NUL because the
		// header starts out zeroed.
		strncpy (h, e.name.c_str (), 100);
		put_octal (h + 100, 8, e.type == '5' ? 0755 : 0644);
		put_octal (h + 108, 8, 0);
		put_octal (h + 116, 8, 0);
		put_octal (h + 124, 12, e.data.size ());
		put_octal (h + 136, 12, 0);
		h[156] = e.type;
		strncpy (h + 157, e.link.c_str (), 100);
		// The magic is copied with its NUL, six bytes in all; the version "00" after it takes two
		// bytes and has none.
		memcpy (h + 257, "ustar", 6);
		memcpy (h + 263, "00", 2);
		// The checksum is the sum of all header bytes with its own field counted as eight spaces.
		// This has to come after every other field is set, or the sum would not match and the
		// reader would reject the header.
		memset (h + 148, ' ', 8);
		unsigned sum = 0;
		for (int i = 0; i < 512; ++i) {
			sum += (unsigned char) h[i];
		}
		// Six digits and a NUL take seven of the eight bytes; the last keeps its space from above.
		// Six digits suffice, as 512 bytes of 255 add up to 377000 in octal.
		snprintf (h + 148, 8, "%06o", sum);
		out.append (h, 512);
		out += e.data;
		// Pads the data to a whole block: 1000 bytes leave 488 in the last block, so 24 zeros
		// follow. The outer modulo makes data that is empty or already a multiple of 512 add
		// nothing instead of a full block.
		out.append ((512 - e.data.size () % 512) % 512, '\0');
	}
	// Two zero blocks mark the end of a tar stream.
	out.append (1024, '\0');
	return out;
}

// Compresses bytes with xz in memory and returns the compressed stream. The raw format makes
// libarchive add no container of its own, so the result unpacks to exactly what came in, whether
// that is a tar stream or not.
std::string
xz (std::string const& in)
{
	// Room for the xz headers, and for input that does not shrink; the buffer cannot grow once
	// libarchive has it.
	std::vector<char> out (in.size () + 65536);
	size_t used = 0;
	struct archive* a = archive_write_new ();
	archive_write_add_filter_xz (a);
	archive_write_set_format_raw (a);
	EXPECT_EQ (archive_write_open_memory (a, out.data (), out.size (), &used), ARCHIVE_OK);
	struct archive_entry* e = archive_entry_new ();
	// The raw format takes a single entry and only a regular file.
	archive_entry_set_filetype (e, AE_IFREG);
	archive_write_header (a, e);
	EXPECT_EQ (archive_write_data (a, in.data (), in.size ()), (la_ssize_t) in.size ());
	archive_entry_free (e);
	// Closing flushes what the xz filter still holds, so used is complete only after it and must
	// not be read before.
	archive_write_close (a);
	archive_write_free (a);
	return std::string (out.data (), used);
}

// Makes the pax record "LENGTH path=NAME\n" that gives the next entry its name. LENGTH counts its
// own digits too, so a first guess settles how many there are. For the 157-character name below,
// rec has 164 bytes, the guess 166 has three digits, and 164 + 3 gives 167, which is the length of
// the whole record.
std::string
pax (std::string const& path)
{
	std::string rec = " path=" + path + "\n";
	std::string len = std::to_string (rec.size () + 2);
	return std::to_string (rec.size () + std::to_string (rec.size () + len.size ()).size ()) + rec;
}

// Returns the names in a folder, sorted, as a directory is read in no fixed order. Dot files are
// included, so a hidden leftover shows up as well. A folder that does not exist gives the same
// empty list as an empty one.
std::vector<std::string>
listing (std::string const& dir)
{
	std::vector<std::string> v;
	if (Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		Glib::Dir d (dir);
		v.assign (d.begin (), d.end ());
	}
	std::sort (v.begin (), v.end ());
	return v;
}

// Gives each test a temporary root with the archive in it and an empty "sessions" folder beside
// the archive. Sessions are unpacked into that folder, so whatever listing (parent) shows was put
// there by the extraction.
class SessionArchive : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// g_mkdtemp writes the folder's name over the X's, so this has to be a writable array and
		// not a string literal.
		char t[] = "/tmp/mz-archive-XXXXXX";
		root = g_mkdtemp (t);
		parent = Glib::build_filename (root, "sessions");
		g_mkdir_with_parents (parent.c_str (), 0755);
	}
	void TearDown () override { Kiln::remove_directory (root); }

	// Writes the bytes under one fixed name, so a second call in the same test replaces the first
	// archive.
	std::string write_archive (std::string const& bytes)
	{
		std::string const p = Glib::build_filename (root, std::string ("Song") + session_archive_suffix);
		Glib::file_set_contents (p, bytes);
		return p;
	}

	std::string root;
	std::string parent;
};

} // namespace

TEST_F (SessionArchive, ExtractsOneSessionFolder)
{
	// 157 characters, too long for the name field of a tar header.
	std::string const long_name = "Song/interchange/Song/audiofiles/" + std::string (120, 'a') + ".wav";
	// The second state file has a leading "./" and still belongs to the same folder. With two
	// state files there is a choice of snapshot. The pax header renames the entry after it, so
	// "ignored" must not turn up anywhere and its data must land under long_name.
	std::string const path = write_archive (xz (tar ({
		{ "Song/", '5', "" },
		{ "Song/Song.sorrel", '0', "<Session/>" },
		{ "./Song/Song-mix.sorrel", '0', "<Session/>" },
		{ "Song/interchange/Song/audiofiles/take.wav", '0', std::string (1000, 'x') },
		{ "././@PaxHeader", 'x', pax (long_name) },
		{ "ignored", '0', "long" },
	})));
	std::string folder, snapshot;
	ASSERT_EQ (inflate_session (path, parent, folder, snapshot), 0) << inflate_error (-99);
	EXPECT_EQ (folder, Glib::build_filename (parent, "Song"));
	EXPECT_EQ (snapshot, "Song") << "the snapshot named after the folder";
	std::string body;
	EXPECT_EQ (Glib::file_get_contents (Glib::build_filename (folder, "interchange/Song/audiofiles/take.wav")),
		   std::string (1000, 'x'));
	EXPECT_EQ (Glib::file_get_contents (Glib::build_filename (parent, long_name)), "long");
	EXPECT_EQ (listing (parent), std::vector<std::string> { "Song" }) << "nothing else left beside it";

	// Separate outputs, so that folder keeps the first call's answer for the check further down.
	std::string f2, s2;
	EXPECT_EQ (inflate_session (path, parent, f2, s2), -4) << "an existing folder is not overwritten";
	EXPECT_EQ (Glib::file_get_contents (Glib::build_filename (folder, "Song.sorrel")), "<Session/>");
	EXPECT_EQ (listing (parent), std::vector<std::string> { "Song" });
	// The result for a name without the archive suffix is positive, which sets it apart from the
	// negative codes of a failed extraction.
	EXPECT_EQ (inflate_session (Glib::build_filename (root, "Song.sorrel"), parent, f2, s2), 1) << "no archive";
}

TEST_F (SessionArchive, KeepsLinksThatStayInsideTheSession)
{
	// The links lead through each other: "here" is the session folder itself, "audio" goes through
	// "here" to the audio files, and "up" climbs two steps from Song/interchange/Song and then
	// goes through "here". Both reads below therefore have to follow two links and still end
	// inside Song.
	std::string const path = write_archive (xz (tar ({
		{ "Song/Song.sorrel", '0', "<Session/>" },
		{ "Song/interchange/Song/audiofiles/take.wav", '0', "x" },
		{ "Song/here", '2', "", "." },
		{ "Song/audio", '2', "", "here/interchange/Song/audiofiles" },
		{ "Song/interchange/Song/up", '2', "", "../../here" },
	})));
	std::string folder, snapshot;
	ASSERT_EQ (inflate_session (path, parent, folder, snapshot), 0);
	EXPECT_EQ (Glib::file_get_contents (Glib::build_filename (folder, "audio/take.wav")), "x");
	EXPECT_EQ (Glib::file_get_contents (Glib::build_filename (folder, "interchange/Song/up/Song.sorrel")),
		   "<Session/>");
}

TEST_F (SessionArchive, RefusesWhatIsNotASafeSession)
{
	std::string const good = tar ({ { "Song/Song.sorrel", '0', "<Session/>" } });
	/* outside the extraction folder, but the test's own */
	std::string const evil = Glib::build_filename (root, "evil");
	// Expected results: -5 for an entry that is refused, -3 for a readable archive without a state
	// file, -2 for damaged or foreign data. In the chains, x is the session folder itself, so
	// "x/.." is the folder above it, although the text alone seems to cancel out to ".". The deep
	// link starts in Song/a/b/c/d, where four steps up reach Song and the fifth leaves it.
	struct {
		const char* why;
		std::string bytes;
		int result;
	} const cases[] = {
		{ "a path out of the folder",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/../../evil", '0', "x" } })), -5 },
		{ "an absolute path", xz (tar ({ { evil, '0', "x" } })), -5 },
		{ "a link", xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/link", '2', "" } })), -5 },
		{ "a link out", xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/l", '2', "", "../.." } })), -5 },
		{ "a hard link out",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/h", '1', "", "../etc/passwd" } })), -5 },
		{ "a pipe", xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/fifo", '6', "" } })), -5 },
		{ "an entry behind a link",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/l", '2', "", "." }, { "Song/l/x", '0', "x" } })),
		  -5 },
		/* links judged by where they lead once the folder is in place */
		{ "a chain of links out of the folder",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" },
			     { "Song/x", '2', "", "." },
			     { "Song/peaks", '2', "", "x/.." } })),
		  -5 },
		{ "the chain the other way round",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" },
			     { "Song/peaks", '2', "", "x/.." },
			     { "Song/x", '2', "", "." } })),
		  -5 },
		{ "a chain out of the extraction folder",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" },
			     { "Song/x", '2', "", "." },
			     { "Song/peaks", '2', "", "x/../.." } })),
		  -5 },
		{ "a deep link that climbs one step too far",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/a/b/c/d/up", '2', "", "../../../../.." } })),
		  -5 },
		{ "two session folders",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Other/Other.sorrel", '0', "s" } })), -5 },
		{ "a file beside the folder", xz (tar ({ { "loose.sorrel", '0', "s" } })), -5 },
		{ "no state file", xz (tar ({ { "Song/notes.txt", '0', "s" } })), -3 },
		{ "cut short", xz (good).substr (0, xz (good).size () / 2), -2 },
		{ "not xz at all", good, -2 },
		{ "an empty archive", xz (std::string (1024, '\0')), -3 },
	};
	for (auto const& c : cases) {
		std::string folder, snapshot;
		// All cases unpack into the same parent. A case that left its Song folder there would
		// spoil the next one too, which could then be refused because the folder exists.
		int const rv = inflate_session (write_archive (c.bytes), parent, folder, snapshot);
		EXPECT_EQ (rv, c.result) << c.why << ": " << inflate_error (rv);
		EXPECT_FALSE (inflate_error (rv).empty ());
		EXPECT_TRUE (listing (parent).empty ()) << c.why << ": nothing is left behind";
		EXPECT_FALSE (Glib::file_test (evil, Glib::FILE_TEST_EXISTS));
	}
	std::string folder, snapshot;
	// The name carries the archive suffix, so this is not the "no archive" answer of 1 but a
	// failure to open.
	EXPECT_EQ (inflate_session (Glib::build_filename (root, std::string ("None") + session_archive_suffix), parent,
				    folder, snapshot),
		   -1)
		<< "an archive that is not there";
}

using namespace SorrelTest;

namespace {

// Keeps every reported value in order, so that the round trip can look at the first, the last and
// the ones between.
struct Phases : public Progress {
	std::vector<float> seen;
	void set_overall_progress (float p) override { seen.push_back (p); }
};

// Counts the audio file sources whose path ends in ".flac", or with flac false those whose path
// does not. Sources of other kinds count in neither case, so a count equal to the number of all
// sources means that each one is an audio file of the wanted kind.
size_t
count_sources (Session& s, bool flac)
{
	size_t n = 0;
	for (auto const& src : s.media ().sources ()) {
		auto a = boost::dynamic_pointer_cast<AudioFileSource> (src.second);
		// The length is tested first because size () - 5 would wrap around for a shorter path and
		// compare would throw.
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
		SessionState::ArchiveEncode encode;
		Kiln::FileArchive::CompressionLevel level;
		bool only_used;
		float tolerance;
	};
	// Without encoding the samples have to come back exactly, hence a tolerance of 0. The others
	// allow about two steps of their format: 1/16384 is 2/32768 for 16 bits, and 1/4000000 is a
	// little over 2/8388608 for 24 bits.
	const Case cases[] = {
		{ SessionState::NO_ENCODE, Kiln::FileArchive::CompressNone, false, 0.f },
		{ SessionState::FLAC_16BIT, Kiln::FileArchive::CompressGood, true, 1.f / 16384 },
		{ SessionState::FLAC_24BIT, Kiln::FileArchive::CompressFast, false, 1.f / 4000000 },
	};
	auto s = make_session ("song");
	add_tone_track (*s, 1, 0.25, 4800, "Voice");
	add_tone_track (*s, 2, 0.5, 2400, "Keys");
	/* a source no region uses */
	write_tone (tmp.file ("spare.wav"), rate, 1, 440.0, 0.1, 100);
	s->media ().import_audio_file (tmp.file ("spare.wav"));
	ASSERT_EQ (s->state ().save_state (""), 0);
	const size_t all_sources = s->media ().sources ().size ();
	ASSERT_EQ (all_sources, 4u);

	int i = 0;
	for (Case const& c : cases) {
		const std::string dest = tmp.file ("archives" + std::to_string (i));
		const std::string out = tmp.file ("out" + std::to_string (i));
		// The counter goes up only here, after both folders are named, so the two folders and the
		// archive of a round share a number. Folders of its own let each round check for leftovers
		// without seeing the round before.
		const std::string name = "song_" + std::to_string (i++);
		g_mkdir (dest.c_str (), 0755);
		g_mkdir (out.c_str (), 0755);
		Phases p;
		ASSERT_EQ (s->state ().archive_session (dest, name, c.encode, c.level, c.only_used, &p), 0);
		/* the open session is unchanged and nothing but the archive is left */
		EXPECT_EQ (s->name (), "song");
		EXPECT_EQ (s->path (), folder ("song") + "/");
		std::vector<std::string> left;
		for (auto const& f : Glib::Dir (dest)) {
			left.push_back (f);
		}
		EXPECT_EQ (left, std::vector<std::string> (1, name + session_archive_suffix));
		ASSERT_FALSE (p.seen.empty ());
		// The reports start with -1 and end with 1. The value 2 lies outside that range and comes
		// once when sources are encoded, and not at all otherwise.
		EXPECT_EQ (p.seen.front (), -1.f);
		EXPECT_EQ (std::count (p.seen.begin (), p.seen.end (), 2.f),
			   c.encode != SessionState::NO_ENCODE ? 1 : 0);
		EXPECT_EQ (p.seen.back (), 1.f);

		/* a second archive of that name is refused */
		EXPECT_NE (s->state ().archive_session (dest, name, c.encode, c.level, c.only_used, 0), 0);

		std::string f, n;
		ASSERT_EQ (inflate_session (Glib::build_filename (dest, name + session_archive_suffix), out, f, n), 0)
			<< "extracting the archive";
		EXPECT_EQ (f, Glib::build_filename (out, name));
		EXPECT_EQ (n, name);
		std::unique_ptr<Session> l (new Session (*engine, f, n));
		// An archive of used sources drops just the spare file, so 3 of the 4 sources are left.
		EXPECT_EQ (l->media ().sources ().size (), c.only_used ? all_sources - 1 : all_sources);
		EXPECT_EQ (count_sources (*l, c.encode != SessionState::NO_ENCODE), l->media ().sources ().size ());
		// These amplitudes and lengths repeat those given to add_tone_track above and have to
		// change with them.
		for (auto const& [track, amp, frames] :
		     { std::make_tuple ("Voice", 0.25f, 4800), std::make_tuple ("Keys", 0.5f, 2400) }) {
			auto t = boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name (track));
			ASSERT_TRUE (t) << track;
			ASSERT_EQ (t->playlist ()->n_regions (), 1u);
			boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
			EXPECT_EQ (r->length (), frames);
			auto src = boost::dynamic_pointer_cast<AudioFileSource> (r->source (0));
			ASSERT_TRUE (src);
			/* every file lives inside the unpacked folder */
			EXPECT_EQ (src->path ().rfind (f + "/", 0), 0u) << src->path ();
			// The extra 1e-4 is for the tone itself, whose samples need not hit the exact peak.
			EXPECT_NEAR (src->max_amplitude (), amp, c.tolerance + 1e-4) << track;
		}
		/* and the tone itself survived */
		auto orig = boost::dynamic_pointer_cast<AudioFileSource> (
			boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Voice"))
				->playlist ()
				->region_list ()
				.front ()
				->source (0));
		auto copy = boost::dynamic_pointer_cast<AudioFileSource> (
			boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name ("Voice"))
				->playlist ()
				->region_list ()
				.front ()
				->source (0));
		// The loop below walks both buffers by the length of the first, so different lengths have
		// to end the test here.
		ASSERT_EQ (orig->length (), copy->length ());
		std::vector<Sample> a (orig->length ()), b (copy->length ());
		orig->read (a.data (), 0, orig->length ());
		copy->read (b.data (), 0, copy->length ());
		// Takes the largest single difference, not an average, so one wrong sample is enough to
		// fail.
		float worst = 0.f;
		for (size_t k = 0; k < a.size (); ++k) {
			worst = std::max (worst, std::fabs (a[k] - b[k]));
		}
		EXPECT_LE (worst, c.tolerance);

		/* extracting over the unpacked session is refused */
		EXPECT_LT (inflate_session (Glib::build_filename (dest, name + session_archive_suffix), out, f, n), 0);
	}
}

TEST_F (SessionTest, ARefusedArchiveEntryIsNamed)
{
	write_file (tmp.file ("x.sorrel"), "<Session/>");
	write_file (tmp.file ("y.wav"), "RIFF");
	const std::string file = tmp.file (std::string ("bad") + session_archive_suffix);
	Kiln::FileArchive a (file);
	// Each pair is a file on disk and its name in the archive. The good entry comes first, so the
	// refusal of the second also has to take away what the first may have unpacked.
	ASSERT_EQ (a.create ({ { tmp.file ("x.sorrel"), "s/s.sorrel" }, { tmp.file ("y.wav"), "s/../../evil.wav" } },
			     Kiln::FileArchive::CompressFast),
		   0);
	// Collects messages from here on, so that the count covers the extraction and not the making
	// of the archive.
	Messages m;
	std::string f, n;
	EXPECT_LT (inflate_session (file, tmp.file ("out"), f, n), 0);
	EXPECT_EQ (m.count ("\"s/../../evil.wav\""), 1) << m.text;
	EXPECT_FALSE (Glib::file_test (tmp.file ("out/s"), Glib::FILE_TEST_EXISTS));
}

TEST_F (SessionTest, ArchiveOfUsedSourcesKeepsWhatUnusedPlaylistsPlay)
{
	auto s = make_session ("takes");
	auto t = add_tone_track (*s, 1, 0.25, 4800, "Voice");
	/* the first take stays in the session as an unused playlist */
	t->use_new_playlist ();
	ASSERT_EQ (s->playlists ().get_unused ().size (), 1u);
	ASSERT_EQ (s->state ().save_state (""), 0);
	const std::string dest = tmp.file ("archives");
	const std::string out = tmp.file ("out");
	g_mkdir (dest.c_str (), 0755);
	// Asks for used sources only. The first take is now played by nothing but the unused playlist,
	// so an archive that looked at current playlists alone would leave its file out.
	ASSERT_EQ (s->state ().archive_session (dest, "takes", SessionState::NO_ENCODE, Kiln::FileArchive::CompressFast,
						true, 0),
		   0);
	const std::string archive = Glib::build_filename (dest, std::string ("takes") + session_archive_suffix);
	std::string f, n;
	ASSERT_EQ (inflate_session (archive, out, f, n), 0);
	std::unique_ptr<Session> l;
	// The unused playlist still refers to the first take, so loading is where a missing source
	// would show.
	ASSERT_NO_THROW (l.reset (new Session (*engine, f, n)));
	EXPECT_EQ (l->media ().sources ().size (), s->media ().sources ().size ());
	EXPECT_EQ (l->playlists ().get_unused ().size (), 1u);
}
