/* martenzeta6-new_empty_session: creates an empty session from the
 * command line on the engine's dummy back end. */

#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string>

#include <glibmm/miscutils.h>

#include <martenzeta_version.h>

#include "common.h"
#include "sorrel/session.h"

// Options are checked before the engine starts, so a help or version request, an unknown option or
// a refused rate ends the process before SessionUtils::init runs. After that main keeps a fixed
// order: init, create_session, unload_session, cleanup. The exit status tells a calling script
// whether create_session returned a session.
static void
usage ()
{
	printf ("martenzeta6-new_empty_session - create a new empty session from the commandline.\n\n"
		"Usage: martenzeta6-new_empty_session [ OPTIONS ] <session-dir> [session-name]\n\n"
		"Options:\n"
		"  -h, --help                 display this help and exit\n"
		"  -s, --samplerate <rate>    samplerate to use (default 48000)\n"
		"  -V, --version              print version information and exit\n"
		"\n"
		"\n"
		"This tool creates a new empty MartenZeta session.\n"
		"\n"
		"If the session-name is unspecified, the sesion-dir-name is used.\n"
		"If specified, the tool expects a session-name without .sorrel\n"
		"file-name extension.\n"
		"\n"
		"\n"
		"Examples:\n"
		"martenzeta6-new_empty_session -s 44100 /tmp/TestSession TestSession\n"
		"\n");
	exit (EXIT_SUCCESS);
}

int
main (int argc, char* argv[])
{
	int sample_rate = 48000;

	static const char* optstring = "hs:V";
	static const struct option longopts[] = {
		{ "help", 0, 0, 'h' },
		{ "samplerate", 1, 0, 's' },
		{ "version", 0, 0, 'V' },
		{ 0, 0, 0, 0 },
	};

	// Silences getopt's own message, so the default case prints the only one. An unknown option
	// and -s without its value both end up there.
	opterr = 0;
	int c;
	while ((c = getopt_long (argc, argv, optstring, longopts, (int*) 0)) != -1) {
		switch (c) {
		case 'h':
			usage ();
			break;
		case 's':
			// Refusal ends the run here, before any session work has begun.
			if (!SessionUtils::option_number (optarg, 8000, 192000, sample_rate)) {
				fprintf (stderr, "Invalid Samplerate\n");
				exit (EXIT_FAILURE);
			}
			break;
		case 'V':
			printf ("sorrel-utils version %s\n\n", MARTENZETA_VERSION);
			exit (EXIT_SUCCESS);
		default:
			fprintf (stderr, "Error: unrecognized option. See --help for usage information.\n");
			exit (EXIT_FAILURE);
		}
	}

	// optind now indexes the first operand: with "-s 44100 /tmp/TestSession TestSession" it is 3,
	// the session folder.
	std::string const snapshot_name = SessionUtils::snapshot_name_from_operands (argc, argv, optind);

	SessionUtils::init ();

	SORREL::Session* s = SessionUtils::create_session (argv[optind], snapshot_name, (float) sample_rate);
	if (s) {
		printf ("Created session in '%s'\n", s->path ().c_str ());
	}

	SessionUtils::unload_session (s);
	SessionUtils::cleanup ();
	// After the unload s is only compared with null, not dereferenced.
	return s ? EXIT_SUCCESS : EXIT_FAILURE;
}
