/* Patch-name documents: what a well-formed document names by mode and
 * channel, what the manager offers by model and manufacturer, and that
 * hostile or damaged documents are refused with a message and change
 * nothing that was known. */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sys/stat.h>

#include "notewire/midnam.h"

using namespace MIDI::Name;

namespace {

// The document the tests below load whole, and once cut in half. Its numbers are picked so that
// each conversion shows: Channel 1 and 10 become 0 and 9, and controller 0 with value 1 plus
// controller 32 with value 2 make bank 1 * 128 + 2 = 130. Room has no ProgramChange and Kits no
// bank select; both must still be found. Note 200 lies outside 0 to 127, and Lost refers to a
// value list that is not defined. Changing a value here means changing the expectations that trace
// it.
const std::string synth = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE MIDINameDocument PUBLIC "-//MIDI Manufacturers Association//DTD MIDINameDocument 1.0//EN" "http://www.midi.org/dtds/MIDINameDocument10.dtd">
<MIDINameDocument>
  <Author>Tester</Author>
  <MasterDeviceNames>
    <Manufacturer>Acme</Manufacturer>
    <Model>Acme One</Model>
    <CustomDeviceMode Name="Multi">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Tones"/>
        <ChannelNameSetAssign Channel="10" NameSet="Drums"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <CustomDeviceMode Name="Single">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Tones"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Tones">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <UsesControlNameList Name="Controls"/>
      <PatchBank Name="Presets">
        <MIDICommands><ControlChange Control="0" Value="1"/><ControlChange Control="32" Value="2"/></MIDICommands>
        <PatchNameList Name="Presets">
          <Patch Number="1" Name="Piano" ProgramChange="0"/>
          <Patch Number="2" Name="Strings" ProgramChange="5"/>
        </PatchNameList>
      </PatchBank>
    </ChannelNameSet>
    <ChannelNameSet Name="Drums">
      <UsesNoteNameList Name="Kit"/>
      <PatchBank Name="Kits"><PatchNameList><Patch Number="1" Name="Room"/>
        <Patch Number="2" Name="Jazz" ProgramChange="1"><UsesNoteNameList Name="Brushes"/></Patch>
      </PatchNameList></PatchBank>
    </ChannelNameSet>
    <NoteNameList Name="Kit">
      <Note Number="36" Name="Kick"/>
      <NoteGroup Name="Snares"><Note Number="38" Name="Snare"/></NoteGroup>
      <Note Number="200" Name="Out of range"/>
    </NoteNameList>
    <NoteNameList Name="Brushes"><Note Number="36" Name="Soft Kick"/></NoteNameList>
    <ControlNameList Name="Controls">
      <Control Type="7bit" Number="74" Name="Cutoff">
        <Values><ValueNameList><Value Number="0" Name="Closed"/></ValueNameList></Values>
      </Control>
      <Control Type="7bit" Number="10" Name="Pan"><Values><UsesValueNameList Name="Sides"/></Values></Control>
      <Control Type="7bit" Number="11" Name="Lost"><Values><UsesValueNameList Name="Missing"/></Values></Control>
    </ControlNameList>
    <ValueNameList Name="Sides">
      <Value Number="0" Name="Left"/><Value Number="64" Name="Centre"/><Value Number="65" Name="Right"/>
    </ValueNameList>
  </MasterDeviceNames>
</MIDINameDocument>
)";

// A well-formed document whose innermost element lies levels + 2 deep, counting the root and the
// device element. Since every element is closed, depth is what sets it apart from a document that
// merely names nothing.
std::string
nested (int levels)
{
	std::string s = "<MIDINameDocument><MasterDeviceNames><Model>Deep</Model>";
	for (int i = 0; i < levels; ++i) {
		s += "<a>";
	}
	for (int i = 0; i < levels; ++i) {
		s += "</a>";
	}
	return s + "</MasterDeviceNames></MIDINameDocument>";
}

