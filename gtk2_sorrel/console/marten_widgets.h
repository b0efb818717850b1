/* The canvas widget set of the console strip sections: the widget base,
 * the knob and its kinds, the gain fader and the threshold control, the
 * slate and the level and gain-reduction meters.
 *
 * A widget is a canvas item under its section (or a child of it), bound to
 * engine controls of the section's route. Engine changes arrive through
 * the GUI event loop; the widget stores what it shows and redraws only
 * when that moved. Static parts are painted once per layout into the
 * section's background image (render_bg), live parts in render.
 *
 * GUI thread only. Drawing does not allocate beyond cairo's and pango's
 * own work. */
#pragma once

#include <algorithm>
#include <string>

#include <boost/shared_ptr.hpp>
#include <gdkmm/pixbuf.h>
#include <sigc++/connection.h>
#include <sigc++/slot.h>
#include <sigc++/trackable.h>

#include "controls/binding_proxy.h"
#include "guikit/activatable.h"
#include "kiln/property_basics.h"
#include "kiln/signals.h"
#include "sorrel/automation_control.h"
#include "sorrel/stripable.h"
#include "tableau/item.h"

class StripView;

namespace SORREL {
class Route;
class VCA;
} // namespace SORREL

/* a scale's text as it is drawn: a leading hyphen becomes the minus sign,
 * since at the scales' size a hyphen is a dot that reads as nothing */
std::string scale_text (std::string const&);

/* a rectangle that has shrunk to one point: it gives no bounding box */
inline bool
is_point (SorrelCanvas::Rect const& r)
{
	return r.x0 == r.x1 && r.y0 == r.y1;
}

/* a when it is above b, else the smaller of b and c */
inline float
f_range_check (float a, float b, float c)
{
	return a > b ? a : std::min (b, c);
}

/* The shared timers' ticks for an item of a console strip. The rapid
 * ones only while its canvas is on screen: a hidden console's controls
 * catch up on the tick after it shows. The super-rapid ones (the meters)
 * also while hidden, so that held peaks and needles are right when it
 * shows. An item on another canvas gets the timer itself. */
sigc::connection console_rapid_connect (SorrelCanvas::Item const&, sigc::slot<void> const&);
sigc::connection console_super_rapid_connect (SorrelCanvas::Item const&, sigc::slot<void> const&);

class MartenWidget : public SorrelCanvas::Item
{
public:
	explicit MartenWidget (SorrelCanvas::Container* parent);
	virtual ~MartenWidget ();

	SorrelCanvas::Rect bounding_box (bool for_own_purposes = false) const override;

	virtual void ClearConnections ();
	virtual void set_size (SorrelCanvas::Rect const& r);
	/* follows the bound control: its reading (see show_reading) into what
	 * the widget shows, redrawing when that moved */
	virtual void update_display ();
	virtual void render_bg (Cairo::RefPtr<Cairo::Context>, bool) const {}
	virtual void render_bg_top (Cairo::RefPtr<Cairo::Context>, bool) const {}

	SorrelCanvas::Rect const& rect () const { return _rect; }
	bool hovering () const { return _hovering; }
	bool pressed () const { return _pressed; }
	boost::shared_ptr<SORREL::AutomationControl> control () const { return _ctrl; }
	boost::shared_ptr<SORREL::ReadOnlyControl> ro_control () const { return _ro_ctrl; }
	boost::shared_ptr<SORREL::Stripable> stripable () const { return _stripable; }
	SorrelWidgets::BindingProxy const& binding_proxy () const { return _binding_proxy; }

protected:
	/* the rectangle in window coordinates */
	SorrelCanvas::Rect window_rect () const;
	/* identity, then the widget's top-left corner half a pixel up */
	void to_origin (Cairo::RefPtr<Cairo::Context> const&) const;

