/*
 * Turns one canvas event into a plain answer, the action, scroll step or cursor it calls for, and
 * leaves the caller to carry it out. A left press goes first through the rows that hold in every
 * mode and only then through the table of the effective mode; a middle press has a smaller table
 * of its own. Press and release answers also carry a handled flag, so an event can be consumed
 * without any action. No state is kept between calls, so a press and its later release fit
 * together only because their tables do.
 */
#include "editor/editor_mouse_dispatch.h"

#include "guikit/keyboard.h"

#include "config/sorrel_keyboard.h"

using namespace Editing;
using Guikit::Keyboard;

namespace EditorMouse {

namespace {

bool
equals (uint32_t state, uint32_t mask)
{
	return Keyboard::modifier_state_equals (state, mask);
}

bool
contains (uint32_t state, uint32_t mask)
{
	return Keyboard::modifier_state_contains (state, mask);
}

// The handles alone, not FadeInItem or FadeOutItem. left_press uses this to treat them as in
// object mode whatever the smart zone.
bool
is_fade_handle (ItemType t)
{
	return t == FadeInHandleItem || t == FadeInHandleTrimItem || t == FadeOutHandleItem ||
	       t == FadeOutHandleTrimItem;
}

bool
is_ruler (ItemType t)
{
	return t == TimecodeRulerItem || t == MinsecRulerItem || t == BBTRulerItem || t == SamplesRulerItem;
}

/* rows of the left button that mean the same in every mode; false when the
 * type has none */
bool
any_mode_press (ItemType type, uint32_t state, Press& p)
{
	// Worked out once because two groups of rows need it: the time bars with the rulers, and the
	// tempo markers.
	bool const constraint = SorrelKeyboard::indicates_constraint (state);
	switch (type) {
	case PlayheadCursorItem:
		p = PlayheadDrag;
		return true;
	case MarkerItem:
		p = equals (state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier) ? HideMarker : MarkerDrag;
		return true;
	case MarkerBarItem:
	case TempoCurveItem:
	case MeterBarItem:
	case TempoBarItem:
	case TimecodeRulerItem:
	case MinsecRulerItem:
	case BBTRulerItem:
	case SamplesRulerItem:
		if (constraint) {
			// The constraint is tested before Primary alone, so with both held the press twists
			// the tempo instead of being swallowed below.
			p = contains (state, Keyboard::PrimaryModifier) ? TempoTwistDrag : BBTRulerDrag;
		} else if (equals (state, Keyboard::PrimaryModifier)) {
			// The press is consumed without a drag, which leaves the click to the release:
			// release_action turns Primary on a tempo bar into AddTempo and on a meter bar into
			// AddMeter.
			p = PressNothing;
		} else {
			p = PlayheadDragNoStop;
		}
		return true;
	case RangeMarkerBarItem:
		// Tertiary needs only to be among the held modifiers and is asked first, so Primary with
		// Tertiary makes a skip range, not a range marker.
		if (contains (state, Keyboard::TertiaryModifier)) {
			p = NewSkipRangeDrag;
		} else if (equals (state, Keyboard::PrimaryModifier)) {
			p = NewRangeMarkerDrag;
		} else {
			p = PlayheadDragNoStop;
		}
		return true;
	case CdMarkerBarItem:
		p = equals (state, Keyboard::PrimaryModifier) ? NewCDMarkerDrag : PlayheadDragNoStop;
		return true;
	case VideoBarItem:
		p = VideoTimeLineDrag;
		return true;
	case TransportMarkerBarItem:
		p = equals (state, Keyboard::PrimaryModifier) ? NewTransportRangeDrag : PlayheadDragNoStop;
		return true;
	case MeterMarkerItem:
		p = MeterMarkerDrag;
		return true;
	case TempoMarkerItem:
		p = constraint ? TempoEndDrag : TempoMarkerDrag;
		return true;
	default:
		// p is left untouched here, so the caller must not read it after false.
		return false;
	}
}

Press
range_press (ItemType type, uint32_t state)
{
	bool const extend = equals (state, Keyboard::RangeSelectModifier);
	switch (type) {
	case SelectionItem:
		// Both modifiers together are tested before Secondary alone. The extend flag is not asked
		// on the selection itself, only in the default row.
		if (contains (state, Keyboard::PrimaryModifier | Keyboard::SecondaryModifier)) {
			return SelectionGrab;
		}
		return equals (state, Keyboard::SecondaryModifier) ? SelectionMove : SelectionCreate;
	case RegionViewNameHighlight:
		return RegionTrim;
	case StartSelectionTrimItem:
		return SelectionTrimStart;
	case EndSelectionTrimItem:
		return SelectionTrimEnd;
	default:
		/* a lane background like everything else */
		return extend ? SelectionExtend : SelectionCreate;
	}
}

Press
object_press (ItemType type, uint32_t state, bool single)
{
	// This comes before the item table, so a rubberband can start on top of a region or any other
	// item that would otherwise take the press.
	if (contains (state, Keyboard::PrimaryModifier | Keyboard::SecondaryModifier)) {
		return single ? RubberbandSelect : PressNothing;
	}
	// The later presses of a multiple click are consumed without action; otherwise a double click
	// on a region would start a second grab.
	if (!single) {
		return PressNothing;
	}
	switch (type) {
	case RegionItem:
		return RegionGrab;
	case StreamItem:
		return RubberbandSelect;
	case ControlPointItem:
		return ControlPointDrag;
	case AutomationLineItem:
		return LineDrag;
	case RegionViewNameHighlight:
	case LeftFrameHandle:
	case RightFrameHandle:
		return RegionTrim;
	case FadeInHandleTrimItem:
	case FadeOutHandleTrimItem:
		return RegionTrimAnchored;
	case RegionViewName:
		return RegionTrimNameStrip;
	case FadeInHandleItem:
		return FadeInDrag;
	case FadeOutHandleItem:
		return FadeOutDrag;
	case FeatureLineItem:
		return contains (state, Keyboard::TertiaryModifier) ? RemoveTransient : FeatureLineDrag;
	case AutomationTrackItem:
		return AutomationLanePress;
	default:
		return PressNothing;
	}
}

Press
left_press (PressState const& ps)
{
	Press p;
	// Must run before the mode is looked at: a marker or ruler has to answer alike in cut, draw or
	// range mode.
	if (any_mode_press (ps.type, ps.modifiers, p)) {
		return p;
	}
	MouseMode mode = effective_mode (ps.mouse_mode, ps.smart_zone);
	// Overrides even the range zone. With smart mode on and SmartZoneRange, a press on
	// FadeInHandleItem first resolves to MouseRange, then becomes MouseObject here and ends as
	// FadeInDrag instead of creating a selection.
	if (ps.smart_mode && is_fade_handle (ps.type)) {
		mode = MouseObject;
	}
	switch (mode) {
	case MouseRange:
		return range_press (ps.type, ps.modifiers);
	case MouseCut:
		switch (ps.type) {
		case RegionItem:
		case StreamItem:
		case RegionViewNameHighlight:
		case RegionViewName:
		case AutomationTrackItem:
		case FadeInHandleItem:
		case FadeOutHandleItem:
		case FeatureLineItem:
		case LeftFrameHandle:
		case RightFrameHandle:
			return RegionCut;
		default:
			// Not handled, unlike the plain PressNothing of object and draw mode, which converts
			// to a Press with handled true. The two fade trim handles end up here in cut mode.
			return Press (PressNothing, false);
		}
	case MouseTimeFX:
		/* without a clicked region view the handler gives false */
		return ps.type == NoteItem ? NoteResize : TimeFX;
	case MouseAudition:
		return Scrub;
	case MouseDraw:
		switch (ps.type) {
		case StreamItem:
			return RegionCreate;
		case SelectionItem:
			return AutomationRange;
		case ControlPointItem:
			return ControlPointDrag;
		case GainLineItem:
		case AutomationLineItem:
			return LineDrag;
		case NoteItem:
			return NotePress;
		default:
			return PressNothing;
		}
	case MouseContent:
		switch (ps.type) {
		case RegionItem:
			/* true only over an automation region view */
			return RubberbandOnAutomationRegion;
		case ControlPointItem:
			return ControlPointDrag;
		case GainLineItem:
		case AutomationLineItem:
			return LineDrag;
		case AutomationTrackItem:
			return RubberbandSelect;
		case NoteItem:
			return NotePress;
		default:
			return Press (PressNothing, false);
		}
	case MouseObject:
		return object_press (ps.type, ps.modifiers, ps.single);
	}
	return Press (PressNothing, false);
}

// Modifiers, smart_mode and single are not consulted, and the rows for every mode are skipped, so
// a middle press on a marker in object mode is simply not handled.
Press
middle_press (PressState const& ps)
{
	MouseMode const mode = effective_mode (ps.mouse_mode, ps.smart_zone);
	if (mode == MouseRange) {
		return PressNothing;
	}
	if (mode != MouseObject) {
		return Press (PressNothing, false);
	}
	switch (ps.type) {
	case RegionItem:
		return RegionGrabNoBrush;
	case ControlPointItem:
		return ControlPointDrag;
	case RegionViewNameHighlight:
	case LeftFrameHandle:
	case RightFrameHandle:
		return RegionTrimUnlocked;
	case RegionViewName:
		return RegionTrimNameStripUnlocked;
	default:
		return Press (PressNothing, false);
	}
}

} // namespace

// A zone of 1 or 2 wins over whatever mode is passed, not just object or range: MouseDraw with
// zone 1 gives MouseObject. Callers must pass 0 when no zone applies.
MouseMode
effective_mode (MouseMode m, int smart_zone)
{
	switch (smart_zone) {
	case SmartZoneObject:
		return MouseObject;
	case SmartZoneRange:
		return MouseRange;
	default:
		return m;
	}
}

Press
press_action (PressState const& ps)
{
	switch (ps.button) {
	case 1:
		return left_press (ps);
	case 2:
		return middle_press (ps);
	default:
		return Press (PressNothing, false);
	}
}

// Needed because press_action has no row for these handles in object mode: a single press on
// StartSelectionTrimItem in zone 1, with no modifiers, gives PressNothing there and
// SelectionTrimStart here.
PressAction
selection_trim_in_object_zone (ItemType type, int smart_zone)
{
	if (smart_zone != SmartZoneObject) {
		return PressNothing;
	}
	if (type == StartSelectionTrimItem) {
		return SelectionTrimStart;
	}
	if (type == EndSelectionTrimItem) {
		return SelectionTrimEnd;
	}
	return PressNothing;
}

ScrollAction
ruler_scroll_action (GdkScrollDirection d, uint32_t state)
{
	// Only the up and down directions look at this; a sideways wheel moves half a page with or
	// without the modifier.
	bool const horiz = equals (state, Keyboard::ScrollHorizontalModifier);
	switch (d) {
	case GDK_SCROLL_UP:
		return horiz ? StepLeft : ZoomIn;
	case GDK_SCROLL_DOWN:
		return horiz ? StepRight : ZoomOut;
	case GDK_SCROLL_LEFT:
		return HalfPageLeft;
	case GDK_SCROLL_RIGHT:
		return HalfPageRight;
	default:
		return ScrollNothing;
	}
}

ScrollAction
lane_scroll_action (GdkScrollDirection d, uint32_t state)
{
	bool const up = d == GDK_SCROLL_UP;
	switch (d) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_DOWN:
		// The zoom, step and height tests each want an exact match, so a combination that equals
		// none of them falls through to scrolling by one lane.
		if (equals (state, Keyboard::ScrollZoomHorizontalModifier)) {
			return up ? ZoomIn : ZoomOut;
		}
		if (equals (state, Keyboard::ScrollHorizontalModifier)) {
			return up ? StepLeft : StepRight;
		}
		if (equals (state, Keyboard::ScrollZoomVerticalModifier)) {
			return up ? LaneHeightGrow : LaneHeightShrink;
		}
		return up ? LanesUp : LanesDown;
	case GDK_SCROLL_LEFT:
		return StepLeft;
	case GDK_SCROLL_RIGHT:
		return StepRight;
	default:
		return ScrollNothing;
	}
}

