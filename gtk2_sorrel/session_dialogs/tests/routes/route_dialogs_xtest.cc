/* The add-tracks and duplicate-tracks dialogs in the running program:
 * MIDI tracks with an instrument in a new group, VCA masters and foldback
 * busses from the add-tracks dialog, and copies of a track with each way
 * of treating its playlist; the dialog the Window menu opens adds as well. */
#include <gtest/gtest.h>

#include <algorithm>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/core_selection.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/luascripting.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/sorrel.h"
#include "sorrel/vca_manager.h"

#include "lanes/editor_commands.h"
#include "lanes/route_group_dialog.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "session_dialogs/add_route_dialog.h"
#include "session_dialogs/duplicate_route_dialog.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

namespace {

// Names the test instrument. The tests look it up as a plugin's unique_id in the dialog's
// instrument list, and a track made with it must give the same string as its plugin's label.
const char* const probe_synth = "urn:martenzeta:test:probe-synth";

// Searches the toplevel windows for a group dialog that is visible and returns the first, or null.
// Hidden ones are passed over, so a dialog that was answered earlier isn't mistaken for the one
// just asked for.
RouteGroupDialog*
shown_group_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		RouteGroupDialog* d = dynamic_cast<RouteGroupDialog*> (w);
		if (d && d->get_visible ()) {
			return d;
		}
	}
	return nullptr;
}

// Reads column 0 of each top row of the template list, in the model's order, so a test can compare
// both the names and their places.
std::vector<std::string>
list_rows (AddRouteDialog& d)
{
	std::vector<std::string> r;
	for (auto row : d.template_list ().get_model ()->children ()) {
		std::string name;
		row.get_value (0, name);
		r.push_back (name);
	}
	return r;
}

// The tests share one program and one session, started once for the suite, so whatever a test
// leaves behind is there for the next. That is why they remove their scripts, their template and
// many of their routes: a stray script or template would upset the exact row lists checked here.
// Inside a test the plain names RouteDialogs and click mean this fixture and its helper; the
// leading :: in ::RouteDialogs::First and ::click reaches the global ones.
class RouteDialogs : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		// Without its folders the program isn't started at all.
		if (!fresh_folders ("/tmp/mz-route-dialogs-XXXXXX")) {
			return;
		}
		start_ui ();
		// A fatal failure inside a called function only leaves that function; the macro makes it
		// leave the set-up as well.
		ASSERT_NO_FATAL_FAILURE (start_session ());
		// Comes before any test opens the dialog, as its instrument list has to offer probe_synth.
		SORREL::PluginManager::instance ().refresh ();
	}

	/* the editor's lane selection, made as a click on each lane would */
	static void select_lanes (SORREL::RouteList const& routes)
	{
		// Replaces the selection: the clearing comes first because each lane is then added to what
		// is selected. The lanes go in in the order given, which the placement test relies on, and
		// an empty list just clears. A route without a lane ends this helper with a failure, but
		// the calling test goes on.
		EditorCommands& ed = *EditorCommands::instance ();
		ed.get_selection ().clear_tracks ();
		for (auto const& r : routes) {
			RouteTimeAxisView* rtv = ed.rtav_from_route (r);
			ASSERT_TRUE (rtv) << r->name ();
			ed.set_selected_track (*rtv, Selection::Add);
		}
		// Lets what follows the selection, such as the sensitivity of the duplicate command, catch
		// up before the caller looks at it.
		run_pending ();
	}

	// Presses the button with this label by emitting its clicked signal, so no pointer is involved
	// and the button needn't be reachable on screen. If there is no such button, only the helper
	// stops, not the test.
	static void click (Gtk::Widget& in, std::string const& label)
	{
		GtkWidget* b = find_button (GTK_WIDGET (in.gobj ()), label);
		ASSERT_TRUE (b) << label;
		gtk_button_clicked (GTK_BUTTON (b));
		run_pending ();
	}
};

} // namespace

