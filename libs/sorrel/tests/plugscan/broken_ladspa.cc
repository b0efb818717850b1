/* LADSPA libraries that go wrong while the host reads them: built four
 * times, one that crashes in its descriptor function, one that never
 * returns from it, one that prints a scanner's list of a plug-in it
 * does not have and exits, and one that starts a child of its own that
 * would run on (its pid written where MZ_BROKEN_FORK_PID names) and has
 * no plug-in. */
#include <ladspa.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

extern "C" const LADSPA_Descriptor*
ladspa_descriptor (unsigned long)
{
#if defined(BROKEN_HANG)
	for (;;) {
		pause ();
	}
#elif defined(BROKEN_FORK)
	static pid_t child = 0;
	if (child == 0) {
		child = fork ();
		if (child == 0) {
			for (;;) {
				pause ();
			}
		}
		if (char const* f = getenv ("MZ_BROKEN_FORK_PID")) {
			if (FILE* o = fopen (f, "w")) {
				fprintf (o, "%d\n", (int) child);
				fclose (o);
			}
		}
	}
	return nullptr;
#elif defined(BROKEN_FORGE)
	printf ("P\t0\t4242\tforged\t1\t1\tForged Plugin\tNobody\nE\n");
	fflush (stdout);
	_exit (0);
#else
	raise (SIGSEGV);
	return nullptr;
#endif
}
