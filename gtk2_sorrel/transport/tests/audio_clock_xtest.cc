/* The clock: its text in each mode at two sample rates and five timecode
 * rates, typed entry and its refusals, relative entry, steps, its menu,
 * modes stored in the session, clock groups, and typing into a clock in a
 * real window. Expected values are worked out here from the rates, not
 * read back from the code under test. */
#include <gtest/gtest.h>

#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <glibmm/miscutils.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"

#include "app/gtk_sorrel_enums.h"
#include "config/ui_configuration.h"
#include "tests/dummy_session.h"
#include "tests/gtk_fixture.h"
#include "tests/pointer.h"
#include "transport/audio_clock.h"
#include "transport/clock_group.h"
#include "transport/time_info_box.h"

using SORREL::samplepos_t;

namespace {

// Two sessions, one at 48000 and one at 44100, are made once and shared by every test here. Keys,
// clicks and scrolls reach a clock through the Clock subclass, which calls the toolkit handlers
// directly, so most tests need no window. SetUp resets only the timecode format; a test that
// alters the tempo map, the video pull-up or the display limit puts it back itself.
class ClockTest : public DummySessionTest<GtkTest>
{
protected:
	static inline SORREL::Session* s48 = nullptr;
	static inline SORREL::Session* s44 = nullptr;

	static void SetUpTestSuite ()
	{
		GtkTest::SetUpTestSuite ();
		setup_gtk_sorrel_enums ();
		/* a session keeps the rate the engine ran at when it was made */
		ASSERT_NO_FATAL_FAILURE (make_root ("clock"));
		// The engine's rate has to be set before each add_session. By the time the rates are
		// checked the engine runs at 44100, so s48 still giving 48000 shows that it kept its own.
		ASSERT_NO_FATAL_FAILURE (start_engine (48000));
		s48 = add_session ("A");
		ASSERT_NO_FATAL_FAILURE (start_engine (44100));
		s44 = add_session ("B");
		ASSERT_TRUE (s48 && s44);
		ASSERT_EQ (48000, s48->sample_rate ());
		ASSERT_EQ (44100, s44->sample_rate ());
	}

	void SetUp () override
	{
		// Some tests switch the format and leave it switched, and 30 is what the frame of 1600
		// samples used below rests on: 48000 / 30.
		s48->config.set_timecode_format (Timecode::timecode_30);
		s44->config.set_timecode_format (Timecode::timecode_30);
	}

	struct Clock;
	static void key (Clock& c, guint keyval)
	{
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.keyval = keyval;
		c.press (&ev);
	}

	static void type (Clock& c, std::string const& keys)
	{
		// A newline stands for Return and a backspace character for BackSpace. Any other character
		// is taken as a digit by its distance from '0', so '7' becomes GDK_0 + 7; only digits may
		// reach that branch.
		for (char ch : keys) {
			switch (ch) {
			case '+':
				key (c, GDK_plus);
				break;
			case '-':
				key (c, GDK_minus);
				break;
			case '\n':
				key (c, GDK_Return);
				break;
			case '\b':
				key (c, GDK_BackSpace);
				break;
			default:
				key (c, GDK_0 + (ch - '0'));
			}
		}
	}

	/* a clock bound to a session, at a value, in a mode */
	struct Clock : public AudioClock {
		Clock (SORREL::Session* s, Mode m, bool duration = false)
			: AudioClock ("test", true, "", true, false, duration, true, false)
		{
			set_session (s);
			set_mode (m, true);
		}
		/* the clock's own handlers, as the toolkit calls them */
		bool press (GdkEventKey* ev) { return on_key_press_event (ev); }
		bool button (GdkEventButton* ev)
		{
			return ev->type == GDK_BUTTON_PRESS ? on_button_press_event (ev) : on_button_release_event (ev);
		}
		bool motion (GdkEventMotion* ev) { return on_motion_notify_event (ev); }
		bool scroll (GdkEventScroll* ev) { return on_scroll_event (ev); }
	};
};

/* the sample a timecode frame count starts at, from the real frame rate */
samplepos_t
frame_start (int64_t frames, double fps, double rate)
{
	// A frame starts at the first sample at or after its exact time. Frame 1799 at 30000/1001 and
	// 48000 falls on 2881278.4 and so starts at 2881279. The small amount taken off keeps a whole
	// result, such as 2882880 for frame 1800, from being lifted to the next sample by
	// floating-point error.
	return (samplepos_t) std::ceil (frames * rate / fps - 1e-9);
}

} // namespace

