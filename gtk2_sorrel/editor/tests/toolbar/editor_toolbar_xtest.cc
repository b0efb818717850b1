/* The editor's toolbar and the actions behind it in a running program with
 * a session: grid type and snap mode with the rulers they show, the edit
 * point and edit mode selectors, the view's own undo, the visible lane
 * count and queued lane resizing, and following the playhead. */
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <functional>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_grid.h"
#include "editor/editor_toolbar.h"
#include "editor/lane_heights.h"
#include "editor/ops/follow.h"
#include "editor/ops/grid.h"
#include "editor/ops/view_nav.h"
#include "editor/scroll_controls.h"
#include "editor/view_history.h"
#include "editor/visual_change_queue.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "preferences/rc_option_editor.h"
#include "tests/app_fixture.h"
#include "tests/fixture.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

// One running program and one session with three audio tracks serve the whole suite. Grid, snap
// mode, edit point, zoom, selection and rulers therefore carry over from one test to the next. A
// test sets what it depends on at its start and puts back at its end what would disturb the
// others, such as the follow and stationary playhead toggles. The editor carries out view changes
// later, on idle, so the tests call settle() between asking for a view and reading it.
class EditorToolbarTest : public AppFixture
{
protected:
	// Static, because they are filled once for the suite and because the lambdas handed to
	// run_until can then use them without a capture.
	static inline Editor* ed = nullptr;
	static inline SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		// Without the folders neither ed nor s is set, and the assertion at the start of SetUp
		// then fails each test before it can use them.
		if (!fresh_folders ("/tmp/mz-toolbar-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		s = ui->session ();
		ASSERT_TRUE (s);
		// Three is the least the lane tests can do with: they index lanes[0] to lanes[2], and need
		// one lane that is not selected or not in the group.
		ASSERT_EQ (3u, s->routes ().new_audio_track (1, 2, nullptr, 3, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && s);
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// Mapping, sizing and the making of lanes happen in the main loop, after the calls that
		// ask for them. Without this wait a test could measure a canvas that has no width yet.
		ASSERT_TRUE (run_until ([] {
			return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300 &&
			       ed->get_track_views ().size () >= 3;
		}));
	}

	static void settle ()
	{
		// The queue's pending mask is 0 once no zoom or origin change is left to carry out;
		// run_pending then lets events caused by those changes through. A failed assertion returns
		// from this function only, so the calling test is marked as failed but goes on.
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }, 10000));
		run_pending ();
	}

	static void activate (char const* group, char const* name)
	{
		ActionManager::get_action (group, name)->activate ();
		run_pending ();
	}

	// Reads the state of the ruler's toggle action, not the canvas, so it tells what the editor
	// has chosen to show.
	static bool shown (char const* ruler)
	{
		return ActionManager::get_toggle_action ("Rulers", ruler)->get_active ();
	}

	/* the labels of a dropdown's menu, submenus' items after their title */
	static std::vector<std::string> items (SorrelWidgets::SorrelDropdown& d)
	{
		std::vector<std::string> v;
		for (Gtk::Widget* w : d.menu ().get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			// A separator has no label as its child and is listed as "-", which lets the expected
			// lists check where the sections of a menu are divided.
			if (!mi || !mi->get_child () || !dynamic_cast<Gtk::Label*> (mi->get_child ())) {
				v.push_back ("-");
				continue;
			}
			v.push_back (static_cast<Gtk::Label*> (mi->get_child ())->get_text ());
			if (Gtk::Menu* sub = mi->get_submenu ()) {
				// Submenu items are cast without the test made above for the top level, so each of
				// them must be a menu item with a label. The two spaces in front tell them from
				// top level items of the same list.
				for (Gtk::Widget* c : sub->get_children ()) {
					v.push_back ("  " + static_cast<Gtk::Label*> (
								    static_cast<Gtk::MenuItem*> (c)->get_child ())
								    ->get_text ());
				}
			}
		}
		return v;
	}

	// Picks an item as a user would, by activating the first top level item with this label.
	// Submenus are not searched: "1/3 (8th triplet)" would be reported as missing, which is why
	// the tests set triplet grids through set_grid_to.
	static void choose (SorrelWidgets::SorrelDropdown& d, std::string const& label)
	{
		for (Gtk::Widget* w : d.menu ().get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
			if (l && l->get_text () == label) {
				mi->activate ();
				run_pending ();
				return;
			}
		}
		// Marks the test as failed but does not end it; the checks after the call still run,
		// against the unchanged choice.
		ADD_FAILURE () << "no item " << label;
	}
};

} // namespace

