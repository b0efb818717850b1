/*
 * Moves, trims, restacks and syncs regions, with the edits of one command gathered into one
 * reversible command. Edits are recorded in two ways: a StatefulDiffCommand per region, which
 * needs clear_changes before the edit and the command made after it, and a PlaylistUndoRecorder
 * for edits made through or felt across a whole playlist, which must record before the edit.
 * nudge_track, sequence_regions and set_sync_point open the reversible command only at the first
 * playlist or region they take, so that a pass that takes none adds no step.
 */
#include "editor/ops/align_nudge.h"

#include <algorithm>
#include <set>

#include "kiln/stateful_diff_command.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_undo.h"

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/ops/frozen_playlists.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace Editing;
using SORREL::Playlist;
using SORREL::Region;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

// The caller must have opened a reversible command. The changes are cleared first so that the diff
// holds this move alone and not earlier edits to the region.
void
record_move (SORREL::Session& s, boost::shared_ptr<Region> const& r, samplepos_t to)
{
	r->clear_changes ();
	r->set_position (to);
	s.undo ().add_command (new Kiln::StatefulDiffCommand (r));
}

/* the regions of the views in position order */
std::vector<boost::shared_ptr<Region>>
by_position (RegionSelection const& rs)
{
	std::vector<boost::shared_ptr<Region>> v;
	for (RegionView* rv : rs) {
		v.push_back (rv->region ());
	}
	// A stable sort keeps regions with the same start in selection order, which decides the
	// reference in align_regions_relative and the sequence in sequence_regions.
	std::stable_sort (v.begin (), v.end (),
			  [] (boost::shared_ptr<Region> const& a, boost::shared_ptr<Region> const& b) {
				  return a->position () < b->position ();
			  });
	return v;
}

/* each region of the views changed, as one undo step */
template <class Change>
void
change_regions (EditorContext& ed, RegionSelection const& rs, char const* name, Change change)
{
	// Opened without a test, so callers check for a session and an empty selection first.
	ed.begin_reversible_command (name);
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		r->clear_changes ();
		change (*r);
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	ed.commit_reversible_command ();
}

/* the selected regions moved by the output latency, none before zero */
void
nudge_capture_offset (EditorContext& ed, bool forwards)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	samplecnt_t const c = ed.session ()->latency ().worst_output_latency ();
	change_regions (ed, rs, forwards ? _ ("nudge forward") : _ ("nudge backward"), [c, forwards] (Region& r) {
		samplepos_t const p = r.position ();
		// A backward move stops at zero: with an offset of 512, a region at 2000 goes to 1488 and
		// one at 300 to 0. Regions stopped there lose their distance to the others.
		r.set_position (forwards ? p + c : (c < p ? p - c : 0));
	});
}

} // namespace

// Callers open the undo step and check session and region; both align_regions and align_region
// work through this.
static void
align_region_internal (EditorContext& ed, boost::shared_ptr<Region> r, SORREL::RegionPoint point, samplepos_t position)
{
	r->clear_changes ();
	switch (point) {
	case SORREL::Start:
		r->set_position (position);
		break;
	case SORREL::End:
		// The region moves only when it fits before the position: 3000 long with its end to 5000
		// it starts at 2000, but to 2500 it stays where it is.
		if (position > r->length ()) {
			r->set_position (position - r->length ());
		}
		break;
	case SORREL::SyncPoint:
		r->set_position (r->adjust_to_sync (position));
		break;
	}
	ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
}

void
align_regions (EditorContext& ed, SORREL::RegionPoint point)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_edit_point ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	ed.begin_reversible_command (_ ("align selection"));
	samplepos_t const where = ed.get_preferred_edit_position ();
	for (RegionView* rv : rs) {
		align_region_internal (ed, rv->region (), point, where);
	}
	ed.commit_reversible_command ();
}

void
align_region (EditorContext& ed, boost::shared_ptr<Region> r, SORREL::RegionPoint point, samplepos_t position)
{
	if (!ed.session () || !r) {
		return;
	}
	ed.begin_reversible_command (_ ("align region"));
	align_region_internal (ed, r, point, position);
	ed.commit_reversible_command ();
}

void
align_regions_relative (EditorContext& ed, SORREL::RegionPoint point)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_edit_point ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	samplepos_t const e = ed.get_preferred_edit_position ();
	std::vector<boost::shared_ptr<Region>> const regions = by_position (rs);
	boost::shared_ptr<Region> const ref = regions.front ();
	samplepos_t const p = ref->position ();
	samplepos_t const l = ref->last_sample ();
	samplepos_t n;
	samplecnt_t d;
	bool later;
	// Each case fills n, the reference's new start, and d, the size of its move; later gives the
	// direction, so d is never negative.
	switch (point) {
	case SORREL::Start:
		n = e;
		later = e > p;
		d = later ? e - p : p - e;
		break;
	case SORREL::End:
		// The move is measured from the last sample but applied to the start: with p 1000, l 2999
		// and e 4999, d is 2000 and n is 3000.
		later = e > l;
		d = later ? e - l : l - e;
		n = later ? p + d : p - d;
		break;
	default:
		n = ref->adjust_to_sync (e);
		later = n > p;
		d = later ? n - p : p - n;
		break;
	}
	if (n == p) {
		return;
	}
	ed.begin_reversible_command (_ ("align selection (relative)"));
	record_move (*ed.session (), ref, n);
	// The others start at or after the reference, so the same shift keeps them at or after n and
	// in order.
	for (auto i = regions.begin () + 1; i != regions.end (); ++i) {
		record_move (*ed.session (), *i, later ? (*i)->position () + d : (*i)->position () - d);
	}
	ed.commit_reversible_command ();
}

