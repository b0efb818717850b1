/* Tessera::ControlSet: the controls of an object by parameter.

   Every sequence and every automatable engine object is one (a virtual
   base). add_control() also ties the control's list notices to the hooks
   control_list_marked_dirty and control_list_interpolation_changed, which
   do nothing here. The map is guarded by control_lock() (a writer of a
   sequence takes the sequence lock first, then this one).

   control(), add_control and clear_controls lock; controls_empty and the
   hooks take no lock. All may allocate except the hooks. */

#ifndef TESSERA_CONTROL_SET_H
#define TESSERA_CONTROL_SET_H

#include <map>

#include <boost/shared_ptr.hpp>
#include <glibmm/threads.h>

#include <kiln/scoped_connections.h>

#include <tessera/control.h>
#include <tessera/control_list.h>
#include <tessera/parameter.h>

namespace Tessera {

class ControlSet
{
public:
	typedef std::map<Parameter, boost::shared_ptr<Control>> Controls;

	ControlSet () {}
	ControlSet (ControlSet const&) = delete;
	ControlSet& operator= (ControlSet const&) = delete;
	virtual ~ControlSet () {}

	virtual boost::shared_ptr<Control> control_factory (Parameter const& id) = 0;

	/* the control for id; made through control_factory when asked to */
	boost::shared_ptr<Control> control (Parameter const& id, bool create_if_missing = false);

	virtual void add_control (boost::shared_ptr<Control>);
	virtual bool controls_empty () const { return _controls.size () == 0; }
	virtual void clear_controls ();

	virtual void control_list_marked_dirty () {}
	virtual void control_list_interpolation_changed (Parameter, ControlList::InterpolationStyle) {}

	Controls& controls () { return _controls; }
	Controls const& controls () const { return _controls; }

	Glib::Threads::Mutex& control_lock () const { return _control_lock; }

protected:
	mutable Glib::Threads::Mutex _control_lock;
	Controls _controls;
	Kiln::ScopedConnectionList _control_connections;
	Kiln::ScopedConnectionList _list_connections;
};

} // namespace Tessera

#endif
