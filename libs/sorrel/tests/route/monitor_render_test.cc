/* The monitor bus rendered beside the master: what it hears of the
 * master, what a listen (AFL, PFL) puts on it, what its cut, dim, solo,
 * polarity, mono and level do, and that it is kept with the session. */
#include <cmath>
#include <functional>

#include "sorrel/audio_track.h"
#include "sorrel/monitor_processor.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_monitor.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const int frames = 9600;
/* B is no harmonic of A: the strips colour a little */
const double fa = 500.0, fb = 1250.0;

/* the amplitude of one frequency in the second half of a render, where
 * every glide is over */
double
tone_level (std::vector<float> const& v, double freq, int rate)
{
	double re = 0.0, im = 0.0;
	const size_t from = v.size () / 2;
	for (size_t i = from; i < v.size (); ++i) {
		re += v[i] * std::cos (2.0 * M_PI * freq * (double) i / rate);
		im += v[i] * std::sin (2.0 * M_PI * freq * (double) i / rate);
	}
	return v.size () > from ? 2.0 * std::sqrt (re * re + im * im) / (double) (v.size () - from) : 0.0;
}

double
largest_difference (std::vector<float> const& a, std::vector<float> const& b)
{
	double d = a.size () == b.size () ? 0.0 : 1e9;
	for (size_t i = 0; i < std::min (a.size (), b.size ()); ++i) {
		d = std::max (d, (double) std::fabs (a[i] - b[i]));
	}
	return d;
}

/* The options the monitor bus follows, put back when the test is over. */
struct Options {
	Options ()
		: monitor (Config->get_use_monitor_bus ())
		, listen (Config->get_solo_control_is_listen_control ())
		, position (Config->get_listen_position ())
		, exclusive (Config->get_exclusive_solo ())
	{
	}
	~Options ()
	{
		Config->set_exclusive_solo (exclusive);
		Config->set_solo_control_is_listen_control (listen);
		Config->set_listen_position (position);
		Config->set_use_monitor_bus (monitor);
	}
	bool monitor, listen;
	ListenPosition position;
	bool exclusive;
};

struct Both {
	Rendered master, monitor;
};

} // namespace

class MonitorRender : public SessionTest
{
protected:
	/* A (500 Hz) panned hard left and B (1500 Hz) hard right, with the
	 * monitor bus on */
	void build (Session& s)
	{
		a = add_tone_track (s, 1, 0.2, frames, "A", fa);
		b = add_tone_track (s, 1, 0.2, frames, "B", fb);
		a->pan_azimuth_control ()->set_value (0.0);
		b->pan_azimuth_control ()->set_value (1.0);
		Config->set_use_monitor_bus (true);
		ASSERT_TRUE (s.monitor ().monitor_out ());
		mp = s.monitor ().monitor_out ()->monitor_processor ();
		ASSERT_TRUE (mp);
	}
	/* the master's outputs and the monitor's, block by block */
	Both render (Session& s)
	{
		Both out;
		std::atomic<bool> done { false };
		boost::shared_ptr<Route> mon = s.monitor ().monitor_out ();
		std::vector<Sample const*> mon_ptrs (mon ? mon->output ()->n_ports ().n_audio () : 0);
		EXPECT_EQ (0, s.renderer ().start_render_from_reset (
				      0, frames,
				      [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
					      for (uint32_t c = 0; c < mon_ptrs.size (); ++c) {
						      mon_ptrs[c] = mon->output ()->audio (c)->buffer ().data ();
					      }
					      out.monitor.collect (mon_ptrs.data (), (uint32_t) mon_ptrs.size (), nf);
					      return out.master.collect (ch, n, nf);
				      },
				      [&] (bool) { done = true; }));
		EXPECT_TRUE (eventually ([&] () { return done.load (); }));
		return out;
	}
	/* A on the left and B on the right */
	static std::pair<double, double> sides (Rendered const& r)
	{
		if (r.chans.size () < 2) {
			return { -1.0, -1.0 };
		}
		return { tone_level (r.chans[0], fa, rate), tone_level (r.chans[1], fb, rate) };
	}

	void listen_case (std::string const& name);

	Options options;
	boost::shared_ptr<AudioTrack> a, b;
	boost::shared_ptr<MonitorProcessor> mp;
};

