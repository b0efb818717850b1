/* The processor parameters a track lane offers for automation: the
 * mix-bus sends' first two levels beside "Mute", the others in their
 * processor's submenu, each making its child lane when checked, all gone
 * with their busses; a processor that asks to be offered while hidden is,
 * an ordinary hidden one is not, and a parameter it calls "hidden" never
 * is. */
#include "automation_lane_fixture.h"

#include "sorrel/mix_bus_sends.h"
#include "sorrel/session_routes.h"

namespace {

/* a plug-in that is offered while hidden and hides its second parameter */
class OfferedInsert : public SORREL::PluginInsert
{
public:
	// The base constructor is handed a factory that builds the plug-in on demand, holding the
	// session by reference. Display to the user is switched off here, so each instance starts out
	// hidden and only the kind passed in varies between cases.
	OfferedInsert (SORREL::Session& s, std::string const& name, uint32_t n, int kind)
		: SORREL::PluginInsert (
			  s, name,
			  [&s] () {
				  return boost::shared_ptr<SORREL::Plugin> (new SORREL::LadspaPlugin (
					  SORREL::Route::strip_library (), "plugin_channel_eq", s.sample_rate ()));
			  },
			  n)
		, _kind (kind)
	{
		set_display_to_user (false);
	}
	int strip_kind () const override { return _kind; }
	std::string describe_parameter (Tessera::Parameter const& p) const override
	{
		// The second control is found by position, so the plug-in must have at least two controls;
		// any other parameter keeps the base class's description.
		return p == controls ()[1]->parameter () ? "hidden" : SORREL::PluginInsert::describe_parameter (p);
	}

private:
	int _kind;
};

} // namespace

TEST_F (AutomationLaneTest, TheMixBusSendsLevelsAreOfferedBesideTheFader)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Sender");
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	EXPECT_TRUE (lane->mtsend_items ().empty ()) << "no bus to send to";

	SORREL::RouteList busses = s->routes ().new_audio_route (2, 2, nullptr, 3, "Bus");
	ASSERT_EQ (3u, busses.size ());
	// A failed ASSERT returns from the test at once, so the busses are removed in a destructor. It
	// holds the list by reference and therefore acts on what the list contains when the test ends.
	struct Gone {
		SORREL::Session* s;
		SORREL::RouteList& b;
		~Gone ()
		{
			for (auto const& r : b) {
				s->routes ().remove_route (r);
			}
		}
	} gone { s, busses };
	// Names are read while the busses exist, in the session's own order, which is the order the
	// menu entries are compared in.
	std::string names[3];
	for (uint32_t i = 0; i < 3; ++i) {
		names[i] = "Send to " + s->routes ().get_marten (i)->name ();
	}
	ASSERT_TRUE (run_until ([&] { return lane->mtsend_items ().size () == 2; }));

	lane->build_automation_action_menu (false);
	std::vector<std::string> labels = labels_of (*lane->automation_action_menu ());
	auto mute = std::find (labels.begin (), labels.end (), "Mute");
	ASSERT_NE (labels.end (), mute);
	// The distance counts "Mute" itself, hence the minus one: with two entries after it the
	// distance is 3. This must hold before the iterator is advanced twice below.
	ASSERT_EQ (2, std::distance (mute, labels.end ()) - 1) << "the two sends come right after Mute";
	EXPECT_EQ (names[0], *(mute + 1));
	EXPECT_EQ (names[1], *(mute + 2));
	Gtk::MenuItem* pa = item_of (*lane->automation_action_menu (), "Processor automation");
	ASSERT_TRUE (pa && pa->get_submenu ());
	Gtk::MenuItem* sends = item_of (*pa->get_submenu (), t->mix_bus_sends ()->name ());
	ASSERT_TRUE (sends && sends->get_submenu ());
	EXPECT_EQ (std::vector<std::string> { names[2] }, labels_of (*sends->get_submenu ()));

	/* rebuilt menus keep the lane's items; checking one makes its lane */
	lane->build_automation_action_menu (false);
	lane->build_display_menu ();
	ASSERT_EQ (2u, lane->mtsend_items ().size ());
	lane->mtsend_items ()[0]->set_active (true);
	// The last number picks the send: 0 is matched with send_level_control (0) here, and 1 with
	// send_level_control (1) further down.
	const Tessera::Parameter first (SORREL::BusSendLevel, 0, 0);
	boost::shared_ptr<AutomationTimeAxisView> child = lane->automation_child (first);
	ASSERT_TRUE (child);
	EXPECT_EQ (t->send_level_control (0), child->control ());
	EXPECT_TRUE (run_until ([&] { return !child->hidden (); }));
	lane->mtsend_items ()[0]->set_active (false);
	EXPECT_TRUE (run_until ([&] { return child->hidden (); })) << "hidden, not destroyed";
	// The local pointer would keep the child alive by itself, so the lane is asked again whether
	// it still has it.
	EXPECT_TRUE (lane->automation_child (first));

	/* a point on the send's lane is automation of the send's level */
	lane->mtsend_items ()[1]->set_active (true);
	ASSERT_TRUE (lane->automation_child (Tessera::Parameter (SORREL::BusSendLevel, 0, 1)));
	EXPECT_EQ (t->send_level_control (1),
		   lane->automation_child (Tessera::Parameter (SORREL::BusSendLevel, 0, 1))->control ());

	for (auto const& r : busses) {
		s->routes ().remove_route (r);
	}
	// Emptying the list leaves the guard nothing to remove a second time, and drops the test's own
	// references to the busses.
	busses.clear ();
	EXPECT_TRUE (run_until ([&] { return lane->mtsend_items ().empty (); })) << "gone with their busses";
	EXPECT_TRUE (run_until ([&] { return !lane->automation_child (first); })) << "and their lanes";
	lane->build_automation_action_menu (false);
	// With the third send gone no processor has anything to offer, so the submenu's entry is
	// absent altogether.
	EXPECT_FALSE (item_of (*lane->automation_action_menu (), "Processor automation"));
}

