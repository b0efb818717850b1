/* The GUI lock: after more whole seconds without activity than the
 * configuration's "lock-gui-after-seconds", a modal window that only its
 * button closes, with the actions off meanwhile. The lock keeps when the
 * last activity in the editor's window was. GUI thread only. */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <gtk/gtk.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

namespace Gtk {
class Dialog;
}

class GuiLock : public sigc::trackable
{
public:
	GuiLock ();
	~GuiLock ();

	/* wall-clock microseconds of the last activity; the lock's making
	 * counts as one */
	void note_activity (int64_t now_usec) { _last_event_time = now_usec; }
	int64_t last_activity_time () const { return _last_event_time; }
	/* Every pointer motion, button and key event of a widget whose
	 * top-level window counts (asked for each, while mapped) is activity:
	 * in whichever window the editor shows, the canvas and every other
	 * widget takes its events before the window could see them. */
	void watch_windows (std::function<bool (GtkWidget* toplevel)> counts);
	/* the check every 30 seconds from now, until it locks */
	void start_timing ();
	bool timing () const { return _timer.connected (); }
	bool timeout_callback ();
	/* the check as at that time: false when it locked, or when the lock
	 * was turned off meanwhile (the timing ends) */
	bool check (int64_t now_usec);
	void lock ();
	void unlock ();
	bool locked () const { return _locked; }

private:
	static gboolean event_hook (GSignalInvocationHint*, guint, GValue const*, gpointer);

	int64_t _last_event_time;
	std::unique_ptr<Gtk::Dialog> _dialog;
	bool _locked = false;
	sigc::connection _timer;
	std::function<bool (GtkWidget*)> _counts;
	gulong _hook = 0;
};
