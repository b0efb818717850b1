#include "console/marten_vca_strips.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include <gdkmm/display.h>
#include <gdkmm/screen.h>

#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_widgets.h"
#include "kiln/compose.h"
#include "mixer/mixer_strip.h"

/* MartenStrip */

MartenStrip::MartenStrip (SorrelCanvas::Container* parent, MixerStrip* strip)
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
	if (!self_delete) {
		_self_delete = false;
	}
	RouteUI::set_route (route);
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
	if (r == _rect) {
		return;
	}
	begin_change ();
	_rect = r;
	end_change ();
}

SorrelCanvas::Rect
MartenStrip::bounding_box (bool) const
{
	return _rect;
}

void
MartenStrip::rebuild_background (float width, float height)
{
	if (_bg_pattern) {
		cairo_pattern_destroy (_bg_pattern);
	}
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, (int) width, (int) height);
	cairo_t* cr = cairo_create (surface);
	_bg_pattern = cairo_pattern_create_for_surface (surface);
	{
		Cairo::RefPtr<Cairo::Context> ctx (new Cairo::Context (cr, false));
		render_bg (ctx);
	}
	cairo_destroy (cr);
	cairo_surface_destroy (surface);
	end_visual_change ();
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
	if (!_route) {
		return std::string ();
	}
	return string_compose ("marten %1", _route->id ().to_s ());
}

/* MartenStripCanvas */

MartenStripCanvas::MartenStripCanvas ()
	: _section (0)
{
}

void
MartenStripCanvas::set_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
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
		_section->scale_strip_to ((float) a.get_width (), (float) a.get_height ());
	}
	SorrelCanvas::GtkCanvas::on_size_allocate (a);
}

/* MartenTextures */

Glib::RefPtr<Gdk::Pixbuf> MartenTextures::mt_strip_texture;
Glib::RefPtr<Gdk::Pixbuf> MartenTextures::mt_logo_texture;
Glib::RefPtr<Gdk::Pixbuf> MartenTextures::mt_scratch_texture;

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
			h = std::max (h, r.get_height ());
		}
	}
	suggested_scale = scale_for_height (h);
	_fontScaleRegular = _fontScaleBold = _fontScaleBigBold = 999;

	UIConfiguration& c = UIConfiguration::instance ();
	std::cout << "Marten:  Screen height is " << h << "; Font scale is " << c.get_font_scale () / 102400.
		  << "; User-scale is " << c.get_marten_strip_scale () << "; Suggested scale: " << suggested_scale
		  << std::endl;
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
	return cached_font (_fontBigBold, _fontScaleBigBold, 10.f, "SorrelSans bold %dpx");
}
