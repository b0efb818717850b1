/* The mute, solo, record, monitoring and polarity controls of routes:
 * what each refuses, how a group spreads them, and that the session
 * keeps them, and that setting one marks the session modified. */
#include "sorrel/audio_track.h"
#include "sorrel/auditioner.h"
#include "sorrel/foldback_send.h"
#include "sorrel/gain_control.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_record.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"
#include "sorrel/utils.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

typedef Kiln::Controllable GC;

/* what each kind of route has */
std::string
controls_of (Route const& r)
{
	std::string s;
	s += r.mute_control () ? "M" : "-";
	s += r.solo_control () && r.solo_control ()->can_solo () ? "S" : "-";
	s += r.solo_isolate_control () && r.solo_safe_control () ? "I" : "-";
	s += r.phase_control () ? std::to_string (r.phase_control ()->size ()) : "-";
	s += r.rec_enable_control () && r.rec_safe_control () ? "R" : "-";
	s += r.monitoring_control () ? "m" : "-";
	return s;
}

} // namespace

TEST_F (SessionTest, EveryRouteHasItsControlsAndTheMasterCannotBeSoloed)
{
	auto s = make_session ("kinds");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voc").front ();
	auto b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	EXPECT_EQ ("MSI1Rm", controls_of (*t));
	EXPECT_EQ ("MSI2--", controls_of (*b));
	EXPECT_EQ ("M-I2--", controls_of (*s->routes ().master_out ()));

	s->routes ().master_out ()->solo_control ()->set_value (1.0);
	EXPECT_FALSE (s->routes ().master_out ()->solo_control ()->self_soloed ());
	EXPECT_FALSE (s->solo ().soloing ());
	/* a group finds each member's control by its type */
	EXPECT_EQ (t->mute_control (), t->control_of_type (MuteAutomation));
	EXPECT_EQ (t->monitoring_control (), t->control_of_type (MonitoringAutomation));
	EXPECT_EQ (t->rec_safe_control (), t->control_of_type (RecSafeAutomation));
	/* and a view finds the session's lists of them */
	boost::shared_ptr<RouteList> rl (new RouteList (s->routes ().get_routelist ()));
	EXPECT_EQ (3u, route_list_to_control_list<SoloControl> (rl, &Stripable::solo_control)->size ());
	EXPECT_EQ (1u, route_list_to_control_list<MonitorControl> (rl, &Stripable::monitoring_control)->size ());
}

/* What MIDI learn's prompt calls a control: the session names its routes'
 * and masters' controls, its route's name first; another's it leaves. */
TEST_F (SessionTest, TheSessionNamesItsControlsForTheUser)
{
	auto s = make_session ("named");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voc").front ();
	auto fb = s->routes ().new_audio_route (2, 2, nullptr, 1, "Cue", PresentationInfo::FoldbackBus).front ();
	auto send = t->add_foldback_send (fb);
	ASSERT_TRUE (send);
	boost::shared_ptr<VCA> vca = s->vca_manager ().create_vca (1).front ();
	boost::shared_ptr<AutomationControl> stray (new AutomationControl ("stray", ParameterDescriptor ()));
	struct Case {
		boost::shared_ptr<Kiln::Controllable> control;
		std::string shown;
	} const cases[] = {
		{ t->gain_control (), "Voc: Fader" },
		{ t->trim_control (), "Voc: Trim" },
		{ t->mute_control (), "Voc: Mute" },
		{ t->solo_control (), "Voc: Solo" },
		{ t->pan_azimuth_control (), "Voc: Pan" },
		{ send->gain_control (), "Voc: Send to Cue" },
		{ vca->gain_control (), vca->name () + ": Fader" },
		{ stray, "" },
	};
	for (Case const& c : cases) {
		boost::optional<std::string> const shown = Kiln::Controllable::DescribeForUser (c.control);
		EXPECT_EQ (c.shown, shown ? *shown : std::string ()) << c.control->name ();
	}
}

