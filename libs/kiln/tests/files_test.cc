/*
 * Runs the file helpers on a real tree under /tmp, and the path, text, demangling and environment
 * helpers on plain values. The Folder fixture builds the same small tree before each of its tests
 * and deletes it afterwards, so a test may add links, pipes and copies freely, and the expected
 * lists are read off that tree. Several file calls answer with a bool and fill a string with the
 * reason, which the tests search for a telling fragment and not for the whole text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "kiln/epa.h"
#include "kiln/file_utils.h"
#include "kiln/open_uri.h"

namespace SomeSpace {
// Outside the unnamed namespace so that the demangled name is plain SomeSpace::, and with a
// virtual member so that typeid finds the dynamic type through a base reference.
struct Locations {
	virtual ~Locations () {}
};
struct SubLocations : Locations {
};
} // namespace SomeSpace

namespace {

class Folder : public testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/kiln-files-XXXXXX";
		ASSERT_NE (nullptr, mkdtemp (tmpl));
		root = tmpl;
		for (auto const& d : { "/a", "/b", "/b/sub" }) {
			ASSERT_EQ (0, mkdir ((root + d).c_str (), 0755));
		}
		for (auto const& f : { "/a/one.xml", "/a/two.txt", "/b/one.xml", "/b/three.xml", "/b/sub/four.xml" }) {
			std::ofstream (root + f) << "x";
		}
	}
	void TearDown () override
	{
		// rm deletes symbolic links without following them, so the links that some tests set back
		// up the tree or into other folders do no harm here.
		std::string cmd = "rm -rf '" + root + "'";
		ASSERT_EQ (0, system (cmd.c_str ()));
	}
	std::string root;
};

TEST_F (Folder, FindingFilesAlongASearchPath)
{
	Kiln::Searchpath sp (root + "/a:" + root + "/b");
	std::string found;
	EXPECT_TRUE (Kiln::find_file (sp, "one.xml", found));
	EXPECT_EQ (root + "/a/one.xml", found); /* first folder wins */
	EXPECT_TRUE (Kiln::find_file (sp, "three.xml", found));
	EXPECT_EQ (root + "/b/three.xml", found);
	EXPECT_FALSE (Kiln::find_file (sp, "none.xml", found));
	EXPECT_TRUE (Kiln::find_file (root + "/b", "three.xml", found)); /* a path text will do */

	std::vector<std::string> xml;
	Kiln::find_files_matching_pattern (xml, sp, "*.xml");
	// A pattern search returns the matches of all folders, so both one.xml files appear, where
	// find_file () stops at the first.
	EXPECT_EQ ((std::vector<std::string> { root + "/a/one.xml", root + "/b/one.xml", root + "/b/three.xml" }), xml);

	std::vector<std::string> all;
	// With both flags true the walk enters sub and lists files alone; with both false, further
	// down, sub is listed and not entered.
	Kiln::get_paths (all, Kiln::Searchpath (root + "/b"), true, true);
	EXPECT_EQ ((std::vector<std::string> { root + "/b/one.xml", root + "/b/sub/four.xml", root + "/b/three.xml" }),
		   all);

	std::vector<std::string> top;
	Kiln::get_paths (top, Kiln::Searchpath (root + "/b"), false, false);
	EXPECT_EQ ((std::vector<std::string> { root + "/b/one.xml", root + "/b/sub", root + "/b/three.xml" }), top);

	std::vector<std::string> none;
	Kiln::get_paths (none, Kiln::Searchpath (root + "/missing"));
	EXPECT_TRUE (none.empty ());
}

bool
only_xml (std::string const& name, void* count)
{
	++*static_cast<int*> (count);
	// A name has to be longer than the suffix, which also keeps size () - 4 from wrapping below
	// zero; refused names are counted too.
	return name.size () > 4 && name.compare (name.size () - 4, 4, ".xml") == 0;
}

TEST_F (Folder, RegexAndFilterSearches)
{
	Kiln::Searchpath sp (root + "/b");
	std::vector<std::string> found;
	// The anchors match sub/four.xml, so the pattern is held against the bare file name and not
	// the path.
	Kiln::find_files_matching_regex (found, sp, "^(one|four)\\.xml$", true);
	EXPECT_EQ ((std::vector<std::string> { root + "/b/one.xml", root + "/b/sub/four.xml" }), found);

	std::vector<std::string> none;
	Kiln::find_files_matching_regex (none, sp, "([unbalanced", true);
	EXPECT_TRUE (none.empty ());

	int calls = 0;
	std::vector<std::string> names;
	Kiln::find_files_matching_filter (names, Kiln::Searchpath (root + "/a"), only_xml, &calls, false, false);
	EXPECT_EQ ((std::vector<std::string> { "one.xml" }), names);
	EXPECT_EQ (2, calls);
}

