/* martenzeta6-copy-mixer: copies the mixer settings of tracks and busses
 * from one session to the routes of the same name in another, and saves
 * that one.
 *
 * Main thread only; the engine runs on the dummy back end while a
 * session is loaded. */

#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <glibmm.h>

#include "kiln/file_utils.h"
#include "kiln/id.h"
#include "kiln/stateful.h"
#include "kiln/xml++.h"

#include "sorrel/filename_extensions.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/track.h"

#include <martenzeta_version.h>

#include "common.h"

using namespace std;
using namespace SORREL;

static bool opt_copy_busses = false;
static bool opt_debug_dump = false;
static bool opt_log = false;
static bool opt_verbose = false;
static string opt_snapshot;
/* given, even as an empty name: an empty one is refused, not read as none */
static bool opt_snapshot_given = false;

typedef std::map<std::string, XMLNode*> StateMap;

static bool
skipped_route (boost::shared_ptr<Route> const& r)
{
	PresentationInfo::Flag f = r->presentation_info ().flags ();
	return f & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::Auditioner);
}

/* The send numbers of a role already taken in the session. */
static std::set<uint32_t>
used_bitslots (Session* session, std::string const& role)
{
	std::set<uint32_t> used;
	boost::shared_ptr<RouteList> rl = session->routes ().get_routes ();
	for (auto const& r : *rl) {
		std::unique_ptr<XMLNode> state (&r->get_state ());
		for (XMLNode* p : state->children ("Processor")) {
			std::string pr;
			uint32_t slot;
			if (p->get_property ("role", pr) && pr == role && p->get_property ("bitslot", slot)) {
				used.insert (slot);
			}
		}
	}
	return used;
}

/* A free number and its name for a new send of the role in the session;
 * numbers given out in this run count as taken. */
static std::string
name_and_id_new_send (Session* session, std::string const& role, uint32_t& bitslot, std::set<uint32_t>& given)
{
	std::set<uint32_t> used = used_bitslots (session, role);
	for (bitslot = 1; used.count (bitslot) || given.count (bitslot); ++bitslot) {
	}
	given.insert (bitslot);
	return (role == "Aux" ? "aux " : "send ") + std::to_string (bitslot);
}

static void
trim_state_for_mixer_copy (Session* session, XMLNode& node)
{
	static std::map<std::string, std::set<uint32_t>> given;
	XMLNodeList children = node.children (); // a copy: children are changed
	for (XMLNode* child : children) {
		if (child->name () != "Processor") {
			continue;
		}
		std::string role, type;
		bool has_role = child->get_property ("role", role);
		bool has_type = child->get_property ("type", type);

		if (has_role && role == "Aux") {
			std::string target;
			boost::shared_ptr<Route> r;
			if (child->get_property ("name", target)) {
				r = session->routes ().route_by_name (target);
			}
			if (!r || r->is_track ()) {
				child->set_property ("type", std::string ("dangling-aux-send"));
				continue;
			}
			child->set_property ("target", r->id ().to_s ());
		}
		if (has_role && role == "Listen") {
			child->remove_property ("bitslot");
		} else if (has_role && (role == "Send" || role == "Aux")) {
			uint32_t bitslot = 0;
			std::string name = name_and_id_new_send (session, role, bitslot, given[role]);
			child->remove_property ("bitslot");
			child->remove_property ("name");
			child->set_property ("bitslot", bitslot);
			child->set_property ("name", name);
		} else if (has_type && type == "intreturn") {
			child->set_property ("type", std::string ("ignore-aux-return"));
		} else if (has_type && type == "return") {
			child->remove_property ("bitslot");
		} else if (has_type && type == "port") {
			child->remove_property ("bitslot");
			child->set_property ("ignore-name", std::string ("1"));
		}
	}
}

static void
copy_mixer_settings (Session* session, boost::shared_ptr<Route> dst, XMLNode& node)
{
	Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
	try {
		trim_state_for_mixer_copy (session, node);
		node.remove_nodes_and_delete ("Diskstream");
		node.remove_nodes_and_delete ("Automation");
		/* The engine's route state names the track's playlist here; it is
		 * the source session's disk data, not a mixer setting. */
		node.remove_property ("audio-playlist");
		/* The target keeps what it is and where it stands (a bus stays a
		 * bus even when it takes a track's settings), and its own ids,
		 * which the engine's route state would otherwise take over. */
		node.remove_nodes_and_delete ("PresentationInfo");
		node.remove_property_recursively ("id");

		if (opt_debug_dump) {
			XMLTree t;
			t.set_root (new XMLNode (node));
			cout << t.write_buffer ();
		}
		dst->set_state (node, Kiln::Stateful::loading_state_version);
	} catch (std::exception const& e) {
		cerr << "Cannot copy the settings of '" << dst->name () << "': " << e.what () << "\n";
	} catch (...) {
		cerr << "Cannot copy the settings of '" << dst->name () << "'\n";
	}
	Kiln::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
}

