/* CanvasCursor: the editor canvas's pointer shape. The shape shown is the
 * top of a stack of cursor contexts (CursorContext holds an entry for as
 * long as it lives); each canvas item the pointer entered pushes the shape
 * that suits it, chosen from the mouse mode, the smart-mode zone and the
 * region under the pointer. A component of the editor. GUI thread only.
 */
#pragma once

#include <stddef.h>

#include <vector>

#include <boost/shared_ptr.hpp>

#include <gdkmm/cursor.h>

#include "config/editing.h"

#include "editor/editor_component.h"

class CursorContext;

class CanvasCursor : public EditorComponent
{
public:
	explicit CanvasCursor (Editor*);

	/* the stack: push gives the index of the entry made */
	size_t push (Gdk::Cursor*);
	void pop ();
	/* shows the cursor on the canvas window, the stack as it was */
	void set (Gdk::Cursor*);
	Gdk::Cursor* top () const;
	size_t stack_size () const { return _cursor_stack.size (); }
	void set_stack_entry (size_t, Gdk::Cursor*);
	/* empties the stack, default entry too: for a new cursor set */
	void clear_stack ();
	/* the canvas window shows the top of the stack again */
	void show_top ();
	boost::shared_ptr<CursorContext> busy ();

	Gdk::Cursor* which_mode_cursor () const;
	Gdk::Cursor* which_track_cursor () const;
	Gdk::Cursor* which_trim_cursor (bool left) const;
	Gdk::Cursor* which_canvas_cursor (ItemType) const;

	/* the items the pointer is in, innermost last, each with its shape */
	struct EnterContext {
		ItemType item_type;
		boost::shared_ptr<CursorContext> cursor_ctx;
	};
	void choose_canvas_cursor_on_entry (ItemType);
	/* the pointer left the innermost item */
	void pop_enter_context ();
	void update_all_enter_cursors ();
	EnterContext* get_enter_context (ItemType);
	std::vector<EnterContext> const& enter_stack () const { return _enter_stack; }
	void clear_enter_stack ();

private:
	Gdk::Cursor* cursor_of_kind (int kind) const;

	std::vector<Gdk::Cursor*> _cursor_stack;
	std::vector<EnterContext> _enter_stack;
};
