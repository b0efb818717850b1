/* The global commands of a running program with a session: menus that show
 * their keys, help pages handed to the desktop's opener, rewind and
 * forward speeds, session options behind toggles, range-sensitive actions
 * and clocks that measure from the origin marker. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/accelmap.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "controls/prompter.h"

#include "editor/editor.h"
#include "lanes/selection.h"

#include "config/actions.h"
#include "config/engine_enums.h"
#include "config/ui_configuration.h"
#include "engine_setup/engine_dialog.h"
#include "session_dialogs/session_dialog.h"
#include "tests/app_fixture.h"
#include "transport/main_clock.h"

namespace {

class SessionActionsTest : public AppFixture
{
protected:
	static std::string opened;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-sessact-XXXXXX")) {
			return;
		}
		/* the desktop's opener stands in: it notes what it was asked to open */
		std::filesystem::create_directories (home + "/bin");
		// Set before the script is written, because the path is copied into the script's text.
		opened = home + "/opened";
		{
			// The inner block closes the stream, so the script is complete on disk and no longer
			// open for writing when something runs it.
			std::ofstream f (home + "/bin/xdg-open");
			// Each call appends its first argument as one line, so the number of lines is the
			// number of pages opened, in order.
			f << "#!/bin/sh\necho \"$1\" >>\"" << opened << "\"\n";
		}
		// Without the execute bit the search through PATH would pass the script over.
		std::filesystem::permissions (home + "/bin/xdg-open", std::filesystem::perms::owner_all);
		// Put in front, so this xdg-open is found before an installed one, while other programs
		// are still found behind it.
		setenv ("PATH", (home + "/bin:" + getenv ("PATH")).c_str (), 1);
		/* a new user's data folder, not made yet */
		setenv ("XDG_DATA_HOME", (home + "/share").c_str (), 1);

		// The environment has to be complete by now: GLib reads the user data folder once and
		// keeps it, and child processes inherit the PATH of this moment.
		start_ui ();
		start_session ();
	}

	static void TearDownTestSuite ()
	{
		// With an error code the removal reports failure instead of throwing out of the tear-down.
		std::error_code ec;
		// An empty home means the folders were not made, so there is no tree to remove.
		if (!home.empty ()) {
			std::filesystem::remove_all (home, ec);
		}
	}

	// Reads the log afresh on each call. A log that does not exist yet gives an empty list, so
	// callers can poll before the first page is opened.
	static std::vector<std::string> opened_lines ()
	{
		std::vector<std::string> lines;
		std::ifstream f (opened);
		std::string l;
		while (std::getline (f, l)) {
			lines.push_back (l);
		}
		return lines;
	}

	/* what to do with the next dialog of that title */
	struct Answer {
		// Compared exactly with the dialog's title; "" stands for a message box that has none.
		std::string title;
		std::string text; /* typed into a prompter, chosen in a file chooser */
		// Sent to the dialog as its response. A prompter gets the text typed in only when this is
		// RESPONSE_ACCEPT.
		int response;
		// Runs on the visible dialog just before the response is sent. The empty default lets most
		// answers be written with three fields.
		std::function<void (Gtk::Dialog*)> prepare = {};
	};

	/* runs the action, answering its dialogs in order as they come up;
	 * the answers not used */
	static size_t run_answering (const char* group, const char* action, std::vector<Answer> answers)
	{
		// Both the number of answers given and the index of the one waited for. Three answers with
		// only two dialogs coming up end at 2, and the result is 1.
		size_t next = 0;
		// Connected before the action starts, because a modal dialog turns its own main loop
		// inside do_action and the timer is what answers it from there.
		sigc::connection poll = Glib::signal_timeout ().connect (
			[&] () {
				// Returning true keeps the timer alive; with no answers left it idles until it is
				// disconnected below.
				if (next == answers.size ()) {
					return true;
				}
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
					// Toplevels include windows that exist but are hidden, so an unseen dialog
					// with the right title must not use up the answer.
					if (!d || !d->get_visible () || d->get_title () != answers[next].title) {
						continue;
					}
					/* a file chooser takes its file once it has read the folder */
					if (Gtk::FileChooserDialog* f = dynamic_cast<Gtk::FileChooserDialog*> (d)) {
						// Setting the file takes effect later. The tick that sets it leaves
						// without advancing, and the following ticks look again until the chooser
						// reports the wanted path; responding earlier could hand over no file.
						if (f->get_filename () != answers[next].text) {
							f->set_filename (answers[next].text);
							break;
						}
					}
					// The answer counts as used from here on, so a dialog passed over above is
					// tried again at the next tick.
					Answer const& a = answers[next++];
					if (SorrelWidgets::Prompter* p = dynamic_cast<SorrelWidgets::Prompter*> (d)) {
						// On any other response the prompter keeps the text it came up with.
						if (a.response == Gtk::RESPONSE_ACCEPT) {
							p->entry ().set_text (a.text);
						}
					}
					if (a.prepare) {
						a.prepare (d);
					}
					// The response can hide or destroy windows, so the loop over the toplevels is
					// left right after it. The next dialog waits for another tick.
					d->response (a.response);
					break;
				}
				return true;
			},
			10);
		// Returns after any modal dialogs have been answered, so those are handled entirely within
		// this call.
		ActionManager::do_action (group, action);
		/* dialogs that are not modal answer after the action returned */
		run_until ([&] { return next == answers.size (); });
		// The timer's function refers to local variables here, so it must be gone before they are.
		poll.disconnect ();
		// 0 means every expected dialog came up; anything else tells how many did not.
		return answers.size () - next;
	}

	// Gives "(no item)" when the path leads to no menu item with an accelerator label, and "" when
	// the item is there but has no key. A missing item thus cannot pass for one without a key.
	static std::string accel_text (const char* path)
	{
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (path));
		if (!item || !GTK_IS_ACCEL_LABEL (item->get_child ()->gobj ())) {
			return "(no item)";
		}
		GtkAccelLabel* l = GTK_ACCEL_LABEL (item->get_child ()->gobj ());
		// The label works out its key text lazily, so it is made to do so before the field is
		// read.
		gtk_accel_label_refetch (l);
		std::string t = l->accel_string ? l->accel_string : "";
		/* the label pads the key text */
		t.erase (0, t.find_first_not_of (' '));
		return t;
	}
};

