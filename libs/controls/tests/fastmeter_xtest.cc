/* The meter bar in a real window: the extent it lights for a level, its
 * held peak, the highlight, and that a new level redraws only the part of
 * the bar that changed. */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/fastmeter.h"

using namespace SorrelWidgets;

namespace {

int const red = (int) 0xff0000ff;
int const black = (int) 0x000000ff;
int const blue = (int) 0x0000ffff;

/* a bar lit all red on black (blue while highlighted) that keeps the
 * areas it was asked to draw */
struct Bar : public FastMeter {
	Bar (FastMeter::Orientation o, long hold)
		: FastMeter (hold, 8, o, 200, red, red, red, red, red, red, red, red, red, red, black, black, blue,
			     blue, 20, 40, 60, 80, 1)
	{
	}
	std::vector<Gdk::Rectangle> exposed;
	bool on_expose_event (GdkEventExpose* ev)
	{
		exposed.push_back (Gdk::Rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height));
		return FastMeter::on_expose_event (ev);
	}
};

class FastMeterTest : public ToolkitTest
{
protected:
	void show (Bar& b)
	{
		win.add (b);
		win.show_all ();
		for (int i = 0; i < 600 && b.exposed.empty (); ++i) {
			pump_rounds ();
		}
		ASSERT_FALSE (b.exposed.empty ());
	}
	void settle (Bar& b)
	{
		b.exposed.clear ();
		pump_rounds ();
	}
	/* red, black or blue ('r', 'k', 'b') of a pixel on screen */
	char colour (Bar& b, int x, int y)
	{
		Glib::RefPtr<Gdk::Pixbuf> p =
			Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (b.get_window ()), x, y, 1, 1);
		guint8 const* px = p->get_pixels ();
		if (px[0] > 200 && px[1] < 50 && px[2] < 50) {
			return 'r';
		}
		if (px[2] > 200 && px[0] < 50) {
			return 'b';
		}
		return px[0] < 50 && px[1] < 50 && px[2] < 50 ? 'k' : '?';
	}
	Gtk::Window win;
};

} // namespace

TEST_F (FastMeterTest, ALevelLightsItsShareOfTheBarFromTheBottomOrLeft)
{
	struct Case {
		FastMeter::Orientation o;
		float level;
		int lit; // pixels of 200
	};
	const Case cases[] = {
		{ FastMeter::Vertical, 0.25f, 50 },   { FastMeter::Vertical, 1.f, 200 },
		{ FastMeter::Vertical, 1.7f, 200 },   { FastMeter::Vertical, 0.f, 0 },
		{ FastMeter::Horizontal, 0.5f, 100 }, { FastMeter::Horizontal, -1.f, 0 },
	};
	for (auto const& c : cases) {
		Bar b (c.o, 0);
		show (b);
		b.set (c.level);
		settle (b);
		bool const v = c.o == FastMeter::Vertical;
		for (int i = 0; i < 200; i += 7) {
			int const x = v ? 4 : i;
			int const y = v ? 199 - i : 4;
			EXPECT_EQ (colour (b, x, y), i < c.lit ? 'r' : 'k')
				<< "level " << c.level << " pixel " << i << " along";
		}
		win.remove ();
	}
}

TEST_F (FastMeterTest, ANewLevelRedrawsOnlyWhatChanged)
{
	Bar b (FastMeter::Vertical, 0);
	show (b);
	b.set (0.25f);
	settle (b);
	b.set (0.5f);
	settle (b);
	ASSERT_EQ (b.exposed.size (), 1u);
	EXPECT_EQ (b.exposed[0].get_y (), 100) << "from the new top";
	EXPECT_EQ (b.exposed[0].get_height (), 50) << "to the old";
	b.set (0.5f);
	settle (b);
	EXPECT_TRUE (b.exposed.empty ()) << "the same level draws nothing";
	b.set (0.1f);
	settle (b);
	EXPECT_EQ (colour (b, 4, 199 - 30), 'k') << "a falling level clears what it left";
	EXPECT_EQ (colour (b, 4, 199 - 10), 'r');
}

TEST_F (FastMeterTest, ThePeakIsHeldForTheHoldCountThenFollows)
{
	Bar b (FastMeter::Vertical, 3);
	show (b);
	/* levels set one after another, and where the hold mark is after each */
	struct Step {
		float level;
		int mark; // pixels from the bottom, 0 none
	};
	const Step steps[] = {
		{ 0.8f, 160 }, { 0.2f, 160 }, { 0.2f, 160 }, { 0.2f, 160 }, { 0.2f, 40 }, { 0.6f, 120 }, { 0.7f, 140 },
	};
	for (auto const& s : steps) {
		b.set (s.level);
		Gdk::Rectangle const m = b.hold_area ();
		EXPECT_EQ (200 - m.get_y (), s.mark) << "after " << s.level;
	}
	settle (b);
	EXPECT_EQ (colour (b, 4, 200 - 139), 'r');
	b.set (0.1f);
	settle (b);
	EXPECT_EQ (colour (b, 4, 200 - 139), 'r') << "the held mark stays lit";
	EXPECT_EQ (colour (b, 4, 200 - 100), 'k') << "below it the bar is dark";
	b.set_hold_count (0);
	b.set (0.1f);
	EXPECT_EQ (b.hold_area ().get_height (), 0) << "no hold, no mark";
	/* a separate peak mark (the RMS types) */
	b.set (0.3f, 0.9f);
	EXPECT_EQ (200 - b.hold_area ().get_y (), 180);
	b.clear ();
	EXPECT_EQ (b.lit_area ().get_height (), 0);
}

TEST_F (FastMeterTest, TheHighlightChangesTheBackground)
{
	Bar b (FastMeter::Vertical, 0);
	show (b);
	b.set (0.5f);
	b.set_highlight (true);
	EXPECT_TRUE (b.get_highlight ());
	settle (b);
	EXPECT_EQ (colour (b, 4, 10), 'b');
	EXPECT_EQ (colour (b, 4, 190), 'r');
	b.set_highlight (false);
	settle (b);
	EXPECT_EQ (colour (b, 4, 10), 'k');
}
