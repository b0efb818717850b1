/* The splash window, and how dialogs and message boxes keep it out of
 * their way. */
#include "tests/ui_fixture.h"

#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <glibmm/miscutils.h>

#include "kiln/failed_constructor.h"
#include "sorrel/gui_support.h"

#include "app/screensaver.h"
#include "app/sorrel_ui.h"
#include "app/splash.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "config/sorrel_window.h"

namespace {

// The splash is one per process and outlives a test body, so what a test leaves standing would
// reach the next one; the fixture therefore settles the data path before each test and drops the
// splash after it.
class SplashTest : public UITest
{
protected:
	// The path is set anew each time because MissingImageThrowsEveryTime points it elsewhere and
	// setenv lasts for the whole process. Without MZ_RESOURCES the assertion fails here and the
	// test body is not run.
	void SetUp ()
	{
		const char* res = getenv ("MZ_RESOURCES");
		ASSERT_TRUE (res);
		setenv ("SORREL_DATA_PATH", res, 1);
	}
	void TearDown () { Splash::drop (); }
};

// Counts the responses that reach the dialog's own handler, then passes them on so that the base
// class still acts on them.
struct CountingDialog : public SorrelDialog {
	CountingDialog ()
		: SorrelDialog ("counting")
	{
	}
	int responses = 0;
	void on_response (int id)
	{
		++responses;
		SorrelDialog::on_response (id);
	}
};

} // namespace

TEST_F (SplashTest, LifeCycle)
{
	EXPECT_FALSE (Splash::exists ());
	Splash::drop (); /* nothing to drop */
	Splash* s = Splash::instance ();
	ASSERT_TRUE (s);
	EXPECT_TRUE (Splash::exists ());
	EXPECT_EQ (s, Splash::instance ());
	EXPECT_FALSE (s->get_visible ()) << "built, not shown";
	Splash::drop ();
	EXPECT_FALSE (Splash::exists ());
}

TEST_F (SplashTest, MissingImageThrowsEveryTime)
{
	// The temporary folder is expected to hold no splash image.
	setenv ("SORREL_DATA_PATH", Glib::get_tmp_dir ().c_str (), 1);
	testing::internal::CaptureStderr ();
	EXPECT_THROW (Splash::instance (), failed_constructor);
	// The second call must throw as well: a failed construction may not leave a half-made instance
	// for later callers.
	EXPECT_THROW (Splash::instance (), failed_constructor);
	EXPECT_NE (std::string::npos,
		   testing::internal::GetCapturedStderr ().find ("Cannot find splash screen image file"));
	EXPECT_FALSE (Splash::exists ());
}

TEST_F (SplashTest, BootMessagesShowTheWindowWithTheTextInBold)
{
	Splash* s = Splash::instance ();
	SORREL::BootMessage ("Loading <Song> & more"); /* from the GUI thread: delivered at once */
	EXPECT_TRUE (s->get_visible ());
	EXPECT_TRUE (s->get_mapped ());
	// The text is escaped before it goes between the bold tags; otherwise <Song> would be read as
	// markup.
	EXPECT_EQ ("<b>Loading &lt;Song&gt; &amp; more</b>", s->message_markup ());

	s->hide ();
	EXPECT_FALSE (s->get_visible ());
	s->message ("again");
	EXPECT_TRUE (s->get_visible ()) << "a message brings it back";
}

TEST_F (SplashTest, BootMessageFromAnotherThreadArrivesInTheGuiThread)
{
	Splash* s = Splash::instance ();
	std::thread t ([] { SORREL::BootMessage ("from a worker"); });
	t.join ();
	// The join makes sure the message was sent already, so a hidden window here means it is
	// queued, not late.
	EXPECT_FALSE (s->get_visible ()) << "nothing happens before the loop runs";
	run_pending ();
	EXPECT_EQ ("<b>from a worker</b>", s->message_markup ());
	EXPECT_TRUE (s->get_visible ());
}

TEST_F (SplashTest, PopFrontNeedsARealizedWindow)
{
	Splash* s = Splash::instance ();
	s->pop_front ();
	EXPECT_FALSE (s->get_visible ()) << "not realized yet";
	s->display ();
	// The splash stands in for the window to make way for. It is hidden but stays realized, which
	// is why pop_front works this time.
	s->pop_back_for (*s);
	EXPECT_FALSE (s->get_visible ());
	s->pop_front ();
	EXPECT_TRUE (s->get_visible ());
}

