/* A request loop on a thread of its own, and helpers to wait for it. */

#ifndef KILN_TESTS_LOOP_FIXTURE_H
#define KILN_TESTS_LOOP_FIXTURE_H

#include <functional>
#include <future>

#include <kiln/abstract_ui.h>

typedef AbstractUI<BaseUI::BaseRequestObject> RequestLoop;

struct ThreadLoop : public RequestLoop {
	ThreadLoop ()
		: RequestLoop ("test loop")
	{
		run ();
	}
	~ThreadLoop () { stop_request_processing (); }
};

/* Runs f in the loop's thread and waits for it (called from elsewhere). */
inline void
run_in_loop (Kiln::EventLoop& loop, std::function<void ()> f)
{
	std::promise<void> done;
	std::future<void> fut = done.get_future ();
	loop.call_slot (0, [&] () {
		f ();
		done.set_value ();
	});
	fut.wait ();
}

/* Every call posted, from any thread, before flush() was entered has run
   when it returns: the second round starts after a whole pass. */
inline void
flush (Kiln::EventLoop& loop)
{
	run_in_loop (loop, [] () {});
	run_in_loop (loop, [] () {});
}

#endif
