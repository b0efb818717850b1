/* ProcessGraph: the session's routes in the order the process thread plays
 * them, every route after the routes that feed it, each with the feeds it
 * sends on (the sends into mix busses and the master assignment).
 *
 * Built by SessionGraph::rebuild_process_graph in a non-audio thread whenever
 * the routes or their feeds change, and handed to the process thread
 * through an RCU holder; it holds the routes, so a route taken out of the
 * session lives until no process cycle can still reach it. The process
 * thread only reads it, but for the schedule's counters and the feeds'
 * stages, which are its own (and its workers') during a cycle. */
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/process_pool.h"
#include "sorrel/types.h"

namespace SORREL {

class FoldbackSend;
class InternalSend;
class Panner;

/* A feed's signal for one block, as it would be mixed into the route it
 * goes to, kept until that route's turn when routes run side by side and
 * the feeds before it in its run (FeedSum) were not in yet: the route
 * adds it in its place, which keeps the sums the serial order's. */
struct FeedStage {
	FeedStage (uint32_t channels, pframes_t frames);
	std::vector<std::vector<Sample>> bufs;
	std::vector<Sample*> ptrs;
	/* the channels of this block; written by the feeder, read by the
	 * receiver after it */
	uint32_t n = 0;
};

/* The feeds into a route come in runs of a few (feeds_per_sum), in the
 * graph's order, each run added up in that order where it lands: the
 * first run into the route's input, every other into a sum of its own
 * that the route adds to its input, in their order, at its turn. The
 * sums come out the same whether the feeders run in series or side by
 * side: a feeder adds its feed at once when the feeds of the run before
 * it are in, else it leaves it in its stage, which the route adds in its
 * place. So a route fed by many never adds them all up itself, nor reads
 * them from the stages of every thread. */
struct FeedSum {
	/* no buffers for a route's first run, which lands in its input */
	FeedSum (uint32_t channels, pframes_t frames);
	std::vector<std::vector<Sample>> bufs;
	std::vector<Sample*> ptrs;
	/* side by side: the run's feeds in so far this block, counted by the
	 * feeder that adds the next; set back by the route that reads it */
	std::atomic<uint32_t> in { 0 };
};

/* A feed's delay, which lines it up with the other feeds of the route it
 * goes to: made in a non-audio thread, run by the process thread. */
class FeedDelay
{
public:
	FeedDelay (uint32_t channels, samplecnt_t delay);
	samplecnt_t delay () const { return _delay; }
	uint32_t channels () const { return (uint32_t) _lines.size (); }
	/* audio thread: the block delayed, in buffers of its own */
	Sample const* const* run (Sample const* const* chans, uint32_t n, pframes_t nframes);
	/* with no block under way: silence again */
	void clear ();

private:
	samplecnt_t _delay;
	size_t _size;
	size_t _write = 0;
	std::vector<std::vector<Sample>> _lines;
	std::vector<std::vector<Sample>> _out;
	std::vector<Sample const*> _out_ptrs;
};

/* A feed that closes a loop of feeds, allowed by its send: what the
 * sender gives in one block reaches the receiver in the next, whichever
 * of the two plays first. The sender writes one side while the receiver
 * reads the other; the process thread turns them over after the routes
 * of a cycle have played. */
class LateFeed
{
public:
	explicit LateFeed (uint32_t channels);
	uint32_t channels () const { return (uint32_t) _stages[0]->bufs.size (); }
	/* audio thread: the stage the sender fills in this block */
	FeedStage& next () { return *_stages[1 - _ready]; }
	/* audio thread: what the sender gave in the block before, and its length */
	FeedStage const& ready () const { return *_stages[_ready]; }
	pframes_t ready_frames () const { return _frames[_ready]; }
	void set_next_frames (pframes_t n) { _frames[1 - _ready] = n; }
	/* audio thread, between cycles */
	void turn ();

private:
	std::unique_ptr<FeedStage> _stages[2];
	pframes_t _frames[2] = { 0, 0 };
	int _ready = 0;
};

class ProcessGraph
{
public:
	/* how many feeds into a route one run of its feeds holds */
	static constexpr uint32_t feeds_per_sum = 16;