TEST_F (AutomationLaneTest, AHiddenProcessorIsOfferedOnlyWhenItAsks)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Hidden");
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	struct Case {
		int kind;
		bool offered;
	} const cases[] = { { 0, false }, { 3, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.kind);
		boost::shared_ptr<OfferedInsert> p (new OfferedInsert (*s, "Quiet", t->n_buffers (), c.kind));
		// Three controls ensure that the second exists and that at least two others are left to be
		// listed.
		ASSERT_GE (p->controls ().size (), 3u);
		ASSERT_EQ (0, t->add_processor (p));
		run_pending ();
		lane->build_automation_action_menu (false);
		Gtk::MenuItem* pa = item_of (*lane->automation_action_menu (), "Processor automation");
		// No bus exists in this test, so the entry can only come from the insert: absent for kind
		// 0, present for kind 3.
		EXPECT_EQ (c.offered, pa != 0);
		if (pa && pa->get_submenu ()) {
			Gtk::MenuItem* q = item_of (*pa->get_submenu (), "Quiet");
			ASSERT_TRUE (q && q->get_submenu ());
			std::vector<std::string> params = labels_of (*q->get_submenu ());
			// One entry fewer than the controls, for example 2 labels for 3 controls; the checks
			// below make sure the missing one is the second, under either its description or its
			// own name.
			EXPECT_EQ (p->controls ().size () - 1, params.size ());
			EXPECT_EQ (params.end (), std::find (params.begin (), params.end (), "hidden"));
			EXPECT_EQ (params.end (),
				   std::find (params.begin (), params.end (), p->controls ()[1]->name ()));
		}
		// Taken off again so that the next case's menu is built without this insert, which has the
		// same name.
		ASSERT_EQ (0, t->remove_processor (p));
		run_pending ();
	}
}
