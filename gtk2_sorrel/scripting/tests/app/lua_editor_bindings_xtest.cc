/* The GUI's bindings as scripts use them against the running editor: the
 * editor's members, the selection's lists, and the constants, the GUI
 * configuration and the functions of "SorrelUI". Each row is a script and
 * what it must print; what it did is checked in the editor or the engine. */
#include <cstdio>

#include <boost/make_shared.hpp>

#include "kiln/compose.h"
#include "kiln/id.h"
#include "luabridge/luabridge.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "config/ui_configuration.h"
#include "lanes/editor_commands.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "scripting/lua_instance.h"
#include "session_dialogs/add_route_dialog.h"

#include "tests/dialog_answers.h"
#include "tests/frame_fixture.h"
#include "tests/wav_file.h"

namespace {

// An aggregate, so the tables below can write rows as brace lists. A row of two values leaves
// fails false and must succeed with exactly the text in want; a third value of true turns it into
// a script that must be refused.
struct Row {
	std::string script;
	std::string want; /* printed lines; for a script that must fail, part of its error */
	bool fails = false;
};

// Joins an interpreter to the main window's editor and session and collects what scripts print.
// gtest builds a new fixture for each test, so globals set in one test are not seen by the next,
// while the session and the GUI configuration are shared with C++ code and have to be put back.
class LuaEditorBindingsTest : public MainWindowTest
{
protected:
	LuaState lua;
	std::string printed;
	// Declared after lua and printed, so it is destroyed before them and the lambda that appends
	// to printed is not left connected to a string that is gone.
	Kiln::ScopedConnection print_connection;
	// Borrowed pointers, filled in by SetUp; the fixture does not delete them.
	EditorCommands* ed = nullptr;
	SORREL::Session* s = nullptr;
	// TearDown removes every track in this list from the session, so a test that makes further
	// tracks appends them here.
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks;

	void SetUp ()
	{
		lua.sandbox (false);
		// The classes come before the editor and the session, because LuaBridge can hand an object
		// to a script only once its class is registered.
		LuaInstance::register_classes (lua.getState ());
		LuaInstance::bind_editor (lua.getState ());
		SORREL::LuaBindings::set_session (lua.getState (), ui->session ());
		// One newline is added per print call, so a script with two prints yields two lines and a
		// wanted text ends in a newline. A script that prints nothing is matched by an empty
		// string.
		lua.Print.connect_same_thread (print_connection, [this] (std::string p) { printed += p + "\n"; });
		ed = EditorCommands::instance ();
		s = ui->session ();
		tracks = s->routes ().new_audio_track (1, 2, 0, 2, "Bound");
		// The tests use front() and back() as two different tracks. A failed assertion here skips
		// the test body, but gtest still runs TearDown.
		ASSERT_EQ (2u, tracks.size ());
		// Lets the GUI catch up with the new tracks, so that their lanes can be looked up by the
		// test that follows.
		run_pending ();
	}

	// The order matters: the script side lets go of the session first, and the selection is
	// emptied before the routes go, so that it does not keep lanes of tracks that are being
	// removed.
	void TearDown ()
	{
		SORREL::LuaBindings::set_session (lua.getState (), 0);
		ed->get_selection ().clear ();
		for (auto const& t : tracks) {
			s->routes ().remove_route (t);
		}
		run_pending ();
	}

	// Runs the rows in order in one interpreter and one editor, so a later row sees what earlier
	// rows changed, though not their Lua locals. Mismatches are EXPECTs: a failing row is reported
	// with its script and the rest still run.
	void run_rows (std::vector<Row> const& rows)
	{
		for (Row const& r : rows) {
			printed.clear ();
			int const rc = lua.do_command (r.script);
			// Work that the script queued for the GUI is done before its output is compared and
			// before the next row starts.
			run_pending ();
			if (r.fails) {
				EXPECT_NE (0, rc) << r.script;
				// The error text arrives through the same print signal. It is searched for a part,
				// since the message may carry more than the wanted words, whereas a successful row
				// has to match whole.
				EXPECT_NE (std::string::npos, printed.find (r.want)) << r.script << " said " << printed;
			} else {
				EXPECT_EQ (0, rc) << r.script << ": " << printed;
				EXPECT_EQ (r.want, printed) << r.script;
			}
		}
		printed.clear ();
		// Shows that a row which raised an error has not left the interpreter unusable for the
		// commands after it.
		EXPECT_EQ (0, lua.do_command ("print ('still here')")) << "the interpreter goes on after each row";
	}

