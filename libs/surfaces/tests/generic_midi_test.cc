/* The generic MIDI surface on the engine's dummy back end, through its own
 * ports wired to a device of the test's: a map's controllers, notes and
 * programs drive controls and actions and the device is told back; MIDI
 * learn binds, is kept with the session and is forgotten; a map that
 * cannot be read changes nothing; a flooding device loses messages, not
 * the surface. */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <kiln/xml++.h>

#include "sorrel/bundle.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/mute_control.h"
#include "sorrel/session_state.h"
#include "sorrel/solo_control.h"
#include "surface_fixture.h"
#include "surfaces/generic_midi_control_protocol.h"

using namespace SORREL;
using namespace SorrelSurfaces;
using namespace SorrelSurfacesTest;
using SorrelTest::eventually;

namespace {

char const* const desk_map = "<MIDIBindings version='1' name='Desk'>\n"
			     "  <Binding channel='1' ctl='7' uri='/route/gain 1'/>\n"
			     "  <Binding channel='1' ctl='10' uri='/route/pan 1'/>\n"
			     "  <Binding channel='1' note='60' uri='/route/mute 1'/>\n"
			     "  <Binding channel='1' note='61' uri='/route/solo 1' momentary='yes'/>\n"
			     "  <Binding channel='2' ctl='7' uri='/route/gain Two'/>\n"
			     "  <Binding channel='1' pgm='5' function='transport-roll'/>\n"
			     "  <Binding channel='1' ctl='20' action='Editor/zoom-to-session'/>\n"
			     "  <Binding channel='1' ctl='21' uri='/route/gain 1'/>\n"
			     "  <Binding channel='3' note='1' function='step-tracks-down'/>\n"
			     "  <Binding channel='3' note='2' function='goto-view-3'/>\n"
			     "  <Binding channel='3' note='3' function='scroll-back'/>\n"
			     "</MIDIBindings>\n";

struct Actions {
	Kiln::ScopedConnection c;
	std::mutex m;
	std::vector<std::string> seen;
	Actions ()
	{
		BasicUI::AccessAction.connect_same_thread (c, [this] (std::string g, std::string n) {
			std::lock_guard<std::mutex> lm (m);
			seen.push_back (g + "/" + n);
		});
	}
	size_t count ()
	{
		std::lock_guard<std::mutex> lm (m);
		return seen.size ();
	}
};

class GenericMidiTest : public SurfaceSessionTest
{
protected:
	void SetUp () override
	{
		SurfaceSessionTest::SetUp ();
		if (HasFatalFailure ()) {
			return;
		}
		surface.reset (new GenericMidiControlProtocol);
		/* made once the engine is: a port without one never registers */
		dev.reset (new TestDevice);
		ASSERT_TRUE (device ().wire (*surface->input_port (), *surface->output_port ()));
		surface->set_session (session.get ());
		map = tmp.file ("desk.map");
		SorrelTest::write_file (map, desk_map);
	}
	void TearDown () override
	{
		surface.reset ();
		dev.reset ();
		SurfaceSessionTest::TearDown ();
	}
	TestDevice& device () { return *dev; }
	static ControlProtocolInfo* managed_info ()
	{
		ControlProtocolManager& m = ControlProtocolManager::instance ();
		if (ControlProtocolInfo* i = m.protocol_info_by_name (GenericMidiControlProtocol::protocol_name)) {
			return i;
		}
		return m.add_protocol (GenericMidiControlProtocol::protocol_name,
				       [] () { return new GenericMidiControlProtocol; });
	}
	void use_map ()
	{
		std::string why;
		ASSERT_TRUE (surface->set_map (map, why)) << why;
	}

	/* the device's value for a control, as the surface maps it */
	static int cc_of (Kiln::Controllable const& c)
	{
		return (int) std::lround (c.internal_to_interface (c.get_value (), true) * 127.0);
	}

	std::unique_ptr<TestDevice> dev;
	std::unique_ptr<GenericMidiControlProtocol> surface;
	std::string map;
};

} // namespace

