/* The application object with a loaded session: the clean-up commands and
 * their dialogs, the GUI object state kept in the session, the fps timer,
 * auto-play, the status-bar group and the start-up questions. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "guikit/action_manager.h"
#include "kiln/enumwriter.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/cleanup_report.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_media.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "analysis/idle_o_meter.h"
#include "app/sorrel_ui.h"
#include "config/gui_object_state.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/window_manager.h"
#include "guikit/action_manager.h"
#include "lanes/editor_commands.h"
#include "mixer/meterbridge.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/wav_file.h"
#include "transport/main_clock.h"
#include "video/export_video_dialog.h"

namespace {

// Returns the whole file as text. A file that cannot be opened gives an empty string and no error,
// so a comparison of two readings should first be sure that the file exists.
std::string
read_file (std::string const& p)
{
	std::ifstream f (p);
	std::stringstream s;
	s << f.rdbuf ();
	return s.str ();
}

// One application object, engine and session serve the whole suite. A test that changes the mode,
// the snapshot or the loaded session puts it back before it ends, because the next one starts from
// what it finds.
class HousekeepingTest : public AppFixture
{
protected:
	static inline std::string folder;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-housekeeping-XXXXXX")) {
			return;
		}
		/* as an earlier version wrote the status bar's choice */
		XMLNode* ui_node = new XMLNode ("UI");
		ui_node->set_property ("status-bar", "PeakBuild,Audio");
		SORREL::Config->add_extra_xml (*ui_node);
		start_ui ();

		// A fatal failure inside a helper returns from that helper alone; the wrapper makes it end
		// this set-up too.
		ASSERT_NO_FATAL_FAILURE (start_engine ());
		SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
		ui->attach_to_engine ();

		/* a session saved with GUI object state: two stores, the first counts */
		folder = home + "/Song";
		{
			// The block ends the life of this first session before load_session opens the same
			// folder.
			SORREL::BusProfile bp;
			SORREL::Session s (*e, folder, "Song", &bp);
			XMLNode* saved = new XMLNode ("UI");
			// Two stores with different heights show which one is read: 42 comes from the first
			// and 7 from the second.
			for (const char* h : { "42", "7" }) {
				GUIObjectState g;
				g.get_or_add_node ("route 1")->set_property ("height", h);
				// Without a copy, the node passes into the tree being built, which owns it from
				// then on.
				saved->add_child_nocopy (*g.get_state ());
			}
			s.add_extra_xml (*saved);
			ASSERT_EQ (0, s.state ().save_state ());
		}
		ASSERT_EQ (0, ui->load_session (folder, "Song"));
		ASSERT_TRUE (ui->session ());
		run_pending ();
	}

	// Asked anew each time, because the path is that of the session loaded at the moment.
	static std::string dead_folder () { return SORREL::SessionDirectory (ui->session ()->path ()).dead_path (); }
};

} // namespace

TEST_F (HousekeepingTest, GuiObjectStateIsReadFromTheSessionAndSavedIntoIt)
{
	GUIObjectState& g = ui->gui_object_state_ref ();
	EXPECT_EQ ("42", g.get_string ("route 1", "height", 0)) << "the first store of the UI node";

	g.get_or_add_node ("strip 9")->set_property ("strip-width", "Narrow");
	ASSERT_EQ (0, ui->save_state_canfail ());
	// The file is parsed again from disk, so the checks see what was written and not what is held
	// in memory.
	XMLTree tree (ui->session ()->state_file_path ("Song"));
	ASSERT_TRUE (tree.root ());
	XMLNode* extra = tree.root ()->child ("Extra");
	ASSERT_TRUE (extra);
	XMLNode* saved_ui = extra->child ("UI");
	ASSERT_TRUE (saved_ui);
	XMLNode* store = saved_ui->child (GUIObjectState::xml_node_name.c_str ());
	ASSERT_TRUE (store);
	GUIObjectState back;
	ASSERT_EQ (0, back.set_state (*store));
	EXPECT_EQ ("42", back.get_string ("route 1", "height", 0));
	EXPECT_EQ ("Narrow", back.get_string ("strip 9", "strip-width", 0));
	// The session was loaded with two stores; saving replaces them instead of adding a third.
	EXPECT_EQ (1u, saved_ui->children (GUIObjectState::xml_node_name).size ()) << "one store saved";
	EXPECT_TRUE (saved_ui->child ("Window")) << "the window registry's state beside it";
}

