/* The engine's Lua bindings against a real session: a script builds and
 * changes it (tracks, busses, import, regions, strip controls, locations,
 * undo, save), what it did is seen from C++, and once the session is gone
 * the script's objects refuse to work instead of reaching freed memory. */

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kiln/memento_command.h>

#include "luabridge/luabridge.h"

#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

// Each test hands a session, or the engine, to a fresh Lua state, runs chunks of script through
// run () and compares the text they print with what is expected. The effects are then checked from
// C++ on the same session, or on one loaded again from disk. Globals a chunk sets stay for the
// later chunks of the same test, so the chunks depend on their order. The state belongs to the
// fixture and outlives a session held in a test body; where a session is dropped and loaded again,
// set_session gets a null pointer first.
class LuaBindingsSessionTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		// Several prints in one chunk are joined with "|", while the values of one print are
		// parted by tabs: printing 0 and then false leaves "0|false". The separator goes in only
		// when something is there already, so an empty first print leaves no trace.
		lua.Print.connect_same_thread (connections,
					       [this] (std::string s) { out += (out.empty () ? "" : "|") + s; });
		LuaBindings::stddef (lua.getState ());
		LuaBindings::common (lua.getState ());
		LuaBindings::session (lua.getState ());
		LuaBindings::osc (lua.getState ());
	}

	// An empty result means that the chunk succeeded and printed nothing. A chunk that fails gives
	// "ERR:" and then whatever came through Print, which is also how the error message gets here;
	// text printed before the failure would stand in front of it.
	std::string run (std::string const& chunk)
	{
		out.clear ();
		// The concatenation takes out by reference and so reads it after do_command has filled it,
		// whichever operand is evaluated first. A copy of out made earlier in the expression could
		// miss the output.
		return (lua.do_command (chunk) == 0 ? "" : "ERR:") + out;
	}

	LuaState lua;
	Kiln::ScopedConnectionList connections;
	std::string out;
};

TEST_F (LuaBindingsSessionTest, AScriptBuildsAndChangesASession)
{
	std::unique_ptr<Session> s = make_session ("Scripted");
	std::string wav = tmp.file ("tone.wav");
	SorrelTest::write_tone (wav, rate, 2, 440, 0.5, rate);
	LuaBindings::set_session (lua.getState (), s.get ());

	EXPECT_EQ (run ("print (Session:name (), #Session:get_routes (), Session:master_out ():is_master ())"),
		   "Scripted\t1\ttrue");
	// A file of two channels comes in as a list of two sources, one for each. src is left global
	// on purpose: the region made in the next chunk needs it.
	EXPECT_EQ (run ("src = Session:import_audio ('" + wav + "') print (#src, src[1]:length ())"), "2\t48000");
	EXPECT_EQ (run ("t = Session:new_audio_track (2, 2, 1, 'Gtr')[1]\n"
			"r = SORREL.AudioRegion.create (Session, src, 'riff')\n"
			"t:playlist ():add_region (r, 1000)\n"
			"t:gain_control ():set_value (SORREL.DSP.dB_to_coefficient (-6))\n"
			"t:eq_enable_control ():set_value (1)\n"
			"b = Session:new_audio_route (2, 2, 1, 'Verb')[1]\n"
			"m = Session:locations ():add_mark (Session, 500, 'cue')\n"
			"print (t:is_track (), b:is_track (), b:to_track (), r:position (), m:name ())"),
		   "true\tfalse\tnil\t1000\tcue");
	/* a strip's stage comes out as a processor, an unknown one as nil */
	EXPECT_EQ (run ("p = t:strip_processor ('plugin_channel_pre')\n"
			"print (p ~= nil, type (p:name ()), p:active (), t:strip_processor ('no such') == nil)"),
		   "true\tstring\ttrue\ttrue");

	boost::shared_ptr<Route> gtr = s->routes ().route_by_name ("Gtr");
	ASSERT_TRUE (gtr);
	// -6 dB is 10^(-6/20), about 0.501187. The tolerance leaves room for rounding in a control
	// that may not hold the full precision of a double.
	EXPECT_NEAR (gtr->gain_control ()->get_value (), 0.501187, 1e-5);
	EXPECT_EQ (gtr->eq_enable_control ()->get_value (), 1.0);
	EXPECT_EQ (boost::dynamic_pointer_cast<AudioTrack> (gtr)->playlist ()->n_regions (), 1u);
	ASSERT_TRUE (s->routes ().route_by_name ("Verb"));

	/* a bad call is a Lua error and changes nothing */
	EXPECT_EQ (run ("SORREL.AudioRegion.create (Session, {}, 'none')"),
		   "ERR:C++ exception: a region needs at least one source");
	// Only the first four characters are compared, so any error will do here. The next check takes
	// 18, the length of "ERR:C++ exception:", and leaves the rest of the message open, as it may
	// hold the path.
	EXPECT_EQ (run ("Session:new_audio_track (0, 2, 1, 'bad')").substr (0, 4), "ERR:");
	EXPECT_EQ (run ("Session:import_audio ('" + tmp.file ("missing.wav") + "')").substr (0, 18),
		   "ERR:C++ exception:");
	// The three are the master, Gtr and Verb. A fourth would mean that the refused track with no
	// inputs had been added after all.
	EXPECT_EQ (s->routes ().nroutes (), 3u);

	EXPECT_EQ (run ("print (Session:save_state ('')) print (Session:dirty ())"), "0|false");
	std::unique_ptr<Session> back;
	{
		// The script's Session is cleared while the session still exists, and the session is
		// destroyed before the same name is loaded, so two objects never have the one session open
		// together.
		LuaBindings::set_session (lua.getState (), 0);
		s.reset ();
		back = load_session ("Scripted");
	}
	EXPECT_NEAR (back->routes ().route_by_name ("Gtr")->gain_control ()->get_value (), 0.501187, 1e-5);
}