// Adds three batches from one dialog, the first two with the button that keeps it open, and looks
// at the session only after the last. The exact counts of VCAs and foldback busses need a session
// that had none before.
TEST_F (RouteDialogs, MidiTracksWithAnInstrumentInANewGroupVcasAndFoldbackBusses)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	run_pending ();
	// This pointer is used again after the dialog has closed and been reopened at the end of the
	// test, so closing may only hide the dialog, not delete it.
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d);
	ASSERT_TRUE (d->get_visible ());
	// The comparison is exact, so a script or template already on offer would make it fail.
	EXPECT_EQ ((std::vector<std::string> { "Audio Tracks", "MIDI Tracks", "Audio Busses", "MIDI Busses",
					       "VCA Masters", "Foldback Busses" }),
		   list_rows (*d));

	/* MIDI tracks: the instrument counts, the channel setup does not */
	ASSERT_TRUE (d->select_row ("MIDI Tracks"));
	run_pending ();
	EXPECT_EQ ("MIDI", d->name_template ());
	EXPECT_TRUE (d->instrument_selector ().is_sensitive ());
	EXPECT_FALSE (d->channel_selector ().is_sensitive ());
	bool found = false;
	for (auto row : d->instrument_selector ().get_model ()->children ()) {
		// Column 1 holds the plugin itself. The test of p passes over a row without one.
		std::shared_ptr<SORREL::PluginInfo> p;
		row.get_value (1, p);
		if (p && p->unique_id == probe_synth) {
			d->instrument_selector ().set_active (row);
			found = true;
		}
	}
	ASSERT_TRUE (found) << "the test instrument is offered";
	EXPECT_EQ (probe_synth, d->requested_instrument ()->unique_id);
	d->count_field ().set_value (2);

	/* "New Group..." asks for the group, named "1" from the start */
	d->group_selector ().set_active_text ("New Group...");
	// Control is back here while the group dialog is still open, so it can be filled in and
	// answered from the test like any other window.
	run_pending ();
	RouteGroupDialog* gd = shown_group_dialog ();
	ASSERT_TRUE (gd);
	EXPECT_EQ ("1", gd->name_entry ().get_text ());
	gd->name_entry ().set_text ("Keys");
	gd->response (Gtk::RESPONSE_OK);
	run_pending ();
	EXPECT_EQ ("Keys", d->group_selector ().get_active_text ());
	// The group is there as soon as its dialog is answered, before any track has been added to it.
	ASSERT_TRUE (d->route_group ());
	// Pictures are taken only when MZ_SHOTS is set in the environment; no check depends on them.
	if (getenv ("MZ_SHOTS")) {
		Answers shot;
		shot.shot_name = "add-route-midi";
		shot.shoot (GTK_WIDGET (d->gobj ()));
	}
	click (*d, "Add selected items (and leave dialog open)");
	EXPECT_TRUE (d->get_visible ());

	/* VCA masters: only the count and the name count */
	ASSERT_TRUE (d->select_row ("VCA Masters"));
	run_pending ();
	EXPECT_EQ (SORREL::VCA::default_name_template (), d->name_template ());
	EXPECT_FALSE (d->instrument_selector ().is_sensitive ());
	EXPECT_FALSE (d->group_selector ().is_sensitive ());
	EXPECT_FALSE (d->position_selector ().is_sensitive ());
	d->count_field ().set_value (2);
	click (*d, "Add selected items (and leave dialog open)");

	ASSERT_TRUE (d->select_row ("Foldback Busses"));
	run_pending ();
	EXPECT_EQ ("Foldback", d->name_template ());
	EXPECT_TRUE (d->channel_selector ().is_sensitive ());
	d->count_field ().set_value (1);
	// "Stereo" is what the two channels of the finished bus are checked against below.
	d->channel_selector ().set_active_text ("Stereo");
	click (*d, "Add and Close");
	EXPECT_FALSE (d->get_visible ());

	// Two tracks from the template "MIDI" are numbered from 1, while the single foldback bus
	// further down keeps its bare name "Foldback".
	for (std::string const n : { "MIDI 1", "MIDI 2" }) {
		SCOPED_TRACE (n);
		boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (n);
		ASSERT_TRUE (r);
		EXPECT_TRUE (boost::dynamic_pointer_cast<SORREL::MidiTrack> (r));
		ASSERT_TRUE (r->the_instrument ());
		EXPECT_EQ (probe_synth, r->the_instrument ()->plugin ()->label ());
		EXPECT_TRUE (r->strict_io ()) << "MIDI routes are always strict";
		ASSERT_TRUE (r->route_group ());
		EXPECT_EQ ("Keys", r->route_group ()->name ());
	}
	// The size is asserted first, so that front and back are two different masters.
	SORREL::VCAList vcas = s->vca_manager ().vcas ();
	ASSERT_EQ (2u, vcas.size ());
	EXPECT_EQ ("VCA 1", vcas.front ()->name ());
	EXPECT_EQ ("VCA 2", vcas.back ()->name ());
	SORREL::RouteList fb = s->routes ().get_routelist (false, SORREL::PresentationInfo::FoldbackBus);
	ASSERT_EQ (1u, fb.size ());
	EXPECT_EQ ("Foldback", fb.front ()->name ());
	EXPECT_EQ (2u, fb.front ()->n_channels ());

	/* the next show starts with a fresh group list that has the new group */
	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	run_pending ();
	EXPECT_EQ ("No Group", d->group_selector ().get_active_text ());
	d->group_selector ().set_active_text ("Keys");
	// Compares pointers: the dialog must hand out the session's own group, not another one of the
	// same name.
	EXPECT_EQ (s->groups ().route_group_by_name ("Keys"), d->route_group ());
	d->hide ();
}

