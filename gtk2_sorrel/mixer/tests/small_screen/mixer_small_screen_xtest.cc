/* The mixer on a small screen: this program runs under a virtual X
 * server of 1366 x 768 (its ctest entry says so) with a window manager,
 * on a session of four tracks and a bus. Maximised, the main window stays
 * on the screen and a whole strip shows, down to its output button. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <gdkmm/screen.h>
#include <gtkmm/scrolledwindow.h>

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/mixer_fixture.h"

namespace {

/* the part of w that shows in its toplevel: w's rectangle cut by every
 * ancestor's, a scrolled pane's view among them */
Gdk::Rectangle
shown_part (Gtk::Widget& w, Gtk::Window& top)
{
	int x, y;
	if (!w.get_mapped () || !w.translate_coordinates (top, 0, 0, x, y)) {
		return Gdk::Rectangle ();
	}
	Gdk::Rectangle r (x, y, w.get_allocation ().get_width (), w.get_allocation ().get_height ());
	for (Gtk::Widget* a = w.get_parent (); a && a != &top; a = a->get_parent ()) {
		int ax, ay;
		if (!a->translate_coordinates (top, 0, 0, ax, ay)) {
			return Gdk::Rectangle ();
		}
		bool meet;
		r = r.intersect (
			Gdk::Rectangle (ax, ay, a->get_allocation ().get_width (), a->get_allocation ().get_height ()),
			meet);
		if (!meet) {
			return Gdk::Rectangle ();
		}
	}
	return r;
}

} // namespace

class MixerSmallScreenTest : public MixerFixture
{
protected:
	static inline pid_t wm = 0;

	static void SetUpTestSuite ()
	{
		/* maximising needs a window manager */
		if (FILE* p = popen ("openbox --sm-disable >/dev/null 2>&1 & echo $!", "r")) {
			if (fscanf (p, "%d", &wm) != 1) {
				wm = 0;
			}
			pclose (p);
		}
		/* a busy machine starts it slowly */
		for (int i = 0; i < 6000; ++i) {
			if (system ("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0) {
				break;
			}
			g_usleep (10000);
		}
		start_suite ("/tmp/mz-mixer-small-XXXXXX", 4);
		if (ui && ui->session ()) {
			ui->session ()->new_audio_route (2, 2, nullptr, 1, "Bus");
			run_pending ();
		}
	}

	static void TearDownTestSuite ()
	{
		MixerFixture::TearDownTestSuite ();
		if (wm > 0) {
			kill (wm, SIGTERM);
		}
	}
};

TEST_F (MixerSmallScreenTest, TheMaximisedMixerShowsAWholeStripDownToItsOutputButton)
{
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	ASSERT_EQ (1366, screen->get_width ()) << "the ctest entry gives the screen's size";
	ASSERT_EQ (768, screen->get_height ());
	ASSERT_NO_FATAL_FAILURE (show_mixer (4));
	only_the_main_window ();
	Gtk::Window& top = ui->main_window_ref ();
	top.maximize ();
	ASSERT_TRUE (run_until (
		[&] { return top.get_window () && (top.get_window ()->get_state () & Gdk::WINDOW_STATE_MAXIMIZED); }));
	/* the layout after the window manager's word */
	for (int i = 0; i < 50; ++i) {
		run_pending ();
		g_usleep (10000);
	}

	int x, y;
	top.get_window ()->get_origin (x, y);
	EXPECT_LE (y + top.get_height (), screen->get_height ()) << "the window is no taller than the screen";
	screenshot ("mixer-1366x768");

	/* a track's strip whole, top to bottom */
	MixerStrip* track = strip ("Track 1");
	ASSERT_TRUE (track);
	Gdk::Rectangle const t = shown_part (*track, top);
	EXPECT_EQ (track->get_allocation ().get_height (), t.get_height ()) << "the track's strip is whole";
	EXPECT_LE (y + t.get_y () + t.get_height (), screen->get_height ());

	/* the master's, taller, scrolls down to its output button */
	MixerStrip* master = m->master_strip ();
	ASSERT_TRUE (master);
	Gtk::ScrolledWindow* pane = 0;
	for (Gtk::Widget* w = master; w && !pane; w = w->get_parent ()) {
		pane = dynamic_cast<Gtk::ScrolledWindow*> (w);
	}
	ASSERT_TRUE (pane) << "the master stands in a pane of its own";
	Gtk::Adjustment* v = pane->get_vadjustment ();
	v->set_value (v->get_upper () - v->get_page_size ());
	for (int i = 0; i < 20; ++i) {
		run_pending ();
		g_usleep (10000);
	}
	screenshot ("mixer-1366x768-master-scrolled");
	Gdk::Rectangle const out = shown_part (master->output_button, top);
	EXPECT_GT (out.get_height (), 10) << "the output button shows";
	EXPECT_EQ (master->output_button.get_allocation ().get_height (), out.get_height ()) << "whole";
	EXPECT_LE (y + out.get_y () + out.get_height (), screen->get_height ());
}
