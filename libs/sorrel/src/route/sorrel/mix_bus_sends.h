/* MixBusSends: a route's sends into the mix busses, as one hidden
 * processor of its strip, so that their levels are automated like any
 * processor's parameters. The levels are the route's own send controls
 * (saved with the route and played by its automation); the signal itself
 * reaches the busses through the process graph, so running the processor
 * leaves the buffers as they are.
 *
 * Its parameters are the levels of the sends whose bus is in the session
 * now, numbered by send (BusSendLevel, the send's index). */
#pragma once

#include <boost/weak_ptr.hpp>

#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class Route;

class MixBusSends : public Processor
{
public:
	MixBusSends (RouteContext&, boost::weak_ptr<Route> owner);

	int strip_kind () const override { return 5; }
	std::vector<boost::shared_ptr<AutomationControl>> automation_controls () const override;
	/* "Send to <bus>" for a send whose bus is in the session */
	std::string describe_parameter (Tessera::Parameter const&) const override;

	void run (BufferSet&, samplepos_t, pframes_t) noexcept override {}

private:
	boost::weak_ptr<Route> _owner;
};

} // namespace SORREL
