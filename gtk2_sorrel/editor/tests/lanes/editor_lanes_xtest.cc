/* The editor's lanes in a running program on a session of six tracks and
 * two busses: one lane per route in presentation order, following added,
 * removed, renamed, reordered and hidden routes; the lane header per route
 * kind and height; the command bracket whose undo brings back an edit and
 * the selection; and the lanes' state across a save and a reload. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/box.h>
#include <gtkmm/textview.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "kiln/stateful_diff_command.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/core_selection.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/playlist.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "config/actions.h"
#include "config/sorrel_window.h"
#include "config/ui_configuration.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_history.h"
#include "editor/editor_lanes.h"
#include "editor/ops/select_all.h"
#include "editor/visual_change_queue.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/time_selection.h"
#include "mixer/mixer_strip.h"
#include "sorrel/control_protocol.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/solo_safe_control.h"
#include "tableau/rectangle.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

// One program and one session serve every test of the suite, so a test that renames, regroups,
// recolours or reorders a route puts it back before it ends: the next one finds its lanes by names
// such as "Track 4" and expects the first order.
class EditorLanesTest : public AppFixture
{
protected:
	// Found once in the suite's set-up and kept across a session reload, unlike s, which is
	// fetched again in SetUp and after reload_session because the session object is a new one
	// then.
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		// An early return leaves ed null, and the first assertion of SetUp then fails each test
		// before its body runs.
		if (!fresh_folders ("/tmp/mz-editor-lanes-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		// This local hides the member of the same name, which a static function cannot reach; the
		// member is filled per test in SetUp.
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		// The fourth argument is the number of routes wanted and the string is the stem of their
		// names: 6 and "Track" give "Track 1" to "Track 6".
		ASSERT_EQ (6u, s->routes ().new_audio_track (1, 2, nullptr, 6, "Track").size ());
		ASSERT_EQ (2u, s->routes ().new_audio_route (2, 2, nullptr, 2, "Bus").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// Written once here, since two of the tests import this file to make their regions.
		write_wav (home + "/tone.wav", 48000);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		// ed is tested first, so ui is not touched when the set-up stopped early. A fatal failure
		// here makes gtest skip the test's body.
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		// A fixed size gives the tests that scroll or read screen positions the same room each
		// time.
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// Mapping and allocation arrive through the event loop. A canvas not yet laid out would
		// give wrong origins and page sizes to the tests that measure them.
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		// What the previous test left selected would otherwise decide which lanes a menu or a
		// command acts on. The pending events then carry the change through before the test
		// starts.
		ed->get_selection ().clear ();
		run_pending ();
	}

	/* the session's routes in the order of presentation */
	std::vector<std::string> route_names () const
	{
		SORREL::RouteList rl = s->routes ().get_routelist (true);
		std::vector<std::string> v;
		for (auto const& r : rl) {
			v.push_back (r->name ());
		}
		return v;
	}

	// Hidden lanes stay in this list: the reload test hides "Track 5" and still expects the same
	// names as route_names, which does not filter by visibility either.
	std::vector<std::string> lane_names () const
	{
		std::vector<std::string> v;
		for (TimeAxisView* tv : ed->get_track_views ()) {
			v.push_back (tv->name ());
		}
		return v;
	}

	/* the shown lanes by their place: headers in the same order, stacked without gaps */
	void expect_laid_out ()
	{
		// y and nth grow for shown lanes only. With heights of 60, 60 and 80 and the second lane
		// hidden, the third is expected at y 60 with order 1, and the canvas is expected to be 140
		// high.
		double y = 0;
		Gtk::Container* headers = 0;
		int nth = 0;
		for (TimeAxisView* tv : ed->get_track_views ()) {
			SCOPED_TRACE (tv->name ());
			if (!tv->marked_for_display ()) {
				EXPECT_TRUE (tv->hidden ());
				// Hiding has to take the header out of its column, since a header left there would
				// shift the index of every header after it.
				EXPECT_FALSE (tv->controls_event_box ().get_parent ());
				continue;
			}
			EXPECT_FALSE (tv->hidden ());
			EXPECT_DOUBLE_EQ (y, tv->y_position ());
			EXPECT_EQ (nth, tv->order ());
			Gtk::Container* p = tv->controls_event_box ().get_parent ();
			ASSERT_TRUE (p);
			// The first shown lane settles which container is the column, and the later ones are
			// held against it.
			if (!headers) {
				headers = p;
			}
			EXPECT_EQ (headers, p) << "every header in one column";
			std::vector<Gtk::Widget*> kids = static_cast<Gtk::Box*> (p)->get_children ();
			// Guards the index into kids below. A fatal failure leaves only this helper, so the
			// calling test goes on.
			ASSERT_LT ((size_t) nth, kids.size ());
			EXPECT_EQ (&tv->controls_event_box (), kids[nth]) << "the header at its lane's place";
			y += tv->effective_height ();
			++nth;
		}
		// The lanes fill the canvas exactly: the sum of the shown heights is its full height, with
		// no space left after the last one.
		EXPECT_DOUBLE_EQ (y, ed->full_canvas_height ());
	}

	/* a menu's item labels; "-" for a separator */
	static std::vector<std::string> labels (Gtk::Menu& m)
	{
		std::vector<std::string> v;
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
			// A separator has no label as its child and so becomes "-". An entry whose child is
			// some other widget would read the same.
			v.push_back (l ? std::string (l->get_text ()) : "-");
		}
		return v;
	}

	// Gives the first entry with exactly this label, or null when there is none; the alignment
	// check uses the null to show that an entry is absent. Submenus are not searched, so a caller
	// passes the submenu itself.
	static Gtk::MenuItem* item (Gtk::Menu& m, std::string const& label)
	{
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
			if (l && l->get_text () == label) {
				return i;
			}
		}
		return 0;
	}

	/* whether the session's state file holds a route of that name */
	bool saved_route (std::string const& name) const
	{
		// Reads the file from disk instead of asking the live session, so it tells a route that is
		// merely gone from memory from one whose removal was saved.
		XMLTree t;
		// The order of the three tests matters: the root is looked at only after a successful
		// read, and its child only once there is a root.
		if (!t.read (s->path () + "/" + s->snapshot_name () + SORREL::statefile_suffix) || !t.root () ||
		    !t.root ()->child ("Routes")) {
			// A non-fatal failure is used because gtest's fatal assertions return void and cannot
			// stand in a function that returns bool.
			ADD_FAILURE () << "no state file";
			return false;
		}
		for (XMLNode const* r : t.root ()->child ("Routes")->children ()) {
			std::string n;
			// A node without a name property is passed over instead of being compared with an
			// empty string.
			if (r->get_property ("name", n) && n == name) {
				return true;
			}
		}
		return false;
	}

	// Looks the lane up afresh on each call. It gives null once the route is gone, which the
	// removal test relies on, and it keeps no pointer that a removal or a reload would leave
	// dangling.
	RouteTimeAxisView* lane (std::string const& name) const
	{
		return ed->rtav_from_route (s->routes ().route_by_name (name));
	}
};

} // namespace

