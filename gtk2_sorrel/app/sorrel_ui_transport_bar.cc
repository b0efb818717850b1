/* The application object's transport bar: transport buttons, the punch,
 * monitoring and latency option groups, the clocks, the alert column and
 * the page buttons, in one grid across the top of the main window. */
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_spacer.h"
#include "guikit/action_manager.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/gui_support.h"
#include "sorrel/latent.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "app/screensaver.h"
#include "app/sorrel_ui.h"
#include "app/transport_bar.h"
#include "config/actions.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/editor_commands.h"
#include "mixer/mixer_ui.h"
#include "preferences/rc_option_editor.h"
#include "transport/main_clock.h"
#include "transport/mini_timeline.h"
#include "transport/shuttle_control.h"
#include "transport/time_info_box.h"

using SorrelWidgets::SorrelButton;
using SorrelWidgets::SorrelVSpacer;

// Makes the widgets on first use, so code that runs before setup_transport can already reach a
// button. Methods that must not cause this test _transport_bar themselves and leave early.
SORREL_UI::TransportBarWidgets&
SORREL_UI::transport_bar ()
{
	if (!_transport_bar) {
		_transport_bar.reset (new TransportBarWidgets);
	}
	return *_transport_bar;
}

// Builds the bar once: binds buttons to actions, names and sizes them, places them in the grid and
// then fills in the first state. The page buttons, the log button, both clocks, the shuttle and
// the mini-timeline are dereferenced on the way, so they must exist before this is called.
void
SORREL_UI::setup_transport ()
{
	TransportBarWidgets& b = transport_bar ();
	using ActionManager::get_action;

	// Pairs a button with the action it stands for. Actions are found by group and name, so they
	// have to be registered first; the "change-...-visibility" ones come from
	// install_dependent_actions.
	struct Bound {
		SorrelButton* button;
		const char* group;
		const char* action;
	};
	Bound const bound[] = {
		{ &b.sync_button, "Transport", "ToggleExternalSync" },
		{ &b.solo_alert_button, "Main", "cancel-solo" },
		{ editor_page_button.get (), "Common", "change-editor-visibility" },
		{ mixer_page_button.get (), "Common", "change-mixer-visibility" },
		{ preferences_page_button.get (), "Common", "change-preferences-visibility" },
		{ &b.auto_return_button, "Transport", "ToggleAutoReturn" },
		{ &b.follow_range_button, "Transport", "ToggleFollowEdits" },
		{ &b.auto_input_button, "Transport", "ToggleAutoInput" },
		{ &b.punch_in_button, "Transport", "TogglePunchIn" },
		{ &b.punch_out_button, "Transport", "TogglePunchOut" },
		{ &b.monitor_in_button, "Transport", "SessionMonitorIn" },
		{ &b.monitor_disk_button, "Transport", "SessionMonitorDisk" },
		{ &b.latency_button, "Main", "ToggleLatencyCompensation" },
		{ error_alert_button_ptr.get (), "Editor", "toggle-log-window" },
	};
	for (Bound const& x : bound) {
		x.button->set_related_action (get_action (x.group, x.action));
	}
	b.transport_ctrl.setup (this);
	b.transport_ctrl.map_actions ();
	// The false connects this handler ahead of the button's own. A right click is then consumed by
	// it, while other clicks go on to the button and its action.
	b.sync_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &SORREL_UI::sync_button_clicked),
							    false);
	b.audition_alert_button.signal_clicked.connect (sigc::mem_fun (*this, &SORREL_UI::audition_alert_clicked));
	/* clicks on the indicator also reach the status area (its xrun reset) */
	error_alert_button_ptr->set_fallthrough_to_parent (true);

	// The style is the widget name that themes match, so it is not translated. The text is marked
	// with N_ and translated in the loop.
	struct Named {
		SorrelButton* button;
		const char* style;
		const char* text;
	};
	Named const named[] = {
		{ &b.punch_in_button, "punch button", N_ ("In") },
		{ &b.punch_out_button, "punch button", N_ ("Out") },
		{ &b.layered_button, "layered button", N_ ("Non-Layered") },
		{ &b.monitor_in_button, "monitor button", N_ ("All In") },
		{ &b.monitor_disk_button, "monitor button", N_ ("All Disk") },
		{ &b.auto_input_button, "transport option button", N_ ("Auto-Input") },
		{ &b.latency_button, "latency button", N_ ("Disable PDC") },
		{ &b.follow_range_button, "transport option button", N_ ("Follow Range") },
		{ &b.auto_return_button, "transport option button", N_ ("Auto Return") },
		{ &b.solo_alert_button, "rude solo", N_ ("Solo") },
		{ &b.audition_alert_button, "rude audition", N_ ("Audition") },
		{ &b.feedback_alert_button, "feedback alert", N_ ("Feedback") },
	};
	for (Named const& n : named) {
		n.button->set_name (n.style);
		n.button->set_text (_ (n.text));
	}
	/* sensitive once a session is set (map_transport_state) */
	b.layered_button.set_sensitive (false);
	// This button has no related action in the table above, so its click is connected directly to
	// the method that flips the session's setting.
	b.layered_button.signal_clicked.connect (sigc::mem_fun (*this, &SORREL_UI::layered_button_clicked));

	// The name and the title are kept apart on purpose: the name becomes part of a menu path and
	// must stay untranslated, while the title is shown to the user.
	struct Page {
		SorrelButton* button;
		const char* name;
		std::string title;
		SorrelWidgets::Tabbable* tabbable;
	};
	// The view pointers are copied into the drag handlers here. A view that does not exist yet
	// stays null there, and page_button_drag_failed then declines the drag.
	Page const pages[] = {
		{ editor_page_button.get (), "editor", _ ("Editor"), (SorrelWidgets::Tabbable*) editor },
		{ mixer_page_button.get (), "mixer", _ ("Mixer"), (SorrelWidgets::Tabbable*) mixer },
		{ preferences_page_button.get (), "preferences", _ ("Preferences"),
		  (SorrelWidgets::Tabbable*) rc_option_editor },
	};
	for (Page const& p : pages) {
		p.button->signal_drag_failed ().connect (
			sigc::bind (sigc::mem_fun (*this, &SORREL_UI::page_button_drag_failed), p.tabbable), true);
		p.button->set_name ("page switch button");
		// Connected before the button's own handler, like the sync button's, so that a right click
		// opens the menu and does not reach the button. The name is bound as a std::string, which
		// gives the handler its own copy.
		p.button->signal_button_press_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &SORREL_UI::tabbable_visibility_button_press),
				    std::string (p.name)),
			false);
		p.button->set_tooltip_text (
			string_compose (_ ("Drag this tab to the desktop to show %1 in its own window\n\n"
					   "To re-attach the window, use the Window > %1 > Attach menu action"),
					p.title));
	}
	b.punch_in_button.set_tooltip_text (_ ("Start recording at auto-punch start"));
	b.punch_out_button.set_tooltip_text (_ ("Stop recording at auto-punch end"));
	b.monitor_in_button.set_tooltip_text (
		_ ("Force all tracks to monitor Input, unless they are explicitly set to monitor Disk"));
	b.monitor_disk_button.set_tooltip_text (
		_ ("Force all tracks to monitor Disk playback, unless they are explicitly set to Input"));

	b.punch_label.set_text (_ ("Punch:"));
	b.rec_label.set_text (_ ("Rec:"));
	b.io_latency_label.set_text (_ ("I/O Latency:"));

	// A size group gives its members one common width or height, that of the largest. Here "In"
	// and "Out" stay equally wide in any language.
	Glib::RefPtr<Gtk::SizeGroup> punch = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	punch->add_widget (b.punch_in_button);
	punch->add_widget (b.punch_out_button);
	// A separate group for each clock: the two info buttons under one clock match each other, and
	// a long text under the other clock does not widen them.
	for (MainClock* c : { primary_clock.get (), secondary_clock.get () }) {
		Glib::RefPtr<Gtk::SizeGroup> info = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
		info->add_widget (c->left_info_button);
		info->add_widget (c->right_info_button);
	}
	// One height for the buttons of both rows, whatever their font or text. The stop button stands
	// in for the transport controls, and the action script buttons join in the loop below.
	Glib::RefPtr<Gtk::SizeGroup> height = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL);
	for (Gtk::Widget* w :
	     { (Gtk::Widget*) &b.follow_range_button, (Gtk::Widget*) &b.transport_ctrl.stop_button,
	       (Gtk::Widget*) &primary_clock->left_info_button, (Gtk::Widget*) &primary_clock->right_info_button,
	       (Gtk::Widget*) &secondary_clock->left_info_button, (Gtk::Widget*) &secondary_clock->right_info_button,
	       (Gtk::Widget*) &b.sync_button, (Gtk::Widget*) &b.auto_return_button,
	       (Gtk::Widget*) editor_page_button.get (), (Gtk::Widget*) mixer_page_button.get (),
	       (Gtk::Widget*) &b.punch_in_button, (Gtk::Widget*) &b.punch_out_button, (Gtk::Widget*) &b.layered_button,
	       (Gtk::Widget*) &b.monitor_in_button, (Gtk::Widget*) &b.monitor_disk_button,
	       (Gtk::Widget*) &b.auto_input_button, (Gtk::Widget*) &b.latency_button }) {
		height->add_widget (*w);
	}
	for (SorrelButton& a : b.action_script_call_btn) {
		height->add_widget (a);
	}
	Glib::RefPtr<Gtk::SizeGroup> monitor = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	monitor->add_widget (b.monitor_in_button);
	monitor->add_widget (b.monitor_disk_button);

	transport_frame.set_name ("TransportFrame");
	transport_frame.set_shadow_type (Gtk::SHADOW_NONE);
	// A table has no window of its own to draw a background on or to receive events; the event box
	// around it provides one. It is managed, so the frame it is added to owns it.
	Gtk::EventBox* ebox = Gtk::manage (new Gtk::EventBox);
	transport_frame.add (*ebox);
	ebox->add (b.transport_table);
	Gtk::Table& t = b.transport_table;
	t.set_col_spacings (0);
	t.set_row_spacings (4);
	t.set_border_width (0);

	for (SorrelButton* a : { &b.solo_alert_button, &b.audition_alert_button, &b.feedback_alert_button }) {
		/* a lit body and the text: no frame, no LED */
		a->set_elements (SorrelButton::Element (SorrelButton::Body | SorrelButton::Text));
		a->set_layout_font (UIConfiguration::instance ().get_SmallerFont ());
	}
	// The box is homogeneous, so the three alerts share the height of both rows equally.
	Gtk::VBox* alerts = Gtk::manage (new Gtk::VBox (true, 1));
	alerts->pack_start (b.solo_alert_button, true, true);
	alerts->pack_start (b.audition_alert_button, true, true);
	alerts->pack_start (b.feedback_alert_button, true, true);

	using Gtk::EXPAND;
	using Gtk::FILL;
	using Gtk::SHRINK;
	// A dividing line over both rows in a column of its own, for places where it stays whatever is
	// hidden. The spacers beside the option groups are members of the bar instead, because
	// repack_transport_hbox shows and hides them with their group.
	auto sep = [&t] (int col) {
		t.attach (*Gtk::manage (new SorrelVSpacer (0.75f)), col, col + 1, 0, 2, SHRINK, EXPAND | FILL, 3, 0);
	};
	b.sync_button.set_name ("transport active option button");
	// Reserves room for a long source name, so the button need not change its width when the
	// source changes. In a Q_ text the part before the bar is context for translators;
	// untranslated, the button measures "M-Clk" and shows "Int.".
	b.sync_button.set_sizing_text (Q_ ("LogestSync|M-Clk"));
	b.sync_button.set_text (Q_ ("SyncSource|Int."));
	// The gap grows with the interface scale, rounded to whole pixels and not below 2: scale 1.5
	// gives (int) 3.5 = 3, and scale 0.5 gives (int) 1.5 = 1, which is raised to 2.
	Gtk::HBox* sync_row = Gtk::manage (
		new Gtk::HBox (false, std::max (2, (int) (2 * UIConfiguration::instance ().get_ui_scale () + .5))));
	sync_row->pack_start (b.sync_button, false, false);
	sync_row->pack_start (*shuttle_box, true, true);
	sync_row->pack_start (shuttle_box->info_button (), false, false);
	// The numbers are left, right, top and bottom edges in a grid of two rows. The transport
	// buttons take column 0 of the upper row, and the sync button with the shuttle takes the same
	// column below.
	t.attach (b.transport_ctrl, 0, 1, 0, 1, SHRINK, SHRINK, 0, 0);
	t.attach (*sync_row, 0, 1, 1, 2, FILL, SHRINK, 0, 0);
	sep (1);
	t.attach (b.punch_label, 2, 3, 0, 1, FILL, SHRINK, 3, 0);
	t.attach (b.rec_label, 2, 3, 1, 2, FILL, SHRINK, 3, 0);
	// In, a gap and Out fill columns 3 to 5 of the upper row, and the layered button spans the
	// same three columns beneath them. A new widget in this group has to keep the spans equal or
	// move the later columns.
	t.attach (b.punch_in_button, 3, 4, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.punch_gap_label, 4, 5, 0, 1, FILL, SHRINK, 0, 1);
	t.attach (b.punch_out_button, 5, 6, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.layered_button, 3, 6, 1, 2, FILL, SHRINK, 2, 1);
	t.attach (b.recpunch_spacer, 6, 7, 0, 2, SHRINK, EXPAND | FILL, 3, 0);
	// The reverse arrangement of the punch group: Auto-Input spans columns 7 to 9 above, with the
	// two monitor buttons and their gap below.
	t.attach (b.auto_input_button, 7, 10, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.monitor_in_button, 7, 8, 1, 2, FILL, SHRINK, 2, 1);
	t.attach (b.monitor_gap_label, 8, 9, 1, 2, FILL, SHRINK, 2, 1);
	t.attach (b.monitor_disk_button, 9, 10, 1, 2, FILL, SHRINK, 2, 1);
	t.attach (b.monitoring_spacer, 10, 11, 0, 2, SHRINK, EXPAND | FILL, 3, 0);
	t.attach (b.latency_button, 11, 12, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.io_latency_label, 11, 12, 1, 2, SHRINK, EXPAND | FILL, 2, 0);
	t.attach (b.pdc_latency_value, 12, 13, 0, 1, SHRINK, EXPAND | FILL, 2, 0);
	t.attach (b.io_latency_value, 12, 13, 1, 2, SHRINK, EXPAND | FILL, 2, 0);
	t.attach (b.latency_spacer, 13, 14, 0, 2, SHRINK, EXPAND | FILL, 3, 0);
	t.attach (b.follow_range_button, 14, 15, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.auto_return_button, 14, 15, 1, 2, FILL, SHRINK, 2, 1);
	sep (15);
	// The clock is two columns wide, so its two info buttons fit side by side under it, one column
	// each.
	t.attach (*primary_clock, 16, 18, 0, 1, FILL, SHRINK, 2, 0);
	t.attach (primary_clock->left_info_button, 16, 17, 1, 2, FILL, SHRINK, 2, 0);
	t.attach (primary_clock->right_info_button, 17, 18, 1, 2, FILL, SHRINK, 2, 0);
	sep (18);
	// The first free column after the primary clock and its divider. The places that follow are
	// counted from it, so leaving out the secondary clock closes the gap.
	int col = 19;
	if (!SORREL::Profile->get_small_screen ()) {
		t.attach (*secondary_clock, 19, 21, 0, 1, FILL, SHRINK, 2, 0);
		t.attach (secondary_clock->left_info_button, 19, 20, 1, 2, FILL, SHRINK, 2, 0);
		t.attach (secondary_clock->right_info_button, 20, 21, 1, 2, FILL, SHRINK, 2, 0);
		// A show_all on the window passes over these widgets; update_clock_visibility is called
		// further down, once the grid is filled.
		secondary_clock->set_no_show_all ();
		secondary_clock->left_info_button.set_no_show_all ();
		secondary_clock->right_info_button.set_no_show_all ();
		b.secondary_clock_spacer = Gtk::manage (new SorrelVSpacer (0.75f));
		t.attach (*b.secondary_clock_spacer, 21, 22, 0, 2, SHRINK, EXPAND | FILL, 3, 0);
		b.secondary_clock_spacer->set_no_show_all ();
		col = 22;
	}
	// With the secondary clock, col is 22: the alerts are in 22, the stretching box in 23, the
	// script buttons in 24 to 29 and the page buttons in 30. On a small screen col is 19 and these
	// become 19, 20, 21 to 26 and 27.
	t.attach (*alerts, col, col + 1, 0, 2, SHRINK, EXPAND | FILL, 2, 0);
	t.attach (transport_hbox, col + 1, col + 2, 0, 2, EXPAND | FILL, EXPAND | FILL, 2, 0);
	// Twelve buttons in six columns, filled from top to bottom: k = 0 and 1 share column col + 2,
	// and k = 11 lands in col + 7 in the lower row.
	for (int k = 0; k < 12; ++k) {
		int const c = col + 2 + k / 2;
		t.attach (b.action_script_call_btn[k], c, c + 1, k % 2, k % 2 + 1, FILL, SHRINK, 1, 1);
	}
	/* the columns of buttons the configuration shows */
	parameter_changed ("action-table-columns");
	// Offset 8 is the first column after the six columns of script buttons. Changing the number of
	// those columns means changing this offset too.
	t.attach (*editor_page_button, col + 8, col + 9, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (*mixer_page_button, col + 8, col + 9, 1, 2, FILL, SHRINK, 2, 1);

	// Takes the button's first state from the engine's flag, and touches the button only if the
	// two differ.
	if (b.latency_button.get_active () != SORREL::Latent::_zero_latency) {
		b.latency_button.set_active (SORREL::Latent::_zero_latency);
	}
	b.pdc_latency_value.set_alignment (1.0, 0.5);
	b.io_latency_value.set_alignment (1.0, 0.5);
	// Both values get the width of a sample text and are aligned to the right, so the bar does not
	// shift while the figures change.
	for (Gtk::Label* l : { &b.pdc_latency_value, &b.io_latency_value }) {
		int w, h;
		l->create_pango_layout ("1000 spl")->get_pixel_size (w, h);
		l->set_size_request (w, -1);
	}
	// These calls need the finished grid and bar. Without a session the latency texts become "--",
	// and the two calls after it apply the configuration to the widgets just placed.
	session_latency_updated ();
	repack_transport_hbox ();
	update_clock_visibility ();
	b.feedback_alert_button.set_sensitive (false);
	b.audition_alert_button.set_sensitive (false);
	// Switches off what is in the list at this moment; an action pushed onto it later is not
	// affected by this call.
	ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, false);
	shuttle_box->set_sensitive (false);
}

