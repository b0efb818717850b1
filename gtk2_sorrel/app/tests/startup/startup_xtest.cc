/* The start-up as a new user meets it, from a fresh configuration folder:
 * the wizard, then the chooser, a new session made on the dummy back end;
 * the next start lists it and opens it with a double click; bad input
 * (a damaged recent list, a template folder without a template, a listed
 * folder that is gone) is told and loses nothing.
 *
 * Under a session manager the manager's open, which comes while the
 * program still waits for its answer, makes the session where it says.
 *
 * Each start is a process of its own (this program run again with one
 * phase selected), as the program has one application object per run. */
#include <gtest/gtest.h>

#include <lo/lo.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/spawn.h>
#include <gtkmm/main.h>
#include <libintl.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"

#include "app/nsm_client.h"
#include "app/sorrel_ui.h"
#include "app/startup_fsm.h"
#include "config/command_line.h"
#include "config/ui_configuration.h"
#include "engine_setup/engine_dialog.h"
#include "guikit/action_manager.h"
#include "jack_test_server.h"
#include "session_dialogs/new_user_wizard.h"
#include "session_dialogs/session_dialog.h"
#include "tests/catalogue.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

const char* const phase_variable = "MZ_STARTUP_PHASE";

bool
in_phase (const char* name)
{
	const char* p = getenv (phase_variable);
	return p && std::string (p) == name;
}

void
run_pending ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

template <class F>
bool
run_until (F cond)
{
	for (int i = 0; i < 20000; ++i) {
		run_pending ();
		if (cond ()) {
			return true;
		}
		g_usleep (1000);
	}
	return false;
}

void
screenshot (std::string const& name)
{
	if (const char* dir = getenv ("MZ_SCREENSHOT_DIR")) {
		/* only for a picture: let the window manager-less server settle */
		for (int i = 0; i < 30; ++i) {
			run_pending ();
			g_usleep (10000);
		}
		std::string const cmd = string_compose ("import -window root %1/%2.png", dir, name);
		int status = 0;
		Glib::spawn_command_line_sync (cmd, 0, 0, &status);
	}
}

/* the application object, not yet started */
SORREL_UI*
make_program ()
{
	static int argc = 1;
	static char arg0[] = "MartenZeta";
	static char* argv_[] = { arg0, 0 };
	static char** argv = argv_;
	SORREL_UI* ui = new SORREL_UI (&argc, &argv, "/nonexistent");
	/* the strip scale question is the program's own run's to answer */
	UIConfiguration::instance ().set_marten_screen_height_warning (false);
	return ui;
}

SORREL_UI*
start_program ()
{
	SORREL_UI* ui = make_program ();
	EXPECT_EQ (ui->starting (), 0);
	return ui;
}

SessionDialog*
shown_chooser (SORREL_UI* ui)
{
	SessionDialog* c = 0;
	run_until ([&] () {
		StartupFSM* m = ui->startup_machine ();
		c = m ? m->session_chooser () : 0;
		return c && c->get_mapped ();
	});
	return c;
}

/* a click on one of the dialog's own buttons, as far as the user could make it */
bool
click (SorrelWidgets::SorrelButton& b)
{
	if (!b.is_sensitive () || !b.get_visible ()) {
		return false;
	}
	b.signal_clicked ();
	return true;
}

/* the engine set-up, which a new session on the dummy back end needs:
 * Start, as the user would */
bool
start_engine_in_setup_dialog ()
{
	EngineControl* ec = 0;
	bool const shown = run_until ([&] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if ((ec = dynamic_cast<EngineControl*> (w)) && ec->get_mapped ()) {
				return true;
			}
		}
		return false;
	});
	if (!shown) {
		return false;
	}
	screenshot ("engine_setup");
	return click (ec->start_button_ref ());
}

/* a real double click on the first row of the list */
void
double_click_first_row (Gtk::TreeView& view)
{
	Gdk::Rectangle const r = screen_cell (view, "0", 0);
	std::string const cmd = string_compose ("xdotool mousemove --sync %1 %2 click --repeat 2 --delay 60 1",
						r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2);
	Glib::spawn_command_line_async (cmd);
}

/* ends a phase's process with its verdict; the program's own clean-up is
 * the quit path's, tested elsewhere */
void
end_phase ()
{
	fflush (stdout);
	_exit (::testing::Test::HasFailure () ? 1 : 0);
}

int
run_phase (const char* phase)
{
	char self[4096];
	ssize_t const n = readlink ("/proc/self/exe", self, sizeof (self) - 1);
	self[n > 0 ? n : 0] = '\0';
	std::vector<std::string> argv = { self, std::string ("--gtest_filter=StartupPhase.") + phase };
	setenv (phase_variable, phase, 1);
	int status = -1;
	Glib::spawn_sync ("", argv, Glib::SPAWN_DEFAULT, sigc::slot<void> (), 0, 0, &status);
	unsetenv (phase_variable);
	return status;
}

} // namespace

TEST (StartupPhase, FirstRun)
{
	if (!in_phase ("FirstRun")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	SORREL_UI* ui = start_program ();
	StartupFSM* m = ui->startup_machine ();
	ASSERT_TRUE (m);
	EXPECT_EQ (m->state (), StartupFSM::WaitingForNewUser);
	NewUserWizard* w = m->new_user_wizard ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (run_until ([&] () { return w->get_mapped (); }));
	screenshot ("wizard");
	for (int page = 0; page < w->get_n_pages (); ++page) {
		EXPECT_FALSE (w->get_page_title (*w->get_nth_page (page)).empty ())
			<< "page " << page << " leaves the header bar empty";
	}
	w->set_current_page (w->get_n_pages () - 1);
	screenshot ("wizard_last");

	/* straight through: nothing changed, nothing written but the marker */
	g_signal_emit_by_name (w->gobj (), "apply");
	EXPECT_FALSE (w->config_is_modified ());
	EXPECT_TRUE (Glib::file_test (SORREL::been_here_before_path (-1), Glib::FILE_TEST_EXISTS));

	SessionDialog* c = shown_chooser (ui);
	ASSERT_TRUE (c) << "the chooser follows the wizard";
	EXPECT_EQ (m->state (), StartupFSM::WaitingForSessionPath);
	EXPECT_FALSE (c->recent_scroller_ref ().get_visible ()) << "nothing recent yet";
	EXPECT_FALSE (c->open_button_ptr ()->get_sensitive ());
	screenshot ("chooser");

	c->new_session_button_ref ().clicked ();
	EXPECT_TRUE (c->use_session_template ());
	EXPECT_EQ (c->session_template_name (), "") << "the empty template is selected";
	c->name_entry_ref ().set_text ("  First  ");
	EXPECT_TRUE (c->open_button_ptr ()->get_sensitive ());
	EXPECT_TRUE (run_until ([&] () { return c->name_entry_ref ().get_mapped (); }));
	screenshot ("new_session_page");
	c->name_entry_ref ().activate ();
	ASSERT_TRUE (start_engine_in_setup_dialog ()) << "a new session asks for the engine set-up";

	ASSERT_TRUE (run_until ([&] () { return ui->session () != 0; })) << "the new session did not open";
	EXPECT_EQ (ui->session ()->name (), "First");
	EXPECT_TRUE (SORREL::AudioEngine::instance ()->running ());
	EXPECT_EQ (SORREL::AudioEngine::instance ()->current_backend_name (), "None (Dummy)");
	std::string const folder = Glib::build_filename (Glib::get_home_dir (), "First");
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (folder, "First.sorrel"), Glib::FILE_TEST_IS_REGULAR));
	EXPECT_FALSE (ui->startup_machine ()) << "the machine goes once the session is open";
	end_phase ();
}

