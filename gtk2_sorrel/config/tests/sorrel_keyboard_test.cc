/* Key-binding files: the chord text, loading and saving a file, a damaged
 * file, and how the file is chosen at start-up; the editor's modifier
 * roles, saved and restored. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "guikit/bindings.h"
#include "kiln/error.h"
#include "kiln/receiver.h"
#include "kiln/xml++.h"

#include "config/command_line.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "sorrel/sorrel.h"

using Guikit::Bindings;
using Guikit::Keyboard;
using Guikit::KeyboardKey;

namespace {

// Collects errors and warnings for as long as it lives. Make it before the keyboard object under
// test, or messages from the keyboard's construction are missed.
struct Messages : public Receiver {
	Messages ()
	{
		listen_to (Kiln::error);
		listen_to (Kiln::warning);
	}
	~Messages () { hangup (); }
	void receive (Transmitter::Channel c, char const* msg)
	{
		(c == Transmitter::Error ? errors : warnings).push_back (msg);
	}
	std::vector<std::string> errors, warnings;
};

// Replaces whatever the file held. The stream closes on return, so the text is on disk before the
// caller loads it.
std::string
write_file (std::string const& path, std::string const& text)
{
	std::ofstream f (path);
	f << text;
	return path;
}

// A file that cannot be opened reads as an empty string.
std::string
read_file (std::string const& p)
{
	std::ifstream f (p);
	std::stringstream s;
	s << f.rdbuf ();
	return s.str ();
}

std::string
keys_file (std::string const& chord, std::string const& action)
{
	return "<KeyBindings version=\"1\"><Set name=\"Global\"><Key chord=\"" + chord + "\" action=\"" + action +
	       "\"/></Set></KeyBindings>\n";
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value; after a bad chord the
// test goes on with a default key.
KeyboardKey
key (std::string const& chord)
{
	KeyboardKey k;
	EXPECT_TRUE (KeyboardKey::make_key (chord, k)) << chord;
	return k;
}

class KeyFilesTest : public ::testing::Test
{
protected:
	std::string dir, sys1, sys2, user;

	// The order counts: the environment must point into the temporary folder before the user's
	// path is worked out from it, or the tests would touch the real configuration.
	void SetUp ()
	{
		// mkdtemp writes the chosen name into this array, so it cannot be a string literal.
		char tmpl[] = "/tmp/mz-keys-XXXXXX";
		dir = mkdtemp (tmpl);
		sys1 = dir + "/sys1";
		sys2 = dir + "/sys2";
		g_mkdir_with_parents (sys1.c_str (), 0755);
		g_mkdir_with_parents (sys2.c_str (), 0755);
		setenv ("XDG_CONFIG_HOME", (dir + "/cfg").c_str (), 1);
		// Two system folders, searched in this order. Only the first gets a default file here;
		// tests add to the second as they need.
		setenv ("SORREL_CONFIG_PATH", (sys1 + ":" + sys2).c_str (), 1);
		unsetenv ("SORREL_KEYBOARD_LAYOUT");
		SORREL_COMMAND_LINE::reset ();
		user = Glib::build_filename (SORREL::user_config_directory (),
					     SorrelKeyboard::user_keybindings_file_name (SORREL::revision ()));
		write_file (sys1 + "/sorrel.keys", keys_file ("Primary-q", "Common/Quit"));
		// The global set outlives each test, so bindings from the one before have to go.
		global ().clear ();
		/* made before any message is counted: its own start says things */
		UIConfiguration::instance ();
	}

	void TearDown ()
	{
		SORREL_COMMAND_LINE::reset ();
		unsetenv ("SORREL_KEYBOARD_LAYOUT");
		std::string cmd = "rm -rf '" + dir + "'";
		EXPECT_EQ (0, system (cmd.c_str ()));
	}

	// Finds the set by its name and makes it on first use. It is never deleted, because later
	// tests and the loader look it up again.
	static Bindings& global ()
	{
		Bindings* b = Bindings::get_bindings ("Global");
		if (!b) {
			b = new Bindings ("Global");
		}
		return *b;
	}

	/* what the start-up choice loaded into the global set */
	std::string loaded_action (std::string const& chord) { return global ().action_for (key (chord)); }
};

} // namespace