TEST_F (HousekeepingTest, TheFpsTimerFollowsTheTimecodeRate)
{
	SORREL::Session* s = ui->session ();
	// The numbers are half a frame in whole milliseconds: 30 fps gives 1000 / 60 = 16.7, cut to
	// 16, and 24 fps gives 1000 / 48 = 20.8, cut to 20.
	EXPECT_EQ (16u, Timers::fps_interval ()) << "30 fps, set with the session";
	struct Row {
		Timecode::TimecodeFormat format;
		unsigned int ms;
	} const rows[] = {
		{ Timecode::timecode_24, 20 },
		{ Timecode::timecode_25, 20 },
		{ Timecode::timecode_60, 8 },
		{ Timecode::timecode_30, 16 },
	};
	// The last row is 30 fps again, so the session leaves the test with the rate it came with.
	for (Row const& r : rows) {
		s->config.set_timecode_format (r.format);
		run_pending ();
		EXPECT_EQ (r.ms, Timers::fps_interval ()) << r.format;
	}
}

TEST_F (HousekeepingTest, AClockModeChangeIsKeptWithTheSessionAndMarksItModified)
{
	SORREL::Session* s = ui->session ();
	s->set_clean ();
	MainClock* primary = ui->primary_clock_ptr ();
	AudioClock::Mode const before = primary->mode ();
	// Chosen to differ from the present mode whatever that is, since setting the same mode again
	// would be no change to observe.
	AudioClock::Mode const other = before == AudioClock::MinSec ? AudioClock::Samples : AudioClock::MinSec;
	primary->set_mode (other);
	EXPECT_TRUE (s->dirty ());
	XMLNode* modes = s->extra_xml ("ClockModes");
	ASSERT_TRUE (modes);
	// A change to one clock writes the modes of the whole list, so the number of nodes must match
	// the number of clocks.
	EXPECT_EQ (AudioClock::clocks.size (), modes->children ("Clock").size ()) << "every clock";
	bool found = false;
	for (XMLNode* c : modes->children ("Clock")) {
		std::string name, mode;
		c->get_property ("name", name);
		c->get_property ("mode", mode);
		if (name == "primary") {
			found = true;
			EXPECT_EQ (Kiln::EnumWriter::instance ().write (other), mode);
		}
	}
	EXPECT_TRUE (found);
	// Going back is a mode change as well and marks the session modified, so it is set clean after
	// this and not before.
	primary->set_mode (before);
	s->set_clean ();
}

TEST_F (HousekeepingTest, TopLevelWindowsAreMadeAlikeAndTheirMovesSaved)
{
	Gtk::Window w;
	EXPECT_EQ (0, ui->setup_toplevel_window (w, "Editor", 0));
	EXPECT_EQ (Glib::get_application_name () + " - Editor", w.get_title ());
	GtkWindow* gw = w.gobj ();
	EXPECT_STREQ ("martenzeta_editor", gw->wmclass_name);
	EXPECT_STREQ ("MartenZeta", gw->wmclass_class);
	EXPECT_EQ (4u, Gtk::Window::get_default_icon_list ().size ()) << "16, 22, 32 and 48 pixels";
	EXPECT_TRUE (w.get_can_focus ());
	GSList* groups = gtk_accel_groups_from_object (G_OBJECT (gw));
	EXPECT_TRUE (g_slist_find (groups, ActionManager::ui_manager->get_accel_group ()->gobj ()));
	/* the program's keys reach the dispatch from this window: a key bound
	 * to nothing is not handled, but is seen */
	EXPECT_TRUE (g_signal_has_handler_pending (gw, g_signal_lookup ("key-press-event", GTK_TYPE_WIDGET), 0, true));

	/* the GUI state is saved half a second after the last of a run of
	 * moves (the first move only starts the timer; the time comes with
	 * the second) */
	std::string const config = std::string (getenv ("XDG_CONFIG_HOME")) + "/martenzeta/6/config";
	// Gives the time of the last save in microseconds, the unit of g_get_real_time, so the two can
	// be subtracted. -1 stands for no file, which after the g_unlink below means that nothing has
	// been saved yet.
	auto saved_at = [&config] () -> gint64 {
		GStatBuf st;
		if (g_stat (config.c_str (), &st) != 0) {
			return -1;
		}
		return (gint64) st.st_mtim.tv_sec * 1000000 + st.st_mtim.tv_nsec / 1000;
	};
	g_unlink (config.c_str ());
	GdkEventConfigure ev = {};
	ev.type = GDK_CONFIGURE;
	ui->configure_handler (&ev);
	gint64 last = 0;
	// Four rounds of 150 ms last 600 ms, longer than the half second, while the gap between two
	// moves stays well below it. A timer that was not put off by each move would therefore save
	// inside the loop.
	for (int i = 0; i < 4; ++i) {
		/* the time before the move: only the GUI loop below saves, and a
		 * busy machine's pause between the move and a later reading
		 * would shorten the half second seen */
		last = g_get_real_time ();
		ui->configure_handler (&ev);
		run_pending ();
		g_usleep (150000);
		run_pending ();
		if (saved_at () >= 0) {
			/* only a machine that stalled for half a second may have saved */
			EXPECT_GE (saved_at () - last, 480000) << "saved while still moving, " << i;
		}
	}
	// While the file is missing saved_at gives -1, so this waits for a save made after the last
	// move.
	ASSERT_TRUE (run_until ([&] { return saved_at () >= last; }));
	EXPECT_GE (saved_at () - last, 480000) << "the file's clock is coarse: a few ms of slack";

	/* and so do the window's own moves */
	g_unlink (config.c_str ());
	w.show ();
	for (int x : { 30, 60, 90 }) {
		w.move (x, 40);
		run_pending ();
	}
	EXPECT_TRUE (run_until ([&] { return saved_at () >= 0; })) << "a moved window did not save the state";
}

