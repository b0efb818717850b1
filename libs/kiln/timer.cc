/*
 * Runs periodic callbacks on a GLib main loop through a timeout source that exists only while the
 * timer runs. Connecting a slot starts the timer. A tick goes from timeout_handler to the
 * subclass's on_elapsed, which returns false once no slot is connected and so ends the source; a
 * later connect starts it again.
 */
#include <kiln/timer.h>

using namespace Kiln;

Timer::Timer (unsigned int timeout_interval, Glib::RefPtr<Glib::MainContext> const& ctx)
	: suspended (false)
	, main_context (ctx)
	, _source (0)
	, _interval (timeout_interval)
{
}

Timer::~Timer ()
{
	stop ();
}

void
Timer::start ()
{
	if (_source) {
		return;
	}
	_source = g_timeout_source_new (_interval);
	g_source_set_callback (_source, &Timer::timeout_handler, this, 0);
	// A null context attaches the source to GLib's default main context.
	g_source_attach (_source, main_context ? main_context->gobj () : 0);
}

void
Timer::stop ()
{
	if (!_source) {
		return;
	}
	g_source_destroy (_source);
	g_source_unref (_source);
	_source = 0;
}

void
Timer::set_interval (unsigned int new_interval)
{
	if (new_interval == _interval) {
		return;
	}
	_interval = new_interval;
	// The source was made with the old period, so a running timer gets a new one and its wait
	// starts over.
	if (_source) {
		stop ();
		start ();
	}
}

gboolean
Timer::timeout_handler (gpointer data)
{
	Timer* t = static_cast<Timer*> (data);
	GSource* s = t->_source;
	bool const again = t->on_elapsed ();
	if (!again && t->_source == s) {
		/* forget the source here; GLib destroys it when we return false */
		g_source_unref (t->_source);
		t->_source = 0;
		return G_SOURCE_REMOVE;
	}
	/* a slot may have changed the period (a new source): end this one */
	return t->_source == s ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

StandardTimer::StandardTimer (unsigned int interval, Glib::RefPtr<Glib::MainContext> const& ctx)
	: Timer (interval, ctx)
{
}

sigc::connection
StandardTimer::connect (sigc::slot<void> const& new_slot)
{
	sigc::connection c = the_signal.connect (new_slot);
	start ();
	return c;
}

bool
StandardTimer::on_elapsed ()
{
	if (connection_count () == 0) {
		return false;
	}
	if (!suspended) {
		the_signal ();
	}
	return true;
}

BlinkTimer::BlinkTimer (unsigned int interval, Glib::RefPtr<Glib::MainContext> const& ctx)
	: Timer (interval, ctx)
	, _blink_on (false)
{
}

sigc::connection
BlinkTimer::connect (sigc::slot<void, bool> const& new_slot)
{
	sigc::connection c = the_signal.connect (new_slot);
	start ();
	return c;
}

bool
BlinkTimer::on_elapsed ()
{
	if (connection_count () == 0) {
		return false;
	}
	// Flipped even while suspended, so the phase keeps time: from false, ticks give true, false,
	// true, and suspending the second merely hides its false.
	_blink_on = !_blink_on;
	if (!suspended) {
		the_signal (_blink_on);
	}
	return true;
}
