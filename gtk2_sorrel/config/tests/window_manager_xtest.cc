/*
 * Drives window proxies through toggle actions, a delete event and saved state nodes, then
 * compares windows, actions and state with each other. Both tests work on the one WM::Manager
 * instance, so each registers proxies that are its own locals and removes them before returning.
 * The window constructors raise a shared counter, which shows whether a proxy built a new window
 * or reused the old one. After a step that shows, hides or moves a window, settle () runs before
 * the result is read.
 */
#include "tests/gtk_fixture.h"

#include <gtkmm.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"

#include "config/sorrel_dialog.h"
#include "config/window_manager.h"

namespace {

// Shared by both window types and zeroed by each test just before the part it counts, so earlier
// builds do not matter.
int built = 0;

struct ToolWindow : public Gtk::Window, public SORREL::SessionHandlePtr {
	ToolWindow ()
	{
		++built;
		set_title ("tool");
		set_default_size (100, 60);
		box.pack_start (shown);
		box.pack_start (kept_hidden);
		add (box);
		// Makes show_all () pass over this label, so the second test can tell a window shown with
		// its children from one where everything was forced visible.
		kept_hidden.set_no_show_all (true);
	}
	// Counts before storing, so a null session counts as well.
	void set_session (SORREL::Session* s)
	{
		++sessions;
		_session = s;
	}
	int sessions = 0;
	Gtk::VBox box;
	Gtk::Label shown { "shown" }, kept_hidden { "kept hidden" };
};

struct SomeDialog : public SorrelDialog {
	SomeDialog ()
		: SorrelDialog ("a dialog")
	{
		++built;
	}
};

// The final false lets a missing action come back as an empty pointer, which the tests check for.
Glib::RefPtr<Gtk::ToggleAction>
action_of (WM::ProxyBase& p)
{
	return ActionManager::get_toggle_action ("Window", p.action_name (), false);
}

// Closes the window as its close button would, by way of GTK's own event dispatch. The window must
// be realized, since get_window () has nothing to give before that.
void
send_delete (Gtk::Window& w)
{
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	// gdk_event_free () drops a reference on the event's window, so the event needs one of its own
	// here.
	ev->any.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->any.send_event = TRUE;
	gtk_main_do_event (ev);
	gdk_event_free (ev);
}

} // namespace

class WindowManagerTest : public GtkTest
{
};

TEST_F (WindowManagerTest, ToggleActionsFollowTheirWindows)
{
	WM::Manager& wm = WM::Manager::instance ();
	WM::Proxy<ToolWindow> about ("about", "About");
	WM::Proxy<ToolWindow> silent ("silent", "");
	wm.register_window (&silent);
	EXPECT_FALSE (action_of (silent)) << "no label, no action";
	wm.register_window (&about);
	EXPECT_TRUE (ActionManager::get_action_group ("Window"));

	Glib::RefPtr<Gtk::ToggleAction> act = action_of (about);
	ASSERT_TRUE (act);
	EXPECT_EQ ("toggle-about", act->get_name ());
	EXPECT_FALSE (action_of (silent));

	built = 0;
	// Called without an argument, get () only looks; it is the action below that causes the build.
	EXPECT_EQ (nullptr, about.get ());
	act->set_active (true);
	settle ();
	ToolWindow* w = dynamic_cast<ToolWindow*> (about.get ());
	ASSERT_NE (nullptr, w);
	EXPECT_EQ (1, built);
	EXPECT_EQ (2, w->sessions) << "setup hands the new window the proxy's session, twice";
	EXPECT_TRUE (w->get_visible ());

	act->set_active (false);
	settle ();
	EXPECT_FALSE (w->get_visible ());
	act->set_active (true);
	settle ();
	EXPECT_EQ (w, about.get ()) << "the same window again";
	EXPECT_EQ (1, built);

	/* closed by its own close button: hidden, kept, action inactive */
	send_delete (*w);
	settle ();
	EXPECT_FALSE (w->get_visible ());
	EXPECT_FALSE (act->get_active ());
	EXPECT_EQ (w, about.get ());

	/* shown by other means: the action follows */
	w->show ();
	settle ();
	EXPECT_TRUE (act->get_active ());

	/* the silent proxy still gets sessions, the templates pass them on */
	silent.get (true);
	wm.set_session (0);
	// Each window had 2 calls from being built, and the one set_session () adds 2 more: 2 + 2 = 4.
	EXPECT_EQ (4, w->sessions);
	EXPECT_EQ (4, dynamic_cast<ToolWindow*> (silent.get ())->sessions);

	// The manager instance outlives this test while the proxies are locals, so they are taken out
	// before they are destroyed.
	wm.remove (&about);
	wm.remove (&silent);
}

