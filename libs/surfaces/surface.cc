/*
 * Runs a control surface in one home main context: the owner's loop, or that of a thread of its
 * own. start attaches two GLib sources there, a wake source that leads to input_ready and a timer
 * that leads to periodic; stop takes them down. Other threads reach the home through wake, post
 * and run_in_thread. An owner counts only if set before start.
 */
#include "surfaces/surface.h"

#include <future>

#include <kiln/compose.h>
#include <kiln/error.h>

#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

using namespace SORREL;

namespace SorrelSurfaces {

BaseUI* Surface::_owner = nullptr;

namespace {

// GLib handles this as a plain GSource, so base has to stay the first member for the pointer casts
// to hold.
struct WakeSource {
	GSource base;
	Surface* surface;
};

} // namespace

GSourceFuncs Surface::wake_funcs = { &Surface::wake_prepare, &Surface::wake_check, &Surface::wake_dispatch, 0, 0, 0 };

Surface::Surface (std::string const& name)
	: ControlProtocol (name)
	, AbstractUI<SurfaceRequest> (name)
{
}

Surface::~Surface ()
{
	stop ();
}

void
Surface::run_in_owner (BaseUI* owner)
{
	_owner = owner;
}

void
Surface::start ()
{
	if (_running.load ()) {
		return;
	}
	_home_owner = _owner;
	if (_home_owner) {
		/* the owner's loop runs in the toolkit's main context */
		_home = Glib::MainContext::get_default ();
		attach_sources ();
	} else {
		/* its thread attaches them (thread_init) before run returns */
		_home = main_context ();
		if (!run ()) {
			Kiln::error << string_compose ("%1: its thread could not be started", name ()) << endmsg;
			return;
		}
	}
	_running.store (true);
}

void
Surface::thread_init ()
{
	attach_sources ();
}

void
Surface::attach_sources ()
{
	_wake_source = g_source_new (&wake_funcs, sizeof (WakeSource));
	reinterpret_cast<WakeSource*> (_wake_source)->surface = this;
	g_source_attach (_wake_source, _home->gobj ());
	_timer = g_timeout_source_new (feedback_interval);
	g_source_set_callback (
		_timer,
		[] (gpointer self) -> gboolean {
			static_cast<Surface*> (self)->periodic ();
			return TRUE;
		},
		this, nullptr);
	g_source_attach (_timer, _home->gobj ());
	_wake_context.store (_home->gobj ());
}

void
Surface::stop ()
{
	_connections.drop_connections ();
	// The exchange lets a single call take the sources down; the destructor's stop after an
	// earlier one ends here.
	if (!_running.exchange (false)) {
		return;
	}
	_wake_context.store (nullptr);
	if (!_home_owner) {
		/* no dispatch is under way once the thread has ended */
		stop_request_processing ();
	}
	for (GSource** src : { &_wake_source, &_timer }) {
		g_source_destroy (*src);
		// Destroying only detaches the source from its context; the reference from g_source_new is
		// dropped separately.
		g_source_unref (*src);
		*src = nullptr;
	}
}

bool
Surface::in_home () const
{
	return _home_owner ? _home_owner->caller_is_self () : caller_is_self ();
}

void
Surface::wake ()
{
	// Further wakes before the next dispatch are merged into one. With no context yet, the flag
	// stays set and wake_prepare finds it once the source is attached.
	if (!_woken.exchange (true)) {
		if (GMainContext* c = _wake_context.load ()) {
			g_main_context_wakeup (c);
		}
	}
}

gboolean
Surface::wake_prepare (GSource* s, gint* timeout)
{
	*timeout = -1;
	return reinterpret_cast<WakeSource*> (s)->surface->_woken.load ();
}

gboolean
Surface::wake_check (GSource* s)
{
	return reinterpret_cast<WakeSource*> (s)->surface->_woken.load ();
}

gboolean
Surface::wake_dispatch (GSource* s, GSourceFunc, gpointer)
{
	Surface* self = reinterpret_cast<WakeSource*> (s)->surface;
	// Cleared before reading, so a wake during input_ready brings another dispatch; clearing
	// afterwards would lose it.
	self->_woken.store (false);
	self->input_ready ();
	return TRUE;
}

void
Surface::post (boost::function<void ()> const& f)
{
	if (!_running.load ()) {
		return;
	}
	if (_home_owner) {
		/* dropped if the surface has gone by then */
		_home_owner->call_slot (invalidator (*this), f);
	} else {
		call_slot (MISSING_INVALIDATOR, f);
	}
}

void
Surface::run_in_thread (boost::function<void ()> const& f)
{
	// The home thread would wait for itself forever, so it calls f directly.
	if (!_running.load () || in_home ()) {
		f ();
		return;
	}
	std::promise<void> done;
	std::future<void> ran = done.get_future ();
	post ([&f, &done] () {
		f ();
		done.set_value ();
	});
	ran.wait ();
}

void
Surface::set_session (Session* s)
{
	run_in_thread ([this, s] () {
		_session = s;
		session_changed ();
	});
}

void
Surface::stripable_selection_changed (StripableNotificationListPtr sl)
{
	{
		// The lock ends before selection_changed, which can thus call first_selected without
		// deadlock. A null list, or one with no live entry, leaves nothing selected.
		std::lock_guard<std::mutex> lm (_selection_lock);
		_first_selected.reset ();
		if (sl) {
			for (boost::weak_ptr<Stripable> const& w : *sl) {
				if (!w.expired ()) {
					_first_selected = w;
					break;
				}
			}
		}
	}
	if (_running.load () && in_home ()) {
		selection_changed ();
	} else {
		post ([this] () { selection_changed (); });
	}
}

boost::shared_ptr<Stripable>
Surface::first_selected () const
{
	std::lock_guard<std::mutex> lm (_selection_lock);
	return _first_selected.lock ();
}

std::vector<boost::shared_ptr<Route>>
Surface::strips (Session& s)
{
	std::vector<boost::shared_ptr<Route>> v;
	for (boost::shared_ptr<Route> const& r : s.routes ().get_routelist (true, PresentationInfo::MixerRoutes)) {
		if (r->is_master () || r->is_monitor () || r->presentation_info ().hidden ()) {
			continue;
		}
		v.push_back (r);
	}
	return v;
}

void
Surface::warn_limited (std::string const& key, std::string const& text)
{
	Held& h = _warnings[key];
	gint64 const now = g_get_monotonic_time ();
	// With one key at 5.0, 5.3, 5.6 and 6.2 s, the first is printed, two are counted, and the last
	// adds "and 2 more like it".
	if (h.last && now - h.last < G_USEC_PER_SEC) {
		++h.held_back;
		return;
	}
	h.last = now;
	if (h.held_back) {
		Kiln::warning << string_compose ("%1: %2 (and %3 more like it)", name (), text, h.held_back) << endmsg;
	} else {
		Kiln::warning << string_compose ("%1: %2", name (), text) << endmsg;
	}
	h.held_back = 0;
}

} // namespace SorrelSurfaces
