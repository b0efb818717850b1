/* Note names of LV2 instruments, with the tests' named synths: a plug-in
 * offering the program's note-names extension registers its document
 * with the patch-name library under a model of its own instance, names
 * its programs from it and takes it out when it goes; a document the
 * library refuses is reported and registers nothing; a plug-in without
 * the extension supplies no names. */
#include <memory>

#include <gtest/gtest.h>

#include <kiln/error.h>
#include <kiln/receiver.h>

#include "notewire/midnam.h"
#include "sorrel/lv2_plugin.h"

using namespace SORREL;

namespace {

class WarningLog : public Receiver
{
public:
	WarningLog () { listen_to (Kiln::warning); }
	~WarningLog () override { hangup (); }
	std::string text;

protected:
	void receive (Transmitter::Channel, char const* msg) override { text += std::string (msg) + "\n"; }
};

} // namespace

TEST (LV2Midnam, APluginsOwnDocumentNamesItsProgramsWhileItLives)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::string model;
	{
		LV2Plugin p ("urn:martenzeta:test:probe-named", 48000);
		LV2Plugin other ("urn:martenzeta:test:probe-named", 48000);
		ASSERT_TRUE (p.has_midnam ());
		model = p.midnam_model ();
		EXPECT_EQ (model.rfind ("Probe Named [", 0), 0u) << model;
		EXPECT_NE (other.midnam_model (), model) << "each instance its own model";
		EXPECT_EQ (p.midnam_program_name (0, 0, 0), "") << "nothing before it is read";

		ASSERT_TRUE (p.read_midnam ());
		EXPECT_FALSE (p.read_midnam ()) << "the same document again is no change";
		EXPECT_TRUE (pm.is_custom_model (model));
		EXPECT_TRUE (pm.document_by_model (model));
		EXPECT_FALSE (pm.document_by_model (other.midnam_model ())) << "the other is not read yet";
		struct {
			uint8_t channel;
			uint16_t bank;
			uint8_t program;
			const char* name;
		} const cases[] = {
			{ 0, 0, 0, "Probe Piano" },
			{ 0, 0, 1, "Probe Organ" },
			{ 0, 0, 2, "" }, // unnamed
			{ 1, 0, 0, "" }, // a channel the document does not name
			{ 0, 3, 0, "" }, // another bank
		};
		for (auto const& c : cases) {
			EXPECT_EQ (p.midnam_program_name (c.channel, c.bank, c.program), c.name)
				<< (int) c.channel << " " << c.bank << " " << (int) c.program;
		}
	}
	EXPECT_FALSE (pm.document_by_model (model)) << "gone with the plug-in";
	EXPECT_FALSE (pm.is_custom_model (model));
}

TEST (LV2Midnam, ADocumentTheLibraryRefusesIsReportedAndRegistersNothing)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	WarningLog log;
	LV2Plugin p ("urn:martenzeta:test:probe-misnamed", 48000);
	ASSERT_TRUE (p.has_midnam ());
	EXPECT_FALSE (p.read_midnam ());
	EXPECT_NE (log.text.find ("Probe Misnamed Synth"), std::string::npos) << log.text;
	EXPECT_FALSE (pm.document_by_model (p.midnam_model ()));
	EXPECT_EQ (p.midnam_program_name (0, 0, 0), "");
	log.text.clear ();
	EXPECT_FALSE (p.read_midnam ());
	EXPECT_EQ (log.text, "") << "told once";
}

TEST (LV2Midnam, APluginWithoutTheExtensionSuppliesNoNames)
{
	LV2Plugin p ("urn:martenzeta:test:probe-synth", 48000);
	EXPECT_FALSE (p.has_midnam ());
	EXPECT_EQ (p.midnam_model (), "");
	EXPECT_FALSE (p.read_midnam ());
}
