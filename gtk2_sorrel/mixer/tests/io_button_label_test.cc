/* The text and tooltip of a strip's input and output buttons, computed
 * from ports and what the session and the engine say of them. */
#include <gtest/gtest.h>

#include "mixer/io_button.h"

using SORREL::DataType;
// The braces in the rows fill name, type and connections in this order, so a reordered PortInfo
// would break the tables below.
typedef IOButton::PortInfo P;

namespace {

DataType const A = DataType::AUDIO;
DataType const M = DataType::MIDI;

/* physical ports as the dummy back end and a JACK server name them */
std::vector<std::pair<std::string, std::string>>
physical (bool input, DataType t, bool pretty)
{
	// Each pair is a port name and its pretty name; an empty second string stands for a port
	// without one.
	std::vector<std::pair<std::string, std::string>> v;
	if (t == M) {
		// One MIDI port is enough, as the rows that need a MIDI name connect a single port. The
		// connections in those rows spell it "system:midi_capture_1", which has to match this
		// string exactly.
		v.push_back (std::make_pair ("system:midi_" + std::string (input ? "capture_1" : "playback_1"),
					     pretty ? "Keyboard" : ""));
		return v;
	}
	// Numbered from 1, as the names end in the number the label prints: "system:capture_2" gives
	// "2". The pretty names read "Mic" for outputs as well, which is why the foldback rows expect
	// "Mic 1/Mic 2" for playback ports.
	for (int i = 1; i <= 4; ++i) {
		std::string const n = std::to_string (i);
		v.push_back (std::make_pair ("system:" + std::string (input ? "capture_" : "playback_") + n,
					     pretty ? "Mic " + n : ""));
	}
	return v;
}

// One row of a label table: what source () turns into a LabelSource, and the text expected of it.
// The rows are filled by position, so a new field belongs at the end or into each row.
struct Case {
	char const* why;
	bool input;
	std::vector<P> ports;
	std::string matched; // what the route and user-bundle walk finds
	bool pretty;
	std::string text;
};

// Builds the answers that session and engine would give from a row alone, so the label is tested
// without either. Fields that source () leaves alone, such as audio_decides, keep their defaults
// until a test sets them.
IOButton::LabelSource
source (Case const& c)
{
	IOButton::LabelSource s;
	s.input = c.input;
	s.route_name = "Gtr";
	s.ports = c.ports;
	std::string const m = c.matched;
	// The string is captured by value, so the function does not depend on the row. It ignores the
	// type asked for: a row with a match reports the same name for audio and MIDI.
	s.connected_route_or_bundle = [m] (DataType) { return m; };
	bool const in = c.input;
	bool const pretty = c.pretty;
	s.physical_ports = [in, pretty] (DataType t) { return physical (in, t, pretty); };
	return s;
}

} // namespace

