/* Told whenever the port count of any IO changes (ports added, removed
 * or made to a count), with that IO's new counts, in the thread that
 * made the change. For views that follow the port counts of the whole
 * session, such as the monitor section's channel rows. */
#pragma once

#include <kiln/signals.h>

#include "sorrel/chan_count.h"

namespace SORREL {

extern Kiln::Signal1<void, ChanCount> PortCountChanged;

} // namespace SORREL
