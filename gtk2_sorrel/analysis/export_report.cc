/*
 * Shows the analysis of exported files as a dialog with one notebook page per file, and can play
 * each file and save its page as a PNG. For a page the file's header is read first, then the
 * figures are formatted, the texts measured into a common geometry, and the pictures drawn once
 * into Cairo surfaces that small widgets merely repaint. The page number ties everything together:
 * files, playheads and the notebook tab are looked up by it. Audition signals from the session
 * drive the buttons, the tab icon and the playheads; clicks on the pictures go back as seeks.
 */
#include "analysis/export_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <thread>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>
#include <pangomm/layout.h>

#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/open_uri.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/decibels.h"
#include "sorrel/file_digest.h"
#include "sorrel/import_status.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_timecode.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "transport/audio_clock.h"

using namespace SORREL;

namespace {

// Signed copies, so that the pixel loops and comparisons below stay in int.
const int columns = (int) ExportAnalysis::columns;
const int spectrum_rows = (int) ExportAnalysis::rows;

float
to_db (float v)
{
	return accurate_coefficient_to_dB (v);
}

// Formats with a fixed number of decimals; with sign set, positive values and zero get a plus, so
// 3.456 with two decimals becomes "+3.46".
std::string
fixed (float v, int decimals, bool sign = false)
{
	std::ostringstream s;
	s.setf (std::ios::fixed);
	if (sign) {
		s << std::showpos;
	}
	s.precision (decimals);
	s << v;
	return s.str ();
}

// Measures t in pixels and leaves font and text set in the layout. Callers count on that:
// show_at() afterwards draws whatever was measured last. The alignment is not touched.
void
text_size (Glib::RefPtr<Pango::Layout> const& l, Pango::FontDescription const& f, std::string const& t, int& w, int& h)
{
	l->set_font_description (f);
	l->set_text (t);
	l->get_pixel_size (w, h);
}

int
text_w (Glib::RefPtr<Pango::Layout> const& l, Pango::FontDescription const& f, std::string const& t)
{
	int w, h;
	text_size (l, f, t, w, h);
	return w;
}

int
text_h (Glib::RefPtr<Pango::Layout> const& l, Pango::FontDescription const& f, std::string const& t)
{
	int w, h;
	text_size (l, f, t, w, h);
	return h;
}

// x and y are the top left corner of the text, not its baseline.
void
show_at (Cairo::RefPtr<Cairo::Context> const& cr, Glib::RefPtr<Pango::Layout> const& l, double x, double y)
{
	cr->move_to (x, y);
	l->show_in_cairo_context (cr);
}

/* the fast logarithm the waveform's log scale is made of */
float
fast_db (float v)
{
	// Copying the bytes gives the bit pattern without breaking the aliasing rules.
	uint32_t b;
	std::memcpy (&b, &v, 4);
	// The exponent gives the whole octaves and the mantissa, moved into 1 to 2, goes through a
	// parabola for the rest. For 1.0, e is -1 and the parabola gives 1, so the result is 0 dB; for
	// 0.5, e is -2 and the result is about -6.04 dB. Zero comes out near -767 dB, finite and below
	// the cutoff of log_deflection().
	const int e = (int) ((b >> 23) & 255) - 128;
	uint32_t mb = (b & 0x807fffff) + 0x3f800000;
	float m;
	std::memcpy (&m, &mb, 4);
	return (((-1.f / 3.f) * m + 2.f) * m - 2.f / 3.f + (float) e) * 6.037736f;
}

float
log_deflection (float v)
{
	const float d = fast_db (v);
	// The cutoff also protects the eighth power below, which is even: without it -384 dB would
	// give -1 and then a full deflection of 1.
	if (d < -192.f) {
		return 0.f;
	}
	// Maps -192..0 dB to 0..1 and takes the eighth power by squaring three times. At -18 dB,
	// 174/192 = 0.90625 becomes about 0.455.
	double r = (d + 192.0) / 192.0;
	r *= r;
	r *= r;
	r *= r;
	return (float) r;
}

float
signed_deflection (float u)
{
	// fast_db() keeps the sign bit in the mantissa word and so needs a value that is not negative;
	// the sign is taken off first and put back afterwards.
	return u > 0 ? log_deflection (u) : -log_deflection (-u);
}

void
set_hsva (Cairo::RefPtr<Cairo::Context> const& cr, double h, double s, double v, double a)
{
	Guikit::set_source_rgba (cr, Guikit::hsva_to_color (h, s, v, a));
}

Cairo::RefPtr<Cairo::ImageSurface>
surface (int w, int h)
{
	// Sizes below 1 are raised to 1, as Cairo refuses negative ones.
	return Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, w), std::max (1, h));
}

} // namespace

/* ---- image areas ---- */

CimgArea::CimgArea (Cairo::RefPtr<Cairo::ImageSurface> sf)
	: _image (sf)
{
	// The widget asks for exactly the picture's size, since it is painted unscaled.
	set_size_request (sf->get_width (), sf->get_height ());
}

void
CimgArea::paint (cairo_t* cr, Cairo::RefPtr<Cairo::ImageSurface> const& s)
{
	cairo_set_source_surface (cr, s->cobj (), 0, 0);
	// With OVER the transparent parts of a picture, such as the margins beside the waves, let the
	// widget's background show through.
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
	cairo_paint (cr);
}

void
CimgArea::background (cairo_t* cr, cairo_rectangle_t*)
{
	paint (cr, _image);
}

void
CimgArea::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t* r)
{
	// Painting is limited to the exposed rectangle, which makes the narrow redraws of a moving
	// playhead cheap. The overlay comes second so that the line lies on top of the picture.
	ctx->rectangle (r->x, r->y, r->width, r->height);
	ctx->clip ();
	background (ctx->cobj (), r);
	overlay (ctx->cobj (), r);
}

CimgPlayheadArea::CimgPlayheadArea (Cairo::RefPtr<Cairo::ImageSurface> sf, float x0, float w, bool h)
	: CimgArea (sf)
	, playhead (-1.f)
	, x_origin (x0)
	, timeline_width (w)
	, highlight (h)
{
	// Without this mask the widget would not be sent the clicks it seeks by.
	add_events (Gdk::BUTTON_PRESS_MASK);
}

void
CimgPlayheadArea::overlay (cairo_t* cr, cairo_rectangle_t*)
{
	// Written as a negation so that NaN, which fails both comparisons, also draws nothing. -1 is
	// the value for "no playhead"; exactly 0 and exactly 1 draw no line either.
	if (!(playhead > 0.f && playhead < 1.f) || timeline_width <= 0.f) {
		return;
	}
	const double h = _image->get_height ();
	if (highlight) {
		cairo_rectangle (cr, x_origin, 0, timeline_width, h);
		cairo_set_source_rgba (cr, 0.4, 0.4, 0.6, 0.4);
		cairo_fill (cr);
	}
	// The margin is added after scaling: with x_origin 60, a width of 800 and the playhead at 0.25
	// the line is at 260.
	const float x = timeline_width * playhead + x_origin;
	cairo_set_source_rgba (cr, 1, 0, 0, 1);
	cairo_set_line_width (cr, 1.5);
	cairo_move_to (cr, x, 0);
	cairo_line_to (cr, x, h);
	cairo_stroke (cr);
}

bool
CimgPlayheadArea::on_button_press_event (GdkEventButton* ev)
{
	CairoWidget::on_button_press_event (ev);
	if (ev->button != 1 || timeline_width <= 0.f) {
		return true;
	}
	const double x = ev->x;
	// The margin with its labels belongs to the widget but not to the timeline, so clicks there
	// are swallowed without seeking. What passes gives a fraction from 0 to 1.
	if (x < x_origin || x > x_origin + timeline_width) {
		return true;
	}
	const float fraction = ((float) x - x_origin) / timeline_width;
	if (!seek_playhead.empty ()) {
		seek_playhead (fraction);
	}
	return true;
}

CimgWaveArea::CimgWaveArea (Cairo::RefPtr<Cairo::ImageSurface> sf, Cairo::RefPtr<Cairo::ImageSurface> log,
			    Cairo::RefPtr<Cairo::ImageSurface> rect, Cairo::RefPtr<Cairo::ImageSurface> logrect,
			    float x0, float w)
	: CimgPlayheadArea (sf, x0, w, false)
	, logscale (false)
	, rectified (false)
	, _image_log (log)
	, _image_rectified (rect)
	, _image_log_rectified (logrect)
{
}

