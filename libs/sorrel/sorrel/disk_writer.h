/* DiskWriter: the engine's class-wide notice that captured data could not
 * be written to disk quickly enough. Handlers run in the emitting thread.
 * The engine does not record yet, so nothing raises it today; it is here
 * so that the GUI's handler is connected when capture comes. */
#pragma once

#include <kiln/signals.h>

namespace SORREL {

class DiskWriter
{
public:
	static Kiln::Signal0<void> Overrun;
};

} // namespace SORREL
