#include "sorrel/export_handler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include <semaphore.h>

#include <glibmm/miscutils.h>

#include "kiln/error.h"
#include "kiln/ringbuffer.h"
#include "kiln/scoped_connections.h"

#include "sorrel/any_time.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audioengine.h"
#include "sorrel/export_cd_markers.h"
#include "sorrel/export_post_command.h"
#include "sorrel/export_writer.h"
#include "sorrel/file_source.h"
#include "sorrel/midi_source.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_metadata.h"
#include "sorrel/session_render.h"
#include "sorrel/silent_file_source.h"

#include "export_span_cursor.h"

namespace SORREL {

namespace {

/* the session's metadata as libsndfile's string fields; what is not told
 * is left out */
std::vector<std::pair<int, std::string>>
metadata_tags (SessionMetadata const& m)
{
	std::vector<std::pair<int, std::string>> v {
		{ SF_STR_TITLE, m.title () },
		{ SF_STR_ARTIST, m.artist () },
		{ SF_STR_ALBUM, m.album () },
		{ SF_STR_COPYRIGHT, m.copyright () },
		{ SF_STR_COMMENT, m.comment () },
		{ SF_STR_GENRE, m.genre () },
		{ SF_STR_DATE, m.year () ? std::to_string (m.year ()) : std::string () },
		{ SF_STR_TRACKNUMBER, m.track_number () ? std::to_string (m.track_number ()) : std::string () },
	};
	v.erase (std::remove_if (v.begin (), v.end (), [] (auto const& t) { return t.second.empty (); }), v.end ());
	return v;
}

/* the folder's real path (links resolved), or "" */
std::string
real_folder (std::string const& p)
{
	char* r = realpath (p.c_str (), nullptr);
	if (!r) {
		return std::string ();
	}
	std::string s (r);
	free (r);
	return s;
}

/* A file named as it would be after the rename: the folder resolved, the
 * name itself not (the rename replaces a link, not what it points to). */
std::string
real_file (std::string const& p)
{
	const std::string dir = real_folder (Glib::path_get_dirname (p));
	return dir.empty () ? std::string () : Glib::build_filename (dir, Glib::path_get_basename (p));
}

/* Why an export must not write to path: it would replace what the
 * session plays from. "" when it may. */
std::string
refused_destination (Session& s, std::string const& path)
{
	const std::string file = real_file (path);
	const std::string dir = Glib::path_get_dirname (file);
	if (file.empty ()) {
		return std::string ();
	}
	for (auto const& i : s.media ().sources ()) {
		std::string src;
		if (auto a = boost::dynamic_pointer_cast<AudioFileSource> (i.second)) {
			src = a->path ();
		} else if (auto m = boost::dynamic_pointer_cast<SilentFileSource> (i.second)) {
			src = m->path ();
		} else if (auto m = boost::dynamic_pointer_cast<MidiSource> (i.second)) {
			src = m->path ();
		}
		if (!src.empty () && real_file (src) == file) {
			return "'" + path + "' is one of the session's sources: an export never replaces it";
		}
	}
	for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
		for (auto const& f : FileSource::search_folders (s, t)) {
			const std::string rf = real_folder (f);
			if (!rf.empty () && (dir == rf || dir.compare (0, rf.size () + 1, rf + "/") == 0)) {
				return "'" + path + "' is in the session's media folder '" + f +
				       "': an export never writes there";
			}
		}
	}
	return std::string ();
}

} // namespace

/* One file of the timespan being rendered. */
struct ExportHandler::Job {
	Job (uint32_t n, size_t ring_floats)
		: nch (n)
		, ring ((uint32_t) ring_floats)
		, interleaved ((size_t) Route::max_block * n)
		, drained ((size_t) Route::max_block * n)
	{
	}

	uint32_t nch;
	std::vector<ExportChannelPtr> channels;
	std::unique_ptr<ExportWriter> writer;
	Kiln::RingBuffer<float> ring;
	std::vector<float> interleaved;
	std::vector<float> drained;
	samplecnt_t written = 0;
	bool upload = false;
	/* run on the finished file, when the format has one */
	std::string command;
	bool analyse = false;
	bool with_cue = false;
	bool with_toc = false;
	bool with_mp4chaps = false;
};

