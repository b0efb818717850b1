#include "config/gui_object_state.h"

std::string const GUIObjectState::xml_node_name = "GUIObjectState";

GUIObjectState::GUIObjectState ()
	: _state (xml_node_name)
{
}

GUIObjectState::~GUIObjectState () {}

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

XMLNode*
GUIObjectState::get_or_add_node (std::string const& id)
{
	ObjectMap::iterator i = _objectmap.find (id);
	if (i != _objectmap.end ()) {
		return i->second;
	}
	XMLNode* child = new XMLNode ("Object");
	child->set_property ("id", id);
	_state.add_child_nocopy (*child);
	_objectmap[id] = child;
	return child;
}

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
	_objectmap.erase (id);
	/* every top-level child with that id, shadowed duplicates included */
	_state.remove_nodes_and_delete ("id", id);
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
	return new XMLNode (_state);
}

int
GUIObjectState::set_state (XMLNode const& node)
{
	if (node.name () != xml_node_name) {
		return -1;
	}
	_objectmap.clear ();
	_state = node;

	XMLNodeList const& nodes = _state.children ();
	for (XMLNodeConstIterator i = nodes.begin (); i != nodes.end (); ++i) {
		if ((*i)->name () != "Object") {
			continue;
		}
		if (XMLProperty const* p = (*i)->property ("id")) {
			_objectmap[p->value ()] = *i;
		}
	}
	return 0;
}
