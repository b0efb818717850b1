/* PropertyList: an ordered map from property id to property, owning the
   properties it holds (OwnedPropertyList, the list a stateful object keeps
   of its own members, does not).

   Used by one thread at a time; adding allocates. */

#ifndef KILN_PROPERTY_LIST_H
#define KILN_PROPERTY_LIST_H

#include <map>

#include "kiln/property_basics.h"

namespace Kiln {

template <typename T>
class Property;

class PropertyList : public std::map<PropertyID, PropertyBase*>
{
public:
	PropertyList ()
		: _property_owner (true)
	{
	}
	PropertyList (PropertyList const& other);
	virtual ~PropertyList ();

	PropertyList& operator= (PropertyList const&) = delete;

	void invert ();
	void get_changes_as_xml (XMLNode* changes) const;

	/* takes ownership; false (and the property freed) when the id is taken */
	bool add (PropertyBase* prop);

	/* a new property of T from v; false when the list already holds the id,
	   in which case the property already there stays */
	template <typename T, typename V>
	bool add (PropertyDescriptor<T> pid, V const& v);

protected:
	bool _property_owner;
};

/* The list of a stateful object's own properties: it does not own them. */
class OwnedPropertyList : public PropertyList
{
public:
	OwnedPropertyList () { _property_owner = false; }

	/* the property must outlive the list */
	bool add (PropertyBase& p);
};

} // namespace Kiln

#include "kiln/properties.h"

namespace Kiln {

template <typename T, typename V>
bool
PropertyList::add (PropertyDescriptor<T> pid, V const& v)
{
	Property<T>* p = new Property<T> (pid, static_cast<T> (v));
	if (!insert (value_type (p->property_id (), p)).second) {
		delete p;
		return false;
	}
	return true;
}

} // namespace Kiln

#endif