	enum Reading { InterfacePosition, PlainValue };
	/* the member update_display keeps the control's reading in; a widget
	 * that names none shows nothing of a control live */
	void show_reading (float& shown, Reading r)
	{
		_shown = &shown;
		_reading = r;
	}
	/* shown takes v, redrawing when it moved */
	void update_shown (float& shown, float v);
	/* for the meters, which follow their levels also while hidden: the
	 * canvas draws everything anew when it maps again */
	void redraw_if_mapped () const;

	bool _hovering;
	bool _pressed;
	SorrelCanvas::Rect _rect;
	Kiln::ScopedConnection _ctrl_connection;
	sigc::connection _timer_connection;
	SorrelWidgets::BindingProxy _binding_proxy;
	boost::shared_ptr<SORREL::AutomationControl> _ctrl;
	boost::shared_ptr<SORREL::ReadOnlyControl> _ro_ctrl;
	boost::shared_ptr<SORREL::Stripable> _stripable;

private:
	/* the last extent that was more than a single point */
	SorrelCanvas::Rect _bbox;
	float* _shown = nullptr;
	Reading _reading = InterfacePosition;
};

class MartenKnob : public MartenWidget, public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	explicit MartenKnob (SorrelCanvas::Container* parent);
	~MartenKnob ();

	void set_controllable (boost::shared_ptr<SORREL::Stripable> s, boost::shared_ptr<SORREL::AutomationControl> c);
	void set_route (boost::shared_ptr<SORREL::Route> r, boost::shared_ptr<SORREL::AutomationControl> c);
	void set_concentric_controllables (boost::shared_ptr<SORREL::AutomationControl> sw,
					   boost::shared_ptr<SORREL::AutomationControl> pos);

	void ClearConnections () override;
	void update_display () override;
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool full) const override;

	virtual void slate_conversion_func (char* buf, float value);
	virtual void update_slate (boost::shared_ptr<SORREL::AutomationControl> ctrl);
	virtual void start_touch (boost::shared_ptr<SORREL::AutomationControl> ctrl);
	virtual void stop_touch (boost::shared_ptr<SORREL::AutomationControl> ctrl);
	virtual void right_double_click () {}
	virtual void right_move () {}

	bool knob_event (GdkEvent* ev);
	void color_handler ();

	/* the pointer's angle (radians, clockwise from straight down) at an
	 * interface position, clamped to 0..1, and back */
	static double pointer_angle (float position);
	static float angle_to_position (double angle);
	/* the angle of scale entry i (0..10) */
	static float scale_angle (int i);
	/* the interface position the knob draws at: backwards when inverted */
	float drawn_position () const { return inverted ? 1.f - position : position; }
	bool concentric_mode () const;

	float tint;
	std::string style_name;
	bool inverted;
	float drag_y;
	std::string scale_labels[11];
	float position;
	float normal_position;
	boost::shared_ptr<SORREL::AutomationControl> concentric_switch;
	Kiln::ScopedConnection concentric_switch_connection;
	boost::shared_ptr<SORREL::AutomationControl> concentric_position;
	Kiln::ScopedConnection concentric_position_connection;
	float shown_concentric_position;
	float shown_concentric_switch;

protected:
	/* a gain fader writes values through the control's mapping, with the
	 * route group taking part unless tertiary is held */
	virtual bool is_fader () const { return false; }
	/* a press a kind takes for itself before any drag (true: taken) */
	virtual bool own_press (GdkEventButton*) { return false; }
	void connect_control ();

private:
	bool on_motion (GdkEventMotion*);
	bool on_press (GdkEventButton*);
	bool on_double_click (GdkEventButton*);
	bool on_release (GdkEventButton*);
	bool on_scroll (GdkEventScroll*);
};

class MartenSendKnob : public MartenKnob
{
public:
	MartenSendKnob (SorrelCanvas::Container* parent, StripView* strip, int send);
	void slate_conversion_func (char* buf, float value) override;

	StripView* strip;
	int send;
};

class MartenGainKnob : public MartenKnob
{
public:
	explicit MartenGainKnob (SorrelCanvas::Container* parent)
		: MartenKnob (parent)
	{
	}
	void slate_conversion_func (char* buf, float value) override;
};

