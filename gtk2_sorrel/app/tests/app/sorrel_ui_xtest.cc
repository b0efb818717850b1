/* The application object: status readouts, window-state lookups, the session bound to the window, disk and engine
 * messages, recording options. */
#include "app_test_fixture.h"
#include "sorrel/bus_profile.h"
#include "sorrel/location.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

// Drives the application object and compares labels, tooltips, window titles, action states and
// message boxes with expected values. The tests build on one another in the order written:
// SessionBoundToTheWindow leaves the session "Other" open, and later tests assert that a session
// is there and undo much of what they change. Notices raised in a helper thread reach the window
// only when the GUI loop runs, so the thread is joined first and the loop is run afterwards. A
// modal box is answered by a handler set up before the notice is raised, because the loop that
// shows the box does not return until it has an answer.
TEST_F (AppTest, TheFirstObjectIsTheApplication)
{
	EXPECT_EQ (ui, SORREL_UI::instance ());
	EXPECT_EQ (ui, Guikit::UI::theGtkUI);
	EXPECT_TRUE (ui->caller_is_ui_thread ());
}

TEST_F (AppTest, RemainingRecordingTime)
{
	struct Case {
		float seconds;
		const char* label;
		const char* tooltip;
	};
	// Minutes are used up to 99, which is 5940 s. One second more switches to hours with a rounded
	// tenth: 5941 / 3600 = 1.6503, shown as 1.7h. 32401 s is just over 9 hours and drops the
	// tenth. The tooltip keeps the exact seconds, and a negative time counts as unknown.
	const Case cases[] = {
		{ -1, "N/A", "Unknown" },
		{ 0, "Rec: 0m", "00h:00m:00s" },
		{ 5940, "Rec: 99m", "01h:39m:00s" },
		{ 5941, "Rec: 1.7h", "01h:39m:01s" },
		{ 32401, "Rec: 9h", "09h:00m:01s" },
		{ 86400, "Rec: 24h", "24h:00m:00s" }, /* whole hours, not "over a day" */
		{ 86401, "Rec: >24h", "24h:00m:01s" },
	};
	for (Case const& c : cases) {
		ui->format_disk_space_label (c.seconds);
		// get_text gives the label without markup. The coloured readouts further down are compared
		// through get_label instead, because there the colour is part of the result.
		EXPECT_EQ (c.label, ui->disk_space_label_ref ().get_text ()) << c.seconds;
		EXPECT_EQ (c.tooltip, ui->disk_space_label_ref ().get_tooltip_text ()) << c.seconds;
	}
}

TEST_F (AppTest, SampleRateReadout)
{
	// The instance can be null when no test has created the engine yet. A running engine would
	// give a rate instead of the red "none".
	if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
		e->stop ();
	}
	ui->update_sample_rate (0);
	EXPECT_EQ ("Audio: <span foreground=\"red\">none</span>", ui->sample_rate_label_ref ().get_label ());

	struct Case {
		float rate;
		const char* rate_text;
	};
	const Case cases[] = { { 44100, "44.1 kHz" }, { 48000, "48 kHz" }, { 96000, "96 kHz" } };
	for (Case const& c : cases) {
		// start_engine stops the engine before it sets the rate, so each pass restarts it at the
		// new one. The assertion ends the test on failure, since the period below is worked out
		// from the running engine.
		ASSERT_EQ (0, start_engine (c.rate));
		SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
		char period[16];
		// The length of one cycle in milliseconds: 1024 samples at 48000 Hz would be 1024 * 1000 /
		// 48000 = 21.3. The width of four pads a one-digit value with a leading blank, as in "
		// 5.3", and the label has to carry the same blank.
		snprintf (period, sizeof (period), "%4.1f", e->samples_per_cycle () * 1000.0 / c.rate);
		ui->update_sample_rate (0);
		EXPECT_EQ (std::string ("Audio: <span foreground=\"green\">") + c.rate_text + " / " + period +
				   " ms</span>",
			   ui->sample_rate_label_ref ().get_label ());
	}
	// Leaves the engine stopped. A later test that needs it starts it again at its own rate.
	SORREL::AudioEngine::instance ()->stop ();
}

