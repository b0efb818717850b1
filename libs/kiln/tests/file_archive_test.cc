/*
 * Packs folders with FileArchive, unpacks them again, and feeds the unpacker archives that it must
 * refuse. Ordinary archives come from create (), while craft () writes entries through libarchive
 * directly, so that a test can choose names, types and link targets freely. A refusal shows in the
 * return value -1, in error (), which quotes the entry's name, in failure (), which gives the
 * kind, and in a target folder without new files. link_destination () is also tried alone, with a
 * map standing for the links on disk.
 */
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "kiln/file_archive.h"
#include "kiln/file_utils.h"

namespace fs = std::filesystem;
using Kiln::FileArchive;

namespace {

// Keep this a plain local: the destructor removes the folder with its contents, and a copy would
// do so a second time.
struct TempDir {
	fs::path path;
	TempDir ()
	{
		char t[] = "/tmp/kiln-archive-XXXXXX";
		path = mkdtemp (t);
	}
	~TempDir () { Kiln::remove_directory (path.string ()); }
};

void
write_file (fs::path const& p, std::string const& text)
{
	fs::create_directories (p.parent_path ());
	std::ofstream (p) << text;
}

std::string
read_file (fs::path const& p)
{
	std::ifstream in (p);
	std::stringstream s;
	s << in.rdbuf ();
	return s.str ();
}

// Type 0 means a hard link, which tar marks by its target and not by a file type; link is read for
// it and for AE_IFLNK. The pointers are not owned, so the strings behind them must outlive the
// call of craft ().
struct Entry {
	const char* name;
	mode_t type;
	const char* link; // symlink or hard-link target
};

/* an archive written entry by entry, as a hostile one would be */
void
craft (fs::path const& file, std::vector<Entry> const& entries)
{
	struct archive* a = archive_write_new ();
	archive_write_set_format_pax_restricted (a);
	archive_write_add_filter_xz (a);
	ASSERT_EQ (archive_write_open_filename (a, file.c_str ()), ARCHIVE_OK);
	for (Entry const& en : entries) {
		struct archive_entry* e = archive_entry_new ();
		archive_entry_set_pathname (e, en.name);
		archive_entry_set_perm (e, 0644);
		if (en.type == 0) {
			archive_entry_set_filetype (e, AE_IFREG);
			archive_entry_set_hardlink (e, en.link);
		} else {
			archive_entry_set_filetype (e, en.type);
		}
		if (en.type == AE_IFLNK) {
			archive_entry_set_symlink (e, en.link);
		}
		const std::string data = "x";
		if (en.type == AE_IFREG) {
			// The tar header states how many bytes follow, so the size has to be set before
			// archive_write_header (); links, folders and pipes carry none.
			archive_entry_set_size (e, data.size ());
		}
		archive_write_header (a, e);
		if (en.type == AE_IFREG) {
			archive_write_data (a, data.data (), data.size ());
		}
		archive_entry_free (e);
	}
	archive_write_close (a);
	archive_write_free (a);
}

} // namespace

TEST (FileArchive, RoundTripKeepsFilesFoldersAndInnerLinks)
{
	for (FileArchive::CompressionLevel level :
	     { FileArchive::CompressNone, FileArchive::CompressFast, FileArchive::CompressGood }) {
		TempDir src, dst;
		const fs::path root = src.path / "song";
		write_file (root / "song.sorrel", "<Session/>");
		write_file (root / "interchange" / "song" / "audiofiles" / "a.wav", std::string (100000, 'a'));
		fs::create_symlink ("interchange", root / "shortcut");
		const fs::path archive = src.path / "song.tar.xz";

		FileArchive out (archive.string ());
		size_t reports = 0;
		size_t last_done = 0, last_total = 0;
		Kiln::ScopedConnection c;
		out.progress.connect_same_thread (c, [&] (size_t d, size_t t) {
			++reports;
			last_done = d;
			last_total = t;
		});
		ASSERT_EQ (out.create (root.string (), level), 0) << out.error ();
		EXPECT_FALSE (fs::exists (archive.string () + ".part"));
		// Two files and one link make three reports; the folders that hold them add none, and
		// contents () below counts the same way.
		EXPECT_EQ (reports, 3u);
		EXPECT_EQ (last_done, last_total);

		FileArchive in (archive.string ());
		std::vector<std::string> names = in.contents ();
		EXPECT_EQ (names.size (), 3u);
		for (std::string const& n : names) {
			EXPECT_EQ (n.rfind ("song/", 0), 0u) << n;
		}
		ASSERT_EQ (in.inflate (dst.path.string ()), 0) << in.error ();
		EXPECT_EQ (read_file (dst.path / "song" / "song.sorrel"), "<Session/>");
		EXPECT_EQ (read_file (dst.path / "song" / "interchange" / "song" / "audiofiles" / "a.wav"),
			   std::string (100000, 'a'));
		EXPECT_EQ (fs::read_symlink (dst.path / "song" / "shortcut"), "interchange");
	}
}

