/*
 * Plays one region by itself through a route of its own, audio by way of a disk reader and MIDI by
 * way of a chosen instrument. audition prepares a copy and publishes it under _lock; rt_run then
 * plays it block by block, feeds the result through the strip and wakes the butler when progress
 * or the end is to be told. Control calls and the process thread share the position, the pending
 * seek and the MIDI events, and rt_run only tries the lock, so it never waits.
 */
#include "sorrel/auditioner.h"

#include <algorithm>
#include <cstring>

#include <kiln/error.h>

#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/meter.h"
#include "sorrel/midi_region.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/processor.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/route_context.h"

namespace SORREL {

// One MIDI audition's data. It shares ownership of the instrument, so choosing another one
// meanwhile does not take it from the audition that plays.
struct Auditioner::Midi {
	MidiTrack::PlaybackEvents events; // from the audition's start
	boost::shared_ptr<PluginInsert> instrument;
	size_t next = 0; // process thread: the first event not played yet
};

Auditioner::Auditioner (RouteContext& s)
	: Route (s, "auditioner", PresentationInfo::Auditioner, 2)
{
}

Auditioner::~Auditioner () {}

void
Auditioner::init ()
{
	Route::init ();
	const samplecnt_t ring =
		(samplecnt_t) (Config->get_audio_playback_buffer_seconds () * (float) _session.sample_rate ());
	_reader.reset (new DiskReader (_session, 2, ring));
	_reader->set_free_running (true);
	_session.add_disk_reader (_reader);
	// Always two channels: the reader and the instrument work in them, and rt_run mixes them into
	// the strip's input.
	for (uint32_t c = 0; c < 2; ++c) {
		_scratch.emplace_back (max_block);
	}
	for (auto& b : _scratch) {
		_scratch_ptrs.push_back (b.data ());
	}
}

void
Auditioner::set_instrument (std::shared_ptr<PluginInfo> info)
{
	std::lock_guard<std::mutex> lm (_instrument_lock);
	// Choosing the same plug-in again keeps the instrument already made.
	if (info == _instrument_info) {
		return;
	}
	/* made when a MIDI audition first needs it; one playing keeps its own */
	_instrument_info = info;
	_instrument.reset ();
}

std::shared_ptr<PluginInfo>
Auditioner::instrument () const
{
	std::lock_guard<std::mutex> lm (_instrument_lock);
	return _instrument_info;
}

bool
Auditioner::audition (boost::shared_ptr<Region> r)
{
	boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (r);
	boost::shared_ptr<MidiRegion> mr = boost::dynamic_pointer_cast<MidiRegion> (r);
	// A null region fails both casts and is refused before its length is read.
	if ((!ar && !mr) || (ar && ar->n_channels () == 0) || r->length () <= 0) {
		return false;
	}
	/* a copy from the timeline's start: the region asked for may lie on
	 * a playlist, which must not see it move */
	boost::shared_ptr<Region> copy = RegionFactory::create (boost::shared_ptr<Region const> (r));
	copy->set_position (0);
	std::unique_ptr<Midi> midi;
	boost::shared_ptr<Playlist> pl;
	if (mr) {
		midi.reset (new Midi);
		MidiTrack::lay_out_region (_session, *boost::dynamic_pointer_cast<MidiRegion> (copy), midi->events);
		// rt_run finds its place by binary search and play_midi stops at the first later event, so
		// both need the events in time order.
		midi->events.sort ();
		std::shared_ptr<PluginInfo> info;
		{
			std::lock_guard<std::mutex> lm (_instrument_lock);
			info = _instrument_info;
			// The instrument is made once and kept for later auditions until set_instrument or
			// drop lets it go. If making it fails, the audition goes on without one and the next
			// MIDI audition tries again.
			if (info && !_instrument) {
				try {
					_instrument.reset (new PluginInsert (
						_session, info->name,
						PluginInsert::factory_for (*info, (double) _session.sample_rate ()),
						2));
				} catch (std::exception const& e) {
					Kiln::error << "Cannot audition with the instrument \"" << info->name
						    << "\": " << e.what () << endmsg;
				}
			}
			midi->instrument = _instrument;
		}
		if (!info) {
			Kiln::warning << "No instrument is chosen to audition MIDI with: \"" << r->name ()
				      << "\" plays silence" << endmsg;
		}
	} else {
		pl.reset (new Playlist (_session, "audition", true));
		pl->add_region (copy, 0);
	}
	// Declared outside the locked blocks so that the previous audition's events, and perhaps its
	// instrument, are freed on return and not while _lock is held.
	std::unique_ptr<Midi> gone;
	{
		/* the one before stops before the reader reads anew */
		std::lock_guard<std::mutex> lm (_lock);
		_playing.store (false, std::memory_order_release);
	}
	// Done without _lock: rt_run sees _playing false meanwhile and leaves the reader alone. For a
	// MIDI audition pl is null, which takes the last audio playlist from the reader.
	_reader->set_playlist (pl);
	{
		std::lock_guard<std::mutex> lm (_lock);
		gone.swap (_midi);
		_midi.swap (midi);
		// False only for a mono audio region, whose single channel play_audio copies to the right
		// side.
		_stereo_source = !ar || ar->n_channels () > 1;
		_length.store (copy->length (), std::memory_order_relaxed);
		_pos.store (0, std::memory_order_relaxed);
		// The start counts as a seek to 0, so the first block played sets up the reader or the
		// event index by the same path as a later seek.
		_seek_to.store (0, std::memory_order_relaxed);
		_ended.store (false, std::memory_order_relaxed);
		_playing.store (true, std::memory_order_release);
	}
	_session.wake_butler ();
	return true;
}

// Leaves _midi in place, so that the next rt_run to get the lock can still send the notes' ends to
// the instrument.
void
Auditioner::cancel ()
{
	std::lock_guard<std::mutex> lm (_lock);
	_playing.store (false, std::memory_order_release);
	_ended.store (false, std::memory_order_relaxed);
}

void
Auditioner::drop ()
{
	std::unique_ptr<Midi> gone;
	{
		std::lock_guard<std::mutex> lm (_lock);
		_playing.store (false, std::memory_order_release);
		gone.swap (_midi);
	}
	_reader->set_playlist (boost::shared_ptr<Playlist> ());
	std::lock_guard<std::mutex> lm (_instrument_lock);
	_instrument.reset ();
	_instrument_info.reset ();
}

void
Auditioner::seek (samplecnt_t pos)
{
	std::lock_guard<std::mutex> lm (_lock);
	// The place is held between 0 and the length. A seek to 1500 in a region of 1000 goes to 1000,
	// and the next block that rt_run plays ends the audition there.
	pos = std::max<samplecnt_t> (0, std::min (pos, _length.load ()));
	_pos.store (pos, std::memory_order_relaxed);
	_seek_to.store (pos, std::memory_order_relaxed);
}

/* process thread */

void
Auditioner::end_notes () noexcept
{
	// The note-offs go to the block's first frame, so this must run before play_midi adds the
	// block's own events.
	_sounding.end_all ([this] (uint8_t const* off) { _block_midi.push_back (0, 3, off); });
}

void
Auditioner::play_audio (pframes_t nframes) noexcept
{
	if (!_reader->rt_ready ()) {
		// The position stays where it is, so the wait costs silence but none of the region's
		// samples.
		return; // the butler has not read the start yet
	}
	const samplecnt_t at = _pos.load (std::memory_order_relaxed);
	// With 100 samples left and a block of 256, 100 are read and the rest stays as silent as
	// rt_run made it.
	const pframes_t n = (pframes_t) std::max<samplecnt_t> (0, std::min<samplecnt_t> (nframes, _length - at));
	if (n > 0) {
		_reader->rt_read (_scratch_ptrs.data (), 2, at, n);
		if (!_stereo_source) {
			memcpy (_scratch_ptrs[1], _scratch_ptrs[0], sizeof (Sample) * n);
		}
	}
	_pos.store (at + n, std::memory_order_relaxed);
}

void
Auditioner::play_midi (pframes_t nframes) noexcept
{
	Midi& m = *_midi;
	const samplecnt_t at = _pos.load (std::memory_order_relaxed);
	const samplecnt_t end = std::min<samplecnt_t> (at + nframes, _length.load (std::memory_order_relaxed));
	std::vector<MidiTrack::PlaybackEvent> const& ev = m.events.events;
	for (; m.next < ev.size () && ev[m.next].time < end; ++m.next) {
		MidiTrack::PlaybackEvent const& e = ev[m.next];
		// Events before the block are passed over for good, since next still moves on. One at 1010
		// in a block from 1000 goes out at frame 10; one exactly at the region's length is not
		// played.
		if (e.time < at) {
			continue;
		}
		uint8_t const* b = m.events.bytes_of (e);
		_sounding.sent (b, e.size);
		_block_midi.push_back ((pframes_t) (e.time - at), e.size, b);
	}
	_pos.store (end, std::memory_order_relaxed);
}

void
Auditioner::rt_run (pframes_t nframes) noexcept
{
	if (nframes > max_block) {
		nframes = max_block;
	}
	for (Sample* p : _scratch_ptrs) {
		memset (p, 0, sizeof (Sample) * nframes);
	}
	_block_midi.clear ();
	bool ended = false;
	// When another thread holds the lock, this block is silent and the position and _was_playing
	// stay as they were, so playing resumes from the same place.
	if (_lock.try_lock ()) {
		const bool playing = _playing.load (std::memory_order_acquire);
		if (playing) {
			// The exchange takes the request and leaves -1, so that each seek is carried out once.
			const samplecnt_t seek = _seek_to.exchange (-1, std::memory_order_relaxed);
			if (seek >= 0) {
				/* what sounded before ends where the new place starts */
				end_notes ();
				if (_midi) {
					auto const& ev = _midi->events.events;
					_midi->next =
						(size_t) (std::lower_bound (ev.begin (), ev.end (), seek,
									    [] (MidiTrack::PlaybackEvent const& e,
										samplepos_t t) { return e.time < t; }) -
							  ev.begin ());
				} else {
					_reader->rt_seek (seek);
				}
				_told = seek;
				_progress_due.store (true, std::memory_order_release);
			}
			if (_midi) {
				play_midi (nframes);
			} else {
				play_audio (nframes);
			}
			const samplecnt_t at = _pos.load (std::memory_order_relaxed);
			/* a tenth of a second played: the butler tells */
			if (at - _told >= std::max<samplecnt_t> (1, _session.sample_rate () / 10)) {
				_told = at;
				_progress_due.store (true, std::memory_order_release);
			}
			if (at >= _length.load (std::memory_order_relaxed)) {
				_playing.store (false, std::memory_order_release);
				ended = true;
			}
		} else if (_was_playing) {
			end_notes ();
		}
		/* the instrument hears the notes' ends too */
		if (_midi && _midi->instrument && (playing || _was_playing)) {
			BufferSet bs;
			bs.set (_scratch_ptrs.data (), 2, nframes);
			bs.set_midi (&_block_midi);
			_midi->instrument->run (bs, 0, nframes);
		}
		_was_playing = playing && !ended;
		_lock.unlock ();
	}
	/* after an audition the strip runs on a while (its latency, its
	 * meter's fall); then the outputs are silent without it */
	const samplecnt_t rest_before_idle = _session.sample_rate () / 2;
	// At 48000 the strip runs on for 24000 samples after the last played block.
	const bool idle = !_was_playing && !ended && _rest >= rest_before_idle;
	if (idle) {
		if (AudioEngine::in_process_callback ()) {
			for (uint32_t i = 0; i < _output->n_audio_rt (); ++i) {
				_output->audio_rt (i)->publish_silence (nframes);
			}
		}
	} else {
		clear_input (nframes);
		mix_into_input (_scratch_ptrs.data (), 2, 1.f, nframes);
		process (0, nframes, false);
		publish_outputs (nframes);
		/* its last run before it rests: a cancel that came within a
		 * played cycle left that cycle's peak in the meter, which would
		 * stay lit while nothing runs it */
		if (!_was_playing && !ended && _rest + nframes >= rest_before_idle) {
			if (_meter) {
				_meter->reset ();
			}
		}
	}
	// Capped at one second of samples, which is past the idle limit, so the count does not grow
	// while nothing plays.
	_rest = _was_playing ? 0 : std::min<samplecnt_t> (_rest + nframes, _session.sample_rate ());
	if (ended) {
		_ended.store (true, std::memory_order_release);
	}
	if (ended || _progress_due.load (std::memory_order_relaxed)) {
		_session.wake_butler ();
	}
}

} // namespace SORREL