TEST_F (SplashTest, DialogsPushAndPopTheSplash)
{
	{
		/* no splash: nothing to push */
		SorrelDialog d ("first");
		d.show ();
		EXPECT_FALSE (d.splash_pushed ());
		EXPECT_TRUE (d.ui_sensitive ());
		EXPECT_FALSE (Splash::exists ()) << "a dialog never makes one";
	}

	Splash* s = Splash::instance ();
	s->display ();
	SorrelDialog a ("a");
	SorrelDialog b ("b");
	a.show ();
	EXPECT_TRUE (a.splash_pushed ());
	EXPECT_FALSE (s->get_visible ());
	b.show ();
	// The flag marks the one dialog that hid the splash, and only that one brings it back.
	EXPECT_FALSE (b.splash_pushed ()) << "the splash was hidden already";
	b.response (Gtk::RESPONSE_OK);
	EXPECT_FALSE (s->get_visible ()) << "b did not push it";
	a.pop_splash ();
	// A second pop has no effect, as the first cleared the flag.
	a.pop_splash ();
	EXPECT_TRUE (s->get_visible ());
	EXPECT_FALSE (a.splash_pushed ());

	{
		SorrelDialog never_answered ("c");
		never_answered.show ();
		EXPECT_FALSE (s->get_visible ());
	}
	EXPECT_TRUE (s->get_visible ()) << "the destructor gives it back";

	SorrelMessageDialog m ("note");
	m.show ();
	EXPECT_TRUE (m.splash_pushed ());
	m.hide ();
	EXPECT_TRUE (s->get_visible ());

	// Which show () runs depends on the static type here, so the call through the base reference
	// passes by the splash handling.
	Gtk::MessageDialog& plain = m;
	plain.show ();
	EXPECT_FALSE (m.splash_pushed ()) << "through the toolkit's type: no splash handling";
	EXPECT_TRUE (s->get_visible ());
}

TEST_F (SplashTest, CloseAllHidesDialogsAndToolWindowsButNotMessageBoxes)
{
	CountingDialog d;
	SorrelWindow w ("tool");
	SorrelMessageDialog m ("note");
	bool signalled = false;
	d.signal_response ().connect ([&signalled] (int) { signalled = true; });
	d.show ();
	w.show ();
	m.show ();
	run_pending ();

	SORREL_UI::CloseAllDialogs ();
	EXPECT_FALSE (d.get_visible ());
	EXPECT_FALSE (w.get_visible ());
	EXPECT_TRUE (m.get_visible ());
	// Closing hides the window without emitting a response, so neither the handler nor the
	// connected slot runs.
	EXPECT_EQ (0, d.responses) << "its own response handling does not run";
	EXPECT_FALSE (signalled);

	// The same dialog can be shown and answered afterwards, which also proves that the counter
	// works.
	d.show ();
	d.response (Gtk::RESPONSE_OK);
	EXPECT_EQ (1, d.responses);
	EXPECT_FALSE (d.get_visible ());
}

TEST_F (SplashTest, DisplaySleepIsHeldAndReleased)
{
	Display* dpy = GDK_DISPLAY_XDISPLAY (gdk_display_get_default ());
	int timeout, interval, blank, expose;
	// Known values, so that the restored timeout can be told from a default. XSync waits until the
	// server has taken them.
	XSetScreenSaver (dpy, 600, 30, DefaultBlanking, DefaultExposures);
	XSync (dpy, False);

	SORREL_UI_UTILS::inhibit_screensaver (false);
	EXPECT_FALSE (SORREL_UI_UTILS::screensaver_inhibited ()) << "releasing nothing does nothing";

	SORREL_UI_UTILS::inhibit_screensaver (true);
	// The second hold must not store the settings again: it would read the timeout of 0 set by the
	// first, and the release would restore 0 instead of 600. Holds do not add up either; one
	// release ends both.
	SORREL_UI_UTILS::inhibit_screensaver (true);
	XGetScreenSaver (dpy, &timeout, &interval, &blank, &expose);
	EXPECT_EQ (0, timeout);
	EXPECT_TRUE (SORREL_UI_UTILS::screensaver_inhibited ());

	SORREL_UI_UTILS::inhibit_screensaver (false);
	XGetScreenSaver (dpy, &timeout, &interval, &blank, &expose);
	EXPECT_EQ (600, timeout) << "the settings from before, even after two holds";
	EXPECT_FALSE (SORREL_UI_UTILS::screensaver_inhibited ());
}
