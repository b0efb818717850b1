/* The editor's canvas at 1600x1000: the time bars over the lane area and
 * the playhead line, drawn into an image. "Full" draws the whole frame;
 * "PlayheadMove" moves the playhead one pixel and draws only what the move
 * asked to redraw (its old and new columns). The counters give the pixels
 * drawn per frame. */
#include <benchmark/benchmark.h>

#include <cmath>

#include <gtkmm/main.h>

#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"

using namespace SorrelCanvas;

namespace {

int const W = 1600;
int const H = 1000;
double const bar = 15;

struct FrameCanvas : public Canvas {
	std::vector<Rect> damage;
	void request_redraw (Rect const& r) { damage.push_back (r.intersection (visible_area ())); }
	Rect visible_area () const { return Rect (0, 0, W, H); }
};

struct EditorFrame {
	FrameCanvas c;
	Cairo::RefPtr<Cairo::ImageSurface> s;
	Cairo::RefPtr<Cairo::Context> ctx;
	Arrow* playhead;

	EditorFrame ()
		: s (Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, W, H))
		, ctx (Cairo::Context::create (s))
	{
		c.set_background_color (0x191919ff);
		new Container (c.root ());
		ScrollGroup* h = new ScrollGroup (c.root (), ScrollGroup::ScrollsHorizontally);
		ScrollGroup* hv = new ScrollGroup (c.root (), ScrollGroup::ScrollSensitivity (3));
		ScrollGroup* cursors = new ScrollGroup (c.root (), ScrollGroup::ScrollsHorizontally);
		for (ScrollGroup* g : { h, hv, cursors }) {
			c.add_scroller (*g);
		}
		new Container (h);
		Container* bars = new Container (h);
		double const ys[] = { 0, bar + 1, 2 * bar + 1, 3 * bar + 1, 4 * bar + 1, 5 * bar + 1 };
		for (int i = 0; i < 6; ++i) {
			Container* g = new Container (bars);
			g->set_position (Duple (0, ys[i]));
			Rectangle* r = new Rectangle (g, Rect (0, 0, COORD_MAX, bar));
			r->set_fill_color (i & 1 ? 0x33373fff : 0x1e2025ff);
			r->set_outline_color (0x4d4d4dff);
			r->set_outline_what (Rectangle::BOTTOM);
		}
		hv->set_position (Duple (0, 6 * bar + 1));
		new Container (hv);
		playhead = new Arrow (cursors);
		playhead->set_show_head (0, true);
		playhead->set_head_width (0, 16);
		playhead->set_head_height (0, 9);
		playhead->set_head_outward (0, false);
		playhead->set_color (0xd9543aff);
		playhead->set_y1 (COORD_MAX);
		playhead->set_x (48000 + 400.5);
		c.scroll_to (48000, 0);
	}

	/* whole pixels, as the widget asks the window system for them */
	double draw (Rect const& a)
	{
		Rect const area (std::floor (a.x0), std::floor (a.y0), std::ceil (a.x1), std::ceil (a.y1));
		ctx->save ();
		ctx->rectangle (area.x0, area.y0, area.width (), area.height ());
		ctx->clip ();
		c.render (area, ctx);
		ctx->restore ();
		return area.width () * area.height ();
	}
};

void
Full (benchmark::State& state)
{
	EditorFrame f;
	double pixels = 0;
	for (auto _ : state) {
		pixels = f.draw (Rect (0, 0, W, H));
		f.s->flush ();
	}
	state.counters["pixels"] = pixels;
}
BENCHMARK (Full)->Unit (benchmark::kMicrosecond);

void
PlayheadMove (benchmark::State& state)
{
	EditorFrame f;
	f.draw (Rect (0, 0, W, H));
	double x = 400.5;
	double pixels = 0;
	size_t areas = 0;
	for (auto _ : state) {
		f.c.damage.clear ();
		x = x > W - 50 ? 100.5 : x + 1;
		f.playhead->set_x (48000 + x);
		pixels = 0;
		for (Rect const& r : f.c.damage) {
			pixels += f.draw (r);
		}
		areas = f.c.damage.size ();
		f.s->flush ();
	}
	state.counters["pixels"] = pixels;
	state.counters["areas"] = areas;
}
BENCHMARK (PlayheadMove)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN ();
