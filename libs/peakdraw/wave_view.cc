#include "peakdraw/wave_view.h"

#include <algorithm>
#include <cmath>

#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"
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
WaveView::source_changed ()
{
	WaveViewCache::instance ().forget_source (_source_id);
	_tiles.clear ();
	_tiles_for = Inputs ();
	changed ();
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
	const double level = SORREL::dB_to_amplitude (dB);
	/* every region view sets it as it is made: only a new level redraws */
	if (level == _clip_level) {
		return;
	}
	_clip_level = level;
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

namespace {

void
set_colour (cairo_t* cr, uint32_t c)
{
	cairo_set_source_rgba (cr, ((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
			       (c & 0xff) / 255.0);
}

/* the zero line from x0 to x1 at y, inside r */
void
zero_line (cairo_t* cr, Rect const& r, double x0, double x1, double y, uint32_t c)
{
	const double y0 = std::max (r.y0, y), y1 = std::min (r.y1, y + 1.0);
	if (x1 <= x0 || y1 <= y0) {
		return;
	}
	/* one row of pixels: a fill is much cheaper than a stroke */
	set_colour (cr, c);
	cairo_rectangle (cr, x0, y0, x1 - x0, y1 - y0);
	cairo_fill (cr);
}

} // namespace

bool
WaveView::Inputs::operator== (Inputs const& o) const
{
	return source == o.source && start == o.start && length == o.length && spp == o.spp && height == o.height &&
	       gain == o.gain && amplitude == o.amplitude && clip == o.clip && shape == o.shape &&
	       logscaled == o.logscaled;
}

WaveView::Inputs
WaveView::inputs () const
{
	Inputs i;
	i.source = _source.get ();
	i.start = _region->start ();
	i.length = _region->length ();
	i.spp = _samples_per_pixel;
	i.height = _height;
	i.gain = _region->scale_amplitude ();
	i.amplitude = _amplitude_above_axis;
	i.clip = _clip_level;
	i.shape = _shape;
	i.logscaled = _logscaled;
	return i;
}

void
WaveView::keep_tiles_for_now () const
{
	/* the region may have changed without a word to the item */
	const Inputs now = inputs ();
	if (!(now == _tiles_for)) {
		_tiles.clear ();
		_tiles_for = now;
	}
}

void
WaveView::keep_tiles (int t0, int t1) const
{
	const int first = _first_tile, end = _first_tile + (int) _tiles.size ();
	if (!_tiles.empty () && t0 >= first && t1 < end) {
		return;
	}
	/* a little more than what shows now, so that areas drawn one after
	 * another keep theirs */
	const int u0 = _tiles.empty () ? t0 : std::min (t0, first), u1 = _tiles.empty () ? t1 : std::max (t1, end - 1);
	if (u1 - u0 > t1 - t0 + 32) {
		_tiles.clear ();
		_first_tile = t0;
		_tiles.resize ((size_t) (t1 - t0 + 1));
		return;
	}
	if (u0 < first && !_tiles.empty ()) {
		_tiles.insert (_tiles.begin (), (size_t) (first - u0), boost::weak_ptr<WaveTile> ());
	}
	_first_tile = u0;
	_tiles.resize ((size_t) (u1 - u0 + 1));
}

boost::shared_ptr<WaveTile>
WaveView::tile (int t) const
{
	WaveViewCache& cache = WaveViewCache::instance ();
	const size_t i = (size_t) (t - _first_tile);
	if (t < _first_tile || i >= _tiles.size ()) {
		return cache.get (key_for (t), _source);
	}
	if (boost::shared_ptr<WaveTile> k = _tiles[i].lock ()) {
		cache.touch (*k);
		return k;
	}
	boost::shared_ptr<WaveTile> k = cache.get (key_for (t), _source);
	_tiles[i] = k;
	return k;
}

bool
WaveView::tiles_under (Rect const& area, int margin, Rect& r, int& t0, int& t1) const
{
	if (!_region || _height < 1.0) {
		return false;
	}
	const double w = width ();
	r = area.intersection (Rect (0, 0, w, _height));
	if (r.empty ()) {
		return false;
	}
	const int last = (int) std::floor ((w - _start_shift - 1) / tile_width);
	t0 = std::max (0, (int) std::floor ((r.x0 - _start_shift) / tile_width) - margin);
	t1 = std::min (last, (int) std::floor ((r.x1 - _start_shift) / tile_width) + margin);
	return true;
}

void
WaveView::prepare_for_render (Rect const& area) const
{
	/* the tiles beside what shows too, so a scroll finds them drawn */
	Rect r;
	int t0, t1;
	if (!tiles_under (area, 1, r, t0, t1) || t1 < t0) {
		return;
	}
	keep_tiles_for_now ();
	keep_tiles (t0, t1);
	for (int t = t0; t <= t1; ++t) {
		tile (t);
	}
}

void
WaveView::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	_pending = 0;
	Rect r;
	int t0, t1;
	if (!tiles_under (area, 0, r, t0, t1)) {
		return;
	}
	/* every image and the zero line fill no more than r: no clip */
	cairo_t* cr = ctx->cobj ();
	cairo_new_path (cr);
	keep_tiles_for_now ();

	WaveLook look;
	look.fill = _fill_color;
	look.outline = _outline_color;
	look.zero = _zero_color;
	look.depth = _gradient_depth;
	/* tiles start on whole pixels: with a whole shift the zero line is
	 * painted with them */
	look.zero_line = _show_zero_line && _start_shift == std::floor (_start_shift);
	const double zero_y = zero_row ((int) std::lrint (_height), _shape == Rectified);
	const double zx0 = std::max (r.x0, _start_shift), zx1 = r.x1;
	/* the zero line is still to draw from here on where no tile has it */
	double open = zx0;
	/* On whole pixels the images are painted as whole pixels, which is
	 * much cheaper than an edge across pixels: the column r ends in,
	 * covered in part, is cut so in the image of its tile. */
	cairo_matrix_t m;
	cairo_get_matrix (cr, &m);
	const bool whole = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor (m.x0) &&
			   m.y0 == std::floor (m.y0) && r.x0 == std::floor (r.x0) && r.y0 == std::floor (r.y0) &&
			   r.y1 == std::floor (r.y1);
	const double cut = whole && r.x1 != std::floor (r.x1) ? std::floor (r.x1) : -1.0;

	WaveViewCache& cache = WaveViewCache::instance ();
	for (int t = t0; t <= t1; ++t) {
		boost::shared_ptr<WaveTile> k = tile (t);
		if (!k) {
			continue;
		}
		if (!k->ready.load (std::memory_order_acquire)) {
			++_pending;
			continue;
		}
		const double x = std::floor (_start_shift + (double) t * tile_width);
		/* tiles without clip marks share the images of every clip colour */
		look.clips = _show_clipping && k->clipped;
		look.clip = look.clips ? _clip_color : 0;
		const double a = std::max (r.x0, x);
		double b = std::min (r.x1, x + tile_width);
		if (b <= a) {
			continue;
		}
		if (cut >= x && cut < x + tile_width) {
			look.edge = (int) (cut - x);
			look.edge_right = r.x1 - x;
			b = cut + 1.0;
		} else {
			look.edge = -1;
			look.edge_right = 0.0;
		}
		cairo_set_source_surface (cr, cache.image (*k, look), x, 0);
		cairo_rectangle (cr, a, r.y0, b - a, r.height ());
		cairo_fill (cr);
		if (look.zero_line) {
			/* where tiles before this one did not show; the stretches
			 * meet on whole pixels */
			zero_line (cr, r, open, std::min (x, zx1), zero_y, _zero_color);
			open = std::max (open, x + tile_width);
		}
	}
	if (_show_zero_line) {
		zero_line (cr, r, open, zx1, zero_y, _zero_color);
	}
}

void
WaveView::tiles_arrived ()
{
	if (_pending > 0) {
		redraw ();
	}
}

} // namespace SorrelWaveView
