/* NewUserWizard: the assistant of a user's first start. It asks for the
 * default folder of new sessions, the monitoring model and whether to use
 * a monitor bus, writes the answers into the engine configuration, copies
 * the demo sessions and leaves the first-run marker behind.
 *
 * GUI thread only. It answers once through signal_response and never
 * hides or deletes itself: its owner does.
 */
#pragma once

#include <gtkmm/assistant.h>
#include <gtkmm/box.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

class NewUserWizard : public Gtk::Assistant
{
public:
	/* throws failed_constructor without the program's 48-pixel icon */
	NewUserWizard ();
	~NewUserWizard ();

	/* true until the first-run marker of this version exists */
	static bool required ();

	sigc::signal1<void, int>& signal_response () { return _signal_response; }

	/* for tests */
	Gtk::FileChooserButton& default_dir_chooser_ref () { return default_dir_chooser; }
	Gtk::RadioButton& use_monitor_bus_radio_ref () { return use_monitor_bus_radio; }
	Gtk::RadioButton& external_monitoring_radio_ref () { return external_monitoring_radio; }
	bool config_is_modified () const { return config_modified; }

protected:
	bool on_delete_event (GdkEventAny*);
	void on_apply ();
	void on_cancel ();

private:
	bool config_modified;
	Glib::RefPtr<Gdk::Pixbuf> icon_pixbuf;
	Gtk::FileChooserButton default_dir_chooser;
	Gtk::VBox monitoring_vbox;
	Gtk::Label monitoring_label;
	Gtk::RadioButton external_monitoring_radio;
	Gtk::RadioButton playback_monitoring_radio;
	Gtk::VBox monitor_section_vbox;
	Gtk::Label monitor_section_label;
	Gtk::RadioButton use_monitor_bus_radio;
	Gtk::RadioButton master_bus_only_radio;
	sigc::signal1<void, int> _signal_response;

	void setup_first_page ();
	void setup_new_user_page ();
	void setup_monitoring_choice_page ();
	void setup_monitor_section_choice_page ();
	void setup_final_page ();
	void config_changed ();
	void default_dir_changed ();
	void copy_demo_sessions ();
};