/* Moving the meter bridge keeps its place with the session, as moving
 * any other window of the program does. */
TEST_F (HousekeepingTest, TheMeterBridgesMovesAreSaved)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	Meterbridge* mb = Meterbridge::instance ();
	// The action is a toggle: activating it with the bridge already shown would hide it.
	if (!mb->is_shown ()) {
		ActionManager::get_action ("Common", "toggle-meterbridge")->activate ();
	}
	// Being shown is not enough, the window must also be mapped before its moves can come back as
	// configure events.
	ASSERT_TRUE (run_until ([mb] { return mb->is_shown () && mb->get_mapped (); }));
	run_pending ();
	std::string const config = std::string (getenv ("XDG_CONFIG_HOME")) + "/martenzeta/6/config";
	// Reads the saved x from the session's instant state. A missing node, geometry or property
	// gives -1, which the later comparison reports as a difference.
	auto saved_x = [s] () {
		int x = -1;
		XMLNode* n = s->state ().instant_xml ("Meterbridge");
		XMLNode const* g = n ? n->child ("geometry") : 0;
		return g && g->get_property ("x-pos", x) ? x : -1;
	};
	g_unlink (config.c_str ());
	for (int x : { 140, 170, 210 }) {
		mb->move (x, 50);
		run_pending ();
	}
	ASSERT_TRUE (run_until ([&] { return Glib::file_test (config, Glib::FILE_TEST_EXISTS); }))
		<< "a moved meter bridge did not save the state";
	int x, y;
	mb->get_position (x, y);
	// Compared with the position read back and not with 210, because a window manager may place
	// the window elsewhere than asked.
	EXPECT_EQ (x, saved_x ());
	mb->hide_window (0);
	s->set_clean ();
}