TEST (StartupPhase, WizardCancelled)
{
	if (!in_phase ("WizardCancelled")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	SORREL_UI* ui = start_program ();
	StartupFSM* m = ui->startup_machine ();
	NewUserWizard* w = m ? m->new_user_wizard () : 0;
	ASSERT_TRUE (w);
	bool quit = false;
	m->signal_response ().connect (
		[&quit] (StartupFSM::Result r) { quit = quit || r == StartupFSM::QuitRequested; });
	g_signal_emit_by_name (w->gobj (), "cancel");
	EXPECT_TRUE (quit) << "cancelling the wizard quits";
	EXPECT_TRUE (w->get_visible ()) << "and leaves it up until the program ends";
	EXPECT_FALSE (Glib::file_test (SORREL::been_here_before_path (-1), Glib::FILE_TEST_EXISTS))
		<< "so it comes again next time";
	end_phase ();
}

TEST (StartupPhase, NextRun)
{
	if (!in_phase ("NextRun")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	std::string const home = Glib::get_home_dir ();
	/* listed, then gone; and a template folder someone left empty */
	ASSERT_EQ (SORREL::store_recent_sessions ("Gone", Glib::build_filename (home, "Gone")), 0);
	std::string const broken = Glib::build_filename (SORREL::user_template_directory (), "Broken");
	g_mkdir_with_parents (broken.c_str (), 0755);

	Messages msgs;
	SORREL_UI* ui = start_program ();
	SessionDialog* c = shown_chooser (ui);
	ASSERT_TRUE (c) << "no wizard the second time";
	EXPECT_TRUE (msgs.has (Transmitter::Warning, "holds no template file")) << "the empty template folder is told";
	EXPECT_EQ (c->recent_rows (), 1) << "the vanished folder is left out";
	EXPECT_TRUE (c->recent_scroller_ref ().get_visible ());
	SORREL::RecentSessions rs;
	SORREL::read_recent_sessions (rs);
	EXPECT_EQ (rs.size (), 2u) << "and stays listed";
	screenshot ("chooser_recent");

	double_click_first_row (c->recent_view_ref ());
	ASSERT_TRUE (start_engine_in_setup_dialog ());
	ASSERT_TRUE (run_until ([&] () { return ui->session () != 0; })) << "the double click did not open it";
	EXPECT_EQ (ui->session ()->name (), "First");
	EXPECT_TRUE (Glib::file_test (broken, Glib::FILE_TEST_IS_DIR));
	end_phase ();
}

TEST (StartupPhase, DamagedRecentList)
{
	if (!in_phase ("DamagedRecentList")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	std::string const damaged = "<RecentSessions><Session name=\"First\"";
	write_file (SORREL::recent_sessions_path (), damaged);

	Messages msgs;
	SORREL_UI* ui = start_program ();
	SessionDialog* c = shown_chooser (ui);
	ASSERT_TRUE (c);
	EXPECT_TRUE (msgs.has (Transmitter::Error, "is damaged")) << "the damaged list is told";
	EXPECT_EQ (c->recent_rows (), 0);
	EXPECT_FALSE (c->recent_scroller_ref ().get_visible ());
	EXPECT_EQ (read_file (SORREL::recent_sessions_path ()), damaged) << "and left as it was";

	bool quit = false;
	ui->startup_machine ()->signal_response ().connect (
		[&quit] (StartupFSM::Result r) { quit = quit || r == StartupFSM::QuitRequested; });
	c->response (Gtk::RESPONSE_CANCEL);
	EXPECT_TRUE (quit) << "the chooser's Quit quits";
	end_phase ();
}

namespace {
void
choose (Gtk::ComboBoxText& c, std::string const& text)
{
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model ();
	int i = 0;
	for (auto it = m->children ().begin (); it != m->children ().end (); ++it, ++i) {
		Glib::ustring t;
		it->get_value (0, t);
		if (t == text) {
			c.set_active (i);
			return;
		}
	}
	ADD_FAILURE () << text << " is not offered";
}
} // namespace

TEST (StartupPhase, EngineStates)
{
	if (!in_phase ("EngineStates")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();

	std::unique_ptr<EngineControl> ec (new EngineControl);
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	EXPECT_EQ (ec->backend_combo_ref ().get_active_text (), "None (Dummy)") << "no server runs: the dummy";
	ec->show ();
	choose (ec->sample_rate_combo_ref (), "44.1 kHz");
	choose (ec->buffer_size_combo_ref (), "256 samples");
	ASSERT_TRUE (click (ec->start_button_ref ()));
	ASSERT_TRUE (e->running ());
	EXPECT_EQ (e->sample_rate (), 44100.f);
	EXPECT_EQ (e->samples_per_cycle (), 256u);
	screenshot ("engine_running");
	ASSERT_TRUE (click (ec->start_button_ref ()));
	EXPECT_FALSE (e->running ());

	/* another back end and back: the dummy's settings come back */
	choose (ec->backend_combo_ref (), "ALSA");
	EXPECT_EQ (e->current_backend_name (), "ALSA");
	choose (ec->backend_combo_ref (), "None (Dummy)");
	EXPECT_EQ (ec->sample_rate_combo_ref ().get_active_text (), "44.1 kHz");
	EXPECT_EQ (ec->buffer_size_combo_ref ().get_active_text (), "256 samples");

	/* the saved states, read by the dialog of the next start */
	XMLNode& state = ec->get_state ();
	ASSERT_TRUE (state.child ("EngineStates"));
	SORREL::Config->add_extra_xml (state);
	ec.reset ();
	ec.reset (new EngineControl);
	EXPECT_EQ (ec->backend_combo_ref ().get_active_text (), "None (Dummy)");
	EXPECT_EQ (ec->sample_rate_combo_ref ().get_active_text (), "44.1 kHz");
	EXPECT_EQ (ec->buffer_size_combo_ref ().get_active_text (), "256 samples");
	EXPECT_EQ (e->sample_rate (), 44100.f) << "the active state is pushed to the back end";
	end_phase ();
}

TEST (StartupPhase, RunningJackServer)
{
	if (!in_phase ("RunningJackServer")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();

	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	EXPECT_EQ (ec.backend_combo_ref ().get_active_text (), "JACK") << "a running server comes first";
	EXPECT_FALSE (e->setup_required ());
	ec.show ();
	screenshot ("engine_jack");
	EXPECT_FALSE (ec.start_button_ref ().get_visible ()) << "a server that runs is only connected to";
	ASSERT_TRUE (ec.connect_button_ref ().get_visible ());
	EXPECT_EQ (ec.connect_button_ref ().get_label (), "Connect to JACK");
	EXPECT_EQ (ec.buffer_size_combo_ref ().get_active_text (), "256 samples") << "the server's, before connecting";
	EXPECT_EQ (ec.buffer_duration_label_ref ().get_text (), "(5.3 ms)");

	/* from the dummy at another size back to the server: its size and its duration */
	choose (ec.backend_combo_ref (), "None (Dummy)");
	choose (ec.buffer_size_combo_ref (), "1024 samples");
	EXPECT_EQ (ec.buffer_duration_label_ref ().get_text (), "(21.3 ms)");
	choose (ec.backend_combo_ref (), "JACK");
	EXPECT_EQ (ec.buffer_size_combo_ref ().get_active_text (), "256 samples");
	EXPECT_EQ (ec.buffer_duration_label_ref ().get_text (), "(5.3 ms)") << "the duration of the size shown";
	ec.connect_button_ref ().clicked ();
	ASSERT_TRUE (e->running ()) << e->last_backend_error ();
	EXPECT_EQ (e->sample_rate (), 48000.f) << "the server's rate";
	EXPECT_EQ (e->samples_per_cycle (), 256u) << "the server's period";
	e->stop ();
	end_phase ();
}

namespace {
XMLNode*
saved_state (std::string const& backend, std::string const& device, int64_t lru, bool active)
{
	XMLNode* n = new XMLNode ("State");
	for (const char* p : { "driver", "input-device", "output-device", "midi-option" }) {
		n->set_property (p, std::string ());
	}
	n->set_property ("backend", backend);
	n->set_property ("device", device);
	n->set_property ("sample-rate", 48000.f);
	n->set_property ("buffer-size", (uint32_t) 512);
	for (const char* p : { "input-latency", "output-latency", "input-channels", "output-channels" }) {
		n->set_property (p, (uint32_t) 0);
	}
	n->set_property ("active", active);
	n->set_property ("use-buffered-io", false);
	n->set_property ("lru", (int32_t) lru);
	return n;
}
} // namespace

TEST (StartupPhase, LatencyAndSavedStates)
{
	if (!in_phase ("LatencyAndSavedStates")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();

	/* states of a back end past its latest are forgotten from 90 days on */
	int64_t const now = time (0);
	int64_t const days90 = 7776000;
	struct {
		const char* device;
		int64_t age;
		bool active;
		bool kept;
	} const cases[] = {
		{ "Default", 0, true, true },
		{ "Sine Wave", days90 - 60, false, true },
		{ "Silence", days90, false, false },
		{ "Noise", days90 + 1000, false, false },
	};
	XMLNode root ("AudioMIDISetup");
	XMLNode* list = root.add_child ("EngineStates");
	for (auto const& c : cases) {
		list->add_child_nocopy (*saved_state ("None (Dummy)", c.device, now - c.age, c.active));
	}
	list->add_child_nocopy (*saved_state ("No Such Back End", "x", now, false));
	SORREL::Config->add_extra_xml (root);

	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	std::set<std::string> devices;
	for (auto const& s : ec.saved_states ()) {
		devices.insert (s->device);
		EXPECT_NE (s->backend, "No Such Back End");
	}
	for (auto const& c : cases) {
		EXPECT_EQ (devices.count (c.device), c.kept ? 1u : 0u) << c.device;
	}
	EXPECT_EQ (e->samples_per_cycle (), 512u) << "the active state is pushed";

	/* autostart follows the option both ways */
	ec.show ();
	bool const was = SORREL::Config->get_try_autostart_engine ();
	ASSERT_TRUE (click (ec.autostart_button_ref ()));
	EXPECT_NE (SORREL::Config->get_try_autostart_engine (), was);
	EXPECT_EQ (ec.autostart_button_ref ().get_active (), !was);
	SORREL::Config->set_try_autostart_engine (was);
	run_pending ();
	EXPECT_EQ (ec.autostart_button_ref ().get_active (), was) << "a change elsewhere shows";

	/* a measurement through a loop of the engine's own ports */
	ASSERT_TRUE (click (ec.calibrate_button_ref ()));
	EXPECT_EQ (ec.notebook_ref ().get_current_page (), 1);
	ASSERT_TRUE (e->running ()) << "started for the measurement";
	ASSERT_TRUE (ec.measure_button_ref ().is_sensitive ());
	EXPECT_FALSE (ec.use_results_button_ref ().is_sensitive ());
	ec.measure_button_ref ().clicked ();
	EXPECT_EQ (ec.measure_label_ref ().get_text (), "Cancel");
	EXPECT_FALSE (ec.lm_input_channel_ref ().is_sensitive ());
	ASSERT_EQ (e->connect ("martenzeta:latency_out", "martenzeta:latency_in"), 0);
	screenshot ("latency_measuring");
	ASSERT_TRUE (run_until ([&] () { return ec.use_results_button_ref ().is_sensitive (); }))
		<< ec.results_label_ref ().get_text ();
	uint32_t const period = e->samples_per_cycle ();
	EXPECT_NE (ec.results_label_ref ().get_text ().find (
			   string_compose ("Detected roundtrip latency: %1 samples", period)),
		   std::string::npos)
		<< ec.results_label_ref ().get_text ();
	EXPECT_EQ (ec.measure_label_ref ().get_text (), "Measure");
	screenshot ("latency_result");
	uint32_t const delay = e->latency_signal_delay ();
	ec.use_results_button_ref ().clicked ();
	EXPECT_EQ (ec.notebook_ref ().get_current_page (), 0);
	double const one_way = period > delay ? std::nearbyint ((period - delay) * 0.5) : 0;
	EXPECT_EQ (ec.input_latency_ref ().get_value (), one_way);
	EXPECT_EQ (ec.output_latency_ref ().get_value (), one_way);

	/* what a running engine leaves to change */
	if (e->running ()) {
		ASSERT_TRUE (click (ec.start_button_ref ())) << "stops the measurement's run";
	}
	ASSERT_TRUE (click (ec.start_button_ref ()));
	ASSERT_TRUE (e->running ());
	EXPECT_EQ (ec.start_button_ref ().get_text (), "Stop");
	EXPECT_FALSE (ec.sample_rate_combo_ref ().is_sensitive ());
	EXPECT_FALSE (ec.device_combo_ref ().is_sensitive ());
	EXPECT_FALSE (ec.midi_option_combo_ref ().is_sensitive ());
	EXPECT_EQ (ec.buffer_size_combo_ref ().is_sensitive (),
		   e->current_backend ()->can_change_buffer_size_when_running ());
	EXPECT_EQ (ec.status_label_ref ().get_text (), "Running");

	/* a wanted rate that differs stops the engine and is offered */
	ec.set_desired_sample_rate (44100);
	EXPECT_FALSE (e->running ());
	run_pending ();
	EXPECT_EQ (ec.sample_rate_combo_ref ().get_active_text (), "44.1 kHz");
	EXPECT_TRUE (ec.sample_rate_combo_ref ().is_sensitive ());
	EXPECT_EQ (ec.status_label_ref ().get_text (), "Stopped");
	ASSERT_TRUE (click (ec.start_button_ref ()));
	EXPECT_EQ (e->sample_rate (), 44100.f);
	ec.set_desired_sample_rate (44100);
	EXPECT_TRUE (e->running ()) << "the same rate only refills";
	end_phase ();
}

namespace {
/* the settings page as rows: the label of column 0, and the buttons of
 * column 3 with the rows they span */
struct Layout {
	std::map<int, std::string> labels;
	std::map<std::string, std::pair<int, int>> buttons;
};

Layout
settings_layout (Gtk::Table& t)
{
	Layout l;
	for (Gtk::Widget* w : t.get_children ()) {
		guint left, top, bottom;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &left, "top-attach",
					 &top, "bottom-attach", &bottom, NULL);
		if (!w->get_visible ()) {
			continue;
		}
		if (Gtk::Label* label = dynamic_cast<Gtk::Label*> (w)) {
			if (left == 0) {
				l.labels[top] = label->get_text ();
			}
		} else if (auto* b = dynamic_cast<SorrelWidgets::SorrelButton*> (w)) {
			if (left == 3) {
				l.buttons[b->get_text ()] = std::make_pair ((int) top, (int) bottom - 1);
			}
		}
	}
	return l;
}
} // namespace

TEST (StartupPhase, SettingsLayout)
{
	if (!in_phase ("SettingsLayout")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	ec.show ();

	typedef std::pair<int, int> Rows;
	/* both back ends with a device refresh place their buttons alike */
	std::map<std::string, Rows> const with_refresh = {
		{ "Start", { 0, 0 } },           { "Refresh Devices", { 1, 1 } },
		{ "Autostart", { 2, 2 } },       { "Device Control Panel", { 3, 5 } },
		{ "Calibrate Audio", { 6, 7 } }, { "Midi Device Setup", { 8, 8 } }
	};
	struct {
		const char* backend;
		std::vector<std::string> labels;
		std::map<std::string, Rows> buttons;
	} const cases[] = {
		{ "None (Dummy)",
		  { "Audio System:", "Device:", "Sample rate:", "Buffer size:", "Hardware input latency:",
		    "Hardware output latency:", "MIDI System:" },
		  { { "Start", { 0, 0 } },
		    { "Autostart", { 1, 1 } },
		    { "Device Control Panel", { 2, 3 } },
		    { "Calibrate Audio", { 4, 5 } },
		    { "Midi Device Setup", { 6, 6 } } } },
		/* separate devices, device refresh, periods */
		{ "ALSA",
		  { "Audio System:", "Input Device:", "Output Device:", "Sample rate:", "Buffer size:", "Periods:",
		    "Hardware input latency:", "Hardware output latency:", "MIDI System:" },
		  with_refresh },
		/* no server runs: a driver to choose */
		{ "JACK",
		  { "Audio System:", "Driver:", "Device:", "Sample rate:", "Buffer size:", "Periods:",
		    "Hardware input latency:", "Hardware output latency:", "MIDI System:" },
		  with_refresh },
	};
	for (auto const& c : cases) {
		choose (ec.backend_combo_ref (), c.backend);
		ASSERT_EQ (SORREL::AudioEngine::instance ()->current_backend_name (), c.backend);
		run_pending ();
		Layout const l = settings_layout (ec.settings_table_ref ());
		std::vector<std::string> labels;
		for (auto const& r : l.labels) {
			EXPECT_EQ (r.first, (int) labels.size ()) << c.backend << ": rows without gaps";
			labels.push_back (r.second);
		}
		EXPECT_EQ (labels, c.labels) << c.backend;
		EXPECT_EQ (l.buttons, c.buttons) << c.backend;
		EXPECT_EQ (ec.notebook_ref ().get_n_pages (), 3);
		EXPECT_FALSE (ec.notebook_ref ().get_show_tabs ());
	}
	screenshot ("engine_jack_setup");

	/* the sizes' texts come from the GUI's catalogue, in its plural forms */
	std::string one, many;
	{
		PluralCatalogue const c ("%1 sample", "%1 samples", "%1 Probe", "%1 Proben");
		ASSERT_TRUE (c.ok ());
		one = EngineControl::bufsize_as_string (1);
		many = EngineControl::bufsize_as_string (256);
	}
	EXPECT_EQ (one, "1 Probe");
	EXPECT_EQ (many, "256 Proben");
	end_phase ();
}

/* Showing, mapping and closing the set-up dialog, and its autostart button
 * when it disagrees with the option. */
TEST (StartupPhase, SetupShowAndClose)
{
	if (!in_phase ("SetupShowAndClose")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	ec.show ();
	run_pending ();
	EXPECT_EQ (ec.get_type_hint (), Gdk::WINDOW_TYPE_HINT_NORMAL) << "no session and no editor yet";

	/* a mark on the first row label tells whether showing rebuilt the page */
	auto mark_first_label = [&] () {
		for (Gtk::Widget* w : ec.settings_table_ref ().get_children ()) {
			if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
				if (l->get_text () == "Audio System:") {
					l->set_name ("marked");
				}
			}
		}
	};
	auto marked = [&] () {
		for (Gtk::Widget* w : ec.settings_table_ref ().get_children ()) {
			if (w->get_name () == "marked") {
				return true;
			}
		}
		return false;
	};
	mark_first_label ();
	ec.hide ();
	ec.show ();
	EXPECT_FALSE (marked ()) << "the engine is stopped: the page is built again";

	ASSERT_TRUE (click (ec.start_button_ref ()));
	ASSERT_TRUE (e->running ());
	ASSERT_TRUE (run_until ([&] () { return ec.status_label_ref ().get_text () == "Running"; }));
	std::string const rate = ec.sample_rate_combo_ref ().get_active_text ();
	choose (ec.sample_rate_combo_ref (), rate == "44.1 kHz" ? "48 kHz" : "44.1 kHz");
	mark_first_label ();
	ec.hide ();
	ec.show ();
	EXPECT_TRUE (marked ()) << "the engine runs: the page stays";
	EXPECT_EQ (ec.sample_rate_combo_ref ().get_active_text (), rate) << "the device's lists are read again";

	/* closing the window ends a measurement that runs */
	ASSERT_TRUE (click (ec.calibrate_button_ref ()));
	ASSERT_EQ (ec.notebook_ref ().get_current_page (), 1);
	ASSERT_TRUE (ec.measure_button_ref ().is_sensitive ());
	ec.measure_button_ref ().clicked ();
	ASSERT_EQ (ec.measure_label_ref ().get_text (), "Cancel");
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (ec.get_window ()->gobj ()));
	gtk_widget_event (GTK_WIDGET (ec.gobj ()), ev);
	gdk_event_free (ev);
	EXPECT_FALSE (ec.get_visible ());
	EXPECT_EQ (ec.measure_label_ref ().get_text (), "Measure");
	EXPECT_TRUE (ec.lm_input_channel_ref ().is_sensitive ());

	/* a button that shows the opposite of the option: a click leaves the
	 * option and makes the button show it */
	ec.show ();
	bool const option = SORREL::Config->get_try_autostart_engine ();
	ec.autostart_button_ref ().set_active (!option);
	ASSERT_TRUE (click (ec.autostart_button_ref ()));
	EXPECT_EQ (SORREL::Config->get_try_autostart_engine (), option);
	EXPECT_EQ (ec.autostart_button_ref ().get_active (), option);
	end_phase ();
}

/* With the engine running, a push sends what the back end takes while it
 * runs without a restart, and restarts it for what it does not. */
TEST (StartupPhase, PushWhileRunning)
{
	if (!in_phase ("PushWhileRunning")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	ec.show ();
	choose (ec.sample_rate_combo_ref (), "48 kHz");
	ASSERT_TRUE (click (ec.start_button_ref ()));
	ASSERT_TRUE (e->running ());
	ASSERT_TRUE (run_until ([&] () { return ec.status_label_ref ().get_text () == "Running"; }));
	boost::shared_ptr<SORREL::AudioBackend> be = e->current_backend ();
	ASSERT_TRUE (be->can_change_systemic_latency_when_running ());
	ASSERT_FALSE (be->can_change_sample_rate_when_running ());

	uint32_t const starts = e->start_count ();
	ec.input_latency_ref ().set_value (7);
	ec.output_latency_ref ().set_value (9);
	EXPECT_EQ (ec.push_state_to_backend (false), 0);
	EXPECT_TRUE (e->running ());
	EXPECT_EQ (e->start_count (), starts) << "latencies are taken while running";
	EXPECT_EQ (be->systemic_input_latency (), 7u);
	EXPECT_EQ (be->systemic_output_latency (), 9u);

	choose (ec.sample_rate_combo_ref (), "44.1 kHz");
	EXPECT_EQ (ec.push_state_to_backend (false), 0);
	EXPECT_TRUE (e->running ()) << "started again after the change";
	EXPECT_EQ (e->start_count (), starts + 1) << "a rate the back end cannot change while it runs";
	EXPECT_EQ (e->sample_rate (), 44100.f);

	/* what was pushed is the active saved state */
	int active = 0;
	for (auto const& s : ec.saved_states ()) {
		if (s->active) {
			++active;
			EXPECT_EQ (s->sample_rate, 44100.f);
			EXPECT_EQ (s->input_latency, 7u);
			EXPECT_EQ (s->output_latency, 9u);
		}
	}
	EXPECT_EQ (active, 1);
	e->stop ();
	end_phase ();
}

namespace {
/* the widgets of one row of the MIDI device table, by their attach points */
struct MidiRow {
	SorrelWidgets::SorrelButton* device = 0;
	Gtk::SpinButton* input = 0;
	Gtk::SpinButton* output = 0;
	Gtk::Button* calibrate = 0;
};

std::map<std::string, MidiRow>
midi_rows (Gtk::Table& table)
{
	std::map<guint, MidiRow> by_top;
	for (Gtk::Widget* w : table.get_children ()) {
		guint left = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (table.gobj ()), w->gobj (), "left-attach", &left, "top-attach",
					 &top, NULL);
		if (top < 3) {
			continue;
		}
		MidiRow& r = by_top[top];
		if (left == 0) {
			r.device = dynamic_cast<SorrelWidgets::SorrelButton*> (w);
		} else if (left == 1) {
			r.input = dynamic_cast<Gtk::SpinButton*> (w);
		} else if (left == 2) {
			r.output = dynamic_cast<Gtk::SpinButton*> (w);
		} else {
			r.calibrate = dynamic_cast<Gtk::Button*> (w);
		}
	}
	std::map<std::string, MidiRow> rows;
	for (auto const& r : by_top) {
		EXPECT_TRUE (r.second.device && r.second.input && r.second.output && r.second.calibrate);
		if (r.second.device) {
			rows[r.second.device->get_text ()] = r.second;
		}
	}
	return rows;
}

/* pixels of a lit LED in what the button shows */
int
lit_led_pixels (Gtk::Widget& button)
{
	Glib::RefPtr<Gdk::Pixbuf> p;
	PixelBox const b = grab_face (button, p);
	return pixels_where (
		p, b, [] (uint32_t c) { return ((c >> 8) & 0xff) > 180 && (c >> 16) < 100 && (c & 0xff) < 100; });
}
} // namespace

/* The MIDI page: a row per device with its LED lit when it is used, the
 * latencies and the measurement only for a used device; a toggle keeps
 * the focus on its device; records of devices gone are dropped. */
TEST (StartupPhase, MidiDevices)
{
	if (!in_phase ("MidiDevices")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	ec.show ();
	EXPECT_EQ (ec.autostart_button_ref ().elements (), SorrelWidgets::SorrelButton::led_default_elements);
	choose (ec.backend_combo_ref (), "ALSA");
	run_pending ();

	typedef EngineControl::MidiDeviceSetting Setting;
	std::vector<EngineControl::MidiDeviceSettings>& devices = ec.midi_devices_ref ();
	devices = { std::make_shared<Setting> ("Keys", true, 12, 34), std::make_shared<Setting> ("Pads", false, 5, 6) };
	ec.notebook_ref ().set_current_page (2);
	run_pending ();
	screenshot ("engine_midi_devices");

	std::map<std::string, MidiRow> rows = midi_rows (ec.midi_device_table_ref ());
	ASSERT_EQ (rows.size (), 2u);
	for (auto const& d : devices) {
		MidiRow const& r = rows[d->name];
		ASSERT_TRUE (r.device && r.input && r.output && r.calibrate) << d->name;
		EXPECT_EQ (r.device->elements (), SorrelWidgets::SorrelButton::led_default_elements) << d->name;
		EXPECT_EQ (r.device->get_active (), d->enabled) << d->name;
		EXPECT_EQ (r.input->get_value (), d->input_latency) << d->name;
		EXPECT_EQ (r.output->get_value (), d->output_latency) << d->name;
		for (Gtk::Widget* w : std::vector<Gtk::Widget*> { r.input, r.output, r.calibrate }) {
			EXPECT_EQ (w->is_sensitive (), d->enabled) << d->name;
		}
	}
	EXPECT_GT (lit_led_pixels (*rows["Keys"].device), 0);
	EXPECT_EQ (lit_led_pixels (*rows["Pads"].device), 0);

	/* the table is rebuilt with the toggled device used and focused */
	rows["Pads"].device->signal_clicked ();
	EXPECT_TRUE (devices[1]->enabled);
	rows = midi_rows (ec.midi_device_table_ref ());
	ASSERT_TRUE (rows["Pads"].device && rows["Pads"].input);
	EXPECT_TRUE (rows["Pads"].device->get_active ());
	EXPECT_TRUE (rows["Pads"].input->is_sensitive ());
	EXPECT_EQ (ec.get_focus (), rows["Pads"].device);

	/* an edit reaches the record; with the engine stopped, not the back end */
	rows["Keys"].input->get_adjustment ()->set_value (20.7);
	EXPECT_EQ (devices[0]->input_latency, 20u);
	EXPECT_EQ (devices[0]->output_latency, 34u);
	EXPECT_EQ (SORREL::AudioEngine::instance ()->current_backend ()->systemic_midi_input_latency ("Keys"), 0u);

	/* another MIDI system offers neither device */
	ec.notebook_ref ().set_current_page (0);
	choose (ec.midi_option_combo_ref (), "None");
	run_pending ();
	EXPECT_TRUE (devices.empty ());
	EXPECT_FALSE (ec.midi_devices_button_ref ().is_sensitive ());
	end_phase ();
}

TEST (StartupPhase, DemoCopy)
{
	if (!in_phase ("DemoCopy")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	Messages msgs;
	SORREL_UI* ui = start_program ();
	NewUserWizard* w = ui->startup_machine () ? ui->startup_machine ()->new_user_wizard () : 0;
	ASSERT_TRUE (w) << "a new user";
	g_signal_emit_by_name (w->gobj (), "apply");
	std::string const demo = Glib::build_filename (SORREL::Config->get_default_session_parent_dir (), "Demo");
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (demo, "Demo.sorrel"), Glib::FILE_TEST_IS_REGULAR))
		<< "the demo archive is extracted into the default folder";
	EXPECT_TRUE (msgs.has (Transmitter::Info, "Copied Demo Session Demo."));
	SORREL::RecentSessions rs;
	SORREL::read_recent_sessions (rs);
	ASSERT_EQ (rs.size (), 1u);
	EXPECT_EQ (rs.front ().first, "Demo");
	EXPECT_EQ (rs.front ().second, demo);
	end_phase ();
}

/* a new user's first start that names the new session on the command line */
TEST (StartupPhase, FirstRunWithNewSession)
{
	if (!in_phase ("FirstRunWithNewSession")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	std::string const folder = Glib::build_filename (Glib::get_home_dir (), "songs", "Tune");
	SORREL_COMMAND_LINE::session_name = folder;
	SORREL_COMMAND_LINE::new_session = true;
	SORREL_UI* ui = start_program ();
	StartupFSM* m = ui->startup_machine ();
	NewUserWizard* w = m ? m->new_user_wizard () : 0;
	ASSERT_TRUE (w) << "a new user";
	g_signal_emit_by_name (w->gobj (), "apply");
	EXPECT_FALSE (m->session_chooser ()) << "the command line named the session";
	ASSERT_TRUE (start_engine_in_setup_dialog ()) << "a new session asks for the engine set-up";
	ASSERT_TRUE (run_until ([&] () { return ui->session () != 0; })) << "the new session did not open";
	EXPECT_EQ (ui->session ()->name (), "Tune");
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (folder, "Tune.sorrel"), Glib::FILE_TEST_IS_REGULAR));
	end_phase ();
}

TEST (Startup, FromAFreshConfiguration)
{
	if (getenv (phase_variable)) {
		GTEST_SKIP ();
	}
	char tmpl[] = "/tmp/mz-startup-XXXXXX";
	std::string home = mkdtemp (tmpl);
	setenv ("HOME", home.c_str (), 1);
	setenv ("XDG_CONFIG_HOME", (home + "/cfg").c_str (), 1);
	const char* res = getenv ("MZ_RESOURCES");
	ASSERT_TRUE (res);
	setenv ("SORREL_CONFIG_PATH", res, 1);
	setenv ("SORREL_DATA_PATH", res, 1);

	EXPECT_EQ (run_phase ("WizardCancelled"), 0);
	EXPECT_EQ (run_phase ("FirstRun"), 0);
	EXPECT_EQ (run_phase ("NextRun"), 0);
	EXPECT_EQ (run_phase ("DamagedRecentList"), 0);
	EXPECT_EQ (run_phase ("EngineStates"), 0);
	EXPECT_EQ (run_phase ("LatencyAndSavedStates"), 0);
	EXPECT_EQ (run_phase ("SettingsLayout"), 0);
	EXPECT_EQ (run_phase ("MidiDevices"), 0);
	EXPECT_EQ (run_phase ("SetupShowAndClose"), 0);
	EXPECT_EQ (run_phase ("PushWhileRunning"), 0);

	/* with a JACK server of the test's own, on a dummy card */
	if (Glib::find_program_in_path ("jackd").empty ()) {
		std::cerr << "no jackd: the JACK case is not run\n";
	} else {
		SorrelTest::JackTestServer server ({ "-r", "48000", "-p", "256" }, { "--no-realtime" });
		setenv ("JACK_DEFAULT_SERVER", server.name ().c_str (), 1);
		const bool up = server.start ();
		EXPECT_TRUE (up) << server.error ();
		if (up) {
			EXPECT_EQ (run_phase ("RunningJackServer"), 0);
		}
		server.stop ();
		unsetenv ("JACK_DEFAULT_SERVER");
	}
	EXPECT_TRUE (Glib::file_test (home + "/First/First.sorrel", Glib::FILE_TEST_IS_REGULAR)) << "nothing lost";

	/* another new user, with a demo session among the data: the first
	 * session made above, packed as the program's archives are */
	std::string const pack = string_compose (
		"mkdir -p %1/data/sessions %1/pack && cp -r %1/First %1/pack/Demo && mv %1/pack/Demo/First.sorrel "
		"%1/pack/Demo/Demo.sorrel && tar -cJf %1/data/sessions/Demo%2 -C %1/pack Demo",
		home, SORREL::session_archive_suffix);
	ASSERT_EQ (system (pack.c_str ()), 0);
	setenv ("HOME", (home + "/second").c_str (), 1);
	setenv ("XDG_CONFIG_HOME", (home + "/second/cfg").c_str (), 1);
	setenv ("SORREL_DATA_PATH", (std::string (res) + ":" + home + "/data").c_str (), 1);
	g_mkdir_with_parents ((home + "/second").c_str (), 0755);
	EXPECT_EQ (run_phase ("DemoCopy"), 0);
	setenv ("HOME", (home + "/third").c_str (), 1);
	setenv ("XDG_CONFIG_HOME", (home + "/third/cfg").c_str (), 1);
	setenv ("SORREL_DATA_PATH", res, 1);
	g_mkdir_with_parents ((home + "/third").c_str (), 0755);
	EXPECT_EQ (run_phase ("FirstRunWithNewSession"), 0);
	std::string rm = "rm -rf " + home;
	(void) system (rm.c_str ());
}

namespace {

/* A session manager of the test's own, on its own liblo thread, as a real
 * one answers while the program blocks in its handshake: it accepts the
 * announce and sends the open straight after. */
struct ThreadedManager {
	lo_server_thread thread;
	std::string open_path;
	/* asks for a save before it names the session */
	bool save_first;
	std::mutex lock;
	std::vector<std::vector<std::string>> seen;
	lo_address client = 0;

	explicit ThreadedManager (std::string const& path, bool save_before_open = false)
		: open_path (path)
		, save_first (save_before_open)
	{
		thread = lo_server_thread_new_with_proto (0, LO_UDP, 0);
		lo_server_thread_add_method (thread, 0, 0, &ThreadedManager::note, this);
		lo_server_thread_start (thread);
	}
	~ThreadedManager ()
	{
		lo_server_thread_stop (thread);
		lo_server_thread_free (thread);
		if (client) {
			lo_address_free (client);
		}
	}
	std::string url () const
	{
		char* u = lo_server_thread_get_url (thread);
		std::string r (u);
		free (u);
		return r;
	}
	lo_server server () const { return lo_server_thread_get_server (thread); }
	bool has (std::vector<std::string> const& m)
	{
		std::lock_guard<std::mutex> g (lock);
		return std::find (seen.begin (), seen.end (), m) != seen.end ();
	}
	size_t count_like (std::vector<std::string> const& head)
	{
		std::lock_guard<std::mutex> g (lock);
		return std::count_if (seen.begin (), seen.end (), [&] (std::vector<std::string> const& m) {
			return m.size () >= head.size () && std::equal (head.begin (), head.end (), m.begin ());
		});
	}
	/* the last message seen that starts as given, or nothing */
	std::vector<std::string> last_like (std::vector<std::string> const& head)
	{
		std::lock_guard<std::mutex> g (lock);
		for (auto i = seen.rbegin (); i != seen.rend (); ++i) {
			if (i->size () >= head.size () && std::equal (head.begin (), head.end (), i->begin ())) {
				return *i;
			}
		}
		return std::vector<std::string> ();
	}
	void send_save ()
	{
		std::lock_guard<std::mutex> g (lock);
		lo_send_from (client, server (), LO_TT_IMMEDIATE, "/nsm/client/save", "");
	}
	static int note (char const* path, char const* types, lo_arg** argv, int argc, lo_message msg, void* data)
	{
		ThreadedManager* m = static_cast<ThreadedManager*> (data);
		std::lock_guard<std::mutex> g (m->lock);
		std::vector<std::string> s { path };
		for (int i = 0; i < argc; ++i) {
			s.push_back (types[i] == 's' ? std::string (NSM::arg_string (argv[i])) : "#");
		}
		m->seen.push_back (s);
		if (std::string (path) == "/nsm/server/announce" && !m->client) {
			char* u = lo_address_get_url (lo_message_get_source (msg));
			m->client = lo_address_new_from_url (u);
			free (u);
			lo_send_from (m->client, m->server (), LO_TT_IMMEDIATE, "/reply", "ssss",
				      "/nsm/server/announce", "hello", "Test Manager", ":server-control:");
			if (m->save_first) {
				lo_send_from (m->client, m->server (), LO_TT_IMMEDIATE, "/nsm/client/save", "");
			}
			lo_send_from (m->client, m->server (), LO_TT_IMMEDIATE, "/nsm/client/open", "sss",
				      m->open_path.c_str (), "Song", "nTEST");
		}
		return 0;
	}
};

} // namespace

TEST (StartupPhase, UnderASessionManager)
{
	if (!in_phase ("UnderASessionManager")) {
		GTEST_SKIP () << "runs as a phase of Startup.UnderASessionManager";
	}
	std::string const folder = Glib::build_filename (Glib::get_home_dir (), "nsm", "Song", "MartenZeta.nTEST");
	ThreadedManager manager (folder, true);
	setenv ("NSM_URL", manager.url ().c_str (), 1);

	SORREL_UI* ui = start_program ();
	EXPECT_TRUE (manager.has ({ "/reply", "/nsm/client/open", "OK" }));
	/* a save before the manager named a session saved nothing: not "OK" */
	EXPECT_EQ (manager.last_like ({ "/error", "/nsm/client/save" }),
		   (std::vector<std::string> { "/error", "/nsm/client/save", "#",
					       "No session is open: nothing was saved." }));
	EXPECT_FALSE (manager.has ({ "/reply", "/nsm/client/save", "OK" }));
	ASSERT_TRUE (ui->startup_machine ()) << "the handshake let the start go on";
	ASSERT_TRUE (start_engine_in_setup_dialog ()) << "the manager's new session asks for the engine set-up";
	ASSERT_TRUE (run_until ([&] () { return ui->session () != 0; })) << "the manager's session did not open";
	EXPECT_EQ (ui->session ()->path (), folder + "/");
	EXPECT_TRUE (ui->session ()->session_manager_controlled ());
	std::string const file = Glib::build_filename (folder, ui->session ()->snapshot_name () + ".sorrel");
	EXPECT_TRUE (Glib::file_test (file, Glib::FILE_TEST_IS_REGULAR));
	for (const char* name : { "SaveAs", "Rename", "New", "Open", "Recent", "Close" }) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", name, false);
		ASSERT_TRUE (a) << name;
		EXPECT_FALSE (a->get_sensitive ()) << name << ": the manager names the session";
	}

	/* the modified state goes to the manager; its save writes the session */
	ui->session ()->set_dirty ();
	EXPECT_TRUE (run_until ([&] () { return manager.has ({ "/nsm/client/is_dirty" }); }));
	ASSERT_EQ (g_unlink (file.c_str ()), 0);
	manager.send_save ();
	EXPECT_TRUE (run_until ([&] () { return manager.has ({ "/reply", "/nsm/client/save", "OK" }); }));
	EXPECT_TRUE (Glib::file_test (file, Glib::FILE_TEST_IS_REGULAR)) << "saved under its own name";
	EXPECT_TRUE (run_until ([&] () { return manager.has ({ "/nsm/client/is_clean" }); }));

	/* a save that cannot write the file (a folder in its place) answers
	 * the manager with the engine's reason, and the file is as it was */
	ASSERT_EQ (g_unlink (file.c_str ()), 0);
	ASSERT_EQ (g_mkdir (file.c_str (), 0755), 0);
	manager.send_save ();
	EXPECT_TRUE (run_until ([&] () { return manager.count_like ({ "/error", "/nsm/client/save" }) == 2; }));
	std::vector<std::string> const refused = manager.last_like ({ "/error", "/nsm/client/save" });
	ASSERT_EQ (refused.size (), 4u);
	EXPECT_NE (refused[3].find ("The session was not saved"), std::string::npos) << refused[3];
	EXPECT_NE (refused[3].find (file), std::string::npos) << refused[3];
	EXPECT_TRUE (Glib::file_test (file, Glib::FILE_TEST_IS_DIR));
	ASSERT_EQ (g_rmdir (file.c_str ()), 0);

	/* the chooser's answer makes a session, even in a folder that exists,
	 * without the question whether to open what is there */
	std::string const other = Glib::build_filename (Glib::get_home_dir (), "nsm", "Other");
	ASSERT_EQ (g_mkdir_with_parents (other.c_str (), 0755), 0);
	ui->start_session_load (false);
	SessionDialog* chooser = 0;
	ASSERT_TRUE (run_until ([&] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if ((chooser = dynamic_cast<SessionDialog*> (w)) && chooser->get_mapped ()) {
				return true;
			}
		}
		return false;
	}));
	chooser->name_entry_ref ().set_text (Glib::build_filename (other, "Other"));
	bool asked = false;
	sigc::connection watch = Glib::signal_timeout ().connect (
		[&asked] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (w->get_name () == "OpenExistingDialog" && w->get_mapped ()) {
					asked = true;
					static_cast<Gtk::Dialog*> (w)->response (Gtk::RESPONSE_NO);
				}
			}
			return true;
		},
		20);
	chooser->response (Gtk::RESPONSE_ACCEPT);
	run_until ([&] () { return ui->session () && ui->session ()->name () == "Other"; });
	if (!ui->session () || ui->session ()->name () != "Other") {
		start_engine_in_setup_dialog ();
	}
	EXPECT_TRUE (run_until ([&] () { return ui->session () && ui->session ()->name () == "Other"; }));
	watch.disconnect ();
	EXPECT_FALSE (asked) << "the manager owns opening: no question about the folder";
	EXPECT_TRUE (ui->session ()->session_manager_controlled ()) << "the session made under it is the manager's too";
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (other, "Other.sorrel"), Glib::FILE_TEST_IS_REGULAR));
	end_phase ();
}