TEST_F (EditorToolbarTest, GridTypeThroughItsSelectorAndActions)
{
	EXPECT_EQ ((std::vector<std::string> { "No Grid",
					       "Bar",
					       "1/4 Note",
					       "1/8 Note",
					       "1/16 Note",
					       "1/32 Note",
					       "1/64 Note",
					       "1/128 Note",
					       "-",
					       "Triplets",
					       "  1/3 (8th triplet)",
					       "  1/6 (16th triplet)",
					       "  1/12 (32nd triplet)",
					       "  1/24 (64th triplet)",
					       "Quintuplets",
					       "  1/5 (8th quintuplet)",
					       "  1/10 (16th quintuplet)",
					       "  1/20 (32nd quintuplet)",
					       "Septuplets",
					       "  1/7 (8th septuplet)",
					       "  1/14 (16th septuplet)",
					       "  1/28 (32nd septuplet)",
					       "-",
					       "Timecode",
					       "MinSec",
					       "CD Frames" }),
		   items (ed->toolbar ().grid_type_selector ()));

	// Counts the change signals, to show that a choice through the menu or an action is announced
	// once. The handler holds a reference to this counter, and the connection, declared after it,
	// is destroyed before it.
	int told = 0;
	Kiln::ScopedConnection c;
	ed->GridTypeChanged.connect_same_thread (c, [&] () { ++told; });
	// The count of 1 needs a grid other than 1/16 beforehand, as setting the grid already in force
	// sends no signal. The last tests leave 1/16 set, so this test relies on running before them.
	choose (ed->toolbar ().grid_type_selector (), "1/16 Note");
	EXPECT_EQ (GridTypeBeatDiv4, ed->grid_type ());
	EXPECT_EQ ("1/16 Note", ed->toolbar ().grid_type_selector ().get_text ());
	EXPECT_TRUE (ActionManager::get_radio_action ("Snap", "grid-type-quarters")->get_active ());
	EXPECT_EQ (1, told);
	activate ("Snap", "grid-type-beat");
	EXPECT_EQ (GridTypeBeat, ed->grid_type ());
	EXPECT_EQ (2, told);
	ed->set_grid_to (GridTypeBeat);
	EXPECT_EQ (2, told) << "the same grid again changes nothing";

	/* the plain divisions in a ring */
	ed->set_grid_to (GridTypeBeatDiv32);
	// The ring joins its ends: after the finest division, 1/128, comes no grid, and one step back
	// from no grid is 1/128 again.
	activate ("Editor", "next-grid-choice");
	EXPECT_EQ (GridTypeNone, ed->grid_type ());
	activate ("Editor", "prev-grid-choice");
	EXPECT_EQ (GridTypeBeatDiv32, ed->grid_type ());
	ed->set_grid_to (GridTypeBeatDiv3);
	activate ("Editor", "next-grid-choice");
	EXPECT_EQ (GridTypeBeatDiv3, ed->grid_type ()) << "triplets are left alone";

	/* the rulers the grid needs are shown; with rulers following the grid
	 * the others go */
	UIConfiguration& ui_config = UIConfiguration::instance ();
	// Known starting states: the minutes and seconds ruler is off, so that the CD frames grid has
	// to turn it on, and the bars and beats ruler is on, so that leaving it alone can be seen.
	ActionManager::get_toggle_action ("Rulers", "toggle-minsec-ruler")->set_active (false);
	ActionManager::get_toggle_action ("Rulers", "toggle-bbt-ruler")->set_active (true);
	ed->set_grid_to (GridTypeTimecode);
	EXPECT_TRUE (shown ("toggle-timecode-ruler"));
	EXPECT_TRUE (shown ("toggle-bbt-ruler")) << "left as it was";
	ed->set_grid_to (GridTypeCDFrame);
	EXPECT_TRUE (shown ("toggle-cd-marker-ruler"));
	EXPECT_TRUE (shown ("toggle-minsec-ruler"));
	// From here a grid also hides the rulers it has no use for. The grid is CD frames at this
	// point, so choosing timecode next is a real change; setting the same grid again would do
	// nothing and leave the rulers unchecked.
	ui_config.set_rulers_follow_grid (true);
	ed->set_grid_to (GridTypeTimecode);
	EXPECT_TRUE (shown ("toggle-timecode-ruler"));
	for (char const* r : { "toggle-tempo-ruler", "toggle-meter-ruler", "toggle-bbt-ruler", "toggle-minsec-ruler",
			       "toggle-samples-ruler" }) {
		EXPECT_FALSE (shown (r)) << r;
	}
	ed->set_grid_to (GridTypeBar);
	EXPECT_TRUE (shown ("toggle-bbt-ruler"));
	EXPECT_FALSE (shown ("toggle-timecode-ruler"));
	// Later tests expect rulers that do not follow the grid, so the option goes off first and the
	// timecode ruler, hidden by the bar grid, is then turned on again.
	ui_config.set_rulers_follow_grid (false);
	ActionManager::get_toggle_action ("Rulers", "toggle-timecode-ruler")->set_active (true);
	run_pending ();
}

