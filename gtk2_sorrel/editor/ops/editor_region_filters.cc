/*
 * Runs audio filters over the chosen regions and puts the results in their place on the playlists.
 * reverse_region and strip_region_silence each build a filter and pass it to apply_filter, which
 * does the replacing and the undo. The filter leaves its output in new_regions, which is read
 * right after each apply, before the next region is filtered.
 */
#include "editor/ops/region_filters.h"

#include <cmath>
#include <list>
#include <map>

#include <gdk/gdk.h>

#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/progress.h"
#include "sorrel/region_filters.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "editing_dialogs/strip_silence_dialog.h"
#include "editor/editor_context.h"
#include "lanes/audio_region_view.h"
#include "lanes/cursor_context.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"

using namespace SORREL;

void
apply_filter (EditorContext& ed, Filter& filter, std::string const& command, Progress* progress)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (rs.empty () || !ed.session ()) {
		return;
	}
	// The handle is held until the function returns, keeping the busy cursor up; the flush sends
	// the change to the display before the long work starts.
	CursorContext::Handle const busy = ed.busy_cursor ();
	gdk_flush ();

	// Each view gets an equal part of the progress: four views give 0.25 each. The list is not
	// empty here, so the division holds.
	float const share = (float) (1.0 / (double) rs.size ());
	/* the views go with the regions they show: the regions are taken first */
	std::vector<boost::shared_ptr<AudioRegion>> regions;
	for (RegionView* rv : rs) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			regions.push_back (arv->audio_region ());
		}
	}
	PlaylistUndoRecorder undo;
	bool begun = false;
	for (boost::shared_ptr<AudioRegion> const& ar : regions) {
		boost::shared_ptr<Playlist> pl = ar->playlist ();
		if (progress) {
			progress->ascend (share);
		}
		// Zero means success. A region that fails, or is in no playlist, stays as it was and the
		// loop goes on.
		if (pl && ar->apply (filter, progress) == 0) {
			if (!begun) {
				ed.begin_reversible_command (command);
				begun = true;
			}
			undo.record (pl);
			pl->freeze ();
			// The layer is read while the region is still in the playlist, as it is needed again
			// after the removal.
			layer_t const layer = ar->layer ();
			pl->remove_region (ar);
			for (boost::shared_ptr<Region> const& r : filter.new_regions) {
				// Each result goes to the position the filter gave it, so one region can become
				// several with gaps between them.
				pl->add_region (r, r->position ());
			}
			/* the first result takes the filtered region's place in the stacking */
			if (!filter.new_regions.empty ()) {
				pl->set_layer (filter.new_regions.front (), layer);
			}
			pl->thaw ();
		}
		// Matches the ascend above also when the filter failed or was skipped, so the progress
		// levels stay balanced.
		if (progress) {
			progress->descend ();
		}
	}
	if (begun) {
		undo.add_commands (*ed.session ());
		ed.commit_reversible_command ();
	}
}

void
reverse_region (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	Reverse rev (*ed.session ());
	apply_filter (ed, rev, _ ("reverse regions"), nullptr);
}

void
strip_region_silence (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	RegionSelection const views = ed.get_regions_from_selection_and_entered ();
	if (views.empty ()) {
		return;
	}
	/* without an audio region among them the dialog still opens, with
	 * nothing to analyse */
	std::list<RegionView*> audio;
	for (RegionView* rv : views) {
		if (dynamic_cast<AudioRegionView*> (rv)) {
			audio.push_back (rv);
		}
	}
	StripSilenceDialog d (ed.session (), audio);
	int const response = d.run ();
	// Called before the response is examined, so the rectangles go on cancel as well.
	d.drop_rects ();
	if (response != Gtk::RESPONSE_OK) {
		return;
	}
	std::map<boost::shared_ptr<Region>, StripSilenceDialog::Intervals> found;
	d.silences (found);
	StripSilence::SilenceMap silences;
	for (auto const& f : found) {
		if (boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (f.first)) {
			silences[ar] = f.second;
		}
	}
	StripSilence strip (*ed.session (), silences, d.fade_length ());
	// The dialog also serves as the progress display, so it has to live until apply_filter
	// returns.
	apply_filter (ed, strip, _ ("strip silence"), &d);
}
