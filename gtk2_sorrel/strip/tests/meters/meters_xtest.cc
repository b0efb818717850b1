/* The level meter and the meter scales in real windows, over an
 * engine meter the test feeds itself (the session's own meters run in the
 * process thread and would move under the test). */
#include <cmath>
#include <cstdlib>
#include <functional>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/bundle_env.h"
#include "config/ui_configuration.h"
#include "sorrel/audioengine.h"
#include "sorrel/meter.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"
#include "strip/gain_meter.h"
#include "strip/level_meter.h"
#include "strip/meter_scales.h"

#include "tests/dummy_session.h"
#include "tests/ui_fixture.h"
#include "toolkit_fixture.h"

using namespace SORREL;

namespace {

// Both the length of a feed and the phase of its sine are counted in this rate; a 1000 Hz tone has
// 48 samples to the period.
int const rate = 48000;

/* the deflection rules written out again from their definitions, in
 * double precision: the widget's single-precision results must agree */
double
ref_peak6 (double x)
{
	// Each row holds the level in dB where a segment starts, its slope in steps per dB and the
	// steps reached there, out of 115. At -18 dB the last row applies: (-18 + 20) * 2.5 + 50 = 55
	// steps, or 55 / 115 = 0.478. The rows join without a jump: 10 dB at 0.25 gives the 2.5 steps
	// the second row starts from.
	double const knee[][3] = { { -70, 0.25, 0 }, { -60, 0.5, 2.5 }, { -50, 0.75, 7.5 },
				   { -40, 1.5, 15 }, { -30, 2, 30 },    { -20, 2.5, 50 } };
	if (x < -70) {
		return 0;
	}
	// The last segment would give 115 / 115 at 6 dB; the expected value is the largest float below
	// 1 instead, so a full bar stays just short of 1.
	if (x >= 6) {
		return 0.99999994;
	}
	// The search runs from the highest knee down, so the first one not above x is the segment x
	// lies in; upward, the -70 row would take each level.
	for (int i = 5; i >= 0; --i) {
		if (x >= knee[i][0]) {
			return ((x - knee[i][0]) * knee[i][1] + knee[i][2]) / 115.0;
		}
	}
	// Reached only for a NaN, which fails each comparison above.
	return 0;
}

// The K rule: y is the level relative to the type's reference (dBFS plus 20 for K20, plus 14 for
// K14) and d is 45 plus that reference, so 0 dBFS gives (20 + 45) / 65 = 1. The bar doesn't start
// from nothing: below -40 it shows 0, and at -40 it jumps to 5 / 65.
double
ref_k (double y, double d)
{
	return y >= -40 ? std::min (1.0, (y + 45) / d) : 0;
}

// One session serves the whole suite, while each test gets its own engine meter and window. The
// level meters are locals of the tests, so they are gone before TearDown destroys the engine meter
// they point at. UIConfiguration and Config are shared, and what a test sets there outlasts it, so
// tests that depend on a setting set it first.
class MeterTest : public DummySessionTest<UITest>
{
protected:
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		// When the session can't start, the macro returns at once, so fonts and configuration
		// aren't loaded on top of a failed start.
		ASSERT_NO_FATAL_FAILURE (start_session ("meters", played_session ()));
		load_custom_fonts ();
		UIConfiguration::instance ().load_state ();
	}

	static void TearDownTestSuite () { end_session (); }

	void SetUp () override
	{
		meter.reset (new PeakMeter (*session, "test meter", 8));
		// A falloff left by another test would carry over through the shared Config, so each test
		// starts from 0.
		Config->set_meter_falloff (0.f);
		window.reset (new Gtk::Window);
		window->move (20, 20);
	}

	void TearDown () override
	{
		// The window goes before the engine meter, so nothing on screen outlives the meter.
		window.reset ();
		meter.reset ();
		// Some tests lower the highlight threshold; putting it back here covers them even when an
		// assertion ends the test early.
		UIConfiguration::instance ().set_meter_peak (0.f);
	}

	/* a block of the given per-channel signal through the meter */
	void feed (double seconds, std::function<float (uint32_t, int)> x)
	{
		// The channel count comes from the engine meter, so configure has to run before feed.
		uint32_t const n = meter->input_streams ().n_audio ();
		std::vector<std::vector<Sample>> bufs (n, std::vector<Sample> (256));
		std::vector<Sample*> ptrs;
		for (auto& b : bufs) {
			ptrs.push_back (b.data ());
		}
		// The signal is cut into blocks of 256 and its length rounded up to whole blocks: 2.0 s is
		// 96000 samples, exactly 375 blocks, while 0.1 s is 4800 and runs 19 blocks, 4864 samples.
		for (int done = 0; done < seconds * rate; done += 256) {
			for (uint32_t c = 0; c < n; ++c) {
				for (int i = 0; i < 256; ++i) {
					// The sample index counts on across blocks, so the tone has no phase jumps
					// that would add false peaks. Each new call to feed starts from 0 again.
					bufs[c][i] = x (c, done + i);
				}
			}
			BufferSet bs;
			bs.set (ptrs.data (), n, 256);
			meter->run (bs, done, 256);
		}
	}
	// Makes a 1000 Hz sine with a peak level in dBFS per channel; channels beyond the list start
	// over at its front, and the list must not be empty because its size is the divisor. At 48000
	// Hz sample 12 falls exactly on the crest, so the sampled peak reaches the full amplitude: -6
	// dB gives 0.501.
	static std::function<float (uint32_t, int)> sine (std::vector<double> db)
	{
		return [db] (uint32_t c, int i) {
			return (float) (pow (10.0, db[c % db.size ()] / 20.0) * sin (2 * M_PI * 1000.0 * i / rate));
		};
	}
	// Sets the number of audio and MIDI channels of the engine meter. The bars of a level meter
	// are checked after a further call to setup_meters.
	void configure (uint32_t audio, uint32_t midi = 0)
	{
		ChanCount c (DataType::AUDIO, audio);
		c.set_midi (midi);
		meter->configure (c);
	}
	// Puts the widget in the test's window and waits until its GDK window can be seen, since
	// pixels and allocations mean nothing before that. The wait is bounded at 600 tries and
	// doesn't fail by itself; the last pumping lets the first drawing finish.
	void show (Gtk::Widget& w)
	{
		window->add (w);
		window->show_all ();
		for (int i = 0; i < 600 && !(w.get_window () && w.get_window ()->is_viewable ()); ++i) {
			pump_rounds ();
		}
		pump_rounds ();
	}

	std::unique_ptr<PeakMeter> meter;
	std::unique_ptr<Gtk::Window> window;
};

} // namespace

// Goes through the life of the bars: their number and width per channel count, bars put aside and
// taken back, a rebuild on a type change, the limit on audio bars and a level meter without an
// engine meter. The cases share one level meter, so each starts from the bars of the case before.
TEST_F (MeterTest, BarsFollowTheChannelsAndReuseWhatDidNotChange)
{
	float const scale = UIConfiguration::instance ().get_ui_scale ();
	LevelMeterHBox lm (session);
	lm.set_meter (meter.get ());
	struct Case {
		uint32_t audio, midi;
		int width; // before scaling
		const char* why;
	};
	const Case cases[] = {
		{ 2, 0, 6, "stereo: two bars of the regular width" },
		{ 3, 0, 2, "three channels: thin bars" },
		{ 2, 1, 2, "one MIDI and two audio: three thin bars" },
		{ 1, 0, 6, "mono" },
	};
	for (auto const& c : cases) {
		configure (c.audio, c.midi);
		// The arguments are a length of 200, the regular width 6 and the thin width 2. Up to two
		// channels get the regular width, three or more the thin one, with MIDI channels counted
		// in; the result is scaled by the UI scale and rounded.
		lm.setup_meters (200, 6, 2);
		EXPECT_EQ (lm.shown_meter_count (), c.audio + c.midi) << c.why;
		for (uint32_t n = 0; n < c.audio + c.midi; ++n) {
			ASSERT_TRUE (lm.bar (n)) << c.why;
			EXPECT_EQ (lm.bar (n)->size_request ().width, (int) lrintf (c.width * scale)) << c.why;
			EXPECT_EQ (lm.bar (n)->get_parent (), &lm) << c.why;
		}
	}
	/* four channels, then two: the surplus bars wait unpacked and come back as they were */
	configure (4);
	lm.setup_meters (200, 6, 2);
	// Held as a bare pointer to compare identity later: the third bar must still exist after the
	// count drops to two, without a parent, and be the same object when four channels return.
	SorrelWidgets::FastMeter* third = lm.bar (2);
	configure (2);
	lm.setup_meters (200, 6, 2);
	EXPECT_EQ (lm.bar (2), third);
	EXPECT_EQ (lm.bar (2)->get_parent (), nullptr);
	configure (4);
	lm.setup_meters (200, 6, 2);
	EXPECT_EQ (lm.bar (2), third) << "the same thin bar again";
	/* a bar built again starts empty (its address may well be the old one's) */
	lm.bar (0)->set (0.5f);
	// The level of 0.5 serves as a mark on the bar: it survives a setup with the same channels and
	// sizes and is lost when the bar is built anew.
	lm.setup_meters (200, 6, 2);
	EXPECT_EQ (lm.bar (0)->get_level (), 0.5f) << "nothing changed, nothing rebuilt";
	meter->set_meter_type (MeterIEC2BBC);
	// The rebuild is expected without a call to setup_meters here; pending events are run first so
	// the level meter can take up the change of type.
	run_pending ();
	EXPECT_EQ (lm.bar (0)->get_level (), 0.f) << "a new meter type rebuilds the bars";

	/* the editor's stereo-only limit: the audio bars after two are hidden */
	configure (4, 1);
	lm.setup_meters (200, 6, 2);
	// With one MIDI and four audio channels there are five bars. The count still says five, as the
	// limit hides bars without removing them, and the visible ones are the first three: the MIDI
	// bar and two audio bars.
	lm.set_max_audio_meter_count (2);
	EXPECT_EQ (lm.shown_meter_count (), 5u);
	for (uint32_t n = 0; n < 5; ++n) {
		EXPECT_EQ (lm.bar (n)->get_visible (), n < 3) << n;
	}
	// Without an engine meter there are no bars to show, and an update must cope with that and
	// report 0.
	lm.set_meter (0);
	lm.setup_meters (200, 6, 2);
	EXPECT_EQ (lm.shown_meter_count (), 0u);
	EXPECT_EQ (lm.update_meters (), 0.f);
}