std::string SessionActionsTest::opened;

TEST_F (SessionActionsTest, MenusShowTheKeysOfTheirActionsAndTheKeysRunOnlyThroughTheBindings)
{
	EXPECT_TRUE (ActionManager::get_widget ("/ui/Main/Session/toggle-about"));
	EXPECT_TRUE (ActionManager::get_widget ("/ui/Main/Edit/menu-show-preferences"));

	// The key is taken from the bindings instead of being written out here, so the check follows
	// whatever default keys are loaded.
	Guikit::KeyboardKey const save = ui->global_bindings_ptr ()->get_binding_for_action ("Common/Save");
	ASSERT_NE (0u, save.key ()) << "the default keys bind Save";
	// The returned string belongs to the caller and is freed below.
	gchar* want = gtk_accelerator_get_label (save.key (), GdkModifierType (save.state ()));
	EXPECT_EQ (std::string (want), accel_text ("/ui/Main/Session/Save"));
	g_free (want);
	EXPECT_EQ ("", accel_text ("/ui/Main/Session/Rename")) << "no key, no label";

	/* the accelerator group of the window does not run it a second time */
	int ran = 0;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (ui->global_bindings_ptr (), "AccelTest");
	Glib::RefPtr<Gtk::Action> poke = ActionManager::register_action (g, "poke", "Poke", [&] () { ++ran; });
	Guikit::KeyboardKey const k (GDK_CONTROL_MASK | GDK_SHIFT_MASK, GDK_F8);
	ui->global_bindings_ptr ()->add (k, "AccelTest/poke");
	// The binding names its action by text; associating after the add ties it to the action
	// registered above, which the accelerator map then shows.
	ui->global_bindings_ptr ()->associate ();
	Gtk::AccelKey entry;
	ASSERT_TRUE (Gtk::AccelMap::lookup_entry (poke->get_accel_path (), entry));
	EXPECT_EQ (GDK_F8, (int) entry.get_key ());

	// A zeroed event on the stack, filled with just what the dispatch needs. It borrows the
	// window's pointer, and the same event is sent three times.
	GdkEventKey ev = {};
	ev.type = GDK_KEY_PRESS;
	ev.window = ui->main_window_ref ().get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.state = k.state ();
	ev.keyval = GDK_F8;
	// Handled before the call returns, so the count can be read without turning the main loop.
	gtk_main_do_event ((GdkEvent*) &ev);
	// A count of 2 would mean that the accelerator group had run the action besides the bindings.
	EXPECT_EQ (1, ran);
	poke->set_sensitive (false);
	gtk_main_do_event ((GdkEvent*) &ev);
	// Made sensitive again before the key is removed, so that the third press can fail only for
	// want of a binding.
	poke->set_sensitive (true);
	ui->global_bindings_ptr ()->remove (k);
	gtk_main_do_event ((GdkEvent*) &ev);
	EXPECT_EQ (1, ran) << "neither an insensitive action nor a key no set holds reaches it";
}