TEST_F (ClockTest, TimecodeAtEveryRate)
{
	struct Case {
		Timecode::TimecodeFormat format;
		double fps;     /* real frames per second */
		int64_t frames; /* frames since zero */
		const char* text;
		const char* why;
	};
	// Drop-frame labels skip two numbers each minute except every tenth, so ten minutes hold 10 *
	// 1800 - 9 * 2 = 17982 frames and an hour six times that, 107892. At the whole rates 3723 s is
	// 01:02:03.
	const Case cases[] = {
		{ Timecode::timecode_24, 24, (3723 * 24 + 4), " 01:02:03:04", "whole rate" },
		{ Timecode::timecode_25, 25, (3723 * 25 + 24), " 01:02:03:24", "the last frame of a second" },
		{ Timecode::timecode_30, 30, 30 * 59 + 29, " 00:00:59:29", "" },
		{ Timecode::timecode_23976, 24000.0 / 1001, 24 * 3600, " 01:00:00:00",
		  "labelled at 24 though an hour of labels takes 3603.6 s" },
		{ Timecode::timecode_2997drop, 30000.0 / 1001, 1800, " 00:01:00;02",
		  "frames 0 and 1 of minute 1 are left out" },
		{ Timecode::timecode_2997drop, 30000.0 / 1001, 17982, " 00:10:00;00",
		  "minute 10 keeps its first frames" },
		{ Timecode::timecode_2997drop, 30000.0 / 1001, 1799, " 00:00:59;29", "" },
		{ Timecode::timecode_2997drop, 30000.0 / 1001, 107892, " 01:00:00;00", "an hour of drop-frame labels" },
	};
	for (SORREL::Session* s : { s48, s44 }) {
		for (Case const& c : cases) {
			s->config.set_timecode_format (c.format);
			Clock clock (s, AudioClock::Timecode);
			samplepos_t const at = frame_start (c.frames, c.fps, (double) s->sample_rate ());
			clock.set (at, true);
			EXPECT_EQ (c.text, clock.text ()) << c.why << " at " << s->sample_rate ();
			/* the sample before is still the frame before */
			clock.set (at - 1, true);
			EXPECT_NE (c.text, clock.text ()) << c.why;
			// The first character is the sign's place: blank for a positive value, a minus for a
			// negative one. Skipping it with c.text + 1 lets one table serve both signs.
			clock.set (-at, true);
			EXPECT_EQ (std::string ("-") + (c.text + 1), clock.text ()) << "negative: " << c.why;
		}
	}
}

TEST_F (ClockTest, TheOtherModes)
{
	struct Case {
		AudioClock::Mode mode;
		double seconds; /* the value, in seconds; rounded up to a sample */
		const char* text;
	};
	// Milliseconds are cut, not rounded: 59.9995 s shows .999. Rounding the sample up matters at
	// 44100, where 3723.004 s is 164184476.4 samples; the sample below would still show .003.
	const Case cases[] = {
		{ AudioClock::MinSec, 3723.004, " 01:02:03.004" },
		{ AudioClock::MinSec, 59.9995, " 00:00:59.999" },
		{ AudioClock::MinSec, -61.5, "-00:01:01.500" },
		{ AudioClock::Seconds, 3723.0, "      3723.0" },
		{ AudioClock::Seconds, 12.3, "        12.3" },
		{ AudioClock::Seconds, -1.5, "        -1.5" },
		{ AudioClock::BBT, 0, " 001|01|0000" },
	};
	for (SORREL::Session* s : { s48, s44 }) {
		double const R = (double) s->sample_rate ();
		for (Case const& c : cases) {
			Clock clock (s, c.mode);
			clock.set ((samplepos_t) std::ceil (c.seconds * R - 1e-6), true);
			EXPECT_EQ (c.text, clock.text ()) << c.seconds << " s at " << R;
		}
		Clock samples (s, AudioClock::Samples);
		samples.set (1234, true);
		EXPECT_EQ ("       1234", samples.text ());
		EXPECT_EQ (R == 48000 ? "SR 48.0kHz" : "SR 44.1kHz", samples.left_info_text ());
		samples.set (-1234, true);
		EXPECT_EQ ("-      1234", samples.text ());
	}
}

