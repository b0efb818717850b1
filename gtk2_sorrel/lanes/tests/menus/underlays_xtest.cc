/* Underlays: another lane's regions drawn in a lane as ghosts, following
 * its new regions, listed in the lane's context menu, where each can be
 * removed. */
#include "sorrel/session_routes.h"
#include <algorithm>

#include "editor/editor_context_menus.h"
#include "editor/pointer_dispatch.h"

#include "lane_menu_fixture.h"

// Ghosts are counted against the host lane's own number, and menu items against the menu as it was
// without underlays, so the checks hold whatever else the lane or the menu contains.
TEST_F (LaneMenuTest, AnUnderlayShowsTheOtherLanesRegionsUntilRemovedFromTheMenu)
{
	boost::shared_ptr<SORREL::AudioTrack> a = new_track ("Shown");
	boost::shared_ptr<SORREL::AudioTrack> b = new_track ("Host");
	SORREL::Region::SourceList const src = tone ("underlay");
	add_region (a, src, "one", 0, 24000);
	add_region (a, src, "two", 48000, 24000);
	AudioTimeAxisView* la = lane_for (a);
	AudioTimeAxisView* lb = lane_for (b);
	ASSERT_TRUE (la && lb && la->view ());
	// An underlay gives a ghost per region view, so both views must exist before the count of own
	// + 2 below can hold.
	ASSERT_TRUE (run_until ([&] { return la->view ()->region_view_list ().size () == 2u; }));
	size_t const own = lb->ghost_list ().size ();

	// The popup call names no lane; the clicked one set here decides whose menu is built.
	ed->pointer ().set_clicked_axisview (lb);
	ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, StreamItem, false);
	std::vector<std::string> plain = labels_of (ed->context_menus ().track_context_menu ());
	ed->context_menus ().track_context_menu ().popdown ();
	EXPECT_TRUE (std::find (plain.begin (), plain.end (), "Underlays") == plain.end ()) << "none without underlays";

	lb->add_underlay (la->view ());
	// The second call is deliberate: adding the same stream again must leave one underlay, one
	// mirror and two ghosts, not four.
	lb->add_underlay (la->view ());
	EXPECT_EQ (1u, lb->underlay_streams ().size ()) << "once";
	ASSERT_EQ (1u, la->underlay_mirrors ().size ());
	EXPECT_EQ (lb, la->underlay_mirrors ().front ());
	EXPECT_EQ (own + 2, lb->ghost_list ().size ()) << "a ghost per region view";
	add_region (a, src, "three", 96000, 24000);
	EXPECT_TRUE (run_until ([&] { return lb->ghost_list ().size () == own + 3; })) << "new regions follow";

	// Popped up afresh, since the list taken earlier shows the menu from before the underlay.
	ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, StreamItem, false);
	Gtk::Menu& m = ed->context_menus ().track_context_menu ();
	std::vector<std::string> const with = labels_of (m);
	ASSERT_FALSE (with.empty ());
	EXPECT_EQ ("Underlays", with.back ()) << "after the lane's items";
	EXPECT_EQ (plain.size () + 1, with.size ());
	Gtk::MenuItem* u = item_of (m, "Underlays");
	ASSERT_TRUE (u && u->get_submenu ());
	EXPECT_EQ ((std::vector<std::string> { "Remove \"Shown\"" }), labels_of (*u->get_submenu ()));
	item_of (*u->get_submenu (), "Remove \"Shown\"")->activate ();
	m.popdown ();
	run_pending ();
	EXPECT_TRUE (lb->underlay_streams ().empty ());
	EXPECT_TRUE (la->underlay_mirrors ().empty ());
	// The ghost of the region added later goes as well, from own + 3 back to own.
	EXPECT_EQ (own, lb->ghost_list ().size ());

	/* a lane that goes takes its underlays and mirrors with it */
	lb->add_underlay (la->view ());
	// The clicked lane is cleared first so that the pointer state does not keep a lane about to go
	// with its route.
	ed->pointer ().set_clicked_axisview (0);
	s->routes ().remove_route (b);
	ASSERT_TRUE (run_until ([&] { return !ed->rtav_from_route (b); }));
	// Only the shown lane can be asked now; lb must not be used once its route is removed.
	EXPECT_TRUE (la->underlay_mirrors ().empty ());
	s->routes ().remove_route (a);
}
