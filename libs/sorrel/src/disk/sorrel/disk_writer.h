/* DiskWriter: one track's capture. The process thread puts each block of
 * the track's inputs into a ring buffer per channel while the session
 * records and the track is armed; the session's disk-writer thread moves
 * the samples into new files of the session's audio folder (one per
 * channel, in the session's header and sample format) and closes them
 * when the take ends. A finished take is handed to the session, which
 * makes it a region (SessionRecord::finish_capture).
 *
 * While a take is written each channel's WriteSource gets its samples,
 * so that its peaks can be drawn before the take is finished; a take's
 * sources are new ones (made when the last take ended).
 *
 * When the rings are full the writer could not keep up: the take ends at
 * that block (what was captured stays in its files) and the class-wide
 * Overrun is told by the engine's notifier thread, which also stops the
 * session recording.
 *
 * A take recorded while the transport loops is one set of files; each
 * time the transport goes round, a new pass of the take begins, and the
 * session makes one region of each pass (SessionRecord::finish_capture).
 *
 * A file that cannot be made or written (a full disk) ends the take
 * there: what was written before stays in its files, closed whole, and the
 * class-wide WriteFailed tells why, from the engine's notifier thread,
 * which also stops the session recording.
 *
 * A tape-mode track's writer (set_tape) writes its takes over the track's
 * tape, one file per channel whose first sample lies at a known place on
 * the timeline, each pass at its place with a crossfade at both ends
 * ("destructive-xfade-msecs", TapeWriter); a track without a tape gets one
 * made at its first take, starting at the timeline's start. What a take
 * goes over on an existing tape is kept first (TapeKeep) until the session
 * keeps or forgets the capture (finished_keeps). A tape that cannot be
 * written (gone, in a layout it could not keep whole, no room to keep what
 * it holds) is left as it is and the take goes to a new tape instead,
 * which take_error tells.
 *
 * A MIDI track's writer has no channels but one ring of events: each take
 * goes into a new writable MIDI source (a Standard MIDI File of the
 * session's MIDI folder), timed in beats from the take's start, and
 * MidiDataRecorded tells of each stretch written (in the disk-writer
 * thread), whose events also wait for the GUI in a feed of their own.
 * Events of any length go through (system-exclusive messages whole).
 *
 * capture()/capture_midi()/end_capture(): process thread (no lock, no
 * allocation, no I/O). flush(): the disk-writer thread. The rest: non-audio
 * threads. */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sndfile.h>

#include <boost/shared_ptr.hpp>
#include <kiln/ringbuffer.h>
#include <kiln/signals.h>

#include "sorrel/sndfile_file.h"
#include "sorrel/types.h"

namespace SORREL {

class MidiBuffer;
class MidiSource;
class SessionContext;
class TapeWriter;
class WriteSource;

class DiskWriter
{
public:
	static Kiln::Signal0<void> Overrun;
	/* process thread: an overrun happened (wakes the engine's notifier) */
	static void note_overrun ();
	/* non-audio threads: emits Overrun when one was noted; true when it did */
	static bool emit_pending ();
	/* a take's file could not be made or written: why, naming the file */
	static Kiln::Signal1<void, std::string> WriteFailed;
	/* disk-writer thread: a write failed (wakes the engine's notifier) */
	static void note_write_failure (std::string const& why);
	/* non-audio threads: the failures noted since the last call, one
	 * line each; the caller tells them (WriteFailed) */
	static std::string take_write_failures ();

	/* one loop pass of a take (the whole take when it did not loop) */
	struct Pass {
		samplecnt_t start;    // in the take's files
		samplepos_t position; // on the timeline, latency compensated
		samplecnt_t length;
	};
	struct Take {
		std::vector<std::string> paths; // one file per channel
		samplepos_t position;           // on the timeline, latency compensated
		samplecnt_t length;
		boost::shared_ptr<MidiSource> midi; // a MIDI take's source, written
		std::vector<Pass> passes;           // in the order they were played
		/* a take over a tape: [position, position + length) of the
		 * timeline is what it wrote over, the tape's first sample lying
		 * at origin; made: the files are new */
		bool tape = false;
		samplepos_t origin = 0;
		bool made = false;
	};
	/* passes of one take beyond this go on in its last one */
	static constexpr uint32_t max_passes = 256;

	/* name: the track's, which names the files; midi: a MIDI track's
	 * (n_channels is then 0) */
	DiskWriter (SessionContext&, std::string const& name, uint32_t n_channels, samplecnt_t ring_samples,
		    bool midi = false, bool rings_when_armed = false);
	~DiskWriter ();

