/* The application object answering the engine: questions and notices from any thread, and the missing-file answer. */
#include "app_test_fixture.h"

#include "sorrel/session_graph.h"
#include "sorrel/session_media.h"

// Raises the engine's signals by hand and checks what the application shows, answers and stores. A
// notice from a helper thread is only queued until the GUI loop runs, while a question raised in
// the GUI thread returns with the user's answer. Idle handlers play the user: they find the open
// dialog, read it, make a choice and respond from inside its modal loop. The tests use the
// application object and the session left open by earlier ones, and the last test closes that
// session for good.
TEST_F (AppTest, EngineQuestionsAndNoticesAreAnsweredByTheApplication)
{
	{
		Responder r { GTK_RESPONSE_OK, "" };
		// Connected first, so that it is already waiting when the box opens its own loop. It
		// removes itself after one answer, and the Responder has to live until then.
		Glib::signal_idle ().connect (sigc::mem_fun (r, &Responder::answer));
		std::thread t ([] { SORREL::Session::NotifyAboutSampleRateMismatch (48000, 44100); });
		t.join ();
		EXPECT_TRUE (r.text.empty ()) << "shown in the GUI thread only";
		run_pending ();
		EXPECT_EQ ("This session was created with a sample rate of 48000 Hz, but\n"
			   "MartenZeta is currently running at 44100 Hz.\n"
			   "Audio will be recorded and played at the wrong sample rate.\n"
			   "Re-Configure the Audio Engine in\n"
			   "Menu > Window > Audio/Midi Setup",
			   r.text);
	}
	{
		Responder r { GTK_RESPONSE_OK, "" };
		Glib::signal_idle ().connect (sigc::mem_fun (r, &Responder::answer));
		// Raised in the GUI thread this time. The text is read after run_pending, so it does not
		// matter whether the box opens at once or from the queue.
		SORREL::Session::Dialog ("a note from the engine");
		run_pending ();
		EXPECT_EQ ("a note from the engine", r.text);
	}
}

namespace {

// Finds a visible dialog by its exact title, or gives null; the last match wins if several share
// it. The title is tested for null before it is compared. Only the list is freed, since the
// windows are not the caller's.
GtkWidget*
visible_dialog (std::string const& title)
{
	GtkWidget* r = 0;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWindow* w = GTK_WINDOW (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_visible (GTK_WIDGET (w)) && gtk_window_get_title (w) &&
		    title == gtk_window_get_title (w)) {
			r = GTK_WIDGET (w);
		}
	}
	g_list_free (tops);
	return r;
}

// Walks the tree depth first and gathers radio buttons and label texts in child order. Each text
// ends with "|", so a test can check where a label stops.
void
collect (GtkWidget* w, std::string& labels, std::vector<GtkWidget*>& radios)
{
	if (GTK_IS_RADIO_BUTTON (w)) {
		radios.push_back (w);
	} else if (GTK_IS_LABEL (w)) {
		labels += gtk_label_get_text (GTK_LABEL (w));
		labels += "|";
	}
	// Not an else branch: a radio button is a container too, and this is how the label inside it
	// is collected.
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k; k = k->next) {
			collect (GTK_WIDGET (k->data), labels, radios);
		}
		g_list_free (kids);
	}
}

/* answers the dialog of that title from inside its modal loop, after
 * picking one of its radio buttons when asked to */
struct DialogAnswer {
	std::string title;
	int response;
	// Index among the radio buttons in the order collected. A negative value leaves the dialog's
	// own selection.
	int pick;
	std::string labels;
	// Stays connected until the dialog is up, then acts once. Labels and buttons are collected
	// before the response, because the dialog may be gone after it.
	bool answer ()
	{
		GtkWidget* d = visible_dialog (title);
		if (!d) {
			return true;
		}
		std::vector<GtkWidget*> radios;
		collect (d, labels, radios);
		if (pick >= 0 && (size_t) pick < radios.size ()) {
			gtk_toggle_button_set_active (GTK_TOGGLE_BUTTON (radios[pick]), TRUE);
		}
		gtk_dialog_response (GTK_DIALOG (d), response);
		return false;
	}
};

} // namespace

