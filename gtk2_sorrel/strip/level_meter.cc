/*
 * Turns engine levels in dB into bar lengths and keeps a row of FastMeter bars in step with the
 * watched PeakMeter. set_meter binds the engine meter and listens for changes of its channels and
 * type; these, like colour and some parameter changes, end in setup_meters, which repacks or
 * rebuilds the bars. update_meters then reads the levels, applies the deflection rule of the meter
 * type and moves the packed bars. The flag color_changed is the shared request for a rebuild: it
 * takes effect at the next setup_meters, which clears it. The two box classes at the end supply
 * the packing.
 */
#include "strip/level_meter.h"

#include <cmath>
#include <cstdlib>

#include "config/ui_configuration.h"
#include "guikit/gtk_ui.h"
#include "sorrel/decibels.h"
#include "sorrel/meter.h"
#include "sorrel/rc_configuration.h"

using namespace SORREL;
using SorrelWidgets::FastMeter;

namespace LevelMeterDeflection {

namespace {

/* the pieces shared by the two peak rules, before the division */
inline float
peak_pieces (float db)
{
	// Below -70 dB the bar is empty. The pieces that follow meet at their ends, so the bar never
	// jumps: 2.5 at -60 dB, 7.5 at -50, 15 at -40, 30 at -30 and 50 at -20.
	if (db < -70.f) {
		return 0.f;
	}
	if (db < -60.f) {
		return (db + 70.f) * 0.25f;
	}
	if (db < -50.f) {
		return (db + 60.f) * 0.5f + 2.5f;
	}
	if (db < -40.f) {
		return (db + 50.f) * 0.75f + 7.5f;
	}
	if (db < -30.f) {
		return (db + 40.f) * 1.5f + 15.f;
	}
	if (db < -20.f) {
		return (db + 30.f) * 2.f + 30.f;
	}
	// This piece has no upper limit: 0 dB gives 100 and +6 dB gives 115, the divisors of peak0 and
	// peak6, so both of them cut off higher levels before they call.
	return (db + 20.f) * 2.5f + 50.f;
}

} // namespace

float
peak6 (float db)
{
	// The largest single-precision value below 1. Under the limit, -18 dB gives 2 * 2.5 + 50 = 55,
	// and 55 / 115 = 0.478.
	if (db >= 6.f) {
		return 0.99999994f;
	}
	return peak_pieces (db) * (1.f / 115.f);
}

float
peak0 (float db)
{
	// The bar ends at 0 dB here, so the same level stands higher than with peak6: -18 dB gives 55
	// / 100 = 0.55.
	if (db >= 0.f) {
		return 1.f;
	}
	return peak_pieces (db) * (1.f / 100.f);
}

float
nordic (float db)
{
	// Linear over the 54 dB from -60 to -6: -18 dB gives 42 / 54 = 0.778, and from -6 dB up the
	// bar is full.
	if (db < -60.f) {
		return 0.f;
	}
	return std::min (1.f, (db + 60.f) * (1.f / 54.f));
}

float
din (float db)
{
	// A fourth root of the amplitude, shifted down and clipped to 0 .. 1. At -9 dB the coefficient
	// 0.355 gives a = 0.840, its fourth root is 0.957 and the result 0.777.
	float const a = 2.3676f * dB_to_coefficient (db);
	float const r = sqrtf (sqrtf (a)) - 0.1803f;
	return std::max (0.f, std::min (1.f, r));
}

float
iec2 (float db)
{
	// Linear from -30 dB up to a full bar at -4 dB, proportional to the amplitude below. The two
	// parts meet at -30 dB, where both give 0.0714 (2 / 28).
	if (db >= -30.f) {
		return std::min (1.f, (db + 32.f) * (1.f / 28.f));
	}
	return 2.2587698f * dB_to_coefficient (db);
}

float
vu (float db)
{
	// Proportional to the amplitude: -20 dB gives 0.677, and the bar is full from about -16.6 dB.
	return std::min (1.f, 6.77165f * dB_to_coefficient (db));
}

float
k (float db, int kk)
{
	// d is K + 45, so that 0 dB fills the bar, and f is 500 / d, so that both parts meet at y =
	// -40 (5 / 65 = 0.0769 for K20). Any kk other than 14 or 12 takes the values of K20.
	float d = 65.f, f = 7.6923075f;
	if (kk == 14) {
		d = 59.f;
		f = 8.474576f;
	} else if (kk == 12) {
		d = 57.f;
		f = 8.77193f;
	}
	float const y = db + (float) kk;
	if (y >= -40.f) {
		return std::min (1.f, (y + 45.f) * (1.f / d));
	}
	return f * dB_to_coefficient (y);
}

float
line_up_offset (int v)
{
	// The settings are compared as plain numbers; 2 and unknown values take the default. The same
	// numbering picks the first colour stop in bar_colours, so the two have to change together.
	switch (v) {
	case 0:
		return 6.f;
	case 1:
		return 2.f;
	case 3:
		return -3.f;
	default:
		return 0.f;
	}
}

float
din_offset (int v)
{
	switch (v) {
	case 0:
		return 9.f;
	case 1:
		return 5.f;
	case 3:
		return 0.f;
	default:
		return 3.f;
	}
}

float
vu_offset (int v)
{
	switch (v) {
	case 1:
		return -2.f;
	case 2:
		return -6.f;
	case 3:
		return -10.f;
	default:
		return 0.f;
	}
}

} // namespace LevelMeterDeflection

