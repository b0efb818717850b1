/* Session: the busses that take sends, and new aux sends into them. */
#include "sorrel/session.h"

#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"

namespace SORREL {

RouteList
Session::get_routes_with_internal_returns () const
{
	RouteList out;
	for (auto const& r : get_routelist (true, PresentationInfo::MixerRoutes)) {
		if (!r->is_track () && !r->is_monitor ()) {
			out.push_back (r);
		}
	}
	return out;
}

boost::shared_ptr<InternalSend>
Session::add_internal_send (boost::shared_ptr<Route> target, int index, boost::shared_ptr<Route> sender)
{
	if (!target || !sender || target == sender || target->is_track () || target->is_master () ||
	    target->is_monitor () || sender->is_master () || sender->aux_send_for (*target)) {
		return boost::shared_ptr<InternalSend> ();
	}
	boost::shared_ptr<InternalSend> s = InternalSend::create_aux (*this, sender, target);
	return sender->add_processor_by_index (s, index) == 0 ? s : boost::shared_ptr<InternalSend> ();
}

bool
Session::io_name_is_legal (std::string const& n) const
{
	if (n.empty () || route_by_name (n)) {
		return false;
	}
	/* a send's or insert's ports are named after it */
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	for (auto const& r : *rl) {
		for (auto const& p : r->processors ()) {
			if ((boost::dynamic_pointer_cast<PortInsert> (p) || boost::dynamic_pointer_cast<Return> (p) ||
			     (boost::dynamic_pointer_cast<Send> (p) &&
			      boost::dynamic_pointer_cast<Send> (p)->output ())) &&
			    p->name () == n) {
				return false;
			}
			/* a side chain's ports too */
			if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
				if (boost::shared_ptr<IO> io = pi->sidechain_input ()) {
					if (io->name () == n) {
						return false;
					}
				}
			}
		}
	}
	return true;
}

bool
Session::has_sidechain_ports () const
{
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	for (auto const& r : *rl) {
		for (auto const& p : r->processors ()) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			boost::shared_ptr<IO> io = pi ? pi->sidechain_input () : boost::shared_ptr<IO> ();
			if (io && io->n_ports ().n_audio () > 0) {
				return true;
			}
		}
	}
	return false;
}

void
Session::remove_disconnected_sends (std::string const& a, std::string const& b)
{
	if (_deletion_in_progress.load ()) {
		return;
	}
	std::vector<std::pair<boost::shared_ptr<Route>, boost::shared_ptr<Processor>>> gone;
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	for (auto const& r : *rl) {
		for (auto const& p : r->processors ()) {
			boost::shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (p);
			if (!s || !s->remove_on_disconnect () || !s->output () ||
			    !(s->output ()->has_port (a) || s->output ()->has_port (b))) {
				continue;
			}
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
