/* A take recorded through a JACK server of the test's own (on its dummy
 * driver) shows up on its lane when the transport stops. */
#include <gtest/gtest.h>

#include <glibmm/miscutils.h>

#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"

#include "../audio/audio_lane_fixture.h"
#include "jack_test_server.h"

namespace {

class AudioLaneJackTest : public AudioLaneFixture
{
protected:
	static inline SorrelTest::JackTestServer* server = nullptr;

	static void SetUpTestSuite ()
	{
		if (Glib::find_program_in_path ("jackd").empty () || !fresh_folders ("/tmp/mz-audiolane-jack-XXXXXX")) {
			return;
		}
		server = new SorrelTest::JackTestServer ({ "-r", "48000", "-p", "256" }, { "--no-realtime" });
		setenv ("JACK_DEFAULT_SERVER", server->name ().c_str (), 1);
		ASSERT_TRUE (server->start ()) << server->error ();
		start_ui ();
		SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
		ASSERT_TRUE (e->set_backend ("JACK", "test", ""));
		ASSERT_EQ (0, e->start ());
		ui->post_engine ();
		SORREL::BusProfile bp;
		ASSERT_EQ (0, ui->build_session (home + "/Song", "Song", "", bp, true));
		run_pending ();
	}

	static void TearDownTestSuite ()
	{
		if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
			e->stop ();
		}
		if (server) {
			server->stop ();
			delete server;
			server = nullptr;
		}
		unsetenv ("JACK_DEFAULT_SERVER");
		remove_home ();
	}

	void SetUp () override
	{
		if (!server) {
			GTEST_SKIP () << "no jackd: the JACK case is not run";
		}
		AudioLaneFixture::SetUp ();
		/* on a busy machine the server misses cycles while the take
		 * records, and each miss would be a marker: the take is what
		 * this looks at */
		SORREL::Config->set_create_xrun_marker (false);
	}
};

} // namespace

TEST_F (AudioLaneJackTest, ATakeRecordedThroughJackAppearsWhenTheTransportStops)
{
	EXPECT_EQ ("JACK", SORREL::AudioEngine::instance ()->current_backend_name ());
	record_a_take ("audio-lane-take-jack");
}
