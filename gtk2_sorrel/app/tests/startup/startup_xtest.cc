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
#include <fcntl.h>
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
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <libintl.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session.h"
#include "sorrel/session_state.h"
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

#include "app/tests/startup/startup_phases.h"

namespace {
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

/* the engine set-up, which a new session needs: the dummy (this machine
 * has no sound card) and Start, as the user would */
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
	ec->backend_combo_ref ().set_active_text ("None (Dummy)");
	return click (ec->start_button_ref ());
}

/* the texts of w's labels that are cut to an ellipsis where they stand */
std::vector<std::string>
ellipsized_labels (Gtk::Widget& w)
{
	std::vector<std::string> cut;
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
		if (l->get_mapped () && pango_layout_is_ellipsized (l->get_layout ()->gobj ())) {
			cut.push_back (l->get_text ());
		}
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* k : c->get_children ()) {
			std::vector<std::string> const more = ellipsized_labels (*k);
			cut.insert (cut.end (), more.begin (), more.end ());
		}
	}
	return cut;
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

int
run_phase (const char* phase)
{
	char self[4096];
	ssize_t const n = readlink ("/proc/self/exe", self, sizeof (self) - 1);
	self[n > 0 ? n : 0] = '\0';
	std::vector<std::string> argv = { self, std::string ("--gtest_filter=StartupPhase.") + phase };
	/* a phase's engine joins or starts a server of the test's own only,
	 * never the machine's default one */
	const char* jack = getenv ("JACK_DEFAULT_SERVER");
	if (!jack || !*jack || std::string (jack) == "default") {
		ADD_FAILURE () << "phase " << phase << " not run: it would find the machine's default JACK server";
		return -1;
	}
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
	/* the wizard tells on standard error which folder its chooser starts in */
	std::string const err_file = Glib::build_filename (Glib::get_home_dir (), "wizard-stderr");
	int const saved_err = dup (2);
	int const err_fd = open (err_file.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE (err_fd, 0);
	dup2 (err_fd, 2);
	SORREL_UI* ui = start_program ();
	dup2 (saved_err, 2);
	close (saved_err);
	close (err_fd);
	StartupFSM* m = ui->startup_machine ();
	ASSERT_TRUE (m);
	EXPECT_EQ (m->state (), StartupFSM::WaitingForNewUser);
	NewUserWizard* w = m->new_user_wizard ();
	ASSERT_TRUE (w);
	std::string const err_text = Glib::file_get_contents (err_file);
	EXPECT_NE (std::string::npos,
		   err_text.find ("set default folder to " +
				  SORREL::poor_mans_glob (SORREL::Config->get_default_session_parent_dir ()) + "\n"))
		<< err_text;
	ASSERT_TRUE (run_until ([&] () { return w->get_mapped (); }));
	screenshot ("wizard");
	/* every page has its title but the last, which only has its header image */
	for (int page = 0; page < w->get_n_pages (); ++page) {
		Gtk::Widget& p = *w->get_nth_page (page);
		EXPECT_EQ (page == w->get_n_pages () - 1, w->get_page_title (p).empty ()) << "page " << page;
		/* gtkmm's own getter gives back a reference it does not hold */
		EXPECT_TRUE (gtk_assistant_get_page_header_image (w->gobj (), p.gobj ())) << "page " << page;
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
	EXPECT_TRUE (run_until ([&] () { return c->existing_session_chooser_ref ().get_mapped (); }));
	EXPECT_EQ (std::vector<std::string> (), ellipsized_labels (c->existing_session_chooser_ref ()))
		<< "the button for an existing session shows its text whole";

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

/* A new user's first start with a server running and the session named
 * on the command line: the wizard's Apply button goes straight on to the
 * open session, with no question on the way, after the wizard's own
 * handlers have returned; the wizard is gone once the session is up. */
TEST (StartupPhase, WizardAppliedWithAServerRunning)
{
	if (!in_phase ("WizardAppliedWithAServerRunning")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	std::string const folder = Glib::build_filename (Glib::get_home_dir (), "songs", "Served");
	SORREL_COMMAND_LINE::session_name = folder;
	SORREL_COMMAND_LINE::new_session = true;
	SORREL_UI* ui = start_program ();
	StartupFSM* m = ui->startup_machine ();
	NewUserWizard* w = m ? m->new_user_wizard () : 0;
	ASSERT_TRUE (w) << "a new user";
	ASSERT_TRUE (run_until ([&] () { return w->get_mapped (); }));
	w->set_current_page (w->get_n_pages () - 1);
	run_pending ();
	/* the button itself: the toolkit goes on with the wizard after its handlers */
	gtk_button_clicked (GTK_BUTTON (w->gobj ()->apply));
	ASSERT_TRUE (run_until ([&] () { return ui->session () != 0; })) << "the new session did not open";
	EXPECT_EQ (ui->session ()->name (), "Served");
	EXPECT_EQ (SORREL::AudioEngine::instance ()->current_backend_name (), "JACK");
	EXPECT_FALSE (ui->startup_machine ());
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
		const bool up = server.start ();
		EXPECT_TRUE (up) << server.error ();
		if (up) {
			EXPECT_EQ (run_phase ("RunningJackServer"), 0);
		}
		server.stop ();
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
	if (!Glib::find_program_in_path ("jackd").empty ()) {
		setenv ("HOME", (home + "/fourth").c_str (), 1);
		setenv ("XDG_CONFIG_HOME", (home + "/fourth/cfg").c_str (), 1);
		g_mkdir_with_parents ((home + "/fourth").c_str (), 0755);
		SorrelTest::JackTestServer server ({ "-r", "48000", "-p", "256" }, { "--no-realtime" });
		const bool up = server.start ();
		EXPECT_TRUE (up) << server.error ();
		if (up) {
			EXPECT_EQ (run_phase ("WizardAppliedWithAServerRunning"), 0);
		}
		server.stop ();
	}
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
	EXPECT_TRUE (ui->session ()->state ().session_manager_controlled ());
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
	EXPECT_TRUE (ui->session ()->state ().session_manager_controlled ())
		<< "the session made under it is the manager's too";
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
