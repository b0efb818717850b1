/*
 * Records a track's inputs through a disk writer, decides what is heard, switches playlists and
 * renders the track's processing into files. In the process thread capture_span trims a block for
 * capture_inputs or capture_midi_inputs, and processed copies the processed block into a buffer
 * that render_processing has published. freeze and bounce_range share render_processing and
 * write_sources; freeze then installs the result through set_frozen_playlist. The threads meet in
 * atomics and in _processor_lock, taken for writing when the playing playlist or the render buffer
 * is withdrawn. init() has to run before any capture, because it makes the record control that
 * capture_span reads.
 */
#include "sorrel/track.h"

#include <kiln/error.h>
#include <kiln/xml++.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_context.h"
#include "sorrel/session_exception.h"

namespace SORREL {

Track::Track (RouteContext& s, std::string const& name, PresentationInfo::Flag f, uint32_t n_channels)
	: Route (s, name, f, n_channels)
{
	// Seconds times sample rate gives the ring length in samples: 5 s at 48000 would be 240000.
	const samplecnt_t ring = (samplecnt_t) (Config->get_audio_capture_buffer_seconds () * (float) s.sample_rate ());
	/* its rings come when the track is armed */
	_disk_writer.reset (new DiskWriter (s, name, n_channels, ring, f & PresentationInfo::MidiTrack, true));
	s.add_disk_writer (_disk_writer);
	_capture_ptrs.assign (n_channels, nullptr);
	_zeros.resize (max_block);
	NameChanged.connect_same_thread (_track_connections, [this] () { _disk_writer->set_name (this->name ()); });
}

void
Track::init ()
{
	Route::init ();
	// shared_from_this() needs a shared_ptr that already owns the track, so the controls cannot be
	// made in the constructor. They are handed a weak pointer, which does not keep the track
	// alive.
	boost::weak_ptr<Route> self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	_record_enable_control = _control_arena.make<RecordEnableControl> (self);
	_record_safe_control = _control_arena.make<RecordSafeControl> (self);
	_monitoring_control = _control_arena.make<MonitorControl> (self);
	// Arming and disarming both recompute the latency, so port connections made since the last
	// update count for the coming take.
	_record_enable_control->Changed.connect_same_thread (
		_track_connections,
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_capture_latency (); });
}

std::vector<boost::shared_ptr<AutomationControl>>
Track::own_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> c = Route::own_controls ();
	for (auto const& x : { _record_safe_control, boost::shared_ptr<AutomationControl> (_monitoring_control) }) {
		// Both pointers are null until init() has made the controls.
		if (x) {
			c.push_back (x);
		}
	}
	return c;
}

boost::shared_ptr<AutomationControl>
Track::control_of_type (AutomationType t) const
{
	return t == MonitoringAutomation ? _monitoring_control : Route::control_of_type (t);
}

MonitorState
Track::monitoring_state () const
{
	MonitorChoice choice = _session.session_monitoring_rt ();
	if (choice == MonitorAuto && _monitoring_control) {
		choice = _monitoring_control->monitoring_choice ();
	}
	// An outright choice returns from this switch, ahead of the software monitoring test at the
	// end, which therefore affects the automatic cases only.
	switch (choice) {
	case MonitorInput:
		return MonitoringInput;
	case MonitorDisk:
		return MonitoringDisk;
	case MonitorCue:
		return MonitoringCue;
	default:
		break;
	}
	const bool armed = _record_enable_control && _record_enable_control->get_value () > 0.5;
	const bool stopped = !_session.transport_rolling ();
	const bool auto_input = _session.auto_input_rt ();
	bool input;
	if (armed) {
		// Armed and rolling with auto-input on but not yet recording, all three terms are false
		// and the playlist is heard; once the session records, the first term switches to the
		// input.
		input = _session.actively_recording () || stopped || !auto_input;
	} else {
		input = stopped && auto_input && _session.talkback_rt ();
	}
	if (!input) {
		return MonitoringDisk;
	}
	return _session.software_monitoring_rt () ? MonitoringInput : MonitoringSilence;
}

