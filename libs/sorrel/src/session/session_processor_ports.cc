/* The ports the routes' sends, inserts and side chains hold: the names
 * they take, and whether there are side chains at all. */
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"

namespace SORREL {

bool
SessionRoutes::io_name_is_legal (std::string const& n) const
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

} // namespace SORREL
