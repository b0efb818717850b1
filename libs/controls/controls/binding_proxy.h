/* BindingProxy: ties a widget to the controllable it shows, for binding
 * a control surface to it (MIDI learn).
 *
 * The bind action is a press of the bind button with the bind modifiers
 * (middle button with Control unless set otherwise). It asks the control
 * surfaces to learn the controllable (Kiln::Controllable::StartLearning);
 * when one does, a small window near the pointer says to operate the
 * controller, shows what the control is bound to already and offers to
 * forget that, and goes when the surface has learned (or forgotten) or the
 * user cancels. Without a surface that learns, the press is not taken and
 * the widget handles it itself. GUI thread only.
 */
#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>
#include <gdk/gdk.h>
#include <sigc++/trackable.h>

#include <kiln/scoped_connections.h>

#include "kiln/controllable.h"

namespace Gtk {
class Button;
class Label;
class Window;
} // namespace Gtk

namespace SorrelWidgets {

class BindingProxy : public sigc::trackable
{
public:
	BindingProxy ();
	explicit BindingProxy (boost::shared_ptr<Kiln::Controllable> c);
	virtual ~BindingProxy ();

	void set_controllable (boost::shared_ptr<Kiln::Controllable> c);
	boost::shared_ptr<Kiln::Controllable> get_controllable () const { return controllable; }

	/* true when the press started learning */
	bool button_press_handler (GdkEventButton*);

	static bool is_bind_action (GdkEventButton*);
	static void set_bind_button_state (guint button, guint statemask);

	/* the learn window while it is up, else null (for tests) */
	Gtk::Window* prompter () const { return _prompter.get (); }

private:
	boost::shared_ptr<Kiln::Controllable> controllable;

	static guint bind_button;
	static guint bind_statemask;

	bool learn ();
	void learning_finished ();
	void cancel ();
	void forget ();
	bool prompter_key (GdkEventKey*);
	void close_prompter ();

	std::unique_ptr<Gtk::Window> _prompter;
	Kiln::ScopedConnection _learning_connection;
};

} // namespace SorrelWidgets
