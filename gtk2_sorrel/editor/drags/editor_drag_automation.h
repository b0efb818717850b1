/* The drags of automation lines. ControlPointDrag moves a control point
 * (with the push-points modifier the points after it too) in time and
 * value, stopping once at unity gain; LineDrag moves the segment between
 * two points up or down, and a click on the line adds a point there. A
 * move is one undo step. GUI thread only. */
#pragma once

#include "editor/drags/editor_drag.h"

class AutomationLine;
class ControlPoint;

class ControlPointDrag : public Drag
{
public:
	ControlPointDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool active (Editing::MouseMode) override { return true; }

private:
	ControlPoint* _point;
	double _fixed_grab_x;
	double _fixed_grab_y;
	double _cumulative_x_drag;
	double _cumulative_y_drag;
	bool _pushing;
	uint32_t _final_index;
	/* the height of unity gain, as a fraction of a line's */
	static double _zero_gain_fraction;
};

class LineDrag : public Drag
{
public:
	LineDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

private:
	AutomationLine* _line;
	double _fixed_grab_x;
	double _fixed_grab_y;
	double _cumulative_y_drag;
	uint32_t _before;
	uint32_t _after;
	bool _grabbed;
};