TEST_F (AppTest, SavedWindowStateLookups)
{
	// With nothing saved under that name the lookup still gives a node, so callers need no null
	// check. Comparing pointers in the second call shows that the node is kept and not made anew.
	XMLNode* a = ui->editor_settings ();
	ASSERT_TRUE (a);
	EXPECT_EQ ("Editor", a->name ());
	EXPECT_EQ (a, ui->editor_settings ()) << "one empty node, kept";
	EXPECT_EQ (0, SORREL::Config->extra_xml ("Editor")) << "not added to any store";
	EXPECT_EQ ("Keyboard", ui->keyboard_settings ()->name ());
	EXPECT_EQ ("Mixer", ui->mixer_settings ()->name ());

	// The pointer comparison below shows that the lookup hands back the very node given to the
	// store, not a copy. The test therefore must not delete it.
	XMLNode* saved = new XMLNode ("Main");
	saved->set_property ("x", 7);
	SORREL::Config->add_extra_xml (*saved);
	EXPECT_EQ (saved, ui->main_window_settings ());

	XMLNode* fallback = new XMLNode ("FallbackState");
	SORREL::Config->add_extra_xml (*fallback);
	// The variable holds the name of the node to fall back to. The editor has no saved node of its
	// own here, so its lookup reaches the fallback.
	setenv ("SORREL_INSTANT_XML_PATH", "FallbackState", 1);
	EXPECT_EQ (fallback, ui->editor_settings ());
	EXPECT_NE (fallback, ui->mixer_settings ()) << "only the editor and main window fall back";
	// The environment belongs to the whole process, so a variable left set would change the
	// lookups in later tests.
	unsetenv ("SORREL_INSTANT_XML_PATH");
}

TEST_F (AppTest, OpenRequestsAfterACommandLineSessionAreRefused)
{
	Messages m;
	// Stands in for a session named when the program was started. While it is set, a request to
	// open another one is dropped without a message.
	SORREL_COMMAND_LINE::session_name = "/from/the/command/line";
	ui->load_from_application_api ("/some/other/Song");
	EXPECT_EQ (0, ui->session ());
	EXPECT_TRUE (m.all.empty ());
	// The name is static and would have later open requests refused too.
	SORREL_COMMAND_LINE::session_name.clear ();

	/* neither load nor quit: nothing happens */
	ui->sfsm_response (StartupFSM::Result (2));
	EXPECT_EQ (0, ui->session ());
}

