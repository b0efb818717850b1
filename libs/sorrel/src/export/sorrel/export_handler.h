/* ExportHandler: runs exports of one session. Each export config pairs a
 * timespan with a channel configuration, a format and a file name; each
 * timespan is rendered once through the session's normal processing
 * (SessionRender::start_render, freewheeling, faster than real time) and every
 * config of it is written to its own file.
 *
 * Set-up and do_export() are for one non-audio thread and return at once;
 * the render callback runs in the engine's process thread and only copies
 * samples into lock-free rings (no allocation, no locks, no I/O); a writer
 * thread of the handler converts, normalises and writes the files. No
 * file gets more than its timespan, and an export whose render cannot go
 * on (the engine stopped or died under it) ends with an error rather than
 * waiting. The export's progress and outcome are in the session's
 * ExportStatus; an export that ended before its timespan did is a failure.
 *
 * get_export_handler() and get_export_status() give the handler and status
 * of a session; they live until the session drops its references (as its
 * destructor starts), when a running export is aborted and joined. */
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"
#include "sorrel/export_element_factory.h"
#include "sorrel/export_status.h"

namespace SORREL {

class ExportSpanCursor;
class ExportWriter;

class ExportHandler : public ExportElementFactory
{
public:
	ExportHandler (Session&, ExportStatusPtr status);
	~ExportHandler () override;

	/* false (nothing added) when a part is missing */
	bool add_export_config (ExportTimespanPtr, ExportChannelConfigPtr, ExportFormatSpecPtr, ExportFilenamePtr,
				BroadcastInfoPtr);

	/* Starts the export of every config added and hands them over (those
	 * added from then on are for the next export); 0 when it started. A
	 * failure to start is also recorded in the status. */
	int do_export ();

	/* Forgets the configs (not while an export runs). */
	void reset ();

	ExportStatusPtr status () const { return _status; }

	/* Waits for a running export to end (for callers that do not poll);
	 * it ends by itself when the engine stops under it. */
	void wait ();

	/* The account and choices of an upload to the online service, set by
	 * the export window before each export; never saved. */
	struct Upload {
		std::string email;
		std::string password;
		bool make_public = false;
		bool open_in_browser = false;
		bool downloadable = false;
	};
	Upload upload;
	/* a running upload's total and sent bytes and its title */
	Kiln::Signal3<void, double, double, std::string> SoundcloudProgress;

private:
	struct Config {
		ExportTimespanPtr timespan;
		ExportChannelConfigPtr channels;
		ExportFormatSpecPtr format;
		ExportFilenamePtr filename;
		BroadcastInfoPtr broadcast_info;
	};
	struct Job;

	void export_thread (std::vector<Config> configs);
	bool export_timespan (ExportTimespanPtr, std::vector<Config> const&);
	bool drain (Job&, uint32_t& moved);
	int process (Sample const* const* master, uint32_t n_master, pframes_t nframes, samplepos_t position);

	ExportStatusPtr _status;
	std::vector<Config> _configs;
	std::thread _thread;

	/* the timespan being rendered; set up before the render starts */
	std::vector<std::unique_ptr<Job>> _jobs;
	samplepos_t _span_start = 0;
	samplepos_t _span_end = 0;
	/* what of the span the process callback has taken, and is still to take */
	std::unique_ptr<ExportSpanCursor> _cursor;
	/* tells the process callback to take nothing more */
	std::atomic<bool> _stop_render { false };
	std::thread::id _writer_thread;
	std::atomic<bool> _render_done { false };
	/* the writer waits for blocks, a full ring's writer for room */
	struct Wakeups;
	std::unique_ptr<Wakeups> _wake;
};

typedef boost::shared_ptr<ExportHandler> ExportHandlerPtr;

/* The export handler and status of a session, made on first use. */
ExportHandlerPtr get_export_handler (Session&);
ExportStatusPtr get_export_status (Session&);
/* Ends the session's export (aborting a running one) and forgets it. */
void drop_export_handler (Session&);

} // namespace SORREL
