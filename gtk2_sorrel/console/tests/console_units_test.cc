/* The console widgets' numbers, without a screen: knob angles, fader
 * travel per strip scale, strip fonts and suggested scales, and the
 * readouts of every knob kind. */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "console/marten_widgets.h"
#include "console/tests/strip/test_strip.h"
#include "kiln/error.h"
#include "kiln/receiver.h"
#include "sorrel/automation_control.h"

using namespace SORREL;

namespace {

// The buffer starts empty, so a format call that writes nothing comes back as an empty string
// instead of stray bytes.
std::string
eq (int band, float f, float g, bool bell)
{
	char buf[64] = "";
	Marten_EQ_Knob::format (buf, band, f, g, bell);
	return buf;
}

// The bool that format returns is dropped. A mode without a readout shows up as the empty string
// the buffer started with, which is what the mode 4 row of the readout table expects.
std::string
speed (int mode, float v)
{
	char buf[64] = "";
	MartenSpeedKnob::format (buf, mode, v);
	return buf;
}

// Takes the knob by non-const reference because slate_conversion_func is a non-const virtual. The
// value goes in directly, so no control has to be bound to the knob.
template <class K>
std::string
readout (K& k, float v)
{
	char buf[64] = "";
	k.slate_conversion_func (buf, v);
	return buf;
}

/* a strip-scale setting for the length of a test */
struct StripScale {
	// Holds the setting found at construction. The initialiser list reads it before the
	// constructor body overwrites it; the other way round the destructor would restore the test's
	// own value.
	double old;
	explicit StripScale (double s)
		: old (UIConfiguration::instance ().get_marten_strip_scale ())
	{
		UIConfiguration::instance ().set_marten_strip_scale (s);
	}
	// Runs at the end of the scope, also when a failed ASSERT leaves the test early, so a changed
	// scale does not leak into later tests.
	~StripScale () { UIConfiguration::instance ().set_marten_strip_scale (old); }
};

} // namespace

// Checks the path from control value to interface position to pointer angle, and the same path
// back. Position p stands at 45 + 270 p degrees: 0.25 gives 112.5, and drawn backwards it is 0.75,
// which gives 247.5.
TEST (ConsoleKnob, ValueToAngleAndBackForEachLaw)
{
	AutomationControl::Range lin;
	lin.lower = 0;
	lin.upper = 1;
	lin.normal = 0.5;
	// Two decades with 1 in the middle. A value v sits at (log10 (v) + 1) / 2, so 3.162 is at 0.75
	// and stands at the same angle as the inverted quarter of the linear control.
	AutomationControl::Range log;
	log.lower = 0.1;
	log.upper = 10;
	log.normal = 1;
	log.logarithmic = true;
	AutomationControl linear ("eq gain", lin);
	AutomationControl trim ("trim", log);

	// The controls are held by pointer and shared between rows. Each row sets its own value first,
	// so the order of the rows does not matter.
	struct Case {
		char const* why;
		AutomationControl* c;
		double value;
		bool inverted;
		double degrees; // clockwise from straight down
	} const cases[] = {
		{ "linear minimum at the lower left", &linear, 0.0, false, 45 },
		{ "linear middle straight up", &linear, 0.5, false, 180 },
		{ "linear maximum at the lower right", &linear, 1.0, false, 315 },
		{ "linear quarter", &linear, 0.25, false, 112.5 },
		{ "a pan knob runs backwards", &linear, 0.25, true, 247.5 },
		{ "logarithmic: unity is half way between 0.1 and 10", &trim, 1.0, false, 180 },
		{ "logarithmic: 0.1 at the minimum", &trim, 0.1, false, 45 },
		{ "logarithmic: a decade up from the bottom", &trim, 3.1622776601683795, false, 247.5 },
	};
	for (auto const& c : cases) {
		c.c->set_value (c.value);
		float p = c.c->get_interface (false);
		// The same mirroring as MartenKnob::drawn_position, repeated here because the test binds
		// no knob to the control.
		float const drawn = c.inverted ? 1.f - p : p;
		double const a = MartenKnob::pointer_angle (drawn);
		EXPECT_NEAR (a * 180 / M_PI, c.degrees, 1e-3) << c.why;
		/* and back: the angle gives the position, the position the value */
		float back = MartenKnob::angle_to_position (a);
		// The mirroring has to be undone before the position goes back to the control. For the
		// inverted row the angle gives 0.75, and 1 - 0.75 is the 0.25 that was set.
		if (c.inverted) {
			back = 1.f - back;
		}
		// The tolerance grows with values above 1, since the position passes through a float and
		// the logarithmic law magnifies its rounding. Below 1 it stays at 1e-5.
		EXPECT_NEAR (c.c->interface_to_internal (back), c.value, 1e-5 * std::max (1.0, c.value)) << c.why;
	}
	// Without the clamp 1.5 would point to 450 degrees and -0.5 to -90, both outside the arc from
	// 45 to 315.
	EXPECT_NEAR (MartenKnob::pointer_angle (1.5f), MartenKnob::pointer_angle (1.f), 1e-9) << "clamped for drawing";
	EXPECT_NEAR (MartenKnob::pointer_angle (-0.5f), MartenKnob::pointer_angle (0.f), 1e-9);
	/* the scale: entry 0 lower left, 5 at the top, 10 lower right */
	EXPECT_NEAR (MartenKnob::scale_angle (0) * 180 / M_PI, 45, 1e-3);
	// The eleven entries are 27 degrees apart: entry 5 is at 45 + 5 * 27 = 180.
	EXPECT_NEAR (MartenKnob::scale_angle (5) * 180 / M_PI, 180, 1e-3);
	EXPECT_NEAR (MartenKnob::scale_angle (10) * 180 / M_PI, 315, 1e-3);
}