class Marten_Filter_Knob : public MartenKnob
{
public:
	Marten_Filter_Knob (SorrelCanvas::Container* parent, int kind);
	void slate_conversion_func (char* buf, float value) override;
	/* the filter's frequency in Hz at a knob value, by kind */
	static float frequency (int kind, float v);

	int32_t kind;
};

class MartenPanKnob : public MartenKnob
{
public:
	explicit MartenPanKnob (SorrelCanvas::Container* parent);
	void slate_conversion_func (char* buf, float value) override;

protected:
	/* an edit click opens the strip's panner menu */
	bool own_press (GdkEventButton*) override;
};

class Marten_EQ_Knob : public MartenKnob
{
public:
	explicit Marten_EQ_Knob (SorrelCanvas::Container* parent);
	~Marten_EQ_Knob ();
	void slate_conversion_func (char* buf, float value) override;
	/* the band's readout at frequency value f and gain value g */
	static void format (char* buf, int band, float f, float g, bool bell);
	static float band_gain_db (int band, float g, bool bell);
	static float band_frequency (int band, float f, float g, bool bell);

	int32_t band;
	boost::shared_ptr<SORREL::AutomationControl> band_freq_control;
	boost::shared_ptr<SORREL::AutomationControl> band_gain_control;
	boost::shared_ptr<SORREL::AutomationControl> band_bell_control;
};

class MartenSpeedKnob : public MartenKnob
{
public:
	explicit MartenSpeedKnob (SorrelCanvas::Container* parent)
		: MartenKnob (parent)
	{
	}
	void slate_conversion_func (char* buf, float value) override;
	/* the readout at compressor mode m; false when the mode has none */
	static bool format (char* buf, int mode, float v);
};

class MartenFader : public MartenKnob
{
public:
	explicit MartenFader (SorrelCanvas::Container* parent)
		: MartenKnob (parent)
		, cap_color (0)
	{
	}

	void set_fader_route (boost::shared_ptr<SORREL::Route> route);

	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool full) const override;
	void render_bg_top (Cairo::RefPtr<Cairo::Context>, bool) const override {}
	void update_slate (boost::shared_ptr<SORREL::AutomationControl>) override {}
	/* a drag is one undo step of the session */
	void start_touch (boost::shared_ptr<SORREL::AutomationControl>) override;
	void stop_touch (boost::shared_ptr<SORREL::AutomationControl>) override;

	/* the cap's size at strip scale s, and its travel in a fader H high */
	static float cap_height (float s) { return 30.f * s; }
	static float cap_width (float s) { return 20.f * s; }
	static float travel (float H, float s) { return H - cap_height (s) - 4.f; }
	/* the y of the scale line of a level in dB, in a fader H high */
	static float mark_y (float db, float H);

	uint32_t cap_color;

protected:
	bool is_fader () const override { return true; }
	double gesture_from = 0;
};

/* The fader of a VCA master's console block: bound to the VCA's gain,
 * with its own pointer handling (any button drags, 400 pixels sweep the
 * range; a double click returns to the normal gain; the wheel steps 2 %
 * and turns Touch into Write first). The cap takes the VCA's colour when
 * faders are coloured. */
class MartenVcaFader : public MartenWidget, public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	explicit MartenVcaFader (SorrelCanvas::Container* parent);
	~MartenVcaFader ();

	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool full) const override;
	virtual void start_touch (boost::shared_ptr<SORREL::AutomationControl>);
	virtual void stop_touch (boost::shared_ptr<SORREL::AutomationControl>);

	/* either may be empty: unbound */
	void set_vca_controllable (boost::shared_ptr<SORREL::AutomationControl>, boost::shared_ptr<SORREL::VCA>);
	bool vca_event (GdkEvent*);

	/* the shown interface position, 0 at the bottom */
	float shown_position () const { return position; }
	/* the y of a scale mark in dB in a fader W wide and H high */
	static float mark_y (float db, float W, float H);

private:
	boost::shared_ptr<SORREL::VCA> vca;
	float grab_y;
	float position;
};

