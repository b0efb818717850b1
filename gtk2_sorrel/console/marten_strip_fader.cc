/*
 * Builds the child widgets of the section once, then binds them to a route, lays them out for the
 * current scale, paints their shared background and feeds them levels. The constructor leaves the
 * widgets unbound; set_strip_route () gives them their controls and shows those that suit the
 * route, while scale_strip_to () places them all, shown or not. A repeating tick drives meter (),
 * which keeps the peak-hold state and passes levels on to the meters and reduction dots. Presses
 * on mute and solo are forwarded to the strip's handlers, and the compressor menu writes straight
 * to the route's mode control.
 */
#include "console/marten_strip_fader.h"

#include <cmath>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "guikit/action_manager.h"
#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/decibels.h"
#include "sorrel/meter.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

namespace {

// Label i goes to slot i with no bounds check, so a list must fit scale_labels; each list in the
// constructor has 11 entries.
void
set_scale (MartenKnob* k, std::initializer_list<char const*> labels)
{
	int i = 0;
	for (char const* l : labels) {
		k->scale_labels[i++] = l;
	}
}

} // namespace

MartenStripFader::MartenStripFader (SorrelCanvas::Container* parent, StripView* strip)
	: MartenStrip (parent, strip)
	, comp_mode_menu (0)
	, hold_count (0)
	, peak_hold_left (-120)
	, peak_hold_right (-120)
{
	/* each widget goes in front of the list: the list runs backwards */
	auto enter = [this] (auto* w) {
		_widgets.push_front (w);
		return w;
	};
	// A toggle's constructor has already read its colours under the default style name.
	// color_handler () must run again after the name changes, or the widget keeps the default
	// colours.
	auto styled = [] (auto* w, char const* name) {
		w->style_name = name;
		w->color_handler ();
		return w;
	};
	slate = enter (new MartenSlate (this));
	slate->set_tooltip ("Right-click to rename");
	loudness_meter = enter (new MartenPointerMeter (this, true));
	loudness_meter->set_tooltip (_ ("Loudness Meter (K-14)"));
	pan_knob = styled (enter (new MartenPanKnob (this)), "marten pan knob");
	set_scale (pan_knob, { "L", "|", "|", "|", "|", "C", "|", "|", "|", "|", "R" });
	pan_knob->set_tooltip (_ ("Pan Left/Right"));
	// Both switches get the same place in the layout; set_strip_route () picks one of them by
	// whether the route has a mix-bus number.
	for (Marten_MasterToggle** b : { &master_assign_button, &mix_bus_master_assign_button }) {
		*b = enter (new Marten_MasterToggle (this));
		(*b)->label = "Mstr";
		(*b)->set_tooltip (_ ("Master Bus Assign"));
	}
	mute_button = styled (enter (new MartenBigToggle (this, false)), "mute button");
	mute_button->label = "M";
	mute_button->set_tooltip (_ ("Mute"));
	solo_button = styled (enter (new MartenBigToggle (this, true)), "solo button");
	solo_button->label = "S";
	solo_button->set_tooltip (_ ("Solo"));
	/* bound to an action, not a control: not listed */
	monitor_button = styled (new MartenActionToggle (this), "marten monitor button");
	monitor_button->label = "Mon";
	monitor_button->set_tooltip (_ ("Show/Hide Monitoring Section"));
	fader = enter (new MartenFader (this));
	trim_knob = styled (enter (new MartenKnob (this)), "marten trim knob");
	set_scale (trim_knob, { "|", "-20", "|", "|", "|", "|", "|", "|", "|", "20", "|" });
	trim_knob->set_tooltip (_ ("Input Trim"));
	makeup_knob = styled (enter (new MartenKnob (this)), "marten compressor knob");
	set_scale (makeup_knob, { "|", "0", "|", "|", "|", "|", "|", "|", "|", "+", "|" });
	makeup_knob->set_tooltip (_ ("Makeup Gain"));
	speed_knob = styled (enter (new MartenSpeedKnob (this)), "marten compressor knob");
	set_scale (speed_knob, { "", "|", "|", "|", "|", "|", "|", "|", "|", "|", "" });
	speed_knob->set_tooltip (_ ("Compressor Speed/Ratio"));
	threshold = enter (new MartenThresh (this));
	threshold->set_tooltip (_ ("Compressor Threshold"));
	comp_button = styled (enter (new MartenToggle (this)), "marten compressor button");
	comp_button->label = "Comp";
	comp_button->set_tooltip (_ ("Compressor On/Off"));
	comp_legend = enter (new MartenCompLegend (this, strip));
	comp_mode_selector = enter (new MartenModeSelector (this, strip));
	comp_mode_selector->set_tooltip (_ ("Comp Mode"));
	meter_bar = enter (new MartenMeterBar (this));
	for (int i = 0; i < 9; ++i) {
		redux_dots[i] = enter (new MartenReduxDot (this));
		// The dots step by 1 dB, from -0.2 dB for dot 0 to -8.2 dB for dot 8, stored as linear
		// gain: about 0.977 down to 0.389.
		redux_dots[i]->threshold = SORREL::dB_to_coefficient (-0.2f - i);
		redux_dots[i]->color = Guikit::rgba_to_color (1, 0, 0, 1);
	}
	mute_button->signal_button_press.connect (sigc::mem_fun (*this, &MartenStripFader::mt_mute_press));
	mute_button->signal_button_release.connect (sigc::mem_fun (*this, &MartenStripFader::mt_mute_release));
	solo_button->signal_button_press.connect (sigc::mem_fun (*this, &MartenStripFader::mt_solo_press));
	solo_button->signal_button_release.connect (sigc::mem_fun (*this, &MartenStripFader::mt_solo_release));
	meter_connection = console_super_rapid_connect (*this, sigc::mem_fun (*this, &MartenStripFader::meter));
	SORREL::Config->ParameterChanged.connect (
		config_connections, invalidator (*this), [this] (std::string const& k) { config_changed (k); },
		Guikit::UI::instance ());
}

