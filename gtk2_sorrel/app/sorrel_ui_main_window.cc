/* The application object: its main window, actions and saved GUI state. */
#include <gtkmm/accelmap.h>
#include <gtkmm/menu.h>

#include "guikit/action_manager.h"
#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/latent.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "app/i18n.h"
#include "app/program_name.h"
#include "app/sorrel_ui.h"
#include "config/ui_configuration.h"

void
SORREL_UI::install_actions ()
{
	accel_group = Gtk::AccelGroup::create ();
	_main_window.add_accel_group (accel_group);

	Glib::RefPtr<Gtk::ActionGroup> common = ActionManager::create_action_group (0, "Common");
	Glib::RefPtr<Gtk::Action> quit =
		ActionManager::register_action (common, "Quit", _("Quit"), sigc::mem_fun (*this, &SORREL_UI::finish));
	Gtk::AccelMap::add_entry ("<Actions>/Common/Quit", GDK_q, Gdk::CONTROL_MASK);
	quit->set_accel_group (accel_group);
	quit->set_accel_path ("<Actions>/Common/Quit");
	quit->connect_accelerator ();

	Glib::RefPtr<Gtk::ActionGroup> main_actions = ActionManager::create_action_group (0, "Main");
	ActionManager::register_toggle_action (main_actions, "ToggleLatencyCompensation",
	                                       _("Disable Latency Compensation"),
	                                       sigc::mem_fun (*this, &SORREL_UI::toggle_latency_switch));
}

void
SORREL_UI::toggle_latency_switch ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = ActionManager::get_toggle_action ("Main", "ToggleLatencyCompensation", false);
	if (tact && tact->get_active () != SORREL::Latent::_zero_latency) {
		/* active: latency compensation is off */
		SORREL::Latent::_zero_latency = tact->get_active ();
		SORREL::Latent::DisableSwitchChanged (); /* EMIT SIGNAL */
	}
}

void
SORREL_UI::latency_switch_changed ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = ActionManager::get_toggle_action ("Main", "ToggleLatencyCompensation", false);
	if (tact && tact->get_active () != SORREL::Latent::_zero_latency) {
		tact->set_active (SORREL::Latent::_zero_latency);
	}
}

int
SORREL_UI::setup_windows ()
{
	_main_window.set_title (PROGRAM_NAME);
	_main_window.set_default_size (900, 560);
	_main_window.signal_delete_event ().connect (sigc::mem_fun (*this, &SORREL_UI::main_window_delete_event));

	_tabs.set_show_tabs (false);

	status_bar_hpacker.set_spacing (12);
	status_bar_hpacker.set_border_width (2);
	Gtk::Label* const labels[] = { &sample_rate_label, &dsp_load_label, &disk_space_label,
	                               &timecode_format_label, &format_label, &peak_thread_work_label };
	for (Gtk::Label* l : labels) {
		status_bar_hpacker.pack_start (*l, false, false);
	}
	status_bar_event_box.add (status_bar_hpacker);
	status_bar_visibility.add (&sample_rate_label, "Audio", _("Audio"), true);
	status_bar_visibility.add (&dsp_load_label, "DSP", _("DSP"), true);
	status_bar_visibility.add (&disk_space_label, "Disk", _("Disk Space"), true);
	status_bar_visibility.add (&timecode_format_label, "TCFormat", _("Timecode Format"), true);
	status_bar_visibility.add (&format_label, "Format", _("File Format"), true);
	status_bar_visibility.add (&peak_thread_work_label, "PeakBuild", _("Peak File Work"), true);

	main_vpacker.pack_start (_tabs, true, true);
	main_vpacker.pack_end (status_bar_event_box, false, false);
	_main_window.add (main_vpacker);

	XMLNode* mnode = main_window_settings ();
	int x, y, w, h;
	if (mnode->get_property ("x", x) && mnode->get_property ("y", y)) {
		_main_window.move (x, y);
	}
	if (mnode->get_property ("w", w) && mnode->get_property ("h", h) && w > 0 && h > 0) {
		_main_window.resize (w, h);
	}

	update_title ();
	_main_window.show_all ();
	status_bar_visibility.update ();
	return 0;
}

bool
SORREL_UI::main_window_delete_event (GdkEventAny*)
{
	finish ();
	/* still here: the user kept the session */
	return true;
}

void
SORREL_UI::update_title ()
{
	if (!_session) {
		_main_window.set_title (PROGRAM_NAME);
		return;
	}
	std::string title = _session->dirty () ? "*" : "";
	title += _session->name ();
	if (_session->snapshot_name () != _session->name ()) {
		title += " (" + _session->snapshot_name () + ")";
	}
	_main_window.set_title (title + " - " + PROGRAM_NAME);
}

void
SORREL_UI::save_sorrel_state ()
{
	XMLNode* main = new XMLNode ("Main");
	if (_main_window.get_realized ()) {
		int x, y, w, h;
		_main_window.get_position (x, y);
		_main_window.get_size (w, h);
		main->set_property ("x", x);
		main->set_property ("y", y);
		main->set_property ("w", w);
		main->set_property ("h", h);
	}
	if (_session) {
		_session->add_extra_xml (*new XMLNode (*main));
	}
	SORREL::Config->add_extra_xml (*main);

	XMLNode* ui = new XMLNode ("UI");
	WM::Manager::instance ().add_state (*ui);
	ui->set_property (status_bar_visibility.get_state_name ().c_str (), status_bar_visibility.get_state_value ());
	SORREL::Config->add_extra_xml (*ui);

	SORREL::Config->save_state ();
	UIConfiguration::instance ().save_state ();
}

void
SORREL_UI::parameter_changed (std::string)
{
	/* the options the main window follows come with its widgets */
}

void
SORREL_UI::set_flat_buttons ()
{
	/* the widget set has no flat-button mode yet */
}

void
SORREL_UI::on_theme_changed ()
{
	_main_window.queue_draw ();
}

bool
SORREL_UI::key_event_handler (GdkEventKey* ev, Gtk::Window*)
{
	/* the global key bindings are the main window's accelerators */
	return ev->type == GDK_KEY_PRESS &&
	       gtk_accel_groups_activate (G_OBJECT (_main_window.gobj ()), ev->keyval, GdkModifierType (ev->state));
}

Gtk::Menu*
SORREL_UI::shared_popup_menu ()
{
	_shared_popup_menu.reset (new Gtk::Menu);
	return _shared_popup_menu.get ();
}