// Checks the cap's size and travel against the strip scale, and the scale marks against the
// fader's height. At scale 0.7 the fader is 138.6 high, and the travel is 138.6 - 21 - 4 = 113.6.
TEST (ConsoleFader, TravelAndCapAtEachScreenSize)
{
	struct Case {
		float s;
		float cap_w, cap_h, travel; // of the fader section's 32 × 198 fader
	} const cases[] = {
		{ 0.7f, 14.f, 21.f, 0.7f * 198 - 21 - 4 },
		{ 0.8f, 16.f, 24.f, 0.8f * 198 - 24 - 4 },
		{ 1.0f, 20.f, 30.f, 164.f },
		{ 1.25f, 25.f, 37.5f, 1.25f * 198 - 37.5f - 4 },
		{ 1.5f, 30.f, 45.f, 1.5f * 198 - 45 - 4 },
	};
	for (auto const& c : cases) {
		// The fader's height grows with the strip scale like the cap does, as cap_height and
		// travel take the scale separately from the height.
		float const H = 198 * c.s;
		EXPECT_FLOAT_EQ (MartenFader::cap_width (c.s), c.cap_w) << c.s;
		EXPECT_FLOAT_EQ (MartenFader::cap_height (c.s), c.cap_h) << c.s;
		EXPECT_FLOAT_EQ (MartenFader::travel (H, c.s), c.travel) << c.s;
		/* the scale spans the same travel, top to bottom, whatever the size */
		float const kh = H / 6;
		// y grows downwards, so the lowest level has the largest y. The marks are laid out from
		// the height alone: at H = 198 kh is 33, and silence lands at 198 - 33 - 4 + 16.5 + 2 =
		// 179.5.
		EXPECT_NEAR (MartenFader::mark_y (-400, H), H - kh - 4 + 0.5f * kh + 2, 1e-3)
			<< "silence at the bottom";
		// On the faders' law -200 dB is at (1e-10 / 2)^0.25, about 0.0027 of the range. That is
		// less than a pixel at these sizes but not zero, hence the wide tolerance.
		EXPECT_NEAR (MartenFader::mark_y (-200, H), MartenFader::mark_y (-400, H), 1.0)
			<< "the off mark next to it";
		// A gain of 2 is 6.02 dB, not exactly 6, so the level is computed to hit the end of the
		// range.
		float const top = MartenFader::mark_y (20 * log10 (2.0), H);
		EXPECT_NEAR (top, 0.5f * kh + 2, 1e-3) << "the maximum gain at the top";
		EXPECT_LT (MartenFader::mark_y (0, H), MartenFader::mark_y (-6, H)) << "louder is higher";
	}
	/* at strip scale 1 the marks run from 18.5 at the top to 179.5 at the bottom */
	EXPECT_NEAR (MartenFader::mark_y (-400, 198), 179.5, 1e-3);
	EXPECT_NEAR (MartenFader::mark_y (20 * log10 (2.0), 198), 18.5, 1e-3);
}

// The law is position = (gain / maximum)^(1/4). With a maximum of 2, unity sits at 0.5^0.25 =
// 0.841 and -40 dB at 0.005^0.25 = 0.266.
TEST (ConsoleFader, TheFadersLawAndBack)
{
	struct Case {
		double db;
		double pos; // at the default maximum gain of +6 dB
	} const cases[] = {
		{ 20 * log10 (2.0), 1.0 },
		{ 0, pow (0.5, 0.25) },
		{ -6, pow (pow (10, -0.3) / 2, 0.25) },
		{ -40, pow (0.005, 0.25) },
		{ -400, 0 },
	};
	for (auto const& c : cases) {
		// Far below the range the gain has to be exactly 0. Computed from -400 dB it would be
		// 1e-20, whose position of 8.4e-6 misses the expected 0 by more than the 1e-9 allowed.
		double const g = c.db > -318.8 ? pow (10, c.db / 20) : 0;
		EXPECT_NEAR (gain_to_slider_position_with_max (g, 2.0), c.pos, 1e-9) << c.db;
		EXPECT_NEAR (slider_position_to_gain_with_max (c.pos, 2.0), g, 1e-9) << c.db;
	}
	/* the gain control reports its position on that law */
	AutomationControl::Range r;
	r.upper = 2.0;
	r.normal = 1.0;
	// A linear control from 0 to 2 would put unity at 0.5. The gain type is expected to give 0.841
	// instead, the position on the law checked above.
	ParameterDescriptor d;
	d.type = GainAutomation;
	d.lower = 0;
	d.upper = 2;
	d.normal = 1;
	AutomationControl gain ("gain", d);
	gain.set_value (1.0);
	EXPECT_NEAR (gain.get_interface (), pow (0.5, 0.25), 1e-6);
	/* 400 pixels of drag at 0.0025 per pixel cover the whole fader */
	EXPECT_NEAR (gain.interface_to_internal (gain.internal_to_interface (0.0) + 400 * 0.0025), 2.0, 1e-9);
}

