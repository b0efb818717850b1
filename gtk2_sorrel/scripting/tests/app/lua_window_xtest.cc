/* The scripting window on a running program: scripts typed and run print
 * into its output, reach the session, and are saved as script files of
 * the user's folder that the catalogue then offers as buffers. */
#include <algorithm>
#include <filesystem>
#include <regex>

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "kiln/xml++.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_window.h"
#include "sorrel/luascripting.h"
#include "sorrel/rc_configuration.h"
#include "tests/dialog_answers.h"

#include "tests/frame_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

// Drives the scripting window inside a running main window: a test fills the script view, presses
// a button, and reads the result back from the output text, the selector's label and the buttons'
// state. The window comes from instance (), so tests that judge a buffer's label or flags first
// make or select the buffer they mean. The output gathers text until clear () is called, which is
// why tests clear it before the action they judge. Script files that tests leave in the user's
// folder are listed in one vector, removed in TearDown.
class LuaWindowTest : public MainWindowTest
{
protected:
	LuaWindow* w = 0;
	// Paths are added as soon as they are known, so that the file is removed even when a later
	// ASSERT ends the test early.
	std::vector<std::string> written;

	void SetUp ()
	{
		only_the_main_window ();
		w = LuaWindow::instance ();
		// clear () empties the output only; the script text stays, which the save tests rely on
		// when they call it between typing and saving.
		w->clear ();
	}

	void TearDown ()
	{
		// The files go before the catalogue is read again; the other way round it would still list
		// them for the next test.
		for (std::string const& p : written) {
			g_unlink (p.c_str ());
		}
		SORREL::LuaScripting::instance ().refresh (true);
		w->hide_window (0);
		run_pending ();
	}

	// Replaces the whole text at once instead of sending keys. The text buffer still emits its
	// change signal, which is how the window learns of an edit.
	void type (std::string const& text) { w->script_view_ref ().get_buffer ()->set_text (text); }
	std::string output () const { return w->output_view_ref ().get_buffer ()->get_text (true); }
	std::string selector () const { return w->buffer_selector_ref ().get_text (); }

	/* the output's line "> Saved as PATH", its path */
	std::string saved_path () const
	{
		// The match holds iterators into the searched string, so the output is kept in a local of
		// its own while m is read. The first such line wins, "> Saved as /d/s_1.lua" giving
		// "/d/s_1.lua", so a caller clears the output before each save. Without such a line the
		// result is empty.
		std::smatch m;
		std::string const out = output ();
		static std::regex const saved ("> Saved as ([^\n]*)\n");
		return std::regex_search (out, m, saved) ? m[1].str () : std::string ();
	}
};

