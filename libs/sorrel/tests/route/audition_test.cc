/* The session's auditioner: a file or a region played through outputs of
 * its own outside the timeline, its position moving, seeking, ending by
 * itself and cancelled; an audio region streamed as it plays, a MIDI one
 * played through the instrument chosen. */
#include <cmath>
#include <cstring>
#include <mutex>

#include <glibmm/miscutils.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/auditioner.h"
#include "sorrel/delivery.h"
#include "sorrel/disk_reader.h"
#include "sorrel/meter.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/source_factory.h"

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
		s->audition ().AuditionActive.connect_same_thread (c, [this] (bool on) {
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
	float master_peak () const { return s->routes ().master_out ()->peak_meter ()->meter_level (0, MeterMaxPeak); }
	std::unique_ptr<Session> s;
	Kiln::ScopedConnection c;
	std::mutex told_lock;
	std::vector<bool> told;
};

/* A file at another rate plays at the session's: its length is the
 * file's at 48 kHz, the position moves while the transport stands, the
 * auditioner hears it and the master bus does not, a seek moves the
 * position there, and at the end the audition stops by itself. */
TEST_F (AuditionTest, FilePlaysSeeksAndEndsByItself)
{
	write_stereo (folder ("a.wav"), 24000, 24000 * 20, 0.5f);
	s->routes ().master_out ()->peak_meter ()->reset_max ();
	PeakMeter& own = *s->audition ().the_auditioner ()->peak_meter ();
	s->audition ().audition_file (folder ("a.wav"));
	EXPECT_TRUE (s->audition ().is_auditioning ());
	EXPECT_NEAR (48000.0 * 20, (double) s->audition ().audition_length (), 2.0);
	ASSERT_EQ (std::vector<bool> ({ true }), heard ());
	EXPECT_FALSE (s->transport ().transport_rolling ());
	ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > 48000; }));
	EXPECT_NEAR (own.meter_level (0, MeterMaxPeak), 20.0 * std::log10 (0.5), 0.1) << "converted, as loud";
	EXPECT_LT (master_peak (), -90.f) << "the master hears none of it";

	const samplecnt_t near_end = s->audition ().audition_length () - 4800;
	s->audition ().seek_audition (near_end);
	EXPECT_GE (s->audition ().audition_position (), near_end);
	ASSERT_TRUE (eventually ([&] { return !s->audition ().is_auditioning (); }));
	EXPECT_EQ (s->audition ().audition_length (), s->audition ().audition_position ());
	EXPECT_TRUE (eventually ([&] { return heard ().size () == 2; })) << "the end is told";
	EXPECT_EQ (std::vector<bool> ({ true, false }), heard ());
}

/* A cancel stops it at once and is told; the position stays. A region
 * plays its own part of its source. */
TEST_F (AuditionTest, CancelStopsAndRegionPlaysItsLength)
{
	write_stereo (folder ("b.wav"), 48000, 48000 * 30, 0.25f);
	s->audition ().audition_file (folder ("b.wav"));
	ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > 0; }));
	s->audition ().cancel_audition ();
	EXPECT_FALSE (s->audition ().is_auditioning ());
	EXPECT_EQ (std::vector<bool> ({ true, false }), heard ());
	const samplecnt_t stopped = s->audition ().audition_position ();
	std::this_thread::sleep_for (std::chrono::milliseconds (50));
	EXPECT_EQ (stopped, s->audition ().audition_position ());

	std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->media ().import_audio_file (folder ("b.wav"));
	Region::SourceList sl (srcs.begin (), srcs.end ());
	s->audition ().audition_region (AudioRegion::create (*s, sl, "part", 1000, 2400));
	EXPECT_EQ (2400, s->audition ().audition_length ());
	ASSERT_TRUE (eventually ([&] { return !s->audition ().is_auditioning (); }));
	EXPECT_EQ (2400, s->audition ().audition_position ());
	EXPECT_TRUE (eventually ([&] { return heard ().size () == 4; }));
	EXPECT_EQ (std::vector<bool> ({ true, false, true, false }), heard ()) << "told once, from its end";

	EXPECT_THROW (s->audition ().audition_file (folder ("none.wav")), Session::Failed);
}

/* While it plays the butler tells the position, rising, with the length;
 * a seek by percent lands at that share of the length and is told. */
