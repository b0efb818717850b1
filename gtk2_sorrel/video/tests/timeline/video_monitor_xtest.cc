/* The video monitor against a monitor program of the test's own, a script
 * that keeps every command line it gets: what a locate and a roll send,
 * the window state it reports, its end, and a file name that would carry
 * a second command. */
#include <cstring>
#include <fstream>
#include <sstream>

#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "sorrel/transport_master.h"

#include "video/tests/timeline/video_fixture.h"

TEST_F (VideoTest, ALocateAndARollSendSeeksToTheMonitor)
{
	toggle ("TogglePellumView")->set_active (true);
	ASSERT_TRUE (tl->monitor_running ());
	ASSERT_TRUE (run_until ([] { return sent ("osd mode 10"); }, 5000));
	std::vector<std::string> const c = commands ();
	ASSERT_GE (c.size (), 11u);
	EXPECT_EQ ("ARGS -R -J", c[0]) << "started with its own arguments, not through a shell";
	std::vector<std::string> const opening (c.begin () + 1, c.begin () + 11);
	std::vector<std::string> expected { "load " + home + "/clip one.mov",
					    "set fps -1",
					    "window resize 100%",
					    "window ontop on",
					    "set seekmode 1",
					    "set override 504",
					    "notify keyboard",
					    "notify settings",
					    "window letterbox on",
					    "osd mode 10" };
	/* the font line comes first when the program's font is installed */
	if (c[1].compare (0, 9, "osd font ") == 0) {
		expected.insert (expected.begin (), c[1]);
		expected.pop_back ();
	}
	EXPECT_EQ (expected, opening);

	/* a locate to two seconds: frame 50 at 25 frames per second */
	s->transport ().request_locate (2 * s->nominal_sample_rate ());
	ASSERT_TRUE (run_until ([] { return sent ("seek 50"); }, 5000));
	/* the video starts a second late: the monitor counts 25 frames back */
	tl->set_offset_samples (s->nominal_sample_rate ());
	tl->vmon_update ();
	EXPECT_TRUE (run_until ([] { return sent ("set offset -25"); }, 5000));
	/* the application's refresh of the monitor alone tells it too */
	tl->set_offset_samples (2 * s->nominal_sample_rate ());
	ui->flush_videotimeline_cache (true);
	EXPECT_TRUE (run_until ([] { return sent ("set offset -50"); }, 5000));
	tl->set_offset_samples (0);

	/* a roll: seeks to later frames, in order */
	size_t const before = seeks ().size ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([&] { return seeks ().size () >= before + 3; }, 10000));
	s->transport ().request_stop ();
	std::vector<long> const v = seeks ();
	for (size_t i = before; i < v.size (); ++i) {
		EXPECT_GT (v[i], v[i - 1]) << "seek " << i;
	}
	run_until ([&] { return !s->transport ().transport_rolling (); });

	/* a name with a line break would carry a command of its own */
	EXPECT_FALSE (tl->video_monitor ()->open ("x.mov\nquit"));
	run_pending ();
	EXPECT_FALSE (sent ("load x.mov"));
	EXPECT_TRUE (tl->monitor_running ());

	/* the window state it reports reaches the toggles and the session */
	tl->video_monitor ()->query_full_state (false);
	EXPECT_TRUE (run_until ([] { return toggle ("toggle-vmon-ontop")->get_active (); }, 5000));

	toggle ("TogglePellumView")->set_active (false);
	EXPECT_TRUE (run_until ([] { return sent ("quit"); }, 5000));
	EXPECT_TRUE (run_until ([&] { return !tl->monitor_running (); }, 5000));
	run_pending ();
	XMLNode* pm = s->extra_xml ("PMSettings");
	ASSERT_TRUE (pm);
	std::string k, v0;
	ASSERT_FALSE (pm->children ().empty ());
	bool ontop = false;
	for (XMLNode const* n : pm->children ()) {
		if (n->get_property ("k", k) && k == "window ontop" && n->get_property ("v", v0)) {
			ontop = v0 == "1";
		}
	}
	EXPECT_TRUE (ontop) << "the reply's value without its comment";
}

/* Synced to the engine's transport the monitor follows it by itself; any
 * other way the GUI moves it by seeks. */
