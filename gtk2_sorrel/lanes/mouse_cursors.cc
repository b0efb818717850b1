#include "lanes/mouse_cursors.h"

MouseCursors::MouseCursors ()
{
	set_cursor_set ("default");
}

void
MouseCursors::set_cursor_set (std::string const& name)
{
	/* the icon sets carry no cursor images yet: each shape is the
	 * display's own that comes nearest */
	struct {
		std::unique_ptr<Gdk::Cursor>& c;
		Gdk::CursorType type;
	} const shapes[] = {
		{ _grabber, Gdk::HAND2 },
		{ _grabber_note, Gdk::HAND1 },
		{ _selector, Gdk::XTERM },
		{ _scissors, Gdk::X_CURSOR },
		{ _left_side_trim, Gdk::LEFT_SIDE },
		{ _right_side_trim, Gdk::RIGHT_SIDE },
		{ _anchored_left_side_trim, Gdk::LEFT_TEE },
		{ _anchored_right_side_trim, Gdk::RIGHT_TEE },
		{ _left_side_trim_right_only, Gdk::SB_RIGHT_ARROW },
		{ _right_side_trim_left_only, Gdk::SB_LEFT_ARROW },
		{ _fade_in, Gdk::BOTTOM_LEFT_CORNER },
		{ _fade_out, Gdk::BOTTOM_RIGHT_CORNER },
		{ _fader, Gdk::DOUBLE_ARROW },
		{ _speaker, Gdk::BOGOSITY },
		{ _cross_hair, Gdk::CROSSHAIR },
		{ _time_fx, Gdk::SIZING },
		{ _midi_pencil, Gdk::PENCIL },
		{ _up_down, Gdk::SB_V_DOUBLE_ARROW },
		{ _left_pointer, Gdk::LEFT_PTR },
		{ _expand_left_right, Gdk::SB_H_DOUBLE_ARROW },
		{ _expand_up_down, Gdk::SB_V_DOUBLE_ARROW },
		{ _hidden, Gdk::BLANK_CURSOR },
		{ _watch, Gdk::WATCH },
	};
	_cursor_set = name;
	for (auto const& s : shapes) {
		s.c.reset (new Gdk::Cursor (s.type));
	}
}

Gdk::Cursor*
MouseCursors::invalid () const
{
	if (!_invalid) {
		_invalid.reset (new Gdk::Cursor (Gdk::X_CURSOR));
	}
	return _invalid.get ();
}
