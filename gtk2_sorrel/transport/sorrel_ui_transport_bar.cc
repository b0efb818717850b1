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
#include "sorrel/gui_support.h"
#include "sorrel/latent.h"

#include "app/i18n.h"
#include "app/sorrel_ui.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "main_window/actions.h"
#include "mixer/mixer_ui.h"
#include "preferences/rc_option_editor.h"
#include "transport/main_clock.h"
#include "transport/shuttle_control.h"
#include "transport/transport_bar.h"

using SorrelWidgets::SorrelButton;
using SorrelWidgets::SorrelVSpacer;

// Makes the widget set on the first call and returns the same object from then on, so it doesn't
// matter which caller comes first. _transport_bar owns it, and the reference holds until that
// pointer is reset.
SORREL_UI::TransportBarWidgets&
SORREL_UI::transport_bar ()
{
	if (!_transport_bar) {
		_transport_bar.reset (new TransportBarWidgets);
	}
	return *_transport_bar;
}

// Works in a fixed order: actions, names and texts, page buttons, layout, starting state. The page
// buttons, the clocks and shuttle_box are dereferenced here, and editor, mixer and
// rc_option_editor are bound by their present values, so they have to exist before this runs. It
// is a one-time step: a second run would connect the page button handlers again and attach widgets
// that already have a parent.
void
SORREL_UI::setup_transport ()
{
	TransportBarWidgets& b = transport_bar ();
	using ActionManager::get_action;

	struct Bound {
		SorrelButton* button;
		const char* group;
		const char* action;
	};
	// The layered, audition and feedback buttons are not in this table; below they get a style
	// name and a text but no action.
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
	};
	for (Bound const& x : bound) {
		x.button->set_related_action (get_action (x.group, x.action));
	}
	b.transport_ctrl.map_actions ();

	struct Named {
		SorrelButton* button;
		const char* style;
		const char* text;
	};
	// N_ just marks a string for the translators; the lookup is the _() in the loop below. The
	// sync button is set up separately because its text carries a context prefix and needs Q_.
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
	/* the engine has no layered-record mode to switch */
	b.layered_button.set_sensitive (false);

	struct Page {
		SorrelButton* button;
		// Stays untranslated because tabbable_visibility_button_press() builds a menu path from
		// it; title is the translated word for the tooltip.
		const char* name;
		std::string title;
		SorrelWidgets::Tabbable* tabbable;
	};
	// A C-style cast to a base class adjusts the pointer only where the full class definition is
	// visible. With a mere forward declaration it would compile too, but reinterpret the address.
	Page const pages[] = {
		{ editor_page_button.get (), "editor", _ ("Editor"), (SorrelWidgets::Tabbable*) editor },
		{ mixer_page_button.get (), "mixer", _ ("Mixer"), (SorrelWidgets::Tabbable*) mixer },
		{ preferences_page_button.get (), "preferences", _ ("Preferences"),
		  (SorrelWidgets::Tabbable*) rc_option_editor },
	};
	for (Page const& p : pages) {
		// sigc::bind stores copies of the pointer and, below, of the name, so the handlers don't
		// depend on this local array once the function returns.
		p.button->signal_drag_failed ().connect (
			sigc::bind (sigc::mem_fun (*this, &SORREL_UI::page_button_drag_failed), p.tabbable), true);
		p.button->set_name ("page switch button");
		// The false connects ahead of the button's own press handler, so a right click can be
		// consumed for the menu before the button reacts to it.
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

	b.punch_label.set_text (_ ("Punch:"));
	b.rec_label.set_text (_ ("Rec:"));
	b.io_latency_label.set_text (_ ("I/O Latency:"));

	// Keeps In and Out equally wide whatever the length of their translations. The widgets hold
	// references to the size group, so it outlives this local pointer.
	Glib::RefPtr<Gtk::SizeGroup> punch = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	punch->add_widget (b.punch_in_button);
	punch->add_widget (b.punch_out_button);
	Glib::RefPtr<Gtk::SizeGroup> monitor = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	monitor->add_widget (b.monitor_in_button);
	monitor->add_widget (b.monitor_disk_button);

	transport_frame.set_name ("TransportFrame");
	transport_frame.set_shadow_type (Gtk::SHADOW_NONE);
	// A table has no window of its own, and the event box supplies one. The box is managed and
	// goes with the frame; the table is a member of the widget set.
	Gtk::EventBox* ebox = Gtk::manage (new Gtk::EventBox);
	transport_frame.add (*ebox);
	ebox->add (b.transport_table);
	Gtk::Table& t = b.transport_table;
	t.set_col_spacings (0);
	t.set_row_spacings (4);
	t.set_border_width (0);

	Gtk::VBox* alerts = Gtk::manage (new Gtk::VBox (true, 1));
	alerts->pack_start (b.solo_alert_button, true, true);
	alerts->pack_start (b.audition_alert_button, true, true);
	alerts->pack_start (b.feedback_alert_button, true, true);

	using Gtk::EXPAND;
	using Gtk::FILL;
	using Gtk::SHRINK;
	// Fills one column across both rows. The numbers passed in have to be columns that the attach
	// calls around them leave free, such as 6 between the punch and monitoring groups.
	auto sep = [&t] (int col) {
		t.attach (*Gtk::manage (new SorrelVSpacer (0.75f)), col, col + 1, 0, 2, SHRINK, EXPAND | FILL, 3, 0);
	};
	b.sync_button.set_name ("transport active option button");
	// Q_ looks up the whole string but shows just the part after the bar, so without a translation
	// the button reads "Int.".
	b.sync_button.set_text (Q_ ("SyncSource|Int."));
	// The spacing is twice the UI scale, rounded, but at least 2: a scale of 1.5 gives 3, while
	// 0.5 gives 1 and is raised to 2.
	Gtk::HBox* sync_row = Gtk::manage (
		new Gtk::HBox (false, std::max (2, (int) (2 * UIConfiguration::instance ().get_ui_scale () + .5))));
	sync_row->pack_start (b.sync_button, false, false);
	// The one child that expands, so the shuttle takes the width that the sync and speed buttons
	// leave.
	sync_row->pack_start (*shuttle_box, true, true);
	sync_row->pack_start (shuttle_box->info_button (), false, false);
	t.attach (b.transport_ctrl, 0, 1, 0, 1, SHRINK, SHRINK, 0, 0);
	t.attach (*sync_row, 0, 1, 1, 2, FILL, SHRINK, 0, 0);
	sep (1);
	t.attach (b.punch_label, 2, 3, 0, 1, FILL, SHRINK, 3, 0);
	t.attach (b.rec_label, 2, 3, 1, 2, FILL, SHRINK, 3, 0);
	t.attach (b.punch_in_button, 3, 4, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.punch_gap_label, 4, 5, 0, 1, FILL, SHRINK, 0, 1);
	t.attach (b.punch_out_button, 5, 6, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.layered_button, 3, 6, 1, 2, FILL, SHRINK, 2, 1);
	sep (6);
	t.attach (b.auto_input_button, 7, 10, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.monitor_in_button, 7, 8, 1, 2, FILL, SHRINK, 2, 1);
	t.attach (b.monitor_gap_label, 8, 9, 1, 2, FILL, SHRINK, 2, 1);
	t.attach (b.monitor_disk_button, 9, 10, 1, 2, FILL, SHRINK, 2, 1);
	sep (10);
	t.attach (b.latency_button, 11, 12, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.io_latency_label, 11, 12, 1, 2, SHRINK, EXPAND | FILL, 2, 0);
	t.attach (b.pdc_latency_value, 12, 13, 0, 1, SHRINK, EXPAND | FILL, 2, 0);
	t.attach (b.io_latency_value, 12, 13, 1, 2, SHRINK, EXPAND | FILL, 2, 0);
	sep (13);
	t.attach (b.follow_range_button, 14, 15, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (b.auto_return_button, 14, 15, 1, 2, FILL, SHRINK, 2, 1);
	sep (15);
	t.attach (*primary_clock, 16, 18, 0, 1, FILL, SHRINK, 2, 0);
	t.attach (primary_clock->left_info_button, 16, 17, 1, 2, FILL, SHRINK, 2, 0);
	t.attach (primary_clock->right_info_button, 17, 18, 1, 2, FILL, SHRINK, 2, 0);
	sep (18);
	// First free column after the clocks: 19 on a small screen, otherwise 22. The rest is placed
	// relative to it, so the alerts, transport_hbox and the page buttons land in columns 22, 23
	// and 30, or 19, 20 and 27.
	int col = 19;
	if (!SORREL::Profile->get_small_screen ()) {
		t.attach (*secondary_clock, 19, 21, 0, 1, FILL, SHRINK, 2, 0);
		t.attach (secondary_clock->left_info_button, 19, 20, 1, 2, FILL, SHRINK, 2, 0);
		t.attach (secondary_clock->right_info_button, 20, 21, 1, 2, FILL, SHRINK, 2, 0);
		// Keeps a show_all() on a parent from revealing a clock that is meant to be hidden. The
		// info buttons are separate children of the table and need the same.
		secondary_clock->set_no_show_all ();
		secondary_clock->left_info_button.set_no_show_all ();
		secondary_clock->right_info_button.set_no_show_all ();
		sep (21);
		col = 22;
	}
	t.attach (*alerts, col, col + 1, 0, 2, SHRINK, EXPAND | FILL, 2, 0);
	// The only cell that expands sideways, so it absorbs spare width and pushes the page buttons
	// to the right.
	t.attach (transport_hbox, col + 1, col + 2, 0, 2, EXPAND | FILL, EXPAND | FILL, 2, 0);
	t.attach (*editor_page_button, col + 8, col + 9, 0, 1, FILL, SHRINK, 2, 1);
	t.attach (*mixer_page_button, col + 8, col + 9, 1, 2, FILL, SHRINK, 2, 1);

	// The button reads "Disable PDC", so active corresponds to _zero_latency being true.
	if (b.latency_button.get_active () != SORREL::Latent::_zero_latency) {
		b.latency_button.set_active (SORREL::Latent::_zero_latency);
	}
	update_clock_visibility ();
	b.feedback_alert_button.set_sensitive (false);
	b.audition_alert_button.set_sensitive (false);
	// The transport actions and the shuttle start out insensitive and have to be enabled elsewhere
	// once they can be used.
	ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, false);
	shuttle_box->set_sensitive (false);
}

// Handles the right button only; false lets other clicks go on to the button itself. The name
// "mixer" leads to the menu "/ui/mixerTabbableButtonMenu".
bool
SORREL_UI::tabbable_visibility_button_press (GdkEventButton* ev, std::string const& name)
{
	if (ev->button != 3) {
		return false;
	}
	// The cast gives null for a missing widget as well as for one that isn't a menu. Nothing pops
	// up then, but the right click still counts as handled.
	if (Gtk::Menu* m =
		    dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ui/" + name + "TabbableButtonMenu"))) {
		m->popup (3, ev->time);
	}
	return true;
}
