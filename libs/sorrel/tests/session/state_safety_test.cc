/* A save never puts in place what the loader would refuse, a state file
 * and a backup exist at every instant, and a damaged or repaired file says
 * what is wrong with it. */
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <iostream>

#include <glibmm/fileutils.h>

#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/processor.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const std::string latin1 = "Caf\xe9";        // what Lua's "Caf\233" is
const std::string cafe = "Caf\xc3\xa9";      // the same name in UTF-8
const std::string nonchar = "a\xef\xbf\xbf"; // U+FFFF: UTF-8, but not XML

// Uses stat, which follows links: a link to a FIFO counts as present, and a link whose target is
// gone counts as absent. Any other failure of stat reads as absent too.
bool
exists (std::string const& p)
{
	struct stat st;
	return ::stat (p.c_str (), &st) == 0;
}

} // namespace

// Each case puts a bad name in by one route, saves, closes the session and looks the name up in
// the reloaded one. A name that was made valid in memory but written raw would therefore fail
// here, at the load or at the lookup.
TEST_F (SessionTest, NamesThatAreNotUtf8AreMadeValidWhereTheyEnter)
{
	// set enters the given name in a session that has a track "T"; get runs on the reloaded
	// session and returns the name it finds, or a word for the outcome.
	struct Case {
		const char* why;
		std::string given;
		std::function<void (Session&, std::string const&)> set;
		std::function<std::string (Session&)> get;
	};
	// Finds the track by the name "T", so it suits the cases that leave the route's name alone.
	// The renamed route case has to look for the new name instead.
	auto track = [] (Session& s) { return boost::dynamic_pointer_cast<Track> (s.routes ().route_by_name ("T")); };
	const Case cases[] = {
		{ "new track", latin1,
		  [] (Session& s, std::string const& n) { s.routes ().new_audio_track (1, 2, nullptr, 1, n); },
		  [] (Session& s) { return s.routes ().route_by_name (cafe) ? cafe : std::string ("none"); } },
		{ "renamed route", latin1,
		  [] (Session& s, std::string const& n) { s.routes ().route_by_name ("T")->set_name (n); },
		  [] (Session& s) { return s.routes ().route_by_name (cafe) ? cafe : std::string ("none"); } },
		{ "new bus, a character XML lacks", nonchar,
		  [] (Session& s, std::string const& n) { s.routes ().new_audio_route (2, 2, nullptr, 1, n); },
		  [] (Session& s) {
			  // U+FFFF (ef bf bf) is expected back as U+FFFD (ef bf bd), the replacement
			  // character. The result cannot equal cafe, so this case answers "ok", which the
			  // check after the load accepts as well.
			  return s.routes ().route_by_name ("a\xef\xbf\xbd") ? std::string ("ok")
									     : std::string ("none");
		  } },
		{ "marker", latin1,
		  [] (Session& s, std::string const& n) {
			  s.locations ()->add (new Location (s, 10, 10, n, Location::IsMark));
		  },
		  [] (Session& s) {
			  // Returns the first location that is a mark and passes over ranges, so the answer
			  // does not depend on what else the list holds.
			  for (Location* l : s.locations ()->list ()) {
				  if (l->is_mark ()) {
					  return l->name ();
				  }
			  }
			  return std::string ("none");
		  } },
		{ "renamed marker", latin1,
		  [] (Session& s, std::string const& n) {
			  // The marker enters the list under a plain name first, so that set_name is what has
			  // to mend the bad one and not the constructor.
			  Location* l = new Location (s, 10, 10, "m", Location::IsMark);
			  s.locations ()->add (l);
			  l->set_name (n);
		  },
		  [] (Session& s) { return s.locations ()->list ().back ()->name (); } },
		{ "region", latin1,
		  [track] (Session& s, std::string const& n) {
			  track (s)->playlist ()->region_list ().front ()->set_name (n);
		  },
		  [track] (Session& s) { return track (s)->playlist ()->region_list ().front ()->name (); } },
		{ "playlist", latin1,
		  [track] (Session& s, std::string const& n) { track (s)->playlist ()->set_name (n); },
		  [track] (Session& s) { return track (s)->playlist ()->name (); } },
	};
	int i = 0;
	for (auto const& c : cases) {
		// The index gives each case a folder of its own, names0 to names6, so no case loads what
		// another one saved.
		const std::string name = "names" + std::to_string (i++);
		{
			// The block ends the session before the load below, so the second session is built
			// from the file with the first one gone.
			auto s = make_session (name);
			add_tone_track (*s, 1, 0.1, 100, "T");
			c.set (*s, c.given);
			EXPECT_EQ (s->state ().save_state (""), 0) << c.why;
		}
		// A load that throws is recorded against its case and the loop goes on, so one bad entry
		// point does not hide the others.
		try {
			auto s = load_session (name);
			const std::string got = c.get (*s);
			EXPECT_TRUE (got == cafe || got == "ok") << c.why << ": " << got;
		} catch (Session::Failed const& e) {
			ADD_FAILURE () << c.why << ": the saved state does not load: " << e.what ();
		}
	}

	/* a session made with such a name keeps its file name and saves its
	 * name as UTF-8 */
	{
		// The folder and file keep the raw bytes, so the session is found again under latin1,
		// while the name it reports is the UTF-8 form.
		auto s = make_session (latin1);
		EXPECT_EQ (s->name (), cafe);
		EXPECT_EQ (s->state ().save_state (""), 0);
	}
	EXPECT_EQ (load_session (latin1)->name (), cafe);
}