namespace {

/* Blocks of headroom between the process thread and the writer. */
const uint32_t ring_blocks = 8;

/* Posts taken in a batch: the waiter wakes once for all that
 * came meanwhile, or after a while to look at what else changed. */
class Wakeup
{
public:
	Wakeup () { sem_init (&_sem, 0, 0); }
	~Wakeup () { sem_destroy (&_sem); }
	void post () { sem_post (&_sem); }
	void wait (long ms)
	{
		struct timespec until;
		clock_gettime (CLOCK_REALTIME, &until);
		until.tv_nsec += ms * 1000000L;
		if (until.tv_nsec >= 1000000000L) {
			until.tv_nsec -= 1000000000L;
			++until.tv_sec;
		}
		while (sem_timedwait (&_sem, &until) != 0 && errno == EINTR) {
		}
		while (sem_trywait (&_sem) == 0) {
		}
	}

private:
	sem_t _sem;
};

} // namespace

struct ExportHandler::Wakeups {
	Wakeup data;
	Wakeup room;
};

ExportHandler::ExportHandler (Session& s, ExportStatusPtr status)
	: ExportElementFactory (s)
	, _status (status)
	, _cursor (new ExportSpanCursor)
	, _wake (new Wakeups)
{
}

ExportHandler::~ExportHandler ()
{
	if (_thread.joinable ()) {
		if (_status->running ()) {
			_status->abort ();
		}
		_thread.join ();
	}
}

bool
ExportHandler::add_export_config (ExportTimespanPtr ts, ExportChannelConfigPtr cc, ExportFormatSpecPtr fmt,
				  ExportFilenamePtr fn, BroadcastInfoPtr bi)
{
	if (!ts || !cc || !fmt || !fn) {
		Kiln::error << "Export configuration is incomplete" << endmsg;
		return false;
	}
	_configs.push_back (Config { ts, cc, fmt, fn, bi });
	return true;
}

void
ExportHandler::reset ()
{
	if (!_status->running ()) {
		_configs.clear ();
	}
}

void
ExportHandler::wait ()
{
	if (_thread.joinable ()) {
		_thread.join ();
	}
}

int
ExportHandler::do_export ()
{
	if (_status->running ()) {
		Kiln::error << "An export is already running" << endmsg;
		return -1;
	}
	if (_thread.joinable ()) {
		_thread.join ();
	}

	samplecnt_t total = 0;
	for (auto const& c : _configs) {
		total = std::max (total, c.timespan->get_length ());
	}
	_status->init (total);

	if (_configs.empty ()) {
		_status->add_error ("nothing to export");
		_status->set_done ();
		return -1;
	}

	/* the export thread gets its own: configs added meanwhile are for the
	 * next export, and no thread but the caller's touches the list */
	std::vector<Config> configs;
	configs.swap (_configs);
	_thread = std::thread (&ExportHandler::export_thread, this, std::move (configs));
	return 0;
}

void
ExportHandler::export_thread (std::vector<Config> configs)
{
	/* One render per timespan, in the order the timespans were added. */
	std::vector<ExportTimespanPtr> spans;
	for (auto const& c : configs) {
		if (std::find (spans.begin (), spans.end (), c.timespan) == spans.end ()) {
			spans.push_back (c.timespan);
		}
	}
	_status->total_timespans = (uint32_t) spans.size ();

	for (size_t i = 0; i < spans.size () && !_status->aborted (); ++i) {
		std::vector<Config> of_span;
		for (auto const& c : configs) {
			if (c.timespan == spans[i]) {
				of_span.push_back (c);
			}
		}
		_status->timespan = (uint32_t) i + 1;
		_status->set_timespan_name (spans[i]->name ());
		_status->active_job = ExportStatus::Exporting;
		_status->processed_samples_current_timespan = 0;
		_status->total_samples_current_timespan = spans[i]->get_length ();
		export_timespan (spans[i], of_span);
	}

	/* last: the owner may go away as soon as this is seen */
	_status->set_done ();
}