TEST_F (Folder, CopyRemoveLinkAndContainment)
{
	ASSERT_TRUE (Kiln::copy_recurse (root + "/b", root + "/copy/of/b"));
	std::vector<std::string> copied;
	Kiln::get_paths (copied, Kiln::Searchpath (root + "/copy/of/b"), true, true);
	EXPECT_EQ (3u, copied.size ());
	EXPECT_FALSE (Kiln::copy_recurse (root + "/missing", root + "/x"));

	EXPECT_FALSE (Kiln::copy_file (root + "/missing", root + "/a/one.xml"));
	std::ifstream kept (root + "/a/one.xml");
	std::string text;
	kept >> text;
	EXPECT_EQ ("x", text); /* a failed copy leaves the target alone */

	ASSERT_TRUE (Kiln::hard_link (root + "/a/one.xml", root + "/a/linked.xml"));
	// An existing name is not replaced, so linking a second time fails.
	EXPECT_FALSE (Kiln::hard_link (root + "/a/one.xml", root + "/a/linked.xml"));
	EXPECT_TRUE (Kiln::exists_and_writable (root + "/a/linked.xml"));
	EXPECT_FALSE (Kiln::exists_and_writable (root + "/a/none.xml"));

	// Containment goes by whole folder names after resolving any .. in the path: a folder is
	// within itself, a/../b/one.xml is within b, and /bb is not, though its text begins with /b.
	EXPECT_TRUE (Kiln::path_is_within (root + "/b", root + "/b/sub/four.xml"));
	EXPECT_TRUE (Kiln::path_is_within (root + "/b", root + "/b"));
	EXPECT_TRUE (Kiln::path_is_within (root + "/b", root + "/a/../b/one.xml"));
	EXPECT_FALSE (Kiln::path_is_within (root + "/b", root + "/bb"));
	EXPECT_FALSE (Kiln::path_is_within (root + "/b", root + "/a/one.xml"));

	/* a link inside is removed, what it points at stays */
	ASSERT_EQ (0, symlink ((root + "/a").c_str (), (root + "/copy/link-to-a").c_str ()));
	EXPECT_EQ (0, Kiln::remove_directory (root + "/copy"));
	EXPECT_FALSE (Kiln::exists_and_writable (root + "/copy"));
	EXPECT_TRUE (Kiln::exists_and_writable (root + "/a/one.xml"));
}

/* Links back up the tree (a folder linked into itself, a sub-folder linking
   to its parent) are walked once: with two of them an unguarded walk never
   ended. A copy made inside its own source does not copy itself. */
/* a copy keeps its source's mode; a failed one names what stopped it */
TEST_F (Folder, ACopySaysWhyItFailed)
{
	const std::string from = root + "/a/one.xml";
	// Owner-only rights differ from what a new file usually gets, 0644 under a umask of 022, so
	// 0600 on the copy shows that the mode was carried over.
	ASSERT_EQ (0, chmod (from.c_str (), 0600));
	std::string why;
	ASSERT_TRUE (Kiln::copy_file (from, root + "/copied.xml", why)) << why;
	struct stat st;
	ASSERT_EQ (0, stat ((root + "/copied.xml").c_str (), &st));
	EXPECT_EQ (0600u, st.st_mode & 07777);

	// reason is a part of the expected message. The last row fails on the target side: copy_file
	// () does not make missing folders, unlike copy_recurse () in the test above, and names the
	// path it could not write.
	struct Case {
		std::string from, to, reason;
	};
	const Case cases[] = {
		{ root + "/missing", root + "/x", "missing" },
		{ root + "/a", root + "/x", "not a regular file" },
		{ from, root + "/none/x", "none/x" },
	};
	for (Case const& c : cases) {
		why.clear ();
		EXPECT_FALSE (Kiln::copy_file (c.from, c.to, why)) << c.from;
		EXPECT_NE (std::string::npos, why.find (c.reason)) << c.from << ": " << why;
	}
}