// The roles map to Ctrl for Primary, Shift for Tertiary, Alt for Secondary and Super for Level4. A
// label capitalises a single letter, keeps names such as space, and shows minus as its sign.
TEST (KeyboardKeyTest, ChordsReadAndWriteBack)
{
	struct Case {
		const char* chord;
		uint32_t state;
		const char* label;
	};
	const Case cases[] = {
		{ "q", 0, "Q" },
		{ "Primary-q", GDK_CONTROL_MASK, "Ctrl+Q" },
		{ "Primary-Tertiary-o", GDK_CONTROL_MASK | GDK_SHIFT_MASK, "Ctrl+Shift+O" },
		{ "Secondary-space", GDK_MOD1_MASK, "Alt+space" },
		{ "Level4-KP_1", GDK_MOD4_MASK, "Super+KP_1" },
		{ "minus", 0, "-" },
	};
	for (Case const& c : cases) {
		KeyboardKey k = key (c.chord);
		EXPECT_EQ (c.state, k.state ()) << c.chord;
		// The name must come back exactly as it was read, since this is the text that goes into
		// saved files.
		EXPECT_EQ (c.chord, k.name ());
		EXPECT_EQ (c.label, k.display_label ()) << c.chord;
	}
	KeyboardKey k;
	// Refused are a modifier with no key after it, a key name that does not exist, and empty text.
	EXPECT_FALSE (KeyboardKey::make_key ("Primary-", k));
	EXPECT_FALSE (KeyboardKey::make_key ("Primary-nosuchkey", k));
	EXPECT_FALSE (KeyboardKey::make_key ("", k));
	/* the shifted letter of an event is the same key as its chord */
	EXPECT_EQ (key ("Tertiary-r"), KeyboardKey (GDK_SHIFT_MASK | GDK_MOD2_MASK, GDK_R));
}

TEST_F (KeyFilesTest, SavedSetsLoadBackAndADamagedFileChangesNothing)
{
	// This set has to stay alive throughout: loading fills the existing set that has the name
	// given in the file.
	Bindings mine ("Mine");
	mine.add (key ("Primary-a"), "Group/a");
	mine.add (key ("Tertiary-F5"), "Group/b");
	std::string path = dir + "/saved.keys";
	ASSERT_EQ (0, Bindings::save_file (path));
	// Emptied so that whatever is found below can only have come from the file.
	mine.clear ();

	std::string why;
	ASSERT_EQ (0, Bindings::load_file (path, why)) << why;
	EXPECT_EQ ("Group/a", mine.action_for (key ("Primary-a")));
	EXPECT_EQ ("Group/b", mine.action_for (key ("Tertiary-F5")));
	EXPECT_EQ (key ("Tertiary-F5"), mine.get_binding_for_action ("Group/b"));

	// In turn: cut off before the closing tags, a chord without a key, an action without a group,
	// a set without a name, a foreign root element, and an empty file.
	const char* damaged[] = {
		"<KeyBindings><Set name=\"Mine\"><Key chord=\"Primary-a\" action=\"Group/x\"/>",
		"<KeyBindings><Set name=\"Mine\"><Key chord=\"Primary-\" action=\"Group/x\"/></Set></KeyBindings>",
		"<KeyBindings><Set name=\"Mine\"><Key chord=\"a\" action=\"no-group\"/></Set></KeyBindings>",
		"<KeyBindings><Set><Key chord=\"a\" action=\"G/x\"/></Set></KeyBindings>",
		"<Something/>",
		"",
	};
	for (const char* text : damaged) {
		std::string bad = write_file (dir + "/bad.keys", text);
		EXPECT_EQ (-1, Bindings::load_file (bad, why)) << text;
		EXPECT_FALSE (why.empty ());
		// The first text holds one complete binding of Primary-a to Group/x before it breaks off,
		// yet Group/a stays. So nothing may be applied until the whole file has proved readable.
		EXPECT_EQ ("Group/a", mine.action_for (key ("Primary-a"))) << "left as it was: " << text;
		EXPECT_EQ (text, read_file (bad)) << "the damaged file is not written over";
	}
}