TEST_F (LuaWindowTest, AScriptTypedAndRunPrintsIntoTheWindow)
{
	// The action toggles, so this shows the window only because it is hidden at this point.
	ActionManager::get_action ("Common", "toggle-luawindow")->activate ();
	ASSERT_TRUE (run_until ([this] { return w->run_button_ref ().get_mapped (); }));
	SORREL::Session* s = ui->session ();
	// A changed session puts the star in front of its name in the title expected below.
	s->set_dirty ();
	std::string const title = "*" + s->name () + " - Lua - " + Glib::get_application_name ();
	EXPECT_TRUE (run_until ([&] { return w->get_title () == title; })) << w->get_title ();

	/* a new scratch buffer: its template runs as comments */
	w->new_buffer ();
	LuaWindow::ScriptBufferPtr first = w->current ();
	EXPECT_EQ ('#', first->name[0]);
	EXPECT_EQ ("Scratch Buffer " + first->name, selector ());
	// Emitting the signal runs the script before the call returns, so the output can be read at
	// once. The pointer click further down goes through the main loop and has to be waited for.
	w->run_button_ref ().signal_clicked ();
	EXPECT_EQ ("> OK\n", output ());
	w->clear ();
	EXPECT_FALSE (w->save_button_ref ().get_sensitive ());
	EXPECT_TRUE (w->delete_button_ref ().get_sensitive ());

	type ("print ('hello', 1 + 2)\nprint (Session:name ())");
	EXPECT_EQ ("Scratch Buffer " + first->name + " *", selector ()) << "typing marks the buffer";
	EXPECT_TRUE (w->save_button_ref ().get_sensitive ());
	pointer_on (w->run_button_ref (), "click 1");
	EXPECT_TRUE (run_until ([this] { return output ().find ("> OK") != std::string::npos; }));
	// Lua's print puts a tab between its arguments and a newline after them, and 1 + 2 stays an
	// integer, hence "3" and not "3.0".
	EXPECT_EQ ("hello\t3\n" + s->name () + "\n> OK\n", output ());

	// The order of the cases counts: the second reads the global the first one set. An empty
	// output_has is found in every text, so the last case checks only that "> OK" is missing.
	struct Case {
		char const* script;
		char const* output_has;
		bool ok;
	} const cases[] = {
		{ "kept = 41", "> OK", true },
		{ "print (kept + 1)", "42\n", true }, /* the interpreter lives from run to run */
		{ "sorrel { type = 'Snippet', name = 'x' } print ('header')", "header\n", true },
		{ "error ('plain')", "plain", false },
		{ "function factory (a) return function () print ('acted') end end", "acted\n", false },
		{ "function factory (a) return function () error ('in action') end end", "LuaException: ", false },
		{ "function factory ( broken", "", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.script);
		w->clear ();
		type (c.script);
		w->run_button_ref ().signal_clicked ();
		std::string const out = output ();
		EXPECT_NE (std::string::npos, out.find (c.output_has)) << out;
		EXPECT_EQ (c.ok, out.find ("> OK") != std::string::npos) << out;
	}
	w->clear ();
	// The last case above is a syntax error and defined nothing, so the factory found here is the
	// one of the case before it, whose function raised the error.
	type ("print (factory == nil)");
	w->run_button_ref ().signal_clicked ();
	EXPECT_EQ ("false\n> OK\n", output ()) << "a failed factory script leaves its factory";

	/* closed by the window manager, it only hides: shown again with its
	 * text and output */
	GdkEvent* close = gdk_event_new (GDK_DELETE);
	// gdk_event_free drops a reference on the event's window. The one taken here balances it;
	// without it the window would lose a reference that it still needs.
	close->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
	gtk_main_do_event (close);
	gdk_event_free (close);
	run_pending ();
	EXPECT_FALSE (w->get_visible ());
	ActionManager::get_action ("Common", "toggle-luawindow")->activate ();
	ASSERT_TRUE (run_until ([this] { return w->get_mapped (); }));
	EXPECT_EQ ("false\n> OK\n", output ());
	EXPECT_EQ ("print (factory == nil)", w->script_view_ref ().get_buffer ()->get_text (true));
}

/* how many pixels of a button's face are drawn in its bright text colour */
int
bright_text_of (SorrelWidgets::SorrelButton& b)
{
	Glib::RefPtr<Gdk::Pixbuf> p;
	PixelBox const box = grab_face (b, p);
	int n = 0;
	// The box is half open: x1 and y1 lie just outside the face.
	for (int y = box.y0; y < box.y1; ++y) {
		for (int x = box.x0; x < box.x1; ++x) {
			uint32_t const c = pixel_at (p, x, y);
			// The shift binds tighter than the mask, so c >> 16 & 0xff is the third byte from the
			// bottom. A pixel 0xf0e0d0 gives r 240, g 224 and bl 208.
			int const r = c >> 16 & 0xff, g = c >> 8 & 0xff, bl = c & 0xff;
			// A pixel counts when all three channels are above 200, so a strongly coloured one,
			// such as pure green, is not taken for text. The comparison adds 1 or 0.
			n += r > 0xc8 && g > 0xc8 && bl > 0xc8;
		}
	}
	return n;
}

