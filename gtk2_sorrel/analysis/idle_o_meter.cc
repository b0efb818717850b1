/*
 * Times the gaps between successive calls of a timeout and shows their current, least, greatest
 * and mean length, their standard deviation and the time elapsed. Showing the dialog resets the
 * figures and connects the timeout, and hiding it disconnects it; each call passes through idle()
 * to measure(). Times are kept in microseconds and become milliseconds only in the labels.
 */
#include "analysis/idle_o_meter.h"

#include <cmath>
#include <cstdio>

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/table.h>

#include "horolog/timecode.h"

#include "config/i18n.h"

IdleOMeter::IdleOMeter ()
	: SorrelDialog (_ ("Idle O Meter"), false, false)
{
	get_vbox ()->set_spacing (8);
	Gtk::Label* heading = Gtk::manage (new Gtk::Label ());
	heading->set_markup (_ ("<b>GUI Idle Timing Statistics</b>"));
	heading->set_alignment (0.5, 0.5);

	Gtk::HBox* hb = Gtk::manage (new Gtk::HBox (false, 0));
	Gtk::Table* t = Gtk::manage (new Gtk::Table (1, 1, false));
	hb->pack_start (*t, true, false);

	Gtk::Button* reset_button = Gtk::manage (new Gtk::Button (_ ("Reset")));
	reset_button->signal_clicked ().connect (sigc::mem_fun (*this, &IdleOMeter::reset));

	get_vbox ()->pack_start (*heading, false, false);
	get_vbox ()->pack_start (*hb, false, false);
	get_vbox ()->pack_start (*reset_button, false, false);

	// The value labels are members, unlike the managed captions, because measure() rewrites them.
	struct Row {
		char const* name;
		Gtk::Label* value;
	} const rows[] = {
		{ _ ("Current:"), &_current }, { _ ("Min:"), &_min_l },      { _ ("Max:"), &_max_l },
		{ _ ("Mean:"), &_mean_l },     { _ ("\u03c3:"), &_sigma_l }, { _ ("Elapsed:"), &_elapsed },
	};
	int row = 0;
	for (Row const& r : rows) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (r.name));
		l->set_alignment (1.0, 0.5);
		r.value->set_alignment (r.value == &_elapsed ? 0.5 : 1.0, 0.5);
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::SHRINK, 0, 0);
		t->attach (*r.value, 1, 2, row, row + 1, Gtk::FILL, Gtk::SHRINK, 0, 0);
		++row;
	}
	get_vbox ()->show_all ();
}

IdleOMeter::~IdleOMeter ()
{
	_idle_connection.disconnect ();
}

void
IdleOMeter::on_show ()
{
	SorrelDialog::on_show ();
	// Without this the first interval would take in all the time the dialog was hidden.
	reset ();
	/* a 1 ms timeout at idle priority rather than an idle source: an idle
	 * source is always pending, and code that drains the pending events
	 * (while events_pending: iteration) would never return while shown */
	_idle_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &IdleOMeter::idle), 1, 200);
}

void
IdleOMeter::on_hide ()
{
	// on_show() assigns a new connection, which by itself would leave the old timeout running
	// beside it.
	_idle_connection.disconnect ();
	Gtk::Widget::on_hide ();
}

void
IdleOMeter::reset ()
{
	reset_at (g_get_monotonic_time ());
}

void
IdleOMeter::reset_at (int64_t now)
{
	_last = _last_display = _start = now;
	_max = 0;
	_min = INT64_MAX;
	_cnt = 0;
	_total = _mean = _m2 = 0;
	for (Gtk::Label* l : { &_current, &_min_l, &_max_l, &_mean_l, &_sigma_l, &_elapsed }) {
		l->set_text ("-");
	}
}

bool
IdleOMeter::idle ()
{
	return measure (g_get_monotonic_time ());
}

bool
IdleOMeter::measure (int64_t now)
{
	const int64_t interval = now - _last;
	_max = std::max (_max, interval);
	_min = std::min (_min, interval);
	_last = now;
	_total += interval;
	_cnt += 1;
	if (_cnt > 1) {
		/* Welford's update: no loss of precision over long runs */
		const double delta = interval - _mean;
		// delta is taken from the old mean, the second factor below from the new one. For
		// intervals of 1000 and 3000, delta is 2000, the mean becomes 2000 and _m2 grows by 2000 *
		// 1000; sigma is then the root of 2000000 / 1, about 1414 microseconds.
		_mean += delta / _cnt;
		_m2 += delta * (interval - _mean);
	} else {
		_mean = interval;
		_m2 = 0;
	}

	// Each interval is counted, but the labels change at most ten times a second. Sigma divides by
	// _cnt - 1 and so needs two intervals.
	if (now - _last_display > 99999 && _cnt > 1) {
		const double mean = _total / _cnt;
		const double sigma = std::sqrt (_m2 / (_cnt - 1));
		_last_display = now;
		char buf[128];
		snprintf (buf, sizeof (buf), "%8.2f ms", interval * 0.001);
		_current.set_text (buf);
		snprintf (buf, sizeof (buf), "%8.2f ms", _min * 0.001);
		_min_l.set_text (buf);
		snprintf (buf, sizeof (buf), "%8.2f ms", _max * 0.001);
		_max_l.set_text (buf);
		snprintf (buf, sizeof (buf), "%8.3f ms", mean * 0.001);
		_mean_l.set_text (buf);
		snprintf (buf, sizeof (buf), "%8.3f ms", sigma * 0.001);
		_sigma_l.set_text (buf);
		/* hundredths of a second as the frames */
		Timecode::Time t;
		// Microseconds pass as samples at a rate of 1000000: 1230000 of them give 1 second and 23
		// frames.
		Timecode::sample_to_timecode (now - _start, t, 100.0, false, 1000000.0);
		_elapsed.set_text (Timecode::timecode_format_time (t));
	}
	return true;
}
