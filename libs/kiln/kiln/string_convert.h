/* Locale-independent conversions between values and their text form, used
   for every value written into XML state and configuration files.

   Each converter returns success; on failure the out value is left as it was.
   Numbers are written in the shortest form that reads back to the same value
   (floating point included: "0.1", "1e+30", "inf", "-inf", "nan"), so a
   value written and read back is always identical. bool is written "1"/"0"
   and read from 1/0, true/false, yes/no, y/n in any case.

   Pure functions: any thread; the *_to_string forms allocate. */

#ifndef KILN_STRING_CONVERT_H
#define KILN_STRING_CONVERT_H

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace Kiln {

bool bool_to_string (bool val, std::string& str);
bool int16_to_string (int16_t val, std::string& str);
bool uint16_to_string (uint16_t val, std::string& str);
bool int32_to_string (int32_t val, std::string& str);
bool uint32_to_string (uint32_t val, std::string& str);
bool int64_to_string (int64_t val, std::string& str);
bool uint64_to_string (uint64_t val, std::string& str);
bool float_to_string (float val, std::string& str);
bool double_to_string (double val, std::string& str);

bool string_to_bool (std::string const& str, bool& val);
bool string_to_int16 (std::string const& str, int16_t& val);
bool string_to_uint16 (std::string const& str, uint16_t& val);
bool string_to_int32 (std::string const& str, int32_t& val);
bool string_to_uint32 (std::string const& str, uint32_t& val);
bool string_to_int64 (std::string const& str, int64_t& val);
bool string_to_uint64 (std::string const& str, uint64_t& val);
bool string_to_float (std::string const& str, float& val);
bool string_to_double (std::string const& str, double& val);

/* Generic forms for any arithmetic type (long and long long alike). */
namespace detail {
bool signed_to_string (long long val, std::string& str);
bool unsigned_to_string (unsigned long long val, std::string& str);
bool string_to_signed (std::string const& str, long long& val, long long lo, long long hi);
bool string_to_unsigned (std::string const& str, unsigned long long& val, unsigned long long hi);
} // namespace detail

template <typename T>
inline typename std::enable_if<std::is_arithmetic<T>::value, bool>::type
to_string (T val, std::string& str)
{
	if constexpr (std::is_same<T, bool>::value) {
		return bool_to_string (val, str);
	} else if constexpr (std::is_same<T, float>::value) {
		return float_to_string (val, str);
	} else if constexpr (std::is_floating_point<T>::value) {
		return double_to_string (static_cast<double> (val), str);
	} else if constexpr (std::is_signed<T>::value) {
		return detail::signed_to_string (val, str);
	} else {
		return detail::unsigned_to_string (val, str);
	}
}

inline bool
to_string (std::string const& val, std::string& str)
{
	str = val;
	return true;
}

template <typename T>
inline typename std::enable_if<std::is_arithmetic<T>::value, bool>::type
string_to (std::string const& str, T& val)
{
	if constexpr (std::is_same<T, bool>::value) {
		return string_to_bool (str, val);
	} else if constexpr (std::is_same<T, float>::value) {
		return string_to_float (str, val);
	} else if constexpr (std::is_floating_point<T>::value) {
		double d;
		if (!string_to_double (str, d)) {
			return false;
		}
		val = static_cast<T> (d);
		return true;
	} else if constexpr (std::is_signed<T>::value) {
		long long v;
		if (!detail::string_to_signed (str, v, std::numeric_limits<T>::min (),
					       std::numeric_limits<T>::max ())) {
			return false;
		}
		val = static_cast<T> (v);
		return true;
	} else {
		unsigned long long v;
		if (!detail::string_to_unsigned (str, v, std::numeric_limits<T>::max ())) {
			return false;
		}
		val = static_cast<T> (v);
		return true;
	}
}

inline bool
string_to (std::string const& str, std::string& val)
{
	val = str;
	return true;
}

/* The number at the start of the text, as the C library's atoi and atof
   read it but never depending on the locale; 0 when there is none. */
int atoi (std::string const& str);
int32_t atol (std::string const& str);
int64_t atoll (std::string const& str);
double atof (std::string const& str);

/* An abbreviation of a name to about target_length characters (a short
   label for narrow displays): spaces, then lower-case vowels, then other
   lower-case letters are dropped from the end backwards, then it is cut. */
std::string short_version (std::string const& name, std::string::size_type target_length);

/* Trims spaces, tabs and line ends from both ends, in place. */
void strip_whitespace_edges (std::string& str);

} // namespace Kiln

#endif
