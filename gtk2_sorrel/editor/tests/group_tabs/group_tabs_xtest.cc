/* The route-group tabs of the mixer and the editor in a running program on
 * a session of six tracks: the tabs drawn along the grouped strips and
 * lanes, drags and clicks on them, the group menu from the tabs and from
 * the mixer's group list, and what each of its commands leaves in the
 * engine's groups, routes and VCA masters. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/route_group.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/solo_control.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/gui_object_state.h"
#include "editor/editor.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_lanes.h"
#include "lanes/route_group_dialog.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "mixer/mixer_group_tabs.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/mixer_fixture.h"
#include "tests/pointer.h"

using SORREL::Route;
using SORREL::RouteGroup;
using SORREL::RouteList;
using SORREL::VCA;

namespace {

// Drives the group tabs of a running mixer and editor through real and synthetic pointer events
// and menu activations, then reads the result back from the engine and from the drawn tabs. The
// helpers turn menus, route lists and tabs into strings, so that a test compares whole lists at
// once. One program and one session serve the whole suite, so SetUp clears groups, masters, solo,
// record arming, order and selections before a test runs. Commands that make a group stop at a
// dialog, which answer_new_group completes. Positions depend on a finished redraw, so tests call
// drawn or settle before they measure or drag.
std::string
label_of (Gtk::MenuItem& i)
{
	// The type is asked first because a separator has no label to read; without this it would come
	// out as an empty string.
	if (dynamic_cast<Gtk::SeparatorMenuItem*> (&i)) {
		return "-";
	}
	// An item whose child is no plain label gives an empty string, so it still takes its place in
	// the list and the positions of its neighbours stay right.
	Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
	std::string s = l ? std::string (l->get_text ()) : std::string ();
	return i.get_sensitive () ? s : "(" + s + ")";
}

/* a menu's items as labels: "-" a separator, "(...)" an insensitive item */
std::vector<std::string>
labels (Gtk::Menu* m)
{
	std::vector<std::string> v;
	for (Gtk::MenuItem& i : m->items ()) {
		v.push_back (label_of (i));
	}
	return v;
}

/* the item at the end of a path of labels through submenus */
Gtk::MenuItem*
item_at (Gtk::Menu* m, std::vector<std::string> const& path)
{
	// Stays null for an empty path, so the caller gets no item rather than the menu's first one.
	Gtk::MenuItem* found = nullptr;
	for (std::string const& step : path) {
		// The step before matched an item that has no submenu while labels are still left in the
		// path.
		if (!m) {
			return nullptr;
		}
		// Forgets the match of the level above. Without this a label missing here would pass for
		// found, and the search would go on from the wrong item.
		found = nullptr;
		for (Gtk::MenuItem& i : m->items ()) {
			// Compares against the decorated label, so an insensitive item is found only by its
			// name in parentheses. A test that asks for the bare label thereby also proves that
			// the item can be activated.
			if (label_of (i) == step) {
				found = &i;
				break;
			}
		}
		if (!found) {
			return nullptr;
		}
		// Null for a leaf item, which is harmless on the last step as the loop then ends.
		m = found->get_submenu ();
	}
	return found;
}

std::vector<std::string>
names (RouteList const& rl)
{
	// Keeps the order of the route list, so the comparisons in the tests check order as well as
	// membership.
	std::vector<std::string> v;
	for (auto const& r : rl) {
		v.push_back (r->name ());
	}
	return v;
}

/* the menu's layout without a group, from the group lists */
std::vector<std::string> const no_group_from_list = {
	"Create New Group From...",
	"Create New Group with Master From...",
	"-",
	"Assign Selection to VCA...",
	"Assign Record Enabled to VCA...",
	"Assign Soloed to VCA...",
	"-",
	"Enable All Groups",
	"Disable All Groups",
};

class GroupTabsTest : public MixerFixture
{
protected:
	// Shared by all tests of the suite and set once, since the program is started once.
	static inline Editor* ed = nullptr;

	static void SetUpTestSuite ()
	{
		// Leaves the function if the start failed, before the editor is asked for.
		ASSERT_NO_FATAL_FAILURE (start_suite ("/tmp/mz-group-tabs-XXXXXX", 6));
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	}

	void SetUp () override
	{
		// Brings the shared program back to a known state. EachMenuCommandChangesTheEngineAsItSays
		// also calls this function itself, once per case, so whatever is added here must bear
		// being run again in the middle of a test.
		m = Mixer_UI::instance ();
		s = ui->session ();
		ASSERT_TRUE (m && s && ed);
		ui->main_window_ref ().resize (1200, 800);
		show ("show-mixer");
		// The helpers below use strip (n) without a null check, so the strips of the six tracks
		// have to be there before a test body starts.
		ASSERT_TRUE (run_until ([&] { return m->packed_strips ().size () >= 6; }));
		for (RouteGroup* g : s->groups ().list ()) {
			s->groups ().remove_route_group (g);
		}
		for (auto const& v : s->vca_manager ().vcas ()) {
			s->vca_manager ().remove_vca (v);
		}
		for (auto const& r : s->routes ().get_routelist ()) {
			r->solo_control ()->set_value (0.0);
			// Not every route needs to have a record-enable control, whereas the solo control is
			// used unasked.
			if (r->rec_enable_control ()) {
				r->rec_enable_control ()->set_value (0.0);
			}
		}
		/* presentation order as the names say */
		for (int i = 1; i <= 6; ++i) {
			// Presentation order counts from 0: Track 1 gets 0 and Track 6 gets 5. This undoes the
			// order left by the test that collects a group, and the position checks rely on it.
			track (i)->set_presentation_order (i - 1);
		}
		// Sent after the loop, when all six orders are in place, so that the strips and lanes are
		// laid out from the finished order.
		SORREL::PresentationInfo::send_static_change (Kiln::PropertyChange (SORREL::Properties::order));
		// The "Selection..." commands work on what is selected, so a leftover strip or lane would
		// end up in the next test's group.
		m->selection ().clear ();
		ed->get_selection ().clear ();
		// The list of groups catches up with the engine from the main loop. Later waits for
		// exactly one row could be met by a stale row if the old ones were still there.
		ASSERT_TRUE (run_until ([&] { return m->groups_model ()->children ().empty (); }));
	}