class MartenThresh : public MartenKnob
{
public:
	explicit MartenThresh (SorrelCanvas::Container* parent)
		: MartenKnob (parent)
	{
	}

	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool full) const override;
	void render_bg_top (Cairo::RefPtr<Cairo::Context>, bool) const override {}
};

class MartenToggle : public MartenWidget, public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	explicit MartenToggle (SorrelCanvas::Container* parent);

	virtual void set_controllable (boost::shared_ptr<SORREL::Stripable> s,
				       boost::shared_ptr<SORREL::AutomationControl> c);
	virtual void color_handler ();
	void set_route (boost::shared_ptr<SORREL::Route> r, boost::shared_ptr<SORREL::AutomationControl> c);
	void color_handler_callback () { color_handler (); }

	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool full) const override;
	bool event_handler (GdkEvent* ev);

	/* LED size, its left edge and the label's gap at strip scale s in a
	 * toggle h high */
	static void led_geometry (float s, double h, double& d, double& x_led, double& gap);

	sigc::signal<bool, GdkEventButton*> signal_button_press;
	sigc::signal<bool, GdkEventButton*> signal_button_release;
	std::string label;
	std::string style_name;
	double led_color[3];
	double fill_color[3];
	float shown_value;
	int32_t bus_number;

protected:
	/* the click: a new value, or one of the bus gestures */
	void toggle_gesture (guint state);
	void render_led (Cairo::RefPtr<Cairo::Context> const& ctx, double cx, double cy, double d) const;
};

class MartenTinyToggle : public MartenToggle
{
public:
	explicit MartenTinyToggle (SorrelCanvas::Container* parent)
		: MartenToggle (parent)
	{
	}
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool) const override {}
};

class Marten_MasterToggle : public MartenToggle
{
public:
	explicit Marten_MasterToggle (SorrelCanvas::Container* parent);
};

class MartenButton : public MartenToggle
{
public:
	explicit MartenButton (SorrelCanvas::Container* parent)
		: MartenToggle (parent)
	{
	}
	/* 0 off, 1 implicit, 2 explicit */
	virtual int active_state () const = 0;
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool) const override {}

protected:
	/* the label over the body, clipped to it (w × h, state a) */
	virtual void render_label (Cairo::RefPtr<Cairo::Context> const& ctx, double w, double h, int a) const;
};

class MartenBigToggle : public MartenButton
{
public:
	MartenBigToggle (SorrelCanvas::Container* parent, bool is_solo);

	void set_controllable (boost::shared_ptr<SORREL::Stripable> s,
			       boost::shared_ptr<SORREL::AutomationControl> c) override;
	int active_state () const override;
	void update_solo_display () { redraw (); }

	Kiln::ScopedConnectionList solo_connections;
	bool is_solo;
};

class MartenActionToggle : public MartenButton, public Guikit::Activatable
{
public:
	explicit MartenActionToggle (SorrelCanvas::Container* parent);

	void set_related_action (Glib::RefPtr<Gtk::Action>) override;
	int active_state () const override;
	void update_display () override { redraw (); }
	bool button_release (GdkEventButton*);

private:
	sigc::connection _toggled_connection;
	sigc::connection _sensitive_connection;
};

class Marten_BusToggle : public MartenTinyToggle
{
public:
	explicit Marten_BusToggle (SorrelCanvas::Container* parent);

	void set_bus_route (boost::shared_ptr<SORREL::Route> bus);
	void route_gui_changed (Kiln::PropertyChange const&);
	void property_changed (Kiln::PropertyChange const&);
	void color_handler () override;

	Kiln::ScopedConnectionList bus_connections;
	boost::shared_ptr<SORREL::Route> bus_route;
};

class Marten_BusLabel : public Marten_BusToggle
{
public:
	explicit Marten_BusLabel (SorrelCanvas::Container* parent)
		: Marten_BusToggle (parent)
	{
	}
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool) const override {}
	/* the label's alpha: dimmed while the bus keeps a default name */
	static double label_alpha (std::string const& label);
};

