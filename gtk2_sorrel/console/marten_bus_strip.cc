#include "console/marten_bus_strip.h"

#include <cmath>

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/decibels.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "strip/strip_view.h"

namespace {

void
set_scale (MartenKnob* k, std::initializer_list<char const*> labels)
{
	int i = 0;
	for (char const* l : labels) {
		k->scale_labels[i++] = l;
	}
}

void
style (MartenKnob* k, char const* name)
{
	k->style_name = name;
	k->color_handler ();
}

} // namespace

MartenBusStrip::MartenBusStrip (SorrelCanvas::Container* parent, StripView* strip)
	: MartenStrip (parent, strip)
{
	auto enter = [this] (auto* w) {
		_widgets.push_back (w);
		return w;
	};
	auto send_scale = [] (MartenKnob* k) {
		set_scale (k, { "|", "|", "|", "|", "|", "|", "|", "|", "*", "|", "|" });
	};
	for (int n = 0; n < 12; ++n) {
		send_knobs[n] = enter (new MartenSendKnob (this, strip, n));
		style (send_knobs[n], n <= 7 ? "marten bus knob" : "marten fx knob");
		send_scale (send_knobs[n]);
	}
	for (int n = 0; n < 12; ++n) {
		bus_labels[n] = enter (new Marten_BusLabel (this));
		bus_labels[n]->bus_number = n + 1;
	}
	for (int n = 0; n < 12; ++n) {
		bus_toggles[n] = enter (new Marten_BusToggle (this));
		bus_toggles[n]->bus_number = n + 1;
	}
	for (int n = 0; n < 4; ++n) {
		fx_send_knobs[n] = enter (new MartenSendKnob (this, strip, n));
		style (fx_send_knobs[n], "marten fx knob");
		send_scale (fx_send_knobs[n]);
	}
	for (int n = 0; n < 4; ++n) {
		fx_bus_labels[n] = enter (new Marten_BusLabel (this));
	}
	for (int n = 0; n < 4; ++n) {
		fx_bus_toggles[n] = enter (new Marten_BusToggle (this));
	}
	eq_in_toggle = enter (new MartenToggle (this));
	eq_in_toggle->label = "EQ";
	char const* const bus_tips[3] = { N_ ("Lo Gain (300Hz)"), N_ ("Mid Gain (800Hz)"), N_ ("High Gain (2kHz)") };
	char const* const master_tips[3] = { N_ ("Low Gain (90Hz)"), N_ ("Mid Gain (300Hz)"), N_ ("High Gain (4kHz)") };
	for (int b = 0; b < 3; ++b) {
		bus_tone_knobs[b] = enter (new MartenKnob (this));
		style (bus_tone_knobs[b], "marten tone knob");
		set_scale (bus_tone_knobs[b], { "|", "-9", "|", "|", "|", "|", "|", "|", "|", "9", "|" });
		bus_tone_knobs[b]->set_tooltip (_ (bus_tips[b]));
	}
	for (int b = 0; b < 3; ++b) {
		master_tone_knobs[b] = enter (new MartenKnob (this));
		style (master_tone_knobs[b], "marten tone knob");
		set_scale (master_tone_knobs[b], { "|", "-6", "|", "|", "|", "|", "|", "|", "|", "6", "|" });
		master_tone_knobs[b]->set_tooltip (_ (master_tips[b]));
	}
	limiter_in_toggle = enter (new MartenToggle (this));
	limiter_in_toggle->label = "Limit";
	limiter_in_toggle->set_tooltip (_ ("Limiter In/Out"));
	for (int k = 0; k < 6; ++k) {
		limiter_dots[k] = enter (new MartenReduxDot (this));
		limiter_dots[k]->color = Guikit::rgba_to_color (1, 1, 0, 1);
		limiter_dots[k]->threshold = SORREL::dB_to_coefficient (-0.2f - k);
	}
	saturation_meter = enter (new MartenPointerMeter (this, false));
	saturation_meter->set_tooltip (_ ("Tape Saturation Meter"));
	width_knob = enter (new MartenKnob (this));
	style (width_knob, "marten pan knob");
	set_scale (width_knob, { "M", "|", "|", "|", "|", "|", "|", "|", "|", "|", "St" });
	width_knob->set_tooltip (_ ("Stereo Width"));
	drive_knob = enter (new MartenKnob (this));
	style (drive_knob, "marten drive knob");
	drive_knob->set_tooltip (_ ("Tape Saturation Drive"));
	meter_connection = console_super_rapid_connect (*this, sigc::mem_fun (*this, &MartenBusStrip::meter));
}

MartenBusStrip::~MartenBusStrip ()
{
	meter_connection.disconnect ();
}