// A right click opens the menu of the view: for "editor" the path is
// "/ui/editorTabbableButtonMenu". The click counts as handled even if no such menu is found, so it
// does not go on to the button. Other mouse buttons return false and do.
bool
SORREL_UI::tabbable_visibility_button_press (GdkEventButton* ev, std::string const& name)
{
	if (ev->button != 3) {
		return false;
	}
	if (Gtk::Menu* m =
		    dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ui/" + name + "TabbableButtonMenu"))) {
		m->popup (3, ev->time);
	}
	return true;
}

// Rebuilds the flexible part of the bar from the configuration and can be called again at any
// time: each item is taken out if it is in and put back if it is wanted. Before the bar exists it
// does nothing.
void
SORREL_UI::repack_transport_hbox ()
{
	if (!_transport_bar) {
		return;
	}
	TransportBarWidgets& b = *_transport_bar;
	UIConfiguration& c = UIConfiguration::instance ();

	if (time_info_box) {
		// A widget can have one parent only, so it has to leave the box before it is packed again.
		// Taking it out also gives it its place anew, as the box arranges its children in packing
		// order.
		if (time_info_box->get_parent ()) {
			transport_hbox.remove (*time_info_box);
		}
		if (c.get_show_toolbar_selclock ()) {
			transport_hbox.pack_start (*time_info_box, false, false);
			time_info_box->show ();
		}
	}
	/* the mini-timeline second, whichever order the two came back in */
	if (mini_timeline->get_parent ()) {
		transport_hbox.remove (*mini_timeline);
	}
	if (c.get_show_mini_timeline ()) {
		transport_hbox.pack_start (*mini_timeline, true, true);
		mini_timeline->show ();
	}
	/* the meter group at the right end, the meter between its spacers */
	if (editor_meter) {
		if (editor_meter_table->get_parent ()) {
			transport_hbox.remove (*editor_meter_table);
		}
		// One test serves both spacers, because they are packed and removed as a pair. Packing or
		// removing one without the other would break this.
		if (b.meter_spacer_right.get_parent ()) {
			transport_hbox.remove (b.meter_spacer_right);
			transport_hbox.remove (b.meter_spacer_left);
		}
		if (c.get_show_editor_meter ()) {
			// pack_end fills from the right edge inwards, so the right spacer is packed first and
			// the left one last.
			transport_hbox.pack_end (b.meter_spacer_right, false, false, 3);
			transport_hbox.pack_end (*editor_meter_table, false, false);
			transport_hbox.pack_end (b.meter_spacer_left, false, false, 3);
			b.meter_spacer_right.show ();
			editor_meter_table->show ();
			b.meter_spacer_left.show ();
		}
	} else if (b.meter_spacer_right.get_parent ()) {
		// There is no meter any more, but its spacers are still in the box from an earlier call;
		// they would leave an empty space at the right end.
		transport_hbox.remove (b.meter_spacer_right);
		transport_hbox.remove (b.meter_spacer_left);
	}

	/* a hidden group stays hidden through the main window's show-all */
	auto show = [] (bool yn, std::initializer_list<Gtk::Widget*> ws) {
		for (Gtk::Widget* w : ws) {
			// The flag is set in both directions, so a group that is switched on again takes part
			// in show_all once more.
			w->set_no_show_all (!yn);
			if (yn) {
				w->show ();
			} else {
				w->hide ();
			}
		}
	};
	show (c.get_show_toolbar_monitoring (),
	      { &b.monitor_in_button, &b.monitor_disk_button, &b.auto_input_button, &b.monitoring_spacer });
	show (c.get_show_toolbar_recpunch (), { &b.punch_label, &b.rec_label, &b.punch_in_button, &b.punch_out_button,
						&b.layered_button, &b.recpunch_spacer });
	show (c.get_show_toolbar_latency (),
	      { &b.latency_button, &b.pdc_latency_value, &b.io_latency_label, &b.io_latency_value, &b.latency_spacer });
}