// One track with one region is duplicated in three ways. The region count and the identity of the
// playlist together tell the ways apart: a copy has one region in a playlist of its own, a new
// playlist has none, and a shared one is the original's own object.
TEST_F (RouteDialogs, DuplicatesMakeCopiesWithEachPlaylistDisposition)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	const std::string wav = home + "/tone.wav";
	write_wav (wav, 4800);
	auto srcs = s->media ().import_audio_file (wav);
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	auto lead = s->routes ().new_audio_track (1, 2, nullptr, 1, "Lead").front ();
	// Gives the original exactly one region. Without it a copied playlist and a new one would both
	// be empty and look the same.
	lead->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "tone"), 0);
	SORREL::RouteList bus =
		s->routes ().new_audio_route (2, 2, nullptr, 1, "Verb", SORREL::PresentationInfo::AudioBus);
	run_pending ();
	// Filled in by the loop below and used for the rest of the test.
	DuplicateRouteDialog* d = nullptr;

	/* nothing selected, or only the master bus: nothing to copy */
	for (auto const& only : { SORREL::RouteList (), SORREL::RouteList { s->routes ().master_out () } }) {
		select_lanes (only);
		// Called directly, because an action that is insensitive, as this one is without selected
		// lanes, ignores activate.
		ui->start_duplicate_routes ();
		d = ui->duplicate_route_dialog_ptr ();
		// The dialog object has to exist even when there is nothing to copy; it just must not
		// show.
		ASSERT_TRUE (d);
		run_pending ();
		// The number printed on failure tells the cases apart: 0 for no lane, 1 for the master
		// bus.
		EXPECT_FALSE (d->get_visible ()) << only.size ();
	}

	/* the command follows the selected lanes */
	select_lanes ({});
	EXPECT_FALSE (ActionManager::get_action ("Main", "duplicate-routes")->get_sensitive ());

	/* a bus alone: no playlist choice */
	select_lanes ({ bus.front () });
	ASSERT_TRUE (ActionManager::get_action ("Main", "duplicate-routes")->get_sensitive ());
	ActionManager::get_action ("Main", "duplicate-routes")->activate ();
	run_pending ();
	EXPECT_TRUE (d->get_visible ());
	EXPECT_FALSE (d->offers_playlists ());
	d->response (Gtk::RESPONSE_CANCEL);
	run_pending ();
	EXPECT_FALSE (d->get_visible ());

	struct Case {
		const char* what;
		// Points to the getter of the radio button to choose, so one loop body serves all three
		// cases. The call below needs its parentheses, since a call binds tighter than ->*.
		Gtk::RadioButton& (DuplicateRouteDialog::*button) ();
		const char* first;
		const char* second;
		size_t regions;
		bool shared;
	};
	// The order of the cases matters: every pass adds two copies to the same session and the
	// numbering runs on. The first pass takes "Lead 1" and "Lead 2", so the second gets 3 and 4
	// and the third 5 and 6.
	for (Case const& c : { Case { "copy", &DuplicateRouteDialog::copy_button, "Lead 1", "Lead 2", 1, false },
			       Case { "new", &DuplicateRouteDialog::new_button, "Lead 3", "Lead 4", 0, false },
			       Case { "share", &DuplicateRouteDialog::share_button, "Lead 5", "Lead 6", 1, true } }) {
		SCOPED_TRACE (c.what);
		select_lanes ({ lead });
		ActionManager::get_action ("Main", "duplicate-routes")->activate ();
		run_pending ();
		ASSERT_TRUE (d->get_visible ());
		EXPECT_TRUE (d->offers_playlists ());
		d->count_field ().set_value (2);
		(d->*c.button) ().set_active (true);
		run_pending ();
		if (getenv ("MZ_SHOTS")) {
			Answers shot;
			shot.shot_name = std::string ("duplicate-") + c.what;
			shot.shoot (GTK_WIDGET (d->gobj ()));
		}
		d->response (Gtk::RESPONSE_OK);
		run_pending ();
		EXPECT_FALSE (d->get_visible ());
		for (const char* n : { c.first, c.second }) {
			// The lookup gives a plain route; the cast to a track is needed to reach the playlist.
			auto t = boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name (n));
			ASSERT_TRUE (t) << n;
			EXPECT_EQ (c.regions, t->playlist ()->n_regions ()) << n;
			// Compares the pointers, not the contents: in the "copy" case both playlists hold one
			// region and yet must be two objects.
			EXPECT_EQ (c.shared, t->playlist () == lead->playlist ()) << n;
		}
	}
	select_lanes ({});
	EXPECT_EQ (1u, lead->playlist ()->n_regions ()) << "the original keeps its own";
}