TEST_F (VideoTest, TheMonitorFollowsTheEnginesTransportByItself)
{
	SORREL::TransportMasterManager& tmm = SORREL::TransportMasterManager::instance ();
	for (boost::shared_ptr<SORREL::TransportMaster> const& m : tmm.masters ()) {
		if (m->type () == SORREL::Engine) {
			ASSERT_EQ (0, tmm.set_current (m));
		}
	}
	toggle ("TogglePellumView")->set_active (true);
	ASSERT_TRUE (tl->monitor_running ());
	ASSERT_TRUE (run_until ([] { return sent ("osd mode 10"); }, 5000));
	EXPECT_FALSE (sent ("jack connect")) << "free running: moved by seeks";

	s->config.set_external_sync (true);
	EXPECT_TRUE (run_until ([] { return sent ("jack connect"); }, 5000));
	EXPECT_FALSE (tl->video_monitor ()->is_seek_driven ());
	s->config.set_external_sync (false);
	EXPECT_TRUE (run_until ([] { return sent ("jack disconnect"); }, 5000));
	EXPECT_TRUE (tl->video_monitor ()->is_seek_driven ());

	toggle ("TogglePellumView")->set_active (false);
	EXPECT_TRUE (run_until ([&] { return !tl->monitor_running (); }, 5000));
	run_pending ();
}

/* A monitor that says it cannot follow the engine's transport by itself
 * goes on being moved by seeks. */
TEST_F (VideoTest, AMonitorThatCannotFollowTheTransportIsMovedBySeeks)
{
	SORREL::TransportMasterManager& tmm = SORREL::TransportMasterManager::instance ();
	for (boost::shared_ptr<SORREL::TransportMaster> const& m : tmm.masters ()) {
		if (m->type () == SORREL::Engine) {
			ASSERT_EQ (0, tmm.set_current (m));
		}
	}
	setenv ("PM_NO_TRANSPORT", "1", 1);
	toggle ("TogglePellumView")->set_active (true);
	unsetenv ("PM_NO_TRANSPORT");
	ASSERT_TRUE (tl->monitor_running ());
	ASSERT_TRUE (run_until ([] { return sent ("osd mode 10"); }, 5000));

	s->config.set_external_sync (true);
	EXPECT_TRUE (run_until ([] { return sent ("jack connect"); }, 5000));
	EXPECT_TRUE (run_until ([this] { return tl->video_monitor ()->is_seek_driven (); }, 5000))
		<< "told it cannot, the GUI seeks it again";
	s->transport ().request_locate (3 * s->nominal_sample_rate ());
	EXPECT_TRUE (run_until ([] { return sent ("seek 75"); }, 5000));

	s->config.set_external_sync (false);
	run_pending ();
	EXPECT_TRUE (tl->video_monitor ()->is_seek_driven ());
	toggle ("TogglePellumView")->set_active (false);
	EXPECT_TRUE (run_until ([&] { return !tl->monitor_running (); }, 5000));
	run_pending ();
}

/* Settings from a session file are commands to the monitor: one that
 * would carry a second command is not taken. */
TEST_F (VideoTest, ASettingWithALineBreakIsNotRestored)
{
	XMLNode* pm = s->extra_xml ("PMSettings", true);
	pm->remove_nodes_and_delete ("PMSetting");
	XMLNode* good = pm->add_child ("PMSetting");
	good->set_property ("k", "window xy");
	good->set_property ("v", "10 20");
	XMLNode* bad = pm->add_child ("PMSetting");
	bad->set_property ("k", "window size");
	bad->set_property ("v", "1x1\nquit");

	VideoMonitor m (*ed, home + "/fake-pellum");
	m.set_session (s);
	EXPECT_EQ ("10 20", m.get_custom_setting ("window xy"));
	EXPECT_EQ ("", m.get_custom_setting ("window size"));
}

/* The monitor's reply lines: state replies become action-state texts when
 * they change, key presses become keys, and anything else, a line without
 * its line break included, is ignored. */
