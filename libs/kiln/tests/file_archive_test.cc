#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "kiln/file_archive.h"
#include "kiln/file_utils.h"

namespace fs = std::filesystem;
using Kiln::FileArchive;

namespace {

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

TEST (FileArchive, EntriesLeavingTheFolderRefuseTheWholeArchive)
{
	struct Case {
		const char* what;
		std::vector<Entry> entries;
		const char* bad; // the entry the error names
	};
	const Case cases[] = {
		{ "dot-dot", { { "s/ok.txt", AE_IFREG, 0 }, { "s/../../evil.txt", AE_IFREG, 0 } }, "s/../../evil.txt" },
		{ "absolute",
		  { { "s/ok.txt", AE_IFREG, 0 }, { "/tmp/kiln-archive-evil.txt", AE_IFREG, 0 } },
		  "/tmp/kiln-archive-evil.txt" },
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
	EXPECT_FALSE (fs::exists ("/tmp/kiln-archive-evil.txt"));
}

TEST (FileArchive, ALinkAlreadyInTheTargetIsNotWrittenThrough)
{
	TempDir dir;
	const fs::path target = dir.path / "target";
	const fs::path elsewhere = dir.path / "elsewhere";
	fs::create_directories (target);
	fs::create_directories (elsewhere);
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
	FileArchive w ((dir.path / "no-such-folder" / "x.tar.xz").string ());
	EXPECT_EQ (w.create (dir.path.string ()), -1);
	EXPECT_FALSE (w.error ().empty ());
	EXPECT_EQ (w.failure (), FileArchive::CannotWrite);
}
