/* EventLoop: the target of cross-thread signal delivery.

   A signal connected with an event loop hands each call to the loop's
   call_slot(). A call made from the loop's own thread runs at once; a call
   from any other thread is queued and runs later, at most once, in the
   loop's thread, unless the receiver's InvalidationRecord has been
   invalidated by then (the receiver is gone), in which case it is dropped.

   InvalidationRecord: one per receiver connection, made by __invalidator()
   (or the invalidator() macro) for a sigc::trackable receiver; when the
   receiver is destroyed the record becomes invalid. Records are freed by
   the event loops once nothing names them any more.

   Thread use: call_slot and the record operations may be called from any
   thread, concurrently; they lock briefly and allocate (queued calls). */

#ifndef KILN_EVENT_LOOP_H
#define KILN_EVENT_LOOP_H

#include <atomic>
#include <cstdint>
#include <string>

#include <pthread.h>

#include <boost/function.hpp>
#include <glibmm/threads.h>
#include <sigc++/trackable.h>

namespace Kiln {

class EventLoop
{
public:
	explicit EventLoop (std::string const& name);
	virtual ~EventLoop ();

	struct InvalidationRecord {
		InvalidationRecord (char const* f, int l);

		/* the loop that delivers cross-thread calls for the receiver;
		   written by every cross-thread connect given this record */
		std::atomic<EventLoop*> event_loop;
		/* live connections made with this record */
		std::atomic<int32_t> use_count;
		/* calls queued in some loop that still name this record */
		std::atomic<int32_t> pending;
		/* Connection objects naming it, ended or not: an emission that has
		   looked a slot up holds its connection until the call is queued,
		   so a record is never freed under a late call */
		std::atomic<int32_t> holders;
		std::atomic<bool> valid;
		char const* file;
		int line;

		void ref () { use_count.fetch_add (1); }
		void unref () { use_count.fetch_sub (1); }
		bool is_valid () const { return valid.load (std::memory_order_acquire); }
	};

	/* destroy-notify callback of a receiver: marks the record invalid and
	   hands it to the loops for freeing. data is the record. */
	static void* invalidate_request (void* data);

	/* Run f in this loop's thread: at once when called from it, else queued.
	   Returns false when the call was dropped (record already invalid). */
	virtual bool call_slot (InvalidationRecord*, boost::function<void ()> const& f) = 0;

	/* held while a record is invalidated and while a queued call's record is
	   checked, so a call never starts after its receiver was invalidated */
	virtual Glib::Threads::Mutex& slot_invalidation_mutex () = 0;

	/* Lets a thread other than the loop's own post with a request ring of its
	   own; the default loop queues such calls without a ring. */
	virtual void register_thread (pthread_t, std::string const& /*thread_name*/, uint32_t /*num_requests*/) {}

	std::string const& event_loop_name () const { return _name; }

	static EventLoop* get_event_loop_for_thread ();
	static void set_event_loop_for_thread (EventLoop*);

	/* Registers the calling thread with every live event loop. Threads made
	   by pthread_create_and_store() call it themselves. */
	static void pre_register (std::string const& thread_name, uint32_t num_requests);

	/* Frees invalidated records that no connection and no queued call
	   names. Loops call it as they process requests; any thread may. */
	static void sweep_invalidation_records ();

	/* number of invalidated records not yet freed; for tests */
	static size_t invalidated_record_count ();

protected:
	/* leaves the registry of live loops; derived loops call it first in
	   their destructor so no receiver reaches a half-destroyed loop */
	void withdraw ();

	/* true when the record still exists, checked under the loop's
	   slot_invalidation_mutex */
	bool record_is_valid (InvalidationRecord*);

private:
	std::string _name;
};

/* The record for receiver r; it is invalidated when r is destroyed. */
EventLoop::InvalidationRecord* __invalidator (sigc::trackable& receiver, char const* file, int line);

} // namespace Kiln

#define invalidator(x) Kiln::__invalidator ((x), __FILE__, __LINE__)
#define MISSING_INVALIDATOR 0

#endif
