/* ScrollControls: what moves the editor's view from outside the canvas.
 * The arrow buttons beside the summary scroll the view while held, after
 * a short wait; the control surfaces' signals go to the view's commands
 * (ops/zoom.h, ops/view_nav.h) and their jog to the PlayheadTracker; the
 * lane-header area scrolls as the canvas does and deselects the lanes on
 * a click into its empty part. The editor makes and owns it and connects
 * its widgets' signals here. GUI thread only.
 */
#pragma once

#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"

#include "editor/editor_component.h"

class ScrollControls : public EditorComponent, public sigc::trackable
{
public:
	explicit ScrollControls (Editor*);

	/* the scroll buttons: a step at the press, then, after a wait, one
	 * every tenth of a second until the release */
	enum Direction { LEFT, RIGHT, UP, DOWN };
	bool scroll_press (Direction);
	void scroll_release ();

	void connect_control_surfaces ();

	/* the lane-header area's events and the vertical scroll */
	bool edit_controls_button_release (GdkEventButton*);
	bool control_layout_scroll (GdkEventScroll*);
	void tie_vertical_scrolling ();

private:
	sigc::connection _scroll_connection;
	int _scroll_callbacks = 0;
	Kiln::ScopedConnectionList _control_protocol_connections;
};