// Feeds the two static conversions directly, so neither smoothing nor a widget is involved. On the
// loudness scale the left end and the middle are 1.4 decades of reading apart, from 10^-3.101 to
// 10^-1.701.
TEST (ConsoleMeters, NeedleBarAndCorrelationPositions)
{
	struct Needle {
		float v;
		bool k14;
		float p;
		char const* why;
	} const needles[] = {
		{ (float) pow (10, -1.701), true, 0.5f, "-14 dB loudness: upright at the 0 mark" },
		{ (float) pow (10, -3.101), true, 0.f, "-28 dB: the left end" },
		{ 1e-9f, true, 0.f, "far below" },
		{ 2.f, true, 1.f, "above 0 dB: pinned right" },
		{ 0.f, false, 0.f, "silence rests left" },
		{ 1.f, false, 1.f, "full tape" },
		{ (float) pow (10, -41.3 / 20), false, 0.5f, "tape scale half way" },
	};
	for (auto const& n : needles) {
		EXPECT_NEAR (MartenPointerMeter::target (n.v, n.k14), n.p, 2e-3) << n.why;
	}
	// Levels outside the range are pulled to its ends before the law applies. The -60 dB mark is
	// at 0.0005^0.25 = 0.150, and that is where -70 dB shows; below -80 dB the position drops
	// straight to 0. +6 dB gives 0.9994, a little short of 1.
	struct Bar {
		float db;
		float p;
		char const* why;
	} const bars[] = {
		{ -70, (float) gain_to_slider_position_with_max (0.001, 2), "-70 dB shows at the -60 dB mark" },
		{ -90, 0.f, "below -80 dB the bar is empty" },
		{ 10, (float) gain_to_slider_position_with_max (pow (10, 0.3), 2), "+10 dB shows at +6 dB" },
		{ -6, (float) gain_to_slider_position_with_max (pow (10, -0.3), 2),
		  "in range as the faders' law says" },
	};
	for (auto const& b : bars) {
		EXPECT_NEAR (MartenMeterBar::level_to_position (b.db), b.p, 1e-6) << b.why;
	}
}

// From 552 to 1200 pixels the scale rises by 1 per 2160 pixels: 900 gives 0.8 + 132 / 2160 =
// 0.8611. Above 1200 it is the height / 1200, so 1440 gives 1.2. The result stays within 0.7 and
// 1.5, which also covers a height of 0.
TEST (ConsoleScreenSizer, SuggestedScaleForTheTallestMonitor)
{
	struct Case {
		int h;
		float scale;
	} const cases[] = { { 0, 0.7f },         { 552, 0.7f },  { 600, 0.722222f }, { 768, 0.8f },  { 900, 0.861111f },
			    { 1080, 0.944444f }, { 1200, 1.0f }, { 1440, 1.2f },     { 1800, 1.5f }, { 2160, 1.5f } };
	for (auto const& c : cases) {
		EXPECT_NEAR (ScreenSizer::scale_for_height (c.h), c.scale, 1e-5) << c.h;
	}
}

// The sizes are 8 and 10 pixels times the scale, rounded to the nearest whole pixel with halves
// going up: at 1.25 the big font is 12.5 and becomes 13, at 0.75 it is 7.5 and becomes 8.
TEST (ConsoleScreenSizer, StripFontsFollowTheStripScale)
{
	struct Case {
		double s;
		int regular, big;
	} const cases[] = { { 1.0, 8, 10 }, { 0.75, 6, 8 }, { 1.25, 10, 13 }, { 1.5, 12, 15 } };
	for (auto const& c : cases) {
		// The font getters take no scale and follow the global setting, so it has to be in place
		// before they are called. It is put back at the end of each pass.
		StripScale const scale (c.s);
		// Pango writes "px" after an absolute size only. A font sized in points would fail here
		// even with the right number.
		EXPECT_EQ (ScreenSizer::GetFontDesc ().to_string (), "SorrelSans " + std::to_string (c.regular) + "px")
			<< c.s;
		EXPECT_EQ (ScreenSizer::GetBoldFontDesc ().to_string (),
			   "SorrelSans Bold " + std::to_string (c.regular) + "px")
			<< c.s;
		EXPECT_EQ (ScreenSizer::GetBigBoldFontDesc ().to_string (),
			   "SorrelSans Bold " + std::to_string (c.big) + "px")
			<< c.s;
	}
	/* the canvas's request: natural size times the scale, truncated */
	EXPECT_EQ (MartenStripCanvas::scaled (104, 0.7f), 72);
	// 328 * 0.7 is 229.6, and truncation makes it 229 where rounding would give 230. At 1.25 both
	// sizes come out whole.
	EXPECT_EQ (MartenStripCanvas::scaled (328, 0.7f), 229);
	EXPECT_EQ (MartenStripCanvas::scaled (104, 1.25f), 130);
	EXPECT_EQ (MartenStripCanvas::scaled (328, 1.25f), 410);
}

