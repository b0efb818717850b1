/* Routes run side by side on the process workers: the scheduler keeps
 * every node after its feeders, and a session renders the same bits with
 * workers as in series. */
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "sorrel/audio_track.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/monitor_control.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/process_graph.h"
#include "sorrel/process_pool.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"
#include "thread_switches.h"

using namespace SORREL;
using namespace SorrelTest;

TEST (ProcessPool, ThreadsForTheSetting)
{
	struct Case {
		int32_t usage;
		uint32_t cores, want;
	};
	const Case cases[] = {
		{ -1, 8, 7 }, { -1, 1, 1 }, { 0, 8, 8 }, { 1, 8, 1 }, { 3, 8, 3 }, { 32, 8, 8 }, { 2, 0, 1 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (ProcessPool::threads_for (c.usage, c.cores), c.want)
			<< "usage " << c.usage << " on " << c.cores << " cores";
	}
}

/* a process pinned to some cores makes workers for those alone */
TEST (ProcessPool, UsableCoresAreTheAffinityMasks)
{
	cpu_set_t all;
	CPU_ZERO (&all);
	ASSERT_EQ (sched_getaffinity (0, sizeof (all), &all), 0);
	EXPECT_EQ (ProcessPool::usable_cores (), (uint32_t) CPU_COUNT (&all));
	int first = 0;
	while (!CPU_ISSET (first, &all)) {
		++first;
	}
	std::thread pinned ([&] {
		cpu_set_t one;
		CPU_ZERO (&one);
		CPU_SET (first, &one);
		ASSERT_EQ (sched_setaffinity (0, sizeof (one), &one), 0);
		EXPECT_EQ (ProcessPool::usable_cores (), 1u);
		EXPECT_EQ (ProcessPool::threads_for (0, ProcessPool::usable_cores ()), 1u);
	});
	pinned.join ();
}

namespace {

/* Each node notes the cycle it ran in and checks its feeders had run in
 * it already. */
struct Recorder {
	std::vector<std::vector<uint32_t>> feeders;
	std::unique_ptr<std::atomic<int>[]> ran;
	std::atomic<int> cycle { 0 };
	std::atomic<int> early { 0 };
	std::atomic<int> twice { 0 };

	explicit Recorder (std::vector<std::vector<uint32_t>> const& receivers)
		: feeders (receivers.size ())
		, ran (new std::atomic<int>[receivers.size ()])
	{
		for (uint32_t k = 0; k < receivers.size (); ++k) {
			ran[k] = -1;
			for (uint32_t to : receivers[k]) {
				feeders[to].push_back (k);
			}
		}
	}
	static void run (void* self, uint32_t k, bool)
	{
		Recorder& r = *static_cast<Recorder*> (self);
		const int c = r.cycle.load ();
		for (uint32_t f : r.feeders[k]) {
			if (r.ran[f].load () != c) {
				++r.early;
			}
		}
		if (r.ran[k].exchange (c) == c) {
			++r.twice;
		}
	}
};

} // namespace

TEST (ProcessPool, EveryNodeOnceAfterItsFeeders)
{
	struct Case {
		const char* what;
		std::vector<std::vector<uint32_t>> receivers;
	};
	std::vector<std::vector<uint32_t>> wide (33);
	for (uint32_t k = 0; k < 32; ++k) {
		wide[k] = { 32 };
	}
	/* 24 tracks into 4 busses, those into a fifth, that into the master */
	std::vector<std::vector<uint32_t>> tree (30);
	for (uint32_t k = 0; k < 24; ++k) {
		tree[k] = { 24 + k % 4, 29 };
	}
	for (uint32_t b = 24; b < 28; ++b) {
		tree[b] = { 28 };
	}
	tree[28] = { 29 };
	/* 160 tracks into ten busses of 16, more wide nodes than a thread
	 * holds back at once */
	std::vector<std::vector<uint32_t>> busses (171);
	for (uint32_t k = 0; k < 160; ++k) {
		busses[k] = { 160 + k % 10 };
	}
	for (uint32_t b = 160; b < 170; ++b) {
		busses[b] = { 170 };
	}
	const Case cases[] = {
		{ "one node", { {} } },
		{ "independent nodes", { {}, {}, {}, {}, {}, {}, {}, {} } },
		{ "a chain", { { 1 }, { 2 }, { 3 }, { 4 }, {} } },
		{ "a diamond", { { 1, 2 }, { 3 }, { 3 }, {} } },
		{ "many into one", wide },
		{ "tracks, busses and a bus of busses", tree },
		{ "many wide busses", busses },
	};
	ProcessPool pool (4);
	ASSERT_EQ (pool.workers (), 4u);
	ProcessPool::set_spread_always (true);
	for (auto const& c : cases) {
		ProcessSchedule s (c.receivers);
		Recorder r (c.receivers);
		for (int cycle = 0; cycle < 300; ++cycle) {
			r.cycle = cycle;
			pool.run (s, &Recorder::run, &r, 1000000);
			for (uint32_t k = 0; k < s.size (); ++k) {
				ASSERT_EQ (r.ran[k].load (), cycle) << c.what << ": node " << k << " did not run";
			}
		}
		EXPECT_EQ (r.early.load (), 0) << c.what << ": a node ran before its feeders";
		EXPECT_EQ (r.twice.load (), 0) << c.what << ": a node ran twice in a cycle";
	}
	ProcessPool::set_spread_always (false);
}

namespace {

/* each thread's own clock, which the nodes it runs move on by their cost */
thread_local int64_t thread_clock = 0;

int64_t
test_clock ()
{
	return thread_clock;
}

struct Costs {
	std::vector<int64_t> cost;
	std::vector<std::vector<uint32_t>> feeders;
	std::unique_ptr<std::atomic<int>[]> ran;
	std::atomic<int> cycle { 0 };
	std::atomic<int> early { 0 };
	static void run (void* self, uint32_t k, bool)
	{
		Costs& c = *static_cast<Costs*> (self);
		for (uint32_t f : c.feeders[k]) {
			if (c.ran[f].load () != c.cycle.load ()) {
				++c.early;
			}
		}
		c.ran[k] = c.cycle.load ();
		thread_clock += c.cost[k];
	}
};

} // namespace

/* The pool wakes only the workers a cycle's work needs: none while the
 * process thread alone takes under its share of the period, more as the
 * work grows, and each node no other feeds stays in the same thread's
 * share from cycle to cycle, the shares about equal in cost. */
TEST (ProcessPool, WorkersJoinOnlyAsTheWorkNeedsThem)
{
	const int64_t us = 1000, period = 1333 * us;
	/* what a track costs when the 32 take that many of the shares of the
	 * period the process thread takes on alone */
	auto track_cost = [&] (double shares) {
		return (int64_t) (shares * ProcessPool::alone_share * (double) period / 32);
	};
	/* 32 tracks into a bus, tracks and bus into the master */
	std::vector<std::vector<uint32_t>> graph (34);
	for (uint32_t k = 0; k < 32; ++k) {
		graph[k] = { k % 2 ? 33u : 32u };
	}
	graph[32] = { 33 };
	struct Case {
		const char* what;
		int64_t track_cost;
		uint32_t threads;
	} const cases[] = {
		{ "small: the process thread alone", 1 * us, 1 },
		{ "just under its share of the period", track_cost (0.95), 1 },
		{ "nearly three shares: three threads", track_cost (2.9), 3 },
		{ "more than the pool has: all of them", track_cost (20), 5 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ProcessPool pool (4);
		pool.set_clock (&test_clock);
		ProcessSchedule s (graph);
		Costs costs;
		costs.cost.assign (graph.size (), c.track_cost);
		/* the bus and the master cost little */
		costs.cost[32] = costs.cost[33] = us / 4;
		costs.feeders.resize (graph.size ());
		costs.ran.reset (new std::atomic<int>[graph.size ()]);
		for (uint32_t k = 0; k < graph.size (); ++k) {
			costs.ran[k] = -1;
			for (uint32_t to : graph[k]) {
				costs.feeders[to].push_back (k);
			}
		}
		/* the work is measured in the first cycles */
		for (int cycle = 0; cycle < 20; ++cycle) {
			costs.cycle = cycle;
			pool.run (s, &Costs::run, &costs, period);
		}
		const uint64_t woken = pool.wakes ();
		std::vector<int32_t> shares;
		for (uint32_t k = 0; k < 32; ++k) {
			shares.push_back (s.share_of (k));
		}
		for (int cycle = 20; cycle < 120; ++cycle) {
			costs.cycle = cycle;
			pool.run (s, &Costs::run, &costs, period);
			ASSERT_EQ (pool.cycle_threads (), c.threads) << "cycle " << cycle;
			for (uint32_t k = 0; k < graph.size (); ++k) {
				ASSERT_EQ (costs.ran[k].load (), cycle) << "node " << k;
			}
		}
		EXPECT_EQ (costs.early.load (), 0) << "a node ran before its feeders";
		EXPECT_EQ (pool.wakes () - woken, 100u * (c.threads - 1)) << "workers woken";
		if (c.threads > 1) {
			std::vector<int> per_share (c.threads, 0);
			for (uint32_t k = 0; k < 32; ++k) {
				ASSERT_EQ (s.share_of (k), shares[k]) << "node " << k << " moved to another share";
				ASSERT_GE (shares[k], 0);
				++per_share[(size_t) shares[k]];
			}
			for (uint32_t t = 0; t < c.threads; ++t) {
				EXPECT_NEAR (per_share[t], 32.0 / c.threads, 1.0) << "share " << t;
			}
		}
	}
}

/* A worker held up in its first node leaves the rest of its share,
 * the last few too, to the process thread, which takes them once it has
 * waited a little: the cycle ends without the worker's other nodes. */
TEST (ProcessPool, AWorkerHeldUpHoldsNothingUp)
{
	struct Held {
		std::atomic<int> ran[20];
		std::atomic<bool> started { false };
		std::atomic<bool> waited_out { false };
		/* up to a generous limit */
		static bool wait_for (std::atomic<int> const& a, std::atomic<bool> const& b)
		{
			const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
			while (a.load () == 0 && !b.load () && std::chrono::steady_clock::now () < until) {
				std::this_thread::yield ();
			}
			return a.load () != 0 || b.load ();
		}
		static void run (void* self, uint32_t k, bool)
		{
			Held& h = *static_cast<Held*> (self);
			static std::atomic<int> never { 0 };
			if (k == 0) {
				/* the process thread's first: until the worker is in its own */
				wait_for (never, h.started);
			} else if (k == 10) {
				/* the worker's first: held until the process thread ran
				 * the share's others */
				h.started = true;
				h.waited_out = !wait_for (h.ran[12], h.waited_out);
			}
			h.ran[k] = 1;
		}
	};
	/* ten nodes a thread, no node fed by another */
	std::vector<std::vector<uint32_t>> graph (20);
	ProcessPool::set_spread_always (true);
	ProcessPool pool (1);
	ProcessSchedule s (graph);
	Held h;
	for (auto& r : h.ran) {
		r = 0;
	}
	pool.run (s, &Held::run, &h, 1000000);
	ProcessPool::set_spread_always (false);
	for (uint32_t k = 0; k < 20; ++k) {
		EXPECT_EQ (h.ran[k].load (), 1) << "node " << k;
	}
	EXPECT_EQ (s.share_of (10), 1) << "node 10 is the worker's";
	EXPECT_FALSE (h.waited_out.load ()) << "the worker's last nodes waited for it";
}

/* A thread's share begins where a run of the feeds into a route does,
 * when one is near the even split: the run's feeds then come in order
 * from one thread. Far from one the split stays even. */
TEST (ProcessPool, SharesBeginWhereRunsOfFeedsDo)
{
	struct Case {
		const char* what;
		uint32_t roots, cut_every, threads;
		/* each share's first node, as the split should give it */
		std::vector<uint32_t> firsts;
	} const cases[] = {
		{ "even splits on cuts", 128, 16, 4, { 0, 32, 64, 96 } },
		{ "the nearest cut to each even split", 512, 16, 7, { 0, 80, 144, 224, 288, 368, 432 } },
		{ "cuts too far off: an even split", 60, 30, 4, { 0, 15, 30, 45 } },
		{ "no cuts", 40, 0, 4, { 0, 10, 20, 30 } },
	};
	ProcessPool::set_spread_always (true);
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		std::vector<std::vector<uint32_t>> graph (c.roots + 1);
		std::vector<bool> cuts (c.roots + 1, false);
		for (uint32_t k = 0; k < c.roots; ++k) {
			graph[k] = { c.roots };
			cuts[k] = c.cut_every > 0 && k % c.cut_every == 0;
		}
		ProcessPool pool (c.threads - 1);
		pool.set_clock (&test_clock);
		ProcessSchedule s (graph, cuts);
		Costs costs;
		costs.cost.assign (graph.size (), 10);
		costs.feeders.resize (graph.size ());
		costs.ran.reset (new std::atomic<int>[graph.size ()]);
		for (uint32_t k = 0; k < graph.size (); ++k) {
			costs.ran[k] = -1;
		}
		pool.run (s, &Costs::run, &costs, 1000000);
		std::vector<uint32_t> firsts;
		for (uint32_t k = 0; k < c.roots; ++k) {
			if (k == 0 || s.share_of (k) != s.share_of (k - 1)) {
				firsts.push_back (k);
			}
		}
		EXPECT_EQ (firsts, c.firsts);
	}
	ProcessPool::set_spread_always (false);
}

namespace {

const int frames = 48000 / 2;

/* The "processor-usage" setting, put back when the test is over. */
struct Usage {
	Usage ()
		: was (Config->get_processor_usage ())
	{
	}
	~Usage () { Config->set_processor_usage (was); }
	int32_t was;
};

boost::shared_ptr<Processor>
delay_insert (Session& s, Route& r, int rate)
{
	return boost::shared_ptr<Processor> (new PluginInsert (
		s, "delay",
		[rate] () {
			return boost::shared_ptr<Plugin> (new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate));
		},
		r.n_buffers ()));
}

/* each pool worker's voluntary context switches so far, by thread */
std::map<std::string, uint64_t>
worker_switches ()
{
	return thread_switches ("SorrelWorker");
}

} // namespace

