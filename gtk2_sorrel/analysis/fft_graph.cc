/*
 * Turns blocks of samples into windowed spectra for the analysis window's results and plots those
 * results on a logarithmic frequency axis. A window size sets up the Hann table, buffers and plan
 * that transform() runs on; a size allocation derives the frequency axis and makes a new image.
 * redraw() then paints scales and visible rows into that image under the window's track-list lock.
 * Expose copies the image and adds the pointer read-out on top, so moving the pointer never
 * repaints spectra. The axis mapping is shared by the scale, the curves and the read-out, so a
 * change to one must be made in the others.
 */
#include "analysis/fft_graph.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <new>
#include <sstream>

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include "sorrel/session.h"

#include "analysis/analysis_window.h"
#include "analysis/fft_result.h"
#include "config/i18n.h"
#include "lanes/public_editor.h"

namespace {

const int min_width = 564;
const int min_height = 446;

// The classic locale keeps the decimal separator a point whatever the user's locale is. Rounding
// comes after the caller has chosen its unit, so 999.6 with no decimals gives 1000 and still
// carries the smaller unit.
std::string
fixed (float v, int decimals, char const* unit)
{
	std::ostringstream s;
	s.imbue (std::locale::classic ());
	s << std::fixed << std::setprecision (decimals) << v << unit;
	return s.str ();
}

// The layout's top-left corner lands on cairo's current point, so callers move there first, and
// the text takes whatever source colour is set.
void
show_text (cairo_t* cr, Glib::RefPtr<Pango::Layout> const& layout)
{
	pango_cairo_show_layout (cr, layout->gobj ());
}

} // namespace

