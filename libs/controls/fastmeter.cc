/*
 * Draws a level bar with an optional peak mark by copying gradients painted beforehand. set turns
 * a level and a peak into pixel counts and invalidates just the strips that changed;
 * on_expose_event then paints background, lit part and mark inside the exposed area. The painted
 * gradients live in one map shared by all bars, and flush_pattern_cache empties it and bumps a
 * counter that makes each bar fetch its patterns again at its next expose.
 */
#include "controls/fastmeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <gdkmm/window.h>

namespace SorrelWidgets {

namespace {

// The key holds what decides how a pattern looks: 0 or 1 for foreground or background, size,
// orientation, colours and, for the foreground, the stops.
typedef std::map<std::vector<int>, Cairo::RefPtr<Cairo::Pattern>> PatternCache;

PatternCache&
patterns ()
{
	static PatternCache cache;
	return cache;
}

/* bumped by every flush, so that bars drop the patterns they hold */
int pattern_generation = 0;

void
add_stop (Cairo::RefPtr<Cairo::LinearGradient> const& g, double offset, int rgba)
{
	// Red sits in the top byte and alpha in the lowest: 0xff800040 gives 1.0, about 0.5, 0 and
	// about 0.25.
	uint32_t const c = (uint32_t) rgba;
	g->add_color_stop_rgba (offset, ((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0,
				((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
}

/* the gradient painted once into a surface like the window's (a pixmap on
 * the X server), so that drawing a bar is a copy, not a gradient fill */
Cairo::RefPtr<Cairo::Pattern>
prerendered (Cairo::RefPtr<Cairo::Surface> const& target, Cairo::RefPtr<Cairo::Pattern> const& gradient, int w, int h)
{
	Cairo::RefPtr<Cairo::Surface> s = Cairo::Surface::create (target, Cairo::CONTENT_COLOR_ALPHA, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	cr->set_source (gradient);
	cr->paint ();
	return Cairo::SurfacePattern::create (s);
}

// The bits go into the integer cache key, so two stops match just when they are the same bit for
// bit.
int
float_bits (float f)
{
	int i;
	static_assert (sizeof (i) == sizeof (f), "float and int differ in size");
	memcpy (&i, &f, sizeof (i));
	return i;
}

} // namespace

FastMeter::FastMeter (long hold_count, unsigned long width, Orientation o, int len, int clr0, int clr1, int clr2,
		      int clr3, int clr4, int clr5, int clr6, int clr7, int clr8, int clr9, int bgc0, int bgc1,
		      int bgh0, int bgh1, float stp0, float stp1, float stp2, float stp3, int styleflags)
	: _orientation (o)
	, _len (std::max (len, 0))
	, _girth ((int) width)
	, _clr { clr0, clr1, clr2, clr3, clr4, clr5, clr6, clr7, clr8, clr9 }
	, _bgc { bgc0, bgc1 }
	, _bgh { bgh0, bgh1 }
	, _stp { stp0, stp1, stp2, stp3 }
	, _styleflags (styleflags)
	, _hold_cnt (std::max (hold_count, 0L))
{
	set_double_buffered (false);
}

FastMeter::~FastMeter () {}

void
FastMeter::flush_pattern_cache ()
{
	patterns ().clear ();
	++pattern_generation;
}

int
FastMeter::length () const
{
	Gtk::Allocation const a = get_allocation ();
	int const l = _orientation == Vertical ? a.get_height () : a.get_width ();
	// An extent of 1 or less counts as not allocated yet, and the requested length stands in. The
	// result is at least 1.
	return l > 1 ? l : std::max (_len, 1);
}

int
FastMeter::girth () const
{
	Gtk::Allocation const a = get_allocation ();
	int const g = _orientation == Vertical ? a.get_width () : a.get_height ();
	return g > 1 ? g : std::max (_girth, 1);
}

int
FastMeter::pixels (float deflection) const
{
	// Written as a negation so that NaN also gives 0. At length 200 a deflection of 0.5 gives 100
	// pixels, and 1.3 is held at 200.
	if (!(deflection > 0.f)) {
		return 0;
	}
	return (int) lrintf (std::min (deflection, 1.f) * (float) length ());
}

Gdk::Rectangle
FastMeter::span (int from, int to) const
{
	if (to < from) {
		std::swap (from, to);
	}
	if (_orientation == Vertical) {
		// A vertical bar grows from the bottom while y counts from the top: at length 100, span
		// (0, 30) starts at y 70 and is 30 high.
		return Gdk::Rectangle (0, length () - to, girth (), to - from);
	}
	return Gdk::Rectangle (from, 0, to - from, girth ());
}

Gdk::Rectangle
FastMeter::lit_area () const
{
	return span (0, _lit_px);
}

Gdk::Rectangle
FastMeter::hold_area () const
{
	if (_mark_px <= 0) {
		return span (0, 0);
	}
	// Two pixels that end at the peak: a peak at 100 covers 98 to 100, one at 1 just the first
	// pixel.
	return span (std::max (0, _mark_px - 2), _mark_px);
}

void
FastMeter::queue_span (int from, int to)
{
	if (from == to || !get_is_drawable ()) {
		return;
	}
	invalidate (span (from, to));
}

/* straight to the bar's own window: the toolkit's queue_draw_area works
 * out the parents' visible regions first, which costs more than drawing */
void
FastMeter::invalidate (Gdk::Rectangle const& r)
{
	if (r.get_width () > 0 && r.get_height () > 0) {
		get_window ()->invalidate_rect (r, false);
	}
}

void
FastMeter::set (float level, float peak)
{
	if (!(level >= 0.f)) {
		level = 0.f; // also NaN
	}
	// Without a peak of its own (negative or NaN) the level drives the hold.
	float const p = peak >= 0.f ? peak : level;
	// A higher value restarts the hold, a lower one uses it up. With a hold count of 3, a peak of
	// 0.8 followed by levels of 0.5 stays for three calls and falls to 0.5 on the fourth. A count
	// of 0 lets the peak follow every value.
	if (_hold_cnt == 0 || p >= _current_peak) {
		if (p > _current_peak) {
			_hold_state = _hold_cnt;
		}
		_current_peak = p;
	} else if (_hold_state > 0) {
		--_hold_state;
	} else {
		_current_peak = p;
	}
	_current_level = level;
	_peak_mark = peak;

	int const old_lit = _lit_px;
	// Taken before _mark_px changes, since the mark has to be erased where it was.
	Gdk::Rectangle const old_mark = hold_area ();
	_lit_px = pixels (level);
	bool const marked = _hold_cnt > 0 || peak >= 0.f;
	_mark_px = marked ? pixels (_current_peak) : -1;
	queue_span (old_lit, _lit_px);
	Gdk::Rectangle const new_mark = hold_area ();
	if (get_is_drawable () &&
	    (old_mark.get_x () != new_mark.get_x () || old_mark.get_y () != new_mark.get_y () ||
	     old_mark.get_width () != new_mark.get_width () || old_mark.get_height () != new_mark.get_height ())) {
		invalidate (old_mark);
		invalidate (new_mark);
	}
}

void
FastMeter::clear ()
{
	_current_level = 0.f;
	_current_peak = 0.f;
	_peak_mark = -1.f;
	_hold_state = 0;
	_lit_px = 0;
	_mark_px = -1;
	queue_draw ();
}

void
FastMeter::set_hold_count (long n)
{
	_hold_cnt = std::max (n, 0L);
	_hold_state = 0;
	// A held peak is dropped at once, so an old hold cannot outlive the new count.
	_current_peak = _current_level;
	_mark_px = _hold_cnt > 0 || _peak_mark >= 0.f ? pixels (_current_peak) : -1;
	queue_draw ();
}

void
FastMeter::set_highlight (bool yn)
{
	if (yn != _highlight) {
		_highlight = yn;
		queue_draw ();
	}
}

void
FastMeter::on_size_request (Gtk::Requisition* r)
{
	int const len = std::max (_len, 1);
	r->width = _orientation == Vertical ? _girth : len;
	r->height = _orientation == Vertical ? len : _girth;
}

void
FastMeter::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::DrawingArea::on_size_allocate (a);
	// Pixel counts of the old size would draw a wrong bar; length () already sees the new
	// allocation here.
	_lit_px = pixels (_current_level);
	_mark_px = _hold_cnt > 0 || _peak_mark >= 0.f ? pixels (_current_peak) : -1;
}

Cairo::RefPtr<Cairo::Pattern>
FastMeter::fg_pattern (Cairo::RefPtr<Cairo::Surface> const& target, int w, int h)
{
	std::vector<int> key = { 0, w, h, (int) _orientation };
	key.insert (key.end (), _clr, _clr + 10);
	for (float s : _stp) {
		key.push_back (float_bits (s));
	}
	Cairo::RefPtr<Cairo::Pattern>& p = patterns ()[key];
	if (p) {
		return p;
	}
	Cairo::RefPtr<Cairo::LinearGradient> g = _orientation == Vertical ? Cairo::LinearGradient::create (0, h, 0, 0)
									  : Cairo::LinearGradient::create (0, 0, w, 0);
	/* five bands, each blending its pair of colours, with hard edges at
	 * the stops */
	double f[6] = { 0, 0, 0, 0, 0, 1 };
	for (int i = 0; i < 4; ++i) {
		// Each offset is held between the one before it and 1, so the stops never run backwards.
		// Stops of 23 and 11.5 both give 0.2, which leaves the band between them without width.
		f[i + 1] = std::min (1.0, std::max (f[i], (double) _stp[i] / 115.0));
	}
	for (int band = 0; band < 5; ++band) {
		add_stop (g, f[band], _clr[2 * band]);
		add_stop (g, f[band + 1], _clr[2 * band + 1]);
	}
	p = prerendered (target, g, w, h);
	return p;
}

Cairo::RefPtr<Cairo::Pattern>
FastMeter::bg_pattern (Cairo::RefPtr<Cairo::Surface> const& target, int w, int h, bool highlight)
{
	int const* c = highlight ? _bgh : _bgc;
	std::vector<int> key = { 1, w, h, (int) _orientation, c[0], c[1] };
	Cairo::RefPtr<Cairo::Pattern>& p = patterns ()[key];
	if (p) {
		return p;
	}
	Cairo::RefPtr<Cairo::LinearGradient> g = _orientation == Vertical ? Cairo::LinearGradient::create (0, h, 0, 0)
									  : Cairo::LinearGradient::create (0, 0, w, 0);
	add_stop (g, 0, c[0]);
	add_stop (g, 1, c[1]);
	p = prerendered (target, g, w, h);
	return p;
}

bool
FastMeter::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	Gtk::Allocation const a = get_allocation ();
	int const w = a.get_width ();
	int const h = a.get_height ();

	if (w != _pattern_w || h != _pattern_h || _pattern_gen != pattern_generation) {
		Cairo::RefPtr<Cairo::Surface> const t = cr->get_target ();
		_fg = fg_pattern (t, w, h);
		_bg[0] = bg_pattern (t, w, h, false);
		_bg[1] = bg_pattern (t, w, h, true);
		_pattern_w = w;
		_pattern_h = h;
		_pattern_gen = pattern_generation;
	}
	cr->set_source (_bg[_highlight ? 1 : 0]);
	cr->paint ();

	Gdk::Rectangle const lit = lit_area ();
	if (lit.get_width () > 0 && lit.get_height () > 0) {
		cr->set_source (_fg);
		cr->rectangle (lit.get_x (), lit.get_y (), lit.get_width (), lit.get_height ());
		cr->fill ();
		if (_styleflags & 2) {
			/* LED segments: a dark line every third pixel */
			cr->set_source_rgba (0, 0, 0, 0.6);
			int const n = _orientation == Vertical ? lit.get_height () : lit.get_width ();
			// Counted from the zero end, so the lines stay put as the level moves: a lit length of
			// 9 has them at 2, 5 and 8.
			for (int i = 2; i < n; i += 3) {
				if (_orientation == Vertical) {
					cr->rectangle (0, h - i - 1, w, 1);
				} else {
					cr->rectangle (i, 0, 1, h);
				}
			}
			cr->fill ();
		}
	}
	Gdk::Rectangle const mark = hold_area ();
	if (mark.get_width () > 0 && mark.get_height () > 0) {
		cr->set_source (_fg);
		cr->rectangle (mark.get_x (), mark.get_y (), mark.get_width (), mark.get_height ());
		cr->fill ();
	}
	return true;
}

} // namespace SorrelWidgets