TEST_F (AppTest, SessionBoundToTheWindow)
{
	// The session needs a running engine, and the window is attached to that engine before any
	// session is built.
	ASSERT_EQ (0, start_engine (48000));
	ui->attach_to_engine ();
	EXPECT_EQ ("MartenZeta", ui->main_window_ref ().get_title ());

	std::string const folder = home + "/Song";
	SORREL::BusProfile bp;
	ASSERT_EQ (0, ui->build_session (folder, "Song", "", bp, true));
	ASSERT_TRUE (ui->session ());
	EXPECT_TRUE (Glib::file_test (folder + "/Song.sorrel", Glib::FILE_TEST_IS_REGULAR)) << "saved once at once";
	EXPECT_FALSE (ui->session ()->dirty ());
	EXPECT_EQ ("Song - MartenZeta", ui->main_window_ref ().get_title ());
	EXPECT_EQ ("File: <span foreground=\"green\">WAV 32-float</span>", ui->format_label_ref ().get_label ());

	ui->session ()->set_dirty ();
	run_pending ();
	// The title follows the session's change notice, which is delivered by the GUI loop. Without
	// run_pending the old title would still be there.
	EXPECT_EQ ("*Song - MartenZeta", ui->main_window_ref ().get_title ());
	// The session must be clean before the next one is built, or closing it would raise a question
	// that nothing here answers.
	ui->session ()->set_clean ();
	run_pending ();

	/* one session at a time: the clean one is closed without a question */
	ASSERT_EQ (0, ui->build_session (home + "/Other", "Other", "", bp, true));
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ ("Other", ui->session ()->name ());
	EXPECT_EQ ("Other - MartenZeta", ui->main_window_ref ().get_title ());

	/* bound again: the session follows the sync it was saved with */
	ui->session ()->config.set_external_sync (true);
	// Saving puts the sync option into the session's file, so that the load in the next step has
	// it to restore.
	ASSERT_EQ (0, ui->session ()->state ().save_state (""));
	ASSERT_EQ (0, ui->load_session (home + "/Other", "Other"));
	ASSERT_TRUE (ui->session ());
	EXPECT_TRUE (ui->session ()->config.get_external_sync ());
	EXPECT_TRUE (ActionManager::get_action ("Transport", "ToggleExternalSync")->get_sensitive ());
	EXPECT_TRUE (ActionManager::get_action ("Window", "toggle-transport-masters")->get_sensitive ());
	ui->session ()->config.set_external_sync (false);
	EXPECT_TRUE (ActionManager::get_action ("Main", "FlushWastebasket")->get_sensitive ());
	/* a save asked for by the engine's side is done by the window, under the name asked for */
	std::thread ([&] { ui->session ()->state ().SaveSessionRequested ("Asked"); }).join ();
	// The helper thread is joined while the GUI loop stands still, so the request must return
	// without waiting for the save. The file can appear only once the loop runs again, hence the
	// wait.
	EXPECT_TRUE (
		run_until ([&] { return Glib::file_test (home + "/Other/Asked.sorrel", Glib::FILE_TEST_IS_REGULAR); }));
	EXPECT_EQ ("Other - MartenZeta", ui->main_window_ref ().get_title ()) << "the snapshot worked on stays";
	EXPECT_EQ (ui->session (), SORREL::AutomationWatch::instance ().session ());

	/* an audition takes the transport while it runs; the indicator shows it */
	std::function<Gtk::Widget*(Gtk::Widget&)> find = [&] (Gtk::Widget& w) -> Gtk::Widget* {
		// Searches the widget tree depth first by widget name and returns the first match, or null
		// when there is none. It is a std::function because the lambda has to call itself.
		if (w.get_name () == "rude audition") {
			return &w;
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				if (Gtk::Widget* f = find (*k)) {
					return f;
				}
			}
		}
		return nullptr;
	};
	// A cast of null gives null, so the one assertion below covers both a missing indicator and a
	// widget of another class.
	auto* audition = dynamic_cast<SorrelWidgets::SorrelButton*> (find (ui->main_window_ref ()));
	ASSERT_TRUE (audition);
	// front() on an empty list is undefined, so the list is checked first. Its first action stands
	// for the whole group in the checks that follow.
	ASSERT_FALSE (ActionManager::transport_sensitive_actions.empty ());
	Glib::RefPtr<Gtk::Action> transport = ActionManager::transport_sensitive_actions.front ();
	EXPECT_FALSE (audition->get_sensitive ());
	EXPECT_TRUE (transport->get_sensitive ());
	for (bool on : { true, false }) {
		std::thread ([&] { ui->session ()->audition ().AuditionActive (on); }).join ();
		// Only the indicator is waited for. The transport action and the shuttle are checked right
		// after, so they must have been switched by the time the indicator changes.
		EXPECT_TRUE (run_until ([&] { return audition->get_sensitive () == on; })) << on;
		EXPECT_EQ (!on, transport->get_sensitive ()) << transport->get_name ();
		EXPECT_EQ (!on, ui->shuttle_ptr ()->get_sensitive ());
	}
	EXPECT_FALSE (audition->get_active ());
	/* without a session nothing that needs one stays sensitive */
	ASSERT_EQ (0, ui->unload_session (false));
	ui->set_session (nullptr);
	for (ActionManager::ActionList* l :
	     { &ActionManager::session_sensitive_actions, &ActionManager::write_sensitive_actions,
	       &ActionManager::range_sensitive_actions }) {
		for (Glib::RefPtr<Gtk::Action> const& a : *l) {
			EXPECT_FALSE (a->get_sensitive ()) << a->get_name ();
		}
	}
	/* the tests that follow work on it */
	ASSERT_EQ (0, ui->load_session (home + "/Other", "Other"));
}