// Object and content mode give CursorUnchanged because canvas_cursor chooses by item for them.
CursorKind
mode_cursor (MouseMode m)
{
	switch (m) {
	case MouseRange:
		return CursorIBeam;
	case MouseCut:
		return CursorScissors;
	case MouseTimeFX:
		return CursorStretch;
	case MouseAudition:
		return CursorSpeaker;
	case MouseDraw:
		return CursorPencil;
	default:
		return CursorUnchanged;
	}
}

CursorKind
track_cursor (int smart_zone)
{
	switch (smart_zone) {
	case SmartZoneNone:
	case SmartZoneObject:
		return CursorGrabber;
	case SmartZoneRange:
		return CursorIBeam;
	default:
		return CursorUnchanged;
	}
}

// Reads one bit per edge. With caps 8 the right edge gets CursorTrimRight but the left one
// CursorTrimLeftOneWay; with 9 both get the two-way form.
CursorKind
trim_cursor (bool left, unsigned caps)
{
	if (left) {
		return (caps & 1) ? CursorTrimLeft : CursorTrimLeftOneWay;
	}
	return (caps & 8) ? CursorTrimRight : CursorTrimRightOneWay;
}

namespace {

/* the last step, in every mode: bars and markers grab, rulers point */
CursorKind
final_cursor (ItemType type, CursorKind cursor)
{
	// These rows replace whatever the mode or item chose, so a marker shows the grabber even in
	// cut mode.
	switch (type) {
	case MarkerItem:
	case MarkerBarItem:
	case RangeMarkerBarItem:
	case CdMarkerBarItem:
	case VideoBarItem:
	case TransportMarkerBarItem:
	case MeterMarkerItem:
	case TempoMarkerItem:
	case MeterBarItem:
	case TempoBarItem:
	case CanvasDropZoneItem:
		return CursorGrabber;
	default:
		return is_ruler (type) ? CursorLeftPointer : cursor;
	}
}

} // namespace