// A refused archive must leave nothing behind: in all rows but "behind a link" the harmless
// s/ok.txt comes first, and the empty target shows that it was not kept either.
TEST (FileArchive, EntriesLeavingTheFolderRefuseTheWholeArchive)
{
	struct Case {
		const char* what;
		std::vector<Entry> entries;
		const char* bad; // the entry the error names
	};
	/* an absolute name outside the target, in a folder of the test's own */
	TempDir outside;
	std::string const evil = (outside.path / "evil.txt").string ();
	// From the target, s/../../evil.txt goes down into s, back to the target and then to dir.path,
	// where the loop looks for it. The link s/out starts in s, so the first .. reaches the target
	// and the next one leaves it. The hard link's ../etc/passwd counts from the top of the archive
	// and leaves at once. s/in leads to s itself, so s/in/x.txt would stay inside, yet it is
	// refused all the same.
	const Case cases[] = {
		{ "dot-dot", { { "s/ok.txt", AE_IFREG, 0 }, { "s/../../evil.txt", AE_IFREG, 0 } }, "s/../../evil.txt" },
		{ "absolute", { { "s/ok.txt", AE_IFREG, 0 }, { evil.c_str (), AE_IFREG, 0 } }, evil.c_str () },
		{ "symlink out", { { "s/ok.txt", AE_IFREG, 0 }, { "s/out", AE_IFLNK, "../../.." } }, "s/out" },
		{ "absolute symlink", { { "s/ok.txt", AE_IFREG, 0 }, { "s/etc", AE_IFLNK, "/etc" } }, "s/etc" },
		{ "behind a link", { { "s/in", AE_IFLNK, "." }, { "s/in/x.txt", AE_IFREG, 0 } }, "s/in/x.txt" },
		{ "hard link out", { { "s/ok.txt", AE_IFREG, 0 }, { "s/h", 0, "../etc/passwd" } }, "s/h" },
		{ "pipe", { { "s/ok.txt", AE_IFREG, 0 }, { "s/fifo", AE_IFIFO, 0 } }, "s/fifo" },
	};
	for (Case const& c : cases) {
		TempDir dir;
		const fs::path target = dir.path / "target";
		fs::create_directory (target);
		const fs::path file = dir.path / "bad.tar.xz";
		craft (file, c.entries);

		FileArchive a (file.string ());
		EXPECT_EQ (a.inflate (target.string ()), -1) << c.what;
		EXPECT_NE (a.error ().find (std::string ("\"") + c.bad + "\""), std::string::npos)
			<< c.what << ": " << a.error ();
		EXPECT_EQ (a.failure (), FileArchive::UnsafeEntry) << c.what;
		EXPECT_TRUE (fs::is_empty (target)) << c.what;
		EXPECT_FALSE (fs::exists (dir.path / "evil.txt")) << c.what;
	}
	EXPECT_FALSE (fs::exists (evil));
}

TEST (FileArchive, AnEntryOverTheSizeLimitRefusesTheWholeArchive)
{
	TempDir dir;
	write_file (dir.path / "s" / "small.txt", "tiny");
	write_file (dir.path / "s" / "big.bin", std::string (5000, 'b'));
	const fs::path file = dir.path / "a.tar.xz";
	ASSERT_EQ (FileArchive (file.string ()).create ((dir.path / "s").string ()), 0);

	const fs::path target = dir.path / "target";
	fs::create_directory (target);
	FileArchive a (file.string ());
	// One byte under the 5000 of big.bin; small.txt with its 4 bytes is within the limit and must
	// still not be unpacked.
	a.set_entry_size_limit (4999);
	EXPECT_EQ (a.inflate (target.string ()), -1);
	EXPECT_EQ (a.failure (), FileArchive::UnsafeEntry);
	EXPECT_NE (a.error ().find ("\"s/big.bin\""), std::string::npos) << a.error ();
	EXPECT_TRUE (fs::is_empty (target));

	/* the limit is inclusive */
	a.set_entry_size_limit (5000);
	EXPECT_EQ (a.inflate (target.string ()), 0) << a.error ();
	EXPECT_EQ (fs::file_size (target / "s" / "big.bin"), 5000u);
}