FFTGraph::FFTGraph (int windowSize)
	: _graph_width (0)
	, _width (0)
	, _height (0)
	, _yoff (12)
	, _cursor_x (-1)
	, _cursor_y (-1)
	, _xr (0)
	, _yr (0)
	, _wr (0)
	, _hr (0)
	, _windowSize (0)
	, _dataSize (0)
	, _surface (nullptr)
	, _a_window (nullptr)
	, _plan (nullptr)
	, _in (nullptr)
	, _out (nullptr)
	, _show_minmax (false)
	, _show_normalized (false)
	, _show_proportional (false)
	, _fft_start (0)
	, _fft_end (0)
	, _fft_log_base (1)
{
	// No window is attached yet, so this takes no lock. The null plan and buffers from the
	// initialisers let the release steps in setWindowSize_internal() run harmlessly the first
	// time.
	setWindowSize (windowSize);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

FFTGraph::~FFTGraph ()
{
	// Size 0 releases the plan and buffers without making new ones. With a window attached it also
	// locks and clears that window's track list, so the window must still be alive here.
	setWindowSize (0);
	if (_surface) {
		cairo_surface_destroy (_surface);
	}
	_layout.reset ();
}

void
FFTGraph::set_analysis_window (AnalysisWindow* w)
{
	_a_window = w;
}

void
FFTGraph::setWindowSize (int windowSize)
{
	if (_a_window) {
		Glib::Threads::Mutex::Lock lm (_a_window->track_list_lock ());
		setWindowSize_internal (windowSize);
	} else {
		setWindowSize_internal (windowSize);
	}
}

// Callers hold the track-list lock when a window is attached. Rows go first, then the plan, then
// the buffers the plan points into.
void
FFTGraph::setWindowSize_internal (int windowSize)
{
	/* the results work on this size's buffers */
	if (_a_window) {
		_a_window->clear_tracklist ();
	}

	_windowSize = windowSize;
	_dataSize = windowSize / 2;

	if (_plan) {
		fftwf_destroy_plan (_plan);
		_plan = nullptr;
	}
	fftwf_free (_in);
	fftwf_free (_out);
	_in = _out = nullptr;
	_hanning.clear ();
	_logScale.clear ();

	if (_windowSize == 0) {
		return;
	}

	_in = (float*) fftwf_malloc (sizeof (float) * _windowSize);
	_out = (float*) fftwf_malloc (sizeof (float) * _windowSize);
	if (!_in || !_out) {
		// Nulling both pointers after freeing them keeps the next size change, or the destructor,
		// from freeing them again.
		fftwf_free (_in);
		fftwf_free (_out);
		_in = _out = nullptr;
		throw std::bad_alloc ();
	}
	// Only the length is known here; the columns depend on the widget's width and are filled in by
	// update_size().
	_logScale.assign (_dataSize, 0);

	/* periodic Hann, scaled to sum to 2: a full-scale sine on a bin
	 * centre then reads 0 dB */
	_hanning.resize (_windowSize);
	double sum = 0.0;
	for (int i = 0; i < _windowSize; ++i) {
		_hanning[i] = (float) (0.5 - 0.5 * cos (2.0 * M_PI * (double) i / (double) _windowSize));
		sum += _hanning[i];
	}
	// A periodic Hann of N points sums to N / 2, so the factor is 4 / N. For N = 8 the sum is 4,
	// the factor 0.5 and the largest weight 0.5.
	const double scale = 2.0 / sum;
	for (float& w : _hanning) {
		w = (float) (w * scale);
	}

	/* measured once here, so that every block is one execution of it */
	_plan = fftwf_plan_r2r_1d (_windowSize, _in, _out, FFTW_R2HC, FFTW_MEASURE);
}

// Needs a non-zero window size and at least that many samples. The returned pointer is the graph's
// own output buffer: the next call overwrites it and a size change frees it, so callers must use
// or copy the values before either.
float const*
FFTGraph::transform (float const* samples)
{
	for (int i = 0; i < _windowSize; ++i) {
		_in[i] = _hanning[i] * samples[i];
	}
	fftwf_execute (_plan);
	return _out;
}

FFTResult*
FFTGraph::prepareResult (Gdk::Color color, std::string trackname)
{
	// The graph keeps no pointer to the result and does not delete it; that is left to the caller.
	return new FFTResult (this, color, trackname);
}

float
FFTGraph::sample_rate () const
{
	PublicEditor* e = PublicEditor::instance ();
	SORREL::Session* s = e ? e->session () : nullptr;
	/* laid out before any session: a common rate until one comes */
	return s ? (float) s->nominal_sample_rate () : 48000.f;
}

bool
FFTGraph::plot_range (std::vector<std::pair<float, float>> const& shown, bool fit, float& bottom, float& top)
{
	if (fit) {
		// The inverted start values make any real range replace them. If every row is skipped they
		// stay inverted, and the test of bottom against top below returns false.
		bottom = 999;
		top = -999;
		for (auto const& r : shown) {
			/* nothing analysed, or silence */
			if (r.first == r.second) {
				continue;
			}
			bottom = std::min (bottom, r.first);
			top = std::max (top, r.second);
		}
	} else {
		top = 0;
		bottom = -108;
	}
	if (bottom <= -200) {
		bottom = -200;
	}
	if (bottom >= top) {
		return false;
	}
	// A narrow span is widened to 24 dB with 6 dB of headroom, so small differences are not blown
	// up: -20 to -10 becomes -28 to -4.
	if (top - bottom < 24) {
		top += 6;
		bottom = top - 24;
	}
	return true;
}

std::string
FFTGraph::scale_label (float hz)
{
	if (hz >= 10000) {
		return fixed (hz / 1000.f, 1, "k");
	}
	if (hz >= 1000) {
		return fixed (hz / 1000.f, 2, "k");
	}
	return fixed (hz, 0, "Hz");
}

std::string
FFTGraph::readout_text (float hz)
{
	if (hz >= 10000) {
		return fixed (hz / 1000.f, 1, " kHz");
	}
	if (hz >= 1000) {
		return fixed (hz / 1000.f, 2, " kHz");
	}
	return fixed (hz, 0, " Hz");
}

void
FFTGraph::on_size_request (Gtk::Requisition* r)
{
	r->width = std::max (r->width, min_width);
	r->height = std::max (r->height, min_height);
	_width = r->width;
	_height = r->height;
}

void
FFTGraph::on_size_allocate (Gtk::Allocation& a)
{
	_width = a.get_width ();
	_height = a.get_height ();
	update_size ();
	Gtk::DrawingArea::on_size_allocate (a);
}

bool
FFTGraph::on_button_press_event (GdkEventButton*)
{
	// Reports the click as handled, so it does not travel on to parent widgets.
	return true;
}

void
FFTGraph::update_size ()
{
	const float rate = sample_rate ();
	// This is the frequency of bin 2, where the axis begins, and the log base is the logarithm of
	// end over start. With 8192 points at 48 kHz, start is 11.72 Hz, end 24000 Hz and their ratio
	// 2048.
	_fft_start = rate / (float) _dataSize;
	_fft_end = rate * .5f;
	_fft_log_base = logf (_dataSize * .5f);

	// The frame's left line fills pixel 40 and its right line pixel _width - 11, which leaves
	// _width - 52 columns between them: 512 at the minimum width.
	_graph_width = _width - 52;
	if (!_logScale.empty ()) {
		// Bin 0 has no logarithm and is put in column 0. Bin 2 also falls at 0 and bin 1 left of
		// it: at 512 columns and 8192 points, bin 1 gets -47 and bin 4 gets 46.
		_logScale[0] = 0;
		for (int i = 1; i < _dataSize; ++i) {
			_logScale[i] = (int) floorf (logf (i * .5f) * (float) _graph_width / _fft_log_base);
		}
	}

	if (_surface) {
		cairo_surface_destroy (_surface);
		_surface = nullptr;
	}
	if (_width > 0 && _height > 0) {
		_surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, _width, _height);
	}
	redraw ();
}