Cairo::RefPtr<Cairo::ImageSurface>
CimgWaveArea::shown () const
{
	// Picks among four ready-made pictures, so changing the scale needs a repaint and no new
	// drawing. The base class' image is the linear, unrectified one.
	if (logscale) {
		return rectified ? _image_log_rectified : _image_log;
	}
	return rectified ? _image_rectified : _image;
}

void
CimgWaveArea::background (cairo_t* cr, cairo_rectangle_t*)
{
	paint (cr, shown ());
}

/* ---- a page's pictures ---- */

namespace {

/* the one layout a page is measured and drawn with, and its fonts */
struct PageText {
	// One stateful object for all the drawing helpers: font, text and alignment stay as the last
	// one left them. So measure directly before drawing, and set the alignment where it matters.
	Glib::RefPtr<Pango::Layout> layout;
	Pango::FontDescription small, large, smaller, mono;
	std::vector<double> dashes;
};

/* the figures as the page shows them */
struct Figures {
	std::string peak_s, tp_s, norm_s, lufs_s, lra_s;
	// Whether the loudness figures are to be shown; the strings are filled in either case.
	bool measured = false;
};

Figures
figures_of (ExportAnalysis const* p)
{
	Figures f;
	// All strings are made, even those the page will not show, because page_geometry() measures
	// them all.
	f.peak_s = string_compose (_ ("%1 dBFS"), fixed (to_db (p->sample_peak), 1));
	f.tp_s = string_compose (_ ("%1 dBTP"), fixed (to_db (p->true_peak), 1));
	f.norm_s = string_compose (_ ("%1 dB"), fixed (to_db (p->normalization_gain), 2, true));
	// Only an integrated loudness of exactly -200 together with a range of exactly 0 counts as no
	// measurement; if either differs, the figures are shown.
	f.measured = p->has_loudness && (p->integrated_loudness != -200.f || p->loudness_range != 0.f);
	f.lufs_s = string_compose (_ ("%1 LUFS"), fixed (p->integrated_loudness, 1));
	f.lra_s = string_compose (_ ("%1 LU"), fixed (p->loudness_range, 1));
	return f;
}

/* the figures as text, one to a line */
std::string
figures_text (ExportAnalysis const* p, Figures const& f)
{

	std::string fig = std::string (_ ("Peak:")) + " " + f.peak_s;
	// The conditions are the ones draw_levels() and draw_loudness() use, so text and pictures show
	// the same figures.
	if (p->has_true_peak) {
		fig += std::string ("\n") + _ ("True Peak:") + " " + f.tp_s;
	}
	if (p->was_normalized) {
		fig += std::string ("\n") + _ ("Normalization Gain:") + " " + f.norm_s;
	}
	if (f.measured) {
		fig += std::string ("\n") + _ ("Integrated Loudness:") + " " + f.lufs_s;
		fig += std::string ("\n") + _ ("Loudness Range:") + " " + f.lra_s;
	} else {
		fig += std::string ("\n") + _ ("Not Available");
	}
	return fig;
}

/* the sizes the pictures of a page are laid out by, from the texts they
 * hold: the legend's width A and row B, the first label's height H1, the
 * figures' height F, the label width lw, the wave margin M, the figure
 * width P and its centre C, the half height G of a channel's wave, the
 * time axis' height S and the rows y0 to y5 of the figures */
struct PageGeometry {
	int A, B, H1, F, lw, M, P, C, G, S;
	double y0, y1, y2, y3, y4, y5;
};

PageGeometry
page_geometry (PageText const& tx, ExportAnalysis const* p, Figures const& f)
{
	const int A = text_w (tx.layout, tx.mono, "-888") + 10;
	const int B = text_h (tx.layout, tx.mono, "-888") + 1;
	// H1 to H6 are the row heights of the figure panels, top to bottom. Each is the largest of the
	// texts that can stand in that row of either panel, so that the two panels line up.
	const int H1 = std::max ({ 0, text_h (tx.layout, tx.small, _ ("(too short integration time)")),
				   text_h (tx.layout, tx.mono, "-888"), text_h (tx.layout, tx.small, _ ("Peak:")),
				   text_h (tx.layout, tx.small, _ ("Integrated Loudness:")) });
	const int H2 = std::max ({ 0, text_h (tx.layout, tx.large, f.peak_s), text_h (tx.layout, tx.large, f.lufs_s) });
	const int H3 = std::max ({ 0, text_h (tx.layout, tx.small, _ ("True Peak:")),
				   text_h (tx.layout, tx.small, _ ("Loudness Range:")) });
	const int H4 = std::max ({ 0, text_h (tx.layout, tx.large, f.tp_s), text_h (tx.layout, tx.large, f.lra_s) });
	const int H5 = std::max (0, text_h (tx.layout, tx.small, _ ("Normalization Gain:")));
	const int H6 = std::max (0, text_h (tx.layout, tx.mono, "+888.88 dB"));
	// D is the height of the levels panel with its normalisation rows, E that of four rows without
	// them. Rows are spaced by 1.25 times their height, except the last, which needs no gap below.
	const int D = (int) ((H1 + H2 + H3 + H4 + H5) * 1.25) + H6;
	const int E = (int) ((H1 + H2 + H3) * 1.25) + H4;
	const int F = std::max (D + 12, 100);
	const int W = std::max (
		{ 0, text_w (tx.layout, tx.small, _ ("(too short integration time)")),
		  text_w (tx.layout, tx.mono, "-888"), text_w (tx.layout, tx.small, _ ("Peak:")),
		  text_w (tx.layout, tx.large, f.peak_s), text_w (tx.layout, tx.small, _ ("True Peak:")),
		  text_w (tx.layout, tx.large, f.tp_s), text_w (tx.layout, tx.small, _ ("Normalization Gain:")),
		  text_w (tx.layout, tx.mono, "+888.88 dB"), text_w (tx.layout, tx.small, _ ("Integrated Loudness:")),
		  text_w (tx.layout, tx.large, f.lufs_s), text_w (tx.layout, tx.small, _ ("Loudness Range:")),
		  text_w (tx.layout, tx.large, f.lra_s) });
	const int lw = text_w (tx.layout, tx.mono, "-888");
	// The margin has to meet three needs at once. The first term makes P at least W + 8, so the
	// widest text fits a panel; the second leaves room for the time caption and the frequency
	// marks; the third for a level mark beside the upright "dBFS".
	int M = std::max (
		{ 2 * W - 236 - A,
		  std::max ({ 0, text_w (tx.layout, tx.small, _ ("Time")), text_w (tx.layout, tx.mono, "100") }) + 8,
		  lw + B + 14 });
	// Rounds up to a multiple of 4: 61 becomes 64, and 64 stays.
	M = (M + 3) / 4 * 4;
	// Chosen so that the row of panels is as wide as the rows below: two panels, the 540 pixel
	// histogram and two gaps of 4 make 2P + 548, which is A + M + 800 when A + M is even.
	const int P = (A + M + 252) / 2;
	const int C = P / 2;
	// Half of the unused height goes above the first row, which centres the text. With F = 112 and
	// D = 100 it starts 6 pixels down.
	const int T = (int) ((F - (p->was_normalized ? D : E)) * 0.5);
	const unsigned nch = p->channel_count;
	// The channels share a height, capped at 100 each: with H1 = 15 a mono file gets min(120, 100)
	// = 100 and a stereo file 60 per channel. The test avoids dividing by zero when there are no
	// channels.
	const int G = nch ? std::min (8 * H1 / (int) nch, 100) : 0;
	const int S = (int) (text_h (tx.layout, tx.mono, "00:00:00.000") * 1.75);

	const double y0 = T;
	const double y1 = (int) (H1 * 1.25) + y0;
	const double y2 = (int) (H2 * 1.25) + y1;
	const double y3 = (int) (y2 + H3 * 1.25);
	const double y4 = (int) (H4 * 1.25) + y3;
	const double y5 = (int) (H5 * 1.25) + y4;

	return PageGeometry { A, B, H1, F, lw, M, P, C, G, S, y0, y1, y2, y3, y4, y5 };
}

void
show_centred (PageText const& tx, PageGeometry const& geo, Cairo::RefPtr<Cairo::Context> const& cr,
	      Pango::FontDescription const& font, std::string const& s, double y)
{
	int w, h;
	text_size (tx.layout, font, s, w, h);
	// Rounded to whole pixels so that the text stays sharp: C = 150 and a width of 80 start at
	// 110.
	show_at (cr, tx.layout, std::lrint (geo.C - w / 2.0), y);
}

void
set_level_colour (Cairo::RefPtr<Cairo::Context> const& cr, float db)
{
	// Red from 0 dB up, amber above -1 dB, grey otherwise: -0.5 is amber, and exactly -1 is still
	// grey.
	if (db >= 0.f) {
		cr->set_source_rgba (1, 0.1, 0.1, 1);
	} else if (db > -1.f) {
		cr->set_source_rgba (1, 0.7, 0, 1);
	} else {
		cr->set_source_rgba (0.7, 0.7, 0.7, 1);
	}
}

/* the peak, true peak and normalisation figures */
Cairo::RefPtr<Cairo::ImageSurface>
draw_levels (PageText const& tx, PageGeometry const& geo, ExportAnalysis const* p, Figures const& f)
{
	Cairo::RefPtr<Cairo::ImageSurface> levels = surface (geo.P, geo.F);
	{
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (levels);
		cr->set_source_rgba (0, 0, 0, 1);
		cr->paint ();
		// The layout is shared, and the histogram and loudness panels may have left it centred on
		// the page before.
		tx.layout->set_alignment (Pango::ALIGN_LEFT);
		cr->set_source_rgba (0.7, 0.7, 0.7, 1);
		show_centred (tx, geo, cr, tx.small, _ ("Peak:"), geo.y0);
		set_level_colour (cr, to_db (p->sample_peak));
		show_centred (tx, geo, cr, tx.large, f.peak_s, geo.y1);
		// When there is no true peak its two rows stay blank; the normalisation rows keep their
		// place.
		if (p->has_true_peak) {
			cr->set_source_rgba (0.7, 0.7, 0.7, 1);
			show_centred (tx, geo, cr, tx.small, _ ("True Peak:"), geo.y2);
			set_level_colour (cr, to_db (p->true_peak));
			show_centred (tx, geo, cr, tx.large, f.tp_s, geo.y3);
		}
		if (p->was_normalized) {
			cr->set_source_rgba (0.7, 0.7, 0.7, 1);
			show_centred (tx, geo, cr, tx.small, _ ("Normalization Gain:"), geo.y4);
			// gdb is the size of the change without its sign. Any reduction is amber; a boost is
			// green below 12 dB, amber below 18 dB and red from there on. A gain of 2 is about 6
			// dB and green, a gain of 10 is 20 dB and red.
			const float g = p->normalization_gain, gdb = std::fabs (to_db (g));
			if (g == 1.f) {
				cr->set_source_rgba (0.7, 0.7, 0.7, 1);
			} else if (g < 1.f) {
				cr->set_source_rgba (1, 0.7, 0.1, 1);
			} else if (gdb < 12.f) {
				cr->set_source_rgba (0.1, 1, 0.1, 1);
			} else if (gdb < 18.f) {
				cr->set_source_rgba (1, 0.7, 0.1, 1);
			} else {
				cr->set_source_rgba (1, 0.1, 0.1, 1);
			}
			show_centred (tx, geo, cr, tx.mono, f.norm_s, geo.y5);
		}
	}
	return levels;
}

/* the integrated loudness and the loudness range, or why there are none */
Cairo::RefPtr<Cairo::ImageSurface>
draw_loudness (PageText const& tx, PageGeometry const& geo, ExportAnalysis const* p, Figures const& f)
{
	Cairo::RefPtr<Cairo::ImageSurface> loudness = surface (geo.P, geo.F);
	{
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (loudness);
		cr->set_source_rgba (0, 0, 0, 1);
		cr->paint ();
		cr->set_source_rgba (0.7, 0.7, 0.7, 1);
		if (f.measured) {
			tx.layout->set_alignment (Pango::ALIGN_LEFT);
			show_centred (tx, geo, cr, tx.small, _ ("Integrated Loudness:"), geo.y0);
			show_centred (tx, geo, cr, tx.large, f.lufs_s, geo.y1);
			show_centred (tx, geo, cr, tx.small, _ ("Loudness Range:"), geo.y2);
			show_centred (tx, geo, cr, tx.large, f.lra_s, geo.y3);
		} else {
			tx.layout->set_alignment (Pango::ALIGN_CENTER);
			int w, h;
			text_size (tx.layout, tx.large, _ ("Not\nAvailable"), w, h);
			// Two cases without figures: loudness was analysed but gave no result, which gets a
			// line of explanation below, or it was not analysed at all, and the text stands alone
			// in the middle.
			if (p->has_loudness) {
				// Has to be drawn before the next text_size() call, which replaces the text in the
				// shared layout.
				show_at (cr, tx.layout, std::lrint (geo.C - w / 2.0),
					 std::lrint (geo.F * 0.5 - h * 0.66));
				int w2, h2;
				text_size (tx.layout, tx.small, _ ("(too short integration time)"), w2, h2);
				show_at (cr, tx.layout, std::lrint (geo.C - w2 / 2.0),
					 std::lrint ((int) (h * 0.5) + geo.F * 0.5));
			} else {
				show_at (cr, tx.layout, std::lrint (geo.C - w / 2.0), std::lrint ((geo.F - h) * 0.5));
			}
		}
	}
	return loudness;
}

/* the short-term loudness histogram */
Cairo::RefPtr<Cairo::ImageSurface>
draw_histogram (PageText const& tx, PageGeometry const& geo, ExportAnalysis const* p)
{
	Cairo::RefPtr<Cairo::ImageSurface> hist = surface (540, geo.F);
	{
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (hist);
		cr->set_source_rgba (0, 0, 0, 1);
		cr->paint ();
		// A maximum of at least 1 also keeps the division below from being one by zero.
		if (p->histogram_max >= 1 && p->has_loudness) {
			cr->set_source_rgba (0.7, 0.7, 0.7, 1);
			cr->set_line_width (1);
			for (int i = 0; i < 510; ++i) {
				cr->move_to (i - 0.5, geo.F);
				// Bars stand on the bottom edge and are scaled to the highest one: a count of 5
				// with a maximum of 20 and F = 120 reaches up to y = 90. The half pixel makes a
				// line of width 1 fill one pixel column instead of blurring over two.
				cr->line_to (i - 0.5,
					     (1.0 - p->short_term_histogram[i] / (double) p->histogram_max) * geo.F);
				cr->stroke ();
			}
			tx.layout->set_alignment (Pango::ALIGN_CENTER);
			int w, h;
			text_size (tx.layout, tx.smaller, _ ("LUFS\n(short)"), w, h);
			Guikit::rounded_rectangle (cr, 5, 5, w + 2, h + 2, 4);
			cr->set_source_rgba (0.1, 0.1, 0.1, 0.7);
			cr->fill ();
			cr->set_source_rgba (0.9, 0.9, 0.9, 1);
			show_at (cr, tx.layout, 6, 6);
			text_size (tx.layout, tx.smaller, _ ("Multiplicity"), w, h);
			// The label is turned by 90 degrees, so its box swaps the measured width and height.
			Guikit::rounded_rectangle (cr, 5, geo.F - w - 3, h + 2, w + 2, 4);
			cr->set_source_rgba (0.1, 0.1, 0.1, 0.7);
			cr->fill ();
			cr->set_source_rgba (0.9, 0.9, 0.9, 1);
			cr->save ();
			cr->move_to (6, geo.F - 2);
			cr->rotate (-M_PI / 2);
			tx.layout->show_in_cairo_context (cr);
			cr->restore ();
			tx.layout->set_alignment (Pango::ALIGN_LEFT);
			for (int v = -53; v <= -8; v += 5) {
				// Ten pixels per LUFS, so a bar is 0.1 wide and the axis begins at -59: the mark
				// for -53 is at 60 and the one for -8 at 510.
				const int x = (v + 59) * 10;
				char buf[16];
				snprintf (buf, sizeof (buf), "%3d", v);
				text_size (tx.layout, tx.mono, buf, w, h);
				const float c = (v + 59) / 54.f;
				cr->set_operator (Cairo::OPERATOR_OVER);
				Guikit::rounded_rectangle (cr, std::lrint (x - h / 2.0), 5, h + 2, w + 2, 4);
				// The colour runs with the level, from a hue of about 223 at -53 to about 6 at -8.
				set_hsva (cr, 252 - 260 * c, 0.9, 0.4 * c + 0.3, 0.6);
				cr->fill ();
				cr->set_source_rgba (0.9, 0.9, 0.9, 1);
				cr->save ();
				cr->move_to (std::lrint (x - h / 2.0), w + 6);
				cr->rotate (-M_PI / 2);
				tx.layout->show_in_cairo_context (cr);
				cr->restore ();
				// Adding lightens the bars under the dashed line instead of covering them. The
				// next turn sets OVER again before it paints its box.
				cr->set_operator (Cairo::OPERATOR_ADD);
				cr->set_dash (tx.dashes, 1);
				cr->set_line_cap (Cairo::LINE_CAP_ROUND);
				cr->set_line_width (1);
				cr->set_source_rgba (0.3, 0.3, 0.3, 1);
				cr->move_to (std::lrint (x) + 0.5, w + 8);
				cr->line_to (std::lrint (x) + 0.5, geo.F);
				cr->stroke ();
				cr->unset_dash ();
			}
		} else {
			tx.layout->set_alignment (Pango::ALIGN_CENTER);
			int w, h;
			text_size (tx.layout, tx.large, _ ("Not\nAvailable"), w, h);
			cr->set_source_rgba (0.7, 0.7, 0.7, 1);
			show_at (cr, tx.layout, std::lrint ((510 - w) * 0.5), std::lrint ((geo.F - h) * 0.5));
		}
	}
	return hist;
}

/* the time axis under the waves, with the file's start and length */
Cairo::RefPtr<Cairo::ImageSurface>
draw_time_axis (PageText const& tx, PageGeometry const& geo, int64_t length, int64_t start, float rate)
{
	Cairo::RefPtr<Cairo::ImageSurface> ta = surface (geo.M + columns, geo.S);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (ta);
	// Needed to write transparent pixels: under OVER, filling with alpha 0 would leave the black
	// in the margin.
	cr->set_operator (Cairo::OPERATOR_SOURCE);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->paint ();
	cr->rectangle (0, 0, geo.M, geo.S);
	cr->set_source_rgba (0, 0, 0, 0);
	cr->fill ();
	cr->set_operator (Cairo::OPERATOR_OVER);
	cr->set_line_width (1);
	for (int k = 0; k <= 4; ++k) {
		const float pos = k * 0.25f;
		char buf[16];
		// Labels the start, the quarters and the end, counted from the file's own timestamp. For
		// 480000 samples at 48000 Hz starting at 0 the second label is 2.5 seconds.
		AudioClock::print_minsec ((samplepos_t) (pos * length + start), buf, sizeof (buf), rate);
		int w, h;
		text_size (tx.layout, tx.mono, buf, w, h);
		// The part of the label's width that lies left of its tick. The last label ends at its
		// tick, so it is not cut off at the picture's edge; the first lies almost wholly to the
		// right. A label 91 pixels wide is shifted by 7, 49 or 91.
		const float a = k == 0 ? 1.f / 13.f : (k == 4 ? 1.f : 7.f / 13.f);
		cr->set_source_rgba (0.9, 0.9, 0.9, 1);
		show_at (cr, tx.layout, std::lrint (geo.M + pos * columns - w * a), std::lrint ((geo.S - h) * 0.5));
		cr->set_source_rgba (0.7, 0.7, 0.7, 1);
		const double x = std::lrint (geo.M + pos * columns) - 0.5;
		cr->move_to (x, 0);
		// Short ticks at the top and bottom edges leave the middle free for the text.
		cr->line_to (x, std::ceil (geo.S * 0.15));
		cr->move_to (x, std::floor (geo.S * 0.85));
		cr->line_to (x, geo.S);
		cr->stroke ();
	}
	int w, h;
	text_size (tx.layout, tx.small, _ ("Time"), w, h);
	cr->set_source_rgba (0.9, 0.9, 0.9, 1);
	show_at (cr, tx.layout, std::lrint (geo.M - w - 8.0), std::lrint ((geo.S - h) * 0.5));
	ta->flush ();
	return ta;
}

/* the spectrogram and its frequency marks */
Cairo::RefPtr<Cairo::ImageSurface>
draw_spectrogram (PageText const& tx, PageGeometry const& geo, ExportAnalysis const* p)
{
	Cairo::RefPtr<Cairo::ImageSurface> spec = surface (geo.M + columns, spectrum_rows);
	{
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (spec);
		cr->set_operator (Cairo::OPERATOR_SOURCE);
		cr->rectangle (0, 0, geo.M, spectrum_rows);
		cr->set_source_rgba (0, 0, 0, 0);
		cr->fill ();
		cr->rectangle (geo.M, 0, columns, spectrum_rows);
		cr->set_source_rgba (0, 0, 0, 1);
		cr->fill ();
		cr->set_operator (Cairo::OPERATOR_OVER);
		for (int x = 0; x < columns; ++x) {
			for (int y = 0; y < spectrum_rows; ++y) {
				// The spectrum is stored column by column: all rows of one moment, then the next.
				// The cast makes the index calculation unsigned and wide.
				const float v = p->spectrum[(size_t) x * spectrum_rows + y];
				cr->rectangle (geo.M + x - 0.5, y - 0.5, 1, 1);
				// Hue and brightness both follow the level: 0 is black, 0.25 has hue 187 at half
				// brightness, and 1 is at full brightness. draw_spectrum_legend() repeats the
				// formula, so change both together.
				set_hsva (cr, 252 - 260 * v, 0.9, std::sqrt (v), 1);
				cr->fill ();
			}
		}
		int w, h;
		text_size (tx.layout, tx.smaller, _ ("Hz"), w, h);
		cr->set_source_rgba (0.9, 0.9, 0.9, 1);
		cr->save ();
		cr->move_to (std::lrint (geo.M - h - geo.lw - 10.0), std::lrint ((w + 200) * 0.5));
		cr->rotate (-M_PI / 2);
		tx.layout->show_in_cairo_context (cr);
		cr->restore ();
		cr->set_line_width (1);
		cr->set_line_cap (Cairo::LINE_CAP_ROUND);
		char const* marks[5] = { "100", "500", "1K", "5K", "10K" };
		for (int i = 0; i < 5; ++i) {
			// The five marks use entries 1 to 5 of the row table; entry 0 is not labelled.
			const double r = p->frequency_rows[i + 1];
			text_size (tx.layout, tx.mono, marks[i], w, h);
			cr->set_operator (Cairo::OPERATOR_OVER);
			cr->set_source_rgba (0.9, 0.9, 0.9, 1);
			show_at (cr, tx.layout, geo.M - w - 8, std::lrint (r - h * 0.5));
			cr->set_dash (tx.dashes, 2);
			cr->set_operator (Cairo::OPERATOR_ADD);
			cr->set_source_rgba (0.3, 0.3, 0.3, 1);
			cr->move_to (geo.M - 4, std::lrint (r) - 0.5);
			cr->line_to (geo.M + columns, std::lrint (r) - 0.5);
			cr->stroke ();
			cr->unset_dash ();
		}
		spec->flush ();
	}
	return spec;
}

/* the spectrogram's colour legend */
Cairo::RefPtr<Cairo::ImageSurface>
draw_spectrum_legend (PageText const& tx, PageGeometry const& geo)
{
	Cairo::RefPtr<Cairo::ImageSurface> legend = surface (geo.A, spectrum_rows);
	{
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (legend);
		cr->set_operator (Cairo::OPERATOR_SOURCE);
		cr->set_source_rgba (0, 0, 0, 0);
		cr->paint ();
		cr->set_operator (Cairo::OPERATOR_OVER);
		int w, h;
		text_size (tx.layout, tx.smaller, _ ("dBFS"), w, h);
		cr->set_source_rgba (0.9, 0.9, 0.9, 1);
		show_at (cr, tx.layout, std::lrint ((geo.A - w) * 0.5), 198 - h);
		// Keeps half a label's height free above the bar, since the top label is centred on its
		// upper end. With B = 15 and h = 12, N is 9, the frame R is 170 and the inside Q is 168.
		const int N = (int) std::ceil (geo.B * 0.5) + 1;
		const int R = 200 - 2 * N - h;
		const int Q = R - 2;
		cr->rectangle (1, N - 1, 8, R);
		cr->set_source_rgba (0, 0, 0, 1);
		cr->fill_preserve ();
		cr->set_line_width (1);
		cr->set_source_rgba (0.7, 0.7, 0.6, 1);
		cr->stroke ();
		// Runs from full level at the top downwards. The test on Q leaves the bar empty when a
		// very large font has used up the height.
		for (int i = 0; Q > 2 && i <= Q - 3; ++i) {
			const float u = 1.f - i / (float) Q;
			cr->rectangle (2, N + i + 0.5, 6, 1);
			set_hsva (cr, 252 - 260 * u, 0.9, std::sqrt (u), 1);
			cr->fill ();
		}
		cr->set_source_rgba (0.9, 0.9, 0.9, 1);
		for (int k = 0; k <= 4; ++k) {
			char buf[16];
			// The first label is a case of its own because the formula would give a negative zero,
			// printed as "-0". The last is the full range below 0.
			snprintf (buf, sizeof (buf), "%.0f", k == 0 ? 0.0 : -(k * 0.25) * ExportAnalysis::fft_range_db);
			text_size (tx.layout, tx.mono, buf, w, h);
			show_at (cr, tx.layout, 10, std::lrint (N - h * 0.5 + Q * k * 0.25));
		}
		legend->flush ();
	}
	return legend;
}

} // namespace

