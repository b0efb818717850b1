/* PluginPresetRecord (Plugin::PresetRecord): one preset of a plug-in as
 * its lists and menus name it: its URI (a user preset's own, or the one an
 * LV2 plug-in gives), its label and description, and whether it is the
 * user's. A header of its own, so that what only passes a preset along
 * (a new route's instrument) needs no plug-in header.
 *
 * A plain value, any thread. */
#pragma once

#include <string>

namespace SORREL {

struct PluginPresetRecord {
	PluginPresetRecord () {}
	PluginPresetRecord (std::string const& u, std::string const& l, std::string const& d = "", bool w = true)
		: uri (u)
		, label (l)
		, description (d)
		, user (w)
		, valid (true)
	{
	}
	std::string uri;
	std::string label;
	std::string description;
	bool user = true;
	/* false: no preset (a record made empty) */
	bool valid = false;
};

} // namespace SORREL
