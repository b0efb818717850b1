/* The LADSPA scanner: opens one library named on the command line and
 * writes a line per plug-in it describes, for the plug-in manager that
 * runs it as a child process, so that a library that crashes or hangs
 * while it is loaded takes only this process down.
 *
 *   P <tab> index <tab> unique id <tab> label <tab> audio ins <tab> audio outs <tab> name <tab> maker
 *
 * then "E" alone when the list is complete. The list goes to descriptor 3
 * when the manager opened it, never to the standard output: the library
 * writes there what it likes, and must not be able to pass for the list.
 * Run by hand (no descriptor 3), the list goes to the standard output.
 * Exit status 0 when the library was read, 1 with a message on the error
 * stream when it was not. */
#include <dlfcn.h>
#include <ladspa.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

/* fields are tab-separated, lines newline-ended */
std::string
field (const char* s)
{
	std::string r = s ? s : "";
	for (char& c : r) {
		if (c == '\t' || c == '\n' || c == '\r') {
			c = ' ';
		}
	}
	return r;
}

} // namespace

int
main (int argc, char** argv)
{
	if (argc != 2) {
		fprintf (stderr, "usage: %s LIBRARY\n", argc > 0 ? argv[0] : "ladspa-scan");
		return 2;
	}
	/* the list's descriptor, taken before any of the library runs and
	 * kept from what it may start */
	int out = 3;
	if (fcntl (out, F_GETFD) < 0) {
		out = dup (1);
	}
	fcntl (out, F_SETFD, FD_CLOEXEC);
	FILE* list = fdopen (out, "w");
	if (!list) {
		fprintf (stderr, "cannot write the plug-in list\n");
		return 1;
	}
	void* h = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
	if (!h) {
		const char* e = dlerror ();
		fprintf (stderr, "cannot load %s: %s\n", argv[1], e ? e : "");
		return 1;
	}
	LADSPA_Descriptor_Function df = (LADSPA_Descriptor_Function) dlsym (h, "ladspa_descriptor");
	if (!df) {
		fprintf (stderr, "%s has no ladspa_descriptor\n", argv[1]);
		return 1;
	}
	for (unsigned long i = 0;; ++i) {
		const LADSPA_Descriptor* d = df (i);
		if (!d) {
			break;
		}
		unsigned ins = 0, outs = 0;
		for (unsigned long p = 0; p < d->PortCount; ++p) {
			const LADSPA_PortDescriptor pd = d->PortDescriptors[p];
			if (LADSPA_IS_PORT_AUDIO (pd)) {
				++(LADSPA_IS_PORT_OUTPUT (pd) ? outs : ins);
			}
		}
		fprintf (list, "P\t%lu\t%lu\t%s\t%u\t%u\t%s\t%s\n", i, d->UniqueID, field (d->Label).c_str (), ins,
			 outs, field (d->Name).c_str (), field (d->Maker).c_str ());
	}
	fprintf (list, "E\n");
	if (fflush (list) != 0) {
		return 1;
	}
	/* some libraries crash in their destructors: the list is out already */
	_exit (0);
}
