/* The mixer on the screen it runs on, with a window manager: this program
 * runs under a virtual X server of 1366 x 768 and again under one of
 * 1920 x 1080 (its ctest entries say so), on a session of four audio
 * tracks, a MIDI track, a bus, a foldback bus and the monitor section, at
 * the strip scale that the start-up's strip scale check chooses for the
 * screen. The main window stays on the screen and every strip shows whole,
 * from its record button down to its output button, with nothing to
 * scroll, the monitor section with its level read-outs, also with its
 * processor box open; after the session is
 * opened again the master strip, the foldback strip and the monitor
 * section stand side by side inside the window. Windows open whole on
 * the screen: the add-tracks dialog at the pointer near the screen's
 * foot, the editor and the mixer in windows of their own (each at a size
 * that shows its lanes or its strips), and the main window as it grows. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gdkmm/screen.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/midi_track.h"
#include "sorrel/presentation_info.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "config/ui_configuration.h"
#include "console/marten_strip_fader.h"
#include "console/marten_vca_strips.h"
#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"
#include "mixer/foldback_strip.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "mixer/monitor_section.h"
#include "session_dialogs/add_route_dialog.h"
#include "tests/dialog_answers.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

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
	int const tw = top.get_allocation ().get_width (), th = top.get_allocation ().get_height ();
	bool meet;
	return r.intersect (Gdk::Rectangle (0, 0, tw, th), meet);
}

/* the screen the ctest entry asked for, as WIDTHxHEIGHTxDEPTH */
void
asked_screen (int& w, int& h)
{
	w = h = 0;
	char const* s = getenv ("MZ_XVFB_SCREEN");
	if (!s || sscanf (s, "%dx%d", &w, &h) != 2) {
		w = h = 0;
	}
}

/* the window, its window manager's frame and all, inside the screen */
::testing::AssertionResult
frame_on_screen (Gtk::Window& w)
{
	Glib::RefPtr<Gdk::Window> win = w.get_window ();
	if (!win || !w.get_mapped ()) {
		return ::testing::AssertionFailure () << w.get_title () << " is not shown";
	}
	Gdk::Rectangle f;
	win->get_frame_extents (f);
	Glib::RefPtr<Gdk::Screen> s = w.get_screen ();
	if (f.get_x () < 0 || f.get_y () < 0 || f.get_x () + f.get_width () > s->get_width () ||
	    f.get_y () + f.get_height () > s->get_height ()) {
		return ::testing::AssertionFailure () << w.get_title () << " at " << f.get_x () << "," << f.get_y ()
						      << ", " << f.get_width () << "x" << f.get_height ();
	}
	return ::testing::AssertionSuccess ();
}

/* whether a scrolled pane between w and its toplevel could scroll it up or down */
bool
scrolls_vertically (Gtk::Widget& w)
{
	for (Gtk::Widget* a = w.get_parent (); a; a = a->get_parent ()) {
		if (Gtk::ScrolledWindow* sw = dynamic_cast<Gtk::ScrolledWindow*> (a)) {
			Gtk::Adjustment* v = sw->get_vadjustment ();
			if (v->get_upper () - v->get_lower () > v->get_page_size () + 0.5) {
				return true;
			}
		}
	}
	return false;
}

} // namespace

