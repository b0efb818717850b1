/* PluginUIWindow: the editor window of one plug-in insert: a bar (Bypass,
 * the presets' drop-down with Add, Save and Delete, A/B compare, the
 * latency, which opens the latency override window, the preset
 * browser's button, Pinout for the pin window) over the plug-in's description,
 * when it has one, and the editor: the plug-in's own one when it was
 * asked for and the plug-in has one this program can embed (an LV2 one,
 * running from the window's first show on), the generic one otherwise
 * (GenericPluginUI), whose outputs are polled while the window is mapped.
 *
 * The "Select Preset" tool window and its browser are built on the first
 * press of the button and live as long as this window.
 *
 * GUI thread only. Engine changes reach the widgets through the GUI
 * event loop. */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/expander.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>

#include "kiln/scoped_connections.h"
#include "sorrel/plugin.h"

#include "config/sorrel_window.h"
#include "controls/sorrel_dropdown.h"
#include "processors/generic_plugin_ui.h"

namespace SORREL {
class AutomationControl;
class MidiTrack;
class PluginInsert;
} // namespace SORREL

namespace SorrelWidgets {
class SorrelDropdown;
}

class APianoKeyboard;

class LatencyWindow;
class LV2PluginUI;
class PluginEqGui;
class PluginLoadStatsGui;
class PluginPresetsUI;

class PluginUIWindow : public SorrelWindow
{
public:
	/* scrollable: the generic editor scrolls vertically and the window
	 * opens at most 600 pixels high */
	PluginUIWindow (boost::shared_ptr<SORREL::PluginInsert>, bool scrollable, bool ask_for_own_editor);
	~PluginUIWindow ();

	boost::shared_ptr<SORREL::PluginInsert> insert () const { return _insert; }
	bool own_editor_asked () const { return _own_editor_asked; }
	/* whether the insert's plug-in has an editor of its own shown here */
	static bool has_own_editor (SORREL::PluginInsert const&);
	/* the insert went away: nothing follows it any more */
	bool going_away () const { return _going_away; }
	/* the plug-in's own editor, when the window shows it */
	LV2PluginUI* own_editor () const { return _own_editor; }

	/* builds the browser's window on first use and shows it */
	void show_presets ();
	Gtk::Window* presets_window () const { return _presets_window; }
	PluginPresetsUI* presets_ui () const { return _presets_ui; }

	GenericPluginUI& controls () { return _controls; }

	/* the bar, for the tests */
	Gtk::ToggleButton& bypass_button () { return _bypass_button; }
	SorrelWidgets::SorrelDropdown& preset_dropdown () { return _preset_dropdown; }
	/* "*" while the loaded preset's values were changed */
	Gtk::Label& preset_modified_label () { return _preset_modified_label; }
	Gtk::Button& save_button () { return _save_button; }
	Gtk::Button& delete_button () { return _delete_button; }
	/* a menu item of the presets' drop-down: loads its preset, the last
	 * (empty) one clears the current one */
	void preset_selected (SORREL::Plugin::PresetRecord const&);
	/* some preset of the plug-in tells more than its name */
	bool has_descriptive_presets () const;
	Gtk::ToggleButton& ab_button () { return _ab_button; }
	Gtk::Label& latency_label () { return _latency_label; }
	Gtk::Button& latency_button () { return _latency_button; }
	Gtk::Button& pinout_button () { return _pinout_button; }
	Gtk::Button& preset_browser_button () { return _presets_button; }
	Gtk::Button& reset_button () { return _reset_button; }
	/* every control back to its default, unless one plays automation;
	 * false when nothing was reset */
	bool reset_plugin_parameters ();
	/* built on the latency button's first click */
	LatencyWindow* latency_window () const { return _latency_window; }
	Gtk::Label& description_label () { return _description_label; }
	Gtk::Expander& cpu_expander () { return _cpu_expander; }
	/* built when the expander first opens */
	PluginLoadStatsGui* load_stats () const { return _load_stats; }
	Gtk::Expander& analysis_expander () { return _analysis_expander; }
	/* built when the expander first opens, kept while it is closed */
	PluginEqGui* analysis () const { return _eqgui.get (); }
	/* the controls' values as a new user preset of that name; false when
	 * it could not be saved */
	bool add_preset (std::string const& label);
	/* over the preset last loaded, a user's one */
	bool save_preset ();
	/* the preset last loaded, a user's one */
	bool delete_preset ();

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	bool _own_editor_asked;
	Gtk::VBox _vbox;
	Gtk::HBox _top_bar;
	Gtk::ToggleButton _bypass_button;
	SorrelWidgets::SorrelDropdown _preset_dropdown;
	Gtk::Label _preset_modified_label;
	/* raised around the bar's own changes to the drop-down */
	int _preset_load_blocked;
	Gtk::Button _add_button;
	Gtk::Button _save_button;
	Gtk::Button _delete_button;
	Gtk::ToggleButton _ab_button;
	Gtk::Button _latency_button;
	Gtk::Label _latency_label;
	LatencyWindow* _latency_window;
	Gtk::Button _pinout_button;
	Gtk::Button _presets_button;
	Gtk::Button _reset_button;
	Gtk::Expander _description_expander;
	Gtk::Label _description_label;
	Gtk::Expander _cpu_expander;
	PluginLoadStatsGui* _load_stats;
	void toggle_cpu_load ();
	Gtk::Expander _analysis_expander;
	std::unique_ptr<PluginEqGui> _eqgui;
	void toggle_plugin_analysis ();
	GenericPluginUI _controls;
	LV2PluginUI* _own_editor;
	Gtk::Window* _presets_window;
	PluginPresetsUI* _presets_ui;
	Kiln::ScopedConnectionList _connections;
	/* the other side of A/B: every control's value */
	std::vector<double> _ab_other;
	bool _updating;
	bool _going_away = false;

	void plugin_going_away ();
	void on_show () override;
	void on_hide () override;
	void bypass_toggled ();
	void active_changed ();
	void update_preset_list ();
	void update_preset ();
	void update_preset_modified ();
	void add_clicked ();
	void ab_toggled ();
	void update_latency ();
	void latency_button_clicked ();
	void manage_pins ();
};