int
FFTGraph::draw_scales (cairo_t* cr)
{
	cairo_set_source_rgb (cr, 0, 0, 0);
	cairo_rectangle (cr, 0, 0, _width, _height);
	cairo_fill (cr);

	cairo_set_line_width (cr, 1.0);
	cairo_set_source_rgb (cr, 1, 1, 1);
	cairo_move_to (cr, 3, 12.5);
	cairo_line_to (cr, 40.5, 12.5);
	cairo_line_to (cr, 40.5, _height - 11.5);
	cairo_line_to (cr, _width - 10.5, _height - 11.5);
	cairo_line_to (cr, _width - 10.5, 12.5);
	cairo_line_to (cr, _width - 3, 12.5);
	cairo_stroke (cr);

	if (!_layout) {
		_layout = create_pango_layout ("");
		_layout->set_font_description (get_style ()->get_font ());
	}

	int label_height = 12;
	// The same mapping as _logScale, but from a frequency and shifted to the frame's left line, so
	// grid lines stand where the matching bins are drawn.
	auto x_of = [this] (float f) { return floorf (40.f + _graph_width * logf (f / _fft_start) / _fft_log_base); };
	auto label = [&] (float x, int w, int h) {
		label_height = std::max (label_height, h + 6);
		cairo_set_source_rgb (cr, .2, .2, .2);
		cairo_move_to (cr, x, 12);
		cairo_line_to (cr, x, _height - 13);
		cairo_stroke (cr);
		cairo_set_source_rgb (cr, 1, 1, 1);
		cairo_move_to (cr, x - w / 2, 6);
		show_text (cr, _layout);
	};

	/* thirds of an octave up from 1 kHz, then down, as far as they fit */
	float next_free = 0;
	for (int i = 0; i < 27; ++i) {
		const float f = 1000.f * powf (2.f, i / 3.f);
		if (f <= _fft_start) {
			continue;
		}
		if (f >= _fft_end) {
			break;
		}
		const float x = x_of (f);
		if (x < next_free) {
			continue;
		}
		_layout->set_text (scale_label (f));
		int w, h;
		_layout->get_pixel_size (w, h);
		// Labels are centred on their line, so a full text width plus 3 pixels to the next line
		// keeps neighbours of similar width apart.
		next_free = x + w + 3;
		if (x + w / 2 > _width - 14) {
			break;
		}
		label (x, w, h);
	}

	float left_limit = _width;
	// Starts at 1 kHz again only to measure its label and set the first limit to the left; the
	// upward loop has dealt with drawing it, hence the test on n before label().
	for (int n = 0; n > -24; --n) {
		const float f = 1000.f * powf (2.f, n / 3.f);
		if (f >= _fft_end) {
			continue;
		}
		if (f <= _fft_start) {
			break;
		}
		const float x = x_of (f);
		if (n != 0 && x > left_limit) {
			continue;
		}
		_layout->set_text (scale_label (f));
		int w, h;
		_layout->get_pixel_size (w, h);
		if (x - w / 2 <= 41) {
			break;
		}
		left_limit = x - w - 3;
		if (n != 0) {
			label (x, w, h);
		}
	}
	return label_height;
}

