/* Standard MIDI Files: what is written reads back identically; files of
 * other divisions, running status, several tracks and meta events read
 * as they should; damaged files and unwritable events are refused with
 * nothing left behind. */

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "tessera/smf.h"

using Horolog::Beats;
using Tessera::SMF;

namespace {

class SMFTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/mz-smf-XXXXXX";
		dir = g_mkdtemp (tmpl);
	}
	void TearDown () override
	{
		std::string cmd = "rm -rf '" + dir + "'";
		EXPECT_EQ (system (cmd.c_str ()), 0);
	}
	std::string file (char const* name) const { return dir + "/" + name; }
	void put (std::string const& path, std::vector<uint8_t> const& bytes)
	{
		std::ofstream f (path, std::ios::binary);
		f.write ((char const*) bytes.data (), bytes.size ());
	}
	static SMF::MidiEvent ev (int64_t ticks, std::vector<uint8_t> const& b)
	{
		return SMF::MidiEvent (SMF::midi_event_type, Beats::ticks (ticks), (uint32_t) b.size (), b.data ());
	}
	static std::vector<uint8_t> bytes (SMF::MidiEvent const& e)
	{
		return std::vector<uint8_t> (e.buffer (), e.buffer () + e.size ());
	}

	std::string dir;
};

TEST_F (SMFTest, WrittenEventsReadBackInTimeOrder)
{
	std::vector<SMF::MidiEvent> in = {
		ev (1920 * 3, { 0x80, 60, 0 }),        ev (0, { 0x90, 60, 100 }), ev (0, { 0xc1, 5 }), // one data byte
		ev (960, { 0xf0, 0x7e, 0x01, 0xf7 }),  // system exclusive
		ev (1920LL * 200000, { 0xe0, 0, 64 }), // a delta past four VLQ bytes
		ev (1920 * 4, { 0xf1, 0x21 }),         // system messages go in escapes
		ev (1920 * 5, { 0xf2, 0, 4 }),
	};
	SMF::write (file ("a.mid"), in);
	std::vector<SMF::MidiEvent> out = SMF::read (file ("a.mid"));
	ASSERT_EQ (out.size (), in.size ());
	int64_t want_ticks[] = { 0, 0, 960, 1920 * 3, 1920 * 4, 1920 * 5, 1920LL * 200000 };
	size_t want_from[] = { 1, 2, 3, 0, 5, 6, 4 }; // stable: the two at 0 keep their order
	for (size_t i = 0; i < out.size (); ++i) {
		EXPECT_EQ (out[i].time ().to_ticks (), want_ticks[i]) << i;
		EXPECT_EQ (bytes (out[i]), bytes (in[want_from[i]])) << i;
	}
	EXPECT_FALSE (g_file_test (file ("a.mid.tmp").c_str (), G_FILE_TEST_EXISTS));
}

TEST_F (SMFTest, ReadsOtherDivisionsRunningStatusAndSeveralTracks)
{
	/* format 1, 96 ticks per quarter: a tempo track, then a track with
	 * running status and a meta text in between */
	put (
		file ("b.mid"),
		{
			'M',  'T',  'h',  'd',  0,    0,    0,    6,   0,   1,    0,    2,    0,
			96,   'M',  'T',  'r',  'k',  0,    0,    0,   11,  0x00, 0xff, 0x51, 0x03,
			0x07, 0xa1, 0x20, 0x00, 0xff, 0x2f, 0x00, 'M', 'T', 'r',  'k',  0,    0,
			0,    20,   0x00, 0x90, 60,   100,  0x30, 64,  90, // running status, 48 ticks later
			0x00, 0xff, 0x01, 0x01, 'x',  0x30, 0x80, 60,  0,   0x00, 0xff, 0x2f, 0x00,
		});
	std::vector<SMF::MidiEvent> out = SMF::read (file ("b.mid"));
	ASSERT_EQ (out.size (), 3u);
	EXPECT_EQ (out[0].time (), Beats ());
	EXPECT_EQ (out[1].time (), Beats (0, 960)); // 48 of 96 is half a beat
	EXPECT_EQ (bytes (out[1]), (std::vector<uint8_t> { 0x90, 64, 90 }));
	EXPECT_EQ (out[2].time (), Beats (1, 0));
	EXPECT_EQ (bytes (out[2]), (std::vector<uint8_t> { 0x80, 60, 0 }));
}

/* A track ends at its end-of-track event, which may lie bars after its
 * last note; the file ends with its latest track, and a file written
 * with an end keeps it. Without an end-of-track a track ends with its
 * last event, and a written end before the last event changes nothing. */
