/* martenzeta6-fix_bbtppq: makes a snapshot whose MIDI was timed in BBT
 * beats (counted in the meter's note value) usable again: converted copies
 * of the MIDI sources, regions pointed at them with their start and length
 * recomputed, saved as a new snapshot. The old state file and MIDI files
 * are left as they were.
 *
 * Main thread only; the engine runs on the dummy back end while the
 * session is loaded. */

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <glibmm.h>

#include "kiln/file_utils.h"
#include "kiln/stateful.h"
#include "kiln/xml++.h"

#include "sorrel/filename_extensions.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_state.h"
#include "sorrel/tempo.h"

#include <martenzeta_version.h>

#include "common.h"

using namespace std;
using namespace SORREL;

// Converts the beat timing of a session's MIDI from meter-note beats to quarter notes and saves
// the result under a new snapshot name. main checks the names, files and state XML, asks for a
// conversion method, and only then loads the session. One of the two apply functions walks the
// region map, recomputes each usable MIDI region's start and length, gets a converted source from
// ensure_source and points the region at it. Old sources are dropped from the session after that
// walk. The tempo map does the unit conversion throughout, and failures after loading go through
// bail, which needs the loaded session.
static const char* const program = "martenzeta6-fix_bbtppq";
// Null until main has loaded the snapshot. Exits before that point call ::exit directly, because
// bail hands this pointer to unload_session.
static Session* session = 0;

// Prints the program name on its own line and then the message. endl flushes, so the text is out
// before a prompt or an exit follows.
static void
report (std::string const& msg)
{
	cout << program << ":\n" << msg << endl;
}

/* Ends the run after the session was loaded. */
[[noreturn]] static void
bail (std::string const& msg, int status = EXIT_FAILURE)
{
	report (msg);
	// The session goes before cleanup, the same order main uses on success. ::exit does not unwind
	// the stack, so both calls have to be made by hand.
	SessionUtils::unload_session (session);
	SessionUtils::cleanup ();
	::exit (status);
}

/* What a snapshot name becomes as a file name. */
static std::string
legalize_for_path (std::string const& s)
{
	std::string r = s;
	// Replaces one character by one, so the length stays the same: "a/b" becomes "a_b". A name
	// without slashes or backslashes comes back unchanged.
	for (char& c : r) {
		if (c == '/' || c == '\\') {
			c = '_';
		}
	}
	return r;
}

// Depth-first search below node; node itself is not tested. A child is compared before its own
// descendants, and its whole subtree is searched before the next sibling. The result points into
// the tree, so the XMLTree must outlive it; 0 means no match.
static XMLNode const*
find_named_node (XMLNode const& node, std::string const& name)
{
	for (XMLNode const* c : node.children ()) {
		if (c->name () == name) {
			return c;
		}
		if (XMLNode const* f = find_named_node (*c, name)) {
			return f;
		}
	}
	return 0;
}

/* Runs f with the region in audio time, restoring its lock style. */
template <class F>
static void
in_audio_time (boost::shared_ptr<MidiRegion> r, F const& f)
{
	PositionLockStyle pl = r->position_lock_style ();
	// reset_start and reset_length compute their values in samples, so both make their changes
	// through this wrapper.
	r->set_position_lock_style (AudioTime);
	f ();
	r->set_position_lock_style (pl);
}

// Recomputes the region's start offset from its beat values. The offset is taken as a difference
// between two map positions, so meter changes between them count. With a divisor of 8 throughout,
// a start of 4 beats is 2 quarters; at 24000 samples per quarter the new start is 48000.
static void
reset_start (Session* s, boost::shared_ptr<MidiRegion> r)
{
	TempoMap const& map = s->tempo_map ();
	const double start_qn =
		map.quarter_note_at_beat (r->beat ()) - map.quarter_note_at_beat (r->beat () - r->start_beats ());
	// Converts both ends to samples and subtracts, rather than scaling start_qn by one tempo, so
	// tempo changes inside the hidden part before the region are included.
	const samplepos_t start = map.sample_at_quarter_note_rounded (r->quarter_note ()) -
				  map.sample_at_quarter_note_rounded (r->quarter_note () - start_qn);
	in_audio_time (r, [&] () {
		/* twice, so the region registers a change even when it is the same */
		r->set_start (start + 1);
		r->set_start (start);
	});
}

