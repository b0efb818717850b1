/* The routing grid's drawing area as drawn and driven: the cells (the
 * association disc at the GUI scale, the half disc of two bundles partly
 * associated, the grey square where nothing can connect, the weight of
 * the lines, clicks and drags), the label strips (their measures, shades
 * and lit labels) and the body (its layout in both arrangements, the size
 * it asks for, scrolling, the mouse-over and the message when there is
 * nothing to connect). */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include <gtkmm/window.h>

#include "config/ui_configuration.h"
#include "sorrel/bundle.h"
#include "sorrel/session.h"

#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_grid.h"
#include "routing_fixture.h"
#include "tests/pixels.h"

using boost::shared_ptr;
using SORREL::Bundle;
using SORREL::BundleChannel;
using SORREL::DataType;

namespace {

/* a bundle: its name and the type of each channel; optionally the
 * channels' names (else "1", "2", ...), a colour of its own ("#rrggbb")
 * and a group of its own (else the side's first) */
struct Chans {
	std::string name;
	std::vector<DataType> types;
	std::vector<std::string> names = {};
	std::string colour = {};
	std::string group = {};
};

/* one group per side holding the bundles given; a pair of channels is
 * associated when "source:ch|destination:ch" is in on */
class MixedGrid : public PortMatrix
{
public:
	MixedGrid (Gtk::Window* w, SORREL::Session* s, std::vector<Chans> const& sources,
		   std::vector<Chans> const& destinations, DataType shown)
		: PortMatrix (w, s, shown)
	{
		_sides[0] = sources;
		_sides[1] = destinations;
		setup_all_ports ();
		init ();
	}

	void setup_ports (int side) override
	{
		_side_lists[side].suspend_signals ();
		_side_lists[side].clear ();
		shared_ptr<PortGroup> pg (new PortGroup (side ? "Destinations" : "Sources"));
		std::map<std::string, shared_ptr<PortGroup>> others;
		for (Chans const& c : _sides[side]) {
			shared_ptr<Bundle> b (new Bundle (c.name, side == 1));
			for (size_t i = 0; i < c.types.size (); ++i) {
				b->add_channel (i < c.names.size () ? c.names[i] : std::to_string (i + 1), c.types[i],
						c.name + ":" + std::to_string (i));
			}
			shared_ptr<PortGroup> to = pg;
			if (!c.group.empty ()) {
				shared_ptr<PortGroup>& o = others[c.group];
				if (!o) {
					o.reset (new PortGroup (c.group));
				}
				to = o;
			}
			if (c.colour.empty ()) {
				to->add_bundle (b);
			} else {
				to->add_bundle (b, shared_ptr<SORREL::IO> (), Gdk::Color (c.colour));
			}
		}
		_side_lists[side].add_group (pg);
		for (auto const& o : others) {
			_side_lists[side].add_group (o.second);
		}
		_side_lists[side].resume_signals ();
	}

	static std::string key (BundleChannel const* c)
	{
		return c[0].bundle->name () + ":" + std::to_string (c[0].channel) + "|" + c[1].bundle->name () + ":" +
		       std::to_string (c[1].channel);
	}
	void set_state (BundleChannel* c, bool s) override { asked.push_back (key (c) + (s ? "=1" : "=0")); }
	PortMatrixNode::State get_state (BundleChannel* c) const override
	{
		return on.count (key (c)) ? PortMatrixNode::STATE_ASSOCIATED : PortMatrixNode::STATE_UNASSOCIATED;
	}
	bool list_is_global (int) const override { return false; }
	std::string disassociation_verb () const override { return "Disassociate"; }

	std::set<std::string> on;
	std::vector<std::string> asked;

private:
	std::vector<Chans> _sides[2];
};

/* the line showing that bundle's channel (-1: the bundle's one line) */
size_t
line (std::vector<PortMatrixBody::Line> const& lines, std::string const& bundle, int channel)
{
	for (size_t i = 0; i < lines.size (); ++i) {
		if (lines[i].bc.bundle->name () == bundle && lines[i].bc.channel == channel) {
			return i;
		}
	}
	ADD_FAILURE () << "no line for " << bundle << ":" << channel;
	return 0;
}

void
button (PortMatrixBody& b, GdkEventType type, double x, double y, guint which = 1)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.window = b.get_window ()->gobj ();
	ev.button = which;
	ev.x = x;
	ev.y = y;
	gtk_widget_event (GTK_WIDGET (b.gobj ()), (GdkEvent*) &ev);
}

int
channel (uint32_t rgb, int shift)
{
	return (int) ((rgb >> shift) & 0xff);
}

/* green laid at half strength over the background */
bool
is_half_green_over (uint32_t px, uint32_t bg)
{
	int const want[] = { channel (bg, 16) / 2, (channel (bg, 8) + 255) / 2, channel (bg, 0) / 2 };
	int const got[] = { channel (px, 16), channel (px, 8), channel (px, 0) };
	for (int i = 0; i < 3; ++i) {
		if (std::abs (want[i] - got[i]) > 2) {
			return false;
		}
	}
	return true;
}

uint32_t
surface_pixel (Cairo::RefPtr<Cairo::ImageSurface> const& s, int x, int y)
{
	s->flush ();
	uint32_t const* row = (uint32_t const*) (s->get_data () + y * s->get_stride ());
	return row[x] & 0xffffff;
}

} // namespace

