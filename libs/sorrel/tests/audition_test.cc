/* The session's auditioner: a file or a region played into the master
 * bus outside the timeline, its position moving, seeking, ending by
 * itself and cancelled. */
#include <cmath>
#include <cstring>
#include <mutex>

#include <sndfile.h>

#include "sorrel/amp.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/auditioner.h"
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

/* a full-scale-times-level 1 kHz sine on both channels; at 48 kHz it
 * reaches its peak exactly every 48 samples */
void
write_sine (std::string const& path, int frames, float level)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = 2;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (nullptr, sf);
	std::vector<float> v ((size_t) frames * 2);
	for (int i = 0; i < frames; ++i) {
		v[2 * i] = v[2 * i + 1] = level * (float) std::sin (2.0 * M_PI * 1000.0 * i / 48000.0);
	}
	sf_writef_float (sf, v.data (), frames);
	sf_close (sf);
}

float
max_abs (std::vector<float> const& v)
{
	float m = 0.f;
	for (float x : v) {
		m = std::max (m, std::fabs (x));
	}
	return m;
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

/* The auditioner is a route of its own outside the session's: not
 * listed, not saved, without ports. */
TEST_F (AuditionTest, AuditionerIsARouteOutsideTheSession)
{
	boost::shared_ptr<Auditioner> a = s->the_auditioner ();
	ASSERT_TRUE (a);
	EXPECT_TRUE (a->presentation_info ().flags () & PresentationInfo::Auditioner);
	ASSERT_TRUE (a->gain_control () && a->amp () && a->peak_meter ());
	EXPECT_EQ (a->gain_control (), a->amp ()->gain_control ());
	EXPECT_EQ (2u, a->amp ()->input_streams ().n_audio ());
	for (auto const& r : *s->get_routes ()) {
		EXPECT_NE (a, r) << "not among the session's routes";
	}
	EXPECT_EQ (0u, a->input ()->n_ports ().n_total ());
	EXPECT_EQ (0u, a->output ()->n_ports ().n_total ());
	EXPECT_FALSE (s->engine ().find_port ("auditioner/audio_out 1"));
	ASSERT_EQ (0, s->save_state (s->snapshot_name ()));
	std::unique_ptr<Session> again;
	s.reset ();
	again = load_session ("audition");
	for (auto const& r : *again->get_routes ()) {
		EXPECT_FALSE (r->presentation_info ().flags () & PresentationInfo::Auditioner) << r->name ();
	}
	EXPECT_TRUE (again->the_auditioner ());
}

/* What is auditioned leaves the auditioner scaled by its gain control,
 * and the master bus hears it so. */
TEST_F (AuditionTest, GainScalesWhatIsAuditioned)
{
	write_sine (folder ("g.wav"), 48000 * 60, 0.5f);
	boost::shared_ptr<Auditioner> a = s->the_auditioner ();
	ASSERT_TRUE (a);
	boost::shared_ptr<Tap> tap (new Tap (*s, 4800));
	ASSERT_EQ (0, a->add_processor (tap));
	s->audition_file (folder ("g.wav"));

	for (double gain : { 1.0, 0.5, 0.0, 0.25 }) {
		a->gain_control ()->set_value (gain);
		/* past any glide towards the new gain */
		const samplecnt_t from = s->audition_position ();
		ASSERT_TRUE (eventually ([&] { return s->audition_position () > from + 12000; }));
		tap->clear ();
		s->master_out ()->peak_meter ()->reset_max ();
		ASSERT_TRUE (eventually ([&] { return tap->full (); }));
		EXPECT_NEAR (0.5 * gain, max_abs (tap->got ()), 1e-3) << "gain " << gain;
		const samplecnt_t at = s->audition_position ();
		ASSERT_TRUE (eventually ([&] { return s->audition_position () > at + 4800; }));
		const float master = s->master_out ()->peak_meter ()->meter_level (0, MeterMaxPeak);
		if (gain > 0) {
			EXPECT_NEAR (20.0 * std::log10 (0.5 * gain), master, 0.1) << "gain " << gain;
		} else {
			EXPECT_LT (master, -90.f) << "silent at gain 0";
		}
	}
	s->cancel_audition ();
}

/* The auditioner's meter reads the audition's peak after its gain, and
 * falls to silence when the audition is cancelled. */
TEST_F (AuditionTest, MeterReadsTheAuditionsPeak)
{
	write_sine (folder ("m.wav"), 48000 * 60, 0.5f);
	boost::shared_ptr<Auditioner> a = s->the_auditioner ();
	ASSERT_TRUE (a);
	PeakMeter& pm = *a->peak_meter ();
	EXPECT_EQ (2u, pm.input_streams ().n_audio ());
	EXPECT_LT (pm.meter_level (0, MeterPeak), -90.f) << "silent before";
	a->gain_control ()->set_value (0.5);
	s->audition_file (folder ("m.wav"));
	const samplecnt_t from = s->audition_position ();
	ASSERT_TRUE (eventually ([&] { return s->audition_position () > from + 12000; }));
	pm.reset_max ();
	const samplecnt_t at = s->audition_position ();
	ASSERT_TRUE (eventually ([&] { return s->audition_position () > at + 4800; }));
	for (uint32_t c = 0; c < 2; ++c) {
		EXPECT_NEAR (20.0 * std::log10 (0.25), pm.meter_level (c, MeterMaxPeak), 0.1) << "channel " << c;
	}
	EXPECT_GT (pm.meter_level (0, MeterPeak), -20.f);
	s->cancel_audition ();
	EXPECT_TRUE (eventually ([&] { return pm.meter_level (0, MeterPeak) < -90.f; })) << "falls when cancelled";
}
