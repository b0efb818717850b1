/* LADSPA libraries that go wrong while the host reads them: built three
 * times, one that crashes in its descriptor function, one that never
 * returns from it, and one that prints a scanner's list of a plug-in it
 * does not have and exits. */
#include <ladspa.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

extern "C" const LADSPA_Descriptor*
ladspa_descriptor (unsigned long)
{
#if defined(BROKEN_HANG)
	for (;;) {
		pause ();
	}
#elif defined(BROKEN_FORGE)
	printf ("P\t0\t4242\tforged\t1\t1\tForged Plugin\tNobody\nE\n");
	fflush (stdout);
	_exit (0);
#else
	raise (SIGSEGV);
	return nullptr;
#endif
}