/* A route-setup script's row stands after the kinds; the keys it declares
 * decide the fields, and adding runs its factory with their values. */
TEST_F (RouteDialogs, ARouteSetupScriptPresetsTheFieldsItDeclaresAndMakesTheTracks)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	const std::string dir = SORREL::LuaScripting::user_script_dir ();
	g_mkdir_with_parents (dir.c_str (), 0755);
	// The factory makes the violins and then one more track, named from the group and the
	// instrument. That name can only come out right if both reach the script as objects whose
	// names it can ask for, not as text.
	Glib::file_set_contents (
		dir + "/strings.lua",
		"sorrel { type = 'EditorAction', name = 'String Section', route_setup = true,\n"
		"         description = 'violins' }\n"
		"function route_setup () return { how_many = 3, name = 'Violin', strict_io = 'false' } end\n"
		"function factory (p) return function ()\n"
		"  Session:new_audio_track (1, 2, p['how_many'], p['name'])\n"
		"  Session:new_audio_track (1, 2, 1, p.group:name () .. '+' .. p.instrument.name)\n"
		"end end\n");
	// Has to follow the writing of the file and come before the dialog is shown, so that the
	// script is known when the rows are listed.
	SORREL::LuaScripting::instance ().refresh ();
	// Made before the dialog opens, as the group list is built when it is shown.
	s->groups ().add_route_group (new SORREL::RouteGroup (*s, "Strings"));
	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	run_pending ();
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d && d->get_visible ());
	std::vector<std::string> rows = list_rows (*d);
	// Six kinds and the one script. The assertion also keeps rows[6] within range.
	ASSERT_EQ (7u, rows.size ());
	EXPECT_EQ ("String Section", rows[6]);
	EXPECT_EQ ("Audio Tracks", rows[0]) << "the first kind stays chosen";

	ASSERT_TRUE (d->select_row ("String Section"));
	run_pending ();
	EXPECT_EQ ("urn:sorrel:" + dir + "/strings.lua", d->get_template_path ());
	EXPECT_EQ ("Violin", d->name_template ());
	EXPECT_EQ (3, d->count ());
	// The script gives the string 'false', which counts as true in Lua, so the dialog has to go by
	// its text.
	EXPECT_FALSE (d->use_strict_io ());
	EXPECT_TRUE (d->count_field ().is_sensitive ());
	EXPECT_FALSE (d->channel_selector ().is_sensitive ()) << "not declared";
	// An undeclared field is closed to the user, but its value is still passed on: the group set
	// from code further down shows up in the name of the script's extra track.
	EXPECT_FALSE (d->group_selector ().is_sensitive ()) << "not declared";
	/* the script's name counts as chosen: a kind afterwards keeps it */
	ASSERT_TRUE (d->select_row ("Audio Busses"));
	run_pending ();
	EXPECT_EQ ("Violin", d->name_template ());
	ASSERT_TRUE (d->select_row ("String Section"));
	run_pending ();
	/* the group and the instrument reach the script as themselves */
	d->group_selector ().set_active_text ("Strings");
	std::string instrument;
	for (auto row : d->instrument_selector ().get_model ()->children ()) {
		std::shared_ptr<SORREL::PluginInfo> p;
		row.get_value (1, p);
		if (p && p->unique_id == probe_synth) {
			d->instrument_selector ().set_active (row);
			// Keeps the plugin's display name, since the script builds the track name from that
			// and not from the unique_id.
			instrument = p->name;
		}
	}
	// Stops here if the synth wasn't in the list. Otherwise the last name expected below would be
	// a bare "Strings+".
	ASSERT_FALSE (instrument.empty ());
	click (*d, "Add and Close");
	for (std::string const& n : { std::string ("Violin 1"), std::string ("Violin 2"), std::string ("Violin 3"),
				      "Strings+" + instrument }) {
		EXPECT_TRUE (s->routes ().route_by_name (n)) << n;
	}
	// The refresh after the removal makes the program forget the script, so its row doesn't turn
	// up in later tests.
	g_unlink ((dir + "/strings.lua").c_str ());
	SORREL::LuaScripting::instance ().refresh ();
}

