/*
 * Lays out and paints the canvas sections of a mixer strip, for routes and for VCAs. A size
 * allocation reaches scale_strip_to(), which sizes the section, places its widgets and calls
 * rebuild_background(); that calls the section's own render_bg() to paint the slow parts into a
 * cached pattern. Each later render() copies the pattern, adds what must be live, such as text or
 * edge shading, and draws the child items last. Until a pattern exists, render() draws nothing,
 * children included. Meters and other periodic work hang on two timer signals owned by the strip's
 * canvas. Fonts and textures are static and shared by all strips.
 */
#include "console/marten_vca_strips.h"

#include <cmath>
#include <cstdio>

#include <gdkmm/display.h>
#include <gdkmm/general.h>
#include <gdkmm/screen.h>

#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/route.h"
#include "sorrel/vca.h"
#include "strip/mixer_spill.h"
#include "strip/strip_view.h"

/* MartenStrip */

MartenStrip::MartenStrip (SorrelCanvas::Container* parent, StripView* strip)
	: RouteUI (0)
	, SorrelCanvas::Container (parent)
	, _strip (strip)
	, _bg_pattern (0)
{
	set_tooltip ("");
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &MartenStrip::color_handler));
	redraw ();
}

MartenStrip::~MartenStrip ()
{
	// Connections go first, then the pattern. _widgets holds plain pointers, so clearing it
	// deletes no widget.
	_route_connections.drop_connections ();
	if (_bg_pattern) {
		cairo_pattern_destroy (_bg_pattern);
		_bg_pattern = 0;
	}
	_widgets.clear ();
}

void
MartenStrip::set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
	if (route) {
		SessionHandlePtr::set_session (&route->session ());
	}
	RouteUI::init ();
	// The flag is only ever cleared here; a true argument leaves the value that init() left.
	if (!self_delete) {
		_self_delete = false;
	}
	RouteUI::set_route (route);
	// Done after set_route(), so any connection that call put into _route_connections goes as
	// well.
	_route_connections.drop_connections ();
	route_color_changed ();
	for (MartenWidget* w : _widgets) {
		w->ClearConnections ();
	}
	for (SorrelCanvas::Item* i : items ()) {
		i->hide ();
	}
}

void
MartenStrip::render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	SorrelCanvas::Rect r (std::max (_rect.x0, area.x0), std::max (_rect.y0, area.y0), std::min (_rect.x1, area.x1),
			      std::min (_rect.y1, area.y1));
	// Without an overlap the corners cross over, for example x0 = 90 with x1 = 80; the empty
	// rectangle keeps a negative width or height from reaching cairo.
	if (r.x1 < r.x0 || r.y1 < r.y0) {
		r = SorrelCanvas::Rect ();
	}
	ctx->set_identity_matrix ();
	if (!_bg_pattern) {
		return;
	}
	/* the pattern's origin is the canvas origin, where every section sits */
	Cairo::RefPtr<Cairo::Pattern> p (new Cairo::Pattern (_bg_pattern, false));
	ctx->set_source (p);
	ctx->rectangle (r.x0, r.y0, r.width (), r.height ());
	ctx->fill ();
	render_children (area, ctx);
}

void
MartenStrip::set_size (SorrelCanvas::Rect const& r)
{
	// An unchanged size causes no change notice. The scale functions still call
	// rebuild_background() afterwards, so the background is repainted even when the size stays the
	// same.
	if (r == _rect) {
		return;
	}
	begin_change ();
	_rect = r;
	// A rectangle that counts as a point leaves _bbox at its last value, so bounding_box() can
	// differ from _rect.
	if (!is_point (r)) {
		_bbox = r;
	}
	end_change ();
}

SorrelCanvas::Rect
MartenStrip::bounding_box (bool) const
{
	return _bbox;
}

void
MartenStrip::rebuild_background (float width, float height)
{
	if (_bg_pattern) {
		cairo_pattern_destroy (_bg_pattern);
	}
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, (int) width, (int) height);
	cairo_t* cr = cairo_create (surface);
	// The pattern keeps its own reference to the surface. It can therefore be made before anything
	// is drawn, and it still shows what is painted later and outlives the destroy call below.
	_bg_pattern = cairo_pattern_create_for_surface (surface);
	{
		// With false the wrapper takes a reference of its own and drops it at the end of this
		// block, which leaves cr to be destroyed by hand below.
		Cairo::RefPtr<Cairo::Context> ctx (new Cairo::Context (cr, false));
		render_bg (ctx);
	}
	cairo_destroy (cr);
	cairo_surface_destroy (surface);
	end_visual_change ();
}

