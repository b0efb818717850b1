/*
 * Stores an option as an Option child node holding its name and value as text, and reads it back
 * by searching the children for that name.
 */
#include "kiln/configuration_variable.h"
#include "kiln/error.h"
#include "kiln/xml++.h"

namespace Kiln {

void
ConfigVariableBase::add_to_node (XMLNode& node) const
{
	XMLNode* child = new XMLNode ("Option");
	child->set_property ("name", _name);
	child->set_property ("value", get_as_string ());
	node.add_child_nocopy (*child);
}

void
ConfigVariableBase::refuse (std::string const& text, std::string const& why, std::string const& kept) const
{
	Kiln::warning << "Configuration option \"" << _name << "\": the value \"" << text << "\" " << why << "; "
		      << kept << " is kept" << endmsg;
}

bool
ConfigVariableBase::set_from_node (XMLNode const& node)
{
	for (XMLNode const* child : node.children ()) {
		if (child->name () != "Option") {
			continue;
		}
		XMLProperty const* n = child->property ("name");
		if (!n || n->value () != _name) {
			continue;
		}
		// The first child with this name decides; later duplicates are not looked at.
		XMLProperty const* v = child->property ("value");
		if (!v) {
			return false;
		}
		set_from_string (v->value ());
		// True means a value was found, whatever set_from_string() made of it.
		return true;
	}
	return false;
}

} // namespace Kiln
