/*
 * Each set change replaces all three cursors, so pointers taken from the getters before it must
 * not be kept.
 */
#include "editor/mouse_cursors.h"

MouseCursors::MouseCursors ()
{
	set_cursor_set ("default");
}

void
MouseCursors::set_cursor_set (std::string const& name)
{
	_cursor_set = name;
	_grabber.reset (new Gdk::Cursor (Gdk::HAND2));
	_expand_left_right.reset (new Gdk::Cursor (Gdk::SB_H_DOUBLE_ARROW));
	_expand_up_down.reset (new Gdk::Cursor (Gdk::SB_V_DOUBLE_ARROW));
}
