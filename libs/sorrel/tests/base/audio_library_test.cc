/* The tag library: tags kept in order per member across a save and a new
 * reading of the store, an empty list forgetting, and a store that cannot
 * be read never written over. */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "sorrel/audio_library.h"

using namespace SORREL;

namespace {

// gtest builds a new fixture for each test, so every test starts with an empty folder of its own.
// The store file inside it does not exist until a test writes it or a library saves, which makes
// the first AudioLibrary of a test start from nothing.
class AudioLibraryTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp writes the chosen name over the X's in place, so it needs a string it may
		// change; dir takes the result after the call has succeeded.
		std::string t = Glib::build_filename (Glib::get_tmp_dir (), "tags-XXXXXX");
		ASSERT_TRUE (::mkdtemp (&t[0]));
		dir = t;
	}
	void TearDown () override
	{
		std::string const cmd = "rm -rf '" + dir + "'";
		ASSERT_EQ (0, system (cmd.c_str ()));
	}
	std::string store () const { return Glib::build_filename (dir, "sfdb"); }
	// Gives the file's bytes as they are, for comparison with what was written. A file that cannot
	// be opened reads as empty text.
	static std::string contents (std::string const& p)
	{
		std::ifstream f (p);
		std::stringstream ss;
		ss << f.rdbuf ();
		return ss.str ();
	}
	std::string dir;
};

typedef std::vector<std::string> Tags;

} // namespace

TEST_F (AudioLibraryTest, TagsSurviveASaveInOrder)
{
	{
		// The block ends this library's life before the second one reads, so what the second one
		// finds can have come from the file alone.
		AudioLibrary lib (store ());
		EXPECT_TRUE (lib.get_tags ("///a.wav").empty ());
		lib.set_tags ("///a.wav", Tags { "drums", "loop", "kick" });
		// A tab parts the fields of a store line and a newline ends it, so a key or tag that holds
		// these characters, or the backslash that marks an escape, comes back whole if it is
		// escaped on saving and turned back on reading.
		lib.set_tags ("///odd\tname\n.wav", Tags { "back\\slash", "tab\there" });
		// Set and then emptied before the save: the entry must leave no trace that a new reading
		// would pick up.
		lib.set_tags ("///gone.wav", Tags { "x" });
		lib.set_tags ("///gone.wav", Tags ());
		ASSERT_TRUE (lib.save_changes ());
	}
	AudioLibrary again (store ());
	EXPECT_EQ ((Tags { "drums", "loop", "kick" }), again.get_tags ("///a.wav"));
	EXPECT_EQ ((Tags { "back\\slash", "tab\there" }), again.get_tags ("///odd\tname\n.wav"));
	EXPECT_TRUE (again.get_tags ("///gone.wav").empty ());
	EXPECT_TRUE (again.get_tags ("//a.wav").empty ()) << "the key is taken as it stands";
}

TEST_F (AudioLibraryTest, StoreThatCannotBeReadIsLeftAlone)
{
	// The text is a std::string with its length given, because the binary case begins with a zero
	// byte, at which a plain C string would end.
	struct Case {
		const char* what;
		std::string text;
	} const cases[] = {
		{ "foreign file", "not a tag store\n///a.wav\tx\n" },
		{ "binary", std::string ("\0\1\2\3", 4) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		{
			std::ofstream f (store (), std::ios::binary | std::ios::trunc);
			f << c.text;
		}
		AudioLibrary lib (store ());
		// The foreign file holds a line that looks like tags for this very member. It must still
		// give none: without the right first line the whole file is refused, not sorted line by
		// line.
		EXPECT_TRUE (lib.get_tags ("///a.wav").empty ());
		// A change is pending, so the unchanged bytes checked below show a refusal to write and
		// not a save with nothing to do.
		lib.set_tags ("///a.wav", Tags { "new" });
		EXPECT_FALSE (lib.save_changes ());
		EXPECT_EQ (c.text, contents (store ()));
	}
	/* a FIFO is neither read (which would wait) nor replaced */
	::unlink (store ().c_str ());
	// mkfifo fails where a name exists already, hence the unlink before it. Opening a FIFO for
	// reading waits for a writer, so a library that simply opened its store would hang here.
	ASSERT_EQ (0, mkfifo (store ().c_str (), 0600));
	AudioLibrary fifo (store ());
	EXPECT_TRUE (fifo.get_tags ("///a.wav").empty ());
	fifo.set_tags ("///a.wav", Tags { "new" });
	EXPECT_FALSE (fifo.save_changes ());
	struct stat st;
	// lstat looks at the entry itself. Had the save renamed a new file over it, the entry would
	// now be a regular file.
	ASSERT_EQ (0, lstat (store ().c_str (), &st));
	EXPECT_TRUE (S_ISFIFO (st.st_mode));
}

/* a damaged line loses only itself */
TEST_F (AudioLibraryTest, DamagedMemberIsDropped)
{
	{
		std::ofstream f (store (), std::ios::binary);
		// The file gets a single backslash before the q, an escape the reader does not know. The
		// good line comes after the bad one, to show that reading goes on.
		f << "# sound file tags 1\n///bad.wav\tbroken\\q\n///good.wav\tkeep\n";
	}
	AudioLibrary lib (store ());
	EXPECT_TRUE (lib.get_tags ("///bad.wav").empty ());
	EXPECT_EQ ((Tags { "keep" }), lib.get_tags ("///good.wav"));
}

/* a search finds the members that carry every tag asked for, whole tags
 * only, after what the list held already */
TEST_F (AudioLibraryTest, SearchFindsMembersWithEveryTag)
{
	AudioLibrary lib (store ());
	lib.set_tags ("///kick.wav", Tags { "drums", "kick", "loop" });
	lib.set_tags ("///snare.wav", Tags { "drums", "snare" });
	lib.set_tags ("///pad.wav", Tags { "synth", "loop" });
	// The wanted members are in the order of their keys, not of their setting: pad was set last
	// but comes between kick and snare. An empty list of tags finds all three, since no member
	// lacks a tag asked for.
	struct Case {
		Tags tags;
		Tags want;
	} const cases[] = {
		{ { "drums" }, { "///kick.wav", "///snare.wav" } },
		{ { "loop", "drums" }, { "///kick.wav" } },
		{ { "drum" }, {} },
		{ { "drums", "synth" }, {} },
		{ {}, { "///kick.wav", "///pad.wav", "///snare.wav" } },
	};
	for (Case const& c : cases) {
		Tags found { "kept" };
		lib.search_members_and (found, c.tags);
		Tags want { "kept" };
		want.insert (want.end (), c.want.begin (), c.want.end ());
		EXPECT_EQ (want, found) << testing::PrintToString (c.tags);
	}
}
