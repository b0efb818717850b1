/* Route and VCA automation as a render (the export's) plays it, and as
 * the session keeps it. */
#include <cmath>
#include <functional>

#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/mute_control.h"
#include "sorrel/phase_control.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/solo_control.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

typedef boost::shared_ptr<AutomationControl> (*Getter) (Route const&);

boost::shared_ptr<AutomationControl>
gain_of (Route const& r)
{
	return r.gain_control ();
}

boost::shared_ptr<AutomationControl>
trim_of (Route const& r)
{
	return r.trim_control ();
}

/* the gain the automation put on the track: the automated render over
 * the plain one, where the tone is loud enough to tell */
struct Curve {
	double worst = 0.0; // the largest error against the list
	size_t worst_at = 0;
	double tail = 0.0; // the largest gain after the ramp has settled
};

Curve
compare (std::vector<float> const& automated, std::vector<float> const& plain, AutomationList const& l, size_t settled,
	 samplecnt_t latency)
{
	Curve c;
	for (size_t i = 0; i < plain.size () && i < automated.size (); ++i) {
		if (std::fabs (plain[i]) < 0.05f) {
			continue;
		}
		const double g = automated[i] / plain[i];
		if (i >= settled) {
			c.tail = std::max (c.tail, std::fabs (g));
			continue;
		}
		const double err = std::fabs (g - l.eval ((double) i - (double) latency));
		if (err > c.worst) {
			c.worst = err;
			c.worst_at = i;
		}
	}
	return c;
}

} // namespace

/* A route's switches play their lanes as the gain does: from 0 to 1 at a
 * block's start, the switch acts in that block (the mute, the polarity)
 * or, handed to the session's solo bookkeeping, in the next one; an
 * export hears it there, as the engine would in time. */
TEST_F (SessionTest, SwitchAutomationActsAtTheBlockOfItsPoint)
{
	/* two tones whose periods fit the windows below */
	const double fa = 375.0, fb = 750.0;
	const samplepos_t at = 94 * block;
	const int frames = 2 * at;
	struct Case {
		const char* what;
		double freq_b;        // the second track's tone
		bool vca;             // the first track is a VCA master's slave
		int settled;          // blocks after the point until it has acted
		double a_after;       // what remains of the first tone, of its level before
		double b_after;       // what remains of the second
		double sum_after_rms; // at most, for tones that cancel (0: not looked at)
		std::function<boost::shared_ptr<AutomationControl> (Route&, VCA*)> control;
	} const cases[] = {
		{ "mute", fb, false, 1, 0.0, 1.0, 0.0, [] (Route& r, VCA*) { return r.mute_control (); } },
		{ "solo", fb, false, 2, 1.0, 0.0, 0.0, [] (Route& r, VCA*) { return r.solo_control (); } },
		/* the same tone twice: one turned over cancels the other */
		{ "polarity", fa, false, 1, 0.0, 0.0, 1e-4, [] (Route& r, VCA*) { return r.phase_control (); } },
		{ "VCA mute", fb, true, 2, 0.0, 1.0, 0.0, [] (Route&, VCA* v) { return v->mute_control (); } },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto s = make_session ("switch-" + std::to_string (n++));
		auto a = add_tone_track (*s, 1, 0.25, frames, "A", fa);
		auto b = add_tone_track (*s, 1, 0.25, frames, "B", c.freq_b);
		ASSERT_TRUE (a && b);
		boost::shared_ptr<VCA> v;
		if (c.vca) {
			v = s->vca_manager ().create_vca (1).front ();
			a->vca_assign (v);
		}
		boost::shared_ptr<AutomationControl> ctl = c.control (*a, v.get ());
		ASSERT_TRUE (ctl);
		ctl->alist ()->add (0.0, 0.0, false, false);
		ctl->alist ()->add ((double) at, 1.0, false, false);
		ctl->set_automation_state (Play);

		const Rendered out = render_from_reset (*s, frames);
		ASSERT_FALSE (out.chans.empty ());
		std::vector<float> const& o = out.chans[0];
		ASSERT_GE (o.size (), (size_t) frames);
		const size_t lat = (size_t) s->routes ().master_out ()->signal_latency ();
		/* up to the point, from where it has acted: whole periods */
		const size_t before_from = lat + 2 * block, before_to = lat + (size_t) at;
		const size_t after_from = lat + (size_t) at + (size_t) c.settled * block;
		const size_t after_to = after_from + 128 * ((o.size () - after_from - block) / 128);
		const double a_before = level_at (o, fa, before_from, before_to);
		ASSERT_GT (a_before, 0.1) << "the first tone plays up to the point";
		if (c.sum_after_rms > 0.0) {
			/* each at the centre's -3 dB: one alone would be 0.18 */
			EXPECT_NEAR (2.0 * 0.25 * M_SQRT1_2, a_before, 0.01) << "the two tones add up before";
			EXPECT_LT (rms (o, after_from, after_to), c.sum_after_rms) << "they cancel once it acted";
			continue;
		}
		const double b_before = level_at (o, c.freq_b, before_from, before_to);
		ASSERT_GT (b_before, 0.1) << "the second tone plays up to the point";
		EXPECT_NEAR (c.a_after, level_at (o, fa, after_from, after_to) / a_before, 1e-3);
		EXPECT_NEAR (c.b_after, level_at (o, c.freq_b, after_from, after_to) / b_before, 1e-3);
	}
}

