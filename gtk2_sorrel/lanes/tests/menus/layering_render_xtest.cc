/* The region on top is the one heard: choosing another top region of a
 * stack in the layering window changes what the track's playlist
 * renders there, and choosing the first one again brings it back. */
#include "editing_dialogs/region_layering_order_editor.h"
#include "editor/editor_dialogs.h"
#include "sorrel/session_routes.h"

#include "editor/pointer_dispatch.h"

#include "lane_menu_fixture.h"

TEST_F (LaneMenuTest, TheChosenTopRegionIsTheOneRendered)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Stack");
	boost::shared_ptr<SORREL::AudioRegion> quiet =
		add_region (t, level_sources ("under", 0.25f), "quiet", 0, 24000);
	boost::shared_ptr<SORREL::AudioRegion> loud = add_region (t, level_sources ("over", 0.5f), "loud", 0, 24000);
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	auto rendered = [&] {
		std::vector<SORREL::Sample> buf (100, 0.f);
		EXPECT_TRUE (t->playlist ()->read (buf.data (), 12000, 100, 0, true));
		return buf[50];
	};
	EXPECT_FLOAT_EQ (0.5f, rendered ()) << "the later region lies on top";

	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	ed->pointer ().set_clicked_axisview (lane);
	ActionManager::get_action ("Region", "choose-top-region")->activate ();
	RegionLayeringOrderEditor* w = ed->dialogs ().layering_order_editor ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (run_until ([&] { return w->get_mapped (); }));
	auto row_of = [&] (std::string const& name) {
		Gtk::TreeModel::iterator row;
		for (Gtk::TreeModel::iterator i = w->list ().get_model ()->children ().begin (); i; ++i) {
			if (std::string ((*i)[w->columns ().name]) == name) {
				row = i;
			}
		}
		return row;
	};
	Gtk::TreeModel::iterator quiet_row = row_of ("quiet");
	ASSERT_TRUE (quiet_row);
	w->list ().get_selection ()->select (quiet_row);
	EXPECT_FLOAT_EQ (0.25f, rendered ()) << "the chosen region is heard";
	/* the choice refills the list, with the chosen one on top */
	ASSERT_TRUE (run_until ([&] {
		Gtk::TreeModel::iterator loud_row = row_of ("loud");
		return loud_row && loud_row != w->list ().get_model ()->children ().begin ();
	}));
	w->list ().get_selection ()->select (row_of ("loud"));
	EXPECT_FLOAT_EQ (0.5f, rendered ());
	w->hide ();
	s->routes ().remove_route (t);
}
