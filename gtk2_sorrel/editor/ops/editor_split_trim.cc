/* Commands that cut regions or move their edges: split at the edit
 * point, separate at the loop or punch range or under the selected
 * regions, and the transient commands; trimming and cropping are in
 * editor_trim.cc. Each is one undo step. GUI thread only. */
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
#include "editor/editor.h"
#include "editor/ops/ranges.h"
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
Editor::split_region ()
{
	if (_drags->active () && !_dragging_playhead) {
		return;
	}
	if (!_selection->time.empty ()) {
		separate_regions_between (*this, _selection->time);
		return;
	}
	if (_mouse_mode != MouseObject && _mouse_mode != MouseRange) {
		return;
	}
	RegionSelection rs;
	if (_edit_point == EditAtMouse && _entered_regionview && !_entered_regionview->selected ()) {
		rs.add (_entered_regionview);
	} else {
		rs = _selection->regions;
	}
	if (rs.empty () && !_selection->tracks.empty ()) {
		get_regions_at (rs, get_preferred_edit_position (), _selection->tracks);
	}
	SORREL::MusicSample const where (get_preferred_edit_position (), get_grid_music_divisions (0));
	if (!rs.empty ()) {
		split_regions_at (where, rs);
	}
}

void
Editor::separate_region_from_loop ()
{
	if (_session) {
		if (Location* l = _session->locations ()->auto_loop_location ()) {
			separate_regions_using_location (*this, *l);
		}
	}
}

void
Editor::separate_region_from_punch ()
{
	if (_session) {
		if (Location* l = _session->locations ()->auto_punch_location ()) {
			separate_regions_using_location (*this, *l);
		}
	}
}

void
Editor::split_multichannel_region ()
{
	std::vector<boost::shared_ptr<Region>> mono;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		rv->region ()->separate_by_channel (mono);
	}
}

void
Editor::separate_under_selected_regions ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	begin_reversible_command (_ ("separate region under"));
	/* the views may go while the playlists change */
	std::vector<boost::shared_ptr<Region>> regions;
	for (RegionView* rv : rs) {
		regions.push_back (rv->region ());
	}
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
		samplepos_t const pos = r->position ();
		pl->partition (pos - 1, pos + r->length (), true);
		pl->add_region (r, pos);
	}
	for (boost::shared_ptr<Playlist> const& pl : frozen) {
		pl->thaw ();
	}
	undo.add_commands (*_session);
	commit_reversible_command ();
}

void
Editor::place_transient ()
{
	if (!_session) {
		return;
	}
	RegionSelection const rs = get_regions_from_selection_and_edit_point ();
	if (rs.empty ()) {
		return;
	}
	samplepos_t const where = get_preferred_edit_position ();
	begin_reversible_command (_ ("place transient"));
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		std::vector<samplepos_t> t = r->transients ();
		t.insert (std::upper_bound (t.begin (), t.end (), where), where);
		r->set_transients (t);
	}
	commit_reversible_command ();
}

void
Editor::remove_transient (SorrelCanvas::Item* item)
{
	if (!_session) {
		return;
	}
	AudioRegionView* rv = static_cast<AudioRegionView*> (item->get_data ("regionview"));
	float const* pos = static_cast<float const*> (item->get_data ("position"));
	if (rv && pos) {
		rv->remove_transient (*pos);
	}
}

void
Editor::split_region_at_transients ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	/* splitting replaces the views: only the regions are walked */
	std::vector<boost::shared_ptr<Region>> regions;
	for (RegionView* rv : rs) {
		if (boost::dynamic_pointer_cast<SORREL::AudioRegion> (rv->region ())) {
			regions.push_back (rv->region ());
		}
	}
	begin_reversible_command (_ ("split regions"));
	for (boost::shared_ptr<Region> const& r : regions) {
		std::vector<samplepos_t> const t = r->transients ();
		std::list<samplepos_t> positions (t.begin (), t.end ());
		split_region_at_points (r, positions, true, false);
	}
	commit_reversible_command ();
}