/* the scripting window's place as the GUI's saved state holds it */
bool
saved_place (int& x, int& y, int& width, int& height)
{
	XMLNode* ui = SORREL::Config->extra_xml ("UI");
	// Without a saved "UI" node the loop runs over an empty list and the function returns false.
	for (XMLNode* c : ui ? ui->children () : XMLNodeList ()) {
		if (c->name () == "Window" && c->has_property_with_value ("name", "luawindow")) {
			// The chain stops at the first missing property, so after a false result some of the
			// four values may be set and others not.
			return c->get_property ("x-off", x) && c->get_property ("y-off", y) &&
			       c->get_property ("x-size", width) && c->get_property ("y-size", height);
		}
	}
	return false;
}

/* Moved or resized, the window has the GUI's state saved once the moving
 * stops, its own place and size in it; a saved place is given back. */
TEST_F (LuaWindowTest, ItsPlaceAndSizeAreSavedWithTheGuisState)
{
	w->show_window ();
	ASSERT_TRUE (run_until ([this] { return w->get_mapped (); }));
	w->move (120, 90);
	w->resize (700, 520);
	int x = 0, y = 0, width = 0, height = 0;
	// The size is held against 700 by 520 so that a state saved before the resize cannot pass. The
	// position is held against what the window reports, since a window manager may not put it
	// exactly at 120, 90.
	auto saved_as_shown = [&] {
		int wx, wy, ww, wh;
		w->get_position (wx, wy);
		w->get_size (ww, wh);
		return ww == 700 && wh == 520 && saved_place (x, y, width, height) && x == wx && y == wy &&
		       width == ww && height == wh;
	};
	EXPECT_TRUE (run_until (saved_as_shown)) << x << "," << y << " " << width << "x" << height;

	XMLNode node ("Window");
	node.set_property ("name", "luawindow");
	node.set_property ("x-off", 200);
	node.set_property ("y-off", 150);
	node.set_property ("x-size", 660);
	node.set_property ("y-size", 500);
	w->set_state (node);
	// Position and size are applied through the window manager, so they are polled for rather than
	// read once.
	EXPECT_TRUE (run_until ([this] {
		int wx, wy, ww, wh;
		w->get_position (wx, wy);
		w->get_size (ww, wh);
		return wx == 200 && wy == 150 && ww == 660 && wh == 500;
	}));
	// The node belongs to the caller, who deletes it below. Its numbers are compared as text, 200
	// as "200".
	XMLNode& state = w->get_state ();
	EXPECT_TRUE (state.has_property_with_value ("x-off", "200"));
	EXPECT_TRUE (state.has_property_with_value ("y-size", "500"));
	delete &state;
}

TEST_F (LuaWindowTest, ButtonsThatCannotBePressedAreDrawnGreyed)
{
	w->show_window ();
	ASSERT_TRUE (run_until ([this] { return w->run_button_ref ().get_mapped (); }));
	w->new_buffer ();
	// The pixels are read from what is drawn, so the pending redraws have to run before the faces
	// are grabbed.
	run_pending ();
	screenshot ("lua_window_buttons");
	/* a fresh scratch buffer: nothing to save or revert, but it can be deleted */
	EXPECT_GT (bright_text_of (w->run_button_ref ()), 0);
	EXPECT_GT (bright_text_of (w->delete_button_ref ()), 0);
	EXPECT_EQ (0, bright_text_of (w->save_button_ref ()));
	EXPECT_EQ (0, bright_text_of (w->revert_button_ref ()));

	type ("print (1)");
	// The edit changes the buttons' state at once but their look only with the next redraw.
	run_pending ();
	EXPECT_GT (bright_text_of (w->save_button_ref ()), 0) << "an edit can be saved";
	EXPECT_EQ (0, bright_text_of (w->revert_button_ref ())) << "a scratch buffer has no file to go back to";
}

