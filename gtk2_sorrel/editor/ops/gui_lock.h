/* The GUI lock: after more whole seconds without activity than the
 * configuration's "lock-gui-after-seconds", a modal window that only its
 * button closes, with the actions off meanwhile. The editor reports each
 * activity of its window; the lock keeps when the last one was. GUI
 * thread only. */
#pragma once

#include <cstdint>
#include <memory>

#include <sigc++/trackable.h>

namespace Gtk {
class Dialog;
}

class GuiLock : public sigc::trackable
{
public:
	GuiLock ();
	~GuiLock ();

	/* wall-clock microseconds of the last activity; 0: none yet */
	void note_activity (int64_t now_usec) { _last_event_time = now_usec; }
	int64_t last_activity_time () const { return _last_event_time; }
	/* the check every 30 seconds from now, until it locks */
	void start_timing ();
	bool timeout_callback ();
	/* the check as at that time: false when it locked */
	bool check (int64_t now_usec);
	void lock ();
	void unlock ();
	bool locked () const { return _locked; }

private:
	int64_t _last_event_time = 0;
	std::unique_ptr<Gtk::Dialog> _dialog;
	bool _locked = false;
};