bool
ExportHandler::export_timespan (ExportTimespanPtr span, std::vector<Config> const& configs)
{
	const uint32_t session_rate = (uint32_t) session.nominal_sample_rate ();
	_jobs.clear ();

	for (auto const& c : configs) {
		const uint32_t nch = c.channels->get_n_chans ();
		if (nch == 0) {
			_status->add_error ("no channels to export for '" + c.filename->get_path (c.format) + "'");
			continue;
		}

		std::unique_ptr<Job> job (new Job (nch, (size_t) ring_blocks * Route::max_block * nch));
		for (auto const& ch : c.channels->get_channels ()) {
			ch->prepare (Route::max_block);
			job->channels.push_back (ch);
		}

		ExportWriter::Spec spec;
		spec.channels = nch;
		spec.input_rate = session_rate;
		spec.output_rate = c.format->sample_rate () ? c.format->sample_rate () : session_rate;
		spec.sample_format = c.format->sample_format ();
		spec.src_quality = c.format->src_quality ();
		spec.normalize = c.format->normalize ();
		spec.normalize_target_dbfs = c.format->normalize_dbfs ();
		spec.normalize_loudness = c.format->normalize_loudness ();
		spec.normalize_target_lufs = c.format->normalize_lufs ();
		spec.normalize_true_peak_dbtp = c.format->normalize_dbtp ();
		spec.file_format = c.format->format_id ();
		spec.dither = c.format->dither_type ();
		spec.codec_quality = c.format->codec_quality ();
		spec.trim_start = c.format->trim_beginning ();
		spec.trim_end = c.format->trim_end ();
		/* a render's "silence" is rarely all zeros (the strips' noise floor
		 * sits near -140 dBFS): what stays under -120 dBFS counts as silent */
		spec.trim_threshold = 1e-6f;
		/* durations in session samples, padded at the file's rate */
		auto pad_frames = [&] (AnyTime const& t) -> uint32_t {
			if (!t.not_zero ()) {
				return 0;
			}
			const double n = (double) std::max<int64_t> (0, convert_to_samples (session, t)) *
					 spec.output_rate / session_rate;
			return (uint32_t) std::min (std::llround (n), (long long) UINT32_MAX);
		};
		spec.pad_start = pad_frames (c.format->silence_beginning ());
		spec.pad_end = pad_frames (c.format->silence_end ());
		/* known before the render starts: the writer checks the free space */
		spec.frames = (uint64_t) std::ceil ((double) std::max<samplecnt_t> (0, span->get_length ()) *
						    spec.output_rate / session_rate);
		if (c.format->has_broadcast_info () && c.broadcast_info) {
			BroadcastInfo bi (*c.broadcast_info);
			/* the time reference counts samples of the file's own rate */
			bi.set_time_reference (
				(samplepos_t) ((double) bi.get_time_reference () * spec.output_rate / session_rate));
			spec.broadcast_info = true;
			spec.bwf = bi.record ();
			/* an export that measures the loudness anyway says it in the
			 * chunk; others leave its fields "not measured" */
			spec.measure_loudness = c.format->analyse () || (spec.normalize && spec.normalize_loudness);
		}

		if (c.format->tag () && ExportWriter::carries_tags (spec.file_format)) {
			spec.tags = metadata_tags (*SessionMetadata::Metadata ());
		}

		const std::string refused = refused_destination (session, c.filename->get_path (c.format));
		if (!refused.empty ()) {
			_status->add_error (refused);
			continue;
		}
		job->command = c.format->command ();
		job->analyse = c.format->analyse ();
		job->with_cue = c.format->with_cue ();
		job->with_toc = c.format->with_toc ();
		job->with_mp4chaps = c.format->with_mp4chaps ();
		job->upload = c.format->soundcloud_upload ();
		if (!job->command.empty ()) {
			ExportPostCommand check (job->command);
			if (!check.parse ()) {
				_status->add_error (check.error ());
				continue;
			}
		}
		job->writer.reset (new ExportWriter (c.filename->get_path (c.format), spec));
		if (!job->writer->open ()) {
			_status->add_error (job->writer->error ());
			continue;
		}
		_jobs.push_back (std::move (job));
	}

	if (_jobs.empty ()) {
		return false;
	}

	_writer_thread = std::this_thread::get_id ();
	_span_start = span->get_start ();
	_span_end = span->get_end ();
	const samplecnt_t length = span->get_length ();
	_cursor->reset (_span_start, length);
	_stop_render = false;
	_render_done = false;
	/* a realtime span is heard as it goes, and its levels shown */
	struct Unmetered {
		Session& s;
		~Unmetered () { s.renderer ().set_render_unmetered (false); }
	} const unmetered { session };
	session.renderer ().set_render_unmetered (!span->realtime ());

	bool ok = true;
	bool started = false;
	if (length > 0) {
		int r = session.renderer ().start_render_from_reset (
			_span_start, _span_end,
			[this] (Sample const* const* m, uint32_t n, pframes_t nf, samplepos_t pos) {
				return process (m, n, nf, pos);
			},
			[this] (bool) {
				_render_done = true;
				_wake->data.post ();
			},
			SessionRender::SettledAndHeld);
		if (r != 0) {
			_status->add_error ("the session could not be rendered");
			ok = false;
		}
		started = r == 0;
		if (started) {
			/* every channel as late as the latest, with the latencies the
			 * render has: the render goes on that much past the span's end,
			 * and the file starts where the span's start comes out */
			samplecnt_t align = 0;
			for (auto const& job : _jobs) {
				for (auto const& ch : job->channels) {
					align = std::max (align, ch->latency ());
				}
			}
			for (auto const& job : _jobs) {
				for (auto const& ch : job->channels) {
					ch->align_to (align);
				}
			}
			_cursor->reset (_span_start + align, length);
			/* the settling silence ran freewheeling; a realtime span
			 * itself runs at the engine's pace, heard as it goes */
			if (span->realtime () && session.engine ().running ()) {
				session.engine ().freewheel (false);
			}
			session.renderer ().release_render (_span_end + align);
		}
	} else {
		_render_done = true;
	}

	/* Ends with the render's end notification, or as soon as the whole span
	 * is in, even if that notification never comes; and never waits on an
	 * engine that no longer runs the render. */
	bool engine_lost = false;
	while (ok) {
		const bool finished = _render_done.load () || _cursor->faulted ();
		uint32_t moved = 0;
		bool all_in = true;
		for (auto& job : _jobs) {
			uint32_t n = 0;
			if (!drain (*job, n)) {
				ok = false;
				break;
			}
			moved = std::max (moved, n);
			all_in = all_in && job->written >= length;
		}
		if (_status->aborted ()) {
			session.renderer ().cancel_render ();
			ok = false;
		}
		if (!ok || all_in || (finished && moved == 0)) {
			break;
		}
		if (moved == 0 && session.renderer ().render_orphaned ()) {
			engine_lost = true;
			break;
		}
		if (moved == 0) {
			/* a half ring, the end of the render or an abort posts; the
			 * time-out is for an engine that went away */
			_wake->data.wait (50);
		} else {
			_wake->room.post ();
		}
	}

	/* The process thread must be out of the callback, and the render over,
	 * before the jobs go. */
	_stop_render = true;
	if (started) {
		session.renderer ().end_render ();
	}

	if (ok) {
		const samplecnt_t written = _jobs.front ()->written;
		if (_cursor->faulted ()) {
			_status->add_error ("the session render lost its place");
			ok = false;
		} else if (engine_lost) {
			_status->add_error ("the engine stopped during the export");
			ok = false;
		} else if (written < length) {
			_status->add_error ("the export ended early: " + std::to_string (written) + " of " +
					    std::to_string (length) + " samples were rendered");
			ok = false;
		}
	}

	if (ok) {
		uint32_t cycles = 0;
		for (auto& job : _jobs) {
			cycles += job->writer->normalize_cycles ();
		}
		if (cycles > 0) {
			_status->active_job = ExportStatus::Normalizing;
			_status->total_normalize_cycles = cycles;
			_status->current_normalize_cycle = 0;
		}
		uint32_t base = 0;
		for (auto& job : _jobs) {
			bool fine = job->writer->finish ([this, base] (uint32_t cycle, uint32_t) {
				_status->current_normalize_cycle = base + cycle;
			});
			base += job->writer->normalize_cycles ();
			if (!fine) {
				_status->add_error (job->writer->error ());
				ok = false;
			}
		}
	}

	for (auto& job : _jobs) {
		if (!ok || (!job->with_cue && !job->with_toc && !job->with_mp4chaps) || _status->aborted ()) {
			continue;
		}
		ExportWriter const& w = *job->writer;
		const uint32_t out_rate = w.spec ().output_rate;
		const std::vector<ExportCDTrack> tracks =
			export_cd_tracks (session, _span_start, _span_end, (double) out_rate / w.spec ().input_rate,
					  (int64_t) w.spec ().pad_start - (int64_t) w.trimmed_start (),
					  w.frames_in_file (), span->name ());
		const std::string base = w.path ().substr (0, w.path ().rfind ('.'));
		const std::string title = session.name ();
		std::string why;
		if (job->with_cue &&
		    !write_cue_file (base + ".cue", w.path (), w.spec ().file_format, title, tracks, out_rate, why)) {
			_status->add_error (why);
		}
		if (job->with_toc &&
		    !write_toc_file (base + ".toc", w.path (), title, tracks, w.frames_in_file (), out_rate, why)) {
			_status->add_error (why);
		}
		if (job->with_mp4chaps) {
			const std::vector<ExportCDTrack> chapters = export_chapters (
				session, _span_start, _span_end, (double) out_rate / w.spec ().input_rate,
				(int64_t) w.spec ().pad_start - (int64_t) w.trimmed_start (), w.frames_in_file (),
				span->name ());
			if (!write_chapters_file (base + ".chapters.txt", chapters, out_rate, why)) {
				_status->add_error (why);
			}
		}
	}

	/* measured before a post-export command can change the file */
	for (auto& job : _jobs) {
		if (!ok || !job->analyse || _status->aborted ()) {
			continue;
		}
		ExportAnalysisPtr a (new ExportAnalysis);
		std::string why;
		if (!analyse_export_file (job->writer->path (), *a, why)) {
			_status->add_error (why);
			continue;
		}
		a->was_normalized = job->writer->spec ().normalize;
		a->normalization_gain = job->writer->normalize_gain ();
		_status->add_analysis (job->writer->path (), a);
	}

	/* the files are complete: what the commands do to them is theirs */
	for (auto& job : _jobs) {
		if (!ok || job->command.empty () || _status->aborted ()) {
			continue;
		}
		_status->active_job = ExportStatus::PostCommand;
		ExportPostCommand cmd (job->command);
		if (!cmd.run (job->writer->path (), span->name (), [this] () { return _status->aborted (); })) {
			_status->add_error (cmd.error ());
		}
	}

	/* no client of the online service is built in: the file stays written */
	for (auto& job : _jobs) {
		if (ok && job->upload && !_status->aborted ()) {
			_status->add_error ("'" + job->writer->path () +
					    "' was written but not uploaded: this system has no client for the online "
					    "service");
		}
	}

	for (auto& job : _jobs) {
		if (ok && !_status->aborted ()) {
			Session::Exported (span->name (), job->writer->path ()); /* EMIT SIGNAL */
		}
	}

	for (auto& job : _jobs) {
		if (!ok) {
			job->writer->abandon ();
		}
		for (auto& ch : job->channels) {
			ch->release ();
		}
	}
	_jobs.clear ();
	return ok;
}