TEST_F (AuditionTest, ProgressIsToldAndPercentSeeks)
{
	std::mutex lock;
	std::vector<std::pair<samplecnt_t, samplecnt_t>> progress;
	Kiln::ScopedConnection pc;
	s->audition ().AuditionProgress.connect_same_thread (pc, [&] (samplecnt_t pos, samplecnt_t len) {
		std::lock_guard<std::mutex> lm (lock);
		progress.emplace_back (pos, len);
	});
	auto told = [&] {
		std::lock_guard<std::mutex> lm (lock);
		return progress;
	};
	write_stereo (folder ("p.wav"), 48000, 48000 * 30, 0.25f);
	s->audition ().audition_file (folder ("p.wav"), SrcBest);
	ASSERT_TRUE (eventually ([&] { return told ().size () >= 2; }));
	std::vector<std::pair<samplecnt_t, samplecnt_t>> seen = told ();
	EXPECT_EQ (48000 * 30, seen[0].second);
	EXPECT_LT (seen[0].first, seen[1].first);

	s->audition ().seek_audition_to_percent (50.f);
	const samplecnt_t half = 48000 * 15;
	EXPECT_GE (s->audition ().audition_position (), half);
	ASSERT_TRUE (eventually ([&] {
		std::vector<std::pair<samplecnt_t, samplecnt_t>> const t = told ();
		return !t.empty () && t.back ().first >= half;
	}));
	s->audition ().seek_audition_to_percent (250.f);
	EXPECT_EQ (s->audition ().audition_length (), s->audition ().audition_position ()) << "past the end is the end";
	s->audition ().cancel_audition ();
}

/* The auditioner is a route of its own outside the session's: not
 * listed, not saved, with two outputs of its own connected as the
 * master's are. */
TEST_F (AuditionTest, AuditionerIsARouteOutsideTheSession)
{
	boost::shared_ptr<Auditioner> a = s->audition ().the_auditioner ();
	ASSERT_TRUE (a);
	EXPECT_TRUE (a->presentation_info ().flags () & PresentationInfo::Auditioner);
	ASSERT_TRUE (a->gain_control () && a->gain_stage () && a->peak_meter ());
	EXPECT_EQ (a->gain_control (), a->main_outs ()->gain_control ());
	EXPECT_EQ (2u, a->gain_stage ()->input_streams ().n_audio ());
	for (auto const& r : *s->routes ().get_routes ()) {
		EXPECT_NE (a, r) << "not among the session's routes";
	}
	EXPECT_EQ (0u, a->input ()->n_ports ().n_total ());
	EXPECT_EQ (2u, a->output ()->n_ports ().n_audio ());
	for (uint32_t i = 0; i < 2; ++i) {
		const std::string name = "auditioner/audio_out " + std::to_string (i + 1);
		EXPECT_TRUE (s->engine ().find_port (name)) << name;
		std::vector<std::string> master, own;
		s->routes ().master_out ()->output ()->audio (i)->get_connections (master);
		a->output ()->audio (i)->get_connections (own);
		EXPECT_FALSE (master.empty ());
		EXPECT_EQ (master, own) << name;
	}
	ASSERT_EQ (0, s->state ().save_state (s->snapshot_name ()));
	std::unique_ptr<Session> again;
	s.reset ();
	again = load_session ("audition");
	for (auto const& r : *again->routes ().get_routes ()) {
		EXPECT_FALSE (r->presentation_info ().flags () & PresentationInfo::Auditioner) << r->name ();
	}
	EXPECT_TRUE (again->audition ().the_auditioner ());
}

/* What is auditioned leaves the auditioner scaled by its gain control. */
TEST_F (AuditionTest, GainScalesWhatIsAuditioned)
{
	write_sine (folder ("g.wav"), 48000 * 60, 0.5f);
	boost::shared_ptr<Auditioner> a = s->audition ().the_auditioner ();
	ASSERT_TRUE (a);
	boost::shared_ptr<Tap> tap (new Tap (*s, 4800));
	ASSERT_EQ (0, a->add_processor (tap));
	s->audition ().audition_file (folder ("g.wav"));

	for (double gain : { 1.0, 0.5, 0.0, 0.25 }) {
		a->gain_control ()->set_value (gain);
		/* past any glide towards the new gain */
		const samplecnt_t from = s->audition ().audition_position ();
		ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > from + 12000; }));
		tap->clear ();
		ASSERT_TRUE (eventually ([&] { return tap->full (); }));
		EXPECT_NEAR (0.5 * gain, max_abs (tap->got ()), 1e-3) << "gain " << gain;
	}
	s->audition ().cancel_audition ();
}

/* The auditioner's meter reads the audition's peak after its gain, and
 * falls to silence when the audition is cancelled. */