TEST_F (MonitorRender, TheMonitorBusComesAndGoesWithTheOption)
{
	auto s = make_session ("option");
	EXPECT_FALSE (s->monitor ().monitor_out ());
	auto connections = [] (Route& r) {
		std::vector<std::string> all;
		for (uint32_t i = 0; i < r.output ()->n_ports ().n_audio (); ++i) {
			std::vector<std::string> c;
			r.output ()->audio (i)->get_connections (c);
			for (std::string const& o : c) {
				all.push_back (std::to_string (i) + " " + o);
			}
		}
		return all;
	};
	const std::vector<std::string> speakers = connections (*s->routes ().master_out ());
	ASSERT_FALSE (speakers.empty ()) << "the master starts at the speakers";
	Config->set_use_monitor_bus (true);
	boost::shared_ptr<Route> m = s->monitor ().monitor_out ();
	ASSERT_TRUE (m);
	EXPECT_EQ (speakers, connections (*m)) << "the monitor takes the master's way out";
	EXPECT_TRUE (connections (*s->routes ().master_out ()).empty ());
	EXPECT_TRUE (m->is_monitor ());
	EXPECT_EQ (s->routes ().master_out ()->n_channels (), m->n_channels ());
	ASSERT_TRUE (m->monitor_processor ());
	EXPECT_EQ (2u, m->monitor_processor ()->channels ());
	EXPECT_FALSE (m->monitor_processor ()->display_to_user ());
	/* it is fed by the session, never a feeder of the mix */
	EXPECT_FALSE (m->master_assign_control ());
	EXPECT_EQ (0u, m->n_sends ());
	Config->set_use_monitor_bus (true);
	EXPECT_EQ (m, s->monitor ().monitor_out ()) << "turned on twice, still one bus";
	Config->set_use_monitor_bus (false);
	EXPECT_FALSE (s->monitor ().monitor_out ());
	EXPECT_FALSE (s->routes ().route_by_name ("Monitor"));
	EXPECT_EQ (speakers, connections (*s->routes ().master_out ())) << "and gives it back";

	/* a session saved with its monitor knows nothing of what the monitor
	 * took: the master gets the monitor's way out all the same */
	Config->set_use_monitor_bus (true);
	ASSERT_EQ (0, s->state ().save_state (""));
	s.reset ();
	s = load_session ("option");
	ASSERT_TRUE (s->monitor ().monitor_out ());
	EXPECT_EQ (speakers, connections (*s->monitor ().monitor_out ()));
	EXPECT_TRUE (connections (*s->routes ().master_out ()).empty ());
	Config->set_use_monitor_bus (false);
	EXPECT_FALSE (s->monitor ().monitor_out ());
	EXPECT_EQ (speakers, connections (*s->routes ().master_out ())) << "after a reload too";
}

/* The solo cut is the engine's "solo-mute-gain", both ways. */
TEST_F (MonitorRender, TheSoloCutControlIsTheSoloMuteGain)
{
	const float saved = Config->get_solo_mute_gain ();
	auto s = make_session ("cut");
	ASSERT_TRUE (s->solo_cut_control ());
	s->solo_cut_control ()->set_value (0.25);
	EXPECT_FLOAT_EQ (0.25f, Config->get_solo_mute_gain ());
	Config->set_solo_mute_gain (0.5f);
	EXPECT_FLOAT_EQ (0.5f, (float) s->solo_cut_control ()->get_value ());
	Config->set_solo_mute_gain (saved);
}

/* Without a listen the monitor hears the master; AFL and PFL put the
 * listened track alone on the monitor outputs, after or before its fader,
 * and the master's outputs stay sample for sample as they were. */
TEST_F (MonitorRender, AListenReachesTheMonitorAloneAndLeavesTheMaster)
{
	const int32_t usage = Config->get_processor_usage ();
	/* in series and with the routes side by side on workers */
	for (int32_t threads : { 1, 4 }) {
		SCOPED_TRACE (threads);
		Config->set_processor_usage (threads);
		listen_case ("listen" + std::to_string (threads));
		Config->set_solo_control_is_listen_control (false);
	}
	Config->set_processor_usage (usage);
}

