/* Timer, StandardTimer, BlinkTimer: periodic ticks from a GLib main context.

   A timer runs a timeout source in its main context while slots are
   connected (connect() starts it; a tick that finds no slot stops it) and
   calls on_elapsed() on each tick, in the thread that runs that context.
   StandardTimer's slots take no argument; BlinkTimer's take the blink
   phase, which alternates true/false from tick to tick. While suspended
   is set a tick delivers nothing (the blink phase still alternates).

   Use a timer only from the thread that runs its context; connecting and
   changing the period allocate. */

#ifndef KILN_TIMER_H
#define KILN_TIMER_H

#include <glib.h>
#include <glibmm/main.h>
#include <sigc++/signal.h>

namespace Kiln {

class Timer
{
public:
	Timer (unsigned int timeout_interval, Glib::RefPtr<Glib::MainContext> const& main_context);

	virtual unsigned int connection_count () const = 0;

	virtual ~Timer ();

	/* restarts a running timer at the new period; connections stay */
	void set_interval (unsigned int new_interval);
	unsigned int get_interval () const { return _interval; }

	/* set and cleared directly by whoever pauses deliveries */
	bool suspended;

	void suspend () { suspended = true; }
	void resume () { suspended = false; }

	bool running () const { return _source != 0; }

protected:
	/* one tick; returning false stops the timer */
	virtual bool on_elapsed () = 0;

	void start ();
	void stop ();

	Glib::RefPtr<Glib::MainContext> main_context;

private:
	Timer (Timer const&) = delete;
	Timer& operator= (Timer const&) = delete;

	static gboolean timeout_handler (gpointer);

	GSource* _source;
	unsigned int _interval;
};

class StandardTimer : public Timer
{
public:
	StandardTimer (unsigned int interval,
		       Glib::RefPtr<Glib::MainContext> const& main_context = Glib::MainContext::get_default ());

	sigc::connection connect (sigc::slot<void> const& new_slot);

	unsigned int connection_count () const override { return the_signal.size (); }

protected:
	bool on_elapsed () override;

	sigc::signal<void> the_signal;
};

class BlinkTimer : public Timer
{
public:
	BlinkTimer (unsigned int interval,
		    Glib::RefPtr<Glib::MainContext> const& main_context = Glib::MainContext::get_default ());

	sigc::connection connect (sigc::slot<void, bool> const& new_slot);

	unsigned int connection_count () const override { return the_signal.size (); }

protected:
	bool on_elapsed () override;

	sigc::signal<void, bool> the_signal;

private:
	bool _blink_on;
};

} // namespace Kiln

#endif
