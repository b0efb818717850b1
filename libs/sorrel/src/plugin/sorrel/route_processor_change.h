/* RouteProcessorChange: what changed in a route's processors, as the
 * session is told of it. A plain value; any thread. */
#pragma once

namespace SORREL {

struct RouteProcessorChange {
	enum Type { GeneralChange = 0, MeterPointChange = 1, RealTimeChange = 2 };
	Type type = GeneralChange;
	bool meter_visibly_changed = true;
};

} // namespace SORREL