void
MartenStrip::window_size (double& W, double& H) const
{
	SorrelCanvas::Rect const r = item_to_window (_rect);
	// Rounds to the nearest whole pixel: 79.4 becomes 79 and 79.5 becomes 80.
	W = floor (r.width () + 0.5);
	H = floor (r.height () + 0.5);
}

void
MartenStrip::fill_strip_bg (Cairo::RefPtr<Cairo::Context> const& ctx, double W, double H) const
{
	Guikit::set_source_rgb_a (ctx, UIConfiguration::instance ().color ("marten strip bg"), 1.0);
	ctx->rectangle (0, 0, W, H);
	ctx->fill ();
}

void
MartenStrip::text_color (double rgb[3])
{
	double a;
	// The alpha of the theme colour is thrown away; callers choose their own, 0.8 for strip text
	// and 0.7 for button labels.
	Guikit::color_to_rgba (UIConfiguration::instance ().color ("gtk_texts"), rgb[0], rgb[1], rgb[2], a);
}

namespace {

void
paint_texture (Cairo::RefPtr<Cairo::Context> const& ctx, Glib::RefPtr<Gdk::Pixbuf> const& img, double x, double y,
	       double W, double H, double alpha)
{
	if (!img || img->get_width () <= 0 || img->get_height () <= 0 || alpha <= 0) {
		return;
	}
	ctx->save ();
	Gdk::Cairo::set_source_pixbuf (ctx, img, x, y);
	// Without repeat, cairo leaves everything outside the single image transparent. The extend
	// mode belongs to the source pattern, so it has to be set after set_source_pixbuf() has made
	// that pattern.
	Cairo::RefPtr<Cairo::SurfacePattern>::cast_static (ctx->get_source ())->set_extend (Cairo::EXTEND_REPEAT);
	ctx->rectangle (0, 0, W, H);
	ctx->clip ();
	ctx->paint_with_alpha (alpha);
	ctx->restore ();
	ctx->begin_new_path ();
}

} // namespace

void
MartenStrip::paint_shading (Cairo::RefPtr<Cairo::Context> const& ctx, double W, double H, double shade_alpha) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	bool const flat = cfg.get_flat_buttons ();
	ctx->set_identity_matrix ();
	if (!flat) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 8, 0);
		g->add_color_stop_rgba (0, 0, 0, 0, 0.5);
		g->add_color_stop_rgba (1, 0, 0, 0, 0);
		ctx->set_source (g);
		ctx->rectangle (0, 0, 8, H);
		ctx->fill ();
	}
	ctx->set_identity_matrix ();
	Cairo::RefPtr<Cairo::LinearGradient> v = Cairo::LinearGradient::create (0, 0, 0, H);
	v->add_color_stop_rgba (0, 0, 0, 0, 0);
	v->add_color_stop_rgba (1, 0, 0, 0, shade_alpha);
	ctx->set_source (v);
	ctx->rectangle (0, 0, W, H);
	ctx->fill ();
	ctx->set_identity_matrix ();
	paint_texture (ctx, MartenTextures::mt_strip_texture, 0, 0, W, H,
		       0.4 * cfg.modifier ("strip texture alpha").a ());
	if (!flat) {
		// Each mix bus shifts the scratch image so that neighbouring strips don't look alike: bus
		// 2 starts it at -50,-20. A strip without a route uses no shift.
		int const n = _route ? _route->mix_bus_number () : 0;
		paint_texture (ctx, MartenTextures::mt_scratch_texture, -25.0 * n, -10.0 * n, W, H,
			       0.2 * cfg.modifier ("strip scratch alpha").a ());
	}
}

void
MartenStrip::render_widget_bgs (Cairo::RefPtr<Cairo::Context> const& ctx, bool top) const
{
	for (MartenWidget* w : _widgets) {
		if (w->visible ()) {
			// Reset for each widget, since the one before may have left its own transform on the
			// context.
			ctx->set_identity_matrix ();
			if (top) {
				w->render_bg_top (ctx, true);
			} else {
				w->render_bg (ctx, true);
			}
		}
	}
}