// Recomputes the length the same way, forwards from the region's position. With a divisor of 8
// throughout, 6 beats are 3 quarters; at 24000 samples per quarter the length becomes 72000.
static void
reset_length (Session* s, boost::shared_ptr<MidiRegion> r)
{
	TempoMap const& map = s->tempo_map ();
	const double len_qn =
		map.quarter_note_at_beat (r->length_beats () + r->beat ()) - map.quarter_note_at_beat (r->beat ());
	// An absolute sample position, not a length; the region's position is subtracted when the
	// length is set.
	const samplepos_t end = map.sample_at_quarter_note_rounded (len_qn + r->quarter_note ());
	const samplepos_t pos = r->position ();
	in_audio_time (r, [&] () {
		// One sample too long on purpose, for the same reason as the double set_start in
		// reset_start: the second call then differs from the value in place.
		r->set_length (end - pos + 1);
		r->set_length (end - pos);
	});
}

// Copies the events of bbt_source into source with their times turned from beats into quarter
// notes. The caller must hold the lock on source's mutex, which lm stands for. session_offset is
// the place of the source's beginning on the timeline, in quarter notes divided by four. Errors
// reach the caller as exceptions; the return value is true in every case.
static bool
write_bbt_source_to_source (boost::shared_ptr<MidiSource> bbt_source, boost::shared_ptr<MidiSource> source,
			    Glib::Threads::Mutex::Lock const& lm, double session_offset)
{
	TempoMap const& map = source->session ().tempo_map ();
	// Undoes the factor 0.25 applied in ensure_source. A region at quarter 8 whose start_beats is
	// 2 gives 6 * 0.25 = 1.5 there and 6 quarters again here.
	const double origin = session_offset * 4.0;
	// The origin is also needed in beats, because event times are in beats and can only be added
	// to a beat position before the map converts the sum.
	const double origin_beat = map.beat_at_quarter_note (origin);

	MidiModel& model = bbt_source->model ();
	// The mode is changed on the old source's model just for the copy and put back after the loop.
	const uint8_t old_note_mode = model.note_mode ();
	model.set_note_mode (0);
	source->mark_streaming_write_started (lm, model.note_mode ());

	for (MidiModel::Event const& ev : model.events ()) {
		// Joins whole beats and ticks into one fractional beat count, the form the tempo map
		// takes.
		const double t = ev.time ().get_beats () + ev.time ().get_ticks () / (double) Horolog::Beats::PPQN;
		// Converts on the timeline and then makes the time relative to the source again. With a
		// divisor of 8 throughout and an origin of 6 quarters (beat 12), an event at beat 3 lies
		// at beat 15, quarter 7.5, so q is 1.5.
		const double q = map.quarter_note_at_beat (origin_beat + t) - origin;
		const int32_t whole = (int32_t) q;
		// The casts drop fractions rather than round. A q of 1.5 gives whole 1 and ticks of half
		// of PPQN.
		const int32_t ticks = (int32_t) ((q - whole) * Horolog::Beats::PPQN);
		MidiModel::Event copy (ev);
		// Only the copy gets the new time, so the old model keeps its beat times for any other
		// region that is converted from it.
		copy.set_time (Horolog::Beats (whole, ticks));
		source->append_event_beats (lm, copy);
	}

	model.set_note_mode (old_note_mode);
	source->mark_streaming_write_completed (lm);
	source->set_natural_position (bbt_source->natural_position ());
	return true;
}