	void show (const char* action)
	{
		ActionManager::get_action ("Common", action)->activate ();
		only_the_main_window ();
	}

	boost::shared_ptr<Route> track (int n) const
	{
		// Looks the track up by name, so the number stays valid after a test has changed the
		// order.
		return s->routes ().route_by_name ("Track " + std::to_string (n));
	}

	MixerGroupTabs& mixer_tabs () const { return *m->route_group_tabs (); }
	EditorGroupTabs& editor_tabs () const { return *dynamic_cast<EditorGroupTabs*> (ed->group_tabs ()); }

	MixerStrip* strip (int n) const
	{
		// Finds the strip by its route and not by its place in the list, as strips can be hidden
		// or reordered. The result is null for a track without a strip, and strip_start and
		// strip_end must not be called for one.
		for (MixerStrip* ms : m->strip_list ()) {
			if (ms->route () == track (n)) {
				return ms;
			}
		}
		return nullptr;
	}

	RouteGroup* add_group (std::string const& name, std::vector<int> const& members)
	{
		// The group is handed to the session's groups before it gets members, so the members join
		// a group the session already knows. The pointer is good until the group is removed. An
		// empty member list gives an empty group, which the colour test uses.
		RouteGroup* g = new RouteGroup (*s, name);
		s->groups ().add_route_group (g);
		for (int n : members) {
			g->add (track (n));
		}
		run_pending ();
		return g;
	}

	/* the tabs after the next redraw: start, end and the group's name */
	std::vector<std::string> drawn (GroupTabs& t)
	{
		// The tabs are worked out during a redraw, so t.tabs () would otherwise still describe the
		// old layout. Several tests call this for that effect alone, before a drag that has to hit
		// the current tabs.
		t.set_dirty ();
		settle ();
		std::vector<std::string> v;
		for (GroupTabs::Tab const& tab : t.tabs ()) {
			// Positions are cut to whole pixels to match widget allocations: a tab from 80.0 to
			// 320.0 of group Strings becomes "80..320 Strings".
			v.push_back (std::to_string ((int) tab.start) + ".." + std::to_string ((int) tab.end) + " " +
				     (tab.route_group ? tab.route_group->name () : std::string ("?")));
		}
		return v;
	}

	/* where strip n starts and ends along the mixer's tab strip */
	int strip_start (int n) const
	{
		// Moves the strip's position into the tab strip's own coordinates, those of the tabs'
		// start and end: a strip at x 180 with the tabs at x 100 starts at 80.
		return strip (n)->get_allocation ().get_x () - mixer_tabs ().get_allocation ().get_x ();
	}
	int strip_end (int n) const { return strip_start (n) + strip (n)->get_allocation ().get_width (); }

	/* answers the new-group dialog a command opened, naming the group */
	bool answer_new_group (GroupTabs& t, std::string const& name, int response = Gtk::RESPONSE_OK)
	{
		RouteGroupDialog* d = t.pending_new_group_dialog ();
		if (!d) {
			// Lets a test tell a command that opened no dialog from one that did. True means only
			// that the dialog was answered: it can still be open, as after a name that is already
			// in use.
			return false;
		}
		// The name goes in before the response, since the response is what makes the dialog's
		// owner read it.
		d->name_entry ().set_text (name);
		d->response (response);
		run_pending ();
		return true;
	}

	/* a real pointer: press at p along a tab strip, move to q, release */
	void drag_tabs (GroupTabs& t, bool vertical, int p, int q)
	{
		// With p equal to q this is a press and release on one spot, which is how the tests make a
		// click.
		int x, y;
		ASSERT_TRUE (screen_origin (t, x, y));
		// Half the strip's thickness, so the pointer stays inside it all along. For a horizontal
		// strip 16 pixels high at screen position (50, 200), p 100 and q 300 give a drag from
		// (150, 208) to (350, 208).
		int const across = (vertical ? t.get_width () : t.get_height ()) / 2;
		if (vertical) {
			ASSERT_TRUE (drag_between (x + across, y + p, x + across, y + q, 2));
		} else {
			ASSERT_TRUE (drag_between (x + p, y + across, x + q, y + across, 2));
		}
	}
	void drag_mixer_tabs (int p, int q) { drag_tabs (mixer_tabs (), false, p, q); }

	/* where track n's lane header starts and ends along the editor's tab strip */
	Gtk::Allocation lane_header (int n) const
	{
		for (TimeAxisView* tv : ed->get_track_views ()) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->route () == track (n)) {
				Gtk::Allocation a = tv->controls_event_box ().get_allocation ();
				// Only y is moved into the tab strip's coordinates, as the lanes run downwards; x
				// and width stay as the toolkit gave them. A header at y 260 with the tabs at y 80
				// comes back with y 180.
				a.set_y (a.get_y () - editor_tabs ().get_allocation ().get_y ());
				return a;
			}
		}
		// No lane shows this track. The empty rectangle makes a position check fail instead of
		// crashing.
		return Gtk::Allocation ();
	}

	/* a button event handed to the tab strip as the toolkit would */
	void press_on (GroupTabs& t, double x, double y, guint button, guint state)
	{
		// Zeroed first, so that the fields not set below hold no stray values.
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		// The strip needs its window by now, so it must have been realized. The event lives on the
		// stack, which is enough because t.event () handles it before it returns.
		ev.window = t.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.x = x;
		ev.y = y;
		ev.button = button;
		// The modifiers travel in the event itself, so no key has to be held down on the real
		// keyboard.
		ev.state = state;
		ev.time = GDK_CURRENT_TIME;
		t.event ((GdkEvent*) &ev);
		// Lets the dialog or menu that the press opened come up before the test looks for it.
		run_pending ();
	}
};

