/*
 * Exercises the atomic replacement of a file in a real folder under /tmp. Each test gets a folder
 * of its own, performs a write that succeeds, fails or is given up, and then looks at contents,
 * modes and links. Several compare the full set of names in the folder, where a temporary left
 * behind shows up as one too many.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "kiln/atomic_file.h"

namespace {

// root is a new folder for each test, and file a path in it where nothing exists until the test
// puts it there.
class AtomicFileTest : public testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp writes the chosen name over the X's, so this has to be a writable array.
		char tmpl[] = "/tmp/kiln-atomic-XXXXXX";
		ASSERT_NE (nullptr, mkdtemp (tmpl));
		root = tmpl;
		file = root + "/state.xml";
	}
	void TearDown () override
	{
		std::string cmd = "rm -rf '" + root + "'";
		ASSERT_EQ (0, system (cmd.c_str ()));
	}
	static std::string read (std::string const& path)
	{
		// A missing file reads as an empty string, the same as an empty one.
		std::ifstream in (path);
		std::stringstream s;
		s << in.rdbuf ();
		return s.str ();
	}
	static void put (std::string const& path, std::string const& text) { std::ofstream (path) << text; }
	/* every name in the folder */
	std::set<std::string> names () const
	{
		std::set<std::string> n;
		DIR* d = opendir (root.c_str ());
		while (struct dirent* e = readdir (d)) {
			// Other names with a leading dot are kept, so a hidden temporary is counted too.
			if (std::string (e->d_name) != "." && std::string (e->d_name) != "..") {
				n.insert (e->d_name);
			}
		}
		closedir (d);
		return n;
	}
	std::string root;
	std::string file;
};

TEST_F (AtomicFileTest, ReplacesTheFileWholeKeepingItsModeAndLeavingNoTemporary)
{
	put (file, "old contents");
	// 0640 is neither mkstemp's 0600 nor the 0644 of a plain open under the common umask 022, so
	// finding it afterwards shows the mode was carried over.
	ASSERT_EQ (0, chmod (file.c_str (), 0640));
	std::string why;
	ASSERT_TRUE (Kiln::write_file_atomically (file, "new", why)) << why;
	EXPECT_EQ ("new", read (file));
	struct stat st;
	ASSERT_EQ (0, stat (file.c_str (), &st));
	// The mask drops the file type bits, which stat puts in the same field.
	EXPECT_EQ (0640u, st.st_mode & 07777);
	EXPECT_EQ (std::set<std::string> ({ "state.xml" }), names ());
}

TEST_F (AtomicFileTest, ANewFileGetsTheModeAPlainOpenGives)
{
	// The umask belongs to the whole process, so it is put back before an assertion can leave the
	// test. 0666 without the bits of 027 is 0640.
	const mode_t old = umask (027);
	std::string why;
	const bool ok = Kiln::write_file_atomically (file, "x", why);
	umask (old);
	ASSERT_TRUE (ok) << why;
	struct stat st;
	ASSERT_EQ (0, stat (file.c_str (), &st));
	EXPECT_EQ (0640u, st.st_mode & 07777);
}

TEST_F (AtomicFileTest, ALinkKeepsPointingAtTheReplacedFile)
{
	const std::string real = root + "/real.xml";
	put (real, "old");
	ASSERT_EQ (0, symlink (real.c_str (), file.c_str ()));
	std::string why;
	ASSERT_TRUE (Kiln::write_file_atomically (file, "new", why)) << why;
	struct stat lst;
	// lstat looks at the link itself; stat would follow it and report the regular file behind.
	ASSERT_EQ (0, lstat (file.c_str (), &lst));
	EXPECT_TRUE (S_ISLNK (lst.st_mode));
	EXPECT_EQ ("new", read (real));
}

TEST_F (AtomicFileTest, AWriterOfItsOwnFillsTheTemporaryThroughItsDescriptor)
{
	put (file, "old");
	Kiln::AtomicFile f (file);
	std::string why;
	ASSERT_TRUE (f.open (why)) << why;
	// Cuts off root and the slash, since the check takes a bare file name.
	EXPECT_TRUE (Kiln::AtomicFile::is_temporary_of (f.temporary_path ().substr (root.size () + 1), "state.xml"))
		<< f.temporary_path ();
	ASSERT_EQ (3, ::write (f.fd (), "abc", 3));
	EXPECT_EQ ("old", read (file)) << "nothing replaced before the commit";
	ASSERT_TRUE (f.commit (why)) << why;
	EXPECT_EQ ("abc", read (file));
	EXPECT_EQ (1u, names ().size ());
}

