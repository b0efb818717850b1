/* LaneHeights: the lanes' heights as the editor sets them. The visible
 * lane count shares the canvas height out among the lanes (-1 once a
 * lane is resized by hand); a resize by the pointer is queued and carried
 * out once on idle, for the lane and, when it is selected, the other
 * selected lanes with it. The editor makes and owns it and forwards its
 * own calls here; the actions are in editor_actions_nav.cc. GUI thread
 * only.
 */
#pragma once

#include <cstdint>

#include <sigc++/trackable.h>

#include "editor/editor_component.h"

class TimeAxisView;

class LaneHeights : public EditorComponent, public sigc::trackable
{
public:
	explicit LaneHeights (Editor*);
	/* a resize still queued goes with it */
	~LaneHeights ();

	void set_visible_track_count (int);
	void override_visible_track_count ();
	int visible_track_count () const { return _visible_track_count; }

	/* queued: applied once on idle, no lane of the resize below the
	 * smallest preset height */
	void add_to_idle_resize (TimeAxisView*, int32_t delta);
	void zoom_vertical_modifier_released ();
	/* a lane being deleted takes a resize queued for it along */
	void lane_going_away (TimeAxisView*);

private:
	static int _idle_resize (void*);
	bool idle_resize ();

	int _visible_track_count = -1;
	int _resize_idle_id = -1;
	int32_t _pending_resize_amount = 0;
	TimeAxisView* _pending_resize_view = nullptr;
};
