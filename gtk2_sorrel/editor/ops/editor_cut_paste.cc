/* Regions in and out of playlists: cut, copy, delete and clear of the
 * selected regions into the cut buffer, their removal, filling a track
 * with repeats of them, and the lanes a range command acts on. Each
 * change is one undoable command. GUI thread only. */
#include "editor/editor.h"

#include <algorithm>
#include <limits>

#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"

using SORREL::Playlist;
using SORREL::Region;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

bool
rippling ()
{
	return SORREL::Config->get_edit_mode () == SORREL::Ripple;
}

void
take_out (boost::shared_ptr<Playlist> const& pl, boost::shared_ptr<Region> const& r)
{
	pl->remove_region (r);
	if (rippling ()) {
		pl->ripple (r->position (), -r->length (), SORREL::RegionList ());
	}
}

} // namespace

void
Editor::cut_copy_regions (Editing::CutCopyOp op, RegionSelection& rs)
{
	if (!_session) {
		return;
	}
	rs.sort_by_position_and_track ();
	struct Item {
		TimeAxisView* lane;
		boost::shared_ptr<Region> region;
	};
	/* the views may go once the playlists thaw: what is needed is kept */
	std::vector<Item> items;
	for (RegionView* rv : rs) {
		items.push_back (Item { &rv->get_time_axis_view (), rv->region () });
	}
	struct Mapping {
		TimeAxisView* lane;
		boost::shared_ptr<Playlist> copies;
	};
	std::vector<Mapping> mappings;
	std::vector<boost::shared_ptr<Playlist>> frozen;
	PlaylistUndoRecorder undo;
	samplepos_t first = std::numeric_limits<samplepos_t>::max ();
	for (Item const& i : items) {
		first = std::min (first, i.region->position ());
		boost::shared_ptr<Playlist> pl = i.region->playlist ();
		if (op != Editing::Copy && pl && !undo.recorded (pl)) {
			undo.record (pl);
			pl->freeze ();
			frozen.push_back (pl);
		}
		if (std::none_of (mappings.begin (), mappings.end (),
				  [&i] (Mapping const& m) { return m.lane == i.lane; })) {
			mappings.push_back (Mapping { i.lane, boost::shared_ptr<Playlist> () });
		}
	}
	for (Item const& i : items) {
		boost::shared_ptr<Playlist> pl = i.region->playlist ();
		if (!pl) {
			continue;
		}
		if (op != Editing::Delete) {
			Mapping& m = *std::find_if (mappings.begin (), mappings.end (),
						    [&i] (Mapping const& m) { return m.lane == i.lane; });
			if (!m.copies) {
				m.copies.reset (new Playlist (*_session, "cutlist", true));
				m.copies->freeze ();
			}
			if (op != Editing::Clear) {
				m.copies->add_region (SORREL::RegionFactory::create (i.region),
						      i.region->position () - first);
			}
		}
		if (op != Editing::Copy) {
			take_out (pl, i.region);
		}
	}
	if (op != Editing::Delete) {
		PlaylistSelection got;
		for (Mapping const& m : mappings) {
			if (m.copies) {
				m.copies->thaw ();
				got.push_back (m.copies);
			}
		}
		if (!got.empty ()) {
			_cut_buffer->set (got);
		}
		_last_cut_copy_source_track = mappings.empty () ? nullptr : mappings.front ().lane;
	}
	for (boost::shared_ptr<Playlist> const& pl : frozen) {
		pl->thaw ();
	}
	undo.add_commands (*_session);
}

void
Editor::remove_selected_regions ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	std::list<boost::shared_ptr<Region>> const regions = rs.regionlist ();
	/* each playlist's state once, from before its first removal */
	PlaylistUndoRecorder undo;
	std::vector<boost::shared_ptr<Playlist>> frozen;
	for (boost::shared_ptr<Region> const& r : regions) {
		boost::shared_ptr<Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		if (!undo.recorded (pl)) {
			undo.record (pl);
			pl->freeze ();
			frozen.push_back (pl);
		}
		take_out (pl, r);
	}
	if (frozen.empty ()) {
		return;
	}
	begin_reversible_command (_ ("remove region"));
	for (boost::shared_ptr<Playlist> const& pl : frozen) {
		pl->thaw ();
	}
	undo.add_commands (*_session);
	commit_reversible_command ();
}

void
Editor::remove_clicked_region ()
{
	if (!_session || !_clicked_routeview || !_clicked_regionview) {
		return;
	}
	boost::shared_ptr<Playlist> pl = _clicked_routeview->playlist ();
	if (!pl) {
		return;
	}
	begin_reversible_command (_ ("remove region"));
	PlaylistUndoRecorder undo;
	undo.record (pl);
	take_out (pl, _clicked_regionview->region ());
	undo.add_commands (*_session);
	commit_reversible_command ();
}

void
Editor::region_fill_track ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	samplepos_t const session_end = _session->current_end_sample ();
	samplepos_t const start = rs.start ();
	samplepos_t const end = rs.end_sample ();
	if (session_end <= end + 1) {
		return;
	}
	samplecnt_t const gap = end - start + 1;
	begin_reversible_command (SORREL::Operations::region_fill);
	_selection->clear_regions ();
	PlaylistUndoRecorder undo;
	RegionSelection made;
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		boost::shared_ptr<Playlist> pl = r->playlist ();
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		if (!pl || !rtv || !rtv->view ()) {
			continue;
		}
		undo.record (pl);
		RegionSelection latest;
		_latest_regionviews = &latest;
		sigc::connection c =
			rtv->view ()->ViewAdded.connect (sigc::mem_fun (*this, &Editor::collect_new_region_view));
		pl->duplicate_until (r, end + (r->position () - start + 1), gap, session_end);
		c.disconnect ();
		_latest_regionviews = nullptr;
		made.insert (made.end (), latest.begin (), latest.end ());
	}
	undo.add_commands (*_session);
	if (!made.empty ()) {
		_selection->set (made);
	}
	commit_reversible_command ();
}

void
Editor::duplicate_regions (float times)
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	duplicate_some_regions (rs, times);
}

TrackViewList
Editor::get_tracks_for_range_action () const
{
	TrackViewList t;
	if (!_selection->tracks.empty ()) {
		t = _selection->tracks;
	} else {
		for (RegionView* rv : _selection->regions) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			if (std::find (t.begin (), t.end (), tv) == t.end ()) {
				t.push_back (tv);
			}
		}
		if (t.empty ()) {
			t = _track_views;
		}
	}
	return t.filter_to_unique_playlists ();
}
