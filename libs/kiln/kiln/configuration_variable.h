/* Configuration variables: one option each, with its key, its typed value,
   set() that reports whether the value changed, and the text form used by
   the option files (an "Option" node with "name" and "value").

   set() compares and reports; set_from_string() (loading) stores without
   comparing. Neither announces anything: the owning configuration announces
   a change by key after a set() that returned true.

   ConfigVariableWithMutation (FilteredConfigVariable for texts) keeps the
   value as last given and stores what a filter makes of it; the getter
   returns the filtered value, the option file keeps the given one.

   A value read from a file (set_from_string) must be one the variable can
   hold: a number that converts, a finite one for floating point, and one
   inside the variable's range where it has one (set_range, or a table of
   ranges by key through apply_range). Any other is refused with a warning
   naming the key and the text, and the value in force stays; set() is
   not checked.

   No locking: the owner decides which threads read and set a variable.
   Text conversion allocates. */

#ifndef KILN_CONFIGURATION_VARIABLE_H
#define KILN_CONFIGURATION_VARIABLE_H

#include <cmath>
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

	/* a text from a file the variable does not take: told, the value in
	 * force (in its text form) kept */
	void refuse (std::string const& text, std::string const& why, std::string const& kept) const;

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

	/* Loading: no comparison, no notify. A text that does not convert, or
	   gives a value out of range, leaves the value as it was (with a
	   warning); an unknown enumeration name throws
	   Kiln::unknown_enumeration with the value unchanged. */
	void set_from_string (std::string const& s) override
	{
		if constexpr (std::is_same<T, std::string>::value) {
			value = s;
		} else if constexpr (std::is_enum<T>::value) {
			value = static_cast<T> (EnumWriter::instance ().read (typeid (T).name (), s));
		} else {
			T tmp = value;
			if (!Kiln::string_to (s, tmp)) {
				refuse (s,
					std::is_same<T, bool>::value ? "is not a yes or no"
								     : "is not a number of its kind",
					get_as_string ());
				return;
			}
			if constexpr (std::is_floating_point<T>::value) {
				if (!std::isfinite (tmp)) {
					refuse (s, "is not a finite number", get_as_string ());
					return;
				}
			}
			if (_ranged && (tmp < _lo || tmp > _hi)) {
				ConfigVariable<T> lo (_name, _lo), hi (_name, _hi);
				refuse (s, "is outside " + lo.get_as_string () + " to " + hi.get_as_string (),
					get_as_string ());
				return;
			}
			value = tmp;
		}
	}

	/* the values a file may give, both ends included (numbers only) */
	void set_range (T lo, T hi)
	{
		static_assert (std::is_arithmetic<T>::value && !std::is_same<T, bool>::value, "a range of numbers");
		_lo = lo;
		_hi = hi;
		_ranged = true;
	}

	virtual T get_for_save () { return value; }

protected:
	T value;

private:
	T _lo {};
	T _hi {};
	bool _ranged = false;
};

/* one row of a configuration's table of ranges */
struct ConfigRange {
	char const* key;
	double lo;
	double hi;
};

/* gives a numeric variable the range its key has in the table */
template <class T, size_t N>
void
apply_range (ConfigVariable<T>& v, ConfigRange const (&table)[N])
{
	if constexpr (std::is_arithmetic<T>::value && !std::is_same<T, bool>::value) {
		for (ConfigRange const& r : table) {
			if (v.name () == r.key) {
				v.set_range (static_cast<T> (r.lo), static_cast<T> (r.hi));
				return;
			}
		}
	}
}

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
