#include "controls/binding_proxy.h"

namespace SorrelWidgets {

guint BindingProxy::bind_button = 2;
guint BindingProxy::bind_statemask = GDK_CONTROL_MASK;

void
BindingProxy::set_bind_button_state (guint button, guint statemask)
{
	bind_button = button;
	bind_statemask = statemask;
}

bool
BindingProxy::is_bind_action (GdkEventButton* ev)
{
	guint const relevant = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_MOD4_MASK;
	return ev->button == bind_button && (ev->state & relevant) == bind_statemask;
}

bool
BindingProxy::button_press_handler (GdkEventButton* ev)
{
	if (!controllable || !is_bind_action (ev)) {
		return false;
	}
	/* no control-surface layer to learn with: the widget keeps the press */
	return false;
}

} // namespace SorrelWidgets
