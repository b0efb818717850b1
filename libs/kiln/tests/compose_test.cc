/*
 * Checks how numbered placeholders are filled from arguments of many types, and how text written
 * to the message streams reaches its listeners. The composition tests compare whole result
 * strings, since the rules for empty, missing and escaped placeholders show only there. The stream
 * tests attach a recording receiver to the global streams, write pieces with <<, and look at what
 * endmsg handed over. Those streams are shared by the whole process, so what a test hears depends
 * on the channels its own receiver listens to. Cases that end the process run as death tests, in a
 * child process.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <thread>

#include <clocale>

#include <glibmm/fileutils.h>
#include <glibmm/ustring.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/id.h"
#include "kiln/receiver.h"

namespace {

struct FormatCase {
	char const* format;
	char const* expected;
	// Printed when a case fails, next to the format.
	char const* why;
};

TEST (StringCompose, PlaceholdersAndPercentSigns)
{
	/* every case gets the arguments "a", "b" */
	FormatCase const cases[] = {
		{ "", "", "empty format" },
		{ "plain text", "plain text", "no placeholders, arguments ignored" },
		{ "%1 and %2", "a and b", "in order" },
		{ "main for auto %2/%1", "main for auto b/a", "reordered" },
		{ "%1%1%1", "aaa", "repeated placeholder" },
		{ "100%%", "100%", "doubled percent sign" },
		{ "%%1", "%1", "escaped: no placeholder" },
		{ "%%%1", "%a", "escape then placeholder" },
		{ "50%", "50%", "trailing percent sign stays" },
		{ "5% off %1", "5% off a", "percent sign before a space stays" },
		{ "%x%1", "%xa", "percent sign before a letter stays" },
		{ "%0%1", "a", "placeholder zero is never filled" },
		{ "[%3]", "[]", "placeholder beyond the arguments vanishes" },
		{ "%12|%1", "|a", "%12 is placeholder twelve, not %1 then 2" },
		{ "%01", "a", "leading zero" },
		{ "%99999999999999999999x", "x", "huge number neither overflows nor is filled" },
	};
	// In "%%%1" the first two signs become one "%", and the "%1" left over takes "a". In "%12|%1"
	// both digits belong to the number; there is no twelfth argument, so nothing stands before the
	// bar.
	for (auto const& c : cases) {
		EXPECT_EQ (c.expected, string_compose (c.format, "a", std::string ("b"))) << c.why << ": " << c.format;
	}
}

TEST (StringCompose, MixedArgumentTypes)
{
	// The number in a placeholder is the position of the argument, not of the placeholder: "mix"
	// is passed last and printed first.
	EXPECT_EQ ("Exporting 'mix' (timespan 2 of 5)",
		   string_compose ("Exporting '%3' (timespan %1 of %2)", 2, 5, "mix"));
	EXPECT_EQ ("x", string_compose ("%1", 'x'));
	EXPECT_EQ ("-7 4294967295 9223372036854775807",
		   string_compose ("%1 %2 %3", -7, 4294967295u, 9223372036854775807LL));
	// Doubles print with the stream's default six significant digits, which is why 1234567.0 is
	// rounded to 1.23457e+06 while 48000.0 keeps its plain form.
	EXPECT_EQ ("0.5 48000 1.23457e+06", string_compose ("%1 %2 %3", 0.5, 48000.0, 1234567.0));
	EXPECT_EQ ("1.5", string_compose ("%1", 1.5f));
	EXPECT_EQ ("a b c d e", string_compose ("%1 %2 %3 %4 %5", "a", "b", "c", "d", "e"));
	EXPECT_EQ ("id 42", string_compose ("id %1", Kiln::ID (42)));
	EXPECT_EQ ("Saved as x", string_compose ("Saved as %1", Glib::ustring ("x")));
	// Also a check at compile time: the call has to accept a volatile lvalue, just as it has to
	// accept the non-const char array below.
	volatile unsigned int counter = 7;
	EXPECT_EQ ("7 channels", string_compose ("%1 channels", counter));
	char buf[] = "fixed buffer";
	EXPECT_EQ ("<b>fixed buffer</b>", string_compose ("<b>%1</b>", buf));
}

TEST (StringCompose, EmptyArgumentsFollowTheirPath)
{
	/* strings and C strings use up their number even when empty */
	EXPECT_EQ ("[][x]", string_compose ("[%1][%2]", std::string (), "x"));
	EXPECT_EQ ("[][x]", string_compose ("[%1][%2]", "", "x"));
	// A null C string has to be taken as empty text; it still uses up %1, so "x" lands in %2.
	char const* null_text = nullptr;
	EXPECT_EQ ("[][x]", string_compose ("[%1][%2]", null_text, "x"));
	/* text written through the stream that comes out empty does not */
	EXPECT_EQ ("[x][]", string_compose ("[%1][%2]", Glib::ustring (), "x"));
	char empty[1] = { 0 };
	// A plain char*, unlike the char const* above, goes through the stream. It writes nothing, so
	// the next argument still finds %1 open and %2 is left empty.
	char* p = empty;
	EXPECT_EQ ("[x][]", string_compose ("[%1][%2]", p, std::string ("x")));
}

TEST (StringCompose, Utf8TextsAreNotConvertedThroughTheLocale)
{
	/* the C locale's character set is ASCII: a conversion would throw */
	std::string const before = setlocale (LC_ALL, nullptr);
	// The old name was copied into a std::string first because a later setlocale call may
	// overwrite the text its returned pointer refers to.
	setlocale (LC_ALL, "C");
	Glib::FileError const err (Glib::FileError::NO_SUCH_ENTITY, "Failed to open \u201cx.png\u201d");
	// The stream operator of Glib::ustring converts to the locale's character set, so the UTF-8
	// bytes must reach the result by another way.
	EXPECT_EQ ("Caf\u00e9 / Failed to open \u201cx.png\u201d",
		   string_compose ("%1 / %2", Glib::ustring ("Caf\u00e9"), err.what ()));
	// The locale belongs to the whole process; left at "C" it would change the tests that run
	// after this one.
	setlocale (LC_ALL, before.c_str ());
}

