/* The patch-name documents found at start-up: those of a "midnam" folder
 * of the resources and of the user's configuration folder are read; one
 * that cannot be read is named and the others still come in. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "notewire/midnam.h"

#include "midi/patch_name_folders.h"

namespace {

// Builds a complete, well-formed document in which only the model differs; the test later looks
// devices up by that model name.
std::string
document (std::string const& model)
{
	return "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>" + model +
	       "</Model><CustomDeviceMode Name=\"Mode\"><ChannelNameSetAssignments>"
	       "<ChannelNameSetAssign Channel=\"1\" NameSet=\"Set\"/></ChannelNameSetAssignments>"
	       "</CustomDeviceMode><ChannelNameSet Name=\"Set\"><PatchBank Name=\"Bank\"><PatchNameList>"
	       "<Patch Number=\"1\" Name=\"Piano\"/></PatchNameList></PatchBank></ChannelNameSet>"
	       "</MasterDeviceNames></MIDINameDocument>";
}

} // namespace

TEST (PatchNameFolders, TheResourcesAndTheUsersFoldersAreRead)
{
	// mkdtemp writes the generated name over the X's, so this has to be a writable array.
	char tmpl[] = "/tmp/mz-midnam-XXXXXX";
	std::string const home = mkdtemp (tmpl);
	std::string const data = home + "/data", config = home + "/config";
	// Both variables are set before the folders are asked for, so that they fall under the
	// temporary home.
	setenv ("SORREL_DATA_PATH", data.c_str (), 1);
	setenv ("XDG_CONFIG_HOME", config.c_str (), 1);
	std::vector<std::string> const folders = patch_name_folders ();
	ASSERT_EQ (2u, folders.size ());
	EXPECT_EQ (data + "/midnam", folders[0]);
	// Searching backwards from position 0 can match only at the start, which makes this a prefix
	// check.
	EXPECT_EQ (0u, folders[1].rfind (config + "/", 0)) << folders[1];

	for (std::string const& f : folders) {
		ASSERT_EQ (0, g_mkdir_with_parents (f.c_str (), 0755));
	}
	Glib::file_set_contents (folders[0] + "/shipped.midnam", document ("Shipped Synth"));
	Glib::file_set_contents (folders[1] + "/mine.midnam", document ("My Synth"));
	// Two elements are left open, so parsing fails; it shares a folder with a good document.
	Glib::file_set_contents (folders[1] + "/broken.midnam", "<MIDINameDocument><MasterDeviceNames>");
	// The content is as valid as the others', so only the file name can keep it out.
	Glib::file_set_contents (folders[1] + "/notes.txt", document ("Not A Document"));

	std::string problems;
	// Four files were written, but only shipped.midnam and mine.midnam count.
	EXPECT_EQ (2u, load_patch_name_documents (problems));
	MIDI::Name::MidiPatchManager& m = MIDI::Name::MidiPatchManager::instance ();
	EXPECT_TRUE (m.device_names ("Shipped Synth"));
	EXPECT_TRUE (m.device_names ("My Synth"));
	EXPECT_FALSE (m.device_names ("Not A Document")) << "only .midnam files";
	EXPECT_NE (std::string::npos, problems.find ("broken.midnam")) << problems;

	std::string const rm = "rm -rf " + home;
	EXPECT_EQ (0, system (rm.c_str ()));
	// Later tests in this process would otherwise inherit paths into the removed folder.
	unsetenv ("SORREL_DATA_PATH");
	unsetenv ("XDG_CONFIG_HOME");
}
