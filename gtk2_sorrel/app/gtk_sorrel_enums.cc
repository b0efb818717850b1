/*
 * Fills the enum registry with one table per GUI enumeration, each pairing a value with its name.
 * setup_gtk_sorrel_enums calls reg once per type, and reg splits the pairs into two parallel lists
 * and hands them to the EnumWriter singleton under the type's typeid name. The E macro derives a
 * name from the enumerator's own spelling, while tables of class-scoped enumerators write the pair
 * out.
 */
#include "app/gtk_sorrel_enums.h"

#include <typeinfo>

#include <gtkmm/dialog.h>

#include "kiln/enumwriter.h"

#include "app/startup_fsm.h"
#include "config/editing.h"
#include "transport/audio_clock.h"

namespace {

/* values and names side by side, in the order they are registered */
template <typename T>
void
reg (std::initializer_list<std::pair<int, const char*>> entries)
{
	// Index i in one list belongs to index i in the other, so both are filled in the same loop.
	std::vector<int> values;
	std::vector<std::string> names;
	for (auto const& e : entries) {
		values.push_back (e.first);
		names.push_back (e.second);
	}
	// The key is the typeid name of T itself, so a lookup has to use the same enumeration type.
	Kiln::EnumWriter::instance ().register_distinct (typeid (T).name (), values, names);
}

// Stringizes the argument exactly as written: E (Wide) gives { Wide, "Wide" }. Renaming an
// enumerator therefore also changes its registered name.
#define E(x)                                                                                                           \
	{                                                                                                              \
		x, #x                                                                                                  \
	}

} // namespace

void
setup_gtk_sorrel_enums ()
{
	using namespace Editing;

	// The pairs are spelled out because E (AudioClock::BBT) would register the name
	// "AudioClock::BBT", qualifier included, instead of "BBT".
	reg<AudioClock::Mode> ({ { AudioClock::Timecode, "Timecode" },
				 { AudioClock::BBT, "BBT" },
				 { AudioClock::MinSec, "MinSec" },
				 { AudioClock::Seconds, "Seconds" },
				 { AudioClock::Samples, "Samples" } });
	reg<Width> ({ E (Wide), E (Narrow) });
	reg<ImportMode> ({ E (ImportAsTrack), E (ImportToTrack), E (ImportAsRegion), E (ImportAsTapeTrack) });
	reg<EditPoint> ({ E (EditAtPlayhead), E (EditAtMouse), E (EditAtSelectedMarker) });
	reg<LayerDisplay> ({ E (Overlaid), E (Stacked) });
	// Each entry carries its own value, so the order here need not follow the enum's declaration.
	// A new enumerator has to be added by hand, since nothing derives the list from the enum.
	reg<RegionListSortType> ({ E (ByEndInFile), E (ByLength), E (ByName), E (ByPosition),
				   E (BySourceFileCreationDate), E (BySourceFileFS), E (BySourceFileLength),
				   E (BySourceFileName), E (ByStartInFile), E (ByTimestamp) });
	reg<GridType> ({ E (GridTypeNone),      E (GridTypeBar),       E (GridTypeBeat),      E (GridTypeBeatDiv2),
			 E (GridTypeBeatDiv4),  E (GridTypeBeatDiv8),  E (GridTypeBeatDiv16), E (GridTypeBeatDiv32),
			 E (GridTypeBeatDiv3),  E (GridTypeBeatDiv6),  E (GridTypeBeatDiv12), E (GridTypeBeatDiv24),
			 E (GridTypeBeatDiv5),  E (GridTypeBeatDiv10), E (GridTypeBeatDiv20), E (GridTypeBeatDiv7),
			 E (GridTypeBeatDiv14), E (GridTypeBeatDiv28), E (GridTypeTimecode),  E (GridTypeMinSec),
			 E (GridTypeCDFrame) });
	reg<SnapMode> ({ E (SnapOff), E (SnapNormal), E (SnapMagnetic) });
	reg<ZoomFocus> ({ E (ZoomFocusLeft), E (ZoomFocusRight), E (ZoomFocusCenter), E (ZoomFocusPlayhead),
			  E (ZoomFocusMouse), E (ZoomFocusEdit) });
	reg<ItemType> ({ E (RegionItem),
			 E (WaveItem),
			 E (StreamItem),
			 E (PlayheadCursorItem),
			 E (MarkerItem),
			 E (MarkerBarItem),
			 E (RangeMarkerBarItem),
			 E (CdMarkerBarItem),
			 E (VideoBarItem),
			 E (TransportMarkerBarItem),
			 E (SelectionItem),
			 E (ControlPointItem),
			 E (GainLineItem),
			 E (AutomationLineItem),
			 E (MeterMarkerItem),
			 E (TempoCurveItem),
			 E (TempoMarkerItem),
			 E (MeterBarItem),
			 E (TempoBarItem),
			 E (RegionViewNameHighlight),
			 E (RegionViewName),
			 E (StartSelectionTrimItem),
			 E (EndSelectionTrimItem),
			 E (AutomationTrackItem),
			 E (FadeInItem),
			 E (FadeInHandleItem),
			 E (FadeOutItem),
			 E (FadeOutHandleItem),
			 E (NoteItem),
			 E (FeatureLineItem),
			 E (LeftFrameHandle),
			 E (RightFrameHandle),
			 E (StartCrossFadeItem),
			 E (EndCrossFadeItem),
			 E (CrossfadeViewItem),
			 E (TimecodeRulerItem),
			 E (MinsecRulerItem),
			 E (BBTRulerItem),
			 E (SamplesRulerItem) });
	reg<MouseMode> ({ E (MouseObject), E (MouseRange), E (MouseDraw), E (MouseTimeFX), E (MouseAudition),
			  E (MouseCut), E (MouseContent) });
	// Class-scoped enumerators again, so the short names are given explicitly.
	reg<StartupFSM::MainState> ({ { StartupFSM::WaitingForPreRelease, "WaitingForPreRelease" },
				      { StartupFSM::WaitingForNewUser, "WaitingForNewUser" },
				      { StartupFSM::WaitingForSessionPath, "WaitingForSessionPath" },
				      { StartupFSM::WaitingForEngineParams, "WaitingForEngineParams" },
				      { StartupFSM::WaitingForPlugins, "WaitingForPlugins" } });
	reg<StartupFSM::DialogID> ({ { StartupFSM::PreReleaseDialog, "PreReleaseDialog" },
				     { StartupFSM::NewUserDialog, "NewUserDialog" },
				     { StartupFSM::NewSessionDialog, "NewSessionDialog" },
				     { StartupFSM::AudioMIDISetup, "AudioMIDISetup" },
				     { StartupFSM::PluginDialog, "PluginDialog" } });
	using namespace Gtk;
	// The using directive above lets E take the bare RESPONSE_ names, so they are registered
	// without the Gtk:: prefix. GTK's predefined responses are negative numbers, which the int
	// values hold as they are.
	reg<Gtk::ResponseType> ({ E (RESPONSE_NONE), E (RESPONSE_REJECT), E (RESPONSE_ACCEPT),
				  E (RESPONSE_DELETE_EVENT), E (RESPONSE_OK), E (RESPONSE_CANCEL), E (RESPONSE_CLOSE),
				  E (RESPONSE_YES), E (RESPONSE_NO), E (RESPONSE_APPLY), E (RESPONSE_HELP) });
}
