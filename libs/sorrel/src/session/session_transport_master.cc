/* The session's side of the transport masters: in the process thread,
 * taking the current master's speed and position. */

#include <cmath>
#include <cstdlib>

#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"
#include "sorrel/transport_master.h"

namespace SORREL {

void
SessionTransport::follow_transport_master (pframes_t nframes, samplepos_t& located, bool& speed_changed)
{
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	tmm.pre_process (nframes, _session._sample_rate);
	TransportMaster* m = tmm.rt_current ();
	if (!m || m->type () == Engine || !_rt_external_sync.load ()) {
		tmm.rt_done ();
		return;
	}
	const samplepos_t now = tmm.sample_time () - nframes;
	double speed;
	samplepos_t pos, last, when;
	const double was = _transport_speed.load ();
	if (!m->speed_and_position (speed, pos, last, when, now)) {
		/* the source went quiet: the transport stops where it is */
		m->set_locked (false);
		if (was != 0.0) {
			_transport_speed.store (0.0);
			speed_changed = true;
		}
		tmm.rt_done ();
		return;
	}
	/* a quarter frame at 25 per second: closer than that only the speed follows */
	const samplecnt_t tolerance = _session._sample_rate / 100;
	const samplecnt_t delta = pos - _transport_sample.load ();
	if (std::llabs (delta) > tolerance) {
		_transport_sample.store (pos);
		_rt_frac = 0.0;
		_rt_located_at.store (pos, std::memory_order_release);
		located = pos;
		m->set_delta (0);
	} else {
		m->set_delta (delta);
	}
	/* near normal speed the samples play as they are, unresampled */
	if (std::fabs (speed - 1.0) < 0.001) {
		speed = 1.0;
	}
	_transport_speed.store (speed);
	if ((was == 0.0) != (speed == 0.0) || std::fabs (was - speed) > 0.01) {
		speed_changed = true;
	}
	m->set_locked (true);
	tmm.rt_done ();
}

} // namespace SORREL