	struct Feed {
		Route* to;
		/* the send's level, or null for unity */
		AutomationControl const* level;
		/* the send's pan and pre-fader switch, or null (the master's feed) */
		AutomationControl const* pan;
		AutomationControl const* pre;
		/* null when the feed needs no delay */
		boost::shared_ptr<FeedDelay> delay;
		/* the send's delivery, which meters the feed while a strip
		 * shows it; null for the master's feed */
		boost::shared_ptr<InternalSend> send;
		/* where the feed waits for its route when routes run in parallel
		 * and it cannot be added in its place at once */
		boost::shared_ptr<FeedStage> stage;
		/* taken after the route's main outputs' mute (the master's feed
		 * and what the monitor bus hears of the master) */
		bool after_main = false;
		/* a listen into the monitor bus before the route's fader */
		bool pre_listen = false;
		/* an aux send among the route's processors: the signal is what it
		 * took at its place in the chain (InternalSend::tap) */
		bool tap = false;
		/* such a send before the route's fader: muted at the pre-fader point */
		bool tap_pre = false;
		/* and the latency of the route's processors before it */
		samplecnt_t tap_latency = 0;
		/* a send into a foldback bus, held while a cycle reads its controls */
		boost::shared_ptr<FoldbackSend> foldback = {};
		/* its panner, which weighs the feed in a stage of its own before
		 * it is mixed (then `pan` is null) */
		boost::shared_ptr<Panner> panner = {};
		boost::shared_ptr<FeedStage> pan_stage = {};
		/* a loop-closing send allowed to feed back: delivered a block late */
		boost::shared_ptr<LateFeed> late = {};
		/* the run of feeds into `to` it belongs to (the receiver's), its
		 * index (0: the first, which lands in the route's input itself)
		 * and the feed's place in it */
		FeedSum* sum = nullptr;
		uint32_t run = 0;
		uint32_t place = 0;
	};

	struct Node {
		boost::shared_ptr<Route> route;
		/* a bus: its input is cleared each block, then fed */
		bool takes_input;
		/* only into routes later in the graph */
		std::vector<Feed> feeds;
		/* the gains of the VCA masters the route is assigned to */
		std::vector<boost::shared_ptr<AutomationControl>> master_gains;
		/* the feeds into this route in runs, in the graph's order, and
		 * their stages (when routes run in parallel) */
		struct Run {
			boost::shared_ptr<FeedSum> sum;
			std::vector<FeedStage const*> stages;
		};
		std::vector<Run> sums;
		/* the loop-closing feeds into this route, a block late */
		std::vector<LateFeed const*> late_incoming;
		/* a bus's input ports connected to output ports of routes played
		 * before it: the channel, the route and the index of its port
		 * (what a render hears of them, off the device) */
		struct PortFeed {
			uint32_t channel;
			boost::shared_ptr<Route> from;
			uint32_t port;
		};
		std::vector<PortFeed> port_incoming;
		/* a bus that hears what its input ports are connected to */
		bool hears_ports = false;
	};

	std::vector<Node> nodes;
	/* every VCA master's gain, mute and solo: their automation plays
	 * before the routes */
	std::vector<boost::shared_ptr<AutomationControl>> vca_controls;
	Route* master = nullptr;
	/* false when feeds formed a loop: the loop's routes come last and
	 * their feeds back into earlier routes are left out */
	bool sorted = true;
	/* every late feed, turned over after each cycle */
	std::vector<LateFeed*> late_feeds;
	/* the nodes as dependencies, for the workers; blocks longer than the
	 * stages hold run in series */
	boost::shared_ptr<ProcessSchedule> schedule;
	pframes_t stage_frames = 0;
};

} // namespace SORREL
