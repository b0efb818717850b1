/*
 * Drives clipping of MIDI events to a region, tracking of sounding notes and ordering of
 * simultaneous events with plain three-byte messages, without a session. Clipping is table-driven:
 * each case feeds timed events through a fresh clip, finishes it and compares everything put out
 * with the wanted list. Note tracking and ordering are checked directly on raw bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sorrel/midi_event_rules.h"

using namespace SORREL::MidiEventRules;

namespace {

typedef std::array<uint8_t, 3> Msg;

struct Timed {
	long at;
	Msg msg;
	bool operator== (Timed const& o) const { return at == o.at && msg == o.msg; }
};

std::ostream&
operator<< (std::ostream& os, Timed const& t)
{
	// The time goes out before the switch to hex, so it stays decimal; the bytes are cast because
	// a uint8_t would print as a character. Going back to decimal matters because the stream keeps
	// its base.
	return os << t.at << ":" << std::hex << (int) t.msg[0] << " " << (int) t.msg[1] << " " << (int) t.msg[2]
		  << std::dec;
}

} // namespace

TEST (MidiEventRules, ARegionKeepsItsSpanAndEndsWhatSoundsAtItsEnd)
{
	const Msg on60 { 0x90, 60, 100 }, off60 { 0x80, 60, 0 }, on62 { 0x91, 62, 90 }, off62 { 0x81, 62, 64 },
		zero_on64 { 0x90, 64, 0 }, on64 { 0x90, 64, 80 }, cc { 0xb0, 7, 100 };
	struct Case {
		char const* why;
		std::vector<Timed> in;
		std::vector<Timed> want;
	} const cases[] = {
		{ "inside: kept as it is", { { 10, on60 }, { 20, off60 } }, { { 10, on60 }, { 20, off60 } } },
		{ "starting before: neither the note-on nor its note-off",
		  { { 5, on60 }, { 20, off60 }, { 30, cc } },
		  { { 30, cc } } },
		{ "ending past: ended where the region ends",
		  { { 10, on62 }, { 150, off62 }, { 160, cc } },
		  { { 10, on62 }, { 99, { 0x81, 62, 0 } } } },
		{ "never ended: ended where the region ends", { { 10, on60 } }, { { 10, on60 }, { 99, off60 } } },
		{ "a note-on of velocity zero ends a note",
		  { { 10, on64 }, { 40, zero_on64 }, { 50, zero_on64 } },
		  { { 10, on64 }, { 40, zero_on64 } } },
		{ "struck before and again inside: only the inner one",
		  { { 5, on60 }, { 12, off60 }, { 20, on60 }, { 30, off60 } },
		  { { 20, on60 }, { 30, off60 } } },
	};
	for (Case const& c : cases) {
		// The region takes events from 10 on, and notes still open are ended at 99: the off62 at
		// 150 comes out at 99 with velocity 0 instead of 64.
		RegionClip<long> clip (10, 100, 99);
		std::vector<Timed> got;
		auto put = [&got] (long at, uint32_t size, uint8_t const* b) {
			// A failed ASSERT leaves only this lambda, which is enough to keep the three reads
			// below within the message.
			ASSERT_EQ (size, 3u);
			got.push_back (Timed { at, { b[0], b[1], b[2] } });
		};
		for (Timed const& t : c.in) {
			clip.add (t.at, 3, t.msg.data (), put);
		}
		clip.finish (put);
		EXPECT_EQ (got, c.want) << c.why;
	}
}

TEST (MidiEventRules, SoundingNotesEndEachStrikeOnceAndOrderPutsOffsFirst)
{
	SoundingNotes s;
	const Msg on { 0x93, 60, 100 }, off { 0x83, 60, 0 }, other { 0x90, 61, 1 };
	// Two strikes of note 60 and one off leave it sounding, so end_all still owes it one off. Note
	// 61 on channel 1 comes out first although it was struck later.
	for (Msg const& m : { on, on, other, off }) {
		s.sent (m.data (), 3);
	}
	std::vector<Msg> ended;
	s.end_all ([&ended] (uint8_t const* b) { ended.push_back ({ b[0], b[1], b[2] }); });
	EXPECT_EQ (ended, (std::vector<Msg> { { 0x80, 61, 0 }, { 0x83, 60, 0 } })) << "struck twice, ended once";
	EXPECT_FALSE (s.any ());

	const Msg zero_on { 0x90, 60, 0 }, pc { 0xc0, 5, 0 };
	EXPECT_TRUE (off_goes_first (off.data (), 3, on.data (), 3));
	EXPECT_TRUE (off_goes_first (zero_on.data (), 3, pc.data (), 2));
	EXPECT_FALSE (off_goes_first (on.data (), 3, off.data (), 3));
	EXPECT_FALSE (off_goes_first (off.data (), 3, zero_on.data (), 3)) << "two offs keep their order";
}
