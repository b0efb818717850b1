#include "peakdraw/wave_view.h"

#include <algorithm>
#include <cmath>

#include "sorrel/audio_region.h"
#include "sorrel/source.h"

#include "peakdraw/wave_view_cache.h"

using namespace SorrelCanvas;

namespace SorrelWaveView {

double WaveView::_clip_level = 0.98853; // -0.1 dB
WaveView::Shape WaveView::_global_shape = WaveView::Normal;
bool WaveView::_global_logscaled = false;
double WaveView::_gradient_depth = 0.0;
bool WaveView::_show_clipping = true;

struct WaveView::TileKey : public WaveTileKey {
};

std::set<WaveView*>&
WaveView::all ()
{
	static std::set<WaveView*> views;
	return views;
}

WaveView::WaveView (Container* parent, boost::shared_ptr<SORREL::AudioRegion> r)
	: Item (parent)
	, _region (r)
	, _shape (_global_shape)
	, _logscaled (_global_logscaled)
{
	all ().insert (this);
	find_source ();
}

/* kept: every frame asks for tiles by the source's id */
void
WaveView::find_source ()
{
	_source = _region ? _region->audio_source ((uint32_t) std::max (0, _channel))
			  : boost::shared_ptr<SORREL::AudioSource> ();
	_source_id = _source ? _source->id ().to_s () : std::string ();
}

WaveView::~WaveView ()
{
	all ().erase (this);
}

double
WaveView::width () const
{
	return _region ? _start_shift + (double) _region->length () / _samples_per_pixel : 0.0;
}

Rect
WaveView::bounding_box (bool) const
{
	return Rect (0, 0, width (), _height);
}

void
WaveView::changed ()
{
	begin_change ();
	end_change ();
}

#define WAVE_SETTER(name, member, type)                                                                                \
	void WaveView::name (type v)                                                                                   \
	{                                                                                                              \
		if (member != v) {                                                                                     \
			begin_change ();                                                                               \
			member = v;                                                                                    \
			end_change ();                                                                                 \
		}                                                                                                      \
	}

void
WaveView::set_channel (int c)
{
	if (_channel != c) {
		begin_change ();
		_channel = c;
		find_source ();
		end_change ();
	}
}

WAVE_SETTER (set_height, _height, Coord)
WAVE_SETTER (set_show_zero_line, _show_zero_line, bool)
WAVE_SETTER (set_start_shift, _start_shift, double)
WAVE_SETTER (set_shape, _shape, Shape)
WAVE_SETTER (set_logscaled, _logscaled, bool)
WAVE_SETTER (set_fill_color, _fill_color, uint32_t)
WAVE_SETTER (set_outline_color, _outline_color, uint32_t)
WAVE_SETTER (set_clip_color, _clip_color, uint32_t)
WAVE_SETTER (set_zero_color, _zero_color, uint32_t)

#undef WAVE_SETTER

void
WaveView::set_samples_per_pixel (double spp)
{
	if (spp > 0.0 && std::isfinite (spp) && spp != _samples_per_pixel) {
		begin_change ();
		_samples_per_pixel = spp;
		end_change ();
	}
}

void
WaveView::set_amplitude_above_axis (double a)
{
	if (a > 0.0 && std::isfinite (a) && a != _amplitude_above_axis) {
		_amplitude_above_axis = a;
		changed ();
	}
}

void
WaveView::gain_changed ()
{
	changed ();
}

void
WaveView::region_resized ()
{
	/* the old extent and the new one */
	changed ();
}

void
WaveView::set_clip_level (double dB)
{
	_clip_level = std::pow (10.0, dB / 20.0);
	for (WaveView* v : all ()) {
		v->changed ();
	}
}

void
WaveView::set_global_shape (Shape s)
{
	_global_shape = s;
	for (WaveView* v : all ()) {
		v->set_shape (s);
	}
}

void
WaveView::set_global_logscaled (bool yn)
{
	_global_logscaled = yn;
	for (WaveView* v : all ()) {
		v->set_logscaled (yn);
	}
}

void
WaveView::set_global_gradient_depth (double d)
{
	_gradient_depth = std::max (0.0, std::min (1.0, d));
	for (WaveView* v : all ()) {
		v->changed ();
	}
}

void
WaveView::set_global_show_waveform_clipping (bool yn)
{
	_show_clipping = yn;
	for (WaveView* v : all ()) {
		v->changed ();
	}
}

void
WaveView::set_image_cache_size (uint64_t bytes)
{
	WaveViewCache::instance ().set_size (bytes);
}

WaveView::TileKey
WaveView::key_for (int tile) const
{
	TileKey k;
	k.source = _source_id;
	const double first = (double) tile * tile_width * _samples_per_pixel;
	k.start = _region->start () + (int64_t) std::floor (first);
	k.end = std::min<int64_t> (_region->start () + _region->length (),
				   _region->start () + (int64_t) std::floor (first + tile_width * _samples_per_pixel));
	k.spp = _samples_per_pixel;
	k.height = (int) std::lrint (_height);
	k.shape = _shape;
	k.logscaled = _logscaled;
	k.gain = _region->scale_amplitude ();
	k.amplitude = k.gain * _amplitude_above_axis;
	k.clip = _clip_level;
	return k;
}

void
WaveView::prepare_for_render (Rect const& area) const
{
	/* the tiles beside what shows too, so a scroll finds them drawn */
	if (!_region || _height < 1.0) {
		return;
	}
	const Rect r = area.intersection (bounding_box ());
	if (r.empty ()) {
		return;
	}
	const int last = (int) std::floor ((width () - _start_shift - 1) / tile_width);
	const int t0 = std::max (0, (int) std::floor ((r.x0 - _start_shift) / tile_width) - 1);
	const int t1 = std::min (last, (int) std::floor ((r.x1 - _start_shift) / tile_width) + 1);
	boost::shared_ptr<SORREL::AudioSource> const& src = _source;
	for (int t = t0; t <= t1; ++t) {
		WaveViewCache::instance ().get (key_for (t), src);
	}
}

namespace {

void
set_colour (cairo_t* cr, uint32_t c)
{
	cairo_set_source_rgba (cr, ((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
			       (c & 0xff) / 255.0);
}

/* the fill, darker towards the axis by the gradient depth */
cairo_pattern_t*
fill_pattern (uint32_t c, double depth, double h, bool rectified)
{
	const double r = ((c >> 24) & 0xff) / 255.0, g = ((c >> 16) & 0xff) / 255.0, b = ((c >> 8) & 0xff) / 255.0,
		     a = (c & 0xff) / 255.0, k = 1.0 - depth;
	cairo_pattern_t* p = cairo_pattern_create_linear (0, 0, 0, h);
	cairo_pattern_add_color_stop_rgba (p, 0.0, r, g, b, a);
	if (rectified) {
		cairo_pattern_add_color_stop_rgba (p, 1.0, r * k, g * k, b * k, a);
	} else {
		cairo_pattern_add_color_stop_rgba (p, 0.5, r * k, g * k, b * k, a);
		cairo_pattern_add_color_stop_rgba (p, 1.0, r, g, b, a);
	}
	return p;
}

} // namespace

void
WaveView::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	_pending = 0;
	if (!_region || _height < 1.0) {
		return;
	}
	const Rect r = area.intersection (bounding_box ());
	if (r.empty ()) {
		return;
	}
	cairo_t* cr = ctx->cobj ();
	cairo_save (cr);
	cairo_rectangle (cr, r.x0, r.y0, r.width (), r.height ());
	cairo_clip (cr);

	const int last = (int) std::floor ((width () - _start_shift - 1) / tile_width);
	const int t0 = std::max (0, (int) std::floor ((r.x0 - _start_shift) / tile_width));
	const int t1 = std::min (last, (int) std::floor ((r.x1 - _start_shift) / tile_width));
	boost::shared_ptr<SORREL::AudioSource> const& src = _source;
	cairo_pattern_t* gradient = _gradient_depth > 0.0 ? fill_pattern (_fill_color, _gradient_depth,
									  std::lrint (_height), _shape == Rectified)
							  : nullptr;
	for (int t = t0; t <= t1; ++t) {
		boost::shared_ptr<WaveTile> tile = WaveViewCache::instance ().get (key_for (t), src);
		if (!tile) {
			continue;
		}
		if (!tile->ready.load (std::memory_order_acquire)) {
			++_pending;
			continue;
		}
		const double x = std::floor (_start_shift + (double) t * tile_width);
		if (gradient) {
			cairo_set_source (cr, gradient);
		} else {
			set_colour (cr, _fill_color);
		}
		cairo_mask_surface (cr, tile->fill, x, 0);
		set_colour (cr, _outline_color);
		cairo_mask_surface (cr, tile->outline, x, 0);
		if (_show_clipping && tile->clipped) {
			set_colour (cr, _clip_color);
			cairo_mask_surface (cr, tile->clip, x, 0);
		}
	}
	if (gradient) {
		cairo_pattern_destroy (gradient);
	}
	if (_show_zero_line) {
		const int h = (int) std::lrint (_height);
		const double y = _shape == Rectified ? h - 1 : std::lrint ((h - 1) / 2.0);
		const double x0 = std::max (r.x0, _start_shift);
		/* one row of pixels: a fill is much cheaper than a stroke */
		set_colour (cr, _zero_color);
		cairo_rectangle (cr, x0, y, r.x1 - x0, 1.0);
		cairo_fill (cr);
	}
	cairo_restore (cr);
}

void
WaveView::tiles_arrived ()
{
	if (_pending > 0) {
		redraw ();
	}
}

} // namespace SorrelWaveView
