/* tokenize: split a text at any of a set of delimiter characters.

   Runs of delimiters give no empty tokens, nor do delimiters at either
   end. With strip_whitespace each token loses its leading and trailing
   whitespace and is appended only if something remains; it is counted
   either way. Returns the number of tokens found.

   Pure; any thread; allocates the tokens. */

#ifndef KILN_TOKENIZER_H
#define KILN_TOKENIZER_H

#include <string>

#include <kiln/string_convert.h>

namespace Kiln {

template <typename StringType, typename Iter>
unsigned int
tokenize (StringType const& str, StringType const& delims, Iter it, bool strip_whitespace = false)
{
	typename StringType::size_type start_pos = 0;
	typename StringType::size_type end_pos = 0;
	unsigned int token_count = 0;

	do {
		start_pos = str.find_first_not_of (delims, start_pos);
		end_pos = str.find_first_of (delims, start_pos);
		if (start_pos == end_pos) {
			/* only delimiters left, or nothing at all */
			break;
		}
		if (end_pos == StringType::npos) {
			end_pos = str.length ();
		}
		if (strip_whitespace) {
			StringType stripped = str.substr (start_pos, end_pos - start_pos);
			strip_whitespace_edges (stripped);
			if (stripped.length ()) {
				*it++ = stripped;
			}
		} else {
			*it++ = str.substr (start_pos, end_pos - start_pos);
		}
		++token_count;
		start_pos = str.find_first_not_of (delims, end_pos + 1);
	} while (start_pos != StringType::npos);

	return token_count;
}

} // namespace Kiln

#endif