// Returns the converted source for path, creating and filling it if no such file exists. It must
// run before the region's sources are replaced, since it reads the old one from the region. Each
// failure ends the run through bail, so callers get a source without having to test for null.
static boost::shared_ptr<MidiSource>
ensure_source (Session* s, boost::shared_ptr<MidiRegion> r, std::string const& path, bool per_region)
{
	boost::shared_ptr<MidiSource> old = r->midi_source (0);
	std::string const what = per_region ? " for region " + r->name () : " for source " + old->name ();
	boost::shared_ptr<MidiSource> made;

	// The file's presence decides whether anything is converted: a file already at path, such as
	// one from an earlier run, is opened as it is and no events are written to it.
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		made = SourceFactory::createWritable (*s, path);
		if (!made) {
			bail (" An error occurred creating writeable source " + path + " exiting.");
		}
		if (!made->empty ()) {
			bail (" An error occurred/ " + made->name () + " is not empty. exiting.");
		}
		{
			// The inner block limits the lock to the writing; it is released before the report and
			// the return.
			Glib::Threads::Mutex::Lock lm (made->mutex ());
			try {
				// The region's place minus its start offset is where the source's beginning falls.
				// The caller has already run reset_start, so start_beats is read after that
				// change.
				write_bbt_source_to_source (old, made, lm,
							    (r->quarter_note () - r->start_beats ()) * 0.25);
			} catch (std::exception const& e) {
				bail (std::string (" ") + e.what () + " exiting.");
			}
		}
		report (" Created new midi source file\n " + path + "\n" + what);
	} else {
		made = SourceFactory::createExternal (*s, path, MidiSource::Writable | MidiSource::Removable);
		if (!made) {
			bail (" An error occurred creating external source from " + path + " exiting.");
		}
		report (" Using existing midi source file\n " + path + "\n" + what);
	}
	return made;
}

/* The source a MIDI region's events are converted from, or none (said
 * why) when the region is to be left as it is. */
static boost::shared_ptr<MidiSource>
convertible_source (boost::shared_ptr<MidiRegion> const& r)
{
	// r is null for regions that are not MIDI, because the callers pass the result of a dynamic
	// cast. These are passed over without a message.
	if (!r || !r->midi_source (0)) {
		return boost::shared_ptr<MidiSource> ();
	}
	boost::shared_ptr<MidiSource> old = r->midi_source (0);
	if (!old->writable ()) {
		cout << old->name () << "is not writable. skipping." << endl;
		return boost::shared_ptr<MidiSource> ();
	}
	/* a skipped missing file has no events to convert: its regions stay
	 * on it, so the new snapshot plays the file once it is back */
	if (old->missing ()) {
		cout << old->name () << " is missing. skipping." << endl;
		return boost::shared_ptr<MidiSource> ();
	}
	return old;
}

// Gives each convertible region a converted file named after the region, so regions that shared a
// source no longer do. Returns false if the region map is empty.
static bool
apply_one_source_per_region_fix (Session* s)
{
	std::map<Kiln::ID, boost::shared_ptr<Region>> regions = RegionFactory::region_map (*s);
	if (regions.empty ()) {
		return false;
	}
	std::vector<boost::shared_ptr<MidiSource>> old_sources;
	for (auto const& i : regions) {
		boost::shared_ptr<MidiRegion> r = boost::dynamic_pointer_cast<MidiRegion> (i.second);
		boost::shared_ptr<MidiSource> old = convertible_source (r);
		if (!old) {
			continue;
		}
		// Keeps a strong reference, so the old source object lives on after the region lets go of
		// it and can still be named for removal below.
		old_sources.push_back (old);
		reset_start (s, r);
		reset_length (s, r);
		std::string path = Glib::build_filename (s->midi_path (), r->name () + "-s54-compat.mid");
		r->clobber_sources (ensure_source (s, r, path, true));
	}
	old_sources.erase (std::unique (old_sources.begin (), old_sources.end ()), old_sources.end ());
	report (" clearing old sources.");
	// Removal waits until the walk is over, because a later region may still have to be converted
	// from the same old source.
	for (auto const& o : old_sources) {
		s->media ().remove_source (boost::weak_ptr<Source> (o));
	}
	return true;
}

/* One converted source per old one, with the timing of the first region
 * on it; every region of that old source then plays the converted one
 * (the old source objects name their files, so they are replaced rather
 * than renamed). */