Track::~Track ()
{
	// removed_from_session() may have released the playlist already; the flag keeps release() from
	// being called twice for one use().
	if (_playlist && !_playlist_released) {
		_playlist->release ();
	}
}

void
Track::removed_from_session ()
{
	if (_playlist && !_playlist_released) {
		_playlist_released = true;
		_playlist->release ();
	}
}

void
Track::update_capture_latency ()
{
	samplecnt_t in = 0;
	bool from_device = false;
	PortEngine* pe = _session.engine ().port_engine ();
	// The largest latency of all the audio inputs is taken, so the channels of a take are moved by
	// one common amount and stay in line with each other.
	for (uint32_t c = 0; c < _input->n_ports ().n_audio (); ++c) {
		in = std::max<samplecnt_t> (in, _input->audio (c)->public_latency_range (false).max);
		std::vector<std::string> other;
		_input->audio (c)->get_connections (other);
		for (auto const& o : other) {
			PortEngine::PortHandle h = pe ? pe->get_port_by_name (o) : nullptr;
			// One physical connection on any channel makes the whole track count as fed from the
			// device. With no port engine or no connections this stays false, and Automatic comes
			// to capture time.
			from_device |= h && (pe->get_port_flags (h) & IsPhysical);
		}
	}
	/* what comes in from the device went out through it first; what
	 * comes straight from another port did not */
	_alignment_style = _alignment_choice == Automatic             ? (from_device ? ExistingMaterial : CaptureTime)
			   : _alignment_choice == UseExistingMaterial ? ExistingMaterial
								      : CaptureTime;
	samplecnt_t out = 0;
	// The playback side is added for existing material only: 256 samples in and 512 out give 768,
	// while capture time leaves 256.
	if (boost::shared_ptr<Route> m = _session.master_out (); m && _alignment_style == ExistingMaterial) {
		for (uint32_t c = 0; c < m->output ()->n_ports ().n_audio (); ++c) {
			if (boost::shared_ptr<AudioPort> p = m->output ()->audio (c)) {
				out = std::max<samplecnt_t> (out, p->public_latency_range (true).max);
			}
		}
	}
	_capture_latency.store (in + out);
}

void
Track::set_align_choice (AlignChoice c, bool force)
{
	// With force, an unchanged choice still recomputes the latency and marks the session dirty.
	if (c == _alignment_choice && !force) {
		return;
	}
	_alignment_choice = c;
	update_capture_latency ();
	_session.set_dirty ();
}

bool
Track::capture_span (samplepos_t position, pframes_t nframes, bool rolling, pframes_t& skip, pframes_t& keep,
		     samplecnt_t& latency)
{
	const bool rec = rolling && AudioEngine::in_process_callback () && _session.actively_recording () &&
			 _record_enable_control->get_value () > 0.5;
	/* a run-up before the record point, or what lies outside the punch
	 * range, is heard, not kept */
	latency = _capture_latency.load (std::memory_order_relaxed);
	// A negative from or to means that the window has no limit on that side.
	samplepos_t from, to;
	_session.rt_capture_window (latency, from, to);
	const samplepos_t end = position + (samplepos_t) nframes;
	// Nothing is kept when the window opens at or after the block's end, closes at or before its
	// start, or is empty. Bounds are half-open, so a window closing exactly at position keeps no
	// sample of this block.
	if (!rec || (from >= 0 && from >= end) || (to >= 0 && (to <= position || to <= from))) {
		if (_disk_writer->capturing ()) {
			/* the writer sleeps until asked: a take that ends here
			 * (a punch out, a stop) is closed without waiting for
			 * the next */
			_disk_writer->end_capture ();
			_session.wake_disk_writer ();
		}
		return false;
	}
	// For a block at 64 of 128 frames and a window from 100 to 150, skip is 36 and keep is 150 -
	// 64 - 36 = 50. With no end limit keep would be 92.
	skip = from > position ? (pframes_t) (from - position) : 0;
	keep = (pframes_t) ((to >= 0 && to < end ? to : end) - position) - skip;
	return true;
}

