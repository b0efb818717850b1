/* The application object over the dummy engine: status readouts, saved
 * window-state lookups, a session set up and torn down, and quitting. */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_watch.h"
#include "sorrel/disk_reader.h"
#include "sorrel/disk_writer.h"
#include "sorrel/file_source.h"
#include "sorrel/latent.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/transport_master.h"

#include "app/sorrel_ui.h"
#include "config/actions.h"
#include "config/command_line.h"
#include "config/sorrel_dialog.h"
#include "controls/sorrel_button.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "transport/shuttle_control.h"

// shared by this program's files, so not an unnamed namespace
namespace app_test {

class AppTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (fresh_folders ("/tmp/mz-app-XXXXXX")) {
			start_ui ();
		}
	}

	/* runs the GUI loop until cond holds, for a bounded number of rounds:
	 * notices from other threads arrive through it */
	template <class F>
	static bool run_until (F cond)
	{
		for (int i = 0; i < 30000; ++i) {
			run_pending ();
			if (cond ()) {
				return true;
			}
			g_usleep (1000);
		}
		return false;
	}

	static int start_engine (float rate)
	{
		SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
		e->stop ();
		if (!e->current_backend ()) {
			e->set_backend ("None (Dummy)", "test", "");
		}
		e->set_sample_rate (rate);
		return e->start ();
	}

	static std::string read_file (std::string const& p)
	{
		std::ifstream f (p);
		std::stringstream s;
		s << f.rdbuf ();
		return s.str ();
	}
};

} // namespace app_test
using namespace app_test;

// shared by this program's files, so not an unnamed namespace
namespace app_test {

inline std::vector<GtkWidget*>
visible_message_boxes ()
{
	std::vector<GtkWidget*> r;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		if (GTK_IS_MESSAGE_DIALOG (l->data) && gtk_widget_get_visible (GTK_WIDGET (l->data))) {
			r.push_back (GTK_WIDGET (l->data));
		}
	}
	g_list_free (tops);
	return r;
}

} // namespace app_test
using namespace app_test;

// shared by this program's files, so not an unnamed namespace
namespace app_test {

/* answers the first message box shown with a given response */
struct Responder {
	int response;
	std::string text;
	bool answer ()
	{
		std::vector<GtkWidget*> shown = visible_message_boxes ();
		if (shown.empty ()) {
			return true;
		}
		gchar* t = 0;
		g_object_get (shown[0], "text", &t, NULL);
		text = t ? t : "";
		g_free (t);
		gtk_dialog_response (GTK_DIALOG (shown[0]), response);
		return false;
	}
};

} // namespace app_test
using namespace app_test;