static bool
apply_one_source_per_source_fix (Session* s)
{
	std::map<Kiln::ID, boost::shared_ptr<Region>> regions = RegionFactory::region_map (*s);
	if (regions.empty ()) {
		return false;
	}
	// Maps an old source's ID to its converted source. If two regions use one source, the first in
	// ID order causes the conversion and the second finds the entry and just takes the result.
	std::map<Kiln::ID, boost::shared_ptr<MidiSource>> converted;
	std::vector<boost::shared_ptr<MidiSource>> old_sources;
	for (auto const& i : regions) {
		boost::shared_ptr<MidiRegion> r = boost::dynamic_pointer_cast<MidiRegion> (i.second);
		boost::shared_ptr<MidiSource> old = convertible_source (r);
		if (!old) {
			continue;
		}
		// Done for every convertible region, not just the first on a source: the events are
		// shared, but start and length belong to the region.
		reset_start (s, r);
		reset_length (s, r);
		auto c = converted.find (old->id ());
		if (c == converted.end ()) {
			std::string path = Glib::build_filename (s->midi_path (), old->name () + "-s54-compat.mid");
			c = converted.insert (make_pair (old->id (), ensure_source (s, r, path, false))).first;
			// Reached once per old source, when its entry is made, so the list holds no
			// duplicates.
			old_sources.push_back (old);
		}
		r->clobber_sources (c->second);
	}
	report (" clearing old sources.");
	for (auto const& o : old_sources) {
		s->media ().remove_source (boost::weak_ptr<Source> (o));
	}
	return true;
}

// Prints the help text and exits with success, so control does not come back to the option loop.
static void
usage ()
{
	printf ("%s - convert a MartenZeta session with 5.0 - 5.3 midi sources to be compatible with 5.4.\n\n",
		program);
	printf ("Usage: %s [ OPTIONS ] <session-dir> <snapshot-name>\n\n", program);
	printf ("Options:\n"
		"  -h, --help                    display this help and exit\n"
		"  -f, --force                   override detection of affected sessions\n"
		"  -o, --output <snapshot-name>  output session snapshot name (without file suffix)\n"
		"  -V, --version                 print version information and exit\n"
		"\n");
	printf ("\n"
		"This MartenZeta-specific utility provides an upgrade path for sessions created or\n"
		"modified with MartenZeta versions 5.0 - 5.3.\n"
		"It creates a 5.4-compatible snapshot from affected MartenZeta session files.\n"
		"Affected versions (5.0 - 5.3 inclusive) contain a bug which caused some\n"
		"MIDI region properties and contents to be stored incorrectly\n"
		"(see more below).\n"
		"\n"
		"The utility will first determine whether or not a session requires any\n"
		"changes for 5.4 compatibility.\n"
		"If a session is determined to be affected by the bug, the program will take\n"
		"one of two approaches to correcting the problem.\n"
		"\n"
		"The first is to write a new MIDI source file for every existing MIDI source\n"
		"in the supplied snapshot.\n"
		"In the second approach, each MIDI region have its source converted and placed\n"
		"in the session midifiles directory as a new source\n"
		"(one source file per region).\n"
		"The second method is only offered if the first approach cannot logically ensure\n"
		"that the results would match the input snapshot.\n"
		"Using the first method even if the second method is offered\n"
		"will usually  match the input exactly\n"
		"(partly due to a characteristic of the bug).\n"
		"\n"
		"Both methods update MIDI region properties and save a new snapshot in the\n"
		"supplied session-dir, optionally using a supplied snapshot name (-o).\n"
		"The new snapshot may be used on MartenZeta 5.4.\n"
		"\n"
		"Running this utility should not alter any existing files,\n"
		"but it is recommended that you run it on a backup of the session directory.\n"
		"\n"
		"EXAMPLE:\n"
		"martenzeta6-fix_bbtppq -o bantam ~/studio/leghorn leghorn\n"
		"will create a new snapshot file ~/studio/leghorn/bantam.sorrel from\n"
		"~/studio/leghorn/leghorn.sorrel\n"
		"Converted midi sources will be created in\n"
		"~/studio/leghorn/interchange/leghorn/midifiles/\n"
		"If the output option (-o) is omitted, the string \"-s54-compat\"\n"
		"will be appended to the supplied snapshot name.\n"
		"\n");
	printf ("About the Bug\n"
		"If a session from affected versions used MIDI regions and a meter note divisor\n"
		"was set to anything but quarter notes, the source smf files would contain events\n"
		"at a PPQN value derived from BBT beats (using meter note divisor)\n"
		"rather than quarter-note beats.\n"
		"The region start and length offsets would also be stored incorrectly.\n"
		"If a MIDI session only contains quarter note meter divisors, it will be unaffected.\n"
		"\n");
	::exit (EXIT_SUCCESS);
}