TEST_F (ClockTest, BarsAndBeatsFollowTheTempoMap)
{
	SORREL::TempoMap& map = s48->tempo_map ();
	// s48 is shared, so the whole map is copied here and assigned back at the end.
	SORREL::TempoMap saved = map;
	/* 120 quarters a minute for the first bar, then 60 */
	ASSERT_TRUE (map.add_tempo (4.0, 60.0, 4.0));
	struct Case {
		double seconds;
		const char* text;
	};
	// The first bar lasts 2 s and each later beat 1 s, with 1920 ticks to a beat. So 3.25 s is
	// 1.25 beats into bar 2, which reads beat 2 and 480 ticks.
	const Case cases[] = {
		{ 0.5 * 2 + 0.25, " 001|03|0960" }, /* beat two and a half at 120 */
		{ 2.0 + 4.0, " 003|01|0000" },      /* a bar at 120, then one at 60 */
		{ 2.0 + 1.0 + 0.25, " 002|02|0480" },
	};
	Clock clock (s48, AudioClock::BBT);
	// 3 s is 1 s into bar 2: one beat on at 60, two at 120. The text below changes without another
	// set, so the clock has to follow the map by itself.
	clock.set (3 * 48000, true);
	ASSERT_EQ (" 002|02|0000", clock.text ());
	map.add_tempo (4.0, 120.0, 4.0);
	EXPECT_EQ (" 002|03|0000", clock.text ()) << "a tempo change shows at once";
	ASSERT_TRUE (map.add_tempo (4.0, 60.0, 4.0));
	for (Case const& c : cases) {
		clock.set ((samplepos_t) llround (c.seconds * 48000), true);
		EXPECT_EQ (c.text, clock.text ()) << c.seconds;
	}
	EXPECT_EQ ("TS: 4/4", clock.right_info_text ());

	/* a duration of one beat is a beat wherever it starts */
	Clock length (s48, AudioClock::BBT, true);
	// The third argument is where the duration starts. The same 48000 samples measured from zero
	// would be two beats at 120.
	length.set (48000 * 2 + 48000, true, 48000 * 2);
	EXPECT_EQ (" 000|01|0000", length.text ()) << "a beat at 60 after bar 2";
	length.set (0, true);
	EXPECT_EQ (" 000|00|0000", length.text ());

	/* the beat it shows lasts as long as a beat where it is measured */
	Clock beat (s48, AudioClock::BBT, true);
	// With the reference at zero, 24000 samples are measured at 120 and make one beat.
	// current_duration then turns the shown beat back into samples at the position it is given.
	beat.set_bbt_reference (0);
	beat.set (24000, true);
	ASSERT_EQ (" 000|01|0000", beat.text ());
	EXPECT_EQ (24000, beat.current_duration (0)) << "at 120";
	EXPECT_EQ (48000, beat.current_duration (3 * 48000)) << "at 60";
	map = saved;
}

/* The info buttons: tempo and meter beside bars and beats, the sync source
 * beside times, the rate beside samples; plain while an edit is open. */
TEST_F (ClockTest, TheInfoButtonsFollowTheMode)
{
	Clock c (s48, AudioClock::BBT);
	c.set (0, true);
	EXPECT_EQ ("\u2669 = 120.000", c.left_info_text ());
	EXPECT_EQ ("TS: 4/4", c.right_info_text ());
	EXPECT_TRUE (c.left_info_button.get_sensitive ()) << "tempo buttons can be pressed";
	EXPECT_EQ ("Change current tempo", c.left_info_button.get_tooltip_text ());

	// While an edit is open a set still changes the value but leaves the face alone: current_time
	// gives 48000 and the text stays at the start of bar 1.
	c.start_edit ();
	c.set (48000, true);
	EXPECT_EQ (48000, c.current_time ());
	EXPECT_EQ (" 001|01|0000", c.text ()) << "the edit keeps the face";
	EXPECT_FALSE (c.left_info_button.get_sensitive ()) << "plain during the edit";
	c.end_edit (false);

	c.set_mode (AudioClock::Timecode);
	EXPECT_EQ (0u, c.left_info_text ().find ("INT/")) << c.left_info_text ();
	EXPECT_EQ ("", c.right_info_text ());
	EXPECT_FALSE (c.left_info_button.get_sensitive ());
	EXPECT_EQ ("", c.left_info_button.get_tooltip_text ());

	c.set_mode (AudioClock::Samples);
	EXPECT_EQ ("SR 48.0kHz", c.left_info_text ());
	float const pull = s48->config.get_video_pullup ();
	s48->config.set_video_pullup (-0.1f);
	c.set (1, true);
	EXPECT_EQ ("Pull -0.1000%", c.right_info_text ());
	s48->config.set_video_pullup (pull);
}