// The menu is a plain new without Gtk::manage, so it is owned and deleted here; deleting null is
// fine if it was never opened. The tick and the configuration signal are cut so that neither calls
// into a destroyed section.
MartenStripFader::~MartenStripFader ()
{
	delete comp_mode_menu;
	comp_mode_menu = 0;
	meter_connection.disconnect ();
	config_connections.drop_connections ();
}

// Changes only what the slate shows, not the route's name; the next name update from the route
// replaces it.
void
MartenStripFader::display_slate_text (std::string const& text)
{
	slate->text = text;
	slate->end_visual_change ();
}

// The count is in meter () ticks. With n = 3 the ticks bring it to 2, 1 and 0, and on the third
// the held peaks drop to the current level. Both holds restart from -120, so the next higher
// reading takes over at once.
void
MartenStripFader::set_hold_count (int n)
{
	hold_count = n;
	peak_hold_left = peak_hold_right = -120;
}

void
MartenStripFader::route_property_changed (Kiln::PropertyChange const& what)
{
	/* a rename comes as an empty change */
	if ((what.empty () || what.contains (SORREL::Properties::name)) && _route) {
		slate->text = _route->name ();
		slate->end_visual_change ();
	}
	if (what.contains (SORREL::Properties::color)) {
		route_color_changed ();
	}
}

void
MartenStripFader::route_color_changed ()
{
	uint32_t const c = SORREL_UI_UTILS::gdk_color_to_rgba (route_color ());
	slate->text_color = c;
	fader->cap_color = c;
	slate->redraw ();
	fader->redraw ();
}