TEST_F (SessionActionsTest, HelpActionsOpenTheirPagesAndChatNothing)
{
	struct Case {
		const char* action;
		const char* scheme;
		const char* path; /* the end of the address */
	};
	// The order matters: the case at index n - 1 is matched with line n - 1 of the log, and the
	// playlist check below counts on "videos" being third.
	Case const cases[] = {
		{ "manual", "http://", "/marten/martenzeta-6-live-manual/1/en/topic/introduction" },
		{ "reference", "https://", "/" },
		{ "videos", "https://", "" },
		{ "tracker", "http://", "/" },
		{ "cheat-sheet", "http://", ".pdf" },
		{ "website", "https://", "/site/martenzeta.html" },
		{ "website-dev", "http://", "/development.html" },
		{ "forums", "http://", "/forum" },
		{ "howto-report", "http://", "/reporting_bugs" },
	};
	// Lines left by earlier openings would shift the indexes. Removing a file that is not there is
	// no error.
	std::filesystem::remove (opened);
	// Goes first, so that a page opened by it would push the others off their lines and make the
	// final count one too high.
	ActionManager::do_action ("Common", "chat");
	size_t n = 0;
	for (Case const& c : cases) {
		ActionManager::do_action ("Common", c.action);
		++n;
		// The opener is a separate process and writes after the action has returned. Waiting for
		// each line before the next action keeps the lines in the order of the cases.
		ASSERT_TRUE (run_until ([n] { return opened_lines ().size () >= n; })) << c.action;
		std::string const uri = opened_lines ()[n - 1];
		EXPECT_EQ (0u, uri.find (c.scheme)) << c.action << ": " << uri;
		std::string const path (c.path);
		// The lengths are compared first because the subtraction is unsigned and would wrap for an
		// address shorter than the expected end. An empty end matches any address.
		EXPECT_TRUE (uri.size () >= path.size () &&
			     uri.compare (uri.size () - path.size (), path.size (), path) == 0)
			<< c.action << ": " << uri;
	}
	EXPECT_NE (std::string::npos, opened_lines ()[2].find ("/playlist?list=")) << "the videos' playlist";
	EXPECT_EQ (n, opened_lines ().size ()) << "chat opened nothing";
}

TEST_F (SessionActionsTest, RewindAndForwardAskForTheirSpeeds)
{
	SORREL::Session* s = ui->session ();
	struct Case {
		double from; /* 0: stopped */
		const char* action;
		double want;
	};
	// From a stop the plain, fast and slow actions give 1, 4 and 0.5, negative for rewind. Already
	// rolling the same way, any of them multiplies the speed by 1.5: -4 with RewindSlow gives -6,
	// and 0.5 with ForwardFast gives 0.75. Rolling the other way, the action's own starting speed
	// applies, so -1 with ForwardSlow gives 0.5.
	Case const cases[] = {
		{ 0, "Rewind", -1 },    { 0, "RewindFast", -4 },      { 0, "RewindSlow", -0.5 },
		{ -1, "Rewind", -1.5 }, { -4, "RewindSlow", -6 },     { 1, "Rewind", -1 },
		{ 0, "Forward", 1 },    { 0, "ForwardFast", 4 },      { 0, "ForwardSlow", 0.5 },
		{ 1, "Forward", 1.5 },  { 0.5, "ForwardFast", 0.75 }, { -1, "ForwardSlow", 0.5 },
	};
	for (Case const& c : cases) {
		// Starts well inside the timeline, so that the rewinds have room before 0.
		s->transport ().request_locate (480000);
		s->transport ().request_transport_speed (c.from);
		// Speed changes are requests carried out later, so the starting speed must be in force
		// before the action reads it. These speeds are exact in binary, which makes == fit here.
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_speed () == c.from; }))
			<< c.action << " from " << c.from;
		ActionManager::do_action ("Transport", c.action);
		EXPECT_TRUE (run_until ([&] { return s->transport ().transport_speed () == c.want; }))
			<< c.action << " from " << c.from << " gave " << s->transport ().transport_speed ();
	}
	// The tests that follow expect a stopped transport.
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
}

/* each run-up from the playhead at 40 s with 30 s of pre-roll: long
 * enough that a busy machine still looks while the run-up lasts */