TEST (ConsoleReadouts, TextPerControlType)
{
	// The texts are built while the table is initialised and kept as strings, because the helpers'
	// buffers are gone by the time the loop compares them. A band's frequency depends on its gain
	// and shape as well: with both values at 0.5 band 0 reads 2.54k as a shelf and 280.0 as a
	// bell.
	struct Case {
		std::string got, want, why;
	} const cases[] = {
		{ eq (0, 0, 0, false), "-18.2 @ 320.2", "low shelf at its minimum" },
		{ eq (0, 0.5f, 0.5f, false), "0.0 @ 2.54k", "low shelf in the middle" },
		{ eq (0, 1, 1, false), "18.2 @ 2.46k", "low shelf at its maximum" },
		{ eq (3, 0, 0, false), "-18.2 @ 918.7", "high shelf at its minimum" },
		{ eq (3, 0.5f, 0.5f, false), "0.0 @ 5.07k", "high shelf in the middle" },
		{ eq (3, 1, 1, false), "18.2 @ 57.06k", "high shelf at its maximum" },
		{ eq (2, 0, 0, false), "-14.0 @ 400.0", "upper mid" },
		{ eq (2, 0.5f, 0.5f, false), "0.0 @ 2.80k", "upper mid" },
		{ eq (2, 1, 1, false), "14.0 @ 6.00k", "upper mid" },
		{ eq (1, 0.3f, 0.3f, false), "-4.0 @ 450.0", "lower mid on a boundary" },
		{ eq (1, 1.2f, 1.2f, false), "13.0 @ 3.10k", "above the range: the last point" },
		{ eq (0, 0.5f, 0.5f, true), "0.0 @ 280.0", "low band as a bell" },
		{ eq (3, 1, 1, true), "13.8 @ 13.00k", "high band as a bell" },
		{ eq (7, 0.25f, 0.5f, false), "0.5 @ 0.2", "an unknown band shows its values" },
		{ speed (0, 0.5f), "Attk:  45ms", "leveler: attack" },
		{ speed (1, 0.5f), "Ratio: 5.6:1", "compressor: ratio" },
		{ speed (2, 0.5f), "Rels:  58ms", "limiter: release" },
		{ speed (3, 0.5f), "Rels: 795ms", "side-chain: release" },
		{ speed (1, 0), "Ratio: 3.2:1", "least ratio" },
		{ speed (1, 1), "Ratio: 10.0:1", "most ratio" },
		{ speed (4, 0.5f), "", "no such mode: no text" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.got, c.want) << c.why;
	}

	// Gives the knobs a root to hang on without a screen; their redraw requests go nowhere. It is
	// declared before the knobs, so they are destroyed first, while their parent still exists.
	struct Knobs : public SorrelCanvas::Canvas {
		void request_redraw (SorrelCanvas::Rect const&) override {}
	} canvas;
	MartenKnob plain (canvas.root ());
	MartenSendKnob send (canvas.root (), 0, 0);
	MartenGainKnob gain (canvas.root ());
	MartenPanKnob pan (canvas.root ());
	// Kinds 0 and 1 have frequency laws of their own. Kind 2 is there for the fallback readout.
	Marten_Filter_Knob hp (canvas.root (), 0), lp (canvas.root (), 1), other (canvas.root (), 2);
	// The gain knob is linear as 28 v - 14 and the pan knob as 180 v - 90. The plain knob's text
	// is padded to five characters with one decimal. The filters treat values outside 0..1
	// differently: the high-pass goes on along its first segment, the low-pass stops at 18.00k.
	struct Kind {
		std::string got, want, why;
	} const kinds[] = {
		{ readout (plain, -12.34f), "-12.3", "plain knob" },
		{ readout (plain, 3.f), "  3.0", "plain knob pads to five" },
		{ readout (send, 0.f), "0.0", "a send at unity" },
		{ readout (send, -INFINITY), "-inf", "a send below 1e-15" },
		{ readout (gain, 0.f), "-14.0", "gain knob bottom" },
		{ readout (gain, 1.f), "14.0", "gain knob top" },
		{ readout (gain, 0.5f), "0.0", "gain knob middle" },
		{ readout (pan, 0.f), "-90.0", "pan hard left" },
		{ readout (pan, 0.5f), "0.0", "pan centre" },
		{ readout (pan, 1.f), "90.0", "pan hard right" },
		{ readout (hp, 0.6f), "725.0", "high-pass in the third segment" },
		{ readout (hp, 0.7f), "1.20k", "high-pass on a boundary" },
		{ readout (hp, 0.85f), "2.18k", "high-pass in the last segment" },
		{ readout (hp, -0.1f), "10.0", "below 0 the first segment goes on" },
		{ readout (lp, 0.4f), "1.00k", "low-pass" },
		{ readout (lp, 1.5f), "18.00k", "low-pass above the range" },
		{ readout (other, 0.3f), "20.0", "an unknown filter kind" },
	};
	for (auto const& k : kinds) {
		EXPECT_EQ (k.got, k.want) << k.why;
	}
	// The constructor sets this flag. It makes the knob draw at 1 - position, the case the angle
	// test covers with its inverted row.
	EXPECT_TRUE (pan.inverted);
}

/* what the debug stream tells while it listens */
class DebugLog : public Receiver
{
public:
	// Listening starts with construction, so the object must exist before the code whose messages
	// are wanted.
	DebugLog () { listen_to (Kiln::debug); }
	// Disconnects while messages and the receive override still exist. Left to the base class, a
	// message could arrive after they are gone.
	~DebugLog () { hangup (); }
	std::vector<std::string> messages;

protected:
	// Stores a copy as a string, so the sender's buffer may be reused after the call. The channel
	// is ignored, as the stream listened to is the debug one.
	void receive (Transmitter::Channel, char const* msg) override { messages.push_back (msg); }
};

// The screen height depends on the machine, so it is read back from the message and the other
// numbers are checked against it.
TEST (ConsoleScreenSizer, TellsTheScreenOnceBuilt)
{
	// Comes before the sizer because the message is sent while the sizer is being constructed.
	DebugLog log;
	ScreenSizer const sizer;
	// Has to be an ASSERT: with no message the call to front below would read from an empty
	// vector.
	ASSERT_EQ (1u, log.messages.size ()) << "one line, in the log at debug level";
	std::string const line = log.messages.front ();
	int h = -1;
	float font = 0, user = 0, suggested = 0;
	// The return value counts the numbers converted, and scanning stops at the first mismatch in
	// the text. Four therefore means that the whole line up to the last number has the expected
	// wording. The user scale is parsed for that count but not compared.
	ASSERT_EQ (sscanf (line.c_str (),
			   "Marten:  Screen height is %d; Font scale is %f; User-scale is %f; Suggested scale: %f", &h,
			   &font, &user, &suggested),
		   4)
		<< line;
	EXPECT_FLOAT_EQ (sizer.suggested_scale, ScreenSizer::scale_for_height (h));
	// The message carries six decimals, so the value read back can differ slightly from the
	// member.
	EXPECT_NEAR (suggested, sizer.suggested_scale, 1e-5);
	EXPECT_FLOAT_EQ (font, UIConfiguration::instance ().get_font_scale () / 102400.f);
}

