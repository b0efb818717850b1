/* The editor's enumerations that GUI state stores by name: edit, snap,
 * zoom and mouse modes, grid types, import modes, region list sorting, the
 * kinds of canvas items, strip width and the layer display of a lane.
 * The numbers are stored in state files, so they are never renumbered.
 *
 * Plain values; any thread.
 */
#pragma once

#include <string>

namespace Editing {

enum DisplayControl {
	FollowPlayhead = 0,
	ShowMeasures = 1,
	ShowWaveforms = 2,
	ShowWaveformsRecording = 3,
};

enum ImportPosition {
	ImportAtTimestamp = 0,
	ImportAtEditPoint = 1,
	ImportAtPlayhead = 2,
	ImportAtStart = 3,
};

enum ImportDisposition {
	ImportDistinctFiles = 0,
	ImportMergeFiles = 1,
	ImportSerializeFiles = 2,
	ImportDistinctChannels = 3,
};

/* what insert time does with the regions crossing its position */
enum InsertTimeOption {
	InsertTimeStay = 0,
	InsertTimeMove = 1,
	InsertTimeSplit = 2,
};

/* an argument of the edit-position lookups; never stored */
enum EditIgnoreOption {
	EDIT_IGNORE_NONE = 0,
	EDIT_IGNORE_PHEAD = 1,
	EDIT_IGNORE_MOUSE = 2,
};

enum ImportMode {
	ImportAsRegion = 0,
	ImportToTrack = 1,
	ImportAsTrack = 2,
	ImportAsTapeTrack = 3,
};

/* where a region action may take its regions from */
enum RegionActionTarget {
	RegionsSelected = 0x1,
	RegionEntered = 0x2,
	RegionsAtEditPoint = 0x4,
	SourceListSelection = 0x8,
};

enum EditPoint {
	EditAtPlayhead = 0,
	EditAtSelectedMarker = 1,
	EditAtMouse = 2,
};

enum RegionListSortType {
	ByEndInFile = 0,
	ByLength = 1,
	ByName = 2,
	ByPosition = 3,
	BySourceFileCreationDate = 4,
	BySourceFileFS = 5,
	BySourceFileLength = 6,
	BySourceFileName = 7,
	ByStartInFile = 8,
	ByTimestamp = 9,
};

enum GridType {
	GridTypeNone = 0,
	GridTypeBar,
	GridTypeBeat,
	GridTypeBeatDiv2,
	GridTypeBeatDiv4,
	GridTypeBeatDiv8,
	GridTypeBeatDiv16,
	GridTypeBeatDiv32,
	GridTypeBeatDiv3,
	GridTypeBeatDiv6,
	GridTypeBeatDiv12,
	GridTypeBeatDiv24,
	GridTypeBeatDiv5,
	GridTypeBeatDiv10,
	GridTypeBeatDiv20,
	GridTypeBeatDiv7,
	GridTypeBeatDiv14,
	GridTypeBeatDiv28,
	GridTypeTimecode,
	GridTypeMinSec,
	GridTypeCDFrame,
};

enum SnapMode {
	SnapOff = 0,
	SnapNormal = 1,
	SnapMagnetic = 2,
};

enum ZoomFocus {
	ZoomFocusLeft = 0,
	ZoomFocusRight,
	ZoomFocusCenter,
	ZoomFocusPlayhead,
	ZoomFocusMouse,
	ZoomFocusEdit,
};

/* what zooming to the selection fits */
enum ZoomAxis {
	Vertical = 0,
	Horizontal = 1,
	Both = 2,
};

enum MouseMode {
	MouseObject = 0,
	MouseRange = 1,
	MouseCut = 2,
	MouseTimeFX = 3,
	MouseAudition = 4,
	MouseDraw = 5,
	MouseContent = 6,
};

/* the mouse modes' names in value order, then a null entry */
extern const char* const mousemodestrs[];

/* the mode of that exact name; MouseObject for any other */
MouseMode str2mousemode (std::string const&);

/* the clipboard operations on a selection */
enum CutCopyOp : int {
	Delete = 0,
	Cut = 1,
	Copy = 2,
	Clear = 3,
};

} // namespace Editing

enum Width {
	Wide = 0,
	Narrow = 1,
};

/* Spaced: stacked with an empty row below, between and above the
 * layers, only while a region drag is over a stacked lane; never stored */
enum LayerDisplay {
	Overlaid = 0,
	Stacked = 1,
	Spaced = 2,
};

/* 26, 29 and 41 are not registered by name: they are never stored */
enum ItemType {
	RegionItem = 0,
	StreamItem = 1,
	WaveItem = 2,
	PlayheadCursorItem = 3,
	MarkerItem = 4,
	MarkerBarItem = 5,
	RangeMarkerBarItem = 6,
	CdMarkerBarItem = 7,
	VideoBarItem = 8,
	TransportMarkerBarItem = 9,
	SelectionItem = 10,
	ControlPointItem = 11,
	GainLineItem = 12,
	AutomationLineItem = 13,
	MeterMarkerItem = 14,
	TempoCurveItem = 15,
	TempoMarkerItem = 16,
	MeterBarItem = 17,
	TempoBarItem = 18,
	RegionViewNameHighlight = 19,
	RegionViewName = 20,
	StartSelectionTrimItem = 21,
	EndSelectionTrimItem = 22,
	AutomationTrackItem = 23,
	FadeInItem = 24,
	FadeInHandleItem = 25,
	FadeInHandleTrimItem = 26,
	FadeOutItem = 27,
	FadeOutHandleItem = 28,
	FadeOutHandleTrimItem = 29,
	NoteItem = 30,
	FeatureLineItem = 31,
	LeftFrameHandle = 32,
	RightFrameHandle = 33,
	StartCrossFadeItem = 34,
	EndCrossFadeItem = 35,
	CrossfadeViewItem = 36,
	TimecodeRulerItem = 37,
	MinsecRulerItem = 38,
	BBTRulerItem = 39,
	SamplesRulerItem = 40,
	CanvasDropZoneItem = 41,
};
