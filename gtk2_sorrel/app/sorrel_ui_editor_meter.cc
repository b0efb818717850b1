/* The editor meter: a small level meter of the master bus at the right end
 * of the transport bar, with a peak button below it that lights when the
 * master has peaked and resets every peak display. It is rebuilt with each
 * session and goes with it. GUI thread only. */
#include <cmath>

#include "controls/sorrel_button.h"
#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "app/sorrel_ui.h"
#include "app/transport_bar.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "strip/level_meter.h"
#include "strip/meter_scales.h"

// Builds, feeds, resets and removes the master level meter in the transport bar.
// rebuild_editor_meter() first takes the old meter out, then makes a new one if the session has a
// master with audio outputs. update_editor_meter() reads the peak and lights the button, and the
// reset handlers put both back. A null editor_meter is the shared sign that there is no meter to
// update or reset.
void
SORREL_UI::drop_editor_meter ()
{
	if (editor_meter_table && editor_meter_table->get_parent ()) {
		transport_hbox.remove (*editor_meter_table);
	}
	// The right spacer's parent answers for both spacers, so the two have to be packed and removed
	// together.
	if (_transport_bar && _transport_bar->meter_spacer_right.get_parent ()) {
		transport_hbox.remove (_transport_bar->meter_spacer_right);
		transport_hbox.remove (_transport_bar->meter_spacer_left);
	}
	// The meter is owned through a bare pointer: it leaves the table before it is deleted, and the
	// pointer is cleared because the other methods test it.
	if (editor_meter) {
		editor_meter_table->remove (*editor_meter);
		delete editor_meter;
		editor_meter = nullptr;
	}
	// The button outlives the meter. It is just unparented and hidden, ready to be attached again
	// by the next rebuild.
	if (editor_meter_peak_display && editor_meter_peak_display->get_parent ()) {
		editor_meter_table->remove (*editor_meter_peak_display);
		editor_meter_peak_display->hide ();
	}
}

void
SORREL_UI::rebuild_editor_meter ()
{
	if (!editor_meter_table) {
		editor_meter_table.reset (new Gtk::Table);
		editor_meter_peak_display.reset (new SorrelWidgets::SorrelButton);
		SorrelWidgets::SorrelButton& b = *editor_meter_peak_display;
		b.set_name ("meterbridge peakindicator");
		b.set_can_focus (false);
		b.set_tooltip_text (_ ("Reset All Peak Meters"));
		/* 8 pixels at scale 1, never below 5 or above 12 */
		int const h = std::max (
			5, std::min (12, (int) std::nearbyint (UIConfiguration::instance ().get_ui_scale () * 8)));
		// A scale of 1.25 gives 10, 0.5 gives 4 and is raised to 5, and 2 gives 16 and is cut to
		// 12. The width of -1 leaves that side to GTK.
		b.set_size_request (-1, h);
		b.set_corner_radius (1.0);
		b.signal_button_release_event ().connect (
			sigc::mem_fun (*this, &SORREL_UI::editor_meter_peak_button_release), false);
	}
	// Done before the master is looked at, so the early return below leaves the bar without a
	// stale meter.
	drop_editor_meter ();

	boost::shared_ptr<SORREL::Route> master =
		_session ? _session->routes ().master_out () : boost::shared_ptr<SORREL::Route> ();
	if (!master || !master->output () || master->output ()->n_ports ().n_audio () == 0) {
		return;
	}

	editor_meter = new LevelMeterHBox (_session);
	// The bare pointer carries no share of ownership, so this widget cannot keep the master's
	// meter alive.
	editor_meter->set_meter (master->peak_meter ().get ());
	editor_meter->clear_meters (true);
	editor_meter->setup_meters (30, 10, 6);
	editor_meter->show ();

	Gtk::Table& t = *editor_meter_table;
	t.set_row_spacings (3);
	t.set_col_spacings (3);
	t.attach (*editor_meter, 0, 1, 0, 1, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 1);
	t.attach (*editor_meter_peak_display, 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK, 0, 0);
	editor_meter_peak_display->show ();

	// These signals are not tied to one meter. Connecting them at each rebuild would make one
	// reset run the handlers several times.
	if (!editor_meter_resets_connected) {
		editor_meter_resets_connected = true;
		SorrelMeter::ResetAllPeakDisplays.connect (sigc::mem_fun (*this, &SORREL_UI::reset_peak_display));
		SorrelMeter::ResetRoutePeakDisplays.connect (
			sigc::mem_fun (*this, &SORREL_UI::reset_route_peak_display));
		SorrelMeter::ResetGroupPeakDisplays.connect (
			sigc::mem_fun (*this, &SORREL_UI::reset_group_peak_display));
	}
	// Minus infinity lets any finite peak pass the comparison in update_editor_meter(), which
	// leaves the threshold to decide.
	editor_meter_max_peak = -INFINITY;
	editor_meter_peak_display->set_active_state (SorrelWidgets::Off);

	repack_transport_hbox ();
}

void
SORREL_UI::update_editor_meter ()
{
	if (!editor_meter || !UIConfiguration::instance ().get_show_editor_meter () ||
	    !editor_meter_peak_display->get_mapped ()) {
		return;
	}
	float const peak = editor_meter->update_meters ();
	/* lit until a reset: the highest peak is not raised here */
	if (peak > editor_meter_max_peak && peak >= UIConfiguration::instance ().get_meter_peak ()) {
		editor_meter_peak_display->set_active_state (SorrelWidgets::ExplicitActive);
	}
}

void
SORREL_UI::reset_peak_display ()
{
	if (!_session || !_session->routes ().master_out () || !editor_meter) {
		return;
	}
	editor_meter->clear_meters (true);
	editor_meter_max_peak = -INFINITY;
	editor_meter_peak_display->set_active_state (SorrelWidgets::Off);
}

void
SORREL_UI::reset_route_peak_display (SORREL::Route* r)
{
	if (_session && _session->routes ().master_out () && r == _session->routes ().master_out ().get ()) {
		reset_peak_display ();
	}
}

void
SORREL_UI::reset_group_peak_display (SORREL::RouteGroup* g)
{
	// A null g is refused first, so that it cannot match a master whose route_group() is null.
	if (_session && _session->routes ().master_out () && g &&
	    _session->routes ().master_out ()->route_group () == g) {
		reset_peak_display ();
	}
}

bool
SORREL_UI::editor_meter_peak_button_release (GdkEventButton* ev)
{
	if (ev->button == 1) {
		// This object's own display is reset through the same signal, by the connection made in
		// rebuild_editor_meter().
		SorrelMeter::ResetAllPeakDisplays (); /* EMIT SIGNAL */
	}
	// False lets the release go on to the button's own handling.
	return false;
}
