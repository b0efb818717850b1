/* The monitor bus: made and removed with "use-monitor-bus", and the
 * routes it listens to. Non-audio threads; the process thread only plays
 * the graph built from what is decided here. */
#include "sorrel/session_monitor.h"

#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include <algorithm>

#include <kiln/error.h>

#include "sorrel/audioengine.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"

namespace SORREL {

SessionMonitor::SessionMonitor (Session& s)
	: _session (s)
{
}

SessionMonitor&
Session::monitor ()
{
	return *_monitor;
}

SessionMonitor const&
Session::monitor () const
{
	return *_monitor;
}

void
SessionMonitor::add_monitor_section ()
{
	if (_monitor_out || !_session.routes ().master_out ()) {
		return;
	}
	const uint32_t channels = _session.routes ().master_out ()->n_channels ();
	boost::shared_ptr<Route> m (new Route (_session, "Monitor", PresentationInfo::MonitorOut, channels));
	try {
		m->init ();
	} catch (std::exception const& e) {
		Kiln::error << "Cannot create the monitor bus: " << e.what () << endmsg;
		return;
	}
	/* the monitor takes the master's way to the speakers */
	_master_connections_moved.clear ();
	boost::shared_ptr<IO> mo = _session.routes ().master_out ()->output ();
	for (uint32_t i = 0; i < mo->n_ports ().n_audio (); ++i) {
		std::vector<std::string> others;
		mo->audio (i)->get_connections (others);
		for (std::string const& o : others) {
			if (i < m->output ()->n_ports ().n_audio () && !_session._engine.find_port (o)) {
				_master_connections_moved.push_back (std::make_pair (i, o));
			}
		}
	}
	for (auto const& c : _master_connections_moved) {
		mo->disconnect (c.first, c.second);
		m->output ()->connect (c.first, c.second);
	}
	RouteList rl;
	rl.push_back (m);
	_session._routes->add_routes (rl);
}

void
SessionMonitor::remove_monitor_section ()
{
	boost::shared_ptr<Route> m = _monitor_out;
	if (!m) {
		return;
	}
	/* the master gets back the monitor's way to the speakers, as the
	 * monitor has it now: what it took from the master when it came, and
	 * also in a session saved with it, where nothing is known of that */
	if (_session.routes ().master_out ()) {
		boost::shared_ptr<IO> mo = _session.routes ().master_out ()->output ();
		boost::shared_ptr<IO> out = m->output ();
		uint32_t const n = std::min (out->n_ports ().n_audio (), mo->n_ports ().n_audio ());
		for (uint32_t i = 0; i < n; ++i) {
			std::vector<std::string> others;
			out->audio (i)->get_connections (others);
			for (std::string const& o : others) {
				if (!_session._engine.find_port (o)) {
					out->disconnect (i, o);
					mo->connect (i, o);
				}
			}
		}
	}
	_master_connections_moved.clear ();
	_session.routes ().remove_route (m);
}

void
Session::setup_solo_cut_control ()
{
	ParameterDescriptor d (GainAutomation);
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = 0.f;
	d.unit = ParameterDescriptor::DB;
	_solo_cut_control.reset (new AutomationControl ("solo-cut", d));
	_solo_cut_control->set_value (std::max (0.f, Config->get_solo_mute_gain ()));
	/* the option is the state: the control only shows and sets it */
	_solo_cut_control->Changed.connect_same_thread (_option_connections,
							[this] (bool, Kiln::Controllable::GroupControlDisposition) {
								const float g = (float) _solo_cut_control->get_value ();
								if (g != Config->get_solo_mute_gain ()) {
									Config->set_solo_mute_gain (g);
								}
							});
}

} // namespace SORREL