bool
ExportHandler::drain (Job& job, uint32_t& moved)
{
	uint32_t avail = job.ring.read_space () / job.nch;
	while (avail > 0) {
		uint32_t n = std::min<uint32_t> (avail, Route::max_block);
		job.ring.read (job.drained.data (), n * job.nch);
		if (!job.writer->write (job.drained.data (), n)) {
			_status->add_error (job.writer->error ());
			_status->abort (true);
			session.renderer ().cancel_render ();
			return false;
		}
		avail -= n;
		moved += n;
		job.written += n;
		if (&job == _jobs.front ().get ()) {
			_status->processed_samples_current_timespan += n;
		}
	}
	return true;
}

int
ExportHandler::process (Sample const* const*, uint32_t, pframes_t nframes, samplepos_t position)
{
	if (_status->aborted () || _stop_render.load ()) {
		return 1;
	}
	if (nframes > Route::max_block) {
		_status->abort (true);
		return 1;
	}
	const ExportSpanCursor::Take t = _cursor->take (position, nframes);
	if (_cursor->faulted ()) {
		return 1;
	}
	const pframes_t n = t.frames;

	for (auto& job : _jobs) {
		if (n == 0) {
			break;
		}
		const uint32_t nch = job->nch;
		float* out = job->interleaved.data ();
		for (uint32_t c = 0; c < nch; ++c) {
			Sample const* in = job->channels[c]->read_at (position, nframes) + t.offset;
			for (pframes_t i = 0; i < n; ++i) {
				out[(size_t) i * nch + c] = in[i];
			}
		}
		/* Freewheeling: the writer sets the pace. A full ring waits for
		 * the writer's word, never on a mutex the writer holds. */
		const uint32_t need = n * nch;
		if (job->ring.write_space () < need && std::this_thread::get_id () == _writer_thread) {
			/* rendering in the writer's own thread (no engine running) */
			uint32_t moved = 0;
			if (!drain (*job, moved)) {
				return 1;
			}
		}
		while (job->ring.write_space () < need) {
			if (_status->aborted () || _stop_render.load ()) {
				return 1;
			}
			_wake->data.post ();
			_wake->room.wait (5);
		}
		job->ring.write (out, need);
	}
	/* the writer is woken once a ring is half full, or the span is all
	 * in, and takes what came in one go: a wake-up for every block costs
	 * the two threads more than the writing */
	const bool done = _cursor->left () == 0;
	bool wake = done;
	for (auto const& job : _jobs) {
		wake = wake || job->ring.read_space () >= job->ring.bufsize () / 2;
	}
	if (wake) {
		_wake->data.post ();
	}
	/* the whole span is in: nothing more is written, whatever comes */
	return done ? 1 : 0;
}

