/* libxml2's diagnostics as the program reports them. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/diagnostics.h"
#include "tests/fixture.h"

TEST (Diagnostics, StructuredXmlErrors)
{
	struct Case {
		const char* message;
		const char* file;
		int line;
		int column;
		const char* expected;
	};
	const Case cases[] = {
		{ "bad\ntag\n", "s.xml", 3, 7, "XML error: badtag in s.xml at line 3:7" },
		{ "bad tag", "s.xml", 3, 0, "XML error: bad tag in s.xml at line 3" },
		{ "bad tag", "s.xml", 0, 5, "XML error: bad tag" },
		{ "bad tag", 0, 4, 5, "XML error: bad tag" },
		{ "", "s.xml", 3, 7, "" },
		{ "\n", "s.xml", 3, 7, "" },
		{ 0, "s.xml", 3, 7, "" },
	};
	for (Case const& c : cases) {
		xmlError e;
		// Zeroing gives the fields not set below a defined null or 0.
		memset (&e, 0, sizeof (e));
		e.message = const_cast<char*> (c.message);
		e.file = const_cast<char*> (c.file);
		e.line = c.line;
		e.int2 = c.column;
		EXPECT_EQ (c.expected, libxml_structured_error_text (&e)) << (c.message ? c.message : "(none)");
	}
}

TEST (Diagnostics, ReportsGoToTheMessageStreams)
{
	Messages m;
	libxml_generic_error_func (0, "entity %s at %d", "x", 12);
	_lua_print ("hello");
	xmlError e;
	// With all fields zero the message is null, the case that must add no report.
	memset (&e, 0, sizeof (e));
	libxml_structured_error_func (0, &e);

	ASSERT_EQ (2u, m.all.size ()) << "an empty structured error reports nothing";
	EXPECT_EQ (Transmitter::Error, m.all[0].channel);
	EXPECT_EQ ("entity x at 12", m.all[0].text);
	EXPECT_EQ (Transmitter::Info, m.all[1].channel);
	EXPECT_EQ ("LuaInstance: hello", m.all[1].text);

	// The 5000 characters come out as 2047, so an overlong message is cut and still reported.
	std::string const big (5000, 'a');
	libxml_generic_error_func (0, "%s", big.c_str ());
	EXPECT_EQ (2047u, m.all.back ().text.size ());
}
