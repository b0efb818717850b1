/* AnalysisGraph: the loudness report of time ranges of tracks or of
 * regions. Each range or region is rendered (the playlist or region as it
 * reads, one channel per audio input of the track, or per source of the
 * region) into a temporary file that the export analysis measures, so a
 * report shows the same figures an export of that material would.
 *
 * Blocks on file I/O: call it from a non-audio thread (the GUI's, with
 * progress connected in the same thread). cancel() may come from the
 * progress slot. */
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"
#include "sorrel/export_analysis.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioRegion;
class Playlist;
class Route;
class Session;

class AnalysisGraph
{
public:
	AnalysisGraph (Session*);

	/* one result per range, named after the route and the range */
	void analyze_range (boost::shared_ptr<Route>, boost::shared_ptr<Playlist>, std::list<AudioRange> const&);
	/* one result named after the region */
	void analyze_region (boost::shared_ptr<AudioRegion>);

	AnalysisResults const& results () const { return _results; }
	/* what could not be measured, one line each */
	std::string const& errors () const { return _errors; }

	void cancel () { _canceled = true; }
	bool canceled () const { return _canceled; }

	/* the samples all calls together will render, for the progress */
	void set_total_samples (samplecnt_t n) { _total = n; }

	/* (samples rendered, total samples) */
	Kiln::Signal2<void, samplecnt_t, samplecnt_t> Progress;

private:
	Session* _session;
	AnalysisResults _results;
	std::string _errors;
	std::atomic<bool> _canceled { false };
	samplecnt_t _done = 0;
	samplecnt_t _total = 0;

	/* reads channel c of [pos, pos + n) into buf */
	typedef std::function<void (Sample* buf, samplepos_t pos, samplecnt_t n, uint32_t c)> Reader;
	void render (std::string name, Reader const&, uint32_t channels, samplepos_t start, samplecnt_t length);
};

} // namespace SORREL
