/* The key-binding editor of a running program: a key pressed on an
 * action binds it, and that key then runs the action from the keyboard;
 * a key another action holds is refused with a question naming it; the
 * remove button and the reset to the defaults take the key away again. */
#include <gtest/gtest.h>

#include <gtkmm/entry.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"

#include "app/key_editor.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "xdo.h"

#include <gdk/gdkkeysyms.h>

namespace {

class KeyEditorTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		std::atexit ([] { remove_home (); });
		if (fresh_folders ("/tmp/mz-key-editor-XXXXXX")) {
			start_ui ();
		}
	}

	/* the pointer over the window, so that the server's keys go there */
	static void point_at (Gtk::Window& w)
	{
		int x, y;
		w.get_window ()->get_origin (x, y);
		ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x + w.get_width () / 2),
				    std::to_string (y + w.get_height () / 2) }));
		settle ();
	}

	/* the row of an action in the tab's view, selected with the cursor */
	static bool select_action (KeyEditor::Tab& tab, std::string const& path)
	{
		bool found = false;
		tab.view.expand_all ();
		tab.sorted_filter->foreach_iter ([&] (Gtk::TreeModel::iterator const& it) {
			if (std::string ((*it)[tab.columns.path]) != path) {
				return false;
			}
			tab.view.set_cursor (tab.sorted_filter->get_path (it));
			found = true;
			return true;
		});
		run_pending ();
		return found;
	}

	static std::string shortcut_shown (KeyEditor::Tab& tab, std::string const& path)
	{
		std::string shown = "?";
		tab.model->foreach_iter ([&] (Gtk::TreeModel::iterator const& it) {
			if (std::string ((*it)[tab.columns.path]) != path) {
				return false;
			}
			shown = (*it)[tab.columns.binding];
			return true;
		});
		return shown;
	}
};

} // namespace

TEST_F (KeyEditorTest, AKeyPressedOnAnActionRunsItUntilReset)
{
	ASSERT_TRUE (ui);
	Guikit::Bindings* global = ui->global_bindings_ptr ();
	ASSERT_TRUE (global);
	const Guikit::KeyboardKey quit_key (GDK_CONTROL_MASK, GDK_q);
	ASSERT_EQ (global->action_for (quit_key), "Common/Quit");

	int ran = 0;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (global, "KeyEditorTest");
	ActionManager::register_action (g, "poke", "Poke", [&] () { ++ran; });
	ActionManager::register_action (g, "PokeMenu", "Poke Menu");

	KeyEditor editor;
	for (Guikit::Bindings* b : Guikit::Bindings::all ()) {
		editor.add_tab (b->name (), *b);
	}
	KeyEditor::Tab* tab = 0;
	for (KeyEditor::Tab* t : editor.tabs ()) {
		if (t->bindings == global) {
			tab = t;
		}
	}
	ASSERT_TRUE (tab);
	EXPECT_EQ (shortcut_shown (*tab, "KeyEditorTest/PokeMenu"), "?") << "menus are not listed";

	editor.show_all ();
	editor.present ();
	run_pending ();
	ASSERT_TRUE (select_action (*tab, "KeyEditorTest/poke"));
	tab->view.grab_focus ();
	point_at (editor);

	/* the real keyboard: Control held, then F8 */
	ASSERT_TRUE (xdo ({ "key", "ctrl+F8" }));
	settle ();
	const Guikit::KeyboardKey poke_key (GDK_CONTROL_MASK, GDK_F8);
	EXPECT_EQ (global->action_for (poke_key), "KeyEditorTest/poke");
	EXPECT_EQ (shortcut_shown (*tab, "KeyEditorTest/poke"),
		   std::string (Gtk::AccelGroup::get_label (GDK_F8, Gdk::CONTROL_MASK)));
	EXPECT_TRUE (editor.remove_button ().is_sensitive ());

	/* a key another action holds is refused, naming that action */
	{
		Answers answers;
		answers.steps = { { false, GTK_RESPONSE_ACCEPT } };
		answers.start ();
		ASSERT_TRUE (xdo ({ "key", "ctrl+q" }));
		ASSERT_TRUE (run_until ([&] { return answers.done == 1; }));
		run_pending ();
		ASSERT_EQ (answers.texts.size (), 1u);
		EXPECT_NE (answers.texts[0].find ("already bound to 'Quit'"), std::string::npos) << answers.texts[0];
		EXPECT_EQ (global->action_for (quit_key), "Common/Quit");
		EXPECT_EQ (global->action_for (poke_key), "KeyEditorTest/poke");
	}

	/* the new key runs the action from the program's keyboard handling */
	Gtk::Window other;
	Gtk::Entry entry;
	other.add (entry);
	other.signal_key_press_event ().connect ([&] (GdkEventKey* ev) { return ui->key_event_handler (ev, &other); },
						 false);
	other.show_all ();
	other.present ();
	run_pending ();
	point_at (other);
	ASSERT_TRUE (xdo ({ "key", "ctrl+F8" }));
	settle ();
	EXPECT_EQ (ran, 1);

	/* removed, then bound again and reset to the defaults */
	editor.remove_button ().clicked ();
	EXPECT_EQ (global->action_for (poke_key), "");
	EXPECT_EQ (shortcut_shown (*tab, "KeyEditorTest/poke"), "");
	EXPECT_FALSE (editor.remove_button ().is_sensitive ());

	/* the window that was presented last holds the keyboard */
	editor.present ();
	run_pending ();
	point_at (editor);
	tab->view.grab_focus ();
	ASSERT_TRUE (select_action (*tab, "KeyEditorTest/poke"));
	ASSERT_TRUE (xdo ({ "key", "ctrl+F8" }));
	settle ();
	ASSERT_EQ (global->action_for (poke_key), "KeyEditorTest/poke");

	editor.reset_button_ref ().clicked ();
	EXPECT_EQ (global->action_for (poke_key), "");
	EXPECT_EQ (global->action_for (quit_key), "Common/Quit");
	other.present ();
	run_pending ();
	point_at (other);
	ASSERT_TRUE (xdo ({ "key", "ctrl+F8" }));
	settle ();
	EXPECT_EQ (ran, 1);
}