/* The dialog's record mode holds only "Normal" (a script's other value
 * leaves it): a setup script that wants a tape track sets the mode itself,
 * and a template of a tape track makes one. Each shows the tape record
 * button on its lane. */
TEST_F (RouteDialogs, ASetupScriptOrATemplateThatAsksForTapeMakesATapeTrack)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	const std::string dir = SORREL::LuaScripting::user_script_dir ();
	g_mkdir_with_parents (dir.c_str (), 0755);
	// The declared track_mode of 2 is there to be turned down by the dialog. The factory puts the
	// mode it is handed into the track's name, so the name shows what arrived, and then makes the
	// track destructive itself.
	Glib::file_set_contents (dir + "/tape.lua",
				 "sorrel { type = 'EditorAction', name = 'Tape Machine', route_setup = true,\n"
				 "         description = 'a tape track' }\n"
				 "function route_setup () return { name = 'Tape', track_mode = 2 } end\n"
				 "function factory (p) return function ()\n"
				 "  local t = Session:new_audio_track (1, 2, 1, p.name .. ' ' .. p.track_mode)[1]\n"
				 "  t:set_mode (SORREL.TrackMode.Destructive)\n"
				 "end end\n");
	SORREL::LuaScripting::instance ().refresh ();
	// An ordinary track, whose record button is the measure for the tape icon at the end.
	boost::shared_ptr<SORREL::Track> plain =
		s->routes ().new_audio_track (1, 2, nullptr, 1, "Plain Reels").front ();

	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	run_pending ();
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d && d->get_visible ());
	ASSERT_TRUE (d->select_row ("Tape Machine"));
	run_pending ();
	EXPECT_EQ (SORREL::Normal, d->mode ());
	click (*d, "Add and Close");
	// The name traced: 'Tape', a space, and the mode 0 that stayed in the dialog instead of the
	// script's 2.
	auto tape = boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Tape 0"));
	ASSERT_TRUE (tape) << "the script is handed the dialog's mode, 0";
	EXPECT_EQ (SORREL::Destructive, tape->mode ());

	/* saved as a template and added from it */
	const std::string tdir = SORREL::user_route_template_directory ();
	g_mkdir_with_parents (tdir.c_str (), 0755);
	// Saving reports success with 0. The folder has to exist by then, and the file has to be
	// written before the dialog opens again to list it.
	ASSERT_EQ (0,
		   tape->save_as_template (Glib::build_filename (tdir, std::string ("Reels") + SORREL::template_suffix),
					   "Reels", "a tape track"));
	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	run_pending ();
	ASSERT_TRUE (d->get_visible ());
	ASSERT_TRUE (d->select_row ("Reels"));
	run_pending ();
	// The routes as they are before the add. The new track is then found as the one not among
	// them, so the test needn't know what name the template gives it.
	SORREL::RouteList const before = s->routes ().get_routelist ();
	click (*d, "Add and Close");
	boost::shared_ptr<SORREL::Track> copy;
	for (boost::shared_ptr<SORREL::Route> const& r : s->routes ().get_routelist ()) {
		if (std::find (before.begin (), before.end (), r) == before.end ()) {
			copy = boost::dynamic_pointer_cast<SORREL::Track> (r);
		}
	}
	ASSERT_TRUE (copy);
	EXPECT_EQ (SORREL::Destructive, copy->mode ());

	/* the lanes' record buttons: the tape ones differ from the plain one */
	EditorCommands& ed = *EditorCommands::instance ();
	ActionManager::get_action ("Common", "show-editor")->activate ();
	run_pending ();
	RouteTimeAxisView* lanes[] = { ed.rtav_from_route (plain), ed.rtav_from_route (tape),
				       ed.rtav_from_route (copy) };
	// A button that isn't mapped has no pixels to compare, so each lane is waited for.
	for (RouteTimeAxisView* l : lanes) {
		ASSERT_TRUE (l && l->rec_enable_button);
		ASSERT_TRUE (run_until ([&] { return l->rec_enable_button->get_mapped (); }));
	}
	Glib::RefPtr<Gdk::Pixbuf> faces[3];
	for (int i = 0; i < 3; ++i) {
		// Scrolled into view right before its own picture is taken, because showing one lane may
		// push another off the screen.
		ed.ensure_time_axis_view_is_visible (*lanes[i], true);
		run_pending ();
		Glib::RefPtr<Gdk::Pixbuf> window;
		PixelBox const b = grab_face (*lanes[i]->rec_enable_button, window);
		// An empty box means the button isn't visible. It has to be caught here, as a sub-pixbuf
		// needs a width and height above zero.
		ASSERT_TRUE (b.x1 > b.x0 && b.y1 > b.y0) << "lane " << i << " on screen";
		// The cut-out shares its pixels with the window's picture and holds a reference to it, so
		// it stays valid when window goes out of scope.
		faces[i] = Gdk::Pixbuf::create_subpixbuf (window, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
	}
	PixelBox const whole { 0, 0, faces[0]->get_width (), faces[0]->get_height () };
	int const plain_to_tape = differing_pixels (faces[0], faces[1], whole);
	EXPECT_GT (plain_to_tape, 10) << "the tape icon";
	// The two tape buttons needn't match to the pixel, only be much closer to each other than to
	// the plain one. If plain and tape differ in 40 pixels, the tape pair may differ in at most 9.
	EXPECT_LT (differing_pixels (faces[1], faces[2], whole), plain_to_tape / 4) << "both tape icons";

	// Routes, template and script all go again, so that later tests find neither the lanes nor the
	// extra rows in the dialog.
	for (auto const& r : { boost::shared_ptr<SORREL::Route> (plain), boost::shared_ptr<SORREL::Route> (tape),
			       boost::shared_ptr<SORREL::Route> (copy) }) {
		s->routes ().remove_route (r);
	}
	g_unlink (Glib::build_filename (tdir, std::string ("Reels") + SORREL::template_suffix).c_str ());
	g_unlink ((dir + "/tape.lua").c_str ());
	SORREL::LuaScripting::instance ().refresh ();
	run_pending ();
}

