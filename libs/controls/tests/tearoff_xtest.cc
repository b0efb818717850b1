/* The tear-off: its grip moves the contents into a window of their own,
 * closing that window puts them back, and its state brings a torn-off
 * widget back torn off. */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/tearoff.h"
#include "kiln/xml++.h"

using namespace SorrelWidgets;

namespace {

// Hands the widget a zeroed button 1 press straight through gtk_widget_event, without moving the
// pointer. The widget must be realized, because its window is dereferenced.
void
press (Gtk::Widget& w)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.window = w.get_window ()->gobj ();
	ev.button = 1;
	gtk_widget_event (GTK_WIDGET (w.gobj ()), (GdkEvent*) &ev);
}

// GDK_DELETE is the event a window manager's close request turns into, so the window's own delete
// handling runs.
void
close (Gtk::Window& w)
{
	GdkEventAny ev = {};
	ev.type = GDK_DELETE;
	ev.window = w.get_window ()->gobj ();
	gtk_widget_event (GTK_WIDGET (w.gobj ()), (GdkEvent*) &ev);
}

} // namespace

class TearOffTest : public ToolkitTest
{
};

TEST_F (TearOffTest, TheGripTearsOffAndClosingPutsBack)
{
	Gtk::Window holder;
	Gtk::Label contents ("contents");
	// Destroyed before contents, which is declared first, so the label outlives the tear-off that
	// refers to it.
	TearOff t (contents);
	t.tearoff_window ().set_title ("Monitor");
	int detached = 0, attached = 0;
	t.Detach.connect ([&] { ++detached; });
	t.Attach.connect ([&] { ++attached; });
	holder.add (t);
	holder.show_all ();
	pump_rounds ();
	EXPECT_FALSE (t.torn_off ());
	EXPECT_EQ (&t, contents.get_parent ());
	EXPECT_FALSE (t.tearoff_window ().get_resizable ());

	press (t.grip ());
	pump_rounds ();
	EXPECT_TRUE (t.torn_off ());
	EXPECT_EQ (&t.tearoff_window (), contents.get_parent ());
	EXPECT_TRUE (t.tearoff_window ().get_visible ());
	EXPECT_FALSE (t.grip ().get_visible ());
	EXPECT_EQ (1, detached);

	close (t.tearoff_window ());
	pump_rounds ();
	EXPECT_FALSE (t.torn_off ());
	EXPECT_EQ (&t, contents.get_parent ());
	EXPECT_FALSE (t.tearoff_window ().get_visible ());
	EXPECT_TRUE (t.grip ().get_visible ());
	EXPECT_EQ (1, attached);
}

TEST_F (TearOffTest, ItsStateBringsItBackTornOff)
{
	// Lives outside the inner block: the first tear-off is gone before the second one reads the
	// state.
	XMLNode node ("monitor-section");
	{
		Gtk::Label contents ("contents");
		TearOff t (contents, true);
		t.add_state (node);
		// Starts as the opposite of the expected value, so the false must come from the node.
		bool torn = true;
		EXPECT_TRUE (node.get_property ("tornoff", torn));
		EXPECT_FALSE (torn);

		t.tear_it_off ();
		t.tearoff_window ().resize (200, 120);
		// Lets the resize take effect before the size is written to the node.
		pump_rounds ();
		t.add_state (node);
		EXPECT_TRUE (node.get_property ("tornoff", torn));
		EXPECT_TRUE (torn);
		int w = 0;
		EXPECT_TRUE (node.get_property ("width", w));
		EXPECT_EQ (200, w);

		t.hide_visible ();
		EXPECT_FALSE (t.tearoff_window ().get_visible ());
		EXPECT_TRUE (t.torn_off ()) << "hidden, still torn off";
	}

	Gtk::Label contents ("contents");
	TearOff again (contents, true);
	again.set_state (node);
	pump_rounds ();
	EXPECT_TRUE (again.torn_off ());
	EXPECT_EQ (&again.tearoff_window (), contents.get_parent ());
	int w = 0, h = 0;
	again.tearoff_window ().get_size (w, h);
	EXPECT_EQ (200, w);
	EXPECT_EQ (120, h);

	// Carries no size, only the flag, and that is enough to put the contents back at once, without
	// pumping events.
	XMLNode back ("monitor-section");
	back.set_property ("tornoff", false);
	again.set_state (back);
	EXPECT_FALSE (again.torn_off ());
	EXPECT_EQ (&again, contents.get_parent ());
}
