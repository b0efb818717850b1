/*
 * Runs a request loop on a GLib main context, either in a thread of its own (run) or in a context
 * that a caller already drives (attach_to_main_context). A sender sets _requests_pending and wakes
 * the context; the custom source sees the flag in prepare or check, and dispatch clears it and
 * calls handle_ui_requests. Quitting takes the same path, as a second flag looked at after the
 * requests. The loop thread's identity is recorded so that it does not try to join itself.
 */
#include <exception>
#include <iostream>

#include <kiln/base_ui.h>
#include <kiln/thread.h>

namespace {

// GLib allocates this and passes it around as a GSource*, so base must stay the first member for
// the casts to hold.
struct RequestSource {
	GSource base;
	BaseUI* ui;
};

} // namespace

GSourceFuncs BaseUI::source_funcs = {
	&BaseUI::source_prepare, &BaseUI::source_check, &BaseUI::source_dispatch, 0, 0, 0
};

BaseUI::RequestType
BaseUI::new_request_type ()
{
	// Numbers start above the built-in Quit, and the atomic counter keeps them distinct across
	// threads.
	static std::atomic<RequestType> next (Quit + 1);
	return next.fetch_add (1);
}

BaseUI::BaseUI (std::string const& name)
	: Kiln::EventLoop (name)
	, _main_context (Glib::MainContext::create ())
	, _main_loop (Glib::MainLoop::create (_main_context))
	, _request_source (0)
	, _wake_context (0)
	, _requests_pending (false)
	, _quit_requested (false)
	, _has_loop_thread (false)
	, _loop_thread (pthread_t ())
	, _own_thread_joinable (false)
	, _started (false)
{
}

BaseUI::~BaseUI ()
{
	stop_request_processing ();
}

void
BaseUI::stop_request_processing ()
{
	// Leave the registry of live loops first, so that pre_register() no longer calls into this
	// object while it is taken down.
	withdraw ();
	if (_own_thread_joinable) {
		quit ();
	}
	if (_own_thread_joinable && !caller_is_self ()) {
		pthread_join (_own_thread, 0);
		_own_thread_joinable = false;
	}
	if (_request_source) {
		detach_source ();
	}
}

void
BaseUI::set_loop_thread ()
{
	_loop_thread.store (pthread_self ());
	// Stored after the id, with release order: a thread that reads true here also sees the id.
	_has_loop_thread.store (true, std::memory_order_release);
}

bool
BaseUI::caller_is_self () const
{
	return _has_loop_thread.load (std::memory_order_acquire) &&
	       pthread_equal (_loop_thread.load (), pthread_self ());
}

bool
BaseUI::run ()
{
	if (_own_thread_joinable) {
		return true;
	}
	_quit_requested.store (false);
	std::unique_lock<std::mutex> lm (_start_mutex);
	_started = false;
	if (pthread_create_and_store (event_loop_name (), &_own_thread, &BaseUI::own_thread_entry, this)) {
		return false;
	}
	_own_thread_joinable = true;
	// The thread sets _started after thread_init() and attach_source(), so when run() returns the
	// loop can take requests. The predicate guards against spurious wake-ups.
	_start_cond.wait (lm, [this] () { return _started; });
	return true;
}

void
BaseUI::quit ()
{
	// Set before signalling, so the dispatch that the wake-up causes finds it.
	_quit_requested.store (true);
	signal_new_request ();
	if (_own_thread_joinable && !caller_is_self ()) {
		pthread_join (_own_thread, 0);
		_own_thread_joinable = false;
		_has_loop_thread.store (false);
	}
}

void*
BaseUI::own_thread_entry (void* arg)
{
	static_cast<BaseUI*> (arg)->own_thread_main ();
	return 0;
}

void
BaseUI::own_thread_main ()
{
	set_event_loop_for_thread (this);
	set_loop_thread ();
	_main_context->push_thread_default ();
	thread_init ();
	attach_source (_main_context);
	{
		std::lock_guard<std::mutex> lm (_start_mutex);
		_started = true;
	}
	_start_cond.notify_all ();

	_main_loop->run ();

	detach_source ();
	_main_context->pop_thread_default ();
}

void
BaseUI::attach_to_main_context (Glib::RefPtr<Glib::MainContext> ctx)
{
	if (_request_source) {
		detach_source ();
	}
	/* kept for good: a sender may still be waking it */
	_attached_context = ctx;
	set_event_loop_for_thread (this);
	set_loop_thread ();
	attach_source (ctx);
}

void
BaseUI::detach_from_main_context ()
{
	if (_request_source) {
		detach_source ();
	}
	_has_loop_thread.store (false);
}

void
BaseUI::attach_source (Glib::RefPtr<Glib::MainContext> const& ctx)
{
	GSource* s = g_source_new (&source_funcs, sizeof (RequestSource));
	reinterpret_cast<RequestSource*> (s)->ui = this;
	g_source_attach (s, ctx->gobj ());
	_request_source = s;
	_wake_context.store (ctx->gobj ());
	/* requests queued before the source existed */
	g_main_context_wakeup (ctx->gobj ());
}

void
BaseUI::detach_source ()
{
	// Cleared first, so later senders set the flag but no longer touch the context.
	_wake_context.store (0);
	g_source_destroy (_request_source);
	g_source_unref (_request_source);
	_request_source = 0;
}

void
BaseUI::signal_new_request ()
{
	/* Already pending: the loop has yet to clear the flag, and will see
	   this request after it does, so it needs no second wake-up. */
	if (_requests_pending.exchange (true)) {
		return;
	}
	GMainContext* c = _wake_context.load ();
	if (c) {
		g_main_context_wakeup (c);
	}
}

gboolean
BaseUI::source_prepare (GSource* s, gint* timeout)
{
	*timeout = -1;
	return reinterpret_cast<RequestSource*> (s)->ui->_requests_pending.load (std::memory_order_acquire);
}

gboolean
BaseUI::source_check (GSource* s)
{
	return reinterpret_cast<RequestSource*> (s)->ui->_requests_pending.load (std::memory_order_acquire);
}

gboolean
BaseUI::source_dispatch (GSource* s, GSourceFunc, gpointer)
{
	reinterpret_cast<RequestSource*> (s)->ui->dispatch_requests ();
	return G_SOURCE_CONTINUE;
}

void
BaseUI::dispatch_requests ()
{
	/* cleared before processing: a request sent meanwhile sets it again */
	_requests_pending.store (false);
	try {
		handle_ui_requests ();
	} catch (std::exception const& e) {
		/* nothing above us (GLib's C dispatch) could handle it */
		std::cerr << event_loop_name () << ": request failed: " << e.what () << std::endl;
		signal_new_request (); /* the rest are still queued */
	} catch (...) {
		std::cerr << event_loop_name () << ": request failed" << std::endl;
		signal_new_request ();
	}
	Kiln::EventLoop::sweep_invalidation_records ();

	// In an attached context _main_loop is not running, so the quit request is simply consumed.
	if (_quit_requested.exchange (false) && _main_loop->is_running ()) {
		_main_loop->quit ();
	}
}
