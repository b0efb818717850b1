/* GUIObjectState: small string properties of GUI objects (lanes, strips,
 * processor entries) keyed by object id, held as one XML tree that is saved
 * in the session's "UI" node.
 *
 * GUI thread only; no locking. Edits allocate.
 */
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiln/xml++.h"

class GUIObjectState
{
public:
	static std::string const xml_node_name;

	GUIObjectState ();
	~GUIObjectState ();

	/* a new deep copy of the tree; the caller owns it */
	XMLNode* get_state () const;
	/* -1 (and no change) unless the node is named "GUIObjectState" */
	int set_state (XMLNode const&);
	int load (XMLNode const& node) { return set_state (node); }

	XMLNode* get_or_add_node (std::string const& id);
	std::string get_string (std::string const& id, std::string const& prop_name, bool* empty = 0);
	void remove_property (std::string const& id, std::string const& prop_name);
	void remove_node (std::string const& id);

	template <typename T>
	void set_property (std::string const& id, std::string const& prop_name, T const& val)
	{
		XMLNode* child = get_or_add_node (id);
		child->set_property (prop_name.c_str (), val);
	}

	std::list<std::string> all_ids () const;

	static XMLNode* get_node (XMLNode const* parent, std::string const& id);
	static XMLNode* get_or_add_node (XMLNode* parent, std::string const& id);

private:
	typedef std::map<std::string, XMLNode*> ObjectMap;
	typedef std::list<std::unique_ptr<XMLNode>> NodeList;
	/* every top-level node carrying an id, duplicates and other node
	 * names included: removing one id then touches only its own nodes
	 * (a session's unload removes them all, one lane at a time) */
	typedef std::unordered_map<std::string, std::vector<NodeList::iterator>> IdIndex;

	/* the root's name and properties; its children live in _nodes */
	XMLNode _root;
	NodeList _nodes;
	ObjectMap _objectmap;
	IdIndex _by_id;

	GUIObjectState (GUIObjectState const&) = delete;
	GUIObjectState& operator= (GUIObjectState const&) = delete;
};
