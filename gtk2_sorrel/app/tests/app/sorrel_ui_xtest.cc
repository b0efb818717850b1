/* The application object over the dummy engine: status readouts, saved
 * window-state lookups, a session set up and torn down, and quitting. */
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

#include "app/sorrel_ui.h"
#include "config/actions.h"
#include "config/command_line.h"
#include "config/sorrel_dialog.h"
#include "controls/sorrel_button.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "transport/shuttle_control.h"

namespace {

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

} // namespace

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
		EXPECT_EQ (c.label, ui->disk_space_label_ref ().get_text ()) << c.seconds;
		EXPECT_EQ (c.tooltip, ui->disk_space_label_ref ().get_tooltip_text ()) << c.seconds;
	}
}

TEST_F (AppTest, SampleRateReadout)
{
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
		ASSERT_EQ (0, start_engine (c.rate));
		SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
		char period[16];
		snprintf (period, sizeof (period), "%4.1f", e->samples_per_cycle () * 1000.0 / c.rate);
		ui->update_sample_rate (0);
		EXPECT_EQ (std::string ("Audio: <span foreground=\"green\">") + c.rate_text + " / " + period +
				   " ms</span>",
			   ui->sample_rate_label_ref ().get_label ());
	}
	SORREL::AudioEngine::instance ()->stop ();
}

TEST_F (AppTest, SavedWindowStateLookups)
{
	XMLNode* a = ui->editor_settings ();
	ASSERT_TRUE (a);
	EXPECT_EQ ("Editor", a->name ());
	EXPECT_EQ (a, ui->editor_settings ()) << "one empty node, kept";
	EXPECT_EQ (0, SORREL::Config->extra_xml ("Editor")) << "not added to any store";
	EXPECT_EQ ("Keyboard", ui->keyboard_settings ()->name ());
	EXPECT_EQ ("Mixer", ui->mixer_settings ()->name ());

	XMLNode* saved = new XMLNode ("Main");
	saved->set_property ("x", 7);
	SORREL::Config->add_extra_xml (*saved);
	EXPECT_EQ (saved, ui->main_window_settings ());

	XMLNode* fallback = new XMLNode ("FallbackState");
	SORREL::Config->add_extra_xml (*fallback);
	setenv ("SORREL_INSTANT_XML_PATH", "FallbackState", 1);
	EXPECT_EQ (fallback, ui->editor_settings ());
	EXPECT_NE (fallback, ui->mixer_settings ()) << "only the editor and main window fall back";
	unsetenv ("SORREL_INSTANT_XML_PATH");
}

TEST_F (AppTest, OpenRequestsAfterACommandLineSessionAreRefused)
{
	Messages m;
	SORREL_COMMAND_LINE::session_name = "/from/the/command/line";
	ui->load_from_application_api ("/some/other/Song");
	EXPECT_EQ (0, ui->session ());
	EXPECT_TRUE (m.all.empty ());
	SORREL_COMMAND_LINE::session_name.clear ();

	/* neither load nor quit: nothing happens */
	ui->sfsm_response (StartupFSM::Result (2));
	EXPECT_EQ (0, ui->session ());
}