TEST_F (EditorToolbarTest, SnapModeButtonAndActions)
{
	// Starts from a known mode. The steps below run off, normal, magnetic, off, and the click on
	// the button then gives magnetic again.
	activate ("Editor", "snap-off");
	EXPECT_EQ (SnapOff, ed->snap_mode ());
	EXPECT_EQ (SorrelWidgets::Off, ed->toolbar ().snap_mode_button ().active_state ());
	activate ("Editor", "snap-normal");
	EXPECT_EQ (SnapNormal, ed->snap_mode ());
	EXPECT_TRUE (ActionManager::get_radio_action ("Editor", "snap-normal")->get_active ());
	EXPECT_EQ (SorrelWidgets::ExplicitActive, ed->toolbar ().snap_mode_button ().active_state ());
	/* the toggle never lands on "Grid": from it, magnetic; from magnetic, off */
	activate ("Editor", "cycle-snap-mode");
	EXPECT_EQ (SnapMagnetic, ed->snap_mode ());
	activate ("Editor", "cycle-snap-mode");
	EXPECT_EQ (SnapOff, ed->snap_mode ());

	/* a click on the button steps the mode */
	GdkEventButton press = {};
	// The event is built by hand and given straight to the button, so no real pointer is needed.
	// Everything not set here is zero; the window has to be the button's own, as GDK events name
	// the window they belong to.
	press.type = GDK_BUTTON_PRESS;
	press.button = 1;
	press.window = ed->toolbar ().snap_mode_button ().get_window ()->gobj ();
	ASSERT_TRUE (ed->toolbar ().snap_mode_button ().event ((GdkEvent*) &press));
	EXPECT_EQ (SnapMagnetic, ed->snap_mode ());

	/* the third button: the preferences, at the page of snapping */
	RCOptionEditor* prefs = ui->preferences_ptr ();
	ASSERT_TRUE (prefs);
	// Checked before the page is looked up with at() below.
	ASSERT_TRUE (prefs->pages ().count ("Editor/Snap"));
	press.button = 3;
	ASSERT_TRUE (ed->toolbar ().snap_mode_button ().event ((GdkEvent*) &press));
	// The window comes up in the main loop, so the current page is compared only once it is
	// visible.
	ASSERT_TRUE (run_until ([&] { return prefs->window_visible (); }));
	EXPECT_EQ (prefs->notebook ().page_num (prefs->pages ().at ("Editor/Snap")->box),
		   prefs->notebook ().get_current_page ());
	EXPECT_EQ (SnapMagnetic, ed->snap_mode ()) << "the mode stays";
	// The suite shares one program, so the window is closed again before the next test uses the
	// main window.
	ActionManager::get_action ("Common", "hide-preferences")->activate ();
	run_pending ();

	/* the mode of object editing stays while editing inside regions */
	ed->set_mouse_mode (MouseDraw, true);
	// Two modes are kept. In draw mode set_snap_mode changes the internal one, while the one from
	// before, magnetic since the click on the button, is held for the return to object editing.
	ed->set_snap_mode (SnapOff);
	EXPECT_EQ (SnapOff, ed->grid ().internal_snap_mode ());
	EXPECT_EQ (SnapMagnetic, ed->grid ().pre_internal_snap_mode ());
	ed->set_mouse_mode (MouseObject, true);
	ed->set_snap_mode (SnapMagnetic);
}

TEST_F (EditorToolbarTest, AChoiceWhoseActionIsMissingIsReported)
{
	// Each case names an action to take out of its group, the call that looks it up while it is
	// gone, and the error that call has to report. The message must match the text in the editor's
	// code.
	struct {
		char const* group;
		char const* name;
		std::function<void ()> look_up;
		char const* message;
	} const cases[] = {
		{ "Editor", "snap-magnetic", [] { snap_mode_selection_done (SnapMagnetic); },
		  "programming error: Editor::snap_mode_chosen could not find action to match mode.: snap-magnetic" },
		{ "Snap", "grid-type-bar", [] { grid_type_selection_done (GridTypeBar); },
		  "programming error: Editor::grid_type_chosen could not find action to match type." },
		{ "Editor", "edit-at-mouse", [] { ed->set_edit_point_preference (EditAtMouse, true); },
		  "programming error: Editor::edit_point_action could not find action to match edit point.: "
		  "edit-at-mouse" },
	};
	// Each starting value differs from the one its case asks for, so that a choice made in spite
	// of the missing action would show in the checks after the loop.
	ed->set_snap_mode (SnapOff);
	ed->set_grid_to (GridTypeBeat);
	ed->set_edit_point_preference (EditAtPlayhead, true);
	for (auto const& c : cases) {
		SCOPED_TRACE (c.name);
		Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group (c.group);
		// This reference keeps the action alive while it is out of its group; without it the
		// action could be destroyed on removal and there would be nothing to add back.
		Glib::RefPtr<Gtk::Action> a = g->get_action (c.name);
		ASSERT_TRUE (a);
		g->remove (a);
		// A new log for each case, opened only around the call, so that a message from one case
		// cannot satisfy the check of another.
		Messages log;
		c.look_up ();
		// Put back before the message is checked: the group belongs to the running program, and
		// the following cases and tests look up actions in it.
		g->add (a);
		EXPECT_TRUE (log.has (Transmitter::Error, c.message));
	}
	/* nothing was chosen through a missing action */
	EXPECT_EQ (SnapOff, ed->snap_mode ());
	EXPECT_EQ (GridTypeBeat, ed->grid_type ());
	// The third case asked for the mouse as the edit point; the playhead is set again with the
	// action back in its group.
	ed->set_edit_point_preference (EditAtPlayhead, true);
}

