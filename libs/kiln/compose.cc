/*
 * Fills numbered placeholders in a format string. The constructor cuts the format into pieces of
 * text and notes which piece precedes each placeholder; arg() inserts its text after those pieces,
 * and str() joins everything.
 */
#include "kiln/compose.h"

#include <limits>

#include <glibmm/ustring.h>

namespace StringPrivate {

static inline bool
is_digit (char c)
{
	return c >= '0' && c <= '9';
}

Composition::Composition (std::string fmt)
	: _next_number (1)
{
	std::string::size_type b = 0;
	std::string::size_type i = 0;

	while (i < fmt.length ()) {
		if (fmt[i] != '%') {
			++i;
		} else if (i + 1 == fmt.length ()) {
			++i; /* a trailing percent sign stays as text */
		} else if (fmt[i + 1] == '%') {
			// Skipping the percent sign left here keeps "%%1" as the text "%1" rather than a
			// placeholder.
			fmt.replace (i, 2, "%");
			++i;
		} else if (is_digit (fmt[i + 1])) {
			// Stored even when empty, since the placeholder needs a piece to follow. "%1-%1" gives
			// the pieces "" and "-", and the argument "x" makes "x-x".
			_pieces.push_back (fmt.substr (b, i - b));

			/* Saturate instead of overflowing: such a number is never reached
			   by an argument anyway. */
			int64_t n = 0;
			std::string::size_type j = i + 1;
			while (j < fmt.length () && is_digit (fmt[j])) {
				n = n * 10 + (fmt[j] - '0');
				if (n > std::numeric_limits<int32_t>::max ()) {
					n = std::numeric_limits<int32_t>::max ();
				}
				++j;
			}
			Pieces::iterator last = _pieces.end ();
			--last;
			/* multimap::insert keeps equal keys in insertion order */
			_positions.insert (Positions::value_type (static_cast<int32_t> (n), last));
			i = j;
			b = j;
		} else {
			++i;
		}
	}

	if (b < i) {
		_pieces.push_back (fmt.substr (b));
	}
}

void
Composition::insert_at_placeholder (std::string const& text)
{
	auto range = _positions.equal_range (_next_number);
	for (auto i = range.first; i != range.second; ++i) {
		Pieces::iterator pos = i->second;
		_pieces.insert (++pos, text);
	}
}

Composition&
Composition::arg (Glib::ustring const& str)
{
	if (str.empty ()) {
		return *this;
	}
	insert_at_placeholder (str.raw ());
	++_next_number;
	return *this;
}

std::string
Composition::str () const
{
	std::string result;
	for (auto const& p : _pieces) {
		result += p;
	}
	return result;
}

} // namespace StringPrivate