// Writes the two latency figures. Without a session both show "--"; without a bar there is nothing
// to write to.
void
SORREL_UI::session_latency_updated ()
{
	if (!_transport_bar) {
		return;
	}
	if (!_session) {
		_transport_bar->pdc_latency_value.set_text ("--");
		_transport_bar->io_latency_value.set_text ("--");
		return;
	}
	// The figure is the largest signal latency among the routes, not their sum: routes with 64,
	// 512 and 0 samples give 512. A session without routes gives 0.
	SORREL::samplecnt_t pdc = 0;
	for (auto const& r : *_session->routes ().get_routes ()) {
		pdc = std::max (pdc, r->signal_latency ());
	}
	float const rate = _session->nominal_sample_rate ();
	_transport_bar->pdc_latency_value.set_text (SORREL_UI_UTILS::samples_as_time_string (pdc, rate, false));
	_transport_bar->io_latency_value.set_text (
		SORREL_UI_UTILS::samples_as_time_string (_session->latency ().worst_latency_preroll (), rate, false));
}

// Can run before setup_transport, since it asks transport_bar () for the widgets, which makes them
// if necessary. Both clocks must exist by then.
void
SORREL_UI::setup_tooltips ()
{
	TransportBarWidgets& b = transport_bar ();
	struct Tip {
		Gtk::Widget* widget;
		const char* text;
	};
	Tip const tips[] = {
		{ &b.auto_return_button, N_ ("Return to last playback start when stopped") },
		{ &b.follow_range_button, N_ ("Playhead follows Range tool clicks, and Range selections") },
		{ &b.auto_input_button, N_ ("Track Input Monitoring automatically follows transport state") },
		{ &b.solo_alert_button, N_ ("When active, something is soloed.\nClick to de-solo everything") },
		{ &b.audition_alert_button,
		  N_ ("When active, auditioning is taking place.\nClick to stop the audition") },
		{ &b.feedback_alert_button, N_ ("When active, there is a feedback loop.") },
		{ error_alert_button_ptr.get (), N_ ("Show Error Log and acknowledge warnings") },
		{ &b.latency_button,
		  N_ ("Disable all Plugin Delay Compensation. This results in the shortest delay from live input to "
		      "output, but any paths with delay-causing plugins will sound later than those without.") },
	};
	for (Tip const& t : tips) {
		// The log button is held by a pointer that may be empty, so the entry is tested before
		// use.
		if (t.widget) {
			t.widget->set_tooltip_text (_ (t.text));
		}
	}
	// Set as markup, so the tags are interpreted and a translation has to keep them balanced. The
	// "%1" takes the translated clock name, which lets both clocks share one text.
	char const* const clock_tip =
		N_ ("<b>%1</b> right-click to set display mode. Click to edit, click+drag a digit or mouse-over+scroll "
		    "wheel to modify.\nText edits: right-to-left overwrite <tt>Esc</tt>: cancel; <tt>Enter</tt>: "
		    "confirm; postfix the edit with '+' or '-' to enter delta times.\n");
	primary_clock->set_tooltip_markup (string_compose (_ (clock_tip), _ ("Primary Clock")));
	secondary_clock->set_tooltip_markup (string_compose (_ (clock_tip), _ ("Secondary Clock")));
}

