/* A take recorded through a JACK server of the test's own (on its dummy
 * driver) shows up on its lane when the transport stops; a tape track's
 * takes go over its one region, whose waveform follows them. */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include <glibmm/miscutils.h>
#include <jack/jack.h>

#include "sorrel/audioengine.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "../audio/audio_lane_fixture.h"
#include "lanes/tape_region_view.h"
#include "tests/jack_app_fixture.h"
#include "tests/pixels.h"

namespace {

/* "feeder:out" plays a sine of the amplitude asked for */
class Feeder
{
public:
	Feeder ()
	{
		jack_status_t st;
		client = jack_client_open ("feeder", JackNoStartServer, &st);
		if (client) {
			out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
			jack_set_process_callback (client, &Feeder::process, this);
			jack_activate (client);
		}
	}
	~Feeder ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	std::atomic<float> amplitude { 0.f };
	jack_client_t* client = nullptr;
	jack_port_t* out = nullptr;

private:
	/* the buffer is handed over by the server, which the thread checker does not see */
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		Feeder* f = static_cast<Feeder*> (arg);
		float* o = static_cast<float*> (jack_port_get_buffer (f->out, n));
		const float a = f->amplitude.load ();
		for (jack_nframes_t i = 0; i < n; ++i, ++f->_t) {
			o[i] = a * (float) std::sin (2 * M_PI * 200.0 * f->_t / 48000.0);
		}
		return 0;
	}
	int64_t _t = 0;
};

class AudioLaneJackTest : public AudioLaneFixture
{
protected:
	static void SetUpTestSuite ()
	{
		start_on_jack_session ("/tmp/mz-audiolane-jack-XXXXXX", false);
		if (!jack_server || HasFatalFailure ()) {
			return;
		}
	}

	static void TearDownTestSuite () { stop_jack_session (); }

	void SetUp () override
	{
		if (!jack_server) {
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

/* On a tape track a second take goes over the first: the lane keeps its
 * one region, a tape view, and its waveform is drawn again where the take
 * went, and left as it was beside it. */
TEST_F (AudioLaneJackTest, ATapeTakeRedrawsTheTapeWhereItWent)
{
	Feeder feed;
	ASSERT_TRUE (feed.client);
	boost::shared_ptr<SORREL::AudioTrack> track =
		s->routes ()
			.new_audio_track (1, 2, nullptr, 1, "Tape", SORREL::PresentationInfo::max_order,
					  SORREL::Destructive)
			.front ();
	track->input ()->disconnect_all ();
	ASSERT_EQ (0, SORREL::AudioEngine::instance ()->connect ("feeder:out", "test:Tape/audio_in 1"));
	zoom (480);
	AudioTimeAxisView* lane = lane_for (track);
	ASSERT_TRUE (lane && lane->audio_view ());
	AudioStreamView& sv = *lane->audio_view ();
	lane->set_height (120);
	s->config.set_punch_in (true);
	s->config.set_punch_out (true);

	auto take = [&] (float amplitude, SORREL::samplepos_t from, SORREL::samplepos_t to) {
		feed.amplitude = amplitude;
		ed->set_punch_range (from, to, "punch");
		s->transport ().request_locate (from - 24000);
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == from - 24000; }));
		track->rec_enable_control ()->set_value (1.0);
		ActionManager::get_action ("Transport", "Record")->activate ();
		ASSERT_TRUE (
			run_until ([&] { return s->record ().record_status () == SORREL::SessionRecord::Enabled; }));
		ActionManager::get_action ("Transport", "Roll")->activate ();
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () > to + 24000; }));
		ActionManager::get_action ("Transport", "Stop")->activate ();
		ASSERT_TRUE (
			run_until ([&] { return s->transport ().transport_stopped () && sv.rec_boxes ().empty (); }));
		track->rec_enable_control ()->set_value (0.0);
	};
	ASSERT_NO_FATAL_FAILURE (take (0.8f, 48000, 3 * 48000));
	ASSERT_TRUE (run_until ([&] { return sv.region_view_list ().size () == 1u; }));
	TapeAudioRegionView* tv = dynamic_cast<TapeAudioRegionView*> (sv.region_view_list ().front ());
	ASSERT_TRUE (tv) << "a tape track's region shows as a tape view";
	boost::shared_ptr<SORREL::Region> tape = tv->region ();

	/* what the lane shows of a stretch of the timeline, in the canvas's window */
	auto box_of = [&] (double from_s, double to_s) {
		const SorrelCanvas::Rect r = tv->get_canvas_frame ()->item_to_window (tv->get_canvas_frame ()->get ());
		auto x = [&] (double t) { return (int) (r.x0 + (t * 48000 - (double) tape->position ()) / 480); };
		return PixelBox { x (from_s), (int) r.y0 + 2, x (to_s), (int) r.y1 - 2 };
	};
	Gtk::Widget& canvas = *ed->track_canvas ();
	/* the lane as drawn once its tiles have all come: two pictures alike */
	auto settled = [&] (Glib::RefPtr<Gdk::Pixbuf>& now, std::function<bool ()> also) {
		Glib::RefPtr<Gdk::Pixbuf> last;
		return run_until ([&] {
			now = grab_pixels (canvas);
			const bool same = last && differing_pixels (last, now, box_of (1.0, 3.0)) == 0;
			last = now;
			return same && also ();
		});
	};
	Glib::RefPtr<Gdk::Pixbuf> before;
	ASSERT_TRUE (settled (before, [&] { return colours_in (before, box_of (1.2, 2.8)) > 1u; }))
		<< "the first take's waveform shows";

	/* silence over its middle */
	ASSERT_NO_FATAL_FAILURE (take (0.f, 48000 * 3 / 2, 48000 * 5 / 2));
	EXPECT_EQ (1u, track->playlist ()->n_regions ()) << "one tape";
	ASSERT_EQ (1u, sv.region_view_list ().size ());
	EXPECT_EQ (tv, sv.region_view_list ().front ()) << "the same view";
	EXPECT_EQ (tape, tv->region ());
	Glib::RefPtr<Gdk::Pixbuf> after;
	EXPECT_TRUE (settled (after, [&] { return differing_pixels (before, after, box_of (1.6, 2.4)) > 1000; }))
		<< "drawn again where the take went";
	EXPECT_LT (differing_pixels (before, after, box_of (1.1, 1.4)), 10) << "as it was before the punch";
	EXPECT_LT (differing_pixels (before, after, box_of (2.6, 2.9)), 10) << "as it was after it";
	screenshot ("audio-lane-tape-jack");
	s->config.set_punch_in (false);
	s->config.set_punch_out (false);
	s->routes ().remove_route (track);
	run_pending ();
}
