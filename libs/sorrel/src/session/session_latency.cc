/* The session's latency compensation: the process thread's notice of a
 * changed latency, the paths aligned anew in the notifier, and the worst
 * latencies of the capture and playback paths. */
#include "sorrel/session_latency.h"

#include <algorithm>
#include <string>
#include <vector>

#include <kiln/error.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_routes.h"

namespace SORREL {

SessionLatency::SessionLatency (Session& s)
	: _session (s)
{
}

SessionLatency&
Session::latency ()
{
	return *_latency;
}

SessionLatency const&
Session::latency () const
{
	return *_latency;
}

void
SessionLatency::note_latency_change_rt ()
{
	_rt_latency_changed.store (true, std::memory_order_release);
	if (AudioEngine::in_process_callback ()) {
		_session._engine.wake_notifier ();
	}
}

void
SessionLatency::update_latency_compensation ()
{
	/* the same order, new delays: nothing to tell */
	_session.graph ().rebuild_process_graph (false);
	boost::shared_ptr<RouteList> rl = _session.routes ().get_routes ();
	for (auto const& r : *rl) {
		for (auto const& p : r->processors ()) {
			if (PluginInsert* pi = dynamic_cast<PluginInsert*> (p.get ())) {
				std::string const why = pi->unusable_latency_report ();
				if (!why.empty ()) {
					Kiln::warning << why << endmsg;
				}
			}
		}
		const LatencyRange l { (uint32_t) r->output_latency (), (uint32_t) r->output_latency () };
		/* a port may be removed meanwhile in another thread */
		for (uint32_t c = 0; c < r->output ()->n_ports ().n_audio (); ++c) {
			if (boost::shared_ptr<AudioPort> p = r->output ()->audio (c)) {
				p->set_private_latency_range (l, false);
				p->set_public_latency_range (l, false);
			}
		}
	}
	LatencyUpdated (); /* EMIT SIGNAL */
}

samplecnt_t
SessionLatency::worst_output_latency () const
{
	boost::shared_ptr<Route> const m = _session.routes ().master_out ();
	return m ? m->output_latency () : 0;
}

samplecnt_t
SessionLatency::worst_input_latency () const
{
	samplecnt_t worst = 0;
	for (auto const& r : *_session.routes ().get_routes ()) {
		if (!r->is_track ()) {
			continue;
		}
		for (std::string const& port : r->input ()->port_full_names ()) {
			worst = std::max<samplecnt_t> (worst, _session._engine.get_latency_range (port, false).max);
			/* a back end that does not carry a latency along a
			 * connection leaves it at the device's port */
			std::vector<std::string> from;
			_session._engine.get_connections (port, from);
			for (std::string const& f : from) {
				worst = std::max<samplecnt_t> (worst,
							       _session._engine.get_latency_range (f, false).max);
			}
		}
	}
	return worst;
}

samplecnt_t
SessionLatency::worst_latency_preroll () const
{
	return worst_input_latency () + worst_output_latency ();
}

} // namespace SORREL