class PortMatrixGridTest : public RoutingFixture
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		s = ui->session ();
	}

	/* shown and mapped, so that what is grabbed of it was drawn */
	static void show (Gtk::Window& w)
	{
		w.show_all ();
		EXPECT_TRUE (run_until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
		run_pending ();
		/* drawn now, not when the server's expose arrives (late on a busy
		 * machine) */
		if (Glib::RefPtr<Gdk::Window> win = w.get_window ()) {
			win->invalidate_rect (Gdk::Rectangle (0, 0, w.get_width (), w.get_height ()), true);
			win->process_updates (true);
			gdk_flush ();
		}
		run_pending ();
	}

	SORREL::Session* s = nullptr;
};

/* at scale 1 a cell is 24 pixels and the disc's radius 6; at 1.5, 36 and
 * 12; half a disc is the half below the centre */
TEST_F (PortMatrixGridTest, TheDiscFollowsTheScale)
{
	Gtk::Window w;
	MixedGrid g (&w, s, { { "A", { DataType::AUDIO } } }, { { "B", { DataType::AUDIO } } }, DataType::AUDIO);
	UIConfiguration& ui_config = UIConfiguration::instance ();
	int32_t const scale = ui_config.get_font_scale ();
	struct Case {
		int32_t font_scale;
		uint32_t spacing;
		double radius;
	} const cases[] = { { 102400, 24, 6 }, { 153600, 36, 12 } };
	for (Case const& c : cases) {
		ui_config.set_font_scale (c.font_scale);
		ASSERT_EQ (c.spacing, PortMatrixComponent::grid_spacing ());
		/* the disc's coverage along one pixel row, from its red loss
		 * over white: the chord at half a pixel from the centre */
		auto chord = [&] (int y, double fraction) {
			Cairo::RefPtr<Cairo::ImageSurface> img =
				Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, (int) c.spacing, (int) c.spacing);
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
			cr->set_source_rgb (1, 1, 1);
			cr->paint ();
			g.body ().grid ().draw_association_indicator (cr, 0, 0, fraction);
			double sum = 0;
			for (int x = 0; x < (int) c.spacing; ++x) {
				uint32_t const px = surface_pixel (img, x, y);
				EXPECT_EQ (255, channel (px, 8)) << "green at " << x;
				sum += (255 - channel (px, 16)) / 127.5;
			}
			return sum;
		};
		int const centre = (int) c.spacing / 2;
		EXPECT_NEAR (2 * std::sqrt (c.radius * c.radius - 0.25), chord (centre, 1), 0.3) << c.spacing;
		EXPECT_NEAR (0, chord (centre - 2, 0.5), 0.01) << "no half disc above the centre";
		EXPECT_NEAR (chord (centre + 1, 1), chord (centre + 1, 0.5), 0.01) << "the lower half is whole";
	}
	ui_config.set_font_scale (scale);
}

/* with every type shown, audio against MIDI cannot connect; with audio
 * shown, a bundle of MIDI alone keeps one line that connects nothing */
TEST_F (PortMatrixGridTest, CellsShowWhatCanConnect)
{
	Gtk::Window w;
	MixedGrid g (&w, s, { { "A", { DataType::AUDIO } }, { "M", { DataType::MIDI } } },
		     { { "B", { DataType::AUDIO, DataType::AUDIO } } }, DataType::NIL);
	g.on = { "A:0|B:0" };
	w.add (g);
	show (w);
	PortMatrixBody& b = g.body ();
	bool const sources_down = g.row_side () == 0;
	/* the screen position of the cell of a source and a destination line */
	auto cell = [&] (std::string const& src, int sc, std::string const& dst, int dc) {
		size_t const r = line (b.row_lines (), sources_down ? src : dst, sources_down ? sc : dc);
		size_t const c = line (b.column_lines (), sources_down ? dst : src, sources_down ? dc : sc);
		double x = 0, y = 0;
		EXPECT_TRUE (b.cell_centre (r, c, x, y));
		return std::make_pair ((int) x, (int) y);
	};

	Glib::RefPtr<Gdk::Pixbuf> p = grab_pixels (b);
	auto at = [&] (std::pair<int, int> xy, int dx = 0, int dy = 0) {
		return pixel_at (p, xy.first + dx, xy.second + dy);
	};
	uint32_t const bg = at (cell ("A", 0, "B", 1));
	EXPECT_TRUE (is_half_green_over (at (cell ("A", 0, "B", 0)), bg)) << std::hex << at (cell ("A", 0, "B", 0));
	EXPECT_TRUE (is_half_green_over (at (cell ("A", 0, "B", 0), 4), bg)) << "inside the radius of 6";
	EXPECT_EQ (bg, at (cell ("A", 0, "B", 0), 7)) << "outside it";
	for (int d = 0; d < 2; ++d) {
		EXPECT_EQ (0xccccccu, at (cell ("M", 0, "B", d))) << "MIDI against audio " << d;
	}

	g.set_type (DataType::AUDIO);
	b.setup ();
	run_pending ();
	p = grab_pixels (b);
	for (int d = 0; d < 2; ++d) {
		EXPECT_EQ (0xccccccu, at (cell ("M", -1, "B", d))) << "the MIDI bundle's one line " << d;
	}
	EXPECT_TRUE (is_half_green_over (at (cell ("A", 0, "B", 0)), bg));
	EXPECT_EQ (bg, at (cell ("A", 0, "B", 1)));
}