TEST_F (AppTest, EngineQuestionsGetTheUsersAnswerInTheEmittingThread)
{
	struct Case {
		const char* what;
		const char* title;
		int response;
		int pick;
		int expected;
	};
	// The two questions count in opposite ways: accepting gives 1 for crash recovery but 0 for a
	// differing sample rate. Closing either one equals refusing. For an ambiguous file the answer
	// is the index of the place, and closing keeps the first, 0.
	const Case cases[] = {
		{ "recover from crash", "Crash Recovery", GTK_RESPONSE_ACCEPT, -1, 1 },
		{ "ignore crash data", "Crash Recovery", GTK_RESPONSE_REJECT, -1, 0 },
		{ "crash dialog closed", "Crash Recovery", GTK_RESPONSE_DELETE_EVENT, -1, 0 },
		{ "load anyway", "Sample Rate Mismatch", GTK_RESPONSE_ACCEPT, -1, 0 },
		{ "do not load", "Sample Rate Mismatch", GTK_RESPONSE_REJECT, -1, 1 },
		{ "rate dialog closed", "Sample Rate Mismatch", GTK_RESPONSE_DELETE_EVENT, -1, 1 },
		{ "the second place", "Ambiguous File", GTK_RESPONSE_OK, 1, 1 },
		{ "closed: the place selected", "Ambiguous File", GTK_RESPONSE_DELETE_EVENT, -1, 0 },
	};
	// The "&" has a meaning in markup, so these names also show that the file name is displayed as
	// it is.
	const std::vector<std::string> places { "/one/a&b.wav", "/two/a&b.wav" };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		DialogAnswer a { k.title, k.response, k.pick, "" };
		Glib::signal_idle ().connect (sigc::mem_fun (a, &DialogAnswer::answer));
		// A signal that returns a value gives an empty optional when nobody answers, so it is
		// asserted before it is read.
		boost::optional<int> r;
		const std::string title (k.title);
		if (title == "Crash Recovery") {
			r = SORREL::Session::AskAboutPendingState ();
		} else if (title == "Sample Rate Mismatch") {
			r = SORREL::Session::AskAboutSampleRateMismatch (44100, 48000);
		} else {
			r = SORREL::FileSource::AmbiguousFileName ("a&b.wav", places);
		}
		ASSERT_TRUE (r);
		EXPECT_EQ (k.expected, *r);
		if (title == "Crash Recovery") {
			EXPECT_NE (std::string::npos, a.labels.find ("This session appears to have been modified\n"
								     "without save, or in middle of recording when\n"
								     "MartenZeta or the computer was shutdown.\n\n"
								     "MartenZeta can recover any changes for\n"
								     "you, or it can ignore it. Please decide\n"
								     "what you would like to do.\n|"))
				<< a.labels;
		} else if (title == "Sample Rate Mismatch") {
			EXPECT_NE (std::string::npos,
				   a.labels.find ("This session was created with a sample rate of 44100 Hz, but\n"
						  "MartenZeta is currently running at 48000 Hz.  If you load this "
						  "session,\naudio may be played at the wrong sample rate.\n|"))
				<< a.labels;
		} else {
			EXPECT_NE (
				std::string::npos,
				a.labels.find ("MartenZeta has found the file a&b.wav in the following places:\n\n|"))
				<< a.labels;
		}
	}
}

