/* MeterStrip: one column of the meter bridge. A route strip shows, top to
 * bottom, a peak indicator, the route's level meter between two tick
 * scales, the monitor, record, mute and solo buttons the session asks for,
 * and the route's name turned on its side above its track number. A
 * scale-only strip (no route) shows one scale of level labels in the same
 * vertical frame, so it lines up with the route strips beside it.
 *
 * Right-clicking the meter offers the meter types and applies one to the
 * group, to all or to the same kind of strip; right-clicking the name
 * chooses the name area's height for every strip.
 *
 * GUI thread only; engine signals arrive through the GUI event loop with
 * an invalidation record for the strip. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separator.h>

#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/chan_count.h"
#include "sorrel/config_types.h"

#include "lanes/axis_view.h"
#include "lanes/route_ui.h"
#include "strip/level_meter.h"

namespace SORREL {
class Route;
class RouteGroup;
class Session;
} // namespace SORREL

class MeterStrip : public Gtk::VBox, public AxisView, public RouteUI
{
public:
	MeterStrip (SORREL::Session*, boost::shared_ptr<SORREL::Route>);
	/* a scale-only strip: metric_mode 0 MIDI left, 1 audio left, 2 MIDI
	 * right, anything else audio right */
	MeterStrip (int metric_mode, SORREL::MeterType);
	~MeterStrip ();

	/* AxisView */
	std::string name () const override;
	Gdk::Color color () const override;
	boost::shared_ptr<SORREL::Stripable> stripable () const override { return RouteUI::stripable (); }
	bool selected () const override { return false; }
	/* "mtrs <route id>"; empty without a route */
	std::string state_id () const override;

	/* RouteUI */
	void set_button_names () override;
	void route_property_changed (Kiln::PropertyChange const&) override;
	void route_color_changed () override;
	void blink_rec_display (bool onoff) override { RouteUI::blink_rec_display (onoff); }

	void set_session (SORREL::Session*) override;

	/* the bridge's calls */
	void fast_update ();
	SORREL::MeterType meter_type ();
	void set_metric_mode (int, SORREL::MeterType);
	int get_metric_mode () const { return _metric_mode; }
	void set_tick_bar (int);
	int get_tick_bar () const { return _tick_bar; }
	bool has_midi () const { return _has_midi; }
	bool is_scale () const { return !_route; }

	void meter_type_changed (SORREL::MeterType);
	void update_background (SORREL::MeterType);
	void reset_peak_display ();
	void reset_route_peak_display (SORREL::Route*);
	void reset_group_peak_display (SORREL::RouteGroup*);
	void redraw_metrics ();
	void update_button_box ();
	void update_name_box ();
	void name_changed ();
	void parameter_changed (std::string);
	void on_theme_changed ();
	void meter_configuration_changed (SORREL::ChanCount);
	bool peak_button_release (GdkEventButton*);

	/* menus */
	bool level_meter_button_press (GdkEventButton*);
	void popup_level_meter_menu (GdkEventButton*);
	void set_meter_type (SORREL::MeterType);
	void set_meter_type_multi (int selector, SORREL::RouteGroup*, SORREL::MeterType);
	bool name_label_button_release (GdkEventButton*);
	void popup_name_label_menu (GdkEventButton*);
	void set_label_height (unsigned int);

	/* 0 scale, 1 audio track, 2 MIDI track, 3 bus, 4 master */
	int strip_type () const { return _strip_type; }
	/* the name area's height before the GUI scale, for a height setting
	 * (0 follows the strip's height) */
	static int name_height (unsigned int setting, int allocation_height);

	static Kiln::Signal1<void, MeterStrip*> CatchDeletion;
	static Kiln::Signal0<void> MetricChanged;
	static Kiln::Signal0<void> ConfigurationChanged;

	/* widgets the bridge and the tests reach */
	Gtk::EventBox meter_frame;
	Gtk::DrawingArea metric_area;
	Gtk::DrawingArea left_ticks_area;
	Gtk::DrawingArea right_ticks_area;
	SorrelWidgets::SorrelButton peak_display;
	SorrelWidgets::SorrelButton name_label;
	SorrelWidgets::SorrelButton number_label;
	Gtk::HBox name_row;
	Gtk::VBox button_column;
	Gtk::HBox mute_row, solo_row, rec_row, monitor_input_row, monitor_disk_row;
	LevelMeterHBox* level_meter () const { return _level_meter; }
	std::vector<SORREL::DataType> const& types () const { return _types; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;

private:
	void pack_columns ();
	void init_common ();
	void add_level_meter_type_item (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&, std::string const&,
					SORREL::MeterType);
	void add_label_height_item (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&, std::string const&,
				    unsigned int);
	bool meter_metrics_expose (GdkEventExpose*);
	bool meter_ticks1_expose (GdkEventExpose*);
	bool meter_ticks2_expose (GdkEventExpose*);
	int meter_width () const;

	Kiln::ScopedConnectionList route_connections;
	Kiln::ScopedConnectionList level_meter_connections;
	Gtk::VBox meter_column;
	Gtk::VBox info_column;
	Gtk::HSeparator info_separator;
	Gtk::HBox meter_row;
	Gtk::HBox bottom_spacer;
	Gtk::VBox name_number_column;
	Gtk::Alignment meter_alignment;
	Gtk::Alignment peak_alignment;
	Gtk::HBox peak_row;
	std::vector<SORREL::DataType> _types;
	SORREL::MeterType _metric_type;
	float _max_peak;
	bool _has_midi;
	int _tick_bar;
	int _strip_type;
	int _metric_mode;
	LevelMeterHBox* _level_meter;
	bool _suspend_menu_callbacks;
	Kiln::ScopedConnection _session_config_connection;
};
