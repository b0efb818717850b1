/* The cells of the routing grid as drawn: the association disc and its
 * size at the GUI scale, the half disc of two bundles partly associated,
 * the grey square where nothing can connect, the weight of the lines
 * between channels and between bundles, and a release over a cell that
 * acts as a click. */
#include <gtest/gtest.h>

#include <cmath>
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

/* a bundle: its name and the type of each channel */
struct Chans {
	std::string name;
	std::vector<DataType> types;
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
		for (Chans const& c : _sides[side]) {
			shared_ptr<Bundle> b (new Bundle (c.name, side == 1));
			for (size_t i = 0; i < c.types.size (); ++i) {
				b->add_channel (std::to_string (i + 1), c.types[i], c.name + ":" + std::to_string (i));
			}
			pg->add_bundle (b);
		}
		_side_lists[side].add_group (pg);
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
	w.show_all ();
	run_pending ();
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
	w.show_all ();
	run_pending ();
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
	w.show_all ();
	run_pending ();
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
	w.show_all ();
	run_pending ();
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