/* The engine's route creation from a stored route state: a bus with the
 * node's channel count, placed after all others, then given the state. */
static boost::shared_ptr<Route>
new_bus_from_state (Session* session, XMLNode const& node, std::string const& name)
{
	uint32_t channels = 2;
	node.get_property ("channels", channels);
	int mix_bus = 0;
	node.get_property ("mix-bus", mix_bus);
	RouteList rl = session->routes ().new_audio_route ((int) channels, (int) channels, 0, 1, name,
							   PresentationInfo::AudioBus, PresentationInfo::max_order);
	if (rl.empty ()) {
		return boost::shared_ptr<Route> ();
	}
	if (mix_bus > 0 && mix_bus <= (int) n_mix_busses && !session->routes ().get_marten ((uint32_t) mix_bus - 1)) {
		rl.front ()->set_mix_bus_number (mix_bus);
	}
	return rl.front ();
}

static int
copy_session_routes (std::string const& src_path, std::string const& src_name, std::string const& dst_path,
		     std::string const& dst_load, std::string const& dst_save)
{
	SessionUtils::init (opt_log);

	Session* s = SessionUtils::load_session (src_path, src_name, false);
	if (!s) {
		fprintf (stderr, "Cannot load source session %s/%s.\n", src_path.c_str (), src_name.c_str ());
		SessionUtils::cleanup ();
		return -1;
	}

	StateMap routestate;
	StateMap buslist;
	{
		boost::shared_ptr<RouteList> rl = s->routes ().get_routes ();
		for (auto const& r : *rl) {
			if (skipped_route (r)) {
				continue;
			}
			XMLNode* state = &r->get_state ();
			auto ins = routestate.insert (make_pair (r->name (), state));
			if (!ins.second) {
				delete state; // names are unique; keep the first all the same
				continue;
			}
			if (!boost::dynamic_pointer_cast<Track> (r)) {
				buslist[r->name ()] = state;
			}
		}
	}
	SessionUtils::unload_session (s);

	s = SessionUtils::load_session (dst_path, dst_load);

	if (opt_copy_busses) {
		for (auto const& b : buslist) {
			if (!s->routes ().route_by_name (b.first)) {
				try {
					new_bus_from_state (s, *b.second, b.first);
				} catch (std::exception const& e) {
					cerr << "Cannot add bus '" << b.first << "': " << e.what () << "\n";
				}
			}
		}
	}

	{
		boost::shared_ptr<RouteList> rl = s->routes ().get_routes ();
		for (int pass = 0; pass < 2; ++pass) {
			for (auto const& r : *rl) {
				if (skipped_route (r) || (pass == 0) == bool (boost::dynamic_pointer_cast<Track> (r))) {
					continue;
				}
				auto it = routestate.find (r->name ());
				if (it == routestate.end ()) {
					if (opt_verbose) {
						printf (" -- no match for '%s'\n", r->name ().c_str ());
					}
					continue;
				}
				if (opt_verbose) {
					printf ("-- found match '%s'\n", r->name ().c_str ());
				}
				copy_mixer_settings (s, r, *it->second);
			}
		}
	}

	/* the engine writes through a temporary file: a refused save leaves
	 * the target as it was */
	int const saved = s->state ().save_state (dst_save, false, false, false, false, false);
	if (saved != 0) {
		fprintf (stderr, "Error: cannot save the target session as %s.\n",
			 Glib::build_filename (dst_path, (dst_save.empty () ? dst_load : dst_save) + statefile_suffix)
				 .c_str ());
	}

	SessionUtils::unload_session (s);
	for (auto& i : routestate) {
		delete i.second;
	}
	SessionUtils::cleanup ();
	return saved == 0 ? 0 : 1;
}