// Checks the whole path from samples to bar: the engine meter measures a known tone by the rule of
// its type, update_meters turns the reading into a deflection, and the bar's level is compared
// with the rule written out here. The three settings below are fixed first because the IEC, VU and
// DIN results depend on them.
TEST_F (MeterTest, EachTypeMovesItsBarsByItsRule)
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	cfg.set_meter_line_up_level (SORREL::MeterLineUp (2));
	cfg.set_meter_vu_standard (SORREL::VUMeterStandard (2));
	cfg.set_meter_line_up_din (SORREL::MeterLineUp (3));
	/* a -6 dBFS sine left, a -20 dBFS sine right; what each bar shows */
	struct Case {
		MeterType type;
		double left, right;
		const char* why;
	};
	// The RMS level of a sine lies 3.0103 dB under its peak, since 20 * log10 (1 / sqrt (2)) =
	// -3.0103; the K and VU types need it because they measure RMS, while the others use the peak.
	double const rms = -3.0103;
	// Some expected values worked out, left then right: peak +6 gives 85 / 115 = 0.739 and 50 /
	// 115 = 0.435, K20 gives 0.861 and 0.646, Nordic 1 and 0.741, IEC2 0.929 and 0.429. The left
	// VU value comes to 1.203 and is cut to 1, the right one is 0.240; DIN gives 0.863 and 0.517.
	const Case cases[] = {
		{ MeterPeak, ref_peak6 (-6), ref_peak6 (-20), "peak +6" },
		{ MeterPeak0dB, ((-6 + 20) * 2.5 + 50) / 100, 0.5, "peak 0 dB: -20 dB is half" },
		{ MeterK20, ref_k (-6 + rms + 20, 65), ref_k (-20 + rms + 20, 65), "K20 of the RMS" },
		{ MeterK14, ref_k (-6 + rms + 14, 59), ref_k (-20 + rms + 14, 59), "K14" },
		{ MeterIEC1NOR, (-6 + 60) / 54.0, (-20 + 60) / 54.0, "Nordic, line-up offset 0" },
		{ MeterIEC2EBU, (-6 + 32) / 28.0, (-20 + 32) / 28.0, "IEC2" },
		{ MeterVU, std::min (1.0, 6.77165 * pow (10, (-6 + rms - 6) / 20)),
		  6.77165 * pow (10, (-20 + rms - 6) / 20), "VU at +4 dBu: 6 dB down" },
		{ MeterIEC1DIN, std::max (0.0, pow (2.3676 * pow (10, -6 / 20.0), 0.25) - 0.1803),
		  std::max (0.0, pow (2.3676 * pow (10, -20 / 20.0), 0.25) - 0.1803), "DIN, no offset at line-up 3" },
	};
	LevelMeterHBox lm (session);
	lm.set_meter (meter.get ());
	configure (2);
	show (lm);
	for (auto const& c : cases) {
		ASSERT_TRUE (meter->set_meter_type (c.type));
		// Clears what the engine meter gathered under the previous type, so one case can't colour
		// the next.
		meter->reset ();
		lm.setup_meters (200, 6, 2);
		// Two seconds give the slower types time to settle on the tone before the bar is read.
		feed (2.0, sine ({ -6, -20 }));
		lm.update_meters ();
		EXPECT_NEAR (lm.bar (0)->get_level (), c.left, 0.004) << c.why;
		EXPECT_NEAR (lm.bar (1)->get_level (), c.right, 0.004) << c.why;
	}
	/* the K types also mark the peak */
	ASSERT_TRUE (meter->set_meter_type (MeterK20));
	feed (1.0, sine ({ -6, -20 }));
	lm.update_meters ();
	// The mark follows the peak of the tone and not its RMS: (14 + 45) / 65 = 0.908, against a bar
	// at 0.861.
	EXPECT_NEAR (lm.bar (0)->get_peak (), ref_k (-6 + 20, 65), 0.004);
	pump_rounds ();
	cfg.set_meter_vu_standard (SORREL::VUMeterStandard (2));
	// The configuration is shared, so the DIN line-up of 3 needed above isn't left behind.
	cfg.set_meter_line_up_din (SORREL::MeterLineUp (2));
}

// Changes settings while the level meter is on screen and checks how each arrives: the hold time
// is handed to the existing bars, a line-up level builds new ones, and a peak threshold lets the
// highlight be decided anew.
TEST_F (MeterTest, SettingsReshapeOrRetuneTheBars)
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	cfg.set_meter_line_up_level (SORREL::MeterLineUp (2));
	LevelMeterHBox lm (session);
	lm.set_meter (meter.get ());
	configure (2);
	ASSERT_TRUE (meter->set_meter_type (MeterPeak));
	lm.setup_meters (200, 6, 2);
	show (lm);

	/* the hold time goes to every bar as it is */
	cfg.set_meter_hold (40.f);
	EXPECT_EQ (lm.bar (0)->get_hold_count (), 40);
	EXPECT_EQ (lm.bar (1)->get_hold_count (), 40);

	/* the line-up level rebuilds the bars with the new first stop: a
	 * -18 dBFS tone sits on the green-to-yellow knee at the -18 dBFS
	 * line-up, in the yellow band at -24 dBFS */
	feed (0.2, sine ({ -18, -18 }));
	// A mark to tell a rebuilt bar from a kept one: a new bar starts at 0 and not at 0.3.
	lm.bar (0)->set (0.3f);
	cfg.set_meter_line_up_level (SORREL::MeterLineUp (0));
	EXPECT_EQ (lm.bar (0)->get_level (), 0.f) << "built again";
	lm.update_meters ();
	pump_rounds ();
	Gtk::Allocation const a = lm.bar (0)->get_allocation ();
	/* just below the knee of each line-up (stop 0: 55 or 42 of 115) */
	auto at = [&] (float stop) {
		// The drawing is measured from the bottom, so the row is the height less the stop's share;
		// the added 2 moves just under it. For a bar 200 high and stop 52, that is 200 - 90 + 2 =
		// 112.
		int const y = a.get_height () - (int) (a.get_height () * stop / 115.f) + 2;
		// The bar is looked up at each call because a change of line-up replaces it.
		Glib::RefPtr<Gdk::Pixbuf> p = Gdk::Pixbuf::create (
			Glib::RefPtr<Gdk::Drawable>::cast_static (lm.bar (0)->get_window ()), 2, y, 1, 1);
		return std::vector<int> ({ p->get_pixels ()[0], p->get_pixels ()[1], p->get_pixels ()[2] });
	};
	// Stop 52 lies between the two knees, 42 and 55 of 115, and under the -18 dBFS tone, which
	// reaches 55. The same lit row therefore changes colour with the line-up alone.
	std::vector<int> const above_old_knee = at (52.f);
	EXPECT_GT (above_old_knee[0], 0x40) << "yellow-green past the -24 dBFS knee";
	cfg.set_meter_line_up_level (SORREL::MeterLineUp (2));
	lm.update_meters ();
	pump_rounds ();
	std::vector<int> const below_new_knee = at (52.f);
	// The red part tells the two apart: green has little of it, and the blend towards yellow a
	// good deal.
	EXPECT_LT (below_new_knee[0], 0x20) << "still green below the -18 dBFS knee";

	/* a new threshold lets the next maximum decide again */
	cfg.set_meter_peak (-30.f);
	// The tone is no louder than the one already shown, so a highlight here comes from the new
	// threshold and not from a higher level.
	feed (0.1, sine ({ -18, -18 }));
	lm.update_meters ();
	EXPECT_TRUE (lm.bar (0)->get_highlight ());
	// Moves the shared hold time off the 40 used above.
	cfg.set_meter_hold (100.f);
}

