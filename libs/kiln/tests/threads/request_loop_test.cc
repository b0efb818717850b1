/* The request loop itself: its thread, its own request types, quitting. */

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <kiln/abstract_ui.h>
#include <kiln/thread.h>

#include "loop_fixture.h"

namespace {

struct NumberRequest : public BaseUI::BaseRequestObject {
	int number = 0;
};

BaseUI::RequestType const AddNumber = BaseUI::new_request_type ();

/* a loop with a request type of its own, as the GUI's has */
struct Adder : public AbstractUI<NumberRequest> {
	Adder ()
		: AbstractUI<NumberRequest> ("adder")
	{
	}
	~Adder () { stop_request_processing (); }

	void thread_init () override { init_in_own_thread = caller_is_self () && pthread_name () == "adder"; }

	void add (int n)
	{
		NumberRequest* req = get_request (AddNumber);
		req->number = n;
		send_request (req);
	}

	void do_request (NumberRequest* req) override
	{
		if (req->type == AddNumber && caller_is_self ()) {
			sum += req->number;
		}
	}

	std::atomic<bool> init_in_own_thread { false };
	std::atomic<int> sum { 0 };
};

} // namespace

TEST (RequestLoop, OwnRequestTypesRunInTheLoopThread)
{
	Adder a;
	EXPECT_NE (AddNumber, BaseUI::CallSlot);
	EXPECT_NE (AddNumber, BaseUI::Quit);
	ASSERT_TRUE (a.run ());
	EXPECT_TRUE (a.init_in_own_thread);

	std::thread t ([&] () {
		Kiln::EventLoop::pre_register ("adder feed", 16);
		for (int i = 1; i <= 100; ++i) {
			a.add (i);
		}
	});
	t.join ();
	flush (a);
	EXPECT_EQ (a.sum.load (), 5050);
}

TEST (RequestLoop, QuitFromInsideAndRunAgain)
{
	Adder a;
	ASSERT_TRUE (a.run ());
	std::promise<void> quitting;
	a.call_slot (0, [&] () {
		a.quit (); /* cannot join itself: the loop just ends */
		quitting.set_value ();
	});
	quitting.get_future ().wait ();
	a.quit (); /* joins */
	EXPECT_FALSE (a.caller_is_self ());

	a.add (5); /* queued while nothing runs */
	ASSERT_TRUE (a.run ());
	flush (a);
	EXPECT_EQ (a.sum.load (), 5);
}
