/* DiskReader: one audio track's playback streamed from disk. The
 * session's butler thread reads the track's playlist ahead of the
 * transport into a ring buffer per channel; the process thread only
 * copies out of the rings. A locate (or a playlist that changed) asks
 * the butler to start the rings again at the new place; until it has,
 * the reader is not ready and the session holds the transport. The
 * memory is the rings', whatever the session's length.
 *
 * At a speed other than 1 the process thread plays the rings through
 * Varispeed; backwards, the butler fills them in falling order, so the
 * rings always hold the timeline in playing order, and the sample
 * played just before their first is kept beside them for the cubic.
 *
 * A reader starts with rings of idle_ring samples (a butler chunk and a
 * little), enough for what a roll starts from; at its first seek in real
 * time the butler makes rings of the full length (unless the process
 * only renders: see set_rings_grow). While the transport is stopped the
 * butler fills them only that far, and on as it rolls, so a session
 * that is open but not playing holds a chunk a channel.
 *
 * When the process thread finds a ring short it plays silence, asks for
 * the rings to be made again a little ahead and notes an underrun: the
 * class-wide Underrun is then told once by a non-audio thread
 * (emit_pending; the engine's notifier while it runs).
 *
 * rt_*: process thread (no lock, no allocation, no I/O). refill(): the
 * butler. The rest: non-audio threads. */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <kiln/ringbuffer.h>
#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class Playlist;
class SessionContext;

class DiskReader
{
public:
	static Kiln::Signal0<void> Underrun;

	/* process thread */
	static void note_underrun ();
	/* non-audio threads: emits Underrun when one was noted since the last
	 * call; true when it did */
	static bool emit_pending ();

	/* the butler thread marks itself: sources read the file for it, not
	 * a mapping that would grow with what was played */
	static bool in_butler ();
	static void set_in_butler (bool);

	DiskReader (SessionContext&, uint32_t n_channels, samplecnt_t ring_samples);
	~DiskReader ();

	uint32_t n_channels () const { return _n_channels; }
	/* non-audio: what the rings hold ahead of the next read (the butler
	 * may be swapping the rings meanwhile) */
	samplecnt_t buffered () const
	{
		std::lock_guard<std::mutex> lm (_resize_lock);
		return _rings.empty () ? 0 : (samplecnt_t) _rings[0]->read_space ();
	}
	/* what the rings hold while the transport rolls */
	samplecnt_t capacity () const { return _capacity.load (std::memory_order_acquire); }
	/* the rings a reader starts with, before its first roll */
	static constexpr samplecnt_t idle_ring = 32768;
	/* the rings are still the small ones a reader starts with */
	bool idle_rings () const { return _idle_rings.load (std::memory_order_acquire); }
	/* Whether readers make their full rings at their first seek (the
	 * default); a process that only renders (which reads the playlists
	 * directly) keeps the small ones. Any thread, before the session. */
	static void set_rings_grow (bool);
	/* non-audio: rings of that many samples; the butler takes them in at
	 * the next refill from the transport's place, when the process thread
	 * keeps off the rings */
	void set_ring_samples (samplecnt_t);

	/* An audition's reader plays apart from the transport: the butler
	 * keeps its rings filled while the transport stands too. Non-audio,
	 * before it is used. */
	void set_free_running (bool yn) { _free_running.store (yn, std::memory_order_release); }

	/* non-audio: what the rings are filled from; what they hold is read
	 * again (also when the playlist's regions change) */
	void set_playlist (boost::shared_ptr<Playlist>);
	void contents_changed () { _overwrite.store (true, std::memory_order_release); }