TEST_F (LuaWindowTest, SavingWritesAScriptFileOfTheUsersFolderNamedByItsType)
{
	struct Case {
		char const* type;
		char const* prefix;
		char const* label;
	} const cases[] = {
		{ "Snippet", "s_", "Snippet: " },
		{ "EditorAction", "a_", "Action: '" },
	};
	// Each round takes one buffer through its life: saved as new, saved again in place, found in
	// the catalogue, loaded, edited and reverted.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.type);
		w->new_buffer ();
		std::string const name = std::string ("Saved ") + c.type;
		std::string const text = std::string ("sorrel { type = '") + c.type + "', name = '" + name +
					 "' }\nfunction factory () return function () print ('x') end end\n";
		type (text);
		// Leaves this save's message as the only one, so that saved_path () cannot return an
		// earlier path.
		w->clear ();
		w->save_button_ref ().signal_clicked ();
		std::string const path = saved_path ();
		ASSERT_FALSE (path.empty ()) << output ();
		written.push_back (path);
		EXPECT_EQ (SORREL::LuaScripting::user_script_dir (), Glib::path_get_dirname (path));
		// The whole file name must match: the type's prefix, nine lowercase hex digits and the
		// ending, as in "s_01234abcd.lua".
		EXPECT_TRUE (std::regex_match (Glib::path_get_basename (path),
					       std::regex (std::string (c.prefix) + "[0-9a-f]{9}\\.lua")))
			<< path;
		EXPECT_EQ (text, Glib::file_get_contents (path)) << "the text unchanged";
		// The saved buffer is still a scratch buffer but now carries the name from the script's
		// header, here "Scratch Buffer Saved Snippet", without the star of an unsaved edit.
		EXPECT_EQ (std::string ("Scratch Buffer ") + name, selector ());
		EXPECT_FALSE (w->save_button_ref ().get_sensitive ());

		/* saved again after an edit: in place */
		type (text + "-- more\n");
		w->clear ();
		w->save_button_ref ().signal_clicked ();
		// The buffer keeps the path of its first save, so the second one makes no other file.
		EXPECT_EQ (path, saved_path ());
		EXPECT_EQ (text + "-- more\n", Glib::file_get_contents (path));

		/* the catalogue offers it as a file buffer, read when chosen */
		LuaWindow::ScriptBufferPtr file;
		ASSERT_TRUE (run_until ([&] {
			for (LuaWindow::ScriptBufferPtr const& b : w->buffers ()) {
				// The saved scratch buffer can have this path too, so the flag is needed to pick
				// the buffer the catalogue made for the file.
				if (b->path == path && !(b->flags & LuaWindow::ScriptBuffer::Scratch)) {
					file = b;
				}
			}
			return file != 0;
		}));
		// The file is read only on selection. Its text below therefore comes from disk and
		// includes the line added by the second save.
		EXPECT_FALSE (file->flags & LuaWindow::ScriptBuffer::Loaded);
		w->select_buffer (file);
		EXPECT_EQ (text + "-- more\n", w->script_view_ref ().get_buffer ()->get_text (true));
		// An action's label opens a quote that has to be closed after the name: "Action: 'Saved
		// EditorAction'", but "Snippet: Saved Snippet".
		EXPECT_EQ (std::string (c.label) + name + (c.label[0] == 'A' ? "'" : ""), selector ());
		EXPECT_TRUE (w->delete_button_ref ().get_sensitive ());

		/* edited and reverted: the file's text again */
		type ("-- scribble");
		EXPECT_TRUE (w->revert_button_ref ().get_sensitive ());
		w->revert_buffer ();
		EXPECT_EQ (text + "-- more\n", w->script_view_ref ().get_buffer ()->get_text (true));
		EXPECT_FALSE (w->save_button_ref ().get_sensitive ());
	}

	/* a second save of the same descriptor name into a new file is refused */
	w->new_buffer ();
	type ("sorrel { type = 'Snippet', name = 'Saved Snippet' }\nfunction factory () return function () end end\n");
	Answers a;
	a.steps = { { true, Gtk::RESPONSE_OK } };
	// The answer is set up before the click, because the message dialog comes up during the save
	// and the test looks at its text right after.
	a.start ();
	w->clear ();
	w->save_button_ref ().signal_clicked ();
	ASSERT_EQ (1u, a.done);
	EXPECT_NE (std::string::npos, a.texts[0].find ("Script with given name 'Saved Snippet' already exists."));
	EXPECT_EQ ("", output ());
	EXPECT_TRUE (w->save_button_ref ().get_sensitive ()) << "still unsaved";
}

