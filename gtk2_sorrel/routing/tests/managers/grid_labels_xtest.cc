/* The routing grid's labels in the audio connection manager on a JACK
 * server: the column names stand on a 45 degree slope, reaching past the
 * last column, and the real pointer over a cell lights the labels of
 * its row and column and draws lines through them. */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "routing/global_port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using SORREL::BundleChannel;
using SORREL::DataType;

namespace {

uint32_t const lit = 0x777777;

bool
pick (Gtk::Notebook& n, std::string const& name)
{
	for (int p = 0; p < n.get_n_pages (); ++p) {
		Gtk::Widget* w = n.get_nth_page (p);
		Gtk::Label* l = w ? dynamic_cast<Gtk::Label*> (n.get_tab_label (*w)) : nullptr;
		if (l && (l->get_label () == name || l->get_label () == "<b>" + name + "</b>")) {
			n.set_current_page (p);
			return true;
		}
	}
	return false;
}

} // namespace

class GridLabelsTest : public RoutingFixture
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		s = ui->session ();
		if (!s->routes ().route_by_name ("Lead")) {
			s->routes ().new_audio_track (1, 2, nullptr, 1, "Lead");
			foreign_port ("keys", "out_l", true);
			foreign_port ("keys", "out_r", true);
		}
		run_pending ();
		/* the pointer away from any window, so nothing is lit */
		ASSERT_TRUE (move_pointer (0, 0));
		w.reset (new GlobalPortMatrixWindow (s, DataType::AUDIO));
		w->move (200, 200);
		w->show_all ();
		ASSERT_TRUE (until ([&] { return w->get_window () && w->get_window ()->is_viewable (); }));
		GlobalPortMatrix& g = w->port_matrix ();
		ASSERT_TRUE (pick (g.row_side () == 0 ? g.row_notebook () : g.column_notebook (), "Other"));
		ASSERT_TRUE (pick (g.row_side () == 1 ? g.row_notebook () : g.column_notebook (), "MartenZeta Tracks"));
		/* JACK tells of the other program's ports in its own time, and the
		 * window then grows to the new grid: draw nothing before both */
		ASSERT_TRUE (until ([&] { return lists ("keys:out_r"); })) << "the other program's ports";
		ASSERT_TRUE (until ([&] { return settled (); })) << "the window keeps changing size";
		run_pending ();
	}

	bool lists (std::string const& port)
	{
		for (auto const* lines : { &body ().row_lines (), &body ().column_lines () }) {
			for (auto const& l : *lines) {
				if (l.bc.bundle &&
				    l.bc.bundle->channel_ports (l.bc.channel) == std::vector<std::string> { port }) {
					return true;
				}
			}
		}
		return false;
	}

	/* the same window and body sizes on two looks a few cycles apart */
	bool settled ()
	{
		auto const look = [&] {
			int ww, wh;
			w->get_window ()->get_size (ww, wh);
			Gtk::Allocation const a = body ().get_allocation ();
			return std::vector<int> { ww, wh, a.get_width (), a.get_height () };
		};
		std::vector<int> const before = look ();
		gdk_flush ();
		for (int i = 0; i < 5; ++i) {
			Glib::usleep (10000);
			pump_events ();
		}
		return look () == before;
	}

	PortMatrixBody& body () { return w->port_matrix ().body (); }

	/* the row and column of the cell of those two ports */
	bool find_cell (std::string const& src, std::string const& dst, size_t& row, size_t& col)
	{
		GlobalPortMatrix& g = w->port_matrix ();
		for (size_t i = 0; i < body ().row_lines ().size (); ++i) {
			for (size_t j = 0; j < body ().column_lines ().size (); ++j) {
				BundleChannel bc[2];
				bc[g.row_side ()] = body ().row_lines ()[i].bc;
				bc[g.column_side ()] = body ().column_lines ()[j].bc;
				if (bc[0].bundle->channel_ports (bc[0].channel) == std::vector<std::string> { src } &&
				    bc[1].bundle->channel_ports (bc[1].channel) == std::vector<std::string> { dst }) {
					row = i;
					col = j;
					return true;
				}
			}
		}
		return false;
	}

	/* a point of the column labels' own coordinates on the body */
	void column_point (double x, double y, int& px, int& py)
	{
		double cx, cy;
		body ().column_labels_origin (cx, cy);
		px = (int) (cx + x);
		py = (int) (cy + y);
	}

	SORREL::Session* s = nullptr;
	std::unique_ptr<GlobalPortMatrixWindow> w;
};

