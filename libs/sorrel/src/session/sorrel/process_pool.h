/* ProcessPool: the worker threads that run a process graph's routes side
 * by side. The process thread hands a cycle's schedule to run(), takes
 * part itself and returns once every node has run, each after all the
 * nodes that feed it.
 *
 * Threads cost more than they give when the work is small: the pool
 * measures what a cycle's nodes take and runs them on the process thread
 * alone, in the graph's order, until that is more than a share of the
 * period; then it wakes as many workers as the work needs, no more, each
 * with the same nodes as in the cycle before, so that their state stays
 * on its core (a split of the nodes no other node feeds, balanced by
 * what each thread got through in the cycles before; a node fed by
 * others runs on the thread that ran its last feeder). A thread with
 * nothing left takes nodes from the end of another's share while that
 * has more than a few left, the process thread the last ones too once it
 * has waited a little, so a worker that is slow to wake holds nothing
 * up; the process thread waits only for nodes under way, and blocks
 * rather than spins when they take long.
 *
 * Per cycle nothing allocates or locks: the schedule's counters, shares
 * and ready slots are made with the graph, workers are woken through a
 * semaphore each. Workers run as the process thread does: in real time
 * where it does and the system allows. */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>
#include <semaphore.h>

namespace SORREL {

/* The order of one graph's nodes as dependencies: made in a non-audio
 * thread with the graph, its counters used by one cycle at a time. */
class ProcessSchedule
{
public:
	/* receivers[k]: the nodes node k feeds, each once; cuts[k], where
	 * given: a thread's share of the nodes no other feeds had best begin
	 * at node k (where the sums of the feeds into a route break) */
	explicit ProcessSchedule (std::vector<std::vector<uint32_t>> receivers, std::vector<bool> cuts = {});
	ProcessSchedule (ProcessSchedule const&) = delete;
	ProcessSchedule& operator= (ProcessSchedule const&) = delete;

	uint32_t size () const { return (uint32_t) _inputs.size (); }
	std::vector<uint32_t> const& receivers (uint32_t k) const { return _receivers[k]; }
	uint32_t inputs (uint32_t k) const { return _inputs[k]; }
	/* Between cycles: the thread whose share held node k in the cycles
	 * that ran side by side last (-1: a node others feed, or no such
	 * cycle yet). */
	int32_t share_of (uint32_t k) const;

private:
	friend class ProcessPool;
	std::vector<std::vector<uint32_t>> _receivers;
	/* the same, all in one array for the cycle: node k's from
	 * _flat[_first[k]] to _flat[_first[k + 1]], each with wide_flag set
	 * for a node fed by many */
	std::vector<uint32_t> _first;
	std::vector<uint32_t> _flat;
	static constexpr uint32_t wide_flag = 1u << 31;
	std::vector<uint32_t> _inputs;
	/* the nodes no other node feeds, in the graph's order, and whether a
	 * share may well begin at each */
	std::vector<uint32_t> _roots;
	std::vector<bool> _root_cuts;
	/* feeders still to run this cycle, per node */
	std::unique_ptr<std::atomic<uint32_t>[]> _pending;
	/* nodes made ready by their feeders: each enters once per cycle */
	std::unique_ptr<std::atomic<int32_t>[]> _ready;
	std::atomic<uint32_t> _head { 0 };
	std::atomic<uint32_t> _tail { 0 };
	std::atomic<uint32_t> _remaining { 0 };
	/* what each node took, in the clock's units, smoothed over the
	 * cycles it was timed in (the process thread's and its workers') */
	std::unique_ptr<float[]> _cost;
	/* each thread's share of _roots: [first, end) of the split, and the
	 * part still to take, front and back packed in one word, a cache line
	 * each: its thread takes from it node by node */
	std::vector<uint32_t> _split;
	uint32_t _split_threads = 0;
	struct alignas (64) Share {
		std::atomic<uint64_t> v { 0 };
	};
	std::unique_ptr<Share[]> _share;
};

class ProcessPool
{
public:
	/* runs node k of the cycle's graph; staged: other nodes may run at
	 * the same time (false: the nodes run one by one in their order) */
	typedef void (*RunNode) (void* ctx, uint32_t node, bool staged);

	/* The process threads a "processor-usage" setting asks for on a
	 * machine of that many cores: -1 all but one, 0 all, n that many
	 * (within the machine); always at least one. */
	static uint32_t threads_for (int32_t usage, uint32_t cores);
	/* The cores the calling thread may run on (its affinity mask), not
	 * all the machine has. */
	static uint32_t usable_cores ();

	explicit ProcessPool (uint32_t workers);
	~ProcessPool ();
	ProcessPool (ProcessPool const&) = delete;
	ProcessPool& operator= (ProcessPool const&) = delete;

	uint32_t workers () const { return (uint32_t) _workers.size (); }

	/* Process thread: run (ctx, k, staged) for every node of s, on the
	 * threads the work needs within a cycle of period_ns; back when all
	 * have run. */
	void run (ProcessSchedule& s, RunNode fn, void* ctx, int64_t period_ns) noexcept;

	/* The threads the last cycle ran on (1: the process thread alone). */
	uint32_t cycle_threads () const { return _threads.load (std::memory_order_relaxed); }
	/* Workers woken since the pool was made. */
	uint64_t wakes () const { return _wakes.load (std::memory_order_relaxed); }