/* --- per-session handlers ------------------------------------------------ */

namespace {

struct SessionExport {
	ExportStatusPtr status;
	ExportHandlerPtr handler;
	/* to the session's DropReferences: the handler goes before the session */
	std::shared_ptr<Kiln::ScopedConnection> session_gone;
};

std::mutex registry_lock;

std::map<Session const*, SessionExport>&
registry ()
{
	static std::map<Session const*, SessionExport> r;
	return r;
}

SessionExport&
entry (Session& s)
{
	SessionExport& e = registry ()[&s];
	if (!e.status) {
		e.status.reset (new ExportStatus);
		e.handler.reset (new ExportHandler (s, e.status));
		e.session_gone.reset (new Kiln::ScopedConnection);
		Session* sp = &s;
		s.DropReferences.connect_same_thread (*e.session_gone, [sp] { drop_export_handler (*sp); });
	}
	return e;
}

} // namespace

ExportHandlerPtr
get_export_handler (Session& s)
{
	std::lock_guard<std::mutex> lm (registry_lock);
	return entry (s).handler;
}

ExportStatusPtr
get_export_status (Session& s)
{
	std::lock_guard<std::mutex> lm (registry_lock);
	return entry (s).status;
}

void
drop_export_handler (Session& s)
{
	ExportHandlerPtr h;
	{
		std::lock_guard<std::mutex> lm (registry_lock);
		auto i = registry ().find (&s);
		if (i == registry ().end ()) {
			return;
		}
		h = i->second.handler;
		registry ().erase (i);
	}
	if (h->status ()->running ()) {
		h->status ()->abort ();
		s.renderer ().cancel_render ();
	}
	h->wait ();
}

} // namespace SORREL