TEST_F (AuditionTest, MeterReadsTheAuditionsPeak)
{
	write_sine (folder ("m.wav"), 48000 * 60, 0.5f);
	boost::shared_ptr<Auditioner> a = s->audition ().the_auditioner ();
	ASSERT_TRUE (a);
	PeakMeter& pm = *a->peak_meter ();
	EXPECT_EQ (2u, pm.input_streams ().n_audio ());
	EXPECT_LT (pm.meter_level (0, MeterPeak), -90.f) << "silent before";
	a->gain_control ()->set_value (0.5);
	s->audition ().audition_file (folder ("m.wav"));
	const samplecnt_t from = s->audition ().audition_position ();
	ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > from + 12000; }));
	pm.reset_max ();
	const samplecnt_t at = s->audition ().audition_position ();
	ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > at + 4800; }));
	for (uint32_t c = 0; c < 2; ++c) {
		EXPECT_NEAR (20.0 * std::log10 (0.25), pm.meter_level (c, MeterMaxPeak), 0.1) << "channel " << c;
	}
	EXPECT_GT (pm.meter_level (0, MeterPeak), -20.f);
	s->audition ().cancel_audition ();
	EXPECT_TRUE (eventually ([&] { return pm.meter_level (0, MeterPeak) < -90.f; })) << "falls when cancelled";
}

/* A long region is streamed as it plays: the auditioner holds the few
 * seconds its reader's rings take, not the region, and plays the region
 * as it sounds (its gain), from where a seek puts it. */
TEST_F (AuditionTest, ARegionStreamsFromDiskAsItPlays)
{
	write_sine (folder ("long.wav"), 48000 * 120, 0.5f);
	std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->media ().import_audio_file (folder ("long.wav"));
	boost::shared_ptr<AudioRegion> r =
		AudioRegion::create (*s, Region::SourceList (srcs.begin (), srcs.end ()), "long", 0, 48000 * 120);
	r->set_scale_amplitude (0.5);
	boost::shared_ptr<Auditioner> a = s->audition ().the_auditioner ();
	boost::shared_ptr<Tap> tap (new Tap (*s, 4800));
	ASSERT_EQ (0, a->add_processor (tap));
	s->audition ().audition_region (r);
	ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > 24000; }));
	DiskReader const& reader = a->disk_reader ();
	EXPECT_LE (reader.capacity (), 48000 * 10) << "seconds, not the region's two minutes";
	EXPECT_LE (reader.buffered (), reader.capacity ());
	tap->clear ();
	ASSERT_TRUE (eventually ([&] { return tap->full (); }));
	EXPECT_NEAR (0.25, max_abs (tap->got ()), 1e-3) << "with the region's gain";
	EXPECT_EQ (r->position (), 0) << "the region itself stays where it was";

	s->audition ().seek_audition (48000 * 100);
	tap->clear ();
	ASSERT_TRUE (eventually ([&] { return tap->full (); }));
	EXPECT_NEAR (0.25, max_abs (tap->got ()), 1e-3) << "after the seek";
	EXPECT_GE (s->audition ().audition_position (), 48000 * 100);
	s->audition ().cancel_audition ();
}

/* A MIDI region auditions through the instrument chosen for it: its note
 * sounds, and stops at its end; with no instrument it plays silence and
 * says so. */
TEST_F (AuditionTest, AMidiRegionPlaysThroughTheChosenInstrument)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin ("urn:martenzeta:test:probe-synth");
	ASSERT_TRUE (synth) << "the test instrument is not installed";
	/* the session's MIDI folder comes with its first MIDI track */
	s->routes ().new_midi_track (1, "Keys");
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "tune.mid"));
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		const uint8_t on[] = { 0x90, 69, 100 }, off[] = { 0x80, 69, 0 };
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (4, 0), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<MidiRegion> r = MidiRegion::create (*s, Region::SourceList (1, src), "tune", 0, 48000 * 3);
	boost::shared_ptr<Auditioner> a = s->audition ().the_auditioner ();
	boost::shared_ptr<Tap> tap (new Tap (*s, 4800));
	ASSERT_EQ (0, a->add_processor (tap));

	{
		Messages said;
		s->audition ().audition_region (r);
		EXPECT_TRUE (s->audition ().is_auditioning ());
		ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > 4800; }));
		tap->clear ();
		ASSERT_TRUE (eventually ([&] { return tap->full (); }));
		EXPECT_LT (max_abs (tap->got ()), 1e-6) << "no instrument, no sound";
		EXPECT_EQ (said.count ("No instrument is chosen"), 1) << said.text;
		s->audition ().cancel_audition ();
	}

	s->audition ().set_audition_instrument (synth);
	EXPECT_EQ (s->audition ().audition_instrument (), synth);
	s->audition ().audition_region (r);
	EXPECT_EQ (48000 * 3, s->audition ().audition_length ());
	ASSERT_TRUE (eventually ([&] { return s->audition ().audition_position () > 4800; }));
	tap->clear ();
	ASSERT_TRUE (eventually ([&] { return tap->full (); }));
	EXPECT_NEAR (max_abs (tap->got ()), 0.5, 0.01) << "the instrument's note";
	ASSERT_TRUE (eventually ([&] { return !s->audition ().is_auditioning (); })) << "it ends by itself";
	EXPECT_TRUE (eventually ([&] { return heard ().size () == 4; }));
	EXPECT_EQ (std::vector<bool> ({ true, false, true, false }), heard ());
}
