/*
 * Examines a session's XML tree in two ways. One pass stops at the first flaw that makes the state
 * unusable and returns it as a sentence, an empty string meaning none was found. The other walks
 * the whole tree and gathers a message for every attribute in a rule table whose text does not
 * parse, and for regions lying too far out. The first pass works in order of reference: sources
 * are indexed before the regions that name them, and playlist ids before the routes that name
 * them. The tree is only read, and the one state shared between calls is a look-up built from the
 * constant rule table.
 */
#include "state_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include <kiln/string_convert.h>
#include <kiln/xml++.h>

#include "sorrel/tempo.h"
#include "sorrel/types.h"

namespace SORREL {

namespace {

/* ids as the loader reads them, so that "077" and "77" are one id */
typedef std::set<uint64_t> IdSet;
/* source id to whether it holds MIDI */
typedef std::map<uint64_t, bool> SourceKinds;

// Adds to what ids already holds, so several lists can be pooled by calling it once for each. A
// null parent adds nothing, and a child without an id is passed over.
void
collect_ids (XMLNode const* parent, char const* child, IdSet& ids)
{
	if (!parent) {
		return;
	}
	for (XMLNode const* c : parent->children (child)) {
		Kiln::ID id (uint64_t (0));
		if (c->get_property ("id", id)) {
			ids.insert (id.get_id ());
		}
	}
}

// A location of no length passes: start 100 with end 100 is accepted, end 99 is not.
std::string
location_error (XMLNode const& l)
{
	uint32_t f = 0;
	samplepos_t s = 0, e = 0;
	if (!l.get_property ("start", s) || !l.get_property ("end", e) || !l.get_property ("flags", f)) {
		return "a location lacks its start, end or flags";
	}
	if (s < 0 || e < s) {
		std::string n;
		l.get_property ("name", n);
		return "location \"" + n + "\" starts before zero or ends before it starts";
	}
	return std::string ();
}

// Sources are numbered from source-0 without gaps, and the first number missing ends the list:
// with source-0 and source-2 only the first is looked at. A source of the other kind (audio for a
// MIDI region, or the reverse) counts as one the session does not have.
std::string
region_error (XMLNode const& r, SourceKinds const& sources)
{
	std::string name;
	r.get_property ("name", name);
	std::string type;
	const bool midi = r.get_property ("type", type) && type == "midi";
	uint32_t n = 0;
	for (;; ++n) {
		Kiln::ID sid (uint64_t (0));
		if (!r.get_property (("source-" + std::to_string (n)).c_str (), sid)) {
			break;
		}
		auto i = sources.find (sid.get_id ());
		if (i == sources.end () || i->second != midi) {
			return "region \"" + name + "\" uses a source (id " + sid.to_s () +
			       ") that the session does not have";
		}
	}
	// n is the number of sources that passed, so 0 means that not even source-0 could be read.
	return n == 0 ? "region \"" + name + "\" has no source" : std::string ();
}

// A null list passes, as a session need not have both playlist nodes.
std::string
playlists_error (XMLNode const* list, SourceKinds const& sources)
{
	if (!list) {
		return std::string ();
	}
	for (XMLNode const* p : list->children ()) {
		if (p->name () != "Playlist") {
			continue;
		}
		for (XMLNode const* r : p->children ()) {
			if (r->name () != "Region") {
				continue;
			}
			std::string why = region_error (*r, sources);
			if (!why.empty ()) {
				return why;
			}
		}
	}
	return std::string ();
}

} // namespace

int64_t const farthest_region_sample = (int64_t) 1 << 53;

// The result is 1 to 256, or 0 when no count can be found. Without the attribute it is 2. Text
// that is no valid count, such as "1e2" or "300", is replaced by the number of audio ports on the
// route's inputs; repair is written only in that case, so a caller can tell a mended count from a
// stored one.
uint32_t
route_channels (XMLNode const& route, std::string& repair)
{
	std::string text;
	if (!route.get_property ("channels", text)) {
		return 2;
	}
	/* digits only: no sign, no point, no exponent, no "nan" */
	if (!text.empty () && text.size () <= 3 && text.find_first_not_of ("0123456789") == std::string::npos) {
		// One to three digits are certain here, so std::stoul can neither throw nor overflow.
		// "000" and "999" still fail the range below and go on to the port count.
		uint32_t const n = (uint32_t) std::stoul (text);
		if (n >= 1 && n <= 256) {
			return n;
		}
	}
	uint32_t ports = 0;
	for (XMLNode const* io : route.children ("IO")) {
		std::string dir, type;
		if (!io->get_property ("direction", dir) || dir != "Input") {
			continue;
		}
		for (XMLNode const* p : io->children ("Port")) {
			// A port that states no type counts as audio.
			if (!p->get_property ("type", type) || type == "audio") {
				++ports;
			}
		}
	}
	if (ports < 1 || ports > 256) {
		return 0;
	}
	std::string name;
	route.get_property ("name", name);
	repair = "the route \"" + name + "\" has \"" + text +
		 "\" as its channels, which is no number of channels: it has " + std::to_string (ports) +
		 ", as many as its inputs";
	return ports;
}

// mix_bus may equal n_mix_busses: 0 is accepted as well as 1 to n_mix_busses.
std::string
route_state_error (std::string const& name, uint32_t channels, int mix_bus)
{
	if (name.empty () || channels < 1 || channels > 256 || mix_bus < 0 || mix_bus > (int) n_mix_busses) {
		return "a route is damaged (\"" + name + "\")";
	}
	return std::string ();
}

std::string
state_error (XMLNode const& root, int current_version)
{
	if (root.name () != "Session") {
		return "it is not a session file";
	}
	int version = 0;
	if (!root.get_property ("version", version)) {
		return "it has no format version";
	}
	if (version < 1) {
		return "its format version (" + std::to_string (version) + ") is none the program ever wrote";
	}
	// With a current version of 5, formats 1 to 5 go on to the checks below.
	if (version > current_version) {
		return "it was written by a newer version of the program (format " + std::to_string (version) + ")";
	}
	if (XMLNode const* tn = root.child (TempoMap::xml_state_node_name)) {
		// The tempo map is tried out on a throwaway object, so that a damaged one is found without
		// touching a live map.
		TempoMap scratch (48000);
		if (scratch.set_state (*tn, version)) {
			return "its tempo map is damaged";
		}
	}
	SourceKinds sources;
	if (XMLNode const* sn = root.child ("Sources")) {
		for (XMLNode const* s : sn->children ("Source")) {
			std::string name, type, file;
			s->get_property ("name", name);
			const bool midi = s->get_property ("type", type) && type == "midi";
			if (!midi && name.empty ()) {
				return "a source has no name";
			}
			if (midi && (!s->get_property ("file", file) || file.empty ())) {
				return "MIDI source \"" + name + "\" names no file";
			}
			Kiln::ID id (uint64_t (0));
			s->get_property ("id", id);
			// When two sources share an id, the kind of the later one is what regions are compared
			// with.
			sources[id.get_id ()] = midi;
		}
	}
	if (XMLNode const* ln = root.child ("Locations")) {
		for (XMLNode const* l : ln->children ("Location")) {
			std::string why = location_error (*l);
			if (!why.empty ()) {
				return why;
			}
		}
	}
	for (char const* list : { "Playlists", "UnusedPlaylists" }) {
		std::string why = playlists_error (root.child (list), sources);
		if (!why.empty ()) {
			return why;
		}
	}
	// Both lists go into one set, so a track may name an unused playlist too.
	IdSet playlists;
	collect_ids (root.child ("Playlists"), "Playlist", playlists);
	collect_ids (root.child ("UnusedPlaylists"), "Playlist", playlists);
	if (XMLNode const* rn = root.child ("Routes")) {
		for (XMLNode const* r : rn->children ("Route")) {
			std::string name;
			r->get_property ("name", name);
			std::string repair;
			uint32_t const channels = route_channels (*r, repair);
			int mix_bus = 0;
			r->get_property ("mix-bus", mix_bus);
			// The repair text is dropped here: a route whose count could be taken from its ports
			// is not refused. Only a count of 0 gets the second message.
			std::string why = channels
						  ? route_state_error (name, channels, mix_bus)
						  : "a route is damaged (\"" + name + "\"): its channels are no number";
			if (!why.empty ()) {
				return why;
			}
			Kiln::ID pid (uint64_t (0));
			if (r->get_property ("audio-playlist", pid) && !playlists.count (pid.get_id ())) {
				return "track \"" + name + "\" uses a playlist (id " + pid.to_s () +
				       ") that the session does not have";
			}
		}
	}
	return std::string ();
}

namespace {

enum class ValueKind { Id, Number, Flag, Bits };

/* the attributes whose text the loader reads as a value of a kind: one
 * whose text is no such value loads as something else (a default, a
 * channel less), which the next save would make for good */
struct ValueRule {
	char const* element;
	char const* attribute; /* ending in '-': followed by a channel number */
	ValueKind kind;
};

// A row is all it takes to have another attribute checked; a new kind also needs its case in holds
// and kind_name.
ValueRule const value_rules[] = {
	{ "Source", "id", ValueKind::Id },
	{ "Playlist", "id", ValueKind::Id },
	{ "Region", "id", ValueKind::Id },
	{ "Region", "source-", ValueKind::Id },
	{ "Region", "master-source-", ValueKind::Id },
	{ "Region", "position", ValueKind::Number },
	{ "Region", "length", ValueKind::Number },
	{ "Region", "start", ValueKind::Number },
	{ "Region", "sync-position", ValueKind::Number },
	{ "Region", "layer", ValueKind::Number },
	{ "Region", "muted", ValueKind::Flag },
	{ "Region", "opaque", ValueKind::Flag },
	{ "Region", "locked", ValueKind::Flag },
	{ "Region", "hidden", ValueKind::Flag },
	{ "Route", "id", ValueKind::Id },
	{ "Route", "audio-playlist", ValueKind::Id },
	{ "Route", "midi-playlist", ValueKind::Id },
	{ "Controllable", "phase-invert", ValueKind::Bits },
};

// Bits accepts an empty string, since it has no character other than 0 and 1; "0110" passes and
// "012" does not.
bool
holds (ValueKind k, std::string const& v)
{
	switch (k) {
	case ValueKind::Id: {
		uint64_t id;
		return Kiln::string_to (v, id);
	}
	case ValueKind::Number: {
		int64_t n;
		return Kiln::string_to (v, n);
	}
	case ValueKind::Flag: {
		bool b;
		return Kiln::string_to (v, b);
	}
	case ValueKind::Bits:
		return v.find_first_not_of ("01") == std::string::npos;
	}
	return false;
}

char const*
kind_name (ValueKind k)
{
	switch (k) {
	case ValueKind::Id:
		return "an id";
	case ValueKind::Number:
		return "a whole number of the range the program reads";
	case ValueKind::Flag:
		return "a yes or no";
	case ValueKind::Bits:
		return "a string of 0 and 1";
	}
	return "";
}

// At least one digit must follow the prefix: for "source-", "source-0" matches, while "source-"
// and "source-x" do not. The prefix must open the name, so "master-source-0" is left to its own
// rule.
bool
channel_attribute (std::string const& name, char const* prefix, size_t len)
{
	return name.size () > len && name.compare (0, len, prefix) == 0 &&
	       name.find_first_not_of ("0123456789", len) == std::string::npos;
}

/* the rules of each element, in the table's order */
std::unordered_map<std::string, std::vector<ValueRule const*>> const&
rules_by_element ()
{
	// Built once, on the first call. The stored pointers stay valid because value_rules is a
	// constant array that lives as long as the program.
	static std::unordered_map<std::string, std::vector<ValueRule const*>> const m = [] {
		std::unordered_map<std::string, std::vector<ValueRule const*>> by;
		for (ValueRule const& r : value_rules) {
			by[r.element].push_back (&r);
		}
		return by;
	}();
	return m;
}

// Only attributes that are present are judged; a missing one gives no message. A node's messages
// come before those of its children.
void
collect_value_problems (XMLNode const& node, std::vector<std::string>& out)
{
	/* one look-up a node: most elements have no rule */
	auto const rules = rules_by_element ().find (node.name ());
	if (rules != rules_by_element ().end ()) {
		for (ValueRule const* r : rules->second) {
			size_t const len = strlen (r->attribute);
			bool const channels = len && r->attribute[len - 1] == '-';
			for (XMLProperty const* p : node.properties ()) {
				/* the length first: a region has two dozen attributes and as
				 * many rules */
				std::string const& pn = p->name ();
				if (channels ? !channel_attribute (pn, r->attribute, len)
					     : pn.size () != len || pn.compare (0, len, r->attribute) != 0) {
					continue;
				}
				if (holds (r->kind, p->value ())) {
					continue;
				}
				std::string name;
				node.get_property ("name", name);
				out.push_back (std::string ("the ") + r->element +
					       (name.empty () ? "" : " \"" + name + "\"") + " has \"" + p->value () +
					       "\" as its \"" + p->name () + "\", which is not " + kind_name (r->kind));
			}
		}
	}
	for (XMLNode const* c : node.children ()) {
		collect_value_problems (*c, out);
	}
}

} // namespace

void
collect_far_regions (XMLNode const& node, std::vector<std::string>& out)
{
	if (node.name () == "Region") {
		int64_t position = 0, length = 0;
		// The length is compared with the room left after the position, because position + length
		// could overflow. With the position 10 below the limit, a length of 10 passes and 11 is
		// reported. A negative position counts as 0, which also keeps the subtraction within
		// range.
		if (node.get_property ("position", position) && node.get_property ("length", length) &&
		    (position > farthest_region_sample ||
		     length > farthest_region_sample - std::max<int64_t> (0, position))) {
			std::string name;
			node.get_property ("name", name);
			out.push_back ("the Region \"" + name + "\" lies at sample " + std::to_string (position) +
				       ", past the last one the program plays or exports (" +
				       std::to_string (farthest_region_sample) + "): it is kept but cannot be heard");
		}
		return;
	}
	for (XMLNode const* c : node.children ()) {
		collect_far_regions (*c, out);
	}
}

// Attribute text is checked in the whole tree, but distance only under "Playlists": a far region
// in an unused playlist gives no message.
std::vector<std::string>
state_value_problems (XMLNode const& root)
{
	std::vector<std::string> out;
	collect_value_problems (root, out);
	if (XMLNode const* pl = root.child ("Playlists")) {
		collect_far_regions (*pl, out);
	}
	return out;
}

// Adds the ids to the set at any depth below node, node itself included, and goes on into a
// region's own children. As in region_error, the first missing number ends a region's list.
void
region_source_ids (XMLNode const& node, std::set<Kiln::ID>& ids)
{
	if (node.name () == "Region") {
		for (uint32_t n = 0;; ++n) {
			Kiln::ID sid (uint64_t (0));
			if (!node.get_property (("source-" + std::to_string (n)).c_str (), sid)) {
				break;
			}
			ids.insert (sid);
		}
	}
	for (XMLNode const* c : node.children ()) {
		region_source_ids (*c, ids);
	}
}

} // namespace SORREL