TEST_F (GridLabelsTest, ColumnNamesSlantAtFortyFiveDegrees)
{
	PortMatrixBody& b = body ();
	ASSERT_FALSE (b.column_lines ().empty ());
	double const a = M_PI / 4;
	uint32_t const h = b.column_labels_height ();
	ASSERT_GT (h, 40u) << "room for the names along the slope";
	EXPECT_EQ ((uint32_t) (h / std::tan (a)), b.column_labels_overhang ());
	EXPECT_GE (b.row_labels_width (), (uint32_t) (h * std::tan (a))) << "as wide as the names' sideways reach";

	Glib::RefPtr<Gdk::Pixbuf> p = grab_pixels (b);
	/* the strips stand on the grid's own background */
	Gdk::Color const bg = w->port_matrix ().get_style ()->get_bg (Gtk::STATE_NORMAL);
	uint32_t const background =
		((bg.get_red () >> 8) << 16) | ((bg.get_green () >> 8) << 8) | (bg.get_blue () >> 8);
	double const s = PortMatrixComponent::grid_spacing ();
	double const last = (b.column_lines ().size () - 1) * s;
	int x, y;
	/* along the slope each column's box is drawn, one step to the
	 * side of the first column nothing is: no upright strip */
	for (double cy : { 5.0, h / 2.0, h - 5.0 }) {
		double const run = (h - cy) / std::tan (a);
		column_point (s / 2 + run, cy, x, y);
		EXPECT_NE (background, pixel_at (p, x, y)) << "first column at height " << cy;
		column_point (run - s / 2, cy, x, y);
		EXPECT_EQ (background, pixel_at (p, x, y)) << "left of the first column at height " << cy;
		column_point (last + s / 2 + run, cy, x, y);
		ASSERT_LT (x, p->get_width ());
		EXPECT_NE (background, pixel_at (p, x, y)) << "last column at height " << cy;
	}
}