// A right click leads to the transport page of the preferences. Returning true keeps that click
// from the button's own handler, and false lets the others through.
bool
SORREL_UI::sync_button_clicked (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	show_tabbable (rc_option_editor);
	rc_option_editor->set_current_page (_ ("Transport"));
	return true;
}

// The same for the metronome button, with its own page. As there, the page is named by its
// translated title.
bool
SORREL_UI::click_button_clicked (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	show_tabbable (rc_option_editor);
	rc_option_editor->set_current_page (_ ("Metronome"));
	return true;
}

// Returns null while there is no bar and does not create one, so callers have to test the result.
TransportControlUI*
SORREL_UI::transport_control_ptr ()
{
	return _transport_bar ? &_transport_bar->transport_ctrl : 0;
}

// Brings the bar and the screen saver into line with the transport. It also handles the absence of
// a session, when the layered button is switched off and the rest is skipped.
void
SORREL_UI::map_transport_state ()
{
	bool const recording = _session && _session->record ().record_status () == SORREL::SessionRecord::Recording;
	// Done before the session test on purpose: with no session, recording is false, so closing one
	// while it records lifts the inhibition. In the other modes this method leaves the screen
	// saver alone.
	if (UIConfiguration::instance ().get_screen_saver_mode () == SORREL::InhibitWhileRecording) {
		SORREL_UI_UTILS::inhibit_screensaver (recording);
	}
	if (!_session) {
		if (_transport_bar) {
			_transport_bar->layered_button.set_sensitive (false);
		}
		return;
	}
	shuttle_box->map_transport_state ();
	const bool moving = _session->transport ().transport_speed () != 0;
	if (_transport_bar) {
		/* the mode cannot change under a take being recorded */
		_transport_bar->layered_button.set_sensitive (!moving || !recording);
	}
	// The disk space is refreshed when the transport is stopped and left alone while it rolls.
	if (!moving) {
		update_disk_space ();
	}
}

