/*
 * Plays a track's playlist, mixes in its live input as monitoring asks, and tells the disk writer
 * which files a destructive track records into. In a block the input is captured first, then the
 * playlist is read, silenced if it is not to be heard, and joined by the input. Inside the
 * engine's callback playback comes from the disk reader; otherwise it is read straight from the
 * playlist. A change of channel count is built aside in the pending members, swapped in, and freed
 * afterwards.
 */
#include "sorrel/audio_track.h"

#include <algorithm>
#include <cstring>

#include <glibmm/miscutils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_context.h"
#include "sorrel/varispeed.h"

namespace SORREL {

AudioTrack::AudioTrack (RouteContext& s, std::string const& name, uint32_t n_channels)
	: Track (s, name, PresentationInfo::AudioTrack, n_channels)
{
	// The ring's length is seconds times sample rate: 5 seconds at 48000 make 240000 samples.
	const samplecnt_t ring =
		(samplecnt_t) (Config->get_audio_playback_buffer_seconds () * (float) s.sample_rate ());
	_disk_reader.reset (new DiskReader (s, n_channels, ring));
	_play_ptrs.assign (n_channels, nullptr);
	// At least two buffers even for a mono track, since run_disk_io saves both sides of the strip
	// in them.
	for (uint32_t i = 0; i < std::max<uint32_t> (2, n_channels); ++i) {
		_live.emplace_back (max_block);
	}
	for (auto const& b : _live) {
		_live_ptrs.push_back (b.data ());
	}
	s.add_disk_reader (_disk_reader);
	TrackModeChanged.connect_same_thread (_tape_connections, [this] () { update_tape (); });
}

AudioTrack::~AudioTrack () {}

void
AudioTrack::playlist_changed ()
{
	_disk_reader->set_playlist (playing_playlist ());
	// The old connection goes first, so that edits to a playlist the track has left no longer
	// reach update_tape.
	_tape_playlist_connection.disconnect ();
	if (_playlist) {
		_playlist->ContentsChanged.connect_same_thread (_tape_playlist_connection,
								[this] () { update_tape (); });
	}
	update_tape ();
}

// Finds the region a destructive track records into: the one on the highest layer that has the
// track's channel count and whose files all pass the test below. Among equal layers the later one
// in the list wins, as only a strictly higher layer keeps its place. Returns null when no region
// fits.
boost::shared_ptr<AudioRegion>
AudioTrack::tape_region () const
{
	boost::shared_ptr<AudioRegion> tape;
	if (!_playlist) {
		return tape;
	}
	for (boost::shared_ptr<Region> const& r : _playlist->region_list ()) {
		boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (r);
		if (!ar || ar->n_channels () != n_channels () || (tape && tape->layer () > ar->layer ())) {
			continue;
		}
		/* one mono file per channel of the session's own: a file used
		 * where it lies (the user's) is never written over */
		bool own = true;
		for (uint32_t c = 0; own && c < ar->n_channels (); ++c) {
			boost::shared_ptr<AudioFileSource> f =
				boost::dynamic_pointer_cast<AudioFileSource> (ar->audio_source (c));
			own = f && f->file_channels () == 1 && !f->gone () &&
			      Glib::path_get_dirname (f->path ()) == _session.audio_path ();
		}
		if (own) {
			tape = ar;
		}
	}
	return tape;
}

// Runs whenever the track mode, the playlist or its contents change, so the writer's files and
// origin follow the region as it is moved or replaced. When no region fits, the writer gets an
// empty list of paths and origin 0.
void
AudioTrack::update_tape ()
{
	if (_mode != Destructive) {
		disk_writer ()->set_tape (false);
		return;
	}
	std::vector<std::string> paths;
	samplepos_t origin = 0;
	if (boost::shared_ptr<AudioRegion> tape = tape_region ()) {
		for (uint32_t c = 0; c < tape->n_channels (); ++c) {
			// The cast needs no check here: tape_region returns only regions whose every source is
			// an AudioFileSource.
			paths.push_back (
				boost::dynamic_pointer_cast<AudioFileSource> (tape->audio_source (c))->path ());
		}
		// This is the timeline place of the files' first sample: a region at 1000 that starts 200
		// samples into its files gives 800. It is negative when the start lies further in than the
		// position.
		origin = tape->position () - tape->start ();
	}
	disk_writer ()->set_tape (true, paths, origin);
}

// First of three steps, to be followed by take_channels and then channels_taken. Everything that
// allocates is done here, while the members in use stay untouched. When the base class refuses,
// nothing is built here.
bool
AudioTrack::prepare_channels (uint32_t n)
{
	if (!Track::prepare_channels (n)) {
		return false;
	}
	const samplecnt_t ring =
		(samplecnt_t) (Config->get_audio_playback_buffer_seconds () * (float) _session.sample_rate ());
	_pending_reader.reset (new DiskReader (_session, n, ring));
	_pending_reader->set_playlist (playing_playlist ());
	_pending_play_ptrs.assign (n, nullptr);
	_pending_live.clear ();
	_pending_live_ptrs.clear ();
	for (uint32_t i = 0; i < std::max<uint32_t> (2, n); ++i) {
		_pending_live.emplace_back (max_block);
	}
	for (auto const& b : _pending_live) {
		_pending_live_ptrs.push_back (b.data ());
	}
	_session.add_disk_reader (_pending_reader);
	return true;
}

// Only swaps, so nothing is allocated or freed in this step. Afterwards the pending members hold
// the old reader and buffers, which channels_taken lets go.
void
AudioTrack::take_channels (uint32_t n) noexcept
{
	Track::take_channels (n);
	_disk_reader.swap (_pending_reader);
	_play_ptrs.swap (_pending_play_ptrs);
	_live.swap (_pending_live);
	_live_ptrs.swap (_pending_live_ptrs);
}

void
AudioTrack::channels_taken ()
{
	Track::channels_taken ();
	/* the reader replaced leaves the butler's list once it goes */
	_pending_reader.reset ();
	_pending_play_ptrs.clear ();
	_pending_live.clear ();
	_pending_live_ptrs.clear ();
}

// True when the track is ready to play n samples from pos. A track without a playlist has nothing
// to wait for and is ready at once; otherwise the reader must both manage the seek and already
// hold the n samples.
bool
AudioTrack::rt_seek_playback (samplepos_t pos, pframes_t n)
{
	samplepos_t ls, le;
	_session.rt_loop_range (ls, le);
	return !_rt_playlist.load () ||
	       (_disk_reader->rt_seek (pos, ls, le, _session.rt_fraction (), _session.rt_direction ()) &&
		_disk_reader->rt_holds (n));
}

void
AudioTrack::fill_buffers (samplepos_t position, pframes_t nframes, bool rolling)
{
	// Capture takes the inputs before any playback is written into the buffers.
	capture_inputs (position, nframes, rolling);
	const MonitorState ms = monitoring_state ();
	Playlist const* pl = _rt_playlist.load ();
	if (rolling && pl) {
		/* read also when not heard: the reader keeps up with the transport */
		read_playlist (*pl, position, nframes);
	}
	if (!rolling || !pl || !(ms & MonitoringDisk)) {
		silence_own_channels (nframes);
	}
	if ((ms & MonitoringInput) && live_input_heard ()) {
		add_live_input (nframes);
	}
	// This comes last so that a mono track's added input reaches the second side along with its
	// playback.
	copy_mono (nframes);
}

// Outside the engine's callback, or while freewheeling, live input is left out of the track's
// output.
bool
AudioTrack::live_input_heard () const
{
	return AudioEngine::in_process_callback () && !_session.engine ().freewheeling ();
}

void
AudioTrack::add_live_input (pframes_t nframes)
{
	const uint32_t nch = std::min<uint32_t> (_n_channels, (uint32_t) _bufs.size ());
	// The input may have fewer channels than the track, and a channel without a backend buffer is
	// skipped; what those buffers held stays.
	for (uint32_t c = 0; c < nch && c < _input->n_audio_rt (); ++c) {
		if (Sample const* in = _input->audio_rt (c)->backend_input (nframes)) {
			Sample* b = _bufs[c].data ();
			for (pframes_t i = 0; i < nframes; ++i) {
				b[i] += in[i];
			}
		}
	}
}

void
AudioTrack::silence_own_channels (pframes_t nframes)
{
	/* the channels past the track's own are copied over whole by
	 * copy_mono: clearing them as well would be wasted */
	const uint32_t nch = std::min<uint32_t> (_n_channels, (uint32_t) _bufs.size ());
	const uint32_t n = nch > 0 ? nch : (uint32_t) _bufs.size ();
	for (uint32_t c = 0; c < n; ++c) {
		memset (_bufs[c].data (), 0, sizeof (Sample) * nframes);
	}
}

void
AudioTrack::copy_mono (pframes_t nframes)
{
	/* a mono track feeds its one channel to both sides of the strip */
	const uint32_t nch = std::min<uint32_t> (_n_channels, (uint32_t) _bufs.size ());
	// With one channel and two buffers, buffer 1 becomes a copy of buffer 0. With two channels and
	// two buffers the loop does nothing.
	for (uint32_t c = nch; c < _bufs.size (); ++c) {
		memcpy (_bufs[c].data (), _bufs[nch - 1].data (), sizeof (Sample) * nframes);
	}
}

void
AudioTrack::fill_live_input (samplepos_t, pframes_t nframes, bool)
{
	/* the processors before the disk I/O point work on the input whether
	 * it is heard or not: what they make of it is what is recorded */
	silence_own_channels (nframes);
	if (live_input_heard ()) {
		add_live_input (nframes);
	}
	copy_mono (nframes);
}

// The disk I/O point in the middle of the chain: _bufs arrives holding the processed input and
// leaves holding playback, input or both, as monitoring asks. The input must be saved to _live
// first because read_playlist and the silencing overwrite _bufs; both the capture and the
// monitoring then use the saved copy.
void
AudioTrack::run_disk_io (samplepos_t position, pframes_t nframes, bool rolling)
{
	for (uint32_t c = 0; c < _live.size () && c < _bufs.size (); ++c) {
		memcpy (_live[c].data (), _bufs[c].data (), sizeof (Sample) * nframes);
	}
	capture_inputs (position, nframes, rolling, _live_ptrs.data ());
	const MonitorState ms = monitoring_state ();
	Playlist const* pl = _rt_playlist.load ();
	if (rolling && pl) {
		read_playlist (*pl, position, nframes);
	}
	if (!rolling || !pl || !(ms & MonitoringDisk)) {
		silence_own_channels (nframes);
	}
	copy_mono (nframes);
	// Added after copy_mono, unlike in fill_buffers: _live already holds every side of the strip,
	// and the copy would replace the second side's own processed signal with the first's.
	if ((ms & MonitoringInput) && live_input_heard ()) {
		for (uint32_t c = 0; c < _live.size () && c < _bufs.size (); ++c) {
			Sample* b = _bufs[c].data ();
			Sample const* l = _live[c].data ();
			for (pframes_t i = 0; i < nframes; ++i) {
				b[i] += l[i];
			}
		}
	}
}

// Fills the track's own channels only; the callers spread them with copy_mono. The plain read
// serves speed 1 with no fraction of a sample pending, while any other speed, or a leftover
// fraction, needs the interpolating one.
void
AudioTrack::read_playlist (Playlist const& playlist, samplepos_t position, pframes_t nframes)
{
	Playlist const* pl = &playlist;
	const uint32_t nch = std::min<uint32_t> (_n_channels, (uint32_t) _bufs.size ());
	samplepos_t ls, le;
	_session.rt_loop_range (ls, le);
	const double speed = _session.rt_speed ();
	const double frac = _session.rt_fraction ();
	const bool normal = speed == 1.0 && frac == 0.0;
	if (AudioEngine::in_process_callback () && !_session.engine ().freewheeling ()) {
		for (uint32_t c = 0; c < nch; ++c) {
			_play_ptrs[c] = _bufs[c].data ();
		}
		if (normal) {
			_disk_reader->rt_read (_play_ptrs.data (), nch, position, nframes, ls, le);
		} else {
			_disk_reader->rt_read_at_speed (_play_ptrs.data (), nch, position, frac, speed, nframes, ls,
							le);
		}
	} else if (!normal) {
		for (uint32_t c = 0; c < nch; ++c) {
			read_at_speed (*pl, c, position, frac, speed, nframes, _bufs[c].data ());
		}
	} else {
		for (uint32_t c = 0; c < nch; ++c) {
			/* a loop wraps within the block */
			samplepos_t p = position, next;
			for (samplecnt_t done = 0; done < nframes;) {
				samplepos_t seg[64][2];
				// With a loop from 1000 to 1100, a block of 64 at 1080 becomes 20 samples from
				// 1080 and 44 from 1000. A loop so short that 64 segments do not fill the block is
				// carried on from next in another round.
				const int k = DiskReader::loop_segments (p, nframes - done, ls, le, seg, 64, next);
				for (int i = 0; i < k; ++i) {
					pl->read (_bufs[c].data () + done, seg[i][0], seg[i][1], c);
					done += seg[i][1];
				}
				p = next;
			}
		}
	}
	// Applies to whichever read was used above.
	if (const gain_t g = _session.rt_speed_gain (); g != 1.f) {
		for (uint32_t c = 0; c < nch; ++c) {
			for (pframes_t i = 0; i < nframes; ++i) {
				_bufs[c][i] *= g;
			}
		}
	}
}

void
AudioTrack::read_at_speed (Playlist const& pl, uint32_t chan, samplepos_t pos, double frac, double speed, pframes_t n,
			   Sample* dst)
{
	/* off the real-time path (no engine runs the session): straight from
	 * the playlist, in playing order, loops left out */
	const int dir = speed < 0.0 ? -1 : 1;
	const double rate = std::fabs (speed);
	const samplepos_t first = Varispeed::first_sample (pos, frac, dir);
	const double phase = Varispeed::phase (frac, dir);
	const samplecnt_t span = Varispeed::span (phase, rate, n);
	// One sample more than the span, for the neighbour that comes before first in playing order.
	_speed_run.resize ((size_t) span + 1);
	/* the run is [first - dir, first + dir * span) in playing order */
	const samplepos_t lo = dir > 0 ? first - 1 : first - span + 1;
	const samplepos_t from = std::max<samplepos_t> (0, lo);
	const samplepos_t end = lo + span + 1;
	// The buffer is reused between calls, so it is cleared: places before the timeline's start are
	// not read and must be silent. Forward from 0, lo is -1 and index 0 stays zero.
	std::fill (_speed_run.begin (), _speed_run.end (), 0.f);
	if (end > from) {
		pl.read (_speed_run.data () + (from - lo), from, end - from, chan);
	}
	if (dir < 0) {
		std::reverse (_speed_run.begin (), _speed_run.end ());
	}
	Varispeed::interpolate (_speed_run.data () + 1, phase, rate, dst, n);
}

} // namespace SORREL