TEST_F (SessionActionsTest, PrerollAndCountInActionsRunUpFromThePlayhead)
{
	SORREL::Session* s = ui->session ();
	Editor* e = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (e);
	const SORREL::samplepos_t rate = s->sample_rate (), at = 40 * rate, preroll = 30 * rate;
	SORREL::Config->set_preroll_seconds (30.f);
	struct Case {
		const char* action;
		bool rolls; /* from a second before */
		bool records;
		SORREL::samplepos_t back; /* the return asked for, -1 none */
	};
	Case const cases[] = {
		{ "PlayPreroll", true, false, at },
		{ "RecordPreroll", true, true, -1 },
		{ "RecordCountIn", false, false, -1 },
	};
	for (Case const& c : cases) {
		// Cleared for each row; otherwise the return position set by PlayPreroll would still be
		// there when RecordPreroll is checked for none.
		s->transport ().set_requested_return_sample (-1);
		s->transport ().request_locate (at);
		// Locating also finishes later, so the run-up starts once the editor's playhead has
		// arrived at 40 s.
		ASSERT_TRUE (run_until ([&] { return e->playhead_cursor_sample () == at; })) << c.action;
		ActionManager::do_action ("Transport", c.action);
		if (c.rolls) {
			ASSERT_TRUE (run_until ([&] { return s->transport ().transport_rolling (); })) << c.action;
			// The run-up must lie between 40 - 30 = 10 s and, not included, 40 s.
			EXPECT_GE (s->transport ().transport_sample (), at - preroll) << c.action;
			EXPECT_LT (s->transport ().transport_sample (), at) << c.action;
		} else {
			/* the count-in holds the transport there, its speed reading 0 */
			EXPECT_TRUE (s->record ().count_in_pending ()) << c.action;
			EXPECT_EQ (s->transport ().transport_speed (), 0.0) << c.action;
		}
		// The count-in row has records false but rolls false as well, so the right side is true
		// for it: recording must be enabled there too. PlayPreroll alone expects it disabled.
		EXPECT_EQ (s->record ().record_status () != SORREL::SessionRecord::Disabled, c.records || !c.rolls)
			<< c.action;
		EXPECT_EQ (s->transport ().requested_return_sample (), c.back) << c.action;
		s->transport ().request_stop ();
		s->record ().disable_record (false, true);
		// Waits for both the roll and the count-in to end, so that the next row's locate does not
		// meet either.
		ASSERT_TRUE (run_until ([s] {
			return !s->transport ().transport_rolling () && !s->record ().count_in_pending ();
		})) << c.action;
	}
	SORREL::Config->set_preroll_seconds (2.f);
}

/* a time selection of 3 s to 4 s played as a range, with a second of
 * pre-roll and post-roll when edits lead the playhead */
TEST_F (SessionActionsTest, PlayingTheSelectionPlaysItsRangeAndStopsAfterIt)
{
	SORREL::Session* s = ui->session ();
	Editor* e = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (e);
	const SORREL::samplepos_t rate = s->sample_rate ();
	SORREL::Config->set_preroll_seconds (1.f);
	s->config.set_auto_return (true);
	// Emptied first, so that the selection is one range and the played list has exactly one entry.
	e->get_selection ().clear_time ();
	e->get_selection ().add (3 * rate, 4 * rate);
	struct Case {
		const char* action;
		bool follow_edits;
		SORREL::samplepos_t from, to; /* the range played */
		SORREL::samplepos_t back;     /* where auto-return goes */
	};
	// PlaySelection plays the selection as it is. PlayPreroll with edits leading widens it by a
	// second at each end, 3 - 1 = 2 s to 4 + 1 = 5 s, yet auto-return goes to the selection's
	// start at 3 s and not to the 2 s where playing began.
	Case const cases[] = {
		{ "PlaySelection", false, 3 * rate, 4 * rate, 3 * rate },
		{ "PlayPreroll", true, 2 * rate, 5 * rate, 3 * rate },
	};
	for (Case const& c : cases) {
		UIConfiguration::instance ().set_follow_edits (c.follow_edits);
		// Starts at 0, away from the selection, so that ending at 3 s can only come from the
		// return.
		s->transport ().request_locate (0);
		ActionManager::do_action ("Transport", c.action);
		ASSERT_TRUE (s->transport ().get_play_range ()) << c.action;
		std::list<SORREL::AudioRange> const r = s->transport ().current_audio_range ();
		ASSERT_EQ (r.size (), 1u) << c.action;
		EXPECT_EQ (r.front ().start, c.from) << c.action;
		EXPECT_EQ (r.front ().end, c.to) << c.action;
		// Playing must be seen past its start first. Without this the wait for a stopped transport
		// below could succeed before the roll had begun.
		ASSERT_TRUE (run_until ([&] {
			return s->transport ().transport_rolling () && s->transport ().transport_sample () > c.from;
		})) << c.action;
		/* it stops by itself after the range, and returns */
		ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); })) << c.action;
		EXPECT_FALSE (s->transport ().get_play_range ()) << c.action;
		EXPECT_TRUE (run_until ([&] { return s->transport ().transport_sample () == c.back; })) << c.action;
	}
	UIConfiguration::instance ().set_follow_edits (false);
	e->get_selection ().clear_time ();
	SORREL::Config->set_preroll_seconds (2.f);
}

