/* PluginUIWindow: the editor window of one plug-in insert: a bar (Bypass,
 * the presets' drop-down with Add, Save and Delete, A/B compare, the
 * latency, which opens the latency override window, the preset
 * browser's button, Pinout for the pin window) over the plug-in's description,
 * when it has one, and the editor: the plug-in's own one when it was
 * asked for and the plug-in has one this program can embed (an LV2 one,
 * running from the window's first show on), the generic one otherwise, a row for
 * each control input of the plug-in.
 *
 * The "Select Preset" tool window and its browser are built on the first
 * press of the button and live as long as this window.
 *
 * GUI thread only. Engine changes reach the widgets through the GUI
 * event loop. */
#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>

#include "kiln/scoped_connections.h"
#include "sorrel/plugin.h"

#include "config/sorrel_window.h"

namespace SORREL {
class AutomationControl;
class PluginInsert;
} // namespace SORREL

class LatencyWindow;
class LV2PluginUI;
class PluginEqGui;
class PluginLoadStatsGui;
class PluginPresetsUI;

/* The generic editor of a plug-in insert: a row for each control input,
 * in port order: a switch for a toggled port, a drop-down for a port with
 * named values, a slider for the others; each follows its control both
 * ways, automation included. */
class GenericPluginControls : public Gtk::ScrolledWindow
{
public:
	GenericPluginControls (boost::shared_ptr<SORREL::PluginInsert>);
	~GenericPluginControls ();

	/* the row's widget of the plug-in's control input port, or none */
	Gtk::HScale* slider (uint32_t port) const;
	Gtk::CheckButton* toggle (uint32_t port) const;
	Gtk::ComboBoxText* dropdown (uint32_t port) const;

private:
	struct ControlRow {
		uint32_t port;
		boost::shared_ptr<SORREL::AutomationControl> control;
		Gtk::HScale* scale;
		Gtk::CheckButton* check;
		Gtk::ComboBoxText* combo;
		std::vector<std::pair<float, std::string>> points;
		bool updating;
	};

	Gtk::Table _table;
	std::vector<ControlRow*> _rows;
	Kiln::ScopedConnectionList _control_connections;

	ControlRow* row (uint32_t port) const;
	void widget_moved (ControlRow*);
	void control_changed (ControlRow*);
};

class PluginUIWindow : public SorrelWindow
{
public:
	PluginUIWindow (boost::shared_ptr<SORREL::PluginInsert>, bool ask_for_own_editor);
	~PluginUIWindow ();

	boost::shared_ptr<SORREL::PluginInsert> insert () const { return _insert; }
	bool own_editor_asked () const { return _own_editor_asked; }
	/* whether the insert's plug-in has an editor of its own shown here */
	static bool has_own_editor (SORREL::PluginInsert const&);
	/* the plug-in's own editor, when the window shows it */
	LV2PluginUI* own_editor () const { return _own_editor; }

	/* builds the browser's window on first use and shows it */
	void show_presets ();
	Gtk::Window* presets_window () const { return _presets_window; }
	PluginPresetsUI* presets_ui () const { return _presets_ui; }

	GenericPluginControls& controls () { return _controls; }

	/* the bar, for the tests */
	Gtk::ToggleButton& bypass_button () { return _bypass_button; }
	Gtk::ComboBoxText& preset_dropdown () { return _preset_dropdown; }
	Gtk::ToggleButton& ab_button () { return _ab_button; }
	Gtk::Label& latency_label () { return _latency_label; }
	Gtk::Button& latency_button () { return _latency_button; }
	Gtk::Button& pinout_button () { return _pinout_button; }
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
	Gtk::ComboBoxText _preset_dropdown;
	Gtk::Button _add_button;
	Gtk::Button _save_button;
	Gtk::Button _delete_button;
	Gtk::ToggleButton _ab_button;
	Gtk::Button _latency_button;
	Gtk::Label _latency_label;
	LatencyWindow* _latency_window;
	Gtk::Button _pinout_button;
	Gtk::Button _presets_button;
	Gtk::Expander _description_expander;
	Gtk::Label _description_label;
	Gtk::Expander _cpu_expander;
	PluginLoadStatsGui* _load_stats;
	void toggle_cpu_load ();
	Gtk::Expander _analysis_expander;
	std::unique_ptr<PluginEqGui> _eqgui;
	void toggle_plugin_analysis ();
	GenericPluginControls _controls;
	LV2PluginUI* _own_editor;
	Gtk::Window* _presets_window;
	PluginPresetsUI* _presets_ui;
	Kiln::ScopedConnectionList _connections;
	std::vector<SORREL::Plugin::PresetRecord> _listed;
	/* the other side of A/B: every control's value */
	std::vector<double> _ab_other;
	bool _updating;

	void on_show () override;
	void bypass_toggled ();
	void active_changed ();
	void fill_presets ();
	void preset_chosen ();
	void add_clicked ();
	void ab_toggled ();
	void update_latency ();
	void latency_button_clicked ();
	void manage_pins ();
};
