/* LADSPA libraries that go wrong while the host reads them: built twice,
 * one that crashes in its descriptor function and one that never returns
 * from it. */
#include <ladspa.h>
#include <unistd.h>

#include <csignal>

extern "C" const LADSPA_Descriptor*
ladspa_descriptor (unsigned long)
{
#ifdef BROKEN_HANG
	for (;;) {
		pause ();
	}
#else
	raise (SIGSEGV);
	return nullptr;
#endif
}
