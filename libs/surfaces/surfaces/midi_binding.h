/* MidiBinding: one binding of the generic MIDI surface: a MIDI message (a
 * controller, a note or a program change on a channel) and what it drives:
 * a control, one of the surface's functions, or an action of the program.
 *
 * A binding map names a control by its place, "/route/<control> <strip>":
 * the control one of gain, trim, pan, mute, solo and recenable; the strip
 * a number (the tracks and busses in the mixer's order, from 1), "master",
 * "selected" (the first of the session's selection) or a route's name. A
 * learned binding names its control by id and is kept with the session.
 *
 * A map is an XML file:
 *
 *   <MIDIBindings version="1" name="My controller">
 *     <Binding channel="1" ctl="7" uri="/route/gain 1"/>
 *     <Binding channel="1" note="60" uri="/route/mute 1" momentary="yes"/>
 *     <Binding channel="1" pgm="0" function="transport-roll"/>
 *     <Binding channel="1" ctl="20" action="Transport/ToggleRoll"/>
 *   </MIDIBindings>
 *
 * with channels 1 to 16 and numbers 0 to 127. Pure functions, any thread. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/id.h>

class XMLNode;

namespace Kiln {
class Controllable;
}

namespace SORREL {
class Route;
class Session;
class Stripable;
} // namespace SORREL

namespace SorrelSurfaces {

/* the message part of a binding */
struct MidiMessageKey {
	enum Kind { Controller, Note, Program };
	Kind kind = Controller;
	uint8_t channel = 0; /* 0 to 15 */
	uint8_t number = 0;  /* controller, note or program */

	bool operator== (MidiMessageKey const& o) const
	{
		return kind == o.kind && channel == o.channel && number == o.number;
	}
	/* "CC 7 on channel 1" */
	std::string describe () const;
	/* the key of a controller, note on or off, or program change; false
	 * for any other message */
	static bool of_message (uint8_t const* msg, size_t size, MidiMessageKey&, uint8_t& value, bool& note_on);
};

/* a control by its place: what and of which strip */
struct ControlPlace {
	enum What { Gain, Trim, Pan, Mute, Solo, RecEnable };
	What what = Gain;
	enum Strip { Number, Master, Selected, Named };
	Strip strip = Number;
	uint32_t number = 0;
	std::string name;

	/* false with why for what is no place */
	static bool parse (std::string const& uri, ControlPlace&, std::string& why);
	/* the control now at the place, or none; strips as Surface::strips
	 * gives them */
	boost::shared_ptr<Kiln::Controllable> resolve (SORREL::Session&,
						       std::vector<boost::shared_ptr<SORREL::Route>> const& strips,
						       boost::shared_ptr<SORREL::Stripable> const& selected) const;
};

/* what a surface function does */
struct MidiFunction {
	char const* name;
	/* an action of the program, or none for a request of the surface */
	char const* action_group;
	char const* action_name;
};
/* the known functions, by name; null for an unknown one. Besides the
 * transport's actions they are the views' requests of ControlProtocol:
 * undo, redo, zooms, lane steps, strip selection, timeline scrolling,
 * saved views ("goto-view-N") and closing the dialog in front. */
MidiFunction const* midi_function (std::string const& name);
std::vector<std::string> midi_function_names ();

struct MidiBinding {
	MidiMessageKey key;
	enum Target { Control, Function, Action };
	Target target = Control;
	/* a learned control's id */
	bool learned = false;
	Kiln::ID control_id;
	/* a map's control */
	ControlPlace place;
	std::string uri;
	std::string function;
	/* "Group/Name" */
	std::string action;
	/* a note holds the control on while it is held, instead of toggling */
	bool momentary = false;

	/* the binding's XML element ("Binding") and back; false with why for
	 * an element that is no binding */
	XMLNode& get_state () const;
	static bool from_state (XMLNode const&, MidiBinding&, std::string& why);
	/* "CC 7 on channel 1: /route/gain 1" */
	std::string describe () const;
};

/* A map file: its bindings, and a line for each element that is no
 * binding (left out). False with why when the file cannot be read as a
 * map at all (missing, not a regular file, too large, not XML, no
 * MIDIBindings root). */
struct MidiBindingMap {
	std::string name;
	std::vector<MidiBinding> bindings;
	std::vector<std::string> problems;

	static constexpr size_t largest_file = 1024 * 1024;
	bool read (std::string const& path, std::string& why);
};

} // namespace SorrelSurfaces
