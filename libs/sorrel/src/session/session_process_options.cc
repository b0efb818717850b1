/* The options the process thread follows, kept as atomics, and what the
 * session does when one of them changes. */
#include "sorrel/session.h"

#include <algorithm>

#include "sorrel/automation_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_monitor.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"

namespace SORREL {

void
Session::follow_options ()
{
	Config->ParameterChanged.connect_same_thread (_option_connections,
						      [this] (std::string key) { option_changed (key); });
	config.ParameterChanged.connect_same_thread (_option_connections,
						     [this] (std::string key) { option_changed (key); });
	for (const char* key :
	     { "session-monitoring", "auto-input", "auto-input-does-talkback", "monitoring-model", "external-sync" }) {
		option_changed (key);
	}
	setup_solo_cut_control ();
	/* a session saved with a monitor bus keeps it whatever the option
	 * says: the monitor section turns the option on when it finds one */
	if (Config->get_use_monitor_bus ()) {
		_monitor->add_monitor_section ();
	}
	_solo->update_route_solo_state ();
}

void
Session::option_changed (std::string const& key)
{
	if (key == "session-monitoring") {
		_rt_session_monitoring.store (config.get_session_monitoring ());
	} else if (key == "external-sync") {
		_transport->_rt_external_sync.store (config.get_external_sync ());
	} else if (key == "auto-input") {
		_rt_auto_input.store (config.get_auto_input ());
	} else if (key == "auto-input-does-talkback") {
		_rt_talkback.store (Config->get_auto_input_does_talkback ());
	} else if (key == "monitoring-model") {
		_rt_software_monitoring.store (Config->get_monitoring_model () == SoftwareMonitoring);
	} else if (key == "solo-mute-gain" && _solo_cut_control) {
		_solo_cut_control->set_value (std::max (0.f, Config->get_solo_mute_gain ()));
		_solo->update_route_solo_state ();
	} else if (key == "solo-control-is-listen-control" || key == "solo-mute-override" || key == "listen-position") {
		_solo->update_route_solo_state ();
	} else if (key == "use-monitor-bus") {
		if (Config->get_use_monitor_bus ()) {
			_monitor->add_monitor_section ();
		} else {
			_monitor->remove_monitor_section ();
		}
	}
}

} // namespace SORREL
