/*
 * Converts numbers and booleans to text and back with to_chars and from_chars, so the locale plays
 * no part. The strict readers trim whitespace, need the whole text to be used and leave val
 * untouched on failure. The atoi family instead takes a leading number, ignores what follows it
 * and gives 0 when there is none. Two helpers shorten labels and strip whitespace.
 */
#include "kiln/string_convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

namespace Kiln {

namespace {

template <typename T>
bool
write_number (T val, std::string& str)
{
	char buf[64];
	// Without a precision, to_chars writes the shortest text that reads back as the same value:
	// 0.1f becomes "0.1". The result has no terminator, hence the assign up to res.ptr.
	auto res = std::to_chars (buf, buf + sizeof (buf), val);
	if (res.ec != std::errc ()) {
		return false;
	}
	str.assign (buf, res.ptr);
	return true;
}

/* The text with surrounding whitespace removed, as [begin, end). */
void
trimmed (std::string const& str, char const*& b, char const*& e)
{
	b = str.data ();
	e = str.data () + str.size ();
	while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r')) {
		++b;
	}
	while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r')) {
		--e;
	}
}

template <typename T>
bool
read_integer (std::string const& str, T& val)
{
	char const* b;
	char const* e;
	trimmed (str, b, e);
	// from_chars takes a minus but no plus, so the plus is skipped by hand.
	if (b < e && *b == '+') {
		++b;
	}
	T v;
	auto res = std::from_chars (b, e, v);
	// Refuses empty text, trailing characters as in "12ab" and values outside T: "40000" fails for
	// int16_t. For unsigned types "-1" fails too, as from_chars takes a minus for signed types
	// only.
	if (res.ec != std::errc () || res.ptr != e || b == e) {
		return false;
	}
	val = v;
	return true;
}

template <typename T>
bool
read_float (std::string const& str, T& val)
{
	char const* b;
	char const* e;
	trimmed (str, b, e);
	if (b < e && *b == '+') {
		++b;
	}
	T v;
	auto res = std::from_chars (b, e, v, std::chars_format::general);
	// Comes before the range check, since from_chars sets ptr past the number even when its value
	// is out of range; trailing text is refused either way.
	if (res.ptr != e || b == e) {
		return false;
	}
	if (res.ec == std::errc::result_out_of_range) {
		/* from_chars leaves v unset here; saturate like strtod does */
		bool neg = (*b == '-');
		char const* m = b + (neg ? 1 : 0);
		/* a negative exponent, or none and a zero integer part, means underflow */
		char const* x = m;
		// Looks for the exponent, whose sign tells the direction for a double: "1e-400" becomes 0
		// and "1e400" infinity.
		while (x < e && *x != 'e' && *x != 'E') {
			++x;
		}
		bool tiny;
		if (x < e) {
			tiny = (x + 1 < e && x[1] == '-');
		} else {
			tiny = true;
			// Without an exponent the integer digits decide: one that is not 0 means too large,
			// while "0.000...1" with enough zeros is too small.
			for (char const* d = m; d < e && *d != '.'; ++d) {
				if (*d != '0') {
					tiny = false;
				}
			}
		}
		v = tiny ? T (0) : std::numeric_limits<T>::infinity ();
		// Gives -infinity for "-1e400" and a negative zero for "-1e-400".
		if (neg) {
			v = -v;
		}
	} else if (res.ec != std::errc ()) {
		return false;
	}
	val = v;
	return true;
}

} // anonymous namespace

bool
bool_to_string (bool val, std::string& str)
{
	str = val ? "1" : "0";
	return true;
}
bool
int16_to_string (int16_t val, std::string& str)
{
	return write_number (val, str);
}
bool
uint16_to_string (uint16_t val, std::string& str)
{
	return write_number (val, str);
}
bool
int32_to_string (int32_t val, std::string& str)
{
	return write_number (val, str);
}
bool
uint32_to_string (uint32_t val, std::string& str)
{
	return write_number (val, str);
}
bool
int64_to_string (int64_t val, std::string& str)
{
	return write_number (val, str);
}
bool
uint64_to_string (uint64_t val, std::string& str)
{
	return write_number (val, str);
}
bool
float_to_string (float val, std::string& str)
{
	return write_number (val, str);
}
bool
double_to_string (double val, std::string& str)
{
	return write_number (val, str);
}

