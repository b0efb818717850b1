/*
 * Converts enumeration values to text and back by means of tables registered per type name.
 * Writing prefers names and falls back to numbers, and reading accepts both, so values without a
 * name survive a round trip. Distinct types map one value to one name; bitwise types map a set of
 * flags to a comma-separated list. One mutex guards the registry, and write() and read() hold it
 * while the helpers use a table.
 */
#include "kiln/enumwriter.h"
#include "kiln/compose.h"
#include "kiln/string_convert.h"

#include <cstdlib>

namespace Kiln {

EnumWriter&
EnumWriter::instance ()
{
	static EnumWriter* ew = new EnumWriter; /* outlives static destructors */
	return *ew;
}

void
EnumWriter::register_distinct (std::string const& type, std::vector<int> const& values,
			       std::vector<std::string> const& names)
{
	add (type, values, names, false);
}

void
EnumWriter::register_bits (std::string const& type, std::vector<int> const& values,
			   std::vector<std::string> const& names)
{
	add (type, values, names, true);
}

void
EnumWriter::add (std::string const& type, std::vector<int> const& values, std::vector<std::string> const& names,
		 bool bitwise)
{
	// Checked before the table is stored, because the helpers index names by positions in values
	// and the reverse.
	if (values.size () != names.size ()) {
		throw std::invalid_argument (
			string_compose ("enumeration %1: %2 values but %3 names", type, values.size (), names.size ()));
	}
	std::lock_guard<std::mutex> lm (_lock);
	// Registering a type again replaces its table.
	EnumRegistry& er = _registry[type];
	er.values = values;
	er.names = names;
	er.bitwise = bitwise;
}

bool
EnumWriter::is_registered (std::string const& type) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _registry.find (type) != _registry.end ();
}

std::string
EnumWriter::write (std::string const& type, int value)
{
	std::lock_guard<std::mutex> lm (_lock);
	auto i = _registry.find (type);
	if (i == _registry.end ()) {
		/* an enumeration nobody registered still round-trips as its number */
		std::string s;
		int32_to_string (value, s);
		return s;
	}
	return i->second.bitwise ? write_bits (i->second, value) : write_distinct (i->second, value);
}

int
EnumWriter::read (std::string const& type, std::string const& value)
{
	std::lock_guard<std::mutex> lm (_lock);
	auto i = _registry.find (type);
	if (i == _registry.end ()) {
		int32_t n;
		if (string_to_int32 (value, n)) {
			return n;
		}
		throw unknown_enumeration (string_compose ("unknown enumeration type %1", type));
	}
	return i->second.bitwise ? read_bits (type, i->second, value) : read_distinct (type, i->second, value);
}

std::string
EnumWriter::write_distinct (EnumRegistry const& er, int value) const
{
	// If two names share a value, the first in the table is written.
	for (size_t n = 0; n < er.values.size (); ++n) {
		if (er.values[n] == value) {
			return er.names[n];
		}
	}
	std::string s;
	int32_to_string (value, s);
	return s;
}

std::string
EnumWriter::write_bits (EnumRegistry const& er, int value) const
{
	std::string result;
	unsigned int left = static_cast<unsigned int> (value);
	for (size_t n = 0; n < er.values.size (); ++n) {
		unsigned int bits = static_cast<unsigned int> (er.values[n]);
		// All bits of an entry must be set. Zero entries are skipped, as they would match every
		// value. The test uses value, not left, so overlapping masks are all named: with A=1, B=2
		// and AB=3, the value 3 gives "A,B,AB", which reads back as 3.
		if (bits == 0 || (static_cast<unsigned int> (value) & bits) != bits) {
			continue;
		}
		if (!result.empty ()) {
			result += ',';
		}
		result += er.names[n];
		left &= ~bits;
	}
	if (left) {
		/* bits without a name stay in the text as a number */
		std::string s;
		uint32_to_string (left, s);
		if (!result.empty ()) {
			result += ',';
		}
		result += s;
	}
	// Zero gives an empty string, which read_bits() turns back into 0.
	return result;
}

bool
EnumWriter::read_one (EnumRegistry const& er, std::string const& token, int& result) const
{
	for (size_t n = 0; n < er.names.size (); ++n) {
		if (er.names[n] == token) {
			result = er.values[n];
			return true;
		}
	}
	int32_t i;
	if (string_to_int32 (token, i)) {
		result = i;
		return true;
	}
	// Leftover bits are written unsigned: bit 31 alone is 2147483648, too large for int32.
	uint32_t u;
	if (string_to_uint32 (token, u)) {
		result = static_cast<int> (u);
		return true;
	}
	if (token.size () > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
		char* end = nullptr;
		unsigned long v = strtoul (token.c_str () + 2, &end, 16);
		if (end && *end == '\0' && v <= 0xffffffffUL) {
			result = static_cast<int> (v);
			return true;
		}
	}
	return false;
}

int
EnumWriter::read_distinct (std::string const& type, EnumRegistry const& er, std::string const& value) const
{
	std::string token (value);
	strip_whitespace_edges (token);
	int result;
	if (read_one (er, token, result)) {
		return result;
	}
	throw unknown_enumeration (string_compose ("\"%1\" is not a value of enumeration %2", value, type));
}

int
EnumWriter::read_bits (std::string const& type, EnumRegistry const& er, std::string const& value) const
{
	unsigned int result = 0;
	std::string::size_type start = 0;
	// At the last token comma is the size, so start becomes size + 1 and the loop stops. Empty
	// tokens are skipped, as in "A,,B".
	while (start <= value.size ()) {
		std::string::size_type comma = value.find (',', start);
		if (comma == std::string::npos) {
			comma = value.size ();
		}
		std::string token = value.substr (start, comma - start);
		strip_whitespace_edges (token);
		if (!token.empty ()) {
			int bits;
			if (!read_one (er, token, bits)) {
				throw unknown_enumeration (
					string_compose ("\"%1\" is not a flag of enumeration %2", token, type));
			}
			result |= static_cast<unsigned int> (bits);
		}
		start = comma + 1;
	}
	return static_cast<int> (result);
}

} // namespace Kiln
