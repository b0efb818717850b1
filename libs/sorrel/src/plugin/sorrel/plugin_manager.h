/* PluginManager: the engine's list of the plug-ins it can host, found by
 * refresh(): LADSPA libraries on LADSPA_PATH (else the run tree's
 * Plugins and the system's LADSPA folders), LV2 plug-ins through lilv
 * (on LV2Plugin::search_path ()) and Vamp libraries on VAMP_PATH
 * (else the run tree's lib).
 *
 * Each LADSPA library is read by the scanner program in a child process
 * with a time-out, so that one that crashes or hangs costs only that
 * process; such a library is blacklisted with a message and tried again
 * only once its file changes. What the scanner read is cached in the
 * user's configuration folder.
 *
 * One instance; refresh() and the lists are for one non-audio thread (the
 * GUI's), refresh() may take a while. A library that cannot be opened is
 * reported on the warning stream and skipped. */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <kiln/signals.h>

#include "sorrel/plugin.h"

class XMLNode;

namespace SORREL {

struct PluginInfo {
	enum Type {
		LADSPA = 0,
		LV2 = 1,
		Vamp = 2,
	};
	Type type;
	std::string name;
	std::string creator;     // LADSPA: the maker; LV2: the author's name
	std::string label;       // LADSPA: the plug-in's label in its library
	std::string unique_id;   // LADSPA: the plug-in's number; LV2: its URI; Vamp: its identifier
	std::string path;        // the library (LADSPA, Vamp) or bundle folder (LV2)
	uint32_t index;          // place in its library (LADSPA, Vamp)
	bool instrument = false; // makes sound from MIDI
	uint32_t n_audio_inputs = 0;
	uint32_t n_audio_outputs = 0;
	uint32_t n_midi_inputs = 0; // event ports that take MIDI
	uint32_t n_midi_outputs = 0;
	bool reconfigurable_io = false; // its output count can vary (none here does)
	/* another format offers a plug-in of the same name: lists show which */
	bool multiple_formats = false;

	bool is_instrument () const { return instrument; }
	/* what the plug-in manager's kind filters go by: an effect is any
	 * plug-in but an instrument that gives something out; utilities and
	 * analysers by the kind their maker gives them */
	bool is_effect () const;
	bool is_utility () const;
	bool is_analyzer () const;
	/* the channel strip's own stages, which every route builds for
	 * itself: no list offers them to be added */
	bool is_excluded () const;
	uint32_t max_outputs () const { return n_audio_outputs; }
	/* "LADSPA", "LV2", "Vamp" */
	std::string type_name () const;
	/* the kind its maker gives it ("Reverb", "Delay", ...), or empty */
	std::string category;

	/* the plug-in's presets as the manager keeps them; user_only: only
	 * the ones a user saved */
	std::vector<Plugin::PresetRecord> get_presets (bool user_only) const;
};

typedef std::vector<std::shared_ptr<PluginInfo>> PluginInfoList;

/* A plug-in with one of its presets, or with none (an invalid record). */
struct PluginPreset {
	explicit PluginPreset (std::shared_ptr<PluginInfo> pip, Plugin::PresetRecord const* preset = nullptr)
		: _pip (pip)
	{
		if (preset) {
			_preset = *preset;
		}
	}
	std::shared_ptr<PluginInfo> _pip;
	Plugin::PresetRecord _preset;
};

class PluginManager
{
public:
	static PluginManager& instance ();

	/* Looks for plug-ins again, every format. cache_only: an unchanged
	 * LADSPA library is taken from the cache; otherwise each is read
	 * again. A blacklisted library is skipped while its file is the same.
	 * lv2_when_asked: the LV2 list is read when it is first asked for, not
	 * now (reading every bundle is slow, and a session loads its LV2
	 * plug-ins without the list). */
	void refresh (bool cache_only = false, bool lv2_when_asked = false);

	/* From a handler of the scan's signals: ends the scan after the
	 * library at hand (which is not blacklisted), or stops timing that
	 * library until it is done. */
	void cancel_plugin_scan () { _cancel_scan = true; }
	void cancel_plugin_timeout () { _cancel_timeout = true; }
	bool cancelled () const { return _cancel_scan; }

	/* Tenths of a second one library may take, 0 for no limit; the
	 * configuration's "vst-scan-timeout" until set here. */
	int scan_timeout () const;
	void set_scan_timeout (int tenths) { _scan_timeout = tenths; }
	/* what a LADSPA library gets of it: at most 5 s unless set here (a
	 * library reads in far less, and one that hangs holds up the start),
	 * 0 when the user chose no limit */
	int ladspa_scan_timeout () const;

	/* The libraries that failed to load: path and why. */
	std::map<std::string, std::string> blacklist () const;
	/* those that failed in the last refresh (path and why), to be told */
	std::vector<std::pair<std::string, std::string>> const& skipped_in_last_scan () const { return _skipped; }
	static std::string blacklist_file ();
	static std::string cache_file ();
	/* the program that reads one LADSPA library: the run tree's, else the
	 * build's */
	static std::string ladspa_scanner ();

	PluginInfoList const& ladspa_plugin_info () const { return _ladspa; }
	PluginInfoList const& lv2_plugin_info () const;
	PluginInfoList const& vamp_plugin_info () const { return _vamp; }
	/* formats this platform has no host for: always empty */
	PluginInfoList const& lua_plugin_info () const { return _none; }
	PluginInfoList const& mac_vst_plugin_info () const { return _none; }
	PluginInfoList const& au_plugin_info () const { return _none; }
	/* the caches and blacklists of those formats: as nothing of them is
	 * scanned here, none is kept and clearing leaves nothing to drop */
	void clear_vst_cache () {}
	void clear_vst_blacklist () {}
	void clear_au_cache () {}
	void clear_au_blacklist () {}