CursorKind
canvas_cursor (ItemType type, CursorState const& cs)
{
	CursorKind cursor = cs.mode_kind;
	MouseMode const m = cs.mouse_mode;
	// Set ahead of the early return below, since without smart mode range mode never reaches the
	// item table, where the same two handles are listed again.
	if (m == MouseRange) {
		if (type == StartSelectionTrimItem) {
			cursor = CursorTrimLeft;
		} else if (type == EndSelectionTrimItem) {
			cursor = CursorTrimRight;
		}
	}
	// Outside object and content mode the mode's own cursor rules, apart from a few draw mode
	// items. Smart mode sends every mode on to the item table.
	if (m != MouseObject && m != MouseContent && !cs.smart_mode) {
		if (m == MouseDraw) {
			if (type == ControlPointItem || type == GainLineItem) {
				cursor = CursorFader;
			} else if (type == NoteItem) {
				return CursorNoteGrabber;
			}
		}
		return final_cursor (type, cursor);
	}
	auto edge = [&cs] (bool left) {
		// With no entered region there are no trim capabilities to read, so the edge gets
		// CursorNull.
		return cs.have_entered_region ? trim_cursor (left, cs.trim_caps) : CursorNull;
	};
	switch (type) {
	case RegionItem:
	case StreamItem:
	case AutomationTrackItem:
		cursor = track_cursor (cs.smart_zone);
		break;
	case PlayheadCursorItem:
		return CursorGrabber;
	case SelectionItem:
		return CursorIBeam;
	case ControlPointItem:
		return CursorFader;
	case GainLineItem:
	case AutomationLineItem:
	case FeatureLineItem:
	case CrossfadeViewItem:
		return CursorCrosshair;
	case RegionViewNameHighlight:
	case RegionViewName:
		// Drops the mode's cursor first: without both a region and a pointer sample, the name
		// strip leaves the cursor as it is.
		cursor = CursorUnchanged;
		if (cs.have_entered_region && cs.have_pointer_sample) {
			cursor = trim_cursor (cs.nearer_start, cs.trim_caps);
		}
		break;
	case StartSelectionTrimItem:
		return CursorTrimLeft;
	case EndSelectionTrimItem:
		return CursorTrimRight;
	case FadeInItem:
	case FadeInHandleItem:
	case FadeInHandleTrimItem:
	case StartCrossFadeItem:
		return CursorFadeIn;
	case FadeOutItem:
	case FadeOutHandleItem:
	case FadeOutHandleTrimItem:
	case EndCrossFadeItem:
		return CursorFadeOut;
	case NoteItem:
		return CursorNoteGrabber;
	case LeftFrameHandle:
		// A trim cursor appears only where a press would trim. In content mode without a zone this
		// is the I-beam; with zone 1 the effective mode is object and the edge cursor shows.
		return effective_mode (m, cs.smart_zone) != MouseObject ? CursorIBeam : edge (true);
	case RightFrameHandle:
		return effective_mode (m, cs.smart_zone) != MouseObject ? CursorIBeam : edge (false);
	default:
		break;
	}
	return final_cursor (type, cursor);
}