bool
MartenStrip::is_master_or_mix_bus () const
{
	return _route && (_route->is_master () || _route->mix_bus_number () != 0);
}

void
MartenStrip::scale_tab_to (float width, float height)
{
	// The size comes first because the background painter reads it back from _rect.
	set_size (SorrelCanvas::Rect (0, 0, width, height));
	rebuild_background (width, height);
}

void
MartenStrip::render_tab_bg (Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	if (!_route) {
		return;
	}
	SorrelCanvas::Rect const r = item_to_window (_rect);
	Guikit::set_source_rgb_a (ctx, UIConfiguration::instance ().color ("gtk_background"), 1.0);
	ctx->rectangle (0, 0, r.width (), r.height ());
	ctx->fill ();
	ctx->set_identity_matrix ();
}

void
MartenStrip::render_tab (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx,
			 std::string const& label, bool hovering,
			 std::function<void (Cairo::RefPtr<Cairo::Context> const&, Glib::RefPtr<Pango::Layout> const&,
					     double W, double H)> const& marks) const
{
	SorrelCanvas::Rect r (std::max (_rect.x0, area.x0), std::max (_rect.y0, area.y0), std::min (_rect.x1, area.x1),
			      std::min (_rect.y1, area.y1));
	if (r.x1 < r.x0 || r.y1 < r.y0) {
		r = SorrelCanvas::Rect ();
	}
	ctx->set_identity_matrix ();
	if (!_bg_pattern) {
		return;
	}
	UIConfiguration& cfg = UIConfiguration::instance ();
	float const s = (float) cfg.get_marten_strip_scale ();
	SorrelCanvas::Rect const wr = item_to_window (_rect);
	double const W = wr.width (), H = wr.height ();
	Cairo::RefPtr<Cairo::Pattern> p (new Cairo::Pattern (_bg_pattern, false));
	ctx->set_source (p);
	ctx->rectangle (r.x0, r.y0, r.width (), r.height ());
	ctx->fill ();

	double tc[3];
	text_color (tc);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetFontDesc ());
	layout->set_text (label);
	int tw, th;
	layout->get_pixel_size (tw, th);
	// Centres the label across the tab and sets it one scaled pixel below the middle. With W = 80
	// and a text 30 pixels wide it starts at x = 25.
	ctx->move_to (W / 2 - tw / 2.0, H / 2 + s - th / 2.0);
	ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.8);
	layout->show_in_cairo_context (ctx);
	// marks is optional and is skipped without a route. It gets the layout with the label text and
	// font still set, and may reuse it for its own text.
	if (_route && marks) {
		ctx->set_identity_matrix ();
		marks (ctx, layout, W, H);
	}

	ctx->set_identity_matrix ();
	if (cfg.get_widget_prelight () && hovering) {
		ctx->set_source_rgba (1, 1, 1, 0.2);
		ctx->rectangle (0, 0, W, H);
		ctx->fill ();
	}
	ctx->set_identity_matrix ();
	Cairo::RefPtr<Cairo::LinearGradient> left = Cairo::LinearGradient::create (0, 0, 6 * s, 0);
	left->add_color_stop_rgba (0, 0, 0, 0, 0.3);
	left->add_color_stop_rgba (1, 0, 0, 0, 0);
	ctx->set_source (left);
	ctx->rectangle (0, 0, 6 * s, H);
	ctx->fill ();
	Cairo::RefPtr<Cairo::LinearGradient> top = Cairo::LinearGradient::create (0, 0, 0, 7 * s);
	top->add_color_stop_rgba (0, 0, 0, 0, 0.6);
	top->add_color_stop_rgba (1, 0, 0, 0, 0);
	ctx->set_source (top);
	// The gradient is fully transparent from 7 * s on, so the last scaled pixel of this rectangle
	// adds nothing.
	ctx->rectangle (0, 0, W, 8 * s);
	ctx->fill ();
	ctx->set_identity_matrix ();
	render_children (area, ctx);
}

void
MartenStrip::color_handler ()
{
	redraw ();
}

void
MartenStrip::set_slate_text (std::string text)
{
	if (_strip) {
		_strip->set_slate_text (text);
	}
}

std::string
MartenStrip::state_id () const
{
	// Without a route there is no id to build on and the result is empty; a route whose id prints
	// as 42 gives "marten 42".
	if (!_route) {
		return std::string ();
	}
	return string_compose ("marten %1", _route->id ().to_s ());
}

