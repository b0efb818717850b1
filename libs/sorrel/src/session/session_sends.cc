/* The busses that take sends, new aux sends into them, and the sends that
 * go once disconnected. */
#include "sorrel/session_sends.h"

#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_routes.h"

namespace SORREL {

SessionSends::SessionSends (Session& s)
	: _session (s)
{
}

SessionSends::~SessionSends () {}

SessionSends&
Session::sends ()
{
	return *_sends;
}

SessionSends const&
Session::sends () const
{
	return *_sends;
}

void
SessionSends::io_processors_changed ()
{
	_session.graph ().rebuild_process_graph ();
}

// Leaves out tracks and the monitor; the order is the one get_routelist gives.
RouteList
SessionSends::get_routes_with_internal_returns () const
{
	RouteList out;
	for (auto const& r : _session.routes ().get_routelist (true, PresentationInfo::MixerRoutes)) {
		if (!r->is_track () && !r->is_monitor ()) {
			out.push_back (r);
		}
	}
	return out;
}

// Returns an empty pointer both when the pair is refused and when the sender doesn't take the new
// processor, so a caller must test the result.
boost::shared_ptr<InternalSend>
SessionSends::add_internal_send (boost::shared_ptr<Route> target, int index, boost::shared_ptr<Route> sender)
{
	// The null tests come first because the later ones dereference both routes. The last test
	// keeps a sender to one aux send per target: a second request for the same pair gets an empty
	// pointer, not the existing send.
	if (!target || !sender || target == sender || target->is_track () || target->is_master () ||
	    target->is_monitor () || sender->is_master () || sender->aux_send_for (*target)) {
		return boost::shared_ptr<InternalSend> ();
	}
	boost::shared_ptr<InternalSend> s = InternalSend::create_aux (_session, sender, target);
	return sender->add_processor_by_index (s, index) == 0 ? s : boost::shared_ptr<InternalSend> ();
}

void
SessionSends::remove_disconnected_sends (std::string const& a, std::string const& b)
{
	if (_session._deletion_in_progress.load ()) {
		return;
	}
	// Matches are gathered first and removed after the loops, so no processor list changes while
	// it is walked; the shared pointers keep route and processor alive until then.
	std::vector<std::pair<boost::shared_ptr<Route>, boost::shared_ptr<Processor>>> gone;
	boost::shared_ptr<RouteList> rl = _session.routes ().get_routes ();
	for (auto const& r : *rl) {
		for (auto const& p : r->processors ()) {
			boost::shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (p);
			if (!s || !s->remove_on_disconnect () || !s->output () ||
			    !(s->output ()->has_port (a) || s->output ()->has_port (b))) {
				continue;
			}
			// One connected port is enough to keep the send: with two output ports of which one
			// lost its connection, it stays.
			bool connected = false;
			for (Port* port : s->output ()->ports ()) {
				connected = connected || port->connected ();
			}
			if (!connected) {
				gone.push_back (std::make_pair (r, p));
			}
		}
	}
	for (auto const& g : gone) {
		g.first->remove_processor (g.second);
	}
}

} // namespace SORREL
