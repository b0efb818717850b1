/* The lane, region and range context menus: every entry works, the
 * layering submenu follows the layering model and closing a menu gives
 * the region actions back. */
#include "guikit/action_manager.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_routes.h"

#include "lanes/selection.h"

#include "editor/editor_context_menus.h"
#include "editor/pointer_dispatch.h"

#include "lane_menu_fixture.h"

namespace {

/* the labels of the insensitive entries of a menu and its submenus */
void
insensitive_in (Gtk::Menu& m, std::vector<std::string>& off)
{
	// Walks the menu depth first and appends to the caller's vector, so labels from nested
	// submenus end up in one flat list without their parent's name. An empty list means that no
	// visited entry was insensitive.
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		// A separator is itself a MenuItem, so the first cast alone would let it through.
		if (!i || dynamic_cast<Gtk::SeparatorMenuItem*> (w)) {
			continue;
		}
		if (!i->get_sensitive ()) {
			off.push_back (i->get_label ());
		}
		/* the region submenu's actions take the selection's sensitivity */
		if (i->get_submenu () && i->get_label () != "Selected Regions") {
			insensitive_in (*i->get_submenu (), off);
		}
	}
}

} // namespace

// Each context menu is popped up for its item type and searched for insensitive entries, then two
// entries are activated and their effect is read back from the selection and the session range.
TEST_F (LaneMenuTest, NoLaneOrRangeEntryIsGreyedAndTheEntriesAct)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Ctx");
	SORREL::Region::SourceList const src = tone ("ctx");
	boost::shared_ptr<SORREL::AudioRegion> one = add_region (t, src, "one", 0, 24000);
	boost::shared_ptr<SORREL::AudioRegion> two = add_region (t, src, "two", 48000, 24000);
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->view ());
	// Region views are waited for because view_of() below needs the one that belongs to region
	// one.
	ASSERT_TRUE (run_until ([&] { return lane->view ()->region_view_list ().size () == 2u; }));
	// The popup calls take an item type but no lane, so the lane is given through the pointer
	// state beforehand.
	ed->pointer ().set_clicked_axisview (lane);

	struct Case {
		ItemType type;
		bool with_selection;
		// A pointer to member lets the table name the accessor of the menu that belongs to each
		// item type; it is called on the context menus object in the loop.
		Gtk::Menu& (EditorContextMenus::*menu) ();
	};
	Case const cases[] = {
		{ StreamItem, false, &EditorContextMenus::track_context_menu },
		{ RegionItem, false, &EditorContextMenus::track_region_context_menu },
		{ SelectionItem, true, &EditorContextMenus::track_selection_context_menu },
	};
	for (Case const& c : cases) {
		ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, c.type, c.with_selection);
		Gtk::Menu& m = (ed->context_menus ().*c.menu) ();
		std::vector<std::string> off;
		insensitive_in (m, off);
		m.popdown ();
		// The streamed operands are evaluated only when the expectation fails, so off.front() is
		// never reached on an empty vector.
		EXPECT_TRUE (off.empty ()) << "item type " << c.type << ": " << off.front ();
	}

	/* "Invert Selection in Track" turns one selected region into the other */
	ed->get_selection ().set (view_of (*lane->audio_view (), one));
	ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, StreamItem, false);
	Gtk::MenuItem* sel = item_of (ed->context_menus ().track_context_menu (), "Select");
	ASSERT_TRUE (sel && sel->get_submenu ());
	Gtk::MenuItem* invert = item_of (*sel->get_submenu (), "Invert Selection in Track");
	ASSERT_TRUE (invert);
	invert->activate ();
	ed->context_menus ().track_context_menu ().popdown ();
	run_pending ();
	// Asserting the size first keeps front() from being called on an empty selection.
	ASSERT_EQ (1u, ed->get_selection ().regions.size ());
	EXPECT_EQ (two, ed->get_selection ().regions.front ()->region ());

	/* the range menu sets the session's extent from the range */
	ed->get_selection ().clear ();
	ed->get_selection ().set (lane);
	// The range starts inside region one (0 to 24000) and ends inside region two (48000 to 72000),
	// so a session start of 12000 can come only from the range, not from a region's edge.
	ed->get_selection ().set (12000, 60000);
	ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, SelectionItem, true);
	Gtk::MenuItem* extents =
		item_of (ed->context_menus ().track_selection_context_menu (), "Set Session Start/End from Selection");
	ASSERT_TRUE (extents);
	extents->activate ();
	ed->context_menus ().track_selection_context_menu ().popdown ();
	run_pending ();
	SORREL::Location* range = s->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	EXPECT_EQ (12000, range->start ());

	ed->get_selection ().clear ();
	// The pointer state holds a plain pointer to the lane, so it is cleared before the lane's
	// track is removed.
	ed->pointer ().set_clicked_axisview (0);
	s->routes ().remove_route (t);
}

// Both actions are looked up once and their sensitivity is read at each stage: after the popup for
// the layering entry, and before and after closing for the play action.
TEST_F (LaneMenuTest, LayeringFollowsTheModelAndClosingTheMenuRestoresTheRegionActions)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Layers");
	add_region (t, tone ("layers"), "only", 0, 24000);
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->view ());
	ASSERT_TRUE (run_until ([&] { return lane->view ()->region_view_list ().size () == 1u; }));
	ed->pointer ().set_clicked_axisview (lane);
	ed->get_selection ().clear ();
	// With no selection and no region under the pointer, the popup has no region to act on; the
	// insensitive play action expected below depends on this.
	ed->pointer ().set_entered_regionview (0);

	Glib::RefPtr<Gtk::Action> layering = ActionManager::get_action ("EditorMenu", "RegionMenuLayering", false);
	Glib::RefPtr<Gtk::Action> play = ActionManager::get_action ("Region", "play-selected-regions", false);
	ASSERT_TRUE (layering && play);
	// The configuration is global, so the model is put back after the loop. The loop uses only
	// EXPECT checks, which do not leave the test early, so the restore is reached even when one
	// fails.
	SORREL::LayerModel const was = SORREL::Config->get_layer_model ();
	struct Case {
		SORREL::LayerModel model;
		bool sensitive;
	};
	// The model is set before each popup, and the layering entry has to go from insensitive to
	// sensitive between the passes. The second pass also shows that a popup disables the play
	// action again after a close has restored it.
	for (Case const c : { Case { SORREL::LaterHigher, false }, Case { SORREL::Manual, true } }) {
		SORREL::Config->set_layer_model (c.model);
		ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, RegionItem, false);
		EXPECT_EQ (c.sensitive, layering->get_sensitive ()) << "model " << c.model;
		EXPECT_FALSE (play->get_sensitive ()) << "nothing selected: nothing to play";
		/* the popup may get no pointer grab here and stay unshown: the
		 * menu is shown and hidden as a closing one is */
		Gtk::Menu& m = ed->context_menus ().track_region_context_menu ();
		m.popdown ();
		// Hiding a widget that is not visible does nothing in GTK, so the menu is shown first to
		// make the hide take effect.
		m.show ();
		m.hide ();
		// Read before run_pending(), so the actions must be restored during the hide itself and
		// not by a later main loop pass.
		EXPECT_TRUE (play->get_sensitive ()) << "a closed menu gives the region actions back";
		run_pending ();
	}
	SORREL::Config->set_layer_model (was);
	ed->pointer ().set_clicked_axisview (0);
	s->routes ().remove_route (t);
}