/* MartenStripCanvas */

MartenStripCanvas::MartenStripCanvas ()
	: _section (0)
{
	/* the meters follow their levels also while hidden, so that held
	 * peaks are right when the strip shows; they draw only while mapped */
	_super_rapid = Timers::super_rapid_connect ([this] () { super_rapid_ticks (); });
}

MartenStripCanvas::~MartenStripCanvas ()
{
	// Both timer lambdas hold a bare this pointer, so they must be cut before the canvas goes
	// away. Disconnecting _rapid does no harm when the canvas was never mapped.
	_rapid.disconnect ();
	_super_rapid.disconnect ();
}

void
MartenStripCanvas::on_map ()
{
	SorrelCanvas::GtkCanvas::on_map ();
	// The check keeps a second map without an unmap between from adding another timer, which would
	// fire rapid_ticks twice per period.
	if (!_rapid.connected ()) {
		_rapid = Timers::rapid_connect ([this] () { rapid_ticks (); });
	}
}

void
MartenStripCanvas::on_unmap ()
{
	_rapid.disconnect ();
	SorrelCanvas::GtkCanvas::on_unmap ();
}

sigc::connection
console_rapid_connect (SorrelCanvas::Item const& item, sigc::slot<void> const& s)
{
	if (MartenStripCanvas* c = dynamic_cast<MartenStripCanvas*> (item.canvas ())) {
		return c->rapid_ticks.connect (s);
	}
	return Timers::rapid_connect (s);
}

sigc::connection
console_super_rapid_connect (SorrelCanvas::Item const& item, sigc::slot<void> const& s)
{
	if (MartenStripCanvas* c = dynamic_cast<MartenStripCanvas*> (item.canvas ())) {
		return c->super_rapid_ticks.connect (s);
	}
	return Timers::super_rapid_connect (s);
}

void
MartenStripCanvas::set_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
	// _section must be set by now; the constructor leaves it null.
	_section->set_strip_route (route, self_delete);
}

void
MartenStripCanvas::on_size_request (GtkRequisition* req)
{
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	req->width = scaled (natural_width (), s);
	req->height = scaled (natural_height (), s);
}

void
MartenStripCanvas::on_size_allocate (Gdk::Rectangle& a)
{
	if (_section) {
		// The section is laid out to the size GTK granted, which may be larger than the one asked
		// for in on_size_request().
		_section->scale_strip_to ((float) a.get_width (), (float) a.get_height ());
	}
	SorrelCanvas::GtkCanvas::on_size_allocate (a);
}

/* MartenSpillButton */

MartenSpillButton::MartenSpillButton (SorrelCanvas::Container* parent)
	: MartenButton (parent)
{
	// MixerSpill may not exist; the button then follows no changes, active_state() stays 0 and a
	// press does nothing.
	if (MixerSpill* m = MixerSpill::instance ()) {
		m->spill_changed.connect (sigc::mem_fun (*this, &MartenSpillButton::set_spill_state));
	}
	style_name = "marten spill button";
	signal_button_press.connect (sigc::mem_fun (*this, &MartenSpillButton::spill_press));
}

int
MartenSpillButton::active_state () const
{
	MixerSpill* m = MixerSpill::instance ();
	return m && m->showing_spill_for (_stripable) ? 1 : 0;
}

void
MartenSpillButton::set_spill_state (boost::shared_ptr<SORREL::Stripable>)
{
	MixerSpill* m = MixerSpill::instance ();
	set_tooltip (m && m->showing_spill_for (_stripable) ? _ ("Click to show normal mixer")
							    : _ ("Click to show slaves only"));
	redraw ();
}

bool
MartenSpillButton::spill_press (GdkEventButton*)
{
	MixerSpill* m = MixerSpill::instance ();
	if (!m) {
		return true;
	}
	if (m->showing_spill_for (_stripable)) {
		// An empty pointer ends the spill, so a second press on the same button brings the normal
		// mixer back.
		m->show_spill (boost::shared_ptr<SORREL::Stripable> ());
	} else {
		m->show_spill (_stripable);
	}
	redraw ();
	// True tells GTK that the press is handled, so it goes no further.
	return true;
}