SorrelWidgets::SorrelButton&
SORREL_UI::layered_button ()
{
	return transport_bar ().layered_button;
}

SorrelWidgets::SorrelButton&
SORREL_UI::sync_button ()
{
	return transport_bar ().sync_button;
}

// Flips the session's setting and leaves the button's look untouched. Without a session the click
// has no effect.
void
SORREL_UI::layered_button_clicked ()
{
	if (_session) {
		_session->config.set_layered_record_mode (!_session->config.get_layered_record_mode ());
	}
}

// Asks the transport to start or stop looping; it needs a session with a loop location and
// otherwise does nothing. Stopping passes false, false, while starting passes true and, as second
// flag, the opposite of the loop-is-mode setting.
void
SORREL_UI::toggle_session_auto_loop ()
{
	if (!_session) {
		return;
	}
	SORREL::Location* loop = _session->locations ()->auto_loop_location ();
	if (!loop) {
		return;
	}
	if (_session->transport ().get_play_loop ()) {
		_session->transport ().request_play_loop (false, false);
	} else {
		_session->transport ().request_play_loop (true, !SORREL::Config->get_loop_is_mode ());
	}
	// The loop is made visible in both cases, after a request to stop as well as after one to
	// start.
	loop->set_hidden (false, this);
}

namespace {

// Ties the name of a saved property to the control whose id it holds. The pointer is shared, so
// the list keeps the controls alive while it is in use.
struct ControllableProperty {
	const char* name;
	boost::shared_ptr<Kiln::Controllable> controllable;
};

/* the names the ids are saved under */
std::vector<ControllableProperty>
controllable_properties (TransportControlProvider const& t, boost::shared_ptr<Kiln::Controllable> shuttle)
{
	// Saving and restoring both go through this one list, so they cannot disagree. A changed name
	// means that ids saved under the old one are no longer found, and those controls keep the ids
	// they have.
	return {
		{ "roll", t.roll_controllable },
		{ "stop", t.stop_controllable },
		{ "goto-start", t.goto_start_controllable },
		{ "goto-end", t.goto_end_controllable },
		{ "auto-loop", t.auto_loop_controllable },
		{ "play-selection", t.play_selection_controllable },
		{ "rec", t.rec_controllable },
		{ "shuttle", shuttle },
	};
}

} // namespace