TEST_F (GroupTabsTest, ANewGroupFromTheSelectedStripsGetsATabAboveThem)
{
	for (int n : { 2, 3, 4 }) {
		m->selection ().add (strip (n), false);
	}
	ASSERT_TRUE (run_until ([&] { return m->selection ().views ().size () == 3; }));

	// Null asks for the menu of no group, and true says that it is opened from the tab area.
	Gtk::Menu* menu = mixer_tabs ().get_menu (nullptr, true);
	Gtk::MenuItem* from = item_at (menu, { "Create New Group From...", "Selection..." });
	ASSERT_TRUE (from);
	from->activate ();
	// Activating the item only opens the dialog; the group exists once the dialog has been
	// accepted, so it is looked up after this line.
	ASSERT_TRUE (answer_new_group (mixer_tabs (), "Strings"));

	RouteGroup* g = s->groups ().route_group_by_name ("Strings");
	ASSERT_TRUE (g);
	EXPECT_EQ (std::vector<std::string> ({ "Track 2", "Track 3", "Track 4" }), names (g->route_list ()));
	EXPECT_FALSE (g->has_control_master ()) << "the plain submenu makes no master";
	EXPECT_NE (0u, g->rgba ()) << "a tab gives a group without a colour one of its own";

	/* one tab, from the left edge of the second strip to the right edge of the fourth */
	std::string const want = std::to_string (strip_start (2)) + ".." + std::to_string (strip_end (4)) + " Strings";
	EXPECT_EQ (std::vector<std::string> ({ want }), drawn (mixer_tabs ()));
	EXPECT_TRUE (mixer_tabs ().get_mapped ());
	screenshot ("mixer-group-tab");

	/* the group is the strips' group in the list too */
	ASSERT_TRUE (run_until ([&] { return m->groups_model ()->children ().size () == 1; }));
}

TEST_F (GroupTabsTest, TabsFollowRunsOfAdjacentStripsAndLanes)
{
	// Track 4 stays without a group, so the strips read A A B - A and make three runs: 1 to 2, 3,
	// and 5.
	RouteGroup* a = add_group ("A", { 1, 2, 5 });
	add_group ("B", { 3 });
	// Starts at 0 because Track 1's strip sits at the left edge of the tab strip, which holds as
	// long as SetUp has put the tracks in order.
	std::string const a1 = "0.." + std::to_string (strip_end (2)) + " A";
	std::string const b = std::to_string (strip_start (3)) + ".." + std::to_string (strip_end (3)) + " B";
	std::string const a2 = std::to_string (strip_start (5)) + ".." + std::to_string (strip_end (5)) + " A";
	EXPECT_EQ (std::vector<std::string> ({ a1, b, a2 }), drawn (mixer_tabs ()))
		<< "a group split by another group's strip gets a tab per run";

	/* a hidden strip takes no space: the runs close up */
	m->hide_strip (strip (4));
	run_pending ();
	// Hiding strip 4 moves A's second run left until it touches B. B lies before the hidden strip
	// and stays where it was, and it still parts the two runs of A, so the count remains three.
	std::vector<std::string> const closed = drawn (mixer_tabs ());
	ASSERT_EQ (3u, closed.size ());
	EXPECT_EQ (b, closed[1]);
	// SetUp does not show hidden strips again, so the test has to do it for those that follow.
	m->show_strip (strip (4));
	run_pending ();

	/* the editor's strip: tabs down the lanes, a hidden lane does not split a run */
	show ("show-editor");
	ASSERT_TRUE (run_until ([&] { return editor_tabs ().get_mapped (); }));
	// A now has tracks 1, 2 and 3. Track 3 came over from B, and the single tab expected below
	// shows that B no longer covers a lane.
	a->remove (track (5));
	a->add (track (3));
	RouteTimeAxisView* lane2 = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->route () == track (2)) {
			lane2 = rtv;
		}
	}
	ASSERT_TRUE (lane2);
	lane2->set_marked_for_display (false);
	// The mark on the lane takes effect on the layout through this call, both here and when the
	// lane is brought back.
	ed->lanes ().redisplay_track_views ();
	run_pending ();
	/* from the top of Track 1's header to the bottom of Track 3's, the hidden lane between left out */
	settle ();
	// Measured after settle, as hiding lane 2 has moved lane 3 up.
	int const top = lane_header (1).get_y ();
	int const bottom = lane_header (3).get_y () + lane_header (3).get_height ();
	EXPECT_EQ (std::vector<std::string> ({ std::to_string (top) + ".." + std::to_string (bottom) + " A" }),
		   drawn (editor_tabs ()));
	screenshot ("editor-group-tab");
	// Like the mixer's strips, the lanes outlive the test, and SetUp does not bring a hidden one
	// back.
	lane2->set_marked_for_display (true);
	ed->lanes ().redisplay_track_views ();
	run_pending ();
	show ("show-mixer");
}