// The manager is one instance for the whole process, so it is reset both before and after each
// test; otherwise models loaded by one test would still be known in the next. Each test also gets
// a folder of its own.
class MidnamTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		dir = Glib::build_filename (Glib::get_tmp_dir (), "mz-midnam-XXXXXX");
		// g_mkdtemp replaces the X characters in place, so it needs the string's own writable
		// buffer; afterwards dir holds the real path. It returns null on failure, which ends the
		// set-up.
		ASSERT_TRUE (g_mkdtemp (&dir[0]));
		MidiPatchManager::instance ().reset ();
	}
	void TearDown () override
	{
		MidiPatchManager::instance ().reset ();
		Glib::Dir d (dir);
		// The names are copied into a vector first, so the folder is not changed while it is being
		// read. Removing entries one by one is enough because the tests make no subfolders, and
		// g_rmdir only removes an empty folder.
		for (std::string const& n : std::vector<std::string> (d.begin (), d.end ())) {
			g_remove (Glib::build_filename (dir, n).c_str ());
		}
		g_rmdir (dir.c_str ());
	}
	std::string write (std::string const& name, std::string const& text)
	{
		const std::string p = Glib::build_filename (dir, name);
		// The stream is a temporary, closed at the end of this statement, so the text is on disk
		// before the path is returned. An existing file of that name is truncated, which lets a
		// test reuse one name for different texts.
		std::ofstream (p) << text;
		return p;
	}
	std::string dir;
};

} // namespace

TEST_F (MidnamTest, ADocumentNamesPatchesNotesAndControllersByModeAndChannel)
{
	MidiPatchManager& m = MidiPatchManager::instance ();
	EXPECT_FALSE (m.knows_models ()) << "Generic alone";
	EXPECT_EQ (m.custom_device_mode_names_by_model ("Generic"), std::vector<std::string> { "Default" });

	int changes = 0;
	// Declared after the counter it leads to, so it disconnects before the counter goes away and
	// before TearDown resets the manager.
	Kiln::ScopedConnection c;
	m.PatchesChanged.connect_same_thread (c, [&] () { ++changes; });
	std::string why;
	ASSERT_TRUE (m.load_file (write ("acme.midnam", synth), why)) << why;
	EXPECT_EQ (changes, 1);
	EXPECT_TRUE (m.knows_models ());
	EXPECT_EQ (m.document_by_model ("Acme One")->author (), "Tester");
	EXPECT_EQ (m.custom_device_mode_names_by_model ("Acme One"), (std::vector<std::string> { "Multi", "Single" }));
	EXPECT_TRUE (m.custom_device_mode_names_by_model ("No Such").empty ());
	EXPECT_EQ (m.devices_by_manufacturer ().at ("Acme"), std::set<std::string> { "Acme One" });

	std::shared_ptr<MasterDeviceNames> dev = m.document_by_model ("Acme One")->master_device_names ("Acme One");
	ASSERT_TRUE (dev);
	ASSERT_TRUE (dev->custom_device_mode_by_name ("Single"));
	EXPECT_FALSE (dev->custom_device_mode_by_name ("Other"));

	struct Name {
		char const* mode;
		int channel, bank, program;
		char const* want;
	};
	// Bank 130 holds the Tones patches. Bank -1 matches by program alone, while 131 matches
	// nothing. Room is found under bank 0 although its bank sends no bank select. The empty
	// results come from a channel the mode does not assign (9 in Single, 1 in Multi) and from an
	// unknown mode.
	const Name patches[] = {
		{ "Multi", 0, 130, 0, "Piano" }, { "Multi", 0, 130, 5, "Strings" }, { "Multi", 0, -1, 5, "Strings" },
		{ "Multi", 0, 131, 5, "" },      { "Multi", 9, 0, 0, "Room" },      { "Single", 9, 0, 0, "" },
		{ "Multi", 1, 130, 0, "" },      { "Nothing", 0, 130, 0, "" },
	};
	for (Name const& p : patches) {
		EXPECT_EQ (dev->patch_name (p.mode, p.channel, p.bank, p.program), p.want)
			<< p.mode << " ch " << p.channel << " bank " << p.bank << " program " << p.program;
	}
	EXPECT_EQ (dev->note_name ("Multi", 9, 36), "Kick");
	EXPECT_EQ (dev->note_name ("Multi", 9, 38), "Snare") << "inside a group";
	EXPECT_EQ (dev->note_name ("Multi", 9, 40), "");
	EXPECT_EQ (dev->note_name ("Multi", 0, 36), "") << "the tones have no note names";
	/* a kit that names its own notes, under the patch in force */
	EXPECT_EQ (dev->note_name ("Multi", 9, 0, 1, 36), "Soft Kick");
	// Program 1 is Jazz, whose list Brushes names note 36 only. Kit does name 38, so an empty
	// result shows that a patch's own list replaces the set's list instead of being merged with
	// it.
	EXPECT_EQ (dev->note_name ("Multi", 9, 0, 1, 38), "") << "its own list only";
	EXPECT_EQ (dev->note_name ("Multi", 9, 0, 0, 38), "Snare") << "the set's list for a patch without one";
	EXPECT_EQ (dev->note_name ("Multi", 9, 0, 9, 36), "Kick") << "no such patch";
	ControlNameList const* cl = dev->control_names ("Multi", 0);
	ASSERT_TRUE (cl);
	EXPECT_EQ (cl->at (74).name, "Cutoff");
	EXPECT_EQ (cl->at (74).values.at (0), "Closed");

	/* a plug-in's own document is offered under its name only */
	ASSERT_TRUE (m.add_custom_midnam ("Synth Plug", synth, why)) << why;
	EXPECT_TRUE (m.is_custom_model ("Synth Plug"));
	EXPECT_FALSE (m.is_custom_model ("Acme One"));
	EXPECT_EQ (m.custom_device_mode_names_by_model ("Synth Plug"),
		   (std::vector<std::string> { "Multi", "Single" }));
	// The plug-in's text names Acme and Acme One too, yet the manufacturer's set stays as it was:
	// a custom model is not listed there.
	EXPECT_EQ (m.devices_by_manufacturer ().at ("Acme"), std::set<std::string> { "Acme One" });
	m.remove_custom_midnam ("Synth Plug");
	EXPECT_FALSE (m.document_by_model ("Synth Plug"));
	// One signal each for the file loaded, the plug-in's document added and its removal.
	EXPECT_EQ (changes, 3);
}