TEST_F (SessionActionsTest, RecordingWithoutTracksSaysWhyInsteadOfArming)
{
	SORREL::Session* s = ui->session ();
	ASSERT_EQ (SORREL::SessionRecord::Disabled, s->record ().record_status ());
	// The message box has no title, hence the empty one. A result of 0 shows that it did come up
	// and was answered.
	EXPECT_EQ (0u, run_answering ("Transport", "Record", { { "", "", Gtk::RESPONSE_OK } }));
	EXPECT_EQ (SORREL::SessionRecord::Disabled, s->record ().record_status ());
	EXPECT_FALSE (s->transport ().transport_rolling ());
}

TEST_F (SessionActionsTest, MonitoringTogglesExcludeEachOtherAndFollowTheSessionOption)
{
	SORREL::SessionConfiguration& cfg = ui->session ()->config;
	Glib::RefPtr<Gtk::ToggleAction> in = ActionManager::get_toggle_action ("Transport", "SessionMonitorIn");
	Glib::RefPtr<Gtk::ToggleAction> disk = ActionManager::get_toggle_action ("Transport", "SessionMonitorDisk");
	int told = 0;
	Kiln::ScopedConnection c;
	// The handler counts into a local variable, so the connection must not outlive this test.
	cfg.ParameterChanged.connect_same_thread (c, [&] (std::string k) { told += (k == "session-monitoring"); });

	struct Step {
		Glib::RefPtr<Gtk::ToggleAction> toggle;
		bool on;
		SORREL::MonitorChoice want;
		int notices;
	};
	// Switching on disk while input is on also switches input off. That second change must not
	// write MonitorAuto, so one notice is expected and not two. Switching off the toggle that is
	// on, as in the last step, does write MonitorAuto.
	Step const steps[] = {
		{ in, true, SORREL::MonitorInput, 1 },
		{ disk, true, SORREL::MonitorDisk, 1 },
		{ in, true, SORREL::MonitorInput, 1 },
		{ in, false, SORREL::MonitorAuto, 1 },
	};
	for (Step const& st : steps) {
		told = 0;
		st.toggle->set_active (st.on);
		run_pending ();
		EXPECT_EQ (st.want, cfg.get_session_monitoring ()) << st.toggle->get_name () << " " << st.on;
		EXPECT_EQ (st.want == SORREL::MonitorInput, in->get_active ());
		EXPECT_EQ (st.want == SORREL::MonitorDisk, disk->get_active ());
		EXPECT_EQ (st.notices, told) << "one write, and the toggle switched off writes nothing";
	}

	/* set elsewhere: the toggles follow */
	cfg.set_session_monitoring (SORREL::MonitorDisk);
	run_pending ();
	EXPECT_TRUE (disk->get_active ());
	EXPECT_FALSE (in->get_active ());
	// Neither toggle stands for MonitorAuto, so both end up off, which is also the state left for
	// other tests.
	cfg.set_session_monitoring (SORREL::MonitorAuto);
	run_pending ();
	EXPECT_FALSE (disk->get_active ());
}

TEST_F (SessionActionsTest, TimeMasterToggleAndItsSessionOptionMoveTogether)
{
	SORREL::SessionConfiguration& cfg = ui->session ()->config;
	Glib::RefPtr<Gtk::ToggleAction> tm = ActionManager::get_toggle_action ("Transport", "ToggleTimeMaster");
	EXPECT_EQ (cfg.get_jack_time_master (), tm->get_active ()) << "set from the session";
	// Works from either starting value: the toggle flips the option, then the option flips the
	// toggle back, and the session ends as it began.
	bool const start = tm->get_active ();
	tm->set_active (!start);
	run_pending ();
	EXPECT_EQ (!start, cfg.get_jack_time_master ());
	cfg.set_jack_time_master (start);
	run_pending ();
	EXPECT_EQ (start, tm->get_active ());
}

TEST_F (SessionActionsTest, RangeActionsAreSensitiveWhileTheSessionHasARangeMarker)
{
	SORREL::Session* s = ui->session ();
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (ui->global_bindings_ptr (), "RangeTest");
	Glib::RefPtr<Gtk::Action> a = ActionManager::register_action (g, "ranged", "Ranged", [] () {});
	// The list is shared by the whole program, so the action is taken off again at the end;
	// pop_back relies on nothing having been added after it.
	ActionManager::range_sensitive_actions.push_back (a);

	// A marker has the same start and end, here 100, while the range below spans 1000 to 2000.
	SORREL::Location* mark = new SORREL::Location (*s, 100, 100, "mark", SORREL::Location::IsMark);
	s->locations ()->add (mark);
	run_pending ();
	EXPECT_FALSE (a->get_sensitive ()) << "a plain marker is no range";
	SORREL::Location* range = new SORREL::Location (*s, 1000, 2000, "r", SORREL::Location::IsRangeMarker);
	s->locations ()->add (range);
	run_pending ();
	EXPECT_TRUE (a->get_sensitive ());
	// The pointer is not used again once the location is removed from the session.
	s->locations ()->remove (range);
	run_pending ();
	EXPECT_FALSE (a->get_sensitive ());
	s->locations ()->remove (mark);
	ActionManager::range_sensitive_actions.pop_back ();
}

