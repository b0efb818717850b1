/* The run tree: found from a program's place, and asked for what a search
 * variable does not name. */
#include <glib/gstdio.h>

#include "sorrel/run_tree.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST (RunTree, IsTheParentOfTheProgramsFolderWhenItHoldsResources)
{
	TempDir tmp;
	// Folders alone are made here, not the program files named below: the answer comes from the
	// path and from the folders beside it.
	g_mkdir_with_parents (tmp.file ("tree/bin").c_str (), 0755);
	g_mkdir_with_parents (tmp.file ("tree/Resources").c_str (), 0755);
	g_mkdir_with_parents (tmp.file ("elsewhere/bin").c_str (), 0755);

	EXPECT_EQ (run_tree_folder_of (tmp.file ("tree/bin/martenzeta6-lua")), tmp.file ("tree"));
	EXPECT_EQ (run_tree_folder_of (tmp.file ("elsewhere/bin/martenzeta6-lua")), "") << "no Resources beside bin";
	EXPECT_EQ (run_tree_folder_of (""), "");
	EXPECT_EQ (run_tree_folder (), "") << "the test program runs from the build folder";
}

TEST (RunTree, AVariableThatIsSetWinsOverTheTree)
{
	// A variable set to empty text counts as not set, and so falls back on the tree. Without a
	// tree, or for a variable the search does not know, the answer is empty. Each known variable
	// has its own folder within the tree.
	struct Case {
		char const* variable;
		char const* value; // null: unset
		std::string tree;
		std::string expect;
	};
	const Case cases[] = {
		{ "LADSPA_PATH", "/mine:/theirs", "/t", "/mine:/theirs" },
		{ "LADSPA_PATH", 0, "/t", "/t/Plugins" },
		{ "LADSPA_PATH", "", "/t", "/t/Plugins" },
		{ "LADSPA_PATH", 0, "", "" },
		{ "SORREL_DATA_PATH", 0, "/t", "/t/Resources" },
		{ "VAMP_PATH", 0, "/t", "/t/lib" },
		{ "LV2_PATH", 0, "/t", "/t/lib/LV2" },
		{ "MZ_NOT_A_TREE_PATH", 0, "/t", "" },
	};
	for (Case const& c : cases) {
		// Copied into a string because setenv may change the memory getenv points to. Whether it
		// was set is kept apart, as an empty saved text cannot tell an unset variable from an
		// empty one when it is put back.
		std::string const saved = getenv (c.variable) ? getenv (c.variable) : "";
		bool const was_set = getenv (c.variable) != 0;
		if (c.value) {
			setenv (c.variable, c.value, 1);
		} else {
			unsetenv (c.variable);
		}
		EXPECT_EQ (search_path_or_run_tree (c.variable, c.tree), c.expect)
			<< c.variable << " in '" << c.tree << "'";
		if (was_set) {
			setenv (c.variable, saved.c_str (), 1);
		} else {
			unsetenv (c.variable);
		}
	}
}
