/*
 * Tells the EnumWriter the names of the enum values used in settings, so that they can be written
 * and read as text. register_config_enums is the way in and runs register_all a single time. Each
 * enum goes through one of two helpers: distinct for a choice of one value, bits for flags that
 * may be combined. Both file the lists under the enum's typeid name.
 */
#include "sorrel/config_types.h"
#include "sorrel/note_mode.h"
#include "sorrel/timecode_format.h"
#include "sorrel/types.h"

#include <mutex>
#include <typeinfo>

#include <kiln/enumwriter.h>

namespace SORREL {

namespace {

// Registers an enum whose variables hold one of the listed values at a time. Values and names are
// paired by position. The compiler checks neither that the lists are equally long nor that the
// values belong to E, since they arrive as plain ints; a value of another enum would compile.
template <typename E>
void
distinct (std::vector<int> const& values, std::vector<std::string> const& names)
{
	// The key is the compiler's own string for the type, so a lookup has to build it with typeid
	// as well. It can differ between compilers and is no name to store in a file.
	Kiln::EnumWriter::instance ().register_distinct (typeid (E).name (), values, names);
}

// The same pairing for enums used as flags, where a variable may hold several values joined by
// "or". An enum registered with the wrong helper would still compile, so the choice has to follow
// how its variables are used.
template <typename E>
void
bits (std::vector<int> const& values, std::vector<std::string> const& names)
{
	Kiln::EnumWriter::instance ().register_bits (typeid (E).name (), values, names);
}

// To add an enum, give it an entry here; to add a value to an enum, extend both of its lists at
// the same position. The names end up in saved settings, so changing a string here means that
// files written earlier no longer match.
void
register_all ()
{
	distinct<AFLPosition> ({ AFLFromBeforeProcessors, AFLFromAfterProcessors },
			       { "AFLFromBeforeProcessors", "AFLFromAfterProcessors" });
	distinct<PFLPosition> ({ PFLFromBeforeProcessors, PFLFromAfterProcessors },
			       { "PFLFromBeforeProcessors", "PFLFromAfterProcessors" });
	distinct<ListenPosition> ({ AfterFaderListen, PreFaderListen }, { "AfterFaderListen", "PreFaderListen" });
	distinct<FadeShape> ({ FadeLinear, FadeFast, FadeSlow, FadeConstantPower, FadeSymmetric },
			     { "FadeLinear", "FadeFast", "FadeSlow", "FadeConstantPower", "FadeSymmetric" });
	distinct<DenormalModel> ({ DenormalNone, DenormalFTZ, DenormalDAZ, DenormalFTZDAZ },
				 { "DenormalNone", "DenormalFTZ", "DenormalDAZ", "DenormalFTZDAZ" });
	distinct<NoteMode> ({ Sustained, Percussive }, { "Sustained", "Percussive" });
	distinct<ColorMode> ({ MeterColors, ChannelColors, TrackColor },
			     { "MeterColors", "ChannelColors", "TrackColor" });
	distinct<EditMode> ({ Slide, Splice, Ripple, Lock }, { "Slide", "Splice", "Ripple", "Lock" });
	// Flags, because connecting to the physical ports and to the master can both be wanted at
	// once.
	bits<AutoConnectOption> ({ AutoConnectPhysical, AutoConnectMaster },
				 { "AutoConnectPhysical", "AutoConnectMaster" });
	distinct<LayerModel> ({ LaterHigher, Manual }, { "LaterHigher", "Manual" });
	distinct<LoopFadeChoice> ({ NoLoopFade, EndLoopFade, BothLoopFade, XFadeLoop },
				  { "NoLoopFade", "EndLoopFade", "BothLoopFade", "XFadeLoop" });
	// The two lists break their lines at different places, so count positions when adding a type:
	// MeterIEC1DIN, for instance, is the seventh entry in both.
	bits<MeterType> ({ MeterMaxSignal, MeterMaxPeak, MeterPeak, MeterKrms, MeterK20, MeterK14, MeterIEC1DIN,
			   MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterVU, MeterK12, MeterPeak0dB, MeterMCP },
			 { "MeterMaxSignal", "MeterMaxPeak", "MeterPeak", "MeterKrms", "MeterK20", "MeterK14",
			   "MeterIEC1DIN", "MeterIEC1NOR", "MeterIEC2BBC", "MeterIEC2EBU", "MeterVU", "MeterK12",
			   "MeterPeak0dB", "MeterMCP" });
	distinct<MeterPoint> ({ MeterInput, MeterPreFader, MeterPostFader, MeterOutput, MeterCustom },
			      { "MeterInput", "MeterPreFader", "MeterPostFader", "MeterOutput", "MeterCustom" });
	distinct<DiskIOPoint> ({ DiskIOPreFader, DiskIOPostFader, DiskIOCustom },
			       { "DiskIOPreFader", "DiskIOPostFader", "DiskIOCustom" });
	distinct<MonitorModel> ({ HardwareMonitoring, SoftwareMonitoring, ExternalMonitoring },
				{ "HardwareMonitoring", "SoftwareMonitoring", "ExternalMonitoring" });
	distinct<RangeSelectionAfterSplit> ({ ClearSel, PreserveSel, ForceSel },
					    { "ClearSel", "PreserveSel", "ForceSel" });
	// The first name is "None" and not the enumerator's own, NoSelectionAfterSplit; the strings
	// are what counts in a file, so the two may differ.
	distinct<RegionSelectionAfterSplit> (
		{ NoSelectionAfterSplit, NewlyCreatedLeft, NewlyCreatedRight, NewlyCreatedBoth, Existing,
		  ExistingNewlyCreatedLeft, ExistingNewlyCreatedRight, ExistingNewlyCreatedBoth },
		{ "None", "NewlyCreatedLeft", "NewlyCreatedRight", "NewlyCreatedBoth", "Existing",
		  "ExistingNewlyCreatedLeft", "ExistingNewlyCreatedRight", "ExistingNewlyCreatedBoth" });
	distinct<RegionEquivalence> ({ Exact, Enclosed, Overlap, LayerTime },
				     { "Exact", "Enclosed", "Overlap", "LayerTime" });
	distinct<BufferingPreset> ({ SmallSession, MediumSession, LargeSession, CustomBuffering },
				   { "SmallSession", "MediumSession", "LargeSession", "CustomBuffering" });
	distinct<ShuttleUnits> ({ Percentage, Semitones }, { "Percentage", "Semitones" });
	distinct<ShuttleBehaviour> ({ Sprung, Wheel }, { "Sprung", "Wheel" });
	distinct<InsertMergePolicy> ({ InsertMergeReject, InsertMergeRelax, InsertMergeReplace,
				       InsertMergeTruncateExisting, InsertMergeTruncateAddition, InsertMergeExtend },
				     { "InsertMergeReject", "InsertMergeRelax", "InsertMergeReplace",
				       "InsertMergeTruncateExisting", "InsertMergeTruncateAddition",
				       "InsertMergeExtend" });
	distinct<MonitorChoice> ({ MonitorAuto, MonitorInput, MonitorDisk, MonitorCue },
				 { "MonitorAuto", "MonitorInput", "MonitorDisk", "MonitorCue" });
	distinct<SampleFormat> ({ FormatFloat, FormatInt24, FormatInt16 },
				{ "FormatFloat", "FormatInt24", "FormatInt16" });
	// Session files hold these names while the GUI uses the numbers, so neither side can be
	// changed freely: RF64_WAV has to stay both 7 and "RF64_WAV".
	distinct<HeaderFormat> ({ BWF, WAVE, WAVE64, CAF, AIFF, iXML, RF64, RF64_WAV, MBWF, FLAC },
				{ "BWF", "WAVE", "WAVE64", "CAF", "AIFF", "iXML", "RF64", "RF64_WAV", "MBWF", "FLAC" });
	// The names leave out the Timecode qualifier. The drop-frame formats follow their plain
	// counterparts in both lists, as with timecode_2997 in fifth place and timecode_2997drop in
	// sixth.
	distinct<Timecode::TimecodeFormat> (
		{ Timecode::timecode_23976, Timecode::timecode_24, Timecode::timecode_24976, Timecode::timecode_25,
		  Timecode::timecode_2997, Timecode::timecode_2997drop, Timecode::timecode_2997000,
		  Timecode::timecode_2997000drop, Timecode::timecode_30, Timecode::timecode_30drop,
		  Timecode::timecode_5994, Timecode::timecode_60 },
		{ "timecode_23976", "timecode_24", "timecode_24976", "timecode_25", "timecode_2997",
		  "timecode_2997drop", "timecode_2997000", "timecode_2997000drop", "timecode_30", "timecode_30drop",
		  "timecode_5994", "timecode_60" });
}

} // anonymous namespace

void
register_config_enums ()
{
	// Several configurations may call this, also from different threads: one call does the
	// registering, and others arriving meanwhile wait until it is done, so no caller returns to a
	// half-filled table.
	static std::once_flag once;
	std::call_once (once, register_all);
}

} // namespace SORREL