/* A session that cannot be made is told about, and none is bound. */
TEST_F (AppTest, ASessionThatCannotBeCreatedIsToldAbout)
{
	ASSERT_EQ (0, start_engine (48000));
	ui->attach_to_engine ();
	// A session with unsaved changes would raise its own question when it is closed, and that
	// would use up the single answer prepared below.
	if (ui->session ()) {
		ui->session ()->set_clean ();
	}
	/* a plain file where the session's folder would go */
	std::string const blocked = home + "/Blocked";
	// The stream is a temporary, closed at the end of this statement, so the file is complete
	// before it is used. No folder can be made below a plain file, whatever rights the user has.
	ASSERT_TRUE (std::ofstream (blocked) << "x");
	SORREL::BusProfile bp;
	Answers a { { { true, GTK_RESPONSE_OK } } };
	// The answers must be running before build_session is called, since that call comes back only
	// after its message has been dealt with.
	a.start ();
	EXPECT_EQ (-1, ui->build_session (blocked + "/Song", "Song", "", bp, true));
	// Exactly one message is expected. The assertion also guards the access to the first text
	// below.
	ASSERT_EQ (1u, a.done);
	// A position of 0 means that the text starts with this sentence; what comes after it is left
	// open.
	EXPECT_EQ (0u, a.texts[0].find ("Could not create session in \"" + blocked + "/Song\"")) << a.texts[0];
	// The session that was open is gone as well, because it is closed before the new one is tried.
	// That is why "Other" is loaded again at the end.
	EXPECT_FALSE (ui->session ());
	EXPECT_FALSE (Glib::file_test (blocked + "/Song", Glib::FILE_TEST_EXISTS));
	g_unlink (blocked.c_str ());
	ASSERT_EQ (0, ui->load_session (home + "/Other", "Other"));
}

TEST_F (AppTest, OneDiskMessageAtATime)
{
	// The counts below take in every visible message box, so one left by an earlier test would
	// spoil them.
	ASSERT_TRUE (visible_message_boxes ().empty ());
	// The handler returns with the box still open, so this message is not modal and needs no
	// prepared answer.
	ui->disk_underrun_handler ();
	EXPECT_TRUE (ui->disk_speed_dialog_shown ());
	ui->disk_underrun_handler ();
	ui->disk_overrun_handler ();
	run_pending ();
	std::vector<GtkWidget*> shown = visible_message_boxes ();
	ASSERT_EQ (1u, shown.size ()) << "later overruns and underruns are ignored while one is open";

	gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
	// The flag is cleared while the response is handled, before the loop runs. The box itself is
	// checked only after run_pending.
	EXPECT_FALSE (ui->disk_speed_dialog_shown ());
	run_pending ();
	EXPECT_TRUE (visible_message_boxes ().empty ()) << "answered: deleted";

	ui->disk_overrun_handler ();
	EXPECT_TRUE (ui->disk_speed_dialog_shown ()) << "the next one shows again";
	shown = visible_message_boxes ();
	ASSERT_EQ (1u, shown.size ());
	// Answered so that the next test starts without an open box, which it asserts.
	gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
	run_pending ();
}

/* Takes that could not be written: one dialog, not waited for, names
 * each file and why; failures told while it is open join it, and once it
 * is closed the next one shows again. */
TEST_F (AppTest, WriteFailuresGatherInOneDialog)
{
	ASSERT_TRUE (visible_message_boxes ().empty ());
	// Reading a string property gives an allocated copy that the caller frees. A null text becomes
	// an empty string, since a std::string cannot be built from null.
	auto secondary = [] (GtkWidget* d) {
		gchar* t = nullptr;
		g_object_get (d, "secondary-text", &t, NULL);
		std::string const s (t ? t : "");
		g_free (t);
		return s;
	};
	ui->disk_write_failed_handler ("cannot write to \"/s/Voice-1.wav\": No space left on device");
	// Told while the first box is still open, so it adds a line there instead of opening a second
	// box.
	ui->disk_write_failed_handler ("cannot write the tape \"/s/Tape-tape.wav\": No space left on device");
	run_pending ();
	std::vector<GtkWidget*> shown = visible_message_boxes ();
	ASSERT_EQ (1u, shown.size ());
	// The failures come in the order they were told, one to a line, then an empty line and the
	// closing sentence.
	EXPECT_EQ ("cannot write to \"/s/Voice-1.wav\": No space left on device\n"
		   "cannot write the tape \"/s/Tape-tape.wav\": No space left on device\n\n"
		   "What was recorded until then is kept.",
		   secondary (shown[0]));
	gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
	run_pending ();
	EXPECT_TRUE (visible_message_boxes ().empty ());

	ui->disk_write_failed_handler ("cannot write to \"/s/Voice-2.wav\": Input/output error");
	run_pending ();
	shown = visible_message_boxes ();
	ASSERT_EQ (1u, shown.size ());
	// The empty line right after this failure shows that the list ends there, and position 0 shows
	// that nothing stands before it. The two earlier failures were dropped with their box.
	EXPECT_EQ (0u, secondary (shown[0]).find ("cannot write to \"/s/Voice-2.wav\": Input/output error\n\n"))
		<< "only the new one";
	gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
	run_pending ();
}

