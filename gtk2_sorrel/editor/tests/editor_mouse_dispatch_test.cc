/* What a press, a release, the wheel and the pointer's item ask for, by
 * item kind, mouse mode and modifiers. */
#include <gtest/gtest.h>

#include "guikit/keyboard.h"

#include "config/sorrel_keyboard.h"
#include "editor/editor_mouse_dispatch.h"

using namespace Editing;
using namespace EditorMouse;
using Guikit::Keyboard;

namespace {

// The press and release tables, and one wheel row, spell held keys as raw GDK bits joined with |,
// so P | T means Control and Shift held together. The dispatch functions get the exact
// combination, and an extra bit can select another action: on a marker, P alone gives MarkerDrag
// while P | T gives HideMarker.
uint32_t const P = GDK_CONTROL_MASK; /* Primary */
uint32_t const S = GDK_MOD1_MASK;    /* Secondary */
uint32_t const T = GDK_SHIFT_MASK;   /* Tertiary */

// One case for press_action: the fields up to single are the input, want and handled the expected
// answer. Rows are filled by position, so a field added or moved here must be matched in each row;
// neighbouring integer fields convert into one another and a swap may well compile.
struct PressRow {
	ItemType type;
	MouseMode mode;
	int zone;
	uint32_t mods;
	unsigned button;
	// With this false, a press on a region in object mode expects PressNothing instead of
	// RegionGrab, yet still counts as handled.
	bool single;
	PressAction want;
	// Kept apart from want because PressNothing comes both ways: a region in draw mode swallows
	// the press (true), while a selection in cut mode leaves it unhandled (false).
	bool handled;
};

} // namespace

