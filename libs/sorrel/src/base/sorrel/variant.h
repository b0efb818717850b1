/* Variant: a typed value of a plug-in property (bool, numbers, path,
 * string, URI).
 *
 * A plain value; any thread that holds it. get_path() throws
 * std::domain_error on a variant of another type. */
#pragma once

#include <stdexcept>
#include <string>

namespace SORREL {

class Variant
{
public:
	enum Type {
		NOTHING = 0,
		BEATS = 1,
		BOOL = 2,
		DOUBLE = 3,
		FLOAT = 4,
		INT = 5,
		LONG = 6,
		PATH = 7,
		STRING = 8,
		URI = 9
	};

	Variant ()
		: _type (NOTHING)
	{
	}
	Variant (Type t, std::string const& s)
		: _type (t)
		, _string (s)
	{
	}
	explicit Variant (bool b)
		: _type (BOOL)
		, _bool (b)
	{
	}
	explicit Variant (double d)
		: _type (DOUBLE)
		, _double (d)
	{
	}
	explicit Variant (float f)
		: _type (FLOAT)
		, _float (f)
	{
	}
	explicit Variant (int32_t i)
		: _type (INT)
		, _int (i)
	{
	}
	explicit Variant (int64_t l)
		: _type (LONG)
		, _long (l)
	{
	}

	static const char* type_name (Type);

	Type type () const { return _type; }
	std::string const& get_path () const { return get_text (PATH); }
	std::string const& get_string () const { return get_text (STRING); }
	std::string const& get_uri () const { return get_text (URI); }
	bool get_bool () const
	{
		check (BOOL);
		return _bool;
	}
	double get_double () const
	{
		check (DOUBLE);
		return _double;
	}
	float get_float () const
	{
		check (FLOAT);
		return _float;
	}
	int32_t get_int () const
	{
		check (INT);
		return _int;
	}
	int64_t get_long () const
	{
		check (LONG);
		return _long;
	}

private:
	void check (Type t) const;
	std::string const& get_text (Type t) const
	{
		check (t);
		return _string;
	}

	Type _type;
	std::string _string;
	union {
		bool _bool;
		double _double;
		float _float;
		int32_t _int;
		int64_t _long;
	};
};

} // namespace SORREL
