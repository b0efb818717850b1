/* What reaches the master when routes are soloed, isolated, muted at
 * their mute points, inverted or monitoring: each case rendered. */
#include <cmath>
#include <functional>

#include "sorrel/audio_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/vca_manager.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// The tracks and the renders take the same count. tone_level() reads the last 2400 frames; at a
// rate of 48000, for example, that is 25, 75 and 125 whole cycles of the three Mix tones, so none
// of them leaks into another's measure.
const int frames = 4800;

/* the amplitude of one frequency in the second half of a render, where
 * every glide is over */
double
tone_level (std::vector<float> const& v, double freq, int rate)
{
	// Correlating with a cosine and a sine makes the result independent of the tone's phase: an
	// amplitude a over n samples sums to about a * n / 2, which the factor 2 / n below turns back
	// into a. An inverted tone therefore gives the same level as an upright one.
	double re = 0.0, im = 0.0;
	const size_t from = v.size () / 2;
	for (size_t i = from; i < v.size (); ++i) {
		re += v[i] * std::cos (2.0 * M_PI * freq * (double) i / rate);
		im += v[i] * std::sin (2.0 * M_PI * freq * (double) i / rate);
	}
	return 2.0 * std::sqrt (re * re + im * im) / (double) (v.size () - from);
}

/* The solo and mute options, put back when the case is over. */
struct Options {
	// Config outlives the sessions of the cases, so a case that changes one of these five options
	// would otherwise change the cases after it. An option added to a case has to be saved and
	// restored here too.
	Options ()
		: exclusive (Config->get_exclusive_solo ())
		, listen (Config->get_solo_control_is_listen_control ())
		, overrides (Config->get_solo_mute_override ())
		, gain (Config->get_solo_mute_gain ())
		, model (Config->get_monitoring_model ())
	{
	}
	// Runs on an early return from a failed ASSERT as well, so a failing case does not leave its
	// options to later tests.
	~Options ()
	{
		Config->set_exclusive_solo (exclusive);
		Config->set_solo_control_is_listen_control (listen);
		Config->set_solo_mute_override (overrides);
		Config->set_solo_mute_gain (gain);
		Config->set_monitoring_model (model);
	}
	bool exclusive, listen, overrides;
	float gain;
	MonitorModel model;
};

/* three tracks at their own frequencies: A sends to the mix bus only, B
 * and C go to the master */
struct Mix {
	// Holds references to routes of a session, so a Mix is declared after its session and is gone
	// before it.
	boost::shared_ptr<Route> a, b, c, bus, master;
	static constexpr double freq[3] = { 500.0, 1500.0, 2500.0 };
};

typedef MuteMaster::MutePoint MP;

} // namespace

class SoloMuteRender : public SessionTest
{
protected:
	// A reaches the master through the bus alone, so A's level there tells whether both A and the
	// bus let it pass. B and C keep their direct way.
	Mix build (Session& s)
	{
		Mix m;
		m.a = add_tone_track (s, 1, 0.2, frames, "A", Mix::freq[0]);
		m.b = add_tone_track (s, 1, 0.2, frames, "B", Mix::freq[1]);
		m.c = add_tone_track (s, 1, 0.2, frames, "C", Mix::freq[2]);
		m.bus = s.routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
		m.master = s.routes ().master_out ();
		// Bus number 1 is what A's send index 0 below feeds; numbers count from one, indexes from
		// zero.
		EXPECT_EQ (1, m.bus->mix_bus_number ());
		m.a->send_enable_control (0)->set_value (1.0);
		m.a->master_assign_control ()->set_value (0.0);
		return m;
	}
	// Measures the master's first channel only, and returns the levels in the order of Mix::freq,
	// which is the order A, B, C of Case::heard. A render without channels gives 0 for all three,
	// which then fails the check that the mix plays.
	std::vector<double> levels (Session& s)
	{
		Rendered out = render_from_reset (s, frames);
		std::vector<double> l;
		for (double f : Mix::freq) {
			l.push_back (out.chans.empty () ? 0.0 : tone_level (out.chans[0], f, rate));
		}
		return l;
	}
};

/* Each case on a mix of its own: the level of A, B and C at the master,
 * against the mix as it was before the case (1 heard, 0 silent). */
