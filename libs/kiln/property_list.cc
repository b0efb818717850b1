/*
 * Maps property ids to property pointers, with _property_owner deciding their lifetime: an owning
 * list clones them when copied and deletes them at its end, a non-owning one only borrows them.
 */
#include "kiln/property_list.h"

namespace Kiln {

void
PropertyList::invert ()
{
	for (auto& p : *this) {
		p.second->invert ();
	}
}

void
PropertyList::get_changes_as_xml (XMLNode* changes) const
{
	for (auto const& p : *this) {
		p.second->get_changes_as_xml (changes);
	}
}

PropertyList::PropertyList (PropertyList const& other)
	: std::map<PropertyID, PropertyBase*> (other)
	, _property_owner (other._property_owner)
{
	if (_property_owner) {
		/* an owning copy owns copies */
		for (auto& p : *this) {
			p.second = p.second->clone ();
		}
	}
}

PropertyList::~PropertyList ()
{
	if (_property_owner) {
		for (auto& p : *this) {
			delete p.second;
		}
	}
}

bool
PropertyList::add (PropertyBase* prop)
{
	// The first property with an id stays. An owning list deletes the refused one, so the caller
	// must not use prop after a false.
	if (!insert (value_type (prop->property_id (), prop)).second) {
		if (_property_owner) {
			delete prop;
		}
		return false;
	}
	return true;
}

bool
OwnedPropertyList::add (PropertyBase& p)
{
	return insert (value_type (p.property_id (), &p)).second;
}

} // namespace Kiln
