/* Auditioner: the route the session's auditions play through, one region
 * at a time from its start, apart from the transport, into output ports
 * of its own ("auditioner/audio_out 1" and "2"), which the session
 * connects as the master's are. An audio region streams from disk: a disk
 * reader of its own, which the session's butler keeps filled whatever the
 * transport does, so an audition holds a few seconds of it, however long
 * it is. A MIDI region plays through the instrument chosen for MIDI
 * auditions (none: it plays nothing). The route's gain control scales
 * what it plays and its meter reads it. It is not among the session's
 * routes: not saved, not in the mixer.
 *
 * audition (), cancel (), seek () and set_instrument (): non-audio threads
 * (they allocate; an instrument is made there). rt_run (): the process
 * thread, every cycle (no waiting on a lock, no allocation). */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "sorrel/midi_buffer.h"
#include "sorrel/midi_event_rules.h"
#include "sorrel/midi_track.h"
#include "sorrel/route.h"

namespace SORREL {

class RouteContext;

class DiskReader;
class PluginInsert;
struct PluginInfo;
class Region;

class Auditioner : public Route
{
public:
	explicit Auditioner (RouteContext&);
	~Auditioner () override;

	/* the route's ports and strip, and the reader; may throw Session::Failed */
	void init () override;

	/* Plays a copy of the region from its start; false when it has
	 * nothing to play (then nothing does). The one before ends. */
	bool audition (boost::shared_ptr<Region>);
	void cancel ();
	/* lets go of what it played and of its instrument: the session goes */
	void drop ();
	bool auditioning () const { return _playing.load (std::memory_order_acquire); }
	/* to that many samples from the start */
	void seek (samplecnt_t);
	samplecnt_t position () const { return _pos.load (std::memory_order_relaxed); }
	samplecnt_t length () const { return _length.load (std::memory_order_relaxed); }

	void set_instrument (std::shared_ptr<PluginInfo>);
	std::shared_ptr<PluginInfo> instrument () const;

	/* process thread: this cycle of the audition (silence without one) */
	void rt_run (pframes_t nframes) noexcept;
	/* non-audio: the audition played out since the last call; a tenth of
	 * a second was played (or a seek made) since the last call */
	bool take_ended () { return _ended.exchange (false, std::memory_order_acq_rel); }
	bool take_progress () { return _progress_due.exchange (false, std::memory_order_acq_rel); }

	/* what streams an audio audition */
	DiskReader const& disk_reader () const { return *_reader; }

private:
	struct Midi;
	/* what plays, swapped under _lock */
	boost::shared_ptr<DiskReader> _reader;
	std::unique_ptr<Midi> _midi;
	bool _stereo_source = true;
	std::mutex _lock;
	std::atomic<bool> _playing { false };
	std::atomic<bool> _ended { false };
	std::atomic<bool> _progress_due { false };
	std::atomic<samplecnt_t> _pos { 0 };
	std::atomic<samplecnt_t> _length { 0 };
	std::atomic<samplecnt_t> _seek_to { -1 };
	samplecnt_t _told = 0; // process thread: where progress was last told
	bool _was_playing = false;
	samplecnt_t _rest = 0; // process thread: how long nothing played

	mutable std::mutex _instrument_lock;
	std::shared_ptr<PluginInfo> _instrument_info;
	boost::shared_ptr<PluginInsert> _instrument;

	/* process thread */
	std::vector<SampleBuffer> _scratch;
	std::vector<Sample*> _scratch_ptrs;
	MidiBuffer _block_midi;
	MidiEventRules::SoundingNotes _sounding;
	void play_audio (pframes_t nframes) noexcept;
	void play_midi (pframes_t nframes) noexcept;
	/* the notes sounding end at the block's start */
	void end_notes () noexcept;
};

} // namespace SORREL