// The rows pin down an order of attempts: a route or user bundle, then physical ports, then the
// one client on the other side, then the bare count between asterisks. Names need each port of the
// main type to have exactly one connection, unless a bundle matches: in1 on two ports and in2 on
// one gives "*3*", in1 on one and in2 on none gives "*1*".
TEST (IOButtonLabel, TheLabelNamesWhatTheMainTypeIsConnectedTo)
{
	P const in1 { "Gtr/audio_in 1", A, {} };
	P const in2 { "Gtr/audio_in 2", A, {} };
	P const out1 { "Gtr/audio_out 1", A, {} };
	P const out2 { "Gtr/audio_out 2", A, {} };
	P const midi { "Gtr/midi_in 1", M, {} };
	// Takes the port by value and returns the changed copy, so the constants above stay
	// unconnected and can serve in many rows.
	auto to = [] (P p, std::vector<std::string> c) {
		p.connections = c;
		return p;
	};
	std::string const cap1 = "system:capture_1", cap2 = "system:capture_2", cap3 = "system:capture_3";

	// clang-format off
	Case const cases[] = {
		{ "no ports at all", true, {}, "", false, "In: -" },
		{ "nothing connected", true, { in1, in2 }, "", false, "In: -" },
		{ "physical ports by their number", true, { to (in1, { cap1 }), to (in2, { cap2 }) }, "", false,
		  "In: 1/2" },
		{ "physical ports in the ports' order", true, { to (in1, { cap2 }), to (in2, { cap1 }) }, "", false,
		  "In: 2/1" },
		{ "pretty names first", true, { to (in1, { cap1 }), to (in2, { cap2 }) }, "", true,
		  "In: Mic 1/Mic 2" },
		{ "playback ports for an output", false,
		  { to (out1, { "system:playback_3" }), to (out2, { "system:playback_4" }) }, "", false, "Out: 3/4" },
		{ "a route or user bundle before physical ports", false,
		  { to (out1, { "system:playback_1" }), to (out2, { "system:playback_2" }) }, "Master", false,
		  "Out: Master" },
		{ "one client, distinct ports", false, { to (out1, { "fx:in_a" }), to (out2, { "fx:in_b" }) }, "", false,
		  "Out: fx" },
		{ "one client, the same port twice", false, { to (out1, { "fx:in" }), to (out2, { "fx:in" }) }, "", false,
		  "Out: *2*" },
		{ "two clients", false, { to (out1, { "fx:in" }), to (out2, { "amp:in" }) }, "", false, "Out: *2*" },
		{ "a physical and another port: the client step decides", true,
		  { to (in1, { cap1 }), to (in2, { "other:out" }) }, "", false, "In: *2*" },
		{ "a physical port without marker or pretty name", false,
		  { to (out1, { "hw:one" }), to (out2, { "hw:two" }) }, "", false, "Out: hw" },
		{ "two connections on one port: only a route or bundle or the count", true,
		  { to (in1, { cap1, cap2 }), to (in2, { cap3 }) }, "", false, "In: *3*" },
		{ "two connections on one port, a bundle matches", true, { to (in1, { cap1, cap2 }), to (in2, { cap3 }) },
		  "Drums", false, "In: Drums" },
		{ "one port of two connected", true, { to (in1, { cap1 }), in2 }, "", false, "In: *1*" },
		{ "audio is the main type, MIDI is marked", true, { to (in1, { cap1 }), to (in2, { cap2 }), to (midi, { "kbd:out" }) },
		  "", false, "In: 1/2\u2295" },
		{ "only MIDI connected: MIDI is the main type", true,
		  { in1, in2, to (midi, { "system:midi_capture_1" }) }, "", true, "In: Keyboard" },
		{ "only MIDI connected, no pretty name", true, { in1, to (midi, { "system:midi_capture_1" }) }, "", false,
		  "In: 1" },
	};
	// clang-format on
	for (Case const& c : cases) {
		// A failure goes on to the next row, and the row's reason in the message tells which one
		// it was.
		EXPECT_EQ (c.text, IOButton::make_label (source (c)).text) << c.why;
	}
}

// Unlike the label, the tooltip has a line per connected port of either type. The route's name and
// its slash are cut from a port's name, and a port with no such prefix, like "lonely", is shown
// whole.
TEST (IOButtonLabel, TheTooltipListsEveryConnectionEscaped)
{
	IOButton::LabelSource s;
	s.input = true;
	s.route_name = "A&B";
	// The second port has no connections and must leave no line behind. The names carry "&", "<"
	// and ">" because the tooltip is markup, where unescaped ones would break the parsing.
	s.ports = { { "A&B/audio_in 1", A, { "system:capture_1", "x<y>:out" } },
		    { "A&B/audio_in 2", A, {} },
		    { "lonely", M, { "kbd:out" } } };
	EXPECT_EQ ("<b>INPUT</b> to A&amp;B\n"
		   "audio_in 1 &lt;- system:capture_1, x&lt;y&gt;:out\n"
		   "lonely &lt;- kbd:out",
		   IOButton::make_label (s).tooltip);

	// An output turns the heading and its preposition round, and with nothing connected one word
	// replaces the port lines.
	IOButton::LabelSource o;
	o.input = false;
	o.route_name = "Bus";
	o.ports = { { "Bus/audio_out 1", A, {} } };
	IOButton::Label const l = IOButton::make_label (o);
	EXPECT_EQ ("<b>OUTPUT</b> from Bus\nDisconnected", l.tooltip);
	EXPECT_EQ ("Out: -", l.text);
}