/* ---- the report ---- */

ExportReport::FileFacts
ExportReport::read_facts (std::string const& path, std::string& error)
{
	FileFacts f;
	SoundFileInfo info;
	if (!AudioFileSource::get_soundfile_info (path, info, error)) {
		return f;
	}
	// Set only once the header has been read; callers test it before using the other fields.
	f.ok = true;
	f.channels = info.channels;
	/* a header that cannot tell the length counts as none, never as a negative duration */
	f.length = std::max<int64_t> (0, info.length);
	f.rate = info.samplerate;
	f.timecode = info.timestamp;
	f.format = info.format_name;
	return f;
}

ExportReport::ExportReport (Session* s, ExportStatusPtr status)
	: SorrelDialog (_ ("Export Report/Analysis"), false, false)
	, session (s)
	, stop_button (0)
	, play_button (0)
	, audition_page (-1)
	, current_page (0)
{
	// A missing status gives an empty map, and so a dialog without pages.
	init (status ? status->result_map () : AnalysisMap (), true);
}

ExportReport::ExportReport (std::string const& title, AnalysisMap const& analyses)
	: SorrelDialog (title, false, false)
	, session (0)
	, stop_button (0)
	, play_button (0)
	, audition_page (-1)
	, current_page (0)
{
	// Shows the analyses alone: without a session and file part there is nothing to audition, and
	// no play or stop button is made.
	init (analyses, false);
}