TEST (FileArchive, ALinkAlreadyInTheTargetIsNotWrittenThrough)
{
	TempDir dir;
	const fs::path target = dir.path / "target";
	const fs::path elsewhere = dir.path / "elsewhere";
	fs::create_directories (target);
	fs::create_directories (elsewhere);
	// Written by path, s/x.txt would land in elsewhere. The archive holds no link at all, so the
	// refusal has to come from looking at the target folder.
	fs::create_symlink (elsewhere, target / "s");
	const fs::path file = dir.path / "a.tar.xz";
	craft (file, { { "s/x.txt", AE_IFREG, 0 } });

	FileArchive a (file.string ());
	EXPECT_EQ (a.inflate (target.string ()), -1);
	EXPECT_NE (a.error ().find ("\"s/x.txt\""), std::string::npos) << a.error ();
	EXPECT_EQ (a.failure (), FileArchive::UnsafeEntry);
	EXPECT_TRUE (fs::is_empty (elsewhere));
}

TEST (FileArchive, DamagedOrMissingArchivesSayWhy)
{
	TempDir dir;
	const fs::path junk = dir.path / "junk.tar.xz";
	write_file (junk, "this is no archive");
	for (fs::path const& p : { junk, dir.path / "missing.tar.xz" }) {
		FileArchive a (p.string ());
		EXPECT_EQ (a.inflate (dir.path.string ()), -1);
		EXPECT_FALSE (a.error ().empty ());
		EXPECT_EQ (a.failure (), FileArchive::Damaged) << p;
		EXPECT_TRUE (a.contents ().empty ());
	}
	// create () does not make the folder that is to hold the archive; its absence is reported as
	// CannotWrite.
	FileArchive w ((dir.path / "no-such-folder" / "x.tar.xz").string ());
	EXPECT_EQ (w.create (dir.path.string ()), -1);
	EXPECT_FALSE (w.error ().empty ());
	EXPECT_EQ (w.failure (), FileArchive::CannotWrite);
}

TEST (FileArchive, ALinkLeadsWhereItsChainOfLinksLeads)
{
	/* the links of a folder s, with "s/x -> ." as in a crafted archive */
	std::map<std::string, std::string> links = {
		{ "s/x", "." },         { "s/deep/a/b/c/up", "../../../.." },
		{ "s/loop1", "loop2" }, { "s/loop2", "loop1" },
		{ "s/abs", "/etc" },    { "s/l0", "." },
	};
	/* each link twice through the one before: a walk of 2^30 steps */
	for (int i = 1; i <= 30; ++i) {
		// l2 passes through l0 four times and still leads to s, while l30 has to be refused, so
		// link_destination () must bound its steps as well as detect loops.
		const std::string prev = "l" + std::to_string (i - 1);
		links["s/l" + std::to_string (i)] = prev + "/" + prev;
	}
	const FileArchive::LinkLookup link_of = [&links] (std::string const& p, std::string& text) {
		auto i = links.find (p);
		if (i == links.end ()) {
			return false;
		}
		text = i->second;
		return true;
	};
	// A .. is taken from where a link leads, not cancelled against the text before it: s/peaks ->
	// x/.. goes from s through x to s and then up to the target, so where is "" and not s. One
	// more .. leaves the target. The link up starts in s/deep/a/b/c, and its four steps up end in
	// s. In where, "" is the target folder itself and therefore allowed, while 0 marks a refusal.
	struct Case {
		const char* name;
		const char* text;
		const char* where; // 0: refused
	} const cases[] = {
		{ "s/peaks", "x/..", "" }, /* the folder itself */
		{ "s/peaks", "x/../..", 0 },
		{ "s/peaks", "x/x/x/sub", "s/sub" },
		{ "s/sub/peaks", "../x/../x/..", "" },
		{ "s/sub/peaks", "../x/../../..", 0 },
		{ "s/top", "deep/a/b/c/up", "s" },
		{ "s/top", "deep/a/b/c/up/..", "" },
		{ "s/top", "deep/a/b/c/up/../..", 0 },
		{ "s/missing", "later/file", "s/later/file" },
		{ "s/l", "loop1", 0 },
		{ "s/l", "abs/..", 0 },
		{ "s/l", "l2", "s" },
		{ "s/l", "l30", 0 },
		{ "s/l", "", 0 },
	};
	for (Case const& c : cases) {
		// Starting from a text that no row expects shows that an accepted link has set where, even
		// when the answer is "".
		std::string where = "unset";
		const std::string why = FileArchive::link_destination (c.name, c.text, link_of, where);
		if (c.where) {
			EXPECT_EQ (why, "") << c.name << " -> " << c.text;
			EXPECT_EQ (where, c.where) << c.name << " -> " << c.text;
		} else {
			EXPECT_NE (why, "") << c.name << " -> " << c.text << " leads to " << where;
		}
	}
}

