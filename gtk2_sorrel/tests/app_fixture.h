/* The whole application object for a test program of its own, over a
 * fresh user configuration folder and the run tree's resources. */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <string>

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/playlist.h"
#include "sorrel/record_enable_control.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "guikit/action_manager.h"

#include "app/sorrel_ui.h"
#include "tests/pointer_event.h"

class Editor;

namespace SorrelTest {
class JackTestServer;
}

class AppFixture : public ::testing::Test
{
protected:
	static inline SORREL_UI* ui = nullptr;
	static inline std::string home;

	/* tmpl is a folder name ending in XXXXXX, as for mkdtemp */
	static bool fresh_folders (std::string tmpl)
	{
		home = mkdtemp (&tmpl[0]);
		/* the application object lives until the program ends, so the
		 * folder goes then */
		static bool removal_registered = false;
		if (!removal_registered) {
			removal_registered = true;
			std::atexit ([] {
				std::error_code ec;
				std::filesystem::remove_all (home, ec);
			});
		}
		setenv ("XDG_CONFIG_HOME", (home + "/cfg").c_str (), 1);
		char const* res = getenv ("MZ_RESOURCES");
		EXPECT_TRUE (res);
		if (!res) {
			return false;
		}
		setenv ("SORREL_CONFIG_PATH", res, 1);
		setenv ("SORREL_DATA_PATH", res, 1);
		return true;
	}

	static void start_ui ()
	{
		static int argc = 1;
		static char arg0[] = "MartenZeta";
		static char* argv_[] = { arg0, 0 };
		static char** argv = argv_;
		ui = new SORREL_UI (&argc, &argv, "/nonexistent");
	}

	/* the dummy back end running at 48 kHz */
	static void start_engine ()
	{
		SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
		e->set_backend ("None (Dummy)", "test", "");
		e->set_sample_rate (48000);
		ASSERT_EQ (0, e->start ());
	}

	/* the dummy back end running and a new session "Song" in the home folder */
	static void start_session ()
	{
		ASSERT_NO_FATAL_FAILURE (start_engine ());
		ui->post_engine ();
		SORREL::BusProfile bp;
		ASSERT_EQ (0, ui->build_session (home + "/Song", "Song", "", bp, true));
		run_pending ();
	}

	/* the program and a new session in a fresh folder made from tmpl */
	static void start_on_new_session (std::string const& tmpl)
	{
		if (!fresh_folders (tmpl)) {
			return;
		}
		start_ui ();
		start_session ();
	}

	/* The program on a JACK server of the suite's own (48 kHz, 256 frames,
	 * two capture and two playback ports) with a new session "Song" in a
	 * fresh folder made from tmpl; no server without jackd. A server in
	 * step with its clients (synced) delays the engine's cycle on a loaded
	 * machine instead of skipping it. before_engine runs once the program
	 * is made; client names the program's JACK client (empty: its own
	 * name). Defined in jack_app_fixture.h, for the programs that run a
	 * server. */
	static inline SorrelTest::JackTestServer* jack_server = nullptr;
	static void start_on_jack_session (std::string const& tmpl, bool synced,
					   std::function<void ()> const& before_engine = {},
					   std::string const& client = "test");
	/* the engine and the server stopped, the folder gone */
	static void stop_jack_session ();

	/* the current session's saved state opened again in its place */
	static void reload_session ()
	{
		std::string const path = ui->session ()->path (), name = ui->session ()->snapshot_name ();
		ASSERT_EQ (0, ui->load_session (path, name));
		run_pending ();
		ASSERT_TRUE (ui->session ());
	}

	static void remove_home ()
	{
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}

	template <class F>
	static bool run_until (F cond, int tries = 20000)
	{
		for (int i = 0; i < tries; ++i) {
			run_pending ();
			if (cond ()) {
				return true;
			}
			g_usleep (1000);
		}
		return false;
	}

	/* A take of more than `length` samples recorded on a new track `name`
	 * from where the transport stands; none if it did not arrive. */
	static boost::shared_ptr<SORREL::AudioTrack> record_take (SORREL::Session* s, std::string const& name,
								  SORREL::samplecnt_t length)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		if (tl.size () != 1) {
			return {};
		}
		boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
		t->rec_enable_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
		s->record ().maybe_enable_record ();
		SORREL::samplepos_t const from = s->transport ().transport_sample ();
		s->transport ().request_transport_speed (1.0);
		bool const rolled = run_until ([&] { return s->transport ().transport_sample () > from + length; });
		s->transport ().request_stop ();
		bool const in = run_until (
			[&] { return s->transport ().transport_stopped () && t->playlist ()->n_regions () == 1; });
		t->rec_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		if (!rolled || !in || s->record ().last_capture ().empty ()) {
			return {};
		}
		return t;
	}

	/* the pointer's clicks go to the main window: nothing else on screen */
	static void only_the_main_window ()
	{
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w != &ui->main_window_ref () && w->get_visible () &&
			    w->property_type () == Gtk::WINDOW_TOPLEVEL) {
				w->hide ();
			}
		}
		ui->main_window_ref ().present ();
		run_pending ();
	}

	/* the editor's tab in a main window of 1200 x 700, true once its canvas
	 * shows (callers include the editor's header) */
	template <typename E = Editor>
	static bool show_editor ()
	{
		E* ed = dynamic_cast<E*> (ui->editor_ptr ());
		if (!ed) {
			return false;
		}
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		return run_until (
			[ed] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; });
	}

	/* a drag held by the editor: a press at from, four motions on to to,
	 * then the release, or with release false nothing more (the caller
	 * aborts); callers include the editor's and the drags' headers */
	template <typename E = Editor, typename D>
	static void drag_in_steps (D* d, SorrelCanvas::Duple from, SorrelCanvas::Duple to, unsigned state = 0,
				   bool release = true)
	{
		E* ed = dynamic_cast<E*> (ui->editor_ptr ());
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, from, state);
		ed->drags ()->set (d, &p);
		for (int i = 1; i <= 4; ++i) {
			SorrelCanvas::Duple const m (from.x + (to.x - from.x) * i / 4,
						     from.y + (to.y - from.y) * i / 4);
			GdkEvent e = pointer_event (GDK_MOTION_NOTIFY, m, state | GDK_BUTTON1_MASK);
			ed->drags ()->motion_handler (&e, false);
			run_pending ();
		}
		if (release) {
			GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, to, state | GDK_BUTTON1_MASK);
			ed->drags ()->end_grab (&r);
		}
		run_pending ();
	}

	/* a picture of the screen into MZ_SCREENSHOT_DIR when that is set */
	static void screenshot (std::string const& name)
	{
		if (const char* dir = getenv ("MZ_SCREENSHOT_DIR")) {
			g_mkdir_with_parents (dir, 0755);
			for (int i = 0; i < 30; ++i) {
				run_pending ();
				g_usleep (10000);
			}
			std::string const cmd = std::string ("import -window root ") + dir + "/" + name + ".png";
			if (system (cmd.c_str ()) != 0) {
				ADD_FAILURE () << cmd;
			}
		}
	}
};
