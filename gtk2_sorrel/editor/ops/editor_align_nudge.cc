/* Commands that move regions in time without changing their length
 * (align, capture-offset nudges, a lane's nudge, sequence, snap to the
 * grid), the stacking order of the selected regions and their sync
 * points. Each command is one undo step. GUI thread only. */
#include <algorithm>
#include <set>

#include "kiln/stateful_diff_command.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"
#include "editor/editor.h"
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

void
record_move (SORREL::Session& s, boost::shared_ptr<Region> const& r, samplepos_t to)
{
	r->clear_changes ();
	r->set_position (to);
	s.add_command (new Kiln::StatefulDiffCommand (r));
}

/* the regions of the views in position order */
std::vector<boost::shared_ptr<Region>>
by_position (RegionSelection const& rs)
{
	std::vector<boost::shared_ptr<Region>> v;
	for (RegionView* rv : rs) {
		v.push_back (rv->region ());
	}
	std::stable_sort (v.begin (), v.end (),
			  [] (boost::shared_ptr<Region> const& a, boost::shared_ptr<Region> const& b) {
				  return a->position () < b->position ();
			  });
	return v;
}

} // namespace

void
Editor::align_region_internal (boost::shared_ptr<Region> r, SORREL::RegionPoint point, samplepos_t position)
{
	r->clear_changes ();
	switch (point) {
	case SORREL::Start:
		r->set_position (position);
		break;
	case SORREL::End:
		if (position > r->length ()) {
			r->set_position (position - r->length ());
		}
		break;
	case SORREL::SyncPoint:
		r->set_position (r->adjust_to_sync (position));
		break;
	}
	_session->add_command (new Kiln::StatefulDiffCommand (r));
}

void
Editor::align_regions (SORREL::RegionPoint point)
{
	RegionSelection const rs = get_regions_from_selection_and_edit_point ();
	if (!_session || rs.empty ()) {
		return;
	}
	begin_reversible_command (_ ("align selection"));
	samplepos_t const where = get_preferred_edit_position ();
	for (RegionView* rv : rs) {
		align_region_internal (rv->region (), point, where);
	}
	commit_reversible_command ();
}

void
Editor::align_region (boost::shared_ptr<Region> r, SORREL::RegionPoint point, samplepos_t position)
{
	if (!_session || !r) {
		return;
	}
	begin_reversible_command (_ ("align region"));
	align_region_internal (r, point, position);
	commit_reversible_command ();
}

void
Editor::align_regions_relative (SORREL::RegionPoint point)
{
	RegionSelection const rs = get_regions_from_selection_and_edit_point ();
	if (!_session || rs.empty ()) {
		return;
	}
	samplepos_t const e = get_preferred_edit_position ();
	std::vector<boost::shared_ptr<Region>> const regions = by_position (rs);
	boost::shared_ptr<Region> const ref = regions.front ();
	samplepos_t const p = ref->position ();
	samplepos_t const l = ref->last_sample ();
	samplepos_t n;
	samplecnt_t d;
	bool later;
	switch (point) {
	case SORREL::Start:
		n = e;
		later = e > p;
		d = later ? e - p : p - e;
		break;
	case SORREL::End:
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
	begin_reversible_command (_ ("align selection (relative)"));
	record_move (*_session, ref, n);
	for (auto i = regions.begin () + 1; i != regions.end (); ++i) {
		record_move (*_session, *i, later ? (*i)->position () + d : (*i)->position () - d);
	}
	commit_reversible_command ();
}

void
Editor::nudge_forward_capture_offset ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	begin_reversible_command (_ ("nudge forward"));
	samplecnt_t const c = _session->worst_output_latency ();
	for (RegionView* rv : rs) {
		record_move (*_session, rv->region (), rv->region ()->position () + c);
	}
	commit_reversible_command ();
}

void
Editor::nudge_backward_capture_offset ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	begin_reversible_command (_ ("nudge backward"));
	samplecnt_t const c = _session->worst_output_latency ();
	for (RegionView* rv : rs) {
		samplepos_t const p = rv->region ()->position ();
		record_move (*_session, rv->region (), c < p ? p - c : 0);
	}
	commit_reversible_command ();
}

void
Editor::nudge_track (bool use_edit, bool forwards)
{
	if (!_session) {
		return;
	}
	samplepos_t const start = use_edit ? get_preferred_edit_position () : 0;
	samplecnt_t next;
	samplecnt_t const d = get_nudge_distance (start, next);
	if (d == 0 || _selection->tracks.empty ()) {
		return;
	}
	bool opened = false;
	for (TimeAxisView* tv : _selection->tracks.filter_to_unique_playlists ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<Playlist> pl = rtv ? rtv->playlist () : boost::shared_ptr<Playlist> ();
		if (!pl) {
			continue;
		}
		PlaylistUndoRecorder undo;
		undo.record (pl);
		pl->nudge_after (start, d, forwards);
		if (!opened) {
			begin_reversible_command (_ ("nudge track"));
			opened = true;
		}
		undo.add_commands (*_session);
	}
	if (opened) {
		commit_reversible_command ();
	}
}