TEST_F (GridLabelsTest, PointerOverACellLightsItsRowAndColumnLabels)
{
	PortMatrixBody& b = body ();
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	size_t r, c;
	double cx, cy;
	ASSERT_TRUE (find_cell ("keys:out_l", in, r, c));
	ASSERT_TRUE (b.cell_centre (r, c, cx, cy));
	ASSERT_TRUE (b.mouseover ().empty ());

	double const s = PortMatrixComponent::grid_spacing ();
	bool const rows_left = w->port_matrix ().arrangement () == PortMatrix::RowsOnLeft;
	/* inside the row's channel box, and inside the column's slanted box
	 * next to the grid, clear of their names */
	int const row_x = rows_left ? (int) b.row_labels_width () - 4 : (int) b.alloc_scroll_width () + 3;
	int const row_y = (int) (cy - s / 2) + 3;
	int const col_x = (int) cx;
	double ox0, oy0;
	b.column_labels_origin (ox0, oy0);
	int const col_y = (int) oy0 + (rows_left ? 3 : (int) b.column_labels_height () - 3);
	PixelBox const row_box { 0, row_y - 3, 10000, row_y - 3 + (int) s };
	PixelBox const col_box { 0, rows_left ? col_y - 3 : 0, 10000,
				 rows_left ? 10000 : (int) b.column_labels_height () };

	Glib::RefPtr<Gdk::Pixbuf> const plain = grab_pixels (b);
	EXPECT_NE (lit, pixel_at (plain, row_x, row_y));
	EXPECT_NE (lit, pixel_at (plain, col_x, col_y));

	int ox, oy;
	b.get_window ()->get_origin (ox, oy);
	ASSERT_TRUE (move_pointer (ox + (int) cx, oy + (int) cy));
	ASSERT_TRUE (until ([&] { return !b.mouseover ().empty (); })) << "the body follows the real pointer";
	ASSERT_EQ (1u, b.mouseover ().size ());
	EXPECT_TRUE (b.mouseover ()[0].row == b.row_lines ()[r].bc);
	EXPECT_TRUE (b.mouseover ()[0].column == b.column_lines ()[c].bc);

	Glib::RefPtr<Gdk::Pixbuf> const hot = grab_pixels (b);
	EXPECT_EQ (lit, pixel_at (hot, row_x, row_y)) << "the row's label";
	EXPECT_EQ (lit, pixel_at (hot, col_x, col_y)) << "the column's label";
	EXPECT_GT (differing_pixels (plain, hot, row_box), 0);
	EXPECT_GT (differing_pixels (plain, hot, col_box), 0);
	screenshot ("grid-labels-lit");

	/* the labels of the other rows stay as they were */
	if (b.row_lines ().size () > 1) {
		int const other_y = r == 0 ? row_y + (int) s : row_y - (int) s;
		EXPECT_EQ (pixel_at (plain, row_x, other_y), pixel_at (hot, row_x, other_y));
	}

	/* leaving the window puts the plain picture back */
	ASSERT_TRUE (move_pointer (0, 0));
	ASSERT_TRUE (until ([&] { return b.mouseover ().empty (); }));
	Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (b);
	EXPECT_EQ (0, differing_pixels (plain, after, row_box));
	EXPECT_EQ (0, differing_pixels (plain, after, col_box));
}

/* a pixel the pointer's lines went over: red laid on what was there */
static bool
tinted_red (uint32_t before, uint32_t after)
{
	int const r0 = before >> 16 & 0xff, r1 = after >> 16 & 0xff;
	int const g0 = before >> 8 & 0xff, g1 = after >> 8 & 0xff;
	return r1 > r0 + 20 && g1 <= g0;
}

