/*
 * Keeps drawn waveform tiles by key, has missing ones drawn on background threads and colours them
 * on demand. get hands back a tile at once, drawn or not, and queues a job for a new one. A thread
 * in run draws the tile's masks, marks it ready and queues an idle callback, which tells the views
 * to look again. image then lays the masks over one another in the colours of a look and keeps the
 * result with the tile. The lock guards only the job queue: the tile map and byte count are used
 * without it, so the calls that touch them belong on one thread.
 */
#include "peakdraw/wave_view_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "sorrel/decibels.h"
#include "sorrel/source.h"

#include "peakdraw/wave_view.h"

namespace SorrelWaveView {

WaveTile::~WaveTile ()
{
	for (cairo_surface_t* s : { fill, outline, clip }) {
		if (s) {
			cairo_surface_destroy (s);
		}
	}
	for (Coloured& c : coloured) {
		cairo_surface_destroy (c.image);
	}
}

// The three masks are counted from the height alone, drawn or not, so what get adds for a new tile
// is what evict or forget_source later takes off. Coloured images join the total one by one in
// keep.
size_t
WaveTile::bytes () const
{
	const size_t h = (size_t) key.height;
	return 3 * (size_t) cairo_format_stride_for_width (CAIRO_FORMAT_A8, WaveView::tile_width) * h +
	       coloured.size () * (size_t) cairo_format_stride_for_width (CAIRO_FORMAT_ARGB32, WaveView::tile_width) *
		       h;
}

WaveViewCache&
WaveViewCache::instance ()
{
	/* never destroyed: the drawing threads may still work at exit */
	static WaveViewCache* c = new WaveViewCache;
	return *c;
}

WaveViewCache::WaveViewCache ()
{
	const unsigned n = std::max (1u, std::min (2u, std::thread::hardware_concurrency ()));
	for (unsigned i = 0; i < n; ++i) {
		std::thread (&WaveViewCache::run, this).detach ();
	}
}

// Returns null for a key not yet held when there is no source, no height or an empty range. A new
// tile comes back with ready unset, and its masks must not be read before that flag is seen set.
boost::shared_ptr<WaveTile>
WaveViewCache::get (WaveTileKey const& k, boost::shared_ptr<SORREL::AudioSource> const& src)
{
	auto i = _tiles.find (k);
	if (i != _tiles.end ()) {
		i->second->last_used = ++_clock;
		return i->second;
	}
	if (!src || k.height <= 0 || k.end <= k.start) {
		return boost::shared_ptr<WaveTile> ();
	}
	boost::shared_ptr<WaveTile> t (new WaveTile (k));
	t->last_used = ++_clock;
	_tiles[k] = t;
	_bytes += t->bytes ();
	{
		std::lock_guard<std::mutex> lm (_lock);
		_jobs.push_back (Job { t, src });
	}
	_wake.notify_one ();
	// The local pointer keeps the new tile alive for the caller even if it is dropped from the map
	// here.
	evict ();
	return t;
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
	// k scales the colour at the axis: a depth of 0.25 leaves 75 percent of red, green and blue
	// there, with alpha as it was. The axis is the bottom edge when rectified, else the middle.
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

// The tile must be ready, as the masks are read without a check. The surface returned belongs to
// the tile: a later look may replace it, so callers don't destroy it.
cairo_surface_t*
WaveViewCache::image (WaveTile& t, WaveLook const& look)
{
	for (WaveTile::Coloured& c : t.coloured) {
		if (c.look == look) {
			c.last_used = _clock;
			return c.image;
		}
	}
	const int h = t.key.height;
	cairo_surface_t* img = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, WaveView::tile_width, h);
	cairo_t* cr = cairo_create (img);
	if (look.edge >= 0) {
		/* the whole image cut at the edge, as a fill ending there would
		 * cover it: painted on whole pixels it shows as that fill */
		WaveLook whole = look;
		whole.edge = -1;
		whole.edge_right = 0.0;
		// Goes one level deep only, since the whole look has no edge. With edge 10 and edge_right
		// 10.4, columns 0 to 9 are copied in full and column 10 at about 40 percent.
		cairo_set_source_surface (cr, image (t, whole), 0, 0);
		cairo_rectangle (cr, 0, 0, look.edge_right, h);
		cairo_fill (cr);
		cairo_destroy (cr);
		cairo_surface_flush (img);
		return keep (t, look, img);
	}
	/* the masks one over another as they would be over the frame: the
	 * image over the frame shows the same */
	if (look.depth > 0.0) {
		cairo_pattern_t* p = fill_pattern (look.fill, look.depth, h, t.key.shape == WaveView::Rectified);
		cairo_set_source (cr, p);
		cairo_pattern_destroy (p);
	} else {
		set_colour (cr, look.fill);
	}
	cairo_mask_surface (cr, t.fill, 0, 0);
	set_colour (cr, look.outline);
	cairo_mask_surface (cr, t.outline, 0, 0);
	if (look.clips && t.clipped) {
		set_colour (cr, look.clip);
		cairo_mask_surface (cr, t.clip, 0, 0);
	}
	if (look.zero_line) {
		set_colour (cr, look.zero);
		cairo_rectangle (cr, 0, WaveView::zero_row (h, t.key.shape == WaveView::Rectified),
				 WaveView::tile_width, 1.0);
		cairo_fill (cr);
	}
	cairo_destroy (cr);
	cairo_surface_flush (img);
	return keep (t, look, img);
}

// Takes over img. Once max_looks is reached the look used longest ago gives up its place; both
// images have the same size, so the byte count stays as it is.
cairo_surface_t*
WaveViewCache::keep (WaveTile& t, WaveLook const& look, cairo_surface_t* img)
{
	const int h = t.key.height;
	if (t.coloured.size () < WaveTile::max_looks) {
		t.coloured.push_back (WaveTile::Coloured { look, img, _clock });
		_bytes += (uint64_t) cairo_image_surface_get_stride (img) * (uint64_t) h;
		// This may drop t itself from the map, so callers of image need to hold a shared pointer
		// to the tile.
		evict ();
	} else {
		auto oldest = std::min_element (t.coloured.begin (), t.coloured.end (),
						[] (WaveTile::Coloured const& a, WaveTile::Coloured const& b) {
							return a.last_used < b.last_used;
						});
		cairo_surface_destroy (oldest->image);
		*oldest = WaveTile::Coloured { look, img, _clock };
	}
	return img;
}

void
WaveViewCache::set_size (uint64_t bytes)
{
	_size = bytes;
	evict ();
}

// A tile still being drawn goes too: its job keeps it alive until the thread is done, while get
// starts a fresh one for the same key.
void
WaveViewCache::forget_source (std::string const& source_id)
{
	for (auto i = _tiles.begin (); i != _tiles.end ();) {
		if (i->first.source == source_id) {
			_bytes -= i->second->bytes ();
			i = _tiles.erase (i);
		} else {
			++i;
		}
	}
}

// Drops the ready tile used longest ago until the total fits. Tiles not yet ready are passed over,
// so the total may stay above the limit while they are drawn.
void
WaveViewCache::evict ()
{
	while (_bytes > _size) {
		auto oldest = _tiles.end ();
		for (auto i = _tiles.begin (); i != _tiles.end (); ++i) {
			if (i->second->ready.load (std::memory_order_acquire) &&
			    (oldest == _tiles.end () || i->second->last_used < oldest->second->last_used)) {
				oldest = i;
			}
		}
		if (oldest == _tiles.end ()) {
			return; // all on their way
		}
		_bytes -= oldest->second->bytes ();
		_tiles.erase (oldest);
	}
}

void
WaveViewCache::run ()
{
	for (;;) {
		Job j;
		{
			std::unique_lock<std::mutex> lm (_lock);
			_wake.wait (lm, [this] { return !_jobs.empty (); });
			/* newest first: what was asked for last is what shows */
			j = _jobs.back ();
			_jobs.pop_back ();
		}
		// Drawn outside the lock, so get can queue more tiles meanwhile.
		draw (*j.tile, *j.source);
		// Pairs with the acquire loads: whoever sees ready set also sees the masks and the clipped
		// flag written by draw.
		j.tile->ready.store (true, std::memory_order_release);
		++_drawn;
		j = Job ();
		// One pending callback serves all tiles finished before it runs.
		if (!_idle_queued.exchange (true)) {
			g_idle_add (&WaveViewCache::arrived, this);
		}
	}
}

gboolean
WaveViewCache::arrived (gpointer data)
{
	// Cleared before the views are told, so a tile finished during the loop queues another
	// callback and is not missed.
	static_cast<WaveViewCache*> (data)->_idle_queued.store (false);
	for (WaveView* v : WaveView::all ()) {
		v->tiles_arrived ();
	}
	return FALSE;
}

namespace {

/* amplitude to the fraction of the half height (linear) or of the 60 dB
 * range above the axis (logarithmic) */
double
deflection (double v, bool log)
{
	double a = std::fabs (v);
	if (log) {
		// An amplitude of 0.1 is -20 dB and gives 1 - 20/60, about 0.67; anything below -60 dB
		// lies on the axis.
		a = std::max (0.0, 1.0 + SORREL::amplitude_to_dB (a) / 60.0);
	}
	return std::copysign (std::min (1.0, a), v);
}

void
rows (unsigned char* data, int stride, int x, int y0, int y1)
{
	for (int y = y0; y <= y1; ++y) {
		data[(size_t) y * stride + x] = 0xff;
	}
}

} // namespace

void
WaveViewCache::draw (WaveTile& t, SORREL::AudioSource const& src)
{
	WaveTileKey const& k = t.key;
	const int w = WaveView::tile_width;
	const int h = k.height;
	// The last tile of a region may be narrower: 1000 samples at 300 per pixel make 4 columns, and
	// the rest stays transparent.
	int ncols = (int) std::min<double> (w, std::ceil ((double) (k.end - k.start) / k.spp));
	std::vector<SORREL::PeakData> peaks ((size_t) std::max (0, ncols));
	// A nonzero result counts as failure: the tile stays blank but still becomes ready, so no view
	// waits for it forever.
	if (ncols > 0 && src.read_peaks (peaks.data (), ncols, k.start, k.end - k.start, k.spp)) {
		ncols = 0;
	}
	cairo_surface_t* s[3];
	for (cairo_surface_t*& m : s) {
		m = cairo_image_surface_create (CAIRO_FORMAT_A8, w, h);
		cairo_surface_flush (m);
		memset (cairo_image_surface_get_data (m), 0, (size_t) cairo_image_surface_get_stride (m) * (size_t) h);
	}
	unsigned char* fill = cairo_image_surface_get_data (s[0]);
	unsigned char* outline = cairo_image_surface_get_data (s[1]);
	unsigned char* clip = cairo_image_surface_get_data (s[2]);
	const int stride = cairo_image_surface_get_stride (s[0]);
	const double clip_at = k.clip - 1e-7;
	for (int x = 0; x < ncols; ++x) {
		const double hi = deflection (peaks[x].max * k.amplitude, k.logscaled);
		const double lo = deflection (peaks[x].min * k.amplitude, k.logscaled);
		// Clipping is judged by the region's gain alone, so enlarging the wave in the view adds no
		// marks.
		const bool clip_hi = peaks[x].max * k.gain >= clip_at;
		const bool clip_lo = -peaks[x].min * k.gain >= clip_at;
		t.clipped |= clip_hi || clip_lo;
		if (k.shape == WaveView::Rectified) {
			const double a = std::max (std::fabs (hi), std::fabs (lo));
			const int top = std::min (h - 1, std::max (0, (int) std::lrint ((1.0 - a) * (h - 1))));
			rows (fill, stride, x, top, h - 1);
			rows (outline, stride, x, top, top);
			if (clip_hi || clip_lo) {
				rows (clip, stride, x, top, std::min (h - 1, top + 2));
			}
		} else {
			// With h 101 the axis is row 50: hi 0.5 gives top 25 and lo -0.2 gives bottom 60. As
			// bottom is never above top, each column shows at least one row, even in silence.
			const double half = (h - 1) / 2.0;
			const int top = std::min (h - 1, std::max (0, (int) std::lrint (half - hi * half)));
			const int bottom = std::min (h - 1, std::max (top, (int) std::lrint (half - lo * half)));
			rows (fill, stride, x, top, bottom);
			rows (outline, stride, x, top, top);
			rows (outline, stride, x, bottom, bottom);
			if (clip_hi) {
				rows (clip, stride, x, top, std::min (bottom, top + 2));
			}
			if (clip_lo) {
				rows (clip, stride, x, std::max (top, bottom - 2), bottom);
			}
		}
	}
	for (cairo_surface_t* m : s) {
		cairo_surface_mark_dirty (m);
	}
	t.fill = s[0];
	t.outline = s[1];
	t.clip = s[2];
}

} // namespace SorrelWaveView