TEST_F (GroupTabsTest, DraggingOverStripsMakesAndReshapesGroups)
{
	drawn (mixer_tabs ());
	/* from the middle of strip 2 to the middle of strip 4: the centres of 3 and 4 lie inside */
	int const from = (strip_start (2) + strip_end (2)) / 2 + 2;
	int const to = (strip_start (4) + strip_end (4)) / 2 + 4;
	ASSERT_NO_FATAL_FAILURE (drag_mixer_tabs (from, to));
	ASSERT_TRUE (answer_new_group (mixer_tabs (), "Dragged"));
	RouteGroup* g = s->groups ().route_group_by_name ("Dragged");
	ASSERT_TRUE (g);
	EXPECT_EQ (std::vector<std::string> ({ "Track 3", "Track 4" }), names (g->route_list ()));

	/* the tab's end dragged out over strip 5 adds it; dragged back in over strip 4 drops 4 */
	drawn (mixer_tabs ());
	// Presses 3 pixels inside the tab so that its end is grabbed, not the free space beside it.
	// With strips 80 wide the end at 320 is taken at 317 and let go at 397, past strip 5's centre
	// at 360.
	ASSERT_NO_FATAL_FAILURE (drag_mixer_tabs (strip_end (4) - 3, strip_end (5) - 3));
	EXPECT_EQ (std::vector<std::string> ({ "Track 3", "Track 4", "Track 5" }), names (g->route_list ()));
	drawn (mixer_tabs ());
	// In the same numbers the end goes from 397 to 243. That leaves the centres of strips 4 and 5,
	// at 280 and 360, outside the tab, so both leave the group and Track 3 alone remains.
	ASSERT_NO_FATAL_FAILURE (drag_mixer_tabs (strip_end (5) - 3, strip_start (4) + 3));
	EXPECT_EQ (std::vector<std::string> ({ "Track 3" }), names (g->route_list ()));

	/* a click switches the group off and on; an inactive tab is drawn in its own colour */
	drawn (mixer_tabs ());
	int const mid = (strip_start (3) + strip_end (3)) / 2;
	// Pressing and releasing on the tab's middle, away from both ends, is taken as a click and not
	// as a resize.
	ASSERT_NO_FATAL_FAILURE (drag_mixer_tabs (mid, mid));
	EXPECT_FALSE (g->is_active ());
	screenshot ("mixer-inactive-group-tab");
	ASSERT_NO_FATAL_FAILURE (drag_mixer_tabs (mid, mid));
	EXPECT_TRUE (g->is_active ());

	/* cancelling the dialog of a drag leaves no group behind */
	drawn (mixer_tabs ());
	// Strips 5 and 6 belong to no group by now, so this drag starts a new one instead of changing
	// "Dragged".
	ASSERT_NO_FATAL_FAILURE (drag_mixer_tabs (strip_start (5) + 2, strip_end (6) - 2));
	ASSERT_TRUE (answer_new_group (mixer_tabs (), "Gone", Gtk::RESPONSE_CANCEL));
	// The one group left is "Dragged" from the start of the test.
	EXPECT_EQ (1u, s->groups ().list ().size ());
}

TEST_F (GroupTabsTest, RightClicksOnATabRemoveEditOrOpenTheMenu)
{
	RouteGroup* g = add_group ("Pair", { 1, 2 });
	drawn (mixer_tabs ());
	// The border between strips 1 and 2 is the middle of the tab that covers both, well away from
	// its ends.
	double const on_tab = strip_end (1);

	press_on (mixer_tabs (), on_tab, 4, 3, Guikit::Keyboard::PrimaryModifier);
	ASSERT_TRUE (mixer_tabs ().edit_group_dialog (g));
	EXPECT_TRUE (mixer_tabs ().edit_group_dialog (g)->get_visible ());

	press_on (mixer_tabs (), on_tab, 4, 3, 0);
	ASSERT_TRUE (mixer_tabs ().menu ());
	EXPECT_TRUE (mixer_tabs ().menu ()->get_visible ());
	// The second entry, since a group's items begin with a separator at index 0.
	EXPECT_EQ ("Edit Group...", labels (mixer_tabs ().menu ())[1]) << "the tab's own group comes first";
	// Closes the menu before the next press, which is meant for the tab and not for an open menu.
	mixer_tabs ().menu ()->popdown ();

	press_on (mixer_tabs (), on_tab, 4, 3, Guikit::Keyboard::TertiaryModifier);
	EXPECT_TRUE (s->groups ().list ().empty ());
	EXPECT_FALSE (track (1)->route_group ());
	EXPECT_FALSE (mixer_tabs ().edit_group_dialog (g)) << "the dialog of a removed group is closed";
	EXPECT_TRUE (drawn (mixer_tabs ()).empty ());
}

TEST_F (GroupTabsTest, TheGroupListOpensTheGroupMenu)
{
	/* a right click on the empty space below the rows: the menu for no group */
	Gtk::TreeView& tv = m->groups_display ();
	int ox, oy;
	// The window that holds the rows, without the column headers, so the click is placed from
	// where the rows begin. SetUp has waited for the list to be empty, so there is no row to hit.
	tv.get_bin_window ()->get_origin (ox, oy);
	ASSERT_TRUE (click_at (ox + 20, oy + tv.get_height () - 30, 3));
	ASSERT_TRUE (run_until ([&] { return mixer_tabs ().menu () && mixer_tabs ().menu ()->get_visible (); }));
	EXPECT_EQ (no_group_from_list, labels (mixer_tabs ().menu ()));
	screenshot ("group-list-menu");
	// The open menu would take the next click, which has to reach the list.
	ASSERT_TRUE (xdo ({ "key", "Escape" }));
	settle ();

	/* a context click on a row: that row's group, the new-group items first */
	add_group ("Row", { 6 });
	ASSERT_TRUE (run_until ([&] { return m->groups_model ()->children ().size () == 1; }));
	// The first row's cell in column 1, in screen coordinates as click_at needs them.
	Gdk::Rectangle const r = screen_cell (tv, "0", 1);
	ASSERT_TRUE (click_at (r.get_x () + 10, r.get_y () + r.get_height () / 2, 3));
	ASSERT_TRUE (run_until ([&] { return mixer_tabs ().menu () && mixer_tabs ().menu ()->get_visible (); }));
	std::vector<std::string> const l = labels (mixer_tabs ().menu ());
	// Guards the range of four entries taken from the list below.
	ASSERT_GE (l.size (), 5u);
	EXPECT_EQ (std::vector<std::string> ({ "Create New Group From...", "Create New Group with Master From...", "-",
					       "Edit Group..." }),
		   std::vector<std::string> (l.begin (), l.begin () + 4));
	ASSERT_TRUE (xdo ({ "key", "Escape" }));
	settle ();

	/* the list's new-group operation asks for an empty group */
	m->new_route_group ();
	// Although the operation is called on the mixer, its dialog is held by the mixer's tabs, so it
	// is answered there.
	ASSERT_TRUE (answer_new_group (mixer_tabs (), "Empty"));
	ASSERT_TRUE (s->groups ().route_group_by_name ("Empty"));
	EXPECT_TRUE (s->groups ().route_group_by_name ("Empty")->empty ());
}

