/* The drag along a marker bar that makes a new range: a skip range or a
 * range marker in the range-marker bar, a CD range in the CD-marker bar, a
 * loop or punch range (through the bar's menu) in the transport-marker bar.
 * The range shows in the bar and over the lanes while the pointer moves; the
 * new location is added on release as one undo step. GUI thread only. */
#pragma once

#include "editor/drags/editor_drag.h"

namespace SorrelCanvas {
class Rectangle;
}

namespace SORREL {
class Location;
}

class RangeMarkerBarDrag : public EditorDrag
{
public:
	enum Operation {
		NewSkipRange = 0,
		NewRangeMarker = 1,
		NewTransportRange = 2,
		NewCDMarker = 3,
	};

	RangeMarkerBarDrag (Editor*, SorrelCanvas::Item*, Operation);
	~RangeMarkerBarDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool allow_vertical_autoscroll () const override { return false; }
	bool y_movement_matters () const override { return false; }

	/* the rectangle over the lanes to a location's range */
	void update_item (SORREL::Location*);

private:
	SorrelCanvas::Rectangle* _outline_rect;
	Operation _operation;

	SorrelCanvas::Rectangle* bar_rect () const;
	void click (GdkEvent*);
};