void
MartenBusStrip::scale_strip_to (float width, float height)
{
	set_size (SorrelCanvas::Rect (0, 0, width, height));
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	double const c = width / 2.0;
	/* sizes and positions in units of s; px: plain pixels */
	auto place = [s] (MartenWidget* w, float wd, float ht, double x, double y) {
		w->set_size (SorrelCanvas::Rect (0, 0, wd * s, ht * s));
		w->set_position (SorrelCanvas::Duple (x, y));
	};
	for (int n = 0; n < 12; ++n) {
		float const r = send_row (n);
		bool const even = n % 2 == 0;
		place (send_knobs[n], 21, 21, (even ? 4 : 21) * s, (3 + r) * s);
		place (bus_toggles[n], 17, 17, (even ? 25 : 3) * s, (5 + r) * s);
		place (bus_labels[n], 52, 17, 42 * s, (4 + r) * s);
	}
	float const fx_y[4] = { 132, 150, 168, 186 };
	for (int n = 0; n < 4; ++n) {
		bool const even = n % 2 == 0;
		place (fx_send_knobs[n], 21, 21, (even ? 4 : 21) * s, fx_y[n] * s);
		place (fx_bus_toggles[n], 17, 17, (even ? 25 : 3) * s, (fx_y[n] + 1) * s);
		place (fx_bus_labels[n], 52, 17, 42 * s, (fx_y[n] + 1) * s);
	}
	place (eq_in_toggle, 34, 17, c - 46 * s, 4 * s);
	for (MartenKnob* const* k : { bus_tone_knobs, master_tone_knobs }) {
		place (k[2], 21, 21, c + 22 * s, 8 * s);
		place (k[1], 21, 21, c - 10.5 * s, 20 * s);
		place (k[0], 21, 21, c - 42 * s, 32 * s);
	}
	place (width_knob, 23, 23, c + 22 * s, 36 * s);
	bool const mix_bus = _route && _route->mix_bus_number () != 0;
	saturation_meter->set_size (SorrelCanvas::Rect (0, 0, width - 12 * s, 45 * s));
	saturation_meter->set_position (SorrelCanvas::Duple (6, (mix_bus ? 67 : 58) * s));
	place (drive_knob, 23, 23, c - 11.5 * s, (mix_bus ? 100 : 91) * s);
	place (limiter_in_toggle, 45, 17, 52 * s, 112 * s);
	double const d = floor (6 * s), p = d + 1;
	for (int k = 0; k < 6; ++k) {
		limiter_dots[k]->set_size (SorrelCanvas::Rect (0, 0, d, floor (9 * s)));
		limiter_dots[k]->set_position (SorrelCanvas::Duple (floor (c - 6 * p + k * p), floor (117 * s)));
	}
	rebuild_background (width, height);
}

void
MartenBusStrip::set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
	MartenStrip::set_strip_route (route, self_delete);
	if (!route) {
		end_visual_change ();
		return;
	}
	auto bind = [&route] (MartenWidget* w, boost::shared_ptr<SORREL::AutomationControl> c) {
		w->show ();
		if (MartenKnob* k = dynamic_cast<MartenKnob*> (w)) {
			k->set_route (route, c);
		} else {
			static_cast<MartenToggle*> (w)->set_route (route, c);
		}
	};
	auto bind_ro = [&route] (MartenWidget* w, boost::shared_ptr<SORREL::ReadOnlyControl> c) {
		w->show ();
		if (MartenPointerMeter* m = dynamic_cast<MartenPointerMeter*> (w)) {
			m->set_route (route, c);
		} else {
			static_cast<MartenReduxDot*> (w)->set_route (route, c);
		}
	};
	auto sends = [&] (MartenSendKnob* const* knobs, Marten_BusToggle* const* toggles,
			  Marten_BusLabel* const* labels, int count, int first_bus) {
		for (int n = 0; n < count; ++n) {
			bind (knobs[n], route->send_level_control (n));
			knobs[n]->set_concentric_controllables (route->send_concentric_switch_control (n),
								route->send_concentric_position_control (n));
			for (Marten_BusToggle* t : { toggles[n], (Marten_BusToggle*) labels[n] }) {
				bind (t, route->send_enable_control (n));
				t->set_bus_route (route->session ().routes ().get_marten (first_bus + n));
			}
		}
		/* a mix bus made later finds its lamp and label */
		route->session ().routes ().RouteAdded.connect (
			_route_connections, invalidator (*this),
			[this, toggles, labels, count, first_bus] (SORREL::RouteList&) {
				if (!_route) {
					return;
				}
				for (int n = 0; n < count; ++n) {
					for (Marten_BusToggle* t : { toggles[n], (Marten_BusToggle*) labels[n] }) {
						if (!t->bus_route) {
							t->set_bus_route (_route->session ().routes ().get_marten (
								first_bus + n));
						}
					}
				}
			},
			Guikit::UI::instance ());
	};
	if (route->is_master ()) {
		bind (eq_in_toggle, route->eq_enable_control ());
		for (int b = 0; b < 3; ++b) {
			bind (master_tone_knobs[b], route->eq_gain_control (b));
		}
		bind_ro (saturation_meter, route->tape_saturation_meter_control ());
		bind (drive_knob, route->tape_drive_control ());
		bind (limiter_in_toggle, route->limiter_enable_control ());
		for (MartenReduxDot* d : limiter_dots) {
			bind_ro (d, route->limiter_reduction_control ());
		}
	} else if (int const mb = route->mix_bus_number ()) {
		bind (eq_in_toggle, route->eq_enable_control ());
		for (int b = 0; b < 3; ++b) {
			bind (bus_tone_knobs[b], route->eq_gain_control (b));
		}
		bind_ro (saturation_meter, route->tape_saturation_meter_control ());
		bind (drive_knob, route->tape_drive_control ());
		bind (width_knob, route->stereo_width_control ());
		if (mb <= 8) {
			sends (fx_send_knobs, fx_bus_toggles, fx_bus_labels, 4, 8);
		}
	} else {
		sends (send_knobs, bus_toggles, bus_labels, 12, 0);
	}
	end_visual_change ();
}