TEST_F (EditorLanesTest, ALaneForEachTrackAndBusInPresentationOrderWithItsKindsHeader)
{
	// The names are spelled out once before the comparison with the engine's own list, so that a
	// wrong order shared by both sides would still show.
	EXPECT_EQ ((std::vector<std::string> { "Track 1", "Track 2", "Track 3", "Track 4", "Track 5", "Track 6",
					       "Bus 1", "Bus 2", "Master" }),
		   lane_names ());
	EXPECT_EQ (route_names (), lane_names ());
	expect_laid_out ();
	screenshot ("editor-lanes");

	// Each flag stands for two facts: playlist_button also says whether the record button is
	// there, and group_sensitive whether the solo button is. "Master" therefore has a group button
	// that cannot be used, and neither a solo nor a record button.
	struct Kind {
		char const* route;
		bool playlist_button;
		bool group_sensitive;
	} const kinds[] = {
		{ "Track 1", true, true },
		{ "Bus 1", false, true },
		{ "Master", false, false },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.route);
		RouteTimeAxisView* l = lane (k.route);
		ASSERT_TRUE (l);
		// The lane's state id is built from the route's id and not from its name, so a rename
		// leaves it as it is.
		EXPECT_EQ ("rtav " + s->routes ().route_by_name (k.route)->id ().to_s (), l->state_id ());
		EXPECT_EQ (k.route, l->name_label_widget ().get_text ());
		// A button exists in every kind of lane, even where it is not shown. Being packed into a
		// parent is what tells a button in use from one left out, so the parent is tested and not
		// the pointer.
		EXPECT_EQ (k.playlist_button, l->playlist_button ().get_parent () != 0);
		EXPECT_TRUE (l->route_group_button ().get_parent ());
		EXPECT_EQ (k.group_sensitive, l->route_group_button ().is_sensitive ());
		EXPECT_EQ (k.playlist_button, l->rec_enable_button->get_parent () != 0) << "a record button on tracks";
		EXPECT_TRUE (l->mute_button->get_parent ());
		EXPECT_EQ (k.group_sensitive, l->solo_button->get_parent () != 0) << "no solo on the master bus";
		EXPECT_EQ (TimeAxisView::preset_height (HeightNormal), l->current_height ());
		for (SorrelWidgets::SorrelButton* b :
		     { l->mute_button, l->solo_button, l->rec_enable_button, &l->playlist_button (),
		       &l->automation_button (), &l->route_group_button () }) {
			EXPECT_EQ (SorrelWidgets::SorrelButton::TrackHeader, b->tweaks ()) << b->get_text ();
		}
	}

	/* a mix bus (the first busses are) is shown by its own editor flag, not by the hidden one */
	RouteTimeAxisView* bus = lane ("Bus 1");
	// The flag checks below hold only for a mix bus, so the test stops here if this bus is not
	// one.
	ASSERT_NE (0, bus->route ()->mix_bus_number ());
	EXPECT_TRUE (bus->marked_for_display ());
	// The return value says whether the call changed anything, not whether the lane is shown now.
	EXPECT_FALSE (bus->set_marked_for_display (true)) << "already shown: no change";
	EXPECT_TRUE (bus->set_marked_for_display (false));
	// The flags are read after the lane was hidden: the editor's own flag must be set while the
	// general Hidden one stays clear.
	SORREL::PresentationInfo::Flag const f = bus->route ()->presentation_info ().flags ();
	EXPECT_TRUE (f & SORREL::PresentationInfo::MartenEditorHidden);
	EXPECT_FALSE (f & SORREL::PresentationInfo::Hidden);
	EXPECT_FALSE (bus->marked_for_display ());
	EXPECT_TRUE (bus->set_marked_for_display (true));
	run_pending ();

	/* below the Normal height the second row goes; above it comes back; a redraw only for a change */
	RouteTimeAxisView* t = lane ("Track 2");
	// Declared before the connection, so the connection is destroyed first and its handler cannot
	// reach the counter after that has gone.
	int redraws = 0;
	Kiln::ScopedConnection c;
	t->route ()->gui_changed.connect_same_thread (
		c, [&] (std::string what, void*) { redraws += what == "track_height"; });
	// Each entry holds the height to set, whether the second row is then visible, and the redraws
	// counted since the start. From Normal the steps Small, Small, Large, Normal give 1, 1, 2, 3,
	// and the lane ends at the height it began with.
	for (auto const& h : { std::make_tuple (HeightSmall, false, 1), std::make_tuple (HeightSmall, false, 1),
			       std::make_tuple (HeightLarge, true, 2), std::make_tuple (HeightNormal, true, 3) }) {
		t->set_height_enum (std::get<0> (h));
		SCOPED_TRACE (t->current_height ());
		for (SorrelWidgets::SorrelButton* b :
		     { &t->route_group_button (), &t->automation_button (), &t->playlist_button () }) {
			EXPECT_EQ (std::get<1> (h), b->get_visible ());
		}
		EXPECT_EQ (std::get<1> (h), t->lane_meter ().gain_slider ().get_visible ());
		for (SorrelWidgets::SorrelButton* b : { t->mute_button, t->solo_button, t->rec_enable_button }) {
			EXPECT_TRUE (b->get_visible ()) << "the first row at every height";
		}
		EXPECT_EQ (std::get<2> (h), redraws) << "the same height twice asks once";
	}
	// The height changes must be worked off before the lanes are measured, as a lane's place
	// depends on the heights above it.
	run_pending ();
	expect_laid_out ();
}

TEST_F (EditorLanesTest, AddedAndRemovedRoutesBringAndTakeTheirLanes)
{
	size_t const before = ed->get_track_views ().size ();
	// With another lane selected beforehand, the later check shows that the new lane replaces the
	// selection and does not merely join it.
	ed->get_selection ().set (lane ("Track 1"));

	boost::shared_ptr<SORREL::Route> added = s->routes ().new_audio_track (1, 2, nullptr, 1, "Added").front ();
	run_pending ();
	RouteTimeAxisView* l = ed->rtav_from_route (added);
	ASSERT_TRUE (l);
	EXPECT_EQ (before + 1, ed->get_track_views ().size ());
	// The new route is appended after the busses' creation but is compared by presentation order,
	// so a lane simply put at the end of the list would fail.
	EXPECT_EQ (route_names (), lane_names ()) << "in its place, before the master bus";
	EXPECT_EQ (TrackViewList ({ l }), (TrackViewList) ed->get_selection ().tracks) << "the new lane alone selected";
	EXPECT_EQ (1u, ed->edit_history ().selection_op_history_length ()) << "a new selection history";
	expect_laid_out ();

	s->routes ().remove_route (added);
	// Drops the test's own reference before the events run, so that it does not keep the removed
	// route alive while its lane goes.
	added.reset ();
	run_pending ();
	EXPECT_EQ (before, ed->get_track_views ().size ());
	EXPECT_EQ (route_names (), lane_names ());
	EXPECT_TRUE (ed->get_selection ().tracks.empty ()) << "the lane left the selection with it";
	expect_laid_out ();

	/* a hidden lane leaves the column and comes back in its place */
	RouteTimeAxisView* t3 = lane ("Track 3");
	// Hiding goes through the editor, yet the result is kept in the route's presentation info.
	// Both the lane and the route are checked for that reason.
	ed->hide_track_in_display (t3);
	run_pending ();
	EXPECT_TRUE (t3->hidden ());
	EXPECT_TRUE (s->routes ().route_by_name ("Track 3")->presentation_info ().hidden ());
	// The lanes below close the gap: the top of "Track 4" must meet the bottom of "Track 2" while
	// the lane between them is hidden.
	EXPECT_DOUBLE_EQ (lane ("Track 2")->y_position () + lane ("Track 2")->effective_height (),
			  lane ("Track 4")->y_position ());
	expect_laid_out ();
	ed->show_track_in_display (t3);
	run_pending ();
	EXPECT_FALSE (t3->hidden ());
	expect_laid_out ();
}

