/* StatefulDestructible: a Stateful object that announces its end
   (Destructible). Adds nothing of its own; its destructor emits the
   destruction notice before the Stateful part goes. Threads: as its bases. */

#ifndef KILN_STATEFUL_DESTRUCTIBLE_H
#define KILN_STATEFUL_DESTRUCTIBLE_H

#include <kiln/destructible.h>
#include <kiln/stateful.h>

namespace Kiln {

class StatefulDestructible : public Stateful, public Destructible
{
};

} // namespace Kiln

#endif
