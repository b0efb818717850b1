/* MIDI learn from a widget's binding proxy, against a stand-in for a
 * surface that learns: the bind press asks to learn and shows the prompt
 * with what the control is bound to; the prompt goes when the surface has
 * learned, and Cancel, Escape and Forget each tell the surface. Without a
 * surface that learns, the press is left to the widget. */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/binding_proxy.h"
#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_knob.h"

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
	Gtk::Label* control = dynamic_cast<Gtk::Label*> (find (proxy.prompter (), "MidiLearnControl"));
	ASSERT_TRUE (control);
	EXPECT_EQ (level->name () + ": operate controller now", std::string (control->get_text ()))
		<< "none knows it better: its name";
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

	/* its owner's name for it, when the owner gives one */
	{
		Kiln::ScopedConnection named;
		Kiln::Controllable::DescribeForUser.connect_same_thread (
			named, [&level] (boost::weak_ptr<Kiln::Controllable> c) {
				return c.lock () == level ? std::string ("Voc: Fader") : std::string ();
			});
		ASSERT_TRUE (proxy.button_press_handler (&ev));
		Gtk::Label* shown = dynamic_cast<Gtk::Label*> (find (proxy.prompter (), "MidiLearnControl"));
		ASSERT_TRUE (shown);
		EXPECT_EQ ("Voc: Fader: operate controller now", std::string (shown->get_text ()));
		dynamic_cast<Gtk::Button*> (find (proxy.prompter (), "MidiLearnCancel"))->clicked ();
		pump_rounds ();
	}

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
	EXPECT_EQ (4, l.stopped);
	EXPECT_FALSE (proxy.prompter ());
	pump_rounds ();

	/* a proxy that goes while it waits withdraws its request */
	{
		BindingProxy other (level);
		ASSERT_TRUE (other.button_press_handler (&ev));
	}
	EXPECT_EQ (5, l.stopped);
	pump_rounds ();
}

TEST (BindingProxy, TheWidgetsThatShowAControlLearnFromACtrlMiddleClick)
{
	init_toolkit ();
	boost::shared_ptr<Kiln::Controllable> level (new Level);
	Gtk::Adjustment adj (0.25, 0.0, 1.0, 0.05, 0.1, 0);
	HSliderController slider (&adj, level, 200, 20);
	SorrelKnob knob;
	knob.set_size_request (30, 30);
	knob.set_controllable (level);
	SorrelButton button ("M");
	button.set_controllable (level);
	struct {
		char const* name;
		Gtk::Widget* widget;
	} const widgets[] = { { "slider", &slider }, { "knob", &knob }, { "button", &button } };

	Learner l;
	for (auto const& w : widgets) {
		Gtk::Window win;
		win.add (*w.widget);
		win.move (0, 0);
		win.show_all ();
		ASSERT_TRUE (wait_for ([&] { return w.widget->get_mapped (); })) << w.name;
		int ox, oy;
		w.widget->get_window ()->get_origin (ox, oy);
		Gtk::Allocation const a = w.widget->get_allocation ();
		int const started = l.started;
		xdo_step ("mousemove " + std::to_string (ox + a.get_x () + a.get_width () / 2) + " " +
			  std::to_string (oy + a.get_y () + a.get_height () / 2));
		xdo_step ("keydown ctrl");
		xdo_step ("click 2");
		xdo_step ("keyup ctrl");
		EXPECT_EQ (started + 1, l.started) << w.name;
		level->LearningFinished (); /* EMIT SIGNAL */
		pump_rounds ();
		win.remove ();
	}
	EXPECT_DOUBLE_EQ (0.25, adj.get_value ()) << "the slider did not take the press as a move";
}
