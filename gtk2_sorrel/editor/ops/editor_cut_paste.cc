/*
 * Takes regions out of their playlists, copies them to the cut buffer, fills a track with them,
 * and finds the lanes a range action applies to. The removals share one pattern: the playlist's
 * state is recorded, the region goes through take_out, which also closes the gap in ripple mode,
 * and the undo commands are added at the end. Where several regions may go, the playlists are
 * frozen in between and thawed before the commands are added. cut_copy_regions adds to an undo
 * step its caller has opened, while the other removals open their own.
 */
#include <algorithm>
#include <limits>

#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"

#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/frozen_playlists.h"
#include "editor/ops/ranges.h"
#include "editor/pointer_dispatch.h"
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
	// In ripple mode what follows moves up by the length taken out: removing a region at 1000 with
	// length 500 brings one at 2000 to 1500. The shared pointer keeps the region readable after
	// its removal.
	if (rippling ()) {
		pl->ripple (r->position (), -r->length (), SORREL::RegionList ());
	}
}

} // namespace

void
cut_copy_regions (EditorContext& ed, Editing::CutCopyOp op, RegionSelection& rs)
{
	if (!ed.session ()) {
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
	// Pairs a lane with the playlist that collects its copies; there is one per lane, in the order
	// the sorted regions first name them.
	struct Mapping {
		TimeAxisView* lane;
		boost::shared_ptr<Playlist> copies;
	};
	std::vector<Mapping> mappings;
	FrozenPlaylists frozen;
	PlaylistUndoRecorder undo;
	samplepos_t first = std::numeric_limits<samplepos_t>::max ();
	// A first pass over everything before any change: it finds the earliest position, and records
	// and freezes each playlist while it is still whole.
	for (Item const& i : items) {
		first = std::min (first, i.region->position ());
		boost::shared_ptr<Playlist> pl = i.region->playlist ();
		if (op != Editing::Copy && pl) {
			undo.record (pl);
			frozen.add (pl);
		}
		if (std::none_of (mappings.begin (), mappings.end (),
				  [&i] (Mapping const& m) { return m.lane == i.lane; })) {
			mappings.push_back (Mapping { i.lane, boost::shared_ptr<Playlist> () });
		}
	}
	for (Item const& i : items) {
		boost::shared_ptr<Playlist> pl = i.region->playlist ();
		// A region that is in no playlist has nothing to be taken from and is passed over.
		if (!pl) {
			continue;
		}
		if (op != Editing::Delete) {
			Mapping& m = *std::find_if (mappings.begin (), mappings.end (),
						    [&i] (Mapping const& m) { return m.lane == i.lane; });
			// Made only when the lane's first region arrives, so a lane whose regions have no
			// playlist adds nothing to the buffer. It stays frozen while it is filled and is
			// thawed before the buffer gets it.
			if (!m.copies) {
				m.copies.reset (new Playlist (*ed.session (), "cutlist", true));
				m.copies->freeze ();
			}
			if (op != Editing::Clear) {
				// New regions go into the copies, placed from the earliest position: copying
				// regions at 1000 and 1600 puts them at 0 and 600.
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
			ed.get_cut_buffer ().set (got);
		}
		// Remembered for a later paste with no lane selected, which starts from this lane.
		ed.clipboard ().last_cut_copy_source_track = mappings.empty () ? nullptr : mappings.front ().lane;
	}
	frozen.thaw ();
	undo.add_commands (*ed.session ());
}

void
remove_selected_regions (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	// Holds the regions themselves, as their views may vanish while the playlists change.
	std::list<boost::shared_ptr<Region>> const regions = rs.regionlist ();
	/* each playlist's state once, from before its first removal */
	PlaylistUndoRecorder undo;
	FrozenPlaylists frozen;
	for (boost::shared_ptr<Region> const& r : regions) {
		boost::shared_ptr<Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		undo.record (pl);
		frozen.add (pl);
		take_out (pl, r);
	}
	// Nothing was frozen if no region had a playlist; leaving here avoids an empty undo step,
	// which is why the step is opened only now.
	if (frozen.empty ()) {
		return;
	}
	ed.begin_reversible_command (_ ("remove region"));
	frozen.thaw ();
	undo.add_commands (*ed.session ());
	ed.commit_reversible_command ();
}

void
remove_clicked_region (EditorContext& ed)
{
	if (!ed.session () || !ed.pointer ().clicked_routeview () || !ed.pointer ().clicked_regionview ()) {
		return;
	}
	boost::shared_ptr<Playlist> pl = ed.pointer ().clicked_routeview ()->playlist ();
	if (!pl) {
		return;
	}
	ed.begin_reversible_command (_ ("remove region"));
	PlaylistUndoRecorder undo;
	undo.record (pl);
	take_out (pl, ed.pointer ().clicked_regionview ()->region ());
	undo.add_commands (*ed.session ());
	ed.commit_reversible_command ();
}

void
region_fill_track (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	samplepos_t const session_end = ed.session ()->ranges ().current_end_sample ();
	samplepos_t const start = rs.start ();
	samplepos_t const end = rs.end_sample ();
	// No room is left between the last region and the session end.
	if (session_end <= end + 1) {
		return;
	}
	// The span of the selection with both ends counted, so the repeats follow without a hole: from
	// 1000 to 1999 it is 1000 samples.
	samplecnt_t const gap = end - start + 1;
	ed.begin_reversible_command (SORREL::Operations::region_fill);
	// Clears the selection itself; the regions to copy are in rs, a copy taken above.
	ed.get_selection ().clear_regions ();
	PlaylistUndoRecorder undo;
	copy_regions_on_their_playlists (ed, rs, undo, [=] (Playlist& pl, boost::shared_ptr<Region> const& r) {
		// The first repeat lies one span after the original. With the span 1000 to 1999, a region
		// at 1200 gets 1999 + 201 = 2200, and further ones every 1000 samples.
		pl.duplicate_until (r, end + (r->position () - start + 1), gap, session_end);
	});
	ed.commit_reversible_command ();
}

void
duplicate_regions (EditorContext& ed, float times)
{
	RegionSelection rs = ed.get_regions_from_selection_and_entered ();
	duplicate_some_regions (ed, rs, times);
}

TrackViewList
get_tracks_for_range_action (EditorContext& ed)
{
	// Selected lanes come first, then the lanes of the selected regions, each taken once, and
	// failing both all the track views. Lanes sharing a playlist are reduced to one at the end, so
	// an edit does not reach it twice.
	TrackViewList t;
	if (!ed.get_selection ().tracks.empty ()) {
		t = ed.get_selection ().tracks;
	} else {
		for (RegionView* rv : ed.get_selection ().regions) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			if (std::find (t.begin (), t.end (), tv) == t.end ()) {
				t.push_back (tv);
			}
		}
		if (t.empty ()) {
			t = ed.get_track_views ();
		}
	}
	return t.filter_to_unique_playlists ();
}
