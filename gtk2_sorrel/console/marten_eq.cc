/*
 * Builds the EQ and filter controls of a strip, lays them out and ties them to a route. The
 * constructor creates the widgets once, with their scales and labels; set_strip_route () then
 * binds them to each new route, and scale_strip_to () places them in unscaled units multiplied by
 * the strip scale. The background is drawn from the same kind of fixed coordinates, so moving a
 * knob means moving the separators and outline in render_bg () as well. Band 0 is the lowest band
 * and sits at the bottom, band 3 at the top.
 */
#include "console/marten_eq.h"

#include <tuple>

#include <pangomm/layout.h>

#include "config/ui_configuration.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "sorrel/route.h"

namespace {

// Fills scale_labels from index 0 without a bounds check. The lists here have 11 entries each,
// which puts index 5 in the middle: the "0" of the gain scale.
void
set_scale (MartenKnob* k, std::initializer_list<char const*> labels)
{
	int i = 0;
	for (char const* l : labels) {
		k->scale_labels[i++] = l;
	}
}

} // namespace

MartenEQ::MartenEQ (SorrelCanvas::Container* parent, StripView* strip)
	: MartenStrip (parent, strip)
{
	// Enters a new widget in _widgets and hands it back with its own type, so creation order is
	// also the order of the list.
	auto enter = [this] (auto* w) {
		_widgets.push_back (w);
		return w;
	};
	hp_filter_knob = enter (new Marten_Filter_Knob (this, 0));
	lp_filter_knob = enter (new Marten_Filter_Knob (this, 1));
	gain_knobs[0] = enter (new Marten_EQ_Knob (this));
	freq_knobs[0] = enter (new Marten_EQ_Knob (this));
	freq_knobs[1] = enter (new Marten_EQ_Knob (this));
	gain_knobs[1] = enter (new Marten_EQ_Knob (this));
	freq_knobs[2] = enter (new Marten_EQ_Knob (this));
	gain_knobs[2] = enter (new Marten_EQ_Knob (this));
	gain_knobs[3] = enter (new Marten_EQ_Knob (this));
	freq_knobs[3] = enter (new Marten_EQ_Knob (this));
	eq_in_toggle = enter (new MartenToggle (this));
	high_bell_toggle = enter (new MartenTinyToggle (this));
	low_bell_toggle = enter (new MartenTinyToggle (this));
	filter_in_toggle = enter (new MartenToggle (this));

	for (Marten_Filter_Knob* k : { hp_filter_knob, lp_filter_knob }) {
		k->style_name = "marten filter knob";
		k->color_handler ();
	}
	set_scale (hp_filter_knob, { "|", ".02", "|", ".05", "", ".25", "", "1.2", "|", "3.1", "|" });
	set_scale (lp_filter_knob, { "|", ".16", "|", ".4", "", "1.6", "", "8", "|", "20", "|" });
	for (int b = 0; b < 4; ++b) {
		for (Marten_EQ_Knob* k : { gain_knobs[b], freq_knobs[b] }) {
			k->style_name = "marten eq knob";
			k->color_handler ();
		}
		set_scale (gain_knobs[b], { "|", "12", "|", "4", "|", "0", "|", "4", "|", "12", "|" });
	}
	set_scale (freq_knobs[0], { "|", ".04", "|", ".09", "", ".28", "", ".4", "|", ".6", "|" });
	set_scale (freq_knobs[1], { "|", "0.2", "|", ".45", "", "1.4", "", "2", "|", "3.1", "|" });
	set_scale (freq_knobs[2], { "|", "0.4", "|", ".9", "", "2.8", "", "4", "|", "6", "|" });
	set_scale (freq_knobs[3], { "|", "0.9", "|", "1.8", "|", "6", "|", "8", "|", "13", "|" });

	eq_in_toggle->style_name = "marten compressor button";
	eq_in_toggle->color_handler ();
	eq_in_toggle->label = "EQ";
	high_bell_toggle->label = "In";
	low_bell_toggle->label = "In";
	filter_in_toggle->label = "Filt";
}