/* two stereo bundles: left to left and right to right is a whole disc,
 * anything less or more half of one */
TEST_F (PortMatrixGridTest, ABundleCellShowsAWholeOrAHalfDisc)
{
	Gtk::Window w;
	std::vector<DataType> const stereo { DataType::AUDIO, DataType::AUDIO };
	MixedGrid g (&w, s, { { "A", stereo } }, { { "B", stereo } }, DataType::AUDIO);
	w.add (g);
	show (w);
	g.toggle_show_only_bundles ();
	run_pending ();
	PortMatrixBody& b = g.body ();
	double x = 0, y = 0;
	ASSERT_TRUE (b.cell_centre (0, 0, x, y));
	uint32_t const bg = pixel_at (grab_pixels (b), (int) x, (int) y);

	struct Case {
		std::set<std::string> on;
		bool above, below;
		char const* why;
	} const cases[] = {
		{ { "A:0|B:0", "A:1|B:1" }, true, true, "each to its own" },
		{ { "A:0|B:0" }, false, true, "left only" },
		{ { "A:0|B:0", "A:1|B:1", "A:0|B:1" }, false, true, "and left to right" },
		{ {}, false, false, "nothing" },
	};
	for (Case const& c : cases) {
		g.on = c.on;
		b.rebuild_and_draw_grid ();
		Glib::RefPtr<Gdk::Pixbuf> const p = grab_pixels (b);
		EXPECT_EQ (c.above, is_half_green_over (pixel_at (p, (int) x, (int) y - 3), bg)) << c.why;
		EXPECT_EQ (c.below, is_half_green_over (pixel_at (p, (int) x, (int) y + 3), bg)) << c.why;
	}
}

/* a bundle's edge is one pixel wide, a channel's inside it half a pixel,
 * and so is the closing edge when channels are shown */
TEST_F (PortMatrixGridTest, BundleEdgesAreHeavierThanChannelEdges)
{
	Gtk::Window w;
	std::vector<DataType> const stereo { DataType::AUDIO, DataType::AUDIO };
	MixedGrid g (&w, s, { { "A", stereo }, { "C", stereo } }, { { "B", stereo }, { "D", stereo } },
		     DataType::AUDIO);
	w.add (g);
	show (w);
	int const sp = (int) PortMatrixComponent::grid_spacing ();

	/* a line at x of width w covers w/2 of each pixel beside x; two lines
	 * laid on each other let through what each lets through */
	struct Case {
		bool bundles;
		int x;
		double coverage;
		char const* why;
	} const cases[] = {
		{ false, sp, 0.25, "between the channels of a bundle" },
		{ false, 2 * sp, 1 - 0.75 * 0.5, "between bundles, over the last channel's edge" },
		{ false, 4 * sp, 0.25, "the closing edge after channels" },
		{ true, sp, 0.5, "between bundles shown alone" },
		{ true, 2 * sp, 0.5, "the closing edge after bundles" },
	};
	for (Case const& c : cases) {
		if (c.bundles != g.only_bundles ()) {
			g.toggle_show_only_bundles ();
			run_pending ();
		}
		Cairo::RefPtr<Cairo::ImageSurface> const img = g.body ().grid ().get_pixmap ();
		int const y = sp / 2;
		uint32_t const bg = surface_pixel (img, sp / 2 + 3, y);
		uint32_t const px = surface_pixel (img, c.x - 1, y);
		double const lost = 1.0 - (double) channel (px, 8) / channel (bg, 8);
		EXPECT_NEAR (c.coverage, lost, 0.03) << c.why;
	}
}

/* the release acts, wherever the press was; an outside release does not */
TEST_F (PortMatrixGridTest, AReleaseOverACellIsAClick)
{
	Gtk::Window w;
	MixedGrid g (&w, s, { { "A", { DataType::AUDIO } } }, { { "B", { DataType::AUDIO } } }, DataType::AUDIO);
	w.add (g);
	show (w);
	PortMatrixBody& b = g.body ();
	double x = 0, y = 0;
	ASSERT_TRUE (b.cell_centre (0, 0, x, y));
	Gtk::Allocation const a = b.get_allocation ();

	/* pressed where no cell is, released on one */
	button (b, GDK_BUTTON_PRESS, a.get_width () - 1, a.get_height () - 1);
	button (b, GDK_BUTTON_RELEASE, x, y);
	EXPECT_EQ ((std::vector<std::string> { "A:0|B:0=1" }), g.asked);

	g.asked.clear ();
	button (b, GDK_BUTTON_PRESS, x, y);
	button (b, GDK_BUTTON_RELEASE, a.get_width () - 1, a.get_height () - 1);
	EXPECT_TRUE (g.asked.empty ()) << "ended outside the grid";
	EXPECT_FALSE (b.grid ().dragging ());

	g.asked.clear ();
	button (b, GDK_BUTTON_PRESS, x, y, 3);
	EXPECT_TRUE (g.context_menu ()) << "the cell's menu";
	button (b, GDK_BUTTON_RELEASE, x, y, 3);
	EXPECT_TRUE (g.asked.empty ()) << "button 3 changes nothing";
}

