/* MIDI learn from a widget's binding proxy, against a stand-in for a
 * surface that learns: the bind press asks to learn and shows the prompt
 * with what the control is bound to; the prompt goes when the surface has
 * learned, and Cancel, Escape and Forget each tell the surface. Without a
 * surface that learns, the press is left to the widget. */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/binding_proxy.h"

using namespace SorrelWidgets;

namespace {

struct Level : public Kiln::Controllable {
	Level ()
		: Kiln::Controllable ("Fader level")
	{
	}
	void set_value (double v, GroupControlDisposition) { value = v; }
	double get_value () const { return value; }
	double value = 0;
};

/* what a surface that learns is asked */
struct Learner {
	Kiln::ScopedConnectionList c;
	int started = 0, stopped = 0, cleared = 0;
	std::string bound;
	Learner ()
	{
		Kiln::Controllable::StartLearning.connect_same_thread (c, [this] (boost::weak_ptr<Kiln::Controllable>) {
			++started;
			return true;
		});
		Kiln::Controllable::StopLearning.connect_same_thread (
			c, [this] (boost::weak_ptr<Kiln::Controllable>) { ++stopped; });
		Kiln::Controllable::ClearLearning.connect_same_thread (
			c, [this] (boost::weak_ptr<Kiln::Controllable>) { ++cleared; });
		Kiln::Controllable::DescribeBinding.connect_same_thread (
			c, [this] (boost::weak_ptr<Kiln::Controllable>) { return bound; });
	}
};

GdkEventButton
bind_press ()
{
	GdkEventButton ev = GdkEventButton ();
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 2;
	ev.state = GDK_CONTROL_MASK;
	return ev;
}

/* the prompt's widget of that name */
Gtk::Widget*
find (Gtk::Widget* w, std::string const& name)
{
	if (!w) {
		return nullptr;
	}
	if (w->get_name () == name) {
		return w;
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			if (Gtk::Widget* f = find (child, name)) {
				return f;
			}
		}
	}
	return nullptr;
}

} // namespace

TEST (BindingProxy, TheBindPressLearnsWithAPromptThatGoesOnceTheSurfaceHasLearned)
{
	init_toolkit ();
	boost::shared_ptr<Kiln::Controllable> level (new Level);
	BindingProxy proxy (level);
	GdkEventButton ev = bind_press ();

	{
		/* nothing learns: the widget keeps the press */
		EXPECT_FALSE (proxy.button_press_handler (&ev));
		EXPECT_FALSE (proxy.prompter ());
	}

	Learner l;
	GdkEventButton plain = ev;
	plain.state = 0;
	EXPECT_FALSE (proxy.button_press_handler (&plain));
	EXPECT_EQ (0, l.started);

	ASSERT_TRUE (proxy.button_press_handler (&ev));
	EXPECT_EQ (1, l.started);
	ASSERT_TRUE (proxy.prompter ());
	ASSERT_TRUE (wait_for ([&] { return proxy.prompter ()->get_mapped (); }));
	EXPECT_FALSE (find (proxy.prompter (), "MidiLearnForget")) << "nothing to forget yet";
	/* a second press while it waits asks nothing more */
	ASSERT_TRUE (proxy.button_press_handler (&ev));
	EXPECT_EQ (1, l.started);

	level->LearningFinished (); /* EMIT SIGNAL */
	EXPECT_FALSE (proxy.prompter ());
	EXPECT_EQ (0, l.stopped);
	pump_rounds ();

	/* Cancel and Escape withdraw the request */
	ASSERT_TRUE (proxy.button_press_handler (&ev));
	Gtk::Button* cancel = dynamic_cast<Gtk::Button*> (find (proxy.prompter (), "MidiLearnCancel"));
	ASSERT_TRUE (cancel);
	cancel->clicked ();
	EXPECT_FALSE (proxy.prompter ());
	EXPECT_EQ (1, l.stopped);
	pump_rounds ();
	ASSERT_TRUE (proxy.button_press_handler (&ev));
	ASSERT_TRUE (wait_for ([&] { return proxy.prompter ()->get_mapped (); }));
	GdkEventKey esc = GdkEventKey ();
	esc.type = GDK_KEY_PRESS;
	esc.window = proxy.prompter ()->get_window ()->gobj ();
	esc.keyval = GDK_KEY_Escape;
	gtk_widget_event (GTK_WIDGET (proxy.prompter ()->gobj ()), (GdkEvent*) &esc);
	EXPECT_FALSE (proxy.prompter ());
	EXPECT_EQ (2, l.stopped);
	pump_rounds ();

	/* a bound control shows its binding, and Forget forgets it */
	l.bound = "CC 7 on channel 1 (learned)";
	ASSERT_TRUE (proxy.button_press_handler (&ev));
	Gtk::Label* says = dynamic_cast<Gtk::Label*> (find (proxy.prompter (), "MidiLearnBinding"));
	ASSERT_TRUE (says);
	EXPECT_NE (std::string::npos, says->get_text ().find ("CC 7 on channel 1")) << says->get_text ();
	Gtk::Button* forget = dynamic_cast<Gtk::Button*> (find (proxy.prompter (), "MidiLearnForget"));
	ASSERT_TRUE (forget);
	forget->clicked ();
	EXPECT_EQ (1, l.cleared);
	EXPECT_EQ (3, l.stopped);
	EXPECT_FALSE (proxy.prompter ());
	pump_rounds ();

	/* a proxy that goes while it waits withdraws its request */
	{
		BindingProxy other (level);
		ASSERT_TRUE (other.button_press_handler (&ev));
	}
	EXPECT_EQ (4, l.stopped);
	pump_rounds ();
}
