/* A strip for the tests: one section with every widget of the console's
 * widget set bound to a route's channel-strip controls, on its own strip
 * canvas, the way the mixer strip will host the real sections. */
#pragma once

#include <cmath>

#include "config/timers.h"
#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "mixer/mixer_strip.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

/* Puts one section of widgets through the life of a channel strip: created, bound to a route, laid
   out, painted and metered. The constructor makes the widgets and passes them through enter() into
   _widgets, the list render_bg() walks. set_strip_route() then ties them to the controls of a
   route, and scale_strip_to() places them and has the background rebuilt. From construction on, a
   rapid timer calls meter(), so that runs even before a route has been set. */
class TestStrip : public MartenStrip
{
public:
	TestStrip (SorrelCanvas::Container* parent, MixerStrip* strip)
		: MartenStrip (parent, strip)
	{
		slate = enter (new MartenSlate (this));
		hp = enter (new Marten_Filter_Knob (this, 0));
		lp = enter (new Marten_Filter_Knob (this, 1));
		for (int b = 0; b < 4; ++b) {
			freq[b] = enter (new Marten_EQ_Knob (this));
			gain[b] = enter (new Marten_EQ_Knob (this));
			/* The two knobs of a band share its index, counted from 0, which set_strip_route()
			   also uses to fetch the band's controls. */
			freq[b]->band = gain[b]->band = b;
		}
		thresh = enter (new MartenThresh (this));
		speed = enter (new MartenSpeedKnob (this));
		makeup = enter (new MartenGainKnob (this));
		for (int i = 0; i < 9; ++i) {
			redux[i] = enter (new MartenReduxDot (this));
			redux[i]->color = Guikit::rgba_to_color (1, 0, 0, 1);
			/* Thresholds are gain factors for reductions of 0.2 dB to 8.2 dB in steps of 1 dB: dot
			   0 gets 10^(-0.2/20), about 0.977, and dot 8 gets 10^(-8.2/20), about 0.389. */
			redux[i]->threshold = (float) pow (10.0, (-0.2 - i) / 20.0);
		}
		bar = enter (new MartenMeterBar (this));
		fader = enter (new MartenFader (this));
		pan = enter (new MartenPanKnob (this));
		loudness = enter (new MartenPointerMeter (this, true));
		tape = enter (new MartenPointerMeter (this, false));
		phase = enter (new MartenPhaseMeter (this));
		comp_in = enter (new MartenToggle (this));
		comp_in->label = "Comp";
		comp_in->set_tooltip ("Compressor On/Off");
		mute = enter (new MartenBigToggle (this, false));
		mute->label = "M";
		solo = enter (new MartenBigToggle (this, true));
		solo->label = "S";
		mode = enter (new MartenModeSelector (this, strip));
		legend = enter (new MartenCompLegend (this, strip));
		master = enter (new Marten_MasterToggle (this));
		master->label = "Master";
		monitor = enter (new MartenActionToggle (this));
		monitor->label = "Mon";
		for (int i = 0; i < 2; ++i) {
			bus[i] = enter (new Marten_BusToggle (this));
			bus_label[i] = enter (new Marten_BusLabel (this));
			/* Bus numbers count from 1, while the sends and the bus routes in set_strip_route()
			   are looked up from 0. */
			bus[i]->bus_number = bus_label[i]->bus_number = i + 1;
		}
		/* One entry per scale position, from "-" at 0 through "0" in the middle at 5 to "+" at 10.
		   The gain knobs get them, the frequency knobs do not. */
		static char const* const labels[11] = { "-", "|", "", "|", "", "0", "", "|", "", "|", "+" };
		for (MartenKnob* k : { gain[0], gain[1], gain[2], gain[3] }) {
			for (int i = 0; i < 11; ++i) {
				k->scale_labels[i] = labels[i];
			}
		}
		/* The connection is kept so that the destructor can end the timer's calls into this
		   object. */
		_meter_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &TestStrip::meter));
	}
	~TestStrip () { _meter_connection.disconnect (); }

	/* Any property change refreshes the name; which one it was is not looked at. Without a route
	   there is no name to fetch, hence the test. */
	void route_property_changed (Kiln::PropertyChange const&) override
	{
		if (_route) {
			slate->text = _route->name ();
			slate->redraw ();
		}
	}

	void set_strip_route (boost::shared_ptr<SORREL::Route> r, bool self_delete) override
	{
		/* The base class is told first, and also of a null route; everything after the return
		   below dereferences r. */
		MartenStrip::set_strip_route (r, self_delete);
		if (!r) {
			return;
		}
		slate->set_route (r);
		slate->text = r->name ();
		hp->set_route (r, r->filter_freq_control (true));
		lp->set_route (r, r->filter_freq_control (false));
		for (int b = 0; b < 4; ++b) {
			for (Marten_EQ_Knob* k : { freq[b], gain[b] }) {
				/* Both knobs of a band get its frequency, gain and bell controls, so either can
				   reach the whole band. The set_route() calls after the loop then bind each knob
				   to the one control it turns. */
				k->band_freq_control = r->eq_freq_control (b);
				k->band_gain_control = r->eq_gain_control (b);
				k->band_bell_control = r->eq_bell_control (b);
			}
			freq[b]->set_route (r, r->eq_freq_control (b));
			gain[b]->set_route (r, r->eq_gain_control (b));
		}
		thresh->set_route (r, r->comp_threshold_control ());
		speed->set_route (r, r->comp_speed_control ());
		makeup->set_route (r, r->comp_makeup_control ());
		/* The nine dots watch the same reduction control and differ just in their thresholds. */
		for (MartenReduxDot* d : redux) {
			d->set_route (r, r->comp_redux_control ());
		}
		fader->set_fader_route (r);
		pan->set_route (r, r->pan_azimuth_control ());
		comp_in->set_route (r, r->comp_enable_control ());
		mute->set_controllable (r, r->mute_control ());
		solo->set_controllable (r, r->solo_control ());
		mode->set_route (r, r->comp_mode_control ());
		legend->set_route (r, r->comp_mode_control ());
		master->set_route (r, r->master_assign_control ());
		for (int i = 0; i < 2; ++i) {
			/* The cast gives both entries one pointer type, without which the braced list could
			   not be looped over. */
			for (Marten_BusToggle* t : { bus[i], (Marten_BusToggle*) bus_label[i] }) {
				t->set_route (r, r->send_enable_control (i));
				/* The bus may be absent; the toggle then keeps its send control but gets no bus
				   route. */
				if (boost::shared_ptr<SORREL::Route> b = r->session ().routes ().get_marten (i)) {
					t->set_bus_route (b);
				}
			}
		}
		/* the master's meters, which the track plays into */
		boost::shared_ptr<SORREL::Route> m = r->session ().routes ().master_out ();
		/* Without a master these three meters are not bound here, though meter() goes on calling
		   them. */
		if (m) {
			loudness->set_route (m, m->loudness_meter_control ());
			tape->set_route (m, m->tape_saturation_meter_control ());
			phase->set_route (m, m->correlation_meter_control (false), m->correlation_meter_control (true));
		}
		for (SorrelCanvas::Item* i : items ()) {
			i->show ();
		}
	}

	/* Timer callback for the widgets that are polled: the reduction dots, both pointer meters and
	   the phase meter. */
	void meter ()
	{
		for (MartenReduxDot* d : redux) {
			d->meter_redux ();
		}
		loudness->meter ();
		tape->meter ();
		phase->meter ();
	}

	/* The section takes width and height as given, while the widgets are laid out in unscaled
	   units that place() multiplies by the configured strip scale. At a scale of 2 the fader, 32
	   by 198 at (36, 400), becomes 64 by 396 at (72, 800). */
	void scale_strip_to (float width, float height) override
	{
		set_size (SorrelCanvas::Rect (0, 0, width, height));
		float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
		auto place = [s] (MartenWidget* w, float x, float y, float wd, float ht) {
			/* The size rectangle starts at the widget's own origin; where the widget stands in the
			   strip is set by the position alone. */
			w->set_size (SorrelCanvas::Rect (0, 0, wd * s, ht * s));
			w->set_position (SorrelCanvas::Duple (x * s, y * s));
		};
		place (hp, 14, 10, 28, 28);
		place (lp, 62, 10, 28, 28);
		for (int b = 0; b < 4; ++b) {
			/* Bands are stacked in reverse: b = 0 puts band 3 at y = 50, and b = 3 puts band 0 at
			   y = 182. */
			place (freq[3 - b], 12, 50 + b * 44, 30, 30);
			place (gain[3 - b], 60, 50 + b * 44, 30, 30);
		}
		place (thresh, 6, 238, 20, 110);
		place (speed, 40, 244, 26, 26);
		place (makeup, 40, 290, 26, 26);
		for (int i = 0; i < 9; ++i) {
			place (redux[i], 80, 242 + i * 11, 9, 9);
		}
		place (pan, 37, 356, 30, 30);
		place (bar, 80, 400, 12, 198);
		place (fader, 36, 400, 32, 198);
		place (loudness, 4, 604, 48, 34);
		place (tape, 52, 604, 48, 34);
		place (phase, 4, 640, 96, 14);
		place (comp_in, 4, 658, 46, 16);
		place (mode, 54, 658, 46, 16);
		place (legend, 40, 232, 26, 10);
		place (master, 4, 678, 46, 16);
		place (monitor, 54, 678, 46, 18);
		for (int i = 0; i < 2; ++i) {
			place (bus[i], 1 + i * 51, 700, 15, 15);
			/* The first label ends at 15 + 37 = 52, just where the second toggle begins (1 + 51). */
			place (bus_label[i], 15 + i * 51, 700, 37, 15);
		}
		place (slate, 2, 720, 100, 20);
		place (mute, 4, 746, 46, 24);
		place (solo, 54, 746, 46, 24);
		/* Has to follow the placing, since the background includes what the widgets paint of
		   themselves in render_bg(). */
		rebuild_background (width, height);
	}

	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override
	{
		UIConfiguration& cfg = UIConfiguration::instance ();
		Guikit::set_source_rgba (ctx, cfg.color ("marten strip bg"));
		ctx->paint ();
		if (MartenTextures::mt_strip_texture) {
			ctx->save ();
			Gdk::Cairo::set_source_pixbuf (ctx, MartenTextures::mt_strip_texture, 0, 0);
			/* Repeating the pattern tiles the texture over the strip; otherwise it would cover
			   just one image's area. The surrounding save and restore keep this source from
			   leaking into the widgets' painting. */
			Cairo::RefPtr<Cairo::SurfacePattern>::cast_static (ctx->get_source ())
				->set_extend (Cairo::EXTEND_REPEAT);
			ctx->paint_with_alpha (cfg.modifier ("strip texture alpha").a ());
			ctx->restore ();
		}
		/* Two passes over the visible widgets: the top layers come after every base layer, so a
		   neighbour's base cannot cover them. */
		for (MartenWidget* w : _widgets) {
			if (w->visible ()) {
				w->render_bg (ctx, true);
			}
		}
		for (MartenWidget* w : _widgets) {
			if (w->visible ()) {
				w->render_bg_top (ctx, true);
			}
		}
	}

	/* Returns the pointer with its own type, so the constructor can create, list and store a
	   widget in one statement. The order of these calls is the painting order in render_bg(). */
	template <class W>
	W* enter (W* w)
	{
		_widgets.push_back (w);
		return w;
	}

	MartenSlate* slate;
	Marten_Filter_Knob* hp;
	Marten_Filter_Knob* lp;
	/* Indexed by band, not by place on the strip, where band 3 is uppermost. */
	Marten_EQ_Knob* freq[4];
	Marten_EQ_Knob* gain[4];
	MartenThresh* thresh;
	MartenSpeedKnob* speed;
	MartenGainKnob* makeup;
	MartenReduxDot* redux[9];
	MartenMeterBar* bar;
	MartenFader* fader;
	MartenPanKnob* pan;
	MartenPointerMeter* loudness;
	MartenPointerMeter* tape;
	MartenPhaseMeter* phase;
	MartenToggle* comp_in;
	MartenBigToggle* mute;
	MartenBigToggle* solo;
	MartenModeSelector* mode;
	MartenCompLegend* legend;
	Marten_MasterToggle* master;
	MartenActionToggle* monitor;
	Marten_BusToggle* bus[2];
	Marten_BusLabel* bus_label[2];

private:
	sigc::connection _meter_connection;
};

class TestStripCanvas : public MartenStripCanvas
{
public:
	explicit TestStripCanvas (MixerStrip* strip) { _section = new TestStrip (root (), strip); }
	/* Unscaled units, like those in scale_strip_to(): the lowest widgets, mute and solo, end at
	   746 + 24 = 770. */
	float natural_height () const override { return 772; }
	/* The static cast holds because the constructor stores a TestStrip in _section; putting
	   another kind of section there would break it. */
	TestStrip* strip () const { return static_cast<TestStrip*> (_section); }
};