ExportReport::~ExportReport ()
{
	// The timer calls back into this object, so it is stopped first. The two buttons are deleted
	// by hand because they were created without Gtk::manage().
	progress_poll.disconnect ();
	delete stop_button;
	delete play_button;
}

void
ExportReport::init (AnalysisMap const& analyses, bool with_file)
{
	set_resizable (false);
	pages.set_scrollable ();
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	// Counts in step with append_page(), so the number equals the notebook's index.
	// on_switch_page() depends on that when it stores the index as the key for the page maps.
	int page = 0;
	for (auto const& entry : analyses) {
		/* a file that cannot be read ends the file's part of this page and the next */
		add_page (layout, entry.first, entry.second, page, with_file);
		++page;
	}

	pages.signal_switch_page ().connect (sigc::mem_fun (*this, &ExportReport::on_switch_page));
	pages.set_show_tabs (true);
	pages.show ();
	pages.set_name ("ExportReportNotebook");
	pages.set_current_page (0);
	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (pages, false, false);

	connect_audition ();
	// with_file is a local copy that add_page() clears when a file cannot be read. After one
	// failure the dialog therefore has no play and stop buttons.
	if (session && with_file) {
		play_button = new Gtk::Button (Gtk::Stock::MEDIA_PLAY);
		stop_button = new Gtk::Button (Gtk::Stock::MEDIA_STOP);
		// Both buttons answer with ACCEPT, which run() takes as a reason to go on, so playing and
		// stopping do not close the dialog.
		add_action_widget (*play_button, Gtk::RESPONSE_ACCEPT);
		add_action_widget (*stop_button, Gtk::RESPONSE_ACCEPT);
		stop_button->set_sensitive (false);
		play_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportReport::play_audition));
		stop_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportReport::stop_audition));
	}
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	set_default_response (Gtk::RESPONSE_CLOSE);
	show_all ();
}