TEST_F (SoloMuteRender, WhatReachesTheMasterAsSoloAndMuteSay)
{
	struct Case {
		const char* why;
		std::function<void (Session&, Mix&)> set;
		std::vector<double> heard;
	};
	// Sets the control as a plain value. The one case that needs a group to follow passes UseGroup
	// itself.
	auto solo = [] (boost::shared_ptr<Route> r) { r->solo_control ()->set_value (1.0); };
	// The points are in place before the mute goes on. They come as an int because or-ing two
	// MutePoint values yields one, hence the cast back.
	auto mute_at = [] (boost::shared_ptr<Route> r, int points) {
		r->mute_control ()->set_mute_points (MP (points));
		r->mute_control ()->set_value (1.0);
	};
	const Case cases[] = {
		{ "nothing soloed or muted", [] (Session&, Mix&) {}, { 1, 1, 1 } },
		{ "a soloed track is heard through the bus it feeds",
		  [&] (Session&, Mix& m) { solo (m.a); },
		  { 1, 0, 0 } },
		{ "a soloed bus hears the track feeding it", [&] (Session&, Mix& m) { solo (m.bus); }, { 1, 0, 0 } },
		{ "a soloed track silences the bus and the others",
		  [&] (Session&, Mix& m) { solo (m.b); },
		  { 0, 1, 0 } },
		{ "two solos",
		  [&] (Session&, Mix& m) {
			  solo (m.a);
			  solo (m.b);
		  },
		  { 1, 1, 0 } },
		{ "an isolated track stays",
		  [&] (Session&, Mix& m) {
			  // Without the isolate, C would be silenced by B's solo as in the case of the single
			  // soloed B.
			  solo (m.b);
			  m.c->solo_isolate_control ()->set_value (1.0);
		  },
		  { 0, 1, 1 } },
		{ "an isolated bus does not keep what feeds it",
		  [&] (Session&, Mix& m) {
			  // A itself is still muted by B's solo, so the open bus has nothing to pass on.
			  solo (m.b);
			  m.bus->solo_isolate_control ()->set_value (1.0);
		  },
		  { 0, 1, 0 } },
		{ "an isolated track keeps the bus it feeds",
		  [&] (Session&, Mix& m) {
			  // Here isolation has to work downstream: A alone being open would not do, as its
			  // only way to the master is the bus.
			  solo (m.b);
			  m.a->solo_isolate_control ()->set_value (1.0);
		  },
		  { 1, 1, 0 } },
		{ "exclusive solo keeps the last one",
		  [&] (Session&, Mix& m) {
			  Config->set_exclusive_solo (true);
			  solo (m.a);
			  solo (m.b);
		  },
		  { 0, 1, 0 } },
		{ "exclusive solo keeps a group that shares solo",
		  [&] (Session& s, Mix& m) {
			  // C is soloed first and must lose its solo when the group takes over. UseGroup
			  // carries A's solo to B, and exclusive solo must then keep both rather than the last
			  // one set.
			  Config->set_exclusive_solo (true);
			  RouteGroup* g = new RouteGroup (s, "AB");
			  s.groups ().add_route_group (g);
			  g->add (m.a);
			  g->add (m.b);
			  solo (m.c);
			  m.a->solo_control ()->set_value (1.0, Kiln::Controllable::UseGroup);
		  },
		  { 1, 1, 0 } },
		{ "a listen mutes nothing without a monitor bus",
		  [&] (Session&, Mix& m) {
			  Config->set_solo_control_is_listen_control (true);
			  solo (m.a);
		  },
		  { 1, 1, 1 } },
		{ "solos made while listening take effect when listening ends",
		  [&] (Session&, Mix& m) {
			  // The solo is made while it mutes nothing, and only the switch back to solo may
			  // silence B and C. Turning the option off before solo() would test nothing but an
			  // ordinary solo.
			  Config->set_solo_control_is_listen_control (true);
			  solo (m.a);
			  Config->set_solo_control_is_listen_control (false);
		  },
		  { 1, 0, 0 } },
		{ "unsolo",
		  [&] (Session&, Mix& m) {
			  solo (m.b);
			  m.b->solo_control ()->set_value (0.0);
		  },
		  { 1, 1, 1 } },
		{ "cancel all solo",
		  [&] (Session& s, Mix& m) {
			  solo (m.a);
			  solo (m.c);
			  s.solo ().cancel_all_solo ();
		  },
		  { 1, 1, 1 } },
		{ "solo-mute-gain leaves the others down, twice through a bus",
		  [&] (Session&, Mix& m) {
			  // A is turned down at its own track and again at the bus, 0.1 * 0.1 = 0.01, while C
			  // goes through one stage and keeps 0.1. The tolerance of 0.02 tells 0.01 from 0.1,
			  // so a single reduction of A would fail.
			  Config->set_solo_mute_gain (0.1f);
			  solo (m.b);
		  },
		  { 0.01, 1, 0.1 } },
		{ "a muted track", [&] (Session&, Mix& m) { mute_at (m.b, MuteMaster::AllPoints); }, { 1, 0, 1 } },
		{ "a muted bus", [&] (Session&, Mix& m) { mute_at (m.bus, MuteMaster::AllPoints); }, { 0, 1, 1 } },
		{ "the muted master",
		  [&] (Session&, Mix& m) { mute_at (m.master, MuteMaster::AllPoints); },
		  { 0, 0, 0 } },
		{ "muted at the main outs, the send still feeds the bus",
		  [&] (Session&, Mix& m) { mute_at (m.a, MuteMaster::Main); },
		  { 1, 1, 1 } },
		{ "muted at the post-fader sends",
		  [&] (Session&, Mix& m) { mute_at (m.a, MuteMaster::PostFader); },
		  { 0, 1, 1 } },
		{ "muted at the sends, the main outs still play",
		  [&] (Session&, Mix& m) { mute_at (m.b, MuteMaster::PostFader | MuteMaster::PreFader); },
		  { 1, 1, 1 } },
		{ "muted at the listen feed only",
		  [&] (Session&, Mix& m) { mute_at (m.b, MuteMaster::Listen); },
		  { 1, 1, 1 } },
		{ "muted by solo only at the mute points",
		  [&] (Session&, Mix& m) {
			  // B is given mute points but is not muted. C's solo then mutes B at the post-fader
			  // sends only, so its main outs still play; A and the bus keep their own mute points,
			  // and A falls silent.
			  m.b->mute_control ()->set_mute_points (MP (MuteMaster::PostFader));
			  solo (m.c);
		  },
		  { 0, 1, 1 } },
		{ "a muted VCA master silences its route",
		  [&] (Session& s, Mix& m) {
			  // The mute is set on the master, not on B: B's control must report it as coming from
			  // its masters while its own mute stays off.
			  boost::shared_ptr<VCA> v = s.vca_manager ().create_vca (1).front ();
			  m.b->vca_assign (v);
			  v->mute_control ()->set_value (1.0);
			  EXPECT_TRUE (m.b->mute_control ()->muted_by_masters ());
			  EXPECT_FALSE (m.b->mute_control ()->muted_by_self ());
		  },
		  { 1, 0, 1 } },
		{ "a soloed VCA master solos its route",
		  [&] (Session& s, Mix& m) {
			  boost::shared_ptr<VCA> v = s.vca_manager ().create_vca (1).front ();
			  m.a->vca_assign (v);
			  v->solo_control ()->set_value (1.0);
			  EXPECT_TRUE (m.a->solo_control ()->soloed_by_masters ());
			  EXPECT_TRUE (s.solo ().soloing ());
		  },
		  { 1, 0, 0 } },
		{ "a route leaving its soloed master is no longer soloed",
		  [&] (Session& s, Mix& m) {
			  // Both routes are soloed through the master until C leaves. C then counts as any
			  // unsoloed route, and A's remaining solo silences it; had C kept its solo, the
			  // result would be 1, 0, 1.
			  boost::shared_ptr<VCA> v = s.vca_manager ().create_vca (1).front ();
			  m.a->vca_assign (v);
			  m.c->vca_assign (v);
			  v->solo_control ()->set_value (1.0);
			  m.c->vca_unassign (v);
		  },
		  { 1, 0, 0 } },
		{ "soloed and muted",
		  [&] (Session&, Mix& m) {
			  // Mute wins over solo on B while the solo still silences A and C, so nothing is
			  // left. The next case differs only in the override option, which lets B through.
			  solo (m.b);
			  mute_at (m.b, MuteMaster::AllPoints);
		  },
		  { 0, 0, 0 } },
		{ "soloed and muted with solo-mute-override",
		  [&] (Session&, Mix& m) {
			  Config->set_solo_mute_override (true);
			  solo (m.b);
			  mute_at (m.b, MuteMaster::AllPoints);
		  },
		  { 0, 1, 0 } },
	};
	// Numbers the sessions mix0, mix1 and so on, so that no two cases share a name.
	int k = 0;
	for (auto const& c : cases) {
		// Declared ahead of the session, so the options are put back only after the session is
		// destroyed.
		Options keep;
		auto s = make_session ("mix" + std::to_string (k++));
		Mix m = build (*s);
		// The baseline comes from the same session as the result, which makes the ratio below free
		// of pan and fader gains.
		const std::vector<double> before = levels (*s);
		for (double l : before) {
			// Also guards the division by before[i] below.
			ASSERT_GT (l, 0.01) << c.why << ": the mix plays";
		}
		c.set (*s, m);
		const std::vector<double> after = levels (*s);
		for (size_t i = 0; i < 3; ++i) {
			EXPECT_NEAR (c.heard[i], after[i] / before[i], 0.02) << c.why << ": track "
									     << "ABC"[i];
		}
	}
}

