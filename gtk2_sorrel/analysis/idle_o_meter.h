/* IdleOMeter: the diagnostic dialog that measures how regularly the GUI
 * main loop gets idle. Built on first use by the "idle-o-meter" window
 * proxy and kept while hidden. Every show starts a fresh measurement;
 * while hidden it measures nothing. It measures at idle priority with a
 * 1 ms floor, so the main loop is never left with work always pending.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <cstdint>

#include <gtkmm/label.h>

#include "config/sorrel_dialog.h"

class IdleOMeter : public SorrelDialog
{
public:
	IdleOMeter ();
	~IdleOMeter ();

	void reset ();
	/* the same at the time given (microseconds) */
	void reset_at (int64_t now);

	/* one pass of the measurement at the time given (microseconds), as
	 * the idle callback runs it; true to stay connected */
	bool measure (int64_t now);

	Gtk::Label& current_label () { return _current; }
	Gtk::Label& min_label () { return _min_l; }
	Gtk::Label& max_label () { return _max_l; }
	Gtk::Label& mean_label () { return _mean_l; }
	Gtk::Label& sigma_label () { return _sigma_l; }
	Gtk::Label& elapsed_label () { return _elapsed; }
	bool measuring () const { return _idle_connection.connected (); }

protected:
	void on_show ();
	void on_hide ();

private:
	Gtk::Label _current;
	Gtk::Label _min_l;
	Gtk::Label _max_l;
	Gtk::Label _mean_l;
	Gtk::Label _sigma_l;
	Gtk::Label _elapsed;

	int64_t _last_display = 0;
	int64_t _start = 0;
	int64_t _last = 0;
	int64_t _min = INT64_MAX;
	int64_t _max = 0;
	int64_t _cnt = 0;
	double _total = 0;
	double _mean = 0;
	double _m2 = 0;

	sigc::connection _idle_connection;

	bool idle ();
};