namespace D = LevelMeterDeflection;

LevelMeterBase::LevelMeterBase (Session* s, Kiln::EventLoop::InvalidationRecord* ir, FastMeter::Orientation o)
	: parent_invalidator (ir)
	, _meter_orientation (o)
{
	// Both configurations report to parameter_changed. The engine's signal is passed through the
	// GUI event loop, because parameter_changed aborts on any other thread; the sigc connections
	// end by themselves, as this object is a sigc::trackable.
	set_session (s);
	if (SORREL::Config) {
		SORREL::Config->ParameterChanged.connect (
			_parameter_connection, parent_invalidator, [this] (std::string k) { parameter_changed (k); },
			Guikit::UI::instance ());
	}
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &LevelMeterBase::parameter_changed));
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &LevelMeterBase::color_handler));
}

LevelMeterBase::~LevelMeterBase ()
{
	// No handler may run once the bars are being deleted, so the connections go first. The bars
	// are deleted without unpack_all, since mtr_remove is pure virtual again by the time this
	// destructor runs.
	_configuration_connection.disconnect ();
	_meter_type_connection.disconnect ();
	_parameter_connection.disconnect ();
	for (MeterInfo& m : meters) {
		delete m.meter;
	}
	meters.clear ();
}

void
LevelMeterBase::set_meter (PeakMeter* m)
{
	// The old meter's signals are dropped before the pointer changes. The meter is not owned, and
	// null is allowed: setup_meters then unpacks the bars and update_meters returns 0.
	_configuration_connection.disconnect ();
	_meter_type_connection.disconnect ();
	_meter = m;
	// The new meter may match the old one in channels, type and size, and setup_meters would then
	// return early. The bars themselves wait for that call.
	color_changed = true;
	if (_meter) {
		_meter->ConfigurationChanged.connect (
			_configuration_connection, parent_invalidator,
			[this] (ChanCount in, ChanCount out) { configuration_changed (in, out); },
			Guikit::UI::instance ());
		_meter->MeterTypeChanged.connect (
			_meter_type_connection, parent_invalidator, [this] (MeterType t) { meter_type_changed (t); },
			Guikit::UI::instance ());
	}
}