TEST_F (EditorToolbarTest, EditPointAndEditMode)
{
	// The menus offer less than the settings can hold: no selected marker as an edit point here,
	// and no splice among the edit modes, although the selector can show it, as seen further down.
	EXPECT_EQ ((std::vector<std::string> { "Playhead", "Mouse" }), items (ed->toolbar ().edit_point_selector ()));
	EXPECT_EQ ((std::vector<std::string> { "Slide", "Ripple", "Lock" }),
		   items (ed->toolbar ().edit_mode_selector ()));

	choose (ed->toolbar ().edit_point_selector (), "Playhead");
	EXPECT_EQ (EditAtPlayhead, ed->edit_point ());
	choose (ed->toolbar ().edit_point_selector (), "Mouse");
	EXPECT_EQ (EditAtMouse, ed->edit_point ());
	EXPECT_TRUE (ActionManager::get_radio_action ("Editor", "edit-at-mouse")->get_active ());
	// The edit point is the mouse at this moment, so ending at the playhead shows that the action
	// did something and was not just ignored.
	activate ("Editor", "edit-at-selected-marker");
	EXPECT_EQ (EditAtPlayhead, ed->edit_point ()) << "never the marker";
	EXPECT_EQ ("Playhead", ed->toolbar ().edit_point_selector ().get_text ());
	// Both cycles have the same two stops, even the one named after the marker. Each pass starts
	// at the playhead and comes back to it, so the second action starts from the same state as the
	// first.
	for (char const* cycle : { "cycle-edit-point", "cycle-edit-point-with-marker" }) {
		activate ("Editor", cycle);
		EXPECT_EQ (EditAtMouse, ed->edit_point ()) << cycle;
		activate ("Editor", cycle);
		EXPECT_EQ (EditAtPlayhead, ed->edit_point ()) << cycle;
	}

	/* the edit mode is the engine's setting; the selector follows it */
	choose (ed->toolbar ().edit_mode_selector (), "Slide");
	EXPECT_EQ (SORREL::Slide, SORREL::Config->get_edit_mode ());
	for (char const* next : { "Ripple", "Lock", "Slide" }) {
		activate ("Editor", "cycle-edit-mode");
		EXPECT_EQ (next, ed->toolbar ().edit_mode_selector ().get_text ());
	}
	// Splice cannot be picked from the menu, so it is set in the configuration directly. The
	// selector still shows it, and cycling leads from it to lock, back into the ring of slide,
	// ripple and lock.
	SORREL::Config->set_edit_mode (SORREL::Splice);
	run_pending ();
	EXPECT_EQ ("Splice", ed->toolbar ().edit_mode_selector ().get_text ());
	activate ("Editor", "cycle-edit-mode");
	EXPECT_EQ (SORREL::Lock, SORREL::Config->get_edit_mode ());
	activate ("Editor", "set-edit-slide");
	EXPECT_EQ (SORREL::Slide, SORREL::Config->get_edit_mode ());
}

/* each zoom leaves the view it left on the undo stack */
TEST_F (EditorToolbarTest, TheViewsOwnUndo)
{
	ed->reposition_and_zoom (0, 512);
	// Each view has to be in place before the next is asked for: the changes are queued, and the
	// undo stack records the view that is left.
	settle ();
	ed->reposition_and_zoom (48000, 64);
	settle ();
	ed->view_history ().undo_visual_state ();
	settle ();
	EXPECT_EQ (512, ed->get_current_zoom ());
	EXPECT_EQ (0, ed->leftmost_sample ());
	ed->view_history ().redo_visual_state ();
	settle ();
	EXPECT_EQ (64, ed->get_current_zoom ());
	EXPECT_EQ (48000, ed->leftmost_sample ());
	// The redo has put the first view back on the undo stack, so the toggle returns to 512 samples
	// a pixel.
	activate ("Editor", "toggle-zoom");
	settle ();
	EXPECT_EQ (512, ed->get_current_zoom ()) << "back while there is a view to go back to";
}

