/* The normalise command: the peak (and, when asked, the RMS) of each audio
 * region pointed at is measured in a worker thread while the dialog shows
 * the progress, then every region's gain is set as one undo step. A cancel
 * during the measurement changes nothing. GUI thread, but for the worker. */
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "kiln/memento_command.h"
#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"
#include "sorrel/import_status.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include "config/i18n.h"
#include "editing_dialogs/normalize_dialog.h"
#include "editor/editor_context.h"
#include "editor/ops/normalize.h"
#include "lanes/audio_region_view.h"
#include "lanes/selection.h"

using namespace SORREL;

namespace {

struct Level {
	boost::shared_ptr<AudioRegion> region;
	/* the region's gain while measured; peak and RMS are without it */
	gain_t gain = 1.f;
	double peak = 0;
	double rms = 0;
};

/* Reads what each region plays (envelope and fades included); stops
 * early on cancel. Sets done last. */
void
measure (std::vector<Level>& levels, bool with_rms, InterThreadInfo& info)
{
	std::vector<Sample> buf (65536);
	size_t const n = levels.size ();
	for (size_t i = 0; i < n && !info.cancel; ++i) {
		Level& lv = levels[i];
		AudioRegion const& r = *lv.region;
		samplecnt_t const len = r.length ();
		uint32_t const chans = std::max<uint32_t> (1, r.n_channels ());
		double peak = 0, squares = 0;
		for (uint32_t c = 0; c < chans && !info.cancel; ++c) {
			for (samplecnt_t done = 0; done < len && !info.cancel;) {
				samplecnt_t const k = std::min<samplecnt_t> ((samplecnt_t) buf.size (), len - done);
				std::fill (buf.begin (), buf.begin () + k, 0.f);
				r.read_at (buf.data (), r.position () + done, k, c);
				for (samplecnt_t j = 0; j < k; ++j) {
					peak = std::max (peak, (double) std::fabs (buf[j]));
					if (with_rms) {
						squares += (double) buf[j] * buf[j];
					}
				}
				done += k;
				info.progress =
					(float) (((double) i + ((double) c * len + done) / ((double) chans * len)) /
						 (double) n);
			}
		}
		if (lv.gain > 0) {
			lv.peak = peak / lv.gain;
			lv.rms = len > 0 ? std::sqrt (squares / ((double) chans * len)) / lv.gain : 0;
		}
	}
	info.done = true;
}

double
db_to_gain (double db)
{
	return dB_to_coefficient ((float) db);
}

} // namespace

void
normalize_region (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	std::vector<Level> levels;
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	for (RegionView* rv : rs) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (arv && arv->audio_region ()) {
			Level lv;
			lv.region = arv->audio_region ();
			lv.gain = lv.region->scale_amplitude ();
			levels.push_back (lv);
		}
	}
	if (levels.empty ()) {
		return;
	}

	/* the choice of one gain for all is offered for a selection of several
	 * regions, whatever their kind */
	NormalizeDialog dialog (rs.size () > 1);
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	bool const with_rms = dialog.constrain_rms ();

	InterThreadInfo info;
	std::thread worker ([&] { measure (levels, with_rms, info); });
	bool const finished = dialog.watch (info);
	worker.join ();
	/* the session may have closed while the dialog waited */
	if (!finished || !ed.session ()) {
		return;
	}

	double max_peak = 0, max_rms = 0;
	for (Level const& lv : levels) {
		max_peak = std::max (max_peak, lv.peak);
		max_rms = std::max (max_rms, lv.rms);
	}
	double const peak_target = db_to_gain (dialog.target_peak ());
	double const rms_target = db_to_gain (dialog.target_rms ());

	bool begun = false;
	for (Level const& lv : levels) {
		double const peak = dialog.normalize_individually () ? lv.peak : max_peak;
		double const rms = dialog.normalize_individually () ? lv.rms : max_rms;
		/* silence, or a region muted by its gain, has nothing to scale */
		if (peak <= 0) {
			continue;
		}
		double g = peak_target / peak;
		if (with_rms && rms > 0) {
			g = std::min (g, rms_target / rms);
		}
		AudioRegion& ar = *lv.region;
		XMLNode* before = &ar.get_state ();
		ar.set_scale_amplitude ((gain_t) g);
		if (!begun) {
			ed.begin_reversible_command (_ ("normalize"));
			begun = true;
		}
		ed.session ()->undo ().add_command (new MementoCommand<Region> (ar, before, &ar.get_state ()));
	}
	if (begun) {
		ed.commit_reversible_command ();
	}
}