TEST_F (HousekeepingTest, SavingKeepsTheSettingsOfAnOpenedVideoExportDialog)
{
	SORREL::Session* s = ui->session ();
	// An empty node is planted so that there is something to look at: a save that wrote settings
	// for the unopened dialog would give it properties.
	s->add_extra_xml (*new XMLNode ("Videoexport"));
	ui->save_state ("", false);
	EXPECT_TRUE (s->extra_xml ("Videoexport")->properties ().empty ()) << "never opened: nothing of it";

	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Window", "toggle-video-export", false);
	ASSERT_TRUE (t);
	/* from the Window menu it is filled as by the export command, and the
	 * menu hides it again: it is not run modally */
	t->set_active (true);
	ExportVideoDialog* e = 0;
	// The dialog is looked for among the toplevel windows by its type, and must be visible, since
	// one that exists but is hidden has not been opened yet.
	ASSERT_TRUE (run_until ([&e] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (ExportVideoDialog* d = dynamic_cast<ExportVideoDialog*> (w)) {
				if (d->get_visible ()) {
					e = d;
				}
			}
		}
		return e != 0;
	}));
	EXPECT_GE ((int) e->range_options ().get_model ()->children ().size (), 2) << "the range drop-down is filled";
	t->set_active (false);
	EXPECT_TRUE (run_until ([e] { return !e->get_visible (); }));
	// What hiding the dialog has set off is dealt with before the save is made.
	run_pending ();
	ui->save_state ("", false);
	std::string v;
	EXPECT_TRUE (s->extra_xml ("Videoexport")->get_property ("ChangeGeometry", v)) << "its settings are saved";
	// The first check reads the node in memory; this one makes sure that the setting also reached
	// the state file.
	EXPECT_TRUE (read_file (Glib::build_filename (s->path (), s->snapshot_name () + SORREL::statefile_suffix))
			     .find ("ChangeGeometry") != std::string::npos);
}

TEST_F (HousekeepingTest, SuperRapidClocksRunOnTheFpsTimer)
{
	UIConfiguration& c = UIConfiguration::instance ();
	int clocks = 0;
	int ticks = 0;
	sigc::connection counted = SORREL_UI::Clock.connect ([&clocks] (SORREL::samplepos_t) { ++clocks; });
	sigc::connection fast = Timers::super_rapid_connect ([&ticks] () { ++ticks; });

	c.set_super_rapid_clock_update (true);
	// 600000 ms is ten minutes, so the fps timer is as good as stopped and a clock signal seen now
	// would have to come from another timer.
	Timers::set_fps_interval (600000);
	// Signals sent before the interval was changed do not count.
	clocks = 0;
	// The super-rapid ticks measure the wait: four of them show that time enough has passed for a
	// wrongly connected clock to be seen.
	ASSERT_TRUE (run_until ([&ticks] { return ticks >= 4; }));
	EXPECT_EQ (0, clocks) << "neither the super-rapid nor the rapid timer drives the clocks";
	Timers::set_fps_interval (8);
	EXPECT_TRUE (run_until ([&clocks] { return clocks >= 3; })) << "the fps timer does";

	c.set_super_rapid_clock_update (false);
	ui->set_fps_timeout_connection ();
	clocks = 0;
	EXPECT_TRUE (run_until ([&clocks] { return clocks >= 1; })) << "back on the rapid timer";
	// Both slots write to local variables, so they must be disconnected before the function
	// returns.
	counted.disconnect ();
	fast.disconnect ();
}

TEST_F (HousekeepingTest, AutoPlayRollsOnLocateOnceTheSessionIsShown)
{
	SORREL::Session* s = ui->session ();
	// The order matters for the second round, which must start from a transport that stands still.
	for (bool on : { true, false }) {
		s->config.set_auto_play (on);
		s->transport ().request_locate (4800);
		/* a generous wait for the roll, a short look for none */
		bool rolled = false;
		// With auto-play on the loop may take 20000 rounds of at least 1 ms, some 20 seconds, but
		// ends as soon as the transport rolls. With it off it gives up after about 200 rounds.
		for (int i = 0; i < 20000 && !rolled; ++i) {
			run_pending ();
			// Rolling alone is not enough: the position must have reached 4800, so that a roll
			// from before the locate is not taken for its result.
			rolled = s->transport ().transport_rolling () && s->transport ().transport_sample () >= 4800;
			g_usleep (1000);
			if (!on && i > 200) {
				break;
			}
		}
		EXPECT_EQ (on, rolled) << on;
		s->transport ().request_stop ();
		// The stop is only a request. Without waiting for it the next round could find the
		// transport still rolling and take that for auto-play.
		for (int i = 0; i < 20000 && s->transport ().transport_rolling (); ++i) {
			g_usleep (1000);
		}
	}
}