TEST_F (LuaBindingsSessionTest, AScriptUndoesAndRedoesThroughTheSessionsOwnNames)
{
	std::unique_ptr<Session> s = make_session ("Undone");
	LuaBindings::set_session (lua.getState (), s.get ());
	Locations& ls = *s->locations ();
	// Taken before the script adds its mark. Together with the state read after the mark it gives
	// the command both ends: undo goes back to this one, redo to the other.
	XMLNode* before = &ls.get_state ();

	EXPECT_EQ (run ("n0 = #Session:locations ():list ()\n"
			"Session:begin_reversible_command ('cue')\n"
			"Session:locations ():add_mark (Session, 500, 'cue')"),
		   "");
	// The bracket stays open when the chunk that began it ends. That lets C++ put a command into
	// it here and a later chunk commit it.
	EXPECT_EQ (s->undo ().reversible_command_depth (), 1u);
	s->undo ().add_command (new MementoCommand<Locations> (ls, before, &ls.get_state ()));

	// The leading space parts it from the statement it is appended to. Locations are counted
	// against n0, as a new session may have some of its own. Commit gives 1, 0, 1; undo moves the
	// step over and takes the mark away, 0, 1, 0; redo restores 1, 0, 1.
	std::string const report =
		" print (Session:undo_depth (), Session:redo_depth (), #Session:locations ():list () - n0)";
	EXPECT_EQ (run ("Session:commit_reversible_command ()" + report), "1\t0\t1");
	EXPECT_EQ (s->undo ().next_undo (), "cue");
	EXPECT_EQ (run ("Session:undo (1)" + report), "0\t1\t0");
	EXPECT_EQ (run ("Session:redo (1)" + report), "1\t0\t1");
	/* an aborted bracket adds no step, and a commit after it none either */
	EXPECT_EQ (run ("Session:begin_reversible_command ('none') Session:abort_reversible_command ()"
			" Session:commit_reversible_command ()" +
			report),
		   "1\t0\t1");
	EXPECT_EQ (s->undo ().reversible_command_depth (), 0u);
	LuaBindings::set_session (lua.getState (), 0);
}

