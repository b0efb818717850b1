/*
 * Builds and runs the editor of a port insert. The state of the latency button decides whether a
 * measurement runs: pressing it starts the insert's detector and a polling timer, and releasing
 * it, by hand or from the poll itself, ends both. Each poll turns the detector's numbers into text
 * through describe_measurement and stores the delay in the insert once it counts as settled. The
 * dialog passes its buttons on to both grids and refreshes them whenever it is mapped.
 */
#include "processors/io_processor_ui.h"

#include <cmath>
#include <cstdio>

#include <gtkmm/stock.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/port_insert.h"

#include "config/i18n.h"

using namespace SORREL;

namespace {

std::string
format_latency (double samples, double ms)
{
	char buf[64];
	snprintf (buf, sizeof (buf), "%10.3lf samples %10.3lf ms", samples, ms);
	return buf;
}

// Returns exactly 0 when there is no engine or it is not running. Callers test for that 0 before
// they divide by the rate.
double
engine_rate ()
{
	AudioEngine* e = AudioEngine::instance ();
	return e && e->running () ? (double) e->sample_rate () : 0.0;
}

} // namespace

PortInsertUI::PortInsertUI (Gtk::Window* parent, Session* s, boost::shared_ptr<PortInsert> pi)
	: _pi (pi)
	, _latency_button (_ ("Measure Latency"))
	, _input_selector (parent, s, pi->input ())
	, _output_selector (parent, s, pi->output ())
{
	_latency_hbox.set_spacing (4);
	_latency_hbox.pack_start (_latency_button, false, false);
	_latency_hbox.pack_start (_latency_display, false, false);

	/* two grids in one window: each asks for half the usual height */
	_output_selector.set_height_divisor (2);
	_input_selector.set_height_divisor (2);

	_notebook.append_page (_output_selector, _ ("Send/Output"));
	_notebook.append_page (_input_selector, _ ("Return/Input"));
	_notebook.set_current_page (0);

	set_spacing (12);
	pack_start (_notebook, true, true);
	pack_start (_latency_hbox, false, false);

	update_latency_display ();
	_latency_button.signal_toggled ().connect (sigc::mem_fun (*this, &PortInsertUI::latency_button_toggled));
	_latency_button.set_widget_name ("MeasureLatencyButton");
}

std::string
PortInsertUI::describe_latency (float samples, float rate)
{
	if (rate == 0.f) {
		return _ ("Disconnected from audio engine");
	}
	// 512 samples at a rate of 48000 give 512 * 1000 / 48000, shown as 10.667 ms.
	return format_latency (samples, samples * 1000.f / rate);
}

PortInsertUI::Measurement
PortInsertUI::describe_measurement (double delay, double error, bool inverted, double rate)
{
	// The rate must not be 0 here; the poll checks it first. A delay of 480 with an error of 0.1
	// at 48000 reads 480.000 samples and 10.000 ms and is settled, while an error of 0.25 adds the
	// question marks and is not.
	Measurement m { format_latency (delay, delay * 1000.0 / rate), true };
	if (error > 0.2) {
		m.text += " ??";
		m.settled = false;
	}
	if (inverted) {
		m.text += " (Inv)";
		m.settled = false;
	}
	return m;
}

void
PortInsertUI::update_latency_display ()
{
	_latency_display.set_text (describe_latency ((float) _pi->latency (), (float) engine_rate ()));
}

void
PortInsertUI::latency_button_toggled ()
{
	if (_latency_button.get_active ()) {
		_pi->start_latency_detection ();
		_latency_display.set_text (_ ("Detecting ..."));
		_latency_timeout = Glib::signal_timeout ().connect (
			sigc::mem_fun (*this, &PortInsertUI::check_latency_measurement), 250);
	} else {
		_pi->stop_latency_detection ();
		_latency_timeout.disconnect ();
		// Replaces the "Detecting ..." text with the latency the insert now has.
		update_latency_display ();
	}
}

bool
PortInsertUI::check_latency_measurement ()
{
	MTDM* mtdm = _pi->mtdm ();
	// A negative result ends only this poll: the timer stays, so a signal that arrives later is
	// still measured.
	if (mtdm->resolve () < 0) {
		_latency_display.set_text (_ ("No signal detected"));
		return true;
	}
	// The error, delay and sign below are read after this, so the inverted signal has to be
	// resolved again first. An error between 0.2 and 0.3 is not retried, only shown as uncertain.
	if (mtdm->err () > 0.3) {
		mtdm->invert ();
		mtdm->resolve ();
	}
	double const rate = engine_rate ();
	if (rate == 0.0) {
		_latency_display.set_text (_ ("Disconnected from audio engine"));
		_pi->stop_latency_detection ();
		return false;
	}
	Measurement const m = describe_measurement (mtdm->del (), mtdm->err (), mtdm->inv (), rate);
	if (m.settled) {
		// Stored before the button is released, because the release redraws the display from the
		// insert's latency. The delay is rounded to whole samples, 479.6 becoming 480.
		_pi->set_measured_latency ((samplecnt_t) std::lround (mtdm->del ()));
		/* releasing the button ends the measurement and this timer */
		_latency_button.set_active (false);
		// Has to follow the release, whose handler has just written its own text to the display.
		_latency_display.set_text (m.text + " (set)");
		return true;
	}
	_latency_display.set_text (m.text);
	return true;
}

void
PortInsertUI::redisplay ()
{
	_input_selector.setup_ports (_input_selector.other_side ());
	_output_selector.setup_ports (_output_selector.other_side ());
}

void
PortInsertUI::finished (PortMatrix::Result r)
{
	_input_selector.Finished (r);  /* EMIT SIGNAL */
	_output_selector.Finished (r); /* EMIT SIGNAL */
}

PortInsertWindow::PortInsertWindow (Session* s, boost::shared_ptr<PortInsert> pi)
	: SorrelDialog (_ ("port insert dialog"), false, false)
	, _portinsertui (this, s, pi)
{
	set_name ("IOSelectorWindow");
	set_title (std::string (_ ("Port Insert ")) + pi->name ());
	get_vbox ()->pack_start (_portinsertui, true, true);
	_portinsertui.show_all ();
	Gtk::Button* cancel_but = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	Gtk::Button* ok_but = add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	cancel_but->signal_clicked ().connect (sigc::mem_fun (*this, &PortInsertWindow::cancel));
	ok_but->signal_clicked ().connect (sigc::mem_fun (*this, &PortInsertWindow::accept));
	// Connected ahead of the default handler. Closing the window by its frame counts as OK, not as
	// Cancel.
	signal_delete_event ().connect (sigc::mem_fun (*this, &PortInsertWindow::wm_delete), false);
}

void
PortInsertWindow::on_map ()
{
	// Done before the base class maps the window, so that ports that came or went while it was
	// hidden are right when it appears.
	_portinsertui.redisplay ();
	Gtk::Window::on_map ();
}

void
PortInsertWindow::accept ()
{
	_portinsertui.finished (PortMatrix::Accepted);
	hide ();
}

void
PortInsertWindow::cancel ()
{
	_portinsertui.finished (PortMatrix::Cancelled);
	hide ();
}

bool
PortInsertWindow::wm_delete (GdkEventAny*)
{
	accept ();
	return false;
}