namespace {

/* what the column names' slope makes of the measured names: the names'
 * reach e, the strip's height, its overhang and the least width of the
 * row labels beside it */
struct Slope {
	int e;
	uint32_t height;
	uint32_t overhang;
	uint32_t row_width;
};

Slope
slope (double bundle, double channel, double text, bool only_bundles)
{
	double const a = M_PI / 4;
	Slope r;
	r.e = (int) (32 + bundle);
	if (!only_bundles) {
		r.e = (int) (r.e + channel);
	}
	r.height = (uint32_t) (r.e * std::sin (a) + std::cos (a) * text);
	r.overhang = (uint32_t) (r.height / std::tan (a));
	r.row_width = (uint32_t) (r.height * std::tan (a));
	return r;
}

Cairo::RefPtr<Cairo::Context>
measuring ()
{
	Cairo::RefPtr<Cairo::Context> cr =
		Cairo::Context::create (Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 200, 200));
	cr->set_font_size (10 * UIConfiguration::instance ().get_ui_scale ());
	return cr;
}

double
width_of (std::string const& t)
{
	Cairo::TextExtents e;
	measuring ()->get_text_extents (t, e);
	return e.width;
}

/* the colour seen most often in a small square of a picture */
uint32_t
most_seen (Cairo::RefPtr<Cairo::ImageSurface> const& s, int cx, int cy)
{
	std::map<uint32_t, int> n;
	for (int y = cy - 1; y <= cy + 1; ++y) {
		for (int x = cx - 1; x <= cx + 1; ++x) {
			++n[surface_pixel (s, x, y)];
		}
	}
	auto const m = std::max_element (n.begin (), n.end (),
					 [] (auto const& p, auto const& q) { return p.second < q.second; });
	return m->first;
}

} // namespace

/* The strips measure the names of every group of their side, of the
 * shown type only; the column names' slope sets the strip's height, its
 * overhang and the least width of the row labels, with or without the
 * channel names. */
TEST_F (PortMatrixGridTest, TheLabelStripsMeasureEveryGroupOfTheirSide)
{
	/* 60, 40 and 10 pixels: e 132, 100.41 high, 100 over, rows 99 wide */
	Slope const k = slope (60, 40, 10, false);
	EXPECT_EQ (132, k.e);
	EXPECT_EQ (100u, k.height);
	EXPECT_EQ (100u, k.overhang);
	EXPECT_EQ (99u, k.row_width) << "a product with tan a truncates one lower";

	std::vector<DataType> const stereo { DataType::AUDIO, DataType::AUDIO };
	std::string const long_source = "A source bundle with a long name";
	std::string const long_destination = "Dest wide";
	Gtk::Window w;
	MixedGrid g (&w, s,
		     { { "A", stereo, { "L", "R" } },
		       { long_source,
			 { DataType::AUDIO, DataType::MIDI },
			 { "wide source channel", "a MIDI channel named at length" },
			 "",
			 "More" } },
		     { { "B", stereo, { "left", "right" } },
		       { "C", stereo },
		       { long_destination,
			 { DataType::AUDIO, DataType::MIDI },
			 { "wide chan", "a MIDI channel named at even greater length" },
			 "",
			 "More" } },
		     DataType::AUDIO);
	w.add (g);
	show (w);
	PortMatrixBody& b = g.body ();
	bool const sources_down = g.row_side () == 0;
	ASSERT_FALSE (sources_down) << "the side of more channels runs down the rows";
	ASSERT_EQ (4u, b.row_lines ().size ()) << "the first group of each side is shown";
	ASSERT_EQ (2u, b.column_lines ().size ());

	PortMatrixRowLabels& rows = b.row_labels ();
	PortMatrixColumnLabels& columns = b.column_labels ();
	uint32_t const sp = PortMatrixComponent::grid_spacing ();
	Cairo::TextExtents t;
	measuring ()->get_text_extents ("AQRjpy", t);

	for (bool only : { false, true }) {
		SCOPED_TRACE (only ? "bundles only" : "channels");
		if (g.only_bundles () != only) {
			g.toggle_show_only_bundles ();
			run_pending ();
		}
		/* the audio names of the hidden group count, the MIDI ones not */
		EXPECT_EQ (width_of (long_source), columns.longest_bundle_name ());
		EXPECT_EQ (width_of ("wide source channel"), columns.longest_channel_name ());
		EXPECT_EQ (width_of ("wide chan"), rows.longest_port_name ());
		EXPECT_EQ (t.height, columns.highest_text ());

		Slope const e = slope (width_of (long_source), width_of ("wide source channel"), t.height, only);
		std::pair<uint32_t, uint32_t> const cd = columns.dimensions ();
		EXPECT_EQ (e.height, cd.second);
		EXPECT_EQ (e.overhang, columns.overhang ());
		EXPECT_EQ ((only ? 1 : 2) * sp + e.overhang, cd.first) << "the visible columns and the overhang";

		uint32_t own = (uint32_t) (16 + width_of (long_destination));
		if (!only) {
			own = (uint32_t) (own + width_of ("wide chan")) + 16;
		}
		std::pair<uint32_t, uint32_t> const rd = rows.dimensions ();
		EXPECT_EQ (std::max (own, e.row_width), rd.first);
		EXPECT_EQ ((only ? 2 : 4) * sp, rd.second) << "the visible rows only";
		ASSERT_GT (e.row_width, own) << "the slope widens these short row names";
		/* the room gained goes to the bundle names */
		EXPECT_EQ (width_of (long_destination) + (rd.first - own), rows.longest_bundle_name ());
	}
}