// Follows the highlight of a bar through its states: lit by a peak over the threshold, kept
// through quieter signal, put out by clear_meters (true) but not by a mouse release, which empties
// the bar alone.
TEST_F (MeterTest, APeakAtTheThresholdLightsTheBarUntilCleared)
{
	LevelMeterHBox lm (session);
	lm.set_meter (meter.get ());
	configure (2);
	lm.setup_meters (200, 6, 2);
	show (lm);
	// With the threshold at -3, the left tone at -1 passes it and the right one at -10 doesn't, so
	// one update shows both outcomes.
	UIConfiguration::instance ().set_meter_peak (-3.f);
	feed (0.1, sine ({ -1, -10 }));
	// The return value is the highest peak in dB over the channels, here the left one, not a
	// deflection.
	EXPECT_NEAR (lm.update_meters (), -1.f, 0.05) << "the overall peak";
	EXPECT_TRUE (lm.bar (0)->get_highlight ());
	EXPECT_FALSE (lm.bar (1)->get_highlight ());
	feed (0.1, sine ({ -20, -20 }));
	lm.update_meters ();
	EXPECT_TRUE (lm.bar (0)->get_highlight ()) << "a lower level is no new maximum";
	lm.clear_meters (true);
	EXPECT_FALSE (lm.bar (0)->get_highlight ());

	/* a left release clears the bars, then tells; a right one only tells */
	feed (0.1, sine ({ -1, -1 }));
	lm.update_meters ();
	int released = 0;
	Kiln::ScopedConnection c;
	lm.ButtonReleased.connect_same_thread (c, [&] (GdkEventButton*) {
		++released;
		return true;
	});
	// The right button comes first on purpose: it must leave the level standing, which couldn't be
	// seen after the left one had emptied the bar.
	for (guint button : { 3u, 1u }) {
		// The event is made by hand and sent straight to the bar, so no real pointer is needed;
		// the fields not set here are zero.
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.button = button;
		ev.window = lm.bar (0)->get_window ()->gobj ();
		gtk_widget_event (GTK_WIDGET (lm.bar (0)->gobj ()), (GdkEvent*) &ev);
		EXPECT_EQ (lm.bar (0)->get_level () == 0.f, button == 1) << "button " << button;
	}
	EXPECT_EQ (released, 2);
	// The lamp was lit again by the tone at -1, and the left release that emptied the bar must not
	// have put it out.
	EXPECT_TRUE (lm.bar (0)->get_highlight ()) << "a release keeps the lamp";
}

