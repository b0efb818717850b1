/* BindingProxy: ties a widget to the controllable it shows, for binding
 * a control surface to it (MIDI learn).
 *
 * The bind action is a press of the bind button with the bind modifiers
 * (middle button with Control unless set otherwise). Learning needs the
 * control-surface layer; without one a bind action is not taken and the
 * widget handles the press itself. GUI thread only.
 */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gdk/gdk.h>
#include <sigc++/trackable.h>

#include "kiln/controllable.h"

namespace SorrelWidgets {

class BindingProxy : public sigc::trackable
{
public:
	BindingProxy () {}
	explicit BindingProxy (boost::shared_ptr<Kiln::Controllable> c)
		: controllable (c)
	{
	}
	virtual ~BindingProxy () {}

	void set_controllable (boost::shared_ptr<Kiln::Controllable> c) { controllable = c; }
	boost::shared_ptr<Kiln::Controllable> get_controllable () const { return controllable; }

	/* true when the press started learning */
	bool button_press_handler (GdkEventButton*);

	static bool is_bind_action (GdkEventButton*);
	static void set_bind_button_state (guint button, guint statemask);

private:
	boost::shared_ptr<Kiln::Controllable> controllable;

	static guint bind_button;
	static guint bind_statemask;
};

} // namespace SorrelWidgets
