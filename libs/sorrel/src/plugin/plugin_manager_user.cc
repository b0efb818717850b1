/* The plug-in manager's record of the user's choices: favourite and
 * hidden marks, tags, user presets and the order of the user's plug-in
 * lists, each an XML file of the user's configuration folder. A file
 * that cannot be read is told of and moved aside, so that the next save
 * does not write over what the user may still want back. */
#include "sorrel/plugin_manager.h"

#include <algorithm>
#include <set>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/sorrel.h"

namespace SORREL {

namespace {

// Type and unique id together, so that the same id in two formats stays two entries. get_status
// and set_status build the same pair by hand.
typedef std::pair<int, std::string> Key;

const char*
type_word (int t)
{
	switch (t) {
	case PluginInfo::LADSPA:
		return "LADSPA";
	case PluginInfo::LV2:
		return "LV2";
	case PluginInfo::Vamp:
		return "Vamp";
	}
	return "";
}

// The inverse of type_word, found by trying each type; an unknown word gives false and leaves t
// alone.
bool
type_of_word (std::string const& w, int& t)
{
	for (int i : { (int) PluginInfo::LADSPA, (int) PluginInfo::LV2, (int) PluginInfo::Vamp }) {
		if (w == type_word (i)) {
			t = i;
			return true;
		}
	}
	return false;
}

/* the root of the file when it is there and readable; null when it is
 * not there, or when it was damaged (then moved aside, and said so) */
std::unique_ptr<XMLTree>
read_user_file (std::string const& path, std::string const& root_name)
{
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return nullptr;
	}
	std::unique_ptr<XMLTree> tree (new XMLTree);
	// Well-formed XML with another root name counts as damaged too. The order matters: a null root
	// has to be ruled out before its name is asked.
	if (tree->read (path) && tree->root () && tree->root ()->name () == root_name) {
		return tree;
	}
	std::string const aside = path + ".damaged";
	if (g_rename (path.c_str (), aside.c_str ()) == 0) {
		Kiln::warning << string_compose ("The file %1 cannot be read (%2); it was moved to %3 and is not used",
						 path,
						 tree->error_message ().empty () ? "not a " + root_name
										 : tree->error_message (),
						 aside)
			      << endmsg;
	} else {
		Kiln::warning << string_compose ("The file %1 cannot be read and is not used", path) << endmsg;
	}
	return nullptr;
}

// Reports a failure itself, so the result is just for callers that pass it on, as save_presets
// does; save_statuses and save_tags ignore it.
bool
write_user_file (std::string const& path, XMLNode* root)
{
	XMLTree tree;
	tree.set_root (root);
	if (!tree.write (path)) {
		Kiln::error << string_compose ("Cannot write %1: %2", path, tree.error_message ()) << endmsg;
		return false;
	}
	return true;
}

/* the plug-in's entries of a user file: type and unique id */
bool
read_key (XMLNode const& n, Key& k)
{
	std::string t;
	// Fails on a missing property, an unknown type word or an empty id. The key may be half filled
	// by then, so it is for use only when this returns true.
	return n.get_property ("type", t) && type_of_word (t, k.first) && n.get_property ("unique-id", k.second) &&
	       !k.second.empty ();
}

void
write_key (XMLNode& n, Key const& k)
{
	n.set_property ("type", type_word (k.first));
	n.set_property ("unique-id", k.second);
}

// Cuts at spaces, commas, tabs and newlines, lowers ASCII letters and drops repeats, keeping the
// order of first appearance: "Delay, Reverb delay" gives "delay" and "reverb".
std::vector<std::string>
split_tags (std::string const& s)
{
	std::vector<std::string> v;
	std::string word;
	// The added space ends the last word, which would otherwise not be pushed.
	for (char c : s + " ") {
		if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
			if (!word.empty () && std::find (v.begin (), v.end (), word) == v.end ()) {
				v.push_back (word);
			}
			word.clear ();
		} else {
			word += (char) g_ascii_tolower (c);
		}
	}
	return v;
}

// Single spaces between the words, so that split_tags gets the same list back from the text.
std::string
join_tags (std::vector<std::string> const& v)
{
	std::string s;
	for (std::string const& t : v) {
		s += (s.empty () ? "" : " ") + t;
	}
	return s;
}

} // namespace