/* the labels of the selector's sub-menu of that title, in order */
std::vector<std::string>
menu_labels (SorrelWidgets::SorrelDropdown& selector, std::string const& title)
{
	std::vector<std::string> labels;
	for (Gtk::Widget* top : selector.menu ().get_children ()) {
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (top);
		// An unknown title, or an entry without a sub-menu, adds nothing, so the result is then
		// empty.
		if (!item || item->get_label () != title || !item->get_submenu ()) {
			continue;
		}
		for (Gtk::Widget* c : item->get_submenu ()->get_children ()) {
			if (Gtk::MenuItem* e = dynamic_cast<Gtk::MenuItem*> (c)) {
				labels.push_back (e->get_label ());
			}
		}
	}
	return labels;
}

TEST_F (LuaWindowTest, FileBuffersAreOfferedByKindAndKeepTheirEditsAcrossSwitchesAndRefreshes)
{
	std::vector<std::string> tops;
	for (Gtk::Widget* c : w->buffer_selector_ref ().menu ().get_children ()) {
		tops.push_back (dynamic_cast<Gtk::MenuItem*> (c)->get_label ());
	}
	// Compared as a whole list, so both the order and the absence of further kinds are checked.
	EXPECT_EQ (std::vector<std::string> ({ "Scratch", "Snippets", "Actions" }), tops);
	std::vector<std::string> const scratch = menu_labels (w->buffer_selector_ref (), "Scratch");
	ASSERT_FALSE (scratch.empty ());
	EXPECT_EQ ("New", scratch[0]);

	/* the program's own scripts are outside the user's folder: read-only */
	LuaWindow::ScriptBufferPtr shipped;
	for (LuaWindow::ScriptBufferPtr const& b : w->buffers ()) {
		if (!(b->flags & LuaWindow::ScriptBuffer::Scratch) && b->type == SORREL::LuaScriptInfo::EditorAction) {
			shipped = b;
			break;
		}
	}
	ASSERT_TRUE (shipped) << "the program ships action scripts";
	EXPECT_TRUE (shipped->flags & LuaWindow::ScriptBuffer::ReadOnly);
	std::vector<std::string> const actions = menu_labels (w->buffer_selector_ref (), "Actions");
	// The menu marks a read-only script with "[R] " before its name; the selector's own label,
	// checked further down, does not carry the mark.
	EXPECT_NE (actions.end (), std::find (actions.begin (), actions.end (), "[R] " + shipped->name));

	std::string const path = Glib::build_filename (SORREL::LuaScripting::user_script_dir (), "s_buffertest.lua");
	std::string const text = "sorrel { type = 'Snippet', name = 'Buffer Test' }\n"
				 "function factory () return function () end end\n";
	// The folder may not exist yet; the call also succeeds when it does.
	g_mkdir_with_parents (SORREL::LuaScripting::user_script_dir ().c_str (), 0755);
	Glib::file_set_contents (path, text);
	written.push_back (path);
	SORREL::LuaScripting::instance ().refresh (true);
	// Looks the path up afresh on each call, because a refresh replaces the buffers. The first
	// match is returned, or an empty pointer.
	auto buffer_for = [this] (std::string const& p) {
		for (LuaWindow::ScriptBufferPtr const& b : w->buffers ()) {
			if (b->path == p) {
				return b;
			}
		}
		return LuaWindow::ScriptBufferPtr ();
	};
	ASSERT_TRUE (run_until ([&] { return buffer_for (path) != 0; }));
	LuaWindow::ScriptBufferPtr file = buffer_for (path);
	EXPECT_FALSE (file->flags & LuaWindow::ScriptBuffer::ReadOnly) << "the user's own file";
	std::vector<std::string> const snippets = menu_labels (w->buffer_selector_ref (), "Snippets");
	EXPECT_NE (snippets.end (), std::find (snippets.begin (), snippets.end (), "Buffer Test"));

	w->select_buffer (file);
	EXPECT_EQ ("Snippet: Buffer Test", selector ());
	EXPECT_EQ ("Save", w->save_button_ref ().get_text ());
	EXPECT_FALSE (w->save_button_ref ().get_sensitive ());
	EXPECT_TRUE (w->delete_button_ref ().get_sensitive ());
	EXPECT_FALSE (w->revert_button_ref ().get_sensitive ());
	type (text + "-- edited\n");
	EXPECT_EQ ("Snippet: Buffer Test *", selector ());
	EXPECT_TRUE (w->save_button_ref ().get_sensitive ());
	EXPECT_TRUE (w->revert_button_ref ().get_sensitive ());

	// If this loaded the file again, the edit and its star would be lost.
	w->select_buffer (file);
	EXPECT_EQ ("Snippet: Buffer Test *", selector ()) << "choosing the current buffer changes nothing";

	// Going to another buffer and back has to keep the unsaved text. The save button follows the
	// buffer: "Save as" for a read-only script, "Save" for the user's own file.
	w->select_buffer (shipped);
	EXPECT_EQ ("Action: '" + shipped->name + "'", selector ());
	EXPECT_EQ ("Save as", w->save_button_ref ().get_text ());
	EXPECT_FALSE (w->delete_button_ref ().get_sensitive ());
	w->select_buffer (file);
	EXPECT_EQ (text + "-- edited\n", w->script_view_ref ().get_buffer ()->get_text (true));
	EXPECT_EQ ("Snippet: Buffer Test *", selector ());
	EXPECT_EQ ("Save", w->save_button_ref ().get_text ());

	/* a refresh offers a fresh buffer for the file; the edited one stays */
	SORREL::LuaScripting::instance ().refresh (true);
	// A different pointer for the same path shows that the list was rebuilt; the edited buffer
	// lives on as the current one.
	ASSERT_TRUE (run_until ([&] { return buffer_for (path) != 0 && buffer_for (path) != file; }));
	EXPECT_EQ (file, w->current ());
	EXPECT_EQ (text + "-- edited\n", w->script_view_ref ().get_buffer ()->get_text (true));
	LuaWindow::ScriptBufferPtr fresh = buffer_for (path);
	// This is what makes the next step a test of loading: a buffer already read would not need its
	// file.
	EXPECT_FALSE (fresh->flags & LuaWindow::ScriptBuffer::Loaded);

	/* its file gone before it is read: the current buffer stays */
	g_unlink (path.c_str ());
	w->clear ();
	w->select_buffer (fresh);
	EXPECT_EQ ("! Failed to load buffer.\n! Failed to switch buffer.\n", output ());
	EXPECT_EQ (file, w->current ());
	EXPECT_EQ ("Snippet: Buffer Test *", selector ());
	// Leaves the window on the first buffer of the list instead of an edited one whose file is
	// gone.
	w->select_buffer (w->buffers ().front ());
}