// Gives the transport controls back their saved ids, so that whatever refers to them by id finds
// them again. A missing or unreadable id affects its own control alone, and the result is 0 in
// either case.
int
SORREL_UI::set_transport_controllable_state (XMLNode const& node)
{
	std::vector<ControllableProperty> const props = controllable_properties (*this, shuttle_box->controllable ());
	for (ControllableProperty const& p : props) {
		std::string value;
		if (!node.get_property (p.name, value)) {
			continue;
		}
		// The text is first parsed into a local id. A value that is no id is reported and skipped
		// here, before it reaches the control.
		Kiln::ID id (0);
		if (!id.string_assign (value)) {
			Kiln::warning << string_compose (
						 _ ("The saved id \"%1\" of the transport control \"%2\" is not an id: "
						    "it keeps a new one."),
						 value, p.name)
				      << endmsg;
			continue;
		}
		p.controllable->set_id (value);
		/* ids made from now on do not collide with the restored one */
		Kiln::ID::init_counter (id.get_id () + 1);
	}
	return 0;
}

// The node is allocated here and not kept, so it passes to the caller, who has to put it into a
// tree or delete it.
XMLNode&
SORREL_UI::get_transport_controllable_state ()
{
	XMLNode* node = new XMLNode ("TransportControllables");
	std::vector<ControllableProperty> const props = controllable_properties (*this, shuttle_box->controllable ());
	for (ControllableProperty const& p : props) {
		node->set_property (p.name, p.controllable->id ().to_s ());
	}
	return *node;
}

// Punching needs a range to punch in and out of, so both actions are on only while the session has
// a punch location. With no session they go off as well, which makes this suitable to call after
// either changes.
void
SORREL_UI::set_punch_sensitivity ()
{
	bool const can = _session && _session->locations ()->auto_punch_location ();
	for (const char* n : { "TogglePunchIn", "TogglePunchOut" }) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Transport", n, false)) {
			a->set_sensitive (can);
		}
	}
}

// The shown compensation and I/O latency texts, in that order, read back from the labels. They are
// as fresh as the last session_latency_updated; without a bar both are empty.
std::pair<std::string, std::string>
SORREL_UI::latency_texts () const
{
	if (!_transport_bar) {
		return std::make_pair (std::string (), std::string ());
	}
	return std::make_pair (_transport_bar->pdc_latency_value.get_text (),
			       _transport_bar->io_latency_value.get_text ());
}
