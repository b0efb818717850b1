/* Costs of the signal machinery: emission with same-thread slots (and the
   same through boost::signals2), a cross-thread post served by a loop in
   its own thread, and ring buffer transfers. */

#include <atomic>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include <kiln/abstract_ui.h>
#include <kiln/ringbuffer.h>
#include <kiln/signals.h>

namespace {

void
BM_EmitSameThread (benchmark::State& state)
{
	Kiln::Signal1<void, int> s;
	Kiln::ScopedConnectionList l;
	int sum = 0;
	for (int i = 0; i < state.range (0); ++i) {
		// The slot does next to nothing, so the time measured is mostly the emission itself; the
		// sum it builds up is read after the loop to keep the work observable.
		s.connect_same_thread (l, [&sum] (int v) { sum += v; });
	}
	for (auto _ : state) {
		s (1);
	}
	benchmark::DoNotOptimize (sum);
}
// The argument is the number of connected slots; 0 gives the cost of an emission that nobody
// hears.
BENCHMARK (BM_EmitSameThread)->Arg (0)->Arg (1)->Arg (8)->Arg (64);

void
BM_EmitSignals2 (benchmark::State& state)
{
	boost::signals2::signal<void (int)> s;
	int sum = 0;
	for (int i = 0; i < state.range (0); ++i) {
		s.connect ([&sum] (int v) { sum += v; });
	}
	for (auto _ : state) {
		s (1);
	}
	benchmark::DoNotOptimize (sum);
}
BENCHMARK (BM_EmitSignals2)->Arg (0)->Arg (1)->Arg (8)->Arg (64);

struct Loop : public AbstractUI<BaseUI::BaseRequestObject> {
	Loop ()
		: AbstractUI<BaseUI::BaseRequestObject> ("bench")
	{
		run ();
	}
	~Loop () { stop_request_processing (); }
};

/* post a batch from a registered thread, then wait until all have run */
void
BM_CrossThreadDelivery (benchmark::State& state)
{
	// Declared before the signal and its connection, so it is destroyed after both: the connection
	// goes first, and the loop stops last.
	Loop loop;
	Kiln::EventLoop::pre_register ("bench poster", 1024);
	Kiln::Signal1<void, int> s;
	Kiln::ScopedConnection c;
	std::atomic<int64_t> done (0);
	s.connect (
		c, 0, [&done] (int) { done.fetch_add (1, std::memory_order_release); }, &loop);
	int64_t posted = 0;
	int const batch = 256;
	for (auto _ : state) {
		for (int i = 0; i < batch; ++i) {
			s (i);
		}
		posted += batch;
		// Spins until the loop's thread has caught up, so at most 256 posts are outstanding.
		// Neither count is reset: after the third batch this waits for 768. The acquire pairs with
		// the release in the slot.
		while (done.load (std::memory_order_acquire) < posted) {
		}
	}
	state.SetItemsProcessed (posted);
}
// The slots run on another thread, so wall time is the measure, not this thread's CPU time.
BENCHMARK (BM_CrossThreadDelivery)->UseRealTime ();

void
BM_RingBufferWriteRead (benchmark::State& state)
{
	Kiln::RingBuffer<float> r (8192);
	std::vector<float> in (state.range (0), 0.5f), out (state.range (0));
	for (auto _ : state) {
		// The read takes out what this write put in, so the ring starts each pass empty and even
		// 1024 floats stay far below 8192.
		r.write (in.data (), in.size ());
		r.read (out.data (), out.size ());
		benchmark::DoNotOptimize (out.data ());
	}
	state.SetBytesProcessed (state.iterations () * state.range (0) * sizeof (float));
}
BENCHMARK (BM_RingBufferWriteRead)->Arg (64)->Arg (1024);

} // namespace

BENCHMARK_MAIN ();
