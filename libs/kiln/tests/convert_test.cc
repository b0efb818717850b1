/*
 * Checks the conversions between values and text: numbers and booleans, object ids, enumerations,
 * and a few helpers for names and translated strings. Most tests write a value, read it back and
 * expect exactly the same one, then feed in malformed text to see that it is refused. The
 * converters report failure through their return value, while the enumeration reader throws. The
 * id counter and the enumeration registry are shared by the whole process, so the tests compare
 * ids relative to each other and register their enumerations before use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kiln/enumwriter.h"
#include "kiln/id.h"
#include "kiln/string_convert.h"

namespace {

// Writes v with one converter and reads it back with the other. The ASSERT macros need a void
// function and leave only this helper, so the caller goes on with its next value.
template <typename T>
void
expect_round_trip (T v, bool (*to) (T, std::string&), bool (*from) (std::string const&, T&))
{
	std::string s;
	ASSERT_TRUE (to (v, s));
	T back {};
	ASSERT_TRUE (from (s, back)) << s;
	// Plain equality is not enough for floating point: NaN is unequal to itself, and -0 equals +0,
	// so NaN is tested apart and the sign separately.
	if constexpr (std::is_floating_point<T>::value) {
		if (std::isnan (v)) {
			EXPECT_TRUE (std::isnan (back)) << s;
			return;
		}
		EXPECT_EQ (std::signbit (v), std::signbit (back)) << s;
	}
	EXPECT_EQ (v, back) << s;
}

TEST (Converters, RoundTripIsExact)
{
	for (bool v : { true, false }) {
		expect_round_trip<bool> (v, Kiln::bool_to_string, Kiln::string_to_bool);
	}
	for (int32_t v : { 0, 1, -1, std::numeric_limits<int32_t>::min (), std::numeric_limits<int32_t>::max () }) {
		expect_round_trip<int32_t> (v, Kiln::int32_to_string, Kiln::string_to_int32);
	}
	for (uint32_t v : { 0u, 7u, std::numeric_limits<uint32_t>::max () }) {
		expect_round_trip<uint32_t> (v, Kiln::uint32_to_string, Kiln::string_to_uint32);
	}
	for (int64_t v : { int64_t (0), std::numeric_limits<int64_t>::min (), std::numeric_limits<int64_t>::max () }) {
		expect_round_trip<int64_t> (v, Kiln::int64_to_string, Kiln::string_to_int64);
	}
	for (uint64_t v : { uint64_t (0), std::numeric_limits<uint64_t>::max () }) {
		expect_round_trip<uint64_t> (v, Kiln::uint64_to_string, Kiln::string_to_uint64);
	}
	// Besides ordinary fractions these are the edges of the type: 1e-45f is the smallest
	// subnormal, 3.4028235e38f the largest finite value and 1.17549435e-38f the smallest normal
	// one.
	float const floats[] = { 0.f,
				 -0.f,
				 0.1f,
				 1.f / 3.f,
				 1e-45f,
				 3.4028235e38f,
				 -1.17549435e-38f,
				 std::numeric_limits<float>::infinity (),
				 -std::numeric_limits<float>::infinity (),
				 std::numeric_limits<float>::quiet_NaN () };
	for (float v : floats) {
		expect_round_trip<float> (v, Kiln::float_to_string, Kiln::string_to_float);
	}
	double const doubles[] = { 0.0,
				   -0.0,
				   0.1,
				   1.0 / 3.0,
				   4.9e-324,
				   1.7976931348623157e308,
				   48000.0,
				   std::numeric_limits<double>::infinity (),
				   std::numeric_limits<double>::quiet_NaN () };
	for (double v : doubles) {
		expect_round_trip<double> (v, Kiln::double_to_string, Kiln::string_to_double);
	}
}

TEST (Converters, ReadingIsStrictButTrimsWhitespace)
{
	struct Case {
		char const* text;
		bool ok;
		int32_t value;
	} const ints[] = {
		{ "12", true, 12 },   { " 12\n", true, 12 }, { "+5", true, 5 },   { "-0", true, 0 },
		{ "", false, 0 },     { "12x", false, 0 },   { "1 2", false, 0 }, { "2147483648", false, 0 },
		{ "0x10", false, 0 }, { "-", false, 0 },     { "1.5", false, 0 },
	};
	for (auto const& c : ints) {
		// 99 is none of the expected results, so it shows whether a refused text has touched the
		// output. "2147483648" is refused for being one above the largest int32_t.
		int32_t v = 99;
		EXPECT_EQ (c.ok, Kiln::string_to_int32 (c.text, v)) << '"' << c.text << '"';
		EXPECT_EQ (c.ok ? c.value : 99, v) << '"' << c.text << '"';
	}

	// A minus sign must be refused and not wrapped round to 4294967295.
	uint32_t u = 3;
	EXPECT_FALSE (Kiln::string_to_uint32 ("-1", u));
	EXPECT_EQ (3u, u);

	struct BoolCase {
		char const* text;
		bool ok;
		bool value;
	} const bools[] = {
		{ "1", true, true },  { "yes", true, true },     { "TRUE", true, true },   { "y", true, true },
		{ "0", true, false }, { "No", true, false },     { "false", true, false }, { "2", false, false },
		{ "", false, false }, { "truth", false, false },
	};
	// Case does not matter, but the word has to be complete: "truth" is no form of true, and
	// numbers other than 0 and 1 are refused.
	for (auto const& c : bools) {
		bool v = true;
		EXPECT_EQ (c.ok, Kiln::string_to_bool (c.text, v)) << c.text;
		if (c.ok) {
			EXPECT_EQ (c.value, v) << c.text;
		}
	}

	// Too large or too small is not an error for a double: "1e400" reads as infinity and "-1e-400"
	// as negative zero. Since -0 == 0 holds, the sign needs its own check.
	double d = 1.0;
	EXPECT_TRUE (Kiln::string_to_double ("1e400", d));
	EXPECT_TRUE (std::isinf (d));
	EXPECT_TRUE (Kiln::string_to_double ("-1e-400", d));
	EXPECT_EQ (0.0, d);
	EXPECT_TRUE (std::signbit (d));
	EXPECT_FALSE (Kiln::string_to_double ("1,5", d)); /* never locale-dependent */

	std::string s = " \t padded \n";
	Kiln::strip_whitespace_edges (s);
	EXPECT_EQ ("padded", s);
}