TEST_F (AppTest, TheMissingFileAnswerSaysWhatTheEngineDoesAndWhereItLooksAgain)
{
	// The answers are stored in a session, so one must be open from an earlier test.
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	const std::string one = home + "/library one", two = home + "/library two";
	// The folders must exist for the chooser to settle on them. Existing ones are not an error.
	g_mkdir_with_parents (one.c_str (), 0755);
	g_mkdir_with_parents (two.c_str (), 0755);
	const SORREL::DataType audio (SORREL::DataType::AUDIO), midi (SORREL::DataType::MIDI);
	struct Case {
		const char* what;
		std::string path;
		SORREL::DataType type;
		int pick; /* in the order shown; -1 leaves the first */
		std::string folder;
		int response;
		// What the engine is told: -1 skips this file, 3 skips all missing ones, 1 stops loading
		// and 0 looks again.
		int expected;
		const char* audio_path; /* the search paths afterwards */
		const char* midi_path;
		std::string replacement;
	};
	// The rows depend on their order, since the search paths are not reset between them. Adding
	// the first folder gives "<1>", adding it again changes nothing, and the second makes
	// "<1>:<2>". MIDI files have a path of their own. A file given by full path leaves both alone
	// and sets the replacement folder.
	const Case cases[] = {
		{ "skip this file", "take.wav", audio, 1, one, GTK_RESPONSE_OK, -1, "", "", "" },
		{ "skip all missing files", "take.wav", audio, 2, one, GTK_RESPONSE_OK, 3, "", "", "" },
		{ "stop loading", "take.wav", audio, 3, one, GTK_RESPONSE_OK, 1, "", "", "" },
		{ "closed: stop loading", "take.wav", audio, 0, one, GTK_RESPONSE_DELETE_EVENT, 1, "", "", "" },
		{ "a folder for an empty search path", "take.wav", audio, -1, one, GTK_RESPONSE_OK, 0, "<1>", "", "" },
		{ "the same folder again", "take.wav", audio, -1, one, GTK_RESPONSE_OK, 0, "<1>", "", "" },
		{ "a second folder", "take.wav", audio, -1, two, GTK_RESPONSE_OK, 0, "<1>:<2>", "", "" },
		{ "a MIDI file", "keys.mid", midi, -1, two, GTK_RESPONSE_OK, 0, "<1>:<2>", "<2>", "" },
		{ "a full path: where it is looked for", "/gone/take.wav", audio, -1, one, GTK_RESPONSE_OK, 0,
		  "<1>:<2>", "<2>", one },
	};
	// The table holds short marks for the two folders, whose real paths depend on the test's home
	// folder.
	auto expand = [&] (std::string p) {
		p = std::regex_replace (p, std::regex ("<1>"), one);
		return std::regex_replace (p, std::regex ("<2>"), two);
	};
	s->config.set_audio_search_path ("");
	s->config.set_midi_search_path ("");
	s->media ().set_missing_file_replacement ("");
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::string labels;
		int rounds = 0;
		GtkWidget* chooser = 0;
		gint64 chosen_by = 0;
		// Works in two stages: the first call that finds the dialog reads it, picks and sets the
		// folder, and later calls wait for the chooser before responding. The locals are captured
		// by reference, which holds because MissingFile returns only after the response.
		Glib::signal_idle ().connect ([&] () {
			GtkWidget* d = visible_dialog ("Missing File");
			if (!d) {
				return true;
			}
			if (rounds++ == 0) {
				std::vector<GtkWidget*> radios;
				collect (d, labels, radios);
				if (k.pick >= 0 && (size_t) k.pick < radios.size ()) {
					gtk_toggle_button_set_active (GTK_TOGGLE_BUTTON (radios[k.pick]), TRUE);
				}
				std::function<void (GtkWidget*)> find = [&] (GtkWidget* w) {
					if (GTK_IS_FILE_CHOOSER_BUTTON (w)) {
						chooser = w;
					} else if (GTK_IS_CONTAINER (w)) {
						GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
						for (GList* c = kids; c; c = c->next) {
							find (GTK_WIDGET (c->data));
						}
						g_list_free (kids);
					}
				};
				find (d);
				EXPECT_TRUE (chooser);
				if (chooser) {
					gtk_file_chooser_set_current_folder (GTK_FILE_CHOOSER (chooser),
									     k.folder.c_str ());
				}
				chosen_by = g_get_monotonic_time () + 30 * G_USEC_PER_SEC;
				return true;
			}
			/* the chooser takes its folder in its own time, and a busy
			 * machine's time is long */
			char* now = chooser ? gtk_file_chooser_get_filename (GTK_FILE_CHOOSER (chooser)) : 0;
			bool const there = now && k.folder == now;
			g_free (now);
			// Waits until the chooser reports the wanted folder. After 30 s it responds anyway, so
			// a chooser that never gets there fails the checks below instead of hanging the test.
			if (!there && g_get_monotonic_time () < chosen_by) {
				// An idle handler that asks to be called again runs without a break, so the short
				// sleep keeps it from taking all the processor time.
				g_usleep (2000);
				return true;
			}
			gtk_dialog_response (GTK_DIALOG (d), k.response);
			return false;
		});
		boost::optional<int> a = SORREL::Session::MissingFile (s, k.path, k.type);
		ASSERT_TRUE (a);
		EXPECT_EQ (k.expected, *a);
		EXPECT_EQ (expand (k.audio_path), s->config.get_audio_search_path ());
		EXPECT_EQ (expand (k.midi_path), s->config.get_midi_search_path ());
		EXPECT_EQ (k.replacement, s->media ().missing_file_replacement ());
		EXPECT_NE (std::string::npos, labels.find (std::string ("MartenZeta cannot find the ") +
							   (k.type == midi ? "MIDI" : "audio") + " file\n\n" + k.path +
							   "\n\nin any of these folders:\n\n"))
			<< labels;
	}
	s->config.set_audio_search_path ("");
	s->config.set_midi_search_path ("");
	s->media ().set_missing_file_replacement ("");
}

