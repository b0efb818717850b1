/* The video tests' fixture: the program with a session, a video server
 * of the test's own serving a ten-second video at 25 frames per second,
 * and a video monitor program of the test's own, a script that keeps
 * every command line it gets. */
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <curl/curl.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"
#include "tableau/image.h"

#include "editor/drags/editor_drag_video.h"
#include "editor/editor.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/wav_file.h"
#include "video/add_video_dialog.h"
#include "video/tests/fake_video_server.h"
#include "video/video_image_frame.h"
#include "video/video_monitor.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

inline char const fake_monitor[] = "#!/bin/sh\n"
				   "if [ \"$1\" = \"--version\" ]; then echo \"pellum version 0.8.1\"; exit 0; fi\n"
				   "echo \"ARGS $*\" >> \"$PM_LOG\"\n"
				   "while IFS= read -r line; do\n"
				   "  echo \"$line\" >> \"$PM_LOG\"\n"
				   "  case \"$line\" in\n"
				   "    \"get ontop\") echo \"@201 windowontop=1# on\";;\n"
				   /* as a monitor that has no transport of its own to follow */
				   "    \"jack connect\") [ -n \"$PM_NO_TRANSPORT\" ] &&\n"
				   "      echo \"@501 jack=not supported, follow by seeks\";;\n"
				   "    quit) exit 0;;\n"
				   "  esac\n"
				   "done\n";

class VideoTest : public AppFixture
{
protected:
	static inline FakeVideoServer* server = nullptr;
	static inline std::string log;
	Editor* ed = nullptr;
	VideoTimeLine* tl = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		curl_global_init (CURL_GLOBAL_DEFAULT);
		start_on_new_session ("/tmp/mz-videotl-XXXXXX");
		server = new FakeVideoServer;
		SORREL::Config->set_video_server_url (server->url () + "/");
		SORREL::Config->set_video_server_docroot ("/");
		SORREL::Config->set_video_advanced_setup (true);
		/* a video monitor that keeps the commands it gets */
		std::string const exe = home + "/fake-pellum";
		std::ofstream (exe) << fake_monitor;
		chmod (exe.c_str (), 0755);
		log = home + "/commands.log";
		setenv ("PM_LOG", log.c_str (), 1);
		SORREL::Config->set_pellum_binary (exe);
		dynamic_cast<Editor*> (ui->editor_ptr ())->video_timeline ()->find_pellum ();
		run_pending ();
	}

	static void TearDownTestSuite ()
	{
		if (ui && ui->editor_ptr ()) {
			dynamic_cast<Editor*> (ui->editor_ptr ())->video_timeline ()->close_session ();
		}
		delete server;
		remove_home ();
	}

	void SetUp ()
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		ASSERT_TRUE (ed);
		ASSERT_TRUE (show_editor ());
		tl = ed->video_timeline ();
		s = ui->session ();
		/* an earlier test's open-video may have left the monitor running */
		toggle ("TogglePellumView")->set_active (false);
		if (tl->monitor_running ()) {
			tl->close_video_monitor ();
		}
		ASSERT_TRUE (run_until ([this] { return !tl->monitor_running (); }, 10000));
		std::ofstream (log, std::ios::trunc);
		s->config.set_use_video_file_fps (true);
		ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler")->set_active (true);
		server->set_frame_status (0);
		server->clear_paths ();
		/* 25 frames per second, 250 frames: ten seconds */
		server->set_info ("1,x,y,1.5,25,250\n");
		ASSERT_TRUE (tl->video_file_info (home + "/clip one.mov", true));
		ed->reset_zoom (100);
		ed->reset_x_origin (0);
		run_pending ();
	}

	/* back to the fixture's server, for a test that starts one of its own,
	 * however the test ends */
	static std::shared_ptr<void> back_to_the_fixtures_server ()
	{
		return std::shared_ptr<void> (nullptr, [] (void*) {
			ui->stop_video_server (false);
			SORREL::Config->set_show_video_server_dialog (false);
			SORREL::Config->set_video_server_url (server->url () + "/");
			SORREL::Config->set_video_server_docroot ("/");
			SORREL::Config->set_video_advanced_setup (true);
			run_pending ();
		});
	}

	float apv () const { return (float) s->sample_rate () / 25.f; }

	/* the frames placed inside the visible page */
	std::vector<VideoImageFrame*> visible () const
	{
		std::vector<VideoImageFrame*> v;
		for (VideoImageFrame* f : tl->frames ()) {
			/* whole thumbnails only */
			int64_t const p = f->get_sample_position ();
			int64_t const w =
				(int64_t) (f->image_item ()->bounding_box ().width () * ed->get_current_zoom ());
			if (p >= ed->leftmost_sample () &&
			    p + w < ed->leftmost_sample () + ed->current_page_samples ()) {
				v.push_back (f);
			}
		}
		std::sort (v.begin (), v.end (), [] (VideoImageFrame* a, VideoImageFrame* b) {
			return a->get_sample_position () < b->get_sample_position ();
		});
		return v;
	}

	static std::vector<std::string> commands ()
	{
		std::vector<std::string> v;
		std::ifstream in (log);
		for (std::string l; std::getline (in, l);) {
			v.push_back (l);
		}
		return v;
	}

	static bool sent (std::string const& line)
	{
		for (std::string const& c : commands ()) {
			if (c == line) {
				return true;
			}
		}
		return false;
	}

	/* the frames of the seeks sent, in order */
	static std::vector<long> seeks ()
	{
		std::vector<long> v;
		for (std::string const& c : commands ()) {
			if (c.compare (0, 5, "seek ") == 0) {
				v.push_back (atol (c.c_str () + 5));
			}
		}
		return v;
	}

	static Glib::RefPtr<Gtk::ToggleAction> toggle (char const* name)
	{
		return ActionManager::get_toggle_action ("Editor", name);
	}

	static uint32_t rgb (FakeVideoServer::Colour c) { return (uint32_t) c.r << 16 | (uint32_t) c.g << 8 | c.b; }

	static bool near (uint32_t a, uint32_t b, int tolerance = 2)
	{
		for (int sh = 0; sh < 24; sh += 8) {
			if (std::abs ((int) (a >> sh & 0xff) - (int) (b >> sh & 0xff)) > tolerance) {
				return false;
			}
		}
		return true;
	}

	/* the colour inside a thumbnail, away from its left line and cross */
	uint32_t shown (Glib::RefPtr<Gdk::Pixbuf> const& pic, VideoImageFrame* f) const
	{
		SorrelCanvas::Rect const r = f->image_item ()->bounding_box ();
		SorrelCanvas::Duple const at =
			f->image_item ()->item_to_window (SorrelCanvas::Duple (r.width () / 2, r.height () / 4));
		return pixel_at (pic, (int) at.x, (int) at.y);
	}

	/* true once every visible thumbnail shows the colour want gives it */
	template <typename F>
	bool lane_shows (F want, int tolerance = 2)
	{
		for (int i = 0; i < 200; ++i) {
			run_pending ();
			std::vector<VideoImageFrame*> const v = visible ();
			if (!v.empty ()) {
				Glib::RefPtr<Gdk::Pixbuf> pic = grab_pixels (*ed->track_canvas ());
				bool all = true;
				for (VideoImageFrame* f : v) {
					all = all && near (shown (pic, f), want (f), tolerance);
				}
				if (all) {
					return true;
				}
			}
			g_usleep (20000);
		}
		return false;
	}
};
