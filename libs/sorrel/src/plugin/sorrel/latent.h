/* Latent: the engine-wide switch that treats every processing latency as
 * zero (latency compensation disabled), and the notice that it changed.
 * GUI thread: whoever flips _zero_latency emits DisableSwitchChanged; its
 * handlers run in the emitting thread. Reading the switch is safe from
 * any thread. */
#pragma once

#include <atomic>

#include <kiln/signals.h>

namespace SORREL {

class Latent
{
public:
	static std::atomic<bool> _zero_latency;
	static Kiln::Signal0<void> DisableSwitchChanged;
};

} // namespace SORREL
