/*
 * Takes a search entry through typing, Escape, loss of focus and reset, and checks that its hint
 * never counts as a search. The text on show and search_string() are compared separately because
 * they differ while the hint is visible.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/focus_entry.h"
#include "controls/search_bar.h"

using namespace SorrelWidgets;

namespace {

GdkEventKey
escape_key (Gtk::Widget& w)
{
	// Lives on the stack and is never freed by GDK, so it borrows the window without a reference.
	GdkEventKey ev = GdkEventKey ();
	ev.type = GDK_KEY_PRESS;
	ev.window = w.get_window ()->gobj ();
	ev.keyval = GDK_Escape;
	return ev;
}

/* no window manager gives the window the focus: tell the widget directly */
void
focus (Gtk::Widget& w, bool in)
{
	GdkEvent* ev = gdk_event_new (GDK_FOCUS_CHANGE);
	// gdk_event_free() drops a reference to the window, so one is taken here to balance it.
	ev->focus_change.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->focus_change.in = in;
	gtk_widget_send_focus_change (GTK_WIDGET (w.gobj ()), ev);
	gdk_event_free (ev);
}

} // namespace

TEST (SearchBar, HintSearchStringAndReset)
{
	init_toolkit ();

	Gtk::Window win;
	Gtk::VBox box;
	SearchBar bar ("Find...");
	FocusEntry other;
	box.pack_start (bar);
	box.pack_start (other);
	win.add (box);
	win.show_all ();
	pump_events ();

	std::vector<std::string> updates;
	// Connected after the window is up, so updates holds only what the steps below cause.
	bar.signal_search_string_updated ().connect ([&] (std::string const& s) { updates.push_back (s); });

	EXPECT_EQ ("Find...", bar.get_text ()) << "the hint while empty";
	EXPECT_EQ ("", bar.search_string ());

	focus (bar, true);
	EXPECT_EQ ("", bar.get_text ()) << "the hint goes with the focus";
	// Typing needs the focus first: with it the hint is gone and the text is the search.
	bar.set_text ("kick");
	EXPECT_EQ ("kick", bar.search_string ());

	GdkEventKey esc = escape_key (bar);
	gtk_widget_event (GTK_WIDGET (bar.gobj ()), (GdkEvent*) &esc);
	EXPECT_EQ ("", bar.search_string ());
	EXPECT_EQ ((std::vector<std::string> { "kick", "" }), updates) << "every change, the clearing too";

	focus (bar, false);
	EXPECT_EQ ("Find...", bar.get_text ()) << "empty and unfocused: the hint again";
	EXPECT_EQ (2u, updates.size ()) << "showing the hint is no search";

	focus (bar, true);
	bar.set_text ("snare");
	focus (bar, false);
	EXPECT_EQ ("snare", bar.search_string ()) << "a search stays when the focus goes";
	// The bar has no focus at this point, so the hint returns at once.
	bar.reset ();
	EXPECT_EQ ("", bar.search_string ());
	EXPECT_EQ ("Find...", bar.get_text ());
}