/* Reads one answer. Input that ends, or a line that does not (a device
 * on standard input), can never give one: the run fails, with nothing
 * converted. */
static std::string
ask (char const* choices)
{
	for (;;) {
		cout << choices << endl;
		std::string line;
		// The break in the Line case leaves the switch, not the loop, and the answer is then
		// checked below. No session is loaded yet, so the other cases can exit directly.
		switch (SessionUtils::read_line (cin, line, 1024)) {
		case SessionUtils::LineRead::End:
			report (" No answer (the input ended): nothing was converted.");
			::exit (EXIT_FAILURE);
		case SessionUtils::LineRead::TooLong:
			report (" The answer is too long: nothing was converted.");
			::exit (EXIT_FAILURE);
		case SessionUtils::LineRead::Line:
			break;
		}
		// r counts only if the prompt offers it. With " [s/q]" an r is treated like any other
		// unknown answer and the prompt is printed again.
		if (line == "s" || line == "q" ||
		    (line == "r" && std::string (choices).find ('r') != std::string::npos)) {
			return line;
		}
	}
}

int
main (int argc, char* argv[])
{
	std::string outfile;
	bool force = false;

	const char* optstring = "hfo:V";
	const struct option longopts[] = { { "help", no_argument, 0, 'h' },
					   { "force", no_argument, 0, 'f' },
					   { "output", required_argument, 0, 'o' },
					   { "version", no_argument, 0, 'V' },
					   { 0, 0, 0, 0 } };

	opterr = 0; // the usage error is ours
	int c;
	while (EOF != (c = getopt_long (argc, argv, optstring, longopts, (int*) 0))) {
		switch (c) {
		case 'f':
			force = true;
			break;
		case 'o':
			outfile = optarg;
			break;
		case 'V':
			printf ("sorrel-utils version %s\n\n", MARTENZETA_VERSION);
			::exit (EXIT_SUCCESS);
		case 'h':
			usage ();
			break;
		default:
			cerr << "Error: unrecognized option. See --help for usage information.\n";
			::exit (EXIT_FAILURE);
		}
	}

	// After option parsing optind is the index of the first operand; the session directory and the
	// snapshot name must both be there.
	if (optind + 2 > argc) {
		cerr << "Error: Missing parameter. See --help for usage information.\n";
		::exit (EXIT_FAILURE);
	}

	const std::string folder = argv[optind];
	const std::string snapshot = argv[optind + 1];
	const SessionDirectory session_directory (folder);

	/* before anything is read or written: a load may keep a copy of an
	 * older state file, which a refused name would leave behind */
	if (!outfile.empty () && !Session::snapshot_name_usable (outfile)) {
		cerr << "Error: '" << outfile << "' cannot name a snapshot.\n";
		::exit (EXIT_FAILURE);
	}

	std::string candidate;
	if (!outfile.empty ()) {
		candidate = Glib::build_filename (folder, outfile + statefile_suffix);
	} else {
		candidate = Glib::build_filename (folder, snapshot + "-s54-compat" + statefile_suffix);
		// The default is stored in outfile too, because both saves use that name: "leghorn"
		// without -o is saved as "leghorn-s54-compat".
		outfile = snapshot + "-s54-compat";
	}
	// Stops here so that saving cannot replace an existing snapshot of that name.
	if (Glib::file_test (candidate, Glib::FILE_TEST_EXISTS)) {
		report (" session file " + candidate + " already exists!");
		::exit (EXIT_FAILURE);
	}

	std::string pending = Glib::build_filename (folder, legalize_for_path (snapshot) + pending_suffix);
	// Only a notice; the run goes on with the state file looked up below.
	if (Glib::file_test (pending, Glib::FILE_TEST_EXISTS)) {
		report (" There seems to be pending state for snapshot : " + snapshot);
	}

	// The operand is first tried as a literal file name, then as a snapshot name with slashes
	// replaced and the suffix added. Which of the two matched matters again when the name for the
	// loader is built.
	std::string statefile = Glib::build_filename (folder, snapshot);
	if (!Glib::file_test (statefile, Glib::FILE_TEST_EXISTS)) {
		statefile = Glib::build_filename (folder, legalize_for_path (snapshot) + statefile_suffix);
		if (!Glib::file_test (statefile, Glib::FILE_TEST_EXISTS)) {
			report (" session file " + statefile + " doesn't exist!");
			::exit (EXIT_FAILURE);
		}
	}

	/* a FIFO would stall the reading, a device fill the memory */
	if (!Glib::file_test (statefile, Glib::FILE_TEST_IS_REGULAR)) {
		report (" session file " + statefile + " is not a regular file!");
		::exit (EXIT_FAILURE);
	}

	if (!Kiln::exists_and_writable (statefile) || !Kiln::exists_and_writable (Glib::path_get_dirname (statefile))) {
		report (" Error : The session directory must exist and be writable.");
		return -1;
	}

	const std::string midi_path = session_directory.midi_path ();
	if (!Kiln::exists_and_writable (Glib::path_get_dirname (midi_path))) {
		report (" Error : The session midi directory " + midi_path + " must be writable. exiting.");
		::exit (EXIT_FAILURE);
	}

	XMLTree tree;
	if (!tree.read (statefile) || !tree.root ()) {
		report (" Could not understand session file " + statefile + ": " + tree.error_message ());
		::exit (EXIT_FAILURE);
	}
	XMLNode const& root = *tree.root ();
	if (root.name () != "Session") {
		report (" Session file " + statefile + " is not a session");
		::exit (EXIT_FAILURE);
	}

	std::string version;
	if (!root.get_property ("version", version)) {
		report (" The session " + snapshot + " has no version or is too old to be affected. exiting.");
		::exit (EXIT_FAILURE);
	}
	// A dotted version marks the older format and is refused; the later test needs a whole number
	// such as 3002.
	if (version.find ('.') != std::string::npos) {
		report (" The session " + snapshot + " is too old to be affected. exiting.");
		::exit (EXIT_FAILURE);
	}
	Kiln::Stateful::loading_state_version = atoi (version.c_str ());

	report (" Checking snapshot : " + snapshot + " in directory : " + folder);

	bool affected = false;
	if (Kiln::Stateful::loading_state_version == 3002) {
		XMLNode const* pv = find_named_node (root, "ProgramVersion");
		std::string mw;
		if (pv && pv->get_property ("modified-with", mw)) {
			size_t blank = mw.find (' ');
			size_t dash = mw.find ('-');
			// The number after the first blank is the version, the one after the first dash the
			// count behind it. "X 5.3-41" gives 5.3 and 41 and is affected, "X 5.3-42" is not, and
			// "X 5.2-90" is, since the count matters for 5.3 alone. Without a dash, text starting
			// with a letter gives a count of 0.
			const double v = atof (blank == std::string::npos ? mw.c_str () : mw.c_str () + blank + 1);
			const int n = atoi (dash == std::string::npos ? mw.c_str () : mw.c_str () + dash + 1);
			affected = v <= 5.3 && (v != 5.3 || n <= 41);
		}
	}

	XMLNode const* tm = find_named_node (root, TempoMap::xml_state_node_name);
	if (!tm) {
		report (" Session file " + statefile + " has no TempoMap node. exiting.");
		::exit (EXIT_FAILURE);
	}
	std::vector<double> divisors;
	bool all_quarters = true;
	for (XMLNode const* m : tm->children ()) {
		std::string nt;
		double d;
		// Order matters: sscanf runs only once note-type was found, and d is used only if a number
		// was read. Meters without a readable note type are left out.
		if (m->name () == MeterSection::xml_state_node_name && m->get_property ("note-type", nt) &&
		    sscanf (nt.c_str (), "%lf", &d) == 1) {
			divisors.push_back (d);
			if (d != 4.0) {
				all_quarters = false;
			}
		}
	}
	// all_quarters also stays true if no divisor was read, so such a session needs -f to go on.
	if (all_quarters && !force) {
		report (" The session " + snapshot +
			" is clear for use in 5.4 (all divisors are quarters). Use -f to override.");
		::exit (EXIT_FAILURE);
	}
	// unique drops neighbouring repeats only, which is enough here: one entry remains exactly when
	// all divisors are equal. 8, 8, 8 shrinks to one, while 8, 4, 8 stays at three.
	divisors.erase (std::unique (divisors.begin (), divisors.end ()), divisors.end ());

	bool per_region = false;
	// With a single divisor a beat is the same fraction of a quarter everywhere, so one converted
	// file suits all regions of a source. With several it depends on position: 2 beats are 2
	// quarters under a divisor of 4 but 1 under 8. An empty list, possible with -f, takes the
	// other branch.
	if (divisors.size () == 1) {
		cout << endl;
		report (" Snapshot " + snapshot +
			" will be converted using one new file per source.\n"
			" To continue with per-source conversion enter s. q to quit.");
		if (ask (" [s/q]") == "q") {
			::exit (EXIT_SUCCESS);
		}
	} else {
		cout << endl;
		report (" Snapshot " + snapshot +
			" contains multiple meter note divisors.\n"
			" Per-region source conversion ensures that the output snapshot will be identical to the "
			"original,\n"
			" however regions in the new snapshot will no longer share sources.\n"
			"\n"
			" In many (but not all) cases per-source conversion will work equally well.\n"
			" It is recommended that you test a snapshot created with the per-source method before using "
			"per-region conversion.\n"
			"\n"
			" To continue with per-region conversion enter r. For per-source conversion, enter s. q to "
			"quit.");
		std::string a = ask (" [r/s/q]");
		if (a == "q") {
			::exit (EXIT_SUCCESS);
		}
		per_region = a == "r";
	}

	// The version check from above takes effect here, after the question is answered but before
	// the session is loaded.
	if (!affected && !force) {
		report (" The snapshot " + snapshot +
			" doesn't require any change for use in 5.4. Use -f to override.");
		::exit (EXIT_FAILURE);
	}
	if (force) {
		report (" Forced update of snapshot : " + snapshot);
	}

	SessionUtils::init (true);
	report (" Loading snapshot " + snapshot);
	/* the operand's snapshot; an operand that names the state file itself
	 * (found unchanged above) names it with the suffix, which the loader adds */
	std::string load_name = snapshot;
	// Strips the suffix if the operand was the state file's own name: "leghorn.sorrel" loads as
	// "leghorn". The length test keeps the subtraction from wrapping and leaves at least one
	// character of the name.
	if (statefile == Glib::build_filename (folder, snapshot) && load_name.size () > strlen (statefile_suffix) &&
	    load_name.compare (load_name.size () - strlen (statefile_suffix), std::string::npos, statefile_suffix) ==
		    0) {
		load_name.erase (load_name.size () - strlen (statefile_suffix));
	}
	session = SessionUtils::load_session (folder, load_name, true);

	// A nonzero result means failure. Saving before the conversion means that an unwritable
	// snapshot ends the run while no source has been converted.
	if (session->state ().save_state (outfile, false, true, false, false, false)) {
		bail (" Could not save new snapshot: " + outfile + " in " + folder);
	}
	report (" Saved new snapshot: " + outfile + " in " + folder);

	bool done;
	if (per_region) {
		report (" Will create one MIDI file per midi region.");
		done = apply_one_source_per_region_fix (session);
	} else {
		report (" Will create one MIDI file per source.");
		done = apply_one_source_per_source_fix (session);
	}
	// False comes from an empty region map. The run then ends through bail, with a failure status.
	if (!done) {
		bail (" The snapshot " + snapshot + " is clear for use in 5.4 (no midi regions). exiting.");
	}

	/* both strategies save: the engine does not write the state when
	 * sources are removed */
	if (session->state ().save_state (outfile, false, true, false, false, false)) {
		bail (" Could not save snapshot: " + outfile + " in " + folder);
	}
	report (" Saved new snapshot: " + outfile + " in " + folder);

	SessionUtils::unload_session (session);
	SessionUtils::cleanup ();
	report (" Snapshot " + outfile + " is ready for use in 5.4");
	return 0;
}