/* Each channel's polarity inverts that channel alone. */
TEST_F (SoloMuteRender, PolarityInvertsItsChannel)
{
	struct Case {
		int channels;
		uint32_t invert;
		bool left, right;
	};
	// A mono track feeds both sides, so inverting its one channel turns left and right over. Of a
	// stereo track, channel 1 turns only the right side over and channel 0 only the left.
	const Case cases[] = { { 1, 0, true, true }, { 2, 1, false, true }, { 2, 0, true, false } };
	int k = 0;
	for (auto const& c : cases) {
		auto s = make_session ("phase" + std::to_string (k++));
		auto t = add_tone_track (*s, c.channels, 0.2, frames, "T");
		const Rendered before = render_from_reset (*s, frames);
		t->phase_control ()->set_phase_invert (c.invert, true);
		EXPECT_TRUE (t->phase_control ()->any ());
		const Rendered after = render_from_reset (*s, frames);
		ASSERT_EQ (2u, after.chans.size ());
		for (int side = 0; side < 2; ++side) {
			const bool inverted = side ? c.right : c.left;
			double diff = 0.0, level = 0.0;
			// Compares every frame, not just the second half: the inversion must hold from the
			// first frame, with no glide into it.
			for (size_t i = 0; i < after.chans[side].size (); ++i) {
				const double want = (inverted ? -1.0 : 1.0) * before.chans[side][i];
				diff = std::max (diff, std::fabs (after.chans[side][i] - want));
				level = std::max (level, std::fabs (want));
			}
			// Two silent renders would differ by 0 and pass the comparison, so the side has to
			// carry signal.
			EXPECT_GT (level, 0.01);
			EXPECT_LT (diff, 1e-5)
				<< c.channels << " channels, channel " << c.invert << " inverted, side " << side;
		}
	}
}