class ParallelRoutes : public SessionTest
{
protected:
	typedef std::function<void (Session&, std::vector<boost::shared_ptr<AudioTrack>> const&)> Build;

	/* the master's render of a new session built so, with that many
	 * process threads */
	Rendered render_with (int threads, std::string const& name, Build const& build)
	{
		Config->set_processor_usage (threads);
		auto s = make_session (name);
		std::vector<boost::shared_ptr<AudioTrack>> tracks;
		for (int i = 0; i < 12; ++i) {
			tracks.push_back (add_tone_track (*s, 1 + i % 2, 0.05 + 0.01 * i, frames,
							  "T" + std::to_string (i), 220.0 + 97.0 * i));
			tracks.back ()->pan_azimuth_control ()->set_value (0.1 * (i % 10));
		}
		build (*s, tracks);
		return render_from_reset (*s, frames);
	}
};

TEST_F (ParallelRoutes, RenderIsTheSameWithWorkersAsInSeries)
{
	Usage usage;
	auto send = [] (boost::shared_ptr<Route> from, boost::shared_ptr<Route> bus, double level) {
		const int i = from->send_index_for (*bus);
		ASSERT_GE (i, 0);
		from->send_enable_control ((uint32_t) i)->set_value (1.0);
		from->send_level_control ((uint32_t) i)->set_value (level);
	};
	struct Case {
		const char* what;
		Build build;
	};
	const Case cases[] = {
		{ "independent tracks", [] (Session&, std::vector<boost::shared_ptr<AudioTrack>> const&) {} },
		{ "tracks into a bus",
		  [&] (Session& s, std::vector<boost::shared_ptr<AudioTrack>> const& t) {
			  boost::shared_ptr<Route> bus = s.routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
			  for (size_t i = 0; i < t.size (); i += 2) {
				  send (t[i], bus, 0.5 + 0.04 * (double) i);
				  t[i]->master_assign_control ()->set_value (0.0);
			  }
		  } },
		{ "a chain of busses",
		  [&] (Session& s, std::vector<boost::shared_ptr<AudioTrack>> const& t) {
			  RouteList b = s.routes ().new_audio_route (2, 2, nullptr, 9, "Bus");
			  boost::shared_ptr<Route> bus1 = s.routes ().get_marten (0), bus2 = s.routes ().get_marten (1),
						   bus9 = s.routes ().get_marten (8);
			  for (size_t i = 0; i < t.size (); ++i) {
				  send (t[i], i % 2 ? bus1 : bus2, 0.7);
			  }
			  send (bus1, bus9, 0.8);
			  send (bus2, bus9, 0.6);
			  bus1->master_assign_control ()->set_value (0.0);
			  bus9->gain_control ()->set_value (0.5);
		  } },
		{ "more tracks into the master and a bus than a run of feeds holds",
		  [&] (Session& s, std::vector<boost::shared_ptr<AudioTrack>> const& t) {
			  boost::shared_ptr<Route> bus = s.routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
			  for (size_t i = 0; i < t.size (); i += 3) {
				  send (t[i], bus, 0.6);
			  }
			  for (int i = 0; i < 3 * (int) ProcessGraph::feeds_per_sum; ++i) {
				  boost::shared_ptr<AudioTrack> more =
					  add_tone_track (s, 1 + i % 2, 0.01 + 0.001 * i, frames,
							  "M" + std::to_string (i), 130.0 + 31.0 * i);
				  more->gain_control ()->set_value (0.2 + 0.01 * i);
				  if (i % 5 == 0) {
					  send (more, bus, 0.3);
				  }
			  }
		  } },
		{ "a track and a bus that reach no master",
		  [&] (Session& s, std::vector<boost::shared_ptr<AudioTrack>> const& t) {
			  boost::shared_ptr<Route> bus = s.routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
			  bus->master_assign_control ()->set_value (0.0);
			  send (t[3], bus, 1.0);
			  t[3]->master_assign_control ()->set_value (0.0);
			  t[4]->master_assign_control ()->set_value (0.0);
		  } },
		{ "pre-fader and panned sends, a muted track, a late path",
		  [&] (Session& s, std::vector<boost::shared_ptr<AudioTrack>> const& t) {
			  RouteList b = s.routes ().new_audio_route (2, 2, nullptr, 3, "Bus");
			  for (size_t i = 0; i < t.size (); ++i) {
				  boost::shared_ptr<Route> bus = s.routes ().get_marten ((uint32_t) (i % 3));
				  send (t[i], bus, 0.9);
				  const int k = t[i]->send_index_for (*bus);
				  t[i]->send_pan_control ((uint32_t) k)->set_value (0.25 * (double) (i % 4));
				  t[i]->send_pre_fader_control ((uint32_t) k)->set_value (i % 3 == 0 ? 1.0 : 0.0);
				  t[i]->gain_control ()->set_value (0.3 + 0.05 * (double) i);
			  }
			  t[5]->mute_control ()->set_value (1.0);
			  boost::shared_ptr<Route> late = s.routes ().get_marten (1);
			  const samplecnt_t before = s.latency ().worst_output_latency ();
			  ASSERT_EQ (0, late->add_processor (delay_insert (s, *late, rate)));
			  EXPECT_TRUE (eventually ([&] { return s.latency ().worst_output_latency () == before + 64; }))
				  << s.latency ().worst_output_latency ();
		  } },
	};
	int n = 0;
	for (auto const& c : cases) {
		const std::string name = "par" + std::to_string (n++);
		const Rendered serial = render_with (1, name + "s", c.build);
		const Rendered parallel = render_with (4, name + "p", c.build);
		ASSERT_EQ (serial.chans.size (), 2u) << c.what;
		ASSERT_EQ (parallel.chans.size (), serial.chans.size ()) << c.what;
		for (size_t ch = 0; ch < serial.chans.size (); ++ch) {
			ASSERT_EQ (serial.chans[ch].size (), (size_t) frames) << c.what;
			ASSERT_EQ (parallel.chans[ch].size (), serial.chans[ch].size ()) << c.what;
			EXPECT_GT (rms (serial.chans[ch], 0, frames), 0.01) << c.what << ": silent";
			EXPECT_EQ (0, memcmp (serial.chans[ch].data (), parallel.chans[ch].data (),
					      sizeof (float) * (size_t) frames))
				<< c.what << ": channel " << ch << " differs";
		}
	}
}