/* a writer's own name for its temporary, beside what a link points at */
TEST_F (AtomicFileTest, ATemporaryOfTheWritersNameLiesBesideTheFileItReplaces)
{
	ASSERT_EQ (0, mkdir ((root + "/real").c_str (), 0755));
	const std::string real = root + "/real/state.xml";
	put (real, "old");
	ASSERT_EQ (0, symlink (real.c_str (), file.c_str ()));
	// The abort comes first, while the file still says "old"; after a commit it would say "new"
	// either way.
	for (bool keep : { false, true }) {
		Kiln::AtomicFile f (file, ".state.xml.mine-XXXXXX");
		std::string why;
		ASSERT_TRUE (f.open (why)) << why;
		const std::string tmp = f.temporary_path ();
		// The last six characters are the ones filled in for the X's, so they are cut off before
		// comparing. The folder must be that of the real file, not the link's.
		EXPECT_EQ (root + "/real/.state.xml.mine-", tmp.substr (0, tmp.size () - 6)) << tmp;
		ASSERT_EQ (3, ::write (f.fd (), "new", 3));
		if (keep) {
			ASSERT_TRUE (f.commit (why)) << why;
		} else {
			f.abort ();
		}
		EXPECT_EQ (keep ? "new" : "old", read (real));
		// A commit renames the temporary and an abort removes it, so the name is gone in both
		// rounds.
		EXPECT_NE (0, access (tmp.c_str (), F_OK)) << "the temporary is gone";
	}
	struct stat lst;
	ASSERT_EQ (0, lstat (file.c_str (), &lst));
	EXPECT_TRUE (S_ISLNK (lst.st_mode));
}

/* each failure leaves the old file as it was, says why, and leaves no temporary */
TEST_F (AtomicFileTest, AFailureReplacesNothing)
{
	put (file, "old");
	std::string why;

	/* a folder that is not there */
	EXPECT_FALSE (Kiln::write_file_atomically (root + "/none/state.xml", "x", why));
	EXPECT_NE (std::string::npos, why.find ("none/state.xml")) << why;

	/* a folder where the file should be */
	ASSERT_EQ (0, mkdir ((root + "/dir").c_str (), 0755));
	why.clear ();
	EXPECT_FALSE (Kiln::write_file_atomically (root + "/dir", "x", why));
	EXPECT_FALSE (why.empty ());

	/* a write the disk refuses: the file size limit stands in for a full disk */
	{
		struct rlimit saved;
		ASSERT_EQ (0, getrlimit (RLIMIT_FSIZE, &saved));
		// Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
		// lets the write fail with an error instead.
		sighandler_t const was = signal (SIGXFSZ, SIG_IGN);
		struct rlimit small = saved;
		// Only the soft limit is lowered, so it can be raised again without privileges. The 100000
		// bytes below are far over 1024.
		small.rlim_cur = 1024;
		ASSERT_EQ (0, setrlimit (RLIMIT_FSIZE, &small));
		why.clear ();
		const bool ok = Kiln::write_file_atomically (file, std::string (100000, 'x'), why);
		// Limit and signal are restored before the checks, whose own output may go to a file.
		setrlimit (RLIMIT_FSIZE, &saved);
		signal (SIGXFSZ, was);
		EXPECT_FALSE (ok);
		EXPECT_NE (std::string::npos, why.find ("cannot write")) << why;
	}

	/* the temporary gone before the rename */
	{
		Kiln::AtomicFile f (file);
		ASSERT_TRUE (f.open (why)) << why;
		ASSERT_TRUE (f.write ("new", why)) << why;
		// Takes the temporary away behind the writer's back, so that the commit has nothing to
		// rename.
		ASSERT_EQ (0, unlink (f.temporary_path ().c_str ()));
		why.clear ();
		EXPECT_FALSE (f.commit (why));
		EXPECT_NE (std::string::npos, why.find ("cannot replace")) << why;
	}

	/* given up on, by abort or by going out of scope */
	{
		Kiln::AtomicFile f (file);
		ASSERT_TRUE (f.open (why)) << why;
		ASSERT_TRUE (f.write ("new", why)) << why;
		f.abort ();
	}
	{
		// No abort here: the destructor alone has to remove the temporary.
		Kiln::AtomicFile f (file);
		ASSERT_TRUE (f.open (why)) << why;
		ASSERT_TRUE (f.write ("new", why)) << why;
	}

	// Checked once for all the cases above; "dir" is the folder made for the second one.
	EXPECT_EQ ("old", read (file));
	EXPECT_EQ (std::set<std::string> ({ "state.xml", "dir" }), names ());
}