// Samples the tables behind the scales: names, number of ticks and labels, a few entries each, and
// the selector that ties the MIDI labels to the audio ones. The next test compares whole tables;
// this one also covers the MIDI label sets and the other line-up level.
TEST_F (MeterTest, ScaleTablesPerType)
{
	using namespace SorrelMeter;
	UIConfiguration::instance ().set_meter_line_up_level (SORREL::MeterLineUp (2));
	struct Case {
		MeterType type;
		const char* name;
		const char* scale;
		size_t ticks;
		std::vector<std::pair<float, float>> some_ticks; // level, width
		size_t labels;
		std::vector<std::pair<float, std::string>> some_labels;
		int selector; // as the audio pass leaves it, from 1
	};
	const Case cases[] = {
		{ MeterPeak,
		  "Peak (+6dBFS)",
		  "dBFS",
		  31,
		  { { 5, .5f }, { 0, 1 }, { -25, 1 }, { -60, .5f } },
		  12,
		  { { 0, "+0" }, { 3, "+3" }, { -25, "-25" }, { -15, "-15" } },
		  1 },
		{ MeterPeak0dB, "Peak (0dBFS)", "dBFS", 25, { { -1, .5f }, { -9, 1 } }, 11, { { 0, "+0" } }, 4 },
		{ MeterKrms, "RMS + Peak", "dBFS", 31, { { 3, 1 } }, 12, { { -50, "-50" } }, 1 },
		{ MeterK20, "K20/RMS", "K20", 13, { { -16, .8f }, { 0, 1 } }, 12, { { -20, " 0" }, { 0, "+20" } }, 0 },
		{ MeterK14, "K14/RMS", "K14", 12, { { -10, .8f } }, 11, { { -14, " 0" } }, 0 },
		{ MeterK12, "K12/RMS", "K12", 12, { { -8, .8f } }, 11, { { -3, "+9" } }, 0 },
		{ MeterIEC1DIN, "IEC1/DIN", "DIN", 22, { { -15, .8f }, { -59, 1 } }, 7, { { -9, "0" } }, 2 },
		{ MeterIEC1NOR, "IEC1/Nordic", "NOR", 19, { { -57, .5f } }, 9, { { -18, "TST" } }, 0 },
		{ MeterIEC2BBC, "IEC2/BBC", "BBC", 7, { { -6, 1 } }, 7, { { -30, " 1 " } }, 3 },
		{ MeterIEC2EBU, "IEC2/EBU", "EBU", 14, { { -9, .8f } }, 7, { { -6, "+12" } }, 3 },
		{ MeterVU, "VU", "VU", 16, { { -19.5f, .5f }, { -40, 1 } }, 11, { { -20, " 0" }, { -17, "+3" } }, 0 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (meter_type_string (c.type), c.name);
		EXPECT_EQ (scale_name (c.type, DataType::AUDIO), c.scale);
		TickTable const t = tick_table (c.type, DataType::AUDIO);
		EXPECT_EQ (t.size (), c.ticks) << c.name;
		// The tables are keyed by float and looked up exactly; this works because the levels are
		// whole or half numbers, which a float holds without rounding.
		for (auto const& k : c.some_ticks) {
			ASSERT_TRUE (t.count (k.first)) << c.name << " tick " << k.first;
			EXPECT_FLOAT_EQ (t.at (k.first), k.second) << c.name << " tick " << k.first;
		}
		// The selector is passed in as 1 and changed by audio_labels where the type asks for it,
		// so it has to be set afresh for each type.
		int sel = 1;
		LabelTable const l = audio_labels (c.type, 1, sel);
		EXPECT_EQ (l.size (), c.labels) << c.name;
		for (auto const& k : c.some_labels) {
			ASSERT_TRUE (l.count (k.first)) << c.name << " label " << k.first;
			EXPECT_EQ (l.at (k.first), k.second) << c.name;
		}
		EXPECT_EQ (sel, c.selector) << c.name;
	}
	// Values whose type has no name of its own give a placeholder instead of an empty name.
	for (int t : { 0, 1, 2, 3 }) {
		EXPECT_EQ (meter_type_string ((MeterType) t), "???");
	}
	/* audio and MIDI together: no line-up or -15 label, and the MIDI set by the selector */
	int sel = 1;
	// The second argument is the number of data types sharing the label area. The audio pass must
	// come first, because it leaves the selector that midi_labels takes next; for this type it
	// stays 1.
	LabelTable const both = audio_labels (MeterPeak, 2, sel);
	EXPECT_FALSE (both.count (-25) || both.count (-15));
	EXPECT_EQ (midi_labels (2, sel), std::vector<int> ({ 0, 24, 48, 72, 127 }));
	EXPECT_TRUE (midi_labels (2, 0).empty ()) << "the K types have no MIDI labels beside audio";
	// For a single data type the selector of 0 doesn't empty the list, as it does for two.
	EXPECT_EQ (midi_labels (1, 0).size (), 10u) << "MIDI alone";
	EXPECT_EQ (tick_table (MeterVU, DataType::MIDI).size (), 10u);
	EXPECT_EQ (scale_name (MeterVU, DataType::MIDI), "mid");
	// At this line-up the dBFS scales carry a line-up tick and label at -24; the setting goes back
	// to 2 at the end because the configuration is shared.
	UIConfiguration::instance ().set_meter_line_up_level (SORREL::MeterLineUp (0));
	EXPECT_TRUE (tick_table (MeterPeak, DataType::AUDIO).count (-24)) << "the -24 dBFS line-up";
	sel = 1;
	EXPECT_TRUE (audio_labels (MeterPeak0dB, 1, sel).count (-24));
	UIConfiguration::instance ().set_meter_line_up_level (SORREL::MeterLineUp (2));
}

/* Every meter type's whole scale as it is drawn: the ticks with their
 * widths, the colour of each tick level from the lowest ('.' the given
 * colour, 'p' the peak colour, R, Y and G the K types' red, yellow and
 * green), the labels, the selector the audio pass leaves and the rule
 * that places a level. Types without a scale of their own draw dBFS. */
TEST_F (MeterTest, EveryTypesWholeScaleIsPinned)
{
	using namespace SorrelMeter;
	namespace D = LevelMeterDeflection;
	// The -25 entries in the tables below belong to this line-up level, so the setting has to be
	// made before the tables are asked for.
	UIConfiguration::instance ().set_meter_line_up_level (SORREL::MeterLineUp (2));
	TickTable const dbfs_ticks = {
		{ -60, .5f }, { -50, 1 },   { -40, 1 },   { -30, 1 },  { -25, 1 },   { -20, 1 },   { -19, .5f },
		{ -18, 1 },   { -17, .5f }, { -16, .5f }, { -15, 1 },  { -14, .5f }, { -13, .5f }, { -12, .5f },
		{ -11, .5f }, { -10, 1 },   { -9, 1 },    { -8, .5f }, { -7, .5f },  { -6, .5f },  { -5, 1 },
		{ -4, .5f },  { -3, 1 },    { -2, .5f },  { -1, .5f }, { 0, 1 },     { 1, .5f },   { 2, .5f },
		{ 3, 1 },     { 4, .5f },   { 5, .5f },
	};
	LabelTable const dbfs_labels = { { -50, "-50" }, { -40, "-40" }, { -30, "-30" }, { -25, "-25" },
					 { -20, "-20" }, { -18, "-18" }, { -15, "-15" }, { -10, "-10" },
					 { -5, "-5" },   { -3, "-3" },   { 0, "+0" },    { 3, "+3" } };
	TickTable peak0_ticks = dbfs_ticks;
	// The table is ordered by level, so this removes 0 and the five ticks above it: 31 become 25,
	// ending at -1.
	peak0_ticks.erase (peak0_ticks.find (0), peak0_ticks.end ());
	LabelTable peak0_labels = dbfs_labels;
	peak0_labels.erase (3);
	// The K rule needs the reference as a second argument; binding it here gives a function of the
	// level alone, like the other rules.
	auto k = [] (int n) { return [n] (float v) { return D::k (v, n); }; };
	struct Case {
		MeterType type;
		char const* name;
		char const* scale;
		TickTable ticks;
		// One letter per tick, in rising order of level, so the string must be as long as the tick
		// table.
		char const* colours;
		LabelTable labels;
		int selector;
		std::function<float (float)> rule;
	};
	// The first five types expect the same dBFS tables, and three of them the placeholder name.
	// For the K types the colour changes at the reference and 4 dB above it: on K20, ticks under
	// -20 are green, -20 and -17 yellow, and those from -16 red.
	Case const cases[] = {
		{ MeterMaxSignal, "???", "dBFS", dbfs_ticks, "................p........pppppp", dbfs_labels, 1,
		  D::peak6 },
		{ MeterMaxPeak, "???", "dBFS", dbfs_ticks, "................p........pppppp", dbfs_labels, 1,
		  D::peak6 },
		{ MeterPeak, "Peak (+6dBFS)", "dBFS", dbfs_ticks, "................p........pppppp", dbfs_labels, 1,
		  D::peak6 },
		{ MeterKrms, "RMS + Peak", "dBFS", dbfs_ticks, "................p........pppppp", dbfs_labels, 1,
		  D::peak6 },
		{ MeterMCP, "???", "dBFS", dbfs_ticks, "................p........pppppp", dbfs_labels, 1, D::peak6 },
		{ MeterPeak0dB, "Peak (0dBFS)", "dBFS", peak0_ticks, "................p........", peak0_labels, 4,
		  D::peak0 },
		{ MeterK20,
		  "K20/RMS",
		  "K20",
		  { { -60, 1 },
		    { -50, 1 },
		    { -40, 1 },
		    { -30, 1 },
		    { -26, 1 },
		    { -23, 1 },
		    { -20, 1 },
		    { -17, 1 },
		    { -16, .8f },
		    { -14, 1 },
		    { -10, 1 },
		    { -5, 1 },
		    { 0, 1 } },
		  "GGGGGGYYRRRRR",
		  { { -60, "-40" },
		    { -50, "-30" },
		    { -40, "-20" },
		    { -30, "-10" },
		    { -26, "-6" },
		    { -23, "-3" },
		    { -20, " 0" },
		    { -17, "+3" },
		    { -14, "+6" },
		    { -10, "+10" },
		    { -5, "+15" },
		    { 0, "+20" } },
		  0,
		  k (20) },
		{ MeterK14,
		  "K14/RMS",
		  "K14",
		  { { -54, 1 },
		    { -44, 1 },
		    { -34, 1 },
		    { -24, 1 },
		    { -20, 1 },
		    { -17, 1 },
		    { -14, 1 },
		    { -11, 1 },
		    { -10, .8f },
		    { -8, 1 },
		    { -4, 1 },
		    { 0, 1 } },
		  "GGGGGGYYRRRR",
		  { { -54, "-40" },
		    { -44, "-30" },
		    { -34, "-20" },
		    { -24, "-10" },
		    { -20, "-6" },
		    { -17, "-3" },
		    { -14, " 0" },
		    { -11, "+3" },
		    { -8, "+6" },
		    { -4, "+10" },
		    { 0, "+14" } },
		  0,
		  k (14) },
		{ MeterK12,
		  "K12/RMS",
		  "K12",
		  { { -52, 1 },
		    { -42, 1 },
		    { -32, 1 },
		    { -22, 1 },
		    { -18, 1 },
		    { -15, 1 },
		    { -12, 1 },
		    { -9, 1 },
		    { -8, .8f },
		    { -6, 1 },
		    { -3, 1 },
		    { 0, 1 } },
		  "GGGGGGYYRRRR",
		  { { -52, "-40" },
		    { -42, "-30" },
		    { -32, "-20" },
		    { -22, "-10" },
		    { -18, "-6" },
		    { -15, "-3" },
		    { -12, " 0" },
		    { -9, "+3" },
		    { -6, "+6" },
		    { -3, "+9" },
		    { 0, "+12" } },
		  0,
		  k (12) },
		{ MeterIEC1DIN,
		  "IEC1/DIN",
		  "DIN",
		  { { -59, 1 },   { -54, .5f }, { -49, 1 },   { -39, 1 },   { -34, .5f }, { -29, 1 },
		    { -24, .5f }, { -19, 1 },   { -18, .8f }, { -15, .8f }, { -14, 1 },   { -13, .5f },
		    { -12, .5f }, { -11, .5f }, { -10, .5f }, { -9, 1 },    { -8, .5f },  { -7, .5f },
		    { -6, .5f },  { -5, .5f },  { -4, 1 },    { -3, .5f } },
		  "........pp.....p......",
		  { { -59, "-50" },
		    { -39, "-30" },
		    { -29, "-20" },
		    { -19, "-10" },
		    { -14, "-5" },
		    { -9, "0" },
		    { -4, "+5" } },
		  2,
		  D::din },
		{ MeterIEC1NOR,
		  "IEC1/Nordic",
		  "NOR",
		  { { -60, 1 },
		    { -57, .5f },
		    { -54, 1 },
		    { -51, .5f },
		    { -48, 1 },
		    { -45, .5f },
		    { -42, 1 },
		    { -39, .5f },
		    { -36, 1 },
		    { -33, .5f },
		    { -30, 1 },
		    { -27, .5f },
		    { -24, 1 },
		    { -21, .5f },
		    { -18, 1 },
		    { -15, .5f },
		    { -12, 1 },
		    { -9, 1 },
		    { -6, .5f } },
		  "...................",
		  { { -54, "-36" },
		    { -48, "-30" },
		    { -42, "-24" },
		    { -36, "-18" },
		    { -30, "-12" },
		    { -24, "-6" },
		    { -18, "TST" },
		    { -12, "+6" },
		    { -9, "+9" } },
		  0,
		  D::nordic },
		{ MeterIEC2BBC,
		  "IEC2/BBC",
		  "BBC",
		  { { -30, 1 }, { -26, 1 }, { -22, 1 }, { -18, 1 }, { -14, 1 }, { -10, 1 }, { -6, 1 } },
		  ".......",
		  { { -30, " 1 " },
		    { -26, " 2 " },
		    { -22, " 3 " },
		    { -18, " 4 " },
		    { -14, " 5 " },
		    { -10, " 6 " },
		    { -6, " 7 " } },
		  3,
		  D::iec2 },
		{ MeterIEC2EBU,
		  "IEC2/EBU",
		  "EBU",
		  { { -30, 1 },
		    { -28, .5f },
		    { -26, 1 },
		    { -24, .5f },
		    { -22, 1 },
		    { -20, .5f },
		    { -18, 1 },
		    { -16, .5f },
		    { -14, 1 },
		    { -12, .5f },
		    { -10, 1 },
		    { -9, .8f },
		    { -8, .5f },
		    { -6, 1 } },
		  "..............",
		  { { -30, "-12" },
		    { -26, "-8" },
		    { -22, "-4" },
		    { -18, "TST" },
		    { -14, "+4" },
		    { -10, "+8" },
		    { -6, "+12" } },
		  3,
		  D::iec2 },
		{ MeterVU,
		  "VU",
		  "VU",
		  { { -40, 1 },
		    { -35, .5f },
		    { -30, 1 },
		    { -27, 1 },
		    { -26, .5f },
		    { -25, 1 },
		    { -24, .5f },
		    { -23, 1 },
		    { -22, 1 },
		    { -21, 1 },
		    { -20.5f, .5f },
		    { -20, 1 },
		    { -19.5f, .5f },
		    { -19, 1 },
		    { -18, 1 },
		    { -17, 1 } },
		  "...........ppppp",
		  { { -40, "-20" },
		    { -30, "-10" },
		    { -27, "-7" },
		    { -25, "-5" },
		    { -23, "-3" },
		    { -22, "-2" },
		    { -21, "-1" },
		    { -20, " 0" },
		    { -19, "+1" },
		    { -18, "+2" },
		    { -17, "+3" } },
		  0,
		  D::vu },
	};
	// Nothing is drawn on this surface; it exists to give the context on which mtr_col_and_fract
	// sets its colour.
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 1, 1);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	Gdk::Color given;
	// The given and the peak colour are chosen to differ from the red, yellow and green of the K
	// types and from each other, so each can be recognised when read back.
	given.set_rgb_p (0.25, 0.5, 0.75);
	uint32_t const peak = 0x336699ff;
	// Calls mtr_col_and_fract for its side effect, the source colour left on the context, and
	// turns that colour into a letter. Channels are compared with a tolerance, since they pass
	// through integers on the way, and an unknown colour becomes '?' so that it shows in the
	// compared string.
	auto colour_at = [&] (MeterType t, float level) {
		mtr_col_and_fract (cr, &given, peak, t, level);
		double r, g, b, a;
		Cairo::RefPtr<Cairo::SolidPattern>::cast_dynamic (cr->get_source ())->get_rgba (r, g, b, a);
		auto is = [&] (double R, double G, double B) {
			return fabs (r - R) < 1e-3 && fabs (g - G) < 1e-3 && fabs (b - B) < 1e-3;
		};
		return is (.25, .5, .75)                               ? '.'
		       : is (0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0) ? 'p'
		       : is (1, 0, 0)                                  ? 'R'
		       : is (.8, .8, 0)                                ? 'Y'
		       : is (0, 1, 0)                                  ? 'G'
								       : '?';
	};
	for (auto const& c : cases) {
		EXPECT_EQ (meter_type_string (c.type), c.name) << c.type;
		EXPECT_EQ (scale_name (c.type, DataType::AUDIO), c.scale) << c.type;
		EXPECT_EQ (scale_name (c.type, DataType::MIDI), "mid") << c.type;
		EXPECT_EQ (tick_table (c.type, DataType::AUDIO), c.ticks) << c.type;
		EXPECT_EQ (tick_table (c.type, DataType::MIDI).size (), 10u) << c.type;
		std::string colours;
		for (auto const& t : c.ticks) {
			colours += colour_at (c.type, t.first);
			// An exact comparison of floats is right here: the value must come from the very same
			// rule, with no computation in between.
			EXPECT_EQ (mtr_col_and_fract (cr, &given, peak, c.type, t.first), c.rule (t.first))
				<< c.type << " at " << t.first;
		}
		EXPECT_EQ (colours, c.colours) << c.type;
		// Levels without regard to the ticks: below the lowest one, between two, at full scale and
		// above the highest. They show that the rule alone sets the position, even outside the
		// scale.
		for (float v : { -80.f, -45.f, 0.f, 10.f }) {
			EXPECT_EQ (mtr_col_and_fract (cr, &given, peak, c.type, v), c.rule (v))
				<< c.type << " at " << v;
		}
		int sel = 1;
		EXPECT_EQ (audio_labels (c.type, 1, sel), c.labels) << c.type;
		EXPECT_EQ (sel, c.selector) << c.type;
		/* beside MIDI, the dBFS scales drop their -15 and line-up labels */
		LabelTable beside = c.labels;
		// Removing a key that isn't there does nothing, so one branch serves all dBFS types; the
		// others keep their labels beside MIDI.
		if (std::string (c.scale) == "dBFS") {
			beside.erase (-15);
			beside.erase (-25);
		}
		// The audio pass may have changed the selector, so it starts from 1 again.
		sel = 1;
		EXPECT_EQ (audio_labels (c.type, 2, sel), beside) << c.type;
		EXPECT_EQ (sel, c.selector) << c.type;
	}
}