TEST_F (AppTest, SessionBoundToTheWindow)
{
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
	EXPECT_EQ ("*Song - MartenZeta", ui->main_window_ref ().get_title ());
	ui->session ()->set_clean ();
	run_pending ();

	/* one session at a time: the clean one is closed without a question */
	ASSERT_EQ (0, ui->build_session (home + "/Other", "Other", "", bp, true));
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ ("Other", ui->session ()->name ());
	EXPECT_EQ ("Other - MartenZeta", ui->main_window_ref ().get_title ());

	/* bound again: the transport is the program's own, whatever the file says */
	ui->session ()->config.set_external_sync (true);
	ASSERT_EQ (0, ui->session ()->save_state (""));
	ASSERT_EQ (0, ui->load_session (home + "/Other", "Other"));
	ASSERT_TRUE (ui->session ());
	EXPECT_FALSE (ui->session ()->config.get_external_sync ());
	EXPECT_FALSE (ActionManager::get_action ("Transport", "ToggleExternalSync")->get_sensitive ());
	EXPECT_TRUE (ActionManager::get_action ("Main", "FlushWastebasket")->get_sensitive ());
	/* a save asked for by the engine's side is done by the window, under the name asked for */
	std::thread ([&] { ui->session ()->SaveSessionRequested ("Asked"); }).join ();
	EXPECT_TRUE (
		run_until ([&] { return Glib::file_test (home + "/Other/Asked.sorrel", Glib::FILE_TEST_IS_REGULAR); }));
	EXPECT_EQ ("Other - MartenZeta", ui->main_window_ref ().get_title ()) << "the snapshot worked on stays";
	EXPECT_EQ (ui->session (), SORREL::AutomationWatch::instance ().session ());

	/* an audition takes the transport while it runs; the indicator shows it */
	std::function<Gtk::Widget*(Gtk::Widget&)> find = [&] (Gtk::Widget& w) -> Gtk::Widget* {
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
	auto* audition = dynamic_cast<SorrelWidgets::SorrelButton*> (find (ui->main_window_ref ()));
	ASSERT_TRUE (audition);
	ASSERT_FALSE (ActionManager::transport_sensitive_actions.empty ());
	Glib::RefPtr<Gtk::Action> transport = ActionManager::transport_sensitive_actions.front ();
	EXPECT_FALSE (audition->get_sensitive ());
	EXPECT_TRUE (transport->get_sensitive ());
	for (bool on : { true, false }) {
		std::thread ([&] { ui->session ()->AuditionActive (on); }).join ();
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
	if (ui->session ()) {
		ui->session ()->set_clean ();
	}
	/* a plain file where the session's folder would go */
	std::string const blocked = home + "/Blocked";
	ASSERT_TRUE (std::ofstream (blocked) << "x");
	SORREL::BusProfile bp;
	Answers a { { { true, GTK_RESPONSE_OK } } };
	a.start ();
	EXPECT_EQ (-1, ui->build_session (blocked + "/Song", "Song", "", bp, true));
	ASSERT_EQ (1u, a.done);
	EXPECT_EQ (0u, a.texts[0].find ("Could not create session in \"" + blocked + "/Song\"")) << a.texts[0];
	EXPECT_FALSE (ui->session ());
	EXPECT_FALSE (Glib::file_test (blocked + "/Song", Glib::FILE_TEST_EXISTS));
	g_unlink (blocked.c_str ());
	ASSERT_EQ (0, ui->load_session (home + "/Other", "Other"));
}

namespace {

std::vector<GtkWidget*>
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

} // namespace

TEST_F (AppTest, OneDiskMessageAtATime)
{
	ASSERT_TRUE (visible_message_boxes ().empty ());
	ui->disk_underrun_handler ();
	EXPECT_TRUE (ui->disk_speed_dialog_shown ());
	ui->disk_underrun_handler ();
	ui->disk_overrun_handler ();
	run_pending ();
	std::vector<GtkWidget*> shown = visible_message_boxes ();
	ASSERT_EQ (1u, shown.size ()) << "later overruns and underruns are ignored while one is open";

	gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
	EXPECT_FALSE (ui->disk_speed_dialog_shown ());
	run_pending ();
	EXPECT_TRUE (visible_message_boxes ().empty ()) << "answered: deleted";

	ui->disk_overrun_handler ();
	EXPECT_TRUE (ui->disk_speed_dialog_shown ()) << "the next one shows again";
	shown = visible_message_boxes ();
	ASSERT_EQ (1u, shown.size ());
	gtk_dialog_response (GTK_DIALOG (shown[0]), GTK_RESPONSE_OK);
	run_pending ();
}

namespace {

/* answers the first message box shown, from inside its modal loop */
struct Answerer {
	std::string text;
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
		Glib::signal_idle ().connect (sigc::mem_fun (a, &Answerer::answer));
		std::string const reason = c.reason;
		std::thread t ([reason] { SORREL::AudioEngine::instance ()->Halted (reason.c_str ()); });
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

	for (int i = 3; i < 10000; ++i) {
		e->xrun_callback ();
	}
	EXPECT_TRUE (run_until ([&] { return shows ("</span> (>10k)"); })) << ui->dsp_load_label_ref ().get_label ();
	e->reset_xruns ();
	ui->update_cpu_load ();
}

namespace {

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

} // namespace

TEST_F (AppTest, DspLoadReadout)
{
	struct Case {
		float load;
		uint32_t xruns;
		const char* label;
		const char* tooltip;
	};
	const Case cases[] = {
		{ 90.0f, 0, "DSP: <span>90%</span>", "DSP: 90.0%" }, /* red only above 90 */
		{ 90.1f, 0, "DSP: <span background=\"red\">90%</span>", "DSP: 90.1%" },
		{ 12.0f, 9999, "DSP: <span>12%</span> (9999)", "DSP: 12.0% X: 9999\nShift+Click to clear xruns." },
		{ 12.0f, 10000, "DSP: <span>12%</span> (>10k)", "DSP: 12.0% X: >10k\nShift+Click to clear xruns." },
	};
	for (Case const& c : cases) {
		ui->show_cpu_load (c.load, c.xruns);
		EXPECT_EQ (c.label, ui->dsp_load_label_ref ().get_label ()) << c.load << " " << c.xruns;
		EXPECT_EQ (c.tooltip, ui->dsp_load_label_ref ().get_tooltip_text ()) << c.load << " " << c.xruns;
	}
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
	ui->update_timecode_format ();
	EXPECT_EQ ("TC: <span foreground=\"green\">29.97 drop</span>", ui->timecode_format_label_ref ().get_label ());
	config.set_timecode_format (Timecode::timecode_30);
	ui->update_timecode_format ();
	EXPECT_EQ ("TC: <span foreground=\"green\">30</span>", ui->timecode_format_label_ref ().get_label ());
}

namespace {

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
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks = s.new_audio_track (1, 2, 0, 2, "Mono");
	tracks.splice (tracks.end (), s.new_audio_track (2, 2, 0, 1, "Stereo"));
	s.new_audio_track (2, 2, 0, 1, "Not armed");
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
		uint32_t const div = std::max<uint32_t> (1, c.streams);
		EXPECT_EQ (c.streams, ui->recenabled_streams ());
		EXPECT_GE (seconds, (std::min (before, after) / div) / rate * (1 - 1e-6)) << c.streams;
		EXPECT_LE (seconds, (std::max (before, after) / div) / rate * (1 + 1e-6)) << c.streams;
	}
	ui->update_disk_space ();
	EXPECT_FALSE (ui->disk_space_label_ref ().get_tooltip_text ().empty ());
	for (auto& t : tracks) {
		t->rec_enable_control ()->set_value (0.0);
	}
	s.set_clean ();
	run_pending ();
}

namespace {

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
	ASSERT_TRUE (e->running ());

	struct Case {
		const char* why;
		bool recording;
		bool marker;
		bool stop;
		bool marks;
		const char* message;
	};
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
			s.maybe_enable_record ();
			s.request_transport_speed (1.0);
			ASSERT_TRUE (eventually ([&] { return s.actively_recording (); })) << c.why;
		}
		/* the message is modal: it is answered from inside its own loop */
		Responder r { GTK_RESPONSE_OK, "" };
		sigc::connection answering;
		if (c.message[0]) {
			answering = Glib::signal_idle ().connect (sigc::mem_fun (r, &Responder::answer));
		}
		/* delivered after the application's own handler of the same notice */
		int delivered = 0;
		/* a loaded machine can add xruns of its own: count against what was delivered */
		xrun_marks (s, true);
		Kiln::ScopedConnection told;
		s.Xrun.connect (
			told, MISSING_INVALIDATOR, [&delivered] (SORREL::samplepos_t) { ++delivered; }, ui);
		e->xrun_callback ();
		EXPECT_TRUE (run_until ([&] { return delivered > 0; })) << c.why;
		answering.disconnect ();
		run_pending ();
		EXPECT_EQ (c.message, r.text) << c.why;
		EXPECT_TRUE (visible_message_boxes ().empty ()) << c.why;
		EXPECT_EQ (c.marks ? size_t (delivered) : 0, xrun_marks (s, true)) << c.why;
		EXPECT_EQ (c.recording && !c.stop, s.actively_recording ()) << c.why;

		s.disable_record (false, true);
		s.request_stop ();
		ASSERT_TRUE (eventually ([&] { return s.transport_stopped (); })) << c.why;
	}
	SORREL::Config->set_create_xrun_marker (true);
	SORREL::Config->set_stop_recording_on_xrun (false);
	e->reset_xruns ();
}

