/* MonitorSection: the mixer's control panel of the session's monitor bus.
 * It turns the solo model (solo in place, AFL, PFL), exclusive solo and
 * solo over mute into the engine's configuration and follows it back;
 * binds its knobs to the bus's level, dim level and solo boost; shows a
 * row of cut, dim, solo and polarity buttons per monitor channel; mirrors
 * the monitor processor into the "Monitor", "Solo" and "Monitor Section"
 * actions, through which every button and key acts; and lights the
 * soloing, isolated and auditioning indicators on the blink timer.
 *
 * The mixer window holds one and hands it the session (again when a
 * monitor bus is added). GUI thread only: engine notices reach it through
 * the GUI event loop and stop when it is gone.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_display.h"
#include "controls/sorrel_knob.h"
#include "controls/tearoff.h"
#include "kiln/scoped_connections.h"
#include "mixer/route_processor_selection.h"
#include "sorrel/session_handle.h"

namespace Guikit {
class Bindings;
}
namespace SORREL {
class MonitorProcessor;
class Route;
} // namespace SORREL

class IOButton;
class MonitorSelectorWindow;
class PluginSelector;
class ProcessorBox;

class MonitorSection : public Gtk::EventBox, public SORREL::SessionHandlePtr
{
public:
	MonitorSection ();
	~MonitorSection ();

	/* attaches the session's monitor bus, or detaches without one */
	void set_session (SORREL::Session*) override;
	/* binds the soloing indicator to "Main"/"cancel-solo"; the
	 * application calls it once its actions exist */
	void use_others_actions ();

	/* the mixer's, for the processor box's new plug-ins */
	PluginSelector* plugin_selector ();

	/* what the owner places in its own container */
	Gtk::HBox& outer_row () { return hpacker; }
	/* the owner follows its detach and attach and keeps its state */
	SorrelWidgets::TearOff& tearoff () { return *_tearoff; }
	boost::shared_ptr<SORREL::MonitorProcessor> monitor_processor () const { return _monitor_processor; }
	boost::shared_ptr<SORREL::Route> route () const { return _route; }

	/* for the tests: the widgets as the user sees them */
	struct ChannelButtonSet {
		ChannelButtonSet ();
		SorrelWidgets::SorrelButton cut_button;
		SorrelWidgets::SorrelButton dim_button;
		SorrelWidgets::SorrelButton solo_button;
		SorrelWidgets::SorrelButton invert_button;
	};
	std::vector<std::unique_ptr<ChannelButtonSet>> const& channel_button_sets () const { return channel_buttons; }
	SorrelWidgets::SorrelButton& cut_all_widget () { return cut_all_button; }
	SorrelWidgets::SorrelButton& dim_all_widget () { return dim_all_button; }
	SorrelWidgets::SorrelButton& mono_widget () { return mono_button; }
	SorrelWidgets::SorrelButton& solo_model_widget (int which)
	{
		return which == 0 ? solo_in_place_button : which == 1 ? afl_button : pfl_button;
	}
	SorrelWidgets::SorrelKnob& dim_level_knob () { return *dim_knob; }
	SorrelWidgets::SorrelKnob& monitor_level_knob () { return *level_knob; }
	SorrelWidgets::SorrelKnob& solo_boost_level_knob () { return *solo_boost_knob; }
	SorrelWidgets::SorrelKnob& solo_cut_level_knob () { return *solo_cut_knob; }
	SorrelWidgets::SorrelDisplay& monitor_level_display () { return *level_display; }
	SorrelWidgets::SorrelDisplay& dim_level_display () { return *dim_display; }
	SorrelWidgets::SorrelDisplay& solo_boost_level_display () { return *solo_boost_display; }
	SorrelWidgets::SorrelDisplay& solo_cut_level_display () { return *solo_cut_display; }
	/* the padding under the output column: a mixer scrollbar's height */
	int output_padding () const { return _scrollbar_height; }
	IOButton& output_button () { return *_output_button; }
	/* the routing grid of the bus's outputs, once asked for */
	MonitorSelectorWindow* output_selector () const { return _output_selector.get (); }
	ProcessorBox& monitor_processor_box () { return *processor_box; }
	SorrelWidgets::SorrelButton& processors_toggle () { return processors_button; }
	SorrelWidgets::SorrelButton& soloing_indicator () { return rude_solo_button; }
	SorrelWidgets::SorrelButton& isolated_indicator () { return rude_iso_button; }
	SorrelWidgets::SorrelButton& auditioning_indicator () { return rude_audition_button; }