// Runs one table through press_action, then checks the two helpers that deal with smart zones
// directly. To cover a new item, mode or modifier, add a row; the loop needs no change.
TEST (EditorMouseDispatch, PressesByItemModeAndModifiers)
{
	/* the constraint role on a key of its own (not the copy key), as
	 * users set it */
	uint32_t const C = Keyboard::Level4Modifier;
	// Guard for constraint_mod, which is static and so shared with whatever else runs in this
	// process. The initializer of was runs before the constructor body and therefore saves the old
	// value; the destructor puts it back however the test ends. It has to be alive before the
	// first press_action call, and the key it sets must stay equal to C, or the rows using C would
	// test some other combination.
	struct Constraint {
		uint32_t const was = SorrelKeyboard::constraint_mod;
		Constraint () { SorrelKeyboard::constraint_mod = Keyboard::Level4Modifier; }
		~Constraint () { SorrelKeyboard::constraint_mod = was; }
	} constraint;
	// The constraint key changes the result both alone and in combination: on the marker bar P
	// gives nothing, C drags the BBT ruler and C | P twists the tempo.
	PressRow const rows[] = {
		/* the same in every mode */
		{ PlayheadCursorItem, MouseRange, SmartZoneNone, 0, 1, true, PlayheadDrag, true },
		{ MarkerItem, MouseObject, SmartZoneNone, P | T, 1, true, HideMarker, true },
		{ MarkerItem, MouseDraw, SmartZoneNone, P, 1, true, MarkerDrag, true },
		{ MarkerBarItem, MouseObject, SmartZoneNone, P, 1, true, PressNothing, true },
		{ MarkerBarItem, MouseObject, SmartZoneNone, C, 1, true, BBTRulerDrag, true },
		{ MarkerBarItem, MouseObject, SmartZoneNone, C | P, 1, true, TempoTwistDrag, true },
		{ BBTRulerItem, MouseCut, SmartZoneNone, 0, 1, true, PlayheadDragNoStop, true },
		{ RangeMarkerBarItem, MouseObject, SmartZoneNone, T | P, 1, true, NewSkipRangeDrag, true },
		{ RangeMarkerBarItem, MouseObject, SmartZoneNone, P, 1, true, NewRangeMarkerDrag, true },
		{ CdMarkerBarItem, MouseObject, SmartZoneNone, 0, 1, true, PlayheadDragNoStop, true },
		{ TempoMarkerItem, MouseRange, SmartZoneNone, C, 1, true, TempoEndDrag, true },
		{ TempoMarkerItem, MouseRange, SmartZoneNone, 0, 1, true, TempoMarkerDrag, true },
		/* range mode */
		{ StreamItem, MouseRange, SmartZoneNone, 0, 1, true, SelectionCreate, true },
		{ StreamItem, MouseRange, SmartZoneNone, T, 1, true, SelectionExtend, true },
		{ SelectionItem, MouseRange, SmartZoneNone, P | S, 1, true, SelectionGrab, true },
		{ SelectionItem, MouseRange, SmartZoneNone, S, 1, true, SelectionMove, true },
		{ RegionItem, MouseRange, SmartZoneNone, 0, 1, true, SelectionCreate, true },
		{ RegionViewNameHighlight, MouseRange, SmartZoneNone, 0, 1, true, RegionTrim, true },
		/* smart mode: the upper half of a region is range, the lower object */
		{ RegionItem, MouseObject, SmartZoneRange, 0, 1, true, SelectionCreate, true },
		{ RegionItem, MouseObject, SmartZoneObject, 0, 1, true, RegionGrab, true },
		{ FadeInHandleItem, MouseObject, SmartZoneRange, 0, 1, true, FadeInDrag, true },
		/* object mode */
		{ RegionItem, MouseObject, SmartZoneNone, 0, 1, true, RegionGrab, true },
		{ RegionItem, MouseObject, SmartZoneNone, 0, 1, false, PressNothing, true },
		{ RegionItem, MouseObject, SmartZoneNone, P | S, 1, true, RubberbandSelect, true },
		{ StreamItem, MouseObject, SmartZoneNone, 0, 1, true, RubberbandSelect, true },
		{ LeftFrameHandle, MouseObject, SmartZoneNone, 0, 1, true, RegionTrim, true },
		{ FadeOutHandleTrimItem, MouseObject, SmartZoneNone, 0, 1, true, RegionTrimAnchored, true },
		{ RegionViewName, MouseObject, SmartZoneNone, 0, 1, true, RegionTrimNameStrip, true },
		{ FeatureLineItem, MouseObject, SmartZoneNone, T, 1, true, RemoveTransient, true },
		{ WaveItem, MouseObject, SmartZoneNone, 0, 1, true, PressNothing, true },
		/* the other modes */
		{ RegionItem, MouseCut, SmartZoneNone, 0, 1, true, RegionCut, true },
		{ SelectionItem, MouseCut, SmartZoneNone, 0, 1, true, PressNothing, false },
		{ RegionItem, MouseTimeFX, SmartZoneNone, 0, 1, true, TimeFX, true },
		{ StreamItem, MouseAudition, SmartZoneNone, 0, 1, true, Scrub, true },
		{ StreamItem, MouseDraw, SmartZoneNone, 0, 1, true, RegionCreate, true },
		{ SelectionItem, MouseDraw, SmartZoneNone, 0, 1, true, AutomationRange, true },
		{ RegionItem, MouseDraw, SmartZoneNone, 0, 1, true, PressNothing, true },
		{ AutomationTrackItem, MouseContent, SmartZoneNone, 0, 1, true, RubberbandSelect, true },
		{ StreamItem, MouseContent, SmartZoneNone, 0, 1, true, PressNothing, false },
		/* the middle button: no lock test, no brush */
		{ RegionItem, MouseObject, SmartZoneNone, 0, 2, true, RegionGrabNoBrush, true },
		{ RightFrameHandle, MouseObject, SmartZoneNone, 0, 2, true, RegionTrimUnlocked, true },
		{ StreamItem, MouseObject, SmartZoneNone, 0, 2, true, PressNothing, false },
		{ RegionItem, MouseRange, SmartZoneNone, 0, 2, true, PressNothing, true },
		{ RegionItem, MouseCut, SmartZoneNone, 0, 2, true, PressNothing, false },
		/* button 3 acts on release */
		{ RegionItem, MouseObject, SmartZoneNone, 0, 3, true, PressNothing, false },
	};
	for (PressRow const& r : rows) {
		// A new state for each row, so nothing set for one case can leak into the next.
		PressState ps;
		ps.type = r.type;
		ps.mouse_mode = r.mode;
		ps.smart_zone = r.zone;
		// Smart mode is not a column of its own: it is on exactly when the row names a zone. A
		// region pressed in object mode thus expects RegionGrab with SmartZoneNone, but
		// SelectionCreate with SmartZoneRange.
		ps.smart_mode = r.zone != SmartZoneNone;
		ps.modifiers = r.mods;
		ps.button = r.button;
		ps.single = r.single;
		Press const p = press_action (ps);
		// EXPECT rather than ASSERT, so one wrong row does not hide those after it. All rows fail
		// at this same place in the source, so the streamed inputs are what identifies the row.
		EXPECT_EQ (r.want, p.action) << "type " << r.type << " mode " << r.mode << " zone " << r.zone
					     << " mods " << r.mods << " button " << r.button;
		EXPECT_EQ (r.handled, p.handled) << "type " << r.type << " mode " << r.mode;
	}
	// The end handle of a selection trims only in the object zone; the same item in the range zone
	// must give PressNothing.
	EXPECT_EQ (SelectionTrimEnd, selection_trim_in_object_zone (EndSelectionTrimItem, SmartZoneObject));
	EXPECT_EQ (PressNothing, selection_trim_in_object_zone (EndSelectionTrimItem, SmartZoneRange));
	// The range zone turns object mode into range mode, while cut mode without a zone comes back
	// as it went in.
	EXPECT_EQ (MouseRange, effective_mode (MouseObject, SmartZoneRange));
	EXPECT_EQ (MouseCut, effective_mode (MouseCut, SmartZoneNone));
}