/* A ramp over one second from unity down to the control's bottom (silence
 * for the gain): the render follows the list's curve, the trim sample by
 * sample, the gain from block to block through the strip's smoothing, and
 * holds the last value after the ramp. */
TEST_F (SessionTest, AutomationRampsRenderTheirCurve)
{
	struct Case {
		const char* what;
		Getter control;
		double bottom;
		double tolerance; // against the list's value at each sample
		double tail;      // the gain at most after the ramp, settled
	} const cases[] = {
		/* the strip's gain stage glides over some 30 ms */
		{ "gain to -inf", gain_of, 0.0, 0.08, 1e-3 },
		/* a block's glide would be 0.01 off; the master's tape stage
		 * bends the level a little */
		{ "trim to -20 dB", trim_of, 0.1, 3e-3, 0.1 * 1.003 },
	};
	const int frames = rate + rate / 4;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto s = make_session (std::string ("ramp-") + (c.control == gain_of ? "gain" : "trim"));
		auto t = add_tone_track (*s, 1, 0.5, frames, "Tone", 440.0);
		ASSERT_TRUE (t);
		const Rendered plain = render_from_reset (*s, frames);
		ASSERT_FALSE (plain.chans.empty ());

		boost::shared_ptr<AutomationControl> ctl = c.control (*t);
		boost::shared_ptr<AutomationList> l = ctl->alist ();
		l->add (0.0, 1.0, false, false);
		l->add ((double) rate, c.bottom, false, false);
		ctl->set_automation_state (Play);
		const Rendered automated = render_from_reset (*s, frames);
		ASSERT_FALSE (automated.chans.empty ());

		/* the master's limiter looks ahead */
		const samplecnt_t latency = s->routes ().master_out ()->signal_latency ();
		const Curve got =
			compare (automated.chans[0], plain.chans[0], *l, (size_t) (rate + rate / 10), latency);
		EXPECT_LE (got.worst, c.tolerance) << "at sample " << got.worst_at;
		EXPECT_LE (got.tail, c.tail);
		EXPECT_GE (got.tail, c.bottom * 0.997) << "the last value holds";

		/* Off: the user's value again */
		ctl->set_automation_state (Off);
		ctl->set_value (1.0);
		const Rendered off = render_from_reset (*s, frames);
		const Curve unity = compare (off.chans[0], plain.chans[0], *l, 0, 0);
		EXPECT_NEAR (1.0, unity.tail, 1e-4) << "automation off plays the control's value";
	}
}

/* Every control has a list with its range and its kind's interpolation;
 * lists, states and interpolation are kept by the session, and the
 * reloaded gain automation plays. */