void
Track::capture_midi_inputs (samplepos_t position, pframes_t nframes, bool rolling, MidiBuffer const& buf)
{
	pframes_t skip, keep;
	samplecnt_t latency;
	if (!capture_span (position, nframes, rolling, skip, keep, latency)) {
		return;
	}
	samplepos_t ls, le;
	_session.rt_loop_range (ls, le);
	// The buffer is passed whole, so skip and the block's own position go with it; the audio path
	// advances its pointers by skip instead and passes position + skip.
	_disk_writer->capture_midi (buf, skip, keep, position, latency, ls, le);
	_session.wake_disk_writer ();
}

void
Track::capture_inputs (samplepos_t position, pframes_t nframes, bool rolling, Sample const* const* chans)
{
	pframes_t skip, keep;
	samplecnt_t latency;
	if (!capture_span (position, nframes, rolling, skip, keep, latency)) {
		return;
	}
	for (uint32_t c = 0; c < _capture_ptrs.size (); ++c) {
		// Given channels go first, a capture channel beyond the last buffer repeating that last
		// one; otherwise the port's input is used. A channel without data records silence from
		// _zeros, so the writer gets a valid pointer for each channel.
		Sample const* d =
			chans ? chans[std::min<uint32_t> (c, n_buffers () - 1)]
			      : (_input->audio_rt (c) ? _input->audio_rt (c)->backend_input (nframes) : nullptr);
		_capture_ptrs[c] = (d ? d : _zeros.data ()) + skip;
	}
	samplepos_t ls, le;
	_session.rt_loop_range (ls, le);
	_disk_writer->capture (_capture_ptrs.data (), keep, position + skip, latency, ls, le);
	_session.wake_disk_writer ();
}

int
Track::use_playlist (boost::shared_ptr<Playlist> p)
{
	if (!p) {
		return -1;
	}
	if (p == _playlist) {
		return 0;
	}
	_session.add_playlist (p);
	p->use ();
	// The process thread reads a raw pointer from _rt_playlist, so this reference keeps the
	// previous playlist alive until the write lock below has been had.
	boost::shared_ptr<Playlist> old = _playlist;
	_playlist = p;
	{
		/* the process thread must not be inside the old one when it goes */
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		// On a frozen track this stores the frozen playlist again; the newly chosen one is heard
		// after unfreezing.
		_rt_playlist.store (playing_playlist ().get ());
	}
	if (old && !_playlist_released) {
		old->release ();
	}
	_playlist_released = false;
	playlist_changed ();
	_session.set_dirty ();
	PlaylistChanged (); /* EMIT SIGNAL */
	return 0;
}

bool
Track::may_reshape () const
{
	/* a take keeps the channels it began with */
	return _disk_writer->idle () && !_disk_writer->capturing ();
}

bool
Track::prepare_channels (uint32_t n)
{
	if (!_disk_writer->midi () && !_disk_writer->prepare_channels (n)) {
		return false;
	}
	/* room for what the writer has, should a take begin before the swap */
	_pending_capture_ptrs.assign (std::max (n, _disk_writer->n_channels ()), nullptr);
	return true;
}

void
Track::take_channels (uint32_t) noexcept
{
	if (!_disk_writer->midi ()) {
		_disk_writer->take_channels ();
	}
	// A swap neither allocates nor throws, which this noexcept step relies on; the table was sized
	// in prepare_channels, and the old one is emptied in channels_taken.
	_capture_ptrs.swap (_pending_capture_ptrs);
}

void
Track::channels_taken ()
{
	if (!_disk_writer->midi ()) {
		_disk_writer->channels_taken ();
	}
	_pending_capture_ptrs.clear ();
	update_capture_latency ();
}

