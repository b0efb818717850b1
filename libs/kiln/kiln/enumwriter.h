/* Kiln::EnumWriter: the registry that writes enumerations by name into
   state and configuration files and reads them back.

   Each enumeration registers once (at start-up) under its run-time type name,
   typeid(T).name(), either as distinct values or as bit flags. Bit sets are
   written as the names of their set bits joined by commas ("A,B"); 0 is the
   empty text. A value without a name is written as its decimal number, and
   numbers are accepted when reading, so nothing is lost on a round trip.

   Any thread (an internal mutex guards the tables); read and write allocate. */

#ifndef KILN_ENUMWRITER_H
#define KILN_ENUMWRITER_H

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace Kiln {

class unknown_enumeration : public std::runtime_error
{
public:
	explicit unknown_enumeration (std::string const& what)
		: std::runtime_error (what)
	{
	}
};

class EnumWriter
{
public:
	static EnumWriter& instance ();

	void register_distinct (std::string const& type, std::vector<int> const& values,
				std::vector<std::string> const& names);
	void register_bits (std::string const& type, std::vector<int> const& values,
			    std::vector<std::string> const& names);

	/* the value's name; its number when it has none or the type was never
	   registered */
	std::string write (std::string const& type, int value);

	/* throws unknown_enumeration for a text that is neither a registered
	   name nor a number */
	int read (std::string const& type, std::string const& value);

	template <typename T>
	std::string write (T value)
	{
		return write (typeid (T).name (), static_cast<int> (value));
	}

	template <typename T>
	T read (std::string const& value)
	{
		return static_cast<T> (read (typeid (T).name (), value));
	}

	bool is_registered (std::string const& type) const;

private:
	struct EnumRegistry {
		std::vector<int> values;
		std::vector<std::string> names;
		bool bitwise = false;
	};

	EnumWriter () = default;
	void add (std::string const& type, std::vector<int> const& values, std::vector<std::string> const& names,
		  bool bitwise);

	std::string write_bits (EnumRegistry const& er, int value) const;
	std::string write_distinct (EnumRegistry const& er, int value) const;
	int read_bits (std::string const& type, EnumRegistry const& er, std::string const& value) const;
	int read_distinct (std::string const& type, EnumRegistry const& er, std::string const& value) const;
	bool read_one (EnumRegistry const& er, std::string const& token, int& result) const;

	mutable std::mutex _lock;
	std::map<std::string, EnumRegistry> _registry;
};

} // namespace Kiln

#endif