/* Where new tracks go follows the editor's lane selection: its first lane
 * for "Before Selection", its last for "After Selection"; without one, or
 * on a lane that is no track or bus, they go last. */
TEST_F (RouteDialogs, NewTracksGoWhereTheLaneSelectionSays)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	std::vector<boost::shared_ptr<SORREL::Route>> abc;
	for (const char* n : { "Pos A", "Pos B", "Pos C" }) {
		abc.push_back (s->routes ().new_audio_track (1, 2, nullptr, 1, n).front ());
	}
	run_pending ();
	// Reads the order anew at every call, which matters after an insertion, when the lanes behind
	// it have moved.
	auto order = [] (boost::shared_ptr<SORREL::Route> const& r) { return r->presentation_info ().order (); };
	// Stands for "at the end", whatever number of routes there is.
	const uint32_t last = SORREL::PresentationInfo::max_order;

	struct Case {
		SORREL::RouteList lanes;
		::RouteDialogs::InsertAt at;
		uint32_t want;
	};
	// First and last mean the order of selecting, not the order on screen, which is why B is
	// selected before A. If A and B had the orders 4 and 5, both places would come to 5: B's own
	// order before the selection, and A's plus one after it. Going by the screen would give 4 and
	// 6.
	for (Case const& c : {
		     Case { {}, ::RouteDialogs::First, 0 },
		     Case { {}, ::RouteDialogs::BeforeSelection, last },
		     Case { {}, ::RouteDialogs::AfterSelection, last },
		     Case { { abc[1], abc[0] }, ::RouteDialogs::BeforeSelection, order (abc[1]) },
		     Case { { abc[1], abc[0] }, ::RouteDialogs::AfterSelection, order (abc[0]) + 1 },
		     Case { { abc[1] }, ::RouteDialogs::First, 0 },
		     Case { { abc[1] }, ::RouteDialogs::Last, last },
	     }) {
		SCOPED_TRACE (testing::Message () << c.lanes.size () << " lanes, place " << c.at);
		select_lanes (c.lanes);
		EXPECT_EQ (c.want, ui->translate_order (c.at));
	}

	/* through the dialog: one track after B lands between B and C */
	select_lanes ({ abc[1] });
	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	run_pending ();
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d && d->get_visible ());
	ASSERT_TRUE (d->select_row ("Audio Tracks"));
	// With a count of 1 the name is used without a number, so the track can be looked up as
	// "Between".
	d->count_field ().set_value (1);
	d->name_entry ().set_text ("Between");
	d->position_selector ().set_active_text ("After Selection");
	run_pending ();
	ASSERT_EQ (::RouteDialogs::AfterSelection, d->insert_at ());
	// Checked before the click, so that a wrong choice in the dialog can be told from a wrong
	// insertion.
	ASSERT_EQ (order (abc[1]) + 1, ui->translate_order (d->insert_at ()));
	click (*d, "Add and Close");
	auto between = s->routes ().route_by_name ("Between");
	ASSERT_TRUE (between);
	// Only the relative places are compared. With B at 5 and C at 6, the new track asks for 6, so
	// C has to move up for both checks to hold.
	EXPECT_GT (order (between), order (abc[1]));
	EXPECT_LT (order (between), order (abc[2]));
	// The selection is emptied before its lane is removed.
	select_lanes ({});
	for (auto const& r : abc) {
		s->routes ().remove_route (r);
	}
	s->routes ().remove_route (between);
	run_pending ();
}

