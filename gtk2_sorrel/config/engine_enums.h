/* The engine enumerations that GUI configuration variables hold.
 *
 * They stand here until the engine library declares them itself; the values
 * are the ones the GUI's defaults are written in. register_engine_enums()
 * enters their names in the enum registry (idempotent; GUI thread).
 */
#pragma once

namespace SORREL {

enum ScreenSaverMode {
	InhibitNever = 0,
	InhibitWhileRecording = 1,
	InhibitAlways = 2,
};

enum WaveformScale {
	Linear = 0,
	Logarithmic = 1,
};

enum WaveformShape {
	Traditional = 0,
	Rectified = 1,
};

enum ClockDeltaMode {
	NoDelta = 0,
	DeltaEditPoint = 1,
	DeltaOriginMarker = 2,
};

enum VUMeterStandard {
	VUStandardMinus2dBu = 0,
	VUStandard0dBu = 1,
	VUStandardPlus4dBu = 2,
	VUStandardPlus8dBu = 3,
};

enum MeterLineUp {
	LineUp24 = 0,
	LineUp20 = 1,
	LineUp18 = 2,
	LineUp15 = 3,
};

} // namespace SORREL

void register_engine_enums ();