void
Editor::sequence_regions ()
{
	if (!_session) {
		return;
	}
	bool opened = false;
	int placed = 0;
	samplepos_t end = 0;
	for (boost::shared_ptr<Region> const& r : by_position (get_regions_from_selection_and_entered ())) {
		r->clear_changes ();
		if (r->locked () || r->position_locked ()) {
			continue;
		}
		if (placed > 0) {
			r->set_position (end);
		}
		if (!opened) {
			begin_reversible_command (_ ("sequence regions"));
			opened = true;
		}
		_session->add_command (new Kiln::StatefulDiffCommand (r));
		end = r->position () + r->length ();
		++placed;
	}
	if (opened) {
		commit_reversible_command ();
	}
}

void
Editor::close_region_gaps ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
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
	samplecnt_t const rate = _session->sample_rate ();
	samplecnt_t const crossfade = (samplecnt_t) xfade.get_value_as_int () * rate / 1000;
	samplecnt_t const pull_back = (samplecnt_t) pull.get_value_as_int () * rate / 1000;

	begin_reversible_command (_ ("close region gaps"));
	rs.sort_by_position_and_track ();
	std::vector<boost::shared_ptr<Playlist>> frozen;
	boost::shared_ptr<Region> last;
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		boost::shared_ptr<Playlist> pl = r->playlist ();
		if (pl && std::find (frozen.begin (), frozen.end (), pl) == frozen.end ()) {
			pl->freeze ();
			frozen.push_back (pl);
		}
		samplepos_t const x = r->position ();
		/* the walk runs on across lanes: a lane's first region closes the
		 * gap to the last one of the lane above when it starts after it */
		if (!last || x < last->position ()) {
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
		r->trim_front (x - pull_back);
		last->clear_changes ();
		last->trim_end (x - pull_back + crossfade);
		_session->add_command (new Kiln::StatefulDiffCommand (r));
		_session->add_command (new Kiln::StatefulDiffCommand (last));
		last = r;
	}
	for (boost::shared_ptr<Playlist> const& pl : frozen) {
		pl->thaw ();
	}
	commit_reversible_command ();
}

void
Editor::snap_regions_to_grid ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	begin_reversible_command (_ ("snap regions to grid"));
	std::vector<boost::shared_ptr<Playlist>> frozen;
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		boost::shared_ptr<Playlist> pl = r->playlist ();
		if (pl && std::find (frozen.begin (), frozen.end (), pl) == frozen.end ()) {
			pl->freeze ();
			frozen.push_back (pl);
		}
		SORREL::MusicSample at (r->position (), 0);
		snap_to (at, SORREL::RoundNearest, SORREL::SnapToGrid_Unscaled, true);
		/* landed on a musical grid line: its division, so that a glued
		 * region sits on the beat itself and not on the rounded sample */
		if (grid_musical ()) {
			SORREL::MusicSample const line =
				snap_to_grid (SORREL::MusicSample (r->position (), 0), SORREL::RoundNearest,
					      SORREL::SnapToGrid_Unscaled);
			if (line.sample == at.sample) {
				at.division = line.division;
			}
		}
		r->clear_changes ();
		r->set_position (at.sample, at.division);
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	for (boost::shared_ptr<Playlist> const& pl : frozen) {
		pl->thaw ();
	}
	commit_reversible_command ();
}

void
Editor::do_layer_operation (LayerOperation op)
{
	RegionSelection const& rs = _selection->regions;
	if (!_session || rs.empty ()) {
		return;
	}
	bool const several = rs.size () > 1;
	char const* name = "";
	switch (op) {
	case Raise:
		name = several ? _ ("raise regions") : _ ("raise region");
		break;
	case RaiseToTop:
		name = several ? _ ("raise regions to top") : _ ("raise region to top");
		break;
	case Lower:
		name = several ? _ ("lower regions") : _ ("lower region");
		break;
	case LowerToBottom:
		/* one region keeps the one-layer name, as the history has always shown it */
		name = several ? _ ("lower regions to bottom") : _ ("lower region");
		break;
	}
	begin_reversible_command (name);
	/* a restack moves the other regions of the playlist too */
	PlaylistUndoRecorder undo;
	for (boost::shared_ptr<Playlist> const& pl : rs.playlists ()) {
		undo.record (pl);
	}
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		switch (op) {
		case Raise:
			r->raise ();
			break;
		case RaiseToTop:
			r->raise_to_top ();
			break;
		case Lower:
			r->lower ();
			break;
		case LowerToBottom:
			r->lower_to_bottom ();
			break;
		}
	}
	undo.add_commands (*_session);
	commit_reversible_command ();
}

void
Editor::set_sync_point (samplepos_t where, RegionSelection const& rs)
{
	if (!_session) {
		return;
	}
	bool opened = false;
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		if (where < r->position () || where > r->last_sample ()) {
			continue;
		}
		if (!opened) {
			begin_reversible_command (_ ("set sync point"));
			opened = true;
		}
		r->clear_changes ();
		r->set_sync_position (where);
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	if (opened) {
		commit_reversible_command ();
	}
}

void
Editor::set_region_sync_position ()
{
	RegionSelection const rs = get_regions_from_selection_and_edit_point ();
	set_sync_point (get_preferred_edit_position (), rs);
}

void
Editor::remove_region_sync ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	begin_reversible_command (_ ("remove region sync"));
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		r->clear_changes ();
		r->clear_sync_position ();
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}

void
Editor::naturalize_region ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	begin_reversible_command (rs.size () > 1 ? _ ("move regions to original position")
						 : _ ("move region to original position"));
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		r->clear_changes ();
		r->move_to_natural_position ();
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}