TEST (IDs, UniqueTextAndCounter)
{
	Kiln::ID a;
	Kiln::ID b;
	EXPECT_NE (a, b);
	Kiln::ID c (a.to_s ());
	EXPECT_EQ (a, c);
	EXPECT_TRUE (c == a.to_s ());

	// Raising the counter leaves room above ids already in use; the next id must be at least a +
	// 1000.
	Kiln::ID::init_counter (a.get_id () + 1000);
	Kiln::ID d;
	EXPECT_GE (d.get_id (), a.get_id () + 1000);
	// Going back to 1 would hand out numbers that are already taken.
	Kiln::ID::init_counter (1); /* never moves backwards */
	Kiln::ID e;
	EXPECT_GT (e.get_id (), d.get_id ());

	Kiln::ID f (Kiln::ID (5));
	// Text that is no number leaves the id as it was.
	f = std::string ("garbage");
	EXPECT_EQ (Kiln::ID (5), f);
	f.reset ();
	EXPECT_NE (Kiln::ID (5), f);
}

enum Mode { Slide = 0, Ripple = 1, Lock = 2 };
// Single bits that combine by or. 0x4 has no name, and None is not registered because it has no
// bit to show.
enum Flags { None = 0, Input = 0x1, Output = 0x2, Physical = 0x8 };

class EnumWriterTest : public testing::Test
{
protected:
	// Runs once before the first test of the suite. Being static it cannot use the member ew
	// below, so it fetches the shared registry itself.
	static void SetUpTestSuite ()
	{
		Kiln::EnumWriter& ew = Kiln::EnumWriter::instance ();
		ew.register_distinct (typeid (Mode).name (), { Slide, Ripple, Lock }, { "Slide", "Ripple", "Lock" });
		ew.register_bits (typeid (Flags).name (), { Input, Output, Physical },
				  { "Input", "Output", "Physical" });
	}
	Kiln::EnumWriter& ew = Kiln::EnumWriter::instance ();
};