TEST_F (SessionActionsTest, ADeltaClockMeasuresFromTheOriginMarker)
{
	SORREL::Session* s = ui->session ();
	UIConfiguration& cfg = UIConfiguration::instance ();
	MainClock* clock = ui->secondary_clock_ptr ();
	cfg.set_secondary_clock_delta_mode (SORREL::DeltaOriginMarker);
	run_pending ();

	clock->set (96000, true, 0);
	EXPECT_EQ (96000, clock->current_time ()) << "no origin marker: from 0";

	SORREL::Location* origin = new SORREL::Location (
		*s, 48000, 48000, "origin",
		SORREL::Location::Flags (SORREL::Location::IsMark | SORREL::Location::IsClockOrigin));
	s->locations ()->add (origin);
	// 96000 - 48000 = 48000 measured from the marker. Had the offset of 77 counted, the clock
	// would show 95923.
	clock->set (96000, true, 77);
	EXPECT_EQ (48000, clock->current_time ()) << "the offset given is not used";
	EXPECT_EQ (96000, clock->absolute_time ());
	ui->primary_clock_ptr ()->set (96000, true, 0);
	EXPECT_EQ (96000, ui->primary_clock_ptr ()->current_time ()) << "the primary clock shows absolute time";

	// The origin marker is still in place, so going back to 96000 shows that the mode alone
	// switches the measuring off.
	cfg.set_secondary_clock_delta_mode (SORREL::NoDelta);
	run_pending ();
	clock->set (96000, true, 0);
	EXPECT_EQ (96000, clock->current_time ());
	s->locations ()->remove (origin);
}

TEST_F (SessionActionsTest, SnapshotsAreNamedCheckedAndNotOverwrittenUnasked)
{
	SORREL::Session* s = ui->session ();
	std::string const current = s->snapshot_name ();
	// The name is joined straight to the path, which relies on the session's path ending in a
	// separator.
	auto has_state = [s] (std::string const& n) { return std::filesystem::exists (s->path () + n + ".sorrel"); };
	int const cancel = Gtk::RESPONSE_CANCEL, ok = Gtk::RESPONSE_OK, accept = Gtk::RESPONSE_ACCEPT;

	// A refused character brings a message and then the prompter again, while a name of blanks
	// brings the prompter again without a message. The fourth answer ends it.
	EXPECT_EQ (0u, run_answering ("Main", "SnapshotStay",
				      { { "Take Snapshot", "a/b", accept },
					{ "", "", ok }, /* the refused character */
					{ "Take Snapshot", "   ", accept },
					{ "Take Snapshot", "  Verse  ", accept } }));
	EXPECT_TRUE (has_state ("Verse")) << "saved without the blanks";
	EXPECT_FALSE (has_state ("a/b"));
	EXPECT_EQ (current, s->snapshot_name ()) << "kept working on the current one";

	std::filesystem::file_time_type const before = std::filesystem::last_write_time (s->path () + "Verse.sorrel");
	// Declining the overwrite leads back to the prompter, so a second cancel is needed to leave
	// the action.
	EXPECT_EQ (0u, run_answering ("Main", "SnapshotStay",
				      { { "Take Snapshot", "Verse", accept },
					{ "Confirm Snapshot Overwrite", "", cancel },
					{ "Take Snapshot", "", cancel } }));
	EXPECT_EQ (before, std::filesystem::last_write_time (s->path () + "Verse.sorrel")) << "not overwritten";

	// The session stays on "Bridge" from here on, so later tests ask for the snapshot's name
	// instead of assuming it.
	EXPECT_EQ (0u, run_answering ("Main", "SnapshotSwitch", { { "Snapshot and switch", "Bridge", accept } }));
	EXPECT_EQ ("Bridge", s->snapshot_name ());
	EXPECT_TRUE (has_state ("Bridge"));
}

TEST_F (SessionActionsTest, RenameAsksAgainForANameInUseAndMovesTheFolder)
{
	SORREL::Session* s = ui->session ();
	std::string const old_name = s->name ();
	// An empty folder beside the session is enough for the name to count as in use.
	std::filesystem::create_directories (home + "/Taken");
	int const ok = Gtk::RESPONSE_OK, accept = Gtk::RESPONSE_ACCEPT;

	EXPECT_EQ (0u, run_answering ("Main", "Rename",
				      { { "Rename Session", "Taken", accept },
					{ "", "", ok }, /* in use */
					{ "Rename Session", "Chorus", accept } }));
	EXPECT_EQ ("Chorus", s->name ());
	EXPECT_TRUE (std::filesystem::exists (home + "/Chorus/Chorus.sorrel"));
	EXPECT_FALSE (std::filesystem::exists (home + "/" + old_name));

	// One answer suffices here: unlike a name in use, a blank one ends the action without a
	// message or another prompt.
	EXPECT_EQ (0u, run_answering ("Main", "Rename", { { "Rename Session", "  ", accept } }));
	EXPECT_EQ ("Chorus", s->name ()) << "an empty name renames nothing";
	// Renaming back hands the session on under the name it had.
	EXPECT_EQ (0u, run_answering ("Main", "Rename", { { "Rename Session", old_name, accept } }));
	EXPECT_EQ (old_name, s->name ());
}