void
ExportReport::connect_audition ()
{
	// Connected before the buttons exist; audition_active() returns early until both are there.
	if (session) {
		Guikit::UI* gui = Guikit::UI::instance ();
		if (gui) {
			session->audition ().AuditionActive.connect (
				session_connections, invalidator (*this), [this] (bool yn) { audition_active (yn); },
				gui);
			session->audition ().AuditionProgress.connect (
				session_connections, invalidator (*this),
				[this] (samplecnt_t pos, samplecnt_t len) { audition_progress (pos, len); }, gui);
		} else {
			/* no GUI event loop (a test without one): only what this
			 * thread emits; the butler tells of an audition's end */
			session->audition ().AuditionActive.connect_same_thread (
				session_connections, [this, me = std::this_thread::get_id ()] (bool yn) {
					// Calls from other threads are dropped, because audition_active() changes
					// widgets.
					if (std::this_thread::get_id () == me) {
						audition_active (yn);
					}
				});
			/* the progress comes from the butler: read it on the timer */
			progress_poll = Timers::rapid_connect (sigc::mem_fun (*this, &ExportReport::poll_audition));
		}
	}
}

ExportReport::FileFacts
ExportReport::attach_file_facts (Gtk::Table& t, std::string const& path, int page, double& rate_ratio)
{
	auto caption = [] (std::string const& s) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (s));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	auto value = [] (std::string const& s) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (s));
		// Long paths lose their beginning and keep the file name; the fixed width stops them from
		// stretching the dialog.
		l->set_ellipsize (Pango::ELLIPSIZE_START);
		l->set_width_chars (48);
		l->set_max_width_chars (48);
		l->set_alignment (0.0, 0.5);
		return l;
	};
	t.attach (*caption (_ ("File:")), 0, 1, 0, 1);
	t.attach (*value (path), 1, 3, 0, 1, Gtk::FILL, Gtk::SHRINK);
	Gtk::Button* b = Gtk::manage (new Gtk::Button (_ ("Open Folder")));
	t.attach (*b, 3, 4, 0, 2, Gtk::FILL, Gtk::SHRINK);
	b->signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &ExportReport::open_folder), path));

	std::string error;
	FileFacts facts = read_facts (path, error);
	if (facts.ok) {
		// Entered only for readable files, so play_audition() finds nothing to play on the other
		// pages.
		audition_files[page] = AuditionInfo { path, facts.channels };
		// Converts file samples to session samples, in which the clocks count. A 44100 Hz file of
		// 441000 samples in a 48000 Hz session is set as 480000, and both read 10 seconds. Without
		// a session the factor is 1.
		const double c = session ? session->sample_rate () / facts.rate : 1.0;
		rate_ratio = c;
		std::string fmt = facts.format;
		// Format names can span lines; spaces keep them to one table row.
		std::replace (fmt.begin (), fmt.end (), '\n', ' ');
		t.attach (*caption (_ ("Format:")), 0, 1, 1, 2);
		t.attach (*value (fmt), 1, 3, 1, 2, Gtk::FILL, Gtk::SHRINK);
		t.attach (*caption (_ ("Channels:")), 0, 1, 2, 3);
		Gtk::Label* chl = Gtk::manage (new Gtk::Label (string_compose ("%1", facts.channels)));
		chl->set_alignment (0.0, 0.5);
		t.attach (*chl, 1, 2, 2, 3);
		t.attach (*caption (_ ("Duration:")), 2, 3, 2, 3);
		std::ostringstream sr;
		sr << facts.rate;
		t.attach (*caption (_ ("Sample rate:")), 0, 1, 3, 4);
		Gtk::Label* srl = Gtk::manage (new Gtk::Label (string_compose (_ ("%1 Hz"), sr.str ())));
		srl->set_alignment (0.0, 0.5);
		t.attach (*srl, 1, 2, 3, 4);
		t.attach (*caption (_ ("Timecode:")), 2, 3, 3, 4);
		AudioClock* len =
			Gtk::manage (new AudioClock ("sfboxLengthClock", true, "", false, false, true, false, false));
		AudioClock* tc = Gtk::manage (
			new AudioClock ("sfboxTimecodeClock", true, "", false, false, false, false, false));
		len->set_session (session);
		tc->set_session (session);
		len->set_mode (AudioClock::MinSec);
		tc->set_mode (AudioClock::Timecode);
		len->set ((samplepos_t) std::lrint (facts.length * c), true);
		tc->set ((samplepos_t) std::lrint (facts.timecode * c), true);
		t.attach (*len, 3, 4, 2, 3);
		t.attach (*tc, 3, 4, 3, 4);
	} else {
		if (!error.empty ()) {
			t.attach (*caption (_ ("Error:")), 0, 1, 1, 2);
			Gtk::Label* el = Gtk::manage (new Gtk::Label (error));
			el->set_alignment (0.0, 0.5);
			t.attach (*el, 1, 4, 1, 2);
		}
		// Back to the defaults, so the caller sees no half-read facts.
		facts = FileFacts ();
	}
	return facts;
}