private:
	/* construction (monitor_section_ui.cc) */
	void build_indicators ();
	void build_solo_model_table ();
	void build_level_table ();
	void build_channel_column ();
	void build_output_column ();
	void build_tearoff ();

	/* actions (monitor_section_actions.cc) */
	void load_bindings ();
	void register_actions ();

	/* the bus */
	void assign_controllables ();
	void unassign_controllables ();
	void populate_buttons ();
	void map_state ();
	void drop_route ();
	void update_output_display ();
	void show_output_selector ();

	/* the switches, the solo model and the bus option */
	void cut_channel (uint32_t);
	void dim_channel (uint32_t);
	void solo_channel (uint32_t);
	void invert_channel (uint32_t);
	void mono ();
	void cut_all ();
	void dim_all ();
	void update_solo_model ();
	void solo_use_in_place ();
	void solo_use_afl ();
	void solo_use_pfl ();
	void toggle_exclusive_solo ();
	void toggle_mute_overrides_solo ();
	void toggle_use_monitor_section ();
	void parameter_changed (std::string);

	/* indicators, processors and focus */
	void do_blink (bool);
	void solo_blink (bool);
	bool cancel_audition (GdkEventButton*);
	bool cancel_isolate (GdkEventButton*);
	uint32_t count_processors ();
	void update_processor_box ();
	bool enter_handler (GdkEventCrossing*);
	bool leave_handler (GdkEventCrossing*);

	Gtk::HBox hpacker;
	Gtk::VBox vpacker;
	Gtk::HBox channel_area;
	/* the "Monitor" level column, re-packed as the processor box shows */
	Gtk::HBox level_box;
	Gtk::HBox channel_table_packer;
	Gtk::Table channel_table_header;
	std::unique_ptr<Gtk::Table> channel_table;
	Gtk::ScrolledWindow channel_table_scroller;
	Gtk::Viewport channel_table_viewport;
	Glib::RefPtr<Gtk::SizeGroup> channel_size_group;
	std::vector<std::unique_ptr<ChannelButtonSet>> channel_buttons;

	std::unique_ptr<SorrelWidgets::SorrelKnob> level_knob;
	std::unique_ptr<SorrelWidgets::SorrelKnob> dim_knob;
	std::unique_ptr<SorrelWidgets::SorrelKnob> solo_boost_knob;
	std::unique_ptr<SorrelWidgets::SorrelKnob> solo_cut_knob;
	/* the knobs' levels in dB, with menus of the usual ones; placed on
	 * screens tall enough for them */
	std::unique_ptr<SorrelWidgets::SorrelDisplay> level_display;
	std::unique_ptr<SorrelWidgets::SorrelDisplay> dim_display;
	std::unique_ptr<SorrelWidgets::SorrelDisplay> solo_boost_display;
	std::unique_ptr<SorrelWidgets::SorrelDisplay> solo_cut_display;
	int _scrollbar_height = 0;
	std::unique_ptr<IOButton> _output_button;
	std::unique_ptr<MonitorSelectorWindow> _output_selector;
	/* the bus's own effects, shown on demand */
	ProcessorSelection _processor_selection;
	std::unique_ptr<ProcessorBox> processor_box;

	boost::shared_ptr<SORREL::MonitorProcessor> _monitor_processor;
	boost::shared_ptr<SORREL::Route> _route;
	Glib::RefPtr<Gtk::ActionGroup> monitor_action_group;
	Glib::RefPtr<Gtk::ActionGroup> solo_action_group;

	SorrelWidgets::SorrelButton solo_in_place_button;
	SorrelWidgets::SorrelButton afl_button;
	SorrelWidgets::SorrelButton pfl_button;
	SorrelWidgets::SorrelButton cut_all_button;
	SorrelWidgets::SorrelButton dim_all_button;
	SorrelWidgets::SorrelButton mono_button;
	SorrelWidgets::SorrelButton rude_solo_button;
	SorrelWidgets::SorrelButton rude_iso_button;
	SorrelWidgets::SorrelButton rude_audition_button;
	SorrelWidgets::SorrelButton exclusive_solo_button;
	SorrelWidgets::SorrelButton solo_mute_override_button;
	SorrelWidgets::SorrelButton processors_button;

	Kiln::ScopedConnection config_connection;
	Kiln::ScopedConnectionList route_connections;
	Kiln::ScopedConnectionList engine_connections;
	bool _solo_model_update_blocked = false;
	bool _ui_initialized = false;
	Guikit::Bindings* bindings = nullptr;
	std::unique_ptr<SorrelWidgets::TearOff> _tearoff;
};