TEST_F (LuaWindowTest, TextsThatAreNoSavableScriptAreRefusedWithTheirReason)
{
	// The first text has neither header nor factory, the second a factory without a header, and
	// the third is complete but of a type that cannot be saved from here.
	struct Case {
		char const* script;
		char const* message;
	} const cases[] = {
		{ "print ('no factory')", "Missing script header." },
		{ "function factory () return function () end end", "Invalid or missing script-name or script-type." },
		{ "sorrel { type = 'EditorHook', name = 'H' }\nfunction factory () return function () end end",
		  "Invalid script-type." },
	};
	// All cases share this one buffer, so each refusal must leave it a scratch buffer for the
	// next.
	w->new_buffer ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.script);
		type (c.script);
		Answers a;
		a.steps = { { true, Gtk::RESPONSE_OK } };
		a.start ();
		w->clear ();
		w->save_button_ref ().signal_clicked ();
		ASSERT_EQ (1u, a.done);
		EXPECT_NE (std::string::npos, a.texts[0].find (c.message)) << a.texts[0];
		EXPECT_EQ ("", output ()) << "nothing saved";
		EXPECT_TRUE (w->current ()->flags & LuaWindow::ScriptBuffer::Scratch);
		EXPECT_FALSE (w->current ()->flags & LuaWindow::ScriptBuffer::FileBacked);
	}
	/* deleting every scratch buffer leaves a new first one */
	auto scratch = [this] {
		int n = 0;
		for (LuaWindow::ScriptBufferPtr const& b : w->buffers ()) {
			n += (b->flags & LuaWindow::ScriptBuffer::Scratch) ? 1 : 0;
		}
		return n;
	};
	// The limit of 50 ends the loop even if deleting has no effect; the ASSERT after it then
	// reports that.
	for (int i = 0; i < 50 && scratch () > 1; ++i) {
		w->delete_buffer ();
	}
	ASSERT_EQ (1, scratch ());
	w->delete_buffer ();
	EXPECT_EQ (1, scratch ());
	// The count is 1 before and after the last deletion, so the name is checked as well.
	EXPECT_EQ ("#1", w->current ()->name);
	EXPECT_EQ ("Scratch Buffer #1", selector ());
}

