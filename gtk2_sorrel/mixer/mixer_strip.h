/* MixerStrip: the channel strip of one route (a track, a bus, a mix bus
 * or the master bus) in the mixer window, or the editor's strip of the
 * selected track.
 *
 * From the top: the record and monitor row, the input button row and the
 * comment button (the control box, which the mixer's switchers show or
 * hide), the processor area, then from the bottom the bottom table (gain
 * automation, group and meter-point buttons; the output button on the
 * master strip, the VCA assignment and polarity buttons on the others)
 * and the fader area:
 * the trim knob, the panner, mute and solo, and the gain meter (gain
 * entry, peak display, gain fader and level meter). The strip is always laid out wide, whatever width is asked
 * for; its width is none (-1) before the first layout.
 *
 * mixer_strip.cc builds it, binds it to its route and holds its
 * switchers, slate, trim and panner; its other concerns have files of
 * their own: _width (packing and scaling), _meter_point, _appearance
 * (names, colours, comments, route-state reactions), _processors, _route_ops
 * (the name button's menu), _sends and _io.
 *
 * Every strip tells of its end on CatchDeletion. GUI thread only; engine
 * signals arrive through the GUI event loop, each with an invalidation
 * record for the strip. */
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>
#include <sigc++/connection.h>

#include "controls/eventboxext.h"
#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_knob.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/config_types.h"
#include "sorrel/route.h"

#include "config/editing.h"
#include "config/visibility_group.h"
#include "lanes/axis_view.h"
#include "lanes/route_ui.h"
#include "mixer/control_slave_ui.h"
#include "mixer/io_button.h"
#include "processors/processor_box.h"
#include "strip/gain_meter.h"
#include "strip/level_meter.h"
#include "strip/panner_ui.h"
#include "strip/strip_view.h"

class Mixer_UI;
class MartenSlate;
class MartenStripCanvas;
class MartenStripFaderCanvas;
class RouteGroupMenu;

namespace SORREL {
class Delivery;
class Processor;
class FoldbackSend;
class Send;
class VCA;
} // namespace SORREL

namespace Gtk {
class TextView;
class Window;
} // namespace Gtk

class MixerStrip : public AxisView, public RouteUI, public SorrelWidgets::EventBoxExt, public StripView
{
public:
	MixerStrip (Mixer_UI&, SORREL::Session*, boost::shared_ptr<SORREL::Route>, bool in_mixer = true);
	/* without a route; in_mixer false also turns self-deletion off (the
	 * editor's strip, rebound with set_route) */
	MixerStrip (Mixer_UI&, SORREL::Session*, bool in_mixer = true);
	~MixerStrip ();

	/* AxisView */
	std::string name () const override;
	Gdk::Color color () const override;
	boost::shared_ptr<SORREL::Stripable> stripable () const override;
	/* "strip <route id>"; needs a route */
	std::string state_id () const override;
	void set_selected (bool yn) override;
	bool marked_for_display () const override;
	bool set_marked_for_display (bool yn) override;
	void apply_strip_scale () override;
	/* the readout's text at a size that shows it whole in that width */
	void fit_readout (Gtk::Entry&, int width);

	/* RouteUI */
	void set_route (boost::shared_ptr<SORREL::Route>) override;
	void set_button_names () override;
	void route_active_changed () override;
	void route_color_changed () override;
	void route_property_changed (Kiln::PropertyChange const&) override;
	void map_frozen () override;
	/* every strip hears which bus's sends are shown: a strip whose route
	 * feeds that bus shows its send, every other strip its own outputs */
	void bus_send_display_changed (boost::shared_ptr<SORREL::Route>) override;

	/* Send display (mixer_strip_sends.cc): the fader, meter and panner
	 * show one delivery of the route, its main outputs or a send */
	void show_send (boost::shared_ptr<SORREL::Send>);
	/* the fader on the route's send to a foldback bus */
	void show_foldback_send (boost::shared_ptr<SORREL::FoldbackSend>);
	void revert_to_default_display ();
	/* ends a send display; the shown delivery stays until replaced */
	void drop_send ();
	void set_current_delivery (boost::shared_ptr<SORREL::Delivery>);
	bool showing_send () const;
	/* hides the editor windows of the route's processors; opens none */
	void hide_redirect_editors ();
	void hide_processor_editor (boost::weak_ptr<SORREL::Processor>);

	/* the saved width of the route's strip, when there is one */
	void set_stuff_from_route ();

	void set_embedded (bool yn) { embedded = yn; }
	bool is_embedded () const { return embedded; }
	bool is_mixer_owned () const { return mixer_owned; }
	Mixer_UI& owning_mixer () const { return mixer; }

	/* Layout: always wide; owner is who asked (the strip itself stores
	 * the width in the strip's GUI properties) */
	void set_width_enum (Width, void* owner);
	/* -1 before the first layout */
	int get_width_enum () const { return width; }
	void* get_width_owner () const { return width_owner; }
	bool width_button_pressed (GdkEventButton*);
	/* placed in one of the mixer's panes; kept as "visible" */
	void set_packed (bool yn);
	bool get_packed () const { return packed; }
	void hide_master_spacer (bool yn);
	bool master_spacer_shown () const { return master_spacer.get_visible (); }
	void hide_clicked ();

