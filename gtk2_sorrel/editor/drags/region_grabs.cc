/*
 * Turns a press on a region view into the right kind of region drag. The three add functions only
 * add a drag to the drag manager, built on the selected regions in layer order, and do nothing
 * when the region has no playlist. start_selection_grab goes further: it makes a region out of the
 * time selection, puts it on the clicked lane's playlist in an undo command of its own, selects
 * the new view and starts a move drag on it with the press event.
 */
#include "editor/drags/region_grabs.h"

#include <vector>

#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "tableau/rectangle.h"

#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/ops/item_edits.h"
#include "editor/ops/ranges.h"
#include "editor/pointer_dispatch.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"

using SORREL::samplepos_t;
using SorrelCanvas::Item;

void
add_region_drag (Editor& ed, Item* item, RegionView* rv)
{
	if (!rv->region ()->playlist ()) {
		return;
	}
	std::list<RegionView*> const& views = ed.get_selection ().regions.by_layer ();
	switch (SORREL::Config->get_edit_mode ()) {
	case SORREL::Splice:
		ed.drags ()->add (new RegionSpliceDrag (&ed, item, rv, views));
		break;
	case SORREL::Ripple:
		ed.drags ()->add (new RegionRippleDrag (&ed, item, rv, views));
		break;
	default:
		ed.drags ()->add (new RegionMoveDrag (&ed, item, rv, views, false, false));
		break;
	}
}

void
add_region_copy_drag (Editor& ed, Item* item, RegionView* rv)
{
	if (!rv->region ()->playlist ()) {
		return;
	}
	// The last two arguments tell the move drags apart: false and true copy, true and false brush,
	// and two falses make a plain move.
	ed.drags ()->add (new RegionMoveDrag (&ed, item, rv, ed.get_selection ().regions.by_layer (), false, true));
}

void
add_region_brush_drag (Editor& ed, Item* item, RegionView* rv)
{
	SORREL::EditMode const m = SORREL::Config->get_edit_mode ();
	if (!rv->region ()->playlist () || m == SORREL::Splice || m == SORREL::Ripple) {
		return;
	}
	ed.drags ()->add (new RegionMoveDrag (&ed, item, rv, ed.get_selection ().regions.by_layer (), true, false));
}

void
start_selection_grab (Editor& ed, GdkEvent* ev)
{
	SORREL::Session* session = ed.session ();
	if (!ed.pointer ().clicked_regionview () || !ed.pointer ().clicked_routeview () || !session ||
	    !ed.pointer ().clicked_routeview ()->view ()) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::Region>> made;
	create_region_from_selection (ed, made);
	RouteTimeAxisView* lane = ed.pointer ().clicked_routeview ();
	boost::shared_ptr<SORREL::Playlist> pl = lane->playlist ();
	if (made.empty () || !pl) {
		return;
	}
	Selection& selection (ed.get_selection ());
	// The start of the whole selection serves unless the clicked range is found. With ranges at
	// 1000 and 5000 and the press on the second, the region lands at 5000.
	samplepos_t at = selection.time.start ();
	for (SORREL::AudioRange const& r : selection.time) {
		if (r.id == ed.pointer ().clicked_selection ()) {
			at = r.start;
			break;
		}
	}
	RegionSelection latest;
	// Connected before the region is added, because the view is caught as the lane makes it. It is
	// disconnected right afterwards, since latest is a local that the connection fills.
	sigc::connection c = collect_new_region_views (*lane->view (), latest);
	ed.begin_reversible_command (SORREL::Operations::selection_grab);
	/* the playlist's own change record leaves out its regions: its
	 * state before and after, instead */
	PlaylistUndoRecorder undo;
	undo.record (pl);
	pl->add_region (made.front (), at);
	undo.add_commands (*session);
	c.disconnect ();
	if (latest.empty ()) {
		ed.abort_reversible_command ();
		return;
	}
	selection.set (latest);
	ed.commit_reversible_command ();
	// The grab's command is already committed here, so the drag starts with no command of the grab
	// left open.
	ed.drags ()->set (
		new RegionMoveDrag (&ed, latest.front ()->get_canvas_group (), latest.front (), latest, false, false),
		ev);
}