void
MonitorRender::listen_case (std::string const& name)
{
	auto s = make_session (name);
	build (*s);
	a->gain_control ()->set_value (0.5);
	const Both before = render (*s);
	const auto heard = sides (before.master);
	ASSERT_GT (heard.first, 0.01);
	ASSERT_GT (heard.second, 0.01);
	EXPECT_LT (largest_difference (before.master.chans[0], before.monitor.chans[0]), 1e-6)
		<< "with nothing listened to, the monitor carries the master";
	EXPECT_LT (largest_difference (before.master.chans[1], before.monitor.chans[1]), 1e-6);

	Config->set_solo_control_is_listen_control (true);
	struct Case {
		ListenPosition where;
		double a_on_monitor; // against A at the master
	} const cases[] = {
		{ AfterFaderListen, 1.0 }, { PreFaderListen, 2.0 }, // before the fader at 0.5
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.where == AfterFaderListen ? "AFL" : "PFL");
		Config->set_listen_position (c.where);
		a->solo_control ()->set_value (1.0);
		ASSERT_TRUE (s->solo ().listening ());
		const Both now = render (*s);
		const auto mon = sides (now.monitor);
		EXPECT_NEAR (c.a_on_monitor * heard.first, mon.first, 0.02 * heard.first);
		/* the strips' own noise is all there is of B */
		EXPECT_LT (tone_level (now.monitor.chans[1], fb, rate), 0.01 * heard.second) << "B is not listened to";
		EXPECT_LT (tone_level (now.monitor.chans[0], fb, rate), 0.01 * heard.second);
		ASSERT_EQ (before.master.chans.size (), now.master.chans.size ());
		for (size_t ch = 0; ch < now.master.chans.size (); ++ch) {
			EXPECT_LT (largest_difference (before.master.chans[ch], now.master.chans[ch]), 1e-6)
				<< "the master outputs are untouched by a listen";
		}
		a->solo_control ()->set_value (0.0);
	}
	const Both after = render (*s);
	EXPECT_LT (largest_difference (after.master.chans[0], after.monitor.chans[0]), 1e-6)
		<< "the listen over, the monitor hears the master again";
}

/* Each switch of the monitor processor against the monitor as it was:
 * A's level on the left, B's on the right; the master never moves. */
TEST_F (MonitorRender, CutDimSoloInvertMonoAndLevelChangeTheMonitorOutputs)
{
	auto s = make_session ("switches");
	build (*s);
	const Both ref = render (*s);
	const auto heard = sides (ref.monitor);
	ASSERT_GT (heard.first, 0.01);
	const double dim = mp->dim_level_control ()->get_value ();
	ASSERT_LT (dim, 0.5);
	ASSERT_GT (dim, 0.0);

	struct Case {
		const char* why;
		std::function<void ()> set;
		double left, right; // A on the left, B on the right, against before
		double cross = 0.0; // B on the left and A on the right
	};
	const Case cases[] = {
		{ "nothing changed", [] () {}, 1, 1 },
		{ "cut left", [&] () { mp->set_cut (0, true); }, 0, 1 },
		{ "dim right", [&] () { mp->set_dim (1, true); }, 1, dim },
		{ "dim all", [&] () { mp->set_dim_all (true); }, dim, dim },
		{ "a dim of a cut channel leaves it cut",
		  [&] () {
			  mp->set_dim_all (true);
			  mp->set_cut (1, true);
		  },
		  dim, 0 },
		{ "cut all", [&] () { mp->set_cut_all (true); }, 0, 0 },
		{ "a soloed channel silences the other", [&] () { mp->set_solo (1, true); }, 0, 1 },
		{ "mono: each side carries the mean of both", [&] () { mp->set_mono (true); }, 0.5, 0.5, 0.5 },
		{ "the monitor level", [&] () { s->monitor ().monitor_out ()->gain_control ()->set_value (0.5); }, 0.5,
		  0.5 },
		{ "a dim level of its own",
		  [&] () {
			  mp->dim_level_control ()->set_value (0.5);
			  mp->set_dim_all (true);
		  },
		  0.5, 0.5 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.why);
		c.set ();
		const Both now = render (*s);
		const auto mon = sides (now.monitor);
		EXPECT_NEAR (c.left * heard.first, mon.first, 0.01 * heard.first);
		EXPECT_NEAR (c.right * heard.second, mon.second, 0.01 * heard.second);
		EXPECT_NEAR (c.cross * heard.second, tone_level (now.monitor.chans[0], fb, rate), 0.01 * heard.second);
		EXPECT_NEAR (c.cross * heard.first, tone_level (now.monitor.chans[1], fa, rate), 0.01 * heard.first);
		EXPECT_LT (largest_difference (ref.master.chans[0], now.master.chans[0]), 1e-6);
		EXPECT_LT (largest_difference (ref.master.chans[1], now.master.chans[1]), 1e-6);
		for (uint32_t ch = 0; ch < 2; ++ch) {
			mp->set_cut (ch, false);
			mp->set_dim (ch, false);
			mp->set_solo (ch, false);
		}
		mp->set_cut_all (false);
		mp->set_dim_all (false);
		mp->set_mono (false);
		mp->dim_level_control ()->set_value (dim);
		s->monitor ().monitor_out ()->gain_control ()->set_value (1.0);
	}

	/* polarity: the same level, the samples turned over */
	mp->set_polarity (0, true);
	const Both inv = render (*s);
	ASSERT_EQ (inv.monitor.chans[0].size (), ref.monitor.chans[0].size ());
	std::vector<float> back (inv.monitor.chans[0]);
	for (float& v : back) {
		v = -v;
	}
	std::vector<float> second_half (ref.monitor.chans[0].begin () + frames / 2, ref.monitor.chans[0].end ());
	EXPECT_LT (largest_difference (std::vector<float> (back.begin () + frames / 2, back.end ()), second_half),
		   1e-6);
	EXPECT_LT (largest_difference (inv.monitor.chans[1], ref.monitor.chans[1]), 1e-6) << "the right side as it was";
}