/* The body's layout for each arrangement and allocation: with the column
 * names on top a narrow body narrows the grid before the row labels; with
 * the rows on the left everything stands at the bottom and the column
 * names start the overhang left of the grid. Then the size it asks for. */
TEST_F (PortMatrixGridTest, TheBodyLaysOutItsComponentsByTheArrangement)
{
	std::vector<DataType> const stereo { DataType::AUDIO, DataType::AUDIO };
	std::vector<DataType> const three { DataType::AUDIO, DataType::AUDIO, DataType::AUDIO };
	for (bool top : { true, false }) {
		SCOPED_TRACE (top ? "column names on top" : "rows on the left");
		Gtk::Window w;
		MixedGrid g (&w, s, { { "Sources", top ? stereo : three } },
			     { { "Destinations", top ? three : stereo } }, DataType::AUDIO);
		w.add (g);
		show (w);
		ASSERT_EQ (top ? PortMatrix::ColumnsOnTop : PortMatrix::RowsOnLeft, g.arrangement ());
		PortMatrixBody& b = g.body ();
		int changed = 0;
		b.DimensionsChanged.connect ([&] { ++changed; });
		std::pair<uint32_t, uint32_t> const cd = b.column_labels ().dimensions ();
		std::pair<uint32_t, uint32_t> const rd = b.row_labels ().dimensions ();
		std::pair<uint32_t, uint32_t> const gd = b.grid ().dimensions ();
		int const oh = (int) b.column_labels ().overhang ();
		int const cw = (int) cd.first, ch = (int) cd.second, rw = (int) rd.first, rh = (int) rd.second;
		int const gw = (int) gd.first, gh = (int) gd.second;
		ASSERT_GT (oh, rw / 2) << "names that reach under the row labels";

		struct Case {
			char const* why;
			int width, height;
		} const cases[] = {
			{ "room to spare", gw + std::max (rw, oh) + 40, gh + ch + 60 },
			{ "narrower than grid and row labels", gw + rw - 10, gh + ch },
			{ "narrower than the row labels", rw - 5, ch / 2 },
		};
		for (Case const& c : cases) {
			SCOPED_TRACE (c.why);
			int const before = changed;
			Gtk::Allocation a (0, 0, c.width, c.height);
			b.size_allocate (a);
			EXPECT_EQ (before + 1, changed) << "the layout tells of itself";
			Gdk::Rectangle const col = b.column_labels ().parent_rectangle ();
			Gdk::Rectangle const row = b.row_labels ().parent_rectangle ();
			Gdk::Rectangle const grid = b.grid ().parent_rectangle ();
			auto expect = [] (Gdk::Rectangle const& r, int x, int y, int w, int h, char const* what) {
				EXPECT_EQ (
					(std::vector<int> { x, y, w, h }),
					(std::vector<int> { r.get_x (), r.get_y (), r.get_width (), r.get_height () }))
					<< what;
			};
			if (top) {
				int const a = std::min (ch, c.height);
				int const gwid = gw + rw < c.width ? gw : rw < c.width ? c.width - rw : 0;
				expect (col, 0, 0, std::min (c.width, cw), a, "column labels");
				expect (grid, 0, a, gwid, c.height - a, "grid");
				expect (row, gwid, a, c.width - gwid, c.height - a, "row labels");
				EXPECT_EQ ((uint32_t) oh, b.column_labels_border_x ());
			} else {
				int const cc = std::min (ch, c.height);
				int const r = std::min (rh, c.height - cc);
				int const wid = std::min (rw, c.width);
				int const gwid = std::min (gw, c.width - wid);
				expect (row, 0, c.height - r - cc, wid, r, "row labels");
				expect (grid, wid, c.height - r - cc, gwid, r, "grid");
				expect (col, wid - oh, c.height - cc, gwid + oh, cc, "column labels");
				EXPECT_EQ ((uint32_t) std::max (0, wid - oh), b.column_labels_border_x ());
			}
			EXPECT_EQ ((uint32_t) col.get_height (), b.column_labels_height ());
			EXPECT_EQ ((uint32_t) grid.get_width (), b.alloc_scroll_width ());
		}
		EXPECT_EQ (std::make_pair ((uint32_t) (gw + std::max (rw, oh)), (uint32_t) (gh + ch)), b.max_size ());
		b.queue_resize ();
		Gtk::Requisition const want = b.size_request ();
		EXPECT_EQ (std::min (std::max (gw + rw, cw), 512), want.width);
		EXPECT_EQ (std::min (gh + ch, 512), want.height);
	}

	/* nothing to show asks for 256 x 64; a big grid for 512 at most each
	 * way, and half as high where two grids stand one over the other */
	Gtk::Window w0;
	MixedGrid none (&w0, s, {}, {}, DataType::AUDIO);
	Gtk::Requisition const empty = none.body ().size_request ();
	EXPECT_EQ (256, empty.width);
	EXPECT_EQ (64, empty.height);
	/* and its cells still have a picture, of one pixel */
	Cairo::RefPtr<Cairo::ImageSurface> const nothing = none.body ().grid ().get_pixmap ();
	ASSERT_TRUE (nothing);
	EXPECT_EQ (1, nothing->get_width ());
	EXPECT_EQ (1, nothing->get_height ());
	std::vector<Chans> many;
	for (int i = 0; i < 12; ++i) {
		many.push_back ({ "Bundle " + std::to_string (i), { DataType::AUDIO, DataType::AUDIO } });
	}
	Gtk::Window w1;
	MixedGrid big (&w1, s, many, many, DataType::AUDIO);
	Gtk::Requisition const r1 = big.body ().size_request ();
	EXPECT_EQ (512, r1.width);
	EXPECT_EQ (512, r1.height);
	big.set_height_divisor (2);
	big.body ().queue_resize ();
	Gtk::Requisition const r2 = big.body ().size_request ();
	EXPECT_EQ (512, r2.width);
	EXPECT_EQ (256, r2.height);
}

