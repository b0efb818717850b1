/* GenericPluginUI: the editor of a plug-in insert built from what the
 * plug-in declares of its ports: a row per control port (a switch, a
 * drop-down of named values, a slider or knob, each with its automation
 * state button; an output's value and, for continuous ones, a meter) and
 * per file setting. The rows go where the plug-in's layout hints put them,
 * or, when some port has none, into "Switches", "Controls" and "Meters"
 * frames, the controls in columns split where their labels stop looking
 * alike.
 *
 * An instrument gets a "MIDI Keyboard" expander (for the window to pack)
 * whose keys play on the spins' channel and velocity; one whose plug-in
 * tells its program per channel and names them also gets a table of the
 * 16 channels' programs. Both send to the owning MIDI track, otherwise
 * straight into the insert.
 *
 * Above the rows stands the editor bar's row (latency first); below them
 * its Description and CPU Profile expanders, and lowest Plugin analysis
 * or, for an instrument, the keyboard.
 *
 * GUI thread only. Engine changes reach the widgets through the GUI event
 * loop; outputs are polled on the 40 ms timer between the window's map
 * and unmap. */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/expander.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "kiln/scoped_connections.h"
#include "sorrel/automation_list.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/types.h"
#include "tessera/parameter.h"

#include "controls/sorrel_button.h"
#include "processors/plug_ui_base.h"

namespace SORREL {
class AutomationControl;
class MidiTrack;
class PluginInsert;
} // namespace SORREL

namespace SorrelWidgets {
class FastMeter;
class SorrelDropdown;
} // namespace SorrelWidgets

class APianoKeyboard;
class AutomationController;

/* the number that starts at the label's first digit, or -1 */
int get_number (std::string const& label);

class GenericPluginUI : public PlugUIBase, public Gtk::VBox
{
public:
	GenericPluginUI (boost::shared_ptr<SORREL::PluginInsert>, bool scrollable);
	~GenericPluginUI ();

	/* -1, or 30 pixels a control row when scrolling */
	int get_preferred_height () override { return preferred_height; }
	int get_preferred_width () override { return -1; }
	/* the output refresh, between the window's map and unmap; false lets
	 * the event's other handlers run */
	bool start_updating (GdkEventAny*) override;
	bool stop_updating (GdkEventAny*) override;
	Gtk::HBox& bar () { return bar_row; }
	/* the insert is going away: nothing follows it any more */
	void insert_going_away ();

	struct MeterSlot {
		SorrelWidgets::FastMeter* meter = nullptr;
		bool packed = false;
	};

	/* One parameter's row; a managed widget owned by its container. */
	class ControlUI : public Gtk::HBox
	{
	public:
		ControlUI (Tessera::Parameter const&);
		~ControlUI ();

		Tessera::Parameter parameter;
		boost::shared_ptr<SORREL::AutomationControl> bound_control;
		boost::shared_ptr<SORREL::ScalePoints> value_labels;
		boost::shared_ptr<AutomationController> automation_widget;
		SorrelWidgets::SorrelButton state_button;
		Gtk::Label name_label;
		SorrelWidgets::SorrelDropdown* choice_dropdown = nullptr;
		Gtk::FileChooserButton* path_chooser = nullptr;
		Gtk::SpinButton* value_spinner = nullptr;
		bool is_toggle = false;
		bool refresh_queued = false;
		Gtk::EventBox* value_box = nullptr;
		Gtk::Label* value_text = nullptr;
		Gtk::HBox* meter_row = nullptr;
		Gtk::VBox* output_column = nullptr;
		std::unique_ptr<MeterSlot> meter_slot;
		Gtk::Table* knob_grid = nullptr;
		int grid_left = -1, grid_right = -1, grid_top = -1, grid_bottom = -1;
		bool compact_state = false;
		/* the descriptor the row was built from (outputs need it) */
		SORREL::ParameterDescriptor descriptor;
	};

