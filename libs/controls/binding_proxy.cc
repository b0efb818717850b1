/*
 * Runs one round of MIDI learn for a widget's controllable. A bind press goes through
 * button_press_handler () to learn (), which asks the surfaces and, if accepted, puts up _prompter
 * and listens for LearningFinished. Finishing, cancelling and forgetting all end in close_prompter
 * (). A non-null _prompter means a round is in progress. The bind button and its modifiers are
 * static, so one setting holds for all proxies.
 */
#include "controls/binding_proxy.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "guikit/gtk_ui.h"

namespace SorrelWidgets {

guint BindingProxy::bind_button = 2;
guint BindingProxy::bind_statemask = GDK_CONTROL_MASK;

BindingProxy::BindingProxy () {}

BindingProxy::BindingProxy (boost::shared_ptr<Kiln::Controllable> c)
	: controllable (c)
{
}

BindingProxy::~BindingProxy ()
{
	if (_prompter) {
		cancel ();
	}
}

void
BindingProxy::set_controllable (boost::shared_ptr<Kiln::Controllable> c)
{
	// Must come before the assignment, because cancel () stops learning on the controllable still
	// stored. Setting the same one again leaves the window up.
	if (_prompter && c != controllable) {
		/* what was being learned is no longer this widget's */
		cancel ();
	}
	controllable = c;
}

void
BindingProxy::set_bind_button_state (guint button, guint statemask)
{
	bind_button = button;
	bind_statemask = statemask;
}

bool
BindingProxy::is_bind_action (GdkEventButton* ev)
{
	// Other state bits, such as Caps Lock, are masked out and do not spoil a match. The four kept
	// must match exactly: Control with Shift is not Control alone.
	guint const relevant = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_MOD4_MASK;
	return ev->button == bind_button && (ev->state & relevant) == bind_statemask;
}

bool
BindingProxy::button_press_handler (GdkEventButton* ev)
{
	if (!controllable || !is_bind_action (ev)) {
		return false;
	}
	return learn ();
}

bool
BindingProxy::learn ()
{
	// A second bind press during a round raises the window and does not start learning again.
	if (_prompter) {
		_prompter->present ();
		return true;
	}
	boost::optional<bool> taken = Kiln::Controllable::StartLearning (controllable);
	// An empty result and a false one are treated alike.
	if (!taken || !*taken) {
		/* no surface to learn with: the widget keeps the press */
		return false;
	}
	boost::optional<std::string> bound = Kiln::Controllable::DescribeBinding (controllable);
	boost::optional<std::string> const known = Kiln::Controllable::DescribeForUser (controllable);
	std::string const name = known && !known->empty () ? *known : controllable->name ();

	_prompter.reset (new Gtk::Window (Gtk::WINDOW_TOPLEVEL));
	Gtk::Window& w = *_prompter;
	w.set_title ("MIDI Learn");
	w.set_name ("MidiLearnPrompter");
	w.set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	w.set_position (Gtk::WIN_POS_MOUSE);
	w.set_keep_above (true);
	w.set_resizable (false);
	w.set_border_width (8);
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox (false, 6));
	Gtk::Label* what = Gtk::manage (new Gtk::Label ());
	what->set_name ("MidiLearnControl");
	// The name is escaped because a character such as "&" or "<" in it would break the markup.
	what->set_markup ("<b>" + Glib::Markup::escape_text (name) + "</b>: operate controller now");
	box->pack_start (*what, false, false);
	if (bound && !bound->empty ()) {
		Gtk::Label* has = Gtk::manage (new Gtk::Label ("Bound to:\n" + *bound));
		has->set_name ("MidiLearnBinding");
		has->set_alignment (0.0, 0.5);
		box->pack_start (*has, false, false);
	}
	Gtk::HButtonBox* buttons = Gtk::manage (new Gtk::HButtonBox (Gtk::BUTTONBOX_END, 6));
	if (bound && !bound->empty ()) {
		Gtk::Button* f = Gtk::manage (new Gtk::Button ("Forget"));
		f->set_name ("MidiLearnForget");
		f->signal_clicked ().connect (sigc::mem_fun (*this, &BindingProxy::forget));
		buttons->pack_start (*f);
	}
	Gtk::Button* c = Gtk::manage (new Gtk::Button ("Cancel"));
	c->set_name ("MidiLearnCancel");
	c->signal_clicked ().connect (sigc::mem_fun (*this, &BindingProxy::cancel));
	buttons->pack_start (*c);
	box->pack_start (*buttons, false, false);
	w.add (*box);
	// The false connects this ahead of the default handler, so Escape is seen before the window's
	// own key handling.
	w.signal_key_press_event ().connect (sigc::mem_fun (*this, &BindingProxy::prompter_key), false);
	w.signal_delete_event ().connect ([this] (GdkEventAny*) {
		/* idle: the window is not deleted inside its own handler */
		Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &BindingProxy::cancel));
		// True stops GTK from destroying the window itself; _prompter owns it.
		return true;
	});

	/* the surface tells from its own thread; the window goes in ours (a
	 * widget shown without the GUI's loop hears it where it is told) */
	if (Guikit::UI* ui = Guikit::UI::instance ()) {
		controllable->LearningFinished.connect (
			_learning_connection, invalidator (*this), [this] () { learning_finished (); }, ui);
	} else {
		controllable->LearningFinished.connect_same_thread (_learning_connection,
								    [this] () { learning_finished (); });
	}
	w.show_all ();
	return true;
}

bool
BindingProxy::prompter_key (GdkEventKey* ev)
{
	if (ev->keyval == GDK_KEY_Escape) {
		cancel ();
		return true;
	}
	return false;
}

void
BindingProxy::learning_finished ()
{
	close_prompter ();
}

void
BindingProxy::cancel ()
{
	// Lets the idle call queued by the delete handler arrive after the round has already ended.
	if (!_prompter) {
		return;
	}
	Kiln::Controllable::StopLearning (controllable);
	close_prompter ();
}

void
BindingProxy::forget ()
{
	Kiln::Controllable::StopLearning (controllable);
	Kiln::Controllable::ClearLearning (controllable);
	close_prompter ();
}

void
BindingProxy::close_prompter ()
{
	// Disconnected first, so a later LearningFinished cannot close the window of another round.
	_learning_connection.disconnect ();
	if (_prompter) {
		_prompter->hide ();
		/* a button of the window may be in its click handler still */
		Gtk::Window* w = _prompter.release ();
		// The lambda holds only the window, so the deletion does not depend on this proxy still
		// existing. _prompter is already null by now, and a new round may begin before the old
		// window is deleted.
		Glib::signal_idle ().connect_once ([w] () { delete w; });
	}
}

} // namespace SorrelWidgets
