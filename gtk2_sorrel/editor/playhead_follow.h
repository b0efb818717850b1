/* PlayheadFollow: whether the view follows the playhead, and whether it
 * then keeps the playhead still and scrolls under it rather than turning
 * pages. Both are saved with the editor's state; the toggles go through
 * their actions (ops/follow.h), whose handlers are here, so that the menus
 * agree; the scroll that acts on them is the PlayheadTracker's. The editor
 * makes and owns it and forwards its own follow calls here. GUI thread
 * only.
 */
#pragma once

#include <sigc++/trackable.h>

#include "editor/editor_component.h"

class PlayheadFollow : public EditorComponent, public sigc::trackable
{
public:
	explicit PlayheadFollow (Editor*);

	bool follow () const { return _follow_playhead; }
	bool stationary () const { return _stationary_playhead; }
	/* catch_up: a view that does not show the playhead turns to it */
	void set_follow (bool yn, bool catch_up = true);
	void set_stationary (bool yn);
	/* the handlers of the two toggle actions */
	void follow_toggled ();
	void stationary_toggled ();

private:
	bool _follow_playhead = true;
	bool _stationary_playhead = false;
};
