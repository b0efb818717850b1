/*
 * Keeps the progress, outcome, error text and analysis results of an export. init() returns all of
 * it to the start of a run, for one timespan. One mutex guards the texts and the result map, which
 * are handed out by value; flags and counters are set outside it.
 */
#include "sorrel/export_status.h"

namespace SORREL {

ExportStatus::ExportStatus ()
	: active_job (Exporting)
	, processed_samples_current_timespan (0)
	, total_samples_current_timespan (0)
	, current_normalize_cycle (0)
	, total_normalize_cycles (0)
	, timespan (0)
	, total_timespans (0)
	, _running (false)
	, _aborted (false)
	, _finished (false)
	, _has_errors (false)
{
}

void
ExportStatus::init (samplecnt_t total_samples)
{
	{
		std::lock_guard<std::mutex> lm (_error_lock);
		_errors.clear ();
		_results.clear ();
		_timespan_name.clear ();
	}
	_has_errors = false;
	_aborted = false;
	_finished = false;
	active_job = Exporting;
	processed_samples_current_timespan = 0;
	total_samples_current_timespan = total_samples;
	current_normalize_cycle = 0;
	total_normalize_cycles = 0;
	timespan = 0;
	total_timespans = 1;
	// Set last, once the state of the previous run is cleared.
	_running = true;
}

void
ExportStatus::set_timespan_name (std::string const& n)
{
	std::lock_guard<std::mutex> lm (_error_lock);
	_timespan_name = n;
}

std::string
ExportStatus::timespan_name () const
{
	std::lock_guard<std::mutex> lm (_error_lock);
	return _timespan_name;
}

void
ExportStatus::abort (bool error_occurred)
{
	_aborted = true;
	// abort (false) leaves an error flag raised earlier standing; init() clears it.
	if (error_occurred) {
		_has_errors = true;
	}
}

void
ExportStatus::finish (RequestSource)
{
	_finished = true;
}

void
ExportStatus::add_error (std::string const& e)
{
	std::lock_guard<std::mutex> lm (_error_lock);
	// Newlines go between messages only: "a", then "b", gives two lines with none trailing.
	if (!_errors.empty ()) {
		_errors += "\n";
	}
	_errors += e;
	_has_errors = true;
}

std::string
ExportStatus::errors () const
{
	std::lock_guard<std::mutex> lm (_error_lock);
	return _errors;
}

void
ExportStatus::add_analysis (std::string const& path, ExportAnalysisPtr a)
{
	std::lock_guard<std::mutex> lm (_error_lock);
	// A later analysis for the same path replaces the earlier one.
	_results[path] = a;
}

AnalysisResults
ExportStatus::result_map () const
{
	std::lock_guard<std::mutex> lm (_error_lock);
	return _results;
}

} // namespace SORREL