/* A safe switch holds its other switch where it is: record safe refuses
 * arming (but not disarming), solo safe any solo change, also the
 * session's cancelling of all solos. */
TEST_F (SessionTest, SafeSwitchesHoldRecordEnableAndSolo)
{
	auto s = make_session ("safe");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voc").front ();
	auto u = s->routes ().new_audio_track (1, 2, nullptr, 1, "Gtr").front ();
	auto armed = [&] () { return t->rec_enable_control ()->get_value () > 0.5; };

	t->rec_safe_control ()->set_value (1.0);
	t->rec_enable_control ()->set_value (1.0);
	EXPECT_FALSE (armed ()) << "armed while record safe";
	t->rec_safe_control ()->set_value (0.0);
	t->rec_enable_control ()->set_value (1.0);
	EXPECT_TRUE (armed ());
	t->rec_safe_control ()->set_value (1.0);
	t->rec_enable_control ()->set_value (0.0);
	EXPECT_FALSE (armed ()) << "a safe track must still disarm";

	t->solo_control ()->set_value (1.0);
	u->solo_control ()->set_value (1.0);
	t->solo_safe_control ()->set_value (1.0);
	t->solo_control ()->set_value (0.0);
	EXPECT_TRUE (t->solo_control ()->self_soloed ()) << "unsoloed while solo safe";
	s->solo ().cancel_all_solo ();
	EXPECT_TRUE (t->solo_control ()->self_soloed ());
	EXPECT_FALSE (u->solo_control ()->self_soloed ());
	EXPECT_TRUE (s->solo ().soloing ());
	t->solo_safe_control ()->set_value (0.0);
	s->solo ().cancel_all_solo ();
	EXPECT_FALSE (s->solo ().soloing ());
}

/* UseGroup spreads a change over a group that shares it, InverseGroup
 * over one that does not; NoGroup, an inactive group and a group that
 * does not share what UseGroup sets reach the route alone. */
TEST_F (SessionTest, GroupsSpreadTheControlsAsTheDispositionSays)
{
	struct Case {
		bool shares;
		bool active;
		GC::GroupControlDisposition gcd;
		bool both;
	};
	const Case cases[] = {
		{ true, true, GC::UseGroup, true },      { true, true, GC::InverseGroup, false },
		{ true, true, GC::NoGroup, false },      { false, true, GC::UseGroup, false },
		{ false, true, GC::InverseGroup, true }, { true, false, GC::UseGroup, false },
	};
	auto s = make_session ("groups");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 3, "T");
	std::vector<boost::shared_ptr<AudioTrack>> t (tl.begin (), tl.end ());
	RouteGroup* g = new RouteGroup (*s, "Band");
	s->groups ().add_route_group (g);
	g->add (t[0]);
	g->add (t[1]);
	for (auto const& c : cases) {
		const std::string why = std::string ("shares ") + (c.shares ? "yes" : "no") + ", active " +
					(c.active ? "yes" : "no") + ", disposition " + std::to_string ((int) c.gcd);
		g->set_mute (c.shares);
		g->set_monitoring (c.shares);
		g->set_active (c.active);
		t[0]->mute_control ()->set_value (1.0, c.gcd);
		EXPECT_TRUE (t[0]->mute_control ()->muted_by_self ()) << why;
		EXPECT_EQ (c.both, t[1]->mute_control ()->muted_by_self ()) << why;
		t[0]->monitoring_control ()->set_value (MonitorDisk, c.gcd);
		EXPECT_EQ (c.both ? MonitorDisk : MonitorAuto, t[1]->monitoring_control ()->monitoring_choice ())
			<< why;
		EXPECT_FALSE (t[2]->mute_control ()->muted_by_self ()) << why << ": outside the group";
		for (auto const& x : t) {
			x->mute_control ()->set_value (0.0);
			x->monitoring_control ()->set_value (MonitorAuto);
		}
	}
}

/* Mute and its points, solo, isolate, safe, polarity, record safe and
 * monitoring come back from the state file; arming does not. */