bool
string_to_bool (std::string const& str, bool& val)
{
	char const* b;
	char const* e;
	trimmed (str, b, e);
	// strcasecmp needs a terminated string, which the trimmed range is not. Only whole words
	// match, in either case: " Yes " is true, "yes1" is refused.
	std::string t (b, e);
	static char const* const yes[] = { "1", "y", "yes", "true" };
	static char const* const no[] = { "0", "n", "no", "false" };
	for (auto y : yes) {
		if (strcasecmp (t.c_str (), y) == 0) {
			val = true;
			return true;
		}
	}
	for (auto n : no) {
		if (strcasecmp (t.c_str (), n) == 0) {
			val = false;
			return true;
		}
	}
	return false;
}

bool
string_to_int16 (std::string const& str, int16_t& val)
{
	return read_integer (str, val);
}
bool
string_to_uint16 (std::string const& str, uint16_t& val)
{
	return read_integer (str, val);
}
bool
string_to_int32 (std::string const& str, int32_t& val)
{
	return read_integer (str, val);
}
bool
string_to_uint32 (std::string const& str, uint32_t& val)
{
	return read_integer (str, val);
}
bool
string_to_int64 (std::string const& str, int64_t& val)
{
	return read_integer (str, val);
}
bool
string_to_uint64 (std::string const& str, uint64_t& val)
{
	return read_integer (str, val);
}
bool
string_to_float (std::string const& str, float& val)
{
	return read_float (str, val);
}
bool
string_to_double (std::string const& str, double& val)
{
	return read_float (str, val);
}

namespace detail {

bool
signed_to_string (long long val, std::string& str)
{
	return write_number (val, str);
}
bool
unsigned_to_string (unsigned long long val, std::string& str)
{
	return write_number (val, str);
}

bool
string_to_signed (std::string const& str, long long& val, long long lo, long long hi)
{
	long long v;
	// Reads at full width and then applies the caller's limits: with lo -128 and hi 127, "200" is
	// refused and val keeps its value.
	if (!read_integer (str, v) || v < lo || v > hi) {
		return false;
	}
	val = v;
	return true;
}

bool
string_to_unsigned (std::string const& str, unsigned long long& val, unsigned long long hi)
{
	unsigned long long v;
	if (!read_integer (str, v) || v > hi) {
		return false;
	}
	val = v;
	return true;
}

} // namespace detail

namespace {

template <typename T>
T
leading_number (std::string const& str)
{
	char const* b;
	char const* e;
	trimmed (str, b, e);
	if (b < e && *b == '+') {
		++b;
	}
	T v = 0;
	std::from_chars_result res;
	if constexpr (std::is_floating_point<T>::value) {
		res = std::from_chars (b, e, v, std::chars_format::general);
	} else {
		res = std::from_chars (b, e, v);
	}
	// "12ab" gives 12 and "ab" gives 0. A number too large for T also gives 0, not the nearest
	// limit.
	return res.ec == std::errc () ? v : T (0);
}

} // anonymous namespace

int
atoi (std::string const& str)
{
	return leading_number<int> (str);
}
// 32 bits whatever the width of long, so "3000000000" gives 0.
int32_t
atol (std::string const& str)
{
	return leading_number<int32_t> (str);
}
int64_t
atoll (std::string const& str)
{
	return leading_number<int64_t> (str);
}
double
atof (std::string const& str)
{
	return leading_number<double> (str);
}

// Shortens a label by dropping the least telling characters first: with a length of 8, "Audio
// Track 12" loses its spaces, then the lower-case vowels a, o, i and u from the end, and stops at
// "AdTrck12". Capitals and digits go only in the final cut.
std::string
short_version (std::string const& orig, std::string::size_type target_length)
{
	std::string str (orig);
	/* each pass drops one kind of character, last ones first, until it fits */
	auto drop_from_end = [&] (auto is_droppable) {
		// Going backwards, an erase moves only characters already looked at, so none is skipped.
		for (std::string::size_type i = str.size (); i > 0 && str.size () > target_length;) {
			--i;
			if (is_droppable (str[i])) {
				str.erase (i, 1);
			}
		}
	};
	auto is_lower = [] (char c) { return c >= 'a' && c <= 'z'; };
	drop_from_end ([] (char c) { return c == ' '; });
	drop_from_end ([] (char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; });
	drop_from_end (is_lower);
	if (str.size () > target_length) {
		str.resize (target_length);
	}
	return str;
}

void
strip_whitespace_edges (std::string& str)
{
	char const* b;
	char const* e;
	trimmed (str, b, e);
	// b and e point into str, so the result is built as a separate string before str is replaced.
	str = std::string (b, e);
}

} // namespace Kiln