TEST_F (GroupTabsTest, TheMenuShowsWhatTheGroupAndThePlaceAllow)
{
	RouteGroup* g = add_group ("G", { 1, 2 });
	boost::shared_ptr<VCA> first = s->vca_manager ().create_vca (1).front ();
	struct Case {
		const char* what;
		bool group;
		bool with_master;
		bool in_tab_area;
		std::vector<std::string> want;
	};
	// The expected menus are put together from pieces. A separator belongs to one piece only, so
	// that joined pieces do not show two in a row: the group menu from the tabs is 5 + 1 + 5 + 2 +
	// 7 = 20 items.
	std::vector<std::string> const group_items = {
		"-", "Edit Group...", "Collect Group", "Remove Group", "-",
	};
	std::vector<std::string> const bus_items = {
		"-", "Add New Subgroup Bus", "Add New Aux Bus (pre-fader)", "Add New Aux Bus (post-fader)", "-",
	};
	auto join = [] (std::vector<std::vector<std::string>> const& parts) {
		std::vector<std::string> v;
		for (auto const& p : parts) {
			v.insert (v.end (), p.begin (), p.end ());
		}
		return v;
	};
	std::vector<std::string> const news = { no_group_from_list.begin (), no_group_from_list.begin () + 2 };
	// Begins with the separator that follows the two new-group items, and so closes off whichever
	// piece comes before it.
	std::vector<std::string> const tail = { no_group_from_list.begin () + 2, no_group_from_list.end () };
	Case const cases[] = {
		{ "no group, from the list", false, false, false, no_group_from_list },
		{ "no group, from the tabs", false, false, true, no_group_from_list },
		{ "a group, from the list: new-group items first", true, false, false,
		  join ({ news, group_items, { "Assign Group to VCA..." }, bus_items, tail }) },
		{ "a group, from the tabs: new-group items after the group's", true, false, true,
		  join ({ group_items, { "Assign Group to VCA..." }, bus_items, news, tail }) },
		{ "a group with a master can only be dropped from it", true, true, true,
		  join ({ group_items, { "Drop Group from VCA..." }, bus_items, news, tail }) },
	};
	for (Case const& c : cases) {
		if (c.with_master) {
			// The master stays assigned from here on, so the cases with one have to come after
			// those without.
			g->assign_master (first);
		}
		Gtk::Menu* menu = mixer_tabs ().get_menu (c.group ? g : nullptr, c.in_tab_area);
		EXPECT_EQ (c.want, labels (menu)) << c.what;
		EXPECT_FALSE (item_at (menu, { "Fit to Window" })) << c.what << ": only the editor's menu fits a group";
	}
	/* the VCA submenus list "New" and every master by name, in the manager's order */
	s->vca_manager ().create_vca (1, "Named");
	Gtk::Menu* menu = mixer_tabs ().get_menu (nullptr, true);
	for (const char* sub :
	     { "Assign Selection to VCA...", "Assign Record Enabled to VCA...", "Assign Soloed to VCA..." }) {
		EXPECT_EQ (std::vector<std::string> ({ "New", first->name (), "Named" }),
			   labels (item_at (menu, { sub })->get_submenu ()))
			<< sub;
	}

	/* the editor adds "Fit to Window" for a group */
	EXPECT_TRUE (item_at (editor_tabs ().get_menu (g, true), { "Fit to Window" }));
	EXPECT_FALSE (item_at (editor_tabs ().get_menu (nullptr, true), { "Fit to Window" }));
}

