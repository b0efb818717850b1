/* The fader section, the bottom block of a console strip: slate, pan and
 * master assign, big mute and solo, input trim, the gain fader with its
 * level bar and gain-reduction dots, and the channel compressor (in/out,
 * makeup, threshold, speed, mode legend and selector). On the master a
 * loudness needle replaces slate, pan and assign, and "Mon" (the monitor
 * section's toggle) takes solo's place while the session has a monitor.
 *
 * GUI thread only. */
#pragma once

#include <sigc++/connection.h>

#include "console/marten_vca_strips.h"

namespace Gtk {
class Menu;
}

class MartenStripFader : public MartenStrip
{
public:
	MartenStripFader (SorrelCanvas::Container* parent, StripView* strip);
	~MartenStripFader ();

	void route_property_changed (Kiln::PropertyChange const&) override;
	void route_color_changed () override;
	void scale_strip_to (float width, float height) override;
	void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete) override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override;
	bool comp_mode_button_press (GdkEventButton*) override;

	void display_slate_text (std::string const&);
	void set_hold_count (int n);
	void set_comp_mode (int mode);
	void config_changed (std::string const& key);
	void meter ();

	Gtk::Menu* comp_mode_menu;
	int32_t hold_count;
	float peak_hold_left;
	float peak_hold_right;
	MartenPanKnob* pan_knob;
	Marten_MasterToggle* master_assign_button;
	Marten_MasterToggle* mix_bus_master_assign_button;
	MartenBigToggle* mute_button;
	MartenBigToggle* solo_button;
	MartenActionToggle* monitor_button;
	MartenSlate* slate;
	MartenKnob* trim_knob;
	MartenKnob* makeup_knob;
	MartenSpeedKnob* speed_knob;
	MartenFader* fader;
	MartenThresh* threshold;
	MartenMeterBar* meter_bar;
	MartenReduxDot* redux_dots[9];
	MartenToggle* comp_button;
	MartenCompLegend* comp_legend;
	MartenModeSelector* comp_mode_selector;
	MartenPointerMeter* loudness_meter;

private:
	void build_comp_mode_menu ();
	bool mt_mute_press (GdkEventButton*);
	bool mt_mute_release (GdkEventButton*);
	bool mt_solo_press (GdkEventButton*);
	bool mt_solo_release (GdkEventButton*);

	sigc::connection meter_connection;
	Kiln::ScopedConnectionList config_connections;
};

class MartenStripFaderCanvas : public MartenStripCanvas
{
public:
	explicit MartenStripFaderCanvas (StripView* strip) { _section = new MartenStripFader (root (), strip); }
	float natural_height () const override { return 328; }
	MartenStripFader* fader_section () const { return static_cast<MartenStripFader*> (_section); }
	void display_slate_text (std::string const& t) { fader_section ()->display_slate_text (t); }
	void set_hold_count (int n) { fader_section ()->set_hold_count (n); }
};