TEST_F (SMFTest, TracksEndAtTheirEndOfTrackNotAtTheirLastNote)
{
	/* 480 ticks a quarter: a note at the start, the end at beat 16; a
	 * second track ends at beat 4 */
	put (file ("rest.mid"),
	     {
		     'M',  'T',  'h', 'd', 0,   0,    0,    6,  0,   1,    0,    2,    0x01, 0xe0, 'M',  'T',  'r',
		     'k',  0,    0,   0,   14,  0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60,   0,    0xb8, 0x20, 0xff,
		     0x2f, 0x00, 'M', 'T', 'r', 'k',  0,    0,  0,   5,    0x8f, 0x00, 0xff, 0x2f, 0x00,
	     });
	std::vector<SMF::Track> const tracks = SMF::read_tracks (file ("rest.mid"));
	ASSERT_EQ (2u, tracks.size ());
	EXPECT_EQ (Beats (16, 0), tracks[0].end);
	EXPECT_EQ (Beats (4, 0), tracks[1].end);
	Beats end;
	std::vector<SMF::MidiEvent> const events = SMF::read (file ("rest.mid"), SMF::Limits (), &end);
	ASSERT_EQ (2u, events.size ());
	EXPECT_EQ (Beats (1, 0), events.back ().time ());
	EXPECT_EQ (Beats (16, 0), end);

	struct Case {
		char const* what;
		Beats written, read;
	} const cases[] = {
		{ "no end given", Beats (), Beats (1, 0) },
		{ "an end after the last event", Beats (16, 0), Beats (16, 0) },
		{ "an end before the last event", Beats (0, 960), Beats (1, 0) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SMF::write (file ("copy.mid"), events, c.written);
		Beats got;
		EXPECT_EQ (2u, SMF::read (file ("copy.mid"), SMF::Limits (), &got).size ());
		EXPECT_EQ (c.read, got);
	}
}

/* The tempo and meter changes of all tracks, in time order, each with
 * both values as they stand then; changes at one time are one; a file
 * without any has none, and a meta that holds no value is refused. */
TEST_F (SMFTest, TempoMapHoldsTheChangesOfEveryTrack)
{
	/* format 1, 480 ticks per quarter: 120 bpm in 3/4 at 0, 90 bpm at
	 * 1920 in the tempo track, 6/8 at 3840 in the other track */
	put (file ("t.mid"),
	     {
		     'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    1,    0,    2,    0x01, 0xe0, 'M',
		     'T',  'r',  'k',  0,    0,    0,    27,   0x00, 0xff, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,
		     0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x8f, 0x00, 0xff, 0x51, 0x03, 0x0a, 0x2c, 0x2a,
		     0x00, 0xff, 0x2f, 0x00, 'M',  'T',  'r',  'k',  0,    0,    0,    17,   0x00, 0x90, 60,
		     100,  0x9e, 0x00, 0xff, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08, 0x00, 0xff, 0x2f, 0x00,
	     });
	SMF::TempoMap const m = SMF::read_tempo_map (file ("t.mid"));
	EXPECT_EQ (480, m.ppqn);
	struct Want {
		int64_t at;
		uint32_t us;
		int num, den;
	} const want[] = { { 0, 500000, 3, 4 }, { 1920, 666666, 3, 4 }, { 3840, 666666, 6, 8 } };
	ASSERT_EQ (3u, m.tempos.size ());
	for (size_t i = 0; i < 3; ++i) {
		SCOPED_TRACE (i);
		EXPECT_EQ (want[i].at, m.tempos[i].time_pulses);
		EXPECT_EQ (want[i].us, m.tempos[i].microseconds_per_quarter_note);
		EXPECT_EQ (want[i].num, m.tempos[i].numerator);
		EXPECT_EQ (want[i].den, m.tempos[i].denominator);
		EXPECT_EQ (8, m.tempos[i].notes_per_note);
	}
	EXPECT_EQ (1u, SMF::read (file ("t.mid")).size ()) << "the note alone is an event";

	SMF::write (file ("plain.mid"), { ev (0, { 0x90, 60, 100 }) });
	EXPECT_TRUE (SMF::read_tempo_map (file ("plain.mid")).tempos.empty ());

	std::vector<uint8_t> const head = {
		'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k'
	};
	std::vector<uint8_t> const bad[] = {
		{ 0, 0, 0, 7, 0x00, 0xff, 0x51, 0x03, 0, 0, 0 },      // no time per quarter
		{ 0, 0, 0, 6, 0x00, 0xff, 0x51, 0x02, 0x07, 0xa1 },   // too short
		{ 0, 0, 0, 8, 0x00, 0xff, 0x58, 0x04, 0, 2, 24, 8 },  // no beats
		{ 0, 0, 0, 8, 0x00, 0xff, 0x58, 0x04, 4, 40, 24, 8 }, // a denominator past any
		{ 0, 0, 0, 9, 0x00, 0xff, 0x58, 0x04, 4, 2, 24, 8 },  // the track past the end
	};
	for (auto const& tail : bad) {
		SCOPED_TRACE (&tail - bad);
		std::vector<uint8_t> b = head;
		b.insert (b.end (), tail.begin (), tail.end ());
		put (file ("bad.mid"), b);
		EXPECT_THROW (SMF::read_tempo_map (file ("bad.mid")), SMF::Failed);
	}
}

TEST_F (SMFTest, DamagedFilesAreRefused)
{
	std::vector<uint8_t> const head = {
		'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x07, 0x80, 'M', 'T', 'r', 'k'
	};
	struct Case {
		char const* why;
		std::vector<uint8_t> tail; // after the track name
		char const* says;
	} const cases[] = {
		{ "track past the end", { 0, 0, 0, 9, 0x00, 0x90 }, "longer than the file" },
		{ "message cut short", { 0, 0, 0, 3, 0x00, 0x90, 60 }, "ends in the middle" },
		{ "data without status", { 0, 0, 0, 4, 0x00, 60, 100, 0 }, "without a status" },
		{ "endless number", { 0, 0, 0, 6, 0xff, 0xff, 0xff, 0xff, 0x7f, 0 }, "longer than four bytes" },
		{ "status inside data", { 0, 0, 0, 4, 0x00, 0x90, 0x80, 1 }, "cut short" },
	};
	for (auto const& c : cases) {
		std::vector<uint8_t> b = head;
		b.insert (b.end (), c.tail.begin (), c.tail.end ());
		put (file ("bad.mid"), b);
		try {
			SMF::read (file ("bad.mid"));
			ADD_FAILURE () << c.why << ": read";
		} catch (SMF::Failed const& e) {
			EXPECT_NE (std::string (e.what ()).find (c.says), std::string::npos)
				<< c.why << ": " << e.what ();
			EXPECT_NE (std::string (e.what ()).find ("bad.mid"), std::string::npos) << c.why;
		}
	}
	put (file ("text.mid"), { 'h', 'e', 'l', 'l', 'o' });
	EXPECT_THROW (SMF::read (file ("text.mid")), SMF::Failed);
	EXPECT_THROW (SMF::read (file ("none.mid")), SMF::Failed);
	std::vector<uint8_t> smpte = head;
	smpte[12] = 0xe7;
	smpte.insert (smpte.end (), { 0, 0, 0, 0 });
	put (file ("smpte.mid"), smpte);
	EXPECT_THROW (SMF::read (file ("smpte.mid")), SMF::Failed);
}

TEST_F (SMFTest, UnwritableEventsLeaveTheOldFile)
{
	SMF::write (file ("c.mid"), { ev (0, { 0x90, 1, 2 }) });
	std::vector<std::vector<SMF::MidiEvent>> const bad = {
		{ ev (-1, { 0x90, 1, 2 }) },  { ev (0, { 0x90, 1 }) },
		{ ev (0, { 0x90, 1, 200 }) }, { ev (0, { 0xf2, 1 }) }, // a system message short of its data
		{ ev (0, { 0xf4 }) },                                  // no such message
	};
	for (auto const& b : bad) {
		EXPECT_THROW (SMF::write (file ("c.mid"), b), SMF::Failed);
		ASSERT_EQ (SMF::read (file ("c.mid")).size (), 1u);
	}
	EXPECT_THROW (SMF::write (file ("no/such/folder.mid"), {}), SMF::Failed);
}

/* A tempo map goes in as tempo and time-signature events before the
 * events at their times, each said once, and reads back as it was given
 * (in the file's own division); what a file cannot hold is refused and
 * leaves the old file. */
TEST_F (SMFTest, ATempoMapIsWrittenAsItsChangesAndReadsBack)
{
	SMF::TempoMap map;
	map.ppqn = 960; // converted to the file's 1920
	map.tempos = {
		{ 0, 500000, 4, 4, 24, 8 },
		{ 960, 400000, 4, 4, 24, 8 },      // a tempo change only
		{ 1920, 400000, 6, 8, 36, 8 },     // a meter change only
		{ 960 * 40, 600000, 3, 4, 24, 8 }, // both, after the last event
	};
	SMF::write (file ("t.mid"), { ev (0, { 0x90, 60, 100 }), ev (1920 * 3, { 0x80, 60, 0 }) }, map);
	const SMF::TempoMap back = SMF::read_tempo_map (file ("t.mid"));
	EXPECT_EQ (1920, back.ppqn);
	ASSERT_EQ (map.tempos.size (), back.tempos.size ());
	for (size_t i = 0; i < back.tempos.size (); ++i) {
		SMF::Tempo const &a = map.tempos[i], &b = back.tempos[i];
		EXPECT_EQ (a.time_pulses * 2, b.time_pulses) << i;
		EXPECT_EQ (a.microseconds_per_quarter_note, b.microseconds_per_quarter_note) << i;
		EXPECT_EQ (a.numerator, b.numerator) << i;
		EXPECT_EQ (a.denominator, b.denominator) << i;
		EXPECT_EQ (a.clocks_per_click, b.clocks_per_click) << i;
		EXPECT_EQ (a.notes_per_note, b.notes_per_note) << i;
	}
	EXPECT_EQ (2u, SMF::read (file ("t.mid")).size ()) << "the notes as they were";

	std::vector<SMF::Tempo> const bad = {
		{ 0, 0, 4, 4, 24, 8 },        // a tempo of no length
		{ 0, 1 << 24, 4, 4, 24, 8 },  // more than three bytes hold
		{ 0, 500000, 4, 6, 24, 8 },   // no power of two below the line
		{ 0, 500000, 0, 4, 24, 8 },   // no beats in a bar
		{ -10, 500000, 4, 4, 24, 8 }, // before the start
	};
	for (SMF::Tempo const& t : bad) {
		SMF::TempoMap m;
		m.ppqn = 1920;
		m.tempos = { t };
		EXPECT_THROW (SMF::write (file ("t.mid"), {}, m), SMF::Failed);
		EXPECT_EQ (2u, SMF::read (file ("t.mid")).size ()) << "the old file stays";
	}
}

/* A MIDI file name that is, or links to, a FIFO is not replaced; a FIFO
 * left under the temporary name is not written through (it would block). */
TEST_F (SMFTest, NeitherAFifoNorItsLinkIsReplaced)
{
	ASSERT_EQ (mkfifo (file ("fifo").c_str (), 0644), 0);
	ASSERT_EQ (symlink (file ("fifo").c_str (), file ("link.mid").c_str ()), 0);
	for (char const* name : { "fifo", "link.mid" }) {
		EXPECT_THROW (SMF::write (file (name), { ev (0, { 0x90, 1, 2 }) }), SMF::Failed) << name;
		GStatBuf st;
		ASSERT_EQ (g_lstat (file ("fifo").c_str (), &st), 0);
		EXPECT_TRUE (S_ISFIFO (st.st_mode)) << name;
	}
	ASSERT_EQ (mkfifo (file ("d.mid.tmp").c_str (), 0644), 0);
	SMF::write (file ("d.mid"), { ev (0, { 0x90, 1, 2 }) });
	EXPECT_EQ (SMF::read (file ("d.mid")).size (), 1u);
	EXPECT_FALSE (g_file_test (file ("d.mid.tmp").c_str (), G_FILE_TEST_EXISTS));
}

} // namespace

