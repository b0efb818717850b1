/* The note chooser of a note-valued control: a key picked with the
 * pointer or with the computer keys is the chosen note and stays shown
 * down alone; Return accepts. */
#include "automation_lane_fixture.h"

#include "config/piano_keyboard.h"
#include "lanes/note_select_dialog.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

APianoKeyboard*
keyboard_of (NoteSelectDialog& d)
{
	for (Gtk::Widget* w : d.get_vbox ()->get_children ()) {
		if (APianoKeyboard* k = dynamic_cast<APianoKeyboard*> (w)) {
			return k;
		}
	}
	return nullptr;
}

/* whether the key shows down: its middle, low on the key where no black
 * key lies over a white one */
uint32_t
key_face (APianoKeyboard& k, int note)
{
	Glib::RefPtr<Gdk::Pixbuf> img = grab_pixels (k);
	Gdk::Rectangle const r = k.key_rect (note);
	return pixel_at (img, r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () * 9 / 10);
}

} // namespace

TEST_F (AutomationLaneTest, TheNoteChooserPicksByPointerAndComputerKeys)
{
	NoteSelectDialog d;
	int response = Gtk::RESPONSE_NONE;
	d.signal_response ().connect ([&response] (int r) { response = r; });
	APianoKeyboard* k = keyboard_of (d);
	ASSERT_TRUE (k);
	d.present ();
	ASSERT_TRUE (run_until ([k] { return k->get_mapped () && k->get_allocation ().get_width () > 100; }));
	/* the keyboard's focus: no window manager hands it over */
	d.present ();
	ASSERT_TRUE (run_until ([&d] { return gtk_window_has_toplevel_focus (GTK_WINDOW (d.gobj ())); }));
	EXPECT_EQ (60, d.chosen_note ()) << "middle C at first";
	uint32_t const up = key_face (*k, 64);

	/* the pointer: E4, let go, stays down */
	Gdk::Rectangle const e = k->key_rect (64);
	int x, y;
	ASSERT_TRUE (screen_origin (*k, x, y));
	ASSERT_TRUE (click_at (x + e.get_x () + e.get_width () / 2, y + e.get_y () + e.get_height () * 9 / 10));
	ASSERT_TRUE (run_until ([&d] { return d.chosen_note () == 64; }));
	EXPECT_TRUE (k->sustained (64));
	EXPECT_NE (up, key_face (*k, 64)) << "shown down";

	/* the computer keys: C4, then D4 */
	struct Case {
		char const* key;
		int note;
		int released;
	} const cases[] = { { "z", 60, 64 }, { "x", 62, 60 } };
	for (Case const& c : cases) {
		ASSERT_TRUE (xdo ({ "key", c.key }));
		EXPECT_TRUE (run_until ([&] { return d.chosen_note () == c.note; })) << c.key;
		EXPECT_TRUE (k->sustained (c.note)) << c.key;
		EXPECT_FALSE (k->sustained (c.released) || k->pressed (c.released)) << c.key << ": one key at a time";
	}
	EXPECT_EQ (up, key_face (*k, 64)) << "E4 up again";

	ASSERT_TRUE (xdo ({ "key", "Return" }));
	EXPECT_TRUE (run_until ([&response] { return response == Gtk::RESPONSE_ACCEPT; }));
	EXPECT_EQ (62, d.chosen_note ());
	d.hide ();
}