TEST_F (HousekeepingTest, TheStatusBarMenuOffersTheFieldsAndKeepsAnEarlierPeakFileChoice)
{
	EXPECT_TRUE (ui->peak_thread_work_label_ref ().get_visible ()) << "\"PeakBuild\" read as \"Peakfile\"";
	EXPECT_TRUE (ui->sample_rate_label_ref ().get_visible ());
	// The stored list names just two fields, and DSP, which is shown by default, stays hidden
	// because it is not among them.
	EXPECT_FALSE (ui->dsp_load_label_ref ().get_visible ());

	// Sends a made-up button press to the status bar and returns what the handler answered, which
	// tells whether it took the click.
	auto press = [] (guint button) {
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button = button;
		gboolean handled = FALSE;
		g_signal_emit_by_name (ui->status_bar_event_box_ref ().gobj (), "button-press-event", &ev, &handled);
		return (bool) handled;
	};
	EXPECT_FALSE (press (1)) << "left: no menu";
	ASSERT_TRUE (press (3));

	GtkWidget* menu = 0;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		// GTK puts a popped-up menu into a toplevel window of its own, so the menu is found as the
		// visible child of one of these.
		GtkWidget* child = gtk_bin_get_child (GTK_BIN (l->data));
		if (child && GTK_IS_MENU (child) && gtk_widget_get_visible (child)) {
			menu = child;
		}
	}
	// This frees the list and not the windows in it; menu stays valid.
	g_list_free (tops);
	ASSERT_TRUE (menu) << "a right click pops the group's menu up";

	std::vector<std::string> items;
	GtkWidget* dsp = 0;
	GList* kids = gtk_container_get_children (GTK_CONTAINER (menu));
	for (GList* k = kids; k; k = k->next) {
		ASSERT_TRUE (GTK_IS_CHECK_MENU_ITEM (k->data));
		std::string const label = gtk_label_get_text (GTK_LABEL (gtk_bin_get_child (GTK_BIN (k->data))));
		// Each entry is noted with its state, " x" for ticked and " -" for not, so one comparison
		// covers the order, the labels and the ticks.
		items.push_back (label +
				 (gtk_check_menu_item_get_active (GTK_CHECK_MENU_ITEM (k->data)) ? " x" : " -"));
		if (label == "DSP") {
			dsp = GTK_WIDGET (k->data);
		}
	}
	g_list_free (kids);
	EXPECT_EQ ((std::vector<std::string> { "Active Peak-file Work x", "File Format -", "Timecode Format -",
					       "Audio x", "Disk Space -", "DSP -" }),
		   items);
	ASSERT_TRUE (dsp);
	// Activating the item flips its tick as a click would, and the field appears with it.
	gtk_menu_item_activate (GTK_MENU_ITEM (dsp));
	gtk_menu_popdown (GTK_MENU (menu));
	EXPECT_TRUE (ui->dsp_load_label_ref ().get_visible ());

	ui->save_sorrel_state ();
	std::string saved;
	ASSERT_TRUE (SORREL::Config->extra_xml ("UI"));
	ASSERT_TRUE (SORREL::Config->extra_xml ("UI")->get_property ("status-bar", saved));
	// The old name was read from the configuration and is not written back. The fields come out in
	// the order of the menu, with DSP added by the click above.
	EXPECT_EQ ("Peakfile,Audio,DSP", saved) << "written with the new id";
}

