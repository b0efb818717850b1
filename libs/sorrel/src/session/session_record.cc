/* The session's record state, its capture and the recording time left on
 * its disk. */
#include "sorrel/session_record.h"

#include "sorrel/automation_control.h"
#include "sorrel/session.h"
#include "sorrel/session_butler.h"
#include "sorrel/session_click.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_scripts.h"
#include "sorrel/session_state.h"
#include "sorrel/session_timecode_out.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <cerrno>
#include <ctime>

#include <unistd.h>

#include <glibmm/miscutils.h>
#include <kiln/error.h>
#include <kiln/memento_command.h>
#include <kiln/thread.h>

#include "disk_thread.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_configuration.h"
#include "sorrel/source_factory.h"
#include "sorrel/tape_keep.h"
#include "sorrel/tempo.h"

namespace SORREL {

SessionRecord::SessionRecord (Session& s)
	: _session (s)
{
}

SessionRecord::~SessionRecord () {}

SessionRecord&
Session::record ()
{
	return *_record;
}

SessionRecord const&
Session::record () const
{
	return *_record;
}

// The exchange returns the old state, so the signal goes out only on a real change. With
// rt_context the state changes silently; emit_pending_rt_notices () signals for the realtime side
// when _rt_record_changed is set.
void
SessionRecord::set_record_status (RecordState s, bool rt_context)
{
	if (_record_status.exchange (s) != s && !rt_context) {
		RecordStateChanged (); /* EMIT SIGNAL */
	}
}

void
SessionRecord::maybe_enable_record (bool rt_context)
{
	/* takes could not be written */
	if (record_status () != Disabled || !_session._state->writable ()) {
		return;
	}
	// The walk over the routes is left out in realtime context. It comes before the status change,
	// so the tracks have their capture latency by the time the state says Recording.
	if (!rt_context) {
		boost::shared_ptr<RouteList> rl = _session.routes ().get_routes ();
		for (auto const& r : *rl) {
			if (Track* t = dynamic_cast<Track*> (r.get ())) {
				t->update_capture_latency ();
			}
		}
	}
	set_record_status (_session._transport->transport_rolling () ? Recording : Enabled, rt_context);
}

// With latched record enable a stop without force only steps down from Recording to Enabled, which
// leaves the session armed for the next roll. From Enabled, or with force, it goes to Disabled.
void
SessionRecord::disable_record (bool rt_context, bool force)
{
	const RecordState rs = record_status ();
	if (rs == Disabled) {
		return;
	}
	if (!force && rs == Recording && Config->get_latched_record_enable ()) {
		set_record_status (Enabled, rt_context);
		return;
	}
	set_record_status (Disabled, rt_context);
}

bool
SessionRecord::have_rec_enabled_track () const
{
	for (auto const& r : *_session.routes ().get_routes ()) {
		boost::shared_ptr<AutomationControl> c = r->rec_enable_control ();
		if (c && c->get_value () != 0.0) {
			return true;
		}
	}
	return false;
}

// A negative preroll counts as none, and the locate stops at zero: rec_in 48000 with a preroll of
// 96000 locates to 0 and leaves 48000 samples of preroll. _record_from is stored before the locate
// is requested, so it is in place when that is carried out.
void
SessionRecord::request_preroll_record_trim (samplepos_t rec_in, samplecnt_t preroll)
{
	if (rec_in < 0) {
		return;
	}
	maybe_enable_record ();
	_record_from.store (rec_in);
	_session._transport->request_locate (std::max<samplepos_t> (0, rec_in - std::max<samplecnt_t> (0, preroll)),
					     true);
}

void
SessionRecord::request_count_in_record ()
{
	SessionTransport& tr = *_session._transport;
	if (tr.transport_rolling ()) {
		return;
	}
	maybe_enable_record ();
	if (record_status () == Disabled) {
		return;
	}
	samplepos_t at = tr.transport_sample ();
	// With punch-in on, the count leads to the punch start instead of the playhead.
	if (Location* punch = _session.locations ()->auto_punch_location (); punch && _session.config.get_punch_in ()) {
		at = punch->start ();
	}
	const samplecnt_t bar = _session.tempo_map ().bbt_duration_at (at, BBT_Time (1, 0, 0), 1);
	const double per_bar = _session.tempo_map ().meter_at_sample (at).divisions_per_bar ();
	_record_from.store (at);
	if (!_session._engine.running () || _session._engine.session () != &_session || bar <= 0) {
		/* no process thread to count in: record from there at once */
		tr._transport_sample.store (at);
		tr.apply_transport_speed (1.0);
		return;
	}
	// The beat is the bar split by the meter's divisions: a bar of 96000 samples in four gives
	// 24000. Both limits of 1 keep the divisor and the beat from reaching zero.
	_count_in_length.store (bar);
	_count_in_beat.store (
		std::max<samplecnt_t> (1, (samplecnt_t) std::llround ((double) bar / std::max (1.0, per_bar))));
	_session._click->_click_gain.store (Config->get_click_gain ());
	tr._requested_locate.store (at);
	_counting_in.store (true);
	// Stored last: a thread that sees the request also sees the length, beat, gain and position
	// stored before it.
	_count_in_request.store (true);
}

/* audio thread too: lock-free, no signal */
bool
SessionRecord::follow_transport_rt (bool rolling)
{
	int rs = _record_status.load ();
	if (rolling && rs == Enabled) {
		// The exchange succeeds only if the state is still the one read above. If another thread
		// has disabled recording in between, that stands and false is returned; true means that
		// this call made the switch.
		return _record_status.compare_exchange_strong (rs, Recording);
	} else if (!rolling && rs == Recording) {
		return _record_status.compare_exchange_strong (rs, Enabled);
	}
	return false;
}

// Passes on what the realtime side could only flag. Each flag is cleared in the same step that
// reads it and before its work is done, so a notice raised meanwhile is kept for the next call,
// while several raised between two calls count as one.
void
Session::emit_pending_rt_notices ()
{
	if (_rt_record_changed.exchange (false, std::memory_order_acq_rel)) {
		_record->RecordStateChanged (); /* EMIT SIGNAL */
	}
	if (_transport->_rt_range_done.exchange (false, std::memory_order_acq_rel)) {
		_transport->finish_range_play ();
	}
	// -1 stands for no locate, since 0 is a position that can be located to.
	const samplepos_t located = _transport->_rt_located_at.exchange (-1, std::memory_order_acq_rel);
	if (located >= 0) {
		_transport->PositionChanged (located); /* EMIT SIGNAL */
		_transport->Located (located);         /* EMIT SIGNAL */
	}
	if (_transport->_rt_looped.exchange (false, std::memory_order_acq_rel)) {
		_transport->TransportLooped (); /* EMIT SIGNAL */
	}
	if (_transport->_rt_transport_changed.exchange (false, std::memory_order_acq_rel)) {
		_transport->TransportStateChange (); /* EMIT SIGNAL */
	}
	_timecode_out->apply_mmc_requests ();
	/* written automation into its lists, played values to the widgets
	 * and to the solo bookkeeping; a render held for them goes on */
	const bool handed_over = AutomationControl::handover_pending ();
	AutomationControl::take_handovers ();
	if (handed_over) {
		_render->wake_held_render ();
	}
	if (_latency->_rt_latency_changed.exchange (false, std::memory_order_acq_rel)) {
		_latency->update_latency_compensation ();
	}
	_scripts->emit_session_script_notices ();
}

/* capture */

void
SessionRecord::start_disk_writer ()
{
	// The semaphore and the quit flag have to be ready before the thread starts, as its loop uses
	// both at once.
	sem_init (&_disk_sem, 0, 0);
	_disk_quit = false;
	_disk_thread = std::thread ([this] {
		pthread_set_name ("SorrelDiskWriter");
		disk_writer_loop ();
	});
}

// Does nothing if no thread runs, so it can be called twice or without a start. The flag is set
// before the post, so that the woken loop finds it, and the semaphore is destroyed only after the
// join, because the loop waits on it until then.
void
SessionRecord::stop_disk_writer ()
{
	if (!_disk_thread.joinable ()) {
		return;
	}
	_disk_quit = true;
	sem_post (&_disk_sem);
	_disk_thread.join ();
	sem_destroy (&_disk_sem);
}

void
SessionRecord::wake_disk_writer ()
{
	sem_post (&_disk_sem);
}

void
SessionRecord::disk_writer_loop ()
{
	while (!_disk_quit.load ()) {
		disk_thread_wait (_disk_sem);
		// The list holds shared pointers, so a writer dropped elsewhere lives until its flush is
		// over. A loop woken by stop_disk_writer () still makes this round before it tests the
		// flag again.
		std::vector<boost::shared_ptr<DiskWriter>> writers = disk_thread_clients (_writers_lock, _writers);
		for (auto const& w : writers) {
			w->flush ();
		}
	}
}

void
SessionRecord::add_disk_writer (boost::shared_ptr<DiskWriter> w)
{
	std::lock_guard<std::mutex> lm (_writers_lock);
	_writers.push_back (w);
}

namespace {

/* Non-layered recording: the take replaces what lies under it. The parts
 * of the earlier regions outside start..end (end excluded) stay, each on
 * its own layer; their sources are untouched. */
void
clear_under_take (Playlist& pl, RegionList& existing, samplepos_t start, samplepos_t end)
{
	// Collected apart so that the loop does not visit the pieces it has just made.
	RegionList tails;
	for (boost::shared_ptr<Region> const& r : existing) {
		// A region that only touches the take is no overlap: one that ends at 1000 is left alone
		// by a take from 1000.
		if (!r->playlist () || r->position () >= end || r->end () <= start) {
			continue;
		}
		if (r->position () >= start && r->end () <= end) {
			pl.remove_region (r);
		} else if (r->position () < start && r->end () > end) {
			// The take lies inside the region, which becomes two. With a region 1000..5000 and a
			// take 2000..3000, r keeps its samples up to 1999 and the tail starts at 3000. The
			// copy is made before r is trimmed, as it has to carry the part after the take.
			boost::shared_ptr<Region> tail = RegionFactory::create (r);
			const layer_t layer = r->layer ();
			pl.add_region (tail, r->position ());
			tail->trim_front (end);
			pl.set_layer (tail, layer);
			r->trim_end (start - 1);
			tails.push_back (tail);
		} else if (r->position () < start) {
			r->trim_end (start - 1);
		} else {
			r->trim_front (end);
		}
	}
	// The tails join the list so that a later pass over the same stretch can cut them too.
	existing.splice (existing.end (), tails);
}

/* A take over a tape track's tape: its sources (the tape's, read again,
 * or a new tape's) and the tape's region grown over what was written.
 * True when the playlist changed. */
bool
finish_tape_take (Session& s, AudioTrack& t, Playlist& pl, DiskWriter::Take const& take)
{
	Region::SourceList sl;
	const std::map<Kiln::ID, boost::shared_ptr<Source>> all = s.media ().sources ();
	for (std::string const& path : take.paths) {
		boost::shared_ptr<AudioFileSource> src;
		for (auto const& e : all) {
			// A source already known for the path is used again rather than doubled: the search
			// for the tape's region below compares source pointers, and a second source for the
			// same file would not match.
			boost::shared_ptr<AudioFileSource> f = boost::dynamic_pointer_cast<AudioFileSource> (e.second);
			if (f && f->path () == path) {
				src = f;
				break;
			}
		}
		try {
			if (src) {
				src->reload ();
			} else {
				src.reset (new AudioFileSource (s, path));
				src->set_natural_position (take.origin);
				s.media ().add_source (src);
			}
		} catch (std::exception const& e) {
			Kiln::error << "The tape of \"" << t.name () << "\" cannot be read back: " << e.what ()
				    << endmsg;
			return false;
		}
		sl.push_back (src);
	}
	/* the peaks are made again from the tape as it is now */
	for (boost::shared_ptr<Source> const& src : sl) {
		boost::static_pointer_cast<AudioSource> (src)->drop_peaks ();
		SourceFactory::setup_peakfile (src, true);
	}
	/* what the track's reader read ahead of the transport is stale */
	t.disk_reader ()->contents_changed ();
	s.butler ().wake_butler ();

	boost::shared_ptr<AudioRegion> tape;
	for (boost::shared_ptr<Region> const& r : pl.region_list ()) {
		boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (r);
		// The tape's region is one with exactly these sources, channel by channel. Where several
		// match, the one on the highest layer is taken.
		bool same = ar && ar->n_channels () == sl.size ();
		for (uint32_t c = 0; same && c < sl.size (); ++c) {
			same = ar->audio_source (c) == sl[c];
		}
		if (same && (!tape || ar->layer () > tape->layer ())) {
			tape = ar;
		}
	}
	const samplepos_t from = take.position, to = take.position + take.length;
	if (!tape) {
		std::string name = Glib::path_get_basename (take.paths.front ());
		name = name.substr (0, name.rfind ('.'));
		if (take.made) {
			s.media ().add_whole_file_region (AudioRegion::create (s, sl, name, 0, sl.front ()->length ()));
		}
		// The offset into the tape is counted from its origin: with origin 10000, a take at 48000
		// of length 96000 gives a region at 48000 that reads from 38000 on.
		pl.add_region (AudioRegion::create (s, sl, name, from - take.origin, to - from), from);
		return true;
	}
	bool changed = false;
	if (from < tape->position ()) {
		tape->trim_front (from);
		changed = true;
	}
	// The region only grows here. trim_end () takes the last sample kept, so a take that ends at
	// 150000 over a region that ends at 100000 trims to 149999. A take within the region changes
	// nothing and the result is false.
	if (to > tape->position () + tape->length ()) {
		tape->trim_end (to - 1);
		changed = true;
	}
	return changed;
}

/* A forgotten capture: the tapes its takes went over get back what they
 * held (TapeKeep); what the track's reader and the tape's sources read of
 * them is read again. */
void
give_back_tapes (Session& s, Track& t, std::vector<std::string> const& keeps)
{
	if (keeps.empty ()) {
		return;
	}
	const std::map<Kiln::ID, boost::shared_ptr<Source>> all = s.media ().sources ();
	for (std::string const& k : keeps) {
		std::string why;
		if (!TapeKeep::restore (k, why)) {
			Kiln::error << "The tape \"" << TapeKeep::tape_of (k) << "\" of \"" << t.name ()
				    << "\" cannot be given back what the forgotten take went over: " << why
				    << " (it is kept in \"" << k
				    << "\" and given back when the session is opened again)" << endmsg;
			// One tape that fails does not keep the others from being given back.
			continue;
		}
		// There is no early exit: every source that reads this tape is reloaded.
		for (auto const& e : all) {
			boost::shared_ptr<AudioFileSource> f = boost::dynamic_pointer_cast<AudioFileSource> (e.second);
			if (!f || f->path () != TapeKeep::tape_of (k)) {
				continue;
			}
			try {
				f->reload ();
			} catch (std::exception const& x) {
				Kiln::error << "The tape of \"" << t.name () << "\" cannot be read back: " << x.what ()
					    << endmsg;
			}
		}
	}
	if (AudioTrack* at = dynamic_cast<AudioTrack*> (&t)) {
		at->disk_reader ()->contents_changed ();
		s.butler ().wake_butler ();
	}
}

} // namespace

// Turns the finished takes of all tracks into sources and playlist regions under one undo command,
// or throws them away with discard. Returns the number of regions made from takes that are not
// tape takes, and 0 without touching anything while recording is still under way. It blocks the
// calling thread until the disk writers are idle or the wait runs out.
int
SessionRecord::finish_capture (bool discard)
{
	if (actively_recording ()) {
		return 0;
	}
	std::vector<boost::shared_ptr<Track>> tracks;
	boost::shared_ptr<RouteList> rl = _session.routes ().get_routes ();
	for (auto const& r : *rl) {
		if (boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r)) {
			tracks.push_back (t);
		}
	}
	/* the process thread ends a take at its next block; without one
	 * running it ends here */
	for (int i = 0; i < 10000; ++i) {
		bool busy = false;
		for (auto const& t : tracks) {
			DiskWriter* w = t->disk_writer ();
			if (w->capturing () &&
			    (!_session._engine.running () || _session._engine.running_session () != &_session)) {
				w->end_capture ();
			}
			busy |= !w->idle ();
		}
		if (!busy) {
			break;
		}
		// Each round wakes the disk thread so that the rest of the takes gets written. After 10000
		// rounds of at least a millisecond the wait ends, busy or not.
		wake_disk_writer ();
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	/* without the engine's notifier (a stopped engine) they are told here */
	const std::string failed = DiskWriter::take_write_failures ();
	if (!failed.empty ()) {
		DiskWriter::WriteFailed (failed); /* EMIT SIGNAL */
	}
	int made = 0;
	bool begun = false;
	// Weak pointers, so remembering the last capture does not keep its regions alive.
	std::vector<boost::weak_ptr<Region>> last;
	for (auto const& t : tracks) {
		std::vector<DiskWriter::Take> takes = t->disk_writer ()->take_finished ();
		const std::string err = t->disk_writer ()->take_error ();
		if (!err.empty ()) {
			Kiln::error << err << endmsg;
		}
		const std::vector<std::string> keeps = t->disk_writer ()->finished_keeps ();
		if (discard) {
			for (DiskWriter::Take const& take : takes) {
				/* a tape written over gets back what it held; a new one goes */
				for (auto const& p :
				     take.tape && !take.made ? std::vector<std::string> () : take.paths) {
					::unlink (p.c_str ());
				}
			}
			give_back_tapes (_session, *t, keeps);
			continue;
		}
		// The capture is accepted, so what the tapes held before is given up. A keep that cannot
		// be dropped is only worth a warning; the takes still go in.
		for (std::string const& k : keeps) {
			std::string why;
			if (!TapeKeep::drop (k, why)) {
				Kiln::warning << why << endmsg;
			}
		}
		if (takes.empty () || !t->playlist ()) {
			continue;
		}
		// Opened at the first track that has takes, so a capture without takes leaves no undo
		// step.
		if (!begun) {
			_session._undo->begin_reversible_command ("capture");
			begun = true;
		}
		boost::shared_ptr<Playlist> pl = t->playlist ();
		// Has to be read before anything below cuts or adds regions. The node is owned here until
		// it goes into the memento command or is deleted.
		XMLNode* before = &pl->get_state ();
		/* what was there before this recording; its own takes (loop
		 * passes) stay layered over each other in either mode */
		RegionList existing = pl->region_list ();
		bool changed = false;
		for (DiskWriter::Take const& take : takes) {
			if (take.tape) {
				/* not a last capture: removing it would take the tape along */
				boost::shared_ptr<AudioTrack> at = boost::dynamic_pointer_cast<AudioTrack> (t);
				// The call stands on the left of the || on purpose: the other way round, a second
				// tape take would be skipped once changed is true.
				changed = (at && finish_tape_take (_session, *at, *pl, take)) || changed;
				continue;
			}
			changed = true;
			Region::SourceList sl;
			std::string name;
			if (take.midi) {
				/* written and read back already: it holds its notes */
				_session._media->add_source (take.midi);
				sl.push_back (take.midi);
				name = Glib::path_get_basename (take.midi->path ());
			} else {
				try {
					for (auto const& p : take.paths) {
						boost::shared_ptr<AudioFileSource> src (
							new AudioFileSource (_session, p));
						src->set_natural_position (take.position);
						src->analyse_onsets ();
						_session._media->add_source (src);
						sl.push_back (src);
					}
				} catch (std::exception const& e) {
					Kiln::error << "A take of \"" << t->name ()
						    << "\" cannot be read back: " << e.what () << endmsg;
					continue;
				}
				name = Glib::path_get_basename (take.paths.front ());
			}
			// Only the last suffix goes: "take-3.wav" becomes "take-3". A name without a dot stays
			// whole.
			name = name.substr (0, name.rfind ('.'));
			if (take.midi) {
				_session._media->add_whole_file_region (
					MidiRegion::create (_session, sl, name, 0, take.length));
			} else {
				_session._media->add_whole_file_region (
					AudioRegion::create (_session, sl, name, 0, take.length));
			}
			/* one region per loop pass, each later one over the one before */
			const bool looped = take.passes.size () > 1;
			for (size_t k = 0; k < take.passes.size (); ++k) {
				DiskWriter::Pass const& pass = take.passes[k];
				/* latency compensation may put the take's start before zero */
				const samplepos_t skip = pass.position < 0 ? -pass.position : 0;
				// A pass at -200 of length 1000 loses its first 200 samples and becomes 800
				// samples at 0. One of length 150 there lies wholly before zero and gets no
				// region.
				if (skip >= pass.length) {
					continue;
				}
				// Loop passes are numbered from 1, as in "take-3.1" and "take-3.2". A pass left
				// out above still uses up its number.
				const std::string rname = looped ? name + "." + std::to_string (k + 1) : name;
				boost::shared_ptr<Region> region;
				if (take.midi) {
					region = MidiRegion::create (_session, sl, rname, pass.start + skip,
								     pass.length - skip);
				} else {
					region = AudioRegion::create (_session, sl, rname, pass.start + skip,
								      pass.length - skip);
				}
				// The room is cleared before the new region goes in, over just the stretch it will
				// cover, without the part cut off before zero.
				if (!_session.config.get_layered_record_mode ()) {
					clear_under_take (*pl, existing, pass.position + skip,
							  pass.position + pass.length);
				}
				pl->add_region (region, pass.position + skip);
				last.push_back (region);
				++made;
			}
		}
		if (changed) {
			_session._undo->add_command (new MementoCommand<Playlist> (*pl, before, &pl->get_state ()));
		} else {
			/* a take within its tape changed no playlist: what it wrote
			 * over is gone, there is nothing to undo */
			delete before;
		}
	}
	if (begun) {
		_session._undo->commit_reversible_command ();
	}
	// When no region was made, as after a discard, the capture before stays the last one.
	if (made) {
		_last_capture = last;
	}
	return made;
}

// Counts samples of a single channel, so several channels recorded together share the result. No
// value means the disk could not be asked, unlike 0 for a full one. With 1000000 free blocks of
// 4096 bytes and 24 bit files, 4096000000 / 3 gives 1365333333 samples.
std::optional<samplecnt_t>
Session::available_capture_duration () const
{
	struct statvfs st;
	if (statvfs (audio_path ().c_str (), &st) != 0) {
		return std::nullopt;
	}
	uint64_t bytes_per_sample = 4;
	switch (config.get_native_file_data_format ()) {
	case FormatFloat:
		bytes_per_sample = 4;
		break;
	case FormatInt24:
		bytes_per_sample = 3;
		break;
	case FormatInt16:
		bytes_per_sample = 2;
		break;
	}
	// f_bavail is counted in units of f_frsize; f_bsize stands in where that is reported as 0.
	const uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
	const uint64_t max = (uint64_t) std::numeric_limits<samplecnt_t>::max ();
	// Tested by division, because the product itself could wrap around and make a huge disk look
	// small.
	if (block && (uint64_t) st.f_bavail > UINT64_MAX / block) {
		return (samplecnt_t) max;
	}
	const uint64_t samples = (uint64_t) st.f_bavail * block / bytes_per_sample;
	// Limited before the cast, so that the count fits samplecnt_t.
	return (samplecnt_t) std::min (samples, max);
}

} // namespace SORREL