TEST_F (AppTest, EngineQuestionsAndNoticesAreAnsweredByTheApplication)
{
	{
		Responder r { GTK_RESPONSE_OK, "" };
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
		SORREL::Session::Dialog ("a note from the engine");
		run_pending ();
		EXPECT_EQ ("a note from the engine", r.text);
	}
}

namespace {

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

void
collect (GtkWidget* w, std::string& labels, std::vector<GtkWidget*>& radios)
{
	if (GTK_IS_RADIO_BUTTON (w)) {
		radios.push_back (w);
	} else if (GTK_IS_LABEL (w)) {
		labels += gtk_label_get_text (GTK_LABEL (w));
		labels += "|";
	}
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
	int pick;
	std::string labels;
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
	const std::vector<std::string> places { "/one/a&b.wav", "/two/a&b.wav" };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		DialogAnswer a { k.title, k.response, k.pick, "" };
		Glib::signal_idle ().connect (sigc::mem_fun (a, &DialogAnswer::answer));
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
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	const std::string one = home + "/library one", two = home + "/library two";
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
		int expected;
		const char* audio_path; /* the search paths afterwards */
		const char* midi_path;
		std::string replacement;
	};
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
	auto expand = [&] (std::string p) {
		p = std::regex_replace (p, std::regex ("<1>"), one);
		return std::regex_replace (p, std::regex ("<2>"), two);
	};
	s->config.set_audio_search_path ("");
	s->config.set_midi_search_path ("");
	s->set_missing_file_replacement ("");
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::string labels;
		int rounds = 0;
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
				GtkWidget* chooser = 0;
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
				return true;
			}
			/* the chooser takes its folder in its own time */
			if (rounds < 50) {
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
		EXPECT_EQ (k.replacement, s->missing_file_replacement ());
		EXPECT_NE (std::string::npos, labels.find (std::string ("MartenZeta cannot find the ") +
							   (k.type == midi ? "MIDI" : "audio") + " file\n\n" + k.path +
							   "\n\nin any of these folders:\n\n"))
			<< labels;
	}
	s->config.set_audio_search_path ("");
	s->config.set_midi_search_path ("");
	s->set_missing_file_replacement ("");
}

