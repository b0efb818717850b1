/* PluginManager: the engine's list of the plug-ins it can host, found by
 * refresh(): LADSPA libraries on LADSPA_PATH (else the run tree's
 * Plugins), LV2 plug-ins through lilv (LV2_PATH, else lilv's default
 * path) and Vamp libraries on VAMP_PATH (else the run tree's lib).
 *
 * One instance; refresh() and the lists are for one non-audio thread (the
 * GUI's), refresh() loads libraries and may take a while. A library that
 * cannot be opened is reported on the warning stream and skipped. */
#pragma once

#include <map>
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
	bool instrument = false; // makes sound from MIDI
	uint32_t n_audio_outputs = 0;
	bool reconfigurable_io = false; // its output count can vary (none here does)
	/* another format offers a plug-in of the same name: lists show which */
	bool multiple_formats = false;

	bool is_instrument () const { return instrument; }
	uint32_t max_outputs () const { return n_audio_outputs; }
	/* "LADSPA", "LV2", "Vamp" */
	std::string type_name () const;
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
	/* formats this platform has no host for: always empty */
	PluginInfoList const& lua_plugin_info () const { return _none; }
	PluginInfoList const& mac_vst_plugin_info () const { return _none; }
	PluginInfoList const& au_plugin_info () const { return _none; }

	/* The user's mark on a plug-in (kept while the program runs). */
	enum PluginStatusType { Normal = 0, Favorite = 1, Hidden = 2 };
	PluginStatusType get_status (std::shared_ptr<PluginInfo> const&) const;
	void set_status (PluginInfo::Type, std::string const& unique_id, PluginStatusType);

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
	void mark_multiple_formats ();

	PluginInfoList _ladspa;
	PluginInfoList _lv2;
	PluginInfoList _vamp;
	PluginInfoList _none;
	std::map<std::pair<int, std::string>, PluginStatusType> _statuses;
};

} // namespace SORREL
