/*
 * Makes the monitoring choice an automatable control of a route, in whole steps from MonitorAuto,
 * its normal value, up to MonitorCue.
 */
#include "sorrel/monitor_control.h"

namespace SORREL {

namespace {
ParameterDescriptor
choice_descriptor ()
{
	ParameterDescriptor d (MonitoringAutomation);
	d.lower = (float) MonitorAuto;
	d.upper = (float) MonitorCue;
	d.normal = (float) MonitorAuto;
	d.integer_step = true;
	d.enumeration = true;
	return d;
}
} // namespace

MonitorControl::MonitorControl (boost::weak_ptr<Route> r)
	: RouteAutomationControl ("monitoring", choice_descriptor (), r)
{
}

} // namespace SORREL