TEST_F (HousekeepingTest, CleanUpMovesOnlyUnusedFilesAsideAndFlushDeletesThem)
{
	SORREL::Session* s = ui->session ();
	write_wav (home + "/unused.wav", 4000);
	// The import gives the session a file that no region in a playlist uses, which is what the
	// clean-up looks for. Its path is kept because the file will be moved.
	std::string const unused = s->media ().import_audio_file (home + "/unused.wav").front ()->path ();
	Glib::RefPtr<Gtk::Action> flush = ActionManager::get_action ("Main", "FlushWastebasket");
	ASSERT_TRUE (flush->get_sensitive ());

	{
		// The answers have to be waiting before the command is given, as its dialog blocks until
		// it is answered.
		Answers a { { { true, GTK_RESPONSE_CANCEL } } };
		a.shot_name = "cleanup-question";
		a.start ();
		ActionManager::do_action ("Main", "CleanupUnusedSources");
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ ("Are you sure you want to clean-up?|Clean-up is a destructive operation.\n"
			   "ALL undo/redo information will be lost if you clean-up.\n"
			   "Clean-up will move all unused files to a \"dead\" location.",
			   a.texts[0]);
		EXPECT_EQ (GTK_MESSAGE_QUESTION, a.message_types[0]);
		EXPECT_TRUE (Glib::file_test (unused, Glib::FILE_TEST_EXISTS)) << "cancelled: nothing moves";
		EXPECT_TRUE (flush->get_sensitive ());
	}

	/* what the editor holds on its clipboard and in its selection is let
	 * go before the engine looks for what is unused */
	PublicEditor* ed = ui->editor_ptr ();
	ASSERT_TRUE (ed);
	// The count of this pointer shows later whether the editor has let go: 1 means that the test's
	// own reference is the last.
	boost::shared_ptr<SORREL::Playlist> held (new SORREL::Playlist (*s, "held"));
	ed->get_cut_buffer ().add (held);
	ed->get_selection ().add (held);

	// Taken before the clean-up moves the file away. Opened at its end, the stream's position is
	// the size in bytes.
	uint64_t const bytes = (uint64_t) std::ifstream (unused, std::ios::binary | std::ios::ate).tellg ();
	{
		Answers a { { { true, GTK_RESPONSE_ACCEPT }, { false, GTK_RESPONSE_CLOSE } } };
		a.shot_name = "cleanup";
		a.start ();
		ActionManager::do_action ("Main", "CleanupUnusedSources");
		ASSERT_EQ (2u, a.done);
		EXPECT_EQ ("The following file was not in use and \nhas been moved to: " + dead_folder () +
				   "\n\nAfter a restart of MartenZeta\n\nSession -> Clean-up -> Flush Wastebasket\n\n"
				   "will release an additional " +
				   std::to_string (bytes / 1000) + " kilobytes of disk space.\n|Close|",
			   a.texts[1]);
		EXPECT_EQ ((std::vector<std::string> { "[Cleaned Files]", unused }), a.rows[1]);
	}
	EXPECT_FALSE (Glib::file_test (unused, Glib::FILE_TEST_EXISTS));
	// The file keeps its name in the dead folder, so its new path can be worked out from the old
	// one.
	std::string const dead = Glib::build_filename (dead_folder (), Glib::path_get_basename (unused));
	EXPECT_TRUE (Glib::file_test (dead, Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (flush->get_sensitive ()) << "flushed only after the session is opened again";
	EXPECT_TRUE (ed->get_cut_buffer ().playlists.empty ());
	EXPECT_TRUE (ed->get_selection ().playlists.empty ());
	EXPECT_EQ (1, held.use_count ()) << "nothing of the editor holds it";

	{
		// The first flush finds the file and lists it; the second finds the folder empty and gets
		// the message instead, hence two different answers.
		Answers a { { { false, GTK_RESPONSE_CLOSE }, { true, GTK_RESPONSE_OK } } };
		a.shot_name = "flush";
		a.start ();
		ui->flush_trash ();
		ui->flush_trash ();
		ASSERT_EQ (2u, a.done);
		EXPECT_EQ ("The following file was deleted from " + dead_folder () + ",\nreleasing " +
				   std::to_string (bytes / 1000) + " kilobytes of disk space|Close|",
			   a.texts[0]);
		EXPECT_EQ ((std::vector<std::string> { "[deleted file]", dead }), a.rows[0]);
		EXPECT_EQ ("No files were ready for clean-up|If this seems surprising, \ncheck for any existing "
			   "snapshots.\n"
			   "These may still include regions that\nrequire some unused files to continue to exist.",
			   a.texts[1])
			<< "an empty wastebasket";
		EXPECT_EQ (GTK_MESSAGE_INFO, a.message_types[1]);
	}
	EXPECT_FALSE (Glib::file_test (dead, Glib::FILE_TEST_EXISTS));
}

TEST_F (HousekeepingTest, CleanUpResultsCountFilesAndBytes)
{
	// The unit changes at each factor of 1000 and the number is cut, not rounded: 999 stays in
	// bytes, 1999 becomes 1 kilobyte and 2500000 becomes 2 megabytes. The rows also cover the
	// singular and the plural for moved and for deleted files.
	struct Row {
		size_t files;
		uint64_t bytes;
		bool deleted;
		const char* head;
		const char* space;
	} const rows[] = {
		{ 1, 999, false, "The following file was not in use and \nhas been moved to: ", "999 bytes" },
		{ 2, 1000, true, "The following 2 files were deleted from ", "1 kilobytes" },
		{ 1, 1999, true, "The following file was deleted from ", "1 kilobytes" },
		{ 3, 2500000, false,
		  "The following 3 files were not in use and \nhave been moved to: ", "2 megabytes" },
		{ 2, 5000000000ull, true, "The following 2 files were deleted from ", "5 gigabytes" },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.space);
		SORREL::CleanupReport rep;
		for (size_t i = 0; i < r.files; ++i) {
			// These files do not exist; the report is only displayed, so names are enough.
			rep.paths.push_back ("/x/f" + std::to_string (i) + ".wav");
		}
		rep.space = r.bytes;
		Answers a { { { false, GTK_RESPONSE_CLOSE } } };
		a.start ();
		ui->display_cleanup_results (rep, "files", r.deleted);
		ASSERT_EQ (1u, a.done);
		// Position 0 means that the text begins with this heading, followed directly by the
		// folder.
		EXPECT_EQ (0u, a.texts[0].find (std::string (r.head) + dead_folder ())) << a.texts[0];
		EXPECT_NE (std::string::npos, a.texts[0].find (std::string (" ") + r.space + " of disk space"))
			<< a.texts[0];
		// One row more than there are files, for the heading above them.
		EXPECT_EQ (r.files + 1, a.rows[0].size ());
	}
}

TEST_F (HousekeepingTest, TheWindowActionsAreBoundWithTheGlobalKeys)
{
	ASSERT_TRUE (ui->global_bindings_ptr ());
	EXPECT_EQ (ui->global_bindings_ptr (), ActionManager::group_owner ("Window"));

	// The proxy is never handed to the manager, so the "Window" group holds no action under its
	// name.
	WM::Proxy<IdleOMeter> stranger ("never-registered", "Never Registered");
	EXPECT_THROW (WM::Manager::instance ().toggle_window (&stranger), ActionManager::MissingActionException)
		<< "a proxy's action is looked up failing hard";
}

TEST_F (HousekeepingTest, TheConfigurationCopyQuestionIsInformationWithYesTheDefault)
{
	// Answers the question from a timer, because the call that asks it does not return until it is
	// answered.
	struct Enter {
		int type = 0;
		std::string text;
		bool tick ()
		{
			GtkWidget* d = Answers::visible (true);
			if (!d) {
				// Returning true keeps the timer going until the dialog is on the screen; after
				// the answer, false ends it, so it does not outlive the local object.
				return true;
			}
			gchar* t = 0;
			// The text comes back as a copy for the caller to free, and may be null, which must
			// not be assigned to a string.
			g_object_get (d, "text", &t, "message-type", &type, NULL);
			text = t ? t : "";
			g_free (t);
			/* what the Enter key does */
			gtk_window_activate_default (GTK_WINDOW (d));
			return false;
		}
	} e;
	Glib::signal_timeout ().connect (sigc::mem_fun (e, &Enter::tick), 50);
	// True means yes. As the timer activated nothing but the default button, this shows that yes
	// is the default.
	EXPECT_TRUE (SORREL_UI::ask_about_configuration_copy ("/old", "/new", 5));
	EXPECT_EQ (GTK_MESSAGE_INFO, e.type);
	EXPECT_EQ ("MartenZeta 6.x has discovered configuration files from MartenZeta 5.x.\n\n"
		   "Would you like these files to be copied and used for MartenZeta 6.x?\n\n"
		   "(This will require you to restart MartenZeta.)",
		   e.text);
}

TEST_F (HousekeepingTest, SaveAndCloseWhoseSaveFailsKeepsTheSessionAndSaysSo)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	std::string const state = s->state_file_path (s->snapshot_name ());
	std::string const before = read_file (state);
	/* a folder where the state is written first: the save fails, even for root */
	std::string const blocker = state + SORREL::temp_suffix;
	// The inner folder keeps the blocker from being empty, so a plain remove of the temporary
	// file's name cannot clear it away.
	ASSERT_EQ (0, g_mkdir_with_parents ((blocker + "/x").c_str (), 0755));
	s->set_dirty ();

	// The first answer chooses to save and close; the second dismisses the message that the save
	// has failed.
	Answers a { { { false, GTK_RESPONSE_ACCEPT }, { true, GTK_RESPONSE_OK } } };
	a.start ();
	EXPECT_EQ (1, ui->unload_session (false)) << "the session is kept";
	ASSERT_EQ (2u, a.done);
	EXPECT_NE (std::string::npos, a.texts[1].find ("unable to save your session")) << a.texts[1];
	EXPECT_NE (std::string::npos, a.texts[1].find ("\"Just close\"")) << a.texts[1];
	EXPECT_EQ (s, ui->session ());
	EXPECT_TRUE (s->dirty ());
	// The state goes to the temporary name first, so a failure at that step never touches the file
	// of the last good save.
	EXPECT_EQ (before, read_file (state)) << "the previous state file is left as it was";

	// The inner folder goes first, since rmdir takes only empty ones.
	g_rmdir ((blocker + "/x").c_str ());
	g_rmdir (blocker.c_str ());
	// With the way clear the same save succeeds, which also leaves the session saved for the tests
	// after this one.
	EXPECT_EQ (0, ui->save_state_canfail ());
}

