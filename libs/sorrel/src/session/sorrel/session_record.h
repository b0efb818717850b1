/* SessionRecord: the session's record state, its arming and disarming,
 * recording with a run-up or after a count-in, and the capture (the
 * disk-writer thread and the takes it writes), owned by the session
 * (Session::record ()). */

#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class DiskWriter;
class Region;
class Session;

class SessionRecord
{
public:
	explicit SessionRecord (Session&);
	~SessionRecord ();

	SessionRecord (SessionRecord const&) = delete;
	SessionRecord& operator= (SessionRecord const&) = delete;

	/* Record state: armed (Enabled) becomes Recording when the transport
	 * rolls and goes back to Enabled when it stops. A stop request
	 * disarms unless "latched-record-enable" is on. Read from any thread
	 * (one atomic load); rt_context true is the audio thread, which sends
	 * no signal. The process thread's own changes (rolling and stopping
	 * while armed) are told by the engine's notifier thread. */
	enum RecordState { Disabled = 0, Enabled = 1, Recording = 2 };
	RecordState record_status () const { return (RecordState) _record_status.load (); }
	bool actively_recording () const { return record_status () == Recording; }
	void maybe_enable_record (bool rt_context = false);
	/* force: disarm even when "latched-record-enable" keeps it armed */
	void disable_record (bool rt_context, bool force = false);
	Kiln::Signal0<void> RecordStateChanged;
	/* a track was record-enabled or disabled */
	Kiln::Signal0<void> RecordArmStateChanged;
	/* any thread but the audio thread: whether a track is record-enabled */
	bool have_rec_enabled_track () const;
	/* whether the session was recording when the engine told of its last
	 * xrun: with "stop-recording-on-xrun" the engine ends the recording
	 * right after telling, before a listener in another thread looks */
	bool recording_at_last_xrun () const { return _recording_at_last_xrun.load (); }
	void set_recording_at_last_xrun (bool yn) { _recording_at_last_xrun.store (yn); }

	/* Recording with a run-up: arms, rolls from rec_in - preroll (0 at
	 * the earliest) and records from rec_in on. */
	void request_preroll_record_trim (samplepos_t rec_in, samplecnt_t preroll);
	/* Recording after a count-in: arms; the transport waits at the
	 * record point (the punch range's start with "punch-in" on, else
	 * where it is) for one bar of clicks at the tempo there, its speed
	 * reading 0 meanwhile, then rolls and records. Any speed request
	 * ends the count-in. With the option "count-in" on, a roll from a
	 * stop while armed counts in too. */
	void request_count_in_record ();
	bool count_in_pending () const { return _counting_in.load (); }
	/* process thread: captured only from this sample on (-1: all) */
	samplepos_t record_from () const { return _record_from.load (std::memory_order_relaxed); }

	/* Capture: the disk-writer thread (started with the session) moves
	 * what the armed tracks captured into their files; wake_disk_writer()
	 * is the process thread's nudge (no lock, no allocation). Once the
	 * session no longer records, finish_capture() waits for the takes to
	 * be closed and puts each on its track's playlist, all in one undoable
	 * command "capture"; a stop request (request_transport_speed (0)) and
	 * save_state call it in their own thread, the session's owner. Returns
	 * the number of regions made; with discard (an aborted capture) the
	 * takes' files are deleted instead and none is made. */
	void wake_disk_writer ();
	int finish_capture (bool discard = false);
	/* lanes: the regions the last finish_capture made (GUI thread), until
	 * forgotten */
	std::vector<boost::weak_ptr<Region>> const& last_capture () const { return _last_capture; }
	void forget_last_capture () { _last_capture.clear (); }
	/* tracks hand their writers to the disk-writer thread, which only
	 * watches them (a track may outlive its session) */
	void add_disk_writer (boost::shared_ptr<DiskWriter>);

private:
	friend class Session;
	friend class SessionTransport;
	friend class SessionClick;

	void set_record_status (RecordState, bool rt_context);
	/* audio thread too: true when the record state changed */
	bool follow_transport_rt (bool rolling);

	void start_disk_writer ();
	void stop_disk_writer ();
	void disk_writer_loop ();

	Session& _session;
	std::atomic<int> _record_status { Disabled };
	std::atomic<bool> _recording_at_last_xrun { false };
	/* captured only from here (-1: from where the roll starts) */
	std::atomic<samplepos_t> _record_from { -1 };
	/* count-in: asked (any thread), then counted down in the process thread */
	std::atomic<bool> _count_in_request { false };
	std::atomic<bool> _counting_in { false };
	std::atomic<samplecnt_t> _count_in_length { 0 };
	std::atomic<samplecnt_t> _count_in_beat { 0 };
	std::thread _disk_thread;
	std::mutex _writers_lock;
	std::vector<boost::weak_ptr<DiskWriter>> _writers;
	std::atomic<bool> _disk_quit { false };
	sem_t _disk_sem;
	std::vector<boost::weak_ptr<Region>> _last_capture; // lanes
};

} // namespace SORREL
