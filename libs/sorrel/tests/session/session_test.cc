/*
 * Exercises sessions through their public interface and through the files they leave on disk:
 * creation, routes and their plugin strips, VCAs and sort order, saving, renaming, loading and
 * refusal. The round trips share one pattern: a session is built and saved in an inner block,
 * destroyed at its end, loaded again from the same folder, and saved once more for a comparison of
 * the two texts. Saving is also watched from the side, through the notice sent before a write and
 * through the protectors that hold writes back. The damaged files are written by the tests
 * themselves over a valid one.
 */
#include <algorithm>
#include <cmath>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <boost/make_shared.hpp>

#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/bus_profile.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/location.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Collects the labels of the plugin inserts in processing order. Processors of another type give a
// null cast and are skipped. Tests compare the whole list, so a missing, additional or moved
// plugin shows up.
std::vector<std::string>
strip_labels (Route const& r)
{
	std::vector<std::string> l;
	for (auto const& p : r.processors ()) {
		if (auto pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
			l.push_back (pi->plugin ()->label ());
		}
	}
	return l;
}

bool
is_dir (std::string const& p)
{
	return Glib::file_test (p, Glib::FILE_TEST_IS_DIR);
}

} // namespace

TEST_F (SessionTest, NewSessionHasFolderLayoutStateFileAndMasterBus)
{
	auto s = make_session ("fresh");
	const std::string f = folder ("fresh");
	EXPECT_TRUE (Glib::file_test (f + "/fresh" + statefile_suffix, Glib::FILE_TEST_IS_REGULAR));
	EXPECT_TRUE (is_dir (f + "/interchange/fresh/audiofiles"));
	EXPECT_TRUE (is_dir (f + "/export"));
	// path () ends in a slash, while the folder name from the fixture has none.
	EXPECT_EQ (s->path (), f + "/");
	// Creating the session has written its state file already, so there is nothing left to save.
	EXPECT_FALSE (s->dirty ());

	ASSERT_TRUE (s->routes ().master_out ());
	EXPECT_TRUE (s->routes ().master_out ()->is_master ());
	EXPECT_EQ (s->routes ().master_out ()->output ()->n_ports ().n_audio (), 2u);
	// The master counts as a route, so a new session has one and not zero.
	EXPECT_EQ (s->routes ().nroutes (), 1u);
	EXPECT_EQ (strip_labels (*s->routes ().master_out ()),
		   (std::vector<std::string> { "plugin_master_pre", "plugin_master_eq", "plugin_master_comp",
					       "plugin_pan_amp_sum", "plugin_master_post" }));

	// These start with values other than the expected ones, so results that were not filled in
	// would be noticed. The call is static and reads the file, not the open session.
	float sr = 0;
	SampleFormat fmt = FormatInt16;
	std::string version;
	ASSERT_EQ (Session::get_info_from_path (f + "/fresh" + statefile_suffix, sr, fmt, version), 0);
	EXPECT_EQ (sr, 48000.f);
	EXPECT_EQ (fmt, FormatFloat);
	EXPECT_NE (version.find ("6.0"), std::string::npos);
}

/* The files of a session live under its folder's name, whatever the
 * session is called, so a tool that knows only the folder finds them. */
