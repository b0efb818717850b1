/* ProcessPool: the worker threads that run a process graph's routes side
 * by side. The process thread hands a cycle's schedule to run(), takes
 * part itself and returns once every node has run, each after all the
 * nodes that feed it.
 *
 * Per cycle nothing allocates or locks: the schedule's counters and ready
 * slots are made with the graph, sleeping workers are woken through a
 * semaphore. Workers run as the process thread does: in real time where
 * it does and the system allows. */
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
	/* receivers[k]: the nodes node k feeds, each once */
	explicit ProcessSchedule (std::vector<std::vector<uint32_t>> receivers);
	ProcessSchedule (ProcessSchedule const&) = delete;
	ProcessSchedule& operator= (ProcessSchedule const&) = delete;

	uint32_t size () const { return (uint32_t) _inputs.size (); }
	std::vector<uint32_t> const& receivers (uint32_t k) const { return _receivers[k]; }
	uint32_t inputs (uint32_t k) const { return _inputs[k]; }

private:
	friend class ProcessPool;
	std::vector<std::vector<uint32_t>> _receivers;
	std::vector<uint32_t> _inputs;
	std::vector<uint32_t> _roots;
	/* feeders still to run this cycle, per node */
	std::unique_ptr<std::atomic<uint32_t>[]> _pending;
	/* the ready queue: each node enters once per cycle */
	std::unique_ptr<std::atomic<int32_t>[]> _ready;
	std::atomic<uint32_t> _head { 0 };
	std::atomic<uint32_t> _tail { 0 };
	std::atomic<uint32_t> _remaining { 0 };
};

class ProcessPool
{
public:
	typedef void (*RunNode) (void* ctx, uint32_t node);

	/* The process threads a "processor-usage" setting asks for on a
	 * machine of that many cores: -1 all but one, 0 all, n that many
	 * (within the machine); always at least one. */
	static uint32_t threads_for (int32_t usage, uint32_t cores);

	explicit ProcessPool (uint32_t workers);
	~ProcessPool ();
	ProcessPool (ProcessPool const&) = delete;
	ProcessPool& operator= (ProcessPool const&) = delete;

	uint32_t workers () const { return (uint32_t) _threads.size (); }

	/* Process thread: run (ctx, k) for every node of s, on the workers
	 * and this thread; back when all have run. */
	void run (ProcessSchedule& s, RunNode fn, void* ctx) noexcept;

private:
	void worker ();
	/* runs nodes while the queue has some */
	void run_ready () noexcept;
	void finish (uint32_t node) noexcept;
	void push (uint32_t node) noexcept;
	int32_t pop () noexcept;
	void wake (uint32_t n) noexcept;

	std::vector<std::thread> _threads;
	sem_t _wake_sem;
	std::atomic<bool> _quit { false };
	/* workers asleep that no one woke yet */
	std::atomic<int32_t> _idle { 0 };
	/* workers woken that have not gone back to sleep: a cycle ends only
	 * once none is left, so none reaches into the next one */
	std::atomic<int32_t> _awake { 0 };
	std::atomic<ProcessSchedule*> _sched { nullptr };
	RunNode _fn = nullptr;
	void* _ctx = nullptr;
	/* the process thread's scheduling, which the workers take on */
	pthread_t _caller {};
	bool _caller_known = false;
	std::atomic<int> _policy { 0 };
	std::atomic<int> _priority { 0 };
	std::atomic<uint32_t> _sched_change { 0 };
};

} // namespace SORREL