TEST_F (ClockTest, OffDurationAndLimits)
{
	// Indexed by the number of the mode, so the order here has to be that of AudioClock::Mode, and
	// the loop covers its first five values.
	const char* const off[] = { " --:--:--:--", " ---|--|----", " --:--:--.---", " ----------", " ----------" };
	for (int m = 0; m < 5; ++m) {
		Clock c (s48, (AudioClock::Mode) m);
		c.set (12345, true);
		c.set_off (true);
		EXPECT_EQ (off[m], c.text ()) << m;
		EXPECT_EQ ("", c.left_info_text ()) << m;
	}

	Clock d (s48, AudioClock::Samples, true);
	d.set (1000, true, 400);
	EXPECT_EQ ("        600", d.text ());
	EXPECT_EQ (600, d.current_time ());

	// The limit is in seconds and is itself out of reach: at 48000 an hour is 172800000 samples,
	// so 172799999 is the last count shown. Beyond it the value is clamped as well as the face
	// replaced, so -2 hours is held as -1 hour.
	UIConfiguration::instance ().set_clock_display_limit (3600);
	Clock limited (s48, AudioClock::Samples);
	Clock limited_d (s48, AudioClock::MinSec, true);
	samplepos_t const hour = 3600LL * 48000;
	limited.set (hour - 1, true);
	EXPECT_EQ ("  172799999", limited.text ());
	limited.set (hour, true);
	EXPECT_EQ (" >>>>>>>>>> ", limited.text ());
	limited.set (-hour * 2, true);
	EXPECT_EQ (" <<<<<<<<<< ", limited.text ());
	EXPECT_EQ (-hour, limited.current_time ()) << "clamped to the limit";
	limited_d.set (-hour, true);
	EXPECT_EQ (" >>> -- <<< ", limited_d.text ());
	limited.set_mode (AudioClock::BBT);
	limited.set (hour, true);
	EXPECT_EQ (" ---|--|----", limited.text ());
	UIConfiguration::instance ().set_clock_display_limit (2592000);

	/* a hidden clock set without force keeps what it had */
	Clock hidden (s48, AudioClock::Samples);
	hidden.set (5, true);
	hidden.hide ();
	hidden.set (7);
	EXPECT_EQ (5, hidden.current_time ());
}

TEST_F (ClockTest, TypedEntryFillsFromTheRight)
{
	samplepos_t const hour = 3600LL * 48000;
	Clock c (s48, AudioClock::Timecode);
	c.set (hour, true);
	ASSERT_EQ (" 01:00:00:00", c.text ());
	c.start_edit ();
	// Typed digits take the rightmost places and leave the others as they were, so 123 fills the
	// last second digit and both frame digits while the hour stays.
	type (c, "123");
	EXPECT_EQ (" 01:00:01:23", c.text ());
	type (c, "\n");
	EXPECT_FALSE (c.editing ());
	EXPECT_EQ (hour + 48000 + 23 * 1600, c.current_time ());

	/* eight slots: a ninth digit does nothing, BackSpace takes the last */
	c.set (0, true);
	c.start_edit ();
	// Out-of-range fields such as 78 frames are shown while typing; limits are applied on Return,
	// as the next test shows. Taking off the 8 moves the rest one place to the right.
	type (c, "123456789");
	EXPECT_EQ (" 12:34:56:78", c.text ());
	type (c, "\b");
	EXPECT_EQ (" 01:23:45:67", c.text ());
	key (c, GDK_Escape);
	EXPECT_EQ (" 00:00:00:00", c.text ());
	EXPECT_EQ (0, c.current_time ());
}

