/* The main window of a running program: the tabbed views move between the
 * notebook, their own windows and nowhere, with their actions and page
 * buttons in step, and their places are saved. */
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/toggleaction.h>

#include "kiln/error.h"
#include "sorrel/audio_track.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/solo_control.h"
#include "sorrel/solo_safe_control.h"

#include "editor/editor.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "mixer/meterbridge.h"

#include "tests/dialog_answers.h"
#include "tests/frame_fixture.h"

namespace {

TEST_F (MainWindowTest, ViewsMoveBetweenTabWindowAndNowhere)
{
	Tabbable* ed = ui->editor_ptr ();
	Tabbable* mx = ui->mixer_ptr ();
	Tabbable* pr = ui->preferences_ptr ();
	ASSERT_TRUE (ed && mx && pr);
	Gtk::Notebook& tabs = ui->tabs ();

	EXPECT_TRUE (ed->tabbed ());
	EXPECT_TRUE (mx->tabbed ());
	EXPECT_FALSE (pr->tabbed ()) << "the preferences open in a window of their own";
	EXPECT_EQ (&ed->contents (), tabs.get_nth_page (tabs.get_current_page ())) << "the editor's page first";
	EXPECT_FALSE (tabs.get_show_tabs ());
	// A page button has three states: ImplicitActive for the page on show, ExplicitActive for a
	// view in its own window, and Off for one that is hidden or behind another page.
	EXPECT_EQ (SorrelWidgets::ImplicitActive, ui->page_button (*ed).active_state ());

	/* the Common actions follow each state; the buttons too */
	struct Step {
		// After the action's name come the expected place of the mixer, the expected sensitivity
		// of its attach, detach and hide actions, and the state of its page button.
		const char* action;
		bool tabbed, window;
		bool attach, detach, hide;
		SorrelWidgets::ActiveState button;
	};
	// The steps build on each other. A hidden mixer remembers its last place: hidden from its
	// window it can be attached but not detached, and show-mixer brings the window back; hidden
	// from its tab it can be detached but not attached, and show-mixer brings the tab back. In
	// either case hide-mixer has nothing left to do and is insensitive.
	Step const steps[] = {
		{ "detach-mixer", false, true, true, false, true, SorrelWidgets::ExplicitActive },
		{ "hide-mixer", false, false, true, false, false, SorrelWidgets::Off },
		{ "show-mixer", false, true, true, false, true, SorrelWidgets::ExplicitActive },
		{ "attach-mixer", true, false, false, true, true, SorrelWidgets::ImplicitActive },
		{ "hide-mixer", false, false, false, true, false, SorrelWidgets::Off },
		{ "show-mixer", true, false, false, true, true, SorrelWidgets::ImplicitActive },
	};
	for (Step const& st : steps) {
		act (st.action);
		EXPECT_EQ (st.tabbed, mx->tabbed ()) << st.action;
		EXPECT_EQ (st.window, mx->window_visible ()) << st.action;
		EXPECT_EQ (st.attach, sensitive ("attach-mixer")) << st.action;
		EXPECT_EQ (st.detach, sensitive ("detach-mixer")) << st.action;
		EXPECT_EQ (st.hide, sensitive ("hide-mixer")) << st.action;
		EXPECT_TRUE (sensitive ("show-mixer")) << st.action;
		EXPECT_EQ (st.button, ui->page_button (*mx).active_state ()) << st.action;
	}
	EXPECT_EQ (&mx->contents (), tabs.get_nth_page (tabs.get_current_page ())) << "shown in its tab";

	/* stepping goes through the pages that are not in windows */
	act ("next-tab");
	// The preferences are outside the notebook, so stepping moves between editor and mixer: next
	// from the mixer wraps round to the editor, and previous from there wraps back.
	EXPECT_EQ (&ed->contents (), tabs.get_nth_page (tabs.get_current_page ()));
	act ("previous-tab");
	EXPECT_EQ (&mx->contents (), tabs.get_nth_page (tabs.get_current_page ()));
	act ("toggle-editor-and-mixer");
	EXPECT_EQ (&ed->contents (), tabs.get_nth_page (tabs.get_current_page ()));

	/* two pages or more: the page buttons can be dragged out */
	EXPECT_TRUE (gtk_drag_source_get_target_list (GTK_WIDGET (ui->page_button (*ed).gobj ())));
	Gtk::Label stranger;
	// A widget that is not a view's contents gets no notebook to land in, and the result is null.
	EXPECT_FALSE (ui->tab_window_root_drop (tabs.gobj (), GTK_WIDGET (stranger.gobj ()), 10, 10));
	// The drop handler shows the mixer's window and returns the notebook inside it, but does not
	// move the page; that is the toolkit's part in a real drag.
	Gtk::Notebook* into = ui->tab_window_root_drop (tabs.gobj (), GTK_WIDGET (mx->contents ().gobj ()), 10, 10);
	ASSERT_TRUE (into) << "a page dropped on the desktop goes into the view's own window";
	EXPECT_EQ (mx->get (false), into->get_toplevel ());
	EXPECT_TRUE (mx->get (false)->get_visible ());
	/* the toolkit moves the page, as after a real drop */
	tabs.remove_page (mx->contents ());
	// A widget can have just one parent, so the contents must have left the first notebook before
	// they are added here. The view has to notice the move by itself, since no action was run.
	into->append_page (mx->contents ());
	run_pending ();
	EXPECT_TRUE (mx->window_visible ());
	EXPECT_EQ (SorrelWidgets::ExplicitActive, ui->page_button (*mx).active_state ());
	act ("attach-mixer");
	EXPECT_TRUE (mx->tabbed ());
	// Attaching hides the window without discarding it: get (false) still returns it afterwards.
	EXPECT_FALSE (mx->get (false)->get_visible ());

	act ("change-preferences-visibility");
	EXPECT_TRUE (pr->window_visible ());
	act ("change-preferences-visibility");
	EXPECT_FALSE (pr->window_visible ()) << "the button hides a window on screen";
}

TEST_F (MainWindowTest, ClosingTheMainWindowAsksBeforeQuittingAndNoKeepsItAll)
{
	// With the session marked clean there are no unsaved changes to ask about, so the plain
	// question is the one expected below.
	ui->session ()->set_clean ();
	only_the_main_window ();
	Answers answers;
	answers.steps = { { true, GTK_RESPONSE_NO } };
	// The answer is set going before the close event is sent, because the question may run its own
	// loop inside gtk_main_do_event, and then no later line would get the chance to answer it.
	answers.start ();
	GdkEvent* close = gdk_event_new (GDK_DELETE);
	// gdk_event_free drops a reference to the event's window. The extra reference taken here pays
	// for it; without it the main window's GdkWindow would lose one it still needs.
	close->any.window = GDK_WINDOW (g_object_ref (ui->main_window_ref ().get_window ()->gobj ()));
	gtk_main_do_event (close);
	gdk_event_free (close);
	ASSERT_TRUE (run_until ([&] { return answers.done == 1; })) << "a question after the close";
	run_pending ();
	EXPECT_EQ ("Quit MartenZeta?|", answers.texts[0]);
	EXPECT_TRUE (ui->main_window_ref ().get_visible ()) << "No: the window stays";
	EXPECT_TRUE (ui->session ()) << "and so does the session";
}

TEST_F (MainWindowTest, ThePreferencesWindowOpensAtAUsableSize)
{
	/* with no pages to give it a natural size it came up 1 by 1 */
	Tabbable* pr = ui->preferences_ptr ();
	act ("menu-show-preferences");
	Gtk::Window* w = pr->get (false);
	ASSERT_TRUE (w);
	// Until the window is mapped its allocation need not be the size it gets on screen, so the
	// comparison waits. The sizes are lower bounds, as the window manager may grant more.
	ASSERT_TRUE (run_until ([w] { return w->get_mapped (); }));
	EXPECT_GE (w->get_allocation ().get_width (), RCOptionEditor::usable_width);
	EXPECT_GE (w->get_allocation ().get_height (), RCOptionEditor::usable_height);
	act ("hide-preferences");
	EXPECT_FALSE (pr->window_visible ());
}

/* A view's state change, as a session opening announces, leaves lit the
 * button of the page shown and of a view in its own window. */
TEST_F (MainWindowTest, ThePageButtonsFollowEachViewsState)
{
	Tabbable* ed = ui->editor_ptr ();
	Tabbable* mx = ui->mixer_ptr ();
	ASSERT_TRUE (ed && mx);
	act ("show-mixer");
	ASSERT_EQ (&mx->contents (), ui->tabs ().get_nth_page (ui->tabs ().get_current_page ()));
	// The change is announced for the editor while the mixer is the page on show. The buttons must
	// be worked out from where each view is; simply lighting the view that was announced would
	// fail here.
	ui->tabbable_state_change (*ed);
	EXPECT_EQ (SorrelWidgets::ImplicitActive, ui->page_button (*mx).active_state ());
	EXPECT_EQ (SorrelWidgets::Off, ui->page_button (*ed).active_state ());

	act ("detach-mixer");
	act ("show-editor");
	// Now the mixer is in its own window and the editor is the page on show, so both buttons are
	// lit at once, each in its own way.
	ui->tabbable_state_change (*ed);
	EXPECT_EQ (SorrelWidgets::ExplicitActive, ui->page_button (*mx).active_state ());
	EXPECT_EQ (SorrelWidgets::ImplicitActive, ui->page_button (*ed).active_state ());
	act ("attach-mixer");
}

namespace {

/* the labels of a menu's shown items, submenus looked into, each with its
 * menu's path */
void
menu_labels (Gtk::Menu& menu, std::string const& path, std::map<std::string, std::vector<std::string>>& out)
{
	// The menu's own labels are filed under its path, and a submenu's under that path plus "/" and
	// the label of the item that opens it, as in "Transport/Primary Clock". Equal labels in
	// different submenus thus stay apart. Results are added to out, so one map can gather several
	// menus.
	for (Gtk::Widget* w : menu.get_children ()) {
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (w);
		// get_visible () reads the item's own flag, which is set even while the menu is closed, so
		// nothing has to be popped up. Separators have no name and would otherwise count as
		// repeated empty labels.
		if (!item || !item->get_visible () || dynamic_cast<Gtk::SeparatorMenuItem*> (item)) {
			continue;
		}
		// The label may be null when the item holds something other than a plain label, and a
		// std::string must not be built from null.
		char const* l = gtk_menu_item_get_label (item->gobj ());
		std::string const label = l ? l : "";
		out[path].push_back (label);
		if (Gtk::Menu* sub = item->get_submenu ()) {
			menu_labels (*sub, path + "/" + label, out);
		}
	}
}

} // namespace

/* Every menu of the bar fits under it on a screen of 768 lines, as a
 * laptop has, with no scrolling; the Transport menu names no entry twice
 * (each clock's five modes are under that clock's name). */
TEST_F (MainWindowTest, TheMenusFitAShortScreenAndTransportNamesNoEntryTwice)
{
	Gtk::MenuBar* bar = dynamic_cast<Gtk::MenuBar*> (ActionManager::get_widget ("/ui/Main"));
	ASSERT_TRUE (bar);
	/* below a title bar as high as the menu bar and the bar itself */
	int const room = 768 - 2 * bar->size_request ().height;
	std::map<std::string, std::vector<std::string>> labels;
	for (Gtk::Widget* w : bar->get_children ()) {
		Gtk::MenuItem* top = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Menu* menu = top ? top->get_submenu () : 0;
		if (!menu) {
			continue;
		}
		std::string const name = gtk_menu_item_get_label (top->gobj ());
		// size_request () gives the height the menu asks for without opening it. If the bar wants
		// 25 lines, for example, the room is 768 - 2 * 25 = 718. Just the menus hanging from the
		// bar are measured; submenus have their labels collected but not their height checked.
		EXPECT_LE (menu->size_request ().height, room) << name << " is taller than the screen has room for";
		menu_labels (*menu, name, labels);
	}
	EXPECT_TRUE (labels.count ("Transport/Primary Clock")) << "the primary clock's modes under its name";
	// Indexing adds an empty list for a missing key, so a missing submenu shows up here as size 0
	// instead of 5.
	EXPECT_EQ (5u, labels["Transport/Secondary Clock"].size ());
	for (auto const& m : labels) {
		// The nine characters of "Transport" match the menu itself and the paths of its submenus
		// alike.
		if (m.first.compare (0, 9, "Transport") != 0) {
			continue;
		}
		// The set is new for each path, so a mode may appear under both clocks but not twice under
		// one.
		std::set<std::string> seen;
		for (std::string const& l : m.second) {
			EXPECT_TRUE (seen.insert (l).second) << m.first << " names \"" << l << "\" twice";
		}
	}
}

TEST_F (MainWindowTest, TabStateIsSavedAndRestored)
{
	// The mixer in its own window and the editor on show are the two facts that the saved file is
	// checked for below.
	act ("detach-mixer");
	act ("show-editor");
	ui->save_sorrel_state ();
	// The file on disk is read, not the configuration in memory, to prove that the state was
	// really written out.
	std::ifstream f (home + "/cfg/martenzeta/6/instant.xml");
	std::stringstream text;
	text << f.rdbuf ();
	XMLTree tree;
	ASSERT_TRUE (tree.read_buffer (text.str ()));
	XMLNode const* mixer_node = 0;
	XMLNode const* main_node = 0;
	// The nodes are accepted directly under the root or one level further down. The pointers lead
	// into tree, which must stay alive as long as they are used.
	for (XMLNode const* c : tree.root ()->children ()) {
		for (XMLNode const* x : c->children ()) {
			if (x->name () == "Mixer") {
				mixer_node = x;
			} else if (x->name () == "Main") {
				main_node = x;
			}
		}
		if (c->name () == "Mixer") {
			mixer_node = c;
		} else if (c->name () == "Main") {
			main_node = c;
		}
	}
	ASSERT_TRUE (mixer_node) << text.str ();
	ASSERT_TRUE (main_node);
	std::string tab;
	EXPECT_TRUE (main_node->get_property ("current-tab", tab));
	EXPECT_EQ ("editor", tab);

	/* what the next run's mixer reads: it goes back into its own window */
	Gtk::VBox contents;
	// A second Tabbable of the same name plays the next run's mixer, with a notebook of its own so
	// the real one is left alone. The state is set before add_to_notebook, since it decides where
	// the view goes: here into a window, leaving the notebook with 0 pages.
	Tabbable next (contents, "Mixer", true);
	Gtk::Notebook nb;
	next.set_state (*mixer_node, 0);
	next.add_to_notebook (nb, "Mixer");
	run_pending ();
	EXPECT_FALSE (next.tabbed ());
	EXPECT_TRUE (next.window_visible ());
	EXPECT_EQ (0, nb.get_n_pages ());

	// The same round trip for the attached state, read this time from the configuration in memory.
	// It also puts the real mixer back into its tab.
	act ("attach-mixer");
	ui->save_sorrel_state ();
	XMLNode* saved = SORREL::Config->instant_xml ("Mixer");
	ASSERT_TRUE (saved);
	Gtk::VBox contents2;
	Tabbable again (contents2, "Mixer", true);
	Gtk::Notebook nb2;
	again.set_state (*saved, 0);
	again.add_to_notebook (nb2, "Mixer");
	EXPECT_TRUE (again.tabbed ()) << "attached again, it is a page after a restart too";
}

/* Before the meter bridge is built there is no whole window state: saving
 * then writes nothing, not even the configuration. */
TEST_F (MainWindowTest, NothingIsSavedBeforeEveryWindowExists)
{
	std::string const config = SORREL::RCConfiguration::config_file_path ();
	std::string const instant = Glib::build_filename (Glib::path_get_dirname (config), "instant.xml");
	// A first save shows that both files are written in the ordinary case; without that, their
	// absence later would prove nothing.
	ui->save_sorrel_state ();
	ASSERT_TRUE (std::filesystem::exists (config));
	ASSERT_TRUE (std::filesystem::exists (instant));

	// Both files are removed once the bridge is gone, so a write of either by the next save is
	// seen as the file coming back.
	Meterbridge::destroy_instance ();
	std::filesystem::remove (config);
	std::filesystem::remove (instant);
	ui->save_sorrel_state ();
	EXPECT_FALSE (std::filesystem::exists (config));
	EXPECT_FALSE (std::filesystem::exists (instant));

	// instance () builds the bridge anew and it needs its session again. This completes the set of
	// windows, so saving works once more, and leaves the program whole for the tests that follow.
	Meterbridge::instance ()->set_session (ui->session ());
	ui->save_sorrel_state ();
	EXPECT_TRUE (std::filesystem::exists (config));
	EXPECT_TRUE (std::filesystem::exists (instant));
}

TEST_F (MainWindowTest, SavingTheWindowStateWritesTheUsersKeyBindings)
{
	Guikit::Bindings* global = Guikit::Bindings::get_bindings ("Global");
	ASSERT_TRUE (global);
	std::string const path = Guikit::Keyboard::user_keybindings_path;
	ASSERT_FALSE (path.empty ());
	// Whether bindings may be saved is a setting of the whole program, so its value is kept and
	// put back at the end.
	bool const could = Guikit::Keyboard::can_save_keybindings ();
	Guikit::Keyboard::set_can_save_keybindings (true);
	std::filesystem::remove (path);
	// The final false keeps replace () from writing the file itself. The file was removed just
	// before, so when it appears after save_sorrel_state () that call must have written it.
	ASSERT_TRUE (global->replace (Guikit::KeyboardKey (GDK_CONTROL_MASK | GDK_MOD1_MASK, GDK_F7),
				      Guikit::Bindings::Press, "Common/chat", false));
	ASSERT_FALSE (std::filesystem::exists (path)) << "changed without saving";
	ui->save_sorrel_state ();
	std::ifstream f (path);
	std::stringstream text;
	text << f.rdbuf ();
	EXPECT_NE (text.str ().find ("Common/chat"), std::string::npos) << text.str ();
	global->remove (Guikit::Bindings::Press, "Common/chat", false);
	Guikit::Keyboard::set_can_save_keybindings (could);
}

TEST_F (MainWindowTest, EachOptionKeyMovesItsToggleAndEachToggleWritesItsKey)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	SORREL::SessionConfiguration& sc = s->config;
	SORREL::RCConfiguration& rc = *SORREL::Config;
	UIConfiguration& gc = UIConfiguration::instance ();
	struct Row {
		const char* key;
		const char* group;
		const char* action;
		std::function<bool ()> get;
		std::function<void (bool)> set;
	};
// Each option has accessors of its own name, so the row wraps them in functions by pasting the
// name: clicking gives get_clicking () and set_clicking (). The store says who owns the option: sc
// the session, rc the program's configuration, gc the user interface's. The lambdas refer to the
// stores, which must outlive the table.
#define ROW(store, key, group, action, var)                                                                            \
	{                                                                                                              \
		key, group, action, [&] { return store.get_##var (); }, [&] (bool v) { store.set_##var (v); }          \
	}
	Row const rows[] = {
		ROW (sc, "external-sync", "Transport", "ToggleExternalSync", external_sync),
		ROW (gc, "follow-edits", "Transport", "ToggleFollowEdits", follow_edits),
		ROW (rc, "send-mtc", "Options", "SendMTC", send_mtc),
		ROW (rc, "send-mmc", "Options", "SendMMC", send_mmc),
		ROW (rc, "mmc-control", "Options", "UseMMC", mmc_control),
		ROW (rc, "send-midi-clock", "Options", "SendMidiClock", send_midi_clock),
		ROW (sc, "auto-play", "Transport", "ToggleAutoPlay", auto_play),
		ROW (sc, "auto-return", "Transport", "ToggleAutoReturn", auto_return),
		ROW (sc, "auto-input", "Transport", "ToggleAutoInput", auto_input),
		ROW (sc, "punch-out", "Transport", "TogglePunchOut", punch_out),
		ROW (sc, "punch-in", "Transport", "TogglePunchIn", punch_in),
		ROW (rc, "clicking", "Transport", "ToggleClick", clicking),
		ROW (sc, "use-video-sync", "Transport", "ToggleVideoSync", use_video_sync),
	};
#undef ROW
	for (Row const& r : rows) {
		Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action (r.group, r.action);
		// An option may start as true, and then the first step changes nothing. Going round twice
		// guarantees a real change in each direction whatever the start.
		for (bool v : { true, false, true, false }) {
			r.set (v);
			run_pending ();
			EXPECT_EQ (v, t->get_active ()) << r.key << " = " << v << " moves " << r.action;
		}
		// The loop above ended on false, so both steps here are real changes. They leave every
		// option in the table off, which the punch checks below start from.
		for (bool v : { true, false }) {
			t->set_active (v);
			run_pending ();
			EXPECT_EQ (v, r.get ()) << r.action << " = " << v << " writes " << r.key;
		}
	}

	/* switching one side of the dual punch off switches the dual toggle off */
	Glib::RefPtr<Gtk::ToggleAction> both = ActionManager::get_toggle_action ("Transport", "TogglePunch");
	// One toggle stands for both punch options: switching it on sets both, yet losing either one
	// is enough to switch it off.
	both->set_active (true);
	run_pending ();
	EXPECT_TRUE (sc.get_punch_in () && sc.get_punch_out ());
	sc.set_punch_in (false);
	run_pending ();
	EXPECT_FALSE (both->get_active ());
	EXPECT_TRUE (sc.get_punch_out ()) << "the other side is left as it was";
	sc.set_punch_out (false);
	run_pending ();

	/* while either side punches, the loop/punch ruler shows and cannot be hidden */
	Glib::RefPtr<Gtk::ToggleAction> ruler = ActionManager::get_toggle_action ("Rulers", "toggle-loop-punch-ruler");
	bool const shown = ruler->get_active ();
	// The ruler is hidden first, so that its showing can be put down to the punch option alone.
	ruler->set_active (false);
	ASSERT_TRUE (ruler->get_sensitive ());
	sc.set_punch_in (true);
	run_pending ();
	EXPECT_TRUE (ruler->get_active ());
	EXPECT_FALSE (ruler->get_sensitive ());
	// Punch-out goes on before punch-in goes off, so at no moment are both off and the ruler must
	// stay locked throughout the handover.
	sc.set_punch_out (true);
	sc.set_punch_in (false);
	run_pending ();
	EXPECT_FALSE (ruler->get_sensitive ()) << "punch-out still on";
	sc.set_punch_out (false);
	run_pending ();
	EXPECT_TRUE (ruler->get_sensitive ());
	EXPECT_TRUE (ruler->get_active ()) << "left shown";
	// Ending the punch unlocks the ruler but does not hide it again, so its earlier state is
	// restored by hand.
	ruler->set_active (shown);
	run_pending ();
}

TEST_F (MainWindowTest, TheErrorIndicatorTakesTheWorstMessageUntilClicked)
{
	// The level is what the indicator shows after the message, not the message's own rank: an info
	// message after a warning still reads 2.
	struct Step {
		const char* prefix;
		int level;
	};
	/* what the earlier tests logged is acknowledged first */
	GdkEventButton ack = {};
	ack.type = GDK_BUTTON_RELEASE;
	ack.button = 1;
	run_pending ();
	ui->error_alert_press (&ack);
	ASSERT_EQ (0, ui->alert_level ());
	// From 0 the warning raises the level to 2, the next two messages leave it there, the error
	// raises it to 3, and a later info message does not lower it.
	Step const steps[] = {
		{ "[WARNING]: ", 2 }, { "[INFO]: ", 2 }, { "no prefix ", 2 }, { "[ERROR]: ", 3 }, { "[INFO]: ", 3 },
	};
	for (Step const& st : steps) {
		ui->display_message (st.prefix, strlen (st.prefix), Glib::RefPtr<Gtk::TextBuffer::Tag> (),
				     Glib::RefPtr<Gtk::TextBuffer::Tag> (), "message");
		EXPECT_EQ (st.level, ui->alert_level ()) << st.prefix;
	}
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 3;
	EXPECT_FALSE (ui->error_alert_press (&ev));
	EXPECT_EQ (3, ui->alert_level ()) << "a right click acknowledges nothing";
	ev.button = 1;
	ui->error_alert_press (&ev);
	EXPECT_EQ (0, ui->alert_level ());
}

/* A solo lights the indicator; its action cancels every solo but a
 * solo-safe route's. */
TEST_F (MainWindowTest, TheSoloIndicatorFollowsSoloAndCancelSoloEndsIt)
{
	SORREL::Session* s = ui->session ();
	auto tracks = s->routes ().new_audio_track (1, 2, nullptr, 2, "Solo");
	ASSERT_EQ (tracks.size (), 2u);
	/* the transport bar's solo indicator, by its style name */
	std::function<Gtk::Widget*(Gtk::Widget&)> find = [&] (Gtk::Widget& w) -> Gtk::Widget* {
		// The search goes depth first through the containers and stops at the first widget with
		// this name. It is held in a std::function so that the lambda can call itself by name.
		if (w.get_name () == "rude solo") {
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
	SorrelWidgets::SorrelButton* found = dynamic_cast<SorrelWidgets::SorrelButton*> (find (*ui->main_window ()));
	ASSERT_TRUE (found);
	SorrelWidgets::SorrelButton& indicator = *found;
	boost::shared_ptr<SORREL::AudioTrack> a = tracks.front (), b = tracks.back ();
	a->solo_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	b->solo_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	/* safe: its solo stays as it is */
	b->solo_safe_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (s->solo ().soloing ());
	// The indicator is polled because it blinks; it is enough to catch it lit once.
	EXPECT_TRUE (run_until ([&] { return indicator.get_active (); })) << "the indicator does not light";

	ActionManager::do_action ("Main", "cancel-solo");
	// Cancelling ends the solo of a but not that of the safe b, so the session goes on soloing
	// until b's safety is lifted and the action is run again.
	EXPECT_FALSE (a->solo_control ()->self_soloed ());
	EXPECT_TRUE (b->solo_control ()->self_soloed ()) << "a solo-safe route keeps its solo";
	b->solo_safe_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	ActionManager::do_action ("Main", "cancel-solo");
	EXPECT_FALSE (s->solo ().soloing ());
	// The lit half of the blink is called for directly. That checks at once that it stays dark
	// with nothing soloed, without waiting for a timer.
	ui->solo_blink (true);
	EXPECT_FALSE (indicator.get_active ()) << "nothing soloed, the indicator stays dark";
	for (auto const& t : tracks) {
		s->routes ().remove_route (t);
	}
}

TEST_F (MainWindowTest, MessagesOfAnyThreadGoToTheLogWindowThatTheIndicatorOpens)
{
	// The thread is joined before the error is written, so the warning is logged first. Once the
	// error's text has arrived, the warning can be looked for without another wait.
	std::thread ([] { Kiln::warning << "careful from a thread" << endmsg; }).join ();
	Kiln::error << "broken here" << endmsg;
	auto text = [] { return ui->log_text ()->get_text (); };
	ASSERT_TRUE (run_until ([&] { return text ().find ("[ERROR]: broken here\n") != std::string::npos; }));
	EXPECT_NE (std::string::npos, text ().find ("[WARNING]: careful from a thread\n"));
	EXPECT_EQ (3, ui->alert_level ());

	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "toggle-log-window");
	t->set_active (true);
	run_pending ();
	EXPECT_TRUE (ui->log_window ().get_visible ());
	t->set_active (false);
	run_pending ();
	EXPECT_FALSE (ui->log_window ().get_visible ());

	ui->save_sorrel_state ();
	// Saving also puts the interface's extra state under "UI" in the configuration, where the
	// tear-off settings must be found.
	XMLNode* node = SORREL::Config->extra_xml ("UI");
	ASSERT_TRUE (node);
	ASSERT_TRUE (node->child ("Tearoffs"));
	EXPECT_TRUE (ui->tearoff_settings ("monitor-section"));
}

TEST_F (MainWindowTest, TheMeterbridgeCommandShowsItOrHidesIt)
{
	Meterbridge* mb = Meterbridge::instance ();
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Common", "toggle-meterbridge");
	// The command flips the bridge between shown and hidden, so it is brought to hidden first;
	// only then do the three activations give shown, hidden, shown. The last one leaves it on
	// screen, hence the closing hide.
	if (mb->is_shown ()) {
		mb->hide_window (0);
	}
	for (bool shown : { true, false, true }) {
		a->activate ();
		EXPECT_TRUE (run_until ([&] { return mb->is_shown () == shown; })) << shown;
	}
	mb->hide_window (0);
	run_pending ();
}

} // namespace
