/* Tape-mode recording in real time, on a JACK server the test starts
 * itself ("jackd -d dummy" under a private name): each take goes over the
 * track's one file in place, what another client sent over exactly its
 * punch range with a crossfade at both ends, the rest of the tape as it
 * was; the tape's region grows only when a take goes past it, and only
 * that is an undo step; the tape's peaks are made again; a take stopped
 * and forgotten gives the tape back what it went over. */
#include <atomic>

#include <glibmm/fileutils.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tape_keep.h"
#include "sorrel/tape_writer.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

class TapeJackTest : public SorrelTest::JackSessionTest
{
protected:
	/* in step with its clients, as the punch test */
	TapeJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256", "-C", "2", "-P", "2" }, { "--sync", "-t", "10000" })
	{
	}

	/* a take over the punch range [ps, pe) of what the client sends */
	void take (Session& s, AudioTrack& t, std::atomic<float>& sending, float value, samplepos_t ps, samplepos_t pe,
		   bool abort = false)
	{
		sending = value;
		Location* punch = s.locations ()->auto_punch_location ();
		punch->set (ps, pe);
		t.rec_enable_control ()->set_value (1.0);
		s.record ().maybe_enable_record ();
		/* a run-up, from before the punch (the last roll ended past it) */
		const samplepos_t from = ps > rate / 4 ? ps - rate / 4 : 0;
		s.transport ().request_locate (from, true);
		ASSERT_TRUE (SorrelTest::eventually ([&] {
			return s.transport ().transport_rolling () && s.transport ().transport_sample () >= from &&
			       s.transport ().transport_sample () < ps;
		}));
		ASSERT_TRUE (SorrelTest::eventually (
			[&] { return s.transport ().transport_sample () > pe + t.capture_latency () + 4096; }));
		s.transport ().request_stop (abort, false, TRS_UI);
		ASSERT_TRUE (SorrelTest::eventually ([&] { return !s.transport ().transport_rolling (); }));
		s.record ().finish_capture ();
		s.record ().disable_record (false, true);
	}

	static std::vector<float> file_samples (std::string const& path)
	{
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		EXPECT_TRUE (sf) << path;
		std::vector<float> v (sf ? (size_t) info.frames : 0);
		if (sf) {
			sf_readf_float (sf, v.data (), info.frames);
			sf_close (sf);
		}
		return v;
	}
};

} // namespace

TEST_F (TapeJackTest, TakesGoOverTheTapeInPlaceWithCrossfades)
{
	AudioSource::_build_peakfiles = true;
	SorrelTest::Messages said;
	auto s = make_session ("tape");
	std::atomic<float> sending { 0.f };
	SorrelTest::FeedClient src ("source", [&] { return sending.load (); });
	ASSERT_TRUE (src.client);
	auto t = s->routes ()
			 .new_audio_track (1, 2, nullptr, 1, "Tape", PresentationInfo::max_order, Destructive)
			 .front ();
	t->input ()->disconnect_all ();
	ASSERT_EQ (engine->connect ("source:out", "Unit-Test:Tape/audio_in 1"), 0);
	Location* punch = new Location (*s, 0, 1, "Punch", Location::IsAutoPunch);
	s->locations ()->add (punch);
	s->ranges ().set_auto_punch_location (punch);
	s->config.set_punch_in (true);
	s->config.set_punch_out (true);
	s->config.set_destructive_xfade_msecs (10);
	const long xf = rate / 100;
	auto gain = [xf] (long i, long len) { return TapeWriter::gain (i, len, xf); };

	/* the first take makes the tape: a file from the timeline's start */
	const samplepos_t a = rate / 2 + 77, b = 2 * rate + 1001;
	const uint32_t undo0 = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (take (*s, *t, sending, 0.25f, a, b));
	EXPECT_EQ (s->undo ().undo_depth (), undo0 + 1) << "the tape's region came";
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	boost::shared_ptr<AudioRegion> tape = t->tape_region ();
	ASSERT_TRUE (tape);
	EXPECT_EQ (tape->position (), a);
	EXPECT_EQ (tape->length (), b - a);
	EXPECT_EQ (tape->position () - tape->start (), 0) << "the tape starts at the timeline's start";
	boost::shared_ptr<AudioFileSource> file = boost::dynamic_pointer_cast<AudioFileSource> (tape->audio_source (0));
	ASSERT_TRUE (file);
	const std::string path = file->path ();

	/* the second goes over the middle of the first */
	std::atomic<int> peaks { 0 };
	Kiln::ScopedConnection told;
	file->PeaksReady.connect_same_thread (told, [&] { ++peaks; });
	const samplepos_t c = rate + 333, d = rate + rate / 2 + 5;
	ASSERT_NO_FATAL_FAILURE (take (*s, *t, sending, -0.5f, c, d));
	EXPECT_EQ (s->undo ().undo_depth (), undo0 + 1) << "a take inside the tape changes no region";
	EXPECT_EQ (t->tape_region (), tape);
	EXPECT_EQ (tape->length (), b - a);
	EXPECT_TRUE (SorrelTest::eventually ([&] { return peaks.load () > 0; })) << "the peaks are made again";

	std::vector<float> got = file_samples (path);
	ASSERT_EQ (got.size (), (size_t) b);
	size_t wrong = 0;
	for (long i = 0; i < b; ++i) {
		const double first = i < a ? 0.0 : 0.25 * gain (i - a, b - a);
		const double second = i < c || i >= d ? 0.0 : gain (i - c, d - c);
		const double want = first * (1 - second) - 0.5 * second;
		if (std::fabs (got[i] - want) > 1e-6 && wrong++ < 5) {
			ADD_FAILURE () << "sample " << i << ": " << got[i] << ", not " << want;
		}
	}
	EXPECT_EQ (wrong, 0u);
	EXPECT_EQ (file->length (), b) << "read again";

	/* the third goes past the tape's end: the region grows, undoably */
	const samplepos_t e = b - rate / 4, f = b + rate / 2;
	ASSERT_NO_FATAL_FAILURE (take (*s, *t, sending, 0.125f, e, f));
	EXPECT_EQ (s->undo ().undo_depth (), undo0 + 2);
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	EXPECT_EQ (t->tape_region (), tape);
	EXPECT_EQ (tape->position (), a);
	EXPECT_EQ (tape->position () + tape->length (), f);
	got = file_samples (path);
	ASSERT_EQ (got.size (), (size_t) f);
	EXPECT_NEAR (got[e + (f - e) / 2], 0.125f, 1e-6);
	EXPECT_NEAR (got[e - 10], 0.25f, 1e-6) << "before the punch, as it was";
	s->undo ().undo ();
	EXPECT_EQ (tape->position () + tape->length (), b) << "undone, the region as it was";
	s->undo ().redo ();
	EXPECT_EQ (tape->position () + tape->length (), f);

	/* a take stopped and forgotten gives the tape back what it went over,
	 * sample for sample, also past its end */
	got = file_samples (path);
	ASSERT_NO_FATAL_FAILURE (take (*s, *t, sending, 0.75f, a, f + rate / 4, true));
	EXPECT_TRUE (file_samples (path) == got);
	EXPECT_FALSE (Glib::file_test (TapeKeep::path_of (path), Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (t->tape_region (), tape);
	EXPECT_EQ (tape->position () + tape->length (), f);

	/* one file for the track's channel, whatever the takes */
	int files = 0;
	for (auto const& n : Glib::Dir (s->audio_path ())) {
		files += n.find ("Tape") == 0;
	}
	EXPECT_EQ (files, 1);
	EXPECT_EQ (said.text, "");
	AudioSource::_build_peakfiles = false;
}
