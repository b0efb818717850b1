/* SessionSolo: the session's solo, listen and solo-isolate bookkeeping,
 * owned by the session (Session::solo ()). Non-audio threads. */

#pragma once

#include <atomic>
#include <cstdint>
#include <set>

#include <boost/weak_ptr.hpp>

#include <glibmm/threads.h>

#include <kiln/id.h>
#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class Route;
class Session;

class SessionSolo
{
public:
	explicit SessionSolo (Session&);
	~SessionSolo ();

	SessionSolo (SessionSolo const&) = delete;
	SessionSolo& operator= (SessionSolo const&) = delete;

	/* A route soloed by itself silences, at its mute points and down to
	 * "solo-mute-gain", every route that is not soloed itself, not
	 * downstream of a soloed route (fed by it, so its signal reaches the
	 * outputs), not upstream of one (feeding it, so a soloed bus hears its
	 * sources) and not solo-isolated or downstream of an isolated route;
	 * the master and monitor busses are never silenced. With
	 * "solo-mute-override" a soloed route's own mute gives way. With
	 * "exclusive-solo" soloing a route unsolos every other (but the members
	 * of its group when the group shares solo). With
	 * "solo-control-is-listen-control" a solo control is the route's listen
	 * instead: counted by listening(), muting nothing; the listened routes
	 * reach the monitor bus after their fader ("listen-position" AFL) or
	 * before it (PFL), and the main mix stays as it is. */
	bool soloing () const { return _soloing.load (); }
	bool listening () const { return _listen_cnt.load () > 0; }
	/* some route is solo-isolated by itself */
	bool solo_isolated () const { return _solo_isolated_cnt.load () > 0; }
	/* every solo off, but the solo-safe routes' */
	void cancel_all_solo ();
	/* Solo selection: with new_state the listed routes are soloed and the
	 * ones an earlier solo selection soloed that are not listed lose their
	 * solo; without it, or with an empty list, the solo selection ends. */
	void solo_selection (StripableList const&, bool new_state);
	bool solo_selection_active () const { return !_solo_selection.empty (); }
	/* whether something is soloed (in place) now; told when it changes */
	Kiln::Signal1<void, bool> SoloActive;
	/* a route's solo, listen or isolate state changed */
	Kiln::Signal0<void> SoloChanged;
	/* a route's own solo-isolate switch changed (after SoloChanged) */
	Kiln::Signal0<void> IsolatedChanged;
	/* a track's monitoring choice changed */
	Kiln::Signal0<void> MonitorChanged;
	/* the solo state of every route worked out anew from the self-solos,
	 * the isolations and the feeds; the session calls it on every change
	 * of them */
	void update_route_solo_state ();

private:
	friend class Session;
	/* new routes are watched as they are added */
	friend class SessionRoutes;

	/* follows the route's solo and solo-isolate controls */
	void watch_solo (Route&);
	void route_solo_changed (boost::weak_ptr<Route>);

	Session& _session;
	std::atomic<bool> _soloing { false };
	/* the routes the solo selection soloed (GUI thread) */
	std::set<Kiln::ID> _solo_selection;
	std::atomic<uint32_t> _listen_cnt { 0 };
	std::atomic<uint32_t> _solo_isolated_cnt { 0 };
	bool _clearing_for_exclusive = false;
	Glib::Threads::RecMutex _solo_lock;
};

} // namespace SORREL