TEST_F (KeyFilesTest, TheDefaultIsLoadedWhenNothingElseIsAsked)
{
	// Both folders now hold a file of the same name with different keys, so the loaded action
	// shows which one was taken.
	write_file (sys2 + "/sorrel.keys", keys_file ("Primary-w", "Common/Other"));
	write_file (sys2 + "/ergonomic-us.keys", keys_file ("a", "G/a"));
	SorrelKeyboard* kb = 0;
	Messages m;
	kb = new SorrelKeyboard ();
	kb->setup_keybindings ();
	EXPECT_EQ ("Common/Quit", loaded_action ("Primary-q")) << "the earlier folder wins";
	EXPECT_EQ ("", loaded_action ("Primary-w"));
	// Files are listed under their name without the extension. The second sorrel.keys is dropped
	// as a duplicate, which leaves two entries out of three files.
	ASSERT_EQ (2u, Keyboard::binding_files.size ());
	EXPECT_EQ (sys1 + "/sorrel.keys", Keyboard::binding_files["sorrel"]);
	EXPECT_EQ (sys2 + "/ergonomic-us.keys", Keyboard::binding_files["ergonomic-us"]);
	EXPECT_TRUE (m.errors.empty ()) << m.errors[0];
	EXPECT_TRUE (m.warnings.empty ()) << m.warnings[0];
	delete kb;
}

TEST_F (KeyFilesTest, TheChoiceOfFile)
{
	write_file (sys2 + "/ergonomic-us.keys", keys_file ("a", "G/us"));
	write_file (sys2 + "/ergonomic-de.keys", keys_file ("a", "G/de"));
	struct Case {
		const char* option;
		const char* layout;
		const char* bound_to_a; /* empty: the default file was loaded */
		size_t warnings;
		const char* why;
	};
	const Case cases[] = {
		{ "ergonomic", 0, "G/us", 0, "a layout style takes the us layout" },
		{ "ergonomic", "", "G/us", 0, "an empty layout counts as none" },
		{ "ergonomic", "de", "G/de", 0, "the layout comes from the environment" },
		{ "ergonomic", "fr", "", 1, "a layout without a file: the default" },
		{ "nothere.keys", 0, "", 1, "a file name not found: one warning" },
		{ "/no/such/file.keys", 0, "", 0, "an absolute path not found: no warning" },
	};
	for (Case const& c : cases) {
		// Without this, the binding of "a" from the previous row would still be there when a row
		// expects the default.
		global ().clear ();
		SORREL_COMMAND_LINE::keybindings_path = c.option;
		// A null pointer removes the variable, while an empty string sets it to nothing; the table
		// checks that both lead to the us layout.
		if (c.layout) {
			setenv ("SORREL_KEYBOARD_LAYOUT", c.layout, 1);
		} else {
			unsetenv ("SORREL_KEYBOARD_LAYOUT");
		}
		Messages m;
		SorrelKeyboard kb;
		kb.setup_keybindings ();
		EXPECT_EQ (c.bound_to_a, loaded_action ("a")) << c.why;
		// A chosen file takes the place of the default and is not added to it: when "a" is bound,
		// Primary-q must have no action.
		EXPECT_EQ (*c.bound_to_a ? "" : "Common/Quit", loaded_action ("Primary-q")) << c.why;
		EXPECT_EQ (c.warnings, m.warnings.size ()) << c.why;
		EXPECT_TRUE (m.errors.empty ()) << c.why;
	}
}

