/*
 * Checks configuration variables: when a set counts as a change, how values turn into text and
 * back, and what happens to text that does not fit. Values come in by two ways, directly from the
 * program through set, or as text through set_from_string and XML option nodes. Only text is held
 * to the range given by apply_range, and refused text shows as a message on the warning stream,
 * which a small receiver records. The last test covers the variant that remembers the given text
 * beside its filtered value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kiln/configuration_variable.h"
#include "kiln/error.h"
#include "kiln/receiver.h"
#include "kiln/xml++.h"

namespace {

// The names used in text are those registered in the round trip test, and they need not match the
// enumerators: Log is written as "Logarithmic".
enum class Scale { Linear = 0, Log = 1 };

TEST (ConfigVariable, SetReportsOnlyRealChanges)
{
	Kiln::ConfigVariable<int> i ("processor-usage", -1);
	EXPECT_FALSE (i.set (-1));
	EXPECT_TRUE (i.set (4));
	EXPECT_EQ (4, i.get ());

	Kiln::ConfigVariable<float> f ("click-gain", -0.0f);
	EXPECT_FALSE (f.set (0.0f)); /* -0 and +0 are equal */
	Kiln::ConfigVariable<double> d ("thin", 0.0);
	EXPECT_FALSE (d.set (-0.0));
	// Equality is exact, without a tolerance: even a step from 0 to 1e-300 is a change.
	EXPECT_TRUE (d.set (1e-300));

	Kiln::ConfigVariable<std::string> s ("take-name", "Take1");
	EXPECT_FALSE (s.set ("Take1"));
	EXPECT_TRUE (s.set ("Take1 "));
}

TEST (ConfigVariable, TextFormsRoundTrip)
{
	// Has to happen before the Scale variable below is written or read as text. Values and names
	// are paired by position.
	Kiln::EnumWriter::instance ().register_distinct (typeid (Scale).name (), { 0, 1 }, { "Linear", "Logarithmic" });

	Kiln::ConfigVariable<bool> b ("clicking", false);
	b.set_from_string ("yes");
	EXPECT_TRUE (b.get ());
	// Several spellings are read but one is written: "yes" comes back as "1".
	EXPECT_EQ ("1", b.get_as_string ());

	Kiln::ConfigVariable<unsigned long long> u ("big", 0);
	// The largest 64-bit value, which would be lost on the way through a signed integer or a
	// double.
	u.set_from_string ("18446744073709551615");
	EXPECT_EQ (18446744073709551615ULL, u.get ());
	u.set_from_string ("not a number"); /* keeps the value, with a warning */
	EXPECT_EQ (18446744073709551615ULL, u.get ());

	Kiln::ConfigVariable<float> f ("meter-falloff", 13.3f);
	Kiln::ConfigVariable<float> g ("meter-falloff", 0);
	// The text must carry enough digits to give back the very same float, hence the exact
	// comparison.
	g.set_from_string (f.get_as_string ());
	EXPECT_EQ (13.3f, g.get ());

	Kiln::ConfigVariable<std::string> s ("name", "x");
	// Blanks at the edges are part of a string value and are not trimmed.
	s.set_from_string ("  spaced  ");
	EXPECT_EQ ("  spaced  ", s.get_as_string ());
	s.set_from_string ("");
	EXPECT_EQ ("", s.get ());

	Kiln::ConfigVariable<Scale> e ("waveform-scale", Scale::Linear);
	EXPECT_EQ ("Linear", e.get_as_string ());
	e.set_from_string ("Logarithmic");
	EXPECT_EQ (Scale::Log, e.get ());
	// An unknown name throws, unlike the unreadable number above, which only warns. In both cases
	// the old value stays.
	EXPECT_THROW (e.set_from_string ("Cubic"), Kiln::unknown_enumeration);
	EXPECT_EQ (Scale::Log, e.get ());
}

class Warnings : public Receiver
{
public:
	Warnings () { listen_to (Kiln::warning); }
	// Hangs up while got still exists, so no message can arrive for a vector already destroyed.
	~Warnings () override { hangup (); }
	std::vector<std::string> got;

protected:
	void receive (Transmitter::Channel, char const* msg) override { got.push_back (msg); }
};

/* A file's text that the variable cannot hold as what it is, or that is
 * out of its range, is refused with a warning naming key and text; the
 * value in force stays. */