// Covers both ways in for a position: the constructor, which throws, and set on an existing
// location, which returns nonzero and changes nothing.
TEST_F (SessionTest, PositionsTheFileCannotHoldAreRefusedWhereTheyEnter)
{
	auto s = make_session ("where");
	struct Case {
		const char* why;
		samplepos_t start, end;
		Location::Flags flags;
	};
	const Case cases[] = {
		{ "marker before zero", -1, -1, Location::IsMark },
		{ "range before zero", -10, 10, Location::IsRangeMarker },
		{ "range ending before its start", 100, 50, Location::IsRangeMarker },
	};
	for (auto const& c : cases) {
		// A constructor that throws leaves no object, and the new expression gives its memory
		// back, so a refused location needs no clean-up here.
		EXPECT_THROW (new Location (*s, c.start, c.end, "x", c.flags), std::invalid_argument) << c.why;
	}
	Location* l = new Location (*s, 5, 5, "m", Location::IsMark);
	s->locations ()->add (l);
	// The marker is already in the session's list when the bad move is tried. It must stay at 5,
	// or the save that follows would write a negative position.
	EXPECT_NE (l->set (-5, -5), 0);
	EXPECT_EQ (l->start (), 5);
	EXPECT_EQ (s->state ().save_state (""), 0);
	// One entry comes back, the marker "m": none of the refused locations found its way into the
	// list.
	EXPECT_EQ (load_session ("where")->locations ()->list ().size (), 1u);
}