// Looks at the colours on and beside the limits, where the tick tables don't reach. Two kinds of
// rule appear: the K types and VU change at a limit (VU from -20 up), while DIN marks single
// levels, so -15 and -9 take the peak colour and -14 between them doesn't.
TEST_F (MeterTest, ScalePointsTakeTheirTypesColours)
{
	using SorrelMeter::mtr_col_and_fract;
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 1, 1);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	Gdk::Color given;
	given.set_rgb_p (0.25, 0.5, 0.75);
	uint32_t const peak = 0x336699ff;
	enum Kind { Given, Peak, Red, Yellow, Green };
	struct Case {
		MeterType type;
		float level;
		Kind kind;
	};
	const Case cases[] = {
		{ MeterK20, -16, Red },       { MeterK20, -16.5f, Yellow }, { MeterK20, -20, Yellow },
		{ MeterK20, -20.5f, Green },  { MeterK14, -10, Red },       { MeterK12, -12, Yellow },
		{ MeterPeak0dB, -9, Peak },   { MeterPeak0dB, 0, Peak },    { MeterPeak0dB, -8, Given },
		{ MeterIEC1DIN, -9, Peak },   { MeterIEC1DIN, -15, Peak },  { MeterIEC1DIN, -18, Peak },
		{ MeterIEC1DIN, -14, Given }, { MeterVU, -20, Peak },       { MeterVU, -21, Given },
		{ MeterIEC2EBU, 0, Given },   { MeterIEC1NOR, -9, Given },  { MeterPeak, 3, Peak },
	};
	// Indexed by Kind, so the rows must stay in the order of the enumerators: given, peak, red,
	// yellow, green.
	double const want[5][3] = { { 0.25, 0.5, 0.75 },
				    { 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0 },
				    { 1, 0, 0 },
				    { 0.8, 0.8, 0 },
				    { 0, 1, 0 } };
	for (auto const& c : cases) {
		mtr_col_and_fract (cr, &given, peak, c.type, c.level);
		double r, g, b, a;
		Cairo::RefPtr<Cairo::SolidPattern>::cast_dynamic (cr->get_source ())->get_rgba (r, g, b, a);
		EXPECT_NEAR (r, want[c.kind][0], 1e-3) << c.type << " at " << c.level;
		EXPECT_NEAR (g, want[c.kind][1], 1e-3) << c.type << " at " << c.level;
		EXPECT_NEAR (b, want[c.kind][2], 1e-3) << c.type << " at " << c.level;
	}
	// The ends of the rules, compared exactly: the +6 scale stops just short of 1 and is empty at
	// -70, while the 0 dB and K20 scales reach 1 at 0 dBFS.
	EXPECT_EQ (mtr_col_and_fract (cr, &given, peak, MeterPeak, 10), 0.99999994f);
	EXPECT_EQ (mtr_col_and_fract (cr, &given, peak, MeterPeak, -70), 0.f);
	EXPECT_EQ (mtr_col_and_fract (cr, &given, peak, MeterPeak0dB, -20), 0.5f);
	EXPECT_EQ (mtr_col_and_fract (cr, &given, peak, MeterPeak0dB, 0), 1.f);
	EXPECT_EQ (mtr_col_and_fract (cr, &given, peak, MeterK20, 0), 1.f);
}

namespace {

/* a tick or label area drawn by the scale functions */
struct Scale : public Gtk::DrawingArea {
	// The name is more than a label: the scale functions read the side of the meter and the red
	// stripe from it, so it is set before anything is drawn. Label areas are 24 wide and tick
	// areas 8, both 300 high.
	Scale (std::string const& name, MeterType t, std::vector<DataType> d, bool labels)
		: type (t)
		, types (d)
		, metrics (labels)
	{
		set_name (name);
		set_size_request (labels ? 24 : 8, 300);
	}
	bool on_expose_event (GdkEventExpose* ev)
	{
		// The type, the data types and the widget itself all go to the scale function, which does
		// the whole drawing; an empty list of data types gives the background alone.
		return metrics ? SorrelMeter::meter_expose_metrics (ev, type, types, this)
			       : SorrelMeter::meter_expose_ticks (ev, type, types, this);
	}
	MeterType type;
	std::vector<DataType> types;
	bool metrics;
};

// Reads one pixel of a shown widget from its window as 0xRRGGBB. Configured colours are
// 0xRRGGBBAA, so they are shifted right by 8 before a comparison. Each call fetches from the
// window anew, so it shows the present state but is slow for whole areas.
guint32
pixel (Gtk::Widget& w, int x, int y)
{
	Glib::RefPtr<Gdk::Pixbuf> p =
		Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (w.get_window ()), x, y, 1, 1);
	guint8 const* px = p->get_pixels ();
	return (px[0] << 16) | (px[1] << 8) | px[2];
}

