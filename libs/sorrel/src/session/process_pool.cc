#include "sorrel/process_pool.h"

#include "sorrel/denormals.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include <pthread.h>
#include <sched.h>

namespace SORREL {

namespace {

inline void
cpu_relax () noexcept
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause ();
#endif
}

int64_t
monotonic_ns ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* the CPU the calling thread used: a node's cost whatever else the
 * machine runs, where the wall clock would count a worker's time off its
 * core as work and call in more workers on a busy machine */
int64_t
thread_cpu_ns ()
{
	struct timespec ts;
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
	return (int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

std::atomic<bool> spread_everywhere { false };

/* how long the caller spins for nodes under way elsewhere before it
 * blocks until they are done */
const int64_t spin_ns = 20000;

const uint64_t one_worker = (uint64_t) 1 << 32;

/* how far from an even split of the work a share's start may move to a
 * node it had best begin at */
const size_t cut_reach = 8;

/* a thread takes from the back of another's share while that has at
 * least so many nodes left */
const uint32_t steal_least = 8;

/* A node fed by this many or more (the master, a bus of many tracks) has
 * its count of feeders to run taken down once per thread and cycle, not
 * once per feeder: every thread hitting the one cache line costs more
 * than the node waiting for the threads to run out of other work. */
const uint32_t wide_inputs = 16;

void
sem_wait_through_signals (sem_t* s)
{
	while (sem_wait (s) != 0 && errno == EINTR) {
	}
}

} // namespace

ProcessSchedule::ProcessSchedule (std::vector<std::vector<uint32_t>> receivers, std::vector<bool> cuts)
	: _receivers (std::move (receivers))
	, _inputs (_receivers.size (), 0)
	, _pending (new std::atomic<uint32_t>[_receivers.size ()])
	, _ready (new std::atomic<int32_t>[_receivers.size ()])
	, _cost (new float[_receivers.size ()])
{
	for (auto const& r : _receivers) {
		for (uint32_t to : r) {
			++_inputs[to];
		}
	}
	for (uint32_t k = 0; k < _inputs.size (); ++k) {
		_pending[k].store (0, std::memory_order_relaxed);
		_ready[k].store (-1, std::memory_order_relaxed);
		_cost[k] = 0.f;
		if (_inputs[k] == 0) {
			_roots.push_back (k);
			_root_cuts.push_back (k < cuts.size () && cuts[k]);
		}
	}
	for (auto const& r : _receivers) {
		_first.push_back ((uint32_t) _flat.size ());
		for (uint32_t to : r) {
			_flat.push_back (to | (_inputs[to] >= wide_inputs ? wide_flag : 0));
		}
	}
	_first.push_back ((uint32_t) _flat.size ());
	_split.assign (_roots.size () + 1, 0);
	_share.reset (new Share[std::max<size_t> (1, _roots.size ())]);
}

int32_t
ProcessSchedule::share_of (uint32_t k) const
{
	auto r = std::find (_roots.begin (), _roots.end (), k);
	if (r == _roots.end () || _split_threads == 0) {
		return -1;
	}
	const uint32_t at = (uint32_t) (r - _roots.begin ());
	for (uint32_t t = 0; t < _split_threads; ++t) {
		if (at < _split[t + 1]) {
			return (int32_t) t;
		}
	}
	return -1;
}

uint32_t
ProcessPool::threads_for (int32_t usage, uint32_t cores)
{
	cores = std::max (1u, cores);
	uint32_t n;
	if (usage < 0) {
		n = cores - 1;
	} else if (usage == 0) {
		n = cores;
	} else {
		n = std::min ((uint32_t) usage, cores);
	}
	return std::max (1u, n);
}

uint32_t
ProcessPool::usable_cores ()
{
	cpu_set_t set;
	CPU_ZERO (&set);
	if (sched_getaffinity (0, sizeof (set), &set) == 0 && CPU_COUNT (&set) > 0) {
		return (uint32_t) CPU_COUNT (&set);
	}
	/* more cores than the set holds */
	return std::max (1u, std::thread::hardware_concurrency ());
}

void
ProcessPool::set_spread_always (bool yn)
{
	spread_everywhere.store (yn);
}

bool
ProcessPool::spread_always ()
{
	return spread_everywhere.load (std::memory_order_relaxed);
}

ProcessPool::ProcessPool (uint32_t workers)
	: _clock (&thread_cpu_ns)
	, _node_clock (&monotonic_ns)
{
	sem_init (&_done, 0, 0);
	_busy.reset (new Slot[workers + 1]);
	_pace.assign (workers + 1, 0.0);
	for (uint32_t i = 0; i < workers; ++i) {
		_workers.emplace_back (new Worker);
		sem_init (&_workers.back ()->wake, 0, 0);
	}
	for (uint32_t i = 0; i < workers; ++i) {
		_workers[i]->thread = std::thread ([this, i] () { worker (i); });
		/* named before the pool is handed out, not once the thread first
		 * runs, which a busy machine may put off */
		pthread_setname_np (_workers[i]->thread.native_handle (), "SorrelWorker");
	}
}

ProcessPool::~ProcessPool ()
{
	_quit.store (true);
	for (auto& w : _workers) {
		sem_post (&w->wake);
	}
	for (auto& w : _workers) {
		w->thread.join ();
		sem_destroy (&w->wake);
	}
	sem_destroy (&_done);
}

void
ProcessPool::worker (uint32_t index)
{
	uint32_t sched = 0;
	sem_t* wake = &_workers[index]->wake;
	for (;;) {
		sem_wait_through_signals (wake);
		if (_quit.load ()) {
			return;
		}
		if (const uint32_t now = _sched_change.load (std::memory_order_acquire); now != sched) {
			/* as the process thread runs: in real time where it does (a
			 * worker above it could hold its core); without the right to,
			 * the worker runs as it is */
			sched = now;
			struct sched_param p;
			p.sched_priority = _priority.load (std::memory_order_relaxed);
			pthread_setschedparam (pthread_self (), _policy.load (std::memory_order_relaxed), &p);
		}
		/* as the process thread does: a no-op unless the setting changed */
		apply_denormal_model ();
		/* only into a cycle still open: one woken late finds the next
		 * cycle's work, or none, and sleeps again */
		uint64_t g = _gate.load (std::memory_order_acquire);
		bool joined = false;
		while (g & 1) {
			if (_gate.compare_exchange_weak (g, g + one_worker, std::memory_order_acq_rel,
							 std::memory_order_acquire)) {
				joined = true;
				break;
			}
		}
		if (!joined) {
			continue;
		}
		take_part (index + 1, false);
		const uint64_t was = _gate.fetch_sub (one_worker, std::memory_order_acq_rel);
		if ((was >> 32) == 1 && !(was & 1) && _caller_waits.exchange (false)) {
			/* the last one out of a closed cycle */
			sem_post (&_done);
		}
	}
}

void
ProcessPool::push (uint32_t node) noexcept
{
	ProcessSchedule& s = *_sched;
	const uint32_t i = s._tail.fetch_add (1, std::memory_order_acq_rel);
	s._ready[i].store ((int32_t) node, std::memory_order_release);
}

int32_t
ProcessPool::pop_ready () noexcept
{
	ProcessSchedule& s = *_sched;
	uint32_t h = s._head.load (std::memory_order_acquire);
	for (;;) {
		if (h >= s._tail.load (std::memory_order_acquire)) {
			return -1;
		}
		if (s._head.compare_exchange_weak (h, h + 1, std::memory_order_acq_rel)) {
			break;
		}
	}
	/* taken before its pusher stored it: a moment at most */
	int32_t v;
	while ((v = s._ready[h].load (std::memory_order_acquire)) < 0) {
		cpu_relax ();
	}
	s._ready[h].store (-1, std::memory_order_relaxed);
	return v;
}

int32_t
ProcessPool::take_share (uint32_t share, bool front, Batch* batch, uint32_t least) noexcept
{
	ProcessSchedule& s = *_sched;
	std::atomic<uint64_t>& w = s._share[share].v;
	uint64_t v = w.load (std::memory_order_acquire);
	for (;;) {
		const uint32_t f = (uint32_t) (v >> 32);
		const uint32_t b = (uint32_t) v;
		if (f + least > b) {
			return -1;
		}
		/* the owner takes a few of its nodes at a time while many are
		 * left, which leaves the others enough to take from the back */
		const uint32_t n = batch ? std::min (Batch::most, std::max (1u, (b - f) / 4)) : 1;
		const uint64_t nv = front ? ((uint64_t) (f + n) << 32 | b) : ((uint64_t) f << 32 | (b - 1));
		if (w.compare_exchange_weak (v, nv, std::memory_order_acq_rel, std::memory_order_acquire)) {
			if (batch) {
				batch->at = f + 1;
				batch->end = f + n;
			}
			return (int32_t) s._roots[front ? f : b - 1];
		}
	}
}

int32_t
ProcessPool::take (uint32_t thread, Batch& batch, bool all) noexcept
{
	const uint32_t shares = _threads.load (std::memory_order_relaxed);
	int32_t k;
	if (batch.at < batch.end) {
		return (int32_t) _sched->_roots[batch.at++];
	}
	if (thread < shares && (k = take_share (thread, true, &batch, 1)) >= 0) {
		return k;
	}
	if ((k = pop_ready ()) >= 0) {
		return k;
	}
	/* the others' last nodes, so each keeps its first ones, and those
	 * only of a share with more than a few left: a node run away from
	 * the core its state is on costs more than a wait for its thread */
	for (uint32_t i = 1; i < shares; ++i) {
		if ((k = take_share ((thread + i) % shares, false, nullptr, all ? 1 : steal_least)) >= 0) {
			return k;
		}
	}
	return -1;
}

void
ProcessPool::ready (uint32_t to, int32_t& next, bool& pushed) noexcept
{
	/* this thread takes the first itself */
	if (next < 0) {
		next = (int32_t) to;
	} else {
		push (to);
		pushed = true;
	}
}

void
ProcessPool::finish (uint32_t node, int32_t& next, Held& held) noexcept
{
	ProcessSchedule& s = *_sched;
	bool pushed = false;
	for (uint32_t i = s._first[node], end = s._first[node + 1]; i < end; ++i) {
		const uint32_t to = s._flat[i] & ~ProcessSchedule::wide_flag;
		if ((s._flat[i] & ProcessSchedule::wide_flag) && held.hold (to)) {
			continue;
		}
		if (s._pending[to].fetch_sub (1, std::memory_order_acq_rel) == 1) {
			ready (to, next, pushed);
		}
	}
	++held.finished;
	if (pushed) {
		wake_caller ();
	}
}

bool
ProcessPool::release (Held& held, int32_t& next) noexcept
{
	ProcessSchedule& s = *_sched;
	bool pushed = false;
	for (uint32_t i = 0; i < held.n; ++i) {
		const uint32_t c = held.count[i];
		if (s._pending[held.node[i]].fetch_sub (c, std::memory_order_acq_rel) == c) {
			ready (held.node[i], next, pushed);
		}
	}
	const bool any = held.n > 0;
	held.n = 0;
	if (pushed) {
		wake_caller ();
	}
	return any;
}

void
ProcessPool::wake_caller () noexcept
{
	if (_caller_waits.load () && _caller_waits.exchange (false)) {
		/* the caller waits: all is done, or there is work for it again */
		sem_post (&_done);
	}
}

void
ProcessPool::time_node (uint32_t thread, uint32_t node, int64_t& at) noexcept
{
	const int64_t now = _node_clock ();
	float& c = _sched->_cost[node];
	const float took = (float) (now - at);
	if (_sched->_inputs[node] == 0) {
		_busy[thread].ran.fetch_add (now - at, std::memory_order_relaxed);
	}
	c = c == 0.f ? took : c + 0.25f * (took - c);
	at = now;
}

void
ProcessPool::take_part (uint32_t thread, bool all) noexcept
{
	const bool timed = timing ();
	const int64_t start = timed ? _clock () : 0;
	int64_t at = timed ? _node_clock () : 0;
	int32_t next = -1;
	Held held;
	Batch batch;
	for (;;) {
		int32_t k = next;
		next = -1;
		if (k < 0 && (k = take (thread, batch, all)) < 0) {
			/* out of work: what it held back may make a node ready */
			if (release (held, next) && next >= 0) {
				continue;
			}
			break;
		}
		_fn (_ctx, (uint32_t) k, true);
		if (timed) {
			time_node (thread, (uint32_t) k, at);
		}
		finish ((uint32_t) k, next, held);
	}
	if (timed) {
		_busy[thread].v.fetch_add (_clock () - start, std::memory_order_relaxed);
	}
	/* the nodes it ran counted off once, the cycle's last by whoever
	 * counts it to nought */
	if (held.finished > 0 &&
	    _sched->_remaining.fetch_sub (held.finished, std::memory_order_acq_rel) == held.finished) {
		wake_caller ();
	}
}

void
ProcessPool::split (ProcessSchedule& s, uint32_t threads)
{
	/* contiguous runs of about equal cost, in the graph's order */
	const size_t n = s._roots.size ();
	double total = 0.0;
	for (uint32_t r : s._roots) {
		total += std::max (1.f, s._cost[r]);
	}
	s._split[0] = 0;
	double sum = 0.0;
	size_t i = 0;
	/* a quarter of a share at most: the threads' shares stay about even */
	const size_t reach = std::min (cut_reach, n / threads / 4);
	/* in the parts each thread ran in the timed cycles before, when they
	 * were measured with as many threads */
	const bool paced = _pace_threads == threads;
	double part = 0.0;
	for (uint32_t t = 1; t < threads; ++t) {
		part += paced ? _pace[t - 1] : 1.0 / threads;
		const double want = total * part;
		while (i < n && sum + 0.5 * std::max (1.f, s._cost[s._roots[i]]) < want) {
			sum += std::max (1.f, s._cost[s._roots[i]]);
			++i;
		}
		/* every thread gets a node at least */
		const size_t lo = s._split[t - 1] + 1, hi = n - (threads - t);
		i = std::min<size_t> (std::max<size_t> (i, lo), hi);
		/* where a share had best begin, when one is near: the nearest
		 * within a few nodes of the even split */
		size_t cut = i;
		for (size_t d = 1; d <= reach && !s._root_cuts[cut]; ++d) {
			if (i + d <= hi && s._root_cuts[i + d]) {
				cut = i + d;
			} else if (i >= lo + d && s._root_cuts[i - d]) {
				cut = i - d;
			}
		}
		s._split[t] = (uint32_t) (s._root_cuts[cut] ? cut : i);
	}
	s._split[threads] = (uint32_t) n;
	s._split_threads = threads;
}

uint32_t
ProcessPool::threads_needed () noexcept
{
	const uint32_t most =
		(uint32_t) std::min<size_t> (workers () + 1, std::max<size_t> (1, _sched->_roots.size ()));
	if (spread_always ()) {
		return most;
	}
	return std::max (1u, std::min (_want, most));
}

void
ProcessPool::measured (uint32_t threads, int64_t period_ns) noexcept
{
	double busy = 0.0, ran = 0.0;
	for (uint32_t t = 0; t < threads; ++t) {
		busy += (double) _busy[t].v.load (std::memory_order_relaxed);
		ran += (double) _busy[t].ran.load (std::memory_order_relaxed);
	}
	if (threads > 1 && ran > 0.0) {
		if (_pace_threads != threads) {
			std::fill (_pace.begin (), _pace.begin () + threads, 1.0 / threads);
			_pace_threads = threads;
		}
		for (uint32_t t = 0; t < threads; ++t) {
			const double part = (double) _busy[t].ran.load (std::memory_order_relaxed) / ran;
			_pace[t] += 0.25 * (part - _pace[t]);
		}
	}
	/* a cycle near its deadline at once; else smoothed over a few timed
	 * cycles, and the threads changed only on a few of them: the first
	 * cycles of a roll take more than the rest, and every change of the
	 * threads moves routes to other cores */
	const double period = (double) std::max<int64_t> (1, period_ns);
	const double budget = alone_share * period;
	const bool sudden = busy > 0.9 * period * threads;
	_work = _work == 0.0 || sudden ? busy : _work + 0.25 * (busy - _work);
	if (!sudden && ++_measures < 4) {
		return;
	}
	const uint32_t most = workers () + 1;
	uint32_t t = std::min (threads, most);
	if (t == 1 ? _work > budget : _work > 1.25 * budget * t) {
		/* the work in series is what the threads share; side by side it
		 * is a little more */
		t = (uint32_t) std::min<double> (most, std::ceil (_work / budget));
	} else if (t > 1 && _work < 0.7 * budget * (t - 1)) {
		/* down only well below a thread less, or it would come and go */
		t = (uint32_t) std::max<double> (1, std::ceil (_work / budget));
	}
	if (t != _want) {
		_measures = 0;
	}
	_want = std::max (1u, t);
}

template <class Ready>
bool
ProcessPool::caller_spin (Ready ready) noexcept
{
	const int64_t until = monotonic_ns () + spin_ns;
	for (int i = 0;; ++i) {
		if (ready ()) {
			return true;
		}
		cpu_relax ();
		if ((i & 63) == 63 && monotonic_ns () > until) {
			return false;
		}
	}
}

template <class Ready>
void
ProcessPool::caller_wait (Ready ready) noexcept
{
	if (caller_spin (ready)) {
		return;
	}
	/* whoever makes it ready posts once it sees the flag, and clears it */
	for (;;) {
		_caller_waits.store (true);
		if (ready ()) {
			if (!_caller_waits.exchange (false)) {
				/* a post is on its way: take it */
				sem_wait_through_signals (&_done);
			}
			return;
		}
		sem_wait_through_signals (&_done);
		if (ready ()) {
			return;
		}
	}
}

void
ProcessPool::run_in_series (ProcessSchedule& s) noexcept
{
	const bool timed = timing ();
	const int64_t start = timed ? _clock () : 0;
	int64_t at = timed ? _node_clock () : 0;
	for (uint32_t k = 0; k < s.size (); ++k) {
		_fn (_ctx, k, false);
		if (timed) {
			time_node (0, k, at);
		}
	}
	if (timed) {
		_busy[0].v.store (_clock () - start, std::memory_order_relaxed);
	}
}

void
ProcessPool::run_side_by_side (ProcessSchedule& s, uint32_t threads) noexcept
{
	const uint32_t n = s.size ();
	if (threads != s._split_threads || (_cycle & 255) == 0) {
		split (s, threads);
	}
	s._head.store (0, std::memory_order_relaxed);
	s._tail.store (0, std::memory_order_relaxed);
	s._remaining.store (n, std::memory_order_relaxed);
	for (uint32_t k = 0; k < n; ++k) {
		s._pending[k].store (s._inputs[k], std::memory_order_relaxed);
	}
	for (uint32_t t = 0; t < threads; ++t) {
		s._share[t].v.store ((uint64_t) s._split[t] << 32 | s._split[t + 1], std::memory_order_relaxed);
	}
	for (uint32_t t = 0; t < threads; ++t) {
		_busy[t].v.store (0, std::memory_order_relaxed);
		_busy[t].ran.store (0, std::memory_order_relaxed);
	}
	/* open: what the workers read is all set before */
	_gate.store ((_cycle << 1) | 1, std::memory_order_release);
	for (uint32_t t = 1; t < threads; ++t) {
		sem_post (&_workers[t - 1]->wake);
	}
	_wakes.fetch_add (threads - 1, std::memory_order_relaxed);

	/* take part until every node has run; nodes under way elsewhere are
	 * waited for, briefly by spinning, then asleep. Shares only shrink in
	 * a cycle: what more there can be to take once take_part is out are
	 * nodes their feeders made ready, which are not polled for in the
	 * shares' lines, where the threads take their nodes, and the last few
	 * of each share, left to their threads until the wait is over; then
	 * the process thread takes them too, so that a worker held up holds
	 * up nothing */
	auto anything_to_take = [&s] () {
		return s._head.load (std::memory_order_acquire) < s._tail.load (std::memory_order_acquire);
	};
	auto done = [&s] () { return s._remaining.load (std::memory_order_acquire) == 0; };
	for (bool all = false;;) {
		take_part (0, all);
		if (done ()) {
			break;
		}
		if (all) {
			caller_wait ([&] () { return done () || anything_to_take (); });
		} else {
			all = !caller_spin ([&] () { return done () || anything_to_take (); });
		}
	}

	/* closed: a worker woken late stays out; the ones in it leave soon */
	_gate.fetch_and (~(uint64_t) 1, std::memory_order_acq_rel);
	caller_wait ([this] () { return (_gate.load (std::memory_order_acquire) >> 32) == 0; });
}

void
ProcessPool::run (ProcessSchedule& s, RunNode fn, void* ctx, int64_t period_ns) noexcept
{
	const uint32_t n = s.size ();
	if (n == 0) {
		return;
	}
	const pthread_t self = pthread_self ();
	if (!_caller_known || !pthread_equal (self, _caller)) {
		/* a new process thread (the engine's, or one rendering without
		 * it): the workers follow its scheduling */
		int policy;
		struct sched_param p;
		if (pthread_getschedparam (self, &policy, &p) == 0) {
			_policy.store (policy, std::memory_order_relaxed);
			_priority.store (p.sched_priority, std::memory_order_relaxed);
			_sched_change.fetch_add (1, std::memory_order_release);
		}
		_caller = self;
		_caller_known = true;
	}
	++_cycle;
	_sched = &s;
	_fn = fn;
	_ctx = ctx;
	const bool timed = timing ();
	const uint32_t threads = workers () > 0 ? threads_needed () : 1;
	_threads.store (threads, std::memory_order_relaxed);
	if (threads == 1) {
		run_in_series (s);
	} else {
		run_side_by_side (s, threads);
	}
	/* a cycle's work as the threads were busy with it */
	if (timed) {
		measured (threads, period_ns);
	}
}

} // namespace SORREL
