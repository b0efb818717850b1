/*
 * Stores GUI properties as XML nodes in an owning list, with two indexes over it. _objectmap leads
 * from an id to the node that lookups and edits use; _by_id holds the list positions of all nodes
 * with that id. List iterators stay valid while other nodes come and go, so the positions can be
 * kept. Any change to the list must update both indexes.
 */
#include "config/gui_object_state.h"

#include <iterator>
#include <set>

std::string const GUIObjectState::xml_node_name = "GUIObjectState";

GUIObjectState::GUIObjectState ()
	: _root (xml_node_name)
{
}

GUIObjectState::~GUIObjectState () {}

// Scans the direct children and returns the first match, or null; the parent keeps ownership.
XMLNode*
GUIObjectState::get_node (XMLNode const* parent, std::string const& id)
{
	XMLNodeList const& nodes = parent->children ();
	for (XMLNodeConstIterator i = nodes.begin (); i != nodes.end (); ++i) {
		if ((*i)->name () != "Object") {
			continue;
		}
		XMLProperty const* p = (*i)->property ("id");
		if (p && p->value () == id) {
			return *i;
		}
	}
	return 0;
}

XMLNode*
GUIObjectState::get_or_add_node (XMLNode* parent, std::string const& id)
{
	XMLNode* child = get_node (parent, id);
	if (!child) {
		child = new XMLNode ("Object");
		child->set_property ("id", id);
		parent->add_child_nocopy (*child);
	}
	return child;
}

// Unlike the static overload this goes through the map, without a scan. The list takes ownership
// and the map keeps a plain pointer.
XMLNode*
GUIObjectState::get_or_add_node (std::string const& id)
{
	ObjectMap::iterator i = _objectmap.find (id);
	if (i != _objectmap.end ()) {
		return i->second;
	}
	XMLNode* child = new XMLNode ("Object");
	child->set_property ("id", id);
	_nodes.emplace_back (child);
	_objectmap[id] = child;
	_by_id[id].push_back (std::prev (_nodes.end ()));
	return child;
}

// The optional flag tells a missing object or property (true) from one stored with an empty value
// (false).
std::string
GUIObjectState::get_string (std::string const& id, std::string const& prop_name, bool* empty)
{
	ObjectMap::const_iterator i = _objectmap.find (id);
	if (i != _objectmap.end ()) {
		if (XMLProperty const* p = i->second->property (prop_name)) {
			if (empty) {
				*empty = false;
			}
			return p->value ();
		}
	}
	if (empty) {
		*empty = true;
	}
	return std::string ();
}

void
GUIObjectState::remove_property (std::string const& id, std::string const& prop_name)
{
	ObjectMap::iterator i = _objectmap.find (id);
	if (i != _objectmap.end ()) {
		i->second->remove_property (prop_name);
	}
}

void
GUIObjectState::remove_node (std::string const& id)
{
	// The map's plain pointer goes before the node it points to is freed.
	_objectmap.erase (id);
	/* every top-level child with that id, shadowed duplicates included */
	IdIndex::iterator i = _by_id.find (id);
	if (i == _by_id.end ()) {
		return;
	}
	for (NodeList::iterator const& c : i->second) {
		_nodes.erase (c);
	}
	_by_id.erase (i);
}

std::list<std::string>
GUIObjectState::all_ids () const
{
	std::list<std::string> ids;
	for (ObjectMap::const_iterator i = _objectmap.begin (); i != _objectmap.end (); ++i) {
		ids.push_back (i->first);
	}
	return ids;
}

XMLNode*
GUIObjectState::get_state () const
{
	XMLNode* n = new XMLNode (_root);
	// Copies follow list order, so saving keeps the order in which nodes were loaded or added.
	for (std::unique_ptr<XMLNode> const& c : _nodes) {
		n->add_child_copy (*c);
	}
	return n;
}

int
GUIObjectState::set_state (XMLNode const& node)
{
	if (node.name () != xml_node_name) {
		return -1;
	}
	// The indexes point into _nodes, so they are cleared before it.
	_objectmap.clear ();
	_by_id.clear ();
	_nodes.clear ();
	/* the children change hands: the root keeps only its properties */
	_root = node;
	// Removal from the root goes by name, so each distinct name is gathered once.
	std::set<std::string> names;
	for (XMLNode* c : _root.children ()) {
		names.insert (c->name ());
		_nodes.emplace_back (c);
	}
	for (std::string const& name : names) {
		_root.remove_nodes (name);
	}
	for (NodeList::iterator i = _nodes.begin (); i != _nodes.end (); ++i) {
		XMLProperty const* p = (*i)->property ("id");
		// A node without an id cannot be looked up but stays in the list and is saved again.
		if (!p) {
			continue;
		}
		_by_id[p->value ()].push_back (i);
		if ((*i)->name () == "Object") {
			// With two "Object" nodes of id "a", the map ends up at the later one while
			// _by_id["a"] lists both.
			_objectmap[p->value ()] = i->get ();
		}
	}
	return 0;
}