void
MartenSpillButton::render_label (Cairo::RefPtr<Cairo::Context> const& ctx, double w, double h, int a) const
{
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (ctx);
	l->set_font_description (ScreenSizer::GetFontDesc ());
	l->set_text (label);
	int tw, th;
	l->get_pixel_size (tw, th);
	ctx->save ();
	// Keeps a label that is too long off the button's border, 2 pixels at the sides and 1 at top
	// and bottom.
	ctx->rectangle (2, 1, w - 4, h - 2);
	ctx->clip ();
	// State 2 gets black text; the other states use the theme's text colour.
	if (a == 2) {
		ctx->set_source_rgba (0, 0, 0, 0.7);
	} else {
		double tc[3];
		MartenStrip::text_color (tc);
		ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.7);
	}
	ctx->move_to (w / 2 - (tw / 2), h / 2 - th / 2.0);
	l->show_in_cairo_context (ctx);
	ctx->restore ();
}

/* MartenSpillBox */

MartenSpillBox::MartenSpillBox (SorrelCanvas::Container* parent, StripView* strip)
	: MartenStrip (parent, strip)
{
	spill_button = new MartenSpillButton (this);
	_widgets.push_back (spill_button);
	spill_button->label = "Spill";
	spill_button->set_tooltip (
		_ ("Filter the channel list to show only input strips\nthat are assigned to this bus."));
	spill_button->style_name = "marten spill button";
	spill_button->color_handler ();
	correlation_meter = new MartenPhaseMeter (this);
	_widgets.push_back (correlation_meter);
	correlation_meter->set_tooltip (_ ("Stereo Correlation Meter"));
	// Uses the tick that also runs while hidden, so the correlation meter keeps following its
	// route. The slot is bound to this object and is disconnected in the destructor.
	meter_connection = console_super_rapid_connect (*this, sigc::mem_fun (*this, &MartenSpillBox::meter));
}

MartenSpillBox::~MartenSpillBox ()
{
	meter_connection.disconnect ();
}

void
MartenSpillBox::set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
	// The base call hides both widgets; then exactly one is shown, the meter for the master and
	// the spill button for any other route. With a null route both stay hidden.
	MartenStrip::set_strip_route (route, self_delete);
	spill_button->set_stripable (route);
	if (route) {
		correlation_meter->set_route (route, route->correlation_meter_control (false),
					      route->correlation_meter_control (true));
		if (route->is_master ()) {
			correlation_meter->show ();
		} else {
			spill_button->show ();
		}
	}
	end_visual_change ();
}

void
MartenSpillBox::meter ()
{
	if (_route) {
		correlation_meter->meter ();
	}
}

void
MartenSpillBox::scale_strip_to (float width, float height)
{
	set_size (SorrelCanvas::Rect (0, 0, width, height));
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	// The button and the meter share the same place, which works because only one is shown at a
	// time. At scale 1 and 80 by 30 pixels, the button covers x 3 to 77 and y 4 to 28, the meter y
	// 5 to 27.
	spill_button->set_size (SorrelCanvas::Rect (0, 0, width - 6 * s, height - 6 * s));
	spill_button->set_position (SorrelCanvas::Duple (3 * s, 4 * s));
	correlation_meter->set_size (SorrelCanvas::Rect (0, 0, width - 6 * s, height - 8 * s));
	correlation_meter->set_position (SorrelCanvas::Duple (3 * s, 5 * s));
	rebuild_background (width, height);
}

void
MartenSpillBox::render_bg (Cairo::RefPtr<Cairo::Context> ctx)
{
	if (!_route) {
		return;
	}
	SorrelCanvas::Rect const r = item_to_window (_rect);
	double const W = r.width (), H = r.height ();
	Guikit::set_source_rgb_a (ctx, UIConfiguration::instance ().color ("gtk_background"), 1.0);
	ctx->rectangle (0, 0, W, H);
	ctx->fill ();
	for (MartenWidget* w : _widgets) {
		if (w->visible ()) {
			ctx->set_identity_matrix ();
			// The flag turns false for a box that is very tall for its width: 80 by 500 gives
			// 0.16, 80 by 400 gives 0.2. Testing H first avoids a division by zero.
			w->render_bg (ctx, H > 0 && W / H >= 0.17);
		}
	}
}