std::string
PluginManager::statuses_file ()
{
	return Glib::build_filename (user_config_directory (), "plugin_statuses");
}

std::string
PluginManager::tags_file ()
{
	return Glib::build_filename (user_config_directory (), "plugin_tags");
}

std::string
PluginManager::presets_file ()
{
	return Glib::build_filename (user_config_directory (), "plugin_presets");
}

std::string
PluginManager::order_file ()
{
	return Glib::build_filename (user_config_directory (), "plugin_order");
}

// Each load replaces what is in memory, so unsaved changes are lost. Call it before refresh:
// load_scan_files brings the cache and the blacklist that ladspa_refresh consults.
void
PluginManager::load_user_files ()
{
	load_statuses ();
	load_tags ();
	load_presets ();
	load_scan_files ();
}

void
PluginManager::load_statuses ()
{
	// Cleared before the read, so without a usable file there are no marks rather than stale ones.
	_statuses.clear ();
	std::unique_ptr<XMLTree> t = read_user_file (statuses_file (), "PluginStatuses");
	if (!t) {
		return;
	}
	for (XMLNode* n : t->root ()->children ("Plugin")) {
		Key k;
		std::string st;
		if (!read_key (*n, k) || !n->get_property ("status", st)) {
			continue;
		}
		// An entry with any other word is passed over, and its plug-in counts as Normal.
		if (st == "favorite") {
			_statuses[k] = Favorite;
		} else if (st == "hidden") {
			_statuses[k] = Hidden;
		}
	}
}

void
PluginManager::save_statuses ()
{
	XMLNode* root = new XMLNode ("PluginStatuses");
	for (auto const& s : _statuses) {
		// set_status keeps an entry for a plug-in put back to Normal; having no entry means the
		// same, so none is written.
		if (s.second == Normal) {
			continue;
		}
		XMLNode* n = root->add_child ("Plugin");
		write_key (*n, s.first);
		n->set_property ("status", s.second == Favorite ? "favorite" : "hidden");
	}
	write_user_file (statuses_file (), root);
}

std::vector<std::string>
PluginManager::get_tags (std::shared_ptr<PluginInfo> const& pi) const
{
	if (!pi) {
		return std::vector<std::string> ();
	}
	auto i = _tags.find (Key ((int) pi->type, pi->unique_id));
	// The user's tags replace the words of the category and are not added to them. A plug-in of
	// category "Delay" has the tag "delay"; once the user sets "echo", it has "echo" alone.
	if (i != _tags.end ()) {
		return i->second;
	}
	return split_tags (pi->category);
}

// Sets the user's tags or, when the text holds no word (", ," for instance), drops them so that
// the category counts again. Dropping them reads all three plug-in lists, which runs an LV2 scan
// that refresh had put off. The change is in memory until save_tags.
void
PluginManager::set_tags (PluginInfo::Type t, std::string const& id, std::string const& tags)
{
	std::vector<std::string> const v = split_tags (tags);
	if (v.empty ()) {
		_tags.erase (Key ((int) t, id));
	} else {
		_tags[Key ((int) t, id)] = v;
	}
	std::string text;
	// Read back from the map, so that the signal carries the tags as stored, in lower case and
	// without repeats, and not as typed.
	auto const i = _tags.find (Key ((int) t, id));
	if (i != _tags.end ()) {
		text = join_tags (i->second);
	} else {
		/* the category the tags went back to */
		for (PluginInfoList const* l : { &ladspa_plugin_info (), &lv2_plugin_info (), &vamp_plugin_info () }) {
			for (std::shared_ptr<PluginInfo> const& pi : *l) {
				if (pi->type == t && pi->unique_id == id) {
					text = join_tags (split_tags (pi->category));
				}
			}
		}
	}
	PluginTagChanged (t, id, text); /* EMIT SIGNAL */
}

std::string
PluginManager::get_tags_as_string (std::shared_ptr<PluginInfo> const& pi) const
{
	return join_tags (get_tags (pi));
}