// Allows for a red blended with what lies under it, not just the pure colour.
bool
reddish (guint32 c)
{
	return ((c >> 16) & 0xff) > 0x90 && ((c >> 8) & 0xff) < 0x60 && (c & 0xff) < 0x60;
}

} // namespace

// Compares two VU scales that differ in the "Bar" prefix of their names, which alone brings the
// stripe. The probes sit on both sides of its left edge and under its lower end.
TEST_F (MeterTest, ARedZoneStripeMarksTheRightEdgeOfABarScale)
{
	Gtk::HBox box;
	Scale bar ("BarMyAudioTrackMetricsLeft", MeterVU, { DataType::AUDIO }, false);
	Scale plain ("MyAudioTrackMetricsLeft", MeterVU, { DataType::AUDIO }, false);
	box.pack_start (bar, false, false);
	box.pack_start (plain, false, false, 4);
	show (box);
	int const h = 300;
	// Rows count from the top and deflections from the bottom, hence the subtraction; a deflection
	// over 1 is cut so that the row stays inside the area.
	int const top = (int) (h - floorf (h * std::min (1.f, LevelMeterDeflection::vu (-17.f))));
	// The zone begins at the deflection of 0.677165, which is 6.77165 * 10^(-20 / 20), the VU rule
	// at -20 dB. In an area 300 high that is row 300 - 203 = 97.
	int const bottom = (int) (h - floorf (h * 0.677165f));
	// The stripe is at least 2 pixels wide and grows with the UI scale. At a scale of 1 it covers
	// columns 7 and 6 of the 8, and column 5 must be free.
	int const s = (int) rintf (std::max (2.f, 2.f * UIConfiguration::instance ().get_ui_scale ()));
	int const mid = (top + bottom) / 2;
	/* between ticks: the stripe alone */
	EXPECT_TRUE (reddish (pixel (bar, 8 - 1, mid + 1))) << std::hex << pixel (bar, 7, mid + 1);
	EXPECT_TRUE (reddish (pixel (bar, 8 - s, mid + 1)));
	EXPECT_FALSE (reddish (pixel (bar, 8 - s - 1, mid + 1))) << "only the right-most pixels";
	EXPECT_FALSE (reddish (pixel (bar, 7, bottom + 8))) << "below the zone";
	EXPECT_FALSE (reddish (pixel (plain, 7, mid + 1))) << "no stripe without the prefix";
}

/* Every type's scale colours and red zone, by their pixels: the
 * background of its family (the widget's own for dBFS), the foreground
 * of a tick drawn in the given colour (the K types draw theirs in their
 * own), and the red stripe of a bar scale between the levels bounding
 * its zone. */
TEST_F (MeterTest, EveryTypesScaleColoursAndRedZone)
{
	namespace D = LevelMeterDeflection;
	UIConfiguration& cfg = UIConfiguration::instance ();
	/* the palette entries the scale colours stand for, each apart */
	std::pair<char const*, uint32_t> const swatches[] = { { "theme:bg2", 0x102030ff },
							      { "neutral:backgroundest", 0x203040ff },
							      { "marten:vu", 0x304050ff },
							      { "neutral:foreground", 0x40c050ff },
							      { "neutral:foregroundest", 0x5060d0ff } };
	std::vector<uint32_t> was;
	for (auto const& w : swatches) {
		// The old value is read before the entry is changed, in the order of the swatches, so the
		// loop at the end can restore by index.
		was.push_back (cfg.color (w.first));
		cfg.set_color (w.first, w.second);
	}
	// Rendered scales are cached with the colours they were drawn in, so the cache is emptied
	// after a change of palette.
	SorrelMeter::meter_clear_pattern_cache (7);

	struct Case {
		MeterType type;
		char const* bg; // none: the widget's own
		char const* fg;
		float given_tick;          // none: NAN
		float zone_low, zone_high; // fractions of the height; none: NAN
	};
	// NaN stands for "none" because 0 and the other numbers are possible levels or heights; it
	// must be tested with isnan, as it equals nothing, not even itself.
	float const none = NAN;
	// The K types have no given tick, since theirs are red, yellow and green. DIN uses -29 because
	// it has no tick at -30. The Nordic zone starts at (-12 + 60) / 54 = 0.8888889.
	Case const cases[] = {
		{ MeterMaxSignal, 0, "meterstrip dpm fg", -30, none, none },
		{ MeterPeak, 0, "meterstrip dpm fg", -30, none, none },
		{ MeterKrms, 0, "meterstrip dpm fg", -30, none, none },
		{ MeterPeak0dB, 0, "meterstrip dpm fg", -30, none, none },
		{ MeterMCP, 0, "meterstrip dpm fg", -30, none, none },
		{ MeterK20, "meterstrip dpm bg", "meterstrip dpm fg", none, none, none },
		{ MeterK14, "meterstrip dpm bg", "meterstrip dpm fg", none, none, none },
		{ MeterK12, "meterstrip dpm bg", "meterstrip dpm fg", none, none, none },
		{ MeterIEC1DIN, "meterstrip ppm bg", "meterstrip ppm fg", -29, D::din (-9),
		  std::min (1.f, D::din (0)) },
		{ MeterIEC1NOR, "meterstrip ppm bg", "meterstrip ppm fg", -30, 0.8888889f, 1 },
		{ MeterIEC2BBC, "meterstrip ppm bg", "meterstrip ppm fg", -30, none, none },
		{ MeterIEC2EBU, "meterstrip ppm bg", "meterstrip ppm fg", -30, none, none },
		{ MeterVU, "meterstrip vu bg", "meterstrip vu fg", -30, 0.677165f, std::min (1.f, D::vu (-17)) },
	};
	int const h = 300;
	Gtk::HBox box;
	std::vector<std::unique_ptr<Scale>> areas;
	// Three areas per type, in an order the checks below rely on: background alone, ticks, and
	// ticks with the bar prefix.
	for (auto const& c : cases) {
		std::string const n = std::to_string (c.type);
		areas.emplace_back (new Scale ("PinBg" + n, c.type, {}, false));
		areas.emplace_back (new Scale ("Pin" + n + "Left", c.type, { DataType::AUDIO }, false));
		areas.emplace_back (new Scale ("BarPin" + n + "Left", c.type, { DataType::AUDIO }, false));
	}
	for (auto& a : areas) {
		box.pack_start (*a, false, false);
	}
	show (box);

	// Channels may be off by one through rounding between colour depths. They are made signed
	// before the subtraction, which would otherwise wrap around.
	auto near = [] (guint32 got, guint32 want) {
		for (int shift : { 0, 8, 16 }) {
			if (abs ((int) ((got >> shift) & 0xff) - (int) ((want >> shift) & 0xff)) > 1) {
				return false;
			}
		}
		return true;
	};
	for (size_t i = 0; i < std::size (cases); ++i) {
		Case const& c = cases[i];
		Scale& bg = *areas[3 * i];
		Scale& plain = *areas[3 * i + 1];
		Scale& bar = *areas[3 * i + 2];
		guint32 want_bg;
		if (c.bg) {
			want_bg = cfg.color (c.bg) >> 8;
		} else {
			// The dBFS types take their background from the widget's style; its channels have 16
			// bits, so each is cut to 8 to match the pixel.
			Gdk::Color const w = bg.get_style ()->get_bg (Gtk::STATE_ACTIVE);
			want_bg = ((w.get_red () >> 8) << 16) | ((w.get_green () >> 8) << 8) | (w.get_blue () >> 8);
		}
		EXPECT_TRUE (near (pixel (bg, 1, 2), want_bg)) << c.type << std::hex << ": " << pixel (bg, 1, 2);
		if (!std::isnan (c.given_tick)) {
			Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 1, 1);
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
			Gdk::Color unused;
			// Only the returned deflection matters here, so the colours passed in are dummies. A
			// peak tick at -30 lies at 30 / 115 of the height, row 300 - 78 = 222.
			float const f = SorrelMeter::mtr_col_and_fract (cr, &unused, 0, c.type, c.given_tick);
			// A tick at full deflection would land on row 0; the scale keeps it at row 1.
			int const y = std::max (1, h - (int) floorf (f * h));
			EXPECT_TRUE (near (pixel (plain, 1, y), cfg.color (c.fg) >> 8))
				<< c.type << std::hex << ": " << pixel (plain, 1, y);
		}
		/* the stripe: the rows where the bar scale's right edge differs */
		int first = -1, last = -1;
		// The two scales have the same ticks and background, so a difference in the last column
		// can come only from the stripe. The loop notes its first and last row.
		for (int y = 0; y < h; ++y) {
			if (pixel (bar, 7, y) != pixel (plain, 7, y)) {
				first = first < 0 ? y : first;
				last = y;
			}
		}
		if (std::isnan (c.zone_low)) {
			// No differing row means that first kept its starting value of -1.
			EXPECT_EQ (first, -1) << c.type << " has no red zone";
		} else if (first < 0) {
			ADD_FAILURE () << c.type << " draws no red zone";
		} else {
			// The upper end of the zone is the smaller row number, so zone_high bounds the first
			// row and zone_low the last.
			EXPECT_GE (first, (int) (h - floorf (h * c.zone_high))) << c.type;
			EXPECT_LE (last, (int) (h - floorf (h * c.zone_low))) << c.type;
			// A tick may cross one of the two rows and hide the red, so either will do.
			EXPECT_TRUE (reddish (pixel (bar, 7, (first + last) / 2)) ||
				     reddish (pixel (bar, 7, first + 1)))
				<< c.type;
		}
	}
	// This part runs because the checks above don't return on failure; an ASSERT after the palette
	// was changed would leave the swatches in place for later tests.
	for (size_t i = 0; i < std::size (swatches); ++i) {
		cfg.set_color (swatches[i].first, was[i]);
	}
	SorrelMeter::meter_clear_pattern_cache (7);
}

