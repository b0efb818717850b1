/* martenzeta6-new_session: creates a session from a template or, without
 * one, an empty session with a master bus of a given width, from the
 * command line on the engine's dummy back end. */

#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>

#include <martenzeta_version.h>

#include "common.h"
#include "sorrel/bus_profile.h"
#include "sorrel/session.h"
#include "sorrel/template_utils.h"

using namespace std;

// Command-line choices are turned into a sample rate, a master bus width and a template path, and
// create_new_session reduces the last two to what SessionUtils::create_session takes. Templates
// are known to the user by name and to the engine by path, so both the listing and the lookup scan
// the same set from find_session_templates. Listing, help, version and bad options end the process
// during parsing; otherwise main runs init, creation, unload and cleanup in that order.
static void
list_templates ()
{
	vector<SORREL::TemplateInfo> templates;
	SORREL::find_session_templates (templates, false);

	printf ("---- List of Session Templates ----\n");
	for (vector<SORREL::TemplateInfo>::iterator x = templates.begin (); x != templates.end (); ++x) {
		printf ("[TPL] %s\n", (*x).name.c_str ());
	}
	printf ("----\n");
}

// Compares names exactly and returns the path of the first match, so a later template of the same
// name is not reachable by name. An empty result means that no template matched, which main relies
// on to refuse the option.
static std::string
template_path_from_name (std::string const& name)
{
	vector<SORREL::TemplateInfo> templates;
	SORREL::find_session_templates (templates, false);

	for (vector<SORREL::TemplateInfo>::iterator x = templates.begin (); x != templates.end (); ++x) {
		if ((*x).name == name) {
			return (*x).path;
		}
	}
	return "";
}

// Chooses between a bus profile and a template. A null profile stands both for "no master bus" and
// for "the template decides", and the template path tells the two apart. For example, -m 4 passes
// a profile with 4 channels, -m 0 passes null, and -m 4 with a template also passes null.
static SORREL::Session*
create_new_session (string const& dir, string const& state, float rate, int master_bus_chn, string const& template_path)
{
	SORREL::BusProfile bus_profile;
	SORREL::BusProfile* bus_profile_ptr = NULL;

	if (master_bus_chn > 0) {
		bus_profile_ptr = &bus_profile;
		bus_profile.master_out_channels = master_bus_chn;
	}
	// Must come after the width check, as it overrides it: a template wins over -m, the default of
	// 2 included.
	if (!template_path.empty ()) {
		bus_profile_ptr = NULL;
	}
	return SessionUtils::create_session (dir, state, rate, bus_profile_ptr, template_path);
}

static void
usage ()
{
	printf ("martenzeta6-new_session - create a new session from the commandline.\n\n"
		"Usage: martenzeta6-new_session [ OPTIONS ] <session-dir> [session-name]\n\n"
		"Options:\n"
		"  -L, --list-templates          List available templates and exit\n"
		"  -h, --help                    Display this help and exit\n"
		"  -m, --master-channels <chn>   Master-bus channel count (default 2)\n"
		"  -s, --samplerate <rate>       Samplerate to use (default 48000)\n"
		"  -t, --template <template>     Use given template for new session\n"
		"  -V, --version                 Print version information and exit\n"
		"\n"
		"\n"
		"This tool creates a new MartenZeta session, optionally based on a\n"
		"session-template.\n"
		"\n"
		"If the session-name is unspecified, the sesion-dir-name is used.\n"
		"If specified, the tool expects a session-name without .sorrel\n"
		"file-name extension.\n"
		"\n"
		"If no template is specified, an empty session with a stereo master\n"
		"bus is created. The -m option allows to specify the master-bus channel\n"
		"count. If zero is used as channel count, no master-bus is created.\n"
		"\n"
		"Note: this tool can only use static session templates.\n"
		"Interactive Lua init-scripts or dynamic templates are not supported.\n"
		"\n"
		"\n"
		"Examples:\n"
		"martenzeta6-new_session -s 44100 -m 4 /tmp/NewSession\n"
		"\n");
	exit (EXIT_SUCCESS);
}

int
main (int argc, char* argv[])
{
	int sample_rate = 48000;
	int master_bus_chn = 2;
	string template_path;

	static const char* optstring = "Lhm:s:t:V";
	static const struct option longopts[] = {
		{ "list-templates", 0, 0, 'L' },
		{ "help", 0, 0, 'h' },
		{ "master-channels", 1, 0, 'm' },
		{ "samplerate", 1, 0, 's' },
		{ "template", 1, 0, 't' },
		{ "version", 0, 0, 'V' },
		{ 0, 0, 0, 0 },
	};

	opterr = 0;
	int c;
	while ((c = getopt_long (argc, argv, optstring, longopts, (int*) 0)) != -1) {
		switch (c) {
		case 'L':
			list_templates ();
			// Acts as soon as -L is met, so options after it are not looked at.
			exit (EXIT_SUCCESS);
		case 'h':
			usage ();
			break;
		case 'm':
			// The lower bound is 0, not 1, because zero is a valid request for a session without a
			// master bus.
			if (!SessionUtils::option_number (optarg, 0, 127, master_bus_chn)) {
				fprintf (stderr, "Invalid master bus channel count\n");
				exit (EXIT_FAILURE);
			}
			break;
		case 's':
			if (!SessionUtils::option_number (optarg, 8000, 192000, sample_rate)) {
				fprintf (stderr, "Invalid Samplerate\n");
				exit (EXIT_FAILURE);
			}
			break;
		case 't':
			// An unmatched name has to stop here: the empty path means "no template" further on,
			// and the tool would quietly create an empty session instead. When -t is repeated,
			// each name must exist and the last one is used.
			template_path = template_path_from_name (optarg);
			if (template_path.empty ()) {
				fprintf (stderr, "Invalid (non-existent) template:%s\n", optarg);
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

	// Needs optind as the finished option loop left it, at the first operand.
	std::string const snapshot_name = SessionUtils::snapshot_name_from_operands (argc, argv, optind);

	SessionUtils::init ();

	/* a refused creation is reported by the common module, exceptions
	 * included, and leaves no folder of its own behind */
	SORREL::Session* s =
		create_new_session (argv[optind], snapshot_name, (float) sample_rate, master_bus_chn, template_path);

	if (s) {
		printf ("Created session in '%s'\n", s->path ().c_str ());
	}

	// Also reached with a null s after a refused creation, so both outcomes share the same
	// shutdown.
	SessionUtils::unload_session (s);
	SessionUtils::cleanup ();
	return s ? EXIT_SUCCESS : EXIT_FAILURE;
}