TEST_F (EditorToolbarTest, VisibleLaneCountAndQueuedResizing)
{
	std::vector<RouteTimeAxisView*> lanes;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		lanes.push_back (dynamic_cast<RouteTimeAxisView*> (tv));
	}
	// More than three lanes would do as well: the heights expected below are worked out from
	// lanes.size().
	ASSERT_LE (3u, lanes.size ());
	uint32_t const least = TimeAxisView::preset_height (HeightSmall);

	choose (ed->toolbar ().visible_tracks_selector (), "Fit 2 tracks");
	// Heights are whole pixels, rounded down: an area 601 pixels high gives two lanes of 300.
	uint32_t const two = (uint32_t) (ed->trackviews_height () / 2);
	// Lanes are not made smaller than the small preset. In a window too low for two lanes above
	// that height, the check below would measure the limit and not the fit.
	ASSERT_GT (two, least);
	EXPECT_EQ ("2", ed->toolbar ().visible_tracks_selector ().get_text ());
	for (RouteTimeAxisView* l : lanes) {
		EXPECT_EQ (two, l->current_height ()) << l->name ();
	}
	choose (ed->toolbar ().visible_tracks_selector (), "Fit All tracks");
	EXPECT_EQ ("All", ed->toolbar ().visible_tracks_selector ().get_text ());
	EXPECT_EQ ((uint32_t) (ed->trackviews_height () / lanes.size ()), lanes[0]->current_height ());

	/* the selected lanes fill the lane area between them */
	ed->get_selection ().set (lanes[0]);
	ed->get_selection ().add (lanes[1]);
	choose (ed->toolbar ().visible_tracks_selector (), "Fit Selection");
	EXPECT_EQ (lanes[0]->current_height (), lanes[1]->current_height ());
	EXPECT_GT (lanes[0]->current_height (), (uint32_t) (ed->trackviews_height () / lanes.size ()))
		<< "taller than with all lanes fitted";
	// Not an equality, because rounding each lane down can leave a pixel of the area unused.
	EXPECT_LE (lanes[0]->current_height () + lanes[1]->current_height (), ed->trackviews_height ());

	/* a header drag: queued, applied once, to the selected lanes too */
	ed->get_selection ().set (lanes[0]);
	ed->get_selection ().add (lanes[1]);
	// Makes the lanes as tall as the area and equal, so that taking off 15 pixels stays above the
	// smallest height and both selected lanes can be compared with the same h0.
	choose (ed->toolbar ().visible_tracks_selector (), "Fit 1 track");
	uint32_t const h0 = lanes[0]->current_height ();
	uint32_t const h2 = lanes[2]->current_height ();
	// Two requests for one lane add up while they wait: -10 and -5 are applied together as -15
	// when the main loop is next idle.
	ed->add_to_idle_resize (lanes[0], -10);
	ed->add_to_idle_resize (lanes[0], -5);
	EXPECT_EQ (h0, lanes[0]->current_height ()) << "not yet";
	ASSERT_TRUE (run_until ([&] { return lanes[0]->current_height () != h0; }));
	EXPECT_EQ (h0 - 15, lanes[0]->current_height ());
	EXPECT_EQ (h0 - 15, lanes[1]->current_height ());
	EXPECT_EQ (h2, lanes[2]->current_height ()) << "not selected";
	/* no lane of the resize below the smallest height */
	ed->add_to_idle_resize (lanes[1], -(int32_t) h0);
	// The lanes are h0 - 15 high, so taking off h0 would leave -15; the height stops at the
	// smallest preset. The request names lanes[1], and lanes[0] follows because it is selected
	// too.
	ASSERT_TRUE (run_until ([&] { return lanes[0]->current_height () == least; }));
	EXPECT_EQ (least, lanes[1]->current_height ());
	// Gives up the fitted count, as when lanes have been sized by hand: the selector shows a star
	// and the count is -1.
	ed->override_visible_track_count ();
	EXPECT_EQ ("*", ed->toolbar ().visible_tracks_selector ().get_text ());
	EXPECT_EQ (-1, ed->lane_heights ().visible_track_count ());
	ed->get_selection ().clear ();

	/* the lane under a height in the lane area */
	EXPECT_EQ (lanes[1], ed->trackview_by_y_position (lanes[1]->y_position () + 2, true).first);
	EXPECT_EQ (nullptr, ed->trackview_by_y_position (-5, true).first);
}

/* A lane deleted while a resize is queued for it takes the resize along:
 * the idle pass resizes nothing that has gone. */