	void set_name (std::string const& n);
	uint32_t n_channels () const { return _n_channels.load (); }
	/* A new count of channels, in three steps: made (rings for it, when
	 * armed; non-audio, no lock; false while a take is captured or
	 * written, or for a MIDI writer), taken between two cycles (the
	 * caller holds the process lock; nothing when the writer has begun a
	 * take since) and done (the next take's sources; non-audio). */
	bool prepare_channels (uint32_t n);
	void take_channels () noexcept;
	void channels_taken ();
	/* what the rings hold while the track is armed */
	samplecnt_t capacity () const { return _capacity.load (std::memory_order_acquire); }
	/* non-audio: rings of that many samples, made at once between two
	 * cycles when no take is being captured or written, else once the
	 * take is done (take_finished) */
	void set_ring_samples (samplecnt_t);
	/* Non-audio: the track is armed (its rings are made before this
	 * returns, so the first block it records finds them) or no longer
	 * (they go once no take needs them). A writer made to have rings
	 * only when armed (a track's) holds none until then; another is
	 * armed from the start. */
	void set_armed (bool);
	bool has_rings () const;

	/* process thread: one block of every channel captured at the
	 * transport position; latency is how long ago it was played; the
	 * transport plays the loop [loop_start, loop_end) when it is not
	 * empty, going round once it reaches its end within the block */
	void capture (Sample const* const* chans, pframes_t nframes, samplepos_t position, samplecnt_t latency,
		      samplepos_t loop_start = 0, samplepos_t loop_end = 0);
	/* process thread: the events of buf from offset skip on, for keep
	 * samples, captured as the block at position (a MIDI writer's) */
	void capture_midi (MidiBuffer const& buf, pframes_t skip, pframes_t keep, samplepos_t position,
			   samplecnt_t latency, samplepos_t loop_start = 0, samplepos_t loop_end = 0);
	/* process thread: the take ends here (no-op when not capturing) */
	void end_capture ();
	bool capturing () const { return _state.load (std::memory_order_acquire) == Capturing; }
	/* any thread: where the take being captured starts on the timeline and
	 * how much of it has been captured so far (0 when none is) */
	samplepos_t take_position () const { return _take_position.load (std::memory_order_relaxed); }
	/* any thread: the pass being captured, as far as it came (the
	 * take's position and nothing when none is) */
	Pass current_pass () const;
	samplecnt_t captured () const { return capturing () ? _captured.load (std::memory_order_relaxed) : 0; }

	/* disk-writer thread: writes what the rings hold; opens the files of
	 * a new take and closes them at its end */
	void flush ();
	/* nothing left for the disk-writer thread */
	bool idle () const { return _state.load (std::memory_order_acquire) == Idle; }

	/* non-audio: the takes finished since the last call; the passes
	 * below count from 0 again after it */
	std::vector<Take> take_finished ();
	/* non-audio: the keeps (TapeKeep) of the tapes written over since the
	 * last call, to be restored (the capture forgotten) or dropped */
	std::vector<std::string> finished_keeps ();
	/* any thread: the source that channel n of the take being captured,
	 * or else of the next one, is written to; null past the channels */
	boost::shared_ptr<WriteSource> write_source (uint32_t n) const;
	/* any thread: where pass n (from 0, since the last take_finished;
	 * each take has one pass per loop round) starts and how much of it
	 * was captured; of the pass being captured, as far as it came. Past
	 * the passes: the position of the one being captured, nothing
	 * captured. */
	samplepos_t capture_start (uint32_t n) const;
	samplecnt_t captured (uint32_t n) const;
	/* a file could not be made or written: why (the take was dropped
	 * from that point, the files kept) */
	std::string take_error ();

	/* Non-audio: the takes that begin from now on go over a tape: these
	 * files (one per channel; none: a new tape is made), whose first
	 * sample lies at origin on the timeline. Off: takes are new files. */
	void set_tape (bool on, std::vector<std::string> const& paths = std::vector<std::string> (),
		       samplepos_t origin = 0);
	bool tape () const;

	bool midi () const { return _midi; }
	/* any thread: the MIDI source the take being captured, or else the
	 * next one, is written to (null for an audio writer) */
	boost::shared_ptr<MidiSource> midi_write_source () const;
	/* the source written to; disk-writer thread */
	Kiln::Signal1<void, boost::weak_ptr<MidiSource>> MidiDataRecorded;
	/* any thread: the events written since the last call, packed one
	 * after another as their session sample (8 bytes) and their bytes */
	std::vector<uint8_t> take_gui_feed ();

private:
	enum State { Idle, Capturing, Ending };