void
MartenBusStrip::meter ()
{
	if (!_route) {
		return;
	}
	saturation_meter->meter ();
	for (MartenReduxDot* d : limiter_dots) {
		d->meter_redux ();
	}
}

void
MartenBusStrip::puddle (Cairo::RefPtr<Cairo::Context> const& ctx, float s, double y0, double right, double down,
			bool fill) const
{
	/* an outline around a group of sends: the slanted step at the top,
	 * corners rounded by 5 */
	ctx->begin_new_path ();
	ctx->move_to (2 * s, y0 * s);
	ctx->rel_move_to (5 * s, 0);
	ctx->rel_line_to (13 * s, 0);
	ctx->rel_line_to (7 * s, 3 * s);
	ctx->rel_line_to (65 * s, 0);
	ctx->rel_curve_to (5 * s, 0, 5 * s, 5 * s, 5 * s, 5 * s);
	ctx->rel_line_to (0, down * s);
	ctx->rel_curve_to (0, 5 * s, -5 * s, 5 * s, -5 * s, 5 * s);
	if (right > 0) {
		ctx->rel_line_to (-right * s, 0);
	} else {
		ctx->rel_line_to (-65 * s, 0);
		ctx->rel_line_to (-7 * s, -3 * s);
		ctx->rel_line_to (-13 * s, 0);
	}
	ctx->rel_curve_to (-5 * s, 0, -5 * s, -5 * s, -5 * s, -5 * s);
	ctx->rel_line_to (0, (right > 0 ? -69 : -65) * s);
	ctx->rel_curve_to (0, -5 * s, 5 * s, -5 * s, 5 * s, -5 * s);
	double tc[3];
	text_color (tc);
	ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.7);
	if (!fill) {
		ctx->stroke ();
		return;
	}
	ctx->stroke_preserve ();
	UIConfiguration& cfg = UIConfiguration::instance ();
	double r, g, b, a;
	Guikit::color_to_rgba (cfg.color ("marten puddle: fill"), r, g, b, a);
	ctx->set_source_rgba (r, g, b, cfg.modifier ("marten puddle alpha").a ());
	ctx->fill ();
}

void
MartenBusStrip::render_bg (Cairo::RefPtr<Cairo::Context> ctx)
{
	if (!_route) {
		return;
	}
	double W, H;
	window_size (W, H);
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	fill_strip_bg (ctx, W, H);
	double tc[3];
	text_color (tc);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetFontDesc ());
	int const mb = _route->mix_bus_number ();
	bool const master = _route->is_master ();
	ctx->set_line_width (s);
	if (!master && mb == 0) {
		puddle (ctx, s, 2, 0, 65, false);
		puddle (ctx, s, 79, 0, 65, false);
		puddle (ctx, s, 156, 0, 65, true);
	} else if (mb >= 1 && mb <= 8) {
		puddle (ctx, s, 129, 85, 66, true);
	}
	render_widget_bgs (ctx, false);
	if (master || mb != 0) {
		ctx->save ();
		ctx->set_identity_matrix ();
		ctx->move_to (7 * s, (master ? 105 : 114) * s);
		layout->set_text ("DRIVE");
		ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.56);
		layout->show_in_cairo_context (ctx);
		ctx->restore ();
	}
	paint_shading (ctx, W, H, 0.1);
	render_widget_bgs (ctx, true);
}

MartenBusStripCanvas::MartenBusStripCanvas (StripView* strip)
	: _strip (strip)
{
	_section = new MartenBusStrip (root (), strip);
}

float
MartenBusStripCanvas::natural_height () const
{
	boost::shared_ptr<SORREL::Stripable> s =
		_strip ? _strip->stripable () : boost::shared_ptr<SORREL::Stripable> ();
	if (!s) {
		return 235;
	}
	if (s->is_master ()) {
		return 132;
	}
	uint32_t const f = s->presentation_info ().flags ();
	if ((f & (SORREL::PresentationInfo::MonitorOut | SORREL::PresentationInfo::Auditioner |
		  SORREL::PresentationInfo::FoldbackBus)) ||
	    s->mix_bus_number () != 0) {
		return 210;
	}
	return 235;
}
