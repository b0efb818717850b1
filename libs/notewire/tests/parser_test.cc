/* Whole messages out of MIDI bytes fed in arbitrary pieces. */
#include <gtest/gtest.h>

#include <vector>

#include "notewire/parser.h"

namespace {

// Feeds MIDI bytes to a parser piece by piece and compares what it emits with a table of expected
// messages. Each test hands its pieces to parse (), which listens to the parser's signal while
// feeding and returns the messages in the order they were emitted. Bytes and time are both
// compared, so a right message with a wrong stamp fails too.
typedef std::vector<uint8_t> Bytes;

struct Got {
	Bytes bytes;
	int64_t time;
	bool operator== (Got const& o) const { return bytes == o.bytes && time == o.time; }
};

std::ostream&
operator<< (std::ostream& os, Got const& g)
{
	os << "@" << g.time << " [";
	for (uint8_t b : g.bytes) {
		// The cast prints a number where a uint8_t would print as a character; std::dec keeps the
		// next time printed in decimal.
		os << " " << std::hex << (int) b << std::dec;
	}
	return os << " ]";
}

struct Piece {
	Bytes bytes;
	int64_t time;
};

struct Case {
	const char* what;
	std::vector<Piece> in;
	std::vector<Got> out;
};

std::vector<Got>
parse (MIDI::Parser& p, std::vector<Piece> const& in)
{
	// Declared before the connection, so it is destroyed after it: the handler holds a reference
	// to this vector.
	std::vector<Got> got;
	Kiln::ScopedConnection c;
	p.any.connect_same_thread (c, [&] (MIDI::Parser& from, uint8_t* m, size_t n, int64_t t) {
		EXPECT_EQ (&from, &p);
		got.push_back (Got { Bytes (m, m + n), t });
	});
	for (Piece const& pc : in) {
		p.feed (pc.bytes.data (), pc.bytes.size (), pc.time);
	}
	return got;
}

TEST (MidiParser, BytesBecomeWholeMessagesStampedWithTheirFirstByte)
{
	// Messages are expected in order of completion, not of time: 0x90 starts at 6 but gets its
	// last byte at 7, so it follows the 0xfe stamped 7 and still carries 6.
	const Case cases[] = {
		{ "one note on", { { { 0x90, 60, 100 }, 10 } }, { { { 0x90, 60, 100 }, 10 } } },
		{ "a message split over pieces takes its first byte's time",
		  { { { 0xb3, 7 }, 5 }, { { 99 }, 9 } },
		  { { { 0xb3, 7, 99 }, 5 } } },
		{ "two-byte messages", { { { 0xc1, 5, 0xd2, 64 }, 0 } }, { { { 0xc1, 5 }, 0 }, { { 0xd2, 64 }, 0 } } },
		{ "running status continues a channel message",
		  { { { 0x90, 60, 100, 62, 90 }, 1 }, { { 64, 80 }, 2 } },
		  { { { 0x90, 60, 100 }, 1 }, { { 0x90, 62, 90 }, 1 }, { { 0x90, 64, 80 }, 2 } } },
		{ "a system common message ends the running status",
		  { { { 0x80, 60, 0, 0xf2, 0x10, 0x02, 61, 0 }, 3 } },
		  { { { 0x80, 60, 0 }, 3 }, { { 0xf2, 0x10, 0x02 }, 3 } } },
		{ "system exclusive across pieces",
		  { { { 0xf0, 0x7e, 0x00 }, 4 }, { { 0x09, 0x01, 0xf7 }, 8 } },
		  { { { 0xf0, 0x7e, 0x00, 0x09, 0x01, 0xf7 }, 4 } } },
		{ "real-time bytes inside a message come at once and the message goes on",
		  { { { 0x90, 0xf8, 60, 0xfa }, 6 }, { { 0xfe, 100 }, 7 } },
		  { { { 0xf8 }, 6 }, { { 0xfa }, 6 }, { { 0xfe }, 7 }, { { 0x90, 60, 100 }, 6 } } },
		{ "real-time inside system exclusive",
		  { { { 0xf0, 0x01, 0xf8, 0x02, 0xf7 }, 2 } },
		  { { { 0xf8 }, 2 }, { { 0xf0, 0x01, 0x02, 0xf7 }, 2 } } },
		{ "a status byte cuts a system exclusive short: it is dropped",
		  { { { 0xf0, 0x01, 0x02, 0x90, 60, 1 }, 0 } },
		  { { { 0x90, 60, 1 }, 0 } } },
		{ "stray data bytes and a stray end byte are dropped",
		  { { { 0x10, 0x20, 0xf7, 0xfc }, 0 } },
		  { { { 0xfc }, 0 } } },
		{ "one-byte system messages", { { { 0xf6, 0xf4 }, 0 } }, { { { 0xf6 }, 0 }, { { 0xf4 }, 0 } } },
		{ "a new status ends an unfinished message", { { { 0x90, 60, 0xc0, 3 }, 0 } }, { { { 0xc0, 3 }, 0 } } },
	};
	for (Case const& c : cases) {
		// A new parser for each case, so no running status or unfinished message carries over into
		// the next.
		MIDI::Parser p;
		EXPECT_EQ (parse (p, c.in), c.out) << c.what;
	}
}

TEST (MidiParser, SystemExclusiveLongerThanItsStorageIsDroppedWhole)
{
	MIDI::Parser p (8);
	// Eleven bytes against a storage of 8; the next one has exactly 8 and must still pass.
	Bytes big = { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xf7 };
	Bytes fits = { 0xf0, 1, 2, 3, 4, 5, 6, 0xf7 };
	std::vector<Got> got = parse (p, { { big, 0 }, { fits, 1 }, { { 0x90, 1, 2 }, 2 } });
	EXPECT_EQ (got, (std::vector<Got> { { fits, 1 }, { { 0x90, 1, 2 }, 2 } }));
	// The overlong message counts once, however many bytes ran over.
	EXPECT_EQ (p.dropped (), 1u);
}

} // namespace
