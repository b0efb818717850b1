/* The speaker layout editor on a layout of four speakers, worked with the
 * real pointer: selecting, dragging round the circle, the azimuth spin
 * button, adding and removing, the drawing's geometry and its pixels. */
#include <gtest/gtest.h>

#include <cmath>

#include "sorrel/speakers.h"

#include "mixer/speaker_dialog.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/ui_fixture.h"

using boost::shared_ptr;
using SORREL::Speakers;

namespace {

// Runs a real SpeakerDialog over a four-speaker layout that the fixture holds together with it, so
// a test can act on the widget and read the layout, or change the layout and watch the widget.
// SetUp waits for a sized window, because the helpers need one: point() turns a speaker's
// unit-circle coordinates into drawing pixels, screen_point() adds the window's origin, and
// click_speaker() sends the pointer there. Indexes count along the layout's speaker list, and -1
// stands for no selection or no hit.
class SpeakerDialogTest : public UITest
{
protected:
	void SetUp () override
	{
		layout.reset (new Speakers (4)); // 0, 90, 180 and 270 degrees
		dialog.reset (new SpeakerDialog);
		dialog->set_speakers (layout);
		dialog->move (0, 0);
		dialog->show ();
		// Pixel positions mean nothing until the drawing has both a window and an allocated width,
		// so the tests may not start earlier.
		ASSERT_TRUE (
			until ([&] () { return dialog->drawing ().get_window () && dialog->drawing_width () > 0; }));
		settle ();
	}
	void TearDown () override
	{
		// The dialog goes first, while the layout is still held here, and settling lets its window
		// leave the screen before the next test places another at the same corner.
		dialog.reset ();
		settle ();
	}

	/* speaker i's point in the drawing area */
	Kiln::CartesianVector point (int i)
	{
		// The conversion overwrites its argument, so it works on a copy and the layout keeps its
		// own coordinates.
		Kiln::CartesianVector c = layout->speakers ()[i].coords ();
		dialog->cart_to_gtk (c);
		return c;
	}
	/* its point on the screen */
	void screen_point (int i, int& x, int& y)
	{
		ASSERT_TRUE (screen_origin (dialog->drawing (), x, y));
		Kiln::CartesianVector const c = point (i);
		// The cast drops the fraction, which puts the pointer less than a pixel off the speaker's
		// point, well inside the twenty-pixel reach.
		x += (int) c.x;
		y += (int) c.y;
	}
	void click_speaker (int i)
	{
		int x, y;
		screen_point (i, x, y);
		ASSERT_TRUE (click_at (x, y));
	}

	shared_ptr<Speakers> layout;
	std::unique_ptr<SpeakerDialog> dialog;
};

} // namespace

TEST_F (SpeakerDialogTest, TheSquareDrawingSitsAThirdAcrossAndCentred)
{
	struct Case {
		int w, h;
		int size, x0, y0;
	} const cases[] = {
		{ 300, 200, 180, 40, 10 },
		{ 300, 100, 100, 66, 0 }, /* no reduction at exactly 100 */
		{ 150, 101, 81, 23, 10 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.w) + "x" + std::to_string (c.h));
		Gtk::Allocation a (0, 0, c.w, c.h);
		// Allocating directly sets the geometry without resizing the window. For 300x200 the
		// shorter side 200 loses 20 to give 180, a third of the spare 120 is the left margin of
		// 40, and half of the spare 20 is the top margin of 10.
		dialog->drawing ().size_allocate (a);
		EXPECT_EQ (c.size, dialog->drawing_width ());
		EXPECT_EQ (c.size, dialog->drawing_height ());
		EXPECT_EQ (c.x0, dialog->drawing_x_origin ());
		EXPECT_EQ (c.y0, dialog->drawing_y_origin ());
	}
}

