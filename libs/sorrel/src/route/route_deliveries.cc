/* Route: its main outputs and its internal sends as deliveries. */
#include "sorrel/route.h"

#include "sorrel/delivery.h"
#include "sorrel/panner_shell.h"
#include "sorrel/route_context.h"
#include "sorrel/send.h"

namespace SORREL {

void
Route::setup_main_outs ()
{
	boost::weak_ptr<Route> self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	/* no amp: the channel strip applies the fader's gain */
	_main_outs.reset (new Delivery (_session, self, name (), Delivery::Main, boost::shared_ptr<Amp> (), _meter,
					_panner_shell));
	_main_outs->set_display_to_user (false);
	/* the panner follows what the outputs carry */
	_output->changed.connect_same_thread (_output_connection, [this] (IOChange c, void*) {
		if (c.type & IOChange::ConfigurationChanged) {
			_panner_shell->configure (_main_outs->pans_required (), _main_outs->pan_outs ());
		}
	});
	_internal_sends.resize (_send_enable.size ());
}

boost::shared_ptr<Route>
Route::send_slot_target (uint32_t slot) const
{
	if (slot >= _send_enable.size ()) {
		return boost::shared_ptr<Route> ();
	}
	/* tracks send to every mix bus from bus 1, mix busses from bus 9 */
	const uint32_t bus = strip_kind () == MixBusStrip ? slot + 9 : slot + 1;
	boost::shared_ptr<Route> r = _session.get_marten (bus - 1);
	return r.get () == this ? boost::shared_ptr<Route> () : r;
}

boost::shared_ptr<InternalSend>
Route::internal_send_for (boost::shared_ptr<Route const> bus) const
{
	if (!bus) {
		return boost::shared_ptr<InternalSend> ();
	}
	{
		std::lock_guard<std::mutex> lm (_send_lock);
		for (auto const& s : _internal_sends) {
			if (s && s->feeds (bus)) {
				return s;
			}
		}
	}
	return aux_send_for (*bus);
}

boost::shared_ptr<InternalSend>
Route::internal_send (uint32_t slot) const
{
	std::lock_guard<std::mutex> lm (_send_lock);
	return slot < _internal_sends.size () ? _internal_sends[slot] : boost::shared_ptr<InternalSend> ();
}

void
Route::sync_internal_sends (std::vector<boost::shared_ptr<InternalSend>>& dropped)
{
	boost::shared_ptr<Route> self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	std::lock_guard<std::mutex> lm (_send_lock);
	_internal_sends.resize (_send_enable.size ());
	for (uint32_t i = 0; i < _internal_sends.size (); ++i) {
		boost::shared_ptr<Route> const bus =
			_send_enable[i]->get_value () > 0.5 ? send_slot_target (i) : boost::shared_ptr<Route> ();
		boost::shared_ptr<InternalSend>& s = _internal_sends[i];
		/* a send made for other channels of either end is made anew */
		if (s && (!bus || s->target_route () != bus || s->pans_required () != n_buffers () ||
			  s->pan_outs () != bus->n_buffers ())) {
			dropped.push_back (s);
			s.reset ();
		}
		if (!s && bus) {
			s = InternalSend::create (_session, self, bus, i);
		}
	}
}

} // namespace SORREL