TEST_F (ClockTest, EntriesThatAreRefused)
{
	struct Case {
		Timecode::TimecodeFormat format;
		AudioClock::Mode mode;
		const char* typed;
		bool accepted;
		const char* why;
	};
	// Read each entry from the right against the mode's fields: 6000000 is 00:60:00.000, 99999 is
	// 99.999 s and 000010000 is bar 000, beat 01. A tick count of 1920 equals a whole beat and is
	// let through; one more is refused.
	const Case cases[] = {
		{ Timecode::timecode_2997drop, AudioClock::Timecode, "00010000", false, "minute 1 has no frame 0" },
		{ Timecode::timecode_2997drop, AudioClock::Timecode, "00010001", false, "nor frame 1" },
		{ Timecode::timecode_2997drop, AudioClock::Timecode, "00010002", true, "frame 2 is there" },
		{ Timecode::timecode_2997drop, AudioClock::Timecode, "00100000", true, "minute 10 keeps frame 0" },
		{ Timecode::timecode_2997, AudioClock::Timecode, "30", false, "frames run to 29 at 29.97" },
		{ Timecode::timecode_2997, AudioClock::Timecode, "29", true, "" },
		{ Timecode::timecode_25, AudioClock::Timecode, "25", false, "frames run to 24 at 25" },
		{ Timecode::timecode_30, AudioClock::Timecode, "24000000", false, "hours run to 23" },
		{ Timecode::timecode_30, AudioClock::MinSec, "6000000", false, "minutes 60" },
		{ Timecode::timecode_30, AudioClock::MinSec, "1000", true, "one second" },
		{ Timecode::timecode_30, AudioClock::MinSec, "99999", false, "seconds 99" },
		{ Timecode::timecode_30, AudioClock::BBT, "000010000", false, "there is no bar 0" },
		{ Timecode::timecode_30, AudioClock::BBT, "1920", true, "ticks up to a whole beat" },
		{ Timecode::timecode_30, AudioClock::BBT, "1921", false, "" },
	};
	for (Case const& k : cases) {
		s48->config.set_timecode_format (k.format);
		Clock c (s48, k.mode);
		c.set (0, true);
		std::string const before = c.text ();
		// The Return ends the edit only if the entry is accepted. After a refusal the edit stays
		// open on the old text, ready for another try, and the value is unchanged.
		c.start_edit ();
		type (c, std::string (k.typed) + "\n");
		EXPECT_EQ (!k.accepted, c.editing ()) << k.typed << ": " << k.why;
		if (!k.accepted) {
			EXPECT_EQ (before, c.text ()) << "the face goes back: " << k.typed;
			EXPECT_EQ (0, c.current_time ());
		}
	}

	/* beat 0 of a position is beat 1 */
	Clock bbt (s48, AudioClock::BBT);
	bbt.set (48000 * 2, true);
	ASSERT_EQ (" 002|01|0000", bbt.text ());
	bbt.start_edit ();
	// Six zeros cover the beat and tick places and leave bar 2 standing. Beat 0 read as beat 1
	// gives the same position again, 2 s at 120.
	type (bbt, "000000\n");
	EXPECT_FALSE (bbt.editing ());
	EXPECT_EQ (48000 * 2, bbt.current_time ());

	s48->config.set_timecode_format (Timecode::timecode_30);
	Clock tc (s48, AudioClock::Timecode);
	tc.start_edit ();
	type (tc, "00010000\n");
	EXPECT_EQ (60 * 48000, tc.current_time ()) << "a whole minute of non-drop timecode";
}

TEST_F (ClockTest, SamplesEntryAndNegatives)
{
	Clock c (s48, AudioClock::Samples);
	c.set (77, true);
	// Unlike timecode, which keeps the old digits in places not typed over, a sample count begins
	// empty. Return alone therefore has to be taken as no entry, not as 0.
	c.start_edit ();
	EXPECT_EQ ("", c.text ()) << "the face is cleared";
	type (c, "\n");
	EXPECT_EQ (77, c.current_time ()) << "nothing typed keeps the value";
	c.start_edit ();
	type (c, "12");
	EXPECT_EQ ("         12", c.text ());
	type (c, "3\n");
	EXPECT_EQ (123, c.current_time ());

	c.set_negative_allowed (true);
	c.start_edit ();
	type (c, "-5\n");
	EXPECT_EQ (-5, c.current_time ()) << "a minus before any digit marks it negative";
	c.set (100, true);
	c.start_edit ();
	// No Return is typed: a plus or minus after digits applies the entry to the old value and
	// closes the edit, here 100 - 30.
	type (c, "30-");
	EXPECT_EQ (70, c.current_time ()) << "a minus after a digit subtracts";
}

/* More digits than a 64-bit count holds: the entry stays on the clock and
 * ends at the limit, whether typed as a value or added to one. */
TEST_F (ClockTest, ACountTooLongForTheClockEndsAtItsLimit)
{
	std::string const many (25, '9');
	Clock c (s48, AudioClock::Samples);
	c.set (100, true);
	c.start_edit ();
	type (c, many);
	EXPECT_TRUE (c.editing ());
	type (c, "\n");
	EXPECT_EQ (" >>>>>>>>>> ", c.text ());
	samplepos_t const limit = c.current_time ();
	EXPECT_GT (limit, 0);

	c.set (100, true);
	c.start_edit ();
	type (c, many + "+");
	EXPECT_EQ (limit, c.current_time ()) << "added, it does not wrap round below zero";
	// Without this the result would stop at 0, as in RelativeEntry, and not reach the negative
	// limit.
	c.set_negative_allowed (true);
	c.set (-100, true);
	c.start_edit ();
	type (c, many + "-");
	EXPECT_EQ (-limit, c.current_time ());
}

/* A clock that changes its own mode or flags shows the value it holds,
 * not one moved again by an owner's offset. */
