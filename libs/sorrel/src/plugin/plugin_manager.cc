/*
 * Builds the lists of LADSPA, LV2 and Vamp plug-ins found on the search paths, and answers
 * questions about a plug-in's kind and status. A refresh goes through the formats in that order:
 * LADSPA libraries pass a blacklist and a cache before scan_ladspa_library is asked, lilv
 * describes the LV2 bundles, and Vamp libraries are opened in this process. The LV2 part may be
 * put off until lv2_plugin_info is first called. The marks for names found in more than one format
 * come last, as they need the LADSPA and LV2 lists filled.
 */
#include "sorrel/plugin_manager.h"

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <sys/stat.h>
#include <vamp/vamp.h>

#include <set>

#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/search_path.h>

#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/run_tree.h"

namespace SORREL {

namespace {

/* A library opened for its descriptors and closed again when the scan of
 * it is done: nothing of it is kept but text. */
class ScannedLibrary
{
public:
	// RTLD_NOW makes a library with unresolved symbols fail here and not at a later call into it;
	// RTLD_LOCAL keeps its symbols from being used to resolve libraries loaded after it.
	explicit ScannedLibrary (std::string const& path)
		: _handle (dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL))
	{
		if (!_handle) {
			// dlerror forgets its message once it is read, so it is asked once and the answer
			// kept.
			const char* e = dlerror ();
			Kiln::warning << string_compose ("Cannot load plug-in library %1: %2", path, e ? e : "")
				      << endmsg;
		}
	}
	~ScannedLibrary ()
	{
		if (_handle) {
			dlclose (_handle);
		}
	}
	// Null both for a library that did not load and for a name it lacks, so a caller needs just
	// one test.
	void* symbol (const char* name) const { return _handle ? dlsym (_handle, name) : nullptr; }

private:
	void* _handle;
};

// Gives the time (whole seconds) and size by which a library is taken as unchanged; on failure
// both are left as they were.
bool
file_stamp (std::string const& path, int64_t& mtime, int64_t& size)
{
	struct stat st;
	if (stat (path.c_str (), &st) != 0) {
		return false;
	}
	mtime = (int64_t) st.st_mtime;
	size = (int64_t) st.st_size;
	return true;
}

std::vector<std::string>
libraries_on (std::string const& path)
{
	std::vector<std::string> libs;
	Kiln::find_files_matching_pattern (libs, Kiln::Searchpath (path), "*.so");
	return libs;
}

} // namespace

PluginManager&
PluginManager::instance ()
{
	static PluginManager m;
	return m;
}

std::string
PluginManager::ladspa_search_path ()
{
	return LadspaPlugin::search_path ();
}

std::string
PluginManager::vamp_search_path ()
{
	return search_path_or_run_tree ("VAMP_PATH");
}

namespace {

/* the category holds the word, ASCII case aside */
bool
category_says (std::string const& category, char const* word)
{
	std::string c (category);
	for (char& ch : c) {
		ch = (char) g_ascii_toupper (ch);
	}
	// Only the category is raised to capitals, so the word has to be given in capitals.
	return c.find (word) != std::string::npos;
}

} // namespace

bool
PluginInfo::is_effect () const
{
	// An instrument is no effect even though it has outputs; neither is a plug-in with inputs
	// alone, such as a meter.
	return !instrument && (n_audio_outputs > 0 || n_midi_outputs > 0);
}

bool
PluginInfo::is_utility () const
{
	// The stem matches both "Utility" and "Utilities".
	return category_says (category, "UTILIT");
}

bool
PluginInfo::is_analyzer () const
{
	// The stem matches "Analyser", "Analyzer" and "Analysis" alike.
	return category_says (category, "ANALY");
}

bool
PluginInfo::is_excluded () const
{
	// Just the file name is compared, so the library is excluded whichever folder it lies in.
	return type == LADSPA && Glib::path_get_basename (path) == LadspaPlugin::strip_library ();
}

std::string
PluginInfo::type_name () const
{
	switch (type) {
	case LADSPA:
		return "LADSPA";
	case LV2:
		return "LV2";
	case Vamp:
		return "Vamp";
	}
	return std::string ();
}

PluginManager::PluginStatusType
PluginManager::get_status (std::shared_ptr<PluginInfo> const& pi) const
{
	if (!pi) {
		return Normal;
	}
	auto i = _statuses.find (std::make_pair ((int) pi->type, pi->unique_id));
	return i == _statuses.end () ? Normal : i->second;
}

void
PluginManager::set_status (PluginInfo::Type t, std::string const& id, PluginStatusType s)
{
	// Stored before the signal, so that a handler calling get_status sees the new value. It
	// reaches the disk with save_statuses.
	_statuses[std::make_pair ((int) t, id)] = s;
	PluginStatusChanged (t, id, s); /* EMIT SIGNAL */
}

