/* What scripts read of the running editor's lanes, markers and selection,
 * and that clearing the selection from a script clears the editor's. */
#include <cstdio>

#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "scripting/lua_instance.h"

#include "tests/frame_fixture.h"

namespace {

// Runs Lua snippets in an interpreter of its own against the live editor and compares what they
// print with what C++ reads from the same objects. SetUp binds the classes, the editor and the
// session to that interpreter and collects its print output in a string; run executes a script and
// returns that string; TearDown takes the session away from the interpreter again. Changes to
// lanes and markers reach the editor through run_pending, so the tests call it before they read.
class LuaEditorObjectsTest : public MainWindowTest
{
protected:
	LuaState lua;
	std::string printed;
	Kiln::ScopedConnection print_connection;

	void SetUp ()
	{
		lua.sandbox (false);
		LuaInstance::register_classes (lua.getState ());
		LuaInstance::bind_editor (lua.getState ());
		SORREL::LuaBindings::set_session (lua.getState (), ui->session ());
		// One newline is added per emission, so two print calls give two lines, as in
		// "false\ntrue\n" below.
		lua.Print.connect_same_thread (print_connection, [this] (std::string s) { printed += s + "\n"; });
	}

	void TearDown () { SORREL::LuaBindings::set_session (lua.getState (), 0); }

	std::string run (std::string const& script)
	{
		// Cleared first, so the result and the failure message hold the output of this script
		// alone.
		printed.clear ();
		EXPECT_EQ (0, lua.do_command (script)) << printed;
		return printed;
	}

	/* the lanes as the script below prints them */
	static std::string lanes ()
	{
		std::string s;
		for (TimeAxisView* t : EditorCommands::instance ()->get_track_views ()) {
			// The format has to match the string.format call in print_lanes, since the two texts
			// are compared whole.
			char line[96];
			snprintf (line, sizeof line, "%d %.1f %u %u\n", t->order (), t->y_position (),
				  t->effective_height (), t->current_height ());
			s += line;
		}
		return s;
	}
};

char const* const print_lanes = "for _, t in ipairs (Editor:get_track_views ():to_tav_list ()) do\n"
				"  print (string.format ('%d %.1f %d %d', t:order (), t:y_position (),\n"
				"    t:effective_height (), t:current_height ()))\n"
				"end\n";

TEST_F (LuaEditorObjectsTest, ScriptsReadTheLanesAsTheEditorLaysThemOut)
{
	SORREL::Session* s = ui->session ();
	std::list<boost::shared_ptr<SORREL::AudioTrack>> made = s->routes ().new_audio_track (1, 2, 0, 2, "Lane");
	ASSERT_EQ (2u, made.size ());
	run_pending ();
	EditorCommands* ed = EditorCommands::instance ();
	RouteTimeAxisView* second = ed->rtav_from_route (made.back ());
	ASSERT_TRUE (second);
	second->set_height (90);
	run_pending ();
	std::string const shown = lanes ();
	// Proves that the new height took effect in both height columns; otherwise two lists that both
	// lacked it would still compare equal.
	EXPECT_NE (std::string::npos, shown.find (" 90 90\n")) << shown;
	EXPECT_EQ (shown, run (print_lanes));

	ed->hide_track_in_display (second);
	run_pending ();
	std::string const hidden = run (print_lanes);
	EXPECT_EQ (lanes (), hidden);
	EXPECT_NE (std::string::npos, hidden.find (" -1.0 ")) << "a hidden lane has no place: " << hidden;

	ed->show_track_in_display (second);
	for (auto const& t : made) {
		s->routes ().remove_route (t);
	}
	run_pending ();
}

TEST_F (LuaEditorObjectsTest, ScriptsFindAMarkerByItsLocationAndReadIt)
{
	SORREL::Session* s = ui->session ();
	// Start and end are the same sample, as a mark is a point; 24000 is also the position the
	// script must print.
	SORREL::Location* mark = new SORREL::Location (*s, 24000, 24000, "Verse", SORREL::Location::IsMark);
	s->locations ()->add (mark);
	run_pending ();
	// The three values come out on one line with tabs between them, and the last one checks the
	// marker's type against the enum bound for scripts.
	EXPECT_EQ ("Verse\t24000\ttrue\n",
		   run ("for _, l in ipairs (Session:locations ():list ()) do\n"
			"  if l:name () == 'Verse' then\n"
			"    local m = Editor:find_marker_from_location_id (l:id (), true)\n"
			"    print (m:name (), m:position (), m:_type () == SorrelUI.MarkerType.Mark)\n"
			"  end\n"
			"end\n"));
	s->locations ()->remove (mark);
	run_pending ();
}

TEST_F (LuaEditorObjectsTest, AScriptClearsTheEditorsSelection)
{
	SORREL::Session* s = ui->session ();
	std::list<boost::shared_ptr<SORREL::AudioTrack>> made = s->routes ().new_audio_track (1, 2, 0, 1, "Picked");
	run_pending ();
	EditorCommands* ed = EditorCommands::instance ();
	ed->select_all_tracks ();
	// A time range is set beside the selected track, so the test shows that clear_all empties both
	// kinds of selection.
	ed->get_selection ().set ((SORREL::samplepos_t) 0, (SORREL::samplepos_t) 48000);
	ASSERT_FALSE (ed->get_selection ().tracks.empty ());
	ASSERT_FALSE (ed->get_selection ().time.empty ());

	// The first "false" shows that the script sees the selection made from C++; without it the
	// "true" after clearing would prove little.
	EXPECT_EQ ("false\ntrue\n", run ("local sel = Editor:get_selection ()\n"
					 "print (sel:empty (false))\n"
					 "sel:clear_all ()\n"
					 "print (sel:empty (false))\n"));
	EXPECT_TRUE (ed->get_selection ().tracks.empty ());
	EXPECT_TRUE (ed->get_selection ().time.empty ());
	s->routes ().remove_route (made.front ());
	run_pending ();
}

} // namespace