	/* a global the scripts below find */
	template <class T>
	void set_global (char const* name, T const& v)
	{
		// The push leaves one value on the Lua stack and lua_setglobal pops it, so the stack ends
		// as it began. T decides which bound class the script sees, which is why callers convert
		// an AudioTrack pointer to a Route pointer first.
		luabridge::push (lua.getState (), v);
		lua_setglobal (lua.getState (), name);
	}

	// Taking long long lets positions, counts and sizes share one helper, and gives the plain
	// digits that Lua prints for an integer, as in 4800 and not 4800.0.
	static std::string str (long long v) { return std::to_string (v); }
};

// Expected values are read from the editor in C++ before the scripts run, so the rows compare the
// binding with the member behind it. The rows then change modes and locations, and those changes
// are checked in C++ afterwards.
TEST_F (LuaEditorBindingsTest, TheEditorsMembersDoWhatTheEditorDoes)
{
	RouteTimeAxisView* first = ed->rtav_from_route (tracks.front ());
	ASSERT_TRUE (first);
	set_global ("first_route", boost::shared_ptr<SORREL::Route> (tracks.front ()));
	// Makes a copy of the id held by a shared pointer, so the script's value does not depend on
	// the track's own member.
	set_global ("first_id", boost::make_shared<Kiln::ID> (tracks.front ()->id ()));
	ed->get_selection ().set ((SORREL::samplepos_t) 4800, (SORREL::samplepos_t) 9600);
	SORREL::samplepos_t xs = 0, xe = 0;
	bool const have_extents = ed->get_selection_extents (xs, xe);
	SORREL::samplecnt_t next = 0;
	SORREL::samplecnt_t const nudge = ed->get_nudge_distance (1000, next);
	// Starts as true while the script's row passes false. If the call did not write the flag, the
	// two sides would print different words, so the row passes only when the value comes back
	// through the reference.
	bool beats_ok = true;
	Horolog::Beats const beats = ed->get_grid_type_as_beats (beats_ok, 0);
	// The longest line is "false", two ints of up to 11 characters, two tabs, a newline and the
	// terminator: 5 + 22 + 3 + 1 = 31 bytes, well inside 64.
	char beats_line[64];
	snprintf (beats_line, sizeof beats_line, "%s\t%d\t%d\n", beats_ok ? "true" : "false", beats.get_beats (),
		  beats.get_ticks ());
	// The snap mode and the playhead mode are kept here because the rows change them and the end
	// of the test sets them back.
	Editing::SnapMode const snap = ed->snap_mode ();
	bool const stationary = ed->stationary_playhead ();
	size_t const marks = s->locations ()->list ().size ();
	size_t const lanes = ed->axis_views_from_routes (s->routes ().get_routes ()).size ();
	// Asks for at least three lanes, so the row that counts them covers more than the two tracks
	// made in SetUp.
	ASSERT_LT (2u, lanes);

	// Lua passes numbers and booleans by value, so a C++ reference cannot write back into them;
	// the binding returns a table of the arguments instead. A nudge call with (1000, 0) gives the
	// distance and then { 1000, next }. The pointer position has no result of its own, so its
	// single return value is the table of two.
	run_rows ({
		{ "Editor:set_snap_mode (Editing.SnapMagnetic) print (Editor:snap_mode ())", "2\n" },
		{ "Editor:set_zoom_focus (Editing.ZoomFocusPlayhead) print (Editor:get_zoom_focus ())", "3\n" },
		{ "print (Editor:sample_to_pixel (Editor:pixel_to_sample (100)))", "100.0\n" },
		{ "print (Editor:get_current_zoom () > 0, Editor:visible_canvas_height () > 0)", "true\ttrue\n" },
		/* the reference convention: the result, then every argument as left */
		{ "local ok, t = Editor:get_selection_extents (0, 0) print (ok, #t, t[1], t[2])",
		  std::string (have_extents ? "true" : "false") + "\t2\t" + str (xs) + "\t" + str (xe) + "\n" },
		{ "local d, t = Editor:get_nudge_distance (1000, 0) print (d, t[1], t[2])",
		  str (nudge) + "\t1000\t" + str (next) + "\n" },
		{ "local b, t = Editor:get_grid_type_as_beats (false, 0) print (t[1], b:get_beats (), b:get_ticks ())",
		  beats_line },
		{ "local t = Editor:get_pointer_position (-1, -1) print (select ('#', Editor:get_pointer_position (0, "
		  "0)), #t, "
		  "math.type (t[1]))",
		  "1\t2\tfloat\n" },
		/* lanes by route and id, and the lanes of a list of routes */
		{ "print (Editor:rtav_from_route (first_route):to_timeaxisview ():order () == "
		  "Editor:get_stripable_time_axis_by_id (first_id):order ())",
		  "true\n" },
		{ "print (#Editor:axis_views_from_routes (Session:get_routes ()):to_tav_list ())", str (lanes) + "\n" },
		/* a lane is no selectable the selection takes from a list */
		{ "Editor:set_selection ({ Editor:rtav_from_route (first_route) }, SorrelUI.SelectionOp.Set)",
		  "element 1 is not a RegionView", true },
		{ "Editor:set_loop_range (48000, 96000, 'loop')", "" },
		/* the menu's toggle sets the mode */
		{ "Editor:set_toggleaction ('Editor', 'toggle-stationary-playhead', true) print "
		  "(Editor:stationary_playhead ())",
		  "true\n" },
		{ "Editor:set_stationary_playhead (false) print (Editor:stationary_playhead ())", "false\n" },
		{ "Editor:add_location_from_playhead_cursor ()", "" },
		/* wrong arguments are refused before the editor sees them */
		{ "Editor:set_snap_mode ('magnetic')", "number expected", true },
		{ "Editor:find_location_from_marker (nil, false)", "SorrelMarker expected", true },
		{ "Editor:get_selection_extents (0)", "number expected", true },
	});
	// The refused call with 'magnetic' ran after the valid one, so this also shows that it left
	// the mode alone.
	EXPECT_EQ (Editing::SnapMagnetic, ed->snap_mode ());
	EXPECT_EQ (Editing::ZoomFocusPlayhead, ed->get_zoom_focus ());
	ASSERT_TRUE (s->locations ()->auto_loop_location ());
	EXPECT_EQ (48000, s->locations ()->auto_loop_location ()->start ());
	EXPECT_EQ (96000, s->locations ()->auto_loop_location ()->end ());

	/* the marker made is found through its location and back, then undone */
	SORREL::Location* made = 0;
	// Keeps the last mark that starts at the transport's position, which is where the script
	// placed it; made stays null if there is none. The playhead must not have moved since that
	// row.
	for (SORREL::Location* l : s->locations ()->list ()) {
		made = l->is_mark () && l->start () == s->transport ().transport_sample () ? l : made;
	}
	ASSERT_TRUE (made);
	ASSERT_EQ (marks + 2, s->locations ()->list ().size ()) << "the loop range and the mark";
	set_global ("made_id", boost::make_shared<Kiln::ID> (made->id ()));
	set_global ("made_name", made->name ());
	// The false passed to find_location_from_marker is a reference argument, and it comes back as
	// true in t[2], while t[1] is the marker as given. A track's id belongs to no marker and gives
	// nil, not an error. Undoing one step takes back the mark but not the loop range set before
	// it.
	run_rows ({
		{ "local m = Editor:find_marker_from_location_id (made_id, true)\n"
		  "local loc, t = Editor:find_location_from_marker (m, false)\n"
		  "print (m:name () == made_name, loc:name () == made_name, t[1] == m, t[2])",
		  "true\ttrue\ttrue\ttrue\n" },
		{ "print (Editor:find_marker_from_location_id (first_id, true))", "nil\n" },
		{ "Editor:undo (1)", "" },
	});
	EXPECT_EQ (marks + 1, s->locations ()->list ().size ()) << "the loop range stays, the undone marker goes";
	ed->set_snap_mode (snap);
	// Both the menu's toggle and the mode are set back, since the rows used the toggle as well as
	// the direct call.
	ed->set_toggleaction ("Editor", "toggle-stationary-playhead", stationary);
	ed->set_stationary_playhead (stationary);
}

// Works through regions, lanes, markers and time ranges, reading in Lua and checking in C++. The
// parts build on each other: the globals region and cue serve later rows, and the marker put into
// the cut buffer midway has to stay there until the last rows have copied it.
TEST_F (LuaEditorBindingsTest, TheSelectionsListsAreReadAndWrittenThroughTheSelection)
{
	write_wav (home + "/bound.wav", 48000);
	auto srcs = s->media ().import_audio_file (home + "/bound.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	// Covers the first 24000 samples of a 48000 sample file. Placed at 12000, its last sample is
	// 12000 + 24000 - 1 = 35999, the end the first row prints.
	boost::shared_ptr<SORREL::Region> region = SORREL::AudioRegion::create (*s, sl, "bound", 0, 24000);
	tracks.front ()->playlist ()->add_region (region, 12000);
	// The region's view is made by the GUI in answer to the playlist's change, so pending work
	// runs before the lookup.
	run_pending ();
	RegionView* rv = ed->regionview_from_region (region);
	ASSERT_TRUE (rv);
	// A mark has the same start and end. It is handed to the session's locations and taken out
	// again at the end of the test.
	SORREL::Location* mark = new SORREL::Location (*s, 6000, 6000, "Cue", SORREL::Location::IsMark);
	s->locations ()->add (mark);
	run_pending ();
	set_global ("region", region);
	// The id is passed as text because the script finds the location by comparing to_s () strings.
	set_global ("cue", mark->id ().to_s ());
	set_global ("second_route", boost::shared_ptr<SORREL::Route> (tracks.back ()));
	Selection& sel = ed->get_selection ();

	// The rows depend on their order: the regions set by the first are emptied by the last, and
	// the lane written in between stays. The cut buffer is still empty here, so its time has
	// length 0, its markers list empties nothing, and a region list copied from it starts at 0.
	run_rows ({
		/* regions: the span, the engine's regions, no MIDI */
		{ "local rv = Editor:regionview_from_region (region) Editor:set_selection ({ rv }, "
		  "SorrelUI.SelectionOp.Set)\n"
		  "local r = Editor:get_selection ().regions\n"
		  "print (r:start (), r:end_sample (), r:n_midi_regions (), #r:regionlist (), r:regionlist ()[1] == "
		  "region)",
		  "12000\t35999\t0\t1\ttrue\n" },
		{ "local cut = Editor:get_cut_buffer () print (cut:empty (false), cut.time:length ())", "true\t0\n" },
		/* lanes: written whole from another list, read as the engine's routes */
		{ "Editor:get_selection ().tracks = Editor:axis_views_from_routes ({ second_route })", "" },
		{ "local rl = Editor:get_selection ().tracks:routelist () print (#rl, rl[1] == second_route)",
		  "1\ttrue\n" },
		/* markers: a list of marker pointers */
		{ "local sel = Editor:get_selection ()\n"
		  "local m = nil\n"
		  "for _, l in ipairs (Session:locations ():list ()) do if l:id ():to_s () == cue then\n"
		  "  m = Editor:find_marker_from_location_id (l:id (), true) end end\n"
		  "print (sel.markers:empty (), sel.markers:size (), sel.markers:front ())\n"
		  "local other = Editor:get_cut_buffer ().markers\n"
		  "sel.markers = other\n"
		  "print (sel.markers:size ())",
		  "true\t0\tnil\n0\n" },
		/* the lists of the editor's own selection, and its cut buffer's */
		{ "Editor:get_selection ().tracks:contains (nil)", "TimeAxisView expected", true },
		{ "Editor:get_selection ().regions = Editor:get_cut_buffer ().regions print (Editor:get_selection "
		  "().regions:start ())",
		  "0\n" },
	});
	// Writing an empty region list cleared the regions without touching the lanes, which still
	// hold the second track's.
	EXPECT_TRUE (sel.regions.empty ());
	ASSERT_EQ (1u, sel.tracks.size ());
	EXPECT_EQ (ed->rtav_from_route (tracks.back ()), dynamic_cast<RouteTimeAxisView*> (sel.tracks.front ()));

	/* time ranges and markers written from lists the editor made */
	sel.clear ();
	SorrelMarker* m = ed->find_marker_from_location_id (mark->id (), true);
	ASSERT_TRUE (m);
	/* a marker added drops the time, time set keeps the markers */
	ed->get_cut_buffer ().add (m);
	ed->get_cut_buffer ().set ((SORREL::samplepos_t) 1000, (SORREL::samplepos_t) 2000);
	// The script assigns the markers before the time, the same order as above. Both ends of a
	// range count, so 1000 to 2000 has length 2000 - 1000 + 1 = 1001.
	run_rows ({
		{ "local sel, cut = Editor:get_selection (), Editor:get_cut_buffer ()\n"
		  "sel.markers = cut.markers sel.time = cut.time\n"
		  "print (sel.time:start (), sel.time:end_sample (), sel.time:length (), sel.markers:size (), "
		  "sel.markers:front ():name ())\n"
		  "for mk in sel.markers:iter () do print (mk:position ()) end\n"
		  "print (#sel.markers:table (), sel.markers:back ():name ())",
		  "1000\t2000\t1001\t1\tCue\n6000\n1\tCue\n" },
	});
	EXPECT_EQ (1u, sel.time.size ());
	EXPECT_EQ (1000, sel.time.start ());
	ASSERT_EQ (1u, sel.markers.size ());
	// The very marker the editor made is in the selection, not a copy of it.
	EXPECT_EQ (m, sel.markers.front ());

	/* the time selection is a list of its ranges, each read as it is */
	sel.clear ();
	// add () returns the new range's id, which the wanted text below needs because the numbers are
	// not known beforehand.
	uint32_t const first = sel.add ((SORREL::samplepos_t) 100, (SORREL::samplepos_t) 199);
	uint32_t const second = sel.add ((SORREL::samplepos_t) 5000, (SORREL::samplepos_t) 5999);
	// The field is read as r['end'] because end is a reserved word in Lua and r.end would not
	// parse. In the wanted text %1 and %2 stand for the two ids; %2 is used again since the second
	// range is in front after the reversal.
	run_rows ({
		{ "local t = Editor:get_selection ().time\n"
		  "print (t:empty (), t:size (), #t:table (), t:front ().start, t:back ()['end'])\n"
		  "for r in t:iter () do print (r.start, r['end'], r.id) end\n"
		  "t:reverse () print (t:front ().id)",
		  string_compose ("false\t2\t2\t100\t5999\n100\t199\t%1\n5000\t5999\t%2\n%2\n", first, second) },
	});
	// The script's reverse () changed the editor's own list, not a copy.
	EXPECT_EQ (second, sel.time.front ().id);
	sel.clear ();
	// An empty list answers front () with nil and gives an empty table, so a script can test for
	// it without an error.
	run_rows ({
		{ "local t = Editor:get_selection ().time print (t:empty (), t:size (), t:front (), #t:table ())",
		  "true\t0\tnil\t0\n" },
	});

	/* lists a script builds: drops repeats, checks what goes in, and is
	 * taken where the editor takes a list */
	sel.clear ();
	// The same view is pushed twice and unique () leaves one; it drops neighbouring repeats, as
	// std::list does. set_selection takes the built list as it took a plain table before. Pushing
	// nil or an object of another class raises an error. The lanes' list has no push_back, so
	// reading that member gives nil.
	run_rows ({
		{ "local l = SorrelUI.SelectionList () print (l:empty (), l:size (), l.unique ~= nil)\n"
		  "l:push_back (Editor:regionview_from_region (region)) l:push_back (l:front ()) l:unique ()\n"
		  "print (l:size (), #l:table ())\n"
		  "Editor:set_selection (l, SorrelUI.SelectionOp.Set)\n"
		  "print (Editor:get_selection ().regions:start ())",
		  "true\t0\ttrue\n1\t1\n12000\n" },
		{ "SorrelUI.SelectionList ():push_back (nil)", "Selectable expected", true },
		{ "SorrelUI.SorrelMarkerList ():push_back (Editor:regionview_from_region (region))", "SorrelMarker",
		  true },
		{ "local ml = SorrelUI.SorrelMarkerList ()\n"
		  "ml:push_back (Editor:get_cut_buffer ().markers:front ())\n"
		  "Editor:get_selection ().markers = ml\n"
		  "local n = 0 for mk in Editor:get_selection ().markers:iter () do n = n + 1 end\n"
		  "print (n, Editor:get_selection ().markers:front ():name ())",
		  "1\tCue\n" },
		/* the lanes as a read-only list */
		{ "local t = Editor:get_track_views ():to_tav_list ()\n"
		  "print (t:size () == #t, t:front () == t[1], t:back () == t[#t], t.push_back)\n"
		  "t:reverse () print (t[1]:order () >= t[#t]:order ())",
		  "true\ttrue\ttrue\tnil\ntrue\n" },
	});
	// Assigning the markers afterwards left the region selected, so both lists hold one entry.
	EXPECT_EQ (1u, sel.regions.size ());
	EXPECT_EQ (1u, sel.markers.size ());
	// The cut buffer and the selection let go of the marker before its location is removed, so
	// neither is left pointing at it.
	ed->get_cut_buffer ().clear ();
	sel.clear ();
	s->locations ()->remove (mark);
}

// The numbers of the constants are written out, so a change in the order of an enumeration makes a
// row fail. Settings altered by scripts are then checked and put back through the one
// configuration object that the GUI shares.
TEST_F (LuaEditorBindingsTest, ConstantsConfigurationAndFunctionsOfTheGui)
{
	UIConfiguration& c = UIConfiguration::instance ();
	// The present values are read first, since the rows are relative to them and they are restored
	// at the end.
	bool const flat = c.get_flat_buttons ();
	uint32_t const gap = c.get_vertical_region_gap ();
	std::string const lua_bool = flat ? "true" : "false";
	std::string const flipped = flat ? "false" : "true";
	std::string const shot = home + "/mixer.png";

	// A setter returns whether the value changed: storing the current flat_buttons gives false,
	// adding 3 to the gap gives true. The gap is unsigned, so -1 is refused and does not wrap to a
	// huge number.
	run_rows ({
		{ "print (SorrelUI.SelectionOp.Toggle, SorrelUI.SelectionOp.Set, SorrelUI.SelectionOp.Extend, "
		  "SorrelUI.SelectionOp.Add)",
		  "2\t0\t3\t1\n" },
		{ "print (SorrelUI.TrackHeightMode.HeightPerLane, SorrelUI.InsertAt.BeforeSelection, "
		  "SorrelUI.InsertAt.Last, "
		  "SorrelUI.MarkerType.PunchOut)",
		  "2\t0\t3\t10\n" },
		{ "print (Editing.GridTypeBeatDiv3, Editing.GridTypeCDFrame, Editing.MouseContent, "
		  "Editing.ZoomFocusEdit, "
		  "Editing.ShowWaveformsRecording, Editing.ImportAsTapeTrack, Editing.ImportAtStart, "
		  "Editing.ImportDistinctChannels)",
		  "8\t20\t6\t5\t3\t3\t3\t3\n" },
		{ "print (Editing.GridType, LuaSignal)", "nil\tnil\n" },
		/* one configuration object, its accessors and properties */
		{ "print (SorrelUI.config () == SorrelUI.config ())", "true\n" },
		{ "local c = SorrelUI.config () print (c:get_flat_buttons (), c:set_flat_buttons (c:get_flat_buttons "
		  "()))",
		  lua_bool + "\tfalse\n" },
		{ "local c = SorrelUI.config () c.flat_buttons = not c.flat_buttons print (c:get_flat_buttons ())",
		  flipped + "\n" },
		{ "local c = SorrelUI.config () print (c:set_vertical_region_gap (c.vertical_region_gap + 3))",
		  "true\n" },
		{ "local c = SorrelUI.config () print (c.color_file == c:get_color_file (), math.type (c.font_scale), "
		  "c:get_waveform_scale () == c.waveform_scale, type (c.get_widget_prelight))",
		  "true\tinteger\ttrue\tfunction\n" },
		{ "SorrelUI.config ():set_vertical_region_gap (-1)", "non-negative number expected", true },
		/* the functions: where new routes go, nothing selected, no reply */
		{ "print (SorrelUI.translate_order (SorrelUI.InsertAt.Last))",
		  str (RouteDialogs::translate_order (RouteDialogs::Last)) + "\n" },
		{ "print (#SorrelUI.processor_selection ())", "0\n" },
		{ "print (SorrelUI.http_get ('http://127.0.0.1:1/') == '')", "true\n" },
		{ "SorrelUI.mixer_screenshot ('" + shot + "')", "" },
	});
	// The property was flipped in just one row, so it must now differ from the saved value.
	EXPECT_NE (flat, c.get_flat_buttons ());
	EXPECT_EQ (gap + 3, c.get_vertical_region_gap ());
	c.set_flat_buttons (flat);
	c.set_vertical_region_gap (gap);
	FILE* f = fopen (shot.c_str (), "rb");
	EXPECT_TRUE (f) << "the mixer's picture is written";
	if (f) {
		fclose (f);
	}
}

/* A script imports a file as a new track named after it, holding its
 * region at the given position, and gets the arguments back with the
 * position as placing left it: distinct files each get a track of their
 * own, so it does not move on. Embedding a mono file uses it where it
 * lies. */
TEST_F (LuaEditorBindingsTest, ScriptsImportAndEmbedFilesAsNewTracks)
{
	std::string const path = home + "/imported.wav";
	write_wav (path, 24000);
	// Counted before the import, so the checks hold however many routes the session already has.
	size_t const routes = s->routes ().get_routes ()->size ();
	// The returned table counts the arguments from 1: a[1] is the list of paths, a[2] and a[3] are
	// the two constants, printed as 0 and 2, and a[7] is the position, 4800.
	ASSERT_EQ (0, lua.do_command ("local a = Editor:do_import ({ '" + path +
				      "' }, Editing.ImportDistinctFiles, Editing.ImportAsTrack, 0, 0, 0, 4800, nil)\n"
				      "print (a[1][1], a[2], a[3], a[7])"))
		<< printed;
	run_pending ();
	EXPECT_EQ (path + "\t0\t2\t4800\n", printed);
	EXPECT_EQ (routes + 1, s->routes ().get_routes ()->size ());
	// The track is found by the file's name with its extension. The cast gives null for a missing
	// route or one that is not an audio track, and the assertion stops the test there.
	boost::shared_ptr<SORREL::AudioTrack> t =
		boost::dynamic_pointer_cast<SORREL::AudioTrack> (s->routes ().route_by_name ("imported.wav"));
	ASSERT_TRUE (t);
	// Added to the fixture's list so that TearDown removes it, even if a later assertion ends the
	// test early.
	tracks.push_back (t);
	SORREL::RegionList const regions = t->playlist ()->region_list ();
	ASSERT_EQ (1u, regions.size ());
	EXPECT_EQ (4800, regions.front ()->position ());
	EXPECT_EQ (24000, regions.front ()->length ());
	boost::shared_ptr<SORREL::AudioFileSource> src =
		boost::dynamic_pointer_cast<SORREL::AudioFileSource> (regions.front ()->source (0));
	ASSERT_TRUE (src);
	// A find result of 0 means that the source's path begins with the session's path.
	EXPECT_EQ (0u, src->path ().find (s->path ())) << "copied into the session: " << src->path ();

	/* embedded: a track of its own playing the file where it lies */
	printed.clear ();
	// do_embed takes fewer arguments than do_import, so the position is the fourth, a[4].
	ASSERT_EQ (0, lua.do_command ("local a = Editor:do_embed ({ '" + path +
				      "' }, Editing.ImportDistinctFiles, Editing.ImportAsTrack, 9600, nil)\n"
				      "print (a[4])"))
		<< printed;
	run_pending ();
	EXPECT_EQ ("9600\n", printed);
	ASSERT_EQ (routes + 2, s->routes ().get_routes ()->size ());
	bool in_place = false;
	for (auto const& r : *s->routes ().get_routes ()) {
		boost::shared_ptr<SORREL::AudioTrack> e = boost::dynamic_pointer_cast<SORREL::AudioTrack> (r);
		// Skips routes that are not audio tracks, where the cast gives null, and the track
		// imported above.
		if (!e || e == t) {
			continue;
		}
		for (auto const& reg : e->playlist ()->region_list ()) {
			boost::shared_ptr<SORREL::AudioFileSource> f =
				boost::dynamic_pointer_cast<SORREL::AudioFileSource> (reg->source (0));
			// Accumulates over all regions, so a match is not lost when a later region does not
			// fit. A source that is not an audio file gives null and counts as no match.
			in_place |= f && f->path () == path && reg->position () == 9600;
		}
		// The two tracks from SetUp have empty playlists here and are passed over; adding them
		// would put them in the list twice and have TearDown remove them twice.
		if (!e->playlist ()->region_list ().empty ()) {
			tracks.push_back (e);
		}
	}
	EXPECT_TRUE (in_place) << "the file is used where it lies, at 9600";
}

/* The export members open the editor's export window of their kind, which
 * the user closes again; the selection's export wants a time selection
 * and opens nothing without one. */
TEST_F (LuaEditorBindingsTest, ScriptsOpenTheExportWindowOfEachKind)
{
	struct Case {
		char const* script;
		bool time_selection;
		char const* title; /* none: no window opens */
	} const cases[] = {
		{ "Editor:export_audio ()", false, "Export" },
		{ "Editor:stem_export ()", false, "Stem Export" },
		{ "Editor:export_selection ()", true, "Export Selection" },
		{ "Editor:export_selection ()", false, nullptr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.script);
		// Clearing comes first in each round, so the range set for the third case is gone when the
		// fourth runs the same script without one.
		ed->get_selection ().clear ();
		if (c.time_selection) {
			ed->get_selection ().set ((SORREL::samplepos_t) 4800, (SORREL::samplepos_t) 9600);
		}
		run_pending ();
		// Declared before the answers, because the step's lambda writes into it by reference and
		// it has to outlive them.
		std::string title;
		Answers a;
		// One step cancels the window and notes its title while the window still exists.
		a.steps = { { false, Gtk::RESPONSE_CANCEL, [&title] (GtkWidget* d) {
				     char const* t = gtk_window_get_title (GTK_WINDOW (d));
				     // GTK returns a null pointer for a window without a title, which must not be
				     // given to std::string.
				     title = t ? t : "";
			     } } };
		// Started before the script, so the answer is already waiting when the window opens.
		a.start ();
		printed.clear ();
		EXPECT_EQ (0, lua.do_command (c.script)) << printed;
		run_pending ();
		// With no window the step stays unused, so done is 0 and title is still empty.
		EXPECT_EQ (c.title ? 1u : 0u, a.done);
		EXPECT_EQ (c.title ? c.title : "", title);
	}
}

} // namespace
