/*
 * Decides which mouse cursor the track canvas shows and sets it on the canvas window. One stack
 * holds the cursors themselves, its bottom entry being the default that pop refuses to remove; the
 * other holds a context for each item type entered. The which_ methods turn mouse mode, smart zone
 * and entered region into a cursor kind, and cursor_of_kind maps that to a cursor of the current
 * set. When the mode or zone changes, update_all_enter_cursors makes the choice again for the
 * contexts still on the stack.
 */
#include "editor/canvas_cursor.h"

#include "kiln/error.h"
#include "sorrel/region.h"
#include "tableau/canvas.h"
#include "tableau/item.h"
#include "tableau/scroll_group.h"

#include "editor/editor.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/mouse_modes.h"
#include "editor/pointer_dispatch.h"
#include "lanes/automation_time_axis.h"
#include "lanes/cursor_context.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_view.h"

using namespace SorrelCanvas;
using namespace EditorMouse;
using SORREL::samplepos_t;

CanvasCursor::CanvasCursor (Editor* e)
	: EditorComponent (e)
{
}

// Null and invalid differ here: null removes the window's own cursor so that it takes its
// parent's, while an invalid cursor changes nothing. Before the canvas has a window the call has
// no effect.
void
CanvasCursor::set (Gdk::Cursor* c)
{
	GtkCanvas* const canvas = _editor->track_canvas ();
	if (!canvas || !canvas->get_window () || _editor->cursors ()->is_invalid (c)) {
		return;
	}
	if (c) {
		canvas->get_window ()->set_cursor (*c);
	} else {
		canvas->get_window ()->set_cursor ();
	}
}

// Returns the index of the top entry, for use with set_stack_entry. An invalid cursor is not
// pushed, so the index is then that of the entry already on top. If the stack is empty as well,
// the subtraction wraps to the largest size_t, which set_stack_entry's range test turns away.
size_t
CanvasCursor::push (Gdk::Cursor* c)
{
	if (!_editor->cursors ()->is_invalid (c)) {
		_cursor_stack.push_back (c);
		set (c);
	}
	return _cursor_stack.size () - 1;
}

boost::shared_ptr<CursorContext>
CanvasCursor::busy ()
{
	return CursorContext::create (*_editor, _editor->cursors ()->watch ());
}

void
CanvasCursor::pop ()
{
	// Null entries uncovered by the pop are removed as well. With A, null, B on the stack, B goes,
	// then the null, and A is shown.
	for (;;) {
		if (_cursor_stack.size () <= 1) {
			Kiln::error << "attempt to pop default cursor" << endmsg;
			return;
		}
		_cursor_stack.pop_back ();
		if (_cursor_stack.back ()) {
			set (_cursor_stack.back ());
			return;
		}
	}
}

Gdk::Cursor*
CanvasCursor::top () const
{
	// Null can mean an empty stack or a null entry on top.
	return _cursor_stack.empty () ? 0 : _cursor_stack.back ();
}

void
CanvasCursor::set_stack_entry (size_t i, Gdk::Cursor* c)
{
	/* a context older than a reload of the cursor set points nowhere */
	if (i < _cursor_stack.size ()) {
		// Only the entry changes; the canvas keeps its present cursor until show_top or another
		// set.
		_cursor_stack[i] = c;
	}
}

// Removes the default entry too and leaves the canvas cursor as it is, so the next push forms a
// new bottom.
void
CanvasCursor::clear_stack ()
{
	while (!_cursor_stack.empty ()) {
		_cursor_stack.pop_back ();
	}
}

void
CanvasCursor::show_top ()
{
	if (!_cursor_stack.empty ()) {
		set (_cursor_stack.back ());
	} else {
		Kiln::error << "cursor stack is empty" << endmsg;
	}
}

// CursorNull gives a null pointer, which set takes as a request to clear the cursor. A kind not
// listed gives the invalid cursor, which set and push ignore.
Gdk::Cursor*
CanvasCursor::cursor_of_kind (int kind) const
{
	MouseCursors const& c (*_editor->cursors ());
	switch (CursorKind (kind)) {
	case CursorNull:
		return 0;
	case CursorGrabber:
		return c.grabber ();
	case CursorNoteGrabber:
		return c.grabber_note ();
	case CursorIBeam:
		return c.selector ();
	case CursorScissors:
		return c.scissors ();
	case CursorTrimLeft:
		return c.left_side_trim ();
	case CursorTrimRight:
		return c.right_side_trim ();
	case CursorTrimLeftOneWay:
		return c.left_side_trim_right_only ();
	case CursorTrimRightOneWay:
		return c.right_side_trim_left_only ();
	case CursorFadeIn:
		return c.fade_in ();
	case CursorFadeOut:
		return c.fade_out ();
	case CursorFader:
		return c.fader ();
	case CursorSpeaker:
		return c.speaker ();
	case CursorCrosshair:
		return c.cross_hair ();
	case CursorStretch:
		return c.time_fx ();
	case CursorPencil:
		return c.midi_pencil ();
	case CursorUpDown:
		return c.up_down ();
	case CursorLeftPointer:
		return c.left_pointer ();
	default:
		return c.invalid ();
	}
}