TEST_F (LuaBindingsSessionTest, EveryArgumentIsCheckedBeforeTheEngineSeesIt)
{
	std::unique_ptr<Session> s = make_session ("Checked");
	std::string wav = tmp.file ("tone.wav");
	SorrelTest::write_tone (wav, rate, 1, 440, 0.5, rate);
	LuaBindings::set_session (lua.getState (), s.get ());
	ASSERT_EQ (run ("src = Session:import_audio ('" + wav +
			"')\n"
			"t = Session:new_audio_track (1, 2, 1, 'T')[1]\n"
			"r = SORREL.AudioRegion.create (Session, src, 'r')\n"
			"t:playlist ():add_region (r, 0)\n"
			"free = SORREL.AudioRegion.create (Session, src, 'free')"),
		   "");
	const unsigned routes = s->routes ().nroutes ();

	// Two layers refuse calls. "bad argument" comes from turning a Lua value into a C++ one, "C++
	// exception" from a value that converted but is not allowed. In a call with a colon the object
	// itself is argument 1, so the region of add_region is #2; SORREL.AudioRegion.create is called
	// with a dot, and its session is #1. 2^40 is a float in Lua, hence the ".0" in its message.
	struct Case {
		char const* chunk;
		char const* error;
	} const cases[] = {
		{ "t:playlist ():add_region (nil, 0)", "bad argument #2 (Region expected, got nil)" },
		{ "t:playlist ():add_region ()", "bad argument #2 (Region expected, got no value)" },
		{ "t:playlist ():add_region (free, -5)", "C++ exception: the position must not be negative" },
		{ "t:playlist ():add_region (r, 10)", "C++ exception: the region is in a playlist already" },
		{ "t:use_playlist (nil)", "bad argument #2 (Playlist expected, got nil)" },
		{ "Session:new_audio_track (1, 2, -1, 'x')", "bad argument #4 (non-negative number expected, got -1)" },
		{ "Session:new_audio_track (1, 2, 2^40, 'x')",
		  "bad argument #4 (number out of range, got 1099511627776.0)" },
		{ "Session:new_audio_track (1, 2, 100000, 'x')",
		  "C++ exception: 1 to 256 tracks can be added at once" },
		{ "Session:new_audio_track (1, 2, 0, 'x')", "C++ exception: 1 to 256 tracks can be added at once" },
		{ "Session:new_audio_track (1000000, 2, 1, 'x')",
		  "C++ exception: a track has 1 to 128 inputs and outputs" },
		{ "Session:new_audio_route (2, -2, 1, 'x')", "C++ exception: a bus has 1 to 128 inputs and outputs" },
		{ "Session:get_marten (-1)", "bad argument #2 (non-negative number expected, got -1)" },
		{ "Session:request_locate (-1, false)", "C++ exception: the position must not be negative" },
		{ "Session:locations ():add_mark (nil, 5, 'x')", "bad argument #2 (Session expected, got nil)" },
		{ "Session:locations ():add_mark (Session, -5, 'x')",
		  "C++ exception: a mark's position must not be negative" },
		{ "Session:locations ():add_range (Session, -5, 5, 'x')",
		  "C++ exception: a range's start must not be negative" },
		{ "SORREL.AudioRegion.create (nil, src, 'x')", "bad argument #1 (Session expected, got nil)" },
		{ "r:set_position (-1)", "C++ exception: the position must not be negative" },
		{ "r:set_start (-1)", "C++ exception: the start must not be negative" },
		{ "r:set_length (0)", "C++ exception: a region is at least one sample long" },
		{ "t:gain_control ():set_value (0/0)", "bad argument #2 (number expected, got nan)" },
		{ "t:nth_plugin (-3)", "bad argument #2 (non-negative number expected, got -3)" },
	};
	for (Case const& c : cases) {
		std::string const got = run (c.chunk);
		EXPECT_EQ (got, std::string ("ERR:") + c.error) << c.chunk;
	}
	EXPECT_EQ (s->routes ().nroutes (), routes) << "no refused call added a route";
	// One region, still at 0 and 48000 long, shows that neither free nor a second r got into the
	// playlist and that the refused set_position and set_length left r as it was. The locations
	// are compared with the count seen from C++.
	EXPECT_EQ (
		run ("print (t:playlist ():n_regions (), r:position (), r:length (), #Session:locations ():list ())"),
		"1\t0\t48000\t" + std::to_string (s->locations ()->list ().size ()));
	EXPECT_EQ (run ("print (Session:save_state (''))"), "0") << "what is left saves and loads";
	LuaBindings::set_session (lua.getState (), 0);
	s.reset ();
	EXPECT_TRUE (load_session ("Checked"));
}