Release
release_action (ItemType type, MouseMode mode, unsigned button, uint32_t state, bool dragging_playhead)
{
	if (button == 2) {
		switch (mode) {
		case MouseObject:
			if (type != RegionItem) {
				return Release (ReleaseNothing, false);
			}
			// Both tests are exact, so Tertiary with Secondary fails this one and reaches the
			// next. Any other combination is consumed without moving the region between layers.
			if (equals (state, Keyboard::TertiaryModifier)) {
				return RaiseRegion;
			}
			if (equals (state, Keyboard::TertiaryModifier | Keyboard::SecondaryModifier)) {
				return LowerRegion;
			}
			return ReleaseNothing;
		case MouseRange:
		case MouseDraw:
			return ReleaseNothing;
		default:
			return Release (ReleaseNothing, false);
		}
	}
	if (button != 1) {
		return Release (ReleaseNothing, false);
	}
	bool const primary = equals (state, Keyboard::PrimaryModifier);
	switch (type) {
	// The press has already dealt with these items, or a plain click means nothing on them;
	// returning here keeps the click from falling through to ClickSelection.
	case PlayheadCursorItem:
	case MarkerItem:
	case GainLineItem:
	case AutomationLineItem:
	case StartSelectionTrimItem:
	case EndSelectionTrimItem:
	case TimecodeRulerItem:
	case MinsecRulerItem:
	case BBTRulerItem:
	case SamplesRulerItem:
		return ReleaseNothing;
	case MarkerBarItem:
		// A press on this bar starts a playhead drag, so the release that ends one must not leave
		// a marker behind.
		return dragging_playhead ? ReleaseNothing : AddMarker;
	case CdMarkerBarItem:
		return dragging_playhead ? ReleaseNothing : AddCDMarker;
	case TempoCurveItem:
	case TempoBarItem:
		return (!dragging_playhead && primary) ? AddTempo : ReleaseNothing;
	case MeterBarItem:
		return (!dragging_playhead && primary) ? AddMeter : ReleaseNothing;
	default:
		break;
	}
	// Only items without a row above get this far, so stopping a scrub by releasing over a marker
	// does not give StopScrubOrPlay.
	switch (mode) {
	case MouseAudition:
		return StopScrubOrPlay;
	case MouseDraw:
		if (type == RegionItem) {
			return AddGainPoint;
		}
		if (type == AutomationTrackItem) {
			return AddAutomationPoint;
		}
		return ClickSelection;
	default:
		return ClickSelection;
	}
}

} // namespace EditorMouse
