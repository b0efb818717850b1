/*
 * Turns MIDI bytes, control URIs and XML nodes into checked values that say which message drives
 * which control, function or action. A map file goes through MidiBindingMap::read, which hands its
 * elements to MidiBinding::from_state, and that checks the target with ControlPlace::parse or
 * midi_function. MidiMessageKey::of_message turns an incoming message into a key of the same form,
 * and ControlPlace::resolve finds the control in the session it is given. Channels run from 0 to
 * 15 in a key, but from 1 to 16 in XML and in text.
 */
#include "surfaces/midi_binding.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include <kiln/compose.h>
#include <kiln/xml++.h>

#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

using namespace SORREL;

namespace SorrelSurfaces {

namespace {

// Indexed by MidiMessageKey::Kind in both directions: get_state looks up key.kind here and
// from_state casts the index back to a Kind. The order has to follow that enum, or a saved note
// would come back as another kind.
char const* const kind_attribute[] = { "ctl", "note", "pgm" };

/* a whole decimal number from lo to hi */
bool
parse_number (std::string const& s, long lo, long hi, long& v)
{
	// Nine characters at most keep the value inside a 32-bit long, 999999999 being the largest. An
	// empty string is refused here because strtol gives 0 for it and stops at its end, which would
	// pass the test below.
	if (s.empty () || s.size () > 9) {
		return false;
	}
	char* end = nullptr;
	// strtol sets errno on overflow but does not clear it, so an error left from before would fail
	// a good number. The test of *end refuses trailing text such as "12x". v may be written even
	// when the result is false.
	errno = 0;
	v = strtol (s.c_str (), &end, 10);
	return errno == 0 && end && *end == '\0' && v >= lo && v <= hi;
}

// midi_function returns pointers into this table. A row with nullptr names no action of the
// program, so whoever looks one up has to test for null before using the group and action.
MidiFunction const functions[] = {
	{ "transport-roll", "Transport", "Roll" },
	{ "transport-stop", "Transport", "Stop" },
	{ "transport-toggle-roll", "Transport", "ToggleRoll" },
	{ "transport-start", "Transport", "GotoStart" },
	{ "transport-end", "Transport", "GotoEnd" },
	{ "loop-toggle", "Transport", "Loop" },
	{ "rec-enable", "Transport", "Record" },
	{ "undo", nullptr, nullptr },
	{ "redo", nullptr, nullptr },
	{ "zoom-in", nullptr, nullptr },
	{ "zoom-out", nullptr, nullptr },
	{ "zoom-to-session", nullptr, nullptr },
	{ "step-tracks-up", nullptr, nullptr },
	{ "step-tracks-down", nullptr, nullptr },
	{ "select-next-strip", nullptr, nullptr },
	{ "select-previous-strip", nullptr, nullptr },
	{ "scroll-forward", nullptr, nullptr },
	{ "scroll-back", nullptr, nullptr },
	{ "zoom-all-tracks-in", nullptr, nullptr },
	{ "zoom-all-tracks-out", nullptr, nullptr },
	{ "zoom-selected-tracks-in", nullptr, nullptr },
	{ "zoom-selected-tracks-out", nullptr, nullptr },
	{ "close-dialog", nullptr, nullptr },
};

struct WhatName {
	ControlPlace::What what;
	char const* name;
};
// The words a URI may hold between "/route/" and the space. They are compared exactly, so "Gain"
// is refused.
WhatName const whats[] = {
	{ ControlPlace::Gain, "gain" }, { ControlPlace::Trim, "trim" }, { ControlPlace::Pan, "pan" },
	{ ControlPlace::Mute, "mute" }, { ControlPlace::Solo, "solo" }, { ControlPlace::RecEnable, "recenable" },
};

} // namespace

std::string
MidiMessageKey::describe () const
{
	char const* k = kind == Controller ? "CC" : (kind == Note ? "Note" : "Program");
	return string_compose ("%1 %2 on channel %3", k, (int) number, channel + 1);
}

// The status byte must come first; a message that starts with a data byte is refused. For example
// b2 07 64 gives Controller, channel 2, number 7 and value 100, and describe() shows that key as
// "CC 7 on channel 3". On false the key may already hold a channel and number, so it must not be
// used.
bool
MidiMessageKey::of_message (uint8_t const* msg, size_t size, MidiMessageKey& key, uint8_t& value, bool& note_on)
{
	if (!msg || size < 2 || !(msg[0] & 0x80) || (msg[1] & 0x80)) {
		return false;
	}
	uint8_t const status = msg[0] & 0xf0;
	key.channel = msg[0] & 0x0f;
	key.number = msg[1];
	// Set ahead of the switch because a program change has no third byte and leaves both as they
	// are here.
	note_on = false;
	value = 0;
	switch (status) {
	case 0xb0:
		if (size < 3 || (msg[2] & 0x80)) {
			return false;
		}
		key.kind = Controller;
		value = msg[2];
		return true;
	// Note on and note off give the same key; only note_on tells them apart.
	case 0x90:
	case 0x80:
		if (size < 3 || (msg[2] & 0x80)) {
			return false;
		}
		key.kind = Note;
		value = msg[2];
		/* a note on without velocity is a note off */
		note_on = status == 0x90 && value > 0;
		return true;
	case 0xc0:
		key.kind = Program;
		return true;
	default:
		return false;
	}
}

// "/route/gain 3" gives Gain of strip number 3, and "/route/mute Lead Vox" gives Mute of the strip
// named "Lead Vox". On false, why holds the reason and p may be partly filled.
bool
ControlPlace::parse (std::string const& uri, ControlPlace& p, std::string& why)
{
	std::string const prefix = "/route/";
	if (uri.compare (0, prefix.size (), prefix) != 0) {
		why = string_compose ("\"%1\" is no control (it begins with /route/)", uri);
		return false;
	}
	std::string::size_type const space = uri.find (' ', prefix.size ());
	if (space == std::string::npos || space + 1 >= uri.size ()) {
		why = string_compose ("\"%1\" names no strip", uri);
		return false;
	}
	std::string const what = uri.substr (prefix.size (), space - prefix.size ());
	bool known = false;
	for (WhatName const& w : whats) {
		if (what == w.name) {
			p.what = w.what;
			known = true;
		}
	}
	if (!known) {
		why = string_compose ("\"%1\" is no control of a strip", what);
		return false;
	}
	// All that follows the first space is the strip, so a name may hold spaces itself. The number
	// is tried first, then the two words, so a strip called "3" or "master" cannot be reached by
	// name. "0" is out of range as a number and is taken as a name.
	std::string const strip = uri.substr (space + 1);
	long n;
	if (parse_number (strip, 1, 100000, n)) {
		p.strip = Number;
		p.number = (uint32_t) n;
	} else if (strip == "master") {
		p.strip = Master;
	} else if (strip == "selected") {
		p.strip = Selected;
	} else {
		p.strip = Named;
		p.name = strip;
	}
	return true;
}

// Looks the strip up anew at each call, so a place can outlive the strips it points at. The result
// is null when the strip is not there, and callers have to test for that.
boost::shared_ptr<Kiln::Controllable>
ControlPlace::resolve (Session& s, std::vector<boost::shared_ptr<Route>> const& all,
		       boost::shared_ptr<Stripable> const& selected) const
{
	boost::shared_ptr<Stripable> st;
	switch (strip) {
	case Number:
		// Strips count from 1: number 3 is all[2]. The upper bound matters because parse() allows
		// up to 100000 without knowing the session.
		if (number >= 1 && number <= all.size ()) {
			st = all[number - 1];
		}
		break;
	case Master:
		st = s.routes ().master_out ();
		break;
	case Selected:
		st = selected;
		break;
	case Named:
		st = s.routes ().route_by_name (name);
		break;
	}
	if (!st) {
		return boost::shared_ptr<Kiln::Controllable> ();
	}
	switch (what) {
	case Gain:
		return st->gain_control ();
	case Trim:
		return st->trim_control ();
	case Pan:
		return st->pan_azimuth_control ();
	case Mute:
		return st->mute_control ();
	case Solo:
		return st->solo_control ();
	case RecEnable:
		return st->rec_enable_control ();
	}
	return boost::shared_ptr<Kiln::Controllable> ();
}

// The result points at static data and stays valid; null means the name is no function. For a
// saved view the shared entry does not hold the number, so the caller has to take it from the name
// again.
MidiFunction const*
midi_function (std::string const& name)
{
	for (MidiFunction const& f : functions) {
		if (name == f.name) {
			return &f;
		}
	}
	/* "goto-view-N": saved view N */
	static MidiFunction const view = { "goto-view-", nullptr, nullptr };
	long n;
	// The prefix is 10 characters long, so substr (10) is reached only when the name has at least
	// that many. "goto-view-12" leaves "12" and is taken; "goto-view-" leaves an empty string and
	// is refused.
	if (name.compare (0, 10, view.name) == 0 && parse_number (name.substr (10), 0, 1000, n)) {
		return &view;
	}
	return nullptr;
}

std::vector<std::string>
midi_function_names ()
{
	std::vector<std::string> v;
	for (MidiFunction const& f : functions) {
		v.push_back (f.name);
	}
	// A pattern to show, not a name to look up: midi_function refuses it because "N" is not a
	// number.
	v.push_back ("goto-view-N");
	return v;
}

// The node is allocated here and handed out by reference, so the caller takes it over. from_state
// reads the same attributes back.
XMLNode&
MidiBinding::get_state () const
{
	XMLNode* n = new XMLNode ("Binding");
	n->set_property ("channel", (int) key.channel + 1);
	n->set_property (kind_attribute[key.kind], (int) key.number);
	switch (target) {
	case Control:
		if (learned) {
			n->set_property ("id", control_id.to_s ());
		} else {
			n->set_property ("uri", uri);
		}
		if (momentary) {
			n->set_property ("momentary", std::string ("yes"));
		}
		break;
	case Function:
		n->set_property ("function", function);
		break;
	case Action:
		n->set_property ("action", action);
		break;
	}
	return *n;
}

// Fills b step by step while it checks, so after false b is half set and has to be thrown away.
bool
MidiBinding::from_state (XMLNode const& n, MidiBinding& b, std::string& why)
{
	if (n.name () != "Binding") {
		why = string_compose ("<%1> is no <Binding>", n.name ());
		return false;
	}
	std::string v;
	long num;
	if (!n.get_property ("channel", v) || !parse_number (v, 1, 16, num)) {
		why = "its channel is not one of 1 to 16";
		return false;
	}
	b.key.channel = (uint8_t) (num - 1);
	// All three attributes are looked at, not just the first found, so that a binding with both
	// ctl and note is refused instead of one of them winning silently.
	int kinds = 0;
	for (int k = 0; k < 3; ++k) {
		if (n.get_property (kind_attribute[k], v)) {
			++kinds;
			if (!parse_number (v, 0, 127, num)) {
				why = string_compose ("its %1 is not one of 0 to 127", kind_attribute[k]);
				return false;
			}
			b.key.kind = (MidiMessageKey::Kind) k;
			b.key.number = (uint8_t) num;
		}
	}
	if (kinds != 1) {
		why = "it needs exactly one of ctl, note and pgm";
		return false;
	}
	std::string momentary;
	b.momentary = n.get_property ("momentary", momentary) && (momentary == "yes" || momentary == "1");
	std::string id, uri, function, action;
	bool const has_id = n.get_property ("id", id), has_uri = n.get_property ("uri", uri),
		   has_function = n.get_property ("function", function), has_action = n.get_property ("action", action);
	// The bools count as 0 or 1, so the sum is the number of targets given. None at all is refused
	// just as two are.
	if ((int) has_id + (int) has_uri + (int) has_function + (int) has_action != 1) {
		why = "it needs exactly one of uri, function and action";
		return false;
	}
	if (has_id) {
		b.target = Control;
		b.learned = true;
		if (!b.control_id.string_assign (id)) {
			why = string_compose ("\"%1\" is no control id", id);
			return false;
		}
	} else if (has_uri) {
		b.target = Control;
		b.learned = false;
		b.uri = uri;
		if (!ControlPlace::parse (uri, b.place, why)) {
			return false;
		}
	} else if (has_function) {
		b.target = Function;
		b.function = function;
		if (!midi_function (function)) {
			why = string_compose ("\"%1\" is no function", function);
			return false;
		}
	} else {
		b.target = Action;
		b.action = action;
		// Both sides of the first slash need at least one character: "Transport/Roll" passes,
		// "/Roll" and "Transport/" do not. Whether the program has such an action is not checked
		// here.
		std::string::size_type const slash = action.find ('/');
		if (slash == std::string::npos || slash == 0 || slash + 1 == action.size ()) {
			why = string_compose ("\"%1\" is no action (Group/Name)", action);
			return false;
		}
	}
	// of_message gives a program change the value 0 whatever its number, so there would be nothing
	// to set a control to.
	if (b.key.kind == MidiMessageKey::Program && b.target == Control) {
		why = "a program change drives functions and actions only";
		return false;
	}
	return true;
}

std::string
MidiBinding::describe () const
{
	std::string what;
	switch (target) {
	case Control:
		what = learned ? std::string ("learned") : uri;
		break;
	case Function:
		what = function;
		break;
	case Action:
		what = action;
		break;
	}
	return key.describe () + ": " + what;
}

// Returns false only when the file as a whole cannot be used. A bad element is noted in problems
// and the others are still taken, so a caller should look at problems after true as well.
bool
MidiBindingMap::read (std::string const& path, std::string& why)
{
	// Cleared before the first check, so a read that fails leaves an empty map and not the one
	// from before.
	bindings.clear ();
	problems.clear ();
	name.clear ();
	struct stat st;
	/* a FIFO or a device would never end */
	if (stat (path.c_str (), &st) != 0) {
		why = string_compose ("%1 does not exist", path);
		return false;
	}
	if (!S_ISREG (st.st_mode)) {
		why = string_compose ("%1 is not a file", path);
		return false;
	}
	if ((size_t) st.st_size > largest_file) {
		why = string_compose ("%1 is too large for a binding map", path);
		return false;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		why = string_compose ("%1 is not an XML file: %2", path, tree.error_message ());
		return false;
	}
	XMLNode const& root = *tree.root ();
	if (root.name () != "MIDIBindings") {
		why = string_compose ("%1 is no binding map (its root is <%2>, not <MIDIBindings>)", path,
				      root.name ());
		return false;
	}
	root.get_property ("name", name);
	// Counts elements from 1, leaving out text and comments, so that the number in a problem is
	// the element's place among the others.
	int n = 0;
	for (XMLNode const* c : root.children ()) {
		if (c->is_content () || c->name () == "comment") {
			continue;
		}
		++n;
		// A new binding for each element, so nothing from a refused one is carried into the next.
		MidiBinding b;
		std::string bad;
		if (c->name () != "Binding") {
			problems.push_back (string_compose ("element %1 (<%2>) is no binding", n, c->name ()));
		} else if (!MidiBinding::from_state (*c, b, bad)) {
			problems.push_back (string_compose ("binding %1: %2", n, bad));
		} else if (b.learned) {
			problems.push_back (string_compose ("binding %1: a map names controls by uri, not by id", n));
		} else {
			bindings.push_back (b);
		}
	}
	return true;
}

} // namespace SorrelSurfaces