TEST_F (LuaBindingsSessionTest, ObjectsOfAGoneSessionRefuseToWork)
{
	std::unique_ptr<Session> s = make_session ("Gone");
	LuaBindings::set_session (lua.getState (), s.get ());
	// These globals are the script's own references. Clearing Session later does not touch them,
	// so they are still there to be called when the session has been destroyed.
	run ("keep = Session keep_route = Session:master_out () keep_gain = keep_route:gain_control ()"
	     " keep_loc = Session:locations ()");

	LuaBindings::set_session (lua.getState (), 0);
	s.reset ();

	for (char const* use : { "keep:name ()", "keep_route:name ()", "keep_gain:get_value ()", "keep_loc:list ()" }) {
		std::string r = run (std::string ("print (") + use + ")");
		// Only the words "is gone" are looked for, so the message may name the type or the call
		// around them. A call that worked would print a value without them and fail here.
		EXPECT_NE (r.find ("is gone"), std::string::npos) << use << ": " << r;
	}
	EXPECT_EQ (run ("print (Session)"), "nil");
	lua.collect_garbage ();
}

} // namespace

TEST_F (LuaBindingsSessionTest, NamesAScriptGivesInLatin1AreSavedAsUtf8AndLoadAgain)
{
	{
		// The inner scope destroys this session before the same name is loaded below. The names
		// take three ways in: given when a track is made, set by renaming a bus, and given to a
		// mark.
		std::unique_ptr<Session> s = make_session ("Latin");
		LuaBindings::set_session (lua.getState (), s.get ());
		/* "\233" is Lua's decimal escape: the Latin-1 byte of "é" */
		EXPECT_EQ (run ("t = Session:new_audio_track (1, 2, 1, 'Caf\\233')[1]\n"
				"b = Session:new_audio_route (2, 2, 1, 'Bus')[1]\n"
				"b:set_name ('Th\\233')\n"
				"Session:locations ():add_mark (Session, 500, 'M\\233')\n"
				"print (Session:save_state (''))"),
			   "0");
		LuaBindings::set_session (lua.getState (), nullptr);
	}
	std::unique_ptr<Session> s = load_session ("Latin");
	// Byte 233 is 0xE9, the code point U+00E9, which UTF-8 writes as the two bytes C3 A9. Finding
	// the route by those bytes shows that the name was converted and not just copied.
	EXPECT_TRUE (s->routes ().route_by_name ("Caf\xc3\xa9"));
	EXPECT_TRUE (s->routes ().route_by_name ("Th\xc3\xa9"));
	bool mark = false;
	for (Location* l : s->locations ()->list ()) {
		mark = mark || l->name () == "M\xc3\xa9";
	}
	EXPECT_TRUE (mark);
}

