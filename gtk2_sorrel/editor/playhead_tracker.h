/* PlayheadTracker: the playhead's screen update and the transport's moves.
 * The periodic update moves the playhead line, smoothed between the
 * engine's coarse reports, shows the snapped cursor and scrolls the view
 * to follow; the transport's reports (position changes, locates, loops)
 * place the playhead and the view; a control surface's jog moves both at
 * once and locates when the turning stops. The editor makes and owns it.
 * GUI thread only.
 */
#pragma once

#include <cstdint>

#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "sorrel/types.h"

#include "editor/editor_component.h"

class PlayheadTracker : public EditorComponent, public sigc::trackable
{
public:
	explicit PlayheadTracker (Editor*);

	/* the periodic update runs while a session is set */
	void start_updates ();
	void stop_updates ();
	/* the periodic update of the playhead and the follow scroll */
	void super_rapid_screen_update ();

	void map_transport_state ();
	void map_position_change (SORREL::samplepos_t);
	void located ();
	void transport_looped ();

	/* a locate command centres the view on p once its locate is reported */
	void set_locate_centre (SORREL::samplepos_t p);
	/* the locate set_session asks for is not followed by scrolling */
	void set_pending_initial_locate () { _pending_initial_locate = true; }
	/* the playhead waits for the locate asked for to be carried out */
	void set_pending_locate_request () { _pending_locate_request = true; }

	/* a control surface's jog: moves the playhead and the view at once,
	 * locates 250 ms after the last turn */
	void control_scroll (float fraction);
	void cancel_control_scroll ();

	bool dragging_playhead () const { return _dragging_playhead; }
	/* the playhead drag: the clocks and the view leave the playhead to it */
	void set_dragging_playhead (bool yn, SORREL::samplepos_t where)
	{
		_dragging_playhead = yn;
		_pending_control_scroll = where;
	}

private:
	bool locate_centre_waiting ();
	bool deferred_control_scroll (SORREL::samplepos_t);

	sigc::connection _super_rapid_screen_update_connection;
	int64_t _last_update_time = 0;
	double _err_screen_engine = 0;
	bool _pending_locate_request = false;
	/* where a locate command centres the view once its locate is reported,
	 * and since when it waits: a locate that lands elsewhere (rolling on,
	 * clamped) must not hold following off for good */
	SORREL::samplepos_t _locate_centre = -1;
	int64_t _locate_centre_since = 0;
	/* the locate set_session asks for is not followed by scrolling */
	bool _pending_initial_locate = false;

	sigc::connection _control_scroll_connection;
	bool _have_pending_control_scroll = false;
	SORREL::samplepos_t _pending_control_scroll = 0;
	bool _dragging_playhead = false;
};