// Each event is put to both the ruler and the lane function, since the same wheel step can mean
// different things: a plain step up zooms in over the rulers but moves the lanes up.
TEST (EditorMouseDispatch, TheWheelOverRulersAndLanes)
{
	// The modifier roles are read from Keyboard when the test runs. Their masks must differ from
	// one another for the rows to agree: were the horizontal scroll and horizontal zoom roles the
	// same key, one event would be expected to give both StepLeft and ZoomIn. The vertical zoom
	// role changes lane height only over the lanes; over the rulers it expects the same zoom as a
	// plain step.
	struct {
		GdkScrollDirection d;
		uint32_t mods;
		ScrollAction rulers;
		ScrollAction lanes;
	} const rows[] = {
		{ GDK_SCROLL_UP, 0, ZoomIn, LanesUp },
		{ GDK_SCROLL_DOWN, 0, ZoomOut, LanesDown },
		{ GDK_SCROLL_UP, Keyboard::ScrollHorizontalModifier, StepLeft, StepLeft },
		{ GDK_SCROLL_DOWN, Keyboard::ScrollHorizontalModifier, StepRight, StepRight },
		{ GDK_SCROLL_UP, Keyboard::ScrollZoomHorizontalModifier, ZoomIn, ZoomIn },
		{ GDK_SCROLL_DOWN, Keyboard::ScrollZoomHorizontalModifier, ZoomOut, ZoomOut },
		{ GDK_SCROLL_UP, Keyboard::ScrollZoomVerticalModifier, ZoomIn, LaneHeightGrow },
		{ GDK_SCROLL_DOWN, Keyboard::ScrollZoomVerticalModifier, ZoomOut, LaneHeightShrink },
		/* no role matches exactly: one lane */
		{ GDK_SCROLL_DOWN, P | T | S, ZoomOut, LanesDown },
		{ GDK_SCROLL_LEFT, 0, HalfPageLeft, StepLeft },
		{ GDK_SCROLL_RIGHT, T, HalfPageRight, StepRight },
	};
	for (auto const& r : rows) {
		EXPECT_EQ (r.rulers, ruler_scroll_action (r.d, r.mods)) << r.d << " " << r.mods;
		EXPECT_EQ (r.lanes, lane_scroll_action (r.d, r.mods)) << r.d << " " << r.mods;
	}
}