	/* strip scale "marten-strip-scale": the strip's width */
	static int scaled_strip_width (double scale) { return (int) (104 * scale); }

	/* Meter point and level-meter menu */
	std::string meter_point_string (SORREL::MeterPoint) const;
	void set_meter_point (SORREL::MeterPoint);
	void set_meter_type (SORREL::MeterType);
	void popup_level_meter_menu (GdkEventButton*);
	bool level_meter_button_press (GdkEventButton*);
	void meter_changed ();
	/* on the super-rapid timer, by the mixer or the editor */
	void fast_update ();
	/* the strip kind the change-many items use: 4 master, 3 other
	 * busses, 2 MIDI track, 1 audio track */
	int strip_kind () const;

	/* Switchers: the mixer-wide flags of which sections show */
	void switch_ctrls (bool yn);
	void switch_bus (bool yn);
	void switch_eqs (bool yn);
	void sync_switchers (bool eqs, bool bus, bool ctrls);
	bool bus_switcher_press (GdkEventButton*) override;
	bool eq_switcher_press (GdkEventButton*) override;
	bool ctrls_switcher_press (GdkEventButton*) override;
	/* The panner holder has no place in the console's layout: the pan
	 * knob's edit click opens its menu, as a click on the panner would */
	bool pan_menu_press (GdkEventButton*) override;
	/* the master, monitor and foldback busses, mix busses and the
	 * auditioner keep their sections */
	bool switch_exempt () const;

	/* Slate: a temporary text on the fader section's slate */
	void set_slate (MartenSlate* s) { _slate = s; }
	void set_slate_text (std::string text) override;
	void slate_reset ();
	bool showing_temporary_text () const { return slate_pending; }

	/* Trim and panner */
	void update_trim_control ();
	void trim_start_touch ();
	void trim_end_touch ();
	void update_panner_choices ();
	void connect_to_pan ();

	/* Appearance */
	void name_changed ();
	void reset_strip_style ();
	void update_sensitivity ();
	void update_track_number_visibility ();
	void parameter_changed (std::string key);
	bool mixer_strip_enter_event (GdkEventCrossing*);
	bool mixer_strip_leave_event (GdkEventCrossing*);
	void setup_comment_button ();
	/* the route's comment in a window of its own */
	void toggle_comment_editor ();
	Gtk::Window* comment_window () const { return _comment_window; }
	void route_group_changed ();

	/* Route operations menu: built anew at every opening from the name
	 * button (buttons 1 and 3), the number button and the switcher tabs
	 * (button 3); the group button's menu */
	void build_route_ops_menu ();
	void list_route_operations ();
	Gtk::Menu* route_operations_menu () const { return route_ops_menu; }
	bool name_button_button_press (GdkEventButton*);
	bool number_button_button_press (GdkEventButton*);
	bool select_route_group (GdkEventButton*);
	RouteGroupMenu* route_group_menu () const { return group_menu; }
	/* counts the route's user plug-ins into plugin_insert_count */
	void help_count_plugins (boost::weak_ptr<SORREL::Processor>);
	void vca_assign (boost::shared_ptr<SORREL::VCA>);
	void vca_unassign (boost::shared_ptr<SORREL::VCA>);

	/* Input and output buttons (mixer_strip_io.cc) */
	void update_io_button (bool input);
	void update_input_display ();
	void update_output_display ();
	void io_changed_proxy ();
	void port_connected_or_disconnected (std::string const& a, std::string const& b);
	bool input_press (GdkEventButton*);
	bool input_release (GdkEventButton*);
	bool output_press (GdkEventButton*);
	bool output_release (GdkEventButton*);
	void input_button_resized (Gdk::Rectangle&);
	void output_button_resized (Gdk::Rectangle&);
	bool input_active_button_press (GdkEventButton*);
	bool input_active_button_release (GdkEventButton*);
	void midi_input_status_changed ();
	/* the track's input routing window closed, the colour applied again */
	void update_diskstream_display ();
	/* posts update_diskstream_display to the GUI thread */
	void diskstream_changed ();

	/* The processor box's operations on its selection, for the mixer's
	 * actions; delete answers false when nothing was selected. */
	void cut_processors ();
	void copy_processors ();
	void paste_processors ();
	bool delete_processors ();
	void select_all_processors ();
	void deselect_all_processors ();
	void toggle_processors ();
	void ab_plugins ();
	/* the processor rows' optional parts hidden */
	void hide_things ();
	ProcessorBox& processors_box () { return processor_box; }

	/* laid out anew */
	sigc::signal<void> WidthChanged;
	static Kiln::Signal1<void, MixerStrip*> CatchDeletion;
	/* the strip the pointer is in, or none */
	static MixerStrip* _entered_mixer_strip;