/* What the pointer over each kind of label or a cell makes the mouse-over,
 * and which labels that lights: a channel's own label and the labels of
 * the channels associated with it; leaving the body clears all. */
TEST_F (PortMatrixGridTest, ThePointerLightsALabelAndWhatIsAssociatedWithIt)
{
	std::vector<DataType> const stereo { DataType::AUDIO, DataType::AUDIO };
	for (bool top : { true, false }) {
		SCOPED_TRACE (top ? "column names on top" : "rows on the left");
		std::vector<Chans> const rows_side { { "R1", stereo }, { "R2", stereo } };
		std::vector<Chans> const columns_side { { "K", stereo } };
		Gtk::Window w;
		MixedGrid g (&w, s, top ? columns_side : rows_side, top ? rows_side : columns_side, DataType::AUDIO);
		g.on = { top ? "K:1|R1:0" : "R1:0|K:1" };
		w.add (g);
		show (w);
		ASSERT_EQ (top ? PortMatrix::ColumnsOnTop : PortMatrix::RowsOnLeft, g.arrangement ());
		PortMatrixBody& b = g.body ();
		ASSERT_EQ (4u, b.row_lines ().size ());
		ASSERT_EQ (2u, b.column_lines ().size ());
		auto bc = [&] (std::string const& name, int channel) {
			for (auto const* lines : { &b.row_lines (), &b.column_lines () }) {
				for (PortMatrixBody::Line const& l : *lines) {
					if (l.bc.bundle->name () == name) {
						return BundleChannel (l.bc.bundle, channel);
					}
				}
			}
			ADD_FAILURE () << name;
			return BundleChannel ();
		};
		BundleChannel const none;
		double const sp = PortMatrixComponent::grid_spacing ();
		PortMatrixRowLabels& rl = b.row_labels ();
		PortMatrixColumnLabels& cl = b.column_labels ();
		double const rw = rl.dimensions ().first;
		double const ch = cl.dimensions ().second;

		/* points in each label's component coordinates: a row label's
		 * channel or bundle column; a column label near the grid (its
		 * channel name) or far from it (its bundle name), moved along the
		 * slope back to its column */
		auto row_point = [&] (int line, bool on_bundle) {
			double const x = (on_bundle == top) ? rw - 4 : 4;
			return std::make_pair (rl.component_to_parent_x (x),
					       rl.component_to_parent_y (line * sp + sp / 2));
		};
		auto column_point = [&] (int line, bool on_bundle) {
			double const y = (on_bundle == top) ? 3 : ch - 3;
			double const x = line * sp + sp / 2 + (ch - y);
			return std::make_pair (cl.component_to_parent_x (x), cl.component_to_parent_y (y));
		};
		double gx = 0, gy = 0;
		ASSERT_TRUE (b.cell_centre (3, 0, gx, gy));

		typedef std::vector<BundleChannel> Lit;
		struct Case {
			char const* why;
			std::pair<double, double> at;
			std::vector<PortMatrixNode> mouseover;
			Lit rows, columns;
		} const cases[] = {
			{ "a row's channel",
			  row_point (0, false),
			  { PortMatrixNode (bc ("R1", 0), none) },
			  { bc ("R1", 0) },
			  { bc ("K", 1) } },
			{ "a row's bundle",
			  row_point (1, true),
			  { PortMatrixNode (bc ("R1", 0), none), PortMatrixNode (bc ("R1", 1), none) },
			  { bc ("R1", 0), bc ("R1", 1) },
			  { bc ("K", 1) } },
			{ "a row with nothing associated",
			  row_point (2, false),
			  { PortMatrixNode (bc ("R2", 0), none) },
			  { bc ("R2", 0) },
			  {} },
			{ "a column's channel",
			  column_point (1, false),
			  { PortMatrixNode (none, bc ("K", 1)) },
			  { bc ("R1", 0) },
			  { bc ("K", 1) } },
			{ "a column's bundle",
			  column_point (0, true),
			  { PortMatrixNode (none, bc ("K", 0)), PortMatrixNode (none, bc ("K", 1)) },
			  { bc ("R1", 0) },
			  { bc ("K", 0), bc ("K", 1) } },
			{ "a cell",
			  std::make_pair (gx, gy),
			  { PortMatrixNode (bc ("R2", 1), bc ("K", 0)) },
			  { bc ("R2", 1) },
			  { bc ("K", 0) } },
		};
		for (Case const& c : cases) {
			SCOPED_TRACE (c.why);
			motion (b, c.at.first, c.at.second);
			EXPECT_TRUE (c.mouseover == b.mouseover ());
			EXPECT_TRUE (c.rows == b.row_highlights ());
			EXPECT_TRUE (c.columns == b.column_highlights ());
		}

		GdkEventCrossing leave = {};
		leave.type = GDK_LEAVE_NOTIFY;
		leave.window = b.get_window ()->gobj ();
		gtk_widget_event (GTK_WIDGET (b.gobj ()), (GdkEvent*) &leave);
		EXPECT_TRUE (b.mouseover ().empty ());
		EXPECT_TRUE (b.row_highlights ().empty () && b.column_highlights ().empty ()) << "leaving clears all";
	}
}

