/* Foldback busses: fed by the tracks' foldback sends at the sends'
 * levels, before or after the fader as each send says, outside the main
 * mix; the sends are kept with the session. */
#include <atomic>
#include <cmath>

#include "sorrel/audio_track.h"
#include "sorrel/foldback_send.h"
#include "sorrel/panner_shell.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const int frames = 4800;
const double fa = 500.0, fb = 1500.0;

double
tone_level (std::vector<float> const& v, double freq, int rate)
{
	double re = 0.0, im = 0.0;
	const size_t from = v.size () / 2;
	for (size_t i = from; i < v.size (); ++i) {
		re += v[i] * std::cos (2.0 * M_PI * freq * (double) i / rate);
		im += v[i] * std::sin (2.0 * M_PI * freq * (double) i / rate);
	}
	return 2.0 * std::sqrt (re * re + im * im) / (double) (v.size () - from);
}

} // namespace

class FoldbackTest : public SessionTest
{
protected:
	struct Out {
		Rendered master, foldback;
	};
	Out render (Session& s, boost::shared_ptr<Route> const& bus)
	{
		Out out;
		std::atomic<bool> done { false };
		std::vector<Sample const*> ptrs (bus->output ()->n_ports ().n_audio ());
		EXPECT_EQ (0, s.renderer ().start_render_from_reset (
				      0, frames,
				      [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
					      for (uint32_t c = 0; c < ptrs.size (); ++c) {
						      ptrs[c] = bus->output ()->audio (c)->buffer ().data ();
					      }
					      out.foldback.collect (ptrs.data (), (uint32_t) ptrs.size (), nf);
					      return out.master.collect (ch, n, nf);
				      },
				      [&] (bool) { done = true; }));
		EXPECT_TRUE (eventually ([&] () { return done.load (); }));
		return out;
	}
	/* the level of A and of B on the foldback bus's first channel */
	std::pair<double, double> levels (Out const& o)
	{
		if (o.foldback.chans.empty ()) {
			return { 0.0, 0.0 };
		}
		return { tone_level (o.foldback.chans[0], fa, rate), tone_level (o.foldback.chans[0], fb, rate) };
	}
};

/* Two tracks send to a foldback bus: it carries each at its send's
 * level; a fader move leaves the pre-fader send as it was and scales the
 * post-fader one; a send switched off or removed feeds nothing; nothing
 * of the bus reaches the master. */
TEST_F (FoldbackTest, AFoldbackBusCarriesItsSendsAtTheirLevels)
{
	auto s = make_session ("foldback-mix");
	auto a = add_tone_track (*s, 1, 0.2, frames, "A", fa);
	auto b = add_tone_track (*s, 1, 0.2, frames, "B", fb);
	auto bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Cue", PresentationInfo::FoldbackBus).front ();
	ASSERT_TRUE (bus->is_foldback_bus ());
	EXPECT_FALSE (a->add_foldback_send (a)) << "a track is no foldback bus";
	EXPECT_FALSE (bus->add_foldback_send (bus));
	auto sa = a->add_foldback_send (bus);
	auto sb = b->add_foldback_send (bus);
	ASSERT_TRUE (sa && sb);
	EXPECT_EQ (sa, a->add_foldback_send (bus)) << "one send to a bus";

	const auto unity = levels (render (*s, bus));
	ASSERT_GT (unity.first, 0.01);
	ASSERT_GT (unity.second, 0.01);

	sa->gain_control ()->set_value (0.5);
	sb->gain_control ()->set_value (0.25);
	auto l = levels (render (*s, bus));
	EXPECT_NEAR (0.5, l.first / unity.first, 0.01);
	EXPECT_NEAR (0.25, l.second / unity.second, 0.01);

	/* the pre-fader send taps the track before its panner */
	sa->pre_fader_control ()->set_value (1.0);
	const auto pre = levels (render (*s, bus));
	ASSERT_GT (pre.first, 0.01);
	a->gain_control ()->set_value (0.5);
	b->gain_control ()->set_value (0.5);
	const auto moved = levels (render (*s, bus));
	EXPECT_NEAR (1.0, moved.first / pre.first, 0.01) << "the pre-fader send ignores the fader";
	EXPECT_NEAR (0.5, moved.second / pre.second, 0.01) << "the post-fader send follows it";

	a->master_assign_control ()->set_value (0.0);
	b->master_assign_control ()->set_value (0.0);
	const Out o = render (*s, bus);
	ASSERT_FALSE (o.master.chans.empty ());
	EXPECT_LT (rms (o.master.chans[0], 0, o.master.chans[0].size ()), 1e-6) << "the bus is not in the main mix";
	EXPECT_NEAR (1.0, levels (o).first / pre.first, 0.01);

	sa->enable_control ()->set_value (0.0);
	l = levels (render (*s, bus));
	EXPECT_LT (l.first, 1e-3) << "a send switched off feeds nothing";
	sa->enable_control ()->set_value (1.0);

	EXPECT_TRUE (b->remove_foldback_send (bus));
	EXPECT_FALSE (b->remove_foldback_send (bus));
	l = levels (render (*s, bus));
	EXPECT_LT (l.second, 1e-3);
	EXPECT_NEAR (1.0, l.first / pre.first, 0.01);
}

