/* The analyses of the selection: loudness of the time ranges or of the
 * regions (reported in an export report) and the polarity search over the
 * selected tracks (proposed in its result window). They run in the GUI thread; the
 * progress dialog's updates keep its Cancel clickable. */
#include <algorithm>
#include <functional>
#include <vector>

#include "kiln/failed_constructor.h"
#include "sorrel/analysis_graph.h"
#include "sorrel/audio_region.h"
#include "sorrel/io.h"
#include "sorrel/playlist.h"
#include "sorrel/polarity_maximizer.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/track.h"

#include "analysis/export_report.h"
#include "analysis/flipscan_ui.h"
#include "analysis/simple_progress_dialog.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor_context.h"
#include "editor/ops/analysis.h"
#include "lanes/audio_region_view.h"
#include "lanes/region_selection.h"
#include "lanes/route_time_axis.h"
#include "lanes/route_ui.h"
#include "lanes/selection.h"
#include "lanes/time_selection.h"

namespace {

/* the audio track of a lane with a playlist; empty for busses and MIDI */
boost::shared_ptr<SORREL::Track>
analysable_track (TimeAxisView* tv)
{
	// The cast gives null for a null lane as well as for one that is no RouteUI, so callers can
	// pass in whatever the selection holds.
	RouteUI* r = dynamic_cast<RouteUI*> (tv);
	if (!r || !r->is_audio_track ()) {
		return boost::shared_ptr<SORREL::Track> ();
	}
	// A track without a playlist counts as not analysable, which is why callers use playlist() on
	// a non-null result with no further test.
	boost::shared_ptr<SORREL::Track> t = r->track ();
	return t && t->playlist () ? t : boost::shared_ptr<SORREL::Track> ();
}

void
inform (std::string const& text)
{
	SorrelMessageDialog d (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	d.run ();
}

// Runs one analysis behind a progress dialog and shows the report. The caller owns the graph and
// hands in the actual calls as work, which runs to its end here before the function goes on.
void
run_loudness (SORREL::AnalysisGraph& ag, std::string const& title, SORREL::samplecnt_t total,
	      std::function<void ()> const& work)
{
	SimpleProgressDialog spd (title, sigc::mem_fun (ag, &SORREL::AnalysisGraph::cancel));
	ag.set_total_samples (total);
	// Declared after the dialog, so it is destroyed first: the progress handler holds a reference
	// to the dialog and must be disconnected before that goes.
	Kiln::ScopedConnection c;
	ag.Progress.connect_same_thread (
		c, [&spd] (SORREL::samplecnt_t done, SORREL::samplecnt_t all) { spd.update_progress (done, all); });
	spd.show ();
	work ();
	spd.hide ();
	// A cancelled run ends without a report, since the results would cover just part of the
	// selection.
	if (ag.canceled ()) {
		return;
	}
	ExportReport er (_ ("Audio Report/Analysis"), ag.results ());
	er.run ();
}

} // namespace

void
loudness_analyze_range_selection (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	// Copies of the ranges and lanes, because GUI events handled during the progress updates could
	// change the selection while the work still walks it.
	std::list<SORREL::AudioRange> const ranges (ed.get_selection ().time.begin (), ed.get_selection ().time.end ());
	TrackViewList const lanes (ed.get_selection ().tracks);
	// The total has to count what the work below will read, or the progress is out of scale:
	// ranges of 1000 and 500 samples over three audio tracks make 4500.
	SORREL::samplecnt_t total = 0;
	for (TimeAxisView* tv : lanes) {
		if (analysable_track (tv)) {
			for (SORREL::AudioRange const& r : ranges) {
				total += r.length ();
			}
		}
	}
	SORREL::AnalysisGraph ag (ed.session ());
	run_loudness (ag, _ ("Range Loudness Analysis"), total, [&] () {
		for (TimeAxisView* tv : lanes) {
			if (boost::shared_ptr<SORREL::Track> t = analysable_track (tv)) {
				ag.analyze_range (t, t->playlist (), ranges);
			}
		}
	});
}

void
loudness_analyze_region_selection (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	RegionSelection const rs (ed.get_selection ().regions);
	// The regions are held by shared pointer, so the work depends neither on the region views nor
	// on the selection once the progress dialog is up.
	std::vector<boost::shared_ptr<SORREL::AudioRegion>> regions;
	SORREL::samplecnt_t total = 0;
	for (RegionView* rv : rs) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		// Views that are not audio region views give a null region and are left out of both the
		// list and the total.
		boost::shared_ptr<SORREL::AudioRegion> ar = arv ? arv->audio_region () : nullptr;
		if (ar) {
			regions.push_back (ar);
			total += ar->length ();
		}
	}
	SORREL::AnalysisGraph ag (ed.session ());
	run_loudness (ag, _ ("Region Loudness Analysis"), total, [&] () {
		for (auto const& r : regions) {
			ag.analyze_region (r);
		}
	});
}

void
polarity_optimize_selection (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	std::list<SORREL::AudioRange> const ranges (ed.get_selection ().time.begin (), ed.get_selection ().time.end ());

	SORREL::PolarityMaximizer::SrcList sources;
	for (TimeAxisView* tv : TrackViewList (ed.get_selection ().tracks)) {
		if (boost::shared_ptr<SORREL::Track> t = analysable_track (tv)) {
			sources.push_back (SORREL::PolarityMaximizer::Src (t->playlist (), t));
		}
	}
	/* one search gives all six proposals, over the ranges alone */
	SORREL::PolarityMaximizer pm (sources, ranges, (float) ed.session ()->sample_rate ());
	// Tested before any dialog appears; an empty selection, or one without audio tracks, ends here
	// too, as no sources means no channels.
	if (pm.length () == 0 || pm.n_channels () < 2) {
		inform (_ ("Polarity optimization requires a selection of at least two channels."));
		return;
	}

	// Records the user's Cancel apart from the result of analyse(), so that a cancelled search
	// ends silently and is not announced as failed. That is also why it is tested before ok.
	bool canceled = false;
	SimpleProgressDialog spd (_ ("Polarity Analysis"), [&pm, &canceled] () {
		canceled = true;
		pm.cancel ();
	});
	spd.show ();
	const bool ok = pm.analyse (
		[&spd] (SORREL::samplecnt_t done, SORREL::samplecnt_t all) { spd.update_progress (done, all); });
	spd.hide ();
	if (canceled) {
		return;
	}
	if (!ok) {
		inform (_ ("Polarity optimization failed."));
		return;
	}

	// One more gain than there are proposals: the last slot takes the gain of the polarity as it
	// is now, for comparison with the proposed ones.
	std::vector<bool> proposals[SORREL::PolarityMaximizer::variants];
	float gains[SORREL::PolarityMaximizer::variants + 1];
	for (int i = 0; i < SORREL::PolarityMaximizer::variants; ++i) {
		proposals[i] = pm.proposal (i);
		gains[i] = pm.calc_gain (proposals[i]);
	}
	gains[SORREL::PolarityMaximizer::variants] = pm.calc_gain (pm.current ());

	/* it deletes itself when closed */
	FlipscanResult* w = new FlipscanResult (sources, proposals, gains);
	w->present ();
}

// Wraps the search so that a failed_constructor thrown on the way ends it quietly; other
// exceptions still reach the caller.
void
try_polarity_optimize_selection (EditorContext& ed)
{
	try {
		polarity_optimize_selection (ed);
	} catch (failed_constructor const&) {
	}
}