void
MartenEQ::scale_strip_to (float width, float height)
{
	set_size (SorrelCanvas::Rect (0, 0, width, height));
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	// Sizes and positions are given at scale 1. At scale 1.5 the EQ switch, 32 by 17 at (61, 4),
	// becomes 48 by 25.5 at (91.5, 6).
	auto place = [s] (MartenWidget* w, float wd, float ht, float x, float y) {
		w->set_size (SorrelCanvas::Rect (0, 0, wd * s, ht * s));
		w->set_position (SorrelCanvas::Duple (x * s, y * s));
	};
	place (high_bell_toggle, 17, 17, 16, 3);
	place (eq_in_toggle, 32, 17, 61, 4);
	for (int b = 0; b < 4; ++b) {
		// Rows are 40 units apart, counted from the top band: band 3 lands at 25 and band 0 at
		// 145. The gain knob sits 5 lower than its frequency knob, at 30 and 150.
		float const y = 25 + 40 * (3 - b);
		place (freq_knobs[b], 22, 22, 17, y);
		place (gain_knobs[b], 22, 22, 61, y + 5);
	}
	place (low_bell_toggle, 17, 17, 65, 172);
	place (hp_filter_knob, 22, 22, 17, 187);
	place (lp_filter_knob, 22, 22, 61, 206);
	place (filter_in_toggle, 38, 17, 6, 214);
	rebuild_background (width, height);
}

void
MartenEQ::set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
	MartenStrip::set_strip_route (route, self_delete);
	// A mix bus number of 0 means the route is not a mix bus. For the master, a mix bus or no
	// route, nothing is bound or shown here.
	if (route && !route->is_master () && route->mix_bus_number () == 0) {
		// A widget that is not a MartenKnob is cast to MartenToggle unchecked, so only these two
		// kinds may be passed in.
		auto bind = [&route] (MartenWidget* w, boost::shared_ptr<SORREL::AutomationControl> c) {
			w->show ();
			if (MartenKnob* k = dynamic_cast<MartenKnob*> (w)) {
				k->set_route (route, c);
			} else {
				static_cast<MartenToggle*> (w)->set_route (route, c);
			}
		};
		bind (eq_in_toggle, route->eq_enable_control ());
		bind (high_bell_toggle, route->eq_bell_control (3));
		bind (low_bell_toggle, route->eq_bell_control (0));
		bind (filter_in_toggle, route->filter_enable_control (false));
		// Gives a knob all the controls of its band, not just the one it turns. Bands 1 and 2 have
		// no bell switch; their pointer is cleared explicitly, and eq_bell_control () is asked for
		// bands 0 and 3 only.
		auto companions = [&route] (Marten_EQ_Knob* k, int b) {
			k->band = b;
			k->band_freq_control = route->eq_freq_control (b);
			k->band_gain_control = route->eq_gain_control (b);
			k->band_bell_control = (b == 0 || b == 3) ? route->eq_bell_control (b)
								  : boost::shared_ptr<SORREL::AutomationControl> ();
		};
		for (int b = 0; b < 4; ++b) {
			bind (gain_knobs[b], route->eq_gain_control (b));
			companions (gain_knobs[b], b);
		}
		for (int b = 0; b < 4; ++b) {
			bind (freq_knobs[b], route->eq_freq_control (b));
			companions (freq_knobs[b], b);
		}
		bind (hp_filter_knob, route->filter_freq_control (true));
		bind (lp_filter_knob, route->filter_freq_control (false));
	}
	end_visual_change ();
}