namespace {

/* the trim capabilities the cursors read: 1 the start can move earlier
 * (there is source before it), 8 the end can move later */
unsigned
trim_caps (RegionView const* rv)
{
	if (!rv || !rv->region ()) {
		return 0;
	}
	boost::shared_ptr<SORREL::Region> r = rv->region ();
	unsigned caps = 0;
	// A region starting 100 samples into a source of 1000 with a length of 400 gets both bits, 9:
	// 100 is above 0, and 100 + 400 is below 1000. One that covers its whole source gets 0. The
	// length is taken from source 0 alone.
	if (r->start () > 0) {
		caps |= 1;
	}
	if (r->start () + r->length () < r->source_length (0)) {
		caps |= 8;
	}
	return caps;
}

} // namespace

Gdk::Cursor*
CanvasCursor::which_mode_cursor () const
{
	Gdk::Cursor* c = cursor_of_kind (mode_cursor (_editor->mouse_modes ().mode ()));
	if (_editor->mouse_modes ().smart_mode ()) {
		double x, y;
		_editor->get_pointer_position (x, y);
		if (x >= 0 && y >= 0) {
			ScrollGroup* const hv = _editor->get_hvscroll_group ();
			std::vector<Item*> items;
			// The pointer position is shifted by the scroll group's origin before the hit test.
			// Only the first item found is examined, so a selection beneath another item does not
			// count.
			hv->add_items_at_point (Duple (x - hv->origin ().x, y - hv->origin ().y), items);
			/* over a time selection on an automation lane a drag moves
			 * the range's level up or down */
			Item const* top = items.empty () ? 0 : items.front ();
			if (top && top->parent () && top->parent ()->get_data ("timeselection") &&
			    dynamic_cast<AutomationTimeAxisView*> (
				    _editor->trackview_by_y_position (_editor->pointer ().last_motion_y (), false)
					    .first)) {
				c = _editor->cursors ()->up_down ();
			}
		}
	}
	return c;
}

Gdk::Cursor*
CanvasCursor::which_track_cursor () const
{
	return cursor_of_kind (track_cursor (_editor->mouse_modes ().smart_mode_zone ()));
}

Gdk::Cursor*
CanvasCursor::which_trim_cursor (bool left) const
{
	// With no region entered there is no edge to trim, and the result is null rather than the
	// invalid cursor.
	RegionView const* const entered = _editor->pointer ().entered_regionview ();
	if (!entered) {
		return 0;
	}
	return cursor_of_kind (trim_cursor (left, trim_caps (entered)));
}

Gdk::Cursor*
CanvasCursor::which_canvas_cursor (ItemType type) const
{
	RegionView* const entered = _editor->pointer ().entered_regionview ();
	CursorState cs;
	cs.mouse_mode = _editor->mouse_modes ().mode ();
	cs.smart_zone = _editor->mouse_modes ().smart_mode_zone ();
	cs.smart_mode = _editor->mouse_modes ().smart_mode ();
	cs.mode_kind = mode_cursor (_editor->mouse_modes ().mode ());
	cs.have_entered_region = entered != 0;
	cs.trim_caps = trim_caps (entered);
	// These stay false unless a region is entered and the pointer gives a sample, so canvas_cursor
	// can tell a missing position from one nearer the end.
	cs.have_pointer_sample = false;
	cs.nearer_start = false;
	samplepos_t where;
	bool in_canvas;
	if (entered && _editor->mouse_sample (where, in_canvas)) {
		boost::shared_ptr<SORREL::Region> r = entered->region ();
		samplepos_t const d_start = where - r->position ();
		// The end is the region's last sample, hence the minus one. For a region at 1000 with
		// length 500 and the pointer at 1200, the distances are 200 and 299, so the start is
		// nearer; a tie counts as the end.
		samplepos_t const d_end = (r->position () + r->length () - 1) - where;
		cs.have_pointer_sample = true;
		cs.nearer_start = d_start < d_end;
	}
	CursorKind const k = canvas_cursor (type, cs);
	if (k == cs.mode_kind) {
		/* the smart mode's choice of the mode cursor stays */
		return which_mode_cursor ();
	}
	return cursor_of_kind (k);
}

void
CanvasCursor::choose_canvas_cursor_on_entry (ItemType type)
{
	// During a drag no context is added, so moving over other items does not replace the cursor.
	// An invalid choice below adds none either.
	if (_editor->drag_active ()) {
		return;
	}
	Gdk::Cursor* c = which_canvas_cursor (type);
	if (_editor->cursors ()->is_invalid (c)) {
		return;
	}
	EnterContext ctx;
	ctx.item_type = type;
	ctx.cursor_ctx = CursorContext::create (*_editor, c);
	_enter_stack.push_back (ctx);
}

void
CanvasCursor::update_all_enter_cursors ()
{
	// Each context is judged by the item type it was entered with, so those lower in the stack are
	// already up to date when the ones above them go.
	for (EnterContext& ctx : _enter_stack) {
		ctx.cursor_ctx->change (which_canvas_cursor (ctx.item_type));
	}
}

// Searches from the newest entry back, so the innermost of several contexts of one type is found.
// The pointer leads into the stack itself and must not be kept once that entry is popped or the
// stack cleared.
CanvasCursor::EnterContext*
CanvasCursor::get_enter_context (ItemType type)
{
	for (auto i = _enter_stack.rbegin (); i != _enter_stack.rend (); ++i) {
		if (i->item_type == type) {
			return &*i;
		}
	}
	return 0;
}

void
CanvasCursor::pop_enter_context ()
{
	if (!_enter_stack.empty ()) {
		_enter_stack.pop_back ();
	}
}

void
CanvasCursor::clear_enter_stack ()
{
	_enter_stack.clear ();
}