void
ExportReport::add_page (Glib::RefPtr<Pango::Layout> const& layout, std::string const& path, ExportAnalysisPtr p,
			int page, bool& with_file)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	PageText const tx = {
		layout,  ui.get_SmallFont (), ui.get_LargeFont (), ui.get_SmallerFont (), ui.get_SmallMonospaceFont (),
		{ 3, 5 }
	};

	Gtk::VBox* vb = Gtk::manage (new Gtk::VBox (false, 4));
	vb->set_border_width (4);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 4));
	t->set_border_width (0);
	t->set_spacings (4);
	Gtk::Table* wtbl = Gtk::manage (new Gtk::Table (3, 2));
	wtbl->set_spacings (4);
	vb->pack_start (*t, false, false, 2);
	vb->pack_start (*wtbl, false, false, 2);

	FileFacts facts;
	double rate_ratio = 1.0;
	if (with_file) {
		// Comes first because the geometry of the PNG and the time axis depend on whether the
		// header could be read.
		facts = attach_file_facts (*t, path, page, rate_ratio);
		with_file = facts.ok;
	}

	Figures const f = figures_of (p.get ());
	page_figures[page] = figures_text (p.get (), f);
	PageGeometry const geo = page_geometry (tx, p.get (), f);
	const unsigned nch = p->channel_count;
	// A time axis needs a length and a rate, and without them the PNG has no header lines either.
	const bool with_time = facts.channels > 0 && facts.length > 0 && facts.rate > 0;

	/* the PNG of the whole page */
	Cairo::RefPtr<Cairo::ImageSurface> png;
	Cairo::RefPtr<Cairo::Context> pcr;
	int png_w = 0, png_y = 0;
	const bool want_png = with_file && ui.get_save_export_analysis_image ();
	if (want_png) {
		const int L = (int) (text_h (tx.layout, tx.small, "0|A8") * 1.5);
		// Room for the three header lines with a gap of 4, and for the time axis with another 4.
		const int X = with_time ? geo.S + 3 * L + 8 : 0;
		png_w = std::max ({ 2 * geo.P + 548, geo.A + geo.M + 804, (int) ((float) (geo.M + 4 + geo.A)) + 800 });
		// The sum of what png_y steps through below. With L = 22, F = 120, G = 60, S = 26 and two
		// channels it is 124 + 204 + 248 + 100 = 676; the spectrogram then starts at 472 and its
		// 200 rows leave 4 pixels. A row added to the page has to be added here too.
		const int png_h = (int) ((float) (geo.F + 4)) + 204 + (2 * geo.G + 4) * (int) nch + X;
		png = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, png_w, png_h);
		pcr = Cairo::Context::create (png);
		pcr->set_source_rgb (0.2, 0.2, 0.2);
		pcr->paint ();
		if (with_time) {
			pcr->set_source_rgb (0.7, 0.7, 0.7);
			tx.layout->set_alignment (Pango::ALIGN_LEFT);
			const int x0 = geo.M, x1 = geo.M + (2 * png_w) / 3;
			auto pair = [&] (int x, int y, std::string const& cap, std::string const& val) {
				// Measuring leaves the caption in the layout, which is what the first show_at()
				// draws; the value then replaces it and is drawn 2 pixels behind the caption's
				// end.
				int w = text_w (tx.layout, tx.small, cap);
				page_headers[page] += cap + " " + val + "\n";
				show_at (pcr, tx.layout, x, y);
				tx.layout->set_text (val);
				show_at (pcr, tx.layout, x + w + 2, y);
			};
			std::string fmt = facts.format;
			std::replace (fmt.begin (), fmt.end (), '\n', ' ');
			std::string name = Glib::path_get_basename (path);
			// Reads the file to hash it; an empty result, when that fails, just leaves the digest
			// out of the name.
			const std::string sha1 = compute_sha1_of_file (path);
			if (!sha1.empty ()) {
				name += " (sha1: " + sha1 + ")";
			}
			pair (x0, 4, _ ("File:"), name);
			pair (x1, 4, _ ("Channels:"), string_compose ("%1", facts.channels));
			pair (x0, L + 4, _ ("Format:"), fmt);
			pair (x1, L + 4, _ ("Sample rate:"), string_compose (_ ("%1 Hz"), (int) facts.rate));
			if (session) {
				/* scaled to the session's rate, as the page's timecode clock is */
				Timecode::Time tc;
				session->timecode ().timecode_time (
					(samplepos_t) std::lrint (facts.timecode * rate_ratio), tc);
				pair (x0, 2 * L + 4, _ ("Timecode:"), Timecode::timecode_format_time (tc));
			}
			// Uses the file's own length and rate together, so no conversion to the session's rate
			// is needed here.
			pair (x1, 2 * L + 4, _ ("Duration:"),
			      Timecode::timecode_format_sampletime (facts.length, facts.rate, 1000, false));
			png_y = 3 * L + 4;
		}
	}

	Cairo::RefPtr<Cairo::ImageSurface> levels = draw_levels (tx, geo, p.get (), f);
	Cairo::RefPtr<Cairo::ImageSurface> loudness = draw_loudness (tx, geo, p.get (), f);
	Cairo::RefPtr<Cairo::ImageSurface> hist = draw_histogram (tx, geo, p.get ());
	// The panels may leave the layout centred; the pictures that follow expect it left-aligned.
	tx.layout->set_alignment (Pango::ALIGN_LEFT);

	if (png) {
		pcr->set_source (levels, 0, png_y);
		pcr->paint ();
		pcr->set_source (hist, (png_w - 540) / 2, png_y);
		pcr->paint ();
		pcr->set_source (loudness, png_w - geo.P, png_y);
		pcr->paint ();
	}
	// Advances whether or not there is a PNG; without one the value is simply not used.
	png_y += geo.F + 4;

	Gtk::HBox* figures = Gtk::manage (new Gtk::HBox (false, 4));
	figures->pack_start (*Gtk::manage (new CimgArea (levels)), false, false);
	figures->pack_start (*Gtk::manage (new CimgArea (hist)), false, false);
	figures->pack_start (*Gtk::manage (new CimgArea (loudness)), false, false);
	wtbl->attach (*figures, 0, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK);

	std::list<CimgPlayheadArea*> playheads;
	Glib::RefPtr<Pango::Context> pctx = get_pango_context ();
	for (unsigned c = 0; c < nch; ++c) {
		Cairo::RefPtr<Cairo::ImageSurface> lin, lg, rect, lgrect;
		// All four variants are drawn now, so the toggles just switch between them. The PNG gets
		// the linear, unrectified one.
		draw_waveform (lin, pctx, p, c, geo.M, columns, geo.lw, geo.G, false, false);
		draw_waveform (lg, pctx, p, c, geo.M, columns, geo.lw, geo.G, true, false);
		draw_waveform (rect, pctx, p, c, geo.M, columns, geo.lw, geo.G, false, true);
		draw_waveform (lgrect, pctx, p, c, geo.M, columns, geo.lw, geo.G, true, true);
		if (png) {
			pcr->set_source (lin, 0, png_y);
			pcr->paint ();
		}
		png_y += 2 * geo.G + 4;
		CimgWaveArea* wa = Gtk::manage (new CimgWaveArea (lin, lg, rect, lgrect, geo.M, columns));
		wtbl->attach (*wa, 0, 1, 1 + c, 2 + c, Gtk::SHRINK, Gtk::SHRINK);
		// Binding the page as the first argument turns the widget's signal, which carries just a
		// fraction, into audition_seek (page, fraction).
		wa->seek_playhead.connect (sigc::bind<0> (sigc::mem_fun (*this, &ExportReport::audition_seek), page));
		wave_areas.push_back (wa);
		playheads.push_back (wa);
	}
	if (nch > 0) {
		Gtk::VBox* toggles = Gtk::manage (new Gtk::VBox ());
		Gtk::ToggleButton* lgb = Gtk::manage (new Gtk::ToggleButton (Q_ ("Logscale|Lg")));
		Gtk::ToggleButton* rfb = Gtk::manage (new Gtk::ToggleButton (Q_ ("Rectified|Rf")));
		lgb->set_tooltip_text (_ ("Logscale"));
		rfb->set_tooltip_text (_ ("Rectified"));
		toggles->pack_start (*lgb, false, false, 5);
		toggles->pack_end (*rfb, false, false, 5);
		lgb->signal_toggled ().connect (
			sigc::bind (sigc::mem_fun (*this, &ExportReport::on_logscale_toggled), lgb));
		rfb->signal_toggled ().connect (
			sigc::bind (sigc::mem_fun (*this, &ExportReport::on_rectivied_toggled), rfb));
		wtbl->attach (*toggles, 1, 2, 1, 1 + nch, Gtk::SHRINK, Gtk::SHRINK);
	}
	// The next free table row: row 0 has the panels, then one row per channel.
	int row = 1 + (int) nch;

	if (with_time) {
		Cairo::RefPtr<Cairo::ImageSurface> ta =
			draw_time_axis (tx, geo, facts.length, facts.timecode, facts.rate);
		if (png) {
			pcr->set_source (ta, 0, png_y);
			pcr->paint ();
		}
		png_y += geo.S + 4;
		CimgPlayheadArea* ta_area = Gtk::manage (new CimgPlayheadArea (ta, geo.M, columns, true));
		ta_area->seek_playhead.connect (
			sigc::bind<0> (sigc::mem_fun (*this, &ExportReport::audition_seek), page));
		wtbl->attach (*ta_area, 0, 1, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
		playheads.push_back (ta_area);
		++row;
	}

	Cairo::RefPtr<Cairo::ImageSurface> spec = draw_spectrogram (tx, geo, p.get ());
	Cairo::RefPtr<Cairo::ImageSurface> legend = draw_spectrum_legend (tx, geo);
	if (png) {
		pcr->set_source (spec, 0, png_y);
		pcr->paint ();
		pcr->set_source (legend, png_w - geo.A, png_y);
		pcr->paint ();
	}
	CimgPlayheadArea* sp_area = Gtk::manage (new CimgPlayheadArea (spec, geo.M, columns, false));
	sp_area->seek_playhead.connect (sigc::bind<0> (sigc::mem_fun (*this, &ExportReport::audition_seek), page));
	wtbl->attach (*sp_area, 0, 1, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
	wtbl->attach (*Gtk::manage (new CimgArea (legend)), 1, 2, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
	playheads.push_back (sp_area);
	// Stored once all areas are in the list, since the map keeps a copy of it.
	page_playheads[page] = playheads;

	Gtk::HBox* tab = Gtk::manage (new Gtk::HBox ());
	Gtk::Image* icon = Gtk::manage (new Gtk::Image (Gtk::Stock::MEDIA_PLAY, Gtk::ICON_SIZE_MENU));
	// The icon has to be the first child: audition_active() takes the front one and shows or hides
	// it.
	tab->pack_start (*icon);
	tab->pack_start (*Gtk::manage (new Gtk::Label (Glib::path_get_basename (path))));
	tab->show_all ();
	// Hidden again after show_all(), so that it appears only while this page's file is playing.
	icon->hide ();
	vb->show_all ();
	pages.append_page (*vb, *tab);

	if (png) {
		png->flush ();
		const std::string out =
			Glib::build_filename (Glib::path_get_dirname (path), Kiln::basename_nosuffix (path) + ".png");
		Kiln::info << string_compose (_ ("Writing Export Analysis Image: %1."), out) << endmsg;
		try {
			// A failure, such as a folder that cannot be written to, is reported and the dialog
			// goes on without the image. The path is recorded only after the write has succeeded.
			png->write_to_png (out);
			written_images[page] = out;
		} catch (std::exception const& e) {
			Kiln::error << string_compose (_ ("Cannot write the analysis image %1: %2"), out, e.what ())
				    << endmsg;
		}
	}
}

void
ExportReport::draw_waveform (Cairo::RefPtr<Cairo::ImageSurface>& out, Glib::RefPtr<Pango::Context> pctx,
			     ExportAnalysisPtr p, unsigned channel, int m, unsigned long width, int lw, int height_2,
			     bool log, bool rectified)
{
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (pctx);
	std::vector<double> dashes = { 3, 5 };
	const double M = m, H = height_2;
	const float h2 = 2.f * height_2;
	const int W = (int) width;
	out = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, m + W, std::max (1, (int) h2));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (out);
	// Replaces pixels, as the transparent margin needs; drawing over them starts further down with
	// OVER.
	cr->set_operator (Cairo::OPERATOR_SOURCE);
	cr->rectangle (0, 0, M, h2);
	cr->set_source_rgba (0, 0, 0, 0);
	cr->fill ();
	cr->rectangle (M, 0, W, h2);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->fill ();
	cr->set_operator (Cairo::OPERATOR_OVER);
	cr->set_source_rgba (0.7, 0.7, 0.7, 1);
	cr->set_line_width (1);

	// Peaks are looked up at index 0 or 1, so channels from the third on show the second one's
	// data.
	const unsigned ch = std::min (channel, 1u);
	for (int i = 0; i < W && i < columns; ++i) {
		const float mn = p->waveform_peaks[ch][i][0], mx = p->waveform_peaks[ch][i][1];
		const double x = M + i - 0.5;
		// A rectified wave grows from the bottom over the full height, a signed one spans its
		// minimum and maximum around the middle. With mn = -0.5, mx = 0.25 and H = 60, the signed
		// linear line runs from y = 45 to 90 and the rectified one from 60 to 120.
		if (rectified) {
			const float v = std::max (std::fabs (mn), std::fabs (mx));
			cr->move_to (x, (1 - (log ? log_deflection (v) : v)) * h2);
			cr->line_to (x, h2);
		} else if (log) {
			cr->move_to (x, (1 - signed_deflection (mx)) * H);
			cr->line_to (x, (1 - signed_deflection (mn)) * H);
		} else {
			cr->move_to (x, (1 - mx) * H);
			cr->line_to (x, (1 - mn) * H);
		}
	}
	// One stroke for the whole path, which is cheaper than one per column.
	cr->stroke ();

	// a and b are the heights at which -1 dB lies in the chosen scale. The linear ones follow from
	// g, about 0.891. The logarithmic constant is 1 - (191/192)^8 = 0.0409, the curve of
	// log_deflection() at -1 dB, and 1.959085 is its mirror image around 1.
	const float g = dB_to_coefficient (-1.f);
	double a, b;
	if (rectified) {
		a = log ? 0.040914953 * h2 : (1 - g) * h2;
		b = h2;
	} else {
		a = log ? 0.040914953 * H : (1 - g) * H;
		b = log ? 1.959085 * H : (1 + g) * H;
	}
	cr->set_source_rgba (1, 0, 0, 1);
	for (int i = 0; i < W && i < columns; ++i) {
		const double x = M + i - 0.5;
		// Columns that reach full scale get a red line between the edge and the -1 dB height.
		if (p->waveform_peaks[ch][i][1] >= 1.f) {
			cr->move_to (x, 0);
			cr->line_to (x, a);
		}
		if (p->waveform_peaks[ch][i][0] <= -1.f) {
			cr->move_to (x, b);
			cr->line_to (x, h2);
		}
	}
	cr->stroke ();

	cr->set_source_rgba (1, 0.7, 0, 0.7);
	// Marked columns are drawn in translucent amber between the two -1 dB heights, so they do not
	// cover the red ends.
	for (int64_t k : p->marked_columns[ch]) {
		cr->move_to (M + k - 0.5, a);
		cr->line_to (M + k - 0.5, b);
		cr->stroke ();
	}
	// A centre line makes sense only where the wave swings around the middle.
	if (!rectified) {
		cr->set_source_rgba (0.3, 0.3, 0.3, 0.7);
		cr->move_to (M, H - 0.5);
		cr->line_to (M + W, H - 0.5);
		cr->stroke ();
	}

	UIConfiguration& ui = UIConfiguration::instance ();
	int tw, th;
	layout->set_alignment (Pango::ALIGN_LEFT);
	text_size (layout, ui.get_SmallerFont (), _ ("dBFS"), tw, th);
	cr->move_to (std::rint (M - th - lw - 10), std::rint (H + tw / 2.0));
	cr->set_source_rgba (0.9, 0.9, 0.9, 1);
	cr->save ();
	cr->rotate (-M_PI / 2);
	layout->show_in_cairo_context (cr);
	cr->restore ();

	struct Mark {
		char const* text;
		float factor;
	};
	// Factors are distances from the top, in units of the height chosen below. They follow the
	// same curves as the wave: for -18 dB the logarithmic one is 1 - (174/192)^8 = 0.545, for -9
	// dB the linear one is 1 - 0.3548 = 0.6452. The lower half mirrors them as 2 minus the factor,
	// here 1.3548. Changing log_deflection() means recomputing the tables.
	static const Mark log_rect[] = {
		{ "-36", 0.8100729f }, { "-18", 0.54502857f }, { "-9", 0.31891882f }, { "-3", 0.11837357f }
	};
	static const Mark lin_rect[] = { { "-18", 0.8741f }, { "-9", 0.6452f }, { "-3", 0.2921f } };
	static const Mark log_signed[] = { { "-18", 0.54502857f }, { "-9", 0.31891882f }, { "-3", 0.11837357f },
					   { "-18", 1.4549714f },  { "-9", 1.6810812f },  { "-3", 1.8816264f } };
	static const Mark lin_signed[] = { { "-9", 0.6452f }, { "-9", 1.3548f }, { "-3", 0.2921f }, { "-3", 1.7079f } };
	Mark const* marks;
	size_t n;
	double height;
	if (rectified) {
		marks = log ? log_rect : lin_rect;
		// These counts must match the lengths of the tables above.
		n = log ? 4 : 3;
		height = h2;
	} else {
		marks = log ? log_signed : lin_signed;
		n = log ? 6 : 4;
		height = H;
	}
	cr->set_line_width (1);
	cr->set_dash (dashes, 2);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	const Pango::FontDescription mono = ui.get_SmallMonospaceFont ();
	for (size_t i = 0; i < n; ++i) {
		const double y = marks[i].factor * height;
		const double yr = std::rint (y);
		text_size (layout, mono, marks[i].text, tw, th);
		// The previous turn left the operator at ADD, which suits the dashed line but not the
		// label.
		cr->set_operator (Cairo::OPERATOR_OVER);
		cr->set_source_rgba (0.9, 0.9, 0.9, 1);
		cr->move_to (M - 8 - tw, std::rint (y - th / 2.0));
		layout->show_in_cairo_context (cr);
		cr->set_operator (Cairo::OPERATOR_ADD);
		cr->set_source_rgba (0.3, 0.3, 0.3, 1);
		cr->move_to (M - 4, yr - 0.5);
		cr->line_to (M + W, yr - 0.5);
		cr->stroke ();
	}
	out->flush ();
}

int
ExportReport::run ()
{
	for (;;) {
		// Returns for every response, including those of the play and stop buttons; only closing
		// ends the loop.
		const int r = Gtk::Dialog::run ();
		if (r == Gtk::RESPONSE_DELETE_EVENT || r == Gtk::RESPONSE_CLOSE) {
			break;
		}
	}
	if (session) {
		// Playback would otherwise go on after the dialog has been closed.
		session->audition ().cancel_audition ();
	}
	return Gtk::RESPONSE_CLOSE;
}

void
ExportReport::on_response (int r)
{
	/* not the base's: play and stop neither hide the window nor touch the splash */
	Gtk::Dialog::on_response (r);
}

void
ExportReport::open_folder (std::string path)
{
	Kiln::open_folder (Glib::path_get_dirname (path));
}

void
ExportReport::hide_playheads (int page)
{
	for (CimgPlayheadArea* a : page_playheads[page]) {
		// Skips areas whose playhead is already at -1, to within a pixel, and so avoids needless
		// redraws. queue_draw() only schedules the painting, which then sees the new value.
		if (std::rint (a->timeline_width * a->playhead) != std::rint (-a->timeline_width)) {
			a->queue_draw ();
			a->playhead = -1.f;
		}
	}
}

void
ExportReport::on_logscale_toggled (Gtk::ToggleButton* b)
{
	// The list holds the waves of all pages, so a toggle on one page changes the others too.
	for (CimgWaveArea* a : wave_areas) {
		a->logscale = b->get_active ();
		a->queue_draw ();
	}
}

void
ExportReport::on_rectivied_toggled (Gtk::ToggleButton* b)
{
	for (CimgWaveArea* a : wave_areas) {
		a->rectified = b->get_active ();
		a->queue_draw ();
	}
}

void
ExportReport::play_audition ()
{
	// A running audition has to end first; audition_page goes back to -1 when the session reports
	// that.
	if (audition_page >= 0 || !session) {
		return;
	}
	auto i = audition_files.find (current_page);
	if (i == audition_files.end ()) {
		return;
	}
	audition (i->second.path, i->second.channels, current_page);
}

void
ExportReport::audition (std::string path, unsigned channels, int page)
{
	// Ends whatever the session is auditioning before the checks, so a file that turns out to be
	// unplayable still stops the old one.
	session->audition ().cancel_audition ();
	if (channels == 0) {
		return;
	}
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		Kiln::warning << string_compose (_ ("Could not read file: %1 (%2)."), path, strerror (errno)) << endmsg;
		return;
	}
	if (looks_like_smf (path)) {
		/* nothing to hear without an instrument: left alone quietly */
		return;
	}
	/* the engine reports the start in this thread, before it returns */
	audition_page = page;
	try {
		/* the session's auditioner resamples a file of another rate itself */
		session->audition ().audition_file (path);
	} catch (std::exception const& e) {
		// No start was reported, so the page is released here; otherwise play_audition() would
		// refuse every later attempt.
		audition_page = -1;
		Kiln::error << _ ("Could not access soundfile: ") << path << endmsg;
	}
}