TEST_F (EditorToolbarTest, ALaneDeletedWithAResizeQueuedIsNotResized)
{
	size_t const lanes = ed->get_track_views ().size ();
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Going");
	ASSERT_EQ (1u, tl.size ());
	// The lane is made in answer to the new route; only then is there something to queue a resize
	// for.
	ASSERT_TRUE (run_until ([&] { return ed->rtav_from_route (tl.front ()); }));
	TimeAxisView* going = ed->rtav_from_route (tl.front ());
	TimeAxisView* staying = ed->get_track_views ().front ();
	ASSERT_NE (going, staying);
	uint32_t const h = staying->current_height ();
	// The main loop must not run between this and the removal, or the idle pass would apply the
	// resize while the lane still exists and the test would show nothing.
	ed->add_to_idle_resize (going, 20);
	s->routes ().remove_route (tl.front ());
	// Drops the test's own reference, which would otherwise keep the track alive after its removal
	// from the session. From here on the pointer going must not be used.
	tl.clear ();
	ASSERT_TRUE (run_until ([&] { return ed->get_track_views ().size () == lanes; }));
	run_pending ();
	EXPECT_EQ (h, staying->current_height ());
	/* the queue still works afterwards */
	ed->add_to_idle_resize (staying, 5);
	ASSERT_TRUE (run_until ([&] { return staying->current_height () != h; }));
	EXPECT_EQ (h + 5, staying->current_height ());
}

/* A range's rectangles are placed in pixels: a zoom places them again. */
TEST_F (EditorToolbarTest, ARangeIsDrawnAgainAtANewZoom)
{
	RouteTimeAxisView* l = dynamic_cast<RouteTimeAxisView*> (ed->get_track_views ().front ());
	ASSERT_TRUE (l);
	ed->reposition_and_zoom (0, 100);
	settle ();
	ed->get_selection ().set (l);
	ed->get_selection ().set (48000, 96000);
	run_pending ();
	// At 100 samples a pixel the range from 48000 starts at pixel 480.
	ASSERT_EQ (1u, l->used_selection_rect_list ().size ());
	EXPECT_DOUBLE_EQ (480, l->used_selection_rect_list ().front ()->rect->get ().x0);
	// One zoom further out and one further in: the range covers pixels 240 to 480 at 200 samples a
	// pixel and 1200 to 2400 at 40. The list must still hold one rectangle, moved and not added
	// to.
	for (int64_t spp : { 200, 40 }) {
		ed->reposition_and_zoom (0, spp);
		settle ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
		ASSERT_EQ (1u, l->used_selection_rect_list ().size ());
		SorrelCanvas::Rect const r = l->used_selection_rect_list ().front ()->rect->get ();
		EXPECT_DOUBLE_EQ (48000.0 / spp, r.x0) << "at zoom " << spp;
		EXPECT_DOUBLE_EQ (96000.0 / spp, r.x1) << "at zoom " << spp;
	}
	ed->get_selection ().clear ();
	run_pending ();
}

/* A route group's lanes fill the visible height and the lane between them
 * goes out of the way. */
TEST_F (EditorToolbarTest, FittingARouteGroupsLanes)
{
	std::vector<RouteTimeAxisView*> lanes;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		lanes.push_back (dynamic_cast<RouteTimeAxisView*> (tv));
	}
	ASSERT_LE (3u, lanes.size ());
	// Gives the lanes a known common height, to which the same choice has to bring them back at
	// the end.
	choose (ed->toolbar ().visible_tracks_selector (), "Fit 1 track");
	settle ();
	uint32_t const before = lanes[1]->current_height ();
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "outer");
	s->groups ().add_route_group (g);
	g->add (lanes[0]->route ());
	g->add (lanes[2]->route ());
	fit_route_group (*ed, g);
	settle ();
	// The two lanes of the group share the area, each rounded down to whole pixels.
	uint32_t const half = (uint32_t) std::floor (ed->trackviews_height () / 2);
	EXPECT_EQ (half, lanes[0]->current_height ());
	EXPECT_EQ (half, lanes[2]->current_height ());
	EXPECT_TRUE (lanes[1]->hidden ()) << "the lane between them";
	EXPECT_EQ ("Sel", ed->toolbar ().visible_tracks_selector ().get_text ());
	EXPECT_DOUBLE_EQ (lanes[0]->y_position (), ed->get_y_origin ());
	// The fit has hidden this lane, and later tests index it, so it is shown again before the
	// lanes are fitted once more.
	ed->show_track_in_display (lanes[1]);
	choose (ed->toolbar ().visible_tracks_selector (), "Fit 1 track");
	EXPECT_EQ (before, lanes[0]->current_height ());
	s->groups ().remove_route_group (g);
	run_pending ();
}

/* Stopped, a playhead past the page's right edge ends three quarters of
 * the way across, before its left edge a quarter; the toggle actions set
 * the flags. */