void
MartenEQ::render_bg (Cairo::RefPtr<Cairo::Context> ctx)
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

	if (!is_master_or_mix_bus ()) {
		UIConfiguration& cfg = UIConfiguration::instance ();
		// The coordinates below count from the window's origin, so any transform left on the
		// context has to go first.
		ctx->set_identity_matrix ();
		ctx->set_line_width (s);
		/* the bell symbols beside the bell switches */
		for (auto const& at : { std::make_pair (33.0, 14.0), std::make_pair (56.0, 183.0) }) {
			ctx->begin_new_path ();
			ctx->move_to (at.first * s, at.second * s);
			// Three relative curves make one hump: from (33, 14) through (36.5, 10.5) and (40,
			// 10.5) back down to (43.5, 14).
			ctx->rel_curve_to (3.5 * s, 0, 3.5 * s, -3.5 * s, 3.5 * s, -3.5 * s);
			ctx->rel_curve_to (0, -3.5 * s, 3.5 * s, -3.5 * s, 3.5 * s, 0);
			ctx->rel_curve_to (0, 3.5 * s, 3.5 * s, 3.5 * s, 3.5 * s, 3.5 * s);
			ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.7);
			ctx->stroke ();
		}
		/* the puddle behind the bands */
		ctx->begin_new_path ();
		// The outline is made of relative steps that must add up to zero, since no close_path
		// follows. From (7, 2) it passes (57, 11), (97, 16), (97, 186), (57, 191), (42, 175) and
		// (2, 7) and returns to (7, 2); lengthening one side calls for the same change on the
		// opposite one.
		ctx->move_to (7 * s, 2 * s);
		ctx->rel_line_to (35 * s, 0);
		ctx->rel_line_to (15 * s, 9 * s);
		ctx->rel_line_to (35 * s, 0);
		ctx->rel_curve_to (5 * s, 0, 5 * s, 5 * s, 5 * s, 5 * s);
		ctx->rel_line_to (0, 170 * s);
		ctx->rel_curve_to (0, 5 * s, -5 * s, 5 * s, -5 * s, 5 * s);
		ctx->rel_line_to (-35 * s, 0);
		ctx->rel_line_to (-15 * s, -16 * s);
		ctx->rel_line_to (-35 * s, 0);
		ctx->rel_curve_to (-5 * s, 0, -5 * s, -5 * s, -5 * s, -5 * s);
		ctx->rel_line_to (0, -163 * s);
		ctx->rel_curve_to (0, -5 * s, 5 * s, -5 * s, 5 * s, -5 * s);
		ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.7);
		// The path is kept for the fill, which is painted second and so covers the inner half of
		// the line.
		ctx->stroke_preserve ();
		double r, g, b, a;
		Guikit::color_to_rgba (cfg.color ("marten puddle: fill"), r, g, b, a);
		ctx->set_source_rgba (r, g, b, cfg.modifier ("marten puddle alpha").a ());
		ctx->fill ();
		/* "HI" and "LO" beside the bell switches */
		for (auto const& t : { std::make_tuple ("HI", 5.0, 5.0), std::make_tuple ("LO", 83.0, 174.0) }) {
			ctx->set_identity_matrix ();
			ctx->move_to (std::get<1> (t) * s, std::get<2> (t) * s);
			layout->set_text (std::get<0> (t));
			ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.64);
			layout->show_in_cairo_context (ctx);
		}
		/* the band separators, a step down from the frequencies to the gains */
		ctx->set_identity_matrix ();
		ctx->set_line_width (s);
		// One line between each pair of rows. The first runs at 53 under the top frequency knob,
		// which ends at 47, then steps down 7 to 60 to clear the gain knob, which ends at 52.
		for (double y : { 53.0, 93.0, 133.0 }) {
			ctx->begin_new_path ();
			ctx->move_to (14 * s, y * s);
			ctx->rel_line_to (25 * s, 0);
			ctx->rel_line_to (16 * s, 7 * s);
			ctx->rel_line_to (31 * s, 0);
			ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.6);
			ctx->stroke ();
		}
	}
	render_widget_bgs (ctx, false);
	paint_shading (ctx, W, H, 0.1);
}

MartenEQCanvas::MartenEQCanvas (StripView* strip)
{
	// eq () casts _section to MartenEQ unchecked, so nothing else may be stored there.
	_section = new MartenEQ (root (), strip);
}