/* The shades of the labels' boxes as drawn into the strips' pictures:
 * row channels alternate through the whole group, column channels take
 * their bundle's shade, a bundle of its own colour fills all its boxes
 * with it; the box of a bundle's only channel carries no name. */
TEST_F (PortMatrixGridTest, LabelBoxesTakeTheirShadesAndColours)
{
	std::vector<DataType> const stereo { DataType::AUDIO, DataType::AUDIO };
	uint32_t const own = 0x803020;
	Gtk::Window w;
	MixedGrid g (&w, s, { { "P", stereo }, { "Q", stereo }, { "Z", { DataType::AUDIO }, {}, "#803020" } },
		     { { "A", stereo }, { "C", stereo }, { "D", { DataType::AUDIO }, {}, "#803020" } },
		     DataType::AUDIO);
	w.add (g);
	show (w);
	ASSERT_EQ (PortMatrix::ColumnsOnTop, g.arrangement ());
	PortMatrixBody& b = g.body ();
	ASSERT_EQ (5u, b.row_lines ().size ());
	ASSERT_EQ (5u, b.column_lines ().size ());
	int const sp = (int) PortMatrixComponent::grid_spacing ();

	PortMatrixRowLabels& rl = b.row_labels ();
	Cairo::RefPtr<Cairo::ImageSurface> const rows = rl.get_pixmap ();
	int const px = (int) rl.port_name_x ();
	int const bx = (int) rl.bundle_name_x ();
	uint32_t const row_channels[] = { 0x555555, 0x666666, 0x555555, 0x666666, own };
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ (row_channels[i], surface_pixel (rows, px + 3, i * sp + 3)) << "row channel " << i;
	}
	uint32_t const row_bundles[] = { 0x555555, 0x666666, own };
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ (row_bundles[i], surface_pixel (rows, bx + 3, i * 2 * sp + 3)) << "row bundle " << i;
	}
	/* the names written, but not that of a lone channel */
	auto uniform = [&] (int x0, int y0, int x1, int y1) {
		std::set<uint32_t> seen;
		for (int y = y0; y < y1; ++y) {
			for (int x = x0; x < x1; ++x) {
				seen.insert (surface_pixel (rows, x, y));
			}
		}
		return seen.size () == 1;
	};
	int const pw = (int) rl.longest_port_name () + 16;
	EXPECT_FALSE (uniform (px + 2, 2, px + pw - 2, sp - 2)) << "a channel of two is named";
	EXPECT_TRUE (uniform (px + 2, 4 * sp + 2, px + pw - 2, 5 * sp - 2)) << "a lone channel is not";
	EXPECT_FALSE (uniform (bx + 2, 4 * sp + 2, bx + (int) rl.longest_bundle_name () + 14, 5 * sp - 2))
		<< "its bundle is named";

	PortMatrixColumnLabels& cl = b.column_labels ();
	Cairo::RefPtr<Cairo::ImageSurface> const columns = cl.get_pixmap ();
	int const h = (int) cl.dimensions ().second;
	uint32_t const column_channels[] = { 0x555555, 0x555555, 0x666666, 0x666666, own };
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ (column_channels[i], most_seen (columns, i * sp + sp / 2, h - 3)) << "column channel " << i;
	}
	/* far from the grid, past the channel boxes, the bundle's own box */
	int const column_bundles[] = { 0, 2, 4 };
	uint32_t const column_shades[] = { 0x555555, 0x666666, own };
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ (column_shades[i], most_seen (columns, column_bundles[i] * sp + h, 4))
			<< "column bundle " << i;
	}
}

/* The grid scrolls both ways, the column labels only sideways and the row
 * labels only up and down. */