TEST_F (ClockTest, ItsOwnChangesKeepTheValueItShows)
{
	// Stands for an owner whose set takes 400 off every value. A clock that refreshed itself
	// through this virtual set would take it off again on each change: 600 would become 200.
	struct Offsetting : public Clock {
		using Clock::Clock;
		void set (samplepos_t v, bool force = false, SORREL::samplecnt_t = 0) override
		{
			AudioClock::set (v, force, 400);
		}
	};
	Offsetting c (s48, AudioClock::Samples, true);
	c.set (1000, true);
	ASSERT_EQ (600, c.current_time ());
	c.set_mode (AudioClock::Seconds);
	c.set_mode (AudioClock::Samples);
	c.set_off (true);
	c.set_off (false);
	c.set_font (Pango::FontDescription ("Sans 12"));
	EXPECT_EQ (600, c.current_time ());
	EXPECT_EQ ("        600", c.text ());
}

TEST_F (ClockTest, RelativeEntry)
{
	struct Case {
		AudioClock::Mode mode;
		samplepos_t start;
		const char* typed;
		samplepos_t result;
	};
	// In seconds mode the last digit is tenths, so 15 is 1.5 s, or 72000 samples. A result below
	// zero stops at 0, since these clocks do not allow negatives.
	const Case cases[] = {
		{ AudioClock::Timecode, 1000, "100+", 1000 + 48000 },    /* one seconds digit, two frame digits */
		{ AudioClock::Timecode, 1000, "5+", 1000 + 5 * 1600 },   /* five frames */
		{ AudioClock::MinSec, 1000, "5000+", 1000 + 5 * 48000 }, /* five seconds */
		{ AudioClock::Seconds, 96000, "15-", 96000 - 72000 },    /* one and a half seconds */
		{ AudioClock::Seconds, 1000, "15-", 0 },                 /* no negatives: 0 */
		{ AudioClock::Samples, 10, "5+", 15 },
		{ AudioClock::Timecode, 1000, "+", 1000 }, /* nothing typed: no change */
	};
	for (Case const& k : cases) {
		Clock c (s48, k.mode);
		c.set (k.start, true);
		std::string const before = c.text ();
		int edited = 0;
		c.ValueEdited.connect ([&] () { ++edited; });
		c.start_edit ();
		type (c, k.typed);
		EXPECT_FALSE (c.editing ()) << k.typed;
		EXPECT_EQ (k.result, c.current_time ()) << k.typed;
		// ValueEdited is sent once for a changed value and not at all when the result equals the
		// start, so listeners are not told of an empty edit.
		EXPECT_EQ (k.result != k.start ? 1 : 0, edited) << k.typed;
		if (k.result == k.start) {
			EXPECT_EQ (before, c.text ());
		}
	}
}

TEST_F (ClockTest, StepsOfTheFields)
{
	s48->config.set_timecode_format (Timecode::timecode_2997);
	Clock c (s48, AudioClock::Timecode);
	EXPECT_EQ ((samplepos_t) std::floor (48000 / (30000.0 / 1001)), c.get_sample_step (AudioClock::TcFrames));
	EXPECT_EQ (48000 * 3600, c.get_sample_step (AudioClock::TcHours));
	EXPECT_EQ (48, c.get_sample_step (AudioClock::MsMillis));
	EXPECT_EQ (4800, c.get_sample_step (AudioClock::SecTenths));
	EXPECT_EQ (1, c.get_sample_step (AudioClock::SampleCount));
	// Steps in bars and beats depend on the tempo where they are taken, here position 0: 24000
	// samples to a beat at 120 and four beats to a bar.
	EXPECT_EQ (24000, c.get_sample_step (AudioClock::BbtBeats, 0, 1));
	EXPECT_EQ (96000, c.get_sample_step (AudioClock::BbtBars, 0, 1));
	EXPECT_EQ (0, c.get_sample_step (AudioClock::NoField));
	// One entry for each of the twelve characters. The sign's place belongs to the hours and each
	// colon to the field on its left, so every character has a field.
	const AudioClock::Field tc[] = { AudioClock::TcHours,   AudioClock::TcHours,   AudioClock::TcHours,
					 AudioClock::TcHours,   AudioClock::TcMinutes, AudioClock::TcMinutes,
					 AudioClock::TcMinutes, AudioClock::TcSeconds, AudioClock::TcSeconds,
					 AudioClock::TcSeconds, AudioClock::TcFrames,  AudioClock::TcFrames };
	for (int i = 0; i < 12; ++i) {
		EXPECT_EQ (tc[i], c.field_at_index (i)) << i;
	}
}

