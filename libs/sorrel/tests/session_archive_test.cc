/* Session archives opened as the chooser and the first-run wizard open
 * them: tar streams made here entry by entry, compressed with xz. A bad
 * archive (damaged, cut short, an entry outside its folder, a link, a
 * folder that exists) is refused and leaves nothing behind. */
#include <cstring>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <lzma.h>

#include <kiln/file_utils.h>

#include "sorrel/session_utils.h"

using namespace SORREL;

namespace {

struct Entry {
	std::string name;
	char type; /* '0' file, '5' folder, '2' link, 'x' pax header */
	std::string data;
};

// The digits fill n - 1 places with leading zeros and the terminating NUL takes the last, so the
// field is used up exactly: 0644 in 8 bytes is 0000644 and NUL.
void
put_octal (char* at, size_t n, uint64_t v)
{
	snprintf (at, n, "%0*llo", (int) n - 1, (unsigned long long) v);
}

std::string
tar (std::vector<Entry> const& entries)
{
	std::string out;
	for (Entry const& e : entries) {
		char h[512] = { 0 };
		// A name of exactly 100 bytes stays without a NUL, as the format allows; a longer one is
		// cut and needs a pax entry before it.
		strncpy (h, e.name.c_str (), 100);
		put_octal (h + 100, 8, e.type == '5' ? 0755 : 0644);
		put_octal (h + 108, 8, 0);
		put_octal (h + 116, 8, 0);
		put_octal (h + 124, 12, e.data.size ());
		put_octal (h + 136, 12, 0);
		h[156] = e.type;
		memcpy (h + 257, "ustar", 6);
		memcpy (h + 263, "00", 2);
		// The checksum is taken with its own field full of spaces, so it has to be computed after
		// the other fields are set.
		memset (h + 148, ' ', 8);
		unsigned sum = 0;
		for (int i = 0; i < 512; ++i) {
			sum += (unsigned char) h[i];
		}
		snprintf (h + 148, 8, "%06o", sum);
		out.append (h, 512);
		out += e.data;
		// Data is padded to whole blocks of 512: 1000 bytes get 24 more. The outer remainder keeps
		// empty data and exact multiples from getting a whole block of zeros.
		out.append ((512 - e.data.size () % 512) % 512, '\0');
	}
	out.append (1024, '\0');
	return out;
}

// The room beyond the input's size is for the overhead of the container, which can make a small
// input grow; pos ends up as the length really written.
std::string
xz (std::string const& in)
{
	std::vector<uint8_t> out (in.size () + 65536);
	size_t pos = 0;
	EXPECT_EQ (lzma_easy_buffer_encode (6, LZMA_CHECK_CRC64, nullptr, (uint8_t const*) in.data (), in.size (),
					    out.data (), &pos, out.size ()),
		   LZMA_OK);
	return std::string ((char const*) out.data (), pos);
}

// The number before a pax record counts itself too, so its digits are taken from a first estimate.
// The 157-byte path used below makes rec 164 bytes, the estimate 166 has three digits, and the
// record starts with 167.
std::string
pax (std::string const& path)
{
	std::string rec = " path=" + path + "\n";
	std::string len = std::to_string (rec.size () + 2);
	return std::to_string (rec.size () + std::to_string (rec.size () + len.size ()).size ()) + rec;
}

// A folder that is missing lists like an empty one. The names are sorted because a folder is read
// in no fixed order.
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

// Archives are written into root and extracted into parent below it, so a listing of parent shows
// only what an extraction made.
class SessionArchive : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char t[] = "/tmp/mz-archive-XXXXXX";
		root = g_mkdtemp (t);
		parent = Glib::build_filename (root, "sessions");
		g_mkdir_with_parents (parent.c_str (), 0755);
	}
	void TearDown () override { Kiln::remove_directory (root); }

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

// The stream holds two state files, one under a leading ./, and a file whose name comes from the
// pax entry in front of it. A second run must then fail without touching the first one's result.
TEST_F (SessionArchive, ExtractsOneSessionFolder)
{
	std::string const long_name = "Song/interchange/Song/audiofiles/" + std::string (120, 'a') + ".wav";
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

	std::string f2, s2;
	EXPECT_EQ (inflate_session (path, parent, f2, s2), -4) << "an existing folder is not overwritten";
	EXPECT_EQ (Glib::file_get_contents (Glib::build_filename (folder, "Song.sorrel")), "<Session/>");
	EXPECT_EQ (listing (parent), std::vector<std::string> { "Song" });
	EXPECT_EQ (inflate_session (Glib::build_filename (root, "Song.sorrel"), parent, f2, s2), 1) << "no archive";
}

TEST_F (SessionArchive, RefusesWhatIsNotASafeSession)
{
	std::string const good = tar ({ { "Song/Song.sorrel", '0', "<Session/>" } });
	// The results fall into groups: -5 for an entry that may not be there, -3 for an archive
	// without a session's state file, -2 for data that cannot be unpacked. Some bad entries follow
	// a good one, so that a refusal also has to cope with a session already begun.
	struct {
		const char* why;
		std::string bytes;
		int result;
	} const cases[] = {
		{ "a path out of the folder",
		  xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/../../evil", '0', "x" } })), -5 },
		{ "an absolute path", xz (tar ({ { "/tmp/evil", '0', "x" } })), -5 },
		{ "a link", xz (tar ({ { "Song/Song.sorrel", '0', "s" }, { "Song/link", '2', "" } })), -5 },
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
		int const rv = inflate_session (write_archive (c.bytes), parent, folder, snapshot);
		EXPECT_EQ (rv, c.result) << c.why << ": " << inflate_error (rv);
		EXPECT_FALSE (inflate_error (rv).empty ());
		EXPECT_TRUE (listing (parent).empty ()) << c.why << ": nothing is left behind";
		EXPECT_FALSE (Glib::file_test ("/tmp/evil", Glib::FILE_TEST_EXISTS));
	}
	std::string folder, snapshot;
	EXPECT_EQ (inflate_session (Glib::build_filename (root, std::string ("None") + session_archive_suffix), parent,
				    folder, snapshot),
		   -1)
		<< "an archive that is not there";
}
