/* The generic MIDI surface through a JACK server of the test's own: a
 * JACK MIDI client of the test's, wired to the surface's ports by the
 * server, moves a fader and a switch with controllers and reads the
 * feedback; MIDI learn binds a controller sent through the server. */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <jack/jack.h>

#include "../audioio/jack_session_fixture.h"
#include "jack_midi_device.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audio_track.h"
#include "sorrel/session_routes.h"
#include "surfaces/generic_midi_control_protocol.h"

using namespace SORREL;
using namespace SorrelSurfaces;
using SorrelTest::eventually;

namespace {

// The fixture starts a JACK server with 256-frame periods, then builds a session with one track,
// the surface on it and a device wired to the surface both ways. Each part needs the ones made
// before it, so TearDown takes them down from the device backwards.
class GenericMidiJackTest : public SorrelTest::JackSessionTest
{
protected:
	GenericMidiJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256" }, { "--no-realtime" })
	{
	}
	void SetUp () override
	{
		JackSessionTest::SetUp ();
		// A fatal failure in the base SetUp only returns from that function, so without this check
		// the session would be built on a server that may not run.
		if (HasFatalFailure ()) {
			return;
		}
		session = make_session ("jack-surface");
		ASSERT_TRUE (session);
		ASSERT_EQ (1u, session->routes ().new_audio_track (1, 2, nullptr, 1, "Vox").size ());
		surface.reset (new GenericMidiControlProtocol);
		surface->set_session (session.get ());
		device.reset (new JackMidiDevice ("mz-test-controller"));
		ASSERT_TRUE (device->client);
		/* the server wires them, as a user's patchbay would */
		ASSERT_EQ (0, jack_connect (device->client, device->port_name (device->out).c_str (),
					    surface->input_port ()->full_name ().c_str ()));
		ASSERT_EQ (0, jack_connect (device->client, surface->output_port ()->full_name ().c_str (),
					    device->port_name (device->in).c_str ()));
	}
	void TearDown () override
	{
		device.reset ();
		surface.reset ();
		// session is still null when SetUp gave up early; otherwise the engine must let go of it
		// before it is destroyed.
		if (session) {
			engine->set_session (nullptr);
		}
		session.reset ();
		JackSessionTest::TearDown ();
	}

	std::unique_ptr<Session> session;
	std::unique_ptr<GenericMidiControlProtocol> surface;
	std::unique_ptr<JackMidiDevice> device;
};

} // namespace

TEST_F (GenericMidiJackTest, ControllersMoveAFaderAndTheFeedbackComesBackThroughTheServer)
{
	EXPECT_EQ ("JACK", engine->current_backend_name ());
	std::string const map = tmp.file ("jack.map");
	// Channels count from 1 in a map and from 0 in a status byte, so channel 1 answers 0xb0. The
	// one track is reached by number for gain and by name for mute.
	SorrelTest::write_file (map, "<MIDIBindings name='Jack'><Binding channel='1' ctl='7' uri='/route/gain 1'/>"
				     "<Binding channel='1' ctl='40' uri='/route/mute Vox'/></MIDIBindings>");
	std::string why;
	ASSERT_TRUE (surface->set_map (map, why)) << why;
	boost::shared_ptr<Route> vox = session->routes ().route_by_name ("Vox");
	boost::shared_ptr<AutomationControl> gain = vox->gain_control ();
	boost::shared_ptr<AutomationControl> mute = vox->mute_control ();
	auto pause = [] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); };

	EXPECT_TRUE (device->send_until (
		{ 0xb0, 7, 0 }, [&] { return gain->get_value () == 0.0; }, pause));
	EXPECT_TRUE (device->send_until (
		{ 0xb0, 7, 127 }, [&] { return gain->get_value () == gain->upper (); }, pause));
	EXPECT_TRUE (device->send_until (
		{ 0xb0, 40, 127 }, [&] { return mute->get_value () > 0; }, pause));

	/* moved in the program: the device's fader and light follow */
	uint8_t const unity = (uint8_t) std::lround (gain->internal_to_interface (1.0, true) * 127.0);
	EXPECT_TRUE (device->told (
		{ 0xb0, 7, unity },
		[&] (int round) {
			gain->set_value (0.5, Kiln::Controllable::NoGroup);
			// Round 0 waits 0 ms; later rounds wait three feedback intervals, so that the surface
			// can notice 0.5 and the return to 1.0 counts as a change to tell.
			pause (3 * Surface::feedback_interval * (round > 0));
			gain->set_value (1.0, Kiln::Controllable::NoGroup);
		},
		pause));
	EXPECT_TRUE (device->told (
		{ 0xb0, 40, 0 },
		[&] (int round) {
			// The expected message is the off state, so the mute goes on first to make switching
			// it off a change.
			mute->set_value (1, Kiln::Controllable::NoGroup);
			pause (3 * Surface::feedback_interval * (round > 0));
			mute->set_value (0, Kiln::Controllable::NoGroup);
		},
		pause));

	/* learned through the server */
	boost::shared_ptr<AutomationControl> pan = vox->pan_azimuth_control ();
	Kiln::Controllable::StartLearning (pan);
	EXPECT_TRUE (device->send_until (
		{ 0xb2, 64, 0 },
		[&] {
			boost::optional<std::string> d = Kiln::Controllable::DescribeBinding (pan);
			// d is empty until a binding exists. The low nibble of 0xb2 is 2, which is described
			// as channel 3.
			return d && *d == "CC 64 on channel 3 (learned)";
		},
		pause));
	EXPECT_TRUE (device->send_until (
		{ 0xb2, 64, 127 }, [&] { return pan->get_value () == pan->upper (); }, pause));
}