TEST_F (LuaWindowTest, ScriptsRunShellLinesAndOtherProgramsWithTheirWordsAsArguments)
{
	// mkdtemp writes the chosen name over the X's, so this has to be an array and not a pointer to
	// a literal.
	char tmpl[] = "/tmp/mz-lua-exec-XXXXXX";
	std::string const dir = mkdtemp (tmpl);
	// What is printed cannot tell a program that ran from one that was not found: both give 0, or
	// false for forkexec. The files the commands leave behind are the proof, looked at after the
	// loop.
	struct Case {
		std::string script;
		std::string printed;
	} const cases[] = {
		/* the exit status is not passed on, the shell's neither */
		{ "print (os.execute (\"sh -c 'exit 3'\"))", "0\n" },
		{ "print (os.execute ('no-such-program-of-mz'))", "0\n" },
		{ "print (os.execute (''))", "0\n" },
		/* a shell line: quotes, lists, redirections and pipes */
		{ "print (os.execute (\"touch '" + dir + "/a b;c'\"))", "0\n" },
		{ "print (os.execute ('test -e / ; touch " + dir + "/y'))", "0\n" },
		{ "print (os.execute ('echo abc | tr a-c x-z > " + dir + "/piped'))", "0\n" },
		{ "print (os.forkexec ('no-such-program-of-mz', 'x'))", "false\n" },
		{ "print (os.forkexec ('touch', '" + dir + "/forked'))", "false\n" },
		/* a program that reads its input sees it end */
		{ "print (os.execute ('cat'))", "0\n" },
		{ "print (os.forkexec ('sh', '-c', 'echo $$ > " + dir + "/pid.tmp; mv " + dir + "/pid.tmp " + dir +
			  "/pid; cat'))",
		  "false\n" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.script);
		w->clear ();
		type (c.script);
		w->run_button_ref ().signal_clicked ();
		// Compared exactly, so nothing the programs print may end up in the window.
		EXPECT_EQ (c.printed + "> OK\n", output ());
	}
	// The space and the semicolon in the name survive only if the shell sees the quotes; otherwise
	// touch would get other words.
	EXPECT_TRUE (Glib::file_test (dir + "/a b;c", Glib::FILE_TEST_EXISTS));
	EXPECT_TRUE (Glib::file_test (dir + "/y", Glib::FILE_TEST_EXISTS)) << "the list's second command ran";
	// tr maps a to x, b to y and c to z, so "abc" arrives as "xyz".
	EXPECT_EQ ("xyz\n", Glib::file_get_contents (dir + "/piped"));
	// forkexec does not wait for its program, so this file is polled for, while those made by
	// os.execute are there already.
	EXPECT_TRUE (run_until ([&dir] { return Glib::file_test (dir + "/forked", Glib::FILE_TEST_EXISTS); }));
	/* the started child ends on its closed input and is reaped, not left
	 * as a zombie */
	std::string pid;
	// The script writes the number to another name and then renames it, so the file is never seen
	// half written.
	EXPECT_TRUE (run_until ([&] {
		return Glib::file_test (dir + "/pid", Glib::FILE_TEST_EXISTS) &&
		       !(pid = Glib::file_get_contents (dir + "/pid")).empty ();
	}));
	// Cuts the newline that echo added: "1234\n" becomes "1234", ready to be put into the path
	// below.
	pid = pid.substr (0, pid.find ('\n'));
	// A zombie still has its directory under /proc, so only a reaped child makes this true.
	EXPECT_TRUE (run_until ([&] {
		return !pid.empty () && !Glib::file_test ("/proc/" + pid, Glib::FILE_TEST_EXISTS);
	})) << pid;

	w->clear ();
	type ("os.forkexec ()");
	w->run_button_ref ().signal_clicked ();
	EXPECT_NE (std::string::npos, output ().find ("invalid number of arguments, forkexec (command, ...)"));
	EXPECT_EQ (std::string::npos, output ().find ("> OK"));

	/* an action script's function reaches them, its top level does not */
	LuaInstance* li = LuaInstance::instance ();
	std::string const top = dir + "/top";
	// Installing runs the script's top level, which has no os.execute to call, so the installation
	// fails and the file is not made. The slot stays free for the next script.
	EXPECT_FALSE (li->set_lua_action (
		8, "Top", "os.execute ('touch " + top + "')\nfunction factory () return function () end end"));
	ASSERT_TRUE (li->set_lua_action (
		8, "Acts", "function factory () return function () os.execute ('touch " + dir + "/acted') end end"));
	li->call_action (8);
	EXPECT_TRUE (Glib::file_test (dir + "/acted", Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (top, Glib::FILE_TEST_EXISTS));
	// Frees the slot so that the action does not outlive the test.
	li->remove_lua_action (8);

	std::error_code ec;
	// With an error code given, a failed removal does not throw, so cleaning up cannot fail the
	// test.
	std::filesystem::remove_all (dir, ec);
}

TEST_F (LuaWindowTest, TheActionListHoldsEveryLabelledActionByGroupButTheHiddenGroups)
{
	// The script does the checking itself: the list maps a group to a table from label to path,
	// and a failed assert ends the run without "> OK". The plain find must give 1, so each path
	// begins with its group, as "Common/toggle-luawindow" does under Common.
	type ("local t = SorrelUI.actionlist ()\n"
	      "print (t.Common['Scripting'])\n"
	      "for _, g in ipairs ({ 'Main_menu', 'JACK', 'redirectmenu', 'RegionList', 'ProcessorMenu' }) do\n"
	      "  assert (t[g] == nil, g)\n"
	      "end\n"
	      "for g, acts in pairs (t) do for label, path in pairs (acts) do\n"
	      "  assert (label ~= '' and path:find (g .. '/', 1, true) == 1, path)\n"
	      "end end\n");
	w->run_button_ref ().signal_clicked ();
	std::string const out = output ();
	// One search across both lines shows that nothing was printed or raised between the path and
	// the end of the run.
	EXPECT_NE (std::string::npos, out.find ("Common/toggle-luawindow\n> OK\n")) << out;
}

} // namespace