TEST_F (EnumWriterTest, DistinctValuesRoundTrip)
{
	for (Mode m : { Slide, Ripple, Lock }) {
		EXPECT_EQ (m, ew.read<Mode> (ew.write (m)));
	}
	EXPECT_EQ ("Ripple", ew.write (typeid (Mode).name (), Ripple));
	EXPECT_EQ (Lock, ew.read (typeid (Mode).name (), "2")); /* numbers are accepted */
	EXPECT_EQ ("7", ew.write (typeid (Mode).name (), 7));   /* unnamed value kept as a number */
	EXPECT_EQ (7, ew.read (typeid (Mode).name (), "7"));
	EXPECT_THROW (ew.read (typeid (Mode).name (), "Sideways"), Kiln::unknown_enumeration);
}

TEST_F (EnumWriterTest, BitSetsRoundTrip)
{
	struct Case {
		int value;
		char const* text;
	} const cases[] = {
		{ None, "" },
		{ Input, "Input" },
		{ Input | Output, "Input,Output" },
		{ Output | Physical, "Output,Physical" },
		{ Input | 0x40, "Input,64" },
	};
	// 0x41 splits into the named bit 0x1 and a rest of 0x40, written as the number 64. The rest is
	// kept in the text so that reading gives the whole value back.
	for (auto const& c : cases) {
		EXPECT_EQ (c.text, ew.write (typeid (Flags).name (), c.value));
		EXPECT_EQ (c.value, ew.read (typeid (Flags).name (), c.text));
	}
	// Neither order nor blanks matter: 0x8 and 0x1 give 9. A single unknown name makes the whole
	// text fail.
	EXPECT_EQ (Input | Physical, ew.read (typeid (Flags).name (), " Physical , Input"));
	EXPECT_THROW (ew.read (typeid (Flags).name (), "Input,Bogus"), Kiln::unknown_enumeration);
}

TEST_F (EnumWriterTest, UnknownTypes)
{
	EXPECT_EQ ("3", ew.write ("no such type", 3)); /* still lossless */
	EXPECT_EQ (3, ew.read ("no such type", "3"));
	EXPECT_THROW (ew.read ("no such type", "x"), Kiln::unknown_enumeration);
	// Two values with one name cannot be paired, so the registration itself is refused.
	EXPECT_THROW (ew.register_distinct ("bad", { 1, 2 }, { "one" }), std::invalid_argument);
}

} // namespace

#include "kiln/sgettext.h"

namespace {

TEST (TextHelpers, LeadingNumbersAndShortNames)
{
	// Unlike the strict converters, these read as far as the number goes and ignore the rest; text
	// without a number gives 0.
	EXPECT_EQ (42, Kiln::atoi ("42abc"));
	EXPECT_EQ (-7, Kiln::atoi (" -7"));
	EXPECT_EQ (0, Kiln::atoi ("none"));
	EXPECT_EQ (44.1, Kiln::atof ("44.1 kHz"));
	EXPECT_EQ (0.0, Kiln::atof (""));
	EXPECT_EQ (9000000000LL, Kiln::atoll ("9000000000"));

	// Only as much goes as the limit demands: "Drums" loses its vowel to fit four characters, and
	// "Bass" already fits five and stays whole.
	EXPECT_EQ ("Drms", Kiln::short_version ("Drums", 4));
	EXPECT_EQ ("Bass", Kiln::short_version ("Bass", 5));
	EXPECT_EQ ("BckVc", Kiln::short_version ("Back Vocals", 5));
	// Capitals only, so just the length limit is checked, not which letters remain.
	EXPECT_LE (Kiln::short_version ("ABCDEFGHIJ", 5).size (), 5u);

	// Without a translation the part up to the bar, a context for translators, is cut off; text
	// without a bar comes back whole.
	EXPECT_STREQ ("Locations", Kiln::sgettext ("kiln-test-no-catalogue", "Ranges|Locations"));
	EXPECT_STREQ ("Plain", Kiln::sgettext ("kiln-test-no-catalogue", "Plain"));
}

} // namespace