TEST_F (Folder, LinksBackUpTheTreeAreWalkedOnce)
{
	// Both links lead back to b, so a walk that followed them would meet each file again under
	// paths such as b/self/one.xml.
	ASSERT_EQ (0, symlink (".", (root + "/b/self").c_str ()));
	ASSERT_EQ (0, symlink ("..", (root + "/b/sub/up").c_str ()));
	std::vector<std::string> const files { root + "/b/one.xml", root + "/b/sub/four.xml", root + "/b/three.xml" };

	std::vector<std::string> all;
	Kiln::get_paths (all, Kiln::Searchpath (root + "/b"), true, true);
	EXPECT_EQ (files, all);

	std::vector<std::string> found;
	Kiln::find_files_matching_regex (found, Kiln::Searchpath (root + "/b"), "\\.xml$", true);
	EXPECT_EQ (files, found);

	/* a linked folder that is not on the way down is still walked */
	ASSERT_EQ (0, symlink ((root + "/a").c_str (), (root + "/b/sub/to-a").c_str ()));
	std::vector<std::string> with_a;
	Kiln::get_paths (with_a, Kiln::Searchpath (root + "/b"), true, true);
	// The three files of b plus one.xml and two.txt reached through to-a; the link goes away again
	// before b is copied, to leave three files to compare.
	EXPECT_EQ (5u, with_a.size ());
	ASSERT_EQ (0, unlink ((root + "/b/sub/to-a").c_str ()));

	// The target lies inside the source, so the copy must leave itself out: sub/copy/sub/copy
	// would otherwise appear in the list below.
	ASSERT_TRUE (Kiln::copy_recurse (root + "/b", root + "/b/sub/copy"));
	std::vector<std::string> copied;
	Kiln::get_paths (copied, Kiln::Searchpath (root + "/b/sub/copy"), true, true);
	EXPECT_EQ ((std::vector<std::string> { root + "/b/sub/copy/one.xml", root + "/b/sub/copy/sub/four.xml",
					       root + "/b/sub/copy/three.xml" }),
		   copied);
	EXPECT_TRUE (Kiln::copy_recurse (root + "/b", root + "/b"));
}

/* Configuration and state files: read only when regular and short
 * enough, replaced only when regular (or absent). Each row must answer at
 * once: a FIFO blocked the reader for good, a device fed it without end. */
TEST_F (Folder, OnlyRegularFilesAreReadOrReplaced)
{
	std::string const fifo = root + "/fifo";
	ASSERT_EQ (0, mkfifo (fifo.c_str (), 0644));
	ASSERT_EQ (0, symlink (fifo.c_str (), (root + "/to-fifo").c_str ()));
	ASSERT_EQ (0, symlink ((root + "/a").c_str (), (root + "/to-folder").c_str ()));
	ASSERT_EQ (0, symlink ((root + "/a/one.xml").c_str (), (root + "/to-file").c_str ()));
	ASSERT_EQ (0, symlink ((root + "/none").c_str (), (root + "/dangling").c_str ()));
	ASSERT_EQ (0, symlink ((root + "/loop").c_str (), (root + "/loop").c_str ()));
	// reads and replaceable differ for absent files: there is nothing to read, but a new file may
	// take the name. A dangling link counts as absent, whereas a link to itself cannot be resolved
	// and is refused for both. Links are otherwise judged by what they lead to.
	struct Case {
		char const* name;
		bool reads;
		bool replaceable;
		char const* says;
	};
	Case const cases[] = {
		{ "/a/one.xml", true, true, "" },
		{ "/to-file", true, true, "" },
		{ "/fifo", false, false, "is a FIFO" },
		{ "/to-fifo", false, false, "is a FIFO" },
		{ "/b", false, false, "is a folder" },
		{ "/to-folder", false, false, "is a folder" },
		{ "/none", false, true, "cannot open" },
		/* the rename replaces the link, which points at nothing */
		{ "/dangling", false, true, "cannot open" },
		{ "/loop", false, false, "cannot open" },
	};
	for (auto const& c : cases) {
		std::string const p = root + c.name;
		std::string text, why;
		EXPECT_EQ (c.reads, Kiln::read_regular_file (p, text, why)) << c.name;
		EXPECT_EQ (c.reads ? std::string ("x") : std::string (), text) << c.name;
		EXPECT_NE (std::string::npos, why.find (c.says)) << c.name << ": " << why;
		if (!c.reads) {
			EXPECT_NE (std::string::npos, why.find (p)) << c.name << ": the file is named";
		}
		EXPECT_EQ (c.replaceable, Kiln::may_replace_file (p, why)) << c.name << ": " << why;
	}
	std::string why;
	Kiln::may_replace_file (root + "/loop", why);
	EXPECT_NE (std::string::npos, why.find ("is a symbolic link that loops")) << why;

	/* a copy neither reads a FIFO nor writes over one */
	EXPECT_FALSE (Kiln::copy_file (fifo, root + "/copied"));
	EXPECT_FALSE (Kiln::copy_file (root + "/a/one.xml", root + "/to-fifo"));
	struct stat st;
	// lstat () neither follows a link nor opens the FIFO, so it shows whether the pipe is still
	// there and was not renamed over.
	ASSERT_EQ (0, lstat (fifo.c_str (), &st));
	EXPECT_TRUE (S_ISFIFO (st.st_mode));
}