TEST_F (MidnamTest, ControllerValuesAreNamedFromTheControlOrANamedList)
{
	std::string why;
	ASSERT_TRUE (MidiPatchManager::instance ().load_file (write ("acme.midnam", synth), why)) << why;
	std::shared_ptr<MasterDeviceNames> dev = MidiPatchManager::instance ().device_names ("Acme One");
	ASSERT_TRUE (dev);
	struct Case {
		uint8_t channel, control;
		uint16_t value;
		char const* want; // null: no name
	};
	// Sides names 0, 64 and 65, so 63 falls back to 0 (Left) and 127 to 65 (Right). Controller 74
	// names only 0 in its own values, so 90 still gives Closed.
	const Case cases[] = {
		{ 0, 10, 0, "Left" },    { 0, 10, 63, "Left" }, { 0, 10, 64, "Centre" }, { 0, 10, 127, "Right" },
		{ 0, 74, 90, "Closed" }, { 0, 11, 0, nullptr }, // the list it uses is not in the document
		{ 0, 7, 0, nullptr },                           // a controller without names
		{ 9, 10, 0, nullptr },                          // a channel whose name set lists no controls
	};
	for (Case const& c : cases) {
		ValueNameList const* l = dev->value_name_list_by_control ("Multi", c.channel, c.control);
		// A controller without a list and a value below the lowest named one both end as null
		// here.
		std::string const* got = l ? max_value_below (*l, c.value) : nullptr;
		if (c.want) {
			// Has to be fatal, as the next line dereferences the pointer.
			ASSERT_TRUE (got) << "cc " << (int) c.control << " value " << c.value;
			EXPECT_EQ (*got, c.want) << "cc " << (int) c.control << " value " << c.value;
		} else {
			EXPECT_FALSE (got) << "cc " << (int) c.control << " channel " << (int) c.channel;
		}
	}
	ValueNameList const from_five = { { 5, "Five" } };
	EXPECT_FALSE (max_value_below (from_five, 4)) << "nothing named at or below";
}