TEST (StringCompose, ManipulatorsStayInForce)
{
	// The two manipulators take no placeholder, so the number fills %1, and %2 and %3 vanish.
	EXPECT_EQ ("3.14 dB", string_compose ("%1%2%3 dB", std::setprecision (2), std::fixed, 3.14159f));
	/* manipulators use up no number */
	EXPECT_EQ ("3.14 2.50", string_compose ("%1 %2", std::setprecision (2), std::fixed, 3.14159, 2.5));
}

// Reading the text early shows open placeholders as empty and must not close them: %2 can still be
// filled after two reads.
TEST (StringCompose, CompositionCanBeReadBeforeAllArguments)
{
	StringPrivate::Composition c ("%1-%2");
	c.arg (1);
	EXPECT_EQ ("1-", c.str ());
	EXPECT_EQ ("1-", c.str ());
	c.arg (std::string ("z"));
	EXPECT_EQ ("1-z", c.str ());
}

// Keeps each message with its channel in order of arrival. The text is copied into a std::string,
// so a record does not rely on msg staying valid after the call.
class Collector : public Receiver
{
public:
	std::vector<std::pair<Transmitter::Channel, std::string>> got;

protected:
	void receive (Transmitter::Channel c, char const* msg) override { got.emplace_back (c, msg); }
};

TEST (MessageStreams, EndmsgDeliversOneMessagePerChannel)
{
	Collector col;
	col.listen_to (Kiln::error);
	col.listen_to (Kiln::warning);

	// The pieces are gathered until endmsg, so the text and the number arrive as a single message.
	Kiln::error << "cannot open " << 3 << endmsg;
	Kiln::warning << "careful" << endmsg;
	Kiln::info << "not listened to" << endmsg;

	// ASSERT rather than EXPECT: with fewer records the indexing below would run past the end of
	// the vector.
	ASSERT_EQ (2u, col.got.size ());
	EXPECT_EQ (Transmitter::Error, col.got[0].first);
	EXPECT_EQ ("cannot open 3", col.got[0].second); /* no newline added */
	EXPECT_EQ (Transmitter::Warning, col.got[1].first);
	EXPECT_EQ ("careful", col.got[1].second);

	col.hangup ();
	Kiln::error << "after hangup" << endmsg;
	EXPECT_EQ (2u, col.got.size ());
}

TEST (MessageStreams, DebugMessagesReachOnlyTheirListeners)
{
	Collector all, dbg;
	all.listen_to (Kiln::error);
	all.listen_to (Kiln::warning);
	all.listen_to (Kiln::info);
	all.listen_to (Kiln::fatal);
	dbg.listen_to (Kiln::debug);

	Kiln::debug << "looked into " << 2 << endmsg;
	Kiln::info << "told" << endmsg;

	ASSERT_EQ (1u, all.got.size ());
	EXPECT_EQ ("told", all.got[0].second);
	ASSERT_EQ (1u, dbg.got.size ());
	EXPECT_EQ (Transmitter::Debug, dbg.got[0].first);
	EXPECT_EQ ("looked into 2", dbg.got[0].second);
}

TEST (MessageStreams, ThreadsKeepTheirMessagesApart)
{
	Collector col;
	col.listen_to (Kiln::error);
	// Left unfinished on purpose: the thread completes a message of its own while this one is
	// still open.
	Kiln::error << "main part one, ";
	std::thread t ([] { Kiln::error << "from the thread" << endmsg; });
	// Joining first fixes the order of the two records and keeps both threads from touching
	// col.got at the same time.
	t.join ();
	Kiln::error << "part two" << endmsg;
	ASSERT_EQ (2u, col.got.size ());
	EXPECT_EQ ("from the thread", col.got[0].second);
	EXPECT_EQ ("main part one, part two", col.got[1].second);
}

// A stream that is not a message channel has nobody to deliver to, so endmsg acts there as a
// newline.
TEST (MessageStreams, EndmsgOnOtherStreamsEndsTheLine)
{
	std::ostringstream s;
	s << "text" << endmsg;
	EXPECT_EQ ("text\n", s.str ());
}

// The collector is created inside the statement because that part runs in the child process. The
// exit code of 1 has to come from endmsg on the fatal stream, as nothing else in the block ends
// the process.
TEST (MessageStreamsDeathTest, FatalEndsTheProcessAfterDelivery)
{
	EXPECT_EXIT (
		{
			Collector col;
			col.listen_to (Kiln::fatal);
			Kiln::fatal << "boom" << endmsg;
		},
		testing::ExitedWithCode (1), "");
}

/* writes a message when destroyed, as engine objects may at exit */
struct LogsAtExit {
	~LogsAtExit () { Kiln::warning << "going away" << endmsg; }
};

// std::exit destroys the thread-local objects of the calling thread before the static ones. The
// destructor of l therefore logs after any per-thread state from the first message is gone, and
// must still reach exit code 0.
TEST (MessageStreamsDeathTest, StreamsOutliveStaticDestructors)
{
	EXPECT_EXIT (
		{
			Kiln::warning << "first use in this thread" << endmsg;
			static LogsAtExit l;
			std::exit (0);
		},
		testing::ExitedWithCode (0), "");
}

} // namespace