TEST_F (Folder, ALongFileIsRefusedAtTheLimit)
{
	std::string const p = root + "/long";
	std::ofstream (p) << std::string (4096, 'y');
	std::string text, why;
	EXPECT_TRUE (Kiln::read_regular_file (p, text, why, 4096));
	EXPECT_EQ (4096u, text.size ());
	// text still holds 4096 bytes from the call before, so its emptiness afterwards shows that a
	// refusal clears it. The limit is inclusive: 4096 bytes pass at 4096 and fail at 4095.
	EXPECT_FALSE (Kiln::read_regular_file (p, text, why, 4095));
	EXPECT_TRUE (text.empty ());
	EXPECT_NE (std::string::npos, why.find ("is longer than")) << why;
}

/* A device node of the kind of /dev/zero, made in the test's own folder
 * (making one needs the superuser), read and replaced through a link. */
TEST_F (Folder, ADeviceIsNeitherReadNorReplaced)
{
	std::string const dev = root + "/zero";
	if (mknod (dev.c_str (), S_IFCHR | 0666, makedev (1, 5)) != 0) {
		// Without the rights to make a node the test is skipped, not failed; TearDown () runs
		// either way.
		GTEST_SKIP () << "cannot make a device node here (" << strerror (errno) << "): not checked";
	}
	std::string const link = root + "/to-zero";
	ASSERT_EQ (0, symlink (dev.c_str (), link.c_str ()));
	for (std::string const& p : { dev, link }) {
		std::string text, why;
		EXPECT_FALSE (Kiln::read_regular_file (p, text, why)) << p;
		EXPECT_NE (std::string::npos, why.find ("is a device")) << why;
		EXPECT_FALSE (Kiln::may_replace_file (p, why)) << p;
		EXPECT_FALSE (Kiln::copy_file (root + "/a/one.xml", p)) << p;
	}
	struct stat st;
	ASSERT_EQ (0, lstat (dev.c_str (), &st));
	EXPECT_TRUE (S_ISCHR (st.st_mode));
}

/* The folder goes to the desktop's opener as its file address (the
 * opener here is a script that notes what it was given); what is not a
 * folder opens nothing. */
TEST_F (Folder, OpeningAFolderHandsItsFileAddressToTheOpener)
{
	ASSERT_EQ (0, mkdir ((root + "/bin").c_str (), 0755));
	ASSERT_EQ (0, mkdir ((root + "/a b").c_str (), 0755));
	const std::string noted = root + "/opened";
	{
		// The inner block closes the stream, so the script is complete before it is run. The
		// script appends, so a call that should have opened nothing would leave a line of its own.
		std::ofstream s (root + "/bin/xdg-open");
		s << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << noted << "'\n";
	}
	ASSERT_EQ (0, chmod ((root + "/bin/xdg-open").c_str (), 0755));
	const std::string old_path = getenv ("PATH") ? getenv ("PATH") : "";
	setenv ("PATH", (root + "/bin:/usr/bin:/bin").c_str (), 1);

	EXPECT_FALSE (Kiln::open_folder (root + "/a/one.xml")) << "a file";
	EXPECT_FALSE (Kiln::open_folder (root + "/none")) << "missing";
	EXPECT_FALSE (Kiln::open_folder (""));
	EXPECT_TRUE (Kiln::open_folder (root + "/a b/../a b"));
	setenv ("PATH", old_path.c_str (), 1);

	std::string text;
	// The opener may finish after open_folder () returns, so the file is polled up to 2000 times
	// with 10 ms between, about 20 seconds, and the loop ends at the first text.
	for (int i = 0; i < 2000 && text.empty (); ++i) {
		std::ifstream in (noted);
		std::stringstream all;
		all << in.rdbuf ();
		text = all.str ();
		if (text.empty ()) {
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		}
	}
	// One line in all: the three refused calls added none, and "a b/../a b" was shortened before
	// it was encoded.
	EXPECT_EQ ("file://" + root + "/a%20b\n", text);
}

