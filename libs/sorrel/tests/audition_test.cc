/* The session's auditioner: a file or a region played into the master
 * bus outside the timeline, its position moving, seeking, ending by
 * itself and cancelled. */
#include <cmath>
#include <cstring>
#include <mutex>

#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/meter.h"
#include "sorrel/route.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

void
write_stereo (std::string const& path, int rate, int frames, float level)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = rate;
	info.channels = 2;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (nullptr, sf);
	std::vector<float> v ((size_t) frames * 2, level);
	sf_writef_float (sf, v.data (), frames);
	sf_close (sf);
}

} // namespace

class AuditionTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("audition");
		s->AuditionActive.connect_same_thread (c, [this] (bool on) {
			std::lock_guard<std::mutex> lm (told_lock);
			told.push_back (on);
		});
	}
	/* the end of an audition is told from the butler thread */
	std::vector<bool> heard ()
	{
		std::lock_guard<std::mutex> lm (told_lock);
		return told;
	}
	float master_peak () const { return s->master_out ()->peak_meter ()->meter_level (0, MeterMaxPeak); }
	std::unique_ptr<Session> s;
	Kiln::ScopedConnection c;
	std::mutex told_lock;
	std::vector<bool> told;
};

/* A file at another rate plays at the session's: its length is the
 * file's at 48 kHz, the position moves while the transport stands, the
 * master bus hears it, a seek moves the position there, and at the end
 * the audition stops by itself. */
TEST_F (AuditionTest, FilePlaysSeeksAndEndsByItself)
{
	write_stereo (folder ("a.wav"), 24000, 24000 * 20, 0.5f);
	s->master_out ()->peak_meter ()->reset_max ();
	s->audition_file (folder ("a.wav"));
	EXPECT_TRUE (s->is_auditioning ());
	EXPECT_NEAR (48000.0 * 20, (double) s->audition_length (), 2.0);
	ASSERT_EQ (std::vector<bool> ({ true }), heard ());
	EXPECT_FALSE (s->transport_rolling ());
	ASSERT_TRUE (eventually ([&] { return s->audition_position () > 0; }));
	EXPECT_TRUE (eventually ([&] { return master_peak () > -12.f; })) << master_peak ();

	const samplecnt_t near_end = s->audition_length () - 4800;
	s->seek_audition (near_end);
	EXPECT_GE (s->audition_position (), near_end);
	ASSERT_TRUE (eventually ([&] { return !s->is_auditioning (); }));
	EXPECT_EQ (s->audition_length (), s->audition_position ());
	EXPECT_TRUE (eventually ([&] { return heard ().size () == 2; })) << "the end is told";
	EXPECT_EQ (std::vector<bool> ({ true, false }), heard ());
}

/* A cancel stops it at once and is told; the position stays. A region
 * plays its own part of its source. */
TEST_F (AuditionTest, CancelStopsAndRegionPlaysItsLength)
{
	write_stereo (folder ("b.wav"), 48000, 48000 * 30, 0.25f);
	s->audition_file (folder ("b.wav"));
	ASSERT_TRUE (eventually ([&] { return s->audition_position () > 0; }));
	s->cancel_audition ();
	EXPECT_FALSE (s->is_auditioning ());
	EXPECT_EQ (std::vector<bool> ({ true, false }), heard ());
	const samplecnt_t stopped = s->audition_position ();
	std::this_thread::sleep_for (std::chrono::milliseconds (50));
	EXPECT_EQ (stopped, s->audition_position ());

	std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->import_audio_file (folder ("b.wav"));
	Region::SourceList sl (srcs.begin (), srcs.end ());
	s->audition_region (AudioRegion::create (*s, sl, "part", 1000, 2400));
	EXPECT_EQ (2400, s->audition_length ());
	ASSERT_TRUE (eventually ([&] { return !s->is_auditioning (); }));
	EXPECT_EQ (2400, s->audition_position ());
	EXPECT_TRUE (eventually ([&] { return heard ().size () == 4; }));
	EXPECT_EQ (std::vector<bool> ({ true, false, true, false }), heard ()) << "told once, from its end";

	EXPECT_THROW (s->audition_file (folder ("none.wav")), Session::Failed);
}

/* While it plays the butler tells the position, rising, with the length;
 * a seek by percent lands at that share of the length and is told. */
TEST_F (AuditionTest, ProgressIsToldAndPercentSeeks)
{
	std::mutex lock;
	std::vector<std::pair<samplecnt_t, samplecnt_t>> progress;
	Kiln::ScopedConnection pc;
	s->AuditionProgress.connect_same_thread (pc, [&] (samplecnt_t pos, samplecnt_t len) {
		std::lock_guard<std::mutex> lm (lock);
		progress.emplace_back (pos, len);
	});
	auto told = [&] {
		std::lock_guard<std::mutex> lm (lock);
		return progress;
	};
	write_stereo (folder ("p.wav"), 48000, 48000 * 30, 0.25f);
	s->audition_file (folder ("p.wav"), SrcBest);
	ASSERT_TRUE (eventually ([&] { return told ().size () >= 2; }));
	std::vector<std::pair<samplecnt_t, samplecnt_t>> seen = told ();
	EXPECT_EQ (48000 * 30, seen[0].second);
	EXPECT_LT (seen[0].first, seen[1].first);

	s->seek_audition_to_percent (50.f);
	const samplecnt_t half = 48000 * 15;
	EXPECT_GE (s->audition_position (), half);
	ASSERT_TRUE (eventually ([&] {
		std::vector<std::pair<samplecnt_t, samplecnt_t>> const t = told ();
		return !t.empty () && t.back ().first >= half;
	}));
	s->seek_audition_to_percent (250.f);
	EXPECT_EQ (s->audition_length (), s->audition_position ()) << "past the end is the end";
	s->cancel_audition ();
}