TEST_F (GridLabelsTest, PointerOverACellDrawsLinesThroughItsRowAndColumn)
{
	PortMatrixBody& b = body ();
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	size_t r, c;
	double cx, cy;
	ASSERT_TRUE (find_cell ("keys:out_l", in, r, c));
	ASSERT_TRUE (b.cell_centre (r, c, cx, cy));
	ASSERT_TRUE (b.mouseover ().empty ());

	bool const rows_left = w->port_matrix ().arrangement () == PortMatrix::RowsOnLeft;
	int const gx = rows_left ? (int) b.row_labels_width () : 0;
	int const gy = b.grid ().parent_rectangle ().get_y ();
	int const gx1 = gx + (int) b.alloc_scroll_width (), gy1 = gy + (int) b.alloc_scroll_height ();
	int const x = (int) cx, y = (int) cy;
	PixelBox const grid { gx, gy, gx1, gy1 };
	/* the lines are 4 wide, from the centre to the edges beside the
	 * row labels and the column labels */
	PixelBox const row_arm = rows_left ? PixelBox { gx, y - 2, x, y + 2 } : PixelBox { x, y - 2, gx1, y + 2 };
	PixelBox const col_arm = rows_left ? PixelBox { x - 2, y, x + 2, gy1 } : PixelBox { x - 2, gy, x + 2, y };
	/* off the lines, a pixel clear of their edges */
	std::vector<PixelBox> const untouched {
		{ gx, gy, x - 3, y - 3 },
		{ x + 3, gy, gx1, y - 3 },
		{ gx, y + 3, x - 3, gy1 },
		{ x + 3, y + 3, gx1, gy1 },
		rows_left ? PixelBox { x + 3, y - 3, gx1, y + 3 } : PixelBox { gx, y - 3, x - 3, y + 3 },
		rows_left ? PixelBox { x - 3, gy, x + 3, y - 3 } : PixelBox { x - 3, y + 3, x + 3, gy1 },
	};

	Glib::RefPtr<Gdk::Pixbuf> const plain = grab_pixels (b);
	int ox, oy;
	b.get_window ()->get_origin (ox, oy);
	ASSERT_TRUE (move_pointer (ox + x, oy + y));
	ASSERT_TRUE (until ([&] { return !b.mouseover ().empty (); }));
	Glib::RefPtr<Gdk::Pixbuf> const hot = grab_pixels (b);
	screenshot ("grid-mouseover-lines");

	for (auto const& named : { std::make_pair ("row", row_arm), std::make_pair ("column", col_arm) }) {
		PixelBox const& arm = named.second;
		ASSERT_LT (arm.x0, arm.x1);
		ASSERT_LT (arm.y0, arm.y1);
		int missed = 0;
		for (int py = arm.y0; py < arm.y1; ++py) {
			for (int px = arm.x0; px < arm.x1; ++px) {
				missed += !tinted_red (pixel_at (plain, px, py), pixel_at (hot, px, py));
			}
		}
		EXPECT_EQ (0, missed) << "along the " << named.first << " from (" << arm.x0 << ", " << arm.y0
				      << ") to (" << arm.x1 << ", " << arm.y1 << ")";
	}
	for (PixelBox const& o : untouched) {
		EXPECT_EQ (0, differing_pixels (plain, hot, o))
			<< "off the lines from (" << o.x0 << ", " << o.y0 << ") to (" << o.x1 << ", " << o.y1 << ")";
	}

	/* leaving the window takes them away */
	ASSERT_TRUE (move_pointer (0, 0));
	ASSERT_TRUE (until ([&] { return b.mouseover ().empty (); }));
	EXPECT_EQ (0, differing_pixels (plain, grab_pixels (b), grid));
}

TEST_F (GridLabelsTest, PointerOverARowLabelLightsTheConnectedColumns)
{
	PortMatrixBody& b = body ();
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	ASSERT_EQ (0, s->engine ().connect ("keys:out_l", in));
	size_t r, c;
	double cx, cy;
	ASSERT_TRUE (until ([&] { return find_cell ("keys:out_l", in, r, c) && b.cell_centre (r, c, cx, cy); }));

	double const sp = PortMatrixComponent::grid_spacing ();
	bool const rows_left = w->port_matrix ().arrangement () == PortMatrix::RowsOnLeft;
	double ox0, oy0;
	b.column_labels_origin (ox0, oy0);
	int const col_x = (int) cx;
	int const col_y = (int) oy0 + (rows_left ? 3 : (int) b.column_labels_height () - 3);
	Glib::RefPtr<Gdk::Pixbuf> const plain = grab_pixels (b);
	EXPECT_NE (lit, pixel_at (plain, col_x, col_y));

	/* on the row's channel name, clear of the grid */
	int const row_x = rows_left ? (int) b.row_labels_width () - 4 : (int) b.alloc_scroll_width () + 3;
	int ox, oy;
	b.get_window ()->get_origin (ox, oy);
	ASSERT_TRUE (move_pointer (ox + row_x, oy + (int) (cy - sp / 2) + 3));
	ASSERT_TRUE (until ([&] { return !b.mouseover ().empty (); }));
	EXPECT_FALSE (b.mouseover ()[0].column.bundle) << "a label, not a cell";
	std::vector<BundleChannel> const& cols = b.column_highlights ();
	EXPECT_NE (cols.end (), std::find (cols.begin (), cols.end (), b.column_lines ()[c].bc));
	EXPECT_EQ (lit, pixel_at (grab_pixels (b), col_x, col_y)) << "the connected column's label";

	ASSERT_TRUE (move_pointer (0, 0));
	s->engine ().disconnect ("keys:out_l", in);
	run_pending ();
}