/* What an armed or unarmed track hears, as its choice, the session's and
 * the options say; in a render its input carries nothing. */
TEST_F (SoloMuteRender, ATrackPlaysWhatItMonitors)
{
	// rolling is checked by ear, through a render, and stopped by asking the track for its state.
	struct Case {
		const char* why;
		MonitorChoice choice, session;
		bool armed, auto_input;
		MonitorModel model;
		MonitorState rolling, stopped;
	};
	// Stands for "no choice of its own" in the table, for the track as for the session.
	const MonitorChoice A = MonitorAuto;
	const Case cases[] = {
		{ "automatic, not armed", A, A, false, true, ExternalMonitoring, MonitoringDisk, MonitoringDisk },
		{ "armed, with auto-input", A, A, true, true, ExternalMonitoring, MonitoringDisk, MonitoringSilence },
		{ "armed, with auto-input, the program monitors", A, A, true, true, SoftwareMonitoring, MonitoringDisk,
		  MonitoringInput },
		{ "armed, no auto-input", A, A, true, false, ExternalMonitoring, MonitoringSilence, MonitoringSilence },
		{ "armed, no auto-input, the program monitors", A, A, true, false, SoftwareMonitoring, MonitoringInput,
		  MonitoringInput },
		{ "input chosen", MonitorInput, A, false, true, ExternalMonitoring, MonitoringInput, MonitoringInput },
		{ "disk chosen while armed", MonitorDisk, A, true, false, ExternalMonitoring, MonitoringDisk,
		  MonitoringDisk },
		{ "both chosen", MonitorCue, A, false, true, ExternalMonitoring, MonitoringCue, MonitoringCue },
		{ "the session's choice goes over the track's", MonitorDisk, MonitorInput, false, true,
		  ExternalMonitoring, MonitoringInput, MonitoringInput },
	};
	int k = 0;
	for (auto const& c : cases) {
		// Covers the monitoring model only. Auto-input and the session's monitoring choice belong
		// to the session's own config and go with it.
		Options keep;
		auto s = make_session ("mon" + std::to_string (k++));
		auto t = add_tone_track (*s, 1, 0.2, frames, "T");
		// Taken before any setting changes, with the track playing from disk. The track is created
		// without a frequency and measured at 1000 Hz.
		const double before = tone_level (render_from_reset (*s, frames).chans[0], 1000.0, rate);
		ASSERT_GT (before, 0.01);
		Config->set_monitoring_model (c.model);
		s->config.set_auto_input (c.auto_input);
		s->config.set_session_monitoring (c.session);
		t->monitoring_control ()->set_value (c.choice);
		t->rec_enable_control ()->set_value (c.armed ? 1.0 : 0.0);
		EXPECT_EQ (c.stopped, t->monitoring_state ()) << c.why << ", stopped";
		const double after = tone_level (render_from_reset (*s, frames).chans[0], 1000.0, rate);
		// An input without signal adds nothing, so the tone is at full level if the expected state
		// includes the disk and absent otherwise. With both chosen the ratio is still 1.
		EXPECT_NEAR ((c.rolling & MonitoringDisk) ? 1.0 : 0.0, after / before, 0.02) << c.why << ", rolling";
	}
}
