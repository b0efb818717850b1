/* ProcessThreadBackend: the process thread of a back end that runs one of
 * its own (the dummy and ALSA back ends): started and joined, asked to
 * stop, and what it publishes (running, freewheeling, the sample time,
 * the DSP load). A back end gives the loop, which waits for
 * wait_until_started() first and ends once stop_requested() holds.
 *
 * start_process_thread() and stop_process_thread() from one non-audio
 * thread; stop may also come from the process thread itself (its halt
 * notice), which then lets the thread go instead of joining it. */
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "port_graph_backend.h"

namespace SORREL {

class ProcessThreadBackend : public PortGraphBackend
{
public:
	ProcessThreadBackend (Client&, std::string const& client_name);
	~ProcessThreadBackend () override;

	bool running () const override { return _running.load (); }
	int freewheel (bool onoff) override;
	bool freewheeling () const override { return _freewheel.load (); }
	samplepos_t sample_time () const override { return _sample_time.load (); }
	float dsp_load () const override { return _dsp_load.load (); }

protected:
	/* the thread's work, until stop_requested () */
	virtual void main_loop () = 0;

	/* A thread that halted by itself is joined, then a new one runs
	 * main_loop from sample time 0: -1 when none could be made. */
	int start_process_thread ();
	/* asks the thread to end and waits for it */
	void stop_process_thread ();
	/* joins a thread that ended (or lets it go when called from it) */
	void release_thread ();
	/* in main_loop first: a halt notice may call start again, but not
	 * before start_process_thread holds this thread */
	void wait_until_started () const;

	bool stop_requested () const { return _stop_requested.load (); }
	/* the process thread: the callback failed or the device did */
	void halted (char const* why);
	void publish (samplepos_t sample_time, float dsp_load);

	/* the monotonic clock, in nanoseconds */
	static int64_t now_ns ();

private:
	std::thread _thread;
	std::atomic<bool> _thread_set { false };
	std::atomic<bool> _running { false };
	std::atomic<bool> _stop_requested { false };
	std::atomic<bool> _freewheel { false };
	std::atomic<samplepos_t> _sample_time { 0 };
	std::atomic<float> _dsp_load { 0.f };
};

} // namespace SORREL