	/* Every cycle on every thread, whatever the work (the engine's tests
	 * run so, to have the workers in every case). Any thread. */
	static void set_spread_always (bool);
	static bool spread_always ();
	/* The clock costs are measured with (nanoseconds; tests give one of
	 * their own, for the nodes' costs and the threads' busy time alike).
	 * Not while a cycle runs. */
	typedef int64_t (*Clock) ();
	void set_clock (Clock c)
	{
		_clock = c;
		_node_clock = c;
	}

	/* The share of a period the process thread takes on alone before
	 * workers join it. */
	static constexpr double alone_share = 0.4;

private:
	struct Worker {
		std::thread thread;
		sem_t wake;
	};
	void worker (uint32_t index);
	/* runs nodes while any is left to take; thread 0 is the caller; all:
	 * the last few nodes of the others' shares too */
	void take_part (uint32_t thread, bool all) noexcept;
	/* the nodes of its share a thread took at once and has yet to run:
	 * [at, end) of the split */
	struct Batch {
		static constexpr uint32_t most = 8;
		uint32_t at = 0;
		uint32_t end = 0;
	};
	int32_t take (uint32_t thread, Batch&, bool all) noexcept;
	/* what one thread's take_part holds back: the nodes it ran, and
	 * feeders run of wide nodes, counted off together when it runs out */
	struct Held {
		static constexpr uint32_t most = 8;
		uint32_t node[most];
		uint32_t count[most];
		uint32_t n = 0;
		uint32_t finished = 0;
		/* false when it holds as many nodes as it can */
		bool hold (uint32_t to) noexcept
		{
			for (uint32_t i = 0; i < n; ++i) {
				if (node[i] == to) {
					++count[i];
					return true;
				}
			}
			if (n == most) {
				return false;
			}
			node[n] = to;
			count[n++] = 1;
			return true;
		}
	};
	void finish (uint32_t node, int32_t& next, Held&) noexcept;
	/* true when it held anything back */
	bool release (Held&, int32_t& next) noexcept;
	void ready (uint32_t node, int32_t& next, bool& pushed) noexcept;
	void wake_caller () noexcept;
	void push (uint32_t node) noexcept;
	int32_t pop_ready () noexcept;
	/* a node from the front (into the batch, when given, with the few
	 * after it) or the back of a share */
	int32_t take_share (uint32_t share, bool front, Batch*, uint32_t least) noexcept;
	void run_in_series (ProcessSchedule& s) noexcept;
	void run_side_by_side (ProcessSchedule& s, uint32_t threads) noexcept;
	void split (ProcessSchedule& s, uint32_t threads);
	/* the threads the work of a cycle asks for */
	uint32_t threads_needed () noexcept;
	/* after a timed cycle on that many threads: the threads to come */
	void measured (uint32_t threads, int64_t period_ns) noexcept;
	void time_node (uint32_t thread, uint32_t node, int64_t& at) noexcept;
	/* the caller, until ready () holds: spins a little, then sleeps
	 * until a worker or a finished node posts _done */
	template <class Ready>
	void caller_wait (Ready ready) noexcept;
	/* the spin alone: true when ready () came to hold */
	template <class Ready>
	bool caller_spin (Ready ready) noexcept;
	/* the cycles whose costs are measured: one in 16, and every one until
	 * a few were since the threads changed */
	bool timing () const { return (_cycle & 15) == 1 || _measures < 4; }

	std::vector<std::unique_ptr<Worker>> _workers;
	std::atomic<bool> _quit { false };
	/* the cycle taken part in: its number times two, plus one while it
	 * is open to workers, and the workers in it times 2^32; a worker
	 * joins only an open cycle, which the caller closes and waits to
	 * empty before its next one touches what this one used */
	std::atomic<uint64_t> _gate { 0 };
	sem_t _done;
	/* the caller blocks on _done until it is set back */
	std::atomic<bool> _caller_waits { false };
	ProcessSchedule* _sched = nullptr;
	RunNode _fn = nullptr;
	void* _ctx = nullptr;
	/* the threads' busy time: their CPU time, which a busy machine does
	 * not inflate; the nodes': a clock cheap enough to read at each node */
	Clock _clock;
	Clock _node_clock;
	uint64_t _cycle = 0;
	/* the threads' busy time this cycle, in the clock's units */
	struct alignas (64) Slot {
		std::atomic<int64_t> v { 0 };
		/* and what the nodes no other feeds took of it, in the nodes'
		 * clock's units */
		std::atomic<int64_t> ran { 0 };
	};
	std::unique_ptr<Slot[]> _busy;
	/* each thread's part of the nodes no other feeds, as it ran them in
	 * the timed cycles of as many threads as _pace_threads: a worker that
	 * joins late, or runs slower, has a smaller share in the next split,
	 * so that its last nodes are not taken by the others cycle after
	 * cycle, away from the core that holds their state */
	std::vector<double> _pace;
	uint32_t _pace_threads = 0;
	/* the work of a cycle, smoothed */
	double _work = 0.0;
	uint32_t _want = 1;
	/* the timed cycles since _want changed */
	uint32_t _measures = 0;
	std::atomic<uint32_t> _threads { 1 };
	std::atomic<uint64_t> _wakes { 0 };
	/* the process thread's scheduling, which the workers take on */
	pthread_t _caller {};
	bool _caller_known = false;
	std::atomic<int> _policy { 0 };
	std::atomic<int> _priority { 0 };
	std::atomic<uint32_t> _sched_change { 0 };
};

} // namespace SORREL
