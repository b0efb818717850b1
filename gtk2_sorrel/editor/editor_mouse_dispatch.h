/* What a pointer event on the editor canvas asks for, decided from the kind
 * of item, the mouse mode and the modifier state alone. The press
 * dispatch (pointer_dispatch.h) carries the answers out; keeping the choice
 * here, free of widgets and sessions, lets the tables be read and checked
 * on their own.
 *
 * Plain functions of their arguments; any thread.
 */
#pragma once

#include <stdint.h>

#include <gdk/gdk.h>

#include "config/editing.h"

namespace EditorMouse {

enum SmartZone {
	SmartZoneNone = 0,
	SmartZoneObject = 1,
	SmartZoneRange = 2,
};

/* the effective mode: the smart-mode zone replaces object or range */
Editing::MouseMode effective_mode (Editing::MouseMode, int smart_zone);

/* the left or middle button's choice for one press */
enum PressAction {
	PressNothing = 0,
	PlayheadDrag,       /* the playhead, stopping the transport */
	PlayheadDragNoStop, /* the playhead from a ruler or bar */
	HideMarker,
	MarkerDrag,
	TempoTwistDrag,
	BBTRulerDrag,
	NewSkipRangeDrag,
	NewRangeMarkerDrag,
	NewCDMarkerDrag,
	NewTransportRangeDrag,
	VideoTimeLineDrag,
	MeterMarkerDrag,
	TempoEndDrag,
	TempoMarkerDrag,
	SelectionCreate,
	SelectionExtend,
	SelectionMove,
	SelectionTrimStart,
	SelectionTrimEnd,
	SelectionGrab,
	RegionTrim,          /* on the clicked region view, unless locked */
	RegionTrimAnchored,  /* the same, keeping the fade anchored */
	RegionTrimNameStrip, /* grabbing the region view's name strip */
	RegionTrimUnlocked,  /* the middle button: locks are not asked */
	RegionTrimNameStripUnlocked,
	RegionCut,
	NoteResize,
	TimeFX,
	Scrub,
	RegionCreate, /* on a MIDI lane only */
	AutomationRange,
	ControlPointDrag,
	LineDrag,
	NotePress,
	RubberbandSelect,
	RubberbandOnAutomationRegion, /* only over an automation region view */
	RegionGrab,                   /* move, copy or brush, by the modifiers and the B key */
	RegionGrabNoBrush,            /* move or copy */
	FadeInDrag,
	FadeOutDrag,
	RemoveTransient,
	FeatureLineDrag,
	AutomationLanePress,
};

struct Press {
	Press (PressAction a = PressNothing, bool h = true)
		: action (a)
		, handled (h)
	{
	}
	PressAction action;
	/* what the handler returns */
	bool handled;
};

struct PressState {
	ItemType type;
	Editing::MouseMode mouse_mode; /* the chosen one, not the effective */
	int smart_zone;
	bool smart_mode;
	uint32_t modifiers;
	unsigned button;
	/* a single press, not the second or third of a multiple click */
	bool single;
};

/* buttons 1 and 2; the smart-zone selection trim of a left press is asked
 * for separately (selection_trim_in_object_zone) */
Press press_action (PressState const&);

/* in smart mode's object zone a press on a selection trim handle also
 * trims the range; 0 when it does not */
PressAction selection_trim_in_object_zone (ItemType, int smart_zone);

/* the scroll wheel */
enum ScrollAction {
	ScrollNothing = 0,
	ZoomIn,
	ZoomOut,
	StepLeft, /* an eighth of a page */
	StepRight,
	HalfPageLeft,
	HalfPageRight,
	LaneHeightGrow, /* step_height (false) */
	LaneHeightShrink,
	LanesUp, /* one lane */
	LanesDown,
};

/* over the rulers and time bars */
ScrollAction ruler_scroll_action (GdkScrollDirection, uint32_t modifiers);
/* over the lanes */
ScrollAction lane_scroll_action (GdkScrollDirection, uint32_t modifiers);

/* the cursor a situation calls for */
enum CursorKind {
	CursorUnchanged = 0, /* the invalid marker: leave the cursor alone */
	CursorNull,          /* no cursor: the window's parent's */
	CursorGrabber,
	CursorNoteGrabber,
	CursorIBeam,
	CursorScissors,
	CursorTrimLeft,
	CursorTrimRight,
	CursorTrimLeftOneWay,
	CursorTrimRightOneWay,
	CursorFadeIn,
	CursorFadeOut,
	CursorFader,
	CursorSpeaker,
	CursorCrosshair,
	CursorStretch,
	CursorPencil,
	CursorUpDown,
	CursorLeftPointer,
};

CursorKind mode_cursor (Editing::MouseMode);
CursorKind track_cursor (int smart_zone);
/* trim capability bits of the region: 1 its start can move earlier, 8 its
 * end can move later */
CursorKind trim_cursor (bool left, unsigned trim_caps);

struct CursorState {
	Editing::MouseMode mouse_mode;
	int smart_zone;
	bool smart_mode;
	/* what the mode alone gives (mode_cursor, or the smart mode's
	 * up-down cursor over an automation range) */
	CursorKind mode_kind;
	/* an entered region view, with its trim capabilities */
	bool have_entered_region;
	unsigned trim_caps;
	/* the pointer over the name strip: nearer the start than the end */
	bool have_pointer_sample;
	bool nearer_start;
};

CursorKind canvas_cursor (ItemType, CursorState const&);

/* what a button release does when it is a click, not the end of a moved
 * drag */
enum ReleaseAction {
	ReleaseNothing = 0,
	AddMarker,
	AddCDMarker,
	AddTempo,
	AddMeter,
	StopScrubOrPlay,
	AddGainPoint,
	AddAutomationPoint,
	ClickSelection,
	RaiseRegion,
	LowerRegion,
};

struct Release {
	Release (ReleaseAction a = ReleaseNothing, bool h = true)
		: action (a)
		, handled (h)
	{
	}
	ReleaseAction action;
	bool handled;
};

/* buttons 1 and 2 (other buttons: nothing, not handled) */
Release release_action (ItemType, Editing::MouseMode effective, unsigned button, uint32_t modifiers,
			bool dragging_playhead);

} // namespace EditorMouse