TEST_F (KeyFilesTest, TheUsersOwnFileAndADamagedOne)
{
	// SetUp only names the user's configuration folder, so it has to be made before a file can go
	// into it.
	g_mkdir_with_parents (Glib::path_get_dirname (user).c_str (), 0755);
	write_file (user, keys_file ("Primary-u", "G/user"));
	{
		Messages m;
		SorrelKeyboard kb;
		kb.setup_keybindings ();
		EXPECT_EQ ("G/user", loaded_action ("Primary-u"));
		// The user's file is listed under this fixed label, not under its file name.
		EXPECT_EQ (user, Keyboard::binding_files["your own"]);
		EXPECT_EQ (user, Keyboard::user_keybindings_path);
	}

	/* damaged: named in a message, the default stands in, the file stays */
	std::string damaged = "<KeyBindings><Set name=\"Global\"><Key chord=\"Primary-u\"";
	write_file (user, damaged);
	// Clears the binding loaded in the block above, so that Primary-u is found empty only if the
	// damaged file really gave nothing.
	global ().clear ();
	Messages m;
	SorrelKeyboard kb;
	kb.setup_keybindings ();
	EXPECT_EQ ("Common/Quit", loaded_action ("Primary-q"));
	EXPECT_EQ ("", loaded_action ("Primary-u"));
	ASSERT_FALSE (m.errors.empty ());
	EXPECT_NE (std::string::npos, m.errors[0].find (user)) << m.errors[0];
	EXPECT_EQ (damaged, read_file (user));
	/* its one key lacks its action: nothing of it is said to be used */
	EXPECT_NE (std::string::npos, SorrelKeyboard::load_problem.find ("none of its bindings could be read"))
		<< SorrelKeyboard::load_problem;
}

/* The user's own file cut short: the bindings that can be read go over
 * the defaults, its text is kept aside before the quit's save replaces
 * it, and the problem is kept for the user to be shown. */
TEST_F (KeyFilesTest, WhatCanBeReadOfADamagedOwnFileIsKept)
{
	g_mkdir_with_parents (Glib::path_get_dirname (user).c_str (), 0755);
	// Two complete bindings and a third that ends in the middle of its attribute name: the first
	// two can be recovered and Primary-x is lost.
	std::string const cut =
		"<KeyBindings version=\"1\"><Set name=\"Global\"><Key chord=\"Primary-u\" "
		"action=\"G/user\"/><Key chord=\"Primary-w\" action=\"G/two\"/><Key chord=\"Primary-x\" act";
	write_file (user, cut);
	global ().clear ();
	Messages m;
	SorrelKeyboard kb;
	kb.setup_keybindings ();
	EXPECT_EQ ("G/user", loaded_action ("Primary-u"));
	EXPECT_EQ ("G/two", loaded_action ("Primary-w"));
	// Unlike a whole file, a damaged one is laid over the defaults, so the user still has the
	// standard keys for whatever could not be read.
	EXPECT_EQ ("Common/Quit", loaded_action ("Primary-q")) << "the defaults stay for what was lost";
	EXPECT_EQ (cut, read_file (user + ".damaged"));
	EXPECT_NE (std::string::npos, SorrelKeyboard::load_problem.find (user + ".damaged"))
		<< SorrelKeyboard::load_problem;
	// The text kept for the user must also go out as an error, word for word, though not
	// necessarily as the first one.
	bool told = false;
	for (auto const& e : m.errors) {
		told = told || e == SorrelKeyboard::load_problem;
	}
	EXPECT_TRUE (told);

	/* the quit's save: what was read replaces the damaged file, whose copy stays */
	Keyboard::set_can_save_keybindings (true);
	EXPECT_EQ (0, Keyboard::save_keybindings ());
	Keyboard::set_can_save_keybindings (false);
	// Emptied again, so the bindings found next come from the file just saved.
	global ().clear ();
	SorrelKeyboard again;
	again.setup_keybindings ();
	EXPECT_EQ ("G/user", loaded_action ("Primary-u"));
	EXPECT_EQ ("G/two", loaded_action ("Primary-w"));
	// The problem text is shared by all keyboard objects; a load that succeeds must empty it, or
	// the user would be told of the old damage again.
	EXPECT_EQ ("", SorrelKeyboard::load_problem);
	// The good load must leave the copy alone, as it is the only place where the unreadable part
	// survives.
	EXPECT_EQ (cut, read_file (user + ".damaged"));
}

/* The user's own file as a FIFO (which kept the start waiting for good)
 * or a link to a device (made here, never a system one): said at once,
 * the default stands in, and the file stays as it is. */