TEST_F (VideoTest, TheMonitorsRepliesBecomeStatesAndKeys)
{
	/* compared with no stored settings: a monitor run before this test
	 * leaves its own with the session */
	s->extra_xml ("PMSettings", true)->remove_nodes_and_delete ("PMSetting");
	VideoMonitor m (*ed, home + "/fake-pellum");
	m.set_session (s);
	std::vector<std::string> texts;
	std::vector<unsigned int> keys;
	Kiln::ScopedConnectionList c;
	m.ViewStateChanged.connect_same_thread (c, [&] (std::string t) { texts.push_back (t); });
	m.KeyReceived.connect_same_thread (c, [&] (unsigned int k) { keys.push_back (k); });

	struct {
		char const* chunk;
		std::vector<std::string> texts;
	} const cases[] = {
		{ "@201 windowontop=1\n", { "pellum-window-ontop-on" } },
		{ "@201 windowontop=1\n", {} }, /* unchanged */
		{ "@201 windowontop=0#fullscreen=1\n", { "pellum-window-ontop-off" } },
		{ "@201 osdmode=74\n",
		  { "pellum-window-osd-frame-off", "pellum-window-osd-timecode-on", "pellum-window-osd-box-on" } },
		{ "@201 letterbox=1", {} }, /* no line break: not taken */
		{ "@201 windowpos=10 20\nwindowsize=1\n@201 what=1\n", {} },
		{ "@201 fullscreen=1\n@201 letterbox=0\n",
		  { "pellum-window-fullscreen-on", "pellum-window-letterbox-off" } },
	};
	for (auto const& k : cases) {
		texts.clear ();
		m.parse_output (k.chunk, strlen (k.chunk));
		EXPECT_EQ (k.texts, texts) << k.chunk;
	}
	EXPECT_EQ ("0", m.get_custom_setting ("window ontop"));
	EXPECT_EQ ("74", m.get_custom_setting ("osd mode"));
	EXPECT_EQ ("10 20", m.get_custom_setting ("window xy"));
	EXPECT_EQ ("0", m.get_custom_setting ("window letterbox")) << "the last complete reply";

	m.parse_output ("@310 keypress=65\n", 17);
	EXPECT_EQ (std::vector<unsigned int> { 65 }, keys);
}

/* A monitor open when the session is saved opens again with it. */
TEST_F (VideoTest, AnOpenMonitorComesBackWithTheSession)
{
	/* the lane's node: as the open-video command writes it */
	XMLNode* node = new XMLNode ("Videotimeline");
	node->set_property ("Filename", home + "/clip one.mov");
	node->set_property ("LocalFile", true);
	s->add_extra_xml (*node);
	toggle ("TogglePellumView")->set_active (true);
	ASSERT_TRUE (tl->monitor_running ());
	ASSERT_EQ (0, ui->save_state_canfail ("", false));
	bool active = false;
	EXPECT_TRUE (s->extra_xml ("Videomonitor")->get_property ("active", active));
	EXPECT_TRUE (active);

	std::ofstream (log, std::ios::trunc).close ();
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	EXPECT_TRUE (tl->monitor_running ());
	EXPECT_TRUE (run_until ([&] { return sent ("load " + home + "/clip one.mov"); }, 5000));
	EXPECT_TRUE (toggle ("TogglePellumView")->get_active ());

	/* closing the session takes its video and monitor down; the state
	 * they had is kept, so the session opened again opens them again */
	std::string const path = s->path (), name = s->snapshot_name ();
	ASSERT_FALSE (tl->video_filename ().empty ());
	s->set_clean ();
	ASSERT_EQ (0, ui->unload_session (false));
	EXPECT_TRUE (tl->video_filename ().empty ()) << "the closed session's video is still on the lane";
	EXPECT_EQ (0, tl->duration_samples ());
	EXPECT_TRUE (run_until ([&] { return !tl->monitor_running (); }, 5000)) << "left running without a session";
	ASSERT_EQ (0, ui->load_session (path, name));
	run_pending ();
	s = ui->session ();
	ASSERT_TRUE (s);
	EXPECT_TRUE (run_until ([&] { return tl->monitor_running (); }, 5000));
	EXPECT_EQ (home + "/clip one.mov", tl->video_filename ());

	toggle ("TogglePellumView")->set_active (false);
	EXPECT_TRUE (run_until ([&] { return !tl->monitor_running (); }, 5000));
	ASSERT_EQ (0, ui->save_state_canfail ("", false));
}