TEST_F (EditorLanesTest, RenamingALaneRenamesItsRoute)
{
	RouteTimeAxisView* l = lane ("Track 4");
	ASSERT_TRUE (l);
	boost::shared_ptr<SORREL::Route> r = l->route ();
	// The cases run in sequence on one lane, and name is the route's name after each. Typing the
	// name it already has is accepted, blanks alone are refused and leave "Lead Vox", and blanks
	// around a name are cut off.
	struct Case {
		char const* typed;
		bool accepted;
		char const* name;
	} const cases[] = {
		{ "Track 4", true, "Track 4" },
		{ "Lead Vox", true, "Lead Vox" },
		{ "   ", false, "Lead Vox" },
		{ "  Padded  ", true, "Padded" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.typed);
		EXPECT_EQ (c.accepted, l->name_entry_changed (c.typed));
		EXPECT_EQ (c.name, r->name ());
		// The route's name is right at once, while the header's label is compared only after the
		// pending events have run.
		run_pending ();
		EXPECT_EQ (c.name, l->name_label_widget ().get_text ()) << "the header follows the route";
		EXPECT_EQ (c.name, l->name ());
	}
	/* another route's name is made unique by the engine; a reserved one is refused with a message */
	EXPECT_TRUE (l->name_entry_changed ("Track 5"));
	// Only the difference is checked, since the exact form of the unique name is the engine's
	// choice.
	EXPECT_NE ("Track 5", r->name ());
	{
		Answers a { { { true, GTK_RESPONSE_OK } } };
		// The scripted answer has to be in place before the name is entered: the entry's result
		// already depends on the reply, so the call does not return until the dialog is answered.
		a.start ();
		EXPECT_FALSE (l->name_entry_changed ("Monitor"));
		// Fatal, because the next line reads the first recorded text, which exists only if a
		// dialog was shown.
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ ("The name \"Monitor\" is reserved for MartenZeta|", a.texts[0]);
	}
	EXPECT_NE ("Monitor", r->name ());

	/* a colon only when the user keeps it */
	struct Colon {
		int answer;
		bool accepted;
		char const* name;
	} const colons[] = {
		{ GTK_RESPONSE_CANCEL, false, "Padded" },
		{ GTK_RESPONSE_DELETE_EVENT, false, "Padded" },
		{ GTK_RESPONSE_ACCEPT, true, "Vox: Lead" },
	};
	for (Colon const& c : colons) {
		SCOPED_TRACE (c.answer);
		// Each round starts from the same name without a colon, so a refused entry can be told
		// from one that kept an earlier round's name. It is set before the answers are started, as
		// it raises no question.
		l->name_entry_changed ("Padded");
		Answers a { { { true, c.answer } } };
		a.start ();
		EXPECT_EQ (c.accepted, l->name_entry_changed ("Vox: Lead"));
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ ("The use of colons (':') is discouraged in track and bus names.\nDo you want to use this "
			   "new name?|",
			   a.texts[0]);
		EXPECT_EQ (c.name, r->name ());
	}

	/* an armed track is not renamed in place; a bus always is */
	boost::shared_ptr<SORREL::Track> t = l->track ();
	t->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	EXPECT_FALSE (l->can_edit_name ());
	t->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (l->can_edit_name ());
	EXPECT_TRUE (lane ("Bus 2")->can_edit_name ());
	// The accepted colon name is still on the route here. Later tests look this lane up as "Track
	// 4".
	l->name_entry_changed ("Track 4");
	run_pending ();

	/* a double click or the edit click on the name opens the name editor */
	auto name_editor = [] () -> Gtk::Window* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->get_name () == "TrackNameEditor" && w->get_visible ()) {
				return w;
			}
		}
		return nullptr;
	};
	// The first two presses should open the editor. The other two differ from the second by the
	// missing modifier and from the first by being a single click, so each condition is tested by
	// itself.
	struct Press {
		GdkEventType type;
		guint button;
		guint state;
		bool edits;
	} const presses[] = {
		{ GDK_2BUTTON_PRESS, 1, 0, true },
		{ GDK_BUTTON_PRESS, 3, Guikit::Keyboard::PrimaryModifier, true },
		{ GDK_BUTTON_PRESS, 3, 0, false },
		{ GDK_BUTTON_PRESS, 1, 0, false },
	};
	Gtk::Label& label = l->name_label_widget ();
	for (Press const& p : presses) {
		SCOPED_TRACE (::testing::Message () << p.button << "/" << p.state);
		int x, y;
		// The handler belongs to the header's event box, so the middle of the label is converted
		// to that widget's coordinates; in the label's own it could point at another part of the
		// header.
		label.translate_coordinates (l->controls_event_box (), label.get_allocation ().get_width () / 2,
					     label.get_allocation ().get_height () / 2, x, y);
		GdkEventButton ev = {};
		ev.type = p.type;
		ev.button = p.button;
		ev.state = p.state;
		ev.x = x;
		ev.y = y;
		l->controls_ebox_button_press (&ev);
		run_pending ();
		Gtk::Window* w = name_editor ();
		EXPECT_EQ (p.edits, w != nullptr);
		// The window is closed again before the next press, or the presses that should open
		// nothing would find the one left from the round before.
		if (w) {
			w->hide ();
			run_pending ();
		}
	}
	// Opening and closing the editor without typing must leave the name as it was.
	EXPECT_EQ ("Track 4", r->name ());
}

TEST_F (EditorLanesTest, LanesFollowThePresentationOrder)
{
	std::vector<boost::shared_ptr<SORREL::Route>> tracks;
	for (auto const& r : s->routes ().get_routelist (true)) {
		if (boost::dynamic_pointer_cast<SORREL::Track> (r)) {
			tracks.push_back (r);
		}
	}
	ASSERT_EQ (6u, tracks.size ());
	// All order values are copied before the first one is changed, because the loops below
	// overwrite them route by route.
	std::vector<SORREL::PresentationInfo::order_t> orders;
	for (auto const& t : tracks) {
		orders.push_back (t->presentation_info ().order ());
	}
	/* the tracks the other way round */
	for (size_t i = 0; i < tracks.size (); ++i) {
		// The tracks trade the same six values among themselves, so the busses and the master bus
		// keep their places. With i = 0, "Track 1" takes the last track's value, and with i = 5,
		// "Track 6" takes the first one's.
		tracks[i]->set_presentation_order (orders[tracks.size () - 1 - i]);
	}
	// Both lists are read again on each pass, because the lanes follow the routes through the
	// event loop. The name checked afterwards shows that the order really changed and that the two
	// lists did not just agree as before.
	ASSERT_TRUE (run_until ([&] { return lane_names () == route_names (); }));
	EXPECT_EQ ("Track 6", lane_names ().front ());
	expect_laid_out ();

	// Puts each track back on its own saved value, which also tests the way back and leaves the
	// order the other tests expect.
	for (size_t i = 0; i < tracks.size (); ++i) {
		tracks[i]->set_presentation_order (orders[i]);
	}
	ASSERT_TRUE (run_until ([&] { return lane_names () == route_names (); }));
	EXPECT_EQ ("Track 1", lane_names ().front ());
	expect_laid_out ();
}

