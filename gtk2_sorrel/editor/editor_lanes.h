/* EditorLanes: the editor's lane list. Builds a lane for each track, bus
 * and VCA of the session as they come (none for the monitor bus, the
 * auditioner and foldback busses), drops them as they go, keeps the list
 * in presentation order and lays it out top to bottom, held back while a
 * RedisplaySuspension lives. The list itself stays the editor's
 * (get_track_views ()). The editor makes and owns it. GUI thread only.
 */
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "editor/editor_component.h"

namespace SORREL {
class Route;
class Stripable;
class VCA;
} // namespace SORREL

class RouteTimeAxisView;
class TimeAxisView;

class EditorLanes : public EditorComponent, public sigc::trackable
{
public:
	explicit EditorLanes (Editor*);

	/* lanes for these, in presentation order (the list is sorted) */
	void add_stripables (SORREL::StripableList&);
	void add_routes (SORREL::RouteList&);
	void vcas_added (std::list<boost::shared_ptr<SORREL::VCA>>&);
	/* RouteAdded and RouteRemoved: the routes without a lane, the lanes without a route */
	void routes_added ();
	void routes_removed ();
	/* the lane list in presentation order, laid out again */
	void sync_track_view_list_and_routes ();
	void queue_lane_sync ();
	/* delete every lane, and the list */
	void drop_lanes ();
	/* the lanes' level meters read new peaks (super-rapid timer) */
	void update_lane_meters ();

	void suspend_route_redisplay ();
	void resume_route_redisplay ();
	/* the lane list is asked to redisplay; held back while suspended */
	void redisplay_track_views ();
	bool route_redisplay_suspended () const { return _route_redisplay_suspended; }
	uint64_t route_redisplays () const { return _route_redisplays; }

private:
	/* the lane of the route's kind, not yet bound to it */
	RouteTimeAxisView* new_route_lane (boost::shared_ptr<SORREL::Route>);
	/* the new lane; none when the VCA has one */
	TimeAxisView* add_vca_lane (boost::shared_ptr<SORREL::VCA>);
	void follow_lane_order (boost::shared_ptr<SORREL::Stripable>);

	Kiln::ScopedConnectionList _lane_order_connections;
	sigc::connection _lane_sync_connection;
	bool _route_redisplay_suspended = false;
	bool _route_redisplay_requested = false;
	uint64_t _route_redisplays = 0;
};