void
LevelMeterBase::parameter_changed (std::string p)
{
	if (Guikit::UI::instance () && !Guikit::UI::instance ()->caller_is_self ()) {
		abort (); // only a wrong connection gets here
	}
	UIConfiguration& c = UIConfiguration::instance ();
	if (p == "meter-hold") {
		for (MeterInfo& m : meters) {
			if (m.meter) {
				// The hold count can be changed on a living bar, unlike the colours and style
				// flags, which are passed to its constructor and so need a rebuild.
				m.meter->set_hold_count ((long) c.get_meter_hold ());
			}
		}
	} else if (p == "meter-line-up-level" || p == "meter-style-led") {
		color_changed = true;
		setup_meters (meter_length, regular_meter_width, thin_meter_width);
	} else if (p == "meter-peak") {
		for (MeterInfo& m : meters) {
			// With the stored peak gone, the next finite level counts as a new peak in
			// update_meters, which compares it with the new threshold and sets the highlight
			// afresh.
			m.max_peak = -INFINITY;
		}
	}
}

void
LevelMeterBase::configuration_changed (ChanCount, ChanCount)
{
	setup_meters (meter_length, regular_meter_width, thin_meter_width);
}

void
LevelMeterBase::meter_type_changed (MeterType)
{
	setup_meters (meter_length, regular_meter_width, thin_meter_width);
}

void
LevelMeterBase::color_handler ()
{
	color_changed = true;
	setup_meters (meter_length, regular_meter_width, thin_meter_width);
}

float
LevelMeterBase::update_meters ()
{
	// The value returned is the highest peak of the packed bars since the last clear_meters, not
	// that of this call alone.
	if (!_meter) {
		return 0.f;
	}
	UIConfiguration& c = UIConfiguration::instance ();
	uint32_t const n_midi = _meter->input_streams ().n_midi ();
	uint32_t n = 0;
	for (MeterInfo& m : meters) {
		// The channel number advances for unpacked entries too, so that index and engine channel
		// stay the same.
		uint32_t const chn = n++;
		if (!m.packed) {
			continue;
		}
		float const mpeak = _meter->meter_level (chn, MeterMaxPeak);
		// The highlight is looked at when the channel's peak rises, so a lit bar stays lit when
		// the level falls.
		if (mpeak > m.max_peak) {
			m.max_peak = mpeak;
			m.meter->set_highlight (mpeak >= c.get_meter_peak ());
		}
		if (mpeak > max_peak) {
			max_peak = mpeak;
		}
		// MIDI channels come first, and their level goes to the bar as it is, without a deflection
		// rule or offset.
		if (chn < n_midi) {
			m.meter->set (_meter->meter_level (chn, MeterPeak));
			continue;
		}
		MeterType const t = _meter->meter_type ();
		float const v = _meter->meter_level (chn, t);
		float const line_up = D::line_up_offset ((int) c.get_meter_line_up_level ());
		switch (t) {
		case MeterPeak:
			m.meter->set (D::peak6 (v));
			break;
		case MeterPeak0dB:
			m.meter->set (D::peak0 (v));
			break;
		case MeterIEC1NOR:
			m.meter->set (D::nordic (v + line_up));
			break;
		case MeterIEC1DIN:
			m.meter->set (D::din (v + D::din_offset ((int) c.get_meter_line_up_din ())));
			break;
		case MeterIEC2BBC:
		case MeterIEC2EBU:
			m.meter->set (D::iec2 (v + line_up));
			break;
		case MeterVU:
			// Both offsets are added before the rule: a level of -18 with VU standard 1 (-2) and
			// line-up 2 (0) becomes -20, which is the 0 mark of the VU scale.
			m.meter->set (D::vu ((v + D::vu_offset ((int) c.get_meter_vu_standard ())) + line_up));
			break;
		case MeterK20:
		case MeterK14:
		case MeterK12: {
			int const kk = t == MeterK20 ? 20 : t == MeterK14 ? 14 : 12;
			// The bar takes two values here, the level of the type itself and the peak, both
			// through the same rule so that they can be compared on one scale.
			m.meter->set (D::k (v, kk), D::k (_meter->meter_level (chn, MeterPeak), kk));
			break;
		}
		default:
			m.meter->set (D::peak6 (v), D::peak6 (_meter->meter_level (chn, MeterPeak)));
			break;
		}
	}
	return max_peak;
}