TEST_F (EditorLanesTest, TheHeaderShowsTheTrackNumberTheActiveStateAndTheGain)
{
	s->config.set_track_name_number (true);
	run_pending ();
	struct Number {
		char const* route;
		char const* text;
	} const numbers[] = { { "Track 1", "1" }, { "Track 6", "6" }, { "Bus 2", "2" } };
	// Tracks and busses are counted apart: the second bus shows "2", although six tracks stand
	// before it.
	for (Number const& n : numbers) {
		SCOPED_TRACE (n.route);
		RouteTimeAxisView* l = lane (n.route);
		EXPECT_EQ (n.text, l->number_label ().get_text ());
		EXPECT_TRUE (l->number_label ().get_visible ());
		// Sharing the mute button's parent shows which container holds the label. For an inactive
		// route this parent changes, as the check further down shows.
		EXPECT_EQ (l->mute_button->get_parent (), l->number_label ().get_parent ()) << "in the controls";
		int w = 0, h = 0;
		l->number_label ().get_size_request (w, h);
		EXPECT_GT (w, 0);
		EXPECT_EQ (0, w % 2) << "an even width";
	}
	EXPECT_FALSE (lane ("Master")->number_label ().get_visible ());

	/* a new order renumbers */
	boost::shared_ptr<SORREL::Route> t1 = s->routes ().route_by_name ("Track 1"),
					 t2 = s->routes ().route_by_name ("Track 2");
	// Saved because the next line overwrites it. If the two orders are a and b, the tracks become
	// b and a; the later pair of calls reads b back from the first track and then restores a from
	// this copy.
	SORREL::PresentationInfo::order_t const o1 = t1->presentation_info ().order ();
	t1->set_presentation_order (t2->presentation_info ().order ());
	t2->set_presentation_order (o1);
	// The lane is looked up by name on each pass, so the test follows the route and not the place
	// in the list.
	EXPECT_TRUE (run_until ([&] { return lane ("Track 2")->number_label ().get_text () == "1"; }));
	EXPECT_EQ ("2", lane ("Track 1")->number_label ().get_text ());
	t2->set_presentation_order (t1->presentation_info ().order ());
	t1->set_presentation_order (o1);
	EXPECT_TRUE (run_until ([&] { return lane ("Track 1")->number_label ().get_text () == "1"; }));

	/* an inactive route: the inactive header, the number beside its name,
	 * its automation lanes hidden (and not shown again when it comes back) */
	RouteTimeAxisView* l = lane ("Track 3");
	// Kept from before the route is switched off, so that the same container can be checked while
	// it is hidden and again when the number label returns to it.
	Gtk::Container* controls = l->mute_button->get_parent ();
	// The automation lanes are shown first. Otherwise the check that an inactive route hides them
	// would pass without anything having happened.
	l->show_all_automation (false);
	ASSERT_TRUE (l->gain_track () && l->gain_track ()->marked_for_display ());
	l->route ()->set_active (false);
	// The controls disappear through a signal handled by the event loop, so the checks of the
	// inactive header wait for this first.
	EXPECT_TRUE (run_until ([&] { return !controls->get_visible (); }));
	EXPECT_FALSE (l->gain_track ()->marked_for_display ());
	EXPECT_EQ ("AudioTrackControlsBaseInactiveUnselected", l->controls_event_box ().get_name ());
	EXPECT_NE (controls, l->number_label ().get_parent ());
	EXPECT_TRUE (l->number_label ().get_visible ());
	run_pending ();
	screenshot ("editor-lane-inactive");
	l->route ()->set_active (true);
	EXPECT_TRUE (run_until ([&] { return controls->get_visible (); }));
	EXPECT_EQ ("AudioTrackControlsBaseUnselected", l->controls_event_box ().get_name ());
	EXPECT_EQ (controls, l->number_label ().get_parent ());
	EXPECT_FALSE (l->gain_track ()->marked_for_display ());

	s->config.set_track_name_number (false);
	run_pending ();
	EXPECT_FALSE (lane ("Track 1")->number_label ().get_visible ());

	/* the gain slider moves the engine's gain and follows it */
	RouteTimeAxisView* g = lane ("Track 4");
	boost::shared_ptr<SORREL::AutomationControl> gain = g->route ()->gain_control ();
	// Works from the view to the engine: the slider holds the control's interface value and not
	// the gain factor, hence the comparison with get_interface. The tolerance allows for the
	// conversion to gain and back.
	g->lane_meter ().gain_slider ().get_adjustment ().set_value (0.5);
	EXPECT_NEAR (0.5, gain->get_interface (), 1e-4);
	gain->set_value (gain->normal (), Kiln::Controllable::NoGroup);
	// The other direction arrives through the event loop, so the slider is polled. The normal gain
	// is converted to interface units first, as the two scales differ.
	EXPECT_TRUE (run_until ([&] {
		return std::fabs (g->lane_meter ().gain_slider ().get_adjustment ().get_value () -
				  gain->internal_to_interface (gain->normal ())) < 1e-4;
	}));

	/* the level meter, shown as the configuration says */
	EXPECT_TRUE (g->lane_meter ().level_meter ().get_visible ());
	EXPECT_LT (0u, g->lane_meter ().level_meter ().shown_meter_count ());
	// The configuration change reaches the meter within the call, with no events run in between.
	// It is switched on again because the setting outlives this test.
	UIConfiguration::instance ().set_show_track_meters (false);
	EXPECT_FALSE (g->lane_meter ().level_meter ().get_visible ());
	UIConfiguration::instance ().set_show_track_meters (true);
	EXPECT_TRUE (g->lane_meter ().level_meter ().get_visible ());
}

TEST_F (EditorLanesTest, TheDisplayAndGroupMenusActOnTheSelectedLanes)
{
	// The expected lists cover whole menus, separators included, so an added, lost or moved entry
	// fails. A track has entries for inputs, layers, alignment, playlist, activity, duplication
	// and removal that the busses lack, and the master bus has no group entry either.
	struct Kind {
		char const* route;
		std::vector<std::string> items;
	} const kinds[] = {
		{ "Track 1", { "Color...",
			       "Comments...",
			       "Inputs...",
			       "Outputs...",
			       "-",
			       "Height",
			       "-",
			       "Layers",
			       "Alignment",
			       "-",
			       "Playlist",
			       "Group",
			       "Automation",
			       "-",
			       "Active",
			       "-",
			       "Hide",
			       "-",
			       "Duplicate...",
			       "-",
			       "Remove" } },
		{ "Bus 1",
		  { "Color...", "Comments...", "Outputs...", "-", "Height", "-", "Group", "Automation", "-", "-",
		    "Hide" } },
		{ "Master",
		  { "Color...", "Comments...", "Outputs...", "-", "Height", "-", "Automation", "-", "-", "Hide" } },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.route);
		// The menu is built for the selection, so the lane has to be selected before its menu is
		// compared.
		ed->get_selection ().set (lane (k.route));
		lane (k.route)->build_display_menu ();
		EXPECT_EQ (k.items, labels (*lane (k.route)->display_menu_ptr ()));
	}

	/* Active: the selected lanes' state, and a choice for all of them */
	RouteTimeAxisView* t3 = lane ("Track 3");
	RouteTimeAxisView* t4 = lane ("Track 4");
	TrackViewList both;
	both.push_back (t3);
	both.push_back (t4);
	ed->get_selection ().set (both);
	// One selected route off and the other on gives the mixed state, which the check item shows as
	// inconsistent and not as ticked.
	t3->route ()->set_active (false);
	t3->build_display_menu ();
	Gtk::CheckMenuItem* active = dynamic_cast<Gtk::CheckMenuItem*> (item (*t3->display_menu_ptr (), "Active"));
	ASSERT_TRUE (active);
	EXPECT_TRUE (active->get_inconsistent ());
	EXPECT_FALSE (active->get_active ());
	active->activate ();
	EXPECT_TRUE (t3->route ()->active () && t4->route ()->active ()) << "mixed: activates";
	// The menu is built anew and the item fetched again for each state. An item from an earlier
	// build shows the state of that moment and may have gone with its menu.
	t3->build_display_menu ();
	active = dynamic_cast<Gtk::CheckMenuItem*> (item (*t3->display_menu_ptr (), "Active"));
	EXPECT_TRUE (active->get_active ());
	active->activate ();
	EXPECT_FALSE (t3->route ()->active () || t4->route ()->active ()) << "all active: deactivates";
	// Both routes are switched on again, since the entries below act on the same two tracks.
	t3->route ()->set_active (true);
	t4->route ()->set_active (true);

	/* Alignment: the shared choice, set for all; none when they differ */
	t3->build_display_menu ();
	Gtk::MenuItem* align = item (*t3->display_menu_ptr (), "Alignment");
	ASSERT_TRUE (align && align->get_submenu ());
	std::vector<std::string> const choices = labels (*align->get_submenu ());
	// Fatal, because the entries are read by index below.
	ASSERT_EQ (4u, choices.size ());
	EXPECT_EQ ("Automatic (based on I/O connections)", choices[0]);
	// The style is the alignment in effect and the choice is what the user asked for. The line
	// naming the current style is present only while the choice is automatic, so the menu has four
	// entries here and three once a fixed choice is set.
	EXPECT_EQ (t3->track ()->alignment_style () == SORREL::ExistingMaterial ? "(Currently: Existing Material)"
										: "(Currently: Capture Time)",
		   choices[1]);
	item (*align->get_submenu (), "Align With Capture Time")->activate ();
	EXPECT_EQ (SORREL::UseCaptureTime, t3->track ()->alignment_choice ());
	EXPECT_EQ (SORREL::UseCaptureTime, t4->track ()->alignment_choice ());
	t3->build_display_menu ();
	align = item (*t3->display_menu_ptr (), "Alignment");
	ASSERT_TRUE (align);
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (item (*align->get_submenu (), "Align With Capture Time"))
			     ->get_active ());
	EXPECT_EQ (3u, labels (*align->get_submenu ()).size ()) << "no current style without automatic";
	// Only the second track goes back to automatic, so the two selected tracks have different
	// choices.
	t4->track ()->set_align_choice (SORREL::Automatic);
	t3->build_display_menu ();
	EXPECT_FALSE (item (*t3->display_menu_ptr (), "Alignment")) << "the tracks differ";
	// The first track follows, so that both leave the test with the automatic choice.
	t3->track ()->set_align_choice (SORREL::Automatic);

	/* Automation: the automation button's menu, for the selected lanes */
	t3->build_display_menu ();
	Gtk::MenuItem* autom = item (*t3->display_menu_ptr (), "Automation");
	ASSERT_TRUE (autom && autom->get_submenu ());
	// The same menu object serves the automation button and this submenu, so it is reached in two
	// ways but built in one.
	EXPECT_EQ (t3->automation_action_menu (), autom->get_submenu ());
	std::vector<std::string> const autos = labels (*autom->get_submenu ());
	// Looks for a few entries and not for the full list, as the remaining controls depend on the
	// route.
	for (char const* l : { "Show All Automation", "Hide All Automation", "Fader", "Mute" }) {
		EXPECT_NE (autos.end (), std::find (autos.begin (), autos.end (), l)) << l;
	}
	item (*autom->get_submenu (), "Show All Automation")->activate ();
	run_pending ();
	for (RouteTimeAxisView* t : { t3, t4 }) {
		ASSERT_TRUE (t->gain_track ());
		EXPECT_TRUE (t->gain_track ()->marked_for_display ()) << t->name ();
	}
	// The gain lane may not exist yet on a track whose automation was not shown, so its pointer is
	// tested before its state.
	EXPECT_FALSE (lane ("Track 5")->gain_track () && lane ("Track 5")->gain_track ()->marked_for_display ());
	t3->build_display_menu ();
	item (*item (*t3->display_menu_ptr (), "Automation")->get_submenu (), "Hide All Automation")->activate ();
	run_pending ();
	EXPECT_FALSE (t4->gain_track ()->marked_for_display ());

	/* Comments: the route's comment, stored when the window closes */
	t3->route ()->set_comment ("first take");
	t3->build_display_menu ();
	item (*t3->display_menu_ptr (), "Comments...")->activate ();
	ASSERT_TRUE (t3->comment_editor_window ());
	EXPECT_TRUE (t3->comment_editor_window ()->get_visible ());
	EXPECT_EQ ("Track 3: comment editor", t3->comment_editor_window ()->get_title ());
	EXPECT_EQ ("first take", t3->comment_editor_area ()->get_buffer ()->get_text ());
	t3->comment_editor_area ()->get_buffer ()->set_text ("second take");
	EXPECT_EQ ("first take", t3->route ()->comment ()) << "not while typing";
	// Closing the window by its toggle is what stores the text: the route still had the old
	// comment while the buffer already held the new one.
	t3->toggle_comment_editor ();
	EXPECT_FALSE (t3->comment_editor_window ()->get_visible ());
	EXPECT_EQ ("second take", t3->route ()->comment ());
	t3->route ()->set_comment ("");
	// The text also follows a comment set on the route while the window is hidden, so reopening it
	// would not bring back an old text.
	EXPECT_TRUE (run_until ([&] { return t3->comment_editor_area ()->get_buffer ()->get_text ().empty (); }));

	/* Group: a group for the selected routes, "No Group" takes them out */
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Drums");
	s->groups ().add_route_group (g);
	t3->build_display_menu ();
	Gtk::Menu& groups = *t3->route_group_menu ()->menu ();
	EXPECT_EQ ((std::vector<std::string> { "New Group...", "-", "No Group", "Drums" }), labels (groups));
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (item (groups, "No Group"))->get_active ());
	// Radio items can fire when one of them is made active, so merely ticking the current group
	// while the menu is built must not act as a choice.
	EXPECT_FALSE (t3->route ()->route_group ()) << "building moves nothing";
	item (groups, "Drums")->activate ();
	EXPECT_EQ (g, t3->route ()->route_group ());
	EXPECT_EQ (g, t4->route ()->route_group ());
	// Leaves one selected route in the group and one outside. Neither entry describes both then,
	// so each is shown as inconsistent.
	g->remove (t4->route ());
	t3->build_display_menu ();
	Gtk::Menu& mixed = *t3->route_group_menu ()->menu ();
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (item (mixed, "No Group"))->get_inconsistent ());
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (item (mixed, "Drums"))->get_inconsistent ());
	// The choice must work although "No Group" already applies to one of the routes; both have to
	// end without a group.
	item (mixed, "No Group")->activate ();
	EXPECT_FALSE (t3->route ()->route_group ());
	EXPECT_FALSE (t4->route ()->route_group ());

	/* a primary-modifier click on the group button takes the route out of its group */
	g->add (t3->route ());
	// The event is filled in by hand: zeroed first, then given the button's own window and the
	// modifier that tells this click from the one that opens the menu.
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.window = t3->route_group_button ().get_window ()->gobj ();
	ev.button = 1;
	ev.state = Guikit::Keyboard::PrimaryModifier;
	t3->route_group_button ().event ((GdkEvent*) &ev);
	EXPECT_FALSE (t3->route ()->route_group ());
	s->groups ().remove_route_group (g);
	ed->get_selection ().clear ();
}