TEST_F (SpeakerDialogTest, AHitIsWithinTwentyPixelsAndTheFirstOfTwoEqualWins)
{
	Kiln::CartesianVector const p = point (0);
	struct Case {
		double dx, dy;
		int want;
	} const cases[] = {
		{ 0, 0, 0 }, { 20, 0, 0 }, { 0, -20, 0 }, { 20.5, 0, -1 }, { 12, 16, 0 }, { 12, 16.5, -1 },
	};
	// The reach is a straight-line distance with its limit included: (12, 16) is exactly 20 away
	// and hits, while (12, 16.5) is about 20.4 away and misses.
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.dx) + "," + std::to_string (c.dy));
		EXPECT_EQ (c.want, dialog->find_closest_object (p.x + c.dx, p.y + c.dy));
	}
	/* two speakers on one point: the earlier is found */
	layout->move_speaker (3, layout->speakers ()[1].angles ());
	Kiln::CartesianVector const q = point (1);
	EXPECT_EQ (1, dialog->find_closest_object (q.x, q.y));
	dialog->set_speakers (shared_ptr<Speakers> ());
	EXPECT_EQ (-1, dialog->find_closest_object (q.x, q.y)) << "no layout, no hit";
}

TEST_F (SpeakerDialogTest, ClickingSelectsAndEnablesTheSpinnerAndRemove)
{
	EXPECT_EQ (-1, dialog->selected ());
	EXPECT_FALSE (dialog->azimuth ().is_sensitive ());
	EXPECT_FALSE (dialog->remove_button ().is_sensitive ());

	click_speaker (2);
	EXPECT_EQ (2, dialog->selected ());
	EXPECT_TRUE (dialog->azimuth ().is_sensitive ());
	EXPECT_TRUE (dialog->remove_button ().is_sensitive ());
	EXPECT_DOUBLE_EQ (180.0, dialog->azimuth ().get_value ());

	/* the centre is far from every speaker */
	int x, y;
	ASSERT_TRUE (screen_origin (dialog->drawing (), x, y));
	ASSERT_TRUE (click_at (x + dialog->drawing_x_origin () + dialog->drawing_width () / 2,
			       y + dialog->drawing_y_origin () + dialog->drawing_height () / 2));
	EXPECT_EQ (-1, dialog->selected ());
	EXPECT_FALSE (dialog->azimuth ().is_sensitive ());
	EXPECT_FALSE (dialog->remove_button ().is_sensitive ());

	/* removing the selected speaker disables them again; adding leaves
	 * the selection */
	click_speaker (1);
	ASSERT_EQ (1, dialog->selected ());
	// The id is read before the click, since afterwards index 1 belongs to a different speaker.
	const int removed = layout->speakers ()[1].id ();
	ASSERT_TRUE (click (dialog->remove_button ()));
	ASSERT_EQ (3u, layout->size ());
	for (SORREL::Speaker const& s : layout->speakers ()) {
		EXPECT_NE (removed, s.id ());
	}
	EXPECT_EQ (-1, dialog->selected ());
	EXPECT_FALSE (dialog->remove_button ().is_sensitive ());
	click_speaker (0);
	ASSERT_TRUE (click (dialog->add_button ()));
	EXPECT_EQ (4u, layout->size ());
	EXPECT_EQ (0, dialog->selected ());
}