// Where the first test mends names on entry, these values get into the session unchanged, so the
// save itself has to stop them. Each case then compares the state file and its backup with their
// contents from before the failed save.
TEST_F (SessionTest, ASaveTheLoaderWouldRefuseFailsAndLeavesTheOldStateInPlace)
{
	/* what nothing cleans on its way in: the extra XML of other layers and
	 * the names the engine gives its own processors */
	struct Case {
		const char* why;
		std::function<void (Session&)> spoil;
	};
	// Builds a setter for one text. The returned function copies value, because the reference it
	// came in by ends with the full expression that makes the case, long before spoil is called.
	auto extra = [] (std::string const& value) {
		return [value] (Session& s) {
			XMLNode* n = new XMLNode ("UI");
			n->set_property ("note", value);
			s.add_extra_xml (*n);
		};
	};
	const Case cases[] = {
		{ "bytes that are not UTF-8", extra (latin1) },
		{ "a character XML cannot hold", extra (nonchar) },
		{ "a processor named with a stray byte",
		  [] (Session& s) { s.routes ().route_by_name ("T")->processors ().front ()->set_name ("\xff"); } },
	};
	int i = 0;
	for (auto const& c : cases) {
		const std::string name = "refuse" + std::to_string (i++);
		auto s = make_session (name);
		add_tone_track (*s, 1, 0.1, 100, "T");
		ASSERT_EQ (s->state ().save_state (""), 0);
		// The second good save turns the first one's file into the backup, so both files have
		// known contents before the failing save.
		ASSERT_EQ (s->state ().save_state (""), 0);
		const std::string state = folder (name) + "/" + name + statefile_suffix;
		const std::string before = read_file (state);
		const std::string backup = read_file (state + backup_suffix);

		c.spoil (*s);
		s->set_dirty ();
		// Set up after the two good saves, so that the count of one below belongs to the refused
		// save.
		Messages log;
		EXPECT_NE (s->state ().save_state (""), 0) << c.why;
		EXPECT_EQ (log.count ("would not load"), 1) << c.why << ": " << log.text;
		// Compared inside EXPECT_TRUE, so a mismatch reports the case and does not print two whole
		// state files.
		EXPECT_TRUE (read_file (state) == before) << c.why;
		EXPECT_TRUE (read_file (state + backup_suffix) == backup) << c.why;
		EXPECT_FALSE (exists (state + temp_suffix)) << c.why;
		EXPECT_TRUE (s->dirty ()) << c.why << ": a failed save leaves the session unsaved";
		// The session still holds the value that cannot be saved. It is closed first, so that the
		// load shows what the folder alone gives.
		s.reset ();
		EXPECT_NO_THROW (load_session (name)) << c.why;
	}
}

/* What is saved is checked without reading the file back: a name XML
 * cannot take is refused like a value it cannot hold, and names and
 * values in any of XML's characters are saved and come back as they were. */
TEST_F (SessionTest, ASaveChecksNamesAndTextAsTheLoaderWouldReadThem)
{
	// saved tells which outcome the case expects: true for a save that returns 0 and comes back
	// unchanged, false for one that returns -1 and leaves the file alone.
	struct Case {
		const char* why;
		std::string element, attribute, value;
		bool saved;
	};
	// The last value mixes characters of three and four bytes with markup, quotes and a tab. A
	// parser turns a bare tab in an attribute into a blank, so it has to be written as a character
	// reference to come back. The element name is split before its "e" because a hex escape would
	// take that letter as one more digit.
	const Case cases[] = {
		{ "an element name starting with a digit", "1st", "note", "x", false },
		{ "an attribute name with a blank", "UI", "a b", "x", false },
		{ "names and text beyond ASCII",
		  "Gr\xc3\xb6\xc3\x9f"
		  "e",
		  "\xc3\xa9t\xc3\xa9", "\xe2\x99\xaa \xf0\x9d\x84\x9e <&> \"\t\"", true },
	};
	int i = 0;
	for (auto const& c : cases) {
		const std::string name = "names" + std::to_string (i++);
		auto s = make_session (name);
		ASSERT_EQ (s->state ().save_state (""), 0);
		const std::string state = folder (name) + "/" + name + statefile_suffix;
		const std::string before = read_file (state);

		XMLNode* n = new XMLNode (c.element);
		n->set_property (c.attribute.c_str (), c.value);
		s->add_extra_xml (*n);
		s->set_dirty ();
		Messages log;
		// The same check serves both outcomes; the exact -1 tells a refusal from a save that
		// returned some other nonzero value.
		EXPECT_EQ (s->state ().save_state (""), c.saved ? 0 : -1) << c.why << ": " << log.text;
		EXPECT_FALSE (exists (state + temp_suffix)) << c.why;
		// Closed before either branch: the good case opens the same folder again below, and the
		// log outlives the session.
		s.reset ();
		if (!c.saved) {
			EXPECT_EQ (log.count ("would not load"), 1) << c.why << ": " << log.text;
			EXPECT_TRUE (read_file (state) == before) << c.why;
			// A refused case has nothing new to read back, so the reload is for the saved one.
			continue;
		}
		auto back = load_session (name);
		XMLNode* x = back->extra_xml (c.element);
		ASSERT_TRUE (x) << c.why;
		std::string v;
		EXPECT_TRUE (x->get_property (c.attribute.c_str (), v)) << c.why;
		EXPECT_EQ (v, c.value) << c.why;
	}
}

