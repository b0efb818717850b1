#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include <kiln/event_loop.h>
#include <kiln/tsan_lock.h>

using namespace Kiln;

namespace {

thread_local EventLoop* thread_event_loop = 0;

/* Both live for the whole process (never destroyed), so records still
   listed at exit stay reachable and loops may die in any order. */
std::mutex&
registry_mutex ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

std::set<EventLoop*>&
live_loops ()
{
	static std::set<EventLoop*>* s = new std::set<EventLoop*>;
	return *s;
}

std::mutex&
trash_mutex ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

std::vector<EventLoop::InvalidationRecord*>&
trash ()
{
	static std::vector<EventLoop::InvalidationRecord*>* t = new std::vector<EventLoop::InvalidationRecord*>;
	return *t;
}

} // namespace

EventLoop::InvalidationRecord::InvalidationRecord (char const* f, int l)
	: event_loop (0)
	, use_count (0)
	, pending (0)
	, holders (0)
	, valid (true)
	, file (f)
	, line (l)
{
}

EventLoop::EventLoop (std::string const& name)
	: _name (name)
{
	std::lock_guard<std::mutex> lm (registry_mutex ());
	live_loops ().insert (this);
}

EventLoop::~EventLoop ()
{
	withdraw ();
	if (thread_event_loop == this) {
		thread_event_loop = 0;
	}
}

void
EventLoop::withdraw ()
{
	std::lock_guard<std::mutex> lm (registry_mutex ());
	live_loops ().erase (this);
}

EventLoop*
EventLoop::get_event_loop_for_thread ()
{
	return thread_event_loop;
}

void
EventLoop::set_event_loop_for_thread (EventLoop* loop)
{
	thread_event_loop = loop;
}

void
EventLoop::pre_register (std::string const& thread_name, uint32_t num_requests)
{
	/* held throughout so that no loop goes away while it registers us */
	std::lock_guard<std::mutex> lm (registry_mutex ());
	for (EventLoop* loop : live_loops ()) {
		loop->register_thread (pthread_self (), thread_name, num_requests);
	}
}

void*
EventLoop::invalidate_request (void* data)
{
	InvalidationRecord* ir = static_cast<InvalidationRecord*> (data);
	{
		std::lock_guard<std::mutex> lm (registry_mutex ());
		EventLoop* loop = ir->event_loop;
		if (loop && live_loops ().count (loop)) {
			TsanLock il (loop->slot_invalidation_mutex ());
			ir->valid.store (false, std::memory_order_release);
		} else {
			ir->valid.store (false, std::memory_order_release);
		}
	}
	std::lock_guard<std::mutex> lm (trash_mutex ());
	trash ().push_back (ir);
	return 0;
}

bool
EventLoop::record_is_valid (InvalidationRecord* ir)
{
	if (!ir) {
		return true;
	}
	TsanLock il (slot_invalidation_mutex ());
	return ir->is_valid ();
}

void
EventLoop::sweep_invalidation_records ()
{
	std::lock_guard<std::mutex> lm (trash_mutex ());
	std::vector<InvalidationRecord*>& t (trash ());
	/* the ones kept move up in one pass: erasing each in turn would move
	   the rest every time */
	size_t kept = 0;
	for (InvalidationRecord* ir : t) {
		/* holders before pending: a late emission queues its call before
		   it lets go of its connection */
		if (ir->holders.load () == 0 && ir->pending.load () == 0 && ir->use_count.load () == 0) {
			delete ir;
		} else {
			t[kept++] = ir;
		}
	}
	t.resize (kept);
}

size_t
EventLoop::invalidated_record_count ()
{
	std::lock_guard<std::mutex> lm (trash_mutex ());
	return trash ().size ();
}

EventLoop::InvalidationRecord*
Kiln::__invalidator (sigc::trackable& receiver, char const* file, int line)
{
	EventLoop::InvalidationRecord* ir = new EventLoop::InvalidationRecord (file, line);
	receiver.add_destroy_notify_callback (ir, &EventLoop::invalidate_request);
	return ir;
}