TEST_F (SessionTest, SessionFilesLiveUnderTheFolderNameAndMoveWithARename)
{
	const std::string f = folder ("Folder");
	{
		// Built by hand because the session's name, "Song", has to differ from its folder, while
		// make_session takes a single name for both.
		BusProfile bp;
		bp.master_out_channels = 2;
		Session s (*engine, f, "Song", &bp);
		// The engine is given the address of a local object, so it is set back to null before the
		// block ends and s is destroyed.
		engine->set_session (&s);
		EXPECT_EQ (s.audio_path (), f + "/interchange/Folder/audiofiles");
		// The two SessionDirectory calls differ in the trailing slash, which must not change the
		// name taken from the folder.
		EXPECT_EQ (s.audio_path (), SessionDirectory (f).sound_path ());
		EXPECT_EQ (s.midi_path (), SessionDirectory (f + "/").midi_path ());
		add_tone_track (s, 1, 0.5, 4800);
		ASSERT_EQ (s.state ().save_state (""), 0);
		ASSERT_EQ (s.state ().rename ("Moved"), 0);
		// The rename changes the name in two places: the session folder itself and the folder
		// inside interchange.
		EXPECT_EQ (s.audio_path (), folder ("Moved") + "/interchange/Moved/audiofiles");
		engine->set_session (nullptr);
	}
	// The old folder is gone, so the files were moved and not copied.
	EXPECT_FALSE (is_dir (f));
	auto s = load_session ("Moved");
	auto t = boost::dynamic_pointer_cast<AudioTrack> (s->routes ().route_by_name ("Tone"));
	ASSERT_TRUE (t);
	auto r = boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);
	auto src = boost::dynamic_pointer_cast<AudioFileSource> (r->audio_source ());
	ASSERT_TRUE (src) << "the file moved with the session";
	// The loaded source points into the new folder, so the rename left no path to the old one
	// behind.
	EXPECT_EQ (Glib::path_get_dirname (src->path ()), s->audio_path ());
}

TEST_F (SessionTest, MasterChannelCountAndNoMasterWithoutProfile)
{
	// The second argument is the number of the master's output channels.
	auto four = make_session ("four", 4);
	EXPECT_EQ (four->routes ().master_out ()->output ()->n_ports ().n_audio (), 4u);
	// Ends the first session before another one is made on the same engine.
	four.reset ();

	// A null profile means that no master is made, so the route count is 0 here instead of the
	// usual 1.
	std::unique_ptr<Session> none (new Session (*engine, folder ("none"), "none", nullptr));
	EXPECT_FALSE (none->routes ().master_out ());
	EXPECT_EQ (none->routes ().nroutes (), 0u);
}

TEST_F (SessionTest, RouteKindsRunTheirStrips)
{
	auto s = make_session ("kinds");
	// The fourth argument is how many tracks to make; the two get the numbers 1 and 2.
	auto tracks = s->routes ().new_audio_track (1, 2, nullptr, 2, "");
	ASSERT_EQ (tracks.size (), 2u);
	EXPECT_EQ (tracks.front ()->name (), "Audio 1");
	EXPECT_EQ (tracks.back ()->name (), "Audio 2");
	EXPECT_EQ (strip_labels (*tracks.front ()),
		   (std::vector<std::string> { "plugin_channel_pre", "plugin_channel_eq", "plugin_channel_comp",
					       "plugin_pan_amp_sum" }));

	RouteList busses = s->routes ().new_audio_route (2, 2, nullptr, 1, "Drums");
	ASSERT_EQ (busses.size (), 1u);
	// Two ways of counting: mix_bus_number starts at 1 and get_marten at 0, so the first bus is
	// number 1 and index 0.
	EXPECT_EQ (busses.front ()->mix_bus_number (), 1);
	EXPECT_EQ (s->routes ().get_marten (0), busses.front ());
	EXPECT_EQ (strip_labels (*busses.front ()),
		   (std::vector<std::string> { "plugin_marten_pre", "plugin_marten_eq", "plugin_marten_comp",
					       "plugin_pan_amp_sum" }));

	/* names are made unique, also from the names of the session's own
	 * routes and outputs, whose ports a route of that name would share */
	EXPECT_EQ (s->routes ().new_audio_route (2, 2, nullptr, 1, "Drums").front ()->name (), "Drums 1");
	// The plain name is reserved although no route in the list bears it, so the lowest free number
	// is added: 1 for the audio track, 2 for the MIDI track, 3 for the renamed one.
	for (std::string const n : { "Click", "Monitor", "auditioner" }) {
		EXPECT_EQ (s->routes ().new_audio_track (1, 2, nullptr, 1, n).front ()->name (), n + " 1");
		EXPECT_EQ (s->routes ().new_midi_track (1, n).front ()->name (), n + " 2");
		EXPECT_TRUE (tracks.back ()->set_name (n));
		EXPECT_EQ (tracks.back ()->name (), n + " 3") << "renamed";
		// Takes the old name back, so each round renames the track from the same starting point.
		tracks.back ()->set_name ("Audio 2");
	}

	/* the console's accessors find each kind's controls */
	Route& t = *tracks.front ();
	// An accessor for a control that the kind lacks gives a null pointer: a track has no tape
	// drive and the master has no send. Callers have to test the result before using it.
	EXPECT_TRUE (t.eq_freq_control (3) && t.filter_freq_control (true) && t.comp_redux_control ());
	EXPECT_FALSE (t.tape_drive_control ());
	EXPECT_TRUE (busses.front ()->tape_drive_control () && busses.front ()->stereo_width_control ());
	EXPECT_TRUE (s->routes ().master_out ()->limiter_enable_control () &&
		     s->routes ().master_out ()->correlation_meter_control (true));
	EXPECT_FALSE (s->routes ().master_out ()->send_level_control (0));
}

