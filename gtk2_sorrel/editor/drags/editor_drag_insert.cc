/* The drag that puts a region dropped from a side list onto a track lane:
 * a view of its own shows it until the release adds it to the lane's
 * playlist, where Ripple edit mode moves what follows out of its way. */
#include "editor/drags/editor_drag.h"

#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "tableau/item.h"

#include "editor/editor.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/streamview.h"

using namespace SORREL;

RegionInsertDrag::RegionInsertDrag (Editor* e, boost::shared_ptr<Region> r, RouteTimeAxisView* lane, samplepos_t pos)
	: RegionMotionDrag (e, 0, 0, std::list<RegionView*> (), false)
{
	_primary = lane->view ()->create_region_view (r, false, false);
	if (!_primary) {
		return;
	}
	_primary->get_canvas_group ()->show ();
	_primary->set_position (pos, 0);
	_views.push_back (DraggingView (_primary, this, lane));
	_last_position = MusicSample (pos, 0);
	_item = _primary->get_canvas_group ();
}

RegionInsertDrag::~RegionInsertDrag ()
{
	drop_view ();
}

void
RegionInsertDrag::drop_view ()
{
	/* the lane shows an inserted region with a view of its own */
	delete _primary;
	_primary = 0;
	_views.clear ();
	_item = 0;
}

void
RegionInsertDrag::finished (GdkEvent* event, bool)
{
	RouteTimeAxisView* lane = _views.empty () ? 0 : route_lane (_views.front ().time_axis_view);
	boost::shared_ptr<Playlist> pl = lane ? lane->playlist () : boost::shared_ptr<Playlist> ();
	Session* s = _editor->session ();
	if (!_primary || !pl || !s) {
		/* past the last lane: nowhere to put it */
		drop_view ();
		return;
	}
	_primary->get_canvas_group ()->reparent (lane->view ()->canvas_item ());
	_primary->get_canvas_group ()->set_y_position (0);
	boost::shared_ptr<Region> region = _primary->region ();

	_editor->begin_reversible_command (Operations::insert_region);
	PlaylistUndoRecorder undo;
	undo.record (pl);
	_editor->snap_to_with_modifier (_last_position, event);
	pl->add_region (region, _last_position.sample);
	if (Config->get_edit_mode () == Ripple) {
		pl->ripple (_last_position.sample, region->length (), RegionList (1, region));
	}
	undo.add_commands (*s);
	_editor->commit_reversible_command ();
	drop_view ();
}

void
RegionInsertDrag::aborted (bool)
{
	drop_view ();
}