TEST_F (SessionTest, AutomationSurvivesSaveAndReload)
{
	{
		auto s = make_session ("keep");
		auto t = add_tone_track (*s, 1, 0.5, rate / 2, "Voc", 440.0);
		ASSERT_TRUE (t);
		struct Default {
			boost::shared_ptr<AutomationControl> c;
			Tessera::ControlList::InterpolationStyle style;
		} const defaults[] = {
			{ t->gain_control (), Tessera::ControlList::Exponential },
			{ t->trim_control (), Tessera::ControlList::Logarithmic },
			{ t->pan_azimuth_control (), Tessera::ControlList::Linear },
			{ t->mute_control (), Tessera::ControlList::Discrete },
			{ t->send_level_control (0), Tessera::ControlList::Exponential },
		};
		for (Default const& d : defaults) {
			SCOPED_TRACE (d.c->name ());
			ASSERT_TRUE (d.c->alist ());
			EXPECT_EQ (d.style, d.c->alist ()->interpolation ());
			EXPECT_EQ (d.c->lower (), d.c->alist ()->lower ());
			EXPECT_EQ (d.c->upper (), d.c->alist ()->upper ());
			EXPECT_EQ (Off, d.c->automation_state ());
		}
		for (auto const& c : t->all_controls ()) {
			EXPECT_TRUE (c->alist ()) << c->name ();
		}

		t->gain_control ()->alist ()->add (0.0, 1.0, false, false);
		t->gain_control ()->alist ()->add (rate / 4.0, 0.0, false, false);
		t->gain_control ()->set_automation_state (Play);
		t->pan_azimuth_control ()->alist ()->add (100.0, 0.25, false, false);
		t->pan_azimuth_control ()->alist ()->add (200.0, 0.75, false, false);
		t->pan_azimuth_control ()->alist ()->set_interpolation (Tessera::ControlList::Curved);
		t->pan_azimuth_control ()->set_automation_state (Latch);
		t->trim_control ()->set_automation_state (Write);
		boost::shared_ptr<AutomationControl> eq = t->eq_gain_control (0);
		ASSERT_TRUE (eq);
		eq->alist ()->add (10.0, eq->upper (), false, false);
		eq->set_automation_state (Touch);
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("keep");
	auto t = s->routes ().route_by_name ("Voc");
	ASSERT_TRUE (t);

	auto gain = t->gain_control ()->alist ();
	EXPECT_EQ (Play, gain->automation_state ());
	ASSERT_EQ (2u, gain->size ());
	EXPECT_EQ (rate / 4.0, gain->events ().back ()->when);
	EXPECT_EQ (0.0, gain->events ().back ()->value);

	auto pan = t->pan_azimuth_control ()->alist ();
	EXPECT_EQ (Latch, pan->automation_state ());
	EXPECT_EQ (Tessera::ControlList::Curved, pan->interpolation ());
	ASSERT_EQ (2u, pan->size ());
	EXPECT_EQ (0.25, pan->events ().front ()->value);

	EXPECT_EQ (Touch, t->trim_control ()->automation_state ()) << "a write pass does not resume at load";
	EXPECT_TRUE (t->trim_control ()->alist ()->empty ());
	ASSERT_TRUE (t->eq_gain_control (0));
	EXPECT_EQ (Touch, t->eq_gain_control (0)->automation_state ());
	EXPECT_EQ (1u, t->eq_gain_control (0)->alist ()->size ());
	EXPECT_EQ (Off, t->mute_control ()->automation_state ());

	const Rendered out = render_from_reset (*s, rate / 2);
	ASSERT_FALSE (out.chans.empty ());
	EXPECT_LT (rms (out.chans[0], rate / 3, rate / 2), 1e-4) << "the reloaded ramp silenced the track";
	EXPECT_GT (rms (out.chans[0], 0, rate / 20), 0.1);
}

/* A VCA master at -6 dB lowers its slave by 6 dB in the render; its gain
 * automation plays as a route's does, block by block through the glide. */
TEST_F (SessionTest, AVcaMasterScalesItsSlavesAndPlaysItsAutomation)
{
	const int frames = rate + rate / 4;
	auto s = make_session ("vca-gain");
	auto t = add_tone_track (*s, 1, 0.5, frames, "Tone", 440.0);
	ASSERT_TRUE (t);
	const Rendered plain = render_from_reset (*s, frames);
	ASSERT_FALSE (plain.chans.empty ());
	const samplecnt_t latency = s->routes ().master_out ()->signal_latency ();

	boost::shared_ptr<VCA> v = s->vca_manager ().create_vca (1).front ();
	t->vca_assign (v);
	const double minus6 = std::pow (10.0, -6.0 / 20.0);
	v->gain_control ()->set_value (minus6);
	AutomationList flat { Tessera::Parameter (GainAutomation) };
	flat.fast_simple_add (0, minus6);
	const Rendered lowered = render_from_reset (*s, frames);
	const Curve at6 = compare (lowered.chans[0], plain.chans[0], flat, (size_t) frames, latency);
	/* within 0.1 dB: the master's tape stage bends the level a little */
	EXPECT_LE (at6.worst, 0.5 * 0.012) << "at sample " << at6.worst_at;

	boost::shared_ptr<AutomationList> l = v->gain_control ()->alist ();
	l->add (0.0, 1.0, false, false);
	l->add ((double) rate, 0.0, false, false);
	v->gain_control ()->set_automation_state (Play);
	const Rendered ramp = render_from_reset (*s, frames);
	const Curve got = compare (ramp.chans[0], plain.chans[0], *l, (size_t) (rate + rate / 10), latency);
	EXPECT_LE (got.worst, 0.08) << "at sample " << got.worst_at;
	EXPECT_LE (got.tail, 1e-3) << "down to silence";
	EXPECT_EQ (2u, l->size ()) << "a render writes no automation";
}