samplepos_t
Track::current_capture_start () const
{
	return _disk_writer->capturing () ? _disk_writer->current_pass ().position : _session.transport_sample ();
}

samplepos_t
Track::current_capture_end () const
{
	if (!_disk_writer->capturing ()) {
		return _session.transport_sample ();
	}
	const DiskWriter::Pass p = _disk_writer->current_pass ();
	// The end is exclusive: a pass at 1000 with 480 samples captured ends at 1480.
	return p.position + p.length;
}

int
Track::use_new_playlist ()
{
	if (destructive () && _playlist) {
		return -1;
	}
	std::string base = name ();
	std::string n = base;
	// The bare track name is tried first, then numbered ones: with "Bass" and "Bass.1" taken, the
	// result is "Bass.2".
	for (int i = 1; _session.playlist_by_name (n); ++i) {
		n = base + "." + std::to_string (i);
	}
	boost::shared_ptr<Playlist> p (new Playlist (_session, n));
	p->set_orig_track_id (id ());
	return use_playlist (p);
}

void
Track::set_mode (TrackMode m)
{
	if (m != _mode) {
		_mode = m;
		TrackModeChanged (); /* EMIT SIGNAL */
	}
}

XMLNode&
Track::get_state ()
{
	XMLNode& node = Route::get_state ();
	if (_playlist) {
		node.set_property ("audio-playlist", _playlist->id ());
	}
	node.set_property ("alignment-choice", (int) _alignment_choice);
	if (_mode != Normal) {
		node.set_property ("mode", (int) _mode);
	}
	if (_frozen_playlist) {
		node.set_property ("frozen-playlist", _frozen_playlist->id ());
	}
	return node;
}

int
Track::set_state (XMLNode const& node, int version)
{
	if (Route::set_state (node, version)) {
		return -1;
	}
	Kiln::ID pid (uint64_t (0));
	// A node without this property leaves the current playlist alone, while an id the session
	// cannot resolve throws instead of returning -1.
	if (node.get_property ("audio-playlist", pid)) {
		boost::shared_ptr<Playlist> p = _session.playlist_by_id (pid);
		if (!p) {
			throw SessionFailed ("track \"" + name () + "\" uses a playlist (id " + pid.to_s () +
					     ") that the session does not have");
		}
		use_playlist (p);
	}
	int align = Automatic;
	node.get_property ("alignment-choice", align);
	// A missing or unknown number falls back to Automatic, so no invalid value is cast to the
	// enum; the mode below falls back to Normal in the same way.
	_alignment_choice = align == UseCaptureTime || align == UseExistingMaterial ? (AlignChoice) align : Automatic;
	int mode = Normal;
	node.get_property ("mode", mode);
	set_mode (mode == NonLayered || mode == Destructive ? (TrackMode) mode : Normal);
	// The alignment choice was assigned directly, without set_align_choice, so the style and
	// latency derived from it must be recomputed here.
	update_capture_latency ();
	Kiln::ID fid (uint64_t (0));
	if (node.get_property ("frozen-playlist", fid)) {
		boost::shared_ptr<Playlist> p = _session.playlist_by_id (fid);
		if (!p) {
			throw SessionFailed ("track \"" + name () + "\" plays a frozen playlist (id " + fid.to_s () +
					     ") that the session does not have");
		}
		set_frozen_playlist (p);
	} else if (_frozen_playlist) {
		set_frozen_playlist (boost::shared_ptr<Playlist> ());
	}
	return 0;
}

bool
Track::can_be_frozen () const
{
	/* what is rendered must fit the channels the track plays */
	return (presentation_info ().flags () & PresentationInfo::AudioTrack) && n_buffers () == _n_channels;
}