class MixerScreenTest : public MixerFixture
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
		start_suite ("/tmp/mz-mixer-screen-XXXXXX", 4);
		if (!ui || !ui->session ()) {
			return;
		}
		ui->session ()->routes ().new_midi_track (1, "Keys");
		ui->session ()->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
		ui->session ()->routes ().new_audio_route (2, 2, nullptr, 1, "Cue",
							   SORREL::PresentationInfo::FoldbackBus);
		ActionManager::get_toggle_action ("Monitor", "UseMonitorSection")->set_active (true);
		run_pending ();
		/* the start-up's question about the strip scale, answered OK */
		UIConfiguration::instance ().set_marten_screen_height_warning (true);
		Answers ok;
		ok.steps = { { false, (int) GTK_RESPONSE_OK } };
		ok.start ();
		ui->marten_screensizing ();
		run_pending ();
	}

	static void TearDownTestSuite ()
	{
		MixerFixture::TearDownTestSuite ();
		if (wm > 0) {
			kill (wm, SIGTERM);
		}
	}

	void SetUp () override
	{
		Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
		int w, h;
		asked_screen (w, h);
		ASSERT_EQ (w, screen->get_width ()) << "the ctest entry gives the screen's size";
		ASSERT_EQ (h, screen->get_height ());
		/* the check's own scale for the screen: the console fits at it,
		 * with no step smaller */
		float const scale = floorf (20.f * ScreenSizer::instance ().suggested_scale) * 0.05f;
		float const chosen = (float) UIConfiguration::instance ().get_marten_strip_scale ();
		ASSERT_NEAR (scale, chosen, 1e-4f) << "the scale the check chose";
		ASSERT_NO_FATAL_FAILURE (show_mixer (5));
		only_the_main_window ();
	}

	/* the layout after the window manager's word */
	static void settle ()
	{
		for (int i = 0; i < 50; ++i) {
			run_pending ();
			g_usleep (10000);
		}
	}

	/* each widget whole in the main window, none over another */
	void expect_whole_side_by_side (std::vector<std::pair<std::string, Gtk::Widget*>> const& parts)
	{
		Gtk::Window& top = ui->main_window_ref ();
		std::vector<Gdk::Rectangle> shown;
		for (auto const& p : parts) {
			SCOPED_TRACE (p.first);
			Gtk::Widget& w = *p.second;
			Gdk::Rectangle const r = shown_part (w, top);
			EXPECT_EQ (w.get_allocation ().get_width (), r.get_width ()) << "whole across";
			EXPECT_EQ (w.get_allocation ().get_height (), r.get_height ()) << "whole down";
			EXPECT_GE (w.get_allocation ().get_width (), w.size_request ().width) << "not squeezed";
			for (size_t i = 0; i < shown.size (); ++i) {
				bool meet;
				Gdk::Rectangle (shown[i]).intersect (r, meet);
				EXPECT_FALSE (meet) << "over " << parts[i].first;
			}
			shown.push_back (r);
		}
	}
};

TEST_F (MixerScreenTest, TheMaximisedMixerShowsWholeStripsWithNothingToScroll)
{
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	Gtk::Window& top = ui->main_window_ref ();
	/* as the check's answer left it: no smaller than its contents */
	settle ();
	EXPECT_GE (top.get_height (), top.size_request ().height) << "the window shows what it holds";
	EXPECT_GE (top.get_height (), m->contents ().size_request ().height + 80)
		<< "the editor in the same window has room for its lanes";

	top.maximize ();
	ASSERT_TRUE (run_until (
		[&] { return top.get_window () && (top.get_window ()->get_state () & Gdk::WINDOW_STATE_MAXIMIZED); }));
	settle ();

	int x, y;
	top.get_window ()->get_origin (x, y);
	EXPECT_LE (y + top.get_height (), screen->get_height ())
		<< "the window is no taller than the screen: at " << y << ", " << top.get_height () << " high, for "
		<< m->contents ().size_request ().height << " of mixer and "
		<< m->monitor_section ().size_request ().height << " of monitor section";
	EXPECT_LE (top.size_request ().height, top.get_height ()) << "and its contents fit it";
	/* the monitor section's level read-outs show whole at every height */
	MonitorSection& mon = m->monitor_section ();
	for (SorrelWidgets::SorrelDisplay* d : { &mon.monitor_level_display (), &mon.dim_level_display (),
						 &mon.solo_boost_level_display (), &mon.solo_cut_level_display () }) {
		EXPECT_TRUE (d->get_mapped ());
		Gdk::Rectangle const r = shown_part (*d, top);
		EXPECT_EQ (d->get_allocation ().get_height (), r.get_height ()) << "a read-out whole";
		EXPECT_LE (y + r.get_y () + r.get_height (), screen->get_height ());
	}
	screenshot ("mixer-" + std::to_string (screen->get_width ()) + "x" + std::to_string (screen->get_height ()));
	/* the monitor's processor box open: the window still fits the screen */
	Glib::RefPtr<Gtk::ToggleAction> box =
		ActionManager::get_toggle_action ("Monitor", "toggle-monitor-processor-box");
	box->set_active (true);
	settle ();
	EXPECT_LE (top.size_request ().height, top.get_height ()) << "the contents fit with the processor box";
	EXPECT_LE (y + top.get_height (), screen->get_height ());
	box->set_active (false);
	settle ();

	for (std::string const name : { "Track 1", "Bus", "Master" }) {
		SCOPED_TRACE (name);
		MixerStrip* ms = name == "Master" ? m->master_strip () : strip (name);
		ASSERT_TRUE (ms);
		EXPECT_FALSE (scrolls_vertically (*ms)) << "no pane scrolls up and down";
		Gdk::Rectangle const whole = shown_part (*ms, top);
		EXPECT_EQ (ms->get_allocation ().get_height (), whole.get_height ()) << "the strip is whole";
		EXPECT_LE (y + whole.get_y () + whole.get_height (), screen->get_height ());
		if (ms->route ()->is_master ()) {
			Gdk::Rectangle const out = shown_part (ms->output_button, top);
			EXPECT_GT (out.get_height (), 10) << "the output button shows";
			EXPECT_EQ (ms->output_button.get_allocation ().get_height (), out.get_height ()) << "whole";
		}
		if (ms->route ()->is_track ()) {
			Gdk::Rectangle const in = shown_part (ms->input_button, top);
			EXPECT_GT (in.get_height (), 10) << "the input button shows";
			EXPECT_EQ (ms->input_button.get_allocation ().get_height (), in.get_height ());
		}
	}
	top.unmaximize ();
	settle ();
}