TEST_F (EditorLanesTest, RemoveTakesTheSelectedTracksOnceConfirmed)
{
	// Counted before the two extra tracks are added, so that the last check shows their lanes gone
	// and no other lane with them.
	size_t const lanes = ed->get_track_views ().size ();
	ASSERT_EQ (2u, s->routes ().new_audio_track (1, 2, nullptr, 2, "Doomed").size ());
	ASSERT_TRUE (run_until ([&] { return lane ("Doomed 1") && lane ("Doomed 2"); }));
	// Puts the two tracks into the state file. Without it saved_route would not find them in the
	// rounds that refuse, and the removal would have nothing to take from the file.
	ASSERT_EQ (0, s->state ().save_state (""));
	TrackViewList sel;
	// The master bus is selected on purpose: the question must still speak of 2 tracks, and the
	// bus must still be there when they have gone.
	for (char const* n : { "Doomed 1", "Doomed 2", "Master" }) {
		sel.push_back (lane (n));
	}
	// Response 1 is the button that confirms, the one whose label is read below. Response 0 and
	// closing the window both have to leave everything in place, in memory and in the file.
	struct Round {
		int answer;
		bool removed;
	} const rounds[] = { { 0, false }, { GTK_RESPONSE_DELETE_EVENT, false }, { 1, true } };
	for (Round const& r : rounds) {
		SCOPED_TRACE (r.answer);
		// Done only in the round that removes, so that the strip holds a route that is about to go
		// and has to change to another one.
		if (r.removed) {
			/* the strip beside the lanes shows one of them */
			ActionManager::get_toggle_action ("Editor", "show-editor-mixer")->set_active (true);
			ed->set_selected_mixer_strip (*lane ("Doomed 1"));
			ASSERT_TRUE (ed->get_current_mixer_strip ());
			ASSERT_EQ (s->routes ().route_by_name ("Doomed 1"), ed->get_current_mixer_strip ()->route ());
		}
		ed->get_selection ().set (sel);
		lane ("Doomed 1")->build_display_menu ();
		std::string yes;
		// Runs while the dialog is open, as its button and title cannot be read once it has been
		// answered. A missing button or title gives an empty part in place of a null string.
		Answers a { { { true, r.answer, [&] (GtkWidget* d) {
				       GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d), 1);
				       char const* t = gtk_window_get_title (GTK_WINDOW (d));
				       yes = std::string (b ? gtk_button_get_label (GTK_BUTTON (b)) : "") + "|" +
					     (t ? t : "");
			       } } } };
		a.start ();
		item (*lane ("Doomed 1")->display_menu_ptr (), "Remove")->activate ();
		EXPECT_TRUE (lane ("Doomed 1")) << "not before the idle callback";
		// Waits until the question has been answered, and the pending events then complete the
		// removal before its result is looked at.
		ASSERT_TRUE (run_until ([&] { return a.done == 1; }));
		run_pending ();
		EXPECT_EQ ("Do you really want to remove 2 tracks?\n(You may also lose the playlists associated with "
			   "the tracks)\n\nThis action cannot be undone, and the session file will be overwritten!|",
			   a.texts[0]);
		EXPECT_EQ ("Yes, remove them.|Remove tracks", yes);
		EXPECT_EQ (r.removed,
			   !s->routes ().route_by_name ("Doomed 1") && !s->routes ().route_by_name ("Doomed 2"));
		EXPECT_EQ (r.removed, !lane ("Doomed 1"));
		EXPECT_TRUE (s->routes ().master_out ()) << "the master bus is never removed";
		// The file is rewritten only by a real removal: after a refusal the route saved above is
		// still in it.
		EXPECT_EQ (r.removed, !saved_route ("Doomed 1")) << "saved once removed";
		if (r.removed) {
			ASSERT_TRUE (ed->get_current_mixer_strip ());
			EXPECT_EQ (s->routes ().master_out (), ed->get_current_mixer_strip ()->route ())
				<< "the strip goes to the master bus";
			EXPECT_FALSE (s->state ().state_saving_suspended ());
		}
	}
	EXPECT_EQ (lanes, ed->get_track_views ().size ());
	ed->get_selection ().clear ();
}