	/* The user's mark on a plug-in; save_statuses() keeps the marks in
	 * the user's configuration folder, where the manager reads them back
	 * when it is made. */
	enum PluginStatusType { Normal = 0, Favorite = 1, Hidden = 2 };
	PluginStatusType get_status (std::shared_ptr<PluginInfo> const&) const;
	void set_status (PluginInfo::Type, std::string const& unique_id, PluginStatusType);
	void save_statuses ();
	/* after set_status: type, unique id, the new status */
	Kiln::Signal3<void, PluginInfo::Type, std::string, PluginStatusType> PluginStatusChanged;

	/* Tags: the user's words for a plug-in, else its category in lower
	 * case; kept as the statuses are. */
	std::vector<std::string> get_tags (std::shared_ptr<PluginInfo> const&) const;
	/* the tags as one text, separated by spaces */
	std::string get_tags_as_string (std::shared_ptr<PluginInfo> const&) const;
	/* words separated by spaces or commas; empty: back to the category */
	void set_tags (PluginInfo::Type, std::string const& unique_id, std::string const& tags);
	/* back to the plug-in's own tags, its category */
	void reset_tags (std::shared_ptr<PluginInfo> const&);
	void save_tags ();
	/* after set_tags or reset_tags: type, unique id, the tags now as one
	 * text (lists built from the tags follow it) */
	Kiln::Signal3<void, PluginInfo::Type, std::string, std::string> PluginTagChanged;
	/* every tag of the plug-ins the filter lets through, sorted, once */
	enum TagFilter { All = 0, OnlyFavorites = 1, NoHidden = 2 };
	std::vector<std::string> get_all_tags (TagFilter) const;

	/* The user's presets of a plug-in: control values by port name, kept
	 * as the statuses are (Plugin::save_preset and remove_preset use
	 * these). */
	typedef std::vector<std::pair<std::string, float>> PresetValues;
	std::vector<Plugin::PresetRecord> user_presets (PluginInfo::Type, std::string const& unique_id) const;
	/* null when there is no such preset */
	PresetValues const* user_preset (PluginInfo::Type, std::string const& unique_id, std::string const& uri) const;
	/* replaces one of the same label; returns its record */
	Plugin::PresetRecord add_user_preset (PluginInfo::Type, std::string const& unique_id, std::string const& label,
					      PresetValues const&);
	bool remove_user_preset (PluginInfo::Type, std::string const& unique_id, std::string const& label);
	/* false when nothing was written (the error stream says why); an
	 * unreadable presets file is never replaced */
	bool save_presets ();
	/* the presets file exists but could not be read */
	bool presets_file_unreadable () const { return _presets_unreadable; }

	/* The order of the user's plug-in lists: a "PluginOrder" document the
	 * mixer builds, written to the user's configuration folder (the node
	 * stays the caller's); read back into root, false when there is none
	 * or it cannot be read (the warning stream says why). */
	void save_plugin_order_file (XMLNode& root) const;
	bool load_plugin_order_file (XMLNode& root) const;

	/* where the user's marks, tags, presets and plug-in order are kept */
	static std::string statuses_file ();
	static std::string tags_file ();
	static std::string presets_file ();
	static std::string order_file ();
	/* reads the four files again (tests; a new configuration folder) */
	void load_user_files ();

	/* the LADSPA and Vamp search paths as refresh() used them */
	static std::string ladspa_search_path ();
	static std::string vamp_search_path ();

	/* a line per step of a refresh ("closeme" when it ends), in the
	 * refreshing thread */
	Kiln::Signal3<void, std::string, std::string, bool> PluginScanMessage;
	/* while a library is being read: the tenths of a second left before
	 * it times out, 0 when it is done or not timed */
	Kiln::Signal1<void, int> PluginScanTimeout;
	/* after a refresh */
	Kiln::Signal0<void> PluginListChanged;

private:
	PluginManager () { load_user_files (); }
	void ladspa_refresh (bool cache_only);
	void lv2_refresh ();
	void vamp_refresh ();
	void mark_multiple_formats ();

	struct ScannedFile {
		int64_t mtime = 0;
		int64_t size = 0;
		std::string reason;              // blacklist: why
		std::vector<PluginInfo> plugins; // cache: what was read
	};
	/* reads one library in the scanner; false with the reason when it
	 * failed (cancelled: the scan was cancelled, nothing to blacklist) */
	bool scan_ladspa_library (std::string const& path, ScannedFile&, bool& cancelled);
	void load_scan_files ();
	void save_scan_files () const;
	std::map<std::string, ScannedFile> _cache;
	std::map<std::string, ScannedFile> _blacklist;
	bool _cancel_scan = false;
	bool _cancel_timeout = false;
	int _scan_timeout = -1;
	std::vector<std::pair<std::string, std::string>> _skipped;

	PluginInfoList _ladspa;
	PluginInfoList _lv2;
	bool _lv2_pending = false; // refreshed, but not read yet
	PluginInfoList _vamp;
	PluginInfoList _none;
	std::map<std::pair<int, std::string>, PluginStatusType> _statuses;
	std::map<std::pair<int, std::string>, std::vector<std::string>> _tags;
	struct UserPreset {
		Plugin::PresetRecord record;
		PresetValues values;
	};
	std::map<std::pair<int, std::string>, std::vector<UserPreset>> _presets;
	bool _presets_unreadable = false;
	void load_statuses ();
	void load_tags ();
	void load_presets ();
};

} // namespace SORREL
