/*
 * Splits and separates regions and edits their transients for the editor's commands, taking
 * regions from the selection, the pointer or the edit point. The loop and punch commands pass
 * their location on to separate_regions_using_location. separate_under_selected_regions and
 * split_region_at_transients copy region pointers out of the views before they change anything;
 * the shared pointers keep the regions alive when the views are replaced.
 */
#include <algorithm>
#include <limits>

#include "kiln/stateful_diff_command.h"
#include "sorrel/audio_region.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/track.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_context.h"
#include "editor/mouse_modes.h"
#include "editor/ops/frozen_playlists.h"
#include "editor/ops/ranges.h"
#include "editor/ops/split.h"
#include "editor/pointer_dispatch.h"
#include "lanes/audio_region_view.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace Editing;
using SORREL::Location;
using SORREL::Playlist;
using SORREL::Region;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

void
split_region (EditorContext& ed)
{
	// A running drag blocks the split, except a drag of the playhead, so a region can be split
	// while the playhead moves.
	if (ed.drags ()->active () && !ed.dragging_playhead ()) {
		return;
	}
	// A time selection takes precedence over selected regions and is handled before the mouse mode
	// is tested, so it works in any mode.
	if (!ed.get_selection ().time.empty ()) {
		separate_regions_between (ed, ed.get_selection ().time);
		return;
	}
	if (ed.mouse_modes ().mode () != MouseObject && ed.mouse_modes ().mode () != MouseRange) {
		return;
	}
	RegionSelection rs;
	// With the edit point at the mouse, an unselected region under the pointer is split alone and
	// the selection is left out. If that region is itself selected, the whole selection is split.
	if (ed.edit_point () == EditAtMouse && ed.pointer ().entered_regionview () &&
	    !ed.pointer ().entered_regionview ()->selected ()) {
		rs.add (ed.pointer ().entered_regionview ());
	} else {
		rs = ed.get_selection ().regions;
	}
	// With no region found so far, the regions lying under the edit position on the selected
	// tracks are used.
	if (rs.empty () && !ed.get_selection ().tracks.empty ()) {
		ed.get_regions_at (rs, ed.get_preferred_edit_position (), ed.get_selection ().tracks);
	}
	SORREL::MusicSample const where (ed.get_preferred_edit_position (), ed.get_grid_music_divisions (0));
	if (!rs.empty ()) {
		ed.split_regions_at (where, rs);
	}
}

void
separate_region_from_loop (EditorContext& ed)
{
	if (ed.session ()) {
		if (Location* l = ed.session ()->locations ()->auto_loop_location ()) {
			separate_regions_using_location (ed, *l);
		}
	}
}

void
separate_region_from_punch (EditorContext& ed)
{
	if (ed.session ()) {
		if (Location* l = ed.session ()->locations ()->auto_punch_location ()) {
			separate_regions_using_location (ed, *l);
		}
	}
}

void
split_multichannel_region (EditorContext& ed)
{
	std::vector<boost::shared_ptr<Region>> mono;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		rv->region ()->separate_by_channel (mono);
	}
}

void
separate_under_selected_regions (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	ed.begin_reversible_command (_ ("separate region under"));
	/* the views may go while the playlists change */
	std::vector<boost::shared_ptr<Region>> regions;
	for (RegionView* rv : rs) {
		regions.push_back (rv->region ());
	}
	PlaylistUndoRecorder undo;
	FrozenPlaylists frozen;
	for (boost::shared_ptr<Region> const& r : regions) {
		// A region that belongs to no playlist has nothing beneath it and is skipped.
		boost::shared_ptr<Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		// The playlist is recorded before it is frozen and edited, so the undo data starts from
		// the state before the partition.
		undo.record (pl);
		frozen.add (pl);
		samplepos_t const pos = r->position ();
		// The span is cut out one sample wider at the front, then the region is put back in the
		// gap: position 1000 and length 500 partition 999 to 1500 and add the region at 1000.
		pl->partition (pos - 1, pos + r->length (), true);
		pl->add_region (r, pos);
	}
	// Order matters: the playlists are thawed first, then the undo commands are made from their
	// finished state, and the commit closes the step holding them.
	frozen.thaw ();
	undo.add_commands (*ed.session ());
	ed.commit_reversible_command ();
}

void
place_transient (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	RegionSelection const rs = ed.get_regions_from_selection_and_edit_point ();
	if (rs.empty ()) {
		return;
	}
	samplepos_t const where = ed.get_preferred_edit_position ();
	ed.begin_reversible_command (_ ("place transient"));
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		std::vector<samplepos_t> t = r->transients ();
		// Keeps the list sorted, provided it came sorted: 200 put into 100, 300 gives 100, 200,
		// 300. A position already present is added again after its equal.
		t.insert (std::upper_bound (t.begin (), t.end (), where), where);
		r->set_transients (t);
	}
	ed.commit_reversible_command ();
}

void
remove_transient (EditorContext& ed, SorrelCanvas::Item* item)
{
	if (!ed.session ()) {
		return;
	}
	// The data comes back as an untyped pointer, so whoever attaches "regionview" must store
	// exactly an AudioRegionView pointer, and "position" a pointer to float. An item lacking
	// either is ignored.
	AudioRegionView* rv = static_cast<AudioRegionView*> (item->get_data ("regionview"));
	float const* pos = static_cast<float const*> (item->get_data ("position"));
	if (rv && pos) {
		rv->remove_transient (*pos);
	}
}

void
split_region_at_transients (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	/* splitting replaces the views: only the regions are walked */
	std::vector<boost::shared_ptr<Region>> regions;
	for (RegionView* rv : rs) {
		// Regions that are not audio are dropped from the set, so they are left whole.
		if (boost::dynamic_pointer_cast<SORREL::AudioRegion> (rv->region ())) {
			regions.push_back (rv->region ());
		}
	}
	ed.begin_reversible_command (_ ("split regions"));
	for (boost::shared_ptr<Region> const& r : regions) {
		// The positions are copied out first, so the split works from a fixed list while the
		// region they came from changes.
		std::vector<samplepos_t> const t = r->transients ();
		std::list<samplepos_t> positions (t.begin (), t.end ());
		ed.split_region_at_points (r, positions, true, false);
	}
	ed.commit_reversible_command ();
}