TEST_F (VideoTest, SaveAndCloseKeepsTheMonitorAsItIsAtTheClose)
{
	XMLNode* node = new XMLNode ("Videotimeline");
	node->set_property ("Filename", home + "/clip one.mov");
	node->set_property ("LocalFile", true);
	s->add_extra_xml (*node);
	ASSERT_EQ (0, ui->save_state_canfail ("", false)) << "saved with the monitor closed";
	toggle ("TogglePellumView")->set_active (true);
	ASSERT_TRUE (tl->monitor_running ());

	std::string const path = s->path (), name = s->snapshot_name ();
	s->set_dirty ();
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT } } }; /* "Save and close" */
		a.start ();
		ASSERT_EQ (0, ui->unload_session (false));
		ASSERT_EQ (1u, a.done);
	}
	std::ifstream f (Glib::build_filename (path, name + SORREL::statefile_suffix));
	std::stringstream text;
	text << f.rdbuf ();
	EXPECT_NE (std::string::npos, text.str ().find ("<Videomonitor active=\"1\""))
		<< "the open monitor was not saved with the session";

	ASSERT_EQ (0, ui->load_session (path, name));
	run_pending ();
	s = ui->session ();
	ASSERT_TRUE (s);
	EXPECT_TRUE (run_until ([&] { return tl->monitor_running (); }, 5000));
	toggle ("TogglePellumView")->set_active (false);
	EXPECT_TRUE (run_until ([&] { return !tl->monitor_running (); }, 5000));
	ASSERT_EQ (0, ui->save_state_canfail ("", false));
}

/* The monitor toggle set from outside: 2 flips it, and the seven view
 * options are there exactly while it is on; option numbers beyond the six
 * toggles change nothing; the original size is one command and no toggle;
 * disabling the toggle while the monitor runs keeps it and its options. */
TEST_F (VideoTest, TheMonitorsOptionsAreThereWhileItsToggleIsOn)
{
	char const* const options[] = { "toggle-vmon-ontop", "toggle-vmon-timecode",   "toggle-vmon-frame",
					"toggle-vmon-osdbg", "toggle-vmon-fullscreen", "toggle-vmon-letterbox",
					"zoom-vmon-100" };
	auto enabled = [&] (bool yn) {
		for (char const* o : options) {
			if (ActionManager::get_action ("Editor", o)->get_sensitive () != yn) {
				return false;
			}
		}
		return true;
	};
	auto states = [&] {
		std::vector<bool> v;
		for (int i = 0; i < 6; ++i) {
			v.push_back (toggle (options[i])->get_active ());
		}
		return v;
	};
	auto count = [] (std::string const& line) {
		std::vector<std::string> const c = commands ();
		return std::count (c.begin (), c.end (), line);
	};
	ASSERT_FALSE (toggle ("TogglePellumView")->get_active ());
	EXPECT_TRUE (enabled (false));

	/* the log goes on from earlier monitors: count what this one gets */
	long const opened = count ("notify settings");
	ed->toggle_pellum_proc (2);
	EXPECT_TRUE (toggle ("TogglePellumView")->get_active ());
	ASSERT_TRUE (tl->monitor_running ());
	EXPECT_TRUE (enabled (true));
	ASSERT_TRUE (run_until ([&] { return count ("notify settings") > opened; }, 5000));

	std::vector<bool> const was = states ();
	ed->toggle_pellum_viewoption (7, 1);
	ed->toggle_pellum_viewoption (0, 1);
	EXPECT_EQ (was, states ());
	long const resized = count ("window resize 100%");
	ActionManager::get_action ("Editor", "zoom-vmon-100")->activate ();
	EXPECT_TRUE (run_until ([&] { return count ("window resize 100%") == resized + 1; }, 5000));
	EXPECT_EQ (was, states ());

	/* a flip from outside tells the monitor too */
	std::string const zoom = was[4] ? "window zoom off" : "window zoom on";
	long const zoomed = count (zoom);
	ed->toggle_pellum_viewoption (5, 2);
	EXPECT_NE (was[4], toggle ("toggle-vmon-fullscreen")->get_active ());
	EXPECT_TRUE (run_until ([&] { return count (zoom) == zoomed + 1; }, 5000));
	ed->toggle_pellum_viewoption (5, was[4] ? 1 : 0);

	ed->set_pellum_sensitive (false);
	EXPECT_TRUE (toggle ("TogglePellumView")->get_active ());
	EXPECT_TRUE (enabled (true));
	ed->set_pellum_sensitive (true);

	ed->toggle_pellum_proc (2);
	EXPECT_FALSE (toggle ("TogglePellumView")->get_active ());
	EXPECT_TRUE (enabled (false));
	EXPECT_TRUE (run_until ([&] { return !tl->monitor_running (); }, 5000));
	run_pending ();
	EXPECT_FALSE (toggle ("TogglePellumView")->get_active ());
}