TEST (ConfigVariable, AFileValueOutsideItsRangeIsToldAndTheValueKept)
{
	// Ranges are found by the variable's name, and both ends belong to them: 63 columns are taken,
	// 64 are refused.
	Kiln::ConfigRange const ranges[] = { { "strip-scale", 0.5, 2.0 }, { "columns", 0, 63 } };
	Kiln::ConfigVariable<double> scale ("strip-scale", 1.0);
	Kiln::ConfigVariable<uint32_t> columns ("columns", 3);
	Kiln::ConfigVariable<float> depth ("depth", 0.4f);
	Kiln::ConfigVariable<int32_t> id ("device-id", 0);
	Kiln::ConfigVariable<bool> flag ("flag", true);
	Kiln::apply_range (scale, ranges);
	Kiln::apply_range (columns, ranges);
	Kiln::apply_range (depth, ranges); /* not in the table: no range */
	// The rows run in order on shared variables, so the expected value depends on the rows before:
	// once "2" is accepted, "big" leaves 2 and no longer 1.3. Without a range the type still sets
	// limits: "1e39" is beyond a float and "99999999999" beyond an int32_t.
	struct Case {
		Kiln::ConfigVariableBase& v;
		char const* text;
		char const* after; /* the value in force afterwards */
		bool told;
	} const cases[] = {
		{ scale, "1.3", "1.3", false },  { scale, "1000", "1.3", true },   { scale, "1e308", "1.3", true },
		{ scale, "nan", "1.3", true },   { scale, "-inf", "1.3", true },   { scale, "0.49", "1.3", true },
		{ scale, "2", "2", false },      { scale, "big", "2", true },      { columns, "63", "63", false },
		{ columns, "64", "63", true },   { columns, "-1", "63", true },    { depth, "1e39", "0.4", true },
		{ depth, "inf", "0.4", true },   { depth, "-7.5", "-7.5", false }, { id, "99999999999", "0", true },
		{ id, "12 monkeys", "0", true }, { flag, "maybe", "1", true },     { flag, "no", "0", false },
	};
	for (Case const& c : cases) {
		// A new receiver for each row, so the count starts at zero.
		Warnings w;
		c.v.set_from_string (c.text);
		EXPECT_EQ (c.after, c.v.get_as_string ()) << c.v.name () << " " << c.text;
		ASSERT_EQ (c.told ? 1u : 0u, w.got.size ()) << c.v.name () << " " << c.text;
		if (c.told) {
			EXPECT_NE (std::string::npos, w.got[0].find ("\"" + c.v.name () + "\"")) << w.got[0];
			EXPECT_NE (std::string::npos, w.got[0].find (std::string ("\"") + c.text + "\"")) << w.got[0];
		}
	}
	/* what the program sets itself is not a file's value */
	EXPECT_TRUE (scale.set (1000));
	// The upper end is 2.0 and the text "1000" was refused above, yet the same number given
	// through set is taken.
	EXPECT_EQ (1000, scale.get ());
}

TEST (ConfigVariable, OptionNodes)
{
	Kiln::ConfigVariable<int> a ("vst-scan-timeout", 1200);
	XMLNode node ("Config");
	a.add_to_node (node);
	XMLNode const* opt = node.child ("Option");
	ASSERT_NE (nullptr, opt);
	EXPECT_EQ ("vst-scan-timeout", opt->property ("name")->value ());
	EXPECT_EQ ("1200", opt->property ("value")->value ());

	Kiln::ConfigVariable<int> b ("vst-scan-timeout", 0);
	EXPECT_TRUE (b.set_from_node (node));
	EXPECT_EQ (1200, b.get ());
	Kiln::ConfigVariable<int> c ("other", 7);
	// The node holds no option of this name: the result is false and the 7 is left alone.
	EXPECT_FALSE (c.set_from_node (node));
	EXPECT_EQ (7, c.get ());
}

TEST (FilteredConfigVariable, ComparesTheGivenTextThenTheFilteredValue)
{
	int filtered = 0;
	// Removes slashes from the end but stops at one character, so "/" remains "/". It counts its
	// calls in a captured local, which therefore has to outlive the variables using the filter.
	auto strip_slash = [&] (std::string s) {
		++filtered;
		while (s.size () > 1 && s.back () == '/') {
			s.pop_back ();
		}
		return s;
	};
	Kiln::FilteredConfigVariable v ("audio-search-path", "", strip_slash);
	// Filter calls made during construction are not part of the counts below.
	filtered = 0;

	EXPECT_TRUE (v.set ("/audio/"));
	EXPECT_EQ ("/audio", v.get ());
	EXPECT_EQ (1, filtered);

	EXPECT_FALSE (v.set ("/audio/")); /* same text: not even filtered */
	EXPECT_EQ (1, filtered);

	EXPECT_FALSE (v.set ("/audio//")); /* new text, same result */
	EXPECT_EQ (2, filtered);
	EXPECT_EQ ("/audio//", v.get_given ());

	// Only the latest given text is remembered. That is "/audio//" by now, so "/audio/" counts as
	// new and runs the filter a third time; the result is again "/audio", hence false.
	EXPECT_FALSE (v.set ("/audio/")); /* the earlier text is filtered again */
	EXPECT_EQ (3, filtered);

	/* the file keeps the given text; loading filters it */
	Kiln::FilteredConfigVariable w ("audio-search-path", "", strip_slash);
	w.set_from_string (v.get_as_string ());
	EXPECT_EQ ("/audio", w.get ());
	EXPECT_EQ ("/audio/", w.get_given ());
}

} // namespace
