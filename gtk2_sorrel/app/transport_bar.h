/* The widgets of the transport bar that the application object owns and
 * SORREL_UI::setup_transport lays out. GUI thread only. */
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "app/sorrel_ui.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_spacer.h"
#include "transport/transport_control_ui.h"

struct SORREL_UI::TransportBarWidgets {
	Gtk::Table transport_table;
	TransportControlUI transport_ctrl;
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
	SorrelWidgets::SorrelVSpacer recpunch_spacer, monitoring_spacer, latency_spacer;
	SorrelWidgets::SorrelVSpacer meter_spacer_left, meter_spacer_right;
	SorrelWidgets::SorrelVSpacer* secondary_clock_spacer = 0;
	/* the buttons of action-script slots 1 to 12 */
	SorrelWidgets::SorrelButton action_script_call_btn[12];

	TransportBarWidgets ()
		: transport_table (2, 31)
	{
		/* options that stay on show their state on an LED */
		for (SorrelWidgets::SorrelButton* b :
		     { &auto_input_button, &latency_button, &follow_range_button, &auto_return_button }) {
			b->set_elements (SorrelWidgets::SorrelButton::led_default_elements);
		}
	}
};
