/* Recording round a loop: each pass shows in a recording box of its own
 * in the loop while it records and ends as a region of its own
 * on the lane; a right click on the stack offers "Choose Top...", whose
 * window lists the passes and puts the chosen one on top. */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "editing_dialogs/region_layering_order_editor.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"

#include "editor/editor_context_menus.h"
#include "editor/editor_dialogs.h"

#include "lane_menu_fixture.h"

TEST_F (LaneMenuTest, EachPassRoundTheLoopIsATakeToChooseFromTheLanesMenu)
{
	/* the later tests of the program layer as before, however this one ends */
	struct ManualLayering {
		ManualLayering () { SORREL::Config->set_layer_model (SORREL::Manual); }
		~ManualLayering () { SORREL::Config->set_layer_model (SORREL::LaterHigher); }
	} manual;
	UIConfiguration::instance ().set_show_waveforms_while_recording (true);
	boost::shared_ptr<SORREL::AudioTrack> t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Loop").front ();
	zoom (480);
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->audio_view ());
	AudioStreamView& sv = *lane->audio_view ();

	const SORREL::samplepos_t ls = 48000, le = 72000;
	SORREL::Location* loop = new SORREL::Location (*s, ls, le, "Loop", SORREL::Location::IsAutoLoop);
	s->locations ()->add (loop);
	s->ranges ().set_auto_loop_location (loop);
	t->rec_enable_control ()->set_value (1.0);
	ActionManager::get_action ("Transport", "Record")->activate ();
	ASSERT_TRUE (run_until ([&] { return s->record ().record_status () == SORREL::SessionRecord::Enabled; }));
	ActionManager::get_action ("Transport", "Loop")->activate ();
	ASSERT_TRUE (run_until ([&] { return t->get_captured_samples (2) > (le - ls) / 2; }));
	/* a busy machine may go round once more before the lane shows the third */
	ASSERT_TRUE (run_until ([&] {
		return sv.rec_boxes ().size () >= 3u && sv.rec_regions ().size () == sv.rec_boxes ().size ();
	})) << "a box and a placeholder for each pass";
	for (size_t k = 1; k < sv.rec_boxes ().size (); ++k) {
		/* where the transport was when the wrap's notice came */
		EXPECT_GE (sv.rec_boxes ()[k].start, ls) << "inside the loop: " << k;
		EXPECT_LT (sv.rec_boxes ()[k].start, le) << "inside the loop: " << k;
	}
	ActionManager::get_action ("Transport", "Stop")->activate ();
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	ASSERT_TRUE (run_until ([&] {
		return pl->n_regions () >= 3u && sv.region_view_list ().size () == pl->n_regions () &&
		       sv.rec_regions ().empty ();
	})) << "each pass a region on the lane";
	t->rec_enable_control ()->set_value (0.0);

	/* the passes over a quarter into the loop, the last one first: the
	 * first three at least, and one more that went on so far */
	const SORREL::samplepos_t at = ls + (le - ls) / 4;
	std::vector<std::pair<int, std::string>> over;
	for (boost::shared_ptr<SORREL::Region> const& r : pl->region_list ()) {
		if (r->position () <= at && at < r->position () + r->length ()) {
			std::string const n = r->name ();
			over.push_back (std::make_pair (atoi (n.substr (n.rfind ('.') + 1).c_str ()), n));
		}
	}
	std::sort (over.rbegin (), over.rend ());
	std::vector<std::string> last_first;
	for (auto const& o : over) {
		last_first.push_back (o.second);
	}
	ASSERT_GE (last_first.size (), 3u);
	EXPECT_EQ ("Loop-1.1", last_first.back ());
	boost::shared_ptr<SORREL::Region> top = pl->top_region_at (at);
	ASSERT_TRUE (top);
	EXPECT_EQ (last_first.front (), top->name ()) << "the last pass on top";

	/* a right click on the stack */
	only_the_main_window ();
	ed->set_edit_point_preference (Editing::EditAtMouse);
	AudioRegionView* rv = view_of (sv, top);
	ASSERT_TRUE (rv);
	int x, y;
	centre_of (*rv->get_canvas_frame (), x, y);
	x += (int) ((at - (top->position () + top->length () / 2)) / 480);
	ASSERT_TRUE (click_at (x, y, 3));
	Gtk::Menu& m = ed->context_menus ().track_region_context_menu ();
	ASSERT_TRUE (run_until ([&] { return m.get_visible (); }));
	Gtk::MenuItem* choose = item_of (m, "Choose Top...");
	ASSERT_TRUE (choose) << "three regions lie there";
	choose->activate ();
	m.popdown ();
	RegionLayeringOrderEditor* w = ed->dialogs ().layering_order_editor ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (run_until ([&] { return w->get_mapped (); }));
	std::vector<std::string> listed;
	Gtk::TreeModel::iterator first_pass;
	for (Gtk::TreeModel::iterator i = w->list ().get_model ()->children ().begin (); i; ++i) {
		listed.push_back (std::string ((*i)[w->columns ().name]));
		if (listed.back () == "Loop-1.1") {
			first_pass = i;
		}
	}
	EXPECT_EQ (last_first, listed) << "top first";
	ASSERT_TRUE (first_pass);
	w->list ().get_selection ()->select (first_pass);
	EXPECT_EQ ("Loop-1.1", pl->top_region_at (at)->name ()) << "the chosen pass is on top";
	w->hide ();
	s->routes ().remove_route (t);
}