/* VCAs are stripables too: a query by kind takes them with the routes,
 * and the list handed in keeps what it held */
TEST_F (SessionTest, StripablesOfAKindTakeTheVcasWithTheRoutes)
{
	auto s = make_session ("stripables");
	s->routes ().new_audio_track (1, 2, nullptr, 1, "T");
	s->routes ().new_audio_route (2, 2, nullptr, 1, "B");
	s->vca_manager ().create_vca (1, "V");
	// Sorts the names, as the expected lists are alphabetical and the order of the query is not
	// under test.
	auto names = [&] (PresentationInfo::Flag f) {
		StripableList sl;
		s->routes ().get_stripables (sl, f);
		std::vector<std::string> n;
		for (auto const& x : sl) {
			n.push_back (x->name ());
		}
		std::sort (n.begin (), n.end ());
		return n;
	};
	struct Case {
		PresentationInfo::Flag flag;
		std::vector<std::string> names;
	} const cases[] = {
		{ PresentationInfo::MixerStripables, { "B", "Master", "T", "V" } },
		{ PresentationInfo::MixerRoutes, { "B", "Master", "T" } },
		{ PresentationInfo::VCA, { "V" } },
		{ PresentationInfo::AudioTrack, { "T" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.flag);
		EXPECT_EQ (c.names, names (c.flag));
	}
	// Starts with the master in the list; the one VCA is appended and makes 2. A query that
	// cleared the list first would give 1.
	StripableList sl (1, s->routes ().master_out ());
	s->routes ().get_stripables (sl, PresentationInfo::VCA);
	EXPECT_EQ (2u, sl.size ());
}

/* orders shared by two stripables, or with the master, are made unique
 * in the present sort order; orders already apart are left alone */
TEST_F (SessionTest, EnsuringTheSortOrderMovesOnlyTheStripablesThatShareANumber)
{
	auto s = make_session ("sortorder");
	auto tracks = s->routes ().new_audio_track (1, 2, nullptr, 3, "T");
	s->vca_manager ().create_vca (1, "V");
	// The three tracks come first and the VCA last; given and want in the cases follow this order.
	std::vector<boost::shared_ptr<Stripable>> all (tracks.begin (), tracks.end ());
	all.push_back (s->vca_manager ().vcas ().front ());
	auto orders = [&] () {
		std::vector<PresentationInfo::order_t> o;
		for (auto const& x : all) {
			o.push_back (x->presentation_info ().order ());
		}
		return o;
	};
	// Traced for the last two kinds: with 0, 1, 1, 2 the third moves to 2, which pushes the fourth
	// from 2 to 3. With four zeros and the master on 1, the first keeps 0 and the others skip the
	// master's number, giving 2, 3 and 4.
	struct Case {
		const char* why;
		PresentationInfo::order_t master;
		std::vector<PresentationInfo::order_t> given, want;
		bool changed;
	} const cases[] = {
		{ "consistent already", 3, { 0, 1, 2, 4 }, { 0, 1, 2, 4 }, false },
		{ "gaps are kept", 9, { 0, 2, 5, 7 }, { 0, 2, 5, 7 }, false },
		{ "two share 1: the later moves on", 9, { 0, 1, 1, 2 }, { 0, 1, 2, 3 }, true },
		{ "one on the master's number", 2, { 0, 1, 2, 5 }, { 0, 1, 3, 5 }, true },
		{ "all on 0", 1, { 0, 0, 0, 0 }, { 0, 2, 3, 4 }, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		// Every order is set anew for each case, the master's included, so nothing carries over
		// from the case before.
		s->routes ().master_out ()->presentation_info ().set_order (c.master);
		for (size_t i = 0; i < all.size (); ++i) {
			all[i]->presentation_info ().set_order (c.given[i]);
		}
		// The result says whether anything had to move; callers can take false to mean that the
		// orders were left untouched.
		EXPECT_EQ (c.changed, s->routes ().ensure_stripable_sort_order ());
		EXPECT_EQ (c.want, orders ());
		// The master keeps its number in any conflict; it is the other stripable that moves.
		EXPECT_EQ (c.master, s->routes ().master_out ()->presentation_info ().order ());
		EXPECT_FALSE (s->routes ().ensure_stripable_sort_order ()) << "a second pass finds nothing to do";
	}
}

// Saves a session, loads it and saves it again without a change. The two files must match to the
// last character.
TEST_F (SessionTest, SaveLoadSaveGivesIdenticalFiles)
{
	{
		// The inner block destroys the session before its file is read and opened again.
		auto s = make_session ("trip");
		auto t = add_tone_track (*s, 2, 0.25, 4800, "Stereo");
		add_tone_track (*s, 1, 0.5, 2400, "Mono");
		s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
		t->gain_control ()->set_value (0.5);
		t->eq_gain_control (1)->set_value (0.7);
		t->send_enable_control (0)->set_value (1.0);
		s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0);
		auto r = boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
		r->set_scale_amplitude (0.75f);
		r->set_position (1000);
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("trip") + "/trip" + statefile_suffix;
	const std::string first = read_file (state);
	ASSERT_FALSE (first.empty ());
	{
		auto s = load_session ("trip");
		// The two tone tracks, the bus and the master make 4.
		EXPECT_EQ (s->routes ().nroutes (), 4u);
		auto t = s->routes ().route_by_name ("Stereo");
		ASSERT_TRUE (t);
		EXPECT_DOUBLE_EQ (t->gain_control ()->get_value (), 0.5);
		EXPECT_EQ (s->routes ().master_out ()->limiter_enable_control ()->get_value (), 0.0);
		auto tr = boost::dynamic_pointer_cast<Track> (t);
		ASSERT_TRUE (tr && tr->playlist ());
		auto r = boost::dynamic_pointer_cast<AudioRegion> (tr->playlist ()->region_list ().front ());
		EXPECT_EQ (r->scale_amplitude (), 0.75f);
		EXPECT_EQ (r->position (), 1000);
		EXPECT_EQ (r->length (), 4800);
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	// Comparing the whole text also covers what has no check above, such as the order of elements,
	// the ids and numbers that would drift by rounding on each round trip.
	EXPECT_EQ (read_file (state), first);
}

/* Whatever a holder adds when told that the state is about to be written
 * is in that file: the state, a pending state and a removal's save alike.
 * A save held back or refused tells nothing. */
TEST_F (SessionTest, TheNoticeBeforeASaveLandsItsExtraXmlInTheFileWritten)
{
	auto s = make_session ("told");
	std::string const state = folder ("told") + "/told" + statefile_suffix;
	std::string const pending = folder ("told") + "/told" + pending_suffix;
	int told = 0;
	Kiln::ScopedConnection c;
	// Runs inside the saving call, before the file is written. The rising number in the element
	// shows which notice reached which file.
	s->state ().AboutToSaveState.connect_same_thread (c, [&] () {
		XMLNode* n = new XMLNode ("Probe");
		n->set_property ("told", ++told);
		s->add_extra_xml (*n);
	});
	auto probe = [] (std::string const& text) { return "<Probe told=\"" + text + "\"/>"; };
	ASSERT_EQ (0, s->state ().save_state ());
	EXPECT_EQ (1, told);
	EXPECT_NE (std::string::npos, read_file (state).find (probe ("1")));
	// The second argument asks for the pending file instead of the state file.
	ASSERT_EQ (0, s->state ().save_state ("", true));
	EXPECT_NE (std::string::npos, read_file (pending).find (probe ("2"))) << "the pending state";
	add_tone_track (*s, 1, 0.5, 2400, "Gone");
	auto gone = boost::make_shared<RouteList> ();
	gone->push_back (s->routes ().route_by_name ("Gone"));
	// No save is asked for here; the removal writes the state by itself and so sends the third
	// notice.
	s->routes ().remove_routes (gone);
	EXPECT_EQ (3, told);
	EXPECT_NE (std::string::npos, read_file (state).find (probe ("3"))) << "a removal's save";
	{
		// While the protector lives, save_state returns 1 and only notes the request. The save is
		// made when the block ends, which is when the fourth notice is sent.
		SessionState::StateProtector hold (*s);
		EXPECT_EQ (1, s->state ().save_state ());
		EXPECT_EQ (3, told) << "nothing is written while held";
	}
	EXPECT_EQ (4, told) << "the held save, when it is made";
	// The slash makes the snapshot name unusable, and the refusal, -1, comes before the notice
	// would be sent.
	EXPECT_EQ (-1, s->state ().save_state ("bad/name"));
	EXPECT_EQ (4, told) << "a refused save writes nothing";
}

/* Saves asked for while the state is protected wait for the last holder;
 * other snapshots are saved at once. Removing routes saves the state. */
TEST_F (SessionTest, SavesWaitForTheLastStateProtectorAndARemovalIsSaved)
{
	auto s = make_session ("held");
	std::string const state = folder ("held") + "/held" + statefile_suffix;
	std::string const pending = folder ("held") + "/held" + pending_suffix;
	std::string const before = read_file (state);
	ASSERT_FALSE (before.empty ());
	add_tone_track (*s, 1, 0.5, 2400, "Kept");
	add_tone_track (*s, 1, 0.5, 2400, "Gone 1");
	add_tone_track (*s, 1, 0.5, 2400, "Gone 2");
	{
		// Two nested holders: the inner one's end must not release the saves, only the end of the
		// outer one.
		SessionState::StateProtector outer (*s);
		{
			SessionState::StateProtector inner (*s);
			EXPECT_TRUE (s->state ().state_saving_suspended ());
			// Three requests are held: the state, the pending state and the session's own name
			// spelled out, which means the same file as giving none. "other" goes to a different
			// file and is written at once.
			EXPECT_EQ (1, s->state ().save_state (""));
			EXPECT_EQ (1, s->state ().save_state ("", true));
			EXPECT_EQ (1, s->state ().save_state ("held"));
			EXPECT_EQ (0, s->state ().save_state ("other")) << "another snapshot is not held";
		}
		EXPECT_EQ (before, read_file (state)) << "one holder is left";
		EXPECT_FALSE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS));
	}
	EXPECT_FALSE (s->state ().state_saving_suspended ());
	EXPECT_NE (std::string::npos, read_file (state).find ("Gone 1"));
	// Shows the order of the held saves. A save of the state removes the pending file, as the next
	// lines confirm, so had the pending one been written first it would be missing here.
	EXPECT_TRUE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS)) << "the pending state after the state";
	EXPECT_EQ (0, s->state ().save_state (""));
	EXPECT_FALSE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS));

	/* a removal inside a hold is saved once, when the hold ends */
	auto gone = boost::make_shared<RouteList> ();
	gone->push_back (s->routes ().route_by_name ("Gone 1"));
	gone->push_back (s->routes ().route_by_name ("Gone 2"));
	std::string const full = read_file (state);
	{
		SessionState::StateProtector hold (*s);
		s->routes ().remove_routes (gone);
		// The routes leave the session at once; only the writing waits, so the file still has its
		// full content.
		EXPECT_FALSE (s->routes ().route_by_name ("Gone 1") || s->routes ().route_by_name ("Gone 2"));
		EXPECT_EQ (full, read_file (state));
	}
	// Read as a tree so that only the names under Routes are compared; a name found elsewhere in
	// the file would not matter.
	XMLTree saved;
	ASSERT_TRUE (saved.read (state) && saved.root () && saved.root ()->child ("Routes"));
	std::vector<std::string> names;
	for (XMLNode const* r : saved.root ()->child ("Routes")->children ()) {
		std::string n;
		// The master is listed among the routes as well and is left out of the comparison.
		if (r->get_property ("name", n) && n != "Master") {
			names.push_back (n);
		}
	}
	EXPECT_EQ ((std::vector<std::string> { "Kept" }), names);
	// The save made when the hold ended covers the removal, so nothing is left unsaved.
	EXPECT_FALSE (s->dirty ());
}