	bool open_files ();
	void close_files ();
	/* the take's files are closed: what is left to tell is told and the
	 * next take may begin */
	void take_done ();

	void apply_ring_samples ();
	/* the rings' samples while armed; and whether it is */
	std::atomic<samplecnt_t> _ring_samples { 0 };
	std::atomic<bool> _armed { false };
	std::atomic<bool> _has_rings { false };

	SessionContext& _session;
	std::atomic<uint32_t> _n_channels;
	std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> _pending_rings;
	uint32_t _pending_channels = 0;
	std::atomic<samplecnt_t> _capacity { 0 };
	std::atomic<samplecnt_t> _wanted_ring { 0 }; // 0: as they are
	std::mutex _name_lock;
	std::string _name;
	std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> _rings;
	std::atomic<int> _state { Idle };
	std::atomic<samplepos_t> _take_position { 0 };
	std::atomic<samplecnt_t> _captured { 0 };
	uint32_t _take_count = 0;

	/* disk-writer thread */
	std::vector<SNDFILE*> _files;
	/* what libsndfile writes each of them through */
	std::vector<std::unique_ptr<SndfileFile>> _file_io;
	std::vector<std::string> _paths;
	samplecnt_t _written = 0;
	std::vector<Sample> _chunk;
	bool _failed = false;

	std::mutex mutable _takes_lock;
	std::vector<Take> _takes;
	std::vector<std::string> _keeps;
	std::string _error;
	/* disk-writer thread: the take cannot go on (why, told) */
	void fail (std::string const& why);
	std::vector<Pass> _passes;

	/* the passes after the first of the take being captured: written by
	 * the process thread, the count published after its entry */
	struct PassMark {
		std::atomic<samplecnt_t> start { 0 };
		std::atomic<samplepos_t> position { 0 };
	};
	PassMark _marks[max_passes - 1];
	std::atomic<uint32_t> _mark_count { 0 };
	void mark_loop_pass (samplecnt_t base, pframes_t nframes, samplepos_t position, samplecnt_t latency,
			     samplepos_t loop_start, samplepos_t loop_end);
	/* the passes of the take being captured with n samples of it */
	std::vector<Pass> take_passes (samplecnt_t n) const;

	/* a MIDI writer's: its ring of events, each a header and its bytes,
	 * put in whole (the reader never sees half of one), and the take's file */
	struct MidiHeader {
		samplecnt_t time; // from the take's start
		uint32_t size;
	};
	bool const _midi;
	std::unique_ptr<Kiln::RingBuffer<uint8_t>> _midi_ring;
	boost::shared_ptr<MidiSource> _midi_source;
	bool _midi_open = false;
	size_t _midi_events = 0;
	std::vector<uint8_t> _midi_chunk;
	/* process thread: one event into the ring, room for it checked */
	void put_midi_event (MidiHeader const&, uint8_t const* bytes);
	/* disk-writer thread: the next whole event out of the ring */
	bool take_midi_event (MidiHeader&);
	/* disk-writer thread: a system-exclusive message that came in pieces
	 * (a piece without its end, then pieces of data bytes) is joined here
	 * and kept at its first piece's time once its end comes; one that a
	 * status byte or the take's end cuts is dropped alone. Whether the
	 * event (or the message it ended) goes into the take, in `bytes`. */
	bool join_sysex (MidiHeader& h, std::vector<uint8_t> const*& bytes);
	void drop_unended_sysex ();
	std::vector<uint8_t> _sysex;
	samplecnt_t _sysex_time = 0;
	bool _sysex_open = false;
	std::mutex _feed_lock;
	std::vector<uint8_t> _feed;
	bool open_midi_file ();
	void flush_midi (int state);

	void new_write_sources ();
	std::mutex mutable _sources_lock;
	std::vector<boost::shared_ptr<WriteSource>> _sources;
	/* disk-writer thread: those of the take being written */
	std::vector<boost::shared_ptr<WriteSource>> _take_sources;

	/* a tape track's: what its takes go over, and the one being written */
	struct TapeTarget {
		bool on = false;
		std::vector<std::string> paths;
		samplepos_t origin = 0;
	};
	mutable std::mutex _tape_lock;
	TapeTarget _tape_target;
	/* disk-writer thread */
	std::unique_ptr<TapeWriter> _tape;
	bool _tape_made = false;
	uint32_t _tape_marks = 0; // loop passes begun on the tape
	std::vector<std::vector<Sample>> _tape_chunk;
	bool open_tape ();
	/* the next n samples of the take's channels, in _tape_chunk, onto the
	 * tape: a pass at each loop mark they reach */
	void write_tape (samplecnt_t n);
	void close_tape ();
};

} // namespace SORREL