namespace {

/* answers the first message box shown, from inside its modal loop */
struct Answerer {
	// Stays empty until a box has been answered, so the caller can tell whether one was shown.
	std::string text;
	// Run as an idle handler: true keeps it connected for another look, false removes it after one
	// answer. The text is read before the response is sent, because the box may be destroyed by
	// it.
	bool answer ()
	{
		std::vector<GtkWidget*> shown = visible_message_boxes ();
		if (shown.empty ()) {
			return true; /* not up yet: look again */
		}
		gchar* t = 0;
		g_object_get (shown[0], "text", &t, NULL);
		text = t ? t : "";
		g_free (t);
		gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
		return false;
	}
};

} // namespace

TEST_F (AppTest, HaltFromTheEnginesThreadIsToldInTheGuiThread)
{
	struct Case {
		const char* reason;
		const char* expected;
	};
	const Case cases[] = {
		{ "device gone", "The audio backend was shutdown because:\n\ndevice gone" },
		{ "", "The audio backend has either been shutdown or it\ndisconnected MartenZeta because MartenZeta\n"
		      "was not fast enough. Try to restart\nthe audio backend and save the session." },
	};
	for (Case const& c : cases) {
		Answerer a;
		// Connected before the notice is raised, since the box runs a loop of its own inside
		// run_pending. The handler points to the local object, which has to live until the answer
		// is given.
		Glib::signal_idle ().connect (sigc::mem_fun (a, &Answerer::answer));
		// The thread captures its own copy of the text, so the pointer passed to Halted stays
		// valid during the call.
		std::string const reason = c.reason;
		std::thread t ([reason] { SORREL::AudioEngine::instance ()->Halted (reason.c_str ()); });
		// Joined before the GUI loop runs, so the engine's thread must get through Halted without
		// waiting for the user.
		t.join ();
		EXPECT_TRUE (a.text.empty ()) << "nothing shown in the engine's thread";
		run_pending ();
		EXPECT_EQ (c.expected, a.text);
	}
}

TEST_F (AppTest, XrunsCountedByTheEngineReachTheDspReadout)
{
	ASSERT_TRUE (ui->session ()) << "from the tests before";
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	// Clears what earlier tests or a busy machine have counted, and the update below brings the
	// label to that state.
	e->reset_xruns ();
	ui->update_cpu_load ();
	EXPECT_EQ (std::string::npos, ui->dsp_load_label_ref ().get_label ().find ("(")) << "no xruns: no count";

	/* the process thread only counts */
	std::thread t ([e] {
		for (int i = 0; i < 3; ++i) {
			e->xrun_callback ();
		}
	});
	t.join ();
	/* the engine tells them by itself: nothing here pumps it */
	auto shows = [&] (const char* count) {
		return ui->dsp_load_label_ref ().get_label ().find (count) != std::string::npos;
	};
	EXPECT_TRUE (run_until ([&] { return shows ("</span> (3)"); })) << ui->dsp_load_label_ref ().get_label ();

	// Three are counted already, so this adds 9997 and makes 10000, the first count shown as
	// ">10k".
	for (int i = 3; i < 10000; ++i) {
		e->xrun_callback ();
	}
	EXPECT_TRUE (run_until ([&] { return shows ("</span> (>10k)"); })) << ui->dsp_load_label_ref ().get_label ();
	// The count lives in the engine and would otherwise show up in later readouts.
	e->reset_xruns ();
	ui->update_cpu_load ();
}

