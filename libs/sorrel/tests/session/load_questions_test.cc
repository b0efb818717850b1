/* What a session load asks and tells: state of an older format, state
 * left by a crash, a session of another rate, a file name found in two
 * folders; the route feeds sort; late disk data. */
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <glib/gstdio.h>

#include <kiln/signals.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_track.h"
#include "sorrel/disk_reader.h"
#include "sorrel/file_source.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/route_graph.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Edits text in place and touches the first occurrence alone. If from is not in text, the ASSERT
// records a failure and returns from this helper, not from the test that called it, so text stays
// as it was.
void
replace_once (std::string& text, std::string const& from, std::string const& to)
{
	const size_t at = text.find (from);
	ASSERT_NE (at, std::string::npos) << from;
	text.replace (at, from.size (), to);
}

// Sources that are not an AudioFileSource fail the cast and are left out. The paths come in the
// order of the session's source container, which does not matter to the callers here, as they
// expect exactly one path.
std::vector<std::string>
audio_source_paths (Session& s)
{
	std::vector<std::string> r;
	for (auto const& src : s.media ().sources ()) {
		if (auto a = boost::dynamic_pointer_cast<AudioFileSource> (src.second)) {
			r.push_back (a->path ());
		}
	}
	return r;
}

} // namespace

TEST_F (SessionTest, AnOlderFormatIsCopiedAsideAndTold)
{
	std::string state;
	{
		// The session lives in this block alone, so it is closed before its state file is edited
		// and loaded again.
		auto s = make_session ("old");
		state = s->state_file_path ("old");
	}
	std::string text = read_file (state);
	// The closing quote is part of the pattern, so a longer number that merely starts with the
	// current version cannot match.
	replace_once (text, "version=\"" + std::to_string (Session::state_format_version) + "\"", "version=\"5000\"");
	write_file (state, text);

	std::vector<std::pair<std::string, std::string>> told;
	Kiln::ScopedConnection c;
	// The signal belongs to the class and is connected before the load, because it is emitted
	// while load_session is still making the session.
	Session::VersionMismatch.connect_same_thread (
		c, [&] (std::string a, std::string b) { told.push_back (std::make_pair (a, b)); });
	{
		auto l = load_session ("old");
		ASSERT_EQ (told.size (), 1u);
		EXPECT_EQ (told[0].first, state);
		// The copy's name is the full state path, then a dot and the old version, then the backup
		// suffix, so the version a copy came from can be read from its name.
		EXPECT_EQ (told[0].second, state + ".5000" + backup_suffix);
		EXPECT_EQ (read_file (told[0].second), text) << "the copy is the old file";
		// This save puts the current version into the state file; without it the second load below
		// would find version 5000 and report it again.
		ASSERT_EQ (l->state ().save_state (""), 0);
	}
	EXPECT_EQ (read_file (told[0].second), text) << "saving leaves the copy alone";
	EXPECT_EQ (read_file (state).find ("version=\"5000\""), std::string::npos) << "rewritten in the current format";

	told.clear ();
	auto again = load_session ("old");
	EXPECT_TRUE (told.empty ()) << "a file of the current format is not copied";
}

TEST_F (SessionTest, StateLeftByACrashIsOfferedAtLoad)
{
	struct Case {
		const char* what;
		bool connected;
		// What the handler returns: 1 recovers the pending state and 0 ignores it. The last row
		// has no handler, so its value is not used.
		int answer;
		bool recovered;
		// Whether the pending file is still on disk right after the load. Recovering leaves it
		// until the next save, ignoring it removes it, and with nobody to ask it stays for a later
		// load.
		bool pending_kept;
	};
	const Case cases[] = {
		{ "recover", true, 1, true, true },
		{ "ignore", true, 0, false, false },
		{ "nobody asked", false, 0, false, true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		// Gives crash-1, crash-0 and crash-none, so that no case finds the session of another.
		const std::string name = std::string ("crash-") + (k.connected ? std::to_string (k.answer) : "none");
		std::string pending;
		{
			auto s = make_session (name);
			// The plain save comes before the new route and the pending save after it. "Late" is
			// therefore in the pending file but not in the state file, and finding the route after
			// the load tells which of the two was read.
			ASSERT_EQ (s->state ().save_state (""), 0);
			s->routes ().new_audio_route (2, 2, nullptr, 1, "Late");
			ASSERT_EQ (s->state ().save_state ("", true), 0);
			pending = Glib::build_filename (s->path (), name + pending_suffix);
			ASSERT_TRUE (Glib::file_test (pending, Glib::FILE_TEST_IS_REGULAR));
		}
		int asked = 0;
		Kiln::ScopedConnection c;
		if (k.connected) {
			Session::AskAboutPendingState.connect_same_thread (c, [&] () {
				++asked;
				return k.answer;
			});
		}
		auto l = load_session (name);
		EXPECT_EQ (asked, k.connected ? 1 : 0);
		EXPECT_EQ ((bool) l->routes ().route_by_name ("Late"), k.recovered);
		EXPECT_EQ (l->dirty (), k.recovered) << "recovered state still needs saving";
		EXPECT_EQ (Glib::file_test (pending, Glib::FILE_TEST_EXISTS), k.pending_kept);
		if (k.recovered) {
			ASSERT_EQ (l->state ().save_state (""), 0);
			EXPECT_FALSE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS))
				<< "saved: nothing left to recover";
		}
	}
}