// Positions and nearly all sizes are design units times the strip scale; w and h only set the
// section's own size and the slate's width. The slate is w - 6 * s wide at x = 3 * s, which leaves
// a margin of 3 * s on both sides.
void
MartenStripFader::scale_strip_to (float w, float h)
{
	set_size (SorrelCanvas::Rect (0, 0, w, h));
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	auto place = [] (MartenWidget* wd, float width, float height, float x, float y) {
		wd->set_size (SorrelCanvas::Rect (0, 0, width, height));
		wd->set_position (SorrelCanvas::Duple (x, y));
	};
	place (loudness_meter, 100 * s, 54 * s, 0, 4 * s);
	place (pan_knob, 24 * s, 24 * s, 13 * s, 10 * s);
	place (master_assign_button, 45 * s, 17 * s, 49 * s, 13 * s);
	place (mix_bus_master_assign_button, 45 * s, 17 * s, 49 * s, 13 * s);
	place (slate, w - 6 * s, 21 * s, 3 * s, 40 * s);
	place (mute_button, 36 * s, 25 * s, 9 * s, 65 * s);
	place (solo_button, 36 * s, 25 * s, 55 * s, 65 * s);
	place (monitor_button, 36 * s, 26 * s, 55 * s, 65 * s);
	place (trim_knob, 23 * s, 23 * s, 16 * s, 96 * s);
	place (fader, 32 * s, 198 * s, 13 * s, 125 * s);
	place (comp_button, 45 * s, 17 * s, 52 * s, 98 * s);
	place (makeup_knob, 23 * s, 23 * s, 67 * s, 123 * s);
	place (threshold, 20 * s, 110 * s, 61 * s, 161 * s);
	place (comp_legend, 35 * s, 10 * s, 60 * s, 299 * s);
	place (comp_mode_selector, 45 * s, 17 * s, 52 * s, 310 * s);
	place (speed_knob, 23 * s, 23 * s, 67 * s, 275 * s);
	place (meter_bar, 8, 163 * s, floorf (47 * s), 142 * s);
	// The pitch is cut to whole pixels before it is multiplied, so the dots stay evenly spaced. At
	// a scale of 1.25 the pitch is 12, each dot is 11 by 9, and dot 2 lies 24 px below dot 0.
	int const p = (int) floorf (10 * s);
	for (int i = 0; i < 9; ++i) {
		place (redux_dots[i], floorf (9 * s), floorf (0.75f * p), 83 * s, 178 * s + i * p);
	}
	// Comes last because render_bg () also draws the widgets' backgrounds, which depend on the
	// sizes and positions just set.
	rebuild_background (w, h);
}

void
MartenStripFader::render_bg (Cairo::RefPtr<Cairo::Context> ctx)
{
	if (!_route) {
		return;
	}
	UIConfiguration& cfg = UIConfiguration::instance ();
	double W, H;
	window_size (W, H);
	float const s = (float) cfg.get_marten_strip_scale ();
	fill_strip_bg (ctx, W, H);
	double tc[3];
	text_color (tc);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetFontDesc ());
	/* the puddle behind the compressor */
	double r, g, b, a;
	Guikit::color_to_rgba (cfg.color ("marten puddle: fill"), r, g, b, a);
	ctx->set_source_rgba (r, g, b, cfg.modifier ("marten puddle alpha").a ());
	Guikit::rounded_rectangle (ctx, W / 2 + 8 * s, 105 * s, 64 * s, 230 * s, cfg.get_boxy_buttons () ? 0 : 5 * s);
	ctx->fill ();
	/* the captions under trim and makeup */
	for (auto const& t : { std::make_pair ("Trim", std::make_pair (27.0, 120.0)),
			       std::make_pair ("Gain", std::make_pair (78.0, 148.0)) }) {
		// Captions are placed in strip coordinates, centred under their knobs. Trim's knob spans
		// 16 to 39 across and ends at 119 down, so its caption is centred on 27 and starts at 120,
		// all times s. A knob moved in scale_strip_to () needs its caption moved here too.
		ctx->set_identity_matrix ();
		layout->set_text (t.first);
		int tw, th;
		layout->get_pixel_size (tw, th);
		ctx->move_to (t.second.first * s - tw / 2.0, t.second.second * s);
		ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.8);
		layout->show_in_cairo_context (ctx);
	}
	// The shadows and shading below are painted over what this pass draws; the second pass at the
	// end draws on top of them.
	render_widget_bgs (ctx, false);
	ctx->set_identity_matrix ();
	/* the top shadow: the left one and the rest come with the shading */
	Cairo::RefPtr<Cairo::LinearGradient> top = Cairo::LinearGradient::create (0, 0, 0, 8);
	top->add_color_stop_rgba (0, 0, 0, 0, 0.7);
	top->add_color_stop_rgba (1, 0, 0, 0, 0);
	ctx->set_source (top);
	ctx->rectangle (0, 0, W, 7);
	ctx->fill ();
	paint_shading (ctx, W, H, 0.15);
	render_widget_bgs (ctx, true);
}

