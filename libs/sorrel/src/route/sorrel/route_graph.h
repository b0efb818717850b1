/* RouteGraph: orders the nodes of a feed graph so that every node comes
 * after every node that feeds it, or finds that the feeds form a loop.
 *
 * Pure computation for non-audio threads: allocates, never blocks. */
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace SORREL {

class RouteGraph
{
public:
	/* feeds (a, b): node a sends its signal into node b. */
	typedef std::function<bool (size_t from, size_t to)> Feeds;

	/* Fills order with the n nodes, feeders first (among nodes free to go,
	 * the lower index first, so an unchanged graph keeps its order).
	 * False when the feeds form a loop: order then holds the nodes that
	 * could be placed, and the loop's nodes are left out. */
	static bool sort (size_t n, Feeds const& feeds, std::vector<size_t>& order);
	/* the same with the feeds as lists: out[a] holds the nodes a feeds,
	 * in increasing order */
	static bool sort (std::vector<std::vector<size_t>> const& out, std::vector<size_t>& order);
};

} // namespace SORREL
