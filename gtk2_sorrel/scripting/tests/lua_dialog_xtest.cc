/* What GUI scripts ask the user through: a dialog built from a table of
 * widget descriptors and answered in its real window, its layout and the
 * descriptors it skips, message boxes and their responses, and the
 * progress window with its Cancel button. */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtkmm.h>

#include "luabridge/luabridge.h"
#include "sorrel/luastate.h"

#include "scripting/lua_dialog.h"
#include "scripting/lua_instance.h"
#include "tests/dialog_answers.h"
#include "tests/gtk_fixture.h"
#include "tests/pointer.h"

namespace {

// Gives each test a Lua state with the GUI classes registered, plus helpers that run chunks, read
// globals back as text or as C++ pointers, and act on a dialog while a script is blocked in its
// run (). The helpers run () and value () share printed, and each chunk clears it, so output must
// be read before the next chunk runs.
class LuaDialogTest : public GtkTest
{
protected:
	LuaState lua;
	lua_State* L = 0;
	// Holds what the last chunk printed and, if it failed, the error text, since both arrive
	// through the Print signal.
	std::string printed;
	// Declared after lua and printed, so it is destroyed before the signal it is connected to and
	// the string its handler writes.
	Kiln::ScopedConnection print_connection;

	void SetUp ()
	{
		L = lua.getState ();
		lua.sandbox (false);
		/* the state every GUI interpreter gets */
		LuaInstance::register_classes (L);
		// One newline is added per message, and value () relies on that when it cuts off the last
		// character.
		lua.Print.connect_same_thread (print_connection, [this] (std::string s) { printed += s + "\n"; });
	}

	void TearDown ()
	{
		// Values left on the stack count as references, so the stack is emptied before collecting.
		// Objects that globals such as dlg still name are not garbage and survive this.
		lua_settop (L, 0);
		lua.collect_garbage ();
	}

	/* runs a chunk; false with its error added as a failure */
	bool run (std::string const& chunk)
	{
		printed.clear ();
		if (lua.do_command (chunk) != 0) {
			// This failure is not fatal by itself. Tests that cannot go on without the chunk wrap
			// run () in ASSERT_TRUE, while value () carries on with whatever was printed.
			ADD_FAILURE () << chunk << ": " << printed;
			return false;
		}
		return true;
	}

	/* a global's value as the script would print it */
	std::string value (std::string const& expr)
	{
		// The expression is really evaluated, so passing a method call such as pw:progress (...)
		// performs it once. Of several results only the first is shown, because tostring ignores
		// the rest; a nil comes back as the text "nil".
		run ("print (tostring (" + expr + "))");
		// "Lead\n" becomes "Lead". An empty Lua string prints a lone newline and comes back empty,
		// just as if nothing had been printed.
		return printed.empty () ? std::string () : printed.substr (0, printed.size () - 1);
	}

	// Lends out the C++ object behind a global. The pointer is good only while the script's object
	// lives, so fetch it again after a chunk assigns the global anew.
	template <class T>
	T* object (char const* global)
	{
		lua_getglobal (L, global);
		T* p = luabridge::Stack<T*>::get (L, -1);
		lua_pop (L, 1);
		return p;
	}

	// Finds a mapped dialog by its exact title, or returns 0. The loop does not stop at a match,
	// so of two dialogs with the same title the later one in the list wins.
	static GtkWidget* visible_dialog (std::string const& title)
	{
		GtkWidget* r = 0;
		GList* tops = gtk_window_list_toplevels ();
		for (GList* l = tops; l; l = l->next) {
			GtkWidget* w = GTK_WIDGET (l->data);
			if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w) &&
			    title == gtk_window_get_title (GTK_WINDOW (w))) {
				r = w;
			}
		}
		// Only the list itself belongs to the caller; the windows in it carry no reference to give
		// back.
		g_list_free (tops);
		return r;
	}

	/* once the dialog of that title is up and drawn, acts on it as a
	 * user would, from inside its modal loop */
	static sigc::connection when_shown (std::string const& title, std::function<void (GtkWidget*)> act)
	{
		// The count sits behind a shared pointer because a lambda's own copies are const in its
		// call, and because copies of the slot must go on counting together.
		auto rounds = std::make_shared<int> (0);
		// The timer is served by the main loop that the script's run () spins, so it has to be
		// installed before that blocking call.
		return Glib::signal_timeout ().connect (
			[title, act, rounds] () {
				GtkWidget* d = visible_dialog (title);
				// Ticks before the dialog is mapped do not count, as the left side short-circuits.
				// The first three ticks that find it only wait and the fourth acts, about 150 ms
				// after it was first seen.
				if (!d || ++*rounds < 4) {
					return true;
				}
				act (d);
				// Ends the timer, so act happens once. If the dialog never shows, the timer stays
				// installed, which is why callers disconnect it after the run.
				return false;
			},
			50);
	}
};

