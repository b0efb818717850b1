/* AxisView: the common base of every view that stands for one track, bus,
 * VCA or automated parameter (editor lanes, mixer strips): its name,
 * colour, the engine stripable it shows, an optional automation control,
 * the id its GUI state is stored under, and a selected state.
 *
 * AxisViewProvider: how a selection finds the view of an engine object;
 * the editor and the mixer implement it.
 *
 * GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gdkmm/color.h>

#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

#include "lanes/selectable.h"

namespace SORREL {
class AutomationControl;
class Stripable;
} // namespace SORREL

class AxisView : public virtual Kiln::ScopedConnectionList,
		 public virtual SORREL::SessionHandlePtr,
		 public virtual Selectable
{
public:
	AxisView () {}
	virtual ~AxisView () {}

	virtual std::string name () const = 0;
	virtual Gdk::Color color () const = 0;
	virtual boost::shared_ptr<SORREL::Stripable> stripable () const = 0;
	/* automation lanes give their control; every other view none */
	virtual boost::shared_ptr<SORREL::AutomationControl> control () const
	{
		return boost::shared_ptr<SORREL::AutomationControl> ();
	}
	virtual std::string state_id () const = 0;
	void set_selected (bool yn) override { Selectable::set_selected (yn); }
};

class AxisViewProvider
{
public:
	virtual ~AxisViewProvider () {}
	virtual AxisView* axis_view_by_stripable (boost::shared_ptr<SORREL::Stripable>) const = 0;
	virtual AxisView* axis_view_by_control (boost::shared_ptr<SORREL::AutomationControl>) const = 0;
};
