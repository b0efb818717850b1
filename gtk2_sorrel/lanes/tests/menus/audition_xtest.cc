/* Auditioning regions from the editor and its region list: the region is
 * heard through the auditioner outside the timeline, a second request for
 * it stops it, another one switches, anything but an audio region stops. */
#include "sorrel/meter.h"
#include "sorrel/route.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"

#include "lane_menu_fixture.h"

// One engine is driven from two entry points here: first direct consider_auditioning() calls, then
// the region list's action. The steps build on each other, since what a request does depends on
// the region the previous one left playing.
TEST_F (LaneMenuTest, TheEditorStartsSwitchesAndStopsAnAudition)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Heard");
	// The two regions differ in level and length, so both checks can tell which one is playing:
	// 0.25 is 20*log10(0.25), about -12 dB, over 960000 samples, while 0.5 is about -6 dB over
	// 480000.
	boost::shared_ptr<SORREL::AudioRegion> quiet =
		add_region (t, level_sources ("quiet", 0.25f), "quiet", 0, 48000 * 20);
	boost::shared_ptr<SORREL::AudioRegion> loud =
		add_region (t, level_sources ("loud", 0.5f), "loud", 48000 * 25, 48000 * 10);
	run_pending ();
	ASSERT_FALSE (s->transport ().transport_rolling ());

	ed->consider_auditioning (quiet);
	ASSERT_TRUE (s->audition ().is_auditioning ());
	EXPECT_EQ (quiet->length (), s->audition ().audition_length ());
	EXPECT_TRUE (heard_at (-12.f)) << audition_peak ();
	EXPECT_FALSE (s->transport ().transport_rolling ()) << "outside the timeline";

	ed->consider_auditioning (loud);
	ASSERT_TRUE (s->audition ().is_auditioning ()) << "another region switches";
	EXPECT_EQ (loud->length (), s->audition ().audition_length ());
	EXPECT_TRUE (heard_at (-6.f)) << audition_peak ();

	ed->consider_auditioning (loud);
	EXPECT_FALSE (s->audition ().is_auditioning ()) << "the same region again stops it";

	ed->consider_auditioning (quiet);
	ASSERT_TRUE (s->audition ().is_auditioning ());
	ed->consider_auditioning (boost::shared_ptr<SORREL::Region> ());
	EXPECT_FALSE (s->audition ().is_auditioning ()) << "no audio region stops it";
	// quiet was also the last region requested before the stop, so this fails if a stopped region
	// is still remembered as the current one.
	ed->consider_auditioning (quiet);
	EXPECT_TRUE (s->audition ().is_auditioning ()) << "after a stop the same region starts again";
	// With nothing left auditioning, the first activation below has to start an audition, not
	// switch one.
	s->audition ().cancel_audition ();

	/* the region list's "Audition" plays what is chosen in the list */
	EditorRegions& list = *ed->side_panel ().region_list ();
	list.redisplay ();
	run_pending ();
	Gtk::TreeModel::Row row = list.row_of (loud);
	ASSERT_TRUE (row);
	// Clearing first leaves loud as the sole chosen row, whatever was selected before.
	list.display ().get_selection ()->unselect_all ();
	list.display ().get_selection ()->select (row);
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("RegionList", "rlAudition", false);
	ASSERT_TRUE (a);
	EXPECT_TRUE (a->get_sensitive ());
	a->activate ();
	ASSERT_TRUE (s->audition ().is_auditioning ());
	EXPECT_EQ (loud->length (), s->audition ().audition_length ());
	EXPECT_TRUE (heard_at (-6.f)) << audition_peak ();
	a->activate ();
	EXPECT_FALSE (s->audition ().is_auditioning ());

	s->routes ().remove_route (t);
}
