/* The engine enumerations held by the program-wide and session
   configurations. Their numbers are stored in configuration and session
   files and shown by the GUI, so they are never renumbered.
   register_config_enums() gives them their names in the Kiln::EnumWriter
   (the configurations call it themselves; calling it again is harmless).

   Plain values; any thread. */

#ifndef SORREL_CONFIG_TYPES_H
#define SORREL_CONFIG_TYPES_H

namespace SORREL {

enum AFLPosition {
	AFLFromBeforeProcessors = 0, /* immediately post-fader */
	AFLFromAfterProcessors = 1   /* after post-fader processors, before pan */
};

enum PFLPosition { PFLFromBeforeProcessors = 0, PFLFromAfterProcessors = 1 };

enum ListenPosition { AfterFaderListen = 0, PreFaderListen = 1 };

enum FadeShape { FadeLinear = 0, FadeFast = 1, FadeSlow = 2, FadeConstantPower = 3, FadeSymmetric = 4 };

enum DenormalModel { DenormalNone = 0, DenormalFTZ = 1, DenormalDAZ = 2, DenormalFTZDAZ = 3 };

enum EditMode { Slide = 0, Splice = 1, Ripple = 2, Lock = 3 };

/* bit flags */
enum AutoConnectOption { ManualConnect = 0x0, AutoConnectPhysical = 0x1, AutoConnectMaster = 0x2 };

enum LayerModel { LaterHigher = 0, Manual = 1 };

enum LoopFadeChoice { NoLoopFade = 0, EndLoopFade = 1, BothLoopFade = 2, XFadeLoop = 3 };

/* bit flags */
enum MeterType {
	MeterMaxSignal = 0x0001,
	MeterMaxPeak = 0x0002,
	MeterPeak = 0x0004,
	MeterKrms = 0x0008,
	MeterK20 = 0x0010,
	MeterK14 = 0x0020,
	MeterIEC1DIN = 0x0040,
	MeterIEC1NOR = 0x0080,
	MeterIEC2BBC = 0x0100,
	MeterIEC2EBU = 0x0200,
	MeterVU = 0x0400,
	MeterK12 = 0x0800,
	MeterPeak0dB = 0x1000,
	MeterMCP = 0x2000
};

/* where a route's meter reads its signal */
enum MeterPoint {
	MeterInput = 0,     // as the route receives it
	MeterPreFader = 1,  // before the gain stage
	MeterPostFader = 2, // after the gain stage
	MeterOutput = 3,    // as the route sends it (after its VCA masters)
	MeterCustom = 4     // before the processor at the route's custom position
};

/* where a track's disk reader and writer sit among its processors */
enum DiskIOPoint {
	DiskIOPreFader = 0,  // before them all
	DiskIOPostFader = 1, // after them all, before the main outputs
	DiskIOCustom = 2     // before the processor at the track's custom position
};

enum MonitorModel {
	HardwareMonitoring = 0, /* via the audio driver */
	SoftwareMonitoring = 1, /* by the program */
	ExternalMonitoring = 2  /* by the audio hardware */
};

enum RangeSelectionAfterSplit { ClearSel = 0, PreserveSel = 1, ForceSel = 2 };

enum RegionSelectionAfterSplit {
	NoSelectionAfterSplit = 0, /* not "None": X11 defines that as a macro */
	NewlyCreatedLeft = 1,
	NewlyCreatedRight = 2,
	NewlyCreatedBoth = 3,
	Existing = 4,
	ExistingNewlyCreatedLeft = 5,
	ExistingNewlyCreatedRight = 6,
	ExistingNewlyCreatedBoth = 7
};

enum RegionEquivalence { Exact = 0, Enclosed = 1, Overlap = 2, LayerTime = 3 };

/* the disk buffers by session size; the engine sets both buffer lengths
 * for the first three, the user for Custom */
enum BufferingPreset { SmallSession = 0, MediumSession = 1, LargeSession = 2, CustomBuffering = 3 };

enum ShuttleUnits { Percentage = 0, Semitones = 1 };

/* sprung: the shuttle's speed holds only while it is dragged */
enum ShuttleBehaviour { Sprung = 0, Wheel = 1 };

/* what happens to a MIDI note that overlaps another on the same channel */
enum InsertMergePolicy {
	InsertMergeReject = 0,
	InsertMergeRelax = 1,
	InsertMergeReplace = 2,
	InsertMergeTruncateExisting = 3,
	InsertMergeTruncateAddition = 4,
	InsertMergeExtend = 5
};

/* where tracks listen: what they play back, or their inputs */
enum MonitorChoice { MonitorAuto = 0, MonitorInput = 1, MonitorDisk = 2, MonitorCue = 3 };

void register_config_enums ();

} // namespace SORREL

#endif
