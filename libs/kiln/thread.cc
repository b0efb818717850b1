#include <memory>
#include <mutex>
#include <set>

#include <kiln/event_loop.h>
#include <kiln/thread.h>

namespace {

thread_local std::string thread_name;
thread_local bool thread_named = false;

/* the threads started here that have not ended; leaked, so a thread
 * ending during static destruction still finds them */
std::mutex&
live_threads_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

std::set<pthread_t>&
live_threads ()
{
	static std::set<pthread_t>* t = new std::set<pthread_t>;
	return *t;
}

/* Takes the thread off the live list however it ends (return, exit or
 * cancellation), so every listed handle still names a thread. Its
 * creator lists it, under the lock, before it can get here. */
struct LiveThread {
	~LiveThread ()
	{
		std::lock_guard<std::mutex> lm (live_threads_lock ());
		live_threads ().erase (pthread_self ());
	}
};

struct ThreadStart {
	std::string name;
	void* (*func) (void*);
	void* arg;
};

void*
start_named_thread (void* p)
{
	std::unique_ptr<ThreadStart> ts (static_cast<ThreadStart*> (p));
	LiveThread live;
	pthread_set_name (ts->name);
	Kiln::EventLoop::pre_register (ts->name, Kiln::default_thread_request_count);
	void* (*func) (void*) = ts->func;
	void* arg = ts->arg;
	ts.reset ();
	return func (arg);
}

} // namespace

int
pthread_create_and_store (std::string name, pthread_t* thread, void* (*start_routine) (void*), void* arg,
			  uint32_t stacksize)
{
	pthread_attr_t attr;
	int rv = pthread_attr_init (&attr);
	if (rv) {
		return rv;
	}
	if (stacksize) {
		pthread_attr_setstacksize (&attr, stacksize);
	}

	ThreadStart* ts = new ThreadStart;
	ts->name = name;
	ts->func = start_routine;
	ts->arg = arg;

	pthread_t t;
	{
		std::lock_guard<std::mutex> lm (live_threads_lock ());
		rv = pthread_create (&t, &attr, start_named_thread, ts);
		if (!rv) {
			live_threads ().insert (t);
		}
	}
	pthread_attr_destroy (&attr);
	if (rv) {
		delete ts;
		return rv;
	}
	*thread = t;
	return 0;
}

void
pthread_cancel_all ()
{
	std::lock_guard<std::mutex> lm (live_threads_lock ());
	pthread_t const self = pthread_self ();
	for (pthread_t t : live_threads ()) {
		if (!pthread_equal (t, self)) {
			pthread_cancel (t);
		}
	}
	/* the cancelled threads take themselves off once the lock is free */
}

std::string
pthread_name ()
{
	if (thread_named) {
		return thread_name;
	}
	return "unknown";
}

void
pthread_set_name (std::string const& name)
{
	thread_name = name;
	thread_named = true;
	/* the kernel keeps 15 characters */
	pthread_setname_np (pthread_self (), name.substr (0, 15).c_str ());
}