TEST_F (EditorLanesTest, TheCommandBracketUndoesAnEditWithTheSelection)
{
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	// A region of 4800 samples taken from the start of the file, added to the playlist at 48000.
	boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "moved", 0, 4800);
	lane ("Track 1")->track ()->playlist ()->add_region (r, 48000);
	/* the track's lane shows it */
	StreamView* view = lane ("Track 1")->view ();
	ASSERT_TRUE (view) << "an audio lane with its region container";
	ASSERT_TRUE (run_until ([&] { return view->find_view (r) != 0; }));
	// Samples per pixel. The view is expected at the rounded quotient: at 480 samples per pixel,
	// position 48000 would be x = 100.
	double const spp = (double) ed->get_current_zoom ();
	// Finds the view again on each call, so no pointer is kept across an undo or a redo.
	auto shown_at = [&] () { return view->find_view (r)->get_canvas_group ()->position ().x; };
	EXPECT_DOUBLE_EQ (std::round (48000 / spp), shown_at ());
	Selection& sel = ed->get_selection ();
	Glib::RefPtr<Gtk::Action> undo = ActionManager::get_action ("Editor", "undo");
	Glib::RefPtr<Gtk::Action> redo = ActionManager::get_action ("Editor", "redo");
	ASSERT_TRUE (undo && redo);

	// The order matters: the old changes are cleared first, so that the command built after the
	// move holds this move alone and its undo goes back one step only. The caller must have opened
	// a bracket for the command to go into.
	auto move = [&] (samplepos_t to) {
		r->clear_changes ();
		r->set_position (to);
		s->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	};

	// The selection before the bracket differs from the one set inside it, 1000 against 5000, so
	// an undo and a redo can each be recognised by the start they bring back.
	sel.set (1000, 2000);
	uint32_t const depth = s->undo ().undo_depth ();
	ed->begin_reversible_command ("move region");
	ed->begin_reversible_command ("inner");
	move (96000);
	ed->commit_reversible_command ();
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "the inner commit closes nothing";
	sel.set (5000, 6000);
	ed->commit_reversible_command ();
	run_pending ();
	// The two nested brackets make a single step, and it carries the name given to the outer one.
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("move region", s->undo ().next_undo ());
	EXPECT_EQ ("Undo (move region)", undo->property_label ().get_value ());
	EXPECT_FALSE (redo->get_sensitive ());
	EXPECT_EQ (1u, ed->edit_history ().selection_op_history_length ())
		<< "an edit starts the selection history again";
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());

	// Called on the session and not on the editor: the selection must come back all the same.
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (48000, r->position ()) << "the region back where it was";
	EXPECT_TRUE (run_until ([&] { return shown_at () == std::round (48000 / spp); })) << "and its view";
	ASSERT_EQ (1u, sel.time.size ());
	EXPECT_EQ (1000, sel.time.front ().start) << "and the selection from before the edit";
	EXPECT_EQ ("Redo (move region)", redo->property_label ().get_value ());
	EXPECT_TRUE (redo->get_sensitive ());
	s->undo ().redo (1);
	run_pending ();
	EXPECT_EQ (96000, r->position ());
	EXPECT_EQ (5000, sel.time.front ().start);
	EXPECT_EQ ("Redo", redo->property_label ().get_value ());

	/* an aborted bracket leaves no step and no saved selection */
	ed->begin_reversible_command ("dropped");
	ed->begin_reversible_command ("dropped inside");
	move (0);
	// One abort ends both nested levels, in the editor's count and in the session's, and the undo
	// history stays at the length it had.
	ed->abort_reversible_command ();
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
	EXPECT_EQ (0u, s->undo ().reversible_command_depth ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());

	/* a bracket opened on the session holds the editor's: one count for both */
	s->undo ().begin_reversible_command ("outer");
	ed->begin_reversible_command ("inner");
	EXPECT_EQ (2u, ed->edit_history ().reversible_command_depth ());
	move (48000);
	// The shared count goes from 2 to 1 here. Only the session's own commit brings it to 0 and
	// adds the step, under the outer name.
	ed->commit_reversible_command ();
	EXPECT_EQ (1u, ed->edit_history ().reversible_command_depth ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "the editor's commit closes nothing";
	s->undo ().commit_reversible_command ();
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
	EXPECT_EQ (depth + 2, s->undo ().undo_depth ());
	EXPECT_EQ ("outer", s->undo ().next_undo ());

	/* selection changes have their own history: three steps, three undos, and a new step drops the undone */
	sel.clear ();
	// Starts the history with one entry, the empty selection just made. The three steps below
	// bring it to four.
	ed->edit_history ().begin_selection_op_history ();
	for (samplepos_t start : { 100, 200, 300 }) {
		ed->begin_reversible_selection_op ("select");
		sel.set (start, start + 50);
		ed->commit_reversible_selection_op ();
	}
	EXPECT_EQ (4u, ed->edit_history ().selection_op_history_length ());
	Glib::RefPtr<Gtk::Action> sel_undo = ActionManager::get_action ("Editor", "undo-last-selection-op");
	// From the newest entry, 300, two undos lead to 200 and 100. A third reaches the empty start,
	// where the action is switched off because nothing lies before it.
	for (samplepos_t expect : { 200, 100 }) {
		ed->undo_selection_op ();
		ASSERT_EQ (1u, sel.time.size ());
		EXPECT_EQ (expect, sel.time.front ().start);
		EXPECT_TRUE (sel_undo->get_sensitive ());
	}
	ed->undo_selection_op ();
	EXPECT_TRUE (sel.time.empty ()) << "the first state";
	EXPECT_FALSE (sel_undo->get_sensitive ());
	// Two redos lead from the empty entry over 100 to 200. The new step then replaces 300, leaving
	// empty, 100, 200 and 900, so the length is four again and one undo gives 200.
	ed->redo_selection_op ();
	ed->redo_selection_op ();
	EXPECT_EQ (200, sel.time.front ().start);
	ed->begin_reversible_selection_op ("select");
	sel.set (900, 950);
	ed->commit_reversible_selection_op ();
	EXPECT_EQ (4u, ed->edit_history ().selection_op_history_length ()) << "the one undone entry gave way";
	ed->undo_selection_op ();
	EXPECT_EQ (200, sel.time.front ().start);
	sel.clear ();
}

TEST_F (EditorLanesTest, TheLanesStateSurvivesSaveAndReload)
{
	lane ("Track 2")->set_height_enum (HeightLarger);
	lane ("Bus 1")->set_height_enum (HeightSmall);
	ed->hide_track_in_display (lane ("Track 5"));
	// Kept as a number, since the lane it is read from does not outlive the reload.
	uint32_t const larger = lane ("Track 2")->current_height ();
	run_pending ();
	ASSERT_EQ (0, ui->save_state_canfail ());

	ASSERT_NO_FATAL_FAILURE (reload_session ());
	// The reload replaced the session, so the fixture's pointer is fetched again before lane or
	// route_names uses it.
	s = ui->session ();
	ASSERT_TRUE (s);
	// The editor completes its lanes in idle callbacks; heights and places are settled only after
	// it has idled.
	ASSERT_TRUE (run_until ([this] { return ed->have_idled (); }));
	EXPECT_EQ (route_names (), lane_names ());
	EXPECT_EQ (larger, lane ("Track 2")->current_height ());
	EXPECT_EQ (TimeAxisView::preset_height (HeightSmall), lane ("Bus 1")->current_height ());
	// A lane whose height was not changed shows that the saved heights went to the right lanes.
	EXPECT_EQ (TimeAxisView::preset_height (HeightNormal), lane ("Track 3")->current_height ());
	EXPECT_TRUE (lane ("Track 5")->hidden ());
	expect_laid_out ();
	screenshot ("editor-lanes-reloaded");
	ed->show_track_in_display (lane ("Track 5"));
}