TEST_F (GenericMidiTest, AMapsControllersAndNotesDriveTheirControlsAndTheDeviceIsToldBack)
{
	use_map ();
	boost::shared_ptr<AutomationControl> gain = strip (1)->gain_control ();
	boost::shared_ptr<AutomationControl> pan = strip (1)->pan_azimuth_control ();
	boost::shared_ptr<AutomationControl> mute = strip (1)->mute_control ();
	boost::shared_ptr<AutomationControl> solo = strip (1)->solo_control ();
	boost::shared_ptr<AutomationControl> gain2 = strip (2)->gain_control ();

	/* told the controls' values at once */
	EXPECT_TRUE (eventually ([&] { return device ().has_received ({ 0xb0, 7, (uint8_t) cc_of (*gain) }); }));
	EXPECT_TRUE (eventually ([&] { return device ().has_received ({ 0x80, 60, 0 }); }));

	ASSERT_TRUE (device ().send ({ 0xb0, 7, 0 }));
	EXPECT_TRUE (eventually ([&] { return gain->get_value () == 0.0; }));
	ASSERT_TRUE (device ().send ({ 0xb0, 7, 127 }));
	EXPECT_TRUE (eventually ([&] { return gain->get_value () == gain->upper (); }));
	/* by name, on another channel: the other strip only */
	ASSERT_TRUE (device ().send ({ 0xb1, 7, 0 }));
	EXPECT_TRUE (eventually ([&] { return gain2->get_value () == 0.0; }));
	EXPECT_EQ (gain->upper (), gain->get_value ());
	/* a knob turned left pans left */
	ASSERT_TRUE (device ().send ({ 0xb0, 10, 0 }));
	EXPECT_TRUE (eventually ([&] { return pan->get_value () == pan->lower (); }));

	/* a note toggles a switch; a held note holds it */
	ASSERT_TRUE (device ().send ({ 0x90, 60, 100 }));
	ASSERT_TRUE (device ().send ({ 0x80, 60, 0 }));
	EXPECT_TRUE (eventually ([&] { return mute->get_value () > 0; }));
	/* the device's light shows the switch's new state */
	EXPECT_TRUE (eventually ([&] { return device ().has_received ({ 0x90, 60, 127 }); }));
	device ().forget ();
	ASSERT_TRUE (device ().send ({ 0x90, 61, 100 }));
	EXPECT_TRUE (eventually ([&] { return solo->get_value () > 0; }));
	ASSERT_TRUE (device ().send ({ 0x90, 61, 0 }));
	EXPECT_TRUE (eventually ([&] { return solo->get_value () == 0; }));

	/* a change made elsewhere goes back to the device */
	device ().forget ();
	mute->set_value (0, Kiln::Controllable::NoGroup);
	gain->set_value (1.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (eventually ([&] { return device ().has_received ({ 0x80, 60, 0 }); }));
	EXPECT_TRUE (eventually ([&] { return device ().has_received ({ 0xb0, 7, (uint8_t) cc_of (*gain) }); }));
	/* two controllers on one control are both told */
	EXPECT_TRUE (device ().has_received ({ 0xb0, 21, (uint8_t) cc_of (*gain) }));

	/* no feedback: the device is not told */
	surface->set_feedback (false);
	device ().forget ();
	gain->set_value (0.5, Kiln::Controllable::NoGroup);
	std::this_thread::sleep_for (std::chrono::milliseconds (5 * Surface::feedback_interval));
	EXPECT_TRUE (device ().received ().empty ());
	surface->set_feedback (true);
	EXPECT_TRUE (eventually ([&] { return device ().has_received ({ 0xb0, 7, (uint8_t) cc_of (*gain) }); }));
}

TEST_F (GenericMidiTest, ProgramsAndButtonsRunFunctionsAndActionsOncePerPress)
{
	use_map ();
	Actions a;
	ASSERT_TRUE (device ().send ({ 0xc0, 5 }));
	/* a button's press runs it, its release does not */
	ASSERT_TRUE (device ().send ({ 0xb0, 20, 127 }));
	ASSERT_TRUE (device ().send ({ 0xb0, 20, 0 }));
	/* a program change on another channel is bound to nothing */
	ASSERT_TRUE (device ().send ({ 0xc5, 5 }));
	ASSERT_TRUE (eventually ([&] { return a.count () >= 2; }));

	/* the views' requests */
	Kiln::ScopedConnectionList c;
	std::atomic<int> steps { 0 }, view { -1 };
	std::atomic<float> scrolled { 0 };
	ControlProtocol::StepTracksDown.connect_same_thread (c, [&] () { ++steps; });
	ControlProtocol::GotoView.connect_same_thread (c, [&] (uint32_t v) { view = (int) v; });
	ControlProtocol::ScrollTimeline.connect_same_thread (c, [&] (float f) { scrolled = f; });
	for (uint8_t n : { 1, 2, 3 }) {
		ASSERT_TRUE (device ().send ({ 0x92, n, 100 }));
		ASSERT_TRUE (device ().send ({ 0x82, n, 0 }));
	}
	EXPECT_TRUE (eventually ([&] { return steps == 1 && view == 3 && scrolled < 0; }));
	std::this_thread::sleep_for (std::chrono::milliseconds (3 * Surface::feedback_interval));
	EXPECT_EQ (1, steps.load ()) << "once per press";
	std::lock_guard<std::mutex> lm (a.m);
	EXPECT_EQ ((std::vector<std::string> { "Transport/Roll", "Editor/zoom-to-session" }), a.seen);
}

TEST_F (GenericMidiTest, ALearnedControllerDrivesItsControlIsKeptWithTheSessionAndIsForgotten)
{
	/* run by the manager, which keeps what it learns with the session */
	surface.reset ();
	dev.reset (new TestDevice);
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	ControlProtocolInfo* info = managed_info ();
	m.set_session (session.get ());
	ASSERT_EQ (0, m.activate (*info));
	GenericMidiControlProtocol* gm = dynamic_cast<GenericMidiControlProtocol*> (info->protocol);
	ASSERT_TRUE (gm);
	ASSERT_TRUE (device ().wire (*gm->input_port (), *gm->output_port ()));
	std::string why;
	ASSERT_TRUE (gm->set_map (map, why)) << why;

	boost::shared_ptr<AutomationControl> gain2 = strip (2)->gain_control ();
	boost::shared_ptr<AutomationControl> gain1 = strip (1)->gain_control ();
	Kiln::ScopedConnection finished;
	std::atomic<int> told { 0 };
	gain2->LearningFinished.connect_same_thread (finished, [&] () { ++told; });
	session->set_clean ();

	/* a learned binding wins over the map's for the same controller */
	boost::optional<bool> taken = Kiln::Controllable::StartLearning (gain2);
	ASSERT_TRUE (taken && *taken);
	/* a note off teaches nothing */
	ASSERT_TRUE (device ().send ({ 0x80, 3, 0 }));
	ASSERT_TRUE (device ().send ({ 0xb0, 7, 10 }));
	ASSERT_TRUE (eventually ([&] { return told.load () == 1; }));
	EXPECT_TRUE (session->dirty ());
	boost::optional<std::string> said = Kiln::Controllable::DescribeBinding (gain2);
	ASSERT_TRUE (said);
	EXPECT_EQ (0u, said->find ("CC 7 on channel 1 (learned)")) << *said;

	double const before = gain1->get_value ();
	ASSERT_TRUE (device ().send ({ 0xb0, 7, 0 }));
	EXPECT_TRUE (eventually ([&] { return gain2->get_value () == 0.0; }));
	EXPECT_EQ (before, gain1->get_value ());
	/* both ways: the device is told the learned control's changes */
	device ().forget ();
	gain2->set_value (1.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (eventually ([&] { return device ().has_received ({ 0xb0, 7, (uint8_t) cc_of (*gain2) }); }));

	/* learning again for the same control replaces its binding */
	told = 0;
	Kiln::Controllable::StartLearning (gain2);
	ASSERT_TRUE (device ().send ({ 0xb3, 30, 5 }));
	ASSERT_TRUE (eventually ([&] { return told.load () == 1; }));
	/* the map binds the strip by its name too */
	EXPECT_TRUE (eventually ([&] {
		said = Kiln::Controllable::DescribeBinding (gain2);
		return *said == "CC 30 on channel 4 (learned)\nCC 7 on channel 2 (Desk)";
	})) << *said;

	/* saved with the session and found again once it is reopened */
	ASSERT_EQ (0, session->state ().save_state (""));
	Kiln::ID const id = gain2->id ();
	gain1.reset ();
	gain2.reset ();
	finished.disconnect ();
	engine->set_session (nullptr);
	session.reset ();
	EXPECT_EQ (nullptr, m.session ());
	session = load_session ("surfaces");
	ASSERT_TRUE (session);
	m.set_session (session.get ());
	boost::shared_ptr<AutomationControl> g2 = strip (2)->gain_control ();
	ASSERT_EQ (id, g2->id ());
	ASSERT_TRUE (device ().send ({ 0xb3, 30, 0 }));
	EXPECT_TRUE (eventually ([&] { return g2->get_value () == 0.0; }));

	/* a surface stopped meanwhile leaves its part of the session's state */
	m.deactivate (*info);
	std::unique_ptr<XMLNode> kept (m.session_state (*session));
	ASSERT_TRUE (kept);
	EXPECT_EQ (1u, kept->children ().size ());
	ASSERT_EQ (0, m.activate (*info));
	gm = dynamic_cast<GenericMidiControlProtocol*> (info->protocol);
	ASSERT_TRUE (device ().wire (*gm->input_port (), *gm->output_port ()));

	/* forgotten: the controller drives nothing, the session keeps nothing */
	session->set_clean ();
	Kiln::Controllable::ClearLearning (g2);
	said = Kiln::Controllable::DescribeBinding (g2);
	EXPECT_EQ (std::string::npos, said->find ("learned")) << *said;
	EXPECT_TRUE (eventually ([&] { return session->dirty (); }));
	g2->set_value (1.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (device ().send ({ 0xb3, 30, 0 }));
	std::this_thread::sleep_for (std::chrono::milliseconds (3 * Surface::feedback_interval));
	EXPECT_EQ (1.0, g2->get_value ());
	EXPECT_EQ (nullptr, m.session_state (*session));
	m.deactivate (*info);
	m.set_session (nullptr);
}

/* A learned binding whose control went with its route is not saved with
 * the session again, and the save says so. */
TEST_F (GenericMidiTest, ALearnedBindingOfARemovedControlIsNotSavedAgain)
{
	boost::shared_ptr<AutomationControl> gain2 = strip (2)->gain_control ();
	Kiln::ScopedConnection finished;
	std::atomic<int> told { 0 };
	gain2->LearningFinished.connect_same_thread (finished, [&] () { ++told; });
	boost::optional<bool> taken = Kiln::Controllable::StartLearning (gain2);
	ASSERT_TRUE (taken && *taken);
	ASSERT_TRUE (device ().send ({ 0xb0, 9, 10 }));
	ASSERT_TRUE (eventually ([&] { return told.load () == 1; }));
	{
		std::unique_ptr<XMLNode> st (surface->get_session_state ());
		ASSERT_TRUE (st);
		EXPECT_EQ (1u, st->children ().size ());
	}
	finished.disconnect ();
	gain2.reset ();
	session->routes ().remove_route (strip (2));
	Warnings log;
	std::unique_ptr<XMLNode> st (surface->get_session_state ());
	EXPECT_FALSE (st) << "nothing left to keep";
	EXPECT_EQ (1, log.count ("1 learned bindings whose controls are gone are not kept")) << log.text ();
}

TEST_F (GenericMidiTest, LearningIsWithdrawnAndTeachesNothingAfterwards)
{
	boost::shared_ptr<AutomationControl> gain = strip (1)->gain_control ();
	Kiln::Controllable::StartLearning (gain);
	Kiln::Controllable::StopLearning (gain);
	ASSERT_TRUE (device ().send ({ 0xb0, 50, 0 }));
	std::this_thread::sleep_for (std::chrono::milliseconds (3 * Surface::feedback_interval));
	boost::optional<std::string> said = Kiln::Controllable::DescribeBinding (gain);
	EXPECT_EQ ("", *said);
	EXPECT_TRUE (surface->bindings ().empty ());
}

TEST_F (GenericMidiTest, AMapThatCannotBeReadLeavesTheBindingsAsTheyWere)
{
	use_map ();
	size_t const had = surface->bindings ().size ();
	SorrelTest::write_file (tmp.file ("broken.map"), "<MIDIBindings><Binding");
	std::string why;
	EXPECT_FALSE (surface->set_map (tmp.file ("broken.map"), why));
	EXPECT_FALSE (why.empty ());
	EXPECT_EQ (had, surface->bindings ().size ());
	EXPECT_EQ (map, surface->map_path ());
	EXPECT_EQ ("Desk", surface->map_name ());

	/* saved settings naming a map that is gone: a warning, and the map is
	 * kept for when it is back */
	XMLNode& state = surface->get_state ();
	state.set_property ("map", tmp.file ("gone.map"));
	Warnings msgs;
	GenericMidiControlProtocol other;
	other.set_state (state, 7000);
	delete &state;
	EXPECT_EQ (1, msgs.count ("does not exist")) << msgs.text ();
	EXPECT_EQ (tmp.file ("gone.map"), other.map_path ());
	EXPECT_TRUE (other.bindings ().empty ());
}

TEST_F (GenericMidiTest, AFloodingDeviceLosesMessagesWithAWarningAndTheSurfaceGoesOn)
{
	use_map ();
	boost::shared_ptr<AutomationControl> gain = strip (1)->gain_control ();
	Warnings msgs;
	/* the surface busy while the device sends far more than its input holds */
	std::atomic<bool> release { false };
	std::thread busy ([&] {
		surface->run_in_thread ([&] {
			while (!release.load ()) {
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
			}
		});
	});
	/* a second input on the device's output: once it has everything, so
	 * has the surface's input */
	boost::shared_ptr<AsyncMidiInput> probe = make_port<AsyncMidiInput> ("probe", 8192);
	probe->set_served (true);
	ASSERT_EQ (0, device ().out->connect (probe->full_name ()));
	int const sent = 3000;
	for (int i = 0; i < sent; ++i) {
		while (!device ().send ({ 0xb0, 7, (uint8_t) (i % 100) })) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
	}
	int seen = 0;
	EXPECT_TRUE (eventually ([&] {
		uint8_t buf[AsyncMidiInput::max_size];
		while (probe->read (buf)) {
			++seen;
		}
		return seen == sent;
	}));
	probe->set_served (false);
	release = true;
	busy.join ();
	EXPECT_TRUE (eventually ([&] { return msgs.count ("were dropped") == 1; })) << msgs.text ();
	/* the next movement is taken */
	ASSERT_TRUE (device ().send ({ 0xb0, 7, 0 }));
	EXPECT_TRUE (eventually ([&] { return gain->get_value () == 0.0; }));
}

TEST_F (GenericMidiTest, TheManagerStartsItWithItsSettingsAndItsPortsAreOfferedAsBundles)
{
	use_map ();
	surface->set_feedback (false);
	std::unique_ptr<XMLNode> settings (&surface->get_state ());
	surface.reset ();

	ControlProtocolManager& m = ControlProtocolManager::instance ();
	ControlProtocolInfo* info = managed_info ();
	XMLNode all ("ControlProtocols");
	settings->set_property ("active", true);
	all.add_child_copy (*settings);
	m.set_session (session.get ());
	ASSERT_EQ (0, m.set_state (all, 7000));
	ASSERT_TRUE (info->protocol);
	GenericMidiControlProtocol* gm = dynamic_cast<GenericMidiControlProtocol*> (info->protocol);
	ASSERT_TRUE (gm);
	EXPECT_EQ (map, gm->map_path ());
	EXPECT_FALSE (gm->feedback ());
	std::list<boost::shared_ptr<Bundle>> b = gm->bundles ();
	ASSERT_EQ (2u, b.size ());
	EXPECT_TRUE (b.front ()->ports_are_inputs ());
	EXPECT_EQ (gm->input_port ()->full_name (), b.front ()->channel_ports (0).at (0));
	EXPECT_FALSE (b.back ()->ports_are_inputs ());
	EXPECT_EQ (gm->output_port ()->full_name (), b.back ()->channel_ports (0).at (0));

	/* it drives the session the manager was given */
	TestDevice d2 ("d2");
	ASSERT_TRUE (d2.wire (*gm->input_port (), *gm->output_port ()));
	ASSERT_TRUE (d2.send ({ 0xb0, 7, 0 }));
	EXPECT_TRUE (eventually ([&] { return strip (1)->gain_control ()->get_value () == 0.0; }));

	/* the session goes: the manager lets go of it and so does the surface */
	m.deactivate (*info);
	m.set_session (nullptr);
	EXPECT_FALSE (info->protocol);
}