	/* the rows, for the tests and the window */
	std::vector<ControlUI*> const& inputs () const { return input_rows; }
	std::vector<ControlUI*> const& outputs () const { return output_rows; }
	std::vector<ControlUI*> const& automatables () const { return automatable_rows; }
	/* the row of a control port, or none */
	ControlUI* row (uint32_t port) const;
	/* the row's widget of a control input port, or none */
	AutomationController* slider (uint32_t port) const;
	SorrelWidgets::SorrelButton* toggle (uint32_t port) const;
	SorrelWidgets::SorrelDropdown* dropdown (uint32_t port) const;
	/* the file chooser of a plug-in's file setting, or none */
	Gtk::FileChooserButton* path_chooser (uint32_t key) const;
	Gtk::HBox& rows_box () { return row_area; }
	Gtk::ScrolledWindow& scroller () { return scroll_view; }
	/* the "All Automation" buttons, the bar's: manual, play, write,
	 * touch (0 to 3) */
	SorrelWidgets::SorrelButton& all_automation_button (int i);
	Gtk::Menu* automation_state_menu () const { return state_menu; }

	bool instrument () const { return _keyboard != 0; }
	Gtk::Expander& keyboard_expander () { return _keyboard_expander; }
	APianoKeyboard* keyboard () const { return _keyboard; }
	Gtk::SpinButton& channel_spin () { return _channel_spin; }
	Gtk::SpinButton& velocity_spin () { return _velocity_spin; }
	/* null without the program table */
	Gtk::Frame* program_frame () const { return _program_frame; }
	SorrelWidgets::SorrelDropdown* program_selector (uint8_t c) const { return c < 16 ? _program_selectors[c] : 0; }

	/* the row operations */
	ControlUI* build_control_ui (Tessera::Parameter const&, SORREL::ParameterDescriptor const&,
				     boost::shared_ptr<SORREL::AutomationControl>, float value, bool is_input,
				     bool use_knob);
	void update_control_display (ControlUI*);
	void update_input_displays ();
	void ui_parameter_changed (ControlUI*);
	void control_combo_changed (ControlUI*, float value);
	bool astate_button_event (GdkEventButton*, ControlUI*);
	void set_automation_state (SORREL::AutoState, ControlUI*);
	void set_all_automation (SORREL::AutoState);
	void automation_state_changed (ControlUI*);
	void set_short_autostate (ControlUI*, bool compact);
	void output_update ();

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	/* the owning MIDI track, when the insert is on one */
	boost::weak_ptr<SORREL::MidiTrack> _track;

	Gtk::HBox bar_row;
	Gtk::VBox editor_column;
	Kiln::ScopedConnection _drop_connection;
	Gtk::HBox row_area;
	Gtk::ScrolledWindow scroll_view;
	bool scrolling;
	int preferred_height;
	Gtk::Menu* state_menu;
	std::vector<ControlUI*> input_rows;
	std::vector<ControlUI*> automatable_rows;
	std::vector<ControlUI*> output_rows;
	sigc::connection output_refresh;
	std::map<uint32_t, Gtk::FileChooserButton*> path_choosers;
	sigc::connection _path_watch;

	Kiln::ScopedConnectionList _connections;
	Kiln::ScopedConnectionList _control_connections;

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

	void build_bar ();
	void pack_expanders ();
	void build_automation_line (Gtk::VBox&);
	void connect_value_changes (ControlUI*);
	/* a row that no layout placed: out of every list, and gone */
	void discard_row (ControlUI*);
	void build ();
	void build_path_rows (std::vector<ControlUI*>&);
	void automatic_layout (std::vector<ControlUI*> const&);
	void custom_layout (std::vector<ControlUI*> const&);
	/* the plug-in's own picture, when it wants it here */
	void add_inline_display ();
	void scroller_size_request (Gtk::Requisition*);
	void knob_size_request (Gtk::Requisition*, ControlUI*);
	void set_path_property (uint32_t key, Gtk::FileChooserButton*);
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