/* With the engine stopped, adding tells the user once; closing the dialog
 * tells nothing. */
TEST_F (RouteDialogs, WithTheEngineStoppedAddingTellsOnceAndClosingTellsNothing)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	// Opened while the engine still runs. From here on the test only presents this same dialog
	// again, so what is counted comes from its responses.
	ui->add_route ();
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d);
	run_pending ();
	ASSERT_EQ (0, e->stop ());
	run_pending ();

	/* every notice that shows is counted and dismissed */
	int notices = 0;
	// A timer also fires inside a nested main loop, so a notice that ran one within the response
	// would still be dismissed and couldn't hang the test. It matches the notice by its text and
	// leaves other message dialogs alone.
	sigc::connection watch = Glib::signal_timeout ().connect (
		[&notices] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w);
				if (m && m->get_visible () &&
				    m->property_text ().get_value ().find ("communicating with the audio hardware") !=
					    std::string::npos) {
					++notices;
					// Has to close the notice at once: one still visible at the next tick would be
					// counted again.
					m->response (Gtk::RESPONSE_CANCEL);
				}
			}
			// Keeps the timer going until it is disconnected.
			return true;
		},
		20);
	// Runs the main loop for at least 40 times 10 ms, or 400 ms. That is many ticks of the 20 ms
	// timer, so a second notice that comes late is counted too.
	auto settle = [] {
		for (int i = 0; i < 40; ++i) {
			run_pending ();
			g_usleep (10000);
		}
	};
	// Each response with the number of notices it may cause.
	struct {
		int response;
		int told;
	} const cases[] = {
		{ AddRouteDialog::AddAndClose, 1 },
		{ AddRouteDialog::Add, 1 },
		{ Gtk::RESPONSE_DELETE_EVENT, 0 },
	};
	size_t const routes = ui->session ()->routes ().get_routes ()->size ();
	for (auto const& c : cases) {
		SCOPED_TRACE (c.response);
		notices = 0;
		// Needed on every pass, since an add in the pass before has closed the dialog.
		d->present ();
		run_pending ();
		d->response (c.response);
		settle ();
		EXPECT_EQ (c.told, notices);
		if (c.told) {
			EXPECT_FALSE (d->get_visible ()) << "an add closes the dialog";
		}
		EXPECT_EQ (routes, ui->session ()->routes ().get_routes ()->size ()) << "nothing is added";
	}
	// The timer's function holds a reference to the local notices, so it must not outlive this
	// test.
	watch.disconnect ();
	d->hide ();
	// The engine is shared with the other tests and has to run again for them.
	ASSERT_EQ (0, e->start ());
	run_pending ();
}