void
Track::processed (samplepos_t position, pframes_t nframes) noexcept
{
	// The acquire pairs with the release store in render_processing: once the pointer is seen, the
	// start and the sized channel vectors behind it are seen too.
	Capture* c = _capture.load (std::memory_order_acquire);
	if (!c || !rt_block_rolling () || c->chans.empty ()) {
		return;
	}
	const samplepos_t len = (samplepos_t) c->chans[0].size ();
	// Only the overlap of block and capture is copied. A capture from 1000 and a block at 960 of
	// 128 frames give from = 1000 and to = 1088: 88 samples go to index 0, read from offset 40 of
	// the block. Without an overlap from is not below to, and the loop does not run.
	const samplepos_t from = std::max (position, c->start);
	const samplepos_t to = std::min (position + (samplepos_t) nframes, c->start + len);
	for (uint32_t ch = 0; from < to && ch < c->chans.size () && ch < _bufs.size (); ++ch) {
		memcpy (c->chans[ch].data () + (from - c->start), _bufs[ch].data () + (from - position),
			sizeof (Sample) * (size_t) (to - from));
	}
}

int
Track::render_processing (samplepos_t start, samplepos_t end, InterThreadInfo& info,
			  std::vector<std::vector<Sample>>& chans)
{
	if (end <= start) {
		return -1;
	}
	Capture cap;
	cap.start = start;
	// The full length is allocated and zeroed before the buffer is published, so the process
	// thread only copies into it and never resizes it.
	cap.chans.assign (n_buffers (), std::vector<Sample> ((size_t) (end - start), 0.f));
	const double len = (double) (end - start);
	std::mutex m;
	std::condition_variable cv;
	bool finished = false;
	bool complete = false;
	_capture.store (&cap, std::memory_order_release);
	const int r = _session.render_from_reset (
		start, end,
		[&] (Sample const* const*, uint32_t, pframes_t nf, samplepos_t pos) {
			info.progress.store ((float) ((double) (pos + nf - start) / len));
			return info.cancel.load () ? 1 : 0;
		},
		[&] (bool completed) {
			std::lock_guard<std::mutex> lm (m);
			complete = completed;
			finished = true;
			cv.notify_all ();
		});
	// The wait happens only if the render was started. Its predicate covers both a spurious wakeup
	// and a completion that came before the wait began.
	if (r == 0) {
		std::unique_lock<std::mutex> lm (m);
		cv.wait (lm, [&] { return finished; });
	}
	// cap lives on this stack frame, so the pointer must be withdrawn and the write lock below
	// obtained before returning. The lock is taken here, so a caller must not hold it already.
	_capture.store (nullptr, std::memory_order_release);
	{
		/* a block still writing the capture is over once this is had */
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
	}
	// The cancel flag is read once more, so a cancel that arrives after the last block still
	// discards a complete render.
	if (r != 0 || !complete || info.cancel.load ()) {
		return -1;
	}
	chans.swap (cap.chans);
	return 0;
}

std::vector<boost::shared_ptr<Source>>
Track::write_sources (std::string const& name, std::vector<std::vector<Sample>> const& chans)
{
	std::vector<boost::shared_ptr<AudioFileSource>> made;
	try {
		for (size_t c = 0; c < chans.size (); ++c) {
			// Several channels become separate files with "-1", "-2" and so on after the name; a
			// single one keeps the plain name.
			made.push_back (AudioFileSource::create (
				_session, chans.size () > 1 ? name + "-" + std::to_string (c + 1) : name,
				chans[c].data (), (samplecnt_t) chans[c].size ()));
		}
	} catch (AudioFileSource::Failed const& e) {
		Kiln::error << e.what () << endmsg;
		/* a half-made set is of no use */
		for (auto const& f : made) {
			::unlink (f->path ().c_str ());
		}
		return {};
	}
	std::vector<boost::shared_ptr<Source>> out;
	// Sources are added to the session only after all the files were made, so a failure above
	// leaves none registered. Callers take an empty result as failure.
	for (auto const& f : made) {
		_session.add_source (f);
		out.push_back (f);
	}
	return out;
}