TEST_F (MidnamTest, HostileOrDamagedDocumentsAreRefusedWithAMessage)
{
	// Holds a model element, so if the external entity below were ever expanded, a model called
	// Stolen could turn up.
	const std::string secret = write ("secret.txt", "<Model>Stolen</Model>");
	struct Case {
		char const* what;
		std::string text;
		char const* says;
	};
	// Each text should fail for the one reason its message names. The huge one is a single byte
	// over the limit. The nested one reaches 37 + 2 = 39 levels against 32 allowed. The
	// multiplying entities would expand to just 8 * 8 * 10 = 640 characters, so it is their
	// presence, not their size, that is refused.
	const Case cases[] = {
		{ "huge", std::string (max_document_bytes + 1, ' '), "longer than" },
		{ "deeply nested", nested (max_document_depth + 5), "nested deeper" },
		{ "nested past the parser", nested (100000), "not a patch-name document" },
		{ "an external entity",
		  "<!DOCTYPE MIDINameDocument [<!ENTITY x SYSTEM \"file://" + secret +
			  "\">]><MIDINameDocument><MasterDeviceNames>&x;</MasterDeviceNames></MIDINameDocument>",
		  "entity" },
		{ "entities that multiply",
		  "<!DOCTYPE MIDINameDocument [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
		  "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><MIDINameDocument><Author>&c;</Author>"
		  "<MasterDeviceNames><Model>M</Model></MasterDeviceNames></MIDINameDocument>",
		  "entity" },
		{ "not XML", "MThd\x01\x02", "not a patch-name document" },
		{ "cut short", synth.substr (0, synth.size () / 2), "not a patch-name document" },
		{ "another kind of document", "<Session/>", "root is <Session>" },
		{ "no model", "<MIDINameDocument><MasterDeviceNames/></MIDINameDocument>", "no device model" },
	};
	MidiPatchManager& m = MidiPatchManager::instance ();
	std::string why;
	// Loaded before the refusals so that the last check of each round has a known model to find.
	ASSERT_TRUE (m.load_file (write ("good.midnam", synth), why));
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::string text_why, file_why;
		MIDINameDocument doc;
		// The same text goes in three ways: straight into a document, as a file and as a plug-in's
		// text. Only the file route has a path to put in its message.
		EXPECT_FALSE (doc.read_text (k.text, text_why));
		EXPECT_NE (text_why.find (k.says), std::string::npos) << text_why;
		const std::string path = write ("bad.midnam", k.text);
		EXPECT_FALSE (m.load_file (path, file_why));
		EXPECT_NE (file_why.find (k.says), std::string::npos) << file_why;
		EXPECT_NE (file_why.find (path), std::string::npos) << "the message names the file";
		EXPECT_FALSE (m.add_custom_midnam ("Plug", k.text, text_why));
		EXPECT_FALSE (m.document_by_model ("Plug"));
		EXPECT_FALSE (m.document_by_model ("Stolen"));
		EXPECT_FALSE (m.document_by_model ("M"));
		EXPECT_TRUE (m.document_by_model ("Acme One")) << "what was known stays";
	}

	/* what is not a file is not read: a folder, a FIFO, nothing */
	const std::string fifo = Glib::build_filename (dir, "pipe.midnam");
	// Opening a FIFO for reading normally blocks until something writes to it, and nothing does
	// here, so a loader that simply opened it would hang the test.
	ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
	for (std::string const& p : { dir, fifo, Glib::build_filename (dir, "missing.midnam") }) {
		EXPECT_FALSE (m.load_file (p, why)) << p;
		EXPECT_NE (why.find (p), std::string::npos) << why;
	}

	/* a folder of documents: the good ones load, each bad one says why */
	g_remove (fifo.c_str ());
	write ("bad.midnam", "<Session/>");
	write ("other.txt", synth);
	// Forgets the model from good.midnam, so finding it at the end proves that the folder load
	// brought it in.
	m.reset ();
	// The folder now holds good.midnam, bad.midnam, other.txt and secret.txt. other.txt has the
	// same valid text as the good file, so the count of 1 depends on its suffix keeping it out.
	EXPECT_EQ (m.load_folder (dir, why), 1u);
	EXPECT_NE (why.find ("bad.midnam"), std::string::npos) << why;
	// A file with another suffix is passed over silently, not reported as refused.
	EXPECT_EQ (why.find ("other.txt"), std::string::npos) << why;
	EXPECT_TRUE (m.document_by_model ("Acme One"));
}