void
MartenSpillBox::render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	ctx->set_identity_matrix ();
	if (!_bg_pattern) {
		return;
	}
	SorrelCanvas::Rect r (std::max (_rect.x0, area.x0), std::max (_rect.y0, area.y0), std::min (_rect.x1, area.x1),
			      std::min (_rect.y1, area.y1));
	// Only the background copy depends on the overlap; the shading and the children below are
	// drawn either way.
	if (r.x1 > r.x0 && r.y1 > r.y0) {
		Cairo::RefPtr<Cairo::Pattern> p (new Cairo::Pattern (_bg_pattern, false));
		ctx->set_source (p);
		ctx->rectangle (r.x0, r.y0, r.width (), r.height ());
		ctx->fill ();
	}
	UIConfiguration& cfg = UIConfiguration::instance ();
	// The edge shading is drawn live and is not part of the cached pattern, so a change of the
	// flat setting shows at the next redraw without a rebuild.
	if (!cfg.get_flat_buttons ()) {
		float const s = (float) cfg.get_marten_strip_scale ();
		SorrelCanvas::Rect const wr = item_to_window (_rect);
		Cairo::RefPtr<Cairo::LinearGradient> left = Cairo::LinearGradient::create (0, 0, 6 * s, 0);
		left->add_color_stop_rgba (0, 0, 0, 0, 0.3);
		left->add_color_stop_rgba (1, 0, 0, 0, 0);
		ctx->set_source (left);
		ctx->rectangle (0, 0, 6 * s, wr.height ());
		ctx->fill ();
		Cairo::RefPtr<Cairo::LinearGradient> top = Cairo::LinearGradient::create (0, 0, 0, 7 * s);
		top->add_color_stop_rgba (0, 0, 0, 0, 0.6);
		top->add_color_stop_rgba (1, 0, 0, 0, 0);
		ctx->set_source (top);
		ctx->rectangle (0, 0, wr.width (), 8 * s);
		ctx->fill ();
	}
	ctx->set_identity_matrix ();
	render_children (area, ctx);
}

/* MartenVcaStrip */

MartenVcaStrip::MartenVcaStrip (SorrelCanvas::Container* parent, StripView* strip, boost::shared_ptr<SORREL::VCA> v)
	: MartenStrip (parent, strip)
	, _vca (v)
{
	Guikit::UI* gui = Guikit::UI::instance ();
	if (_vca) {
		_vca->DropReferences.connect (
			vca_connections, invalidator (*this), [this] () { drop_references (); }, gui);
		_vca->PropertyChanged.connect (
			vca_property_connections, invalidator (*this),
			[this] (Kiln::PropertyChange const& c) { vca_property_changed (c); }, gui);
		/* a new colour comes as a presentation change */
		_vca->PresentationInfoChanged.connect (
			vca_property_connections, invalidator (*this),
			[this] () { vca_property_changed (Kiln::PropertyChange (SORREL::Properties::color)); }, gui);
	}
	set_tooltip ("");

	vca_fader = new MartenVcaFader (this);
	vca_fader->set_vca_controllable (_vca ? _vca->gain_control () : boost::shared_ptr<SORREL::AutomationControl> (),
					 _vca);
	_widgets.push_back (vca_fader);

	mute_button = new MartenBigToggle (this, false);
	mute_button->set_controllable (_vca, _vca ? _vca->mute_control () : boost::shared_ptr<SORREL::MuteControl> ());
	_widgets.push_back (mute_button);
	mute_button->style_name = "mute button";
	mute_button->color_handler ();
	mute_button->label = "M";
	mute_button->set_tooltip (_ ("Mute"));

	solo_button = new MartenBigToggle (this, true);
	solo_button->set_controllable (_vca, _vca ? _vca->solo_control () : boost::shared_ptr<SORREL::SoloControl> ());
	_widgets.push_back (solo_button);
	solo_button->style_name = "solo button";
	solo_button->color_handler ();
	solo_button->label = "S";
	solo_button->set_tooltip (_ ("Solo"));

	spill_button = new MartenSpillButton (this);
	spill_button->set_stripable (_vca);
	_widgets.push_back (spill_button);
	spill_button->label = "Spill";
	spill_button->set_tooltip (
		_ ("Filter the channel list to show only input strips\nthat are assigned to this bus."));
	spill_button->style_name = "marten spill button";
	spill_button->color_handler ();
}

MartenVcaStrip::~MartenVcaStrip ()
{
	_vca.reset ();
}