// Looks through the direct children only and gives 0 if no radio button has that label. The box
// must be a container, as the result of the cast is used unchecked.
Gtk::RadioButton*
radio_labelled (Gtk::Widget* box, std::string const& label)
{
	for (Gtk::Widget* w : dynamic_cast<Gtk::Container*> (box)->get_children ()) {
		Gtk::RadioButton* rb = dynamic_cast<Gtk::RadioButton*> (w);
		if (rb && rb->get_label () == label) {
			return rb;
		}
	}
	return 0;
}

// One dialog object is run three times: accepted after edits, cancelled, and closed by its window.
// The later runs depend on the state the first one leaves.
TEST_F (LuaDialogTest, ADialogAnsweredInItsWindowGivesTheScriptTheValues)
{
	ASSERT_TRUE (run ("dlg = LuaDialog.Dialog ('Track Setup', {\n"
			  "  { type = 'heading', title = 'New track' },\n"
			  "  { type = 'entry', key = 'name', title = 'Name', default = 'Bass' },\n"
			  "  { type = 'checkbox', key = 'armed', title = 'Arm for recording', default = false },\n"
			  "  { type = 'radio', key = 'mode', title = 'Channels',\n"
			  "    values = { Mono = 'mono', Stereo = 'stereo' }, default = 'Mono' },\n"
			  "  { type = 'number', key = 'count', title = 'How many', min = 1, max = 16, default = 2 },\n"
			  "  { type = 'dropdown', key = 'kind', title = 'Kind',\n"
			  "    values = { b = 'B', a = 'A', more = { c = 'C' } }, default = 'b' },\n"
			  "  { type = 'fader', key = 'gain', title = 'Gain', default = -6 },\n"
			  "})"));
	LuaDialog::Dialog* d = object<LuaDialog::Dialog> ("dlg");
	ASSERT_TRUE (d);
	// Widgets keep the order of their descriptors, so the indices used below follow the table: 1
	// is the entry, 3 the radio group, 6 the fader.
	ASSERT_EQ (7u, d->widgets ().size ());

	sigc::connection c = when_shown ("Track Setup", [d] (GtkWidget* win) {
		auto const& w = d->widgets ();
		EXPECT_TRUE (click (*w[1]->widget ()));
		// Selects the default "Bass", so that the typed text replaces it instead of being added to
		// it.
		xdo_step ("key ctrl+a");
		xdo_step ("type Lead");
		EXPECT_TRUE (click (*w[2]->widget ()));
		Gtk::RadioButton* stereo = radio_labelled (w[3]->widget (), "Stereo");
		EXPECT_TRUE (stereo && click (*stereo));
		EXPECT_TRUE (click (*w[4]->widget ()));
		xdo_step ("key ctrl+a");
		xdo_step ("type 5");
		xdo_step ("key Tab");
		LuaDialog::LuaDialogFader* f = dynamic_cast<LuaDialog::LuaDialogFader*> (w[6]);
		EXPECT_TRUE (f && click (f->db_entry ()));
		/* the entry takes no Ctrl+A: it swallows every key a number has no use for */
		xdo_step ("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
		xdo_step ("type x-12");
		xdo_step ("key Return");
		EXPECT_EQ ("-12.00", f->db_entry ().get_text ()) << "letters are swallowed, Return applies";
		GtkWidget* ok = find_button (win, "gtk-ok");
		EXPECT_TRUE (ok && click (*Glib::wrap (ok)));
	});
	ASSERT_TRUE (run ("rv = dlg:run ()"));
	c.disconnect ();
	EXPECT_EQ ("Lead", value ("rv.name"));
	EXPECT_EQ ("true", value ("rv.armed"));
	// The keys of values are the labels and the values are what the script gets: clicking "Stereo"
	// returns 'stereo'.
	EXPECT_EQ ("stereo", value ("rv.mode"));
	// Numbers come back as Lua floats, so a typed 5 prints as 5.0.
	EXPECT_EQ ("5.0", value ("rv.count"));
	// The dropdown was not touched. Its default names the key 'b', and the result is the value
	// stored under it, 'B'.
	EXPECT_EQ ("B", value ("rv.kind"));
	// The gain is compared with a tolerance, not for equality, so a small rounding difference from
	// -12 passes.
	EXPECT_EQ ("true", value ("math.abs (rv.gain + 12) < 0.01")) << value ("rv.gain");

	/* again: the same widgets, as the user left them; Cancel gives nil */
	c = when_shown ("Track Setup", [d] (GtkWidget* win) {
		// The descriptor's default "Bass" is not applied again on a second run.
		EXPECT_EQ ("Lead", dynamic_cast<Gtk::Entry*> (d->widgets ()[1]->widget ())->get_text ());
		GtkWidget* cancel = find_button (win, "gtk-cancel");
		EXPECT_TRUE (cancel && click (*Glib::wrap (cancel)));
	});
	ASSERT_TRUE (run ("rv = dlg:run ()"));
	c.disconnect ();
	EXPECT_EQ ("nil", value ("rv"));

	/* closed by the window's close control */
	c = when_shown ("Track Setup", [] (GtkWidget* win) {
		GdkEvent* ev = gdk_event_new (GDK_DELETE);
		// Freeing the event drops a reference on its window, so one is taken here; without it the
		// dialog's window would lose a reference it still needs.
		ev->any.window = GDK_WINDOW (g_object_ref (gtk_widget_get_window (win)));
		gtk_main_do_event (ev);
		gdk_event_free (ev);
	});
	// rv is already nil from the cancelled run, so it is set to 1 first to prove that this run
	// assigns nil.
	ASSERT_TRUE (run ("rv = 1 rv = dlg:run ()"));
	c.disconnect ();
	EXPECT_EQ ("nil", value ("rv"));
}

/* columns and row of where the widget (or its label box) is attached */
std::string
placement (Gtk::Widget* control, bool titled)
{
	Gtk::Widget* w = control;
	// A titled control may sit directly in the table, with its label in a cell of its own, or
	// share a box with the label. In the second case the box is what the table holds.
	if (titled && !dynamic_cast<Gtk::Table*> (w->get_parent ())) {
		w = w->get_parent (); /* label and control share a box */
	}
	Gtk::Table* t = dynamic_cast<Gtk::Table*> (w->get_parent ());
	if (!t) {
		return "not in the grid";
	}
	guint left, right, top;
	// The attachments are child properties of the table, not of the widget, so they are asked of
	// the container. Left 1, right 2 and top 1 read "1-2@1".
	gtk_container_child_get (GTK_CONTAINER (t->gobj ()), w->gobj (), "left-attach", &left, "right-attach", &right,
				 "top-attach", &top, NULL);
	return std::to_string (left) + "-" + std::to_string (right) + "@" + std::to_string (top);
}

TEST_F (LuaDialogTest, DescriptorsMakeTheirWidgetsInTheGridOrAreSkipped)
{
	struct Row {
		const char* descriptor;
		const char* made; /* class placement, or "" for none */
	};
	/* each after a heading on row 0 */
	Row const rows[] = {
		{ "{ type = 'entry', key = 'e', title = 'Name' }", "LuaDialogEntry 1-2@1" },
		{ "{ type = 'checkbox', key = 'c', title = 'On' }", "LuaDialogCheckbox 1-2@1" },
		{ "{ type = 'fader', key = 'f', title = 'Gain' }", "LuaDialogFader 1-2@1" },
		{ "{ type = 'color', key = 'c', title = 'ignored' }", "LuaColorPicker 0-1@1" },
		{ "{ type = 'entry', key = 'e', title = '' }", "LuaDialogEntry 0-1@1" },
		{ "{ type = 'entry', key = 'e', title = 'Narrow', colspan = 1 }", "LuaDialogEntry 0-1@1" },
		{ "{ type = 'label', title = 'Text', align = 'left' }", "LuaDialogLabel 0-2@1" },
		{ "{ type = 'hseparator', title = '' }", "LuaHSeparator 0-2@1" },
		{ "{ type = 'slider', key = 's', title = 'S', min = 0, max = 10 }", "LuaDialogSlider 1-2@1" },
		{ "{ type = 'entry', key = 'e', title = 'Right', col = 2 }", "LuaDialogEntry 3-4@0" },
		{ "{ type = 'entry', key = 'e' }", "" },                        /* no title */
		{ "{ type = 'entry', title = 'No key' }", "" },                 /* no key */
		{ "{ type = 'slider', key = 's', title = 'S', min = 0 }", "" }, /* no max */
		{ "{ type = 'radio', key = 'r', title = 'R' }", "" },           /* no values */
		{ "{ type = 'Entry', key = 'e', title = 'E' }", "" },           /* types are exact */
		{ "{ title = 'T', key = 'e' }", "" },                           /* no type */
		{ "'not a table'", "" },
	};
	// The heading spans columns 0 to 2 on row 0, so a plain descriptor lands on row 1. The one
	// with col = 2 still fits beside the heading, and its control is at "3-4@0".
	for (Row const& r : rows) {
		ASSERT_TRUE (run (std::string ("d = LuaDialog.Dialog ('Grid', { { type = 'heading', title = 'H' }, ") +
				  r.descriptor + " })"));
		LuaDialog::Dialog* d = object<LuaDialog::Dialog> ("d");
		ASSERT_TRUE (d);
		ASSERT_LE (1u, d->widgets ().size ());
		EXPECT_EQ ("0-2@0", placement (d->widgets ()[0]->widget (), false)) << r.descriptor;
		std::string made;
		// A skipped descriptor leaves only the heading, and made stays empty to match the "" in
		// the table.
		if (d->widgets ().size () > 1) {
			LuaDialog::LuaDialogWidget* w = d->widgets ()[1];
			/* the class's own name out of the mangled one */
			std::string cls = typeid (*w).name ();
			// A name such as "N9LuaDialog14LuaDialogEntryE" loses its closing E, and what follows
			// the last digit is the class. This needs that style of mangling and class names
			// without digits.
			cls.pop_back ();
			cls = cls.substr (cls.find_last_of ("0123456789") + 1);
			made = cls + " " + placement (w->widget (), !w->title ().empty ());
		}
		EXPECT_EQ (r.made, made) << r.descriptor;
	}

	/* a descriptor that is not a table: no controls, no buttons */
	ASSERT_TRUE (run ("d = LuaDialog.Dialog ('Empty', 42)"));
	LuaDialog::Dialog* d = object<LuaDialog::Dialog> ("d");
	EXPECT_TRUE (d->widgets ().empty ());
	EXPECT_FALSE (find_button (GTK_WIDGET (d->gobj ()), "gtk-ok"));

	/* a grid taller than 512 pixels scrolls inside a dialog of that height */
	std::string many;
	for (int i = 0; i < 40; ++i) {
		many += "{ type = 'entry', key = 'k" + std::to_string (i) + "', title = 'Row' },";
	}
	ASSERT_TRUE (run ("d = LuaDialog.Dialog ('Tall', { " + many + " })"));
	int requested = 0;
	int shown = 0;
	Answers a;
	// Measured while the dialog is up. The locals are captured by reference, which holds because
	// run () returns before they go out of scope.
	a.steps = { { false, Gtk::RESPONSE_ACCEPT, [&requested, &shown] (GtkWidget* w) {
			     // This reads the size that was asked for, while the allocation on the next line
			     // is what the window really got.
			     gtk_widget_get_size_request (w, 0, &requested);
			     shown = w->allocation.height;
		     } } };
	a.start ();
	ASSERT_TRUE (run ("rv = d:run ()"));
	ASSERT_EQ (1u, a.done);
	EXPECT_EQ (512, requested);
	EXPECT_GE (shown, 512);
	EXPECT_LT (shown, 640) << "not the grid's own height";
	// The last of the forty rows still delivers its value: an empty string, where a missing key
	// would read "nil".
	EXPECT_EQ ("", value ("rv.k39"));

	/* a column that is not an integer is the script's error */
	printed.clear ();
	// Called directly because run () would record the expected error as a test failure; that is
	// also why printed is cleared by hand.
	EXPECT_NE (0, lua.do_command ("d = LuaDialog.Dialog ('Bad', { { type = 'label', title = 'x', col = 0.5 } })"));
	EXPECT_NE (std::string::npos, printed.find ("'col' must be an integer")) << printed;
}

TEST_F (LuaDialogTest, AcceptedDefaultsComeBackAsTheirDescriptorsSay)
{
	struct Row {
		const char* descriptors;
		const char* expr; /* over the result rv */
		const char* shown;
	};
	// Without a default, the slider starts at its min and the dropdown at the first key in sorted
	// order: { b = 2, a = 1 } gives 1. A dropdown key that is not a string is left out, so [1] =
	// 'x' gives nil.
	Row const rows[] = {
		{ "{ type = 'slider', key = 'v', title = 'S', min = 3, max = 9 }", "rv.v", "3.0" },
		{ "{ type = 'number', key = 'v', title = 'N', min = -2, max = 9, default = 4, digits = 1 }", "rv.v",
		  "4.0" },
		{ "{ type = 'dropdown', key = 'v', title = 'D', values = { b = 2, a = 1 } }", "rv.v", "1" },
		{ "{ type = 'dropdown', key = 'v', title = 'D', values = { b = 2, a = 1 }, default = 'b' }", "rv.v",
		  "2" },
		{ "{ type = 'dropdown', key = 'v', title = 'D', values = { z = { y = 'deep' } } }", "rv.v", "deep" },
		{ "{ type = 'dropdown', key = 'v', title = 'D', values = { [1] = 'x' } }", "rv.v", "nil" },
		{ "{ type = 'radio', key = 'v', title = 'R', values = { only = 7 }, default = 'none' }", "rv.v", "7" },
		{ "{ type = 'fader', key = 'v', title = 'F', default = 0 }", "math.abs (rv.v) < 1e-4", "true" },
		{ "{ type = 'fader', key = 'v', title = 'F', default = -400 }", "rv.v", "-inf" },
		{ "{ type = 'checkbox', key = 'v', title = 'C', default = true }", "rv.v", "true" },
		{ "{ type = 'entry', key = 'v', title = 'E' }", "rv.v", "" },
		{ "{ type = 'color', key = 'v', title = 'C' }", "rv.v & 0xff", "255" },
		{ "{ type = 'entry', key = 'v', title = 'E', default = 'first' },"
		  "{ type = 'entry', key = 'v', title = 'F', default = 'second' }",
		  "rv.v", "second" },
		{ "{ type = 'heading', title = 'H' }, { type = 'label', title = 'L' }", "next (rv)", "nil" },
	};
	// Each dialog is accepted untouched. An unknown radio default still leaves a choice selected,
	// a fader at -400 reads as -inf, and of two widgets with the same key the later one's value
	// stays in the result.
	for (Row const& r : rows) {
		ASSERT_TRUE (run (std::string ("d = LuaDialog.Dialog ('Defaults', { ") + r.descriptors + " })"));
		Answers a;
		a.steps = { { false, Gtk::RESPONSE_ACCEPT } };
		a.start ();
		ASSERT_TRUE (run ("rv = d:run ()"));
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ (r.shown, value (r.expr)) << r.descriptors;
	}
}

TEST_F (LuaDialogTest, MessagesReturnTheButtonPressedAndFallBackToInformationAndOK)
{
	EXPECT_EQ ("nil", value ("LuaSignal")) << "the hook signals are for hook interpreters only";
	EXPECT_EQ ("-1 2 1", value ("LuaDialog.Response.None .. ' ' .. LuaDialog.Response.Close .. ' ' .. "
				    "LuaDialog.ButtonType.Close"));
	// The type and buttons are Lua source pasted into the chunk; response is what GTK is given,
	// and result is the LuaDialog.Response number the script should see.
	struct Row {
		const char* type;
		const char* buttons;
		int response;
		int result;
		GtkMessageType shown;
	};
	Row const rows[] = {
		{ "LuaDialog.MessageType.Question", "LuaDialog.ButtonType.Yes_No", GTK_RESPONSE_YES, 3,
		  GTK_MESSAGE_QUESTION },
		{ "LuaDialog.MessageType.Question", "LuaDialog.ButtonType.Yes_No", GTK_RESPONSE_NO, 4,
		  GTK_MESSAGE_QUESTION },
		{ "LuaDialog.MessageType.Warning", "LuaDialog.ButtonType.Yes_No", GTK_RESPONSE_DELETE_EVENT, -1,
		  GTK_MESSAGE_WARNING },
		{ "LuaDialog.MessageType.Error", "LuaDialog.ButtonType.Close", GTK_RESPONSE_CLOSE, 2,
		  GTK_MESSAGE_ERROR },
		{ "LuaDialog.MessageType.Info", "LuaDialog.ButtonType.OK_Cancel", GTK_RESPONSE_CANCEL, 1,
		  GTK_MESSAGE_INFO },
		{ "7", "9", GTK_RESPONSE_OK, 0, GTK_MESSAGE_INFO },
	};
	// Closing the window yields -1, the value of Response.None. The out-of-range pair 7 and 9 must
	// still give a usable box, answered with OK as 0.
	for (Row const& r : rows) {
		Answers a;
		a.steps = { { true, r.response } };
		a.start ();
		ASSERT_TRUE (run (std::string ("rv = LuaDialog.Message ('Asking', 'Tom &amp; Jerry', ") + r.type +
				  ", " + r.buttons + "):run ()"));
		ASSERT_EQ (1u, a.done) << r.type << " " << r.buttons;
		EXPECT_EQ (std::to_string (r.result), value ("rv")) << r.type << " " << r.buttons;
		EXPECT_EQ (r.shown, a.message_types[0]) << r.type;
	}

	/* the text is markup: the entity shows as the character */
	ASSERT_TRUE (run ("m = LuaDialog.Message ('T', 'Tom &amp; Jerry', 0, 0)"));
	LuaDialog::Message* m = object<LuaDialog::Message> ("m");
	std::string shown;
	std::vector<std::string> rows_seen;
	// The message is only built, never run, so its text can be read without answering it.
	collect_text (GTK_WIDGET (m->dialog ().gobj ()), shown, rows_seen);
	EXPECT_NE (std::string::npos, shown.find ("Tom & Jerry|")) << shown;
	EXPECT_EQ ("T", m->dialog ().get_title ());
}

TEST_F (LuaDialogTest, AProgressWindowShowsProgressAndTellsTheScriptOfCancel)
{
	ASSERT_TRUE (run ("pw = LuaDialog.ProgressWindow ('Working', true)"));
	LuaDialog::ProgressWindow* pw = object<LuaDialog::ProgressWindow> ("pw");
	ASSERT_TRUE (pw);
	EXPECT_TRUE (pw->get_visible ()) << "shown at once, the script goes on";
	// 1234 is a marker that no response uses; it is set again before each check so that only a
	// fresh emission can pass.
	int response = 1234;
	pw->signal_response ().connect ([&response] (int r) { response = r; });

	struct Step {
		const char* call;
		double fraction; /* < 0: not looked at */
		const char* text;
	};
	// The order matters: an empty text keeps the previous one, so 'half' is still shown at 0.25
	// and 'busy' at 1.0. The false result means that the user has not cancelled.
	for (Step const& s :
	     { Step { "pw:progress (0.5, 'half')", 0.5, "half" }, Step { "pw:progress (0.25, '')", 0.25, "half" },
	       Step { "pw:progress (-1, 'busy')", -1, "busy" }, Step { "pw:progress (1.0, '')", 1.0, "busy" } }) {
		EXPECT_EQ ("false", value (s.call)) << s.call;
		if (s.fraction >= 0) {
			EXPECT_DOUBLE_EQ (s.fraction, pw->bar ().get_fraction ()) << s.call;
		}
		EXPECT_EQ (s.text, pw->bar ().get_text ()) << s.call;
	}

	ASSERT_TRUE (until ([pw] { return pw->get_mapped (); }));
	GtkWidget* cancel = find_button (GTK_WIDGET (pw->gobj ()), "gtk-cancel");
	ASSERT_TRUE (cancel);
	settle ();
	ASSERT_TRUE (click (*Glib::wrap (cancel)));
	EXPECT_TRUE (until ([pw] { return !pw->get_visible (); })) << "Cancel takes it away at once";
	// After Cancel, progress () returns true, which is how a script in the middle of its work
	// learns that it should stop.
	EXPECT_EQ ("true", value ("pw:progress (0.6, '')"));
	EXPECT_EQ ("true", value ("pw:canceled ()"));
	response = 1234;
	ASSERT_TRUE (run ("pw:done ()"));
	// The response comes from done () here, since the marker was reset after the click; without a
	// cancel, done () responds with OK instead.
	EXPECT_EQ (Gtk::RESPONSE_CANCEL, response);

	ASSERT_TRUE (run ("pw = LuaDialog.ProgressWindow ('Quiet', false)"));
	// The global now names another window, so the pointer is fetched again.
	pw = object<LuaDialog::ProgressWindow> ("pw");
	EXPECT_FALSE (find_button (GTK_WIDGET (pw->gobj ()), "gtk-cancel"));
	response = 1234;
	pw->signal_response ().connect ([&response] (int r) { response = r; });
	ASSERT_TRUE (run ("pw:done ()"));
	EXPECT_EQ (Gtk::RESPONSE_OK, response);
	EXPECT_FALSE (pw->get_visible ());
	EXPECT_EQ ("false", value ("pw:canceled ()"));
}

} // namespace