TEST_F (EditorToolbarTest, FollowingThePlayheadByPages)
{
	// Following is a precondition here, not something this test turns on; tests that switch it off
	// have to switch it on again.
	ASSERT_TRUE (ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead")->get_active ());
	ed->reposition_and_zoom (0, 100);
	settle ();
	samplepos_t const page = ed->current_page_samples ();
	/* through the engine: the update timer puts a stopped playhead back
	 * where the engine is */
	s->transport ().request_locate (10 * page);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 10 * page; }));
	settle ();
	// The view started at 0, so ten pages on is past its right edge: the left edge becomes 10 -
	// 3/4 = 9.25 pages. The tolerance of 100 samples is one pixel at this zoom.
	EXPECT_NEAR (10 * page - 3 * page / 4, ed->leftmost_sample (), 100);
	s->transport ().request_locate (5 * page);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 5 * page; }));
	settle ();
	// Five pages is left of the view at 9.25, so the playhead is put a quarter of the way across
	// and the left edge becomes 4.75 pages.
	EXPECT_NEAR (5 * page - page / 4, ed->leftmost_sample (), 100);
	samplepos_t const left = ed->leftmost_sample ();
	// The view now covers 4.75 to 5.75 pages with the playhead at 5, so there is no reason to
	// move.
	reset_x_origin_to_follow_playhead (*ed);
	settle ();
	EXPECT_EQ (left, ed->leftmost_sample ()) << "on the page: it stays";

	/* the engine's locate, followed by the update timer */
	s->transport ().request_locate (20 * page);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 20 * page; }));
	settle ();
	EXPECT_NEAR (20 * page - 3 * page / 4, ed->leftmost_sample (), 100);

	ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead")->set_active (false);
	EXPECT_FALSE (ed->follow_playhead ());
	s->transport ().request_locate (40 * page);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 40 * page; }));
	settle ();
	// The left edge is still at 19.25 pages, from the locate to page 20, although the playhead has
	// gone on to page 40.
	EXPECT_NEAR (20 * page - 3 * page / 4, ed->leftmost_sample (), 100) << "not following";
	ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead")->set_active (true);
	EXPECT_TRUE (ed->follow_playhead ());
	ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead")->set_active (true);
	EXPECT_TRUE (ed->stationary_playhead ());
	ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead")->set_active (false);
	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 0; }));
}

/* Rolling, page by page: the playhead past the right edge starts the next
 * page; stationary, the timeline moves under the playhead in the middle. */
TEST_F (EditorToolbarTest, FollowingThePlayheadWhileRolling)
{
	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 0; }));
	// A close zoom makes a page short, so that real playback crosses it soon: 1000 pixels would be
	// 20000 samples.
	ed->reposition_and_zoom (0, 20);
	settle ();
	samplepos_t const page = ed->current_page_samples ();
	s->transport ().request_transport_speed (1.0);
	// Waits until the playhead is well past the edge and not just at it, so that the update which
	// turns the page has had time to run.
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () > page + 4800; }, 30000));
	s->transport ().request_stop ();
	// Stopping is a request to the engine. The view and the playhead are read only after both have
	// come to rest, or they could belong to different moments.
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	settle ();
	samplepos_t const left = ed->leftmost_sample ();
	EXPECT_GT (left, page) << "the next page";
	EXPECT_LE (left, ed->playhead_cursor_sample ());

	ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead")->set_active (true);
	s->transport ().request_transport_speed (1.0);
	samplepos_t const from = ed->playhead_cursor_sample ();
	// A whole page further on, the playhead would have left the old view, so the view must have
	// moved with it.
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () > from + page; }, 30000));
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	/* the last update's move still to be carried out on idle */
	settle ();
	ed->reset_x_origin (ed->leftmost_sample ());
	settle ();
	// The tolerance is 7680 samples, 384 pixels at this zoom, because the view moves by updates
	// while the playhead runs on between them.
	EXPECT_NEAR (ed->playhead_cursor_sample () - page / 2, ed->leftmost_sample (), 4 * 1920)
		<< "the playhead in the middle, give or take an update";
	ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead")->set_active (false);
	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 0; }));
}

/* Each mouse-mode button carries its action, bound whichever of the two
 * was made first; binding again changes nothing. */
TEST_F (EditorToolbarTest, TheMouseModeButtonsCarryTheirActions)
{
	// The order is that of the toolbar's button numbers: names[i] is the action expected on
	// mouse_mode_button (i).
	char const* const names[7] = { "set-mouse-mode-object-range", "set-mouse-mode-object", "set-mouse-mode-range",
				       "set-mouse-mode-cut",          "set-mouse-mode-timefx", "set-mouse-mode-draw",
				       "set-mouse-mode-content" };
	// The first pass checks the buttons as the program made them, the second after they have been
	// bound once more.
	for (int pass = 0; pass < 2; ++pass) {
		for (int i = 0; i < 7; ++i) {
			Glib::RefPtr<Gtk::Action> a = ed->toolbar ().mouse_mode_button (i).get_related_action ();
			ASSERT_TRUE (a) << names[i];
			EXPECT_EQ (names[i], a->get_name ());
			EXPECT_EQ (ActionManager::get_action ("MouseMode", names[i]), a);
		}
		ed->toolbar ().bind_mouse_mode_buttons ();
	}
	// The action is activated through the button, so this checks the way from the button to the
	// mode. Ending with object editing leaves the mode other tests expect.
	ed->toolbar ().mouse_mode_button (2).get_related_action ()->activate ();
	EXPECT_EQ (MouseRange, ed->current_mouse_mode ());
	ed->toolbar ().mouse_mode_button (1).get_related_action ()->activate ();
	EXPECT_EQ (MouseObject, ed->current_mouse_mode ());
}

