/* RouteUI: the base of every view of one track or bus.
 *
 * It holds the bound route and its session, follows the route's property
 * and name changes (delivered in the GUI thread) and, when asked to,
 * deletes the view when the route goes from the session. GUI thread only.
 *
 * Only what the console sections need is here so far: the route buttons,
 * their menus and the mute and solo handling come with the track and bus
 * lanes. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gdkmm/color.h>
#include <sigc++/trackable.h>

#include "kiln/property_basics.h"
#include "kiln/signals.h"
#include "sorrel/route.h"
#include "sorrel/session_handle.h"

namespace SORREL {
class Track;
}

class RouteUI : public virtual SORREL::SessionHandlePtr, public virtual sigc::trackable
{
  public:
	explicit RouteUI (SORREL::Session*);
	virtual ~RouteUI ();

	virtual void set_route (boost::shared_ptr<SORREL::Route>);
	virtual void set_button_names () = 0;
	virtual void set_color (uint32_t);
	virtual void route_property_changed (Kiln::PropertyChange const&) = 0;
	virtual void route_active_changed () {}
	virtual void route_color_changed () {}

	void init ();

	boost::shared_ptr<SORREL::Route> route () const { return _route; }
	bool is_track () const;
	/* the route as a track; empty for a bus or without a route */
	boost::shared_ptr<SORREL::Track> track () const;
	Gdk::Color                       route_color () const;

	void session_going_away () override;

  protected:
	/* deletes the view (from the GUI event loop, after its route went) */
	void self_delete ();

	boost::shared_ptr<SORREL::Route> _route;
	/* true: the view goes when its route goes */
	bool                       _self_delete = false;
	Kiln::ScopedConnectionList _route_connections;

  private:
	void route_going_away ();
};