TEST_F (KeyFilesTest, AUsersFileThatIsNoFileIsSaidAndSkipped)
{
	g_mkdir_with_parents (Glib::path_get_dirname (user).c_str (), 0755);
	// Each pair holds the words expected in the message and the target of the link; an empty
	// target means that a FIFO is made instead.
	std::vector<std::pair<std::string, std::string>> kinds;
	kinds.push_back (std::make_pair (std::string ("is a FIFO"), std::string ()));
	std::string const dev = dir + "/zero";
	// Making a device node needs privileges that an ordinary user lacks, so a failure here only
	// drops that case and says so.
	if (mknod (dev.c_str (), S_IFCHR | 0666, makedev (1, 5)) == 0) {
		kinds.push_back (std::make_pair (std::string ("is a device"), dev));
	} else {
		std::cout << "cannot make a device node here: the link to a device is not checked\n";
	}
	for (auto const& k : kinds) {
		// Removes the previous kind first, since mkfifo and symlink both fail on a name that
		// exists. On the first round there is nothing to remove and the result is ignored.
		g_unlink (user.c_str ());
		if (k.second.empty ()) {
			ASSERT_EQ (0, mkfifo (user.c_str (), 0644));
		} else {
			ASSERT_EQ (0, symlink (k.second.c_str (), user.c_str ()));
		}
		global ().clear ();
		Messages m;
		SorrelKeyboard kb;
		kb.setup_keybindings ();
		// Getting here at all is part of the check: opening a FIFO for reading blocks until
		// someone opens it for writing, so the kind of file has to be found out before it is
		// opened.
		EXPECT_EQ ("Common/Quit", loaded_action ("Primary-q")) << k.first;
		ASSERT_FALSE (m.errors.empty ()) << k.first;
		EXPECT_NE (std::string::npos, m.errors[0].find (k.first)) << m.errors[0];
		EXPECT_NE (std::string::npos, m.errors[0].find (user)) << m.errors[0];
		GStatBuf st;
		// lstat looks at the link itself and not at its target, so this shows that neither the
		// FIFO nor the link was replaced by a regular file.
		ASSERT_EQ (0, g_lstat (user.c_str (), &st));
		EXPECT_FALSE (S_ISREG (st.st_mode)) << k.first;
	}
}

TEST_F (KeyFilesTest, NoDefaultFileIsOneErrorAndNoLoop)
{
	// With both the asked file and the default missing, the fallback itself fails. One warning
	// belongs to the asked name and one error to the default, so a second attempt at either would
	// change the counts.
	g_unlink ((sys1 + "/sorrel.keys").c_str ());
	SORREL_COMMAND_LINE::keybindings_path = "nothere.keys";
	Messages m;
	SorrelKeyboard kb;
	kb.setup_keybindings ();
	ASSERT_EQ (1u, m.errors.size ());
	EXPECT_NE (std::string::npos, m.errors[0].find ("MartenZeta"));
	EXPECT_EQ (1u, m.warnings.size ());
	EXPECT_TRUE (global ().empty ());
}

// The version is the part before the first dash, so "6.2-14-gabc" gives 6.2. With no dash, or with
// nothing before it, the name carries no version.
TEST (UserKeyFileTest, NamedAfterTheVersion)
{
	EXPECT_EQ ("martenzeta-6.2.keys", SorrelKeyboard::user_keybindings_file_name ("6.2-14-gabc"));
	EXPECT_EQ ("martenzeta.keys", SorrelKeyboard::user_keybindings_file_name ("6.2"));
	EXPECT_EQ ("martenzeta.keys", SorrelKeyboard::user_keybindings_file_name ("-6.2"));
}