TEST_F (LuaBindingsSessionTest, AScriptChoosesABackEndAndConnectsPortsByName)
{
	luabridge::push<AudioEngine*> (lua.getState (), engine);
	lua_setglobal (lua.getState (), "AudioEngine");
	// The cases below choose a back end, set its rate and buffer size and start it again, so the
	// engine has to be stopped first.
	ASSERT_EQ (engine->stop (), 0);

	EXPECT_EQ (run ("local n = {} for _, b in ipairs (AudioEngine:available_backends ()) do n[#n + 1] = b end "
			"print (table.concat (n, ','))"),
		   "JACK,ALSA,None (Dummy)");
	// The order matters: the failing calls come first, then the dummy back end is chosen, then
	// configured and started, and the last case lists the ports of the running engine. The rate
	// comes back as a Lua float, 44100.0, the buffer size as an integer.
	struct Case {
		char const* chunk;
		char const* said;
	} const cases[] = {
		{ "print (AudioEngine:set_backend ('Nope', '', ''))", "false" },
		{ "print (AudioEngine:set_backend ('None (Dummy)', 'Nope', ''))",
		  "ERR:C++ exception: the back end \"None (Dummy)\" has no driver \"Nope\"" },
		{ "print (AudioEngine:connections ('nobody:none'))",
		  "ERR:C++ exception: there is no port \"nobody:none\"" },
		{ "print (AudioEngine:set_backend ('None (Dummy)', '', ''), AudioEngine:current_backend_name ())",
		  "true\tNone (Dummy)" },
		{ "print (AudioEngine:set_sample_rate (44100), AudioEngine:set_buffer_size (128), AudioEngine:start "
		  "(), "
		  "AudioEngine:running (), AudioEngine:sample_rate (), AudioEngine:samples_per_cycle ())",
		  "0\t0\t0\ttrue\t44100.0\t128" },
		{ "print (#AudioEngine:physical_outputs (), AudioEngine:physical_outputs ()[1], "
		  "AudioEngine:physical_inputs ()[2])",
		  "2\tsystem:playback_1\tsystem:capture_2" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (run (c.chunk), c.said) << c.chunk;
	}

	std::unique_ptr<Session> s = make_session ("Ports");
	LuaBindings::set_session (lua.getState (), s.get ());
	// One input and two outputs make the three ports under "In/". The input is first cut from the
	// first capture port, so that what connected () says afterwards can only come from the
	// connection to system:capture_2.
	EXPECT_EQ (run ("t = Session:new_audio_track (1, 2, 1, 'In')[1]\n"
			"p = AudioEngine:ports ('In/audio_in')[1]\n"
			"AudioEngine:disconnect (p, AudioEngine:physical_inputs ()[1])\n"
			"print (AudioEngine:connected (p), #AudioEngine:ports ('In/'))\n"
			"print (AudioEngine:connect ('system:capture_2', p), AudioEngine:connected (p), "
			"AudioEngine:connections (p)[1])"),
		   "false\t3|0\ttrue\tsystem:capture_2");
	boost::shared_ptr<Route> in = s->routes ().route_by_name ("In");
	ASSERT_TRUE (in);
	EXPECT_TRUE (in->input ()->connected_to ("system:capture_2"));
	EXPECT_EQ (run ("print (AudioEngine:disconnect ('system:capture_2', p), AudioEngine:connected (p))"),
		   "0\tfalse");
	LuaBindings::set_session (lua.getState (), 0);
	engine->remove_session ();
}

TEST_F (LuaBindingsSessionTest, AScriptMutesSolosAndInverts)
{
	std::unique_ptr<Session> s = make_session ("Console");
	LuaBindings::set_session (lua.getState (), s.get ());
	// Record safe is set before record enable, so the enable does not take and reads 0.0. The
	// phase count is 1 on a track of two channels: it counts the inverted ones. Solo is cancelled
	// for the whole session, after which soloing () is false; the master cannot be soloed at all.
	EXPECT_EQ (
		run ("t = Session:new_audio_track (2, 2, 1, 'T')[1]\n"
		     "t:mute_control ():set_value (1)\n"
		     "t:solo_control ():set_value (1)\n"
		     "t:phase_control ():set_phase_invert (1, true)\n"
		     "t:rec_safe_control ():set_value (1)\n"
		     "t:rec_enable_control ():set_value (1)\n"
		     "print (t:mute_control ():muted_by_self (), Session:soloing (), t:phase_control ():inverted (1),\n"
		     "       t:phase_control ():count (), t:rec_enable_control ():get_value ())\n"
		     "Session:cancel_all_solo ()\n"
		     "print (Session:soloing (), Session:master_out ():solo_control ():can_solo ())"),
		"true\ttrue\ttrue\t1\t0.0|false\tfalse");
}