/* A snapshot or its backup named by a link to a FIFO or a device (made in
 * the test's folder, never a system one): the save says so and replaces
 * nothing, and such a snapshot is not read either. */
TEST_F (SessionTest, AStateFileThatIsNotARegularFileIsNeitherReadNorReplaced)
{
	// Opening a FIFO normally blocks until another process opens its other end. A save or load
	// that opened the odd file before looking at its type could therefore hang here instead of
	// failing.
	auto s = make_session ("odd");
	ASSERT_EQ (s->state ().save_state (""), 0);
	const std::string f = folder ("odd") + "/";
	const std::string state = f + "odd" + statefile_suffix;
	const std::string saved = read_file (state);
	std::vector<std::string> targets { tmp.file ("fifo") };
	ASSERT_EQ (0, mkfifo (targets[0].c_str (), 0644));
	// Making a device node usually needs privileges. Without them the test goes on with the FIFO
	// alone and says so, rather than failing.
	if (mknod (tmp.file ("zero").c_str (), S_IFCHR | 0666, makedev (1, 5)) == 0) {
		targets.push_back (tmp.file ("zero"));
	} else {
		std::cout << "cannot make a device node here: only the FIFO is checked\n";
	}
	for (auto const& target : targets) {
		// link is the name to be occupied, snapshot the save that would use it. An empty snapshot
		// saves the current state, whose own file is sound but whose backup name is then the link.
		struct Case {
			std::string link;
			std::string snapshot;
		};
		const Case cases[] = {
			{ f + "snap" + statefile_suffix, "snap" },
			{ state + backup_suffix, "" },
		};
		for (auto const& c : cases) {
			::unlink (c.link.c_str ());
			ASSERT_EQ (0, symlink (target.c_str (), c.link.c_str ()));
			Messages m;
			// Set again before each attempt, so the save does not meet a session that counts as
			// unchanged.
			s->set_dirty ();
			EXPECT_NE (s->state ().save_state (c.snapshot), 0) << c.link << " -> " << target;
			EXPECT_EQ (m.count ("not a regular file: it is not replaced"), 1) << m.text;
			struct stat st;
			// Two things could be lost, so both are looked at: the target must still be no regular
			// file, and the link must still be a link. lstat is needed for the second, as stat
			// would report on the target.
			ASSERT_EQ (0, ::lstat (target.c_str (), &st));
			EXPECT_FALSE (S_ISREG (st.st_mode)) << target << " was replaced";
			ASSERT_EQ (0, ::lstat (c.link.c_str (), &st));
			EXPECT_TRUE (S_ISLNK (st.st_mode)) << c.link;
			EXPECT_EQ (read_file (state), saved) << "the state file stays as it was";
			EXPECT_FALSE (exists (c.link + temp_suffix)) << "nothing is left half-written";
			EXPECT_FALSE (exists (state + temp_suffix));
			::unlink (c.link.c_str ());
		}
		// The loop above removed its links, so this one is made again for the load.
		ASSERT_EQ (0, symlink (target.c_str (), (f + "snap" + statefile_suffix).c_str ()));
		// The unique_ptr frees the session should the constructor succeed after all, so a failing
		// check leaves no open session behind.
		EXPECT_THROW (std::unique_ptr<Session> (new Session (*engine, folder ("odd"), "snap")),
			      Session::Failed);
		::unlink ((f + "snap" + statefile_suffix).c_str ());
	}

	/* a temporary file of a save is made anew, never written through */
	ASSERT_EQ (0, symlink (targets[0].c_str (), (state + temp_suffix).c_str ()));
	// The links at the snapshot and backup names are gone by now, so this save has just the
	// occupied temporary name to deal with. It must succeed, and the FIFO behind that name must
	// still be a FIFO.
	EXPECT_EQ (s->state ().save_state (""), 0);
	struct stat st;
	ASSERT_EQ (0, ::lstat (targets[0].c_str (), &st));
	EXPECT_TRUE (S_ISFIFO (st.st_mode));
}