void
PluginManager::refresh (bool cache_only, bool lv2_when_asked)
{
	// A cancel left over from an earlier scan would otherwise end this one at its first library.
	_cancel_scan = false;
	_skipped.clear ();
	PluginScanMessage ("Scanning", "LADSPA plugins", false); /* EMIT SIGNAL */
	ladspa_refresh (cache_only);
	// Emptied even when the LV2 scan is put off, so that old entries do not count in the marks
	// made below.
	_lv2.clear ();
	_lv2_pending = lv2_when_asked;
	if (!lv2_when_asked) {
		PluginScanMessage ("Scanning", "LV2 plugins", false); /* EMIT SIGNAL */
		lv2_refresh ();
	}
	PluginScanMessage ("Scanning", "Vamp plugins", false); /* EMIT SIGNAL */
	vamp_refresh ();
	// With LV2 put off this sees LADSPA names alone and marks none; lv2_plugin_info marks again
	// after its own scan.
	mark_multiple_formats ();
	PluginScanMessage ("closeme", "", false); /* EMIT SIGNAL */
	PluginListChanged ();                     /* EMIT SIGNAL */
}

// Takes a library to one of three ends: skipped as blacklisted, listed from the cache, or scanned.
// Without cache_only, unchanged libraries are scanned again too; with it, new or changed ones are
// still scanned. The blacklist holds in both cases.
void
PluginManager::ladspa_refresh (bool cache_only)
{
	_ladspa.clear ();
	bool changed = false;
	for (std::string const& lib : libraries_on (ladspa_search_path ())) {
		if (_cancel_scan) {
			break;
		}
		ScannedFile f;
		if (!file_stamp (lib, f.mtime, f.size)) {
			continue;
		}
		auto const b = _blacklist.find (lib);
		// Time and size must both match, so a library replaced since it failed gets another try:
		// an entry of size 4000 does not hold back a file that now has 4096 bytes.
		if (b != _blacklist.end () && b->second.mtime == f.mtime && b->second.size == f.size) {
			PluginScanMessage ("LADSPA", lib, false); /* EMIT SIGNAL */
			continue;
		}
		auto const c = _cache.find (lib);
		if (cache_only && c != _cache.end () && c->second.mtime == f.mtime && c->second.size == f.size) {
			f.plugins = c->second.plugins;
		} else {
			PluginScanMessage ("LADSPA", lib, true); /* EMIT SIGNAL */
			bool cancelled = false;
			bool const ok = scan_ladspa_library (lib, f, cancelled);
			// A cancel, or a scanner that would not start, says nothing of the library, so cache
			// and blacklist keep what they had. After a cancel, the test at the top of the loop
			// ends the scan.
			if (cancelled) {
				continue;
			}
			changed = true;
			if (!ok) {
				Kiln::warning
					<< string_compose ("The LADSPA library %1 is blacklisted: %2", lib, f.reason)
					<< endmsg;
				PluginScanMessage ("Blacklisted", lib + ": " + f.reason, false); /* EMIT SIGNAL */
				// A list that broke off may have left some plug-ins in f.
				f.plugins.clear ();
				_skipped.emplace_back (lib, f.reason);
				_blacklist[lib] = f;
				_cache.erase (lib);
				continue;
			}
			// A success takes back an older failure, as a failure drops the cache entry: a scanned
			// path ends up in one of the two maps.
			_blacklist.erase (lib);
			_cache[lib] = f;
		}
		for (PluginInfo const& i : f.plugins) {
			_ladspa.push_back (std::make_shared<PluginInfo> (i));
		}
	}
	// Written once, after the loop, and also after a cancel, so that the libraries already done
	// need not be scanned again.
	if (changed) {
		save_scan_files ();
	}
}

PluginInfoList const&
PluginManager::lv2_plugin_info () const
{
	if (_lv2_pending) {
		/* the one instance, used from one thread: reading it now is what
		 * the refresh put off */
		PluginManager& self = const_cast<PluginManager&> (*this);
		// Cleared before the scan, so that a call coming back here meanwhile does not start it
		// over.
		self._lv2_pending = false;
		self.lv2_refresh ();
		// The marks made by refresh saw no LV2 names, so the LADSPA entries need theirs anew as
		// well.
		self.mark_multiple_formats ();
	}
	return _lv2;
}

