/* Playhead following: the editor's follow calls, forwarded to its
 * PlayheadFollow, and the toggles, which go through their actions
 * (ops/follow.h). */
#include "editor/editor.h"
#include "editor/ops/follow.h"
#include "editor/playhead_follow.h"

bool
Editor::follow_playhead () const
{
	return _playhead_follow->follow ();
}

bool
Editor::stationary_playhead () const
{
	return _playhead_follow->stationary ();
}

void
Editor::set_follow_playhead (bool yn, bool catch_up)
{
	_playhead_follow->set_follow (yn, catch_up);
}

void
Editor::toggle_follow_playhead ()
{
	::toggle_follow_playhead ();
}

void
Editor::set_stationary_playhead (bool yn)
{
	_playhead_follow->set_stationary (yn);
}

void
Editor::toggle_stationary_playhead ()
{
	::toggle_stationary_playhead ();
}