TEST_F (SessionTest, RouteControlsSurviveSaveAndReload)
{
	{
		auto s = make_session ("keep");
		auto t = s->routes ().new_audio_track (2, 2, nullptr, 1, "Voc").front ();
		auto b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
		t->mute_control ()->set_value (1.0);
		t->mute_control ()->set_mute_points (MuteMaster::MutePoint (MuteMaster::PreFader | MuteMaster::Main));
		t->solo_control ()->set_value (1.0);
		t->solo_safe_control ()->set_value (1.0);
		t->phase_control ()->set_phase_invert (1, true);
		t->rec_enable_control ()->set_value (1.0);
		t->rec_safe_control ()->set_value (1.0);
		t->monitoring_control ()->set_value (MonitorCue);
		b->solo_isolate_control ()->set_value (1.0);
		boost::shared_ptr<VCA> v = s->vca_manager ().create_vca (1).front ();
		v->mute_control ()->set_value (1.0);
		b->vca_assign (v);
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("keep");
	auto t = s->routes ().route_by_name ("Voc");
	auto b = s->routes ().route_by_name ("Bus");
	ASSERT_TRUE (t && b);
	EXPECT_TRUE (t->mute_control ()->muted_by_self ());
	EXPECT_EQ (MuteMaster::PreFader | MuteMaster::Main, t->mute_control ()->mute_points ());
	EXPECT_TRUE (t->solo_control ()->self_soloed ());
	EXPECT_TRUE (t->solo_safe_control ()->solo_safe ());
	EXPECT_TRUE (s->solo ().soloing ()) << "the session's solo state follows the loaded routes";
	EXPECT_FALSE (t->phase_control ()->inverted (0));
	EXPECT_TRUE (t->phase_control ()->inverted (1));
	EXPECT_EQ (0.0, t->rec_enable_control ()->get_value ());
	EXPECT_EQ (1.0, t->rec_safe_control ()->get_value ());
	EXPECT_EQ (MonitorCue, t->monitoring_control ()->monitoring_choice ());
	EXPECT_TRUE (b->solo_isolate_control ()->self_solo_isolated ());
	EXPECT_FALSE (b->mute_control ()->muted_by_self ());
	EXPECT_TRUE (b->mute_control ()->muted_by_masters ()) << "its master's mute is kept";
	EXPECT_EQ (MuteMaster::default_mute_points (), b->mute_control ()->mute_points ());
}

/* The solo counts along the feeds, the session's flags and its signals. */
TEST_F (SessionTest, SoloReachesUpAndDownTheFeedsAndIsTold)
{
	auto s = make_session ("counts");
	auto a = s->routes ().new_audio_track (1, 2, nullptr, 1, "A").front ();
	auto c = s->routes ().new_audio_track (1, 2, nullptr, 1, "C").front ();
	auto bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	ASSERT_EQ (1, bus->mix_bus_number ());
	a->send_enable_control (0)->set_value (1.0);
	a->master_assign_control ()->set_value (0.0);

	std::vector<bool> active;
	int changes = 0;
	Kiln::ScopedConnectionList cl;
	s->solo ().SoloActive.connect_same_thread (cl, [&] (bool yn) { active.push_back (yn); });
	s->solo ().SoloChanged.connect_same_thread (cl, [&] () { ++changes; });

	bus->solo_control ()->set_value (1.0);
	EXPECT_EQ (1u, a->solo_control ()->soloed_by_others_downstream ()) << "A feeds the soloed bus";
	EXPECT_EQ (1u, s->routes ().master_out ()->solo_control ()->soloed_by_others_upstream ());
	EXPECT_FALSE (a->mute_control ()->muted_by_others_soloing ());
	EXPECT_TRUE (c->mute_control ()->muted_by_others_soloing ());
	EXPECT_TRUE (c->mute_control ()->muted ());
	EXPECT_FALSE (c->solo_control ()->soloed ());
	EXPECT_GT (changes, 0);

	/* a feed cut takes the count with it */
	a->send_enable_control (0)->set_value (0.0);
	EXPECT_EQ (0u, a->solo_control ()->soloed_by_others_downstream ());
	EXPECT_TRUE (a->mute_control ()->muted_by_others_soloing ());

	c->solo_isolate_control ()->set_value (1.0);
	EXPECT_FALSE (c->mute_control ()->muted_by_others_soloing ());
	EXPECT_EQ (1u, s->routes ().master_out ()->solo_isolate_control ()->solo_isolated_by_upstream ());
	EXPECT_TRUE (s->solo ().solo_isolated ());

	bus->solo_control ()->set_value (0.0);
	EXPECT_FALSE (s->solo ().soloing ());
	EXPECT_EQ ((std::vector<bool> { true, false }), active);
	EXPECT_FALSE (a->mute_control ()->muted ());
}

/* A group that shares gain moves its members' faders with the one moved:
 * by the same factor when relative (held where the loudest reaches the
 * top), to the same value when absolute; NoGroup and an inactive group
 * move the one fader alone. */
TEST_F (SessionTest, AGroupSharingGainMovesItsMembersFaders)
{
	struct Case {
		const char* what;
		bool relative;
		bool active;
		GC::GroupControlDisposition gcd;
		double to;      // the second fader is moved from 0.5 to this
		double want[3]; // the three members then (from 1.0, 0.5 and 0.25)
	};
	const Case cases[] = {
		{ "relative, down 6 dB", true, true, GC::UseGroup, 0.25, { 0.5, 0.25, 0.125 } },
		{ "relative, up", true, true, GC::UseGroup, 0.75, { 1.5, 0.75, 0.375 } },
		{ "relative, held where the loudest tops out", true, true, GC::UseGroup, 1.5, { 2.0, 1.0, 0.5 } },
		{ "absolute", false, true, GC::UseGroup, 0.7, { 0.7, 0.7, 0.7 } },
		{ "this fader alone", true, true, GC::NoGroup, 0.7, { 1.0, 0.7, 0.25 } },
		{ "an inactive group", true, false, GC::UseGroup, 0.7, { 1.0, 0.7, 0.25 } },
	};
	auto s = make_session ("group-gain");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 4, "T");
	std::vector<boost::shared_ptr<AudioTrack>> t (tl.begin (), tl.end ());
	RouteGroup* g = new RouteGroup (*s, "Band");
	s->groups ().add_route_group (g);
	for (int i = 0; i < 3; ++i) {
		g->add (t[i]);
	}
	ASSERT_DOUBLE_EQ (t[0]->gain_control ()->upper (), 2.0);
	for (auto const& c : cases) {
		t[0]->gain_control ()->set_value (1.0);
		t[1]->gain_control ()->set_value (0.5);
		t[2]->gain_control ()->set_value (0.25);
		t[3]->gain_control ()->set_value (0.8);
		g->set_relative (c.relative);
		g->set_active (c.active);
		t[1]->gain_control ()->set_value (c.to, c.gcd);
		for (int i = 0; i < 3; ++i) {
			EXPECT_NEAR (t[i]->gain_control ()->get_value (), c.want[i], 1e-9)
				<< c.what << ", member " << i;
		}
		EXPECT_DOUBLE_EQ (t[3]->gain_control ()->get_value (), 0.8) << c.what << ": outside the group";
	}
	g->set_active (true);
	auto gc = boost::dynamic_pointer_cast<GainControl> (t[0]->gain_control ());
	ASSERT_TRUE (gc);
	EXPECT_EQ (gc->grouped_controls ().size (), 2u);
	g->set_gain (false);
	EXPECT_TRUE (gc->grouped_controls ().empty ());
}