// With favor set, types that have a connection are preferred, and among those audio comes before
// MIDI whatever the order of the ports. Without it connections do not count: an unconnected audio
// port beats a connected MIDI port. No ports at all still gives audio.
TEST (IOButtonLabel, TheMainTypeFavoursConnectedPorts)
{
	struct Row {
		char const* why;
		std::vector<P> ports;
		bool favor;
		DataType main;
	} const rows[] = {
		{ "no ports", {}, true, A },
		{ "MIDI ports only", { { "m", M, {} } }, true, M },
		{ "audio before MIDI", { { "m", M, {} }, { "a", A, {} } }, true, A },
		{ "the connected type", { { "a", A, {} }, { "m", M, { "x:y" } } }, true, M },
		{ "the connected type not asked for", { { "a", A, {} }, { "m", M, { "x:y" } } }, false, A },
		{ "the lowest connected type", { { "m", M, { "x:y" } }, { "a", A, { "x:z" } } }, true, A },
	};
	for (Row const& r : rows) {
		// The row's favor flag is passed on as it is, so the fourth and fifth rows differ in the
		// flag alone and expect opposite answers.
		EXPECT_EQ (r.main, IOButton::guess_main_type (r.ports, r.favor)) << r.why;
	}
}

/* A foldback bus's output: audio decides the label even when only MIDI is
 * connected, and no "Out: " stands in front. */
TEST (IOButtonLabel, TheFoldbackLabelLooksAtTheAudioPorts)
{
	P const out1 { "Cue/audio_out 1", A, {} };
	P const out2 { "Cue/audio_out 2", A, {} };
	P const midi { "Cue/midi_out 1", M, {} };
	// Copies the port, as in the first test, so one row cannot change the ports of the next.
	auto to = [] (P p, std::vector<std::string> c) {
		p.connections = c;
		return p;
	};
	std::string const pb1 = "system:playback_1", pb2 = "system:playback_2";

	// clang-format off
	Case const cases[] = {
		{ "nothing connected", false, { out1, out2 }, "", false, "-" },
		{ "a bus route's inputs", false, { to (out1, { "mz:Verb/audio_in 1" }), to (out2, { "mz:Verb/audio_in 2" }) },
		  "Verb", false, "Verb" },
		{ "physical playback ports", false, { to (out1, { pb1 }), to (out2, { pb2 }) }, "", false, "1/2" },
		{ "their pretty names", false, { to (out1, { pb1 }), to (out2, { pb2 }) }, "", true, "Mic 1/Mic 2" },
		{ "one audio port unconnected", false, { to (out1, { pb1 }), out2 }, "", false, "*1*" },
		{ "both to one physical port: no look for repeats", false, { to (out1, { pb1 }), to (out2, { pb1 }) }, "",
		  false, "1/1" },
		{ "two other clients", false, { to (out1, { "fx:in" }), to (out2, { "amp:in" }) }, "", false, "*2*" },
		{ "two ports of one client", false, { to (out1, { "amp:in_1" }), to (out2, { "amp:in_2" }) }, "", false,
		  "amp" },
		{ "only MIDI connected", false, { out1, out2, to (midi, { "kbd:in" }) }, "", false, "-\u2295" },
		{ "a route and MIDI", false,
		  { to (out1, { "mz:Verb/audio_in 1" }), to (out2, { "mz:Verb/audio_in 2" }), to (midi, { "kbd:in" }) },
		  "Verb", false, "Verb\u2295" },
	};
	// clang-format on
	for (Case const& c : cases) {
		// The rows are built like those of the first test, and the flag set below makes the
		// difference. Two outputs on one physical port then read "1/1", and a MIDI connection
		// alone gives "-" with the MIDI mark behind it instead of the MIDI port's name.
		IOButton::LabelSource s = source (c);
		s.audio_decides = true;
		EXPECT_EQ (c.text, IOButton::make_label (s).text) << c.why;
	}
}

/* The monitor section's output: its audio ports only, named after this
 * program's track, the system's playback ports or one other client. */