TEST_F (SessionTest, ASessionOfAnotherRateIsAskedAboutAndARefusalStopsTheLoad)
{
	std::string state, before;
	{
		auto s = make_session ("rate");
		state = s->state_file_path ("rate");
	}
	// Read once the session is closed, so that the comparison after the refused load covers the
	// file as it was left on disk.
	before = read_file (state);
	engine->stop ();
	ASSERT_EQ (engine->set_sample_rate (44100), 0);

	std::vector<std::pair<samplecnt_t, samplecnt_t>> asked;
	int notified = 0;
	// The handler captures this by reference, so changing it later changes the reply without
	// connecting again: 1 refuses the load, 0 loads anyway.
	int answer = 1;
	Kiln::ScopedConnectionList c;
	Session::AskAboutSampleRateMismatch.connect_same_thread (c, [&] (samplecnt_t a, samplecnt_t b) {
		asked.push_back (std::make_pair (a, b));
		return answer;
	});
	Session::NotifyAboutSampleRateMismatch.connect_same_thread (c, [&] (samplecnt_t, samplecnt_t) { ++notified; });

	std::string error;
	// If the load does not throw, error stays empty and the three searches below fail.
	try {
		load_session ("rate");
	} catch (std::exception const& e) {
		error = e.what ();
	}
	EXPECT_NE (error.find ("48000 Hz"), std::string::npos) << error;
	EXPECT_NE (error.find ("44100 Hz"), std::string::npos) << error;
	EXPECT_NE (error.find ("not loaded"), std::string::npos) << error;
	EXPECT_EQ (read_file (state), before) << "a refused load writes nothing";

	answer = 0;
	{
		auto l = load_session ("rate");
		EXPECT_EQ (l->sample_rate (), 48000) << "loaded anyway, at its own rate";
	}
	// Gives the engine back the rate the fixture works with, after the last session loaded at the
	// other rate is gone.
	ASSERT_EQ (engine->set_sample_rate (rate), 0);
	ASSERT_EQ (asked.size (), 2u);
	// The session's rate comes first and the engine's second.
	EXPECT_EQ (asked[0], std::make_pair ((samplecnt_t) 48000, (samplecnt_t) 44100));
	EXPECT_EQ (notified, 0) << "asked, so not told as well";
}

TEST (RouteGraph, FeedersComeFirstAndLoopsAreFound)
{
	typedef std::vector<std::pair<size_t, size_t>> Edges;
	struct Case {
		const char* what;
		size_t n;
		Edges edges;
		bool sorted;
		// On a loop, the routes that could be placed before it was met. With 0 into 1, 1 into 2
		// and 2 into 1, route 0 waits for nobody and comes out, while 1 and 2 wait for each other,
		// leaving { 0 }.
		std::vector<size_t> order;
	};
	const Case cases[] = {
		{ "no feeds keep their order", 3, {}, true, { 0, 1, 2 } },
		{ "tracks into a bus into the master", 4, { { 2, 1 }, { 3, 1 }, { 1, 0 } }, true, { 2, 3, 1, 0 } },
		{ "two busses feeding each other", 3, { { 0, 1 }, { 1, 2 }, { 2, 1 } }, false, { 0 } },
		{ "a route into itself", 2, { { 1, 1 } }, false, { 0 } },
		{ "nothing to sort", 0, {}, true, {} },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::vector<size_t> order;
		const bool sorted = RouteGraph::sort (
			k.n,
			[&] (size_t a, size_t b) {
				// An edge (a, b) means that a feeds b. For { 2, 1 }, { 3, 1 }, { 1, 0 } the routes
				// 2 and 3 have no feeders and come first, then 1, then 0.
				return std::find (k.edges.begin (), k.edges.end (), std::make_pair (a, b)) !=
				       k.edges.end ();
			},
			order);
		EXPECT_EQ (sorted, k.sorted);
		EXPECT_EQ (order, k.order);
	}
}