/* The session tells of its tracks' isolating, arming and monitoring and of
 * its routes' rewiring, and of nothing else in their place. */
TEST_F (SessionTest, IsolateArmMonitorAndRewiringAreToldByTheSession)
{
	auto s = make_session ("told");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voc").front ();
	std::string told;
	Kiln::ScopedConnectionList c;
	s->solo ().IsolatedChanged.connect_same_thread (c, [&] () { told += "I"; });
	s->solo ().MonitorChanged.connect_same_thread (c, [&] () { told += "M"; });
	s->record ().RecordArmStateChanged.connect_same_thread (c, [&] () { told += "R"; });
	s->routes ().RoutesReconnected.connect_same_thread (c, [&] () { told += "W"; });
	std::string const in = t->input ()->audio (0)->full_name ();

	struct Case {
		char const* what;
		std::function<void ()> act;
		char const* told;
	} const cases[] = {
		{ "isolate", [&] { t->solo_isolate_control ()->set_value (1.0); }, "I" },
		{ "arm", [&] { t->rec_enable_control ()->set_value (1.0); }, "R" },
		{ "monitor input", [&] { t->monitoring_control ()->set_value (MonitorInput); }, "M" },
		{ "solo", [&] { t->solo_control ()->set_value (1.0); }, "" },
		{ "connect the input", [&] { engine->connect (in, "system:capture_2"); }, "W" },
		{ "disconnect it", [&] { engine->disconnect ("system:capture_2", in); }, "W" },
		{ "ports of no route", [&] { engine->connect ("system:capture_1", "system:playback_1"); }, "" },
		/* every connection a batch of new tracks makes, told once */
		{ "three tracks made", [&] { s->routes ().new_audio_track (1, 2, nullptr, 3, "Bk"); }, "W" },
	};
	for (Case const& k : cases) {
		told.clear ();
		k.act ();
		EXPECT_EQ (k.told, told) << k.what;
	}
}

