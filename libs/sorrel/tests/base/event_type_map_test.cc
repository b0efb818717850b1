/* The text form of automatable parameters: each kind reads back as the
 * parameter it was written from; texts that name none give the null
 * parameter. */
#include <gtest/gtest.h>

#include <string>

#include "sorrel/automation_type.h"
#include "sorrel/event_type_map.h"

using namespace SORREL;

TEST (EventTypeMap, ParametersGoToTextAndBack)
{
	// How much of a parameter goes into the text depends on its kind: gain writes a bare name, a
	// plugin parameter its last number, a MIDI controller both channel and number, a program
	// change the channel alone. The send level holds the largest 32-bit unsigned number, which a
	// signed reading would spoil.
	struct Case {
		Tessera::Parameter p;
		char const* symbol;
	} const cases[] = {
		{ Tessera::Parameter (GainAutomation), "gain" },
		{ Tessera::Parameter (TrimAutomation), "trim" },
		{ Tessera::Parameter (SoloAutomation), "solo" },
		{ Tessera::Parameter (SoloIsolateAutomation), "solo-iso" },
		{ Tessera::Parameter (PanAzimuthAutomation), "pan-azimuth" },
		{ Tessera::Parameter (PluginAutomation, 0, 17), "parameter-17" },
		{ Tessera::Parameter (MidiCCAutomation, 3, 7), "midicc-3-7" },
		{ Tessera::Parameter (MidiPgmChangeAutomation, 15, 0), "midi-pgm-change-15" },
		{ Tessera::Parameter (BusSendLevel, 0, 4294967295u), "send-level-4294967295" },
	};
	EventTypeMap const& m = EventTypeMap::instance ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.symbol);
		EXPECT_EQ (c.symbol, m.to_symbol (c.p));
		EXPECT_EQ (c.p, m.from_symbol (c.symbol));
	}
	// A type the map has no name for gives empty text.
	EXPECT_EQ ("", m.to_symbol (Tessera::Parameter (999)));
}

TEST (EventTypeMap, TextsThatNameNoParameterGiveTheNullOne)
{
	// Each text breaks one rule: a number on a kind that takes none, a number that is missing,
	// signed or not a number, channel 16 where the last is 15, a value beyond 32 bits, or a blank
	// in front.
	for (char const* bad : { "", "gainx", "gain-1", "parameter", "parameter-", "parameter--1", "parameter-x",
				 "midicc-16-1", "midicc-1", "parameter-99999999999", "solo-", " gain" }) {
		SCOPED_TRACE (bad);
		// The null parameter is known by its type of 0.
		EXPECT_EQ (0u, EventTypeMap::instance ().from_symbol (bad).type ());
	}
}
