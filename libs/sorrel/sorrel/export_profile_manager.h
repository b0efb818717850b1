/* ExportProfileManager: what one export window exports, as the window's
 * pages edit it. For now it holds the channel configurations: one per set
 * of files (the mix, or one stem each), each in a state record that the
 * channel pages share with the window.
 *
 * GUI thread only; allocates. */
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "sorrel/export_channel_configuration.h"

namespace SORREL {

class ExportProfileManager
{
public:
	struct ChannelConfigState {
		ChannelConfigState ()
			: config (new ExportChannelConfiguration)
		{
		}
		ExportChannelConfigPtr config;
	};
	typedef boost::shared_ptr<ChannelConfigState> ChannelConfigStatePtr;
	typedef std::list<ChannelConfigStatePtr> ChannelConfigStateList;

	/* the pages empty and refill it; an empty list exports nothing */
	ChannelConfigStateList& get_channel_configs () { return _channel_configs; }
	ChannelConfigStateList const& get_channel_configs () const { return _channel_configs; }

	/* a new state without channels, appended to the list */
	ChannelConfigStatePtr add_channel_config ()
	{
		ChannelConfigStatePtr s (new ChannelConfigState);
		_channel_configs.push_back (s);
		return s;
	}

private:
	ChannelConfigStateList _channel_configs;
};

typedef boost::shared_ptr<ExportProfileManager> ExportProfileManagerPtr;

} // namespace SORREL