TEST_F (WindowManagerTest, SavedStateShowVisibleAndTemporaryProxies)
{
	WM::Manager& wm = WM::Manager::instance ();
	XMLNode saved ("UI");
	for (char const* name : { "shown-tool", "shown-dialog" }) {
		XMLNode* n = saved.add_child ("Window");
		n->set_property ("name", name);
		n->set_property ("visible", true);
	}

	WM::Proxy<ToolWindow> tool ("shown-tool", "Tool", &saved);
	WM::ProxyWithConstructor<SomeDialog> dialog (
		"shown-dialog", "Dialog", [] () { return new SomeDialog; }, &saved);
	WM::ProxyWithConstructor<SomeDialog> nothing ("nothing", "Nothing", [] () { return (SomeDialog*) 0; });
	Gtk::Window plain;
	WM::ProxyTemporary temp ("A temporary", &plain);
	// With no window to ask, the answer can only come from the saved node.
	EXPECT_TRUE (tool.visible ()) << "before the window exists";

	wm.register_window (&tool);
	wm.register_window (&dialog);
	wm.register_window (&nothing);
	wm.register_window (&temp);
	// Registered a second time on purpose; two remove () calls at the end match it.
	wm.register_window (&temp);

	built = 0;
	wm.show_visible ();
	settle ();
	ASSERT_NE (nullptr, tool.get ());
	EXPECT_TRUE (tool.get ()->get_visible ());
	ToolWindow* tw = dynamic_cast<ToolWindow*> (tool.get ());
	ASSERT_NE (nullptr, tw);
	EXPECT_TRUE (tw->shown.get_visible ());
	EXPECT_FALSE (tw->kept_hidden.get_visible ())
		<< "reopened at start-up, the window shows all but what it keeps out of that";
	EXPECT_EQ (nullptr, dialog.get ()) << "a dialog is built and dropped again";
	// One ToolWindow and one SomeDialog; the creator of nothing constructs no object and so adds
	// no count.
	EXPECT_EQ (2, built);
	EXPECT_EQ (nullptr, nothing.get (true)) << "a creator that gives nothing";
	EXPECT_EQ (&plain, temp.get ());
	EXPECT_EQ (nullptr, temp.session_handle ()) << "a plain window is no session handle";

	XMLNode state ("UI");
	wm.add_state (state);
	std::vector<std::string> names;
	for (XMLNode const* c : state.children ()) {
		names.push_back (c->property ("name")->value ());
	}
	EXPECT_EQ ((std::vector<std::string> { "shown-tool", "shown-dialog", "nothing" }), names)
		<< "temporary proxies are not saved";

	/* a new proxy restores what the old one saved */
	tool.get ()->move (40, 50);
	settle ();
	XMLNode again ("UI");
	wm.add_state (again);
	// Finds its node by the shared name shown-tool. It is never registered, so it needs no remove
	// () below.
	WM::Proxy<ToolWindow> restored ("shown-tool", "Tool", &again);
	EXPECT_TRUE (restored.visible ());
	restored.present ();
	settle ();
	int x, y;
	restored.get ()->get_position (x, y);
	EXPECT_EQ (40, x) << "built where the old one was";
	EXPECT_EQ (50, y);

	/* remove takes out only the first entry of a proxy registered twice */
	wm.register_window (&nothing);
	// Every entry of this proxy writes its own node, so counting nodes in a fresh state counts
	// registrations. The comparison adds 0 or 1 per node.
	auto count_nothing = [&] () {
		XMLNode st ("UI");
		wm.add_state (st);
		int n = 0;
		for (XMLNode const* c : st.children ()) {
			n += c->property ("name")->value () == "nothing";
		}
		return n;
	};
	EXPECT_EQ (2, count_nothing ());
	wm.remove (&nothing);
	EXPECT_EQ (1, count_nothing ());

	wm.remove (&temp);
	wm.remove (&temp);
	temp.release_window ();
	wm.remove (&tool);
	wm.remove (&dialog);
	// Takes out the second of its two entries; the first went before the last count.
	wm.remove (&nothing);
}
