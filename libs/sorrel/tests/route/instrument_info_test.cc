/* A route's instrument information: the names of a channel under the
 * chosen model and mode, from the patch-name documents loaded; nothing
 * for a model, mode or channel the documents do not name. */
#include <gtest/gtest.h>

#include <string>

#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"

using namespace SORREL;

namespace {

char const doc[] = "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Box</Model>"
		   "<CustomDeviceMode Name=\"One\"><ChannelNameSetAssignments>"
		   "<ChannelNameSetAssign Channel=\"2\" NameSet=\"Set\"/></ChannelNameSetAssignments>"
		   "</CustomDeviceMode><ChannelNameSet Name=\"Set\"><PatchBank Name=\"B\"><PatchNameList>"
		   "<Patch Number=\"1\" Name=\"Organ\"/></PatchNameList></PatchBank></ChannelNameSet>"
		   "</MasterDeviceNames></MIDINameDocument>";

} // namespace

TEST (InstrumentInfoTest, ChannelNamesComeFromTheChosenModelAndMode)
{
	MIDI::Name::MidiPatchManager& m = MIDI::Name::MidiPatchManager::instance ();
	m.reset ();
	std::string why;
	ASSERT_TRUE (m.add_custom_midnam ("Box Plug", doc, why)) << why;
	MIDI::Name::MIDINameDocument d;
	ASSERT_TRUE (d.read_text (doc, why));

	InstrumentInfo info;
	int changes = 0;
	Kiln::ScopedConnection c;
	info.Changed.connect_same_thread (c, [&] () { ++changes; });
	EXPECT_FALSE (info.get_patches (1)) << "Generic names nothing";

	struct Case {
		char const* model;
		char const* mode;
		int channel;
		char const* want; // the first patch's name, or null for none
	};
	const Case cases[] = {
		{ "Box Plug", "One", 1, "Organ" },
		{ "Box Plug", "One", 0, nullptr },
		{ "Box Plug", "Two", 1, nullptr },
		{ "Other", "One", 1, nullptr },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message () << k.model << " " << k.mode << " " << k.channel);
		info.set_external_instrument (k.model, k.mode);
		EXPECT_EQ (info.model (), k.model);
		EXPECT_EQ (info.mode (), k.mode);
		std::shared_ptr<MIDI::Name::ChannelNameSet> set = info.get_patches ((uint8_t) k.channel);
		if (!k.want) {
			EXPECT_FALSE (set);
			continue;
		}
		ASSERT_TRUE (set);
		ASSERT_EQ (set->banks.size (), 1u);
		EXPECT_EQ (set->banks[0].patches.at (0).name, k.want);
	}
	EXPECT_EQ (changes, 3) << "the second case chooses the same again";
	info.set_external_instrument ("Other", "One");
	EXPECT_EQ (changes, 3) << "the same choice again is no change";

	/* a patch change shows the documents' name, else its numbers from 1 */
	info.set_external_instrument ("Box Plug", "One");
	EXPECT_EQ (info.get_patch_name (0, 0, 1), "Organ");
	EXPECT_EQ (info.get_patch_name (0, 5, 1), "1:6");
	EXPECT_EQ (info.get_patch_name (16383, 127, 0), "16384:128");

	/* the names outlive the manager's hold on them */
	std::shared_ptr<MIDI::Name::ChannelNameSet> kept;
	info.set_external_instrument ("Box Plug", "One");
	kept = info.get_patches (1);
	m.reset ();
	ASSERT_TRUE (kept);
	EXPECT_EQ (kept->banks[0].patches.at (0).name, "Organ");
	EXPECT_FALSE (info.get_patches (1));
}
