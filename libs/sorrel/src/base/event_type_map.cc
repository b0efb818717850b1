/*
 * Turns automation parameters into text symbols and back, both driven by the names table. An
 * entry's form says whether channel, id, both or neither follow the name after dashes:
 * MidiCCAutomation on channel 2 with id 7 is "midicc-2-7". An unknown type gives an empty string,
 * and an unknown symbol a default-constructed Parameter.
 */
#include "sorrel/event_type_map.h"

#include <cstdlib>

#include "sorrel/automation_type.h"

namespace SORREL {

namespace {

/* how a type's symbol carries the parameter's channel and id */
enum Form { Plain, WithId, WithChannel, WithChannelAndId };

struct Name {
	AutomationType type;
	char const* symbol;
	Form form;
};

// to_symbol() takes the first row with the type, from_symbol() the first row that the whole text
// fits. The spellings are also what from_symbol() accepts, so text already written with a spelling
// that is later changed would no longer be recognised.
Name const names[] = {
	{ GainAutomation, "gain", Plain },
	{ PanAzimuthAutomation, "pan-azimuth", Plain },
	{ PanElevationAutomation, "pan-elevation", Plain },
	{ PanWidthAutomation, "pan-width", Plain },
	{ PanFrontBackAutomation, "pan-frontback", Plain },
	{ PanLFEAutomation, "pan-lfe", Plain },
	{ PluginAutomation, "parameter", WithId },
	{ PluginPropertyAutomation, "property", WithId },
	{ SoloAutomation, "solo", Plain },
	{ SoloIsolateAutomation, "solo-iso", Plain },
	{ SoloSafeAutomation, "solo-safe", Plain },
	{ MuteAutomation, "mute", Plain },
	{ MidiCCAutomation, "midicc", WithChannelAndId },
	{ MidiPgmChangeAutomation, "midi-pgm-change", WithChannel },
	{ MidiPitchBenderAutomation, "midi-pitchbend", WithChannel },
	{ MidiChannelPressureAutomation, "midi-channel-pressure", WithChannel },
	{ MidiNotePressureAutomation, "midi-note-pressure", WithChannelAndId },
	{ MidiSystemExclusiveAutomation, "midi-sysex", Plain },
	{ FadeInAutomation, "fadein", Plain },
	{ FadeOutAutomation, "fadeout", Plain },
	{ EnvelopeAutomation, "envelope", Plain },
	{ RecEnableAutomation, "recenable", Plain },
	{ RecSafeAutomation, "recsafe", Plain },
	{ TrimAutomation, "trim", Plain },
	{ PhaseAutomation, "phase", Plain },
	{ MonitoringAutomation, "monitoring", Plain },
	{ BusSendLevel, "send-level", WithId },
	{ BusSendEnable, "send-enable", WithId },
};

/* a whole unsigned decimal number, no sign, no spaces */
bool
whole_number (std::string const& s, unsigned long max, unsigned long& out)
{
	// Ten digits hold 4294967295, the largest id. The digits are checked first because strtoul
	// itself would accept leading spaces and a sign.
	if (s.empty () || s.size () > 10 || s.find_first_not_of ("0123456789") != std::string::npos) {
		return false;
	}
	out = std::strtoul (s.c_str (), 0, 10);
	return out <= max;
}

} // namespace

EventTypeMap&
EventTypeMap::instance ()
{
	static EventTypeMap m;
	return m;
}

std::string
EventTypeMap::to_symbol (Tessera::Parameter const& p) const
{
	for (Name const& n : names) {
		if ((uint32_t) n.type != p.type ()) {
			continue;
		}
		std::string s = n.symbol;
		switch (n.form) {
		case WithId:
			s += "-" + std::to_string (p.id ());
			break;
		case WithChannel:
			s += "-" + std::to_string (p.channel ());
			break;
		case WithChannelAndId:
			s += "-" + std::to_string (p.channel ()) + "-" + std::to_string (p.id ());
			break;
		case Plain:
			break;
		}
		return s;
	}
	return std::string ();
}

Tessera::Parameter
EventTypeMap::from_symbol (std::string const& str) const
{
	for (Name const& n : names) {
		std::string const sym = n.symbol;
		// Only a prefix is compared, so a match is not yet the answer: "solo-iso" also begins with
		// "solo", leaves "-iso", and the search goes on to the later row.
		if (str.compare (0, sym.size (), sym) != 0) {
			continue;
		}
		std::string rest = str.substr (sym.size ());
		if (n.form == Plain) {
			if (rest.empty ()) {
				return Tessera::Parameter (n.type);
			}
			continue;
		}
		if (rest.empty () || rest[0] != '-') {
			continue;
		}
		rest = rest.substr (1);
		unsigned long a, b;
		switch (n.form) {
		case WithId:
			if (whole_number (rest, 0xffffffffUL, a)) {
				return Tessera::Parameter (n.type, 0, (uint32_t) a);
			}
			break;
		case WithChannel:
			// Channels run from 0 to 15, so the cast to uint8_t loses nothing.
			if (whole_number (rest, 15, a)) {
				return Tessera::Parameter (n.type, (uint8_t) a, 0);
			}
			break;
		case WithChannelAndId: {
			// Splits at the first dash; a further one ends up in the id part, where whole_number()
			// refuses it.
			std::string::size_type const dash = rest.find ('-');
			if (dash != std::string::npos && whole_number (rest.substr (0, dash), 15, a) &&
			    whole_number (rest.substr (dash + 1), 0xffffffffUL, b)) {
				return Tessera::Parameter (n.type, (uint8_t) a, (uint32_t) b);
			}
			break;
		}
		case Plain:
			break;
		}
	}
	return Tessera::Parameter ();
}

} // namespace SORREL
