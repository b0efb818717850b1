/* What the test plug-ins share: an instance is a struct P whose `ports`
 * holds the buffer connected to each port. */
#pragma once

#include <ladspa.h>

namespace {

template <class P>
void
probe_connect (LADSPA_Handle h, unsigned long port, LADSPA_Data* data)
{
	static_cast<P*> (h)->ports[port] = data;
}

template <class P>
void
probe_cleanup (LADSPA_Handle h)
{
	delete static_cast<P*> (h);
}

} // namespace