void
ExportReport::stop_audition ()
{
	// The playheads go at once if their page is in view. The buttons and audition_page change
	// later, when the session reports the end to audition_active().
	if (audition_page == current_page && page_playheads.count (audition_page)) {
		hide_playheads (audition_page);
	}
	if (session) {
		session->audition ().cancel_audition ();
	}
}

void
ExportReport::audition_active (bool active)
{
	if (!stop_button || !play_button) {
		return;
	}
	// Exactly one of the two buttons can be pressed at a time.
	stop_button->set_sensitive (active);
	play_button->set_sensitive (!active);
	if (!active && audition_page == current_page) {
		hide_playheads (audition_page);
	}
	if (audition_page >= 0) {
		Gtk::Widget* page = pages.get_nth_page (audition_page);
		// The tab is found by page number and may be absent; an empty list of children then skips
		// the icon.
		Gtk::Box* tab = page ? dynamic_cast<Gtk::Box*> (pages.get_tab_label (*page)) : 0;
		std::vector<Gtk::Widget*> kids;
		if (tab) {
			kids = tab->get_children ();
		}
		if (!kids.empty ()) {
			Gtk::Widget* icon = kids.front ();
			if (active) {
				icon->show ();
			} else {
				icon->hide ();
			}
		}
		if (!active) {
			// Cleared last, because hiding the playheads and the icon above still needs the page
			// number.
			audition_page = -1;
		}
	}
}

