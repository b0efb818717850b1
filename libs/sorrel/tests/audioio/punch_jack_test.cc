/* Punch recording in real time, on a JACK server the test starts itself
 * ("jackd -d dummy" under a private name): what a track fed by another
 * client keeps is exactly the punch range. */
#include <atomic>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"

#include "../session_fixture.h"
#include "jack_test_server.h"

using namespace SORREL;

namespace {

/* a client of the test's own whose output carries a constant */
class FeedClient
{
public:
	FeedClient ()
	{
		jack_status_t st;
		client = jack_client_open ("source", JackNoStartServer, &st);
		if (!client) {
			return;
		}
		out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
		jack_set_process_callback (client, &FeedClient::process, this);
		jack_activate (client);
	}
	~FeedClient ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	/* the buffer is handed over by the server, which the thread checker does not see */
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		float* o = static_cast<float*> (jack_port_get_buffer (static_cast<FeedClient*> (arg)->out, n));
		for (jack_nframes_t i = 0; i < n; ++i) {
			o[i] = 0.25f;
		}
		return 0;
	}
	jack_client_t* client = nullptr;
	jack_port_t* out = nullptr;
};

class PunchJackTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		ASSERT_FALSE (server.name ().empty ()) << server.error ();
		setenv ("JACK_DEFAULT_SERVER", server.name ().c_str (), 1);
		ASSERT_TRUE (server.start ()) << server.error ();
		SessionTest::SetUp ();
		ASSERT_EQ (engine->stop (), 0);
		ASSERT_TRUE (engine->set_backend ("JACK", "Unit-Test", ""));
		ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
	}
	void TearDown () override
	{
		SessionTest::TearDown ();
		server.stop ();
		unsetenv ("JACK_DEFAULT_SERVER");
	}

	SorrelTest::JackTestServer server { { "-r", "48000", "-p", "256", "-C", "2", "-P", "2" } };
};

} // namespace

TEST_F (PunchJackTest, TheTakeCoversExactlyThePunchRange)
{
	auto s = make_session ("punch");
	FeedClient src;
	ASSERT_TRUE (src.client);
	auto t = s->new_audio_track (1, 2, nullptr, 1, "Voice").front ();
	t->input ()->disconnect_all ();
	ASSERT_EQ (engine->connect ("source:out", "Unit-Test:Voice/audio_in 1"), 0);

	const samplepos_t ps = rate / 2 + 77, pe = rate + 1001;
	Location* punch = new Location (*s, ps, pe, "Punch", Location::IsAutoPunch);
	s->locations ()->add (punch);
	s->set_auto_punch_location (punch);
	s->config.set_punch_in (true);
	s->config.set_punch_out (true);

	const uint32_t undo_before = s->undo_depth ();
	t->rec_enable_control ()->set_value (1.0);
	s->maybe_enable_record ();
	s->request_locate (0, true);
	ASSERT_TRUE (
		SorrelTest::eventually ([&] { return s->transport_sample () > pe + t->capture_latency () + 4096; }));
	EXPECT_EQ (s->record_status (), Session::Recording);
	s->request_stop ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->undo_depth () == undo_before + 1; }));

	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	boost::shared_ptr<AudioRegion> take =
		boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (take);
	EXPECT_EQ (take->position (), ps);
	EXPECT_EQ (take->length (), pe - ps);
	/* all of it is what the other client sent */
	std::vector<Sample> got (take->length ());
	take->audio_source (0)->read (got.data (), take->start (), take->length ());
	size_t other = 0;
	for (Sample v : got) {
		other += v != 0.25f;
	}
	EXPECT_EQ (other, 0u);
}