TEST_F (AppTest, EngineNoticesFromAnyThreadAreShownInTheGuiThread)
{
	{
		Responder r { GTK_RESPONSE_OK, "" };
		Glib::signal_idle ().connect (sigc::mem_fun (r, &Responder::answer));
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
	std::thread f ([] { SORREL::Session::FeedbackDetected (); });
	f.join ();
	EXPECT_FALSE (ui->feedback_exists ()) << "not before the GUI thread runs";
	run_pending ();
	EXPECT_TRUE (ui->feedback_exists ());
	std::thread g ([] { SORREL::Session::SuccessfulGraphSort (); });
	g.join ();
	run_pending ();
	EXPECT_FALSE (ui->feedback_exists ());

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
	SORREL::Latent::DisableSwitchChanged.connect_same_thread (c, [&] () { ++told; });

	tact->set_active (true);
	EXPECT_TRUE (SORREL::Latent::_zero_latency);
	EXPECT_EQ (1, told);

	std::thread t ([] {
		SORREL::Latent::_zero_latency = false;
		SORREL::Latent::DisableSwitchChanged ();
	});
	t.join ();
	run_pending ();
	EXPECT_FALSE (tact->get_active ()) << "the engine's switch turned off elsewhere";
	EXPECT_EQ (2, told) << "following the engine tells nothing again";
}

TEST_F (AppTest, QuitSavesTheStateClosesDialogsAndStopsTheEngine)
{
	ASSERT_TRUE (ui->session ()) << "from the test before";
	SorrelDialog d ("open dialog");
	d.show ();

	ui->finish ();
	EXPECT_EQ (0, ui->session ());
	EXPECT_FALSE (d.get_visible ());
	EXPECT_FALSE (SORREL::AudioEngine::instance ()->running ());

	std::string const cfg = read_file (home + "/cfg/martenzeta/6/config");
	EXPECT_NE (std::string::npos, cfg.find ("<UI status-bar=")) << cfg;
	EXPECT_NE (std::string::npos, cfg.find ("<Main "));

	/* a second quit, with no session left, asks nothing and goes through */
	ui->finish ();
	EXPECT_EQ (0, ui->session ());
}