namespace {

// The tests that use it call render themselves, so redraw requests need no answer.
struct ImageCanvas : public SorrelCanvas::Canvas {
	void request_redraw (SorrelCanvas::Rect const&) override {}
};

// Counts the pixels with any alpha at all, so faint ones count too.
int
painted_pixels (Cairo::RefPtr<Cairo::ImageSurface> const& img)
{
	int n = 0;
	for (int y = 0; y < img->get_height (); ++y) {
		// Rows are reached through the stride, since cairo may pad them beyond the width.
		uint32_t const* row = (uint32_t const*) (img->get_data () + y * img->get_stride ());
		for (int x = 0; x < img->get_width (); ++x) {
			// An ARGB32 pixel is one 32-bit word in native byte order with alpha in the top byte,
			// so the shift works on either endianness.
			n += (row[x] >> 24) != 0;
		}
	}
	return n;
}

} // namespace

TEST (ConsoleStrip, NothingIsPaintedBeforeTheFirstLayout)
{
	/* the run tree's images (the tape meter's emblem) */
	if (char const* res = getenv ("MZ_RESOURCES")) {
		// Has to happen before the strip is built, as its widgets look for their images under this
		// path. The last argument replaces a value already set.
		setenv ("SORREL_DATA_PATH", res, 1);
	}
	/* the widgets lay their texts out with pangomm; no display is needed */
	Gtk::Main::init_gtkmm_internals ();
	ImageCanvas canvas;
	TestStrip* s = new TestStrip (canvas.root (), 0);
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 104, 744);
	SorrelCanvas::Rect const all (0, 0, 104, 744);
	canvas.render (all, Cairo::Context::create (img));
	// Also makes sure that the image is still clear, so the count after the layout comes from the
	// second render alone.
	EXPECT_EQ (painted_pixels (img), 0) << "no background image yet: not even the widgets";

	// The first layout creates the background image. From here on rendering has something to copy.
	s->scale_strip_to (104, 744);
	EXPECT_EQ (s->rect (), all);
	canvas.render (all, Cairo::Context::create (img));
	EXPECT_EQ (painted_pixels (img), 104 * 744) << "the background covers the section";

	/* an area beside the section: no background, the children still asked */
	Cairo::RefPtr<Cairo::ImageSurface> beside = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 300, 744);
	// The strip ends at x = 104, so the area from 200 to 300 misses it. The image is 300 wide
	// because canvas coordinates are used as pixel coordinates without a shift.
	canvas.render (SorrelCanvas::Rect (200, 0, 300, 744), Cairo::Context::create (beside));
	EXPECT_EQ (painted_pixels (beside), 0);
	/* without a route the widgets hold no control: every knob unbound */
	EXPECT_FALSE (s->gain[0]->control ());
	EXPECT_TRUE (s->state_id ().empty ());
}

namespace {

/* counts the redraws the widgets ask for */
struct CountingCanvas : public SorrelCanvas::Canvas {
	// Sizing a widget can count as well, so the tests compare with a number taken just before the
	// step under test, not with 0.
	int redraws = 0;
	void request_redraw (SorrelCanvas::Rect const&) override { ++redraws; }
};

// Returns the widget with its own type, so that it can be created and sized in one expression.
template <class W>
W*
sized (W* w, double width, double height)
{
	w->set_size (SorrelCanvas::Rect (0, 0, width, height));
	return w;
}

// The range from -1 to 2 takes in correlations, linear gains and loudness readings alike. The
// value is set before a meter sees the control.
boost::shared_ptr<ReadOnlyControl>
reading (double v)
{
	boost::shared_ptr<ReadOnlyControl> c (new ReadOnlyControl ("reading", AutomationControl::Range { -1, 2, 0 }));
	c->set_value_rt (v);
	return c;
}

/* a GUI setting for the length of a test */
template <class T>
struct Setting {
	// The getter is needed once, in the constructor; the setter is kept for the destructor.
	bool (UIConfiguration::*set) (T);
	T old;
	Setting (T (UIConfiguration::*get) () const, bool (UIConfiguration::*s) (T), T v)
		: set (s)
		, old ((UIConfiguration::instance ().*get) ())
	{
		(UIConfiguration::instance ().*set) (v);
	}
	// Nested settings are undone in reverse order, so each one puts back what it found.
	~Setting () { (UIConfiguration::instance ().*set) (old); }
};

} // namespace