void
MartenVcaStrip::drop_references ()
{
	_vca.reset ();
	mute_button->set_controllable (boost::shared_ptr<SORREL::Stripable> (),
				       boost::shared_ptr<SORREL::AutomationControl> ());
	solo_button->set_controllable (boost::shared_ptr<SORREL::Stripable> (),
				       boost::shared_ptr<SORREL::AutomationControl> ());
	vca_fader->set_vca_controllable (boost::shared_ptr<SORREL::AutomationControl> (),
					 boost::shared_ptr<SORREL::VCA> ());
	spill_button->set_stripable (boost::shared_ptr<SORREL::Stripable> ());
}

void
MartenVcaStrip::vca_property_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (SORREL::Properties::color)) {
		redraw ();
	}
}

void
MartenVcaStrip::scale_strip_to (float width, float height)
{
	set_size (SorrelCanvas::Rect (0, 0, width, height));
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	float const cx = 0.5f * width;
	// Sizes and positions are for scale 1 and multiplied by s. At scale 1 and width 80, cx is 40:
	// mute covers x 16 to 38, solo 44 to 66, and the fader 28 to 60 from y 56 down to 361.
	struct {
		MartenWidget* w;
		float width, height, x, y;
	} const places[] = {
		{ vca_fader, 32 * s, 305 * s, cx - 12 * s, 56 * s },
		{ mute_button, 22 * s, 22 * s, cx - 24 * s, 32 * s },
		{ solo_button, 22 * s, 22 * s, cx + 4 * s, 32 * s },
		{ spill_button, width - 4 * s, 22 * s, 2 * s, 4 * s },
	};
	for (auto const& p : places) {
		p.w->set_size (SorrelCanvas::Rect (0, 0, p.width, p.height));
		p.w->set_position (SorrelCanvas::Duple (p.x, p.y));
		// Shown before the rebuild below, since render_widget_bgs() passes over hidden widgets and
		// their backgrounds would be missing from the pattern.
		p.w->show ();
	}
	rebuild_background (width, height);
}

void
MartenVcaStrip::render_bg (Cairo::RefPtr<Cairo::Context> ctx)
{
	double W, H;
	window_size (W, H);
	fill_strip_bg (ctx, W, H);
	UIConfiguration& cfg = UIConfiguration::instance ();
	paint_texture (ctx, MartenTextures::mt_strip_texture, 0, 0, W, H,
		       cfg.modifier ("strip texture alpha").a () * 0.4);
	if (_vca) {
		// The VCA number shifts the scratches as the bus number does in paint_shading(): VCA 3
		// starts them at -75,-30.
		int const n = _vca->number ();
		paint_texture (ctx, MartenTextures::mt_scratch_texture, -25.0 * n, -10.0 * n, W, H,
			       cfg.modifier ("strip scratch alpha").a () * 0.1);
	}
	render_widget_bgs (ctx, false);
}

void
MartenVcaStrip::render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	ctx->set_identity_matrix ();
	if (!_bg_pattern) {
		return;
	}
	SorrelCanvas::Rect r (std::max (_rect.x0, area.x0), std::max (_rect.y0, area.y0), std::min (_rect.x1, area.x1),
			      std::min (_rect.y1, area.y1));
	if (r.x1 > r.x0 && r.y1 > r.y0) {
		Cairo::RefPtr<Cairo::Pattern> p (new Cairo::Pattern (_bg_pattern, false));
		ctx->set_source (p);
		ctx->rectangle (r.x0, r.y0, r.width (), r.height ());
		ctx->fill ();
	}
	// The name is drawn live over the cached pattern, so a redraw picks up a new name without a
	// rebuild.
	if (_vca) {
		float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
		SorrelCanvas::Rect const wr = item_to_window (_rect);
		double tc[3];
		text_color (tc);
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
		layout->set_font_description (ScreenSizer::GetFontDesc ());
		layout->set_text (string_compose ("%1", _vca->name ()));
		int tw, th;
		layout->get_pixel_size (tw, th);
		// The text is drawn at 1.5 times its measured size, so centring needs the enlarged width.
		// A 40 pixel name becomes 60 and starts at x = 10 on a strip 80 wide.
		tw = (int) (1.5 * tw);
		ctx->save ();
		// The clip is set before translate and scale and so is in window pixels. It cuts a long
		// name off at the strip's edges.
		ctx->rectangle (1, 358 * s, wr.width () - 2, 20 * s);
		ctx->clip ();
		ctx->set_source_rgba (tc[0], tc[1], tc[2], 0.8);
		ctx->translate (wr.width () * 0.5 - tw / 2, 360 * s);
		ctx->scale (1.5, 1.5);
		layout->show_in_cairo_context (ctx);
		ctx->restore ();
	}
	ctx->set_identity_matrix ();
	render_children (area, ctx);
}