/* What a mix holds besides tracks and regions, through the shared XML
 * properties and the one-pass writer: each kind must come back as saved. */
TEST_F (SessionTest, AMixWithGroupsMastersMarkersAndAutomationSavesAsItLoaded)
{
	{
		auto s = make_session ("mix");
		// The ampersand and angle brackets have to be escaped in the XML and come back unchanged,
		// as do the quotes in the marker's name below.
		auto a = add_tone_track (*s, 2, 0.25, 4800, "Gtr & <Vox>");
		auto b = add_tone_track (*s, 1, 0.5, 2400, "Bass");
		s->routes ().new_midi_track (1, "Keys");
		RouteGroup* g = new RouteGroup (*s, "Band");
		s->groups ().add_route_group (g);
		g->add (a);
		g->add (b);
		boost::shared_ptr<VCA> v = s->vca_manager ().create_vca (1).front ();
		b->vca_assign (v);
		v->gain_control ()->set_value (0.5);
		a->mute_control ()->set_value (1.0);
		// Two points make a curve whose size is checked after loading; the state set to Play has
		// to survive with it.
		a->gain_control ()->alist ()->add (0.0, 1.0, false, false);
		a->gain_control ()->alist ()->add (2400.0, 0.25, false, false);
		a->gain_control ()->set_automation_state (Play);
		// A mark has the same start and end, while the range after it runs from 2400 to 4800.
		s->locations ()->add (new Location (*s, 1200, 1200, "Verse \"1\"", Location::IsMark));
		s->locations ()->add (new Location (*s, 2400, 4800, "Chorus", Location::IsRangeMarker));
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("mix") + "/mix" + statefile_suffix;
	const std::string first = read_file (state);
	ASSERT_FALSE (first.empty ());
	{
		auto s = load_session ("mix");
		auto a = s->routes ().route_by_name ("Gtr & <Vox>");
		auto b = s->routes ().route_by_name ("Bass");
		ASSERT_TRUE (a && b && s->routes ().route_by_name ("Keys"));
		EXPECT_TRUE (boost::dynamic_pointer_cast<MidiTrack> (s->routes ().route_by_name ("Keys")));
		ASSERT_TRUE (a->route_group ());
		// Compares the pointers: both tracks must belong to one group object, not to two with
		// equal names.
		EXPECT_EQ (a->route_group (), b->route_group ());
		EXPECT_EQ (a->route_group ()->name (), "Band");
		EXPECT_EQ (a->mute_control ()->get_value (), 1.0);
		EXPECT_EQ (a->gain_control ()->alist ()->size (), 2u);
		EXPECT_EQ (a->gain_control ()->automation_state (), Play);
		// Joining name and start lets one search check both, as in "Chorus@2400".
		std::vector<std::string> marks;
		for (Location* l : s->locations ()->list ()) {
			marks.push_back (l->name () + "@" + std::to_string (l->start ()));
		}
		EXPECT_NE (std::find (marks.begin (), marks.end (), "Verse \"1\"@1200"), marks.end ());
		EXPECT_NE (std::find (marks.begin (), marks.end (), "Chorus@2400"), marks.end ());
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	// The VCA assignment and its gain, the ends of the locations and the values of the automation
	// points have no check of their own; this comparison is what covers them.
	EXPECT_EQ (read_file (state), first);
}

// Overwrites a valid state file with different kinds of damage. Loading must throw Session::Failed
// with a message that names the session or the missing file, and must not write to the file.
TEST_F (SessionTest, DamagedStateFileThrowsAndIsLeftAlone)
{
	{
		auto s = make_session ("hurt");
		add_tone_track (*s, 1, 0.5, 480, "T");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("hurt") + "/hurt" + statefile_suffix;
	// The valid text is kept so that the truncated case can be cut from a real file, at half its
	// length.
	const std::string good = read_file (state);

	struct Case {
		const char* why;
		std::string content;
	};
	const Case cases[] = {
		{ "truncated", good.substr (0, good.size () / 2) },
		{ "not XML", "this is not a session" },
		{ "another root", "<?xml version=\"1.0\"?><Other version=\"6000\"/>" },
		{ "newer format",
		  "<?xml version=\"1.0\"?><Session version=\"99999\" name=\"hurt\" sample-rate=\"48000\"/>" },
		{ "route without name", "<?xml version=\"1.0\"?><Session version=\"6000\" name=\"hurt\" "
					"sample-rate=\"48000\"><Routes><Route/></Routes></Session>" },
		{ "missing source file", "<?xml version=\"1.0\"?><Session version=\"6000\" name=\"hurt\" "
					 "sample-rate=\"48000\"><Sources><Source name=\"gone.wav\" id=\"77\" "
					 "type=\"audio\" file=\"gone.wav\"/></Sources></Session>" },
	};
	for (auto const& c : cases) {
		// Replaces the whole file, so no case depends on the one before.
		write_file (state, c.content);
		try {
			// The returned session is not kept; reaching the next line at all is the failure.
			load_session ("hurt");
			ADD_FAILURE () << c.why << ": no exception";
		} catch (Session::Failed const& e) {
			const std::string msg = e.what ();
			EXPECT_TRUE (msg.find ("hurt") != std::string::npos ||
				     msg.find ("gone.wav") != std::string::npos)
				<< c.why << ": " << msg;
		}
		// A load that gave up must not have saved its half-built state over the user's file.
		EXPECT_EQ (read_file (state), c.content) << c.why;
	}
	float sr;
	SampleFormat fmt;
	std::string v;
	// Both a file that does not exist and one that is not XML give -1, without an exception.
	EXPECT_EQ (Session::get_info_from_path (folder ("hurt") + "/nothing" + statefile_suffix, sr, fmt, v), -1);
	write_file (state, "garbage");
	EXPECT_EQ (Session::get_info_from_path (state, sr, fmt, v), -1);
	/* a file that names no format: the format it would load with */
	write_file (state, "<Session version=\"7003\" sample-rate=\"44100\"/>");
	// Set to something other than FormatFloat, so the check below proves that the call filled in
	// the default and did not leave the earlier value.
	fmt = SampleFormat (77);
	ASSERT_EQ (Session::get_info_from_path (state, sr, fmt, v), 0);
	EXPECT_EQ (44100.f, sr);
	EXPECT_EQ (FormatFloat, fmt);
}

// Points the plugin search path to a folder that does not exist. Making a session must then fail
// with a message naming the variable to look at.
TEST_F (SessionTest, MissingStripLibraryNamesLadspaPath)
{
	const char* old = getenv ("LADSPA_PATH");
	// Copied at once, because the pointer from getenv may become invalid when setenv changes the
	// variable.
	const std::string saved = old ? old : "";
	// The final 1 replaces a value that is already set.
	setenv ("LADSPA_PATH", tmp.file ("nowhere").c_str (), 1);
	try {
		make_session ("nostrip");
		ADD_FAILURE () << "no exception";
	} catch (Session::Failed const& e) {
		EXPECT_NE (std::string (e.what ()).find ("LADSPA_PATH"), std::string::npos) << e.what ();
	}
	// Put back after the try block, since the environment belongs to the whole process and the
	// sessions of later tests need their plugins.
	setenv ("LADSPA_PATH", saved.c_str (), 1);
	// The failed attempt must not leave a state file that looks like a usable session.
	EXPECT_FALSE (Glib::file_test (folder ("nostrip") + "/nostrip" + statefile_suffix, Glib::FILE_TEST_EXISTS));
}

// Needs no fixture, as the check is a static function. It returns the illegal character it meets
// first, or 0 for a legal name: "x:y/z" holds two and gives the colon. The last name contains a
// single backslash, written twice for C++.
TEST (SessionNames, IllegalCharactersAreReported)
{
	EXPECT_EQ (Session::session_name_is_legal ("My Song 2"), 0);
	EXPECT_EQ (Session::session_name_is_legal ("a/b"), '/');
	EXPECT_EQ (Session::session_name_is_legal ("x:y/z"), ':');
	EXPECT_EQ (Session::session_name_is_legal ("back\\slash"), '\\');
}