void
PluginManager::lv2_refresh ()
{
	_lv2.clear ();
	LilvWorld* world = lilv_world_new ();
	if (!world) {
		return;
	}
	/* where the instances' world looks too */
	LV2Plugin::set_search_path (world);
	lilv_world_load_all (world);
	LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
	LilvNode* output = lilv_new_uri (world, LV2_CORE__OutputPort);
	LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
	LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
	LilvNode* midi = lilv_new_uri (world, LV2_MIDI__MidiEvent);
	const LilvPlugins* plugins = lilv_world_get_all_plugins (world);
	LILV_FOREACH (plugins, i, plugins)
	{
		const LilvPlugin* p = lilv_plugins_get (plugins, i);
		auto info = std::make_shared<PluginInfo> ();
		info->type = PluginInfo::LV2;
		info->unique_id = lilv_node_as_uri (lilv_plugin_get_uri (p));
		// The name and author nodes are handed over by lilv and freed here; the URI, class and
		// label nodes stay lilv's and must not be freed.
		if (LilvNode* n = lilv_plugin_get_name (p)) {
			info->name = lilv_node_as_string (n);
			lilv_node_free (n);
		}
		if (char* b = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (p)), nullptr)) {
			info->path = b;
			lilv_free (b);
		}
		if (LilvNode* a = lilv_plugin_get_author_name (p)) {
			info->creator = lilv_node_as_string (a);
			lilv_node_free (a);
		}
		info->index = 0;
		info->n_audio_inputs = lilv_plugin_get_num_ports_of_class (p, audio, input, nullptr);
		info->n_audio_outputs = lilv_plugin_get_num_ports_of_class (p, audio, output, nullptr);
		const uint32_t audio_in = lilv_plugin_get_num_ports_of_class (p, audio, input, nullptr);
		for (uint32_t n = 0; n < lilv_plugin_get_num_ports (p); ++n) {
			const LilvPort* port = lilv_plugin_get_port_by_index (p, n);
			// lilv_port_is_a yields a truth value, so a port that takes MIDI events adds 0 or 1 to
			// each count.
			if (lilv_port_is_a (p, port, atom) && lilv_port_supports_event (p, port, midi)) {
				info->n_midi_inputs += lilv_port_is_a (p, port, input);
				info->n_midi_outputs += lilv_port_is_a (p, port, output);
			}
		}
		const bool midi_in = info->n_midi_inputs > 0;
		const std::string cls = lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (p)));
		if (const LilvNode* label = lilv_plugin_class_get_label (lilv_plugin_get_class (p))) {
			/* the root class says nothing of the kind */
			if (cls != LV2_CORE__Plugin) {
				/* "Delay Plugin": the kind is the first words; the
				 * last would tag every plug-in alike */
				std::string kind = lilv_node_as_string (label);
				std::string const suffix = " Plugin";
				// "Delay Plugin" has 12 characters and the suffix 7, which leaves the 5 of
				// "Delay". A label no longer than the suffix is kept whole, so the cut cannot
				// leave an empty category.
				if (kind.size () > suffix.size () &&
				    kind.compare (kind.size () - suffix.size (), suffix.size (), suffix) == 0) {
					kind.resize (kind.size () - suffix.size ());
				}
				info->category = kind;
			}
		}
		/* some instruments do not say so: MIDI in and sound out, no audio in */
		info->instrument =
			midi_in && info->n_audio_outputs > 0 && (cls == LV2_CORE__InstrumentPlugin || audio_in == 0);
		_lv2.push_back (info);
	}
	// The nodes refer to their world, so they go before it does.
	for (LilvNode* n : { audio, output, input, atom, midi }) {
		lilv_node_free (n);
	}
	lilv_world_free (world);
}

// Gathers the set of types for each exact name: "Comp" as both LADSPA and LV2 gives a set of two
// and marks both, while two LADSPA plug-ins named "Comp" give a set of one and no mark. Vamp is
// not counted.
void
PluginManager::mark_multiple_formats ()
{
	std::map<std::string, std::set<int>> formats;
	for (PluginInfoList const* l : { &_ladspa, &_lv2 }) {
		for (auto const& p : *l) {
			formats[p->name].insert ((int) p->type);
		}
	}
	for (PluginInfoList* l : { &_ladspa, &_lv2 }) {
		for (auto& p : *l) {
			p->multiple_formats = formats[p->name].size () > 1;
		}
	}
}

void
PluginManager::vamp_refresh ()
{
	_vamp.clear ();
	for (std::string const& lib : libraries_on (vamp_search_path ())) {
		PluginScanMessage ("Vamp", lib, false); /* EMIT SIGNAL */
		// Closed at the end of each turn of the loop, also on continue, so the descriptor's
		// strings have to be copied into info before that.
		ScannedLibrary l (lib);
		VampGetPluginDescriptorFunction df =
			(VampGetPluginDescriptorFunction) l.symbol ("vampGetPluginDescriptor");
		if (!df) {
			continue;
		}
		// Descriptors are asked for by rising index until the library answers null.
		for (unsigned int i = 0;; ++i) {
			const VampPluginDescriptor* d = df (VAMP_API_VERSION, i);
			if (!d) {
				break;
			}
			auto info = std::make_shared<PluginInfo> ();
			info->type = PluginInfo::Vamp;
			info->name = d->name ? d->name : "";
			info->unique_id = d->identifier ? d->identifier : "";
			info->path = lib;
			info->index = i;
			_vamp.push_back (info);
		}
	}
}

} // namespace SORREL