TEST (FileArchive, LinksThatLeadOutThroughOtherLinksRefuseTheArchive)
{
	/* a link text no path of the system could hold */
	std::string long_text;
	for (int i = 0; i < 2048; ++i) {
		long_text += "./";
	}

	struct Case {
		const char* what;
		std::vector<Entry> entries;
		const char* bad;
	};
	// The first two rows hold the same links in opposite order and blame the same entry, so a link
	// can be judged only once the links of the whole archive are known. There s/x leads to s, the
	// first .. to the target and the second out of it. A second entry for a link or folder is
	// refused under the shared name, and s/in/x.txt is blamed although the link it lies behind
	// comes later.
	const Case cases[] = {
		{ "a chain", { { "s/x", AE_IFLNK, "." }, { "s/peaks", AE_IFLNK, "x/../.." } }, "s/peaks" },
		{ "the chain the other way round",
		  { { "s/peaks", AE_IFLNK, "x/../.." }, { "s/x", AE_IFLNK, "." } },
		  "s/peaks" },
		{ "a deep chain",
		  { { "s/a/b/c/up", AE_IFLNK, "../../.." }, { "s/out", AE_IFLNK, "a/b/c/up/../.." } },
		  "s/out" },
		{ "a loop", { { "s/a", AE_IFLNK, "b" }, { "s/b", AE_IFLNK, "a" } }, "s/a" },
		{ "a link replaced by a later one",
		  { { "s/x", AE_IFLNK, "sub" }, { "s/x", AE_IFLNK, "." }, { "s/p", AE_IFLNK, "x/.." } },
		  "s/x" },
		{ "a folder replaced by a link", { { "s/x", AE_IFDIR, 0 }, { "s/x", AE_IFLNK, "." } }, "s/x" },
		{ "an entry behind a later link",
		  { { "s/in/x.txt", AE_IFREG, 0 }, { "s/in", AE_IFLNK, "." } },
		  "s/in/x.txt" },
		{ "a link longer than a path", { { "s/long", AE_IFLNK, long_text.c_str () } }, "s/long" },
		{ "a hard link through a link",
		  { { "s/ok.txt", AE_IFREG, 0 }, { "s/in", AE_IFLNK, "." }, { "s/h", 0, "s/in/ok.txt" } },
		  "s/h" },
	};
	for (Case const& c : cases) {
		TempDir dir;
		const fs::path target = dir.path / "target";
		fs::create_directory (target);
		const fs::path file = dir.path / "bad.tar.xz";
		craft (file, c.entries);

		FileArchive a (file.string ());
		EXPECT_EQ (a.inflate (target.string ()), -1) << c.what;
		EXPECT_NE (a.error ().find (std::string ("\"") + c.bad + "\""), std::string::npos)
			<< c.what << ": " << a.error ();
		EXPECT_EQ (a.failure (), FileArchive::UnsafeEntry) << c.what;
		EXPECT_TRUE (fs::is_empty (target)) << c.what;
	}

	/* a link of the target folder counts as well */
	TempDir dir;
	const fs::path target = dir.path / "target";
	fs::create_directories (target);
	// s/l -> ../up/x passes through this link and ends in dir.path, outside the target. The
	// archive itself has no entry named up, so links on disk must be looked up too.
	fs::create_symlink (dir.path, target / "up");
	const fs::path file = dir.path / "a.tar.xz";
	craft (file, { { "s/l", AE_IFLNK, "../up/x" } });
	FileArchive a (file.string ());
	EXPECT_EQ (a.inflate (target.string ()), -1);
	EXPECT_NE (a.error ().find ("\"s/l\""), std::string::npos) << a.error ();

	/* chains that stay inside unpack */
	craft (file, { { "s/x", AE_IFLNK, "." }, { "s/p", AE_IFLNK, "x/x/.." }, { "s/f.txt", AE_IFREG, 0 } });
	FileArchive good (file.string ());
	EXPECT_EQ (good.inflate ((dir.path / "target").string ()), 0) << good.error ();
	// s/p -> x/x/.. stays in s twice and then goes up to the target, so s/p/s/f.txt is s/f.txt.
	EXPECT_EQ (read_file (target / "s" / "p" / "s" / "f.txt"), "x");
}
