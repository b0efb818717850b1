#include "sorrel/process_pool.h"

#include "sorrel/denormals.h"

#include <algorithm>
#include <cerrno>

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

} // namespace

ProcessSchedule::ProcessSchedule (std::vector<std::vector<uint32_t>> receivers)
	: _receivers (std::move (receivers))
	, _inputs (_receivers.size (), 0)
	, _pending (new std::atomic<uint32_t>[_receivers.size ()])
	, _ready (new std::atomic<int32_t>[_receivers.size ()])
{
	for (auto const& r : _receivers) {
		for (uint32_t to : r) {
			++_inputs[to];
		}
	}
	for (uint32_t k = 0; k < _inputs.size (); ++k) {
		_pending[k].store (0, std::memory_order_relaxed);
		_ready[k].store (-1, std::memory_order_relaxed);
		if (_inputs[k] == 0) {
			_roots.push_back (k);
		}
	}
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

ProcessPool::ProcessPool (uint32_t workers)
{
	sem_init (&_wake_sem, 0, 0);
	for (uint32_t i = 0; i < workers; ++i) {
		_threads.emplace_back ([this] () { worker (); });
	}
}

ProcessPool::~ProcessPool ()
{
	_quit.store (true);
	for (size_t i = 0; i < _threads.size (); ++i) {
		sem_post (&_wake_sem);
	}
	for (auto& t : _threads) {
		t.join ();
	}
	sem_destroy (&_wake_sem);
}

void
ProcessPool::worker ()
{
	pthread_setname_np (pthread_self (), "SorrelWorker");
	uint32_t sched = 0;
	for (;;) {
		_idle.fetch_add (1);
		while (sem_wait (&_wake_sem) != 0 && errno == EINTR) {
		}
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
		run_ready ();
		_awake.fetch_sub (1);
	}
}

void
ProcessPool::push (uint32_t node) noexcept
{
	ProcessSchedule& s = *_sched.load (std::memory_order_relaxed);
	const uint32_t i = s._tail.fetch_add (1, std::memory_order_acq_rel);
	s._ready[i].store ((int32_t) node, std::memory_order_release);
}

int32_t
ProcessPool::pop () noexcept
{
	ProcessSchedule& s = *_sched.load (std::memory_order_acquire);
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

void
ProcessPool::wake (uint32_t n) noexcept
{
	while (n > 0) {
		int32_t idle = _idle.load ();
		if (idle <= 0) {
			return;
		}
		if (!_idle.compare_exchange_weak (idle, idle - 1)) {
			continue;
		}
		/* counted before it runs, so the cycle waits for it */
		_awake.fetch_add (1);
		sem_post (&_wake_sem);
		--n;
	}
}

void
ProcessPool::finish (uint32_t node) noexcept
{
	ProcessSchedule& s = *_sched.load (std::memory_order_relaxed);
	uint32_t made = 0;
	for (uint32_t to : s._receivers[node]) {
		if (s._pending[to].fetch_sub (1, std::memory_order_acq_rel) == 1) {
			push (to);
			++made;
		}
	}
	/* this thread takes one of them itself */
	if (made > 1) {
		wake (made - 1);
	}
	s._remaining.fetch_sub (1, std::memory_order_acq_rel);
}

void
ProcessPool::run_ready () noexcept
{
	for (int32_t k; (k = pop ()) >= 0;) {
		_fn (_ctx, (uint32_t) k);
		finish ((uint32_t) k);
	}
}

void
ProcessPool::run (ProcessSchedule& s, RunNode fn, void* ctx) noexcept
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
	/* no worker is awake between cycles: all of this is this thread's */
	_fn = fn;
	_ctx = ctx;
	s._head.store (0, std::memory_order_relaxed);
	s._tail.store (0, std::memory_order_relaxed);
	s._remaining.store (n, std::memory_order_relaxed);
	for (uint32_t k = 0; k < n; ++k) {
		s._pending[k].store (s._inputs[k], std::memory_order_relaxed);
	}
	_sched.store (&s, std::memory_order_release);
	for (uint32_t k : s._roots) {
		push (k);
	}
	wake ((uint32_t) s._roots.size () - 1);

	/* take part until every node has run */
	while (s._remaining.load (std::memory_order_acquire) > 0) {
		const int32_t k = pop ();
		if (k < 0) {
			cpu_relax ();
			continue;
		}
		_fn (_ctx, (uint32_t) k);
		finish ((uint32_t) k);
	}
	while (_awake.load (std::memory_order_acquire) > 0) {
		cpu_relax ();
	}
}

} // namespace SORREL