TEST_F (PortMatrixGridTest, EachComponentScrollsAlongItsOwnSide)
{
	std::vector<DataType> const stereo { DataType::AUDIO, DataType::AUDIO };
	Gtk::Window w;
	MixedGrid g (&w, s, { { "A", stereo } }, { { "B", stereo } }, DataType::AUDIO);
	w.add (g);
	show (w);
	PortMatrixBody& b = g.body ();
	struct Case {
		char const* what;
		PortMatrixComponent* c;
		bool sideways, upwards;
	} const cases[] = {
		{ "grid", &b.grid (), true, true },
		{ "column labels", &b.column_labels (), true, false },
		{ "row labels", &b.row_labels (), false, true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		Gdk::Rectangle const r = k.c->parent_rectangle ();
		b.set_xoffset (30);
		b.set_yoffset (50);
		EXPECT_EQ (10.0 + (k.sideways ? 30 : 0) - r.get_x (), k.c->parent_to_component_x (10));
		EXPECT_EQ (20.0 + (k.upwards ? 50 : 0) - r.get_y (), k.c->parent_to_component_y (20));
		EXPECT_EQ (10.0 - (k.sideways ? 30 : 0) + r.get_x (), k.c->component_to_parent_x (10));
		EXPECT_EQ (20.0 - (k.upwards ? 50 : 0) + r.get_y (), k.c->component_to_parent_y (20));
		b.set_xoffset (0);
		b.set_yoffset (0);
	}
}

/* with nothing on one side the body is black with the message in white
 * in its middle, and nothing of the grid or the labels */
TEST_F (PortMatrixGridTest, WithNothingToConnectTheBodyShowsTheMessage)
{
	Gtk::Window w;
	MixedGrid g (&w, s, {}, { { "B", { DataType::AUDIO, DataType::AUDIO } } }, DataType::AUDIO);
	w.add (g);
	show (w);
	PortMatrixBody& b = g.body ();
	ASSERT_EQ ("There are no audio ports to connect.", b.no_ports_message ());
	Glib::RefPtr<Gdk::Pixbuf> const p = grab_pixels (b);
	int white = 0, other = 0;
	for (int y = 0; y < p->get_height (); ++y) {
		for (int x = 0; x < p->get_width (); ++x) {
			uint32_t const px = pixel_at (p, x, y);
			white += px == 0xffffff;
			other += channel (px, 16) != channel (px, 8) || channel (px, 8) != channel (px, 0);
		}
	}
	EXPECT_GT (white, 20) << "the text";
	EXPECT_EQ (0, other) << "only black, white and the greys of the text's edges";
	EXPECT_EQ (0u, pixel_at (p, 0, 0));
	EXPECT_EQ (0u, pixel_at (p, p->get_width () - 1, p->get_height () - 1));
	/* the text stands in the middle: white pixels on both halves */
	int left = 0, right = 0;
	int const mid = p->get_height () / 2;
	for (int y = mid - 8; y < mid + 8; ++y) {
		for (int x = 0; x < p->get_width (); ++x) {
			(x < p->get_width () / 2 ? left : right) += pixel_at (p, x, y) == 0xffffff;
		}
	}
	EXPECT_GT (left, 0);
	EXPECT_GT (right, 0);
}

/* While a drag is under way the cells on its line show what the release
 * will make of them: discs where the first cell was free, empty squares
 * where it was associated; the release then leaves the cells to the
 * matrix's states. */
TEST_F (PortMatrixGridTest, ADragShowsWhatItsReleaseWillDo)
{
	std::vector<DataType> const four (4, DataType::AUDIO);
	Gtk::Window w;
	MixedGrid g (&w, s, { { "A", four } }, { { "B", four } }, DataType::AUDIO);
	w.add (g);
	show (w);
	PortMatrixBody& b = g.body ();
	ASSERT_EQ (PortMatrix::ColumnsOnTop, g.arrangement ());
	auto at = [&] (size_t r, size_t c) {
		double x = 0, y = 0;
		EXPECT_TRUE (b.cell_centre (r, c, x, y));
		return std::make_pair (x, y);
	};
	/* below the centre: inside the disc, off the drag's line */
	auto look = [&] (Glib::RefPtr<Gdk::Pixbuf> const& p, size_t r, size_t c) {
		return pixel_at (p, (int) at (r, c).first, (int) at (r, c).second + 4);
	};
	uint32_t const bg = look (grab_pixels (b), 1, 1);

	struct Case {
		char const* why;
		std::set<std::string> on;
		bool disc;
	} const cases[] = {
		{ "from a free cell", {}, true },
		{ "from an associated cell", { "A:0|B:0", "A:1|B:0", "A:2|B:0" }, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		g.on = k.on;
		b.rebuild_and_draw_grid ();
		EXPECT_EQ (!k.disc, is_half_green_over (look (grab_pixels (b), 0, 1), bg)) << "before the drag";
		button (b, GDK_BUTTON_PRESS, at (0, 0).first, at (0, 0).second);
		motion (b, at (0, 2).first, at (0, 2).second);
		Glib::RefPtr<Gdk::Pixbuf> const during = grab_pixels (b);
		EXPECT_EQ (k.disc, is_half_green_over (look (during, 0, 1), bg)) << std::hex << look (during, 0, 1);
		EXPECT_EQ (bg, look (during, 1, 1)) << "off the line";
		button (b, GDK_BUTTON_RELEASE, at (0, 2).first, at (0, 2).second);
		EXPECT_EQ (!k.disc, is_half_green_over (look (grab_pixels (b), 0, 1), bg))
			<< "the matrix's state again";
	}
}
