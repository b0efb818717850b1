/* Destructible: the base of objects that announce their end.

   destruction_notice is emitted first thing by the destructor, in the
   destroying thread; drop_request is emitted on demand (drop_references)
   to ask every holder to let the object go, and never by the destructor.
   Destroyed and DropReferences are the same two signals under the names
   the engine code uses.

   Any thread; emitting runs the connected slots in the emitting thread. */

#ifndef KILN_DESTRUCTIBLE_H
#define KILN_DESTRUCTIBLE_H

#include <kiln/signals.h>

namespace Kiln {

class Destructible
{
public:
	Destructible ()
		: Destroyed (destruction_notice)
		, DropReferences (drop_request)
	{
	}
	/* a copy is a new object: it has no listeners */
	Destructible (Destructible const&)
		: Destroyed (destruction_notice)
		, DropReferences (drop_request)
	{
	}
	Destructible& operator= (Destructible const&) { return *this; }

	virtual ~Destructible () { destruction_notice (); }

	Signal0<void> destruction_notice;
	Signal0<void> drop_request;

	Signal0<void>& Destroyed;
	Signal0<void>& DropReferences;

	virtual void drop_references () { drop_request (); }
};

} // namespace Kiln

#endif
