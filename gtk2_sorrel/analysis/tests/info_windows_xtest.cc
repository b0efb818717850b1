/* The small windows of the analysis area in real windows: the simple
 * progress dialog, the idle-timing statistics and the About box with
 * its build configuration. */
#include "tests/gtk_fixture.h"

#include <string>

#include <glibmm/main.h>
#include <gtkmm.h>

#include "sorrel/sorrel.h"

#include "analysis/about.h"
#include "analysis/idle_o_meter.h"
#include "analysis/simple_progress_dialog.h"

namespace {

class InfoWindowsTest : public GtkTest
{
protected:
	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}
};

} // namespace

/* The bar follows the work; Cancel only calls its slot, the dialog stays. */
TEST_F (InfoWindowsTest, SimpleProgress)
{
	int cancelled = 0;
	SimpleProgressDialog d ("Polarity Analysis", [&] () { ++cancelled; });
	d.show ();
	run_pending ();
	EXPECT_EQ (d.get_title (), "Polarity Analysis");
	EXPECT_TRUE (d.get_modal ());
	d.update_progress (1, 4);
	EXPECT_DOUBLE_EQ (d.bar ().get_fraction (), 0.25);
	d.update_progress (4, 4);
	EXPECT_DOUBLE_EQ (d.bar ().get_fraction (), 1.0);

	GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d.gobj ()), GTK_RESPONSE_CANCEL);
	ASSERT_TRUE (b);
	gtk_button_clicked (GTK_BUTTON (b));
	d.update_progress (2, 4);
	EXPECT_EQ (cancelled, 1);
	EXPECT_TRUE (d.get_visible ()) << "Cancel neither closes nor hides";
}

/* Intervals of 50, 30 and 40 ms: nothing shown until the second interval
 * is in and 100 ms have passed, then the statistics of all three; a new
 * show starts afresh and hiding stops the measurement. */
TEST_F (InfoWindowsTest, IdleTimingStatistics)
{
	IdleOMeter m;
	m.show ();
	EXPECT_TRUE (m.measuring ());
	EXPECT_EQ (m.current_label ().get_text (), "-");
	const int64_t t0 = 1000000000;
	m.reset_at (t0);
	m.measure (t0 + 50000);
	m.measure (t0 + 80000);
	for (Gtk::Label* l : { &m.current_label (), &m.min_label (), &m.mean_label (), &m.elapsed_label () }) {
		EXPECT_EQ (l->get_text (), "-");
	}
	m.measure (t0 + 120000);
	EXPECT_EQ (m.current_label ().get_text (), "   40.00 ms");
	EXPECT_EQ (m.min_label ().get_text (), "   30.00 ms");
	EXPECT_EQ (m.max_label ().get_text (), "   50.00 ms");
	EXPECT_EQ (m.mean_label ().get_text (), "  40.000 ms");
	EXPECT_EQ (m.sigma_label ().get_text (), "  10.000 ms");
	EXPECT_NE (m.elapsed_label ().get_text ().find ("00:00:00:12"), std::string::npos)
		<< m.elapsed_label ().get_text ();

	m.hide ();
	EXPECT_FALSE (m.measuring ());
	m.show ();
	EXPECT_TRUE (m.measuring ());
	EXPECT_EQ (m.max_label ().get_text (), "-") << "every show starts afresh";
	/* draining the pending events ends while it measures */
	run_pending ();
	g_usleep (5000);
	run_pending ();
	EXPECT_TRUE (m.measuring ()) << "it stays connected";
	m.hide ();
}

/* The About box: the version in three lines, "Config" leftmost, one
 * configuration dialog for every click, showing the engine's text. */
TEST_F (InfoWindowsTest, AboutAndBuildConfiguration)
{
	About a;
	a.show ();
	run_pending ();
	EXPECT_EQ (a.get_program_name (), "Marten Zeta");
	const std::string v = a.get_version ();
	EXPECT_EQ (std::count (v.begin (), v.end (), '\n'), 2) << v;
	EXPECT_EQ (v.find ("6.0.251\n(rev "), 0u) << v;
	EXPECT_NE (v.find ("Intel 64-bit"), std::string::npos);
	EXPECT_NE (a.get_license ().find ("GNU GENERAL PUBLIC LICENSE"), std::string::npos);

	std::vector<Gtk::Widget*> buttons = a.get_action_area ()->get_children ();
	ASSERT_FALSE (buttons.empty ());
	Gtk::Button* config = dynamic_cast<Gtk::Button*> (buttons.front ());
	ASSERT_TRUE (config);
	EXPECT_EQ (config->get_label (), "Config");
	/* leftmost on the screen, not only first in the list */
	for (Gtk::Widget* b : buttons) {
		if (b != config && b->get_visible ()) {
			EXPECT_LT (config->get_allocation ().get_x (), b->get_allocation ().get_x ())
				<< dynamic_cast<Gtk::Button*> (b)->get_label ();
		}
	}

	ConfigInfoDialog* seen = 0;
	for (int click = 0; click < 2; ++click) {
		Glib::signal_timeout ().connect_once (
			[&] () {
				seen = a.config_dialog ();
				ASSERT_TRUE (seen);
				EXPECT_TRUE (seen->get_visible ());
				seen->response (Gtk::RESPONSE_ACCEPT);
			},
			50);
		config->clicked ();
		ASSERT_TRUE (seen);
		EXPECT_EQ (seen, a.config_dialog ()) << "one dialog for every click";
		EXPECT_FALSE (seen->get_visible ());
		EXPECT_TRUE (a.get_visible ()) << "the About box stays open";
	}
	EXPECT_EQ (seen->view ().get_buffer ()->get_text (), SORREL::sorrel_config_info ());
	EXPECT_EQ (seen->get_title (), "Build Configuration");
}
