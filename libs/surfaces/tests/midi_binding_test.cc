/* The generic MIDI surface's bindings: the messages they answer, the
 * places of controls, the elements of a map, and map files that cannot be
 * used. */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include <kiln/xml++.h>

#include "session_fixture.h"
#include "surfaces/midi_binding.h"

using namespace SorrelSurfaces;

namespace {

// The tree is static, so the returned node outlives the call, but it belongs to the tree and the
// next call reads over it: use one element before asking for another, and do not delete it. Text
// that does not parse gives null.
XMLNode*
element (std::string const& xml)
{
	static XMLTree tree;
	if (!tree.read_buffer (xml) || !tree.root ()) {
		return nullptr;
	}
	return tree.root ();
}

} // namespace

TEST (MidiBindingTest, MessagesGiveTheirKeyValueAndWhetherANoteSounds)
{
	// Channels are the status byte's low nibble here, 0 to 15: 0xbf is a controller on 15. The
	// fields after ok count only in rows where it is true.
	struct Row {
		std::vector<uint8_t> msg;
		bool ok;
		MidiMessageKey::Kind kind;
		int channel, number, value;
		bool note_on;
	} const rows[] = {
		{ { 0xb0, 7, 100 }, true, MidiMessageKey::Controller, 0, 7, 100, false },
		{ { 0xbf, 1, 0 }, true, MidiMessageKey::Controller, 15, 1, 0, false },
		{ { 0x92, 60, 90 }, true, MidiMessageKey::Note, 2, 60, 90, true },
		/* a note on without velocity ends the note */
		{ { 0x92, 60, 0 }, true, MidiMessageKey::Note, 2, 60, 0, false },
		{ { 0x82, 60, 64 }, true, MidiMessageKey::Note, 2, 60, 64, false },
		{ { 0xc3, 5 }, true, MidiMessageKey::Program, 3, 5, 0, false },
		/* what the surface does not bind */
		{ { 0xe0, 0, 64 }, false, MidiMessageKey::Controller, 0, 0, 0, false },
		{ { 0xf8 }, false, MidiMessageKey::Controller, 0, 0, 0, false },
		/* damaged: cut short, or a data byte with the status bit */
		{ { 0xb0, 7 }, false, MidiMessageKey::Controller, 0, 0, 0, false },
		{ { 0xb0, 0x87, 1 }, false, MidiMessageKey::Controller, 0, 0, 0, false },
		{ { 0x07, 7, 1 }, false, MidiMessageKey::Controller, 0, 0, 0, false },
	};
	for (Row const& r : rows) {
		MidiMessageKey k;
		uint8_t v = 0;
		// It starts as true, the opposite of what most accepted rows expect, so a call that left
		// it untouched would fail them.
		bool on = true;
		std::string const what = testing::PrintToString (r.msg);
		ASSERT_EQ (r.ok, MidiMessageKey::of_message (r.msg.data (), r.msg.size (), k, v, on)) << what;
		if (r.ok) {
			EXPECT_EQ (r.kind, k.kind) << what;
			EXPECT_EQ (r.channel, k.channel) << what;
			EXPECT_EQ (r.number, k.number) << what;
			EXPECT_EQ (r.value, v) << what;
			EXPECT_EQ (r.note_on, on) << what;
		}
	}
}

TEST (MidiBindingTest, PlacesNameAControlOfAStripByNumberNameMasterOrSelection)
{
	// number is 0 unless the strip is given by number, and name is empty unless it is given by
	// name: "/route/trim 0" gives Named with number 0 and name "0".
	struct Row {
		char const* uri;
		bool ok;
		ControlPlace::What what;
		ControlPlace::Strip strip;
		uint32_t number;
		char const* name;
	} const rows[] = {
		{ "/route/gain 1", true, ControlPlace::Gain, ControlPlace::Number, 1, "" },
		{ "/route/recenable 12", true, ControlPlace::RecEnable, ControlPlace::Number, 12, "" },
		{ "/route/mute master", true, ControlPlace::Mute, ControlPlace::Master, 0, "" },
		{ "/route/pan selected", true, ControlPlace::Pan, ControlPlace::Selected, 0, "" },
		/* a name may hold spaces, and a number that is no strip's is a name */
		{ "/route/solo Lead Vocal", true, ControlPlace::Solo, ControlPlace::Named, 0, "Lead Vocal" },
		{ "/route/trim 0", true, ControlPlace::Trim, ControlPlace::Named, 0, "0" },
		{ "/route/gain", false, ControlPlace::Gain, ControlPlace::Number, 0, "" },
		{ "/route/gain ", false, ControlPlace::Gain, ControlPlace::Number, 0, "" },
		{ "/route/volume 1", false, ControlPlace::Gain, ControlPlace::Number, 0, "" },
		{ "/bus/gain 1", false, ControlPlace::Gain, ControlPlace::Number, 0, "" },
		{ "", false, ControlPlace::Gain, ControlPlace::Number, 0, "" },
	};
	for (Row const& r : rows) {
		// A fresh place for each row, so nothing parsed from the row before can make this one
		// pass.
		ControlPlace p;
		std::string why;
		ASSERT_EQ (r.ok, ControlPlace::parse (r.uri, p, why)) << r.uri;
		if (r.ok) {
			EXPECT_EQ (r.what, p.what) << r.uri;
			EXPECT_EQ (r.strip, p.strip) << r.uri;
			EXPECT_EQ (r.number, p.number) << r.uri;
			EXPECT_EQ (r.name, p.name) << r.uri;
		} else {
			EXPECT_FALSE (why.empty ()) << r.uri;
		}
	}
}