// A scale is rendered once and then painted from the cache, so a new colour stays unseen until the
// right class is cleared. The two areas differ in the ending of their names, which decides the
// class that holds them.
TEST_F (MeterTest, RenderedScalesStayCachedUntilTheirClassIsCleared)
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	/* the VU scales' background is this theme colour */
	uint32_t const was = cfg.color ("marten:vu");
	cfg.set_color ("marten:vu", 0x102030ff);
	Gtk::HBox box;
	Scale left ("CacheLeft", MeterVU, { DataType::AUDIO }, false);
	Scale other ("CacheOther", MeterVU, {}, false);
	box.pack_start (left, false, false);
	box.pack_start (other, false, false, 4);
	show (box);
	EXPECT_EQ (pixel (left, 1, 2), 0x102030u);
	EXPECT_EQ (pixel (other, 1, 2), 0x102030u) << "an empty list: the typed background alone";

	int redraws = 0;
	sigc::connection c = SorrelMeter::RedrawMetrics.connect ([&] () { ++redraws; });
	cfg.set_color ("marten:vu", 0x405060ff);
	// Forces both areas to paint again, which shows that painting alone doesn't render the scale
	// anew.
	box.queue_draw ();
	pump_rounds ();
	EXPECT_EQ (pixel (left, 1, 2), 0x102030u) << "the cached scale is painted";
	SorrelMeter::meter_clear_pattern_cache (4);
	box.queue_draw ();
	pump_rounds ();
	EXPECT_EQ (pixel (left, 1, 2), 0x102030u) << "class 4 keeps the names ending in Left";
	EXPECT_EQ (pixel (other, 1, 2), 0x405060u) << "and renders the others again";
	// Between them these two classes cover the area ending in Left, which class 4 passed over.
	SorrelMeter::meter_clear_pattern_cache (0);
	SorrelMeter::meter_clear_pattern_cache (1);
	box.queue_draw ();
	pump_rounds ();
	EXPECT_EQ (pixel (left, 1, 2), 0x405060u);
	// One for each call so far, with classes 4, 0 and 1.
	EXPECT_EQ (redraws, 3) << "every clearing tells, even of nothing";
	// The signal outlives this test and its handler refers to the local counter, so it is
	// disconnected before the last clearing and before the counter goes away.
	c.disconnect ();
	cfg.set_color ("marten:vu", was);
	SorrelMeter::meter_clear_pattern_cache (7);
}

/* A tick area taller than the scale's height limit places its ticks as
 * if it were 1026 pixels tall, the rows below keeping the background; a
 * MIDI pass puts its velocities as dots in the middle column, velocity 0
 * on the last placed row. Drawn off the screen, whose height it passes. */
TEST_F (MeterTest, ATallScaleKeepsItsTicksWithinTheLimitAndMidiTicksAreDots)
{
	// The area is 174 rows taller than the limit, which leaves a clear strip at the bottom to
	// check.
	int const H = 1200, limit = 1026, W = 8;
	Gtk::OffscreenWindow off;
	Gtk::HBox box;
	Scale audio ("TallTicksLeft", MeterPeak0dB, { DataType::AUDIO }, false);
	Scale midi ("TallMidiTicksLeft", MeterPeak0dB, { DataType::MIDI }, false);
	audio.set_size_request (W, H);
	midi.set_size_request (W, H);
	box.pack_start (audio, false, false);
	box.pack_start (midi, false, false, 4);
	off.add (box);
	off.show_all ();
	// The same bounded wait as in show, which can't be used here as it puts the widget in the
	// fixture's window.
	for (int i = 0; i < 600 && !(midi.get_window () && midi.get_window ()->is_viewable ()); ++i) {
		pump_rounds ();
	}
	pump_rounds ();
	Glib::RefPtr<Gdk::Pixbuf> shot = off.get_pixbuf ();
	ASSERT_TRUE (shot);
	// The picture holds the whole offscreen window, so the position of the widget is added. Rows
	// are stepped by the rowstride, which may include padding.
	auto at = [&] (Gtk::Widget& w, int x, int y) {
		guint8 const* px = shot->get_pixels () + (w.get_allocation ().get_y () + y) * shot->get_rowstride () +
				   (w.get_allocation ().get_x () + x) * shot->get_n_channels ();
		return (guint32) ((px[0] << 16) | (px[1] << 8) | px[2]);
	};
	ASSERT_EQ (H, audio.get_allocation ().get_height ());

	// The bottom row lies well under the limit, so its pixel gives the background to compare with.
	guint32 const bg = at (audio, 0, H - 1);
	int inked_below = 0;
	for (int y = limit + 1; y < H; ++y) {
		for (int x = 0; x < W; ++x) {
			inked_below += at (audio, x, y) != bg;
		}
	}
	EXPECT_EQ (0, inked_below) << "rows below the limit keep the background";
	Cairo::RefPtr<Cairo::ImageSurface> scratch = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 1, 1);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (scratch);
	Gdk::Color unused;
	for (auto const& t : SorrelMeter::tick_table (MeterPeak0dB, DataType::AUDIO)) {
		float const f = SorrelMeter::mtr_col_and_fract (cr, &unused, 0, MeterPeak0dB, t.first);
		// The position is worked out with the limit and not the real height: -20 dB, at half
		// deflection, lands on row 1026 - 513 = 513.
		int const y = std::max (1, limit - (int) floorf (f * limit));
		EXPECT_NE (bg, at (audio, 0, y)) << "a line across at " << t.first << " dB, row " << y;
	}

	guint32 const midi_bg = at (midi, 0, H - 1);
	for (auto const& t : SorrelMeter::tick_table (MeterPeak0dB, DataType::MIDI)) {
		// Velocity 127 gives row 1027 - 1026 = 1, and velocity 0 would give 1027, one row past the
		// limit, so it is held at 1026.
		int const y = std::min (limit, (limit + 1) - (int) floorf ((float) (t.first / 127.f) * limit));
		EXPECT_NE (midi_bg, at (midi, W / 2, y)) << "a dot at velocity " << t.first << ", row " << y;
		EXPECT_EQ (midi_bg, at (midi, 0, y)) << "only a dot, not a line, at velocity " << t.first;
	}
	EXPECT_EQ (midi_bg, at (midi, W / 2, limit + 3)) << "velocity 0 sits on the last placed row";
	SorrelMeter::meter_clear_pattern_cache (7);
}

