/* The on-screen piano keyboard in a real window, played with the real
 * pointer: a press on a key sounds its note with the velocity of the
 * pointer's height and shows the key pressed, the release ends it; the
 * sustain holds released notes until it goes up; monophonic play ends
 * the previous note. */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <gtkmm/window.h>

#include "config/piano_keyboard.h"
#include "tests/gtk_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

class PianoKeyboardTest : public GtkTest
{
protected:
	Gtk::Window win;
	APianoKeyboard keys;
	std::vector<std::pair<int, int>> ons; // note, velocity
	std::vector<int> offs;

	void SetUp () override
	{
		keys.set_octave_range (2);
		keys.set_octave (4);
		keys.NoteOn.connect ([this] (int n, int v) { ons.emplace_back (n, v); });
		keys.NoteOff.connect ([this] (int n) { offs.push_back (n); });
		win.add (keys);
		win.move (0, 0);
		win.show_all ();
		ASSERT_TRUE (
			until ([this] { return keys.get_window () && keys.get_allocation ().get_width () >= 700; }));
		settle ();
	}

	/* the screen point at a point of the keyboard */
	void screen (int x, int y, int& sx, int& sy)
	{
		ASSERT_TRUE (screen_origin (keys, sx, sy));
		sx += x;
		sy += y;
	}
	void press_at (int x, int y)
	{
		int sx, sy;
		screen (x, y, sx, sy);
		ASSERT_TRUE (move_pointer (sx, sy));
		ASSERT_TRUE (xdo ({ "mousedown", "1" }));
		settle ();
	}
	void release ()
	{
		ASSERT_TRUE (xdo ({ "mouseup", "1" }));
		settle ();
	}
	/* the middle of a key, at that fraction of its height */
	std::pair<int, int> on_key (int note, double f)
	{
		const Gdk::Rectangle r = keys.key_rect (note);
		return { r.get_x () + r.get_width () / 2, (int) (r.get_height () * f) };
	}
};

} // namespace

TEST_F (PianoKeyboardTest, TheRangeFollowsTheOctaves)
{
	EXPECT_EQ (keys.min_note (), 60);
	EXPECT_EQ (keys.max_note (), 84);
	const std::vector<std::tuple<int, int, int, int>> ranges = {
		// octave, octaves shown, lowest, highest
		{ 4, 7, 21, 108 },
		{ 7, 7, 43, 127 },
		{ -1, 7, 0, 84 },
	};
	for (auto const& r : ranges) {
		keys.set_octave_range (std::get<1> (r));
		keys.set_octave (std::get<0> (r));
		EXPECT_EQ (keys.min_note (), std::get<2> (r)) << std::get<0> (r) << "/" << std::get<1> (r);
		EXPECT_EQ (keys.max_note (), std::get<3> (r)) << std::get<0> (r) << "/" << std::get<1> (r);
	}
}

TEST_F (PianoKeyboardTest, APressSoundsTheKeyAndShowsItDown)
{
	const Gdk::Rectangle c = keys.key_rect (60);
	const PixelBox lower { c.get_x () + 2, c.get_height () * 3 / 4, c.get_x () + c.get_width () - 2,
			       c.get_height () - 2 };
	Glib::RefPtr<Gdk::Pixbuf> up = grab_pixels (keys);

	/* low on the white key: a loud note */
	auto p = on_key (60, 0.9);
	ASSERT_NO_FATAL_FAILURE (press_at (p.first, p.second));
	ASSERT_EQ (ons.size (), 1u);
	EXPECT_EQ (ons[0].first, 60);
	EXPECT_NEAR (ons[0].second, 1 + 126 * 0.9, 3);
	EXPECT_TRUE (keys.pressed (60));
	Glib::RefPtr<Gdk::Pixbuf> down = grab_pixels (keys);
	EXPECT_GT (differing_pixels (up, down, lower), 0) << "the key shows pressed";
	ASSERT_NO_FATAL_FAILURE (release ());
	EXPECT_EQ (offs, std::vector<int> { 60 });
	EXPECT_EQ (differing_pixels (up, grab_pixels (keys), lower), 0) << "and up again";

	/* high on a black key: that note, softly; a drag to the next key moves the note */
	p = on_key (61, 0.1);
	ASSERT_NO_FATAL_FAILURE (press_at (p.first, p.second));
	ASSERT_EQ (ons.size (), 2u);
	EXPECT_EQ (ons[1].first, 61);
	EXPECT_LT (ons[1].second, 30);
	auto q = on_key (64, 0.9);
	int sx, sy;
	screen (q.first, q.second, sx, sy);
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (sx), std::to_string (sy) }));
	settle ();
	ASSERT_NO_FATAL_FAILURE (release ());
	ASSERT_EQ (ons.size (), 3u);
	EXPECT_EQ (ons[2].first, 64);
	EXPECT_EQ (offs, (std::vector<int> { 60, 61, 64 }));
}