TEST (MidiBindingTest, AnElementIsABindingOnlyWithOneMessageAndOneTarget)
{
	// A map counts channels from 1 to 16 and controllers, notes and programs from 0 to 127; the
	// rows try both ends and the values just outside. why is a piece of the expected reason, not
	// the whole text.
	struct Row {
		char const* xml;
		char const* why; /* null: a binding */
	} const rows[] = {
		{ "<Binding channel='1' ctl='7' uri='/route/gain 1'/>", nullptr },
		{ "<Binding channel='16' note='127' uri='/route/mute 2' momentary='yes'/>", nullptr },
		{ "<Binding channel='1' pgm='0' function='transport-roll'/>", nullptr },
		{ "<Binding channel='1' ctl='20' action='Transport/ToggleRoll'/>", nullptr },
		{ "<Binding channel='1' ctl='20' id='1234'/>", nullptr },
		{ "<Binding channel='0' ctl='7' uri='/route/gain 1'/>", "channel" },
		{ "<Binding channel='17' ctl='7' uri='/route/gain 1'/>", "channel" },
		{ "<Binding channel='one' ctl='7' uri='/route/gain 1'/>", "channel" },
		{ "<Binding ctl='7' uri='/route/gain 1'/>", "channel" },
		{ "<Binding channel='1' ctl='128' uri='/route/gain 1'/>", "ctl" },
		{ "<Binding channel='1' ctl='-1' uri='/route/gain 1'/>", "ctl" },
		{ "<Binding channel='1' ctl='7x' uri='/route/gain 1'/>", "ctl" },
		{ "<Binding channel='1' ctl='7' note='7' uri='/route/gain 1'/>", "exactly one of ctl" },
		{ "<Binding channel='1' uri='/route/gain 1'/>", "exactly one of ctl" },
		{ "<Binding channel='1' ctl='7'/>", "exactly one of uri" },
		{ "<Binding channel='1' ctl='7' uri='/route/gain 1' function='undo'/>", "exactly one of uri" },
		{ "<Binding channel='1' ctl='7' uri='/route/level 1'/>", "no control" },
		{ "<Binding channel='1' note='9' function='goto-view-12'/>", nullptr },
		{ "<Binding channel='1' ctl='7' function='explode'/>", "no function" },
		{ "<Binding channel='1' ctl='7' function='goto-view-x'/>", "no function" },
		{ "<Binding channel='1' ctl='7' action='ToggleRoll'/>", "no action" },
		{ "<Binding channel='1' ctl='7' action='Transport/'/>", "no action" },
		{ "<Binding channel='1' pgm='3' uri='/route/mute 1'/>", "program change" },
		{ "<Binding channel='1' ctl='7' id='not an id'/>", "no control id" },
		{ "<Bind channel='1' ctl='7' uri='/route/gain 1'/>", "no <Binding>" },
	};
	for (Row const& r : rows) {
		// n stays good only until the next row's call, so all that reads it happens within this
		// round.
		XMLNode* n = element (r.xml);
		ASSERT_TRUE (n) << r.xml;
		MidiBinding b;
		std::string why;
		bool const ok = MidiBinding::from_state (*n, b, why);
		if (!r.why) {
			EXPECT_TRUE (ok) << r.xml << ": " << why;
			/* it is written as it was read */
			std::unique_ptr<XMLNode> again (&b.get_state ());
			MidiBinding c;
			// The binding goes through XML and back. The key, the description (which names both
			// message and target) and momentary are compared, not the text, so attributes may be
			// written in another order.
			ASSERT_TRUE (MidiBinding::from_state (*again, c, why)) << r.xml << ": " << why;
			EXPECT_EQ (b.key, c.key) << r.xml;
			EXPECT_EQ (b.describe (), c.describe ()) << r.xml;
			EXPECT_EQ (b.momentary, c.momentary) << r.xml;
		} else {
			EXPECT_FALSE (ok) << r.xml;
			EXPECT_NE (std::string::npos, why.find (r.why)) << r.xml << ": " << why;
		}
	}
}