	/* widgets other parts and the tests reach */
	SorrelWidgets::SorrelButton width_button;
	SorrelWidgets::SorrelButton hide_button;
	SorrelWidgets::SorrelButton number_button;
	IOButton input_button { true };
	IOButton output_button { false };
	SorrelWidgets::SorrelButton* midi_input_enable_button;
	SorrelWidgets::SorrelButton name_button;
	SorrelWidgets::SorrelButton comment_button;
	SorrelWidgets::SorrelButton group_button;
	SorrelWidgets::SorrelKnob trim_knob;
	/* the fader, peak display, gain entry and level meter */
	GainMeter gpm;
	LevelMeterHBox& level_meter;
	/* the gain meter's own buttons, which open its menus; the strip
	 * places them in its bottom row */
	SorrelWidgets::SorrelButton& meter_point_button;
	SorrelWidgets::SorrelButton& gain_automation_button;
	/* the VCA masters the route is assigned to */
	ControlSlaveUI control_slave_ui;
	SorrelWidgets::SliderController& gain_slider () { return gpm.fader (); }
	PannerUI& panner () { return panner_ui; }
	Gtk::VBox& control_box () { return ctrls_box; }
	Gtk::HBox& input_box () { return input_button_box; }
	Gtk::Table& bottom () { return bottom_table; }
	Gtk::Frame& frame () { return strip_frame; }
	/* the console sections that switch; none until they are built */
	Gtk::Widget* eq_section () const { return eq_canvas; }
	Gtk::Widget* bus_section () const { return bus_strip_canvas; }
	Gtk::Widget* spill_section () const;
	/* the fader section at the strip's bottom */
	MartenStripFaderCanvas* fader_section () const { return fader_canvas; }
	/* a right press the fader section did not take opens the route menu */
	bool chan_strip_button_press (GdkEventButton*);
	void set_sections (Gtk::Widget* eq, Gtk::Widget* bus);

private:
	void init ();
	void name_button_resized (Gdk::Rectangle&);
	void comment_button_resized (Gdk::Rectangle&);
	void add_level_meter_item_point (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&, std::string const&,
					 SORREL::MeterPoint);
	void add_level_meter_item_type (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&, std::string const&,
					SORREL::MeterType);
	void bind_gain ();
	void show_gain ();
	bool has_audio_outputs () const;
	boost::shared_ptr<SORREL::AutomationControl> usable_trim () const;

	Mixer_UI& mixer;
	bool embedded;
	bool packed;
	bool mixer_owned;
	int width;
	void* width_owner;
	Gtk::HBox width_hide_box;
	Gtk::EventBox master_spacer;
	sigc::connection slate_reset_connection;
	int64_t slate_time;
	bool slate_pending;
	MartenSlate* _slate;
	Gtk::Frame strip_frame;
	Gtk::VBox strip_vbox;
	Gtk::VBox ctrls_box;
	ProcessorBox processor_box;
	Gtk::HBox fader_box;
	Gtk::VBox fader_column;
	PannerUI panner_ui;
	Glib::RefPtr<Gtk::SizeGroup> button_size_group;
	Glib::RefPtr<Gtk::SizeGroup> solo_size_group;
	Gtk::Table record_monitor_table;
	Gtk::Table solo_iso_table;
	Gtk::Table bottom_table;
	Gtk::Widget* eq_canvas;
	Gtk::Widget* bus_strip_canvas;
	/* console sections (console/): the three switcher tabs and the
	 * canvases that take the strip's route */
	MartenStripFaderCanvas* fader_canvas;
	/* the gain meter's gain entry and peak display, above the bottom table */
	Gtk::Table gain_entry_table;
	MartenStripCanvas* ctrl_switcher_canvas;
	MartenStripCanvas* eq_switcher_canvas;
	MartenStripCanvas* bus_switcher_canvas;
	MartenStripCanvas* spill_canvas;
	std::vector<MartenStripCanvas*> console_canvases;
	void build_console_sections ();
	Gtk::HBox input_button_box;
	uint32_t plugin_insert_count;
	Kiln::ScopedConnection pan_state_connection;
	Gtk::Menu* route_ops_menu;
	RouteGroupMenu* group_menu;
	Kiln::ScopedConnection group_connection;
	/* deletes the last menu, builds a new one and pops it up at the
	 * pointer with that button number */
	void popup_route_ops_menu (GdkEventButton*, guint button);
	VisibilityGroup element_visibility;
	Kiln::ScopedConnectionList config_connections;
	Kiln::ScopedConnectionList gain_connections;
	bool suspend_menu_callbacks;
	Kiln::ScopedConnection level_meter_connection;
	/* the shown send's going-away signal; empty in the default display */
	Kiln::ScopedConnection send_gone_connection;
	sigc::connection ui_config_connection;
	Gtk::Window* _comment_window;
	Gtk::TextView* _comment_area;
	void comment_editor_done ();
};
