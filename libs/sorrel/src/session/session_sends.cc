/* Session: the busses that take sends, and new aux sends into them. */
#include "sorrel/session.h"

#include "sorrel/io.h"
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
		}
	}
	return true;
}

} // namespace SORREL