/* The unsaved-session question names the snapshot being worked on; going
 * on without saving leaves no safety backup to be offered later. */
TEST_F (HousekeepingTest, SnapshotAndSwitchOnAnUnsavedSnapshotAsksByItsName)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	// Saves under the new name and switches to it, so the session is now working on "Take 2", as
	// the next check confirms.
	ASSERT_EQ (0, ui->save_state_canfail ("Take 2", true));
	ASSERT_EQ ("Take 2", s->snapshot_name ());
	std::string const pending = s->path () + "/Take 2" + SORREL::pending_suffix;

	struct Case {
		int answer;
		const char* heading;
		bool prompted;
	};
	// With the first answer the command is given up: one dialog is seen and the pending file
	// stays. With the second it goes on without saving: the name prompter follows and is
	// cancelled, and the pending file is gone.
	for (Case const& c : { Case { GTK_RESPONSE_REJECT, "The snapshot \"Take 2\"\nhas not been saved.", false },
			       Case { GTK_RESPONSE_APPLY, "The snapshot \"Take 2\"\nhas not been saved.", true } }) {
		SCOPED_TRACE (c.answer);
		s->set_dirty ();
		// The backup is written for a modified session, so it comes after set_dirty, and the check
		// below makes sure there is a file to lose.
		s->state ().maybe_write_autosave ();
		ASSERT_TRUE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS));
		Answers a { { { false, c.answer }, { false, GTK_RESPONSE_CANCEL } } };
		a.start ();
		ui->snapshot_session (true);
		// When the first question ends the command, the second answer is left unused and the count
		// stays at 1.
		ASSERT_EQ (c.prompted ? 2u : 1u, a.done);
		EXPECT_EQ (0u, a.texts[0].find (c.heading)) << a.texts[0];
		EXPECT_EQ (!c.prompted, Glib::file_test (pending, Glib::FILE_TEST_EXISTS))
			<< "the changes left unsaved on purpose are not offered as a recovery";
		EXPECT_EQ ("Take 2", s->snapshot_name ()) << "the prompter was cancelled";
	}
	/* back to the session's own snapshot for the cases that follow */
	s->set_clean ();
	ASSERT_EQ (0, ui->save_state_canfail ("Song", true));
}

