/* PropertyTemplate<T> and Property<T>: typed stateful properties.

   A property holds its current value and, while a change is recorded, the
   value from before the first change since clear_changes(). Setting the
   value back to that old one clears the change. Values are written to XML
   through the support library's converters (enumerations through the
   EnumWriter by their run-time type name), so what is written reads back
   to the same value.

   Owned by one object and used by its thread; nothing locks. Setting a
   std::string value may allocate. */

#ifndef KILN_PROPERTIES_H
#define KILN_PROPERTIES_H

#include <string>
#include <type_traits>

#include "kiln/enumwriter.h"
#include "kiln/property_basics.h"
#include "kiln/property_list.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"

namespace Kiln {

template <typename T>
class PropertyTemplate : public PropertyBase
{
public:
	PropertyTemplate (PropertyDescriptor<T> p, T const& v)
		: PropertyBase (p.property_id)
		, _have_old (false)
		, _current (v)
		, _old ()
	{
	}

	PropertyTemplate (PropertyDescriptor<T> p, T const& o, T const& c)
		: PropertyBase (p.property_id)
		, _have_old (true)
		, _current (c)
		, _old (o)
	{
	}

	/* takes the other's value as a change of this one; the id stays */
	PropertyTemplate<T>& operator= (PropertyTemplate<T> const& other)
	{
		if (this != &other) {
			set (other._current);
		}
		return *this;
	}

	T& operator= (T const& v)
	{
		set (v);
		return _current;
	}

	bool operator== (T const& other) const { return _current == other; }
	bool operator!= (T const& other) const { return _current != other; }

	operator T const& () const { return _current; }
	T const& val () const { return _current; }
	/* the value before the recorded change, or the current one */
	T original () const { return _have_old ? _old : _current; }

	void clear_changes () override { _have_old = false; }
	bool changed () const override { return _have_old; }

	void invert () override
	{
		T const tmp = _current;
		_current = _old;
		_old = tmp;
	}

	bool set_value (XMLNode const& node) override
	{
		XMLProperty const* p = node.property (property_name ());
		if (!p) {
			return false;
		}
		T const v = from_string (p->value ());
		if (v == _current) {
			return false;
		}
		set (v);
		return true;
	}

	void get_value (XMLNode& node) const override
	{
		std::string text;
		if (text_of (_current, text)) {
			node.set_property (property_name (), text);
		}
	}

	void get_changes_as_xml (XMLNode* changes) const override
	{
		XMLNode* child = new XMLNode (property_name ());
		changes->add_child_nocopy (*child);
		std::string text;
		if (text_of (_old, text)) {
			child->set_property ("from", text);
		}
		if (text_of (_current, text)) {
			child->set_property ("to", text);
		}
	}

	void get_changes_as_properties (PropertyList& changes, Command*) const override
	{
		if (changed ()) {
			changes.add (clone ());
		}
	}

	void apply_changes (PropertyBase const* p) override
	{
		T const v = static_cast<PropertyTemplate<T> const*> (p)->val ();
		if (v != _current) {
			set (v);
		}
	}

protected:
	/* the value-setting step shared by every setter */
	void set (T const& v)
	{
		if (v == _current) {
			return;
		}
		if (!_have_old) {
			_old = _current;
			_have_old = true;
		} else if (v == _old) {
			/* back to where it was before the change: no change */
			_have_old = false;
		}
		_current = v;
	}

	virtual std::string to_string (T const& v) const = 0;
	virtual T from_string (std::string const& s) const = 0;

	/* false when the value has no text form; the value is then not written */
	virtual bool text_of (T const& v, std::string& text) const
	{
		text = to_string (v);
		return true;
	}

	bool _have_old;
	T _current;
	T _old;

private:
	/* copying the id as well would make two properties answer to one name */
	PropertyTemplate (PropertyTemplate<T> const&);
};

template <typename T>
class Property : public PropertyTemplate<T>
{
public:
	Property (PropertyDescriptor<T> q, T const& v)
		: PropertyTemplate<T> (q, v)
	{
	}
	Property (PropertyDescriptor<T> q, T const& o, T const& c)
		: PropertyTemplate<T> (q, o, c)
	{
	}

	Property<T>* clone () const override
	{
		return new Property<T> (this->property_id (), this->_old, this->_current);
	}

	/* the std::string instance has no change form of its own */
	Property<T>* clone_from_xml (XMLNode const& node) const override
	{
		if constexpr (std::is_same<T, std::string>::value) {
			return nullptr;
		} else {
			XMLNode const* change = nullptr;
			for (XMLNode const* c : node.children ()) {
				if (c->name () == this->property_name ()) {
					change = c;
					break;
				}
			}
			if (!change) {
				return nullptr;
			}
			XMLProperty const* from = change->property ("from");
			XMLProperty const* to = change->property ("to");
			if (!from || !to) {
				return nullptr;
			}
			return new Property<T> (this->property_id (), from_string (from->value ()),
						from_string (to->value ()));
		}
	}

	T& operator= (T const& v)
	{
		this->set (v);
		return this->_current;
	}

private:
	Property (PropertyID pid, T const& o, T const& c)
		: PropertyTemplate<T> (PropertyDescriptor<T> (pid), o, c)
	{
	}

	bool text_of (T const& v, std::string& text) const override
	{
		if constexpr (std::is_enum<T>::value) {
			text = EnumWriter::instance ().write (typeid (T).name (), static_cast<int> (v));
			return true;
		} else {
			return Kiln::to_string (v, text);
		}
	}

	std::string to_string (T const& v) const override
	{
		std::string text;
		text_of (v, text);
		return text;
	}

	/* a text that does not convert gives the current value, so reading a
	   damaged node changes nothing */
	T from_string (std::string const& s) const override
	{
		if constexpr (std::is_enum<T>::value) {
			try {
				return static_cast<T> (EnumWriter::instance ().read (typeid (T).name (), s));
			} catch (unknown_enumeration const&) {
				return this->_current;
			}
		} else {
			T v = this->_current;
			Kiln::string_to (s, v);
			return v;
		}
	}

	Property (Property<T> const&);
};

} // namespace Kiln

#endif
