/*
 * Applies a plug-in's configuration to its route, the new one on do and the old one on undo. Route
 * and insert are held weakly, so after either is gone both directions do nothing.
 */
#include "sorrel/plugin_config_command.h"

#include <kiln/xml++.h>

#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"

namespace SORREL {

PluginConfigCommand::PluginConfigCommand (boost::shared_ptr<Route> r, boost::shared_ptr<PluginInsert> pi,
					  XMLNode* before, XMLNode* after, std::string const& name)
	: _route (r)
	, _insert (pi)
	, _before (before)
	, _after (after)
{
	set_name (name);
}

void
PluginConfigCommand::apply (XMLNode const& config)
{
	boost::shared_ptr<Route> r = _route.lock ();
	boost::shared_ptr<PluginInsert> pi = _insert.lock ();
	if (r && pi) {
		r->set_plugin_config (pi, config);
	}
}

void
PluginConfigCommand::operator() ()
{
	apply (*_after);
}

void
PluginConfigCommand::undo ()
{
	apply (*_before);
}

} // namespace SORREL