/* Closing with the windows hidden takes the meter bridge off the screen
 * with the editor and the mixer. */
TEST_F (HousekeepingTest, ClosingWithTheWindowsHiddenHidesTheMeterBridge)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	// Copies, not references: unloading ends the session, and both are needed afterwards to load
	// it again.
	std::string const path = s->path (), name = s->snapshot_name ();
	ASSERT_EQ (0, ui->save_state_canfail ());
	Meterbridge* mb = Meterbridge::instance ();
	if (!mb->is_shown ()) {
		ActionManager::get_action ("Common", "toggle-meterbridge")->activate ();
	}
	ASSERT_TRUE (run_until ([mb] { return mb->is_shown (); }));
	// Showing the bridge may have marked the session modified. Clean, it can be closed without a
	// question that nothing here would answer.
	s->set_clean ();

	// From here on s no longer points to a session and must not be used.
	EXPECT_EQ (0, ui->unload_session (true));
	run_pending ();
	EXPECT_FALSE (mb->is_shown ()) << "the meter bridge goes with the session";
	EXPECT_FALSE (mb->get_visible ());

	// Brings the same snapshot back, so that the suite's shared session is there again.
	ASSERT_EQ (0, ui->load_session (path, name));
	ASSERT_TRUE (ui->session ());
	run_pending ();
}