void
MartenStripFader::set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
	MartenStrip::set_strip_route (route, self_delete);
	route_color_changed ();
	if (!route) {
		end_visual_change ();
		return;
	}
	auto bind_slate = [&] (bool shown) {
		if (shown) {
			slate->show ();
		} else {
			slate->hide ();
		}
		slate->text = route->name ();
		slate->end_visual_change ();
		slate->set_route (route);
	};
	if (route->is_master ()) {
		bind_slate (false);
		loudness_meter->show ();
		loudness_meter->set_route (route, route->loudness_meter_control ());
		monitor_button->set_related_action (ActionManager::get_action ("Mixer", "ToggleMonitorSection", true));
		monitor_button->label = "Mon";
		monitor_button->set_tooltip (_ ("Show/Hide Monitoring Section"));
		// Called by hand, since no configuration change need occur to set the Mon button's first
		// state.
		config_changed ("use-monitor-bus");
	} else {
		bind_slate (true);
		pan_knob->show ();
		pan_knob->set_route (route, route->pan_azimuth_control ());
		Marten_MasterToggle* mstr =
			route->mix_bus_number () != 0 ? mix_bus_master_assign_button : master_assign_button;
		mstr->show ();
		mstr->set_route (route, route->master_assign_control ());
	}
	trim_knob->show ();
	trim_knob->set_controllable (route, route->trim_control ());
	makeup_knob->show ();
	makeup_knob->set_route (route, route->comp_makeup_control ());
	speed_knob->show ();
	speed_knob->set_route (route, route->comp_speed_control ());
	threshold->show ();
	threshold->set_route (route, route->comp_threshold_control ());
	comp_button->show ();
	comp_button->set_route (route, route->comp_enable_control ());
	comp_legend->show ();
	comp_legend->set_route (route, route->comp_mode_control ());
	comp_mode_selector->show ();
	comp_mode_selector->set_route (route, route->comp_mode_control ());
	for (MartenReduxDot* d : redux_dots) {
		d->show ();
		d->set_route (route, route->comp_redux_control ());
	}
	fader->show ();
	fader->set_fader_route (route);
	mute_button->show ();
	mute_button->set_controllable (route, route->mute_control ());
	// On the master, solo's place belongs to the Mon button.
	if (!route->is_master ()) {
		solo_button->show ();
		solo_button->set_controllable (route, route->solo_control ());
	}
	meter_bar->show ();
	end_visual_change ();
}

// Acts on one key, and only while a master is bound. The session's routes are searched for a
// monitor; with no session none is found and the button is hidden.
void
MartenStripFader::config_changed (std::string const& key)
{
	if (key != "use-monitor-bus" || !_route || !_route->is_master ()) {
		return;
	}
	bool monitor = false;
	if (_session) {
		for (auto const& r : *_session->routes ().get_routes ()) {
			monitor |= r->is_monitor ();
		}
	}
	if (monitor) {
		monitor_button->show ();
	} else {
		monitor_button->hide ();
	}
}