static void
usage ()
{
	printf ("martenzeta6-copy-mixer - copy mixer settings from one session to another.\n\n");
	printf ("Usage: martenzeta6-copy-mixer [ OPTIONS ] <src> <dst>\n\n");
	printf ("Options:\n"
		"  -h, --help                 display this help and exit\n"
		"  -b, --bus-copy             add busses present in src to dst\n"
		"  -d, --debug                print pre-processed XML for each route\n"
		"  -l, --log-messages         display libsorrel log messages\n"
		"  -s, --snapshot <name>      create a new snapshot in dst\n"
		"  -v, --verbose              show performed copy operations\n"
		"  -V, --version              print version information and exit\n"
		"\n");
	printf ("\n"
		"This utility copies mixer-settings from the src-session to the dst-session.\n"
		"Both <src> and <dst> are paths to .sorrel session files.\n"
		"If --snapshot is not given, the <dst> session file is overwritten.\n"
		"When --snapshot is set, a new snaphot in the <dst> session is created.\n"
		"\n");
	printf ("Report bugs to the MartenZeta issue tracker\n"
		"Website: the MartenZeta project pages\n\n");
	::exit (EXIT_SUCCESS);
}

static bool
ends_with (std::string const& s, std::string const& suffix)
{
	return s.size () >= suffix.size () && s.compare (s.size () - suffix.size (), suffix.size (), suffix) == 0;
}

int
main (int argc, char* argv[])
{
	const char* optstring = "bdhls:Vv";

	/* -d and --verbose as the help text gives them */
	const struct option longopts[] = {
		{ "bus-copy", no_argument, 0, 'b' },       { "debug", no_argument, 0, 'd' },
		{ "help", no_argument, 0, 'h' },           { "log-messages", no_argument, 0, 'l' },
		{ "snapshot", required_argument, 0, 's' }, { "version", no_argument, 0, 'V' },
		{ "verbose", no_argument, 0, 'v' },        { 0, 0, 0, 0 }
	};

	opterr = 0; // the usage error is ours
	int c = 0;
	while (EOF != (c = getopt_long (argc, argv, optstring, longopts, (int*) 0))) {
		switch (c) {
		case 'b':
			opt_copy_busses = true;
			break;
		case 'd':
			opt_debug_dump = true;
			break;
		case 'h':
			usage ();
			break;
		case 'l':
			opt_log = true;
			break;
		case 's':
			opt_snapshot = optarg;
			opt_snapshot_given = true;
			break;
		case 'V':
			printf ("sorrel-utils version %s\n\n", MARTENZETA_VERSION);
			printf ("Copyright (C) the MartenZeta authors\n");
			::exit (EXIT_SUCCESS);
			break;
		case 'v':
			opt_verbose = true;
			break;
		default:
			cerr << "Error: unrecognized option. See --help for usage information.\n";
			::exit (EXIT_FAILURE);
			break;
		}
	}

	if (optind + 2 > argc) {
		cerr << "Error: Missing parameter. See --help for usage information.\n";
		::exit (EXIT_FAILURE);
	}

	std::string src = argv[optind];
	std::string dst = argv[optind + 1];

	if (!ends_with (src, statefile_suffix)) {
		fprintf (stderr, "source is not a .sorrel session file.\n");
		::exit (EXIT_FAILURE);
	}
	if (!ends_with (dst, statefile_suffix)) {
		fprintf (stderr, "target is not a .sorrel session file.\n");
		::exit (EXIT_FAILURE);
	}
	if (!Glib::file_test (src, Glib::FILE_TEST_IS_REGULAR)) {
		fprintf (stderr, "source is not a regular file.\n");
		::exit (EXIT_FAILURE);
	}
	if (!Glib::file_test (dst, Glib::FILE_TEST_IS_REGULAR)) {
		fprintf (stderr, "target is not a regular file.\n");
		::exit (EXIT_FAILURE);
	}

	/* a name the engine cannot save under is refused before any work */
	if (opt_snapshot_given && !Session::snapshot_name_usable (opt_snapshot)) {
		fprintf (stderr, "Error: '%s' cannot name a snapshot.\n", opt_snapshot.c_str ());
		::exit (EXIT_FAILURE);
	}

	std::string src_path (Glib::path_get_dirname (src));
	std::string src_name (Kiln::basename_nosuffix (src));
	std::string dst_path (Glib::path_get_dirname (dst));
	std::string dst_name (Kiln::basename_nosuffix (dst));

	return copy_session_routes (src_path, src_name, dst_path, dst_name, opt_snapshot);
}
