/* The session's solo bookkeeping. Non-audio threads: the routes'
 * controls, the options and the feeds change here, and the process thread
 * reads only what the routes' mute masters hold. */
#include "sorrel/session_solo.h"

#include <algorithm>
#include <deque>

#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_routes.h"

#include "feed_candidates.h"

namespace SORREL {

SessionSolo::SessionSolo (Session& s)
	: _session (s)
{
}

SessionSolo::~SessionSolo () {}

SessionSolo&
Session::solo ()
{
	return *_solo;
}

SessionSolo const&
Session::solo () const
{
	return *_solo;
}

// Self changes of either control end in update_route_solo_state. The connections are held in the
// graph's _feed_connections, so they last only as long as that list keeps them.
void
SessionSolo::watch_solo (Route& r)
{
	// Weak, so that the handler stored with the route's own control doesn't keep the route alive.
	boost::weak_ptr<Route> w = boost::dynamic_pointer_cast<Route> (r.shared_from_this ());
	if (r.solo_control ()) {
		r.solo_control ()->Changed.connect_same_thread (
			_session._graph->_feed_connections,
			[this, w] (bool self, Kiln::Controllable::GroupControlDisposition) {
				/* the counts this bookkeeping set are no news for it */
				if (self) {
					route_solo_changed (w);
				}
			});
	}
	if (r.solo_isolate_control ()) {
		r.solo_isolate_control ()->Changed.connect_same_thread (
			_session._graph->_feed_connections,
			[this] (bool self, Kiln::Controllable::GroupControlDisposition) {
				if (self) {
					update_route_solo_state ();
					IsolatedChanged (); /* EMIT SIGNAL */
				}
			});
	}
}

// Applies exclusive solo first, then recomputes, so the counts are taken from what is left soloed.
void
SessionSolo::route_solo_changed (boost::weak_ptr<Route> w)
{
	boost::shared_ptr<Route> r = w.lock ();
	if (!r) {
		return;
	}
	// The lock must be recursive: update_route_solo_state takes it again on this thread.
	Glib::Threads::RecMutex::Lock lm (_solo_lock);
	if (Config->get_exclusive_solo () && !_clearing_for_exclusive && r->solo_control ()->self_soloed ()) {
		RouteGroup* g = r->route_group ();
		const bool grouped = g && g->is_active () && g->is_solo ();
		// Clearing the others can bring this handler back through their Changed signals; the flag
		// keeps such a nested call from starting another round of clearing.
		_clearing_for_exclusive = true;
		boost::shared_ptr<RouteList> const routes = _session.routes ().get_routes ();
		for (auto const& o : *routes) {
			if (o == r || !o->solo_control () || !o->solo_control ()->self_soloed ()) {
				continue;
			}
			// Members of the route's group keep their solo, but only while the group is active and
			// shares solo.
			if (grouped && o->route_group () == g) {
				continue;
			}
			o->solo_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		}
		_clearing_for_exclusive = false;
	}
	update_route_solo_state ();
}

// Recomputes everything from the controls' own states instead of adjusting old counts, so an extra
// call doesn't count a solo twice.
void
SessionSolo::update_route_solo_state ()
{
	Glib::Threads::RecMutex::Lock lm (_solo_lock);
	boost::shared_ptr<RouteList> rl = _session.routes ().get_routes ();
	// The copy fixes the order: an index into routes is also the index into the edge lists and the
	// counts below.
	const std::vector<boost::shared_ptr<Route>> routes (rl->begin (), rl->end ());
	const size_t n = routes.size ();
	const bool listen = Config->get_solo_control_is_listen_control ();

	/* who feeds whom, straight: found only for a solo or an isolate,
	 * which most changes of a large session come without */
	std::vector<std::vector<size_t>> out (n), in (n);
	bool have_edges = false;
	// Runs at most once a pass. The candidates only narrow the pairs; feeds decides whether an
	// edge exists.
	auto find_edges = [&] () {
		if (have_edges) {
			return;
		}
		have_edges = true;
		const std::vector<std::vector<size_t>> candidates = feed_candidates (routes);
		for (size_t a = 0; a < n; ++a) {
			for (size_t b : candidates[a]) {
				if (a != b && routes[a]->feeds (*routes[b])) {
					out[a].push_back (b);
					in[b].push_back (a);
				}
			}
		}
	};
	/* every route reached from `from` along the edges, once each */
	auto reach = [n] (size_t from, std::vector<std::vector<size_t>> const& edges, std::vector<uint32_t>& count) {
		// The start is marked seen, so a feedback loop never counts a route as its own feeder.
		// Where A feeds B and C and both feed D, a solo on A adds 1 to D, not 2.
		std::vector<bool> seen (n, false);
		std::deque<size_t> todo { from };
		seen[from] = true;
		while (!todo.empty ()) {
			const size_t i = todo.front ();
			todo.pop_front ();
			for (size_t j : edges[i]) {
				if (!seen[j]) {
					seen[j] = true;
					++count[j];
					todo.push_back (j);
				}
			}
		}
	};

	// Each entry counts the soloed or isolated routes that reach it. With T1 and T2 feeding bus B,
	// and B feeding M, a solo on T1 gives upstream 1 for B and M and leaves T2 at 0; a solo on B
	// gives upstream 1 for M and downstream 1 for T1 and T2.
	std::vector<uint32_t> upstream (n, 0), downstream (n, 0), isolated_up (n, 0);
	uint32_t soloed = 0, isolated = 0;
	for (size_t i = 0; i < n; ++i) {
		boost::shared_ptr<SoloControl> sc = routes[i]->solo_control ();
		if (sc && (sc->self_soloed () || sc->soloed_by_masters ())) {
			++soloed;
			if (!listen) {
				/* what it feeds passes it on; what feeds it is heard in it */
				find_edges ();
				reach (i, out, upstream);
				reach (i, in, downstream);
			}
		}
		boost::shared_ptr<SoloIsolateControl> ic = routes[i]->solo_isolate_control ();
		if (ic && ic->self_solo_isolated ()) {
			++isolated;
			find_edges ();
			reach (i, out, isolated_up);
		}
	}
	const bool soloing = !listen && soloed > 0;
	// A negative setting is taken as 0.
	const gain_t solo_mute_gain = std::max (0.f, Config->get_solo_mute_gain ());
	const bool mute_override = Config->get_solo_mute_override ();

	for (size_t i = 0; i < n; ++i) {
		Route& r = *routes[i];
		if (!r.solo_control () || !r.mute_master ()) {
			continue;
		}
		// These counts must be set before heard is worked out, so that the controls are asked with
		// this pass's numbers, not the last one's.
		r.solo_control ()->set_soloed_by_others (upstream[i], downstream[i]);
		r.solo_isolate_control ()->set_solo_isolated_by_upstream (isolated_up[i]);
		const bool heard = r.solo_control ()->soloed () || r.solo_isolate_control ()->solo_isolated () ||
				   r.is_master () || r.is_monitor ();
		// In listen mode soloing is false, so no route is muted for another's solo.
		const bool by_others = soloing && !heard;
		r.mute_master ()->set_solo_state (by_others, mute_override && !listen && r.solo_control ()->soloed (),
						  solo_mute_gain);
	}
	_listen_cnt.store (listen ? soloed : 0);
	_session.graph ().update_listening (routes, listen);
	_solo_isolated_cnt.store (isolated);
	// The exchange yields the former state, so SoloActive goes out only when soloing starts or
	// ends, while SoloChanged follows every pass. Both are emitted with _solo_lock held.
	const bool was = _soloing.exchange (soloing);
	if (was != soloing) {
		SoloActive (soloing); /* EMIT SIGNAL */
	}
	SoloChanged (); /* EMIT SIGNAL */
}

void
SessionSolo::cancel_all_solo ()
{
	boost::shared_ptr<ControlList> cl (new ControlList);
	boost::shared_ptr<RouteList> const routes = _session.routes ().get_routes ();
	for (auto const& r : *routes) {
		if (r->solo_control ()) {
			cl->push_back (r->solo_control ());
		}
	}
	/* the solo-safe routes refuse */
	_session.routes ().set_controls (cl, 0.0, Kiln::Controllable::NoGroup);
	update_route_solo_state ();
}

// Replaces the solo set by the previous call. After routes 1 and 2, a call with 2 and 3 clears 1,
// sets 2 and 3 and remembers those. With new_state false the list is ignored and all remembered
// routes are cleared.
void
SessionSolo::solo_selection (StripableList const& list, bool new_state)
{
	boost::shared_ptr<ControlList> on (new ControlList), off (new ControlList);
	std::set<Kiln::ID> now;
	if (new_state) {
		for (boost::shared_ptr<Stripable> const& s : list) {
			boost::shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (s);
			if (r && r->solo_control ()) {
				on->push_back (r->solo_control ());
				now.insert (r->id ());
			}
		}
	}
	// Ids are remembered, not pointers, so a route gone since then is looked up in vain and
	// skipped.
	for (Kiln::ID const& id : _solo_selection) {
		boost::shared_ptr<Route> r = _session.routes ().route_by_id (id);
		if (r && r->solo_control () && !now.count (id)) {
			off->push_back (r->solo_control ());
		}
	}
	_solo_selection = now;
	_session.routes ().set_controls (off, 0.0, Kiln::Controllable::NoGroup);
	_session.routes ().set_controls (on, 1.0, Kiln::Controllable::NoGroup);
	update_route_solo_state ();
}

} // namespace SORREL