/* the snapped cursor shows only with its option on and the pointer over
 * the canvas while the edit point is the mouse */
TEST_F (EditorToolbarTest, TheSnappedCursor)
{
	SorrelCanvas::Item& line = ed->snapped_cursor ()->track_canvas_item ();
	ed->set_edit_point_preference (EditAtMouse);
	ed->set_snapped_cursor_position (48000);
	EXPECT_EQ (48000, ed->snapped_cursor ()->current_sample ());
	ed->set_edit_point_preference (EditAtPlayhead);
	// With the playhead as the edit point the new position is ignored, and 48000 from before
	// remains.
	ed->set_snapped_cursor_position (96000);
	EXPECT_EQ (48000, ed->snapped_cursor ()->current_sample ()) << "not the mouse: left alone";
	ed->set_edit_point_preference (EditAtMouse);
	UIConfiguration::instance ().set_show_snapped_cursor (false);
	// Shown by hand while the option is off, so the wait can only succeed if the editor itself
	// hides the line again.
	line.show ();
	ASSERT_TRUE (run_until ([&] { return !line.visible (); }));
	UIConfiguration::instance ().set_show_snapped_cursor (true);
}

TEST_F (EditorToolbarTest, TheToolbarAsShown)
{
	ed->set_grid_to (GridTypeBeatDiv4);
	ed->set_snap_mode (SnapMagnetic);
	ed->set_edit_point_preference (EditAtMouse);
	run_pending ();
	// The list's type is spelled out because the pointers are of different widget classes, from
	// which no common type could be deduced.
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> {
		     &ed->toolbar ().grid_type_selector (), &ed->toolbar ().snap_mode_button (),
		     &ed->toolbar ().edit_point_selector (), &ed->toolbar ().edit_mode_selector (),
		     &ed->toolbar ().visible_tracks_selector (), &ed->toolbar ().zoom_preset_selector () }) {
		EXPECT_TRUE (w->is_drawable ());
		EXPECT_GT (w->get_width (), 10);
	}
	EXPECT_EQ ("Grid Mode", ed->toolbar ().grid_type_selector ().get_tooltip_text ());
	EXPECT_EQ ("Edit Point", ed->toolbar ().edit_point_selector ().get_tooltip_text ());
	/* in one row, left to right */
	int x0, y0, x1, y1;
	// Each selector's origin is turned into the main window's coordinates; positions within their
	// own parents could not be compared.
	ed->toolbar ().edit_mode_selector ().translate_coordinates (ui->main_window_ref (), 0, 0, x0, y0);
	ed->toolbar ().grid_type_selector ().translate_coordinates (ui->main_window_ref (), 0, 0, x1, y1);
	EXPECT_LT (x0, x1);
	EXPECT_EQ (ed->toolbar ().edit_mode_selector ().get_height (),
		   ed->toolbar ().grid_type_selector ().get_height ());
	screenshot ("editor-toolbar");
}

/* The scroll arrows: left and right by a page, up and down by a lane. */
TEST_F (EditorToolbarTest, TheScrollArrows)
{
	std::vector<RouteTimeAxisView*> lanes;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		lanes.push_back (dynamic_cast<RouteTimeAxisView*> (tv));
	}
	ASSERT_LE (3u, lanes.size ());
	// With each lane as tall as the area there is enough height below for two steps down.
	choose (ed->toolbar ().visible_tracks_selector (), "Fit 1 track");
	ed->reposition_and_zoom (0, 100);
	ed->reset_y_origin (0);
	settle ();
	samplepos_t const page = ed->current_page_samples ();
	/* released at once: no repeat */
	auto press = [] (ScrollControls::Direction d) {
		// The press scrolls one step at once and would repeat while held, so the release follows
		// before the main loop runs. Settling is part of the step because the move is queued.
		ed->scroll_controls ().scroll_press (d);
		ed->scroll_controls ().scroll_release ();
		settle ();
	};
	press (ScrollControls::RIGHT);
	EXPECT_EQ (page, ed->leftmost_sample ());
	press (ScrollControls::LEFT);
	EXPECT_EQ (0, ed->leftmost_sample ());
	press (ScrollControls::DOWN);
	EXPECT_DOUBLE_EQ (lanes[1]->y_position (), ed->get_y_origin ());
	press (ScrollControls::DOWN);
	EXPECT_DOUBLE_EQ (lanes[2]->y_position (), ed->get_y_origin ());
	press (ScrollControls::UP);
	EXPECT_DOUBLE_EQ (lanes[1]->y_position (), ed->get_y_origin ());
	// Leaves the lanes at the top, as the scroll position is shared with other tests.
	ed->reset_y_origin (0);
	settle ();
}
