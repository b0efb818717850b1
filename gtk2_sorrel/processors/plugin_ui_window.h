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

/* The generic editor of a plug-in insert: a row for each control input,
 * in port order: a switch for a toggled port, a drop-down for a port with
 * named values, a slider for the others; each follows its control both
 * ways, automation included.
 *
 * An instrument gets a "MIDI Keyboard" expander (for the window to pack)
 * whose keys play on the spins' channel and velocity; one whose plug-in
 * tells its program per channel and names them also gets a table of the
 * 16 channels' programs. Both send to the owning MIDI track, otherwise
 * straight into the insert. A plug-in's file settings get a file chooser
 * each, which shows the plug-in's current file, also as the plug-in
 * reports it, and hands it a chosen one. */
class GenericPluginControls : public Gtk::ScrolledWindow
{
public:
	GenericPluginControls (boost::shared_ptr<SORREL::PluginInsert>);
	~GenericPluginControls ();

	/* the row's widget of the plug-in's control input port, or none */
	Gtk::HScale* slider (uint32_t port) const;
	Gtk::CheckButton* toggle (uint32_t port) const;
	Gtk::ComboBoxText* dropdown (uint32_t port) const;

	/* the file chooser of a plug-in's file setting, or none */
	Gtk::FileChooserButton* path_chooser (uint32_t key) const;

	bool instrument () const { return _keyboard != 0; }
	Gtk::Expander& keyboard_expander () { return _keyboard_expander; }
	APianoKeyboard* keyboard () const { return _keyboard; }
	Gtk::SpinButton& channel_spin () { return _channel_spin; }
	Gtk::SpinButton& velocity_spin () { return _velocity_spin; }
	/* null without the program table */
	Gtk::Frame* program_frame () const { return _program_frame; }
	/* the controls no longer follow the insert (it is going away) */
	void stop_updating ();
	SorrelWidgets::SorrelDropdown* program_selector (uint8_t channel) const
	{
		return channel < 16 ? _program_selectors[channel] : 0;
	}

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

	boost::shared_ptr<SORREL::PluginInsert> _insert;
	/* the owning MIDI track, when the insert is on one */
	boost::weak_ptr<SORREL::MidiTrack> _track;
	Gtk::VBox _content;
	Gtk::Table _table;
	std::vector<ControlRow*> _rows;
	Kiln::ScopedConnectionList _control_connections;
	std::map<uint32_t, Gtk::FileChooserButton*> _path_choosers;
	sigc::connection _path_watch;

	Gtk::Expander _keyboard_expander;
	APianoKeyboard* _keyboard;
	Gtk::VBox _keyboard_box;
	Gtk::Adjustment _velocity_adjustment;
	Gtk::SpinButton _velocity_spin;
	Gtk::Adjustment _channel_adjustment;
	Gtk::SpinButton _channel_spin;

	Gtk::Frame* _program_frame;
	SorrelWidgets::SorrelDropdown* _program_selectors[16];
	/* bank * 128 + program to the patch's name */
	std::map<uint32_t, std::string> _program_names;
	Kiln::ScopedConnectionList _program_connections;

	ControlRow* row (uint32_t port) const;
	void widget_moved (ControlRow*);
	void control_changed (ControlRow*);

	void build_path_rows (uint32_t& row);
	void path_property_changed (uint32_t key, std::string const& path);

	void build_keyboard ();
	void toggle_pianokeyboard ();
	void note_on_event_handler (int note, int velocity);
	void note_off_event_handler (int note);
	void send_midi (size_t size, uint8_t const* buf);

	void build_midi_table ();
	void midi_refill_patches ();
	void midi_bank_patch_change (uint8_t channel);
	void midi_bank_patch_select (uint8_t channel, uint32_t bank_program);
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
	/* the insert went away: nothing follows it any more */
	bool going_away () const { return _going_away; }
	/* the plug-in's own editor, when the window shows it */
	LV2PluginUI* own_editor () const { return _own_editor; }

	/* builds the browser's window on first use and shows it */
	void show_presets ();
	Gtk::Window* presets_window () const { return _presets_window; }
	PluginPresetsUI* presets_ui () const { return _presets_ui; }

	GenericPluginControls& controls () { return _controls; }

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
	GenericPluginControls _controls;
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
