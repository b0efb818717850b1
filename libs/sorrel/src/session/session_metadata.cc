/*
 * Keeps the session's descriptive tags as a map from name to text, in which an empty text and a
 * missing one are the same. Numbers go through that map as decimal text, so saving, loading and
 * export all work from one store.
 */
#include "sorrel/session_metadata.h"

#include <cstdlib>

#include <kiln/xml++.h>

namespace SORREL {

const std::string SessionMetadata::xml_node_name = "Metadata";
SessionMetadata* SessionMetadata::_metadata = 0;

SessionMetadata*
SessionMetadata::Metadata ()
{
	if (!_metadata) {
		_metadata = new SessionMetadata;
	}
	return _metadata;
}

std::string
SessionMetadata::text (char const* name) const
{
	auto i = _values.find (name);
	return i == _values.end () ? std::string () : i->second;
}

void
SessionMetadata::set_text (char const* name, std::string const& v)
{
	if (v.empty ()) {
		_values.erase (name);
	} else {
		_values[name] = v;
	}
}

uint32_t
SessionMetadata::number (char const* name) const
{
	const std::string t = text (name);
	/* a damaged or hand-edited file may hold anything here */
	char* end = 0;
	const unsigned long long n = strtoull (t.c_str (), &end, 10);
	// "12a", an empty text and "4294967296" all read as 0, the value that also stands for not set.
	if (t.empty () || *end != '\0' || n > UINT32_MAX) {
		return 0;
	}
	return (uint32_t) n;
}

void
SessionMetadata::set_number (char const* name, uint32_t v)
{
	set_text (name, v == 0 ? std::string () : std::to_string (v));
}

XMLNode&
SessionMetadata::get_state () const
{
	// The node is not kept here: the caller has to free it.
	XMLNode* node = new XMLNode (xml_node_name);
	for (auto const& v : _values) {
		node->add_child (v.first)->add_content (v.second);
	}
	return *node;
}

void
SessionMetadata::set_state (XMLNode const& node, int /*version*/)
{
	// Cleared before the name is checked, so a node of another kind leaves no tags rather than the
	// old ones.
	_values.clear ();
	if (node.name () != xml_node_name) {
		return;
	}
	for (XMLNode const* c : node.children ()) {
		if (!c->is_content ()) {
			set_text (c->name ().c_str (), c->child_content ());
		}
	}
}

void
SessionMetadata::av_export_tag (std::map<std::string, std::string>& meta) const
{
	// Our name comes first, the exported one second; only organization changes, to publisher.
	static char const* const texts[][2] = {
		{ "title", "title" },
		{ "artist", "artist" },
		{ "album_artist", "album_artist" },
		{ "album", "album" },
		{ "comment", "comment" },
		{ "copyright", "copyright" },
		{ "genre", "genre" },
		{ "composer", "composer" },
		{ "description", "description" },
		{ "organization", "publisher" },
	};
	for (auto const& t : texts) {
		std::string const v = text (t[0]);
		if (!v.empty ()) {
			meta[t[1]] = v;
		}
	}
	if (year ()) {
		meta["date"] = std::to_string (year ());
	}
	if (track_number ()) {
		// Track 3 of 12 gives "3/12", and "3" when the total is 0; a total without a track number
		// writes nothing.
		meta["track"] = std::to_string (track_number ()) +
				(total_tracks () ? "/" + std::to_string (total_tracks ()) : std::string ());
	}
	if (disc_number ()) {
		meta["disc"] = std::to_string (disc_number ()) +
			       (total_discs () ? "/" + std::to_string (total_discs ()) : std::string ());
	}
}

} // namespace SORREL