TEST_F (GroupTabsTest, EachMenuCommandChangesTheEngineAsItSays)
{
	/* the state the checks read: groups with members and master, masters with what they hold */
	auto state = [&] () {
		std::string st;
		for (RouteGroup* g : s->groups ().list ()) {
			st += g->name () + (g->is_active () ? "" : "(off)") + "[";
			for (auto const& r : g->route_list ()) {
				// Cuts off "Track ", six characters, so "Track 3" becomes "3". This relies on the
				// members of the groups being the session's own tracks.
				st += r->name ().substr (6);
			}
			// The state "G[12]>G H[3] G{12} " reads: group G holds tracks 1 and 2 and has master
			// G, group H holds track 3, and master G controls tracks 1 and 2. The space after each
			// entry is part of the text, so the wanted strings end in one too.
			st += "]" + (g->has_control_master () ? ">" + g->group_master ()->name () : std::string ()) +
			      " ";
		}
		for (auto const& v : s->vca_manager ().vcas ()) {
			/* numbers go on rising from case to case */
			bool const default_name =
				v->name () == VCA::name_from_template (VCA::default_name_template (), v->number ());
			st += (default_name ? std::string ("VCA #") : v->name ()) + "{";
			for (int n = 1; n <= 6; ++n) {
				st += track (n)->slaved_to (v) ? std::to_string (n) : "";
			}
			st += "} ";
		}
		return st;
	};
	struct Case {
		const char* what;
		std::function<void ()> setup;
		bool on_group;
		std::vector<std::string> path;
		/* the name given in the new-group dialog the command opens, if any */
		const char* new_group;
		// The whole state after the command and not just the part it changes, so that a side
		// effect on the other group or a stray master shows up as well.
		std::string want;
	};
	// Each case starts from the groups G with tracks 1 and 2 and H with track 3, which the loop
	// makes anew. That is why the setups look groups up by name instead of holding pointers from
	// an earlier case.
	Case const cases[] = {
		{ "remove", [] {}, true, { "Remove Group" }, nullptr, "H[3] " },
		{ "disable all", [] {}, false, { "Disable All Groups" }, nullptr, "G(off)[12] H(off)[3] " },
		{ "enable all",
		  [&] { s->groups ().route_group_by_name ("H")->set_active (false); },
		  false,
		  { "Enable All Groups" },
		  nullptr,
		  "G[12] H[3] " },
		{ "group to a new master, named after the group",
		  [] {},
		  true,
		  { "Assign Group to VCA...", "New" },
		  nullptr,
		  "G[12]>G H[3] G{12} " },
		{ "group to an existing master, which is renamed",
		  [&] { s->vca_manager ().create_vca (1, "Old"); },
		  true,
		  { "Assign Group to VCA...", "Old" },
		  nullptr,
		  "G[12]>G H[3] G{12} " },
		{ "dropped from its master",
		  [&] {
			  // After the drop the group has no master and M controls nothing, but M itself stays
			  // in the session, hence "M{}" at the end.
			  s->groups ().route_group_by_name ("G")->assign_master (
				  s->vca_manager ().create_vca (1, "M").front ());
		  },
		  true,
		  { "Drop Group from VCA..." },
		  nullptr,
		  "G[12] H[3] M{} " },
		{ "selection to a new master",
		  [&] {
			  m->selection ().add (strip (4), false);
			  m->selection ().add (strip (6), false);
		  },
		  false,
		  { "Assign Selection to VCA...", "New" },
		  nullptr,
		  "G[12] H[3] Selection{46} " },
		{ "nothing selected: the new master stays, empty and not renamed",
		  [] {},
		  false,
		  { "Assign Selection to VCA...", "New" },
		  nullptr,
		  "G[12] H[3] VCA #{} " },
		{ "soloed to a new master keeps its default name",
		  [&] { track (5)->solo_control ()->set_value (1.0); },
		  false,
		  { "Assign Soloed to VCA...", "New" },
		  nullptr,
		  "G[12] H[3] VCA #{5} " },
		{ "record enabled to an existing master",
		  [&] {
			  // The master has to exist before the menu is built, as the path picks it by name
			  // from the submenu.
			  s->vca_manager ().create_vca (1, "Rec");
			  track (2)->rec_enable_control ()->set_value (1.0);
			  track (6)->rec_enable_control ()->set_value (1.0);
		  },
		  false,
		  { "Assign Record Enabled to VCA...", "Rec" },
		  nullptr,
		  "G[12] H[3] Rec{26} " },
		{ "a new group from the record-enabled tracks",
		  [&] {
			  track (4)->rec_enable_control ()->set_value (1.0);
			  track (5)->rec_enable_control ()->set_value (1.0);
		  },
		  false,
		  { "Create New Group From...", "Record Enabled..." },
		  "Rec",
		  "G[12] H[3] Rec[45] " },
		{ "a new group with a master from the soloed routes",
		  [&] {
			  // Soloed in the order 6, 4 while the wanted group reads [46]: the members follow the
			  // order of the tracks, not that in which they were soloed.
			  track (6)->solo_control ()->set_value (1.0);
			  track (4)->solo_control ()->set_value (1.0);
		  },
		  false,
		  { "Create New Group with Master From...", "Soloed..." },
		  "Solo",
		  "G[12] H[3] Solo[46]>Solo Solo{46} " },
		{ "nothing soloed: no dialog, no group",
		  [] {},
		  false,
		  { "Create New Group From...", "Soloed..." },
		  nullptr,
		  "G[12] H[3] " },
	};
	for (Case const& c : cases) {
		// A fresh session state for every case. The groups are added next and the case's own setup
		// runs last, since some setups already look for G or H.
		SetUp ();
		add_group ("G", { 1, 2 });
		add_group ("H", { 3 });
		c.setup ();
		run_pending ();
		// Built after the setup, because its VCA submenus list the masters that exist at this
		// moment.
		Gtk::Menu* menu =
			mixer_tabs ().get_menu (c.on_group ? s->groups ().route_group_by_name ("G") : nullptr, true);
		Gtk::MenuItem* item = item_at (menu, c.path);
		ASSERT_TRUE (item) << c.what;
		item->activate ();
		run_pending ();
		if (c.new_group) {
			EXPECT_TRUE (answer_new_group (mixer_tabs (), c.new_group)) << c.what;
		} else {
			// Catches a command that opens a dialog unasked, as it must not when nothing is
			// soloed.
			EXPECT_FALSE (mixer_tabs ().pending_new_group_dialog ()) << c.what;
		}
		EXPECT_EQ (c.want, state ()) << c.what;
	}
}

/* The bus items of the menu: a subgroup bus named after the group takes
 * the members' outputs, and the menu then offers to remove it instead;
 * an aux bus is fed through a send of each member. */
