/*
 * Pushes a cursor on the editor's stack and keeps the index it got, to replace or remove that
 * entry later. Comparing the index with the stack size tells whether the entry is on top.
 */
#include "lanes/cursor_context.h"

#include "lanes/public_editor.h"

CursorContext::CursorContext (PublicEditor& editor, Gdk::Cursor* cursor)
	: _editor (editor)
	, _index (no_entry)
{
	/* the invalid cursor is not pushed: this context then holds no
	 * entry, and must not pop or change another's */
	size_t const before = editor.cursor_stack_size ();
	size_t const i = editor.push_canvas_cursor (cursor);
	if (editor.cursor_stack_size () > before) {
		_index = i;
	}
}

CursorContext::~CursorContext ()
{
	if (_index == no_entry) {
		return;
	}
	if (_index + 1 == _editor.cursor_stack_size ()) {
		_editor.pop_canvas_cursor ();
	} else {
		// With three entries, index 2 is popped, but index 1 is only blanked, so the indices other
		// contexts hold stay valid.
		_editor.set_cursor_stack_entry (_index, 0);
	}
}

CursorContext::Handle
CursorContext::create (PublicEditor& editor, Gdk::Cursor* cursor)
{
	return Handle (new CursorContext (editor, cursor));
}

void
CursorContext::change (Gdk::Cursor* cursor)
{
	if (_index == no_entry) {
		return;
	}
	_editor.set_cursor_stack_entry (_index, cursor);
	if (_index + 1 == _editor.cursor_stack_size ()) {
		_editor.set_canvas_cursor (cursor);
	}
}

void
CursorContext::set (Handle* handle, PublicEditor& editor, Gdk::Cursor* cursor)
{
	if (*handle) {
		(*handle)->change (cursor);
	} else {
		*handle = create (editor, cursor);
	}
}