TEST_F (EditorLanesTest, SelectionChangesReachTheCanvasTheSessionTheSurfacesAndTheImportBrowser)
{
	Selection& sel = ed->get_selection ();
	/* tall lanes, so that the last ones lie below the view */
	for (TimeAxisView* tv : ed->get_track_views ()) {
		// Seven lanes stand before "Bus 2", so at 400 each its top is at about 2800, far below
		// what an 800 high window can show.
		tv->set_height (400);
	}
	run_pending ();
	RouteTimeAxisView* last = lane ("Bus 2");
	ASSERT_TRUE (last);
	// True only when the whole lane is within the page, its top edge and its bottom edge.
	auto shows_last = [&] {
		double const top = ed->get_y_origin ();
		double const page = ed->vertical_adjustment ().get_page_size ();
		return last->y_position () >= top && last->y_position () + last->current_height () <= top + page;
	};
	// Scrolling is queued as a visual change, so the origin is checked only when the queue has
	// nothing pending. A failed assertion here leaves the lambda, not the test.
	auto to_top = [] {
		ed->reset_y_origin (0);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		ASSERT_DOUBLE_EQ (0, ed->get_y_origin ());
	};
	to_top ();
	// Without this the later check could pass with no scrolling at all.
	ASSERT_FALSE (shows_last ());
	ed->set_selected_track (*last, Selection::Set);
	run_pending ();
	EXPECT_TRUE (shows_last ()) << "the canvas scrolled to the lane selected last";
	// Both ways of selecting everything start from an empty selection and the top of the canvas,
	// so any scroll they caused would show as an origin other than 0.
	for (auto const& all : std::vector<std::function<void ()>> { [] { ed->select_all_tracks (); },
								     [] { ed->select_all_visible_lanes (); } }) {
		sel.clear ();
		to_top ();
		all ();
		run_pending ();
		EXPECT_FALSE (sel.tracks.empty ());
		EXPECT_DOUBLE_EQ (0, ed->get_y_origin ()) << "selecting all does not scroll";
	}

	/* the surfaces hear of the selected stripables, in selection order */
	sel.clear ();
	// The track is set first and the bus added after it; the list is checked by index because its
	// order has to be the order of selection.
	sel.set (lane ("Track 3"));
	sel.add (lane ("Bus 1"));
	run_pending ();
	SORREL::StripableNotificationListPtr told = SORREL::ControlProtocolManager::instance ().last_selection ();
	ASSERT_TRUE (told);
	ASSERT_EQ (2u, told->size ());
	EXPECT_EQ (s->routes ().route_by_name ("Track 3"), (*told)[0].lock ());
	EXPECT_EQ (s->routes ().route_by_name ("Bus 1"), (*told)[1].lock ());

	/* the session's range follows the time selection; an empty one clears it */
	samplepos_t start = -1, end = -1;
	sel.set (48000, 96000);
	run_pending ();
	ASSERT_TRUE (s->ranges ().get_range_selection (start, end));
	EXPECT_EQ (48000, start);
	// Compared with the selection's own end and not with 96000, so the test does not depend on
	// whether the end sample is counted in.
	EXPECT_EQ (sel.time.end_sample (), end);
	// Guards the calls to front below, which need a list that is not empty.
	ASSERT_FALSE (ActionManager::time_selection_sensitive_actions.empty ());
	EXPECT_TRUE (ActionManager::time_selection_sensitive_actions.front ()->get_sensitive ());
	sel.clear_time ();
	run_pending ();
	EXPECT_FALSE (s->ranges ().get_range_selection (start, end));
	EXPECT_FALSE (ActionManager::time_selection_sensitive_actions.front ()->get_sensitive ());

	/* an automation control selected in the session selects its lane */
	StripableTimeAxisView* t1 = dynamic_cast<StripableTimeAxisView*> (lane ("Track 1"));
	ASSERT_TRUE (t1 && t1->gain_track ());
	// The mark alone does not lay the lanes out; the redisplay that follows gives the gain lane
	// its place.
	t1->gain_track ()->set_marked_for_display (true);
	ed->lanes ().redisplay_track_views ();
	sel.clear ();
	// The editor's selection and the session's are cleared separately, so that what is selected
	// afterwards can only come from the add below.
	s->selection ().clear_stripables ();
	s->selection ().add (s->routes ().route_by_name ("Track 1"),
			     s->routes ().route_by_name ("Track 1")->gain_control ());
	run_pending ();
	EXPECT_TRUE (t1->gain_track ()->selected ()) << "the gain lane is selected";
	EXPECT_FALSE (t1->selected ()) << "its track lane is not";
	told = SORREL::ControlProtocolManager::instance ().last_selection ();
	// The surfaces are told of the route that owns the control, although the editor selects only
	// the gain lane.
	ASSERT_TRUE (told && told->size () == 1);
	EXPECT_EQ (s->routes ().route_by_name ("Track 1"), (*told)[0].lock ());
	t1->gain_track ()->set_marked_for_display (false);
	ed->lanes ().redisplay_track_views ();

	/* the import browser offers the files that the selected tracks take */
	ed->external_audio_dialog ();
	SoundFileOmega* browser = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (browser);
	auto filter = [&] {
		/* by the toolkit's own calls: the filters' wrappers went with the browser's constructor */
		GtkFileFilter* f = gtk_file_chooser_get_filter (GTK_FILE_CHOOSER (browser->chooser ().gobj ()));
		char const* name = f ? gtk_file_filter_get_name (f) : 0;
		return std::string (name ? name : "");
	};
	// With an audio track selected the browser offers audio files alone; with no track selected
	// MIDI files are offered too.
	sel.set (lane ("Track 2"));
	run_pending ();
	EXPECT_EQ ("Audio files", filter ());
	sel.clear ();
	run_pending ();
	EXPECT_EQ ("Audio and MIDI files", filter ());
	browser->hide ();

	// The tall lanes would change the places and heights that later tests work with.
	for (TimeAxisView* tv : ed->get_track_views ()) {
		tv->reset_height ();
	}
	sel.clear ();
	run_pending ();
}

