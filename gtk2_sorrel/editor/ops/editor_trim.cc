/*
 * Shortens or extends regions to the edit point, to a neighbouring region, to the loop or punch
 * range, or to a time range. Each change follows the same pattern: the region's change record is
 * cleared, the region is trimmed, and a diff command made from that record joins the open undo
 * step. The order matters, because the diff holds what has changed since the clearing. The region
 * and location trims open the step only at their first real change, so a call that finds nothing
 * to trim leaves no undo entry.
 */
#include "editor/ops/trim.h"

#include <algorithm>
#include <limits>
#include <list>

#include "kiln/stateful_diff_command.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "editor/editor_context.h"
#include "lanes/audio_region_view.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace Editing;
using SORREL::Location;
using SORREL::Playlist;
using SORREL::Region;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

// Trims the front or the back of the regions at the edit point to that position, all in one undo
// step. Locked regions are left as they are.
void
trim_region (EditorContext& ed, bool front)
{
	samplepos_t const where = ed.get_preferred_edit_position ();
	RegionSelection const rs = ed.get_regions_from_selection_and_edit_point ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	ed.begin_reversible_command (front ? _ ("trim front") : _ ("trim back"));
	// Falls back to the selection's own order when no layer order is available, so that the
	// regions are still trimmed.
	std::list<RegionView*> const by_layer =
		rs.by_layer ().empty () ? std::list<RegionView*> (rs.begin (), rs.end ()) : rs.by_layer ();
	for (RegionView* rv : by_layer) {
		boost::shared_ptr<Region> r = rv->region ();
		if (r->locked ()) {
			continue;
		}
		// Drops earlier changes; otherwise the undo command would take them back together with the
		// trim.
		r->clear_changes ();
		if (front) {
			r->trim_front (where);
		} else {
			r->trim_end (where);
		}
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	ed.commit_reversible_command ();
}

// Moves one edge of each audio region up to its neighbour in the same playlist: the end when
// forward is true, the front otherwise. A region without a neighbour on that side is skipped.
void
trim_to_region (EditorContext& ed, bool forward)
{
	if (!ed.session ()) {
		return;
	}
	bool opened = false;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		if (!dynamic_cast<AudioRegionView*> (rv) ||
		    !dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ())) {
			continue;
		}
		boost::shared_ptr<Region> r = rv->region ();
		boost::shared_ptr<Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		r->clear_changes ();
		/* the engine's search counts a region at the position itself */
		boost::shared_ptr<Region> other =
			forward ? pl->find_next_region (r->position () + 1, SORREL::Start, 1)
				: pl->find_next_region (r->position () - 1, SORREL::Start, -1);
		if (!other || other == r) {
			continue;
		}
		if (forward) {
			// The end is an inclusive position, so a next region at 5000 makes this one end at
			// 4999.
			r->trim_end (other->position () - 1);
		} else {
			// Position plus length is the first sample after the neighbour: one at 1000 with a
			// length of 800 puts the new front at 1800.
			r->trim_front (other->position () + other->length ());
		}
		if (!opened) {
			ed.begin_reversible_command (_ ("trim to region"));
			opened = true;
		}
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

// Trims only regions that reach beyond the location on both sides; one that starts or ends within
// it, or right at its edge, is left alone. name becomes the title of the undo step.
void
trim_region_to_location (EditorContext& ed, Location const& loc, char const* name)
{
	if (!ed.session ()) {
		return;
	}
	bool opened = false;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		boost::shared_ptr<Region> r = rv->region ();
		if (loc.start () <= r->position () || loc.end () >= r->last_sample ()) {
			continue;
		}
		if (!dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ())) {
			break;
		}
		r->clear_changes ();
		// The location's end is exclusive here, so 1000 to 5000 gives a length of 4000.
		r->trim_to (loc.start (), loc.end () - loc.start ());
		if (!opened) {
			ed.begin_reversible_command (name);
			opened = true;
		}
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

void
trim_region_to_loop (EditorContext& ed)
{
	if (ed.session ()) {
		// The session may have no loop range, and then nothing happens.
		if (Location* l = ed.session ()->locations ()->auto_loop_location ()) {
			trim_region_to_location (ed, *l, _ ("trim to loop"));
		}
	}
}

void
trim_region_to_punch (EditorContext& ed)
{
	if (ed.session ()) {
		if (Location* l = ed.session ()->locations ()->auto_punch_location ()) {
			trim_region_to_location (ed, *l, _ ("trim to punch"));
		}
	}
}

// Crops the topmost regions at the two ends of the range, with end inclusive. It opens no undo
// step itself, so the caller must have one open and a session loaded. With no lanes selected it
// works on all of them.
void
crop_region_to (EditorContext& ed, samplepos_t start, samplepos_t end)
{
	TrackViewList lanes = ed.get_selection ().tracks.empty () ? ed.get_track_views () : ed.get_selection ().tracks;
	std::vector<boost::shared_ptr<Playlist>> playlists;
	// Lanes can share a playlist; filtering keeps its regions from being cropped once for each
	// lane.
	for (TimeAxisView* tv : ed.lanes_in_editor_order (lanes.filter_to_unique_playlists ())) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<SORREL::Track> t = rtv ? rtv->track () : boost::shared_ptr<SORREL::Track> ();
		// Lanes without a track and tracks in destructive mode are left out.
		if (!t || t->mode () == SORREL::Destructive) {
			continue;
		}
		if (boost::shared_ptr<Playlist> pl = rtv->playlist ()) {
			playlists.push_back (pl);
		}
	}
	for (boost::shared_ptr<Playlist> const& pl : playlists) {
		// Both regions are looked up before either is trimmed, so the first trim cannot affect the
		// second search. One region may cover both ends; its second pass arrives at the same
		// bounds.
		for (boost::shared_ptr<Region> const& r : { pl->top_region_at (start), pl->top_region_at (end) }) {
			if (!r) {
				continue;
			}
			samplepos_t const from = std::max (start, r->position ());
			// For a region so long that position plus length would overflow, the largest position
			// stands in for its last sample.
			samplepos_t const last =
				r->position () > std::numeric_limits<samplepos_t>::max () - r->length ()
					? std::numeric_limits<samplepos_t>::max ()
					: r->last_sample ();
			samplepos_t const to = std::min (end, last);
			r->clear_changes ();
			// Both bounds are inclusive, hence the added 1: a region over 1000 to 5999 cropped to
			// 2000 to 4000 keeps 2001 samples.
			r->trim_to (from, to - from + 1);
			ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
		}
	}
}

// A time selection takes precedence over the edit range, and all its ranges are cropped within a
// single undo step. Without either, nothing is changed.
void
crop_region_to_selection (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	if (!ed.get_selection ().time.empty ()) {
		ed.begin_reversible_command (_ ("Crop Regions to Time Selection"));
		for (SORREL::AudioRange const& r : ed.get_selection ().time) {
			crop_region_to (ed, r.start, r.end);
		}
		ed.commit_reversible_command ();
		return;
	}
	samplepos_t start;
	samplepos_t end;
	if (ed.get_edit_op_range (start, end)) {
		ed.begin_reversible_command (_ ("Crop Regions to Edit Range"));
		crop_region_to (ed, start, end);
		ed.commit_reversible_command ();
	}
}
