/* SessionGraph: the session's process graph, its routes sorted by their
 * feeds and handed to the process thread, which plays it every block
 * (alone, or with the workers of its pool side by side), with what the
 * graph's builder reads (the routes listened to) and the batches of
 * connections that call for one new graph, owned by the session
 * (Session::graph ()). process_routes and run_node are the process
 * thread's (and its workers'); the rest is for non-audio threads. */

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/scoped_connections.h>
#include <kiln/signals.h>

#include "sorrel/process_graph.h"
#include "sorrel/rcu.h"
#include "sorrel/types.h"

namespace SORREL {

class Route;
class Session;

class SessionGraph
{
public:
	explicit SessionGraph (Session&);
	~SessionGraph ();

	SessionGraph (SessionGraph const&) = delete;
	SessionGraph& operator= (SessionGraph const&) = delete;

	/* held while the process graph is made from the routes, and by a route
	 * while its channels or ports change shape: a rebuild in another
	 * thread never reads a route half reshaped */
	std::recursive_mutex& graph_lock () { return _graph_lock; }
	/* automation: a master was made, removed, assigned or unassigned:
	 * the process thread plays the masters' gains anew */
	void vca_assignments_changed () { rebuild_process_graph (false); }
	/* a route's foldback send was made or removed: the graph feeds it anew */
	void foldback_sends_changed () { rebuild_process_graph (); }

	/* After every sort of the routes by their feeds, in the thread that
	 * changed them: the feeds form a loop, or they do not. */
	static Kiln::Signal0<void> FeedbackDetected;
	static Kiln::Signal0<void> SuccessfulGraphSort;

	/* Routes made in a batch: what the connections their ports make
	 * meanwhile call for (a new graph, RoutesReconnected) is done once,
	 * when the batch ends, not once a connection */
	struct ConnectionBatch {
		explicit ConnectionBatch (SessionGraph& g)
			: _g (g)
		{
			_g._connection_batch.fetch_add (1);
		}
		~ConnectionBatch () { _g.end_connection_batch (); }
		ConnectionBatch (ConnectionBatch const&) = delete;
		ConnectionBatch& operator= (ConnectionBatch const&) = delete;
		SessionGraph& _g;
	};

private:
	/* the session and its parts rebuild the graph and follow the routes */
	friend class Session;
	friend class SessionButler;
	friend class SessionLatency;
	friend class SessionRender;
	friend class SessionRoutes;
	friend class SessionSends;
	friend class SessionSolo;

	/* sorts the routes by their feeds and hands the result to the
	 * process thread */
	void rebuild_process_graph (bool tell = true);
	void watch_feeds (Route&);
	/* the listened routes and their tap handed to the graph's builder */
	void update_listening (std::vector<boost::shared_ptr<Route>> const&, bool listen);
	/* whether the connection change concerns a route's port */
	void port_connection_changed (std::string const& a, std::string const& b);
	void end_connection_batch ();

	void process_routes (pframes_t nframes, samplepos_t pos, bool rolling);
	/* one route's block and its feeds: into the routes fed, or into the
	 * feeds' stages when routes run in parallel */
	void run_route (ProcessGraph const&, ProcessGraph::Node const&, samplepos_t pos, pframes_t nframes,
			bool rolling, bool staged);
	/* a worker's (or the process thread's) turn at node k of the cycle */
	static void run_node (void* graph, uint32_t k, bool staged);

	Session& _session;
	/* what the process thread plays: rebuild_process_graph's work */
	SerializedRCUManager<ProcessGraph> _process_graph;
	/* the workers that run routes side by side, none when in series */
	std::unique_ptr<ProcessPool> _process_pool;
	Kiln::ScopedConnection _block_size_connection;
	Kiln::ScopedConnection _port_order_connection;
	Kiln::ScopedConnection _reconnect_connection;
	/* the cycle the workers are in, set by the process thread before */
	ProcessGraph const* _rt_cycle_graph = nullptr;
	samplepos_t _rt_cycle_pos = 0;
	pframes_t _rt_cycle_frames = 0;
	bool _rt_cycle_rolling = false;
	bool _rt_cycle_in_process = false;

	/* the routes the monitor bus listens to, and where it takes them;
	 * read by the process graph's builder */
	mutable std::mutex _listen_lock;
	std::set<Route const*> _listened;
	bool _listen_pre = false;

	std::atomic<int> _connection_batch { 0 };
	std::mutex _batch_lock;
	std::recursive_mutex _graph_lock;
	bool _batch_graph = false;
	std::vector<std::pair<std::string, std::string>> _batch_changes;

	/* last: the routes' feed controls are gone before it; the session
	 * drops it last thing before its own members go */
	Kiln::ScopedConnectionList _feed_connections;
};

} // namespace SORREL