TEST_F (MixerScreenTest, AfterTheSessionOpensAgainTheOutputStripsStandSideBySide)
{
	ASSERT_EQ (0, s->state ().save_state (""));
	/* as at a start: the session opens before the window shows */
	Gtk::Window& top = ui->main_window_ref ();
	top.hide ();
	run_pending ();
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	top.show ();
	ASSERT_NO_FATAL_FAILURE (show_mixer (4));
	ASSERT_TRUE (run_until ([&] {
		return m->master_strip () && m->master_strip ()->get_mapped () && m->foldback_strip () &&
		       m->foldback_strip ()->get_mapped () && m->monitor_section ().get_mapped ();
	}));
	settle ();
	std::vector<std::pair<std::string, Gtk::Widget*>> const outputs = {
		{ "master strip", m->master_strip () },
		{ "foldback strip", m->foldback_strip () },
		{ "monitor section", &m->monitor_section () },
	};
	{
		SCOPED_TRACE ("as opened");
		expect_whole_side_by_side (outputs);
	}
	/* not the background: the master strip draws its face */
	Glib::RefPtr<Gdk::Pixbuf> p;
	PixelBox const face = grab_face (*m->master_strip (), p);
	EXPECT_GT (colours_in (p, face), 50u) << "the master strip is drawn where it stands";

	/* at the smallest size the window allows, and wider again */
	top.resize (1, 1);
	settle ();
	{
		SCOPED_TRACE ("at the smallest size");
		expect_whole_side_by_side (outputs);
	}
	top.resize (Gdk::Screen::get_default ()->get_width () * 9 / 10, top.get_height ());
	settle ();
	{
		SCOPED_TRACE ("wider");
		expect_whole_side_by_side (outputs);
	}

	/* the strip scale a step up, as in Preferences, and back: the strips
	 * take their new sizes and the window its new height */
	UIConfiguration& config = UIConfiguration::instance ();
	double const chosen = config.get_marten_strip_scale ();
	for (double const scale : { chosen + 0.1, chosen }) {
		SCOPED_TRACE ("at strip scale " + std::to_string (scale));
		config.set_marten_strip_scale (scale);
		top.resize (1, 1);
		settle ();
		for (MixerStrip* ms : { strip ("Track 1"), m->master_strip () }) {
			EXPECT_EQ ((int) (104 * (float) scale), ms->get_allocation ().get_width ());
			EXPECT_EQ ((int) (328 * (float) scale), ms->fader_section ()->get_allocation ().get_height ())
				<< "the fader section at its scaled height";
		}
		expect_whole_side_by_side (outputs);
	}
}

TEST_F (MixerScreenTest, TheAddTracksDialogOpensWholeAtThePointerNearTheFoot)
{
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	ASSERT_TRUE (move_pointer (screen->get_width () - 20, screen->get_height () - 10));
	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	AddRouteDialog* d = 0;
	ASSERT_TRUE (run_until ([&] { return (d = ui->add_route_dialog_ptr ()) && d->get_mapped (); }));
	settle ();
	EXPECT_TRUE (run_until ([&] { return frame_on_screen (*d); })) << frame_on_screen (*d).message ();
	d->hide ();
	run_pending ();
}