TEST_F (AppTest, DspLoadReadout)
{
	struct Case {
		float load;
		uint32_t xruns;
		const char* label;
		const char* tooltip;
	};
	// The limit is compared with the unrounded load: 90.1 is shown as 90% in the label and is red
	// all the same. 9999 is the last count written out, and the hint about clearing appears only
	// when there are xruns.
	const Case cases[] = {
		{ 90.0f, 0, "DSP: <span>90%</span>", "DSP: 90.0%" }, /* red only above 90 */
		{ 90.1f, 0, "DSP: <span background=\"red\">90%</span>", "DSP: 90.1%" },
		{ 12.0f, 9999, "DSP: <span>12%</span> (9999)", "DSP: 12.0% X: 9999\nShift+Click to clear xruns." },
		{ 12.0f, 10000, "DSP: <span>12%</span> (>10k)", "DSP: 12.0% X: >10k\nShift+Click to clear xruns." },
	};
	for (Case const& c : cases) {
		// The values are passed in directly, so the limits can be hit exactly, whatever the
		// engine's real load is.
		ui->show_cpu_load (c.load, c.xruns);
		EXPECT_EQ (c.label, ui->dsp_load_label_ref ().get_label ()) << c.load << " " << c.xruns;
		EXPECT_EQ (c.tooltip, ui->dsp_load_label_ref ().get_tooltip_text ()) << c.load << " " << c.xruns;
	}
	// Replaces the made-up figures with the engine's own.
	ui->update_cpu_load ();
}

TEST_F (AppTest, FormatAndTimecodeReadoutsShowTheSessionsOptions)
{
	ASSERT_TRUE (ui->session ()) << "from the tests before";
	SORREL::SessionConfiguration& config = ui->session ()->config;
	struct Case {
		SORREL::HeaderFormat header;
		SORREL::SampleFormat data;
		const char* shown;
	};
	// The last row is WAV 32-float, the format a newly built session showed above, so the session
	// is left with it.
	const Case cases[] = {
		{ SORREL::BWF, SORREL::FormatInt24, "BWF 24-int" },
		{ SORREL::RF64_WAV, SORREL::FormatInt16, "RF64/WAV 16-int" },
		{ SORREL::FLAC, SORREL::FormatFloat, "FLAC 32-float" },
		{ SORREL::WAVE, SORREL::FormatFloat, "WAV 32-float" },
	};
	for (Case const& c : cases) {
		/* the label follows the options' change notices */
		config.set_native_file_header_format (c.header);
		config.set_native_file_data_format (c.data);
		run_pending ();
		EXPECT_EQ (std::string ("File: <span foreground=\"green\">") + c.shown + "</span>",
			   ui->format_label_ref ().get_label ());
	}

	config.set_timecode_format (Timecode::timecode_2997drop);
	// Unlike the file format, this readout is refreshed by hand after each change.
	ui->update_timecode_format ();
	EXPECT_EQ ("TC: <span foreground=\"green\">29.97 drop</span>", ui->timecode_format_label_ref ().get_label ());
	config.set_timecode_format (Timecode::timecode_30);
	ui->update_timecode_format ();
	EXPECT_EQ ("TC: <span foreground=\"green\">30</span>", ui->timecode_format_label_ref ().get_label ());

	/* a timecode master that has received 25 frames a second (a full-frame
	 * message) turns the readout red only while it is locked */
	SORREL::TransportMasterManager& tmm = SORREL::TransportMasterManager::instance ();
	ASSERT_EQ (0, tmm.add (SORREL::MTC, "readout mtc"));
	boost::shared_ptr<SORREL::TransportMaster> m = tmm.master_by_name ("readout mtc");
	// The manager hands out the base type, while parse and set_locked are called on the MTC type.
	// The cast gives null for any other kind of master.
	boost::shared_ptr<SORREL::MTC_TransportMaster> mtc =
		boost::dynamic_pointer_cast<SORREL::MTC_TransportMaster> (m);
	ASSERT_TRUE (mtc);
	uint8_t const full_frame[10] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, (1 << 5) | 1, 2, 3, 4, 0xf7 };
	mtc->parse (full_frame, sizeof (full_frame), 0, 48000);
	// The colour cases below rest on the master reporting 25 frames, so the test stops here if the
	// message was not understood.
	ASSERT_EQ (Timecode::timecode_25, mtc->apparent_timecode_format ());
	ASSERT_EQ (0, tmm.set_current (m));
	struct Locked {
		bool locked;
		Timecode::TimecodeFormat session;
		const char* shown;
	};
	// Red needs both a lock and a difference: unlocked with 30 against 25 is green, locked with 30
	// against 25 is red, and locked with 25 against 25 is green again.
	const Locked lcases[] = {
		{ false, Timecode::timecode_30, "TC: <span foreground=\"green\">30</span>" },
		{ true, Timecode::timecode_30, "TC: <span foreground=\"red\">30</span>" },
		{ true, Timecode::timecode_25, "TC: <span foreground=\"green\">25</span>" },
	};
	for (Locked const& c : lcases) {
		mtc->set_locked (c.locked);
		config.set_timecode_format (c.session);
		ui->update_timecode_format ();
		EXPECT_EQ (c.shown, ui->timecode_format_label_ref ().get_label ()) << "locked " << c.locked;
	}
	// Drops the master set up here. The session itself stays at 25 frames from the last case,
	// which is what the final label shows.
	tmm.reset ();
	ui->update_timecode_format ();
	EXPECT_EQ ("TC: <span foreground=\"green\">25</span>", ui->timecode_format_label_ref ().get_label ());
}