/* Whatever sets a control by hand (a knob, an editor, a script), the
 * state file holds the new value: the session is modified, and the next
 * save writes something else. */
TEST_F (SessionTest, EveryControlSetByHandMarksTheSessionModified)
{
	auto s = make_session ("modified");
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voc").front ();
	boost::shared_ptr<PluginInsert> probe (new PluginInsert (
		*s, "probe",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (PORT_PROBE_PLUGIN, "port_probe", rate)); },
		2));
	ASSERT_EQ (0, t->add_processor (probe, 0));
	boost::shared_ptr<VCA> v = s->vca_manager ().create_vca (1).front ();
	const std::string file = s->state_file_path (s->snapshot_name ());

	struct Case {
		char const* what;
		std::function<void ()> change;
	};
	auto away = [] (boost::shared_ptr<AutomationControl> c) {
		ASSERT_TRUE (c);
		c->set_value (c->get_value () == c->upper () ? c->lower () : c->upper ());
	};
	Case const cases[] = {
		{ "pan knob", [&] { away (t->pan_azimuth_control ()); } },
		{ "trim knob", [&] { away (t->trim_control ()); } },
		{ "Comp button", [&] { away (t->comp_enable_control ()); } },
		{ "EQ band gain", [&] { away (t->eq_gain_control (0)); } },
		{ "high-pass frequency", [&] { away (t->filter_freq_control (true)); } },
		{ "bus send level", [&] { away (t->send_level_control (0)); } },
		{ "plug-in parameter",
		  [&] { away (probe->control ((uint32_t) probe->plugin ()->port_by_name ("level"))); } },
		{ "polarity", [&] { t->phase_control ()->set_phase_invert (0, true); } },
		{ "mute set directly", [&] { away (t->mute_control ()); } },
		{ "VCA fader", [&] { away (v->gain_control ()); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (0, s->state ().save_state ());
		ASSERT_FALSE (s->dirty ());
		std::string const before = read_file (file);
		c.change ();
		EXPECT_TRUE (s->dirty ());
		ASSERT_EQ (0, s->state ().save_state ());
		EXPECT_NE (before, read_file (file)) << "the state file holds the change";
	}
	/* the auditioner's level (the import window's fader) is in no state file */
	ASSERT_TRUE (s->audition ().the_auditioner ());
	ASSERT_EQ (0, s->state ().save_state ());
	away (s->audition ().the_auditioner ()->gain_control ());
	EXPECT_FALSE (s->dirty ());
}