TEST (IOButtonLabel, TheMonitorLabelNamesATrackTheSystemOrOneClient)
{
	// The ports carry the route's name in front, as the engine would give them; the label depends
	// on where they are connected.
	P const out1 { "Monitor/audio_out 1", A, {} };
	P const out2 { "Monitor/audio_out 2", A, {} };
	P const midi { "Monitor/midi_out 1", M, {} };
	auto to = [] (P p, std::vector<std::string> c) {
		p.connections = c;
		return p;
	};
	std::string const pb1 = "system:playback_1", pb2 = "system:playback_2";
	// There is no matched name here as in Case: a track is recognised by the program prefix on the
	// connected port. From "mz:Gtr/audio_in 1" the prefix "mz:" and everything from the slash on
	// are dropped, which leaves "Gtr". Both outputs have to lead to the same track, or the count
	// is shown.
	struct Row {
		char const* why;
		std::vector<P> ports;
		bool pretty;
		std::string text;
	};
	// clang-format off
	Row const rows[] = {
		{ "no ports", {}, false, "-" },
		{ "nothing connected", { out1, out2 }, false, "-" },
		{ "the system's playback ports", { to (out1, { pb1 }), to (out2, { pb2 }) }, false, "1/2" },
		{ "their pretty names", { to (out1, { pb1 }), to (out2, { pb2 }) }, true, "Spk 1/Spk 2" },
		{ "one track's inputs", { to (out1, { "mz:Gtr/audio_in 1" }), to (out2, { "mz:Gtr/audio_in 2" }) }, false,
		  "Gtr" },
		{ "two tracks", { to (out1, { "mz:Gtr/audio_in 1" }), to (out2, { "mz:Vox/audio_in 1" }) }, false, "*2*" },
		{ "one port unconnected", { to (out1, { pb1 }), out2 }, false, "*1*" },
		{ "three connections on two ports", { to (out1, { pb1, pb2 }), to (out2, { pb2 }) }, false, "*3*" },
		{ "one other client", { to (out1, { "amp:in_1" }), to (out2, { "amp:in_2" }) }, false, "amp" },
		{ "two other clients", { to (out1, { "fx:in" }), to (out2, { "amp:in" }) }, false, "*2*" },
		{ "a track and the system", { to (out1, { "mz:Gtr/audio_in 1" }), to (out2, { pb2 }) }, false, "*2*" },
		{ "a MIDI port counts for nothing", { to (out1, { pb1 }), to (out2, { pb2 }), to (midi, { "kbd:in" }) },
		  false, "1/2" },
		{ "a short system name keeps what follows the client", { to (out1, { "system:out" }) }, false, "out" },
	};
	// clang-format on
	for (Row const& r : rows) {
		IOButton::MonitorLabelSource s;
		s.route_name = "Monitor";
		s.ports = r.ports;
		s.program_prefix = "mz:";
		bool const pretty = r.pretty;
		// "system:playback_" is 16 characters long, so substr (16) leaves the number:
		// "system:playback_1" becomes "Spk 1". Other names, and rows without pretty names, get an
		// empty string, and the label then falls back to the port's own number.
		s.pretty_name = [pretty] (std::string const& n) {
			return pretty && n.rfind ("system:playback_", 0) == 0 ? "Spk " + n.substr (16) : std::string ();
		};
		EXPECT_EQ (r.text, IOButton::make_monitor_label (s).text) << r.why;
	}
}

// A port with a pretty name is listed by that name and one without by its full name, both escaped.
// The unconnected audio port and the connected MIDI port add no line.
TEST (IOButtonLabel, TheMonitorTooltipShowsAudioPortsWithPrettyNames)
{
	IOButton::MonitorLabelSource s;
	s.route_name = "M<1>";
	s.program_prefix = "mz:";
	s.ports = { { "M<1>/audio_out 1", A, { "system:playback_1", "x&y:in" } },
		    { "M<1>/audio_out 2", A, {} },
		    { "M<1>/midi_out 1", M, { "kbd:in" } } };
	// Just one port has a pretty name, so a single tooltip line shows both the replaced and the
	// plain form.
	s.pretty_name = [] (std::string const& n) { return n == "system:playback_1" ? "Left" : ""; };
	EXPECT_EQ ("<b>OUTPUT</b> from M&lt;1&gt;\naudio_out 1 -&gt; Left, x&amp;y:in",
		   IOButton::make_monitor_label (s).tooltip);
	// With the MIDI port alone left the bus does have a connection, yet both text and tooltip have
	// to read as if there were none.
	s.ports = { { "M<1>/midi_out 1", M, { "kbd:in" } } };
	IOButton::Label const l = IOButton::make_monitor_label (s);
	EXPECT_EQ ("<b>OUTPUT</b> from M&lt;1&gt;\nDisconnected", l.tooltip) << "MIDI shows nowhere";
	EXPECT_EQ ("-", l.text);
}