/* the one-writer temporary: what a stopped writer left under its name is
   made anew, never written through; a folder there stops the write */
TEST_F (AtomicFileTest, AFixedTemporaryIsMadeAnew)
{
	put (file, "old");
	const std::string tmp = file + ".tmp";
	const std::string fifo = root + "/fifo";
	ASSERT_EQ (0, mkfifo (fifo.c_str (), 0644));
	// The leftover is a link to a fifo: a write that followed it would end up in the fifo. The
	// fifo must still be there afterwards, and the name ending in .tmp must be gone.
	ASSERT_EQ (0, symlink (fifo.c_str (), tmp.c_str ()));
	std::string why;
	ASSERT_TRUE (Kiln::write_file_atomically (file, "new", why, Kiln::AtomicFile::fixed_temporary)) << why;
	EXPECT_EQ ("new", read (file));
	struct stat st;
	ASSERT_EQ (0, lstat (fifo.c_str (), &st));
	EXPECT_TRUE (S_ISFIFO (st.st_mode));
	EXPECT_EQ (std::set<std::string> ({ "state.xml", "fifo" }), names ());

	ASSERT_EQ (0, mkdir (tmp.c_str (), 0755));
	// A folder with something in it cannot be removed by a plain rmdir or unlink, so the name
	// stays taken.
	ASSERT_EQ (0, mkdir ((tmp + "/x").c_str (), 0755));
	EXPECT_FALSE (Kiln::write_file_atomically (file, "newer", why, Kiln::AtomicFile::fixed_temporary));
	EXPECT_NE (std::string::npos, why.find ("cannot create a file beside")) << why;
	EXPECT_EQ ("new", read (file));
}

TEST_F (AtomicFileTest, TemporariesAreKnownByTheirNameAndTheStaleOnesGo)
{
	struct Case {
		char const* name;
		bool temporary;
	};
	// A temporary's name is the file's name, a dot, six letters or digits and ".tmp"; each false
	// case breaks one part of that.
	Case const cases[] = {
		{ "state.xml.aB3xY9.tmp", true },  { "state.xml.tmp", false }, // no unique part
		{ "state.xml.aB3xY.tmp", false },                              // five characters
		{ "state.xml.aB3-Y9.tmp", false },                             // not mkstemps's
		{ "state.xmlXaB3xY9.tmp", false },                             // no dot after the name
		{ "other.xml.aB3xY9.tmp", false },                             // another file's
		{ "state.xml.aB3xY9.bak", false },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.temporary, Kiln::AtomicFile::is_temporary_of (c.name, "state.xml")) << c.name;
	}

	// Not among the cases, but must outlive the clearing as the file itself.
	put (file, "kept");
	for (Case const& c : cases) {
		put (root + "/" + c.name, "x");
	}
	/* a folder of a temporary's name is nobody's temporary */
	ASSERT_EQ (0, mkdir ((root + "/state.xml.Zz0000.tmp").c_str (), 0755));
	Kiln::AtomicFile::remove_stale_temporaries (file);
	std::set<std::string> n = names ();
	EXPECT_EQ (0u, n.count ("state.xml.aB3xY9.tmp"));
	EXPECT_EQ (1u, n.count ("state.xml.Zz0000.tmp"));
	EXPECT_EQ (1u, n.count ("state.xml"));
	// Seven cases less the one temporary, plus state.xml and the folder, make 8.
	EXPECT_EQ (sizeof (cases) / sizeof (cases[0]) - 1 + 2, n.size ()) << "only the temporary went";
}

} // namespace