TEST (MidiBindingTest, AMapKeepsItsGoodBindingsAndTellsOfEachBadOne)
{
	SorrelTest::TempDir tmp ("midi-map");
	std::string const path = tmp.file ("desk.map");
	// Five elements follow the comment: the first and the last are good, the three between them
	// are not. ctl 300 is out of range, Knob is no binding, and the third names its target by id.
	SorrelTest::write_file (path, "<?xml version='1.0'?>\n"
				      "<MIDIBindings version='1' name='Desk'>\n"
				      "  <!-- faders -->\n"
				      "  <Binding channel='1' ctl='7' uri='/route/gain 1'/>\n"
				      "  <Binding channel='1' ctl='300' uri='/route/gain 2'/>\n"
				      "  <Knob channel='1' ctl='8'/>\n"
				      "  <Binding channel='1' ctl='9' id='77'/>\n"
				      "  <Binding channel='1' note='1' function='undo'/>\n"
				      "</MIDIBindings>\n");
	MidiBindingMap m;
	std::string why;
	// Bad elements do not make read fail; they are left out and listed in problems.
	ASSERT_TRUE (m.read (path, why)) << why;
	EXPECT_EQ ("Desk", m.name);
	// Good bindings keep the file's order without gaps, so the fifth element becomes bindings[1].
	ASSERT_EQ (2u, m.bindings.size ());
	EXPECT_EQ ("CC 7 on channel 1: /route/gain 1", m.bindings[0].describe ());
	EXPECT_EQ ("Note 1 on channel 1: undo", m.bindings[1].describe ());
	ASSERT_EQ (3u, m.problems.size ());
	// The number counts from 1 and passes over the XML comment.
	EXPECT_NE (std::string::npos, m.problems[0].find ("binding 2")) << m.problems[0];
	EXPECT_NE (std::string::npos, m.problems[1].find ("<Knob>")) << m.problems[1];
	// An id is accepted by MidiBinding::from_state, as the test above shows, but a map file must
	// name its control by uri.
	EXPECT_NE (std::string::npos, m.problems[2].find ("by uri")) << m.problems[2];
}

TEST (MidiBindingTest, AFileThatIsNoMapIsRefusedWithTheReason)
{
	SorrelTest::TempDir tmp ("midi-map");
	SorrelTest::write_file (tmp.file ("text.map"), "these are not the bindings you are looking for");
	SorrelTest::write_file (tmp.file ("other.map"), "<Session name='x'/>");
	// The text ends inside an attribute, so not even its first binding is complete.
	SorrelTest::write_file (tmp.file ("cut.map"), "<MIDIBindings><Binding channel='1' ctl='7' uri='/ro");
	std::string const big = tmp.file ("big.map");
	{
		// The block closes the stream, so the whole file is on disk before it is read.
		std::ofstream f (big);
		f << "<MIDIBindings>";
		// The two tags add 29 bytes to the limit. The XML is otherwise well formed, so size is the
		// only ground to refuse it.
		f << std::string (MidiBindingMap::largest_file, ' ');
		f << "</MIDIBindings>";
	}
	// A plain open for reading would block here until a writer came, and the test would hang.
	ASSERT_EQ (0, mkfifo (tmp.file ("fifo.map").c_str (), 0600));
	struct Row {
		std::string file;
		char const* why;
	} const rows[] = {
		{ tmp.file ("missing.map"), "does not exist" },
		{ tmp.path (), "is not a file" },
		/* a FIFO would never end: it is not opened */
		{ tmp.file ("fifo.map"), "is not a file" },
		{ big, "too large" },
		{ tmp.file ("text.map"), "not an XML file" },
		{ tmp.file ("cut.map"), "not an XML file" },
		{ tmp.file ("other.map"), "no binding map" },
	};
	for (Row const& r : rows) {
		MidiBindingMap m;
		std::string why;
		// EXPECT rather than ASSERT: one file that is wrongly accepted does not keep the others
		// from being tried.
		EXPECT_FALSE (m.read (r.file, why)) << r.file;
		EXPECT_NE (std::string::npos, why.find (r.why)) << r.file << ": " << why;
		// A refused file must leave no bindings behind, whether it failed before or during
		// parsing.
		EXPECT_TRUE (m.bindings.empty ()) << r.file;
	}
}
