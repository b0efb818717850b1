/* BaseUI: an event loop whose requests are processed in a GLib main loop.

   Requests are processed by a GLib source that senders wake, attached to
   a main context in one of two ways:
   - run() starts a thread of its own (named after the loop) with its own
     main context and loop; quit() ends and joins it;
   - attach_to_main_context(ctx) puts the source into a context that the
     calling thread runs itself (the GUI's GTK main loop): that thread
     becomes the loop's thread.
   Derived classes (AbstractUI) hold the requests and process them in
   handle_ui_requests(), which only ever runs in the loop's thread.

   Until a loop is attached or running, calls from every thread queue; a
   GUI loop attaches in its constructor so that its own thread's calls run
   at once from the start. Never destroy a receiver while holding
   slot_invalidation_mutex(): invalidation takes it.

   run/quit/attach/detach belong to the owning thread; signal_new_request()
   and caller_is_self() may be called from any thread and do not block. */

#ifndef KILN_BASE_UI_H
#define KILN_BASE_UI_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include <pthread.h>

#include <boost/function.hpp>
#include <glib.h>
#include <glibmm/main.h>
#include <sigc++/trackable.h>

#include <kiln/event_loop.h>

class BaseUI : public sigc::trackable, public Kiln::EventLoop
{
public:
	explicit BaseUI (std::string const& name);
	virtual ~BaseUI ();

	BaseUI* base_instance () { return this; }

	typedef uint32_t RequestType;
	/* a posted call: run the_slot unless invalidation says it is gone */
	static constexpr RequestType CallSlot = 0;
	/* end the loop's own thread */
	static constexpr RequestType Quit = 1;
	/* a new request type number for a derived loop's own requests */
	static RequestType new_request_type ();

	/* What every request of an AbstractUI carries; request types derive. */
	struct BaseRequestObject {
		BaseRequestObject ()
			: type (CallSlot)
			, invalidation (0)
		{
		}
		RequestType type;
		Kiln::EventLoop::InvalidationRecord* invalidation;
		boost::function<void ()> the_slot;
	};

	/* Start the loop's own thread; false if it could not be made. Returns
	   once the thread runs (caller_is_self() is then right). */
	bool run ();
	/* End the own thread's loop; joins it unless called from inside it. */
	void quit ();

	/* Process requests in ctx, run by the calling thread. */
	void attach_to_main_context (Glib::RefPtr<Glib::MainContext> ctx);
	void detach_from_main_context ();

	Glib::RefPtr<Glib::MainContext> main_context () const { return _main_context; }
	Glib::RefPtr<Glib::MainLoop> main_loop () const { return _main_loop; }

	/* true in the thread that processes this loop's requests */
	bool caller_is_self () const;

	/* called in the loop's own thread (run()) before it processes anything */
	virtual void thread_init () {}

protected:
	/* process every queued request; loop thread only */
	virtual void handle_ui_requests () = 0;

	/* wake the loop's source; any thread, never blocks */
	void signal_new_request ();

	/* Derived destructors call this first: it ends the own thread or
	   detaches the source, so no request reaches a half-destroyed loop. */
	void stop_request_processing ();

private:
	Glib::RefPtr<Glib::MainContext> _main_context;
	Glib::RefPtr<Glib::MainLoop> _main_loop;
	Glib::RefPtr<Glib::MainContext> _attached_context;

	GSource* _request_source;
	std::atomic<GMainContext*> _wake_context;
	std::atomic<bool> _requests_pending;
	std::atomic<bool> _quit_requested;

	std::atomic<bool> _has_loop_thread;
	std::atomic<pthread_t> _loop_thread;

	pthread_t _own_thread;
	bool _own_thread_joinable;
	std::mutex _start_mutex;
	std::condition_variable _start_cond;
	bool _started;

	void set_loop_thread ();
	void attach_source (Glib::RefPtr<Glib::MainContext> const& ctx);
	void detach_source ();
	void dispatch_requests ();
	void own_thread_main ();

	static void* own_thread_entry (void*);
	static gboolean source_prepare (GSource*, gint*);
	static gboolean source_check (GSource*);
	static gboolean source_dispatch (GSource*, GSourceFunc, gpointer);
	static GSourceFuncs source_funcs;
};

#endif