TEST_F (AppTest, EngineNoticesFromAnyThreadAreShownInTheGuiThread)
{
	{
		Responder r { GTK_RESPONSE_OK, "" };
		Glib::signal_idle ().connect (sigc::mem_fun (r, &Responder::answer));
		// The box text is markup, so each "&" in the paths has to arrive as "&amp;" or the text
		// could not be parsed.
		std::thread t (
			[] { SORREL::Session::VersionMismatch ("/s/R&B/R&B.sorrel", "/s/R&B/R&B.sorrel.5000.bak"); });
		t.join ();
		EXPECT_TRUE (r.text.empty ()) << "shown in the GUI thread only";
		run_pending ();
		EXPECT_EQ ("<span size=\"x-large\" weight=\"bold\">This is a session from an older version of "
			   "MartenZeta</span>\n\n"
			   "MartenZeta has copied the old session file\n\n<tt>/s/R&amp;B/R&amp;B.sorrel</tt>\n\nto\n\n"
			   "<tt>/s/R&amp;B/R&amp;B.sorrel.5000.bak</tt>\n\n"
			   "From now on, use the backup copy with older versions of MartenZeta",
			   r.text);
	}

	ASSERT_FALSE (ui->feedback_exists ());
	// The thread only queues the notice. The flag changes when the GUI loop handles it, and a
	// later successful sort clears it in the same way.
	std::thread f ([] { SORREL::SessionGraph::FeedbackDetected (); });
	f.join ();
	EXPECT_FALSE (ui->feedback_exists ()) << "not before the GUI thread runs";
	run_pending ();
	EXPECT_TRUE (ui->feedback_exists ());
	std::thread g ([] { SORREL::SessionGraph::SuccessfulGraphSort (); });
	g.join ();
	run_pending ();
	EXPECT_FALSE (ui->feedback_exists ());

	// Kind 0 is an overrun and speaks of writing, kind 1 an underrun and speaks of reading.
	for (int kind = 0; kind < 2; ++kind) {
		std::thread d ([kind] {
			if (kind) {
				SORREL::DiskReader::Underrun ();
			} else {
				SORREL::DiskWriter::Overrun ();
			}
		});
		d.join ();
		run_pending ();
		std::vector<GtkWidget*> shown = visible_message_boxes ();
		ASSERT_EQ (1u, shown.size ());
		gchar* t = 0;
		g_object_get (shown[0], "text", &t, NULL);
		EXPECT_NE (std::string::npos,
			   std::string (t).find (kind ? "read data from disk" : "write data to disk"))
			<< t;
		g_free (t);
		// This box is not modal and outlasts run_pending, so no idle handler is needed. It must be
		// closed before the next pass, because further disk messages are ignored while one is
		// open.
		gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
		run_pending ();
	}
}

TEST_F (AppTest, TheZeroLatencySwitchAndItsActionFollowEachOther)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = ActionManager::get_toggle_action ("Main", "ToggleLatencyCompensation");
	ASSERT_TRUE (tact);
	EXPECT_EQ ("Disable Latency Compensation", tact->property_label ().get_value ());
	int told = 0;
	Kiln::ScopedConnection c;
	// Called directly in whichever thread raises the signal. The count is read after that thread
	// has been joined.
	SORREL::Latent::DisableSwitchChanged.connect_same_thread (c, [&] () { ++told; });

	tact->set_active (true);
	EXPECT_TRUE (SORREL::Latent::_zero_latency);
	EXPECT_EQ (1, told);

	std::thread t ([] {
		SORREL::Latent::_zero_latency = false;
		// Writing the switch tells nobody, so the signal is raised by hand after it.
		SORREL::Latent::DisableSwitchChanged ();
	});
	t.join ();
	run_pending ();
	EXPECT_FALSE (tact->get_active ()) << "the engine's switch turned off elsewhere";
	// One notice came from the action and one from the thread. A third would mean that moving the
	// action had set the switch again.
	EXPECT_EQ (2, told) << "following the engine tells nothing again";
}

TEST_F (AppTest, QuitSavesTheStateClosesDialogsAndStopsTheEngine)
{
	ASSERT_TRUE (ui->session ()) << "from the test before";
	// A local object: quitting hides it but does not destroy it, so its visibility can still be
	// asked for afterwards.
	SorrelDialog d ("open dialog");
	d.show ();

	ui->finish ();
	EXPECT_EQ (0, ui->session ());
	EXPECT_FALSE (d.get_visible ());
	EXPECT_FALSE (SORREL::AudioEngine::instance ()->running ());

	// Read after finish, which writes it. A missing file reads as an empty string and fails both
	// searches below.
	std::string const cfg = read_file (home + "/cfg/martenzeta/6/config");
	EXPECT_NE (std::string::npos, cfg.find ("<UI status-bar=")) << cfg;
	EXPECT_NE (std::string::npos, cfg.find ("<Main "));

	/* a second quit, with no session left, asks nothing and goes through */
	ui->finish ();
	EXPECT_EQ (0, ui->session ());
}
