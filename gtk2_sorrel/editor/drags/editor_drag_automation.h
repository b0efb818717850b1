/* The drags of automation lines. ControlPointDrag moves a control point
 * (with the push-points modifier the points after it too) in time and
 * value, stopping once at unity gain; LineDrag moves the segment between
 * two points up or down, and a click on the line adds a point there;
 * FeatureLineDrag moves a region's transient marker sideways inside the
 * region, straight into the region without an undo step;
 * AutomationRangeDrag raises or lowers the automation inside time ranges,
 * holding the values outside them with guard points at the edges. A move
 * is one undo step. GUI thread only. */
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

#include "editor/drags/editor_drag.h"

namespace SORREL {
class AutomationList;
}

namespace SorrelCanvas {
class Line;
}

class AudioRegionView;
class AutomationLine;
class AutomationTimeAxisView;
class ControlPoint;
class RegionView;
class XMLNode;

class ControlPointDrag : public EditorDrag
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

class LineDrag : public EditorDrag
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

class AutomationRangeDrag : public EditorDrag
{
public:
	/* every line of the lane, inside the ranges */
	AutomationRangeDrag (Editor*, AutomationTimeAxisView*, std::list<SORREL::AudioRange> const&);
	/* the regions' gain lines, inside the ranges; y_origin and y_height
	 * are the dragged area in the lane area */
	AutomationRangeDrag (Editor*, std::list<RegionView*> const&, std::list<SORREL::AudioRange> const&,
			     double y_origin, double y_height);
	~AutomationRangeDrag () override;

	/* the drag a draw-mode press on the time selection asks for: over
	 * the automation lane under the pointer, else over the audio regions
	 * of the selected lanes that the ranges touch; null for none */
	static AutomationRangeDrag* for_press (Editor*, GdkEvent*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool x_movement_matters () const override { return false; }

	/* how many lines the ranges reach */
	size_t line_count () const { return _lines.size (); }

private:
	struct Entry {
		AutomationLine* line;
		/* keeps a lane's line while the drag holds it */
		boost::shared_ptr<AutomationLine> keep;
		std::list<ControlPoint*> points;
		/* the timeline span of the line's points */
		std::pair<SORREL::samplepos_t, SORREL::samplepos_t> range;
		XMLNode* state;
		/* the list before the guard points, for an abort */
		XMLNode* list_before;
	};

	std::list<SORREL::AudioRange> _ranges;
	std::list<Entry> _lines;
	double _y_origin;
	double _y_height;
	bool _nothing_to_drag;
	bool _integral;

	void setup (std::list<std::pair<AutomationLine*, boost::shared_ptr<AutomationLine>>> const&);
	double y_fraction (double y) const;
	double value (boost::shared_ptr<SORREL::AutomationList>, double when) const;
	void add_guard_points (Entry&, SORREL::samplepos_t a, SORREL::samplepos_t b);
	/* the lists as they were before the first move */
	void restore_lists ();
};

class FeatureLineDrag : public EditorDrag
{
public:
	FeatureLineDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}

private:
	SorrelCanvas::Line* _line;
	AudioRegionView* _region_view;
	double _region_view_grab_x;
	double _cumulative_x_drag;
	/* the line's place in the region, in pixels */
	float _before;
	uint32_t _max_x;
};
