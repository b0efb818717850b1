/* Splitting texts at delimiter characters. */

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kiln/tokenizer.h>

TEST (Tokenize, Cases)
{
	struct {
		char const* text;
		// Each character is a delimiter by itself: ",\n" cuts "a,b\nc" at both places.
		char const* delims;
		bool strip;
		// Kept apart from tokens.size (), since a stripped blank field makes them differ, 3
		// against 2.
		unsigned int count;
		std::vector<std::string> tokens;
	} const cases[] = {
		{ "drums,,bass", ",", false, 2, { "drums", "bass" } },
		{ ",drums,", ",", false, 1, { "drums" } },
		{ "", ",", false, 0, {} },
		{ ",,,", ",", false, 0, {} },
		/* the field of spaces is counted but not kept */
		{ "  drums  ,   ,bass", ",", true, 3, { "drums", "bass" } },
		{ "a,b\nc", ",\n", false, 3, { "a", "b", "c" } },
		{ "  keep  ", ",", false, 1, { "  keep  " } },
	};
	for (auto const& c : cases) {
		// A new vector for each case, because back_inserter appends to what is there.
		std::vector<std::string> out;
		unsigned int n = Kiln::tokenize (std::string (c.text), std::string (c.delims), std::back_inserter (out),
						 c.strip);
		EXPECT_EQ (n, c.count) << c.text;
		EXPECT_EQ (out, c.tokens) << c.text;
	}
}