// The rows are successive ticks of one bar, so each expectation includes what earlier rows left
// behind. The right level of -20 dB, for instance, is still stored after the return to mono.
TEST (ConsoleMeters, TheLevelBarRedrawsOnlyForAVisibleChange)
{
	Gtk::Main::init_gtkmm_internals ();
	CountingCanvas canvas;
	MartenMeterBar* bar = sized (new MartenMeterBar (canvas.root ()), 8, 163);
	// Pins the level at which a hold counts as over, so that the rows with -3 and -3.001 dB lie on
	// either side of it.
	Setting<float> peak (&UIConfiguration::get_meter_peak, &UIConfiguration::set_meter_peak, -3.f);
	float const at6 = MartenMeterBar::level_to_position (-6);

	struct Tick {
		// The first six fields are the arguments of meter in order, the rest the state expected
		// after the call.
		float l, r, hl, hr;
		bool stereo, lamps;
		bool redraw;
		float level_left, level_right, over_left, over_right;
		char const* why;
	} const ticks[] = {
		{ -6, -1, -3, 0, false, true, true, at6, 0, 1, 0, "a level rises; a hold at the peak level is over" },
		{ -6.001f, -1, -3, 0, false, true, false, at6, 0, 1, 0, "a move of 0.002 or less is not kept" },
		{ -6, -20, -3.001f, 0, false, true, false, at6, 0, 0, 0,
		  "mono: the right side ignored; an over flag alone does not redraw" },
		{ -6, -20, -3, -3, true, false, true, at6, MartenMeterBar::level_to_position (-20), 0, 0,
		  "stereo: the right side shows; no over without the peak lamps" },
		{ -6, -20, -3, -3, false, true, true, at6, MartenMeterBar::level_to_position (-20), 1, 0,
		  "back to mono redraws though no level moved" },
		{ -90, 0, -90, 0, false, true, true, 0, MartenMeterBar::level_to_position (-20), 0, 0,
		  "below -80 dB the bar empties" },
	};
	for (Tick const& t : ticks) {
		// Taken anew for each tick. The comparison below asks whether there was a redraw, not how
		// many.
		int const before = canvas.redraws;
		bar->meter (t.l, t.r, t.hl, t.hr, t.stereo, t.lamps);
		EXPECT_EQ (canvas.redraws > before, t.redraw) << t.why;
		// Tight enough to show that the second tick was dropped: -6.001 dB would move the position
		// by about 0.00002, far more than this comparison forgives.
		EXPECT_FLOAT_EQ (bar->level_left, t.level_left) << t.why;
		EXPECT_FLOAT_EQ (bar->level_right, t.level_right) << t.why;
		EXPECT_EQ (bar->over_left, t.over_left) << t.why;
		EXPECT_EQ (bar->over_right, t.over_right) << t.why;
		EXPECT_EQ (bar->stereo, t.stereo) << t.why;
	}
}

/* The held-peak line on an empty bar: green, red once the hold reaches
 * "meter-peak" while the peak lamps are on, and gone while "meter-hold"
 * is below 1. */
TEST (ConsoleMeters, TheHeldPeakLineTurnsRedAtThePeakLevel)
{
	Gtk::Main::init_gtkmm_internals ();
	ImageCanvas canvas;
	MartenMeterBar* bar = sized (new MartenMeterBar (canvas.root ()), 8, 163);
	Setting<float> peak (&UIConfiguration::get_meter_peak, &UIConfiguration::set_meter_peak, -3.f);
	enum Line { None, Green, Red };
	// The third case has a hold well above the peak level, so green there can only be due to the
	// lamps being off.
	struct Case {
		float hold_setting, hold_db;
		bool lamps;
		Line line;
		char const* why;
	} const cases[] = {
		{ 100, -6, true, Green, "below the peak level" },
		{ 100, -3, true, Red, "exactly at the peak level" },
		{ 100, 2, false, Green, "without the peak lamps, whatever the level" },
		{ 0.5f, -3, true, None, "a hold below 1 draws no line" },
	};
	for (Case const& c : cases) {
		Setting<float> hold (&UIConfiguration::get_meter_hold, &UIConfiguration::set_meter_hold,
				     c.hold_setting);
		// Levels of -90 dB leave the bar empty, so the pixel sampled below belongs to the
		// held-peak line or to the background.
		bar->meter (-90, -90, c.hold_db, -90, false, c.lamps);
		// A fresh image per case; on a shared one the line of an earlier case would still be there
		// when none is expected.
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 8, 163);
		canvas.render (SorrelCanvas::Rect (0, 0, 8, 163), Cairo::Context::create (img));
		/* the 2-pixel line from (1 - hold) (H - 1.5), drawn half a pixel up */
		int const y = (int) floor ((1 - bar->hold_left) * (163 - 1.5) + 0.5);
		ASSERT_GT (y, 10) << c.why;
		uint32_t const p = ((uint32_t const*) (img->get_data () + y * img->get_stride ()))[4];
		int const red = (p >> 16) & 0xff, green = (p >> 8) & 0xff;
		// Red and green are told apart by their channels with wide margins, since antialiasing and
		// shading may change the exact colour. Dark in both counts as no line, so the background
		// need not be pure black.
		Line const got = red > 200 && green < 60   ? Red
				 : green > 100 && red < 60 ? Green
				 : red < 60 && green < 60  ? None
							   : Line (-1);
		EXPECT_EQ (got, c.line) << c.why << " (pixel " << std::hex << p << ")";
	}
}

TEST (ConsoleMeters, AReductionLampLightsBelowItsThreshold)
{
	Gtk::Main::init_gtkmm_internals ();
	CountingCanvas canvas;
	MartenReduxDot* dot = sized (new MartenReduxDot (canvas.root ()), 9, 7);
	// -0.2 dB as a linear gain is 0.977. The reading of 0.97 used below lies under it, 1.0 above
	// it.
	dot->threshold = pow (10, -0.2 / 20);
	dot->meter_redux ();
	EXPECT_FALSE (dot->lit) << "no control: nothing read";

	boost::shared_ptr<ReadOnlyControl> gain = reading (1.0);
	// The lamp reads the control it is handed, so an empty route is enough here.
	dot->set_route (boost::shared_ptr<Route> (), gain);
	dot->meter_redux ();
	EXPECT_FALSE (dot->lit) << "no reduction";
	int const before = canvas.redraws;
	gain->set_value_rt (0.97);
	dot->meter_redux ();
	EXPECT_TRUE (dot->lit) << "0.26 dB of reduction";
	EXPECT_EQ (canvas.redraws, before + 1);
	dot->meter_redux ();
	EXPECT_EQ (canvas.redraws, before + 1) << "no change, no redraw";
	dot->set_route (boost::shared_ptr<Route> (), boost::shared_ptr<ReadOnlyControl> ());
	// A reading of 1.0 would put the lamp out if it were still bound, so staying lit shows that
	// the old control is no longer read.
	gain->set_value_rt (1.0);
	dot->meter_redux ();
	EXPECT_TRUE (dot->lit) << "unbound: the last state stays";

	/* a plain lamp lights at or above its threshold */
	MartenMeterDot* lamp = sized (new MartenMeterDot (canvas.root ()), 9, 7);
	lamp->threshold = 0.5f;
	// The rows run on one lamp: below, exactly at and again below the threshold. The last one
	// shows that it goes out at once, without a hold.
	for (auto const& c :
	     { std::make_pair (0.49f, false), std::make_pair (0.5f, true), std::make_pair (0.2f, false) }) {
		lamp->meter (c.first);
		EXPECT_EQ (lamp->lit, c.second) << c.first;
	}
}