void
FFTGraph::redraw ()
{
	if (!_surface) {
		queue_draw ();
		return;
	}
	cairo_t* cr = cairo_create (_surface);
	// The scale's label height becomes the plot's top edge, so this must run before anything uses
	// _yoff. It also creates the layout used for the dB texts.
	_yoff = draw_scales (cr);

	if (!_a_window) {
		cairo_destroy (cr);
		queue_draw ();
		return;
	}

	// Held until return, because the rows are walked twice, once for the range and once to draw,
	// and their results must not be cleared in between.
	Glib::Threads::Mutex::Lock lm (_a_window->track_list_lock ());
	if (_a_window->track_list_ready ()) {
		AnalysisWindow::TrackListColumns const& cols = _a_window->track_columns ();
		Gtk::TreeModel::Children rows = _a_window->track_list ()->children ();

		std::vector<std::pair<float, float>> shown;
		for (Gtk::TreeModel::Row const& row : rows) {
			FFTResult* res = row[cols.graph];
			if (res && row[cols.visible]) {
				shown.push_back (std::make_pair (res->minimum (_show_proportional),
								 res->maximum (_show_proportional)));
			}
		}

		float bottom, top;
		if (plot_range (shown, _show_normalized, bottom, top)) {
			cairo_set_line_width (cr, 1.5);
			cairo_translate (cr, 41, _yoff);

			const float width = _width - 52;
			const float height = _height - 13 - _yoff;
			const float k = height / (top - bottom);

			_layout->set_text (_ ("dBFS"));
			int w, h;
			_layout->get_pixel_size (w, h);
			cairo_set_source_rgb (cr, .8, .8, .8);
			cairo_move_to (cr, -2 - w, height - h / 2);
			show_text (cr, _layout);
			const int lowest = (int) height - h;

			for (int d = -6; d >= -198; d -= 12) {
				// Same mapping as in draw_row(), rounded to whole pixels. With a height of 432 and
				// a span of -108 to 0, k is 4 and -6 dB lands at 433.5 - 408 = 25.5.
				const float y = (height + 1.5f) - rintf ((d - bottom) * k);
				_layout->set_text (std::to_string (d));
				_layout->get_pixel_size (w, h);
				// Drops labels that would run into the dBFS caption at the bottom or over the top
				// edge; their grid lines go with them.
				if (y + h / 2 + 2 > lowest || y < h / 2 + 2) {
					continue;
				}
				cairo_set_source_rgb (cr, .8, .8, .8);
				cairo_move_to (cr, -2 - w, y - h / 2);
				show_text (cr, _layout);
				cairo_set_source_rgb (cr, .2, .2, .2);
				cairo_move_to (cr, 0, y);
				cairo_line_to (cr, width, y);
				cairo_stroke (cr);
			}

			// Set only after the dB texts, which lie left of the plot and would be cut off. It
			// also hides the part of each curve that leads to bin 1's negative column.
			cairo_rectangle (cr, 1, 1, width, height);
			cairo_clip (cr);
			cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
			cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);

			for (Gtk::TreeModel::Row const& row : rows) {
				FFTResult* res = row[cols.graph];
				if (!res || !row[cols.visible]) {
					continue;
				}
				if (res->minimum (_show_proportional) == res->maximum (_show_proportional)) {
					continue;
				}
				draw_row (cr, *res, bottom, top, height, k);
			}
		}
	}
	cairo_destroy (cr);
	queue_draw ();
}

void
FFTGraph::draw_row (cairo_t* cr, FFTResult const& res, float bottom, float top, float height, float k)
{
	const bool p = _show_proportional;
	// Stops one bin early because each step looks at the column of bin i + 1. Fewer than three
	// bins leave nothing to draw.
	const int last = (int) res.size () - 2;
	if (last < 1) {
		return;
	}
	auto X = [this] (int i) { return _logScale[i] + .5f; };
	auto Y = [&] (float v) { return (height + 1.5f) + (bottom - v) * k; };
	/* a column's vertex goes in once the next bin is in another column */
	auto column_ends = [this] (int i, int next) { return _logScale[next] != _logScale[i]; };

	const Gdk::Color& c = res.get_color ();
	const double r = c.get_red_p (), g = c.get_green_p (), b = c.get_blue_p ();

	// The band is one closed shape: the maxima from left to right, then the minima back from right
	// to left. It is filled first so that the average line lies on top.
	if (_show_minmax) {
		cairo_move_to (cr, X (0), Y (res.maxAt (0, p)));
		float peak = -1e30f;
		for (int i = 1; i <= last; ++i) {
			peak = std::max (peak, res.maxAt (i, p));
			if (column_ends (i, i + 1)) {
				cairo_line_to (cr, X (i), Y (std::min (peak, top)));
				peak = -1e30f;
			}
		}
		float low = 1e30f;
		for (int i = last; i >= 0; --i) {
			low = std::min (low, res.minAt (i, p));
			if (i == 0 || column_ends (i, i - 1)) {
				cairo_line_to (cr, X (i), Y (std::max (low, bottom)));
				low = 1e30f;
			}
		}
		cairo_close_path (cr);
		cairo_set_source_rgba (cr, r, g, b, .3);
		cairo_fill (cr);
	}

	cairo_move_to (cr, X (0), Y (res.avgAt (0, p)));
	float peak = -1e30f;
	for (int i = 0; i <= last; ++i) {
		// At high frequencies many bins share a column, about 60 near the top with 512 columns and
		// 8192 points. Keeping the largest stops a narrow peak from vanishing.
		peak = std::max (peak, res.avgAt (i, p));
		if (column_ends (i, i + 1)) {
			cairo_line_to (cr, X (i), Y (std::max (bottom, std::min (peak, top))));
			peak = -1e30f;
		}
	}
	cairo_set_source_rgba (cr, r, g, b, 1.0);
	cairo_stroke (cr);
}

