/* PluginConfigCommand: a change the pin editor made to a plug-in insert's
 * configuration (its maps, instances, outputs, preset or side chain) as
 * one step of the session's history, the configuration before and after
 * (PluginInsert::config_state). Not kept with the saved history; one
 * whose route or insert has gone does nothing. GUI thread; allocates. */
#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/command.h>

class XMLNode;

namespace SORREL {

class PluginInsert;
class Route;

class PluginConfigCommand : public Command
{
public:
	/* takes both nodes */
	PluginConfigCommand (boost::shared_ptr<Route>, boost::shared_ptr<PluginInsert>, XMLNode* before, XMLNode* after,
			     std::string const& name);

	void operator() () override;
	void undo () override;

private:
	void apply (XMLNode const&);

	boost::weak_ptr<Route> _route;
	boost::weak_ptr<PluginInsert> _insert;
	std::unique_ptr<XMLNode> _before;
	std::unique_ptr<XMLNode> _after;
};

} // namespace SORREL