TEST (ModifierRolesTest, SavedAndRestored)
{
	SorrelKeyboard kb;
	// The roles are static and shared by all keyboard objects, so their values are noted first and
	// put back at the end for later tests.
	uint32_t* const roles[] = { &SorrelKeyboard::constraint_mod,        &SorrelKeyboard::trim_contents_mod,
				    &SorrelKeyboard::trim_overlap_mod,      &SorrelKeyboard::trim_anchored_mod,
				    &SorrelKeyboard::fine_adjust_mod,       &SorrelKeyboard::push_points_mod,
				    &SorrelKeyboard::note_size_relative_mod };
	uint32_t before[7];
	for (int i = 0; i < 7; ++i) {
		before[i] = *roles[i];
	}
	// get_state returns a reference to a node that the caller has to delete, hence the address
	// goes into a unique_ptr.
	std::unique_ptr<XMLNode> saved (&kb.get_state ());
	EXPECT_EQ ("Keyboard", saved->name ());
	for (int i = 0; i < 7; ++i) {
		*roles[i] = 0;
	}
	kb.set_state (*saved, 0);
	for (int i = 0; i < 7; ++i) {
		EXPECT_EQ (before[i], *roles[i]) << i;
	}

	XMLNode only ("Keyboard");
	// A state that names one modifier changes that one only; the constraint role keeps its value.
	// The text is a decimal mask, and 64 is the bit of GDK_MOD4_MASK.
	only.set_property ("fine-adjust-modifier", "64");
	kb.set_state (only, 0);
	EXPECT_EQ (64u, SorrelKeyboard::fine_adjust_mod);
	EXPECT_EQ (before[0], SorrelKeyboard::constraint_mod);

	SorrelKeyboard::set_push_points_modifier (GDK_MOD5_MASK);
	EXPECT_TRUE (Keyboard::RelevantModifierKeyMask & GDK_MOD5_MASK) << "a setter brings its role into the mask";
	// Index 5 is the push points role in the array above; the order of that array matters here.
	SorrelKeyboard::set_push_points_modifier (before[5]);
	// Also brings back the fine adjust role, which was changed to 64 above.
	kb.set_state (*saved, 0);
}

TEST (ModifierRolesTest, ModifierTests)
{
	SorrelKeyboard kb;
	uint32_t const saved_constraint = SorrelKeyboard::constraint_mod;

	// The constraint role is made to include the copy modifier. Holding both keys must then mean
	// constraint and not copy as well, while the copy modifier alone still means copy.
	SorrelKeyboard::constraint_mod = Keyboard::CopyModifier | Keyboard::TertiaryModifier;
	EXPECT_FALSE (SorrelKeyboard::indicates_copy (SorrelKeyboard::constraint_mod));
	EXPECT_TRUE (SorrelKeyboard::indicates_copy (Keyboard::CopyModifier));
	EXPECT_FALSE (SorrelKeyboard::indicates_constraint (Keyboard::CopyModifier));
	EXPECT_TRUE (SorrelKeyboard::indicates_constraint (SorrelKeyboard::constraint_mod));
	SorrelKeyboard::constraint_mod = saved_constraint;

	/* snap Alt, snap-delta Alt+Ctrl: with both held only the larger counts */
	uint32_t both = Keyboard::snap_mod | Keyboard::snap_delta_mod;
	EXPECT_FALSE (SorrelKeyboard::indicates_snap (both));
	EXPECT_TRUE (SorrelKeyboard::indicates_snap_delta (both));
	EXPECT_TRUE (SorrelKeyboard::indicates_snap (Keyboard::snap_mod));
	EXPECT_FALSE (SorrelKeyboard::indicates_snap_delta (Keyboard::snap_mod));

	uint32_t const saved_range = Keyboard::RangeSelectModifier;
	// Primary normally toggles. Giving it the range role too shows that extending is decided
	// before toggling.
	Keyboard::RangeSelectModifier = Keyboard::PrimaryModifier;
	EXPECT_EQ (SorrelKeyboard::SelectionExtend, SorrelKeyboard::selection_type (Keyboard::PrimaryModifier));
	// Put back before the next check, which needs Primary to toggle again, and because the value
	// is shared with other tests.
	Keyboard::RangeSelectModifier = saved_range;
	EXPECT_EQ (SorrelKeyboard::SelectionToggle, SorrelKeyboard::selection_type (Keyboard::PrimaryModifier));
	EXPECT_EQ (SorrelKeyboard::SelectionExtend, SorrelKeyboard::selection_type (Keyboard::TertiaryModifier));
	EXPECT_EQ (SorrelKeyboard::SelectionSet, SorrelKeyboard::selection_type (0));
}