TEST (Searchpath, TextFormAndSubfolders)
{
	Kiln::Searchpath sp ("/x::/y:/x");
	EXPECT_EQ ("/x:/y", sp.to_string ()); /* empty pieces and repeats dropped */
	sp.add_subdirectory_to_paths ("templates");
	EXPECT_EQ ("/x/templates:/y/templates", sp.to_string ());
	sp += std::string ("/z");
	EXPECT_TRUE (sp.contains ("/z"));
	sp.remove_directory ("/z");
	EXPECT_FALSE (sp.contains ("/z"));
}

TEST (TextHelpers, NamesAndPieces)
{
	// Just the last suffix goes, so take.1.wav keeps its .1; a leading dot starts a name and not a
	// suffix, and a dot in a folder name does not count.
	struct Case {
		char const* path;
		char const* base;
	} const cases[] = {
		{ "/a/b/take.1.wav", "take.1" },
		{ "take", "take" },
		{ "/a/.hidden", ".hidden" },
		{ "/a/b.dir/file", "file" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.base, Kiln::basename_nosuffix (c.path)) << c.path;
	}
	EXPECT_EQ ("mixed case", Kiln::downcase ("MiXeD CASE"));

	std::vector<std::string> pieces;
	Kiln::split ("a::b:c:", pieces, ':');
	EXPECT_EQ ((std::vector<std::string> { "a", "b", "c" }), pieces);
}

TEST (Demangle, NamespaceQualifiedDynamicType)
{
	SomeSpace::SubLocations sub;
	SomeSpace::Locations& base = sub;
	EXPECT_EQ ("SomeSpace::SubLocations", Kiln::demangled_name (base));
	EXPECT_EQ ("not mangled", Kiln::demangle_symbol ("not mangled"));
}

TEST (Environment, AgencyRestoresAndSearchPathsExport)
{
	setenv ("KILN_EPA_KEPT", "before", 1);
	unsetenv ("KILN_EPA_ADDED");
	{
		// The agency notes the environment here and puts it back when the block ends: a changed
		// variable regains its value and an added one is removed.
		Kiln::EnvironmentalProtectionAgency epa (true);
		setenv ("KILN_EPA_KEPT", "changed", 1);
		setenv ("KILN_EPA_ADDED", "new", 1);
	}
	EXPECT_STREQ ("before", getenv ("KILN_EPA_KEPT"));
	EXPECT_EQ (nullptr, getenv ("KILN_EPA_ADDED"));

	/* a saved environment handed in through a variable */
	setenv ("KILN_EPA_SAVED", "KILN_EPA_KEPT=from saved\nbroken line\nKILN_EPA_OTHER=a=b", 1);
	// One NAME=value per line: the line without = is skipped, and the first = splits, so
	// KILN_EPA_OTHER keeps a=b.
	Kiln::EnvironmentalProtectionAgency from_var (false, "KILN_EPA_SAVED");
	EXPECT_EQ (2u, from_var.saved ().size ());
	EXPECT_EQ ("a=b", from_var.saved ().at ("KILN_EPA_OTHER"));
	unsetenv ("KILN_EPA_SAVED");
	unsetenv ("KILN_EPA_KEPT");

	unsetenv ("KILN_TEST_PATH");
	Kiln::export_search_path ("/bundle", "KILN_TEST_PATH", "/lib");
	EXPECT_STREQ ("/bundle/lib", getenv ("KILN_TEST_PATH"));
	setenv ("KILN_TEST_PATH", "/usr/lib", 1);
	// The folder is appended behind what is there, and the second call finds it already listed and
	// adds nothing; the unset variable above got no leading colon.
	Kiln::export_search_path ("/bundle", "KILN_TEST_PATH", "/lib");
	Kiln::export_search_path ("/bundle", "KILN_TEST_PATH", "/lib");
	EXPECT_STREQ ("/usr/lib:/bundle/lib", getenv ("KILN_TEST_PATH"));
	unsetenv ("KILN_TEST_PATH");
}

} // namespace
