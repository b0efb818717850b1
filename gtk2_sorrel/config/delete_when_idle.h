/* Deferred deletion of toolkit objects that end themselves: the object is
 * deleted from a one-shot idle callback, never inside its own handlers.
 * GUI thread only.
 */
#pragma once

#include <glibmm/main.h>

template <typename T>
bool
idle_delete (T* obj)
{
	delete obj;
	return false;
}

template <typename T>
void
delete_when_idle (T* obj)
{
	Glib::signal_idle ().connect (sigc::bind (sigc::ptr_fun (&idle_delete<T>), obj), Glib::PRIORITY_DEFAULT_IDLE);
}