// Two expected values are easily confused: CursorUnchanged, as for a wave item in object mode, and
// CursorNull, as for a frame handle with no entered region.
TEST (EditorMouseDispatch, CursorsByModeAndItem)
{
	struct {
		ItemType type;
		MouseMode mode;
		int zone;
		bool entered;
		// Bit mask passed on as trim_caps. On the name strip near the start, 1 | 8 expects the
		// two-way left cursor and 8 alone the one-way one; near the end, 1 alone expects the
		// one-way right cursor.
		unsigned caps;
		// When false, the name strip expects CursorUnchanged even with an entered region and both
		// bits set, so nearer_start has no say in that row.
		bool pointer_known;
		bool nearer_start;
		CursorKind want;
	} const rows[] = {
		{ RegionItem, MouseObject, SmartZoneNone, false, 0, false, false, CursorGrabber },
		{ RegionItem, MouseRange, SmartZoneNone, false, 0, false, false, CursorIBeam },
		{ RegionItem, MouseCut, SmartZoneNone, false, 0, false, false, CursorScissors },
		{ RegionItem, MouseDraw, SmartZoneNone, false, 0, false, false, CursorPencil },
		{ NoteItem, MouseDraw, SmartZoneNone, false, 0, false, false, CursorNoteGrabber },
		{ ControlPointItem, MouseDraw, SmartZoneNone, false, 0, false, false, CursorFader },
		{ GainLineItem, MouseDraw, SmartZoneNone, false, 0, false, false, CursorFader },
		{ RegionItem, MouseObject, SmartZoneRange, false, 0, false, false, CursorIBeam },
		{ StartSelectionTrimItem, MouseRange, SmartZoneNone, false, 0, false, false, CursorTrimLeft },
		{ WaveItem, MouseObject, SmartZoneNone, false, 0, false, false, CursorUnchanged },
		/* the name strip: the nearer edge, one way when it cannot grow */
		{ RegionViewNameHighlight, MouseObject, SmartZoneNone, true, 1 | 8, true, true, CursorTrimLeft },
		{ RegionViewNameHighlight, MouseObject, SmartZoneNone, true, 1 | 8, true, false, CursorTrimRight },
		{ RegionViewNameHighlight, MouseObject, SmartZoneNone, true, 8, true, true, CursorTrimLeftOneWay },
		{ RegionViewNameHighlight, MouseObject, SmartZoneNone, true, 1, true, false, CursorTrimRightOneWay },
		{ RegionViewNameHighlight, MouseObject, SmartZoneNone, true, 9, false, false, CursorUnchanged },
		{ LeftFrameHandle, MouseObject, SmartZoneNone, true, 1, false, false, CursorTrimLeft },
		{ LeftFrameHandle, MouseObject, SmartZoneNone, false, 1, false, false, CursorNull },
		{ LeftFrameHandle, MouseObject, SmartZoneRange, true, 1, false, false, CursorIBeam },
		{ FadeOutHandleItem, MouseContent, SmartZoneNone, false, 0, false, false, CursorFadeOut },
		/* bars and markers grab, rulers point, in every mode */
		{ MarkerBarItem, MouseDraw, SmartZoneNone, false, 0, false, false, CursorGrabber },
		{ TempoMarkerItem, MouseCut, SmartZoneNone, false, 0, false, false, CursorGrabber },
		{ CanvasDropZoneItem, MouseRange, SmartZoneNone, false, 0, false, false, CursorGrabber },
		{ SamplesRulerItem, MouseObject, SmartZoneNone, false, 0, false, false, CursorLeftPointer },
		{ TimecodeRulerItem, MouseTimeFX, SmartZoneNone, false, 0, false, false, CursorLeftPointer },
	};
	for (auto const& r : rows) {
		CursorState cs;
		cs.mouse_mode = r.mode;
		cs.smart_zone = r.zone;
		cs.smart_mode = r.zone != SmartZoneNone;
		// The mode's own cursor comes from mode_cursor instead of a column, so the two functions
		// are tested as a pair and a failing row may be the fault of either.
		cs.mode_kind = mode_cursor (r.mode);
		cs.have_entered_region = r.entered;
		cs.trim_caps = r.caps;
		cs.have_pointer_sample = r.pointer_known;
		cs.nearer_start = r.nearer_start;
		EXPECT_EQ (r.want, canvas_cursor (r.type, cs)) << "type " << r.type << " mode " << r.mode;
	}
}

