#include <memory>

#include <kiln/event_loop.h>
#include <kiln/thread.h>

namespace {

thread_local std::string thread_name;
thread_local bool thread_named = false;

struct ThreadStart {
	std::string name;
	void* (*func) (void*);
	void* arg;
};

void*
start_named_thread (void* p)
{
	std::unique_ptr<ThreadStart> ts (static_cast<ThreadStart*> (p));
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
	rv = pthread_create (&t, &attr, start_named_thread, ts);
	pthread_attr_destroy (&attr);
	if (rv) {
		delete ts;
		return rv;
	}
	*thread = t;
	return 0;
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
