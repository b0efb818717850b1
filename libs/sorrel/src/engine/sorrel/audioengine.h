/* AudioEngine: the one audio engine of the process. It owns the back end
 * ("JACK", "ALSA" or "None (Dummy)"), is the port manager, starts and stops its process thread, and in that
 * thread runs the current session's process callback once per block.
 *
 * All set-up members are called from one non-audio thread (the GUI or a
 * tool's main thread) and may block; process_callback() is the audio
 * thread. The process lock is taken by non-audio threads that change what
 * the audio thread sees; the audio thread only try-locks it and skips a
 * block (silence) when it is held. Running and Stopped are emitted in the
 * thread that started or stopped the engine.
 *
 * While the engine runs, a notifier thread of its own tells what the
 * process thread only noted (xruns, late disk data, record and transport
 * changes, and Halted when the back end's thread ended by itself): the
 * process thread never emits a signal; it wakes the notifier without
 * locking or allocating, and
 * it also looks by itself a few times a second. Handlers connected in the
 * same thread run in the notifier thread; they may stop and start the
 * engine, but must not take its process lock nor delete the session whose
 * signal they handle. */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <vector>

#include <glibmm/threads.h>

#include <kiln/signals.h>

#include <kiln/scoped_connections.h>

#include "sorrel/audio_backend.h"
#include "sorrel/engine_client.h"
#include "sorrel/port_manager.h"

namespace SORREL {

class LatencyMeasurement;
class MIDIDM;
class MTDM;

class AudioEngine : public AudioBackend::Client, public PortManager
{
public:
	struct BackendInfo {
		std::string name;
	};

	static AudioEngine* create ();
	static AudioEngine* instance () { return _instance; }
	static void destroy ();
	static AudioEngine* _instance;

	~AudioEngine () override;

	std::vector<BackendInfo const*> available_backends () const;
	/* Selects a back end by name (stopping the engine when it changes);
	 * null when there is none of that name. arg1 is the client name the
	 * ports are registered under (empty: "martenzeta"), arg2 the back
	 * end's own argument. */
	boost::shared_ptr<AudioBackend> set_backend (std::string const& name, std::string const& arg1,
						     std::string const& arg2);
	boost::shared_ptr<AudioBackend> current_backend () const { return _backend; }
	/* The back end without a reference count (process thread). */
	AudioBackend* backend_raw () const { return _backend.get (); }
	std::string current_backend_name () const;
	/* false while the back end only connects to a server it does not set up */
	bool setup_required () const { return !_backend || _backend->setup_required (); }
	/* the text of the back end's last failure */
	std::string last_backend_error () const { return _backend ? _backend->last_error () : _last_error; }
	PortEngine* port_engine () const override { return _backend.get (); }

	int set_input_channels (uint32_t);
	int set_output_channels (uint32_t);
	int set_sample_rate (float);
	int set_buffer_size (uint32_t);

	/* 0 on success. */
	int start (bool for_latency_measurement = false);
	int stop (bool for_latency_measurement = false);
	bool running () const;
	/* The process thread stopped on its own since the last start. */
	bool has_died () const { return _died.load (); }
	/* The back end went away behind our back (any thread, also a signal
	 * handler: it only sets a flag). */
	void died () { _died.store (true); }

	/* Blocks that overran their budget since start or the last reset. */
	uint32_t xruns () const { return _xruns.load (); }
	void reset_xruns ()
	{
		_xruns.store (0);
		_xruns_reported.store (0);
	}
	/* Emits, in the calling thread and in this order, what the process
	 * thread noted since the last call: Xrun and the current session's Xrun
	 * with the transport position of the last xrun (once for any number of
	 * xruns), the layers' notices (the disk reader's Underrun, the
	 * plug-ins' programs, the disk writers' Overrun and WriteFailed, each
	 * ending the session's recording), the session's record and transport
	 * changes, and Halted. The notifier thread calls it; stop()
	 * and start() flush with it first. Non-audio threads; may block on a
	 * session change. */
	void emit_pending_xruns ();
	/* Wakes the notifier thread (any thread, also the process thread: no
	 * lock, no allocation). */
	void wake_notifier ();
	/* The notifier thread's name, as pthread_name() tells it there. */
	static const char* notifier_thread_name () { return "SorrelNotifier"; }
	/* Engine starts since creation; Running is emitted after the bump. */
	uint32_t start_count () const { return _starts.load (); }
	/* Stopped emissions since creation. */
	uint32_t stopped_count () const { return _stops.load (); }

	float sample_rate () const;
	pframes_t samples_per_cycle () const;
	samplepos_t sample_time () const;
	float get_dsp_load () const;
	double usecs_per_cycle () const;

	/* Faster than real time (for export); the process thread keeps
	 * calling the session, without pacing. */
	int freewheel (bool onoff);
	bool freewheeling () const;

	/* Notices the notifier tells for the layers above, in this order,
	 * each handed the current session (or null). Setting one is a store
	 * of a pointer: any thread, also the process thread, with or without
	 * an engine; the noting code sets it before it wakes the notifier. */
	enum NoticeSource { DiskReaderNotices, PluginNotices, DiskWriterNotices, NoticeSources };
	static void set_notices (NoticeSource, void (*tell) (EngineClient*));

