/* One application object and one session for the video dialogs' tests,
 * whichever suite of the program runs first, with a test video made by the
 * real ffmpeg in the home folder. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/comboboxtext.h>

#include "sorrel/session.h"

#include "tests/app_fixture.h"
#include "video/tests/video_fixture.h"

class VideoSessionTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!ui) {
			if (!fresh_folders ("/tmp/mz-video-dialogs-XXXXXX")) {
				return;
			}
			start_ui ();
			char const* p = getenv ("PATH");
			saved_path = p ? p : "";
		}
		if (!ui->session ()) {
			start_session ();
		}
		ASSERT_TRUE (ui->session ());
		if (!Glib::file_test (home + "/in.mp4", Glib::FILE_TEST_EXISTS)) {
			ASSERT_TRUE (video_test::make_video (home + "/in.mp4"));
			ASSERT_TRUE (video_test::make_video (home + "/vga.mp4", 1, "640x480"));
		}
	}

	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		s = ui->session ();
	}

	void TearDown () override { setenv ("PATH", saved_path.c_str (), 1); }

	static std::vector<std::string> rows (Gtk::ComboBoxText& c)
	{
		std::vector<std::string> r;
		for (int i = 0; i < (int) c.get_model ()->children ().size (); ++i) {
			Glib::ustring t;
			c.get_model ()->children ()[i].get_value (0, t);
			r.push_back (t);
		}
		return r;
	}

	/* a dialog's answer, once its runs have ended */
	static int wait_response (Gtk::Dialog& d)
	{
		int got = 0;
		sigc::connection c = d.signal_response ().connect ([&got] (int r) { got = r; });
		run_until ([&got] () { return got != 0; }, 60000);
		c.disconnect ();
		return got;
	}

	static inline std::string saved_path;
	SORREL::Session* s = nullptr;
};