TEST (ConsoleMeters, TheNeedleAndTheCorrelationBandSettle)
{
	/* the needle meter loads the tape scale's emblem from the run tree */
	if (char const* res = getenv ("MZ_RESOURCES")) {
		setenv ("SORREL_DATA_PATH", res, 1);
	}
	Gtk::Main::init_gtkmm_internals ();
	CountingCanvas canvas;
	MartenPointerMeter* needle = sized (new MartenPointerMeter (canvas.root (), true), 100, 54);
	// The reading whose target is 0.5 on the loudness scale, as in the table of needle targets.
	boost::shared_ptr<ReadOnlyControl> loud = reading (pow (10, -1.701));
	needle->meter ();
	EXPECT_EQ (needle->needle, 0.f) << "unbound: idle";
	needle->set_route (boost::shared_ptr<Route> (), loud);
	// Each tick covers 70 % of what is left to the target: 0.35, then 0.35 + 0.7 * 0.15 = 0.455,
	// and so on. At 0.49595 the rest is 0.00405, less than 0.005, so the fifth tick leaves the
	// needle where it is.
	for (float const expected : { 0.35f, 0.455f, 0.4865f, 0.49595f, 0.49595f }) {
		needle->meter ();
		EXPECT_NEAR (needle->needle, expected, 2e-4);
	}
	int const still = canvas.redraws;
	needle->meter ();
	EXPECT_EQ (canvas.redraws, still) << "at rest within 0.005 of its target: no redraw";

	/* the lamp light, and with it the flicker count, only when not flat */
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 100, 54);
	// The counter is static and shared by all needle meters, so its absolute value depends on what
	// was drawn before.
	int const count = MartenPointerMeter::flicker_counter;
	needle->render (SorrelCanvas::Rect (0, 0, 100, 54), Cairo::Context::create (img));
	EXPECT_EQ (MartenPointerMeter::flicker_counter, count + 1);
	{
		// The inner block limits the flat setting to this one render.
		Setting<bool> flat (&UIConfiguration::get_flat_buttons, &UIConfiguration::set_flat_buttons, true);
		needle->render (SorrelCanvas::Rect (0, 0, 100, 54), Cairo::Context::create (img));
		EXPECT_EQ (MartenPointerMeter::flicker_counter, count + 1);
	}

	MartenPhaseMeter* phase = sized (new MartenPhaseMeter (canvas.root ()), 96, 14);
	boost::shared_ptr<ReadOnlyControl> low = reading (1), high = reading (1);
	// The band needs both controls. With one missing neither edge moves, even though the other has
	// a reading.
	phase->set_route (boost::shared_ptr<Route> (), low, boost::shared_ptr<ReadOnlyControl> ());
	phase->meter ();
	EXPECT_EQ (phase->low_position, 0.f) << "one control only: the band stays";
	phase->set_route (boost::shared_ptr<Route> (), low, high);
	// The band approaches its target over several ticks, so it gets twenty of them before the
	// comparison with a tolerance of 0.01.
	for (int i = 0; i < 20; ++i) {
		phase->meter ();
	}
	EXPECT_NEAR (phase->low_position, 1, 0.01);
	EXPECT_NEAR (phase->high_position, 1, 0.01);
	// Correlation runs from -1 to 1 and the band from 0 to 1, so full opposition settles at 0.
	// Going down from 1 also shows that the edges move both ways.
	low->set_value_rt (-1);
	high->set_value_rt (-1);
	for (int i = 0; i < 20; ++i) {
		phase->meter ();
	}
	EXPECT_NEAR (phase->low_position, 0, 0.01);
	EXPECT_NEAR (phase->high_position, 0, 0.01);
}

namespace {

/* the sizes a section or a widget goes through, and the box it reports */
template <class I>
void
check_sizes (I* item, CountingCanvas& canvas, char const* what)
{
	// Each check starts by setting a known rectangle, so it does not matter what size the item had
	// before.
	SorrelCanvas::Rect const plain (0, 0, 30, 20);
	item->set_size (plain);
	EXPECT_EQ (item->bounding_box (), plain) << what;
	int const before = canvas.redraws;
	item->set_size (plain);
	EXPECT_EQ (canvas.redraws, before) << what << ": the same rectangle announces no change";

	// Zero width with a height is not a point by is_point, which needs both sides to be zero.
	SorrelCanvas::Rect const thin (0, 0, 0, 20);
	item->set_size (thin);
	EXPECT_EQ (item->bounding_box (), thin) << what << ": no width is still a box";
	SorrelCanvas::Rect const point (5, 5, 5, 5);
	item->set_size (point);
	// The rectangle itself does follow to the point. Only the reported box stays behind, so rect
	// and bounding_box differ from here on.
	EXPECT_EQ (item->rect (), point) << what;
	EXPECT_EQ (item->bounding_box (), thin) << what << ": a single point keeps the box it had";
}

} // namespace

