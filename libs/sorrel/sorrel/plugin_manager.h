/* PluginManager: the engine's list of the plug-ins it can host, found by
 * refresh(): LADSPA libraries on LADSPA_PATH (else the run tree's
 * Plugins), LV2 plug-ins through lilv (LV2_PATH, else lilv's default
 * path) and Vamp libraries on VAMP_PATH (else the run tree's lib).
 *
 * One instance; refresh() and the lists are for one non-audio thread (the
 * GUI's), refresh() loads libraries and may take a while. A library that
 * cannot be opened is reported on the warning stream and skipped. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <kiln/signals.h>

namespace SORREL {

struct PluginInfo {
	enum Type {
		LADSPA = 0,
		LV2 = 1,
		Vamp = 2,
	};
	Type type;
	std::string name;
	std::string unique_id; // LADSPA: the plug-in's number; LV2: its URI; Vamp: its identifier
	std::string path;      // the library (LADSPA, Vamp) or bundle folder (LV2)
	uint32_t index;        // place in its library (LADSPA, Vamp)
};

typedef std::vector<std::shared_ptr<PluginInfo> > PluginInfoList;

class PluginManager
{
public:
	static PluginManager& instance ();

	/* Looks for plug-ins again. Every format is looked for; there is no
	 * cache to be content with, so cache_only changes nothing. */
	void refresh (bool cache_only = false);

	PluginInfoList const& ladspa_plugin_info () const { return _ladspa; }
	PluginInfoList const& lv2_plugin_info () const { return _lv2; }
	PluginInfoList const& vamp_plugin_info () const { return _vamp; }

	/* the LADSPA and Vamp search paths as refresh() used them */
	static std::string ladspa_search_path ();
	static std::string vamp_search_path ();

	/* a line per step of a refresh ("closeme" when it ends), in the
	 * refreshing thread */
	Kiln::Signal3<void, std::string, std::string, bool> PluginScanMessage;
	/* after a refresh */
	Kiln::Signal0<void> PluginListChanged;

private:
	PluginManager () {}
	void ladspa_refresh ();
	void lv2_refresh ();
	void vamp_refresh ();

	PluginInfoList _ladspa;
	PluginInfoList _lv2;
	PluginInfoList _vamp;
};

} // namespace SORREL
