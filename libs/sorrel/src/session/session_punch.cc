/* The loop and punch ranges as the transport uses them: the locations
 * flagged for them, copied for the process thread whenever they or the
 * punch options change. */
#include <algorithm>

#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"

namespace SORREL {

void
SessionTransport::follow_transport_ranges ()
{
	auto sync = [this] (Location*) { sync_transport_ranges (); };
	/* any location's move may be the loop's or the punch's */
	Location::Changed.connect_same_thread (_range_connections, sync);
	Location::StartChanged.connect_same_thread (_range_connections, sync);
	Location::EndChanged.connect_same_thread (_range_connections, sync);
	Location::FlagsChanged.connect_same_thread (_range_connections, sync);
	_session._locations->added.connect_same_thread (_range_connections, sync);
	_session._locations->removed.connect_same_thread (_range_connections, sync);
	_session._locations->changed.connect_same_thread (_range_connections, [this] () { sync_transport_ranges (); });
	_session.config.ParameterChanged.connect_same_thread (_range_connections, [this] (std::string const& key) {
		if (key == "punch-in") {
			_rt_punch_in.store (_session.config.get_punch_in ());
		} else if (key == "punch-out") {
			_rt_punch_out.store (_session.config.get_punch_out ());
		}
	});
	if (Config) {
		Config->ParameterChanged.connect_same_thread (_range_connections, [this] (std::string const& key) {
			if (key == "skip-playback") {
				sync_transport_ranges ();
			}
		});
	}
	_rt_punch_in.store (_session.config.get_punch_in ());
	_rt_punch_out.store (_session.config.get_punch_out ());
	sync_transport_ranges ();
}

void
SessionTransport::sync_transport_ranges ()
{
	Location* punch = _session._locations->auto_punch_location ();
	Location* loop = _session._locations->auto_loop_location ();
	std::lock_guard<std::mutex> lm (_range_lock);
	const bool have_punch = punch && punch->end () > punch->start ();
	const uint32_t seq = _punch_seq.load (std::memory_order_relaxed);
	_punch_seq.store (seq + 1, std::memory_order_relaxed);
	/* release stores rather than a fence: the thread sanitizer sees them */
	_punch_start.store (have_punch ? punch->start () : -1, std::memory_order_release);
	_punch_end.store (have_punch ? punch->end () : -1, std::memory_order_release);
	_punch_seq.store (seq + 2, std::memory_order_release);
	/* a loop that plays goes on over the moved range */
	if (loop && loop->end () > loop->start ()) {
		_loop_start.store (loop->start ());
		_loop_end.store (loop->end ());
	}
	/* the manager's writer protocol: write_copy () locks, update () unlocks */
	boost::shared_ptr<std::vector<AudioRange>> skips = _skip_ranges.write_copy ();
	skips->clear ();
	if (Config && Config->get_skip_playback ()) {
		for (Location* l : _session._locations->list ()) {
			if (l->is_skip () && l->end () > l->start ()) {
				skips->push_back (AudioRange (l->start (), l->end (), 0));
			}
		}
	}
	_skip_ranges.update (skips);
}

} // namespace SORREL