void
ExportReport::poll_audition ()
{
	// The timer also fires when nothing plays; it then does nothing.
	if (session && session->audition ().is_auditioning () && audition_page >= 0) {
		audition_progress (session->audition ().audition_position (), session->audition ().audition_length ());
	}
}

void
ExportReport::audition_progress (long long position, long long length)
{
	// Progress is drawn only for the page in view. After switching away and back, the next report
	// makes the playheads appear again.
	if (audition_page != current_page || !page_playheads.count (audition_page)) {
		return;
	}
	const float p = (float) position / (float) length;
	for (CimgPlayheadArea* a : page_playheads[audition_page]) {
		const float old = a->playhead, w = a->timeline_width;
		// Reports that move the line by less than a pixel are ignored: at a width of 800, 0.5 and
		// 0.5005 both round to 400. The old value is kept, so small steps still add up to a move.
		if (std::rint (w * old) == std::rint (p * w)) {
			continue;
		}
		const bool line_was = old > 0.f && old<1.f, line_is = p> 0.f && p < 1.f;
		/* a highlighted span's band comes and goes with the line, over the whole span */
		if (old == -1.f || p == -1.f || (a->highlight && line_was != line_is)) {
			a->queue_draw ();
		} else {
			const int h = a->image ()->get_height ();
			if (old >= 0.f && old <= 1.f) {
				a->queue_draw_area ((int) (a->x_origin - 1 + old * w), 0, 3, h);
			}
			if (p >= 0.f && p <= 1.f) {
				a->queue_draw_area ((int) (a->x_origin - 1 + p * w), 0, 3, h);
			}
		}
		a->playhead = p;
	}
}

void
ExportReport::audition_seek (int page, float fraction)
{
	// A click on a page that is not being played does nothing, as the fraction would refer to
	// another file.
	if (page != audition_page || !session) {
		return;
	}
	// The session counts in percent: a click at a quarter of the width sends 25.
	session->audition ().seek_audition_to_percent (fraction * 100.f);
}

void
ExportReport::on_switch_page (GtkNotebookPage*, guint index)
{
	// Runs while current_page is still the page being left. The audition itself goes on; only its
	// playheads are removed.
	if (audition_page == current_page) {
		hide_playheads (current_page);
	}
	current_page = (int) index;
}
