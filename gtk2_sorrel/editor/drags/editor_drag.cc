/* The editor's side of the drag framework, and what the region drags keep
 * of their views. */
#include "editor/drags/editor_drag.h"

#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "tableau/canvas.h"
#include "tableau/item.h"

#include "editor/editor.h"
#include "editor/track_canvas.h"
#include "lanes/region_view.h"
#include "lanes/time_axis_view.h"

using namespace SORREL;

EditorDrag::EditorDrag (Editor* e, SorrelCanvas::Item* i, bool trackview_only)
	: Drag (e, i, trackview_only)
	, _editor (e)
{
}

DraggingView::DraggingView (RegionView* v, RegionDrag* parent, TimeAxisView* itav)
	: view (v)
	, time_axis_view (-1)
	, layer (v->region ()->layer ())
	, initial_y (0)
	, initial_position (v->region ()->position ())
	, initial_end (v->region ()->position () + v->region ()->length ())
	, anchored_fade_length (0)
	, initial_playlist (v->region ()->playlist ())
	, initial_time_axis_view (itav)
{
	// The parent's lane list has to be filled before its views are made, since the index is looked
	// up in it here; a lane missing from the list leaves -1.
	time_axis_view = parent->find_time_axis_view (&v->get_time_axis_view ());
	initial_y = v->get_canvas_group ()->position ().y;
}

/* the editor's side of the drags */

bool
Editor::drag_active () const
{
	return _drags && _drags->active ();
}

bool
Editor::preview_video_drag_active () const
{
	return _drags && _drags->preview_video ();
}

double
Editor::trackview_group_canvas_y () const
{
	if (!_canvas) {
		return 0;
	}
	// A window position shifts as the canvas scrolls; adding the scroll offset turns it back into
	// a canvas one, so window y -170 at an offset of 200 is canvas y 30.
	return _canvas->trackview_group ()->item_to_window (SorrelCanvas::Duple (0, 0)).y +
	       _canvas->gtk_canvas ()->scroll_offset ().y;
}

std::pair<TimeAxisView*, double>
Editor::trackview_by_y_position (double y, bool trackview_relative) const
{
	// Lanes measure y from the top of the trackview group: with the group at canvas y 30, a canvas
	// y of 100 becomes 70, while 20 becomes -10, above the lanes, and finds none.
	if (!trackview_relative) {
		y -= trackview_group_canvas_y ();
	}
	if (y < 0) {
		return std::make_pair ((TimeAxisView*) 0, 0.0);
	}
	for (TimeAxisView* tv : _track_views) {
		std::pair<TimeAxisView*, double> const r = tv->covers_y_position (y);
		if (r.first) {
			return r;
		}
	}
	return std::make_pair ((TimeAxisView*) 0, 0.0);
}
