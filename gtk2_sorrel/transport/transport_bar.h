/* The widgets of the transport bar that the application object owns and
 * SORREL_UI::setup_transport lays out. GUI thread only. */
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "app/sorrel_ui.h"
#include "controls/sorrel_button.h"

/* Holds the bar's widgets by value, so they live exactly as long as this struct and are not owned
   by a container they are packed into. Buttons with an initializer start out with that text, the
   others without one. As members are destroyed in reverse order, transport_table goes last, after
   the buttons and labels. */
struct SORREL_UI::TransportBarWidgets {
	Gtk::Table transport_table;
	SorrelWidgets::SorrelButton goto_start_button { "|<" };
	SorrelWidgets::SorrelButton goto_end_button { ">|" };
	SorrelWidgets::SorrelButton roll_button { ">" };
	SorrelWidgets::SorrelButton stop_button { "[]" };
	SorrelWidgets::SorrelButton rec_button { "O" };
	SorrelWidgets::SorrelButton sync_button;
	SorrelWidgets::SorrelButton punch_in_button;
	SorrelWidgets::SorrelButton punch_out_button;
	SorrelWidgets::SorrelButton layered_button;
	SorrelWidgets::SorrelButton monitor_in_button;
	SorrelWidgets::SorrelButton monitor_disk_button;
	SorrelWidgets::SorrelButton auto_input_button;
	SorrelWidgets::SorrelButton latency_button;
	SorrelWidgets::SorrelButton follow_range_button;
	SorrelWidgets::SorrelButton auto_return_button;
	SorrelWidgets::SorrelButton solo_alert_button { "Solo" };
	SorrelWidgets::SorrelButton audition_alert_button { "Audition" };
	SorrelWidgets::SorrelButton feedback_alert_button { "Feedback" };
	Gtk::Label punch_label, rec_label, punch_gap_label, monitor_gap_label, io_latency_label;
	Gtk::Label pdc_latency_value, io_latency_value;

	/* A starting size of 2 rows by 31 columns; a Gtk::Table grows when a child is attached beyond
	   it. */
	TransportBarWidgets ()
		: transport_table (2, 31)
	{
	}
};