/* With "exclusive-solo" a new listen ends the one before it: the monitor
 * then carries the new one alone. */
TEST_F (MonitorRender, ExclusiveSoloDropsThePreviousSolo)
{
	auto s = make_session ("exclusive");
	build (*s);
	const auto heard = sides (render (*s).monitor);
	Config->set_solo_control_is_listen_control (true);
	Config->set_exclusive_solo (true);
	a->solo_control ()->set_value (1.0);
	b->solo_control ()->set_value (1.0);
	EXPECT_FALSE (a->solo_control ()->self_soloed ());
	EXPECT_TRUE (b->solo_control ()->self_soloed ());
	const auto mon = sides (render (*s).monitor);
	EXPECT_LT (mon.first, 0.01 * heard.first) << "A's listen was dropped";
	EXPECT_NEAR (heard.second, mon.second, 0.02 * heard.second);

	/* and in place, too: only B's solo is left */
	Config->set_solo_control_is_listen_control (false);
	a->solo_control ()->set_value (1.0);
	EXPECT_FALSE (b->solo_control ()->self_soloed ());
	EXPECT_TRUE (a->solo_control ()->self_soloed ());
}

/* The monitor bus and every switch of its processor are saved with the
 * session and come back with it, even while the option is off. */
TEST_F (MonitorRender, TheMonitorStateSurvivesSaveAndReload)
{
	{
		auto s = make_session ("kept");
		build (*s);
		mp->set_cut (0, true);
		mp->set_solo (1, true);
		mp->set_polarity (1, true);
		mp->set_dim (0, true);
		mp->set_mono (true);
		mp->set_dim_all (true);
		mp->dim_level_control ()->set_value (0.3);
		mp->solo_boost_control ()->set_value (2.0);
		s->monitor ().monitor_out ()->gain_control ()->set_value (0.7);
		ASSERT_EQ (0, s->state ().save_state (""));
		mp.reset ();
		a.reset ();
		b.reset ();
	}
	Config->set_use_monitor_bus (false);
	auto s = load_session ("kept");
	boost::shared_ptr<Route> m = s->monitor ().monitor_out ();
	ASSERT_TRUE (m);
	int monitors = 0;
	for (auto const& r : *s->routes ().get_routes ()) {
		monitors += r->is_monitor () ? 1 : 0;
	}
	EXPECT_EQ (1, monitors);
	boost::shared_ptr<MonitorProcessor> p = m->monitor_processor ();
	ASSERT_TRUE (p);
	EXPECT_TRUE (p->cut (0));
	EXPECT_FALSE (p->cut (1));
	EXPECT_FALSE (p->soloed (0));
	EXPECT_TRUE (p->soloed (1));
	EXPECT_FALSE (p->inverted (0));
	EXPECT_TRUE (p->inverted (1));
	EXPECT_TRUE (p->dimmed (0));
	EXPECT_FALSE (p->dimmed (1));
	EXPECT_TRUE (p->mono ());
	EXPECT_TRUE (p->dim_all ());
	EXPECT_FALSE (p->cut_all ());
	EXPECT_NEAR (0.3, p->dim_level_control ()->get_value (), 1e-6);
	EXPECT_NEAR (2.0, p->solo_boost_control ()->get_value (), 1e-6);
	EXPECT_NEAR (0.7, m->gain_control ()->get_value (), 1e-6);
	/* one monitor processor, and no stand-in beside it */
	int stages = 0;
	for (auto const& pr : m->processors ()) {
		stages += pr->display_to_user () ? 1 : 0;
	}
	EXPECT_EQ (0, stages);
}
