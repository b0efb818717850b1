/* String composition with numbered placeholders.

   string_compose("%2 of %1", a, b) fills "%1".."%N" with the text of the
   arguments, so a translated format may reorder, repeat or drop them. "%%"
   is a literal percent sign. The format is parsed once by
   StringPrivate::Composition, then the arguments are added one at a time.

   Any thread may call it; it allocates, so never from the audio thread. */

#ifndef KILN_COMPOSE_H
#define KILN_COMPOSE_H

#include <cstdint>
#include <list>
#include <map>
#include <sstream>
#include <string>

namespace Glib {
class ustring;
}

namespace StringPrivate {

class Composition
{
public:
	explicit Composition (std::string fmt);

	Composition (Composition const&) = delete;
	Composition& operator= (Composition const&) = delete;

	/* Written through the stream, so manipulators such as std::fixed and
	   std::setprecision apply to every later argument of this composition. */
	template <typename T>
	Composition& arg (T const& obj);

	/* Texts bypass the stream: an empty one still uses up its number. */
	Composition& arg (char const* str);

	/* Already UTF-8: the stream would convert it to the locale's character
	   set, which fails (and throws) for any non-ASCII text in the C locale.
	   An empty one uses up no number, as through the stream. */
	Composition& arg (Glib::ustring const& str);

	std::string str () const;

private:
	typedef std::list<std::string> Pieces;
	typedef std::multimap<int32_t, Pieces::iterator> Positions;

	void insert_at_placeholder (std::string const& text);

	std::ostringstream _stream;
	int32_t _next_number;
	Pieces _pieces;
	Positions _positions;
};

template <typename T>
inline Composition&
Composition::arg (T const& obj)
{
	_stream << obj;
	std::string text = _stream.str ();
	if (text.empty ()) {
		/* a manipulator, an empty text or a failed stream: the number stays */
		return *this;
	}
	insert_at_placeholder (text);
	_stream.str (std::string ());
	++_next_number;
	return *this;
}

template <>
inline Composition&
Composition::arg<std::string> (std::string const& str)
{
	insert_at_placeholder (str);
	++_next_number;
	return *this;
}

inline Composition&
Composition::arg (char const* str)
{
	auto range = _positions.equal_range (_next_number);
	for (auto i = range.first; i != range.second; ++i) {
		Pieces::iterator pos = i->second;
		/* a null text fills its place with nothing */
		_pieces.insert (++pos, str ? std::string (str) : std::string ());
	}
	++_next_number;
	return *this;
}

} // namespace StringPrivate

template <typename... Args>
inline std::string
string_compose (std::string const& fmt, Args const&... args)
{
	StringPrivate::Composition c (fmt);
	(c.arg (args), ...);
	return c.str ();
}

#endif