/* MartenTextures */

Glib::RefPtr<Gdk::Pixbuf> MartenTextures::mt_strip_texture;
Glib::RefPtr<Gdk::Pixbuf> MartenTextures::mt_logo_texture;
Glib::RefPtr<Gdk::Pixbuf> MartenTextures::mt_scratch_texture;

// Fills the shared static images. Until one object of this class has been made they are empty, and
// paint_texture() skips them.
MartenTextures::MartenTextures ()
{
	mt_strip_texture = SORREL_UI_UTILS::get_icon ("strip_texturezeta", "");
	mt_logo_texture = SORREL_UI_UTILS::get_icon ("mtzeta_bug", "");
	mt_scratch_texture = SORREL_UI_UTILS::get_icon ("strip_scratch", "");
}

/* ScreenSizer */

ScreenSizer* ScreenSizer::_instance = 0;
Pango::FontDescription ScreenSizer::_fontRegular;
Pango::FontDescription ScreenSizer::_fontBold;
Pango::FontDescription ScreenSizer::_fontBigBold;
int ScreenSizer::_fontScaleRegular = 0;
int ScreenSizer::_fontScaleBold = 0;
int ScreenSizer::_fontScaleBigBold = 0;

float
ScreenSizer::scale_for_height (int h)
{
	float scale;
	if (h > 1200) {
		scale = (float) h * 0.00083333335f;
	} else {
		scale = (float) ((h - 768) * 0.000462962962962963 + 0.8);
	}
	if (!(scale >= 0.7f)) {
		scale = 0.7f;
	}
	if (scale > 1.5f) {
		scale = 1.5f;
	}
	return scale;
}

ScreenSizer::ScreenSizer ()
{
	int h = 0;
	Glib::RefPtr<Gdk::Display> d = Gdk::Display::get_default ();
	if (d) {
		Glib::RefPtr<Gdk::Screen> screen = d->get_screen (0);
		for (int i = 0; screen && i < screen->get_n_monitors (); ++i) {
			Gdk::Rectangle r;
			screen->get_monitor_geometry (i, r);
			// The tallest monitor decides. Without a display h stays 0, and the suggested scale is
			// the lower limit of 0.7.
			h = std::max (h, r.get_height ());
		}
	}
	suggested_scale = scale_for_height (h);
	// Resets the cache keys to a size that isn't expected in use, so the next request for each
	// font builds it anew.
	_fontScaleRegular = _fontScaleBold = _fontScaleBigBold = 999;

	UIConfiguration& c = UIConfiguration::instance ();
	Kiln::debug << "Marten:  Screen height is " << h << "; Font scale is " << c.get_font_scale () / 102400.
		    << "; User-scale is " << c.get_marten_strip_scale () << "; Suggested scale: " << suggested_scale
		    << endmsg;
}

ScreenSizer&
ScreenSizer::instance ()
{
	if (!_instance) {
		_instance = new ScreenSizer;
	}
	return *_instance;
}

namespace {

Pango::FontDescription
cached_font (Pango::FontDescription& font, int& key, float k, char const* format)
{
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	int const p = ScreenSizer::font_pixels (s, k);
	if (p != key) {
		char buf[64];
		snprintf (buf, sizeof (buf), format, p);
		font = Pango::FontDescription (buf);
		key = p;
	}
	return font;
}

} // namespace

Pango::FontDescription
ScreenSizer::GetFontDesc ()
{
	return cached_font (_fontRegular, _fontScaleRegular, 8.f, "SorrelSans %dpx");
}

Pango::FontDescription
ScreenSizer::GetBoldFontDesc ()
{
	return cached_font (_fontBold, _fontScaleBold, 8.f, "SorrelSans bold %dpx");
}

Pango::FontDescription
ScreenSizer::GetBigBoldFontDesc ()
{
	// Base size 10, where the regular and bold fonts use 8; the strip scale is applied to it in
	// cached_font().
	return cached_font (_fontBigBold, _fontScaleBigBold, 10.f, "SorrelSans bold %dpx");
}