bool
FFTGraph::on_expose_event (GdkEventExpose* ev)
{
	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cairo_clip (cr);
	if (_surface) {
		cairo_set_source_surface (cr, _surface, 0, 0);
		cairo_paint (cr);
	}

	if (_cursor_x > 0 && _cursor_y > 0 && _layout && _graph_width > 0) {
		const float x = _cursor_x;
		const float y = _cursor_y;
		// The inverse of the scale's mapping. With 512 columns, 8192 points and 48 kHz, x = 296 is
		// halfway: 11.72 Hz times the square root of 2048, shown as "530 Hz".
		const float f = _fft_start * expf ((x - 40.f) * _fft_log_base / (float) _graph_width);
		_layout->set_text (readout_text (f));
		int w, h;
		_layout->get_pixel_size (w, h);
		/* odd, so that the box centres on the pointer's pixel */
		w |= 1;
		h |= 1;
		const float ty = y - h - 7;
		// Remembers the area of the box and its pointer tip, from y - h - 8 down to y, so that the
		// next move can have exactly that area repainted.
		_xr = (x - 1) - .5 * w;
		_yr = ty - 1;
		_wr = w + 3;
		_hr = h + 8;

		cairo_set_source_rgba (cr, 1, 1, 1, .7);
		cairo_rectangle (cr, (x - 1) - .5 * w, ty - 1, w + 2, h + 2);
		cairo_fill (cr);
		cairo_move_to (cr, x, y - .5);
		cairo_line_to (cr, x - 3, y - 6);
		cairo_line_to (cr, x + 3, y - 6);
		cairo_close_path (cr);
		cairo_fill (cr);

		cairo_set_source_rgb (cr, 0, 0, 0);
		cairo_move_to (cr, x - w / 2, ty);
		show_text (cr, _layout);
	}
	cairo_destroy (cr);
	return true;
}

void
FFTGraph::invalidate_readout ()
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return;
	}
	// Rounding outwards and adding a pixel covers partly painted edges. With no box drawn yet its
	// place is unknown, so the whole widget is repainted.
	if (_wr > 0 && _hr > 0) {
		win->invalidate_rect (Gdk::Rectangle ((int) floor (_xr), (int) floor (_yr), (int) ceil (_wr) + 1,
						      (int) ceil (_hr) + 1),
				      false);
	} else {
		queue_draw ();
	}
}

bool
FFTGraph::on_motion_notify_event (GdkEventMotion* ev)
{
	int x = (int) floor (ev->x);
	int y = (int) floor (ev->y);
	// Positions outside the plot become -1, which expose takes as no read-out. Valid positions are
	// above 41 and above _yoff, so they cannot be confused with it.
	if (!(x > 41 && x < _width - 12)) {
		x = -1;
	}
	if (!(y > _yoff && y < _height - 13)) {
		y = -1;
	}
	if (x == _cursor_x && y == _cursor_y) {
		return true;
	}
	_cursor_x = x;
	_cursor_y = y;
	invalidate_readout ();
	if (x > 0 && y > 0 && get_window ()) {
		// The new text is not measured yet, so the last box's size is used, with its full width on
		// each side of the pointer to leave room for a wider text.
		get_window ()->invalidate_rect (
			Gdk::Rectangle ((int) (x - _wr), (int) (y - _hr - 1), (int) (2 * _wr), (int) (_hr + 2)), false);
	}
	return true;
}

bool
FFTGraph::on_leave_notify_event (GdkEventCrossing*)
{
	if (_cursor_x == -1 && _cursor_y == -1) {
		return true;
	}
	_cursor_x = -1;
	_cursor_y = -1;
	// Must come before the size is zeroed, since it needs the old box to erase it. The zero size
	// then makes the next entry repaint everything.
	invalidate_readout ();
	_wr = _hr = 0;
	return false;
}