TEST_F (MixerScreenTest, TheEditorAndTheMixerInWindowsOfTheirOwnShowTheirLanesAndStrips)
{
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	EditorCommands& ed = *EditorCommands::instance ();
	ActionManager::get_action ("Common", "detach-editor")->activate ();
	Gtk::Window* ew = 0;
	ASSERT_TRUE (run_until ([&] { return (ew = ed.get (false)) && ew->get_mapped (); }));
	settle ();
	EXPECT_TRUE (frame_on_screen (*ew)) << frame_on_screen (*ew).message ();
	RouteTimeAxisView* lane = ed.rtav_from_route (route ("Track 2"));
	ASSERT_TRUE (lane);
	Gdk::Rectangle const shown = shown_part (lane->controls_event_box (), *ew);
	EXPECT_EQ (lane->controls_event_box ().get_allocation ().get_height (), shown.get_height ())
		<< "the second track's lane header shows whole in a window of " << ew->get_width () << "x"
		<< ew->get_height ();

	ActionManager::get_action ("Common", "detach-mixer")->activate ();
	Gtk::Window* mw = 0;
	ASSERT_TRUE (run_until ([&] { return (mw = m->get (false)) && mw->get_mapped (); }));
	settle ();
	EXPECT_TRUE (frame_on_screen (*mw)) << frame_on_screen (*mw).message ();
	EXPECT_LE (mw->get_width (), screen->get_width ());
	for (MixerStrip* ms : { strip ("Track 1"), strip ("Bus"), m->master_strip () }) {
		SCOPED_TRACE (ms->name ());
		Gdk::Rectangle const r = shown_part (*ms, *mw);
		EXPECT_EQ (ms->get_allocation ().get_height (), r.get_height ()) << "whole down";
		EXPECT_EQ (ms->get_allocation ().get_width (), r.get_width ()) << "whole across";
	}

	ActionManager::get_action ("Common", "attach-mixer")->activate ();
	ActionManager::get_action ("Common", "attach-editor")->activate ();
	ASSERT_TRUE (run_until ([&] { return !m->window_visible () && !ed.window_visible (); }));
	run_pending ();
}

TEST_F (MixerScreenTest, TheMainWindowThatGrowsWithTheConsoleStaysOnTheScreen)
{
	Gtk::Window& top = ui->main_window_ref ();
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	UIConfiguration& config = UIConfiguration::instance ();
	double const chosen = config.get_marten_strip_scale ();
	/* smaller strips, and the window down at the screen's foot */
	config.set_marten_strip_scale (chosen - 0.05);
	top.resize (1, 1);
	settle ();
	Gdk::Rectangle f;
	top.get_window ()->get_frame_extents (f);
	top.move (f.get_x (), screen->get_height () - f.get_height ());
	settle ();
	ASSERT_TRUE (frame_on_screen (top)) << frame_on_screen (top).message ();
	/* the strips back at the chosen scale: the window grows, and stays on the screen */
	config.set_marten_strip_scale (chosen);
	settle ();
	EXPECT_TRUE (run_until ([&] { return frame_on_screen (top); })) << frame_on_screen (top).message ();
}

/* The gain and peak readouts stand side by side in the strip's width: a
 * peak as long as "-153.5" shows whole at every scale the check chooses,
 * down to the smallest. */
TEST_F (MixerScreenTest, ThePeakReadoutShowsWholeAtSmallStripScales)
{
	UIConfiguration& config = UIConfiguration::instance ();
	double const chosen = config.get_marten_strip_scale ();
	MixerStrip* ms = strip ("Track 1");
	ASSERT_TRUE (ms);
	Gtk::Entry& peak = ms->gpm.peak_display;
	for (double const scale : { 1.0, 0.9, 0.8, 0.7, chosen }) {
		SCOPED_TRACE ("at strip scale " + std::to_string (scale));
		config.set_marten_strip_scale (scale);
		ui->main_window_ref ().resize (1, 1);
		settle ();
		peak.set_text ("-153.5");
		settle ();
		int w, h;
		peak.get_layout ()->get_pixel_size (w, h);
		/* what the entry's frame and inner border leave of its width */
		int const room = peak.get_allocation ().get_width () - 2 * peak.get_style ()->get_xthickness () - 4;
		EXPECT_LE (w, room) << "the text is " << w << " wide in " << room;
		EXPECT_EQ (peak.get_allocation ().get_width (), shown_part (peak, ui->main_window_ref ()).get_width ());
	}
	config.set_marten_strip_scale (chosen);
	ui->main_window_ref ().resize (1, 1);
	settle ();
}
