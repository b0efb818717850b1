/* AbstractUI<RequestObject>: a BaseUI that queues requests per sender.

   Each registered sender thread gets a lock-free ring of RequestObject of
   its own (register_thread, or automatically for threads made by
   pthread_create_and_store); other threads' requests go to a locked list.
   The loop's thread processes them in handle_ui_requests(): each request
   runs at most once; a CallSlot request whose invalidation record has
   become invalid is dropped, its copies released all the same. A sender's
   requests keep their order while its ring has room (a full ring spills
   into the list, which is served after the rings).

   RequestObject derives from BaseUI::BaseRequestObject and is default
   constructible and movable. Derived loops handle their own request types
   in do_request().

   call_slot, get_request and send_request may be called from any thread;
   from a registered thread with room in its ring they take no lock (the
   posted call itself allocates). A call from the loop's own thread runs at
   once. Derived destructors call stop_request_processing() first. */

#ifndef KILN_ABSTRACT_UI_H
#define KILN_ABSTRACT_UI_H

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

#include <boost/shared_ptr.hpp>
#include <glibmm/threads.h>

#include <kiln/base_ui.h>
#include <kiln/ringbufferNPT.h>
#include <kiln/tsan_lock.h>

template <typename RequestObject>
class AbstractUI : public BaseUI
{
public:
	explicit AbstractUI (std::string const& name);
	virtual ~AbstractUI ();

	/* Gives the calling thread (which must be thread) a ring of
	   num_requests requests; a second registration changes nothing. */
	void register_thread (pthread_t thread, std::string const& thread_name, uint32_t num_requests) override;

	bool call_slot (Kiln::EventLoop::InvalidationRecord* ir, boost::function<void ()> const& f) override;

	Glib::Threads::Mutex& slot_invalidation_mutex () override { return _slot_invalidation_mutex; }

	/* requests waiting in rings and the list; for tests */
	size_t queued_requests () const;

protected:
	struct RequestBuffer : public Kiln::RingBufferNPT<RequestObject> {
		RequestBuffer (uint32_t size)
			: Kiln::RingBufferNPT<RequestObject> (size)
			, dead (false)
		{
		}
		/* its thread has exited; freed once empty */
		std::atomic<bool> dead;
	};

	/* A request to fill in and hand to send_request(); never null. */
	RequestObject* get_request (RequestType rt);
	void send_request (RequestObject* req);

	/* requests of types other than CallSlot and Quit */
	virtual void do_request (RequestObject*) {}

	void handle_ui_requests () override;

private:
	typedef boost::shared_ptr<RequestBuffer> BufferPtr;

	Glib::Threads::Mutex _slot_invalidation_mutex;

	mutable std::mutex _buffer_map_mutex;
	/* not keyed by thread: an exited thread's id may come back while its
	   ring still holds requests */
	std::vector<BufferPtr> _buffers;
	pthread_key_t _buffer_key;

	mutable std::mutex _list_mutex;
	std::list<RequestObject*> _request_list;

	RequestBuffer* thread_buffer () const;
	bool in_ring (RequestBuffer* rb, RequestObject* req) const;
	void process (RequestObject& req);
	void drop (RequestObject& req);

	static void thread_exited (void* holder);
};

template <typename RequestObject>
AbstractUI<RequestObject>::AbstractUI (std::string const& name)
	: BaseUI (name)
{
	pthread_key_create (&_buffer_key, &AbstractUI::thread_exited);
}

template <typename RequestObject>
AbstractUI<RequestObject>::~AbstractUI ()
{
	stop_request_processing ();
	/* threads still alive keep their ring through their own handle */
	pthread_key_delete (_buffer_key);

	/* Requests never served: release their copies and their hold on
	   records. No loop thread runs any more, so we are the only reader. */
	std::vector<BufferPtr> bufs;
	{
		std::lock_guard<std::mutex> lm (_buffer_map_mutex);
		bufs.swap (_buffers);
	}
	for (auto& b : bufs) {
		typename RequestBuffer::rw_vector vec;
		for (b->get_read_vector (&vec); vec.len[0] > 0; b->get_read_vector (&vec)) {
			drop (*vec.buf[0]);
			*vec.buf[0] = RequestObject ();
			b->increment_read_ptr (1);
		}
	}
	std::list<RequestObject*> l;
	{
		std::lock_guard<std::mutex> lm (_list_mutex);
		l.swap (_request_list);
	}
	for (RequestObject* r : l) {
		drop (*r);
		delete r;
	}
}

template <typename RequestObject>
void
AbstractUI<RequestObject>::drop (RequestObject& req)
{
	if (req.type == CallSlot && req.invalidation) {
		req.invalidation->pending.fetch_sub (1);
	}
}

template <typename RequestObject>
void
AbstractUI<RequestObject>::thread_exited (void* holder)
{
	BufferPtr* b = static_cast<BufferPtr*> (holder);
	(*b)->dead.store (true, std::memory_order_release);
	delete b;
}