/* the manager names a session that cannot be loaded: the start ends with
 * a reason and the session's file is as it was */
TEST (StartupPhase, UnderASessionManagerWithADamagedSession)
{
	if (!in_phase ("UnderASessionManagerWithADamagedSession")) {
		GTEST_SKIP () << "runs as a phase of Startup.UnderASessionManager";
	}
	std::string const folder = Glib::build_filename (Glib::get_home_dir (), "nsm", "Bad", "MartenZeta.nBAD");
	g_mkdir_with_parents (folder.c_str (), 0755);
	std::string const file = Glib::build_filename (folder, "MartenZeta.sorrel");
	std::string const text = "<?xml version=\"1.0\"?><Session version=\"9999\" name=\"MartenZeta\" "
				 "sample-rate=\"48000\"><Config/></Session>";
	ASSERT_TRUE (g_file_set_contents (file.c_str (), text.c_str (), -1, 0));
	ThreadedManager manager (folder);
	setenv ("NSM_URL", manager.url ().c_str (), 1);

	Messages msgs;
	SORREL_UI* ui = start_program ();
	/* the load's own message says what is wrong; the user closes it */
	Answers a { { { true, GTK_RESPONSE_OK } } };
	a.start ();
	ASSERT_TRUE (start_engine_in_setup_dialog ());
	EXPECT_TRUE (run_until ([&] () { return msgs.has (Transmitter::Error, "NSM: no session created"); }));
	ASSERT_EQ (a.texts.size (), 1u);
	EXPECT_NE (a.texts[0].find ("did not load successfully"), std::string::npos) << a.texts[0];
	EXPECT_FALSE (ui->session ());
	EXPECT_EQ (ui->exit_status (), 1) << "the start ends as a failed one";
	EXPECT_FALSE (ui->startup_machine () && ui->startup_machine ()->session_chooser () &&
		      ui->startup_machine ()->session_chooser ()->get_mapped ())
		<< "no other session is offered in the manager's place";
	EXPECT_EQ (Glib::file_get_contents (file), text);
	end_phase ();
}

TEST (Startup, UnderASessionManager)
{
	if (getenv (phase_variable)) {
		GTEST_SKIP ();
	}
	char tmpl[] = "/tmp/mz-nsm-start-XXXXXX";
	std::string const home = mkdtemp (tmpl);
	setenv ("HOME", home.c_str (), 1);
	setenv ("XDG_CONFIG_HOME", (home + "/cfg").c_str (), 1);
	const char* res = getenv ("MZ_RESOURCES");
	ASSERT_TRUE (res);
	setenv ("SORREL_CONFIG_PATH", res, 1);
	setenv ("SORREL_DATA_PATH", res, 1);
	/* not a new user: the manager's open is the first thing to handle */
	std::string const marker = SORREL::been_here_before_path (-1);
	g_mkdir_with_parents (Glib::path_get_dirname (marker).c_str (), 0755);
	ASSERT_TRUE (g_file_set_contents (marker.c_str (), "", 0, 0));

	EXPECT_EQ (run_phase ("UnderASessionManager"), 0);
	EXPECT_EQ (run_phase ("UnderASessionManagerWithADamagedSession"), 0);
	std::string rm = "rm -rf " + home;
	(void) system (rm.c_str ());
}