namespace {

// Free recording time in samples. An unknown duration fails the test and gives 0, so the empty
// optional is never read.
uint64_t
free_samples (SORREL::Session& s)
{
	std::optional<SORREL::samplecnt_t> d = s.available_capture_duration ();
	EXPECT_TRUE (d);
	return d ? (uint64_t) *d : 0;
}

} // namespace

TEST_F (AppTest, RecordEnabledInputsShareTheRecordingTime)
{
	ASSERT_TRUE (ui->session ()) << "from the tests before";
	SORREL::Session& s = *ui->session ();
	// Two tracks with one input and one track with two inputs make 2 * 1 + 1 * 2 = 4 streams. The
	// track named "Not armed" stays out of the list, so it is never armed and must not be counted.
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks = s.routes ().new_audio_track (1, 2, 0, 2, "Mono");
	tracks.splice (tracks.end (), s.routes ().new_audio_track (2, 2, 0, 1, "Stereo"));
	s.routes ().new_audio_track (2, 2, 0, 1, "Not armed");
	ASSERT_EQ (3u, tracks.size ());
	double const rate = s.sample_rate ();

	struct Case {
		bool armed;
		uint32_t streams;
	};
	const Case cases[] = { { false, 0 }, { true, 4 } };
	for (Case const& c : cases) {
		for (auto& t : tracks) {
			t->rec_enable_control ()->set_value (c.armed ? 1.0 : 0.0);
		}
		/* other programs write on the same disk: bracket the reading */
		uint64_t const before = free_samples (s);
		float const seconds = ui->capture_seconds_left ();
		uint64_t const after = free_samples (s);
		// With nothing armed the count is 0, but the time is still that of a single stream, and
		// the division stays defined.
		uint32_t const div = std::max<uint32_t> (1, c.streams);
		EXPECT_EQ (c.streams, ui->recenabled_streams ());
		// With 9600000 free samples and 4 streams, 2400000 are left for each, which is 50 s at
		// 48000 Hz. The lower and higher of the two readings bound the result, and the small
		// factor allows for rounding to float.
		EXPECT_GE (seconds, (std::min (before, after) / div) / rate * (1 - 1e-6)) << c.streams;
		EXPECT_LE (seconds, (std::max (before, after) / div) / rate * (1 + 1e-6)) << c.streams;
	}
	ui->update_disk_space ();
	EXPECT_FALSE (ui->disk_space_label_ref ().get_tooltip_text ().empty ());
	// Disarmed again, so that the recording test further down does not write to these tracks.
	for (auto& t : tracks) {
		t->rec_enable_control ()->set_value (0.0);
	}
	// Adding tracks changed the session. Marking it clean keeps a later close from asking about
	// it.
	s.set_clean ();
	run_pending ();
}