	/* Takes the current session (null detaches it, waiting for the process
	 * thread to be out of it). */
	void set_session (EngineClient*);
	void remove_session ();
	/* The current session (the setting thread's view) and the one the
	 * process thread runs (any thread). */
	EngineClient* session () const { return _session; }
	EngineClient* running_session () const { return _rt_session.load (); }
	/* The current session is going: detaches it (process lock). */
	void session_going_away ();

	Glib::Threads::Mutex& process_lock () { return _process_lock; }

	/* Audio thread */
	int process_callback (pframes_t nframes) override;
	/* True inside process_callback in the calling thread: code shared with
	 * other threads can tell when it must not touch the disk. */
	static bool in_process_callback ();
	/* a worker thread running the process thread's routes says so here */
	static void set_in_process_callback (bool);
	/* notes the halt for the notifier (the reason is copied) */
	void halted_callback (const char* reason) override;
	void freewheel_idle () override;
	void xrun_callback () override;
	void ports_changed_callback () override;
	void connection_changed_callback (std::string const& a, std::string const& b, bool connected) override;
	void port_touched_callback (std::string const& name) override { note_port_touched (name); }
	void device_list_changed_callback () override;
	void refresh_released () override { wake_notifier (); }

	/* Round-trip latency measurement: starts the engine when it is
	 * stopped (for measurement) and registers the measurement ports; 0
	 * when ready. */
	int prepare_for_latency_measurement ();
	/* the far ends by full name: where the signal comes back from and
	 * where it goes */
	int set_latency_input_port (std::string const&);
	int set_latency_output_port (std::string const&);
	/* connects and starts the audio or the MIDI detector; 0 when started */
	int start_latency_detection (bool for_midi);
	/* ends a measurement and drops its ports; the engine keeps running */
	void stop_latency_detection ();
	/* the audio detector, null until a measurement was prepared; it keeps
	 * the last result when the measurement stops */
	MTDM* mtdm () const;
	MIDIDM* mididm () const;
	/* samples between the measurement ports the back end already counts */
	uint32_t latency_signal_delay () const;

	/* Cycles run since start (any thread). */
	uint64_t processed_cycles () const { return _cycles.load (); }

	Kiln::Signal0<void> Running;
	Kiln::Signal0<void> Stopped;
	/* the back end's thread ended by itself; the reason is valid during
	 * the emission */
	Kiln::Signal1<void, const char*> Halted;
	/* the sample position of the last xrun */
	Kiln::Signal1<void, samplepos_t> Xrun;
	Kiln::Signal1<void, samplecnt_t> SampleRateChanged;
	Kiln::Signal1<void, pframes_t> BufferSizeChanged;
	/* the back end's devices changed (notifier thread or the caller's) */
	Kiln::Signal0<void> DeviceListChanged;

private:
	AudioEngine ();

	int start_notifier ();
	void stop_notifier ();
	static void* notifier_main (void*);
	void notifier_loop (uint32_t generation);

	boost::shared_ptr<AudioBackend> _backend;
	Glib::Threads::Mutex _process_lock;
	std::unique_ptr<LatencyMeasurement> _latency;
	Kiln::ScopedConnection _config_connection;
	EngineClient* _session = nullptr;
	Kiln::ScopedConnectionList _session_connections;
	std::atomic<EngineClient*> _rt_session { nullptr };
	std::atomic<uint64_t> _cycles { 0 };
	std::atomic<bool> _died { false };
	std::atomic<uint32_t> _xruns { 0 };
	std::atomic<uint32_t> _xruns_reported { 0 };
	std::atomic<samplepos_t> _last_xrun_at { 0 };
	/* the session's transport position after the last block, and at the last xrun */
	std::atomic<samplepos_t> _rt_transport_position { 0 };
	std::atomic<samplepos_t> _last_xrun_position { 0 };
	std::atomic<bool> _ports_changed { false };
	/* what a back end named of connection changes, for the notifier */
	std::mutex _named_changes_lock;
	std::vector<std::pair<std::pair<std::string, std::string>, bool>> _named_changes;
	/* when a handled change is looked at again (0: none due) */
	std::atomic<int64_t> _ports_second_look_us { 0 };
	std::atomic<bool> _devices_changed { false };
	/* a freewheel change asked for in the process thread: -1 none, 0, 1 */
	std::atomic<int> _pending_freewheel { -1 };
	std::string _last_error;
	/* a halt the notifier is to tell: the reason is written while
	 * _halt_noted is taken and before _halt_pending is set */
	std::atomic<bool> _halt_noted { false };
	std::atomic<bool> _halt_pending { false };
	char _halt_reason[256] = { 0 };
	std::atomic<uint32_t> _starts { 0 };
	std::atomic<uint32_t> _stops { 0 };
	/* the notifier thread */
	sem_t _notifier_sem;
	std::atomic<bool> _notice_pending { false };
	/* bumped by each stop: a notifier ends once it is not its own */
	std::atomic<uint32_t> _notifier_generation { 0 };
	pthread_t _notifier_thread;
	bool _notifier_running = false;
	/* a notifier stopped from its own handler, joined by the next stop */
	pthread_t _ended_notifier;
	bool _ended_notifier_joinable = false;
	/* held while notices are emitted, so the session told stays; never
	 * taken together with the process lock by a session change */
	std::recursive_mutex _notice_lock;
	EngineClient* _notice_session = nullptr;
	float _requested_rate = 48000.f;
	uint32_t _requested_block = 1024;
	uint32_t _n_inputs = 2;
	uint32_t _n_outputs = 2;
};

} // namespace SORREL