/* A session saved with foldback sends loads them again, each to its bus
 * at its level, pre-fader switch and on/off, and the bus carries them. */
TEST_F (FoldbackTest, FoldbackBussesAndSendsSurviveSaveAndReload)
{
	std::pair<double, double> before;
	{
		auto s = make_session ("foldback-state");
		auto a = add_tone_track (*s, 1, 0.2, frames, "A", fa);
		auto b = add_tone_track (*s, 1, 0.2, frames, "B", fb);
		/* the busses come after their senders in the file */
		auto cue =
			s->routes ().new_audio_route (2, 2, nullptr, 1, "Cue", PresentationInfo::FoldbackBus).front ();
		auto cue2 = s->routes ()
				    .new_audio_route (2, 2, nullptr, 1, "Cue 2", PresentationInfo::FoldbackBus)
				    .front ();
		auto sa = a->add_foldback_send (cue);
		sa->gain_control ()->set_value (0.5);
		sa->pre_fader_control ()->set_value (1.0);
		b->add_foldback_send (cue)->gain_control ()->set_value (0.25);
		b->add_foldback_send (cue2)->enable_control ()->set_value (0.0);
		a->gain_control ()->set_value (0.5);
		before = levels (render (*s, cue));
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("foldback-state");
	auto cue = s->routes ().route_by_name ("Cue");
	auto cue2 = s->routes ().route_by_name ("Cue 2");
	auto a = s->routes ().route_by_name ("A");
	auto b = s->routes ().route_by_name ("B");
	ASSERT_TRUE (cue && cue2 && a && b);
	EXPECT_TRUE (cue->is_foldback_bus ());
	EXPECT_TRUE (cue2->is_foldback_bus ());
	const auto after = levels (render (*s, cue));
	ASSERT_EQ (1u, a->foldback_sends ().size ());
	ASSERT_EQ (2u, b->foldback_sends ().size ());
	auto sa = a->foldback_send_for (*cue);
	ASSERT_TRUE (sa);
	EXPECT_DOUBLE_EQ (0.5, sa->gain_control ()->get_value ());
	EXPECT_TRUE (sa->pre_fader ());
	ASSERT_TRUE (b->foldback_send_for (*cue));
	EXPECT_DOUBLE_EQ (0.25, b->foldback_send_for (*cue)->gain_control ()->get_value ());
	EXPECT_FALSE (b->foldback_send_for (*cue)->pre_fader ());
	ASSERT_TRUE (b->foldback_send_for (*cue2));
	EXPECT_FALSE (b->foldback_send_for (*cue2)->enabled ());
	EXPECT_TRUE (sa->enabled ());
	EXPECT_NEAR (before.first, after.first, 1e-4);
	EXPECT_NEAR (before.second, after.second, 1e-4);
}

/* A send's own panner moves it between a stereo bus's sides by its
 * equal-power law: the centre leaves both as they were, hard left
 * silences the right, and the power of the two stays; a mono bus takes
 * the send whole wherever its pan is; the pan is kept. */
TEST_F (FoldbackTest, ASendsPanMovesItBetweenAStereoBussSides)
{
	auto s = make_session ("foldback-pan");
	auto a = add_tone_track (*s, 1, 0.2, frames, "A", fa);
	auto cue = s->routes ().new_audio_route (2, 2, nullptr, 1, "Cue", PresentationInfo::FoldbackBus).front ();
	auto mono = s->routes ().new_audio_route (1, 1, nullptr, 1, "Mono Cue", PresentationInfo::FoldbackBus).front ();
	auto sa = a->add_foldback_send (cue);
	auto sm = a->add_foldback_send (mono);
	ASSERT_TRUE (sa && sm);
	EXPECT_DOUBLE_EQ (0.5, sa->pan_control ()->get_value ()) << "a new send sits in the middle";
	EXPECT_EQ (sa->pan_control (), sa->panner_shell ()->pannable ()->pan_azimuth_control ());

	auto sides = [&] (boost::shared_ptr<Route> const& bus) {
		const Out o = render (*s, bus);
		std::vector<double> l;
		for (auto const& c : o.foldback.chans) {
			l.push_back (tone_level (c, fa, rate));
		}
		return l;
	};
	const auto centre = sides (cue);
	ASSERT_EQ (2u, centre.size ());
	ASSERT_GT (centre[0], 0.01);
	ASSERT_GT (centre[1], 0.01);
	const double mono_centre = sides (mono).at (0);
	ASSERT_GT (mono_centre, 0.01);
	ASSERT_TRUE (sa->panner ()) << "laid out with the feeds";
	EXPECT_EQ (2u, sa->panner ()->in ());
	EXPECT_EQ (2u, sa->panner ()->out ());
	EXPECT_FALSE (sm->panner ()) << "nothing pans onto one channel";

	struct Case {
		double pan, left, right;
	};
	for (Case const& c : { Case { 0.0, M_SQRT2, 0.0 }, Case { 0.25, 1.3066, 0.5412 }, Case { 0.75, 0.5412, 1.3066 },
			       Case { 1.0, 0.0, M_SQRT2 } }) {
		sa->pan_control ()->set_value (c.pan);
		sm->pan_control ()->set_value (c.pan);
		const auto l = sides (cue);
		EXPECT_NEAR (c.left, l[0] / centre[0], 0.01) << "pan " << c.pan;
		EXPECT_NEAR (c.right, l[1] / centre[1], 0.01) << "pan " << c.pan;
		EXPECT_NEAR (1.0, sides (mono).at (0) / mono_centre, 0.01) << "pan " << c.pan << " on the mono bus";
	}

	sa->pan_control ()->set_value (0.0);
	ASSERT_EQ (0, s->state ().save_state ());
	/* nothing of the old session held past its end */
	sa.reset ();
	sm.reset ();
	a.reset ();
	mono.reset ();
	cue.reset ();
	s.reset ();
	s = load_session ("foldback-pan");
	cue = s->routes ().route_by_name ("Cue");
	auto reloaded = s->routes ().route_by_name ("A");
	ASSERT_TRUE (cue && reloaded && reloaded->foldback_send_for (*cue));
	EXPECT_DOUBLE_EQ (0.0, reloaded->foldback_send_for (*cue)->pan_control ()->get_value ());
	const auto l = sides (cue);
	EXPECT_LT (l[1], 1e-3) << "the reloaded send is still hard left";
	EXPECT_NEAR (M_SQRT2, l[0] / centre[0], 0.01);
}