/* "." and ".." name no file of their own ("..sorrel", "...sorrel"), so
 * neither a snapshot nor a template takes them. */
TEST_F (SessionTest, DotNamesAreRefusedForSnapshots)
{
	// Runs the two names through saving, renaming and templates, then checks that the refused
	// calls left the session's name and file as they were.
	auto s = make_session ("dots");
	const std::string before = read_file (folder ("dots") + "/dots" + statefile_suffix);
	for (std::string const& n : { std::string ("."), std::string ("..") }) {
		EXPECT_NE (s->state ().save_state (n), 0) << n;
		EXPECT_FALSE (exists (folder ("dots") + "/" + n + statefile_suffix)) << n;
		// This tries to rename the current snapshot, so a refusal that came too late would show in
		// snapshot_name below.
		EXPECT_NE (s->state ().rename_state ("dots", n), 0) << n;
		EXPECT_NE (s->state ().save_template (n, ""), 0) << n;
		EXPECT_FALSE (Session::snapshot_name_usable (n));
	}
	// Two dots at the front are no reason to refuse: it is the whole name "." or ".." that is,
	// along with an empty name and one with a slash.
	EXPECT_TRUE (Session::snapshot_name_usable ("..x"));
	EXPECT_FALSE (Session::snapshot_name_usable (""));
	EXPECT_FALSE (Session::snapshot_name_usable ("a/b"));
	EXPECT_EQ (s->snapshot_name (), "dots");
	EXPECT_EQ (read_file (folder ("dots") + "/dots" + statefile_suffix), before);
}

