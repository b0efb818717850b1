/* The knob kinds and their readouts on the slate. */
#include <cmath>
#include <cstdio>

#include "console/marten_vca_strips.h"
#include "console/marten_widgets.h"
#include "guikit/keyboard.h"
#include "strip/strip_view.h"

using namespace SORREL;

namespace {

/* linear between the points at 0, 0.3, 0.5, 0.7 and 1; below 0 the first
 * segment goes on, above 1 the last point holds. The tests at 0.3 and 0.7
 * are made in double precision, those at 0.5 and 1 in single. */
float
piecewise (float v, double const pts[5])
{
	// At v = 0.6 with the points 20, 50, 250, 1200, 3150, the third segment gives 250 + 0.1 * 950
	// / 0.2 = 725. At v = -0.1 the first one runs on down to 10.
	double const x = v;
	double r;
	if (v > 1.f) {
		r = pts[4];
	} else if (x > 0.7) {
		r = pts[3] + (x - 0.7) * (pts[4] - pts[3]) / 0.3;
	} else if (v > 0.5f) {
		r = pts[2] + (x - 0.5) * (pts[3] - pts[2]) / 0.2;
	} else if (x > 0.3) {
		r = pts[1] + (x - 0.3) * (pts[2] - pts[1]) / 0.2;
	} else {
		r = pts[0] + x * (pts[1] - pts[0]) / 0.3;
	}
	return (float) r;
}

// Writes up to 64 bytes, so buf must hold that many. The unit is picked before rounding: 1250
// reads "1.25k", while 999.96 still takes the plain form and reads "1000.0". Without with_gain, g
// is ignored.
void
format_hz (char* buf, float g, float F, bool with_gain)
{
	if (with_gain) {
		if (F >= 1000.f) {
			snprintf (buf, 64, "%2.1f @ %2.2fk", g, F * 0.001);
		} else {
			snprintf (buf, 64, "%2.1f @ %2.1f", g, F);
		}
	} else {
		if (F >= 1000.f) {
			snprintf (buf, 64, "%2.2fk", F * 0.001);
		} else {
			snprintf (buf, 64, "%2.1f", F);
		}
	}
}

} // namespace

/* MartenSendKnob */

MartenSendKnob::MartenSendKnob (SorrelCanvas::Container* parent, StripView* s, int n)
	: MartenKnob (parent)
	, strip (s)
	, send (n)
{
}

void
MartenSendKnob::slate_conversion_func (char* buf, float v)
{
	snprintf (buf, 64, "%3.1f", v);
}

/* MartenGainKnob */

void
MartenGainKnob::slate_conversion_func (char* buf, float v)
{
	// Maps the knob's 0 to 1 onto -14 to +14 with zero in the middle, so 0.75 reads "7.0".
	snprintf (buf, 64, "%3.1f", v * 28.f - 14.f);
}

/* Marten_Filter_Knob */

Marten_Filter_Knob::Marten_Filter_Knob (SorrelCanvas::Container* parent, int k)
	: MartenKnob (parent)
	, kind (k)
{
}

// The knob's middle lands on the third point: 250 for kind 0, 1600 for kind 1. Another kind gets a
// constant 20, whatever v is.
float
Marten_Filter_Knob::frequency (int kind, float v)
{
	static double const hp[5] = { 20, 50, 250, 1200, 3150 };
	static double const lp[5] = { 160, 400, 1600, 8000, 18000 };
	if (kind == 0) {
		return piecewise (v, hp);
	}
	if (kind == 1) {
		return piecewise (v, lp);
	}
	return 20.f;
}

void
Marten_Filter_Knob::slate_conversion_func (char* buf, float v)
{
	format_hz (buf, 0, frequency (kind, v), false);
}

/* MartenPanKnob */

MartenPanKnob::MartenPanKnob (SorrelCanvas::Container* parent)
	: MartenKnob (parent)
{
	inverted = true;
}

void
MartenPanKnob::slate_conversion_func (char* buf, float v)
{
	// The readout takes v as it comes, without regard to the inverted flag: 0 reads "-90.0", 0.5
	// reads "0.0" and 0.75 reads "45.0".
	snprintf (buf, 64, "%2.1f", v * 180.0 - 90.0);
}

bool
MartenPanKnob::own_press (GdkEventButton* ev)
{
	/* the strip's panner has no place in the console: the knob leads to it */
	MartenStrip* section = dynamic_cast<MartenStrip*> (parent ());
	// The order of the tests matters: the cast gives null when the parent is not a MartenStrip,
	// and mixer_strip () may be null too, so both are checked before the call. A false result
	// means that the press was not used here.
	return Guikit::Keyboard::is_edit_event (ev) && section && section->mixer_strip () &&
	       section->mixer_strip ()->pan_menu_press (ev);
}

/* Marten_EQ_Knob */

Marten_EQ_Knob::Marten_EQ_Knob (SorrelCanvas::Container* parent)
	: MartenKnob (parent)
	, band (0)
{
}

Marten_EQ_Knob::~Marten_EQ_Knob ()
{
	band_freq_control.reset ();
	band_gain_control.reset ();
	band_bell_control.reset ();
}