void
PluginManager::reset_tags (std::shared_ptr<PluginInfo> const& pi)
{
	if (pi) {
		// A text without words is how set_tags is told to drop the user's tags; it sends the
		// signal as well.
		set_tags (pi->type, pi->unique_id, std::string ());
	}
}

void
PluginManager::load_tags ()
{
	_tags.clear ();
	std::unique_ptr<XMLTree> t = read_user_file (tags_file (), "PluginTags");
	if (!t) {
		return;
	}
	for (XMLNode* n : t->root ()->children ("Plugin")) {
		Key k;
		std::string tags;
		// An entry without words must not get into the map: get_tags would find it and return no
		// tags, hiding the category.
		if (read_key (*n, k) && n->get_property ("tags", tags) && !split_tags (tags).empty ()) {
			_tags[k] = split_tags (tags);
		}
	}
}

void
PluginManager::save_tags ()
{
	XMLNode* root = new XMLNode ("PluginTags");
	// The map holds the user's tags and no words taken from a category, so a plug-in without an
	// entry keeps following its category.
	for (auto const& s : _tags) {
		XMLNode* n = root->add_child ("Plugin");
		write_key (*n, s.first);
		std::string words;
		for (std::string const& w : s.second) {
			words += (words.empty () ? "" : " ") + w;
		}
		n->set_property ("tags", words);
	}
	write_user_file (tags_file (), root);
}

// Gathers the tags in a set, so they come out sorted and once each. Like set_tags, it may run the
// LV2 scan that was put off.
std::vector<std::string>
PluginManager::get_all_tags (TagFilter filter) const
{
	std::set<std::string> all;
	for (PluginInfoList const* l : { &ladspa_plugin_info (), &lv2_plugin_info (), &vamp_plugin_info () }) {
		for (std::shared_ptr<PluginInfo> const& pi : *l) {
			PluginStatusType const st = get_status (pi);
			// OnlyFavorites drops whatever is not a favourite, hidden plug-ins included; NoHidden
			// drops just the hidden ones.
			if ((filter == OnlyFavorites && st != Favorite) || (filter == NoHidden && st == Hidden)) {
				continue;
			}
			for (std::string const& t : get_tags (pi)) {
				all.insert (t);
			}
		}
	}
	return std::vector<std::string> (all.begin (), all.end ());
}

// Returns copies of the records, in list order, which stay good when the presets change; empty for
// a plug-in that has none.
std::vector<Plugin::PresetRecord>
PluginManager::user_presets (PluginInfo::Type t, std::string const& id) const
{
	std::vector<Plugin::PresetRecord> v;
	auto i = _presets.find (Key ((int) t, id));
	if (i != _presets.end ()) {
		for (UserPreset const& p : i->second) {
			v.push_back (p.record);
		}
	}
	return v;
}

// The pointer leads into the manager's own list: use it at once, since adding, removing or loading
// presets can leave it dangling. Null when the plug-in or the URI is not found.
PluginManager::PresetValues const*
PluginManager::user_preset (PluginInfo::Type t, std::string const& id, std::string const& uri) const
{
	auto i = _presets.find (Key ((int) t, id));
	if (i == _presets.end ()) {
		return nullptr;
	}
	for (UserPreset const& p : i->second) {
		if (p.record.uri == uri) {
			return &p.values;
		}
	}
	return nullptr;
}

// Works in memory alone; save_presets writes the result.
Plugin::PresetRecord
PluginManager::add_user_preset (PluginInfo::Type t, std::string const& id, std::string const& label,
				PresetValues const& values)
{
	std::vector<UserPreset>& list = _presets[Key ((int) t, id)];
	/* the URI names the preset among the plug-in's user presets */
	UserPreset p { Plugin::PresetRecord ("urn:martenzeta:user-preset:" + label, label), values };
	// Labels are unique within a plug-in: a second "Warm" overwrites the first and keeps its place
	// in the list. The URI is made from the label and so stays unique too.
	auto same = std::find_if (list.begin (), list.end (),
				  [&] (UserPreset const& x) { return x.record.label == label; });
	if (same != list.end ()) {
		*same = p;
	} else {
		list.push_back (p);
	}
	return p.record;
}

