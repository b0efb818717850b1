/* PlugUIBase: what every plug-in editor shares, bound to one plug-in
 * insert: the bar above the plug-in's own controls (presets with Add,
 * Save, Delete and the browser, Reset, Pinout, Bypass, the keyboard-focus
 * button, the latency, and the Description, Plugin analysis and CPU
 * Profile expanders), kept in step with the insert, and the small windows
 * opened from it. It is no widget: each editor kind is also a box and
 * packs the bar's widgets itself. The editor window drives an editor only
 * through the virtual operations here.
 *
 * Sub-windows and expander contents are built on first use and kept
 * until the editor goes.
 *
 * GUI thread only. Engine signals reach it through the GUI event loop. */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/eventbox.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "sorrel/plugin.h"

#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"

namespace SORREL {
class PluginInsert;
class Processor;
} // namespace SORREL

class LatencyGUI;
class LatencyWindow;
class PluginEqGui;
class PluginLoadStatsGui;
class PluginPresetsUI;
class SorrelWindow;

class PlugUIBase : public virtual sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	PlugUIBase (boost::shared_ptr<SORREL::PluginInsert>);
	virtual ~PlugUIBase ();

	virtual int get_preferred_height () = 0;
	/* -1: no preference */
	virtual int get_preferred_width () = 0;
	virtual bool resizable () { return true; }
	/* true: the event was handled */
	virtual bool start_updating (GdkEventAny*) = 0;
	virtual bool stop_updating (GdkEventAny*) = 0;
	virtual void activate () {}
	virtual void deactivate () {}
	/* false keeps the window from showing itself */
	virtual bool on_window_show (std::string const& /*title*/) { return true; }
	virtual void on_window_hide () {}
	virtual void forward_key_event (GdkEventKey*) {}
	virtual void grab_focus () {}
	/* drawn by views that are not the toolkit's */
	virtual bool non_gtk_gui () const { return false; }
	/* a menu item of the presets' drop-down: loads its preset, the last
	 * (empty) one clears the current one */
	virtual void preset_selected (SORREL::Plugin::PresetRecord);

	/* true: the plug-in editor has the keyboard; false: the program's
	 * shortcuts have it back */
	sigc::signal1<void, bool> KeyboardFocusToggled;

	void update_preset_list ();
	void update_preset ();
	/* some preset of the plug-in tells more than its name */
	bool has_descriptive_presets () const;

	/* the bar's actions, also for the tests: the controls' values as a
	 * new user preset of that name, over the current user preset, and
	 * that preset removed; false when nothing was done */
	bool add_preset (std::string const& label);
	bool save_preset ();
	bool delete_preset ();
	void reset_plugin_parameters ();
	void latency_button_clicked ();
	void browse_presets ();
	void manage_pins ();
	bool focus_toggled (GdkEventButton*);
	bool bypass_button_release (GdkEventButton*);
	void set_latency_label ();

	boost::shared_ptr<SORREL::PluginInsert> insert;
	boost::shared_ptr<SORREL::Plugin> plugin;

	SorrelWidgets::SorrelDropdown preset_dropdown;
	Gtk::Label preset_modified_label;
	SorrelWidgets::SorrelButton add_button;
	SorrelWidgets::SorrelButton save_button;
	SorrelWidgets::SorrelButton delete_button;
	SorrelWidgets::SorrelButton preset_browser_button;
	SorrelWidgets::SorrelButton reset_button;
	SorrelWidgets::SorrelButton bypass_button;
	SorrelWidgets::SorrelButton pinout_button;
	Gtk::EventBox focus_button;
	Gtk::Expander description_expander;
	Gtk::Expander analysis_expander;
	Gtk::Expander cpuload_expander;
	SorrelWidgets::SorrelButton latency_button;
	SorrelWidgets::SorrelButton automation_manual_button;
	SorrelWidgets::SorrelButton automation_play_button;
	SorrelWidgets::SorrelButton automation_write_button;
	SorrelWidgets::SorrelButton automation_touch_button;
	SorrelWidgets::SorrelButton automation_latch_button;

	/* built on first use */
	LatencyGUI* latency_gui () const;
	LatencyWindow* latency_window () const { return _latency_window.get (); }
	PluginEqGui* eq_gui () const { return _eq_gui.get (); }
	PluginLoadStatsGui* stats_gui () const { return _stats_gui.get (); }
	PluginPresetsUI* preset_browser () const { return _preset_browser.get (); }
	/* an editor that shows a browser of its own hands it over: the base
	 * owns it from then on */
	void set_preset_browser (PluginPresetsUI*);
	SorrelWindow* preset_browser_window () const { return _preset_browser_window.get (); }
	Gtk::Image* focus_out_image () const { return _focus_out_image.get (); }
	Gtk::Image* focus_in_image () const { return _focus_in_image.get (); }

protected:
	/* while non-zero, a preset chosen in the drop-down is ignored */
	int preset_load_blocked;
	Kiln::ScopedConnection going_away_connection;
	Kiln::ScopedConnection active_state_connection;
	/* the editor kinds' connections to the plug-in's single controls */
	Kiln::ScopedConnectionList editor_control_connections;

	void add_plugin_setting ();
	void save_plugin_setting () { save_preset (); }
	void delete_plugin_setting () { delete_preset (); }
	void toggle_description ();
	void toggle_plugin_analysis ();
	void toggle_cpuload_display ();

	void processor_active_changed (boost::weak_ptr<SORREL::Processor>);
	void plugin_going_away ();
	void automation_state_changed ();
	void preset_added_or_removed ();
	void update_preset_modified ();

private:
	std::unique_ptr<LatencyWindow> _latency_window;
	std::unique_ptr<PluginEqGui> _eq_gui;
	std::unique_ptr<PluginLoadStatsGui> _stats_gui;
	std::unique_ptr<PluginPresetsUI> _preset_browser;
	std::unique_ptr<SorrelWindow> _preset_browser_window;
	std::unique_ptr<Gtk::Image> _focus_out_image;
	std::unique_ptr<Gtk::Image> _focus_in_image;

	bool can_reset_all_parameters () const;
	void set_modified_mark (char const*);
	void set_focus_image (Gtk::Image&);
	/* the expanders' common scheme; make answers the content, or none */
	void toggle_expander (Gtk::Expander&, std::function<Gtk::Widget*()> make, std::function<void ()> start,
			      std::function<void ()> stop, bool hide_on_collapse);
	Gtk::Window* toplevel_window () const;
};
