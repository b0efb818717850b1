/* SessionLatency: the session's latency compensation, the paths aligned
 * anew when a route's processors change their latency, and the worst
 * latencies the transport and the editor ask, owned by the session
 * (Session::latency ()). note_latency_change_rt is the process thread's;
 * the rest is for non-audio threads. */

#pragma once

#include <atomic>

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;

class SessionLatency
{
public:
	explicit SessionLatency (Session&);

	SessionLatency (SessionLatency const&) = delete;
	SessionLatency& operator= (SessionLatency const&) = delete;

	/* Latency: a route's processors changed their latency (audio thread:
	 * an atomic store and the notifier's wake-up); the notifier then
	 * aligns the paths again (update_latency_compensation: the sends
	 * into each bus delayed so that all arrive together, the routes'
	 * output latencies and their ports' capture latencies set). */
	void note_latency_change_rt ();
	void update_latency_compensation ();
	/* emitted by update_latency_compensation: the paths were aligned anew */
	Kiln::Signal0<void> LatencyUpdated;
	/* the longest path to the master's output */
	samplecnt_t worst_output_latency () const;
	/* the latest a track's input hears what the device captured */
	samplecnt_t worst_input_latency () const;
	/* how far ahead a roll starts so that capture and playback line up */
	samplecnt_t worst_latency_preroll () const;

private:
	/* the notifier and a render take the change notice */
	friend class Session;
	friend class SessionRender;

	Session& _session;
	std::atomic<bool> _rt_latency_changed { false };
};

} // namespace SORREL