/* The dialog the Window menu opens through its proxy answers as the one
 * "Add Track, Bus or VCA..." opens, also when it is built anew (as after
 * the start-up dropped a dialog that was saved as shown). */
TEST_F (RouteDialogs, TheWindowMenusDialogAddsAndCloses)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	// Deletes the dialog, so pointers to it taken earlier are no longer valid. The next show has
	// to build a new one.
	ui->add_route_dialog_proxy ().drop_window ();
	ASSERT_FALSE (ui->add_route_dialog_ptr ());
	Glib::RefPtr<Gtk::ToggleAction> shown = ActionManager::get_toggle_action ("Window", "toggle-add-routes", true);
	// Switched off first, because setting a toggle action to the state it already has does nothing
	// and the dialog would stay away.
	shown->set_active (false);
	shown->set_active (true);
	AddRouteDialog* d = 0;
	// The dialog may be built only while the main loop runs, so the pointer is fetched again on
	// each try until it is there and mapped.
	ASSERT_TRUE (run_until ([&] { return (d = ui->add_route_dialog_ptr ()) && d->get_mapped (); }));
	ASSERT_TRUE (d->select_row ("Audio Tracks"));
	run_pending ();

	SORREL::RouteList const before = s->routes ().get_routelist ();
	GtkWidget* add = find_button (GTK_WIDGET (d->gobj ()), "Add and Close");
	ASSERT_TRUE (add);
	// A real pointer press only lands on a button that is on screen, unlike the emitted signal the
	// fixture's helper uses.
	ASSERT_TRUE (run_until ([&] { return gtk_widget_get_mapped (add); }));
	/* the real pointer, as a hand presses it */
	ASSERT_TRUE (::click (*Glib::wrap (add)));
	ASSERT_TRUE (run_until ([&] { return s->routes ().get_routelist ().size () == before.size () + 1; }))
		<< "Add and Close added nothing";
	// Not an assertion, so that the new track is still removed below if the dialog stays open.
	EXPECT_TRUE (run_until ([&] { return !d->get_visible (); })) << "and did not close";
	for (boost::shared_ptr<SORREL::Route> const& r : s->routes ().get_routelist ()) {
		if (std::find (before.begin (), before.end (), r) == before.end ()) {
			// The one route that wasn't there before must be of the kind chosen in the list. It is
			// removed again straight away.
			EXPECT_TRUE (boost::dynamic_pointer_cast<SORREL::AudioTrack> (r)) << r->name ();
			s->routes ().remove_route (r);
		}
	}
	run_pending ();
}