namespace {

// Waits at least 30 s for a state set by other threads before giving up. Unlike run_until it
// leaves the GUI loop alone, so queued notices stay queued while it waits.
template <class F>
bool
eventually (F cond)
{
	for (int i = 0; i < 30000; ++i) {
		if (cond ()) {
			return true;
		}
		g_usleep (1000);
	}
	return false;
}

// Counts the marks named "xrun"; ranges and other marks are left out. With remove set it returns
// the number found and takes them away, so one call both reads and resets.
size_t
xrun_marks (SORREL::Session& s, bool remove)
{
	size_t n = 0;
	for (SORREL::Location* l : s.locations ()->list ()) {
		if (l->is_mark () && l->name () == "xrun") {
			++n;
			if (remove) {
				s.locations ()->remove (l);
			}
		}
	}
	return n;
}

} // namespace

TEST_F (AppTest, XrunsWhileRecordingMarkAndStopAsTheOptionsSay)
{
	ASSERT_TRUE (ui->session ()) << "from the tests before";
	SORREL::Session& s = *ui->session ();
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	// Transport and recording advance with the engine's cycles, so the waits below could not
	// succeed with a stopped engine.
	ASSERT_TRUE (e->running ());

	struct Case {
		const char* why;
		bool recording;
		bool marker;
		bool stop;
		bool marks;
		const char* message;
	};
	// The first case has both options on and still expects nothing, because they count only while
	// recording. The other two switch on one option at a time to tell their effects apart.
	const Case cases[] = {
		{ "not recording: nothing", false, true, true, false, "" },
		{ "a mark, recording goes on", true, true, false, true, "" },
		{ "no mark, recording stopped", true, false, true, false,
		  "Recording was stopped because your system could not keep up." },
	};
	for (Case const& c : cases) {
		SORREL::Config->set_create_xrun_marker (c.marker);
		SORREL::Config->set_stop_recording_on_xrun (c.stop);
		if (c.recording) {
			// Enabling only arms the session. It is actively recording once the transport rolls as
			// well, which happens in another thread and is waited for.
			s.record ().maybe_enable_record ();
			s.transport ().request_transport_speed (1.0);
			ASSERT_TRUE (eventually ([&] { return s.record ().actively_recording (); })) << c.why;
		}
		/* the message is modal: it is answered from inside its own loop */
		Responder r { GTK_RESPONSE_OK, "" };
		sigc::connection answering;
		// Connected only when a box is expected. With no box to answer, the handler would keep
		// asking to be called again and would hold on to the local Responder.
		if (c.message[0]) {
			answering = Glib::signal_idle ().connect (sigc::mem_fun (r, &Responder::answer));
		}
		/* delivered after the application's own handler of the same notice */
		int delivered = 0;
		/* a loaded machine can add xruns of its own: count against what was delivered */
		xrun_marks (s, true);
		// Declared after the counter and so destroyed before it at the end of each pass; the
		// counter is not touched by a notice once it is gone.
		Kiln::ScopedConnection told;
		s.Xrun.connect (
			told, MISSING_INVALIDATOR, [&delivered] (SORREL::samplepos_t) { ++delivered; }, ui);
		e->xrun_callback ();
		EXPECT_TRUE (run_until ([&] { return delivered > 0; })) << c.why;
		// Does nothing if the handler has already removed itself or was never connected.
		answering.disconnect ();
		run_pending ();
		EXPECT_EQ (c.message, r.text) << c.why;
		EXPECT_TRUE (visible_message_boxes ().empty ()) << c.why;
		/* an xrun of the machine's own may be marked with its notice still queued */
		run_until ([&] { return (c.marks ? size_t (delivered) : 0) == xrun_marks (s, false); });
		// One mark is expected for each notice delivered. If the machine adds one xrun of its own,
		// 2 notices must match 2 marks. This call also clears them for the next pass.
		EXPECT_EQ (c.marks ? size_t (delivered) : 0, xrun_marks (s, true)) << c.why;
		// True only for the second case, where recording was on and the stop option off.
		EXPECT_EQ (c.recording && !c.stop, s.record ().actively_recording ()) << c.why;

		s.record ().disable_record (false, true);
		s.transport ().request_stop ();
		// The next pass sets options and may start recording again, so it has to begin with the
		// transport at rest.
		ASSERT_TRUE (eventually ([&] { return s.transport ().transport_stopped (); })) << c.why;
	}
	// The last case leaves marking off and stopping on; later tests find the opposite.
	SORREL::Config->set_create_xrun_marker (true);
	SORREL::Config->set_stop_recording_on_xrun (false);
	e->reset_xruns ();
}
