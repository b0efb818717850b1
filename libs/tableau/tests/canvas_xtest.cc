#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/ruler.h"

using namespace SorrelCanvas;

namespace {

class CanvasTest : public ToolkitTest
{
};

/* records the areas it is asked to get ready for and to render */
struct Recorder : public Item {
	explicit Recorder (Container* p, Rect bb) : Item (p), box (bb) {}
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const { rendered.push_back (area); }
	void prepare_for_render (Rect const& area) const { prepared.push_back (area); }
	Rect bounding_box (bool) const { return box; }
	Rect box;
	mutable std::vector<Rect> rendered, prepared;
};

struct Image {
	Cairo::RefPtr<Cairo::ImageSurface> s;
	Cairo::RefPtr<Cairo::Context>      ctx;
	Image (int w, int h) : s (Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h)), ctx (Cairo::Context::create (s)) {}
	uint32_t px (int x, int y)
	{
		s->flush ();
		return ((uint32_t const*) (s->get_data () + y * s->get_stride ()))[x];
	}
};

struct TenMetric : public Ruler::Metric {
	void get_marks (std::vector<Ruler::Mark>& marks, double lower, double upper, int) const
	{
		for (double v = std::ceil (lower / 10) * 10; v <= upper; v += 10) {
			marks.push_back ({ "", v, Ruler::Mark::Major });
		}
	}
};

} // namespace

TEST_F (CanvasTest, GtkCanvasRendersTheCairoAreaAsACanvasRect)
{
	GtkCanvas canvas;
	Recorder* r = new Recorder (canvas.root (), Rect (0, 0, 100, 100));
	Image img (100, 100);
	cairo_rectangle_t area = { 10, 20, 30, 40 };
	canvas.render (img.ctx, &area);
	ASSERT_EQ (1u, r->rendered.size ());
	EXPECT_TRUE (r->rendered[0] == Rect (10, 20, 40, 60));
	ASSERT_EQ (1u, r->prepared.size ()) << "items get ready before they render";
	EXPECT_TRUE (r->prepared[0] == Rect (10, 20, 40, 60));
	EXPECT_TRUE (r->size_request () == r->bounding_box (true));

	/* an item wholly outside the area is not asked to render */
	r->set_position (Duple (500, 500));
	canvas.render (img.ctx, &area);
	EXPECT_EQ (1u, r->rendered.size ());
	EXPECT_EQ (0u, canvas.background_color ()) << "no background colour by default";
}

TEST_F (CanvasTest, ItemsDrawAtTheirPositions)
{
	GtkCanvas canvas;
	canvas.set_background_color (0x000000ff);
	Container* group = new Container (canvas.root ());
	group->set_position (Duple (10, 10));
	Rectangle* rect = new Rectangle (group, Rect (0, 0, 20, 10));
	rect->set_outline (false);
	rect->set_fill_color (0xff0000ff);
	rect->set_position (Duple (5, 0));

	Image img (64, 64);
	cairo_rectangle_t all = { 0, 0, 64, 64 };
	canvas.render (img.ctx, &all);
	EXPECT_EQ (0xffff0000u, img.px (16, 12)) << "inside: red (ARGB in memory)";
	EXPECT_EQ (0xff000000u, img.px (14, 12)) << "left of it: background";
	EXPECT_EQ (0xff000000u, img.px (36, 12)) << "right of it";
	EXPECT_EQ (0xff000000u, img.px (16, 21)) << "below it";
	EXPECT_TRUE (group->bounding_box () == Rect (5, 0, 25, 10));

	rect->hide ();
	Image again (64, 64);
	canvas.render (again.ctx, &all);
	EXPECT_EQ (0xff000000u, again.px (16, 12)) << "hidden items are not drawn";
}

TEST_F (CanvasTest, RulerTicksFollowTheMetric)
{
	GtkCanvas canvas;
	TenMetric metric;
	metric.units_per_pixel = 1.0;
	Ruler* ruler = new Ruler (canvas.root (), metric, Rect (0, 0, 60, 10));
	ruler->set_range (5, 55);
	Image img (60, 10);
	cairo_rectangle_t all = { 0, 0, 60, 10 };
	canvas.render (img.ctx, &all);
	for (int x : { 5, 15, 25, 35, 45 }) {
		EXPECT_EQ (0xffu, img.px (x, 5) >> 24) << "a tick at " << x;
		EXPECT_EQ (0u, img.px (x + 3, 5) >> 24) << "none between";
	}
}

TEST_F (CanvasTest, ViewportHoldsItsCanvasAndTearsDownItems)
{
	GtkCanvasViewport* vp = new GtkCanvasViewport;
	Gtk::Window w;
	w.add (*vp);
	new Rectangle (vp->canvas ()->root (), Rect (0, 0, 10, 10));
	w.show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	EXPECT_EQ (vp->canvas (), vp->get_child ());
	EXPECT_EQ (1u, vp->canvas ()->root ()->items ().size ());
	w.remove ();
	delete vp;
}
