/* Note names of LV2 instruments, with the tests' named synths: a plug-in
 * offering the program's note-names extension registers its document
 * with the patch-name library under a model of its own instance, names
 * its programs from it and takes it out when it goes; a document the
 * library refuses is reported and registers nothing; a plug-in without
 * the extension supplies no names. Such a plug-in tells each channel's
 * bank and program from the MIDI handed to it, and the change is told
 * outside the run. */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <kiln/error.h>
#include <kiln/receiver.h>

#include "notewire/midnam.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_buffer.h"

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

typedef std::vector<std::vector<uint8_t>> Events;

/* one run of the instrument with these events, one a sample */
void
run_with (LV2Plugin& p, Events const& events)
{
	std::vector<Sample> l (64), r (64);
	p.connect_audio (1, l.data ());
	p.connect_audio (2, r.data ());
	MidiBuffer m;
	pframes_t t = 0;
	for (auto const& e : events) {
		m.push_back (t++, (uint32_t) e.size (), e.data ());
	}
	p.connect_midi (&m);
	p.run (64);
	p.connect_midi (nullptr);
}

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

TEST (LV2Midnam, ThePluginTellsTheBankAndProgramItWasHandedPerChannel)
{
	uint32_t const unset = UINT32_MAX;
	struct {
		const char* why;
		Events events;
		uint8_t channel;
		uint32_t key; // bank * 128 + program
	} const cases[] = {
		{ "nothing handed", {}, 0, unset },
		{ "a program change alone is bank 0", { { 0xc0, 5 } }, 0, 5 },
		{ "both bank bytes", { { 0xb2, 0, 1 }, { 0xb2, 32, 2 }, { 0xc2, 6 } }, 2, 130 * 128 + 6 },
		{ "the bank waits for the program", { { 0xb0, 0, 3 } }, 0, unset },
		{ "a bank select waits, then counts", { { 0xb0, 0, 3 }, { 0xc0, 1 } }, 0, 3 * 16384 + 1 },
		{ "only the low byte", { { 0xb5, 32, 9 }, { 0xc5, 127 } }, 5, 9 * 128 + 127 },
		{ "another channel's change", { { 0xc1, 4 } }, 0, unset },
		{ "the last change of the block", { { 0xcf, 1 }, { 0xcf, 2 } }, 15, 2 },
		{ "other controllers are no bank", { { 0xb0, 7, 100 }, { 0xb0, 1, 5 }, { 0xc0, 0 } }, 0, 0 },
		{ "notes change nothing", { { 0x90, 60, 100 }, { 0x80, 60, 0 } }, 0, unset },
	};
	for (auto const& c : cases) {
		LV2Plugin p ("urn:martenzeta:test:probe-named", 48000);
		ASSERT_TRUE (p.knows_bank_patch ());
		p.activate ();
		run_with (p, c.events);
		EXPECT_EQ (p.bank_patch (c.channel), c.key) << c.why;
		p.deactivate ();
	}

	LV2Plugin silent ("urn:martenzeta:test:probe-synth", 48000);
	EXPECT_FALSE (silent.knows_bank_patch ()) << "without a document nothing is told";
}

TEST (LV2Midnam, AProgramChangeReachesThePluginAndIsToldOutsideTheRun)
{
	LV2Plugin p ("urn:martenzeta:test:probe-named", 48000);
	p.activate ();
	std::vector<uint8_t> told;
	Kiln::ScopedConnection c;
	p.BankPatchChanged.connect_same_thread (c, [&told] (uint8_t ch) { told.push_back (ch); });

	LV2Plugin::emit_pending ();
	EXPECT_TRUE (told.empty ());
	run_with (p, { { 0xb3, 0, 0 }, { 0xb3, 32, 1 }, { 0xc3, 7 }, { 0xc9, 2 } });
	EXPECT_TRUE (told.empty ()) << "not from the run";
	LV2Plugin::emit_pending ();
	EXPECT_EQ (told, (std::vector<uint8_t> { 3, 9 }));
	EXPECT_EQ (p.bank_patch (3), 1u * 128 + 7);
	told.clear ();
	LV2Plugin::emit_pending ();
	EXPECT_TRUE (told.empty ()) << "told once";
	run_with (p, { { 0xc9, 2 } });
	LV2Plugin::emit_pending ();
	EXPECT_TRUE (told.empty ()) << "the same program again is no change";

	/* the plug-in itself took it: its display's green byte is its program + 1 */
	Plugin::DisplayImageSurface const* s = p.render_inline_display (4, 4);
	ASSERT_TRUE (s);
	uint32_t px;
	std::memcpy (&px, s->data, sizeof px);
	EXPECT_EQ ((px >> 8) & 0xff, 3u);
	p.deactivate ();
}