TEST_F (SessionActionsTest, FileChoosersWorkWithoutTheUsersDataFolder)
{
	ASSERT_EQ (home + "/share", Glib::get_user_data_dir ()) << "read before the test could set it";
	std::vector<std::string> said;
	// GLib takes a plain function pointer, so the lambda captures nothing and gets the vector
	// through the user data argument.
	auto note = [] (const gchar*, GLogLevelFlags, const gchar* msg, gpointer said) {
		static_cast<std::vector<std::string>*> (said)->push_back (msg);
	};
	guint const handler =
		g_log_set_handler ("Gtk", GLogLevelFlags (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL), note, &said);
	/* a file taken in a chooser goes into the recently-used list */
	SORREL::Session* s = ui->session ();
	std::string const file = s->path () + s->snapshot_name () + ".sorrel";
	// Marked clean so that no question about unsaved changes comes up; the answers below have none
	// for it.
	s->set_clean ();
	EXPECT_EQ (0u, run_answering ("Main", "Open", { { "Open Session", file, Gtk::RESPONSE_ACCEPT } }));
	ASSERT_TRUE (run_until ([] { return ui->session () != 0; }));
	/* the list is written a moment later */
	std::string const recent = home + "/share/recently-used.xbel";
	// A message from GTK ends the wait as well, so a failure is reported at once by the comparison
	// below.
	EXPECT_TRUE (run_until ([&] { return !said.empty () || Glib::file_test (recent, Glib::FILE_TEST_IS_REGULAR); }))
		<< "the choosers keep their recent files";
	// The handler holds a pointer to the local vector and must be removed before that goes away.
	g_log_remove_handler ("Gtk", handler);
	EXPECT_EQ (std::vector<std::string> (), said);
}

TEST_F (SessionActionsTest, NewFromAnOpenSessionStartsInTheDefaultFolder)
{
	ASSERT_TRUE (ui->session ());
	ui->session ()->set_clean ();
	std::string const before = SORREL::Config->get_default_session_parent_dir ();
	std::string const sessions = home + "/Sessions";
	std::filesystem::create_directories (sessions);
	SORREL::Config->set_default_session_parent_dir (sessions);

	std::string offered;
	auto look = [&offered] (Gtk::Dialog* d) {
		// The cast is unchecked and relies on the title "Session Setup" having picked the right
		// dialog.
		Gtk::FileChooserButton& c = static_cast<SessionDialog*> (d)->folder_chooser_ref ();
		/* the chooser reads its folder in the background, slowly on a
		 * busy machine */
		for (int i = 0; i < 30000 && c.get_current_folder ().empty (); ++i) {
			// This runs inside the timer's function, so it turns the main loop itself, without
			// blocking. With 1 ms of sleep a round, 30000 rounds allow at least 30 s.
			Gtk::Main::iteration (false);
			g_usleep (1000);
		}
		offered = c.get_current_folder ();
	};
	// The folder is read while the dialog is still up, before the cancel is sent.
	EXPECT_EQ (0u, run_answering ("Main", "New", { { "Session Setup", "", Gtk::RESPONSE_CANCEL, look } }));
	EXPECT_EQ (sessions, offered) << "not inside the open session's folder";
	EXPECT_TRUE (ui->session ()) << "cancelled: the open session stays";
	SORREL::Config->set_default_session_parent_dir (before);
}

/* The chosen session opens again after Close, the same one twice and then
 * another: the dialog goes inside its own response, while the load it
 * starts still turns the main loop. */