void
LevelMeterBase::bar_colours (bool midi, MeterType t, int clr[10], float stp[4]) const
{
	UIConfiguration& c = UIConfiguration::instance ();
	auto col = [&c] (std::string const& name) { return (int) c.color (name); };
	// Stops are fractions of the bar times 115, whatever the type; 57.5 is the middle.
	auto set_stops = [stp] (float a, float b, float cc, float d) {
		stp[0] = a;
		stp[1] = b;
		stp[2] = cc;
		stp[3] = d;
	};
	auto numbered = [&] (char const* const* names) {
		for (int i = 0; i < 10; ++i) {
			clr[i] = col (names[i]);
		}
	};
	static char const* const plain[10] = { "meter color0", "meter color1", "meter color2", "meter color3",
					       "meter color4", "meter color5", "meter color6", "meter color7",
					       "meter color8", "meter color9" };
	if (midi) {
		static char const* const m[10] = { "midi meter color0", "midi meter color1", "midi meter color2",
						   "midi meter color3", "midi meter color4", "midi meter color5",
						   "midi meter color6", "midi meter color7", "midi meter color8",
						   "midi meter color9" };
		numbered (m);
		set_stops (115.f * .25f, 115.f * .50f, 115.f * .78125f, 115.f * .875f);
		return;
	}
	int const line_up = (int) c.get_meter_line_up_level ();
	switch (t) {
	case MeterIEC2BBC:
		for (int i = 0; i < 10; ++i) {
			clr[i] = col ("meter color BBC");
		}
		set_stops (115.f, 115.f, 115.f, 115.f);
		break;
	case MeterIEC2EBU: {
		static char const* const n[10] = { "meter color0", "meter color1", "meter color1", "meter color1",
						   "meter color4", "meter color5", "meter color9", "meter color9",
						   "meter color9", "meter color9" };
		numbered (n);
		// iec2 at -24, -18, -9 and -4 dB: (-24 + 32) / 28 * 115 = 32.86. A change of the
		// deflection rule needs new numbers here.
		set_stops (32.857143f, 57.5f, 94.464287f, 115.f);
		break;
	}
	case MeterIEC1NOR: {
		static char const* const n[10] = { "meter color2", "meter color2", "meter color2", "meter color3",
						   "meter color4", "meter color5", "meter color9", "meter color9",
						   "meter color9", "meter color9" };
		numbered (n);
		// nordic at -30, -18, -12 and -9 dB: 30 / 54 * 115 = 63.89.
		set_stops (63.888893f, 89.44444f, 102.22222f, 108.61111f);
		break;
	}
	case MeterIEC1DIN: {
		static char const* const n[10] = { "meter color1", "meter color1", "meter color1", "meter color1",
						   "meter color6", "meter color7", "meter color6", "meter color7",
						   "meter color8", "meter color9" };
		numbered (n);
		set_stops (115.f * D::din (-29.f), 115.f * D::din (-18.f), 115.f * D::din (-15.f),
			   115.f * D::din (-9.f));
		break;
	}
	case MeterVU: {
		static char const* const n[10] = { "meter color1", "meter color1", "meter color1", "meter color1",
						   "meter color1", "meter color1", "meter color6", "meter color6",
						   "meter color6", "meter color6" };
		numbered (n);
		set_stops (115.f * D::vu (-26.f), 115.f * D::vu (-23.f), 77.87397f, 115.f * D::vu (-18.f));
		break;
	}
	case MeterK20:
	case MeterK14:
	case MeterK12: {
		int const k[10] = { (int) 0x008800ff, (int) 0x008800ff, (int) 0x00ff00ff, (int) 0x00ff00ff,
				    (int) 0xffff00ff, (int) 0xffff00ff, (int) 0xffff00ff, (int) 0xffff00ff,
				    (int) 0xff0000ff, (int) 0xff0000ff };
		std::copy (k, k + 10, clr);
		if (t == MeterK20) {
			// For the three K types the stops lie at -20, 0, +2 and +4 on the type's own scale,
			// that is after K is added: (-20 + 45) / 65 * 115 = 44.23 for K20.
			set_stops (44.23077f, 79.61539f, 83.15385f, 86.69231f);
		} else if (t == MeterK14) {
			set_stops (48.728813f, 87.71187f, 91.61017f, 95.50848f);
		} else {
			set_stops (50.438595f, 90.789474f, 94.82456f, 98.85965f);
		}
		break;
	}
	case MeterPeak0dB: {
		numbered (plain);
		// The first stop is the line-up level by peak0: -24 dB for setting 0 (42 / 100 * 115 =
		// 48.3), -20 for 1, -15 for 3, else -18. The others are at -9, -3 and 0 dB.
		float const s = line_up == 0 ? 48.3f : line_up == 1 ? 57.5f : line_up == 3 ? 71.875f : 63.25f;
		set_stops (s, 89.125f, 106.375f, 115.f);
		break;
	}
	default: {
		numbered (plain);
		// The same levels by peak6, whose divisor cancels the 115: -18 dB is simply 55.
		float const s = line_up == 0 ? 42.f : line_up == 1 ? 50.f : line_up == 3 ? 62.5f : 55.f;
		set_stops (s, 77.5f, 92.5f, 100.f);
		break;
	}
	}
}