TEST_F (ClockTest, MenuModesAndGroups)
{
	struct Menu : public Clock {
		using Clock::Clock;
		size_t entries ()
		{
			build_ops_menu ();
			return context_menu->get_children ().size ();
		}
	};
	Menu plain (s48, AudioClock::Samples);
	EXPECT_EQ (10u, plain.entries ());
	Menu duration (s48, AudioClock::Samples, true);
	EXPECT_EQ (7u, duration.entries ());

	/* modes stored in the session: the first entry of the clock's name */
	XMLNode* modes = new XMLNode ("ClockModes");
	XMLNode* a = modes->add_child ("Clock");
	a->set_property ("name", "stored");
	a->set_property ("mode", "BBT");
	a->set_property ("on", "0");
	XMLNode* b = modes->add_child ("Clock");
	b->set_property ("name", "stored");
	b->set_property ("mode", "Seconds");
	s48->add_extra_xml (*modes);
	int announced = 0;
	sigc::connection ann = AudioClock::ModeChanged.connect ([&] () { ++announced; });
	AudioClock stored ("stored", false, "", true, false, false, false, false);
	// The count starts again after the constructor, so that only what set_session announces is
	// measured.
	announced = 0;
	stored.set_session (s48);
	EXPECT_EQ (AudioClock::BBT, stored.mode ());
	EXPECT_TRUE (stored.off ());
	EXPECT_EQ (" ---|--|----", stored.text ());
	EXPECT_EQ (0, announced) << "a stored mode is not announced";
	stored.set_mode (AudioClock::MinSec);
	EXPECT_EQ (1, announced);
	// ModeChanged is shared by all clocks and outlives this test, while the slot writes to a local
	// counter, so it has to be disconnected here.
	ann.disconnect ();

	Clock x (s48, AudioClock::Timecode), y (s48, AudioClock::Timecode), z (s48, AudioClock::Timecode);
	// The clocks start in timecode and the group does not take that over: its own mode wins on
	// add. Later either side can lead, a member's change spreading to the others and a change of
	// the group reaching its members.
	ClockGroup group;
	group.add (x);
	group.add (y);
	group.add (z);
	EXPECT_EQ (AudioClock::Samples, y.mode ()) << "a member takes the group's mode";
	x.set_mode (AudioClock::Seconds);
	EXPECT_EQ (AudioClock::Seconds, y.mode ());
	EXPECT_EQ (AudioClock::Seconds, z.mode ());
	group.set_clock_mode (AudioClock::Samples);
	EXPECT_EQ (AudioClock::Samples, x.mode ());

	Clock tc (s48, AudioClock::Timecode);
	tc.set (48000 * 62 + 3 * 1600, true);
	ASSERT_EQ (" 00:01:02:03", tc.text ());
	tc.copy_text_to_clipboard ();
	EXPECT_EQ ("00:01:02:03", Gtk::Clipboard::get ()->wait_for_text ());
}

TEST_F (ClockTest, TypingIntoAClockInAWindow)
{
	Gtk::Window win;
	Clock c (s48, AudioClock::Samples);
	win.add (c);
	win.show_all ();
	win.present ();
	settle (10);
	/* no window manager: the keys go to the window under the pointer */
	int edited = 0;
	c.ValueEdited.connect ([&] () { ++edited; });
	int x, y;
	ASSERT_TRUE (centre_of (c, x, y));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y), "click", "1" }));
	settle (5);
	ASSERT_TRUE (c.editing ()) << "a click starts an edit";
	ASSERT_TRUE (xdo ({ "type", "--delay", "20", "4096" }));
	ASSERT_TRUE (xdo ({ "key", "Return" }));
	settle (5);
	EXPECT_EQ (4096, c.current_time ());
	EXPECT_EQ (1, edited);
	// Runs only when MZ_SCREENSHOT names a file for the picture. MZ_RESOURCES has to be set too,
	// as its value is passed to setenv.
	if (const char* shot = getenv ("MZ_SCREENSHOT")) {
		/* with the installed theme, as the program draws it */
		setenv ("SORREL_CONFIG_PATH", getenv ("MZ_RESOURCES"), 1);
		UIConfiguration::instance ().load_state ();
		c.set_colors ();
		c.set_font (Pango::FontDescription ("Sans 28"));
		c.set_mode (AudioClock::Timecode);
		c.set (48000 * 3723 + 1600 * 4, true);
		settle (5);
		xdo ({ "getactivewindow" });
		std::string cmd = std::string ("import -window root ") + shot;
		EXPECT_EQ (0, system (cmd.c_str ()));
	}
}