// Bell matters only for bands 0 and 3, where it narrows the range: band 0 at g = 1 gives 18.2 as a
// shelf and 12.8 as a bell. The middle of the knob is 0 dB in each table. An unknown band returns
// g unchanged.
float
Marten_EQ_Knob::band_gain_db (int band, float g, bool bell)
{
	static double const A[5] = { -14, -4, 0, 4, 14 };
	static double const B[5] = { -13.8f, -4, 0, 4, 13.8f };
	static double const C[5] = { -18.2f, -6, 0, 6, 18.2f };
	static double const D[5] = { -12.8f, -4, 0, 4, 12.8f };
	static double const E[5] = { -13, -4, 0, 4, 13 };
	switch (band) {
	case 0:
		return piecewise (g, bell ? D : C);
	case 1:
		return piecewise (g, E);
	case 2:
		return piecewise (g, A);
	case 3:
		return piecewise (g, bell ? B : C);
	default:
		return g;
	}
}

float
Marten_EQ_Knob::band_frequency (int band, float f, float g, bool bell)
{
	static double const F0[5] = { 40, 90, 280, 400, 600 };
	static double const F1[5] = { 200, 450, 1400, 2000, 3100 };
	static double const F2[5] = { 400, 900, 2800, 4000, 6000 };
	static double const F3[5] = { 900, 1800, 6000, 8000, 13000 };
	if ((band == 0 || band == 3) && !bell) {
		/* a shelf: the frequency from a model of the analogue circuit */
		float const k = (float) (0.11 + 0.78 * (1.0 - g));
		// The travel is reversed: a higher f lowers u, w and Rr, and so raises the frequency.
		float const u = 1.f - f;
		float w;
		// The two curves for w meet at u = 0.85, both near 0.715, so the readout doesn't jump
		// there. A change to one set of constants needs a matching change to the other.
		if (u < 0.85f) {
			w = (float) ((exp (5.148097086 * u) - 1.0) * 0.009110787);
		} else {
			float const t = (float) (6.666666666666666 * (u - 0.85f));
			float const t2 = t * t;
			w = (float) (-0.274678762 * t2 - 2.45459481 + 3.729273742 * u);
		}
		float const Rr = (float) (2400.0 + 50000.0 * w);
		float const root = sqrtf (1.f - k);
		if (band == 0) {
			float const F0s = (float) (357142857.14285713 / Rr * 0.15915493866300567);
			return k * root * F0s;
		}
		float const twoR = 2.f * Rr;
		float const F3s = (float) (178571428.57142857 / twoR * 0.15915493866300567);
		// With g = 0.5, k is 0.5; f = 0 then gives about 767 Hz and f = 1 about 16.7 kHz. As k
		// depends on g, turning the gain also moves a shelf's frequency.
		return F3s / (k * root);
	}
	switch (band) {
	case 0:
		return piecewise (f, F0);
	case 1:
		return piecewise (f, F1);
	case 2:
		return piecewise (f, F2);
	case 3:
		return piecewise (f, F3);
	default:
		return f;
	}
}

// Both numbers come from the same f, g and bell, so they describe one setting. Band 1 with f and g
// at 0.5 reads "0.0 @ 1.40k".
void
Marten_EQ_Knob::format (char* buf, int band, float f, float g, bool bell)
{
	format_hz (buf, band_gain_db (band, g, bell), band_frequency (band, f, g, bell), true);
}

// The knob's own value is ignored, because the text needs the frequency and the gain together,
// whichever of them is being turned. If either control is absent, buf is left as the caller passed
// it.
void
Marten_EQ_Knob::slate_conversion_func (char* buf, float)
{
	if (!band_freq_control || !band_gain_control) {
		return;
	}
	// A band without a bell control counts as a shelf.
	bool const bell = band_bell_control && band_bell_control->get_value () > 0;
	format (buf, band, (float) band_freq_control->get_value (), (float) band_gain_control->get_value (), bell);
}

/* MartenSpeedKnob */

bool
MartenSpeedKnob::format (char* buf, int m, float v)
{
	// Each curve is exponential, so equal turns multiply the value equally. Over v = 0 to 1, mode
	// 0 runs from 20 to 100 ms (about 45 at the middle), mode 1 from 3.2:1 to 10:1, mode 2 from 15
	// to 225 ms and mode 3 from 316 to 2000 ms. For other modes buf is not written and the result
	// is false.
	switch (m) {
	case 0:
		snprintf (buf, 64, "Attk: %3.0fms", (float) (20.0 * exp (1.609437912 * v)));
		return true;
	case 1: {
		float const L = logf (10.f) * 0.5f;
		snprintf (buf, 64, "Ratio: %3.1f:1", 10.f * expf (-L) * expf (L * v));
		return true;
	}
	case 2:
		snprintf (buf, 64, "Rels: %3.0fms", 15.f * expf (logf (15.f) * v));
		return true;
	case 3:
		snprintf (buf, 64, "Rels: %3.0fms", (float) (316.227 * exp (1.844439 * v)));
		return true;
	default:
		return false;
	}
}

void
MartenSpeedKnob::slate_conversion_func (char* buf, float v)
{
	if (!_stripable) {
		return;
	}
	boost::shared_ptr<AutomationControl> mode = _stripable->comp_mode_control ();
	if (!mode) {
		return;
	}
	// The cast cuts off the fraction, so 0.1 is added first: a mode stored as 1.9999999 still
	// becomes 2, not 1.
	format (buf, (int) (mode->get_value () + 0.1), v);
}