TEST_F (ParallelRoutes, StoppedWorkersSleepUnlessATrackHearsItsInput)
{
	Usage usage;
	Config->set_processor_usage (4);
	/* a run pinned to fewer cores makes fewer workers */
	const uint32_t workers = ProcessPool::threads_for (4, ProcessPool::usable_cores ()) - 1;
	if (workers == 0) {
		GTEST_SKIP () << "one core: the process thread has no workers";
	}
	auto s = make_session ("stopped-workers");
	std::vector<boost::shared_ptr<AudioTrack>> t;
	for (int i = 0; i < 4; ++i) {
		t.push_back (add_tone_track (*s, 2, 0.1, rate, "T" + std::to_string (i)));
	}
	auto cycles = [&] (uint64_t n) {
		const uint64_t c0 = engine->processed_cycles ();
		return eventually ([&] { return engine->processed_cycles () >= c0 + n; });
	};
	/* a track that hears its input keeps the cycle live: the workers run it */
	t[2]->monitoring_control ()->set_value (MonitorInput);
	ASSERT_TRUE (cycles (3));
	const auto heard0 = worker_switches ();
	ASSERT_EQ (heard0.size (), workers) << "the pool's workers";
	ASSERT_TRUE (eventually ([&] {
		const auto now = worker_switches ();
		for (auto const& w : heard0) {
			auto n = now.find (w.first);
			if (n == now.end () || n->second <= w.second) {
				return false;
			}
		}
		return true;
	})) << "workers woken while a track hears its input";

	/* stopped with nothing heard live: none is woken (one may still be
	 * on its way back to sleep from the last live cycle) */
	t[2]->monitoring_control ()->set_value (MonitorAuto);
	ASSERT_TRUE (cycles (3));
	const auto idle0 = worker_switches ();
	ASSERT_TRUE (cycles (40));
	for (auto const& w : worker_switches ()) {
		auto was = idle0.find (w.first);
		ASSERT_NE (was, idle0.end ());
		EXPECT_LE (w.second, was->second + 1) << "worker " << w.first << " woken while stopped";
	}

	/* rolling, the workers take part again */
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () > 0; }));
	const auto rolling0 = worker_switches ();
	ASSERT_TRUE (eventually ([&] {
		uint64_t more = 0;
		for (auto const& w : worker_switches ()) {
			auto was = rolling0.find (w.first);
			more += was == rolling0.end () ? 0 : w.second - was->second;
		}
		return more > 10;
	})) << "workers woken while rolling";
}

TEST_F (ParallelRoutes, RoutesComeAndGoWhileRolling)
{
	Usage usage;
	Config->set_processor_usage (4);
	auto s = make_session ("come-and-go");
	for (int i = 0; i < 4; ++i) {
		add_tone_track (*s, 2, 0.1, 4 * rate, "T" + std::to_string (i));
	}
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () > 0; }));
	for (int round = 0; round < 20; ++round) {
		auto t = s->routes ().new_audio_track (2, 2, nullptr, 3, "New");
		RouteList b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
		for (auto const& r : t) {
			r->send_enable_control ((uint32_t) b.front ()->mix_bus_number () - 1)->set_value (1.0);
		}
		const uint64_t c0 = engine->processed_cycles ();
		ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > c0 + 2; })) << "round " << round;
		for (auto const& r : t) {
			s->routes ().remove_route (r);
		}
		s->routes ().remove_route (b.front ());
	}
	const samplepos_t at = s->transport ().transport_sample ();
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () > at; })) << "the transport stopped";
	EXPECT_TRUE (engine->running ());
	EXPECT_EQ (s->routes ().get_routes ()->size (), 5u) << "the four tracks and the master";
}