// Covers releases that end a click, where the item, mode, button and modifiers pick the action.
// The same item can need a modifier to act: the tempo bar expects nothing on a plain click and
// AddTempo with P.
TEST (EditorMouseDispatch, ReleasesThatAreClicks)
{
	struct {
		ItemType type;
		MouseMode mode;
		unsigned button;
		uint32_t mods;
		// Separates a click from the end of a playhead drag: on the marker bar, false expects
		// AddMarker and true expects ReleaseNothing, though the release is handled in both cases.
		bool playhead_dragged;
		ReleaseAction want;
		// As with presses, doing nothing does not settle this: a middle button release on a stream
		// is handled in draw mode but not in object or cut mode.
		bool handled;
	} const rows[] = {
		{ MarkerBarItem, MouseObject, 1, 0, false, AddMarker, true },
		{ MarkerBarItem, MouseObject, 1, 0, true, ReleaseNothing, true },
		{ CdMarkerBarItem, MouseRange, 1, 0, false, AddCDMarker, true },
		{ TempoBarItem, MouseObject, 1, 0, false, ReleaseNothing, true },
		{ TempoBarItem, MouseObject, 1, P, false, AddTempo, true },
		{ MeterBarItem, MouseObject, 1, P, false, AddMeter, true },
		{ TimecodeRulerItem, MouseObject, 1, 0, false, ReleaseNothing, true },
		{ RegionItem, MouseObject, 1, 0, false, ClickSelection, true },
		{ StreamItem, MouseRange, 1, 0, false, ClickSelection, true },
		{ RegionItem, MouseDraw, 1, 0, false, AddGainPoint, true },
		{ AutomationTrackItem, MouseDraw, 1, 0, false, AddAutomationPoint, true },
		{ RegionItem, MouseAudition, 1, 0, false, StopScrubOrPlay, true },
		{ RegionItem, MouseObject, 2, T, false, RaiseRegion, true },
		{ RegionItem, MouseObject, 2, T | S, false, LowerRegion, true },
		{ StreamItem, MouseObject, 2, 0, false, ReleaseNothing, false },
		{ StreamItem, MouseDraw, 2, 0, false, ReleaseNothing, true },
		{ StreamItem, MouseCut, 2, 0, false, ReleaseNothing, false },
		{ RegionItem, MouseObject, 4, 0, false, ReleaseNothing, false },
	};
	for (auto const& r : rows) {
		Release const got = release_action (r.type, r.mode, r.button, r.mods, r.playhead_dragged);
		// The message leaves out the modifiers and playhead_dragged, so rows differing only in
		// those, such as the two for the tempo bar, are told apart by the expected action.
		EXPECT_EQ (r.want, got.action) << "type " << r.type << " mode " << r.mode << " button " << r.button;
		EXPECT_EQ (r.handled, got.handled) << "type " << r.type << " mode " << r.mode;
	}
}
