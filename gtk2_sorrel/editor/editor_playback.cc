/* The editor's playback commands that the other areas reach through
 * PublicEditor: each hands over to its free function in ops/playback.h. */
#include "editor/editor.h"

#include "editor/ops/playback.h"

// The leading :: is needed in this body and in the others here: inside a member function the plain
// name is looked up in the class first and finds the member itself, which hides the free function
// of the same name.
void
Editor::play_selection ()
{
	::play_selection (*this);
}

void
Editor::play_with_preroll ()
{
	::play_with_preroll (*this);
}

void
Editor::rec_with_preroll ()
{
	::rec_with_preroll (*this);
}

void
Editor::rec_with_count_in ()
{
	::rec_with_count_in (*this);
}

// The free function takes the editor first and then the member's own arguments unchanged;
// transition_to_rolling () and maybe_locate_with_edit_preroll () do the same.
void
Editor::play_solo_selection (bool restart)
{
	::play_solo_selection (*this, restart);
}

void
Editor::transition_to_rolling (bool forwards)
{
	::transition_to_rolling (*this, forwards);
}

void
Editor::jump_forward_to_mark ()
{
	::jump_forward_to_mark (*this);
}

void
Editor::jump_backward_to_mark ()
{
	::jump_backward_to_mark (*this);
}

void
Editor::set_session_start_from_playhead ()
{
	::set_session_start_from_playhead (*this);
}

void
Editor::set_session_end_from_playhead ()
{
	::set_session_end_from_playhead (*this);
}

void
Editor::toggle_location_at_playhead_cursor ()
{
	::toggle_location_at_playhead_cursor (*this);
}

void
Editor::add_location_from_playhead_cursor ()
{
	::add_location_from_playhead_cursor (*this);
}

void
Editor::remove_location_at_playhead_cursor ()
{
	::remove_location_at_playhead_cursor (*this);
}

void
Editor::set_punch_start_from_edit_point ()
{
	::set_punch_start_from_edit_point (*this);
}

void
Editor::set_punch_end_from_edit_point ()
{
	::set_punch_end_from_edit_point (*this);
}

void
Editor::set_loop_start_from_edit_point ()
{
	::set_loop_start_from_edit_point (*this);
}

void
Editor::set_loop_end_from_edit_point ()
{
	::set_loop_end_from_edit_point (*this);
}

// pos goes on as it comes, with no check of its range or of the transport's state; whether to move
// at all is left to the free function.
void
Editor::maybe_locate_with_edit_preroll (SORREL::samplepos_t pos)
{
	::maybe_locate_with_edit_preroll (*this, pos);
}
