/* The untyped side of stateful properties: property ids, typed descriptors,
   sets of changed properties and the abstract property base.

   A property id is a GLib quark; its string is the property's name in XML.
   Descriptors are made once at start-up (g_quark_from_static_string) and
   then only read. PropertyChange is a plain value type. Nothing here locks;
   properties belong to one object and are used by that object's thread. */

#ifndef KILN_PROPERTY_BASICS_H
#define KILN_PROPERTY_BASICS_H

#include <cstdint>
#include <set>
#include <vector>

#include <glib.h>

class XMLNode;
class Command;

namespace Kiln {

typedef GQuark PropertyID;

template <typename T>
struct PropertyDescriptor {
	PropertyDescriptor ()
		: property_id (0)
	{
	}
	explicit PropertyDescriptor (PropertyID pid)
		: property_id (pid)
	{
	}

	PropertyID property_id;
	typedef T value_type;
};

/* the set of properties that changed */
class PropertyChange : public std::set<PropertyID>
{
public:
	PropertyChange () {}
	PropertyChange (PropertyID p) { insert (p); }

	template <typename T>
	PropertyChange (PropertyDescriptor<T> p)
	{
		insert (p.property_id);
	}

	PropertyChange operator= (PropertyID p)
	{
		clear ();
		insert (p);
		return *this;
	}

	template <typename T>
	PropertyChange operator= (PropertyDescriptor<T> p)
	{
		clear ();
		insert (p.property_id);
		return *this;
	}

	bool contains (PropertyChange const& other) const
	{
		for (PropertyID p : other) {
			if (find (p) != end ()) {
				return true;
			}
		}
		return false;
	}

	bool contains (PropertyID p) const { return find (p) != end (); }

	template <typename T>
	bool contains (PropertyDescriptor<T> p) const
	{
		return contains (p.property_id);
	}

	void add (PropertyID id) { insert (id); }
	void add (PropertyChange const& other) { insert (other.begin (), other.end ()); }

	template <typename T>
	void add (PropertyDescriptor<T> p)
	{
		insert (p.property_id);
	}
};

class PropertyList;

/* One named value of a stateful object that remembers its value from before
   the first change since changes were last cleared. */
class PropertyBase
{
public:
	explicit PropertyBase (PropertyID pid)
		: _property_id (pid)
	{
	}
	virtual ~PropertyBase () {}

	/* reads the value from the object's node; true when it changed */
	virtual bool set_value (XMLNode const& node) = 0;
	/* writes the value into the object's node */
	virtual void get_value (XMLNode& node) const = 0;

	virtual void clear_changes () = 0;
	virtual void clear_owned_changes () {}
	virtual bool changed () const = 0;
	/* exchanges the old and the current value */
	virtual void invert () = 0;

	/* adds a child named after the property with "from" and "to" */
	virtual void get_changes_as_xml (XMLNode* changes) const = 0;
	/* adds a copy of a changed property to the list */
	virtual void get_changes_as_properties (PropertyList& changes, Command* cmd) const = 0;
	virtual void rdiff (std::vector<Command*>&) const {}

	/* a new property from the change that get_changes_as_xml wrote, or null */
	virtual PropertyBase* clone_from_xml (XMLNode const&) const { return nullptr; }
	virtual PropertyBase* clone () const = 0;

	/* takes the current value of another property of the same kind */
	virtual void apply_changes (PropertyBase const* p) = 0;

	char const* property_name () const { return g_quark_to_string (_property_id); }
	PropertyID property_id () const { return _property_id; }

	bool operator== (PropertyID pid) const { return _property_id == pid; }

protected:
	PropertyBase (PropertyBase const&) = default;
	PropertyBase& operator= (PropertyBase const&) = default;

	PropertyID _property_id;
};

} // namespace Kiln

#endif