void
nudge_forward_capture_offset (EditorContext& ed)
{
	nudge_capture_offset (ed, true);
}

void
nudge_backward_capture_offset (EditorContext& ed)
{
	nudge_capture_offset (ed, false);
}

void
nudge_track (EditorContext& ed, bool use_edit, bool forwards)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const start = use_edit ? ed.get_preferred_edit_position () : 0;
	samplecnt_t next;
	samplecnt_t const d = ed.get_nudge_distance (start, next);
	if (d == 0 || ed.get_selection ().tracks.empty ()) {
		return;
	}
	bool opened = false;
	// Lanes that share a playlist are taken once, or its regions would be nudged twice.
	for (TimeAxisView* tv : ed.get_selection ().tracks.filter_to_unique_playlists ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<Playlist> pl = rtv ? rtv->playlist () : boost::shared_ptr<Playlist> ();
		if (!pl) {
			continue;
		}
		PlaylistUndoRecorder undo;
		// The playlist must be recorded before nudge_after changes it; add_commands then adds the
		// undo commands, which needs the reversible command to be open.
		undo.record (pl);
		pl->nudge_after (start, d, forwards);
		if (!opened) {
			ed.begin_reversible_command (_ ("nudge track"));
			opened = true;
		}
		undo.add_commands (*ed.session ());
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

void
sequence_regions (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	bool opened = false;
	int placed = 0;
	samplepos_t end = 0;
	for (boost::shared_ptr<Region> const& r : by_position (ed.get_regions_from_selection_and_entered ())) {
		r->clear_changes ();
		// A locked region neither moves nor changes end; the next free region follows the last
		// free one.
		if (r->locked () || r->position_locked ()) {
			continue;
		}
		// The first region placed keeps its position and anchors the rest. Starts of 100, 400 and
		// 900 with lengths 50, 30 and 20 become 100, 150 and 180.
		if (placed > 0) {
			r->set_position (end);
		}
		if (!opened) {
			ed.begin_reversible_command (_ ("sequence regions"));
			opened = true;
		}
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
		end = r->position () + r->length ();
		++placed;
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

void
close_region_gaps (EditorContext& ed)
{
	RegionSelection rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	Gtk::Dialog dialog (_ ("Close Region Gaps"));
	Gtk::Table table (2, 3);
	table.set_spacings (12);
	table.set_border_width (12);
	Gtk::Label xfade_label (_ ("Crossfade length"), Gtk::ALIGN_LEFT);
	Gtk::SpinButton xfade (1, 0);
	xfade.set_range (0, 15);
	xfade.set_increments (1, 1);
	xfade.set_value (5);
	Gtk::Label xfade_unit (_ ("ms"));
	Gtk::Label pull_label (_ ("Pull-back length"), Gtk::ALIGN_LEFT);
	Gtk::SpinButton pull (1, 0);
	pull.set_range (0, 100);
	pull.set_increments (1, 1);
	pull.set_value (30);
	Gtk::Label pull_unit (_ ("ms"));
	table.attach (xfade_label, 0, 1, 0, 1);
	table.attach (xfade, 1, 2, 0, 1);
	table.attach (xfade_unit, 2, 3, 0, 1);
	table.attach (pull_label, 0, 1, 1, 2);
	table.attach (pull, 1, 2, 1, 2);
	table.attach (pull_unit, 2, 3, 1, 2);
	dialog.get_vbox ()->pack_start (table);
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (_ ("Ok"), Gtk::RESPONSE_ACCEPT);
	dialog.show_all ();
	int const answer = dialog.run ();
	if (answer != Gtk::RESPONSE_ACCEPT && answer != Gtk::RESPONSE_OK) {
		return;
	}
	samplecnt_t const rate = ed.session ()->sample_rate ();
	// Milliseconds become samples, multiplied before the division so that little is lost: at a
	// rate of 44100, 5 ms gives 220 and 30 ms gives 1323.
	samplecnt_t const crossfade = (samplecnt_t) xfade.get_value_as_int () * rate / 1000;
	samplecnt_t const pull_back = (samplecnt_t) pull.get_value_as_int () * rate / 1000;

	ed.begin_reversible_command (_ ("close region gaps"));
	rs.sort_by_position_and_track ();
	FrozenPlaylists frozen;
	boost::shared_ptr<Region> last;
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		frozen.add (r->playlist ());
		samplepos_t const x = r->position ();
		/* the walk runs on across lanes: a lane's first region closes the
		 * gap to the last one of the lane above when it starts after it */
		if (!last || x < last->position ()) {
			// The first region has nothing before it, and a start before the previous one's means
			// the walk has reached another lane; either way it begins afresh here.
			last = r;
			continue;
		}
		/* a start closer behind the previous one than the pull-back
		 * leaves no gap to close: the previous region would shrink to
		 * nothing */
		if (x - pull_back + crossfade < last->position ()) {
			last = r;
			continue;
		}
		r->clear_changes ();
		// The front goes back by the pull-back and the previous end is set the crossfade beyond
		// it: with 1440 and 240, a start at 100000 moves to 98560 and the previous region is
		// trimmed to 98800, so the two overlap by the crossfade.
		r->trim_front (x - pull_back);
		// The previous region may already have had its front trimmed in the last round; clearing
		// keeps this command to the end trim.
		last->clear_changes ();
		last->trim_end (x - pull_back + crossfade);
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (last));
		last = r;
	}
	frozen.thaw ();
	ed.commit_reversible_command ();
}

void
snap_regions_to_grid (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	ed.begin_reversible_command (_ ("snap regions to grid"));
	FrozenPlaylists frozen;
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		frozen.add (r->playlist ());
		SORREL::MusicSample at (r->position (), 0);
		ed.snap_to (at, SORREL::RoundNearest, SORREL::SnapToGrid_Unscaled, true);
		/* landed on a musical grid line: its division, so that a glued
		 * region sits on the beat itself and not on the rounded sample */
		if (ed.grid_musical ()) {
			// Asked from the unmoved position, like the snap above. When both give the same sample
			// the line's division is taken; otherwise the division set before stays.
			SORREL::MusicSample const line =
				ed.snap_to_grid (SORREL::MusicSample (r->position (), 0), SORREL::RoundNearest,
						 SORREL::SnapToGrid_Unscaled);
			if (line.sample == at.sample) {
				at.division = line.division;
			}
		}
		r->clear_changes ();
		r->set_position (at.sample, at.division);
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	frozen.thaw ();
	ed.commit_reversible_command ();
}

void
do_layer_operation (EditorContext& ed, LayerOperation op)
{
	RegionSelection const& rs = ed.get_selection ().regions;
	if (!ed.session () || rs.empty ()) {
		return;
	}
	bool const several = rs.size () > 1;
	char const* name = "";
	switch (op) {
	case LayerOperation::Raise:
		name = several ? _ ("raise regions") : _ ("raise region");
		break;
	case LayerOperation::RaiseToTop:
		name = several ? _ ("raise regions to top") : _ ("raise region to top");
		break;
	case LayerOperation::Lower:
		name = several ? _ ("lower regions") : _ ("lower region");
		break;
	case LayerOperation::LowerToBottom:
		/* one region keeps the one-layer name, as the history has always shown it */
		name = several ? _ ("lower regions to bottom") : _ ("lower region");
		break;
	}
	ed.begin_reversible_command (name);
	/* a restack moves the other regions of the playlist too */
	PlaylistUndoRecorder undo;
	// All the playlists are recorded before the first region is restacked, so that undo returns to
	// the order before the whole operation.
	for (boost::shared_ptr<Playlist> const& pl : rs.playlists ()) {
		undo.record (pl);
	}
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		switch (op) {
		case LayerOperation::Raise:
			r->raise ();
			break;
		case LayerOperation::RaiseToTop:
			r->raise_to_top ();
			break;
		case LayerOperation::Lower:
			r->lower ();
			break;
		case LayerOperation::LowerToBottom:
			r->lower_to_bottom ();
			break;
		}
	}
	undo.add_commands (*ed.session ());
	ed.commit_reversible_command ();
}

void
set_sync_point (EditorContext& ed, samplepos_t where, RegionSelection const& rs)
{
	if (!ed.session ()) {
		return;
	}
	bool opened = false;
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		// Both ends count: a region from 1000 to 1999 takes a sync point at 1000 or 1999 but is
		// passed over at 2000.
		if (where < r->position () || where > r->last_sample ()) {
			continue;
		}
		if (!opened) {
			ed.begin_reversible_command (_ ("set sync point"));
			opened = true;
		}
		r->clear_changes ();
		r->set_sync_position (where);
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

void
set_region_sync_position (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_edit_point ();
	// set_sync_point makes the session check and skips regions that do not hold the position, so
	// an empty selection adds no undo step.
	set_sync_point (ed, ed.get_preferred_edit_position (), rs);
}

void
remove_region_sync (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	change_regions (ed, rs, _ ("remove region sync"), [] (Region& r) { r.clear_sync_position (); });
}

void
naturalize_region (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	// The plural name follows the number of regions taken, whether or not each one moves.
	change_regions (ed, rs,
			rs.size () > 1 ? _ ("move regions to original position")
				       : _ ("move region to original position"),
			[] (Region& r) { r.move_to_natural_position (); });
}