TEST_F (SessionActionsTest, ClosedSessionsOpenAgainFromSessionSetup)
{
	ASSERT_TRUE (ui->session ());
	std::string const song = ui->session ()->name ();
	ui->session ()->set_clean ();
	SORREL::BusProfile bp;
	bp.master_out_channels = 2;
	// Gives the recent list a second session to choose from. Building it replaces the open one,
	// which is why the first session's name was copied above.
	ASSERT_EQ (0, ui->build_session (home + "/Tune", "Tune", "", bp, true));
	ASSERT_TRUE (run_until ([] { return ui->session () && ui->session ()->name () == "Tune"; }));

	// Returns a function holding its own copy of the name, so it stays valid for as long as the
	// answer that carries it.
	auto pick = [] (std::string const& name) {
		return [name] (Gtk::Dialog* d) {
			Gtk::TreeView& v = static_cast<SessionDialog*> (d)->recent_view_ref ();
			for (Gtk::TreeModel::Row row : v.get_model ()->children ()) {
				std::string n;
				row.get_value (0, n);
				if (n == name) {
					v.get_selection ()->select (row);
				}
			}
		};
	};
	// Starting with Tune open, this covers opening another session, the same one again, and a
	// switch each way. It ends on the first session, which the next test works with.
	for (std::string const& name : { song, song, std::string ("Tune"), song }) {
		SCOPED_TRACE (name);
		ui->session ()->set_clean ();
		EXPECT_EQ (0u, run_answering ("Main", "Close",
					      { { "Session Setup", "", Gtk::RESPONSE_ACCEPT, pick (name) } }));
		// The dialog's response may be over before the load is, so the wait is for the name as
		// well as for a session.
		ASSERT_TRUE (run_until ([&] { return ui->session () && ui->session ()->name () == name; }));
	}
}

/* last: it changes the session the other tests use */
TEST_F (SessionActionsTest, OpenCloseNewAndRecentReplaceTheSessionAskingAboutChangesFirst)
{
	// Kept for comparing after the refused open; the open that goes through replaces the session,
	// and the pointer is not used after that.
	SORREL::Session* song = ui->session ();
	std::string const folder = song->path ();
	ASSERT_EQ (0, song->state ().save_state ("Other"));
	// Changes must be pending for the "Unsaved Session" question to come up.
	song->set_dirty ();
	int const cancel = Gtk::RESPONSE_CANCEL, accept = Gtk::RESPONSE_ACCEPT;

	EXPECT_EQ (0u, run_answering ("Main", "Open",
				      { { "Open Session", folder + "Other.sorrel", accept },
					{ "Unsaved Session", "", Gtk::RESPONSE_REJECT } }));
	EXPECT_EQ (song, ui->session ()) << "\"Don't close\" keeps it";
	EXPECT_EQ (0u, run_answering ("Main", "Open",
				      { { "Open Session", folder + "Other.sorrel", accept },
					{ "Unsaved Session", "", Gtk::RESPONSE_APPLY } }));
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ ("Other", ui->session ()->snapshot_name ());
	EXPECT_TRUE (ActionManager::get_action ("Main", "Close")->get_sensitive ());

	// Close takes the session away first and then offers Session Setup, so cancelling there leaves
	// the program with no session at all.
	EXPECT_EQ (0u, run_answering ("Main", "Close", { { "Session Setup", "", cancel } }));
	EXPECT_FALSE (ui->session ());
	EXPECT_FALSE (ActionManager::get_action ("Common", "Save")->get_sensitive ()) << "nothing to save";

	// New sessions are made under this folder, so "Fresh" is looked for at home/Fresh.
	SORREL::Config->set_default_session_parent_dir (home);
	// Captures just the pointer, which is fine for a string literal since it lasts as long as the
	// program.
	auto name_it = [] (const char* n) {
		return [n] (Gtk::Dialog* d) { static_cast<SessionDialog*> (d)->name_entry_ref ().set_text (n); };
	};
	/* the back end wants setting up before a new session: the dummy (no
	 * sound card here) and Start */
	auto start = [] (Gtk::Dialog* d) {
		EngineControl* ec = static_cast<EngineControl*> (d);
		// The back end has to be chosen before Start is clicked, as the click acts on the current
		// choice.
		ec->backend_combo_ref ().set_active_text ("None (Dummy)");
		ec->start_button_ref ().signal_clicked ();
	};
	EXPECT_EQ (0u, run_answering ("Main", "New",
				      { { "Session Setup", "", accept, name_it ("Fresh") },
					{ "Audio/MIDI Setup", "", Gtk::RESPONSE_OK, start } }));
	ASSERT_TRUE (run_until ([] { return ui->session () != 0; }));
	EXPECT_EQ ("Fresh", ui->session ()->name ());
	EXPECT_TRUE (std::filesystem::exists (home + "/Fresh/Fresh.sorrel"));

	auto pick_song = [] (Gtk::Dialog* d) {
		Gtk::TreeView& v = static_cast<SessionDialog*> (d)->recent_view_ref ();
		for (Gtk::TreeModel::Row row : v.get_model ()->children ()) {
			std::string n;
			row.get_value (0, n);
			if (n == "Song") {
				v.get_selection ()->select (row);
			}
		}
	};
	// Goes back from "Fresh" to the first session by its folder's name, whichever snapshot was
	// open last.
	EXPECT_EQ (0u, run_answering ("Main", "Recent", { { "Recent Sessions", "", accept, pick_song } }));
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ ("Song", ui->session ()->name ());
}

} // namespace
