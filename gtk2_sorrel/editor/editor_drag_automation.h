/* The drags of automation lines: ControlPointDrag moves a control point
 * (and the other selected points of its line with it) in time and value;
 * a press that does not move selects the point. The move is one undo
 * step, "automation event move". GUI thread only. */
#pragma once

#include "editor/editor_drag.h"

class ControlPoint;

class ControlPointDrag : public Drag
{
public:
	ControlPointDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

private:
	ControlPoint* _point;
	double _fixed_grab_x;
	double _fixed_grab_y;
	bool _pushing;
	uint32_t _final_index;
	bool _started;
};