TEST (ConsoleStrip, ABoxOfNoWidthCountsButASinglePointIsIgnored)
{
	Gtk::Main::init_gtkmm_internals ();
	CountingCanvas canvas;
	TestStrip* s = new TestStrip (canvas.root (), 0);
	// The template argument is named, so the knob and the toggle below go through the MartenWidget
	// interface instead of their own types.
	check_sizes<MartenStrip> (s, canvas, "section");
	check_sizes<MartenWidget> (s->gain[0], canvas, "knob");
	check_sizes<MartenWidget> (s->comp_in, canvas, "toggle");
}

TEST (ConsoleStrip, AWidgetThatNamesNoReadingSaysSoWhenAskedToFollowOne)
{
	Gtk::Main::init_gtkmm_internals ();
	CountingCanvas canvas;
	TestStrip* s = new TestStrip (canvas.root (), 0);
	// One capture runs at a time, and fetching the text ends it. Each later start therefore comes
	// after the previous text was taken.
	testing::internal::CaptureStdout ();
	// The slate names no member through show_reading, so the base class has nowhere to store a
	// reading and prints the message instead.
	s->slate->update_display ();
	EXPECT_EQ (testing::internal::GetCapturedStdout (),
		   "MartenWidget::update_display  ... some widget needs to override this\n\n");
	/* widgets that follow a control stay quiet, bound or not */
	testing::internal::CaptureStdout ();
	// Called through base pointers, so the overrides run. The strip has no route, so this covers
	// the unbound case.
	for (MartenWidget* w : std::vector<MartenWidget*> { s->gain[0], s->fader, s->comp_in, s->mode, s->bus[0] }) {
		w->update_display ();
	}
	EXPECT_EQ (testing::internal::GetCapturedStdout (), "");
	/* and so do the meters, which meter () feeds */
	MartenMeterBar* bar = new MartenMeterBar (canvas.root ());
	MartenMeterDot* dot = new MartenMeterDot (canvas.root ());
	MartenReduxDot* redux = new MartenReduxDot (canvas.root ());
	testing::internal::CaptureStdout ();
	for (MartenWidget* w : std::vector<MartenWidget*> { bar, dot, redux }) {
		w->update_display ();
	}
	EXPECT_EQ (testing::internal::GetCapturedStdout (), "");
}

/* The needle meter's face and needle as drawn: the needle and the light
 * move with the reading; "flat-buttons" leaves out the shading, the light
 * and the glass, so the face is darker and no longer follows the light. */
TEST (ConsoleMeters, TheNeedleMetersFaceFollowsTheReadingAndFlatButtons)
{
	if (char const* res = getenv ("MZ_RESOURCES")) {
		setenv ("SORREL_DATA_PATH", res, 1);
	}
	Gtk::Main::init_gtkmm_internals ();
	CountingCanvas canvas;
	MartenPointerMeter* needle = sized (new MartenPointerMeter (canvas.root (), true), 100, 54);
	// Sets the needle directly and skips meter with its smoothing. The face goes first and the
	// live part over it; in the other order the face would cover the needle.
	auto draw = [&] (float at) {
		needle->needle = at;
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 100, 54);
		Cairo::RefPtr<Cairo::Context> ctx = Cairo::Context::create (img);
		needle->render_bg_top (ctx, true);
		needle->render (SorrelCanvas::Rect (0, 0, 100, 54), ctx);
		// Makes cairo finish pending drawing before the pixels are read straight from memory.
		img->flush ();
		return img;
	};
	/* summed brightness and changed pixels over the face */
	auto light = [] (Cairo::RefPtr<Cairo::ImageSurface> const& img) {
		long sum = 0;
		// Leaves out a border of four pixels on each side. The 4232 pixels left add up to 3237480
		// at most, which fits a long.
		for (int y = 4; y < 50; ++y) {
			uint32_t const* row = (uint32_t const*) (img->get_data () + y * img->get_stride ());
			for (int x = 4; x < 96; ++x) {
				sum += ((row[x] >> 16) & 0xff) + ((row[x] >> 8) & 0xff) + (row[x] & 0xff);
			}
		}
		return sum;
	};
	auto changed = [] (Cairo::RefPtr<Cairo::ImageSurface> const& a, Cairo::RefPtr<Cairo::ImageSurface> const& b) {
		int n = 0;
		for (int y = 0; y < 54; ++y) {
			uint32_t const* ra = (uint32_t const*) (a->get_data () + y * a->get_stride ());
			uint32_t const* rb = (uint32_t const*) (b->get_data () + y * b->get_stride ());
			for (int x = 0; x < 100; ++x) {
				// Compares whole pixel words, so a difference in a single channel counts as one
				// changed pixel.
				n += ra[x] != rb[x];
			}
		}
		return n;
	};
	// Sets the shaded look explicitly, so the result does not depend on the configured value.
	Setting<bool> lit (&UIConfiguration::get_flat_buttons, &UIConfiguration::set_flat_buttons, false);
	auto const low = draw (0), high = draw (1);
	EXPECT_GT (light (high), light (low)) << "the face glows brighter as the reading rises";
	// Lies inside the lifetime of the first setting and is destroyed before it, so the flag goes
	// back to false and then to its original value.
	Setting<bool> flat (&UIConfiguration::get_flat_buttons, &UIConfiguration::set_flat_buttons, true);
	auto const flat_low = draw (0), flat_high = draw (1);
	EXPECT_LT (light (flat_low), light (low)) << "no glow without the lamp";
	EXPECT_GT (changed (flat_low, flat_high), 20) << "the needle still moves";
	// With the light on, the face changes along with the needle. Fewer changed pixels when flat
	// show that the face stays still there.
	EXPECT_LT (changed (flat_low, flat_high), changed (low, high)) << "only the needle moves";
}
