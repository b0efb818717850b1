/* Surface: the common base of the program's control surfaces. A surface
 * reads its device, drives the session and sends its feedback in its home
 * thread: in the program that is the GUI's thread (run_in_owner), so that
 * a surface touches the session's routes and controls where the GUI does;
 * without an owner (the tests, a tool) a thread of its own, an event loop
 * named after the surface. Input is taken at most a batch at a time, so a
 * flooding device never holds the home thread up for long.
 *
 * The session is handed over synchronously: set_session returns once the
 * home thread has let go of the old one. The strips a surface addresses by
 * number are the session's tracks and busses in the mixer's order, from
 * 1, without the master and monitor busses and hidden routes.
 *
 * Made and destroyed in the GUI thread; a derived constructor calls
 * start() last, a derived destructor stop() first. Everything protected is
 * for the home thread unless it says otherwise. */
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <glibmm/main.h>

#include <kiln/abstract_ui.h>
#include <kiln/scoped_connections.h>

#include "sorrel/control_protocol.h"

namespace SORREL {
class Route;
class Session;
class Stripable;
} // namespace SORREL

namespace SorrelSurfaces {

struct SurfaceRequest : public BaseUI::BaseRequestObject {
};

class Surface : public SORREL::ControlProtocol, public AbstractUI<SurfaceRequest>
{
public:
	explicit Surface (std::string const& name);
	~Surface () override;

	void set_session (SORREL::Session*) override;
	void stripable_selection_changed (SORREL::StripableNotificationListPtr) override;

	/* f in the home thread; returns once it has run (at once when called
	 * from there, or while the surface does not run). Any thread but the
	 * process thread. */
	void run_in_thread (boost::function<void ()> const& f);

	/* Surfaces started from now on live in the owner's thread and its
	 * main context (the GUI's loop); null: each in a thread of its own.
	 * The GUI thread, before any surface starts. */
	static void run_in_owner (BaseUI*);

	static std::vector<boost::shared_ptr<SORREL::Route>> strips (SORREL::Session&);

	/* how often feedback is looked for, in milliseconds */
	static constexpr unsigned feedback_interval = 40;

protected:
	void start ();
	void stop ();

	SORREL::Session* session () const { return _session; }
	/* the first of the session's selection as the GUI last told it */
	boost::shared_ptr<SORREL::Stripable> first_selected () const;

	virtual void session_changed () {}
	virtual void selection_changed () {}
	/* the device has something: wake () was called */
	virtual void input_ready () {}
	/* every feedback_interval */
	virtual void periodic () {}

	/* Any thread, the process thread too: input_ready runs soon in the
	 * home thread (never allocates, never blocks). */
	void wake ();
	static void wake_surface (void* surface) { static_cast<Surface*> (surface)->wake (); }
	/* where the surface's sources (timers, sockets) are attached */
	Glib::RefPtr<Glib::MainContext> home_context () const { return _home; }
	/* f in the home thread soon; any thread */
	void post (boost::function<void ()> const& f);

	/* A warning with the surface's name in front, at most one a second
	 * for each key; those held back are counted into the next. */
	void warn_limited (std::string const& key, std::string const& text);

	Kiln::ScopedConnectionList _connections;

private:
	void thread_init () override;
	void attach_sources ();
	static gboolean wake_prepare (GSource*, gint*);
	static gboolean wake_check (GSource*);
	static gboolean wake_dispatch (GSource*, GSourceFunc, gpointer);
	static GSourceFuncs wake_funcs;
	bool in_home () const;

	static BaseUI* _owner;

	SORREL::Session* _session = nullptr;
	std::atomic<bool> _running { false };
	/* the owner this surface lives with, null for a thread of its own */
	BaseUI* _home_owner = nullptr;
	Glib::RefPtr<Glib::MainContext> _home;
	GSource* _wake_source = nullptr;
	GSource* _timer = nullptr;
	std::atomic<bool> _woken { false };
	std::atomic<GMainContext*> _wake_context { nullptr };
	mutable std::mutex _selection_lock;
	boost::weak_ptr<SORREL::Stripable> _first_selected;

	struct Held {
		gint64 last = 0;
		unsigned held_back = 0;
	};
	std::map<std::string, Held> _warnings;
};

} // namespace SorrelSurfaces