TEST_F (GroupTabsTest, TheBusItemsMakeAndRemoveTheGroupsBus)
{
	RouteGroup* g = add_group ("Sub", { 1, 2 });
	// Counted before the first bus, so that the checks need not know how many routes the session
	// has besides the tracks.
	size_t const routes = s->routes ().get_routes ()->size ();
	auto activate = [&] (std::string const& label) {
		// Fetches a new menu each time, since adding or removing the bus changes which items it
		// offers. The result is false if the item is missing, and nothing is activated then.
		Gtk::MenuItem* i = item_at (mixer_tabs ().get_menu (g, true), { label });
		if (i) {
			i->activate ();
			run_pending ();
		}
		return i != nullptr;
	};
	ASSERT_TRUE (activate ("Add New Subgroup Bus"));
	ASSERT_TRUE (g->has_subgroup ());
	EXPECT_EQ (routes + 1, s->routes ().get_routes ()->size ());
	EXPECT_EQ ("Sub", g->subgroup_bus ()->name ());
	// Checks the connection itself, by the full name of the bus's first audio input, and not just
	// that the bus exists.
	EXPECT_TRUE (track (1)->output ()->connected_to (g->subgroup_bus ()->input ()->audio (0)->full_name ()));
	std::vector<std::string> const l = labels (mixer_tabs ().get_menu (g, true));
	auto at = std::find (l.begin (), l.end (), "Remove Subgroup Bus");
	// If the item is missing, at equals the end and the difference is 0, so the test stops here
	// before at + 4 would run past the list.
	ASSERT_LE (4, l.end () - at);
	EXPECT_EQ (std::vector<std::string> ({ "Remove Subgroup Bus", "Add New Aux Bus (pre-fader)",
					       "Add New Aux Bus (post-fader)", "-" }),
		   std::vector<std::string> (at, at + 4));
	EXPECT_FALSE (item_at (mixer_tabs ().menu (), { "Add New Subgroup Bus" }));

	ASSERT_TRUE (activate ("Remove Subgroup Bus"));
	EXPECT_FALSE (g->has_subgroup ());
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ());
	EXPECT_FALSE (s->routes ().route_by_name ("Sub"));

	ASSERT_TRUE (activate ("Add New Aux Bus (post-fader)"));
	// An aux bus counts as the group's subgroup too, so the same "Remove Subgroup Bus" item takes
	// it away below.
	ASSERT_TRUE (g->has_subgroup ());
	EXPECT_TRUE (track (2)->aux_send_for (*g->subgroup_bus ()));
	EXPECT_FALSE (track (3)->aux_send_for (*g->subgroup_bus ())) << "not a member";
	ASSERT_TRUE (activate ("Remove Subgroup Bus"));
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ());
}

TEST_F (GroupTabsTest, CollectingAGroupMovesItsMembersTogether)
{
	RouteGroup* g = add_group ("Spread", { 2, 4, 6 });
	mixer_tabs ().get_menu (g, true);
	Gtk::MenuItem* collect = item_at (mixer_tabs ().menu (), { "Collect Group" });
	ASSERT_TRUE (collect);
	collect->activate ();
	run_pending ();
	std::vector<std::string> order;
	for (auto const& r : s->routes ().get_routelist (true)) {
		// The master bus has its place in the order as well but is no matter of collecting, so it
		// is left out.
		if (!r->is_master ()) {
			order.push_back (r->name ());
		}
	}
	/* from the first member on, the members together; the others after them */
	EXPECT_EQ (std::vector<std::string> ({ "Track 1", "Track 2", "Track 4", "Track 6", "Track 3", "Track 5" }),
		   order);
	// The redraw happens inside the condition, so each try reads freshly drawn tabs until the
	// strips have moved.
	ASSERT_TRUE (run_until ([&] { return drawn (mixer_tabs ()).size () == 1; }))
		<< "the strips follow the new order, so the members make one run";
}

TEST_F (GroupTabsTest, ANameInUseKeepsTheNewGroupDialogOpen)
{
	add_group ("Taken", { 1 });
	m->selection ().add (strip (3), false);
	run_pending ();
	mixer_tabs ().new_from_selection (false);
	// Kept to prove later that the very same dialog is still open, and not a second one.
	RouteGroupDialog* d = mixer_tabs ().pending_new_group_dialog ();
	ASSERT_TRUE (d);
	/* the clash is told in a message box, which the user closes */
	Glib::signal_timeout ().connect_once (
		[] {
			// The timer is set before the name is given, because the message box is expected to
			// hold up the answer until somebody closes it. The box is found among the toplevel
			// windows, as the tabs offer no way to reach it.
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (Gtk::Dialog* md = dynamic_cast<Gtk::Dialog*> (w)) {
					// Answers message boxes alone, so the new-group dialog stays open for the
					// second name.
					if (dynamic_cast<Gtk::MessageDialog*> (md) && md->get_visible ()) {
						md->response (Gtk::RESPONSE_OK);
					}
				}
			}
		},
		300);
	ASSERT_TRUE (answer_new_group (mixer_tabs (), "Taken"));
	EXPECT_EQ (d, mixer_tabs ().pending_new_group_dialog ()) << "the user may pick another name";
	// Still just "Taken": the refused name has made no second group.
	EXPECT_EQ (1u, s->groups ().list ().size ());
	ASSERT_TRUE (answer_new_group (mixer_tabs (), "Free"));
	ASSERT_TRUE (s->groups ().route_group_by_name ("Free"));
	EXPECT_EQ (std::vector<std::string> ({ "Track 3" }),
		   names (s->groups ().route_group_by_name ("Free")->route_list ()));
}