template <typename RequestObject>
void
AbstractUI<RequestObject>::register_thread (pthread_t thread, std::string const&, uint32_t num_requests)
{
	if (!pthread_equal (thread, pthread_self ()) || thread_buffer ()) {
		/* the ring is found through thread-local storage, which only the
		   thread itself can set */
		return;
	}
	BufferPtr b (new RequestBuffer (num_requests ? num_requests : 1));
	pthread_setspecific (_buffer_key, new BufferPtr (b));
	std::lock_guard<std::mutex> lm (_buffer_map_mutex);
	_buffers.push_back (b);
}

template <typename RequestObject>
typename AbstractUI<RequestObject>::RequestBuffer*
AbstractUI<RequestObject>::thread_buffer () const
{
	BufferPtr* b = static_cast<BufferPtr*> (pthread_getspecific (_buffer_key));
	return b ? b->get () : 0;
}

template <typename RequestObject>
bool
AbstractUI<RequestObject>::in_ring (RequestBuffer* rb, RequestObject* req) const
{
	return rb && req >= rb->buffer () && req < rb->buffer () + rb->bufsize ();
}

template <typename RequestObject>
RequestObject*
AbstractUI<RequestObject>::get_request (RequestType rt)
{
	RequestBuffer* rb = caller_is_self () ? 0 : thread_buffer ();
	if (rb) {
		typename RequestBuffer::rw_vector vec;
		rb->get_write_vector (&vec);
		if (vec.len[0] > 0) {
			vec.buf[0]->type = rt;
			return vec.buf[0];
		}
	}
	/* unregistered, the loop's own thread, or a full ring: nothing is lost */
	RequestObject* req = new RequestObject;
	req->type = rt;
	return req;
}

template <typename RequestObject>
void
AbstractUI<RequestObject>::send_request (RequestObject* req)
{
	if (caller_is_self ()) {
		std::unique_ptr<RequestObject> r (req);
		process (*req);
		return;
	}
	RequestBuffer* rb = thread_buffer ();
	if (in_ring (rb, req)) {
		rb->increment_write_ptr (1);
	} else {
		std::lock_guard<std::mutex> lm (_list_mutex);
		_request_list.push_back (req);
	}
	signal_new_request ();
}

template <typename RequestObject>
bool
AbstractUI<RequestObject>::call_slot (Kiln::EventLoop::InvalidationRecord* ir, boost::function<void ()> const& f)
{
	if (caller_is_self ()) {
		f ();
		return true;
	}
	if (ir && !ir->is_valid ()) {
		return false;
	}
	RequestObject* req = get_request (CallSlot);
	req->the_slot = f;
	req->invalidation = ir;
	if (ir) {
		ir->pending.fetch_add (1);
	}
	send_request (req);
	return true;
}

template <typename RequestObject>
void
AbstractUI<RequestObject>::process (RequestObject& req)
{
	if (req.type == CallSlot) {
		Kiln::EventLoop::InvalidationRecord* ir = req.invalidation;
		/* the count must drop even when the slot throws */
		struct Done {
			Kiln::EventLoop::InvalidationRecord* ir;
			~Done ()
			{
				if (ir)
					ir->pending.fetch_sub (1);
			}
		} done = { ir };
		if (record_is_valid (ir)) {
			req.the_slot ();
		}
	} else if (req.type == Quit) {
		quit ();
	} else {
		do_request (&req);
	}
}

template <typename RequestObject>
void
AbstractUI<RequestObject>::handle_ui_requests ()
{
	std::vector<BufferPtr> bufs;
	{
		std::lock_guard<std::mutex> lm (_buffer_map_mutex);
		bufs = _buffers;
	}

	for (auto& b : bufs) {
		/* dead first: a thread's last requests are visible once it is */
		bool const dead = b->dead.load (std::memory_order_acquire);
		for (;;) {
			typename RequestBuffer::rw_vector vec;
			b->get_read_vector (&vec);
			if (vec.len[0] == 0) {
				break;
			}
			/* take it out before running it: the slot may post again, and
			   the ring slot's copies must go whatever happens */
			RequestObject req (std::move (*vec.buf[0]));
			*vec.buf[0] = RequestObject ();
			b->increment_read_ptr (1);
			process (req);
		}
		if (dead) {
			std::lock_guard<std::mutex> lm (_buffer_map_mutex);
			_buffers.erase (std::remove (_buffers.begin (), _buffers.end (), b), _buffers.end ());
		}
	}

	/* only what is queued now: requests posted meanwhile wait for the next
	   pass, which serves the rings first, so rings cannot starve */
	std::list<RequestObject*> l;
	{
		std::lock_guard<std::mutex> lm (_list_mutex);
		l.swap (_request_list);
	}
	while (!l.empty ()) {
		std::unique_ptr<RequestObject> req (l.front ());
		l.pop_front ();
		try {
			process (*req);
		} catch (...) {
			std::lock_guard<std::mutex> lm (_list_mutex);
			_request_list.splice (_request_list.begin (), l);
			throw;
		}
	}
}

template <typename RequestObject>
size_t
AbstractUI<RequestObject>::queued_requests () const
{
	size_t n = 0;
	{
		std::lock_guard<std::mutex> lm (_buffer_map_mutex);
		for (auto const& b : _buffers) {
			n += b->read_space ();
		}
	}
	std::lock_guard<std::mutex> lm (_list_mutex);
	return n + _request_list.size ();
}

#endif