namespace {

/* A label area wide enough that centred labels stay clear of both
 * bottom corners, where the scale name goes. */
struct LabelArea : public Scale {
	LabelArea (std::string const& name, MeterType t, std::vector<DataType> d)
		: Scale (name, t, d, true)
	{
		// Replaces the width of 24 the base constructor asked for.
		set_size_request (80, 300);
	}
};

/* One grab of a whole area, to count the pixels unlike its background. */
struct Grab {
	// Copies the whole window in one fetch. The size is read first because the copy needs it, and
	// the picture stays as it was however the widget is redrawn later.
	explicit Grab (Gtk::Widget& w)
	{
		w.get_window ()->get_size (width, height);
		p = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (w.get_window ()), 0, 0, width,
					 height);
	}
	guint32 at (int x, int y) const
	{
		guint8 const* px = p->get_pixels () + y * p->get_rowstride () + x * p->get_n_channels ();
		return (px[0] << 16) | (px[1] << 8) | px[2];
	}
	// Counts the pixels that differ from the background in the rectangle from (x0, y0) up to but
	// not including (x1, y1), cut to the picture, so a rectangle reaching outside is allowed.
	int ink (int x0, int y0, int x1, int y1, guint32 bg) const
	{
		int n = 0;
		for (int y = std::max (0, y0); y < std::min (height, y1); ++y) {
			for (int x = std::max (0, x0); x < std::min (width, x1); ++x) {
				n += at (x, y) != bg;
			}
		}
		return n;
	}
	// A difference in size counts as unlike and is tested first, which keeps the pixel loop inside
	// both pictures.
	bool same (Grab const& o) const
	{
		if (width != o.width || height != o.height) {
			return false;
		}
		for (int y = 0; y < height; ++y) {
			for (int x = 0; x < width; ++x) {
				if (at (x, y) != o.at (x, y)) {
					return false;
				}
			}
		}
		return true;
	}
	Glib::RefPtr<Gdk::Pixbuf> p;
	int width = 0, height = 0;
};

} // namespace

/* The label scale by its pixels: the short marks face the meter on the
 * side the area's name gives, the scale name sits in the corner it gives,
 * and a name is drawn only where the data types leave room for one. */
TEST_F (MeterTest, LabelMarksAndTheScaleNameFollowTheAreasNameAndTypes)
{
	// The -25 label that goes missing beside MIDI belongs to this line-up level.
	UIConfiguration::instance ().set_meter_line_up_level (SORREL::MeterLineUp (2));
	LabelArea right ("LabelsRight", MeterPeak, { DataType::AUDIO });
	LabelArea left ("LabelsLeft", MeterPeak, { DataType::AUDIO });
	LabelArea plain ("LabelsMetrics", MeterPeak, { DataType::AUDIO });
	LabelArea both ("LabelsMetrics", MeterPeak, { DataType::AUDIO, DataType::MIDI });
	LabelArea k20 ("LabelsMetrics", MeterK20, { DataType::AUDIO });
	LabelArea k20_both ("LabelsMetrics", MeterK20, { DataType::AUDIO, DataType::MIDI });
	LabelArea empty ("LabelsRight", MeterPeak, {});
	Gtk::HBox box (false, 4);
	for (LabelArea* a : { &right, &left, &plain, &both, &k20, &k20_both, &empty }) {
		box.pack_start (*a, false, false);
	}
	show (box);

	// All areas are grabbed after the one show, so the comparisons below work on fixed pictures.
	Grab const r (right), l (left), pl (plain), b (both), k (k20), kb (k20_both), e (empty);
	int const w = r.width, h = r.height;
	ASSERT_EQ (80, w);
	/* a column the marks and labels of that side never reach */
	guint32 const r_bg = r.at (w - 1, h / 2), l_bg = l.at (0, h / 2);
	int const r_marks = r.ink (0, 0, 1, h, r_bg), l_marks = l.ink (w - 1, 0, w, h, l_bg);
	// Twelve labels would give at least twelve pixels in the edge column; ten leaves a little
	// room.
	EXPECT_GE (r_marks, 10) << "a mark for each of the twelve labels on the left edge";
	EXPECT_EQ (0, r.ink (w - 1, 0, w, h, r_bg));
	EXPECT_GE (l_marks, 10) << "and on the right edge for a name ending in Left";
	EXPECT_EQ (0, l.ink (0, 0, 1, h, l_bg));

	// Looks at the last ten rows and starts at column 2, so that marks on the edge itself aren't
	// taken for the scale name; low_right mirrors this.
	auto low_left = [&] (Grab const& g, guint32 bg) { return g.ink (2, h - 10, 26, h, bg); };
	auto low_right = [&] (Grab const& g, guint32 bg) { return g.ink (w - 26, h - 10, w - 2, h, bg); };
	EXPECT_GT (low_left (r, r_bg), 0) << "dBFS bottom left";
	EXPECT_EQ (0, low_right (r, r_bg));
	EXPECT_GT (low_right (l, l_bg), 0) << "dBFS bottom right";
	EXPECT_EQ (0, low_left (l, l_bg));

	/* right-aligned labels leave the bottom-left corner to the name */
	guint32 const pl_bg = pl.at (w / 4, h / 2);
	EXPECT_GT (low_left (pl, pl_bg), 0) << "one data type: its scale name";
	EXPECT_EQ (0, low_left (b, pl_bg)) << "audio and MIDI on a peak scale: no scale name";
	EXPECT_FALSE (b.same (pl)) << "but MIDI labels, and no -25 or -15";
	EXPECT_GT (low_left (kb, pl_bg), 0) << "audio and MIDI on a K20 scale: the name";
	// The K20 selector of 0 empties the MIDI label list, so the second data type changes no pixel.
	EXPECT_TRUE (kb.same (k)) << "and no MIDI labels";

	EXPECT_EQ (0, e.ink (0, 0, w, h, e.at (0, 0))) << "an empty list: the background alone";
	SorrelMeter::meter_clear_pattern_cache (7);
}

/* The gain and peak entries are sized for "-80.g" in the font their
 * theme gives them by name, not in the toolkit's default one. */
TEST_F (MeterTest, TheGainEntriesFitTheirTextInTheirThemesFont)
{
	// The style has to be in place before the entries are made, because they take their size from
	// the font it gives. It is matched by widget name and stays in force for the rest of the
	// process.
	gtk_rc_parse_string ("style \"mz_test_big_entry\" { font_name = \"Sans 30\" }\n"
			     "widget \"*MixerStripGainDisplay\" style \"mz_test_big_entry\"\n"
			     "widget \"*MixerStripPeakDisplay\" style \"mz_test_big_entry\"\n");
	Gtk::Label ref;
	ref.modify_font (Pango::FontDescription ("Sans 30"));
	int tw = 0, th = 0;
	// The same text measured in the same font gives the expected size, to which the entries add 2
	// pixels across and 6 down.
	ref.create_pango_layout ("-80.g")->get_pixel_size (tw, th);

	GainMeterBase g (session, false, 100, 16);
	for (Gtk::Entry* e : { (Gtk::Entry*) &g.gain_display, (Gtk::Entry*) &g.peak_display }) {
		SCOPED_TRACE (e->get_name ());
		int w = 0, h = 0;
		// Reads the size the entry asked for, not one it was given, so no window needs to be
		// shown.
		e->get_size_request (w, h);
		EXPECT_EQ (tw + 2, w);
		EXPECT_EQ (th + 6, h);
	}
}

/* Not a check: a window of meters of several types beside their scales,
 * saved for a look when MZ_METER_SCREENSHOT names a file. */
TEST_F (MeterTest, Screenshot)
{
	char const* out = getenv ("MZ_METER_SCREENSHOT");
	// Without the variable the test is skipped, so ordinary runs write no picture.
	if (!out) {
		GTEST_SKIP () << "set MZ_METER_SCREENSHOT to a PNG path";
	}
	// Declared before the level meters, so the engine meters are destroyed after the level meters
	// that point at them.
	std::vector<std::unique_ptr<PeakMeter>> meters;
	std::vector<std::unique_ptr<LevelMeterHBox>> lms;
	std::vector<std::unique_ptr<Scale>> scales;
	Gtk::HBox box (false, 6);
	MeterType const types[] = { MeterPeak,    MeterPeak0dB, MeterK20,     MeterIEC1DIN,
				    MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterVU };
	for (MeterType t : types) {
		meters.emplace_back (new PeakMeter (*session, "m", 2));
		meters.back ()->configure (ChanCount (DataType::AUDIO, 2));
		meters.back ()->set_meter_type (t);
		lms.emplace_back (new LevelMeterHBox (session));
		lms.back ()->set_meter (meters.back ().get ());
		lms.back ()->setup_meters (300, 6, 2);
		scales.emplace_back (new Scale ("ShotMetricsLeft", t, { DataType::AUDIO }, true));
		box.pack_start (*scales.back (), false, false);
		scales.emplace_back (new Scale ("BarShotTicksLeft", t, { DataType::AUDIO }, false));
		box.pack_start (*scales.back (), false, false);
		box.pack_start (*lms.back (), false, false);
	}
	show (box);
	for (size_t i = 0; i < meters.size (); ++i) {
		// The helper feed works on the fixture's engine meter, so each one takes its place in
		// turn; the second swap puts the fixture's own back before the next round.
		meter.swap (meters[i]);
		feed (2.0, sine ({ -6, -20 }));
		meter.swap (meters[i]);
		lms[i]->update_meters ();
	}
	pump_rounds ();
	int w, h;
	window->get_window ()->get_size (w, h);
	Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (window->get_window ()), 0, 0, w, h)
		->save (out, "png");
}