TEST_F (SessionTest, RouteChangesSortTheGraphAgain)
{
	auto s = make_session ("graph");
	// The counts run on through the whole test, so every check also shows that the step before it
	// sorted exactly once.
	int sorts = 0, loops = 0;
	Kiln::ScopedConnectionList c;
	SessionGraph::SuccessfulGraphSort.connect_same_thread (c, [&] () { ++sorts; });
	SessionGraph::FeedbackDetected.connect_same_thread (c, [&] () { ++loops; });

	auto t = add_tone_track (*s, 1, 0.1, 100);
	ASSERT_TRUE (t);
	EXPECT_EQ (sorts, 1) << "a new track";
	RouteList busses = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
	ASSERT_EQ (busses.size (), 1u);
	EXPECT_EQ (sorts, 2) << "a new bus";
	// Mix bus numbers start at 1 and send controls at 0, hence the subtraction.
	t->send_enable_control (busses.front ()->mix_bus_number () - 1)->set_value (1.0, Kiln::Controllable::NoGroup);
	EXPECT_EQ (sorts, 3) << "a send switched on";
	t->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_EQ (sorts, 4) << "taken off the master";
	s->routes ().remove_route (t);
	EXPECT_EQ (sorts, 5) << "a route removed";
	EXPECT_EQ (loops, 0) << "tracks, mix busses and the master cannot loop";
}

TEST_F (SessionTest, AFileNameInTwoFoldersIsAskedAbout)
{
	std::string own;
	{
		auto s = make_session ("amb");
		add_tone_track (*s, 1, 0.1, 100);
		ASSERT_EQ (s->state ().save_state (""), 0);
		std::vector<std::string> p = audio_source_paths (*s);
		ASSERT_EQ (p.size (), 1u);
		own = p[0];
	}
	const std::string file = Glib::path_get_basename (own);
	const std::string other_dir = Glib::build_filename (folder ("amb"), "interchange", "before", "audiofiles");
	ASSERT_EQ (g_mkdir_with_parents (other_dir.c_str (), 0755), 0);
	const std::string other = Glib::build_filename (other_dir, file);
	// A byte copy, so that either place holds a file that loads, and the path alone tells them
	// apart.
	write_file (other, read_file (own));

	struct Case {
		const char* what;
		bool connected;
		// An index into the list of places given to the handler. An index past the end, such as 7
		// with two places, falls back to the first place, as does having no handler.
		int answer;
		std::string expected;
	};
	const Case cases[] = {
		{ "the second place", true, 1, other },
		{ "the first place", true, 0, own },
		{ "an answer out of range", true, 7, own },
		{ "nobody asked", false, 0, own },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::vector<std::pair<std::string, std::vector<std::string>>> asked;
		Kiln::ScopedConnection c;
		if (k.connected) {
			FileSource::AmbiguousFileName.connect_same_thread (
				c, [&] (std::string f, std::vector<std::string> where) {
					asked.push_back (std::make_pair (f, where));
					return k.answer;
				});
		}
		auto l = load_session ("amb");
		EXPECT_EQ (audio_source_paths (*l), std::vector<std::string> (1, k.expected));
		if (k.connected) {
			ASSERT_EQ (asked.size (), 1u);
			EXPECT_EQ (asked[0].first, file);
			EXPECT_EQ (asked[0].second, (std::vector<std::string> { own, other }))
				<< "the session's own folder first";
		}
	}

	// With the session's own copy gone there is one place left, so there is nothing to choose and
	// the handler must stay silent.
	ASSERT_EQ (::unlink (own.c_str ()), 0);
	int asked = 0;
	Kiln::ScopedConnection c;
	FileSource::AmbiguousFileName.connect_same_thread (c, [&] (std::string, std::vector<std::string>) {
		++asked;
		return 0;
	});
	auto l = load_session ("amb");
	EXPECT_EQ (audio_source_paths (*l), std::vector<std::string> (1, other)) << "found in one place only";
	EXPECT_EQ (asked, 0);
}