TEST_F (EditorLanesTest, TheHeaderShowsSoloSafeAndOpensItsGroupMenuAtTheButton)
{
	RouteTimeAxisView* l = lane ("Track 5");
	boost::shared_ptr<SORREL::Route> r = l->route ();

	/* a solo-safe route's solo button looks insensitive */
	EXPECT_FALSE (l->solo_button->visual_insensitive ());
	r->solo_safe_control ()->set_value (1, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return l->solo_button->visual_insensitive (); }));
	r->solo_safe_control ()->set_value (0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return !l->solo_button->visual_insensitive (); }));

	/* a click on the header shows the clicked lane in the editor's mixer
	 * strip, also when the selection stays as it was */
	Selection& sel = ed->get_selection ();
	sel.set (l);
	run_pending ();
	// The selection is already this lane while the strip shows another track. The click therefore
	// changes no selection, and the strip has to follow it without a selection signal.
	ed->set_selected_mixer_strip (*lane ("Track 2"));
	ASSERT_EQ (s->routes ().route_by_name ("Track 2"), SORREL::ControlProtocol::first_selected_stripable ());
	GdkEventButton click = {};
	// The selection is made when the button is released, so a release event is passed and not a
	// press.
	click.type = GDK_BUTTON_RELEASE;
	click.button = 1;
	l->selection_click (&click);
	run_pending ();
	EXPECT_EQ (r, SORREL::ControlProtocol::first_selected_stripable ());
	sel.clear ();
	run_pending ();

	/* button 1 on the group button: the menu opens at the button, not at
	 * the pointer, which is far away */
	l->set_height (TimeAxisView::preset_height (HeightLarge));
	ed->ensure_time_axis_view_is_visible (*l, false);
	run_pending ();
	Gtk::Widget& button = l->route_group_button ();
	ASSERT_TRUE (run_until ([&] { return button.get_mapped (); }));
	int bx = 0, by = 0;
	ASSERT_TRUE (screen_origin (button, bx, by));
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	// Moves the pointer to the far corner of the screen, so that a menu placed at the pointer
	// cannot be mistaken for one placed at the button.
	ASSERT_TRUE (move_pointer (screen->get_width () - 5, screen->get_height () - 5));
	GdkEventButton press = {};
	press.type = GDK_BUTTON_PRESS;
	press.window = button.get_window ()->gobj ();
	press.button = 1;
	press.time = GDK_CURRENT_TIME;
	EXPECT_TRUE (l->route_group_button ().event ((GdkEvent*) &press));
	Gtk::Menu* menu = l->route_group_menu () ? l->route_group_menu ()->menu () : nullptr;
	ASSERT_TRUE (menu);
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); }));
	int mx = 0, my = 0;
	// The origin of the menu's own top-level window is in screen coordinates, the same as those
	// taken for the button.
	menu->get_toplevel ()->get_window ()->get_origin (mx, my);
	// Allows the button's width and 40 pixels more, so either edge of the button may be used to
	// align the menu.
	EXPECT_LT (std::abs (mx - bx), button.get_allocation ().get_width () + 40) << "beside the button";
	EXPECT_LT (mx, screen->get_width () - 100) << "not where the pointer is";
	menu->popdown ();
	run_pending ();

	/* the track number stands on the lane's colour */
	s->config.set_track_name_number (true);
	// Kept so that the route gets its own colour back at the end.
	uint32_t const before = r->presentation_info ().color ();
	l->set_color (0xe0c020ff);
	ASSERT_TRUE (run_until ([&] { return l->number_label ().inactive_color () == 0xe0c020ff; }));
	ASSERT_TRUE (run_until ([&] { return l->number_label ().get_mapped (); }));
	Gtk::Allocation const na = l->number_label ().get_allocation ();
	Glib::RefPtr<Gdk::Pixbuf> const shown = grab_pixels (l->number_label ());
	// Taken 3 pixels in from the left edge at half height, where the fill shows and not the
	// digits. The allocation's offsets are added because the picture is addressed in window
	// coordinates.
	uint32_t const fill = pixel_at (shown, na.get_x () + 3, na.get_y () + na.get_height () / 2);
	// The pixel has no alpha byte, unlike the colour set above: 0xe0c020 splits into 0xe0, 0xc0
	// and 0x20. A difference of up to 3 per channel is let through.
	EXPECT_NEAR (0xe0, (int) (fill >> 16), 3);
	EXPECT_NEAR (0xc0, (int) ((fill >> 8) & 0xff), 3);
	EXPECT_NEAR (0x20, (int) (fill & 0xff), 3);
	l->set_color (before);
	s->config.set_track_name_number (false);
	l->set_height (TimeAxisView::preset_height (HeightNormal));
	run_pending ();
}

TEST_F (EditorLanesTest, TheLaneDrawsATimeStretchAndGivesTheObjectsOfItsBandOnce)
{
	RouteTimeAxisView* l = lane ("Track 6");
	ASSERT_TRUE (l->view ());

	/* a time stretch in progress: a box over the band of the region's layer */
	uint32_t const h = l->current_height ();
	// An integer, so that the divisions below drop the remainder as the expected pixel positions
	// do.
	int64_t const z = ed->get_current_zoom ();
	// Layers are stacked upwards, layer 0 at the bottom. Of n layers, layer i reaches from (n - 1
	// - i) * h / n to (n - i) * h / n: with h = 70, layer 1 of 4 covers 35 to 52, the remainder
	// being dropped after the multiplication.
	struct Band {
		int layers, layer;
		uint32_t top, bottom;
	} const bands[] = { { 1, 0, 0, h }, { 4, 1, 2 * h / 4, 3 * h / 4 }, { 4, 3, 0, h / 4 } };
	for (Band const& b : bands) {
		SCOPED_TRACE (b.layer);
		l->show_timestretch (48000, 96000, b.layers, b.layer);
		SorrelCanvas::Rectangle* box = l->timestretch_rect ();
		ASSERT_TRUE (box);
		EXPECT_TRUE (box->visible ());
		SorrelCanvas::Rect const got = box->get ();
		EXPECT_DOUBLE_EQ ((double) (48000 / z), got.x0);
		// The box ends at the last sample inside the range: at 100 samples per pixel that is pixel
		// 959, where 96000 itself would give 960.
		EXPECT_DOUBLE_EQ ((double) (95999 / z), got.x1);
		EXPECT_DOUBLE_EQ ((double) b.top, got.y0);
		EXPECT_DOUBLE_EQ ((double) b.bottom, got.y1);
	}
	EXPECT_NE (0u, l->timestretch_rect ()->fill_color () & 0xff) << "a theme colour, not the missing one";
	l->hide_timestretch ();
	EXPECT_FALSE (l->timestretch_rect ()->visible ());

	/* a region and two gain points on the track */
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::Region> reg = SORREL::AudioRegion::create (*s, sl, "band", 0, 24000);
	l->track ()->playlist ()->add_region (reg, 0);
	ASSERT_TRUE (run_until ([&] { return l->view ()->find_view (reg) != 0; }));
	l->show_all_automation (false);
	run_pending ();
	ASSERT_TRUE (l->gain_track () && l->gain_track ()->line ());
	boost::shared_ptr<SORREL::AutomationList> gain = l->route ()->gain_control ()->alist ();
	gain->add (0, 1.0, false, false);
	gain->add (24000, 0.5, false, false);
	// The line makes its points from the list through the event loop, and the selections below
	// need both of them to exist.
	ASSERT_TRUE (run_until ([&] { return l->gain_track ()->line ()->npoints () == 2; }));

	/* the region views of the lane's own band; negative bounds are the whole lane */
	std::list<Selectable*> found;
	// Well past the lane's own bottom edge, so that no region can touch the band.
	double const below = l->y_position () + l->current_height () + 10000;
	l->get_selectables (0, 48000, below, below + 10, found, false);
	EXPECT_TRUE (found.empty ()) << "a band below every lane";
	l->get_selectables (0, 48000, -1, -1, found, false);
	// The two gain points are within the same time range but are not counted, because the gain
	// lane gives out its own objects.
	EXPECT_EQ (1u, found.size ());
	// The list is emptied between the calls, so that the count belongs to one call alone.
	found.clear ();
	// A band one pixel high that only touches the top of the lane is enough to take in its region.
	l->get_selectables (0, 48000, l->y_position (), l->y_position () + 1, found, false);
	EXPECT_EQ (1u, found.size ());

	/* a toggling rubber band over the lane and its gain lane takes each object once */
	Selection& sel = ed->get_selection ();
	sel.clear ();
	TrackViewList lanes;
	lanes.push_back (l);
	// Toggling is what shows a double: an object handed over twice would be selected and
	// deselected again, and the counts would fall short of 2 points and 1 region. Only the track's
	// lane is passed in, yet the points of its gain lane must come with it.
	ed->select_all_within (0, 48000, 0, std::numeric_limits<double>::max (), lanes, Selection::Toggle, false);
	EXPECT_EQ (2u, sel.points.size ());
	for (ControlPoint* cp : sel.points) {
		EXPECT_TRUE (cp->selected ());
	}
	EXPECT_EQ (1u, sel.regions.size ());
	/* and so does toggling all of the selected lane's objects */
	sel.clear ();
	sel.set (l);
	// The objects are taken from the selected lanes, so the lane has to be in the selection before
	// they are toggled.
	ASSERT_TRUE (run_until ([&] { return sel.tracks.size () == 1; }));
	select_all_objects (*ed, Selection::Toggle);
	EXPECT_EQ (2u, sel.points.size ());
	EXPECT_EQ (1u, sel.regions.size ());

	sel.clear ();
	// The points and the region are taken out again, so the track is left without the material
	// this test added.
	gain->clear ();
	l->hide_all_automation (false);
	l->track ()->playlist ()->remove_region (reg);
	run_pending ();
}