// The menu is rebuilt on each press and the previous one deleted first, so at most one exists. A
// null event is allowed and falls back to the current time.
bool
MartenStripFader::comp_mode_button_press (GdkEventButton* ev)
{
	delete comp_mode_menu;
	comp_mode_menu = 0;
	build_comp_mode_menu ();
	comp_mode_menu->popup (1, ev ? ev->time : GDK_CURRENT_TIME);
	return true;
}

void
MartenStripFader::build_comp_mode_menu ()
{
	comp_mode_menu = new Gtk::Menu;
	comp_mode_menu->set_name ("SorrelContextMenu");
	// N_ only marks the names for translation; _ () looks them up when the menu is built. A name's
	// index is the mode value written, so the order must match the control's modes.
	char const* const names[3] = { N_ ("Leveler"), N_ ("Compressor"), N_ ("Limiter") };
	for (int m = 0; m < 3; ++m) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (_ (names[m])));
		i->signal_activate ().connect ([this, m] () { set_comp_mode (m); });
		comp_mode_menu->append (*i);
		i->show ();
	}
}

// NoGroup keeps the change to this route alone. Without a route or a mode control nothing happens.
void
MartenStripFader::set_comp_mode (int mode)
{
	if (_route && _route->comp_mode_control ()) {
		_route->comp_mode_control ()->set_value ((double) mode, Kiln::Controllable::NoGroup);
	}
}

// Returning true tells MartenToggle::event_handler () that the press is taken, so it neither grabs
// the pointer nor shows the pressed look. The release handlers return true as well, which keeps
// the toggle from flipping the control a second time.
bool
MartenStripFader::mt_mute_press (GdkEventButton* ev)
{
	mute_press (ev);
	return true;
}

bool
MartenStripFader::mt_mute_release (GdkEventButton* ev)
{
	mute_release (ev);
	return true;
}

bool
MartenStripFader::mt_solo_press (GdkEventButton* ev)
{
	solo_press (ev);
	return true;
}

bool
MartenStripFader::mt_solo_release (GdkEventButton* ev)
{
	solo_release (ev);
	return true;
}

void
MartenStripFader::meter ()
{
	/* also while hidden, so that the held peaks are right when it shows */
	if (!_route || !_route->peak_meter ()) {
		return;
	}
	boost::shared_ptr<SORREL::PeakMeter> pm = _route->peak_meter ();
	SORREL::ChanCount const in = pm->input_streams ();
	uint32_t const m = in.n_midi (), a = in.n_audio ();
	// Audio inputs follow the MIDI ones in the meter's numbering: with 1 MIDI and 2 audio inputs,
	// left is index 1 and right is index 2.
	float const left = pm->meter_level (m, SORREL::MeterPeak);
	bool const stereo = a > 1;
	float const right = stereo ? pm->meter_level (m + 1, SORREL::MeterPeak) : 0.f;
	--hold_count;
	peak_hold_left = std::max (peak_hold_left, left);
	peak_hold_right = std::max (peak_hold_right, right);
	// When the hold runs out, the peaks fall to this tick's levels and the count is reloaded from
	// the configuration, so a changed hold time applies from the next round.
	if (hold_count == 0) {
		hold_count = (int32_t) floorf (UIConfiguration::instance ().get_meter_hold ());
		peak_hold_left = left;
		peak_hold_right = right;
	}
	bool const peak_lamps = _route->is_track () && _route->meter_point () == SORREL::MeterInput;
	meter_bar->meter (left, right, peak_hold_left, peak_hold_right, stereo, peak_lamps);
	loudness_meter->meter ();
	for (MartenReduxDot* d : redux_dots) {
		d->meter_redux ();
	}
}