void
LevelMeterBase::unpack_all ()
{
	// The bars leave the box but are kept, so setup_meters can pack them again without building
	// new ones.
	for (MeterInfo& m : meters) {
		if (m.packed) {
			mtr_remove (*m.meter);
			m.packed = false;
		}
	}
	// A count of 0 can't match a later channel count, so the early return in setup_meters isn't
	// taken after an unpack.
	meter_count = 0;
}

void
LevelMeterBase::setup_meters (int len, int initial_width, int thin_width)
{
	if (!_meter) {
		unpack_all ();
		return;
	}
	MeterType const type = _meter->meter_type ();
	uint32_t const nmidi = _meter->input_streams ().n_midi ();
	uint32_t const nmeters = _meter->input_streams ().n_total ();
	regular_meter_width = (guint16) initial_width;
	thin_meter_width = (guint16) thin_width;
	meter_length = len;
	if (nmeters == 0) {
		unpack_all ();
		return;
	}
	float const scale = UIConfiguration::instance ().get_ui_scale ();
	// With a thin width of 2 and a scale of 1.5, three channels get bars 3 pixels wide.
	gint16 const width = (gint16) lrintf ((float) (nmeters <= 2 ? regular_meter_width : thin_meter_width) * scale);

	// Looking at the first bar is enough, as the packed bars share one width and length.
	if (!meters.empty () && nmidi == midi_count && nmeters == meter_count && meters[0].width == width &&
	    meters[0].length == len && !color_changed && type == visible_meter_type) {
		return;
	}
	unpack_all ();
	while (meters.size () < nmeters) {
		meters.push_back (MeterInfo ());
	}

	UIConfiguration& c = UIConfiguration::instance ();
	// mtr_pack fills the box from its far end, so the last channel goes in first and channel 0
	// ends up leftmost or topmost.
	for (int32_t n = (int32_t) nmeters - 1; n >= 0; --n) {
		MeterInfo& m = meters[n];
		int const styleflags = c.get_meter_style_led () ? 3 : 1;
		int const b0 = (int) c.color ("meter background bottom");
		int const b1 = (int) c.color ("meter background top");
		int clr[10];
		float stp[4];
		bar_colours ((uint32_t) n < nmidi, type, clr, stp);

		// A changed number of MIDI channels can turn a MIDI bar into an audio bar, so it calls for
		// new colours even at the same size.
		if (m.width != width || m.length != len || color_changed || type != visible_meter_type ||
		    nmidi != midi_count) {
			// A peak already signalled survives the exchange of the bar.
			bool const hl = m.meter ? m.meter->get_highlight () : false;
			m.packed = false;
			delete m.meter;
			m.meter = new FastMeter ((long) c.get_meter_hold (), width, _meter_orientation, len, clr[0],
						 clr[1], clr[2], clr[3], clr[4], clr[5], clr[6], clr[7], clr[8], clr[9],
						 b0, b1, (int) 0x991122ff, (int) 0x551111ff, stp[0], stp[1], stp[2],
						 stp[3], styleflags);
			m.meter->set_highlight (hl);
			m.width = width;
			m.length = len;
			m.meter->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
			m.meter->signal_button_press_event ().connect (
				sigc::mem_fun (*this, &LevelMeterBase::meter_button_press), false);
			m.meter->signal_button_release_event ().connect (
				sigc::mem_fun (*this, &LevelMeterBase::meter_button_release), false);
		}
		mtr_pack (*m.meter);
		m.packed = true;
		// The limit counts audio bars alone, and 0 means none: with a limit of 2 and one MIDI
		// channel, bars 0 to 2 show and bar 3 is hidden. Hidden bars stay packed and are still
		// updated.
		if (max_visible_meters != 0 && (uint32_t) n >= max_visible_meters + nmidi) {
			m.meter->hide ();
		} else {
			m.meter->show_all ();
		}
	}
	// These are stored after the loop, because it compares each bar with the previous state.
	color_changed = false;
	visible_meter_type = type;
	midi_count = nmidi;
	meter_count = nmeters;
}