TEST_F (ClockTest, SelectionClocksShareTheirModeAndLocate)
{
	TimeInfoBox box ("ToolbarTimeInfo");
	EXPECT_EQ ("ToolbarTimeInfo-selection-start", box.start_clock ().name ());
	EXPECT_EQ ("ToolbarTimeInfo-selection-length", box.length_clock ().name ());
	EXPECT_TRUE (box.length_clock ().is_duration ());
	EXPECT_FALSE (box.start_clock ().editable ());
	box.set_session (s48);

	int switched = 0;
	// The listener sits on a clock that is not changed directly, so the count shows that the
	// shared mode reaches it once and does not echo back and forth.
	box.end_clock ().ModeSwitched.connect ([&] () { ++switched; });
	box.start_clock ().set_mode (AudioClock::BBT);
	EXPECT_EQ (AudioClock::BBT, box.end_clock ().mode ());
	EXPECT_EQ (AudioClock::BBT, box.length_clock ().mode ());
	EXPECT_EQ (1, switched) << "once each";

	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	s48->transport ().request_locate (0);
	box.end_clock ().set (96000, true);
	EXPECT_TRUE (box.clock_button_release_event (&ev, &box.end_clock ()));
	EXPECT_EQ (96000, s48->transport ().transport_sample ());
	// The clock holds 1000 but is off. The release is still reported as handled, and the transport
	// stays at 96000 from the click before.
	box.start_clock ().set (1000, true);
	box.start_clock ().set_off (true);
	EXPECT_TRUE (box.clock_button_release_event (&ev, &box.start_clock ())) << "handled, though off";
	EXPECT_EQ (96000, s48->transport ().transport_sample ());
	ev.button = 3;
	EXPECT_FALSE (box.clock_button_release_event (&ev, &box.start_clock ()));
}

TEST_F (ClockTest, DragsAndScrollsStepTheFieldUnderThePointer)
{
	Gtk::Window win;
	Clock c (s48, AudioClock::Timecode);
	win.add (c);
	win.show_all ();
	settle (5);
	// The allocation is read only after the window is shown and settled. For a width of 240, x
	// below comes to 240 - 1 - 15 = 224, inside the frame digits.
	Gtk::Allocation const a = c.get_allocation ();
	/* the frames are the last two of twelve characters, drawn centred */
	double const x = a.get_width () - 1 - (a.get_width () - 0) / 24.0 * 1.5;
	double const y = a.get_height () / 2.0;
	samplepos_t const frame = 1600;

	auto send_button = [&] (GdkEventType type, double px, double py) {
		GdkEventButton ev = {};
		ev.type = type;
		ev.button = 1;
		ev.x = px;
		ev.y = py;
		c.button (&ev);
	};
	auto press_at = [&] (double px) { send_button (GDK_BUTTON_PRESS, px, y); };
	// dy is counted from the press, not from the last move. The event carries no x, so the field
	// being dragged is the one picked at the press.
	auto move = [&] (double dy) {
		static double at = 0;
		GdkEventMotion ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		at = y + dy;
		ev.y = at;
		c.motion (&ev);
	};
	auto release = [&] (double ry) { send_button (GDK_BUTTON_RELEASE, x, ry); };

	c.set (10 * frame, true);
	press_at (x);
	move (-5);
	EXPECT_EQ (11 * frame, c.current_time ()) << "five pixels up: one frame up";
	release (y - 5);
	EXPECT_FALSE (c.editing ()) << "a drag is not a click";

	press_at (x);
	// The moves arrive a pixel at a time, and none of them is enough alone; the distance from the
	// press has to reach five pixels for a step.
	for (int i = 1; i <= 4; ++i) {
		move (i);
	}
	EXPECT_EQ (11 * frame, c.current_time ()) << "four pixels down move nothing yet";
	move (5);
	EXPECT_EQ (10 * frame, c.current_time ()) << "the fifth moves a frame down";
	release (y + 5);

	c.set (frame / 2, true);
	press_at (x);
	move (5);
	EXPECT_EQ (0, c.current_time ()) << "not below zero";
	release (y + 5);

	GdkEventScroll sc = {};
	sc.type = GDK_SCROLL;
	sc.x = x;
	sc.y = y;
	sc.direction = GDK_SCROLL_UP;
	c.set (0, true);
	EXPECT_TRUE (c.scroll (&sc));
	EXPECT_EQ (frame, c.current_time ());
	// The same event is used again with Control held: 10 frames on top of the 1 already there make
	// 11.
	sc.state = GDK_CONTROL_MASK;
	EXPECT_TRUE (c.scroll (&sc));
	EXPECT_EQ (11 * frame, c.current_time ()) << "ten frames with the primary modifier";
	sc.state = 0;
	sc.direction = GDK_SCROLL_DOWN;
	c.set (frame / 2, true);
	EXPECT_TRUE (c.scroll (&sc));
	EXPECT_EQ (0, c.current_time ());

	/* a release without movement starts an edit */
	press_at (x);
	release (y);
	EXPECT_TRUE (c.editing ());
	c.end_edit (false);
}
