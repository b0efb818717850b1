/* Configuration variables: one option each, with its key, its typed value,
   set() that reports whether the value changed, and the text form used by
   the option files (an "Option" node with "name" and "value").

   set() compares and reports; set_from_string() (loading) stores without
   comparing. Neither announces anything: the owning configuration announces
   a change by key after a set() that returned true.

   ConfigVariableWithMutation (FilteredConfigVariable for texts) keeps the
   value as last given and stores what a filter makes of it; the getter
   returns the filtered value, the option file keeps the given one.

   No locking: the owner decides which threads read and set a variable.
   Text conversion allocates. */

#ifndef KILN_CONFIGURATION_VARIABLE_H
#define KILN_CONFIGURATION_VARIABLE_H

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "kiln/enumwriter.h"
#include "kiln/string_convert.h"

class XMLNode;

namespace Kiln {

class ConfigVariableBase
{
public:
	explicit ConfigVariableBase (std::string const& str)
		: _name (str)
	{
	}
	virtual ~ConfigVariableBase () {}

	std::string const& name () const { return _name; }

	/* appends <Option name="key" value="text"/> */
	void add_to_node (XMLNode& node) const;
	/* true when the node holds an Option for this key, which is then applied */
	bool set_from_node (XMLNode const& node);

	virtual std::string get_as_string () const = 0;
	virtual void set_from_string (std::string const& s) = 0;

protected:
	/* hooks run after a change and after a set to the same value */
	void notify () {}
	void miss () {}

	std::string _name;
};

template <class T>
class ConfigVariable : public ConfigVariableBase
{
public:
	explicit ConfigVariable (std::string const& str)
		: ConfigVariableBase (str)
		, value ()
	{
	}
	ConfigVariable (std::string const& str, T val)
		: ConfigVariableBase (str)
		, value (val)
	{
	}

	T get () const { return value; }

	std::string get_as_string () const override
	{
		if constexpr (std::is_same<T, std::string>::value) {
			return value;
		} else if constexpr (std::is_enum<T>::value) {
			return EnumWriter::instance ().write (typeid (T).name (), static_cast<int> (value));
		} else {
			std::string s;
			Kiln::to_string (value, s);
			return s;
		}
	}

	virtual bool set (T val)
	{
		if (val == value) {
			miss ();
			return false;
		}
		value = val;
		notify ();
		return true;
	}

	/* Loading: no comparison, no notify. A text that does not convert leaves
	   the value as it was; an unknown enumeration name throws
	   Kiln::unknown_enumeration with the value unchanged. */
	void set_from_string (std::string const& s) override
	{
		if constexpr (std::is_same<T, std::string>::value) {
			value = s;
		} else if constexpr (std::is_enum<T>::value) {
			value = static_cast<T> (EnumWriter::instance ().read (typeid (T).name (), s));
		} else {
			T tmp = value;
			Kiln::string_to (s, tmp);
			value = tmp;
		}
	}

	virtual T get_for_save () { return value; }

protected:
	T value;
};

template <class T>
class ConfigVariableWithMutation : public ConfigVariable<T>
{
public:
	typedef std::function<T (T)> Mutator;

	ConfigVariableWithMutation (std::string const& name, T val, Mutator m)
		: ConfigVariable<T> (name, m (val))
		, given_text (val)
		, filter (m)
	{
	}

	bool set (T val) override
	{
		if (val == given_text) {
			return false;
		}
		given_text = val;
		return ConfigVariable<T>::set (filter (val));
	}

	/* the file keeps what was given, so loading filters it again */
	std::string get_as_string () const override
	{
		ConfigVariable<T> given (this->_name, given_text);
		return given.get_as_string ();
	}

	void set_from_string (std::string const& s) override
	{
		ConfigVariable<T> given (this->_name, given_text);
		given.set_from_string (s);
		given_text = given.get ();
		this->value = filter (given_text);
	}

	T get_for_save () override { return given_text; }
	T get_given () const { return given_text; }

protected:
	T given_text;
	Mutator filter;
};

typedef ConfigVariableWithMutation<std::string> FilteredConfigVariable;

} // namespace Kiln

#endif