void
LevelMeterBase::set_max_audio_meter_count (unsigned int cnt)
{
	if (cnt == max_visible_meters) {
		return;
	}
	// A changed limit alone would not get past the early return of setup_meters.
	color_changed = true;
	max_visible_meters = cnt;
	setup_meters (meter_length, regular_meter_width, thin_meter_width);
}

bool
LevelMeterBase::meter_button_press (GdkEventButton* ev)
{
	boost::optional<bool> r = ButtonPressed (ev); /* EMIT SIGNAL */
	return (bool) r;
}

bool
LevelMeterBase::meter_button_release (GdkEventButton* ev)
{
	if (ev->button == 1) {
		// The highlights stay as they are here; with the stored peaks gone, update_meters sets
		// them again from the next peak it takes up.
		clear_meters (false);
	}
	ButtonReleased (ev); /* EMIT SIGNAL */
	return true;
}

void
LevelMeterBase::clear_meters (bool reset_highlight)
{
	// Bars kept but not packed are cleared as well, so no old peak returns with them.
	for (MeterInfo& m : meters) {
		if (m.meter) {
			m.meter->clear ();
			if (reset_highlight) {
				m.meter->set_highlight (false);
			}
		}
		m.max_peak = -INFINITY;
	}
	max_peak = -INFINITY;
}

void
LevelMeterBase::hide_meters ()
{
	unpack_all ();
}

LevelMeterHBox::LevelMeterHBox (Session* s)
	: LevelMeterBase (s, invalidator (*this), FastMeter::Vertical)
{
	set_spacing (1);
	show ();
}

LevelMeterHBox::~LevelMeterHBox () {}

void
LevelMeterHBox::mtr_pack (Gtk::Widget& w)
{
	// Neither expanded nor filled, so a bar keeps the width it was built with. Packing from the
	// end matches the downward loop in setup_meters.
	pack_end (w, false, false);
}

void
LevelMeterHBox::mtr_remove (Gtk::Widget& w)
{
	remove (w);
}

LevelMeterVBox::LevelMeterVBox (Session* s)
	: LevelMeterBase (s, invalidator (*this), FastMeter::Horizontal)
{
	set_spacing (1);
	show ();
}

LevelMeterVBox::~LevelMeterVBox () {}

void
LevelMeterVBox::mtr_pack (Gtk::Widget& w)
{
	// Packed from the bottom up, which puts channel 0 at the top.
	pack_end (w, false, false);
}

void
LevelMeterVBox::mtr_remove (Gtk::Widget& w)
{
	remove (w);
}
