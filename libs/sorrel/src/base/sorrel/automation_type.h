/* SORREL::AutomationType: what an automatable parameter controls. The
   numbering is stored in session files and shared with the GUI (gain lanes
   for GainAutomation, pan lanes for the pan types, trim lanes for
   TrimAutomation and BusSendLevel), so values are never renumbered.

   Plain values; any thread. */

#ifndef SORREL_AUTOMATION_TYPE_H
#define SORREL_AUTOMATION_TYPE_H

namespace SORREL {

enum AutomationType {
	NullAutomation = 0,
	GainAutomation = 1,
	PanAzimuthAutomation = 2,
	PanElevationAutomation = 3,
	PanWidthAutomation = 4,
	PanFrontBackAutomation = 5,
	PanLFEAutomation = 6,
	PluginAutomation = 7,
	PluginPropertyAutomation = 8,
	SoloAutomation = 9,
	SoloIsolateAutomation = 10,
	SoloSafeAutomation = 11,
	MuteAutomation = 12,
	MidiCCAutomation = 13,
	MidiPgmChangeAutomation = 14,
	MidiPitchBenderAutomation = 15,
	MidiChannelPressureAutomation = 16,
	MidiNotePressureAutomation = 17,
	MidiSystemExclusiveAutomation = 18,
	FadeInAutomation = 19,
	FadeOutAutomation = 20,
	EnvelopeAutomation = 21,
	RecEnableAutomation = 22,
	RecSafeAutomation = 23,
	TrimAutomation = 24,
	PhaseAutomation = 25,
	MonitoringAutomation = 26,
	BusSendLevel = 27,
	BusSendEnable = 28
};

} // namespace SORREL

#endif
