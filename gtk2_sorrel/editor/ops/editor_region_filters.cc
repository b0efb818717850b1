/* Filters over the regions the user points at: each filtered region makes
 * way for the filter's new regions, the whole run one undo step. GUI
 * thread only; the filter's work blocks it while it runs. */
#include <cmath>

#include <gdk/gdk.h>

#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/progress.h"
#include "sorrel/region_filters.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "editor/cursor_context.h"
#include "editor/editor.h"
#include "lanes/audio_region_view.h"
#include "lanes/mouse_cursors.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"

using namespace SORREL;

namespace {

/* what the strip-silence dialog starts with */
double const silence_threshold_db = -60.0;
samplecnt_t const silence_minimum_length = 1000;
samplecnt_t const silence_fade_length = 64;

} // namespace

void
Editor::apply_filter (Filter& filter, std::string const& command, Progress* progress)
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (rs.empty () || !_session) {
		return;
	}
	CursorContext::Handle const busy = CursorContext::create (*this, _cursors->watch ());
	gdk_flush ();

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
		if (pl && ar->apply (filter, progress) == 0) {
			if (!begun) {
				begin_reversible_command (command);
				begun = true;
			}
			undo.record (pl);
			pl->freeze ();
			layer_t const layer = ar->layer ();
			pl->remove_region (ar);
			for (boost::shared_ptr<Region> const& r : filter.new_regions) {
				pl->add_region (r, r->position ());
			}
			/* the first result takes the filtered region's place in the stacking */
			if (!filter.new_regions.empty ()) {
				pl->set_layer (filter.new_regions.front (), layer);
			}
			pl->thaw ();
		}
		if (progress) {
			progress->descend ();
		}
	}
	if (begun) {
		undo.add_commands (*_session);
		commit_reversible_command ();
	}
}

void
Editor::reverse_region ()
{
	if (!_session) {
		return;
	}
	Reverse rev (*_session);
	apply_filter (rev, _ ("reverse regions"), nullptr);
}

void
Editor::strip_region_silence ()
{
	if (!_session) {
		return;
	}
	/* the silences are found with the parameters the strip-silence
	 * dialog starts with */
	Sample const threshold = (Sample) pow (10.0, silence_threshold_db / 20.0);
	StripSilence::SilenceMap silences;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			boost::shared_ptr<AudioRegion> ar = arv->audio_region ();
			silences[ar] = find_silence (*ar, threshold, silence_minimum_length);
		}
	}
	if (silences.empty ()) {
		return;
	}
	StripSilence strip (*_session, silences, silence_fade_length);
	apply_filter (strip, _ ("strip silence"), nullptr);
}