// A child process saves in an endless loop while the parent looks for both names over and over.
// Then the child is killed at an arbitrary point, and the files it left must load and be tidied by
// the next save.
TEST_F (SessionTest, AStateFileAndABackupExistAtEveryInstantOfASave)
{
	{
		auto s = make_session ("always");
		add_tone_track (*s, 1, 0.1, 100, "Keep");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("always") + "/always" + statefile_suffix;
	const std::string bak = state + backup_suffix;
	// Both names have to exist before the watch begins, as each look that misses one counts as a
	// failure.
	ASSERT_TRUE (exists (bak));

	// fork carries just the calling thread into the child, so the engine is stopped across it and
	// started again here once the child is gone.
	engine->stop ();
	// The child writes one byte when its session is open. The parent waits for it, so the watch
	// below overlaps the saves and not the loading.
	int sync[2];
	ASSERT_EQ (pipe (sync), 0);
	pid_t pid = fork ();
	ASSERT_GE (pid, 0);
	if (pid == 0) {
		try {
			std::unique_ptr<Session> s (new Session (*engine, folder ("always"), "always"));
			ssize_t w = write (sync[1], "x", 1);
			(void) w;
			for (int i = 0;; ++i) {
				// The gain runs from 0 to 0.99 and round again, so successive saves have different
				// contents.
				s->routes ().route_by_name ("Keep")->gain_control ()->set_value ((i % 100) / 100.0);
				s->state ().save_state ("");
			}
		} catch (...) {
		}
		// Leaves without running the exit handlers or flushing the output buffers that were copied
		// from the parent, and without returning into the test runner.
		_exit (0);
	}
	char c;
	ASSERT_EQ (read (sync[0], &c, 1), 1);
	/* watch the names while the child saves over and over */
	int missing_state = 0, missing_backup = 0;
	// Misses are counted and judged after the loop. An assertion in here would return from the
	// test with the child still saving.
	for (int i = 0; i < 200000; ++i) {
		missing_state += exists (state) ? 0 : 1;
		missing_backup += exists (bak) ? 0 : 1;
	}
	// SIGKILL cannot be caught, so the child gets no chance to finish or tidy a save it is in the
	// middle of.
	kill (pid, SIGKILL);
	int status;
	// Waiting until the child is gone makes sure that nothing writes to the folder while the files
	// are read below.
	waitpid (pid, &status, 0);
	close (sync[0]);
	close (sync[1]);
	EXPECT_EQ (missing_state, 0);
	EXPECT_EQ (missing_backup, 0);

	/* wherever the kill landed, both load */
	engine->start ();
	// The backup is copied to a snapshot name, because a session is opened by the name of a
	// snapshot and not by a file path.
	write_file (folder ("always") + "/frombak" + statefile_suffix, read_file (bak));
	EXPECT_TRUE (std::unique_ptr<Session> (new Session (*engine, folder ("always"), "frombak"))
			     ->routes ()
			     .route_by_name ("Keep"));
	auto s = load_session ("always");
	EXPECT_TRUE (s->routes ().route_by_name ("Keep"));

	/* what the killed saves left behind goes with the next save; files
	 * that are not a state's own stay */
	const std::string f = folder ("always") + "/";
	// Temporary names of a state, a backup, another snapshot, a pending file and a history, with
	// the random part on either side of temp_suffix. One save of "always" must clear them all,
	// even the one that belongs to "other".
	const std::vector<std::string> stale = { "always" + std::string (statefile_suffix) + temp_suffix,
						 "always" + std::string (statefile_suffix) + backup_suffix +
							 temp_suffix,
						 "other" + std::string (statefile_suffix) + temp_suffix,
						 "always" + std::string (pending_suffix) + temp_suffix,
						 "always" + std::string (history_suffix) + temp_suffix,
						 "always" + std::string (history_suffix) + temp_suffix + ".Ab12Cd",
						 /* as the history's own temporary is named */
						 "always" + std::string (history_suffix) + ".Ab12Cd" + temp_suffix };
	for (auto const& n : stale) {
		write_file (f + n, "<?xml version=\"1.0\"?><Sess");
	}
	// Close to the stale names on purpose. The first three carry no suffix of a session's files,
	// and the last is a history name without temp_suffix, so a sweep that matched on one part
	// alone would take them.
	const std::vector<std::string> kept = { "notes.tmp", "notes.tmp.Ab12Cd", "notes.Ab12Cd.tmp",
						"always" + std::string (history_suffix) + ".Ab12Cd" };
	for (auto const& n : kept) {
		write_file (f + n, "mine");
	}
	ASSERT_EQ (s->state ().save_state (""), 0);
	for (auto const& n : stale) {
		EXPECT_FALSE (exists (f + n)) << n;
	}
	for (auto const& n : kept) {
		EXPECT_EQ (read_file (f + n), "mine") << n;
	}
}

// Asks get_info_from_path about each damaged file and, where the damage is one of syntax, tries a
// full load too. Both must give the place of the error.
TEST_F (SessionTest, ADamagedStateFileIsReportedWithTheParsersMessageAndPlace)
{
	{
		auto s = make_session ("told");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("told") + "/told" + statefile_suffix;
	const std::string good = read_file (state);
	// says is a piece of the expected message. Those that begin with "line" mark syntax errors,
	// and the loop treats them differently for that reason.
	struct Case {
		const char* why;
		std::string content;
		const char* says;
	};
	const Case cases[] = {
		{ "truncated", good.substr (0, good.size () / 2), "line " },
		{ "not XML", "garbage", "line 1" },
		{ "an unclosed element on line 3", "<?xml version=\"1.0\"?>\n<Session>\n<Routes>\n</Session>\n",
		  "line 4" },
		{ "another root", "<?xml version=\"1.0\"?><Other/>", "not a session file" },
		{ "no rate", "<?xml version=\"1.0\"?><Session version=\"6000\"/>", "no sample rate" },
	};
	for (auto const& c : cases) {
		write_file (state, c.content);
		float sr;
		SampleFormat fmt;
		std::string v, why;
		EXPECT_EQ (Session::get_info_from_path (state, sr, fmt, v, &why), -1) << c.why;
		EXPECT_NE (why.find (c.says), std::string::npos) << c.why << ": " << why;
		// Matches at position 0, so this picks the messages that start with "line". They must name
		// the file as well, and the exception of a real load must carry the same place.
		if (std::string (c.says).find ("line") == 0) {
			EXPECT_NE (why.find (state), std::string::npos) << c.why << ": " << why;
			try {
				load_session ("told");
				ADD_FAILURE () << c.why << ": loaded";
			} catch (Session::Failed const& e) {
				EXPECT_NE (std::string (e.what ()).find (c.says), std::string::npos)
					<< c.why << ": " << e.what ();
			}
		}
	}
	float sr;
	SampleFormat fmt;
	std::string v, why;
	// A path where nothing exists gets the same answer as one that is no regular file, with a
	// reason and not just -1.
	EXPECT_EQ (Session::get_info_from_path (folder ("told") + "/nothing" + statefile_suffix, sr, fmt, v, &why), -1);
	EXPECT_NE (why.find ("not a regular file"), std::string::npos) << why;
}

/* Values of a state file that name no channel count, a route id given
 * twice, a format version of none and regions beyond the last sample the
 * program plays: each said, none changing the mix (a route keeps the
 * channels its inputs have), and the next save has no duplicate. */
TEST_F (SessionTest, HostileRouteAndRegionValuesAreSaidAndChangeNothing)
{
	{
		auto s = make_session ("hostile");
		add_tone_track (*s, 1, 0.1, 480, "A");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("hostile") + "/hostile" + statefile_suffix;
	const std::string good = read_file (state);
	// Parses the sound text anew on each call, so the edits of one step do not pile up on those of
	// the last.
	auto edited = [&] (std::function<void (XMLNode&)> const& f) {
		XMLTree t;
		EXPECT_TRUE (t.read_buffer (good));
		f (*t.root ());
		return t.write_buffer ();
	};
	// Throws when the route is not there. An edit that touched nothing would otherwise leave a
	// sound file, and the checks after it would mean little.
	auto route_a = [] (XMLNode& root) -> XMLNode& {
		for (XMLNode* r : root.child ("Routes")->children ("Route")) {
			if (r->property ("name")->value () == "A") {
				return *r;
			}
		}
		throw std::runtime_error ("no route A");
	};
	// Text, values that are not finite, negatives, a fraction, a signed zero, nothing and zero are
	// joined by 257, which is a plain whole number: the check has an upper bound as well.
	for (char const* bad : { "abc", "nan", "-1", "1.5", "-inf", "-0", "", "0", "257" }) {
		SCOPED_TRACE (bad);
		write_file (state, edited ([&] (XMLNode& root) {
				    route_a (root).set_property ("channels", std::string (bad));
			    }));
		Messages log;
		auto s = load_session ("hostile");
		EXPECT_EQ (log.count ("which is no number of channels: it has 1, as many as its inputs"), 1)
			<< log.text;
		ASSERT_TRUE (s->routes ().route_by_name ("A"));
		EXPECT_EQ (1u, s->routes ().route_by_name ("A")->n_channels ());
	}

	/* three routes of one id */
	write_file (state, edited ([&] (XMLNode& root) {
			    XMLNode& a = route_a (root);
			    for (char const* n : { "B", "C" }) {
				    // The copy takes the id along with everything else and just the name is
				    // changed, so A, B and C all claim one id.
				    XMLNode* copy = root.child ("Routes")->add_child_copy (a);
				    copy->set_property ("name", std::string (n));
			    }
		    }));
	{
		Messages log;
		auto s = load_session ("hostile");
		// Two messages for three routes: the first keeps the id, and the other two are each given
		// a new one.
		EXPECT_EQ (log.count ("of another: it has a new one"), 2) << log.text;
		std::set<Kiln::ID> ids;
		for (auto const& r : *s->routes ().get_routes ()) {
			EXPECT_TRUE (ids.insert (r->id ()).second) << r->name ();
		}
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	XMLTree saved;
	// The file is read as plain XML here, because loading it as a session would mend a duplicate
	// and hide it.
	ASSERT_TRUE (saved.read (state));
	std::set<std::string> ids;
	for (XMLNode* r : saved.root ()->child ("Routes")->children ("Route")) {
		EXPECT_TRUE (ids.insert (r->property ("id")->value ()).second) << "saved again as a duplicate";
	}
	// A, B and C, and the one route the session had before any was added.
	EXPECT_EQ (4u, ids.size ());

	/* a format version of none, and regions past the last sample */
	write_file (state, edited ([] (XMLNode& root) { root.set_property ("version", std::string ("-5")); }));
	// Caught by hand instead of with EXPECT_THROW, since the message has to quote the version that
	// was refused.
	try {
		load_session ("hostile");
		ADD_FAILURE () << "version -5 loaded";
	} catch (Session::Failed const& e) {
		EXPECT_NE (std::string (e.what ()).find ("format version (-5)"), std::string::npos) << e.what ();
	}
	write_file (state, edited ([] (XMLNode& root) {
			    // Held in a std::function so that it can call itself by name. The capture by
			    // reference is fine because visit is used up before the enclosing lambda returns.
			    std::function<void (XMLNode&)> visit = [&] (XMLNode& n) {
				    if (n.name () == "Region") {
					    // This is 2 to the power of 62, which still fits a signed 64-bit integer.
					    // The number can be read as it stands, so it is its size that has to be
					    // noticed.
					    n.set_property ("position", std::string ("4611686018427387904"));
				    }
				    for (XMLNode* c : n.children ()) {
					    visit (*c);
				    }
			    };
			    visit (root);
		    }));
	Messages log;
	load_session ("hostile");
	EXPECT_GE (log.count ("past the last one the program plays or exports"), 1) << log.text;
}

// Two tracks are made so that each kind of damage occurs more than once. The point is that the
// repairs are summed up in one message and not told node by node.
TEST_F (SessionTest, AStateRepairedWhileLoadingWarnsOncePerKindOfRepair)
{
	{
		auto s = make_session ("mend");
		add_tone_track (*s, 1, 0.1, 480, "A");
		add_tone_track (*s, 1, 0.1, 480, "B");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("mend") + "/mend" + statefile_suffix;
	const std::string good = read_file (state);
	{
		// Shows that the untouched file says nothing, so what the cases log later comes from their
		// edits.
		Messages log;
		load_session ("mend");
		EXPECT_EQ (log.text, "") << "a sound file needs no repair";
	}

	/* the same change to every node of a kind (both tracks, both regions) */
	auto changed = [&] (std::string const& node, std::function<void (XMLNode&)> const& f) {
		XMLTree t;
		EXPECT_TRUE (t.read_buffer (good));
		std::function<void (XMLNode&)> visit = [&] (XMLNode& n) {
			if (n.name () == node) {
				f (n);
			}
			for (XMLNode* c : n.children ()) {
				visit (*c);
			}
		};
		visit (*t.root ());
		return t.write_buffer ();
	};
	// Makes an edit for the gain controls and leaves other controllables alone. Passing
	// "gaincontrol" as the name changes just the value; passing "warpdrive" turns the node into a
	// control that is not known.
	auto gain = [] (char const* value, char const* name) {
		return [=] (XMLNode& n) {
			if (n.property ("name")->value () == "gaincontrol") {
				n.set_property ("value", std::string (value));
				n.set_property ("name", std::string (name));
			}
		};
	};
	struct Case {
		const char* why;
		std::string content;
		const char* says;
	};
	const Case cases[] = {
		{ "regions longer than their sources",
		  changed ("Region", [] (XMLNode& n) { n.set_property ("length", std::string ("99999")); }),
		  "were trimmed" },
		{ "regions before zero",
		  changed ("Region", [] (XMLNode& n) { n.set_property ("position", std::string ("-7")); }),
		  "were trimmed" },
		{ "gains out of range", changed ("Controllable", gain ("1e9", "gaincontrol")), "were clamped" },
		{ "controls this version lacks", changed ("Controllable", gain ("1", "warpdrive")),
		  "does not have were dropped" },
	};
	for (auto const& c : cases) {
		write_file (state, c.content);
		Messages log;
		load_session ("mend");
		EXPECT_EQ (log.count (c.says), 1) << c.why << ": " << log.text;
		/* one line for all of them, which names the file */
		EXPECT_EQ (log.count ("was repaired"), 1) << c.why << ": " << log.text;
		// The number of repairs stands in the message once, which shows that the two or more
		// mended nodes were added up.
		EXPECT_EQ (log.count (" times)"), 1) << c.why << ": " << log.text;
		EXPECT_EQ (log.count ("mend" + std::string (statefile_suffix)), 1) << c.why << ": " << log.text;
	}
}
