/* Route: its sends into foldback busses. */
#include <algorithm>

#include "sorrel/foldback_send.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"

namespace SORREL {

// Adding a bus twice returns the send it already has. Foldback busses, the master and the monitor
// are refused as sources, so foldback busses can't be chained this way.
boost::shared_ptr<FoldbackSend>
Route::add_foldback_send (boost::shared_ptr<Route> const& bus)
{
	if (!bus || bus.get () == this || !bus->is_foldback_bus () || is_foldback_bus () || is_master () ||
	    is_monitor ()) {
		return boost::shared_ptr<FoldbackSend> ();
	}
	boost::shared_ptr<FoldbackSend> f = foldback_send_for (*bus);
	if (f) {
		return f;
	}
	f.reset (new FoldbackSend (bus));
	watch_foldback_send (*f);
	{
		std::lock_guard<std::mutex> lm (_foldback_lock);
		_foldback_sends.push_back (f);
		// The flag mirrors whether the list holds a send, and changes under the same lock as the
		// list.
		_foldback_tap.store (true);
	}
	// Announced after the lock is released, since a handler that calls foldback_sends() on this
	// thread would lock the same mutex again and hang.
	_session.foldback_sends_changed ();
	FoldbackSend::RouteSendsChanged ();
	return f;
}

bool
Route::remove_foldback_send (boost::shared_ptr<Route> const& bus)
{
	{
		std::lock_guard<std::mutex> lm (_foldback_lock);
		// A null bus matches no send, so the call then returns false.
		auto i = std::find_if (
			_foldback_sends.begin (), _foldback_sends.end (),
			[&] (boost::shared_ptr<FoldbackSend> const& f) { return bus && f->feeds (*bus); });
		if (i == _foldback_sends.end ()) {
			return false;
		}
		_foldback_sends.erase (i);
		_foldback_tap.store (!_foldback_sends.empty ());
	}
	/* the old graph keeps the send until no cycle reads it */
	_session.foldback_sends_changed ();
	FoldbackSend::RouteSendsChanged ();
	return true;
}

// Returns a copy, so callers can walk it without the lock while sends are added or removed.
std::vector<boost::shared_ptr<FoldbackSend>>
Route::foldback_sends () const
{
	std::lock_guard<std::mutex> lm (_foldback_lock);
	return _foldback_sends;
}

boost::shared_ptr<FoldbackSend>
Route::foldback_send_for (Route const& bus) const
{
	std::lock_guard<std::mutex> lm (_foldback_lock);
	for (auto const& f : _foldback_sends) {
		if (f->feeds (bus)) {
			return f;
		}
	}
	return boost::shared_ptr<FoldbackSend> ();
}

void
Route::watch_foldback_send (FoldbackSend& f)
{
	f.enable_control ()->Changed.connect_same_thread (
		_foldback_connections,
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { _session.foldback_sends_changed (); });
}

// Collects the sends without a target under the lock, then looks up their busses with it released.
// A bus not found yet leaves its send waiting; only a send that was resolved before and has lost
// its bus is dropped.
void
Route::resolve_foldback_sends ()
{
	std::vector<boost::shared_ptr<FoldbackSend>> pending;
	{
		std::lock_guard<std::mutex> lm (_foldback_lock);
		for (auto const& f : _foldback_sends) {
			if (!f->target ()) {
				pending.push_back (f);
			}
		}
	}
	if (pending.empty ()) {
		return;
	}
	bool gone = false;
	for (auto const& f : pending) {
		boost::shared_ptr<Route> bus = _session.route_by_id (f->target_id ());
		if (bus && bus->is_foldback_bus ()) {
			f->set_target (bus);
		} else if (!bus && f->was_resolved ()) {
			gone = true;
		}
	}
	if (gone) {
		std::lock_guard<std::mutex> lm (_foldback_lock);
		_foldback_sends.erase (std::remove_if (_foldback_sends.begin (), _foldback_sends.end (),
						       [] (boost::shared_ptr<FoldbackSend> const& f) {
							       return !f->target () && f->was_resolved ();
						       }),
				       _foldback_sends.end ());
		_foldback_tap.store (!_foldback_sends.empty ());
	}
}

} // namespace SORREL
