/*
 * Keeps controls by parameter, creating them on request, and forwards changes of their lists to
 * the set. _control_lock guards the map alone, so factories and signal connections run without it.
 */
#include <tessera/control_set.h>

using namespace Tessera;

boost::shared_ptr<Control>
ControlSet::control (Parameter const& id, bool create_if_missing)
{
	{
		Glib::Threads::Mutex::Lock lm (_control_lock);
		Controls::const_iterator i = _controls.find (id);
		if (i != _controls.end ()) {
			return i->second;
		}
	}
	if (!create_if_missing) {
		return boost::shared_ptr<Control> ();
	}
	// Called with the lock released, since add_control () takes it again. The factory may return
	// null, which is passed on.
	boost::shared_ptr<Control> c = control_factory (id);
	if (c) {
		add_control (c);
	}
	return c;
}

void
ControlSet::add_control (boost::shared_ptr<Control> ac)
{
	{
		Glib::Threads::Mutex::Lock lm (_control_lock);
		_controls[ac->parameter ()] = ac;
	}
	boost::shared_ptr<ControlList> l = ac->list ();
	if (l) {
		// Copied into the handler below, so it does not depend on the control staying alive.
		Parameter const p = ac->parameter ();
		l->Dirty.connect_same_thread (_list_connections, [this] () { control_list_marked_dirty (); });
		l->InterpolationChanged.connect_same_thread (
			_list_connections,
			[this, p] (ControlList::InterpolationStyle s) { control_list_interpolation_changed (p, s); });
	}
}

void
ControlSet::clear_controls ()
{
	_control_connections.drop_connections ();
	_list_connections.drop_connections ();
	// Declared outside the lock's scope: the controls let go here are released only after
	// unlocking.
	Controls gone;
	{
		Glib::Threads::Mutex::Lock lm (_control_lock);
		gone.swap (_controls);
	}
}
