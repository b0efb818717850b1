/* EngineClient: what the engine calls above it. The session is the one
 * client the process thread runs (AudioEngine::set_session); the engine
 * knows it only through this, so nothing of the engine reaches above its
 * floor.
 *
 * engine_process, engine_transport_sample and engine_freewheel_idle: the
 * process thread. The rest: the engine's notifier thread, under its notice
 * lock (AudioEngine::emit_pending_xruns). */
#pragma once

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class EngineClient
{
public:
	virtual ~EngineClient () {}

	/* one block; the engine holds its process lock */
	virtual void engine_process (pframes_t) = 0;
	/* the transport's position after the block, kept for the xrun */
	virtual samplepos_t engine_transport_sample () const = 0;
	/* a freewheeling cycle with nothing to do waits here */
	virtual void engine_freewheel_idle () = 0;

	/* an xrun at this transport position */
	virtual void engine_xrun (samplepos_t) = 0;
	/* a disk writer could not go on (it fell behind, or its file cannot
	 * be written): the recording ends, what it took is kept */
	virtual void engine_end_recording () = 0;
	/* the client's own notices, last of each round */
	virtual void engine_notices () = 0;

	/* emitted when the client goes: the engine lets it go */
	virtual Kiln::Signal0<void>& engine_client_going () = 0;
};

} // namespace SORREL
