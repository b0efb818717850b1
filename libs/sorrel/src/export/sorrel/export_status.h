/* ExportStatus: the state of a running export, written by the export's
 * threads and polled by its owner (the GUI, the export tool) in another
 * thread. All fields are atomics: reading never blocks and never sees a
 * torn value. errors() takes a short lock; never call it from the audio
 * thread. */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/export_analysis.h"
#include "sorrel/types.h"

namespace SORREL {

class ExportStatus
{
public:
	enum Job { Exporting = 0, Normalizing, Encoding, Tagging, Uploading, PostCommand };

	/* Who asked for the export to end (the engine's request sources). */
	enum RequestSource { TRS_Engine = 0, TRS_MMC, TRS_MTC, TRS_LTC, TRS_MIDIClock, TRS_UI };

	ExportStatus ();

	/* Called by the handler as an export starts. */
	void init (samplecnt_t total_samples);

	bool running () const { return _running.load (); }
	/* The export threads are done (finished, failed or aborted). */
	void set_done () { _running.store (false); }

	/* Asks a running export to stop; its file is discarded. */
	void abort (bool error_occurred = false);
	bool aborted () const { return _aborted.load (); }

	/* The owner acknowledges the end of the export. */
	void finish (RequestSource);
	bool finished () const { return _finished.load (); }

	void add_error (std::string const&);
	std::string errors () const;
	bool has_errors () const { return _has_errors.load (); }

	/* The analysis of each file whose format asked for one, by path. */
	void add_analysis (std::string const& path, ExportAnalysisPtr);
	AnalysisResults result_map () const;

	std::atomic<Job> active_job;
	std::atomic<samplecnt_t> processed_samples_current_timespan;
	std::atomic<samplecnt_t> total_samples_current_timespan;
	std::atomic<uint32_t> current_normalize_cycle;
	std::atomic<uint32_t> total_normalize_cycles;
	/* the number (from 1) of the span being exported, of total_timespans */
	std::atomic<uint32_t> timespan;
	std::atomic<uint32_t> total_timespans;

	/* the name of the span being exported; set by the export's thread */
	void set_timespan_name (std::string const&);
	std::string timespan_name () const;

private:
	std::atomic<bool> _running;
	std::atomic<bool> _aborted;
	std::atomic<bool> _finished;
	std::atomic<bool> _has_errors;
	mutable std::mutex _error_lock;
	std::string _errors;
	std::string _timespan_name;
	AnalysisResults _results;
};

typedef boost::shared_ptr<ExportStatus> ExportStatusPtr;

} // namespace SORREL