class MartenModeSelector : public MartenWidget, public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	MartenModeSelector (SorrelCanvas::Container* parent, StripView* strip);

	void set_route (boost::shared_ptr<SORREL::Route> route, boost::shared_ptr<SORREL::AutomationControl> c);
	bool click_handler (GdkEvent* ev);
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;

	/* the number of modes of the bound route, and the mode shown */
	int mode_count () const;
	int shown_mode () const;
	/* the value a scroll up or down gives, from the control's value */
	static float step (double value, bool up, int modes);
	char const* mode_name () const;

	static char const* const chan_comp_modes[4];
	static char const* const mrtn_comp_modes[4];
	static char const* const mstr_comp_modes[4];
	static char const* const legends[4];

	StripView* strip;
	float shown_value;
	std::string style_name;
	sigc::connection event_connection;
};

class MartenCompLegend : public MartenModeSelector
{
public:
	MartenCompLegend (SorrelCanvas::Container* parent, StripView* strip);
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
};

class MartenSlate : public MartenWidget, public sigc::trackable
{
public:
	explicit MartenSlate (SorrelCanvas::Container* parent);

	void set_route (boost::shared_ptr<SORREL::Route> route);
	void something_changed () { redraw (); }
	bool event_handler (GdkEvent*);
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;

	/* the number shown at the left: the mix-bus number, else the track's */
	int number () const;

	boost::shared_ptr<SORREL::Route> route;
	boost::shared_ptr<SORREL::AutomationControl> rec_control;
	Kiln::ScopedConnectionList connections;
	std::string text;
	uint32_t text_color;
};

class MartenMeterBar : public MartenWidget, public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	explicit MartenMeterBar (SorrelCanvas::Container* parent);

	void meter (float level_left_db, float level_right_db, float hold_left_db, float hold_right_db, bool stereo,
		    bool peak_lamps);
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	/* fed by meter (), not by a control */
	void update_display () override {}

	/* a level in dB as a bar position 0..1 */
	static float level_to_position (float db);

	float level_left;
	float level_right;
	float hold_left;
	float hold_right;
	float over_left;
	float over_right;
	bool stereo;
};

class MartenPointerMeter : public MartenWidget
{
public:
	MartenPointerMeter (SorrelCanvas::Container* parent, bool k14_scale);

	void set_route (boost::shared_ptr<SORREL::Route> route, boost::shared_ptr<SORREL::ReadOnlyControl> control);
	void meter ();
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg_top (Cairo::RefPtr<Cairo::Context> ctx, bool full) const override;

	/* the needle's target 0..1 for a reading, on either scale */
	static float target (float v, bool k14_scale);

	float needle;
	bool k14_scale;
	int flicker_offset;

	static float SWING_START;
	static int flicker_counter;
	static Glib::RefPtr<Gdk::Pixbuf> tidewave_bug_img;
};

class MartenPhaseMeter : public MartenWidget
{
public:
	explicit MartenPhaseMeter (SorrelCanvas::Container* parent);

	void set_route (boost::shared_ptr<SORREL::Route> route, boost::shared_ptr<SORREL::ReadOnlyControl> low,
			boost::shared_ptr<SORREL::ReadOnlyControl> high);
	void meter ();
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool full) const override;

	boost::shared_ptr<SORREL::ReadOnlyControl> low_control;
	boost::shared_ptr<SORREL::ReadOnlyControl> high_control;
	float low_position;
	float high_position;
};

class MartenMeterDot : public MartenWidget, public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	explicit MartenMeterDot (SorrelCanvas::Container* parent);

	void meter (float value);
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	/* fed by meter (), not by a control */
	void update_display () override {}

	float threshold;
	bool invert;
	bool lit;
	uint32_t color;
};

class MartenReduxDot : public MartenMeterDot
{
public:
	explicit MartenReduxDot (SorrelCanvas::Container* parent);

	void set_route (boost::shared_ptr<SORREL::Route> route, boost::shared_ptr<SORREL::ReadOnlyControl> control);
	void meter_redux ();
};
