/* Regions brought onto the lanes from the side lists: dropped from a drag,
 * or inserted at the edit point. */
#include <cstring>

#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "tableau/canvas.h"

#include "config/i18n.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/editor_sources.h"
#include "lanes/playlist_undo.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using SORREL::samplepos_t;

bool
Editor::drop_region (boost::shared_ptr<SORREL::Region> region, int x, int y)
{
	if (!_session || !region) {
		return false;
	}
	SorrelCanvas::Duple const d = _track_canvas->window_to_canvas (SorrelCanvas::Duple (x, y));
	std::pair<TimeAxisView*, double> const under = trackview_by_y_position (d.y, false);
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (under.first);
	boost::shared_ptr<SORREL::Playlist> pl =
		rtv && rtv->is_track () ? rtv->playlist () : boost::shared_ptr<SORREL::Playlist> ();
	if (!pl) {
		return false;
	}
	/* the insert drag places it, starting and ending at the drop point so
	 * that the snap and its modifiers apply as to any drag */
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	ev.type = GDK_BUTTON_RELEASE;
	ev.button.x = d.x;
	ev.button.y = d.y;
	ev.button.button = 1;
	ev.button.time = GDK_CURRENT_TIME;
	if (Glib::RefPtr<Gdk::Window> w = _track_canvas->get_window ()) {
		int px, py;
		Gdk::ModifierType state;
		w->get_pointer (px, py, state);
		ev.button.state = state & ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
	}
	samplepos_t const at = std::max (samplepos_t (0), pixel_to_sample (std::max (0.0, d.x)));
	RegionInsertDrag* drag = new RegionInsertDrag (this, SORREL::RegionFactory::create (region, true), rtv, at);
	if (!drag->primary ()) {
		/* a lane of the other data type */
		delete drag;
		return false;
	}
	uint32_t const depth = _session->undo_depth ();
	_drags->set (drag, &ev);
	_drags->end_grab (&ev);
	return _session->undo_depth () != depth;
}

void
Editor::insert_source_list_selection (float times)
{
	/* the selected lanes, else the clicked one, else the one under the
	 * pointer */
	std::vector<RouteTimeAxisView*> lanes;
	for (TimeAxisView* tv : _selection->tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			lanes.push_back (rtv);
		}
	}
	if (_selection->tracks.empty ()) {
		if (RouteTimeAxisView* rtv = _clicked_routeview ? _clicked_routeview
								: dynamic_cast<RouteTimeAxisView*> (_entered_track)) {
			lanes.push_back (rtv);
		}
	}
	boost::shared_ptr<SORREL::Region> region = _sources->get_single_selection ();
	if (!_session || !region || times <= 0) {
		return;
	}
	samplepos_t const at = get_preferred_edit_position ();
	bool opened = false;
	for (RouteTimeAxisView* rtv : lanes) {
		boost::shared_ptr<SORREL::Playlist> pl = rtv->is_track () ? rtv->playlist () : nullptr;
		if (!pl) {
			continue;
		}
		if (!opened) {
			begin_reversible_command (_ ("insert region"));
			opened = true;
		}
		PlaylistUndoRecorder undo;
		undo.record (pl);
		if (SORREL::Config->get_edit_mode () == SORREL::Ripple) {
			/* before the insert: a ripple after it would carry the new copies
			 * away from the edit point too */
			pl->ripple (at, (SORREL::samplecnt_t) ((float) region->length () * times),
				    SORREL::RegionList ());
		}
		pl->duplicate (SORREL::RegionFactory::create (region, true), at, region->length (), times);
		undo.add_commands (*_session);
	}
	if (opened) {
		commit_reversible_command ();
	}
}