	/* process thread: the next rt_read starts at pos, playing the loop
	 * [loop_start, loop_end) over and over (none when end <= start); true
	 * when the rings are there already (else the butler is asked).
	 * Backwards (direction < 0) and from a fraction of a sample on: what
	 * rt_read_at_speed starts from. */
	bool rt_seek (samplepos_t pos, samplepos_t loop_start = 0, samplepos_t loop_end = 0, double frac = 0.0,
		      int direction = 1);
	/* process thread: the rings hold what the last seek asked for */
	bool rt_ready () const;
	/* process thread: once ready, at least n samples of every channel */
	bool rt_holds (pframes_t n) const;
	/* process thread: n samples of each of the first nch channels at pos;
	 * silence, an underrun and false when the rings fall short */
	bool rt_read (Sample* const* dst, uint32_t nch, samplepos_t pos, pframes_t n, samplepos_t loop_start = 0,
		      samplepos_t loop_end = 0);
	/* process thread: n samples played at speed (backwards when below 0)
	 * from pos + frac, as rt_read otherwise; the loop is played forwards
	 * only */
	bool rt_read_at_speed (Sample* const* dst, uint32_t nch, samplepos_t pos, double frac, double speed,
			       pframes_t n, samplepos_t loop_start = 0, samplepos_t loop_end = 0);

	/* the stretches of [pos, pos + n) on the timeline, the loop wrapped
	 * (at most max of them); returns how many, and where the next starts */
	static samplepos_t loop_advance (samplepos_t pos, samplecnt_t n, samplepos_t loop_start, samplepos_t loop_end);
	static int loop_segments (samplepos_t pos, samplecnt_t n, samplepos_t loop_start, samplepos_t loop_end,
				  samplepos_t (*seg)[2], int max, samplepos_t& next);

	/* butler: a seek first, else one chunk where the rings have room;
	 * true when it did something */
	bool refill (samplecnt_t chunk);
	bool seek_pending () const;

private:
	void request_seek (samplepos_t pos, int direction = 1);
	/* process thread: how many of the rings' samples lead up to first
	 * in playing order; -1 when first is not in them */
	int64_t rt_offset_of (samplepos_t first, int direction, uint32_t avail) const;
	/* process thread: count samples of a ring from its index from, on */
	void peek (uint32_t chan, uint32_t from, Sample* dst, uint32_t count);
	void read_backwards_into_rings (Playlist const*, samplecnt_t cnt);
	/* process thread: a new loop asks for the rings again */
	bool loop_changed (samplepos_t s, samplepos_t e);
	/* process thread: an edit made the rings stale since the last look
	 * (read first: the exchange is for the rare block after an edit) */
	bool take_overwrite () noexcept
	{
		return _overwrite.load (std::memory_order_relaxed) &&
		       _overwrite.exchange (false, std::memory_order_acq_rel);
	}
	void read_into_rings (Playlist const*, samplecnt_t cnt);

	SessionContext& _session;
	std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> _rings;
	uint32_t const _n_channels;
	std::atomic<samplecnt_t> _capacity { 0 };
	/* the rolling length asked for, in samples */
	std::atomic<samplecnt_t> _full_ring { 0 };
	std::atomic<bool> _idle_rings { true };
	/* the process thread asks the butler for the full rings */
	std::atomic<bool> _grow { false };
	mutable std::mutex _resize_lock;
	std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> _new_rings;

	/* a seek is asked (process thread) by bumping _seek_req; the butler
	 * empties the rings, fills them from _seek_target, sets _ring_pos and
	 * then _seek_done: the process thread leaves the rings alone while
	 * the two differ */
	std::atomic<uint64_t> _seek_req { 0 };
	std::atomic<uint64_t> _seek_done { 0 };
	std::atomic<samplepos_t> _seek_target { 0 };
	std::atomic<int> _seek_dir { 1 };
	/* the sample the next ring read gives; -1: nowhere yet */
	std::atomic<samplepos_t> _ring_pos { -1 };
	/* the order the rings hold: 1 rising, -1 falling */
	std::atomic<int> _dir { 1 };
	/* per channel, the sample before the rings' first in playing order;
	 * the butler's during a seek, else the process thread's */
	std::vector<Sample> _before;
	/* process thread: the run a speed block plays, _before first */
	SampleBuffer _run;
	std::atomic<bool> _overwrite { false };
	std::atomic<bool> _free_running { false };
	std::atomic<samplepos_t> _loop_start { 0 };
	std::atomic<samplepos_t> _loop_end { 0 };

	std::mutex _playlist_lock;
	boost::shared_ptr<Playlist> _playlist;
	Kiln::ScopedConnection _contents_connection;

	/* butler */
	samplepos_t _file_pos = 0;
	std::vector<Sample> _chunk;
};

} // namespace SORREL