TEST_F (GroupTabsTest, TheEditorsTabsMakeGroupsAndFitThemToTheWindow)
{
	show ("show-editor");
	ASSERT_TRUE (run_until ([&] { return editor_tabs ().get_mapped (); }));
	drawn (editor_tabs ());
	/* from a quarter into Track 4's lane to three quarters into Track 5's: both centres inside */
	Gtk::Allocation const l4 = lane_header (4), l5 = lane_header (5);
	// With lanes 60 high and Track 4's at 180, the drag runs from 195 to 285 and takes in the
	// centres at 210 and 270.
	ASSERT_NO_FATAL_FAILURE (drag_tabs (editor_tabs (), true, l4.get_y () + l4.get_height () / 4,
					    l5.get_y () + 3 * l5.get_height () / 4));
	ASSERT_TRUE (answer_new_group (editor_tabs (), "Lanes"));
	RouteGroup* g = s->groups ().route_group_by_name ("Lanes");
	ASSERT_TRUE (g);
	EXPECT_EQ (std::vector<std::string> ({ "Track 4", "Track 5" }), names (g->route_list ()));

	/* the selected lanes make a group from the editor's menu as well */
	for (TimeAxisView* tv : ed->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && (rtv->route () == track (1) || rtv->route () == track (2))) {
			// Selected in the editor's own selection, since the editor's tabs take their routes
			// from there and not from the mixer.
			ed->get_selection ().add (tv);
		}
	}
	run_pending ();
	item_at (editor_tabs ().get_menu (nullptr, true), { "Create New Group From...", "Selection..." })->activate ();
	ASSERT_TRUE (answer_new_group (editor_tabs (), "Picked"));
	ASSERT_TRUE (s->groups ().route_group_by_name ("Picked"));
	EXPECT_EQ (std::vector<std::string> ({ "Track 1", "Track 2" }),
		   names (s->groups ().route_group_by_name ("Picked")->route_list ()));

	/* "Fit to Window" gives the group's lanes the window's height between them */
	std::vector<uint32_t> before;
	// Fitting changes lane heights, which SetUp does not reset, so they are saved here and put
	// back at the end.
	for (TimeAxisView* tv : ed->get_track_views ()) {
		before.push_back (tv->current_height ());
	}
	Gtk::Allocation const was = lane_header (4);
	item_at (editor_tabs ().get_menu (g, true), { "Fit to Window" })->activate ();
	settle ();
	EXPECT_GT (lane_header (4).get_height (), was.get_height ());
	EXPECT_EQ (lane_header (4).get_height (), lane_header (5).get_height ());
	// Relies on the lanes coming in the same order and number as when they were saved; nothing in
	// between adds or removes a track.
	auto it = before.begin ();
	for (TimeAxisView* tv : ed->get_track_views ()) {
		tv->set_height (*it++);
	}
	show ("show-mixer");
}

TEST_F (GroupTabsTest, TheMixersTabsFollowTheSessionsOptionAndSpills)
{
	add_group ("Shown", { 1, 2 });
	ASSERT_TRUE (run_until ([&] { return mixer_tabs ().get_mapped (); }));
	s->config.set_show_group_tabs (false);
	EXPECT_TRUE (run_until ([&] { return !mixer_tabs ().get_visible (); }));
	s->config.set_show_group_tabs (true);
	EXPECT_TRUE (run_until ([&] { return mixer_tabs ().get_visible (); }));

	/* a spill shows only some strips: no tabs over them until it ends */
	boost::shared_ptr<VCA> v = s->vca_manager ().create_vca (1).front ();
	// Gives the master a strip to show, so that the spill has something in it.
	track (3)->vca_assign (v);
	run_pending ();
	m->show_spill (v);
	EXPECT_TRUE (run_until ([&] { return !mixer_tabs ().get_visible (); }));
	// A null stripable ends the spill, and the tabs may return.
	m->show_spill (boost::shared_ptr<SORREL::Stripable> ());
	EXPECT_TRUE (run_until ([&] { return mixer_tabs ().get_visible (); }));
}

TEST_F (GroupTabsTest, AGroupsColourIsItsOwnOrComesFromTheOldGuiState)
{
	struct Case {
		const char* what;
		// 0 stands for no colour of its own, and it is what sends the lookup on to the old entry.
		uint32_t stored;
		const char* legacy;
		uint32_t want; // 0: any colour but 0
	};
	// An old entry holds red, green and blue in 16 bits; each is brought down to 8, and full
	// opacity is added as the last byte. So 32768:4096:256 becomes 128, 16 and 1, or 0x801001ff.
	Case const cases[] = {
		{ "its own colour", 0x12345678, nullptr, 0x12345678 },
		{ "an old entry, 16-bit components", 0, "65535:0:0", 0xff0000ff },
		{ "an old entry in the middle", 0, "32768:4096:256", 0x801001ff },
		{ "an unreadable old entry counts as none", 0, "red", 0 },
		{ "none at all: a colour picked and kept", 0, nullptr, 0 },
	};
	GUIObjectState& gs = ui->gui_object_state_ref ();
	for (Case const& c : cases) {
		RouteGroup* g = add_group (c.what, {});
		g->set_rgba (c.stored);
		std::string const id = GroupTabs::group_gui_id (g);
		EXPECT_EQ ("route_group " + g->id ().to_s (), id);
		if (c.legacy) {
			gs.set_property (id, "color", std::string (c.legacy));
		}
		// The first lookup is also the one that writes: it stores the colour it settles on in the
		// group, which the next two checks read back.
		uint32_t const got = GroupTabs::group_color (g);
		if (c.want) {
			EXPECT_EQ (c.want, got) << c.what;
		} else {
			EXPECT_NE (0u, got) << c.what;
		}
		EXPECT_EQ (got, g->rgba ()) << c.what << ": kept in the group";
		EXPECT_EQ (got, GroupTabs::group_color (g)) << c.what << ": the same the next time";
		bool empty = false;
		gs.get_string (id, "color", &empty);
		// A converted entry must be gone from the state afterwards. Cases that want no particular
		// colour are let through, so nothing is said of what becomes of an unreadable entry.
		EXPECT_TRUE (empty || !c.want) << c.what << ": a legacy entry is used once";
	}
}

} // namespace