void
Track::set_frozen_playlist (boost::shared_ptr<Playlist> p)
{
	if (p == _frozen_playlist) {
		return;
	}
	if (p) {
		_session.add_playlist (p);
		p->use ();
	}
	boost::shared_ptr<Playlist> old = _frozen_playlist;
	{
		// Playlist, raw pointer and bypass flag change under one lock, so that a block does not
		// play the rendered audio through the live processing again, or the original material
		// without it.
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		_frozen_playlist = p;
		_rt_playlist.store (playing_playlist ().get ());
		_processing_bypassed.store ((bool) p);
	}
	if (old) {
		// The old frozen playlist leaves the session only after the swap, when the process thread
		// can no longer be reading it.
		old->release ();
		_session.remove_playlist (old);
	}
	_freeze_state = p ? Frozen : (old ? UnFrozen : _freeze_state);
	playlist_changed ();
	_session.set_dirty ();
	FreezeChange (); /* EMIT SIGNAL */
}

int
Track::freeze (InterThreadInfo& info)
{
	if (!can_be_frozen () || _frozen_playlist || !_playlist) {
		return -1;
	}
	const std::pair<samplepos_t, samplepos_t> ext = _playlist->get_extent ();
	// At a rate of 48000, a playlist ending at 480000 renders to 576000, and one that ends at or
	// before 0 still gets the 96000 samples of tail.
	const samplepos_t end = std::max<samplepos_t> (0, ext.second) + freeze_tail (_session.sample_rate ());
	std::vector<std::vector<Sample>> chans;
	if (render_processing (0, end, info, chans)) {
		return -1;
	}
	std::vector<boost::shared_ptr<Source>> srcs = write_sources (name () + "-frozen", chans);
	if (srcs.empty ()) {
		return -1;
	}
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (_session, srcs, name () + "-frozen");
	/* it plays exactly what was rendered */
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	boost::shared_ptr<Playlist> p (new Playlist (_session, _playlist->name () + ".frozen", true));
	p->set_orig_track_id (id ());
	// The render began at 0, so the region goes to 0 and each sample keeps its place on the
	// timeline.
	p->add_region (r, 0);
	set_frozen_playlist (p);
	info.progress.store (1.f);
	return 0;
}

void
Track::unfreeze ()
{
	if (_frozen_playlist) {
		set_frozen_playlist (boost::shared_ptr<Playlist> ());
	}
}

boost::shared_ptr<Region>
Track::bounce_range (samplepos_t start, samplepos_t end, InterThreadInfo& info, bool with_processing)
{
	if (end <= start || !_playlist || !(presentation_info ().flags () & PresentationInfo::AudioTrack) ||
	    (with_processing && !can_be_frozen ())) {
		return boost::shared_ptr<Region> ();
	}
	std::vector<std::vector<Sample>> chans;
	if (with_processing) {
		if (render_processing (start, end, info, chans)) {
			return boost::shared_ptr<Region> ();
		}
	} else {
		// Without processing, _playlist is read rather than playing_playlist(), so a frozen track
		// gives its original material here.
		chans.assign (_n_channels, std::vector<Sample> ((size_t) (end - start), 0.f));
		const samplecnt_t chunk = 65536;
		for (samplepos_t at = start; at < end; at += chunk) {
			if (info.cancel.load ()) {
				return boost::shared_ptr<Region> ();
			}
			// The last chunk is cut to what is left: 100000 samples are read as 65536 and then
			// 34464. Working in chunks lets a cancel take effect between reads.
			const samplecnt_t n = std::min (chunk, end - at);
			for (uint32_t c = 0; c < _n_channels; ++c) {
				_playlist->read (chans[c].data () + (at - start), at, n, c);
			}
			info.progress.store ((float) ((double) (at + n - start) / (double) (end - start)));
		}
	}
	std::vector<boost::shared_ptr<Source>> srcs = write_sources (_playlist->name () + "-bounce", chans);
	if (srcs.empty ()) {
		return boost::shared_ptr<Region> ();
	}
	info.progress.store (1.f);
	return AudioRegion::create (_session, srcs, _playlist->name () + "-bounce");
}

} // namespace SORREL