/* the motion that a window manager's click can deliver ahead of the press,
 * the button already down: only the press sounds the key, once */
TEST_F (PianoKeyboardTest, AMotionBeforeThePressSoundsNothing)
{
	auto p = on_key (62, 0.9);
	GdkEvent* ev = gdk_event_new (GDK_MOTION_NOTIFY);
	ev->motion.window = GDK_WINDOW (g_object_ref (keys.get_window ()->gobj ()));
	ev->motion.send_event = TRUE;
	ev->motion.x = p.first;
	ev->motion.y = p.second;
	ev->motion.state = GDK_BUTTON1_MASK;
	ev->motion.is_hint = FALSE;
	gtk_widget_event (GTK_WIDGET (keys.gobj ()), ev);
	gdk_event_free (ev);
	EXPECT_TRUE (ons.empty ());
	EXPECT_TRUE (offs.empty ());
	int sx, sy;
	screen (p.first, p.second, sx, sy);
	ASSERT_TRUE (move_pointer (sx, sy));
	ASSERT_TRUE (xdo ({ "click", "1" }));
	settle ();
	EXPECT_EQ (ons, (std::vector<std::pair<int, int>> { { 62, ons.empty () ? 0 : ons[0].second } }));
	EXPECT_EQ (offs, std::vector<int> { 62 });
}

TEST_F (PianoKeyboardTest, SustainAndMonophonicPlay)
{
	keys.sustain_press ();
	auto p = on_key (62, 0.9);
	ASSERT_NO_FATAL_FAILURE (press_at (p.first, p.second));
	ASSERT_NO_FATAL_FAILURE (release ());
	EXPECT_TRUE (offs.empty ()) << "held by the sustain";
	EXPECT_TRUE (keys.sustained (62));
	keys.reset ();
	EXPECT_EQ (offs, std::vector<int> { 62 });

	offs.clear ();
	keys.set_monophonic (true);
	keys.sustain_press ();
	for (int n : { 64, 65 }) {
		p = on_key (n, 0.9);
		ASSERT_NO_FATAL_FAILURE (press_at (p.first, p.second));
		ASSERT_NO_FATAL_FAILURE (release ());
	}
	EXPECT_EQ (offs, std::vector<int> { 64 }) << "the second note ends the first";
	EXPECT_TRUE (keys.sustained (65));
	keys.reset ();
}

TEST_F (PianoKeyboardTest, TheLabelsNameTheOctavesAndTheComputerKeys)
{
	/* room for the labels, so the keys keep their places */
	win.resize (keys.get_allocation ().get_width (), 200);
	ASSERT_TRUE (until ([this] { return keys.get_allocation ().get_height () >= 150; }));
	settle ();
	EXPECT_EQ (keys.size_request ().height, 70);
	/* the lower third of a white key, where the labels go */
	auto lower = [this] (int note) {
		const Gdk::Rectangle r = keys.key_rect (note);
		return PixelBox { r.get_x () + 2, r.get_height () * 2 / 3, r.get_x () + r.get_width () - 2,
				  r.get_height () - 2 };
	};
	keys.set_keyboard_layout (APianoKeyboard::QWERTY_SINGLE);
	settle ();
	Glib::RefPtr<Gdk::Pixbuf> plain = grab_pixels (keys);

	keys.set_annotate_layout (true);
	settle ();
	EXPECT_EQ (keys.size_request ().height, 86);
	Glib::RefPtr<Gdk::Pixbuf> keyed = grab_pixels (keys);
	EXPECT_GT (differing_pixels (plain, keyed, lower (62)), 0) << "D is played by s";
	EXPECT_EQ (differing_pixels (plain, keyed, lower (79)), 0) << "no key plays this G";

	keys.set_annotate_octave (true);
	settle ();
	EXPECT_EQ (keys.size_request ().height, 110);
	Glib::RefPtr<Gdk::Pixbuf> both = grab_pixels (keys);
	EXPECT_GT (differing_pixels (keyed, both, lower (84)), 0) << "C6 on its C";
	EXPECT_EQ (differing_pixels (keyed, both, lower (83)), 0) << "only on a C";

	keys.set_annotate_octave (false);
	keys.set_annotate_layout (false);
	keys.set_keyboard_layout (APianoKeyboard::QWERTY);
}
