/* PortInsertUI: the editor of a port insert: the routing grids of its
 * send (output) and return (input) ports on two notebook pages, and the
 * latency row, whose button measures the round trip with the insert's
 * detector and adopts a settled result. PortInsertWindow: the dialog that
 * holds one, with Cancel and OK passed on to the grids.
 *
 * GUI thread only; the measurement is polled by a 250 ms timeout while
 * the button is in. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/togglebutton.h>

#include "controls/stateful_button.h"

#include "config/sorrel_dialog.h"
#include "routing/io_selector.h"

namespace SORREL {
class PortInsert;
class Session;
} // namespace SORREL

class PortInsertUI : public Gtk::VBox
{
public:
	PortInsertUI (Gtk::Window* parent, SORREL::Session*, boost::shared_ptr<SORREL::PortInsert>);

	/* rebuilds the grids' lists of the session's other ports */
	void redisplay ();
	/* the input grid's finished signal, then the output grid's */
	void finished (PortMatrix::Result);

	void update_latency_display ();
	void latency_button_toggled ();
	bool check_latency_measurement ();

	/* What a measurement shows: the delay in samples and in ms, " ??"
	 * while the error is above 0.2 and " (Inv)" when the signal came back
	 * inverted; settled only without either. */
	struct Measurement {
		std::string text;
		bool settled;
	};
	static Measurement describe_measurement (double delay, double error, bool inverted, double rate);
	/* "%10.3lf samples %10.3lf ms", or the engine's absence */
	static std::string describe_latency (float samples, float rate);

	SorrelWidgets::StatefulToggleButton& latency_button () { return _latency_button; }
	Gtk::Label& latency_display () { return _latency_display; }
	Gtk::Notebook& notebook () { return _notebook; }
	IOSelector& input_selector () { return _input_selector; }
	IOSelector& output_selector () { return _output_selector; }

private:
	boost::shared_ptr<SORREL::PortInsert> _pi;
	Gtk::Notebook _notebook;
	SorrelWidgets::StatefulToggleButton _latency_button;
	IOSelector _input_selector;
	IOSelector _output_selector;
	Gtk::Label _latency_display;
	Gtk::HBox _latency_hbox;
	sigc::connection _latency_timeout;
};

class PortInsertWindow : public SorrelDialog
{
public:
	PortInsertWindow (SORREL::Session*, boost::shared_ptr<SORREL::PortInsert>);

	PortInsertUI& editor () { return _portinsertui; }
	void accept ();
	void cancel ();

protected:
	void on_map () override;

private:
	bool wm_delete (GdkEventAny*);

	PortInsertUI _portinsertui;
};