bool
PluginManager::remove_user_preset (PluginInfo::Type t, std::string const& id, std::string const& label)
{
	auto i = _presets.find (Key ((int) t, id));
	if (i == _presets.end ()) {
		return false;
	}
	auto& list = i->second;
	auto p = std::find_if (list.begin (), list.end (),
			       [&] (UserPreset const& x) { return x.record.label == label; });
	if (p == list.end ()) {
		return false;
	}
	list.erase (p);
	// The key goes with its last preset. The name list refers into the erased entry and must not
	// be used after this.
	if (list.empty ()) {
		_presets.erase (i);
	}
	return true;
}

void
PluginManager::load_presets ()
{
	_presets.clear ();
	// Reset at each load, so that once the file is readable again, loading it lets save_presets
	// write.
	_presets_unreadable = false;
	std::string const path = presets_file ();
	// A file that is not there is not an unreadable one: the flag stays false and the first save
	// creates it.
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return;
	}
	/* the user's presets are the user's work: a file we cannot read stays
	 * where it is, as it is, and no save replaces it */
	std::unique_ptr<XMLTree> t (new XMLTree);
	if (!t->read (path) || !t->root () || t->root ()->name () != "PluginPresets") {
		_presets_unreadable = true;
		Kiln::warning << string_compose ("The presets file %1 cannot be read (%2); its presets are not "
						 "used and it is left as it is",
						 path,
						 t->error_message ().empty () ? std::string ("not a preset list")
									      : t->error_message ())
			      << endmsg;
		return;
	}
	for (XMLNode* n : t->root ()->children ("Preset")) {
		Key k;
		std::string label;
		// Presets are replaced and removed by label, so an entry without one is skipped.
		if (!read_key (*n, k) || !n->get_property ("label", label) || label.empty ()) {
			continue;
		}
		PresetValues values;
		for (XMLNode* c : n->children ("Port")) {
			std::string name;
			float v;
			// A port lacking its name or a readable value is left out, and the rest of the preset
			// is kept.
			if (c->get_property ("name", name) && c->get_property ("value", v)) {
				values.emplace_back (name, v);
			}
		}
		// Goes through add_user_preset, so of two entries with the same label in the file the
		// later one's values count.
		add_user_preset ((PluginInfo::Type) k.first, k.second, label, values);
	}
}

bool
PluginManager::save_presets ()
{
	// The presets in memory lack those of the unreadable file, so writing them would lose the
	// user's work. False tells the caller that nothing was saved.
	if (_presets_unreadable) {
		Kiln::error << string_compose ("The preset is not saved: the presets file %1 cannot be read, and "
					       "saving would replace it",
					       presets_file ())
			    << endmsg;
		return false;
	}
	XMLNode* root = new XMLNode ("PluginPresets");
	// Each preset node carries its plug-in's key, which makes the file a flat list; load_presets
	// groups it by plug-in again.
	for (auto const& l : _presets) {
		for (UserPreset const& p : l.second) {
			XMLNode* n = root->add_child ("Preset");
			write_key (*n, l.first);
			n->set_property ("label", p.record.label);
			for (auto const& v : p.values) {
				XMLNode* c = n->add_child ("Port");
				c->set_property ("name", v.first);
				c->set_property ("value", v.second);
			}
		}
	}
	return write_user_file (presets_file (), root);
}

void
PluginManager::save_plugin_order_file (XMLNode& root) const
{
	XMLTree tree;
	// The tree is given a copy, so the caller's node stays with the caller.
	tree.set_root (new XMLNode (root));
	if (!tree.write (order_file ())) {
		Kiln::error << string_compose ("Cannot write %1: %2", order_file (), tree.error_message ()) << endmsg;
	}
}

bool
PluginManager::load_plugin_order_file (XMLNode& root) const
{
	// The root passed in is assigned only on success; on false the caller still has what it came
	// with.
	std::unique_ptr<XMLTree> t = read_user_file (order_file (), "PluginOrder");
	if (!t) {
		return false;
	}
	root = *t->root ();
	return true;
}

std::vector<Plugin::PresetRecord>
PluginInfo::get_presets (bool) const
{
	/* the presets the manager keeps are the user's */
	return PluginManager::instance ().user_presets (type, unique_id);
}

} // namespace SORREL