TEST_F (SpeakerDialogTest, DraggingASpeakerMovesItRoundTheCircleAndTheSpinnerFollows)
{
	/* from 90 degrees (the top) to the left end of the drawing */
	int x0, y0, ox, oy;
	screen_point (1, x0, y0);
	// Taken before the drag, because point() reads the layout as it stands and would afterwards
	// give the moved place.
	Kiln::CartesianVector const from = point (1);
	ASSERT_TRUE (screen_origin (dialog->drawing (), ox, oy));
	const int x1 = ox + dialog->drawing_x_origin () - 10;
	// Six pixels above the middle keeps the angle short of 180 degrees, where atan2 would jump to
	// -180. On a 180-pixel drawing the pointer ends about 100 left of the centre and 6 up, or
	// roughly 176.6 degrees.
	const int y1 = oy + dialog->drawing_y_origin () + dialog->drawing_height () / 2 - 6;
	ASSERT_TRUE (drag_between (x0, y0, x1, y1));
	ASSERT_EQ (1, dialog->selected ());
	Kiln::AngularVector const a = layout->speakers ()[1].angles ();
	/* the pointer's travel moves the speaker's point, which is then
	 * taken onto the circle along its direction */
	Kiln::CartesianVector want (from.x + x1 - x0, from.y + y1 - y0);
	dialog->gtk_to_cart (want);
	EXPECT_NEAR (std::atan2 (want.y, want.x) * 180.0 / M_PI, a.azi, 0.01);
	EXPECT_GT (a.azi, 170.0);
	EXPECT_DOUBLE_EQ (0.0, a.ele);
	Kiln::CartesianVector const c = layout->speakers ()[1].coords ();
	EXPECT_NEAR (1.0, std::hypot (c.x, c.y), 1e-9) << "on the circle";
	ASSERT_TRUE (until ([&] () { return std::fabs (dialog->azimuth ().get_value () - a.azi) < 0.5; }))
		<< dialog->azimuth ().get_value ();
	EXPECT_DOUBLE_EQ (0.0, layout->speakers ()[0].angles ().azi) << "the others stay";
	EXPECT_DOUBLE_EQ (270.0, layout->speakers ()[3].angles ().azi);
}

TEST_F (SpeakerDialogTest, TheSpinnerMovesTheSelectedSpeaker)
{
	click_speaker (3);
	ASSERT_EQ (3, dialog->selected ());
	dialog->azimuth ().set_value (45.0);
	settle ();
	EXPECT_DOUBLE_EQ (45.0, layout->speakers ()[3].angles ().azi);
	EXPECT_DOUBLE_EQ (90.0, layout->speakers ()[1].angles ().azi);
	/* a move from elsewhere moves the spinner, and is not sent back */
	int moves = 0;
	// Declared after the counter, so it disconnects before the counter that its handler writes to
	// goes out of scope.
	Kiln::ScopedConnection c;
	layout->Changed.connect_same_thread (c, [&] () { ++moves; });
	layout->move_speaker (layout->speakers ()[3].id (), Kiln::AngularVector (300.0, 0.0));
	ASSERT_TRUE (until ([&] () { return dialog->azimuth ().get_value () == 300.0; }));
	// The wait above ends as soon as the spinner shows 300, so a move echoed back to the layout
	// gets time to arrive here and would make the count 2.
	settle ();
	EXPECT_EQ (1, moves);
}

TEST_F (SpeakerDialogTest, TheSelectedSpeakerIsDrawnInItsOwnColour)
{
	click_speaker (2);
	ASSERT_EQ (2, dialog->selected ());
	Glib::RefPtr<Gdk::Pixbuf> const px = grab_pixels (dialog->drawing ());
	const int w2 = dialog->drawing_width () / 2, h2 = dialog->drawing_height () / 2;
	for (int i = 0; i < 4; ++i) {
		SCOPED_TRACE (i);
		Kiln::CartesianVector const c = layout->speakers ()[i].coords ();
		// Maps -1..1 onto the drawing, with y turned over because pixels count downwards. In a
		// 300x200 area the speaker at 0 degrees, coordinates (1, 0), lands on x = 40 + 180 = 220
		// and y = 10 + 90 = 100.
		const int x = dialog->drawing_x_origin () + (int) std::floor (w2 * (1 + c.x));
		const int y = dialog->drawing_y_origin () + (int) std::floor (h2 * (1 - c.y));
		const uint32_t p = pixel_at (px, x, y);
		// Red is shifted but not masked, so this relies on a pixel packed as 0xRRGGBB with nothing
		// above it; 0xcccc33 splits into 204, 204 and 51.
		const int r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
		EXPECT_NEAR (204, r, 3);
		EXPECT_NEAR (i == 2 ? 204 : 51, g, 3) << "yellow when selected, else red";
		EXPECT_NEAR (i == 2 ? 51 : 26, b, 3);
	}
	/* the background is the dark grey */
	const uint32_t bg = pixel_at (px, 1, 1);
	for (int shift : { 16, 8, 0 }) {
		EXPECT_NEAR (26, (int) (bg >> shift) & 0xff, 1);
	}
}