/* What a reader's limits refuse, naming the file: a tempo faster than the
 * shortest quarter note allowed (a quarter note of 1 µs), more tempo
 * changes than allowed; without limits the same files read. */
TEST_F (SMFTest, TempoMapsPastTheLimitsAreRefusedNamingTheFile)
{
	auto tempo_file = [&] (char const* name, uint32_t us, int changes) {
		std::vector<uint8_t> trk;
		for (int i = 0; i < changes; ++i) {
			uint8_t const t[] = { (uint8_t) (i ? 0x10 : 0), 0xff,        0x51, 0x03, (uint8_t) (us >> 16),
					      (uint8_t) (us >> 8),      (uint8_t) us };
			trk.insert (trk.end (), t, t + sizeof (t));
		}
		trk.insert (trk.end (), { 0x00, 0xff, 0x2f, 0x00 });
		std::vector<uint8_t> b = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k' };
		uint32_t const n = (uint32_t) trk.size ();
		b.insert (b.end (), { (uint8_t) (n >> 24), (uint8_t) (n >> 16), (uint8_t) (n >> 8), (uint8_t) n });
		b.insert (b.end (), trk.begin (), trk.end ());
		put (file (name), b);
	};
	tempo_file ("fast.mid", 1, 1);
	tempo_file ("many.mid", 500000, 10001);
	tempo_file ("enough.mid", 60000, 10000);
	SMF::Limits l;
	l.tempo_changes = 10000;
	l.shortest_quarter_note_us = 60000;
	struct Case {
		char const* name;
		char const* says;
	} const cases[] = {
		{ "fast.mid", "a tempo of 60000000 quarter notes a minute, faster than the 1000" },
		{ "many.mid", "more than the 10000 tempo and meter changes" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		try {
			SMF::read_tempo_map (file (c.name), l);
			ADD_FAILURE () << "read";
		} catch (SMF::Failed const& e) {
			EXPECT_NE (std::string (e.what ()).find (file (c.name)), std::string::npos) << e.what ();
			EXPECT_NE (std::string (e.what ()).find (c.says), std::string::npos) << e.what ();
		}
		EXPECT_NO_THROW (SMF::read_tempo_map (file (c.name)));
	}
	EXPECT_EQ (10000u, SMF::read_tempo_map (file ("enough.mid"), l).tempos.size ());
}
