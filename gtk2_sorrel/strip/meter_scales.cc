/*
 * Holds the drawn scale of each meter type as one table of levels, labels and colours, and paints
 * ticks and labels from it beside the bars. An expose handler goes through expose_cached, which
 * looks the pattern up by widget name, meter type and channel kinds and calls render_ticks or
 * render_metrics on a miss. Levels are placed by the same LevelMeterDeflection rules that move the
 * bars, so marks and bars line up. The patterns keep the size, colours and settings of the moment
 * they were rendered, so a change in any of these needs meter_clear_pattern_cache, which also asks
 * for the redraw.
 */
#include "strip/meter_scales.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "guikit/colors.h"
#include "strip/level_meter.h"

using namespace SORREL;
namespace D = LevelMeterDeflection;

namespace SorrelMeter {

sigc::signal<void> ResetAllPeakDisplays;
sigc::signal<void, SORREL::Route*> ResetRoutePeakDisplays;
sigc::signal<void, SORREL::RouteGroup*> ResetGroupPeakDisplays;
// Emitted by meter_clear_pattern_cache, so that widgets repaint and fill the cache again.
sigc::signal<void> RedrawMetrics;
sigc::signal<void, int, SORREL::RouteGroup*, SORREL::MeterType> SetMeterTypeMulti;

namespace {

// Areas of equal name, type and channel kinds share one pattern. The size is not part of the key:
// a pattern keeps the size of the window it was first rendered for until it is cleared.
struct MeterMatricsMapKey {
	std::string name;
	int type;
	int data_types;
	// A strict order over all three members, as std::map needs; a member left out would make
	// different scales share a pattern.
	bool operator<(MeterMatricsMapKey const& o) const
	{
		if (name != o.name) {
			return name < o.name;
		}
		if (type != o.type) {
			return type < o.type;
		}
		return data_types < o.data_types;
	}
};

typedef std::map<MeterMatricsMapKey, Cairo::RefPtr<Cairo::Pattern>> PatternMap;
// Ticks and labels are cached apart because the same key can occur in both.
PatternMap ticks_patterns;
PatternMap metric_patterns;

// Taller areas are drawn in full, but their scale takes up the top 1026 pixels.
int const max_pattern_metric_size = 1026;

bool
ends_with (std::string const& s, std::string const& tail)
{
	return s.size () >= tail.size () && s.compare (s.size () - tail.size (), tail.size (), tail) == 0;
}

// The results are single bits, so meter_clear_pattern_cache can take a mask: 1 for names ending in
// Left, 2 for Right, 4 for the rest, 7 for all of them.
int
name_class (std::string const& n)
{
	if (ends_with (n, "Right")) {
		return 2;
	}
	if (ends_with (n, "Left")) {
		return 1;
	}
	return 4;
}

MeterMatricsMapKey
make_key (Gtk::DrawingArea* area, MeterType type, std::vector<DataType> const& types)
{
	// One bit per kind of channel, so order and repeats in types make no difference to the key.
	int bits = 0;
	for (DataType const& d : types) {
		if (d.symbol () != DataType::NIL) {
			bits |= 1 << (uint32_t) d;
		}
	}
	return MeterMatricsMapKey { area->get_name (), (int) type, bits };
}

void
set_source (Cairo::RefPtr<Cairo::Context> const& cr, Gdk::Color const& c)
{
	cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
}

struct Mark {
	float level;
	float width;
};

// The level is where the label is drawn, the text what the meter type calls that level: K20 prints
// " 0" at -20.
struct Label {
	float level;
	char const* text;
};

/* Everything a meter type's scale is drawn from. */
struct Scale {
	MeterType type;
	char const* name;       // untranslated
	char const* short_name; // in the scale's corner
	char const* bg;         // theme colours; no bg: the widget's own
	char const* fg;
	// Has to be the rule that update_meters applies for the type, or the bar would not meet its
	// marks. The configured offsets are added to the level there and are no part of the scale.
	float (*fraction) (float db);
	/* the peak colour at and above peak_from and at the levels peak_at,
	 * else the given one; the K types instead go red from red_from,
	 * yellow from yellow_from and green below (red_from NAN: not K) */
	float peak_from;
	std::vector<float> peak_at;
	// NAN also serves as "no such limit", since a comparison with NAN is false.
	float red_from;
	float yellow_from;
	std::vector<Mark> ticks;
	/* a tick at the configured line-up level, labelled when the scale
	 * shows audio alone, as are the labels of alone */
	bool line_up;
	std::vector<Label> labels;
	std::vector<Label> alone;
	/* which MIDI labels go beside audio; -1 leaves the caller's */
	int midi_selector;
	/* the red stripe of a bar scale, as fractions; NAN none */
	float zone_low;
	float zone_high;
};

float
k20 (float db)
{
	return D::k (db, 20);
}

float
k14 (float db)
{
	return D::k (db, 14);
}

float
k12 (float db)
{
	return D::k (db, 12);
}

/* rows of a width followed by the levels of the ticks that have it */
std::vector<Mark>
marks (std::initializer_list<std::initializer_list<float>> widths_and_levels)
{
	std::vector<Mark> m;
	// A row needs at least its width, which is read unchecked: { .5f, 5, 4 } gives the marks 5 and
	// 4, both half a pixel wide.
	for (auto const& row : widths_and_levels) {
		auto i = row.begin ();
		float const w = *i++;
		for (; i != row.end (); ++i) {
			m.push_back ({ *i, w });
		}
	}
	return m;
}

// The entries are filled by position, so a new or moved member of Scale has to be followed in both
// lambdas and in each entry written out below.
std::vector<Scale>
build_scales ()
{
	float const none = NAN;
	std::vector<Mark> const peak_ticks =
		marks ({ { .5f, -1, -2, -4, -6, -7, -8, -11, -12, -13, -14, -16, -17, -19, -60 },
			 { 1, -3, -5, -9, -10, -15, -18, -20, -30, -40, -50 } });
	// The +6 dB scales are the 0 dB scale with ticks above 0 dB put in front and one more label,
	// +3.
	std::vector<Mark> dbfs6_ticks = marks ({ { .5f, 5, 4, 2, 1 }, { 1, 3, 0 } });
	dbfs6_ticks.insert (dbfs6_ticks.end (), peak_ticks.begin (), peak_ticks.end ());
	std::vector<Label> const dbfs_labels = { { -50, "-50" }, { -40, "-40" }, { -30, "-30" },
						 { -20, "-20" }, { -18, "-18" }, { -10, "-10" },
						 { -5, "-5" },   { -3, "-3" },   { 0, "+0" } };
	std::vector<Label> dbfs6_labels = dbfs_labels;
	dbfs6_labels.push_back ({ 3, "+3" });
	std::vector<Label> const dbfs_alone = { { -15, "-15" } };
	auto dbfs6 = [&] (MeterType t, char const* name) {
		return Scale { t,    name, "dBFS",      0,    "meterstrip dpm fg", D::peak6,   0,  { -9 },
			       none, none, dbfs6_ticks, true, dbfs6_labels,        dbfs_alone, -1, none,
			       none };
	};
	// Yellow starts 4 dB below red, which is the type's own 0: K20 is red from -16 and yellow from
	// -20. The selector 0 means no MIDI labels beside a K scale.
	auto k = [&] (MeterType t, char const* name, char const* short_name, float (*f) (float), float red_from,
		      std::vector<Mark> ticks, std::vector<Label> labels) {
		return Scale { t,
			       name,
			       short_name,
			       "meterstrip dpm bg",
			       "meterstrip dpm fg",
			       f,
			       none,
			       {},
			       red_from,
			       red_from - 4,
			       ticks,
			       false,
			       labels,
			       {},
			       0,
			       none,
			       none };
	};
	// The first entry has to stay first, as scale_of falls back on it. N_ marks the names for
	// translation and leaves them as they are; meter_type_string translates them.
	return {
		dbfs6 (MeterType (0), N_ ("???")),
		dbfs6 (MeterPeak, N_ ("Peak (+6dBFS)")),
		dbfs6 (MeterKrms, N_ ("RMS + Peak")),
		{ MeterPeak0dB,
		  N_ ("Peak (0dBFS)"),
		  "dBFS",
		  0,
		  "meterstrip dpm fg",
		  D::peak0,
		  0,
		  { -9 },
		  none,
		  none,
		  peak_ticks,
		  true,
		  dbfs_labels,
		  dbfs_alone,
		  4,
		  none,
		  none },
		k (MeterK20, N_ ("K20/RMS"), "K20", k20, -16,
		   marks ({ { 1, 0, -5, -10, -14, -17, -20, -23, -26, -30, -40, -50, -60 }, { .8f, -16 } }),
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
		     { 0, "+20" } }),
		k (MeterK14, N_ ("K14/RMS"), "K14", k14, -10,
		   marks ({ { 1, 0, -4, -8, -11, -14, -17, -20, -24, -34, -44, -54 }, { .8f, -10 } }),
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
		     { 0, "+14" } }),
		k (MeterK12, N_ ("K12/RMS"), "K12", k12, -8,
		   marks ({ { 1, 0, -3, -6, -9, -12, -15, -18, -22, -32, -42, -52 }, { .8f, -8 } }),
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
		     { 0, "+12" } }),
		{ MeterIEC1DIN,
		  N_ ("IEC1/DIN"),
		  "DIN",
		  "meterstrip ppm bg",
		  "meterstrip ppm fg",
		  D::din,
		  none,
		  { -9, -15, -18 },
		  none,
		  none,
		  marks ({ { 1, -4, -9, -14, -19, -29, -39, -49, -59 },
			   { .5f, -3, -5, -6, -7, -8, -10, -11, -12, -13, -24, -34, -54 },
			   { .8f, -15, -18 } }),
		  false,
		  { { -59, "-50" },
		    { -39, "-30" },
		    { -29, "-20" },
		    { -19, "-10" },
		    { -14, "-5" },
		    { -9, "0" },
		    { -4, "+5" } },
		  {},
		  2,
		  D::din (-9.f),
		  std::min (1.f, D::din (0.f)) },
		{ MeterIEC1NOR,
		  N_ ("IEC1/Nordic"),
		  "NOR",
		  "meterstrip ppm bg",
		  "meterstrip ppm fg",
		  D::nordic,
		  none,
		  {},
		  none,
		  none,
		  marks ({ { 1, -9, -12, -18, -24, -30, -36, -42, -48, -54, -60 },
			   { .5f, -6, -15, -21, -27, -33, -39, -45, -51, -57 } }),
		  false,
		  { { -54, "-36" },
		    { -48, "-30" },
		    { -42, "-24" },
		    { -36, "-18" },
		    { -30, "-12" },
		    { -24, "-6" },
		    { -18, "TST" },
		    { -12, "+6" },
		    { -9, "+9" } },
		  {},
		  0,
		  0.8888889f,
		  1.f },
		{ MeterIEC2BBC,
		  N_ ("IEC2/BBC"),
		  "BBC",
		  "meterstrip ppm bg",
		  "meterstrip ppm fg",
		  D::iec2,
		  none,
		  {},
		  none,
		  none,
		  marks ({ { 1, -6, -10, -14, -18, -22, -26, -30 } }),
		  false,
		  { { -30, " 1 " },
		    { -26, " 2 " },
		    { -22, " 3 " },
		    { -18, " 4 " },
		    { -14, " 5 " },
		    { -10, " 6 " },
		    { -6, " 7 " } },
		  {},
		  3,
		  none,
		  none },
		{ MeterIEC2EBU,
		  N_ ("IEC2/EBU"),
		  "EBU",
		  "meterstrip ppm bg",
		  "meterstrip ppm fg",
		  D::iec2,
		  none,
		  {},
		  none,
		  none,
		  marks ({ { 1, -6, -10, -14, -18, -22, -26, -30 },
			   { .5f, -8, -12, -16, -20, -24, -28 },
			   { .8f, -9 } }),
		  false,
		  { { -30, "-12" },
		    { -26, "-8" },
		    { -22, "-4" },
		    { -18, "TST" },
		    { -14, "+4" },
		    { -10, "+8" },
		    { -6, "+12" } },
		  {},
		  3,
		  none,
		  none },
		{ MeterVU,
		  N_ ("VU"),
		  "VU",
		  "meterstrip vu bg",
		  "meterstrip vu fg",
		  D::vu,
		  -20,
		  {},
		  none,
		  none,
		  marks ({ { 1, -17, -18, -19, -20, -21, -22, -23, -25, -27, -30, -40 },
			   { .5f, -19.5f, -20.5f, -24, -26, -35 } }),
		  false,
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
		  {},
		  0,
		  0.6771650f,
		  std::min (1.f, D::vu (-17.f)) },
	};
}

/* the types without a scale of their own draw the first */
std::vector<Scale> const&
scales ()
{
	// Built on the first call and then left unchanged, so references into it stay valid until the
	// program ends.
	static std::vector<Scale> const all = build_scales ();
	return all;
}

Scale const&
scale_of (MeterType type)
{
	for (Scale const& s : scales ()) {
		if (s.type == type) {
			return s;
		}
	}
	return scales ().front ();
}

void
set_bg_color (Gtk::Widget& w, Cairo::RefPtr<Cairo::Context> const& cr, MeterType type)
{
	char const* name = scale_of (type).bg;
	// The dBFS scales name no background and take the widget's own, so they follow its style.
	if (!name) {
		set_source (cr, w.get_style ()->get_bg (Gtk::STATE_ACTIVE));
		return;
	}
	double r, g, b, a;
	Guikit::color_to_rgba (UIConfiguration::instance ().color (name), r, g, b, a);
	cr->set_source_rgb (r, g, b);
}

void
set_fg_color (MeterType type, Gdk::Color* c)
{
	double r, g, b, a;
	// There is no null check as for the background: each entry of the table has to name a
	// foreground colour.
	Guikit::color_to_rgba (UIConfiguration::instance ().color (scale_of (type).fg), r, g, b, a);
	c->set_rgb_p (r, g, b);
}

void
mtr_red_stripe (Cairo::RefPtr<Cairo::Context> const& cr, float x, float w, int height, float upper, float lower)
{
	// Written this way round, the test also turns away a width that is NAN. A width of 0 is how
	// render_ticks asks for no stripe.
	if (!(w > 0.f)) {
		return;
	}
	float const h = (float) height;
	// Fractions count from the bottom and pixels from the top: at a height of 100, fractions 1 and
	// 0.889 give top 0 and bottom 100 - 88 = 12.
	int const top = (int) (h - floorf (h * upper));
	int const bottom = (int) (h - floorf (h * lower));
	cr->set_source_rgba (0.75, 0, 0, 0.75);
	cr->rectangle (x, top + 0.5, w, bottom - top);
	cr->fill ();
}

float
line_up_level ()
{
	return UIConfiguration::instance ().get_meter_line_up_level () == 0 ? -24.f : -25.f;
}

Pango::FontDescription
scale_font (Pango::Weight weight, Pango::Stretch stretch, int points, bool keep_stretch)
{
	Pango::FontDescription f = UIConfiguration::instance ().get_SmallMonospaceFont ();
	f.set_weight (weight);
	// With keep_stretch the stretch argument is ignored and the configured font keeps its own.
	if (!keep_stretch) {
		f.set_stretch (stretch);
	}
	// Pango takes sizes in units of 1 / PANGO_SCALE of a point.
	f.set_size (points * PANGO_SCALE);
	return f;
}

} // namespace

std::string
meter_type_string (MeterType mt)
{
	// Translated on each call, because the table holds the untranslated names.
	return _ (scale_of (mt).name);
}

// Does two things at once: it sets the colour for the level on cr and returns the level's place on
// the bar. Callers rely on both, and render_metrics calls it a second time for the colour alone.
float
mtr_col_and_fract (Cairo::RefPtr<Cairo::Context> const& cr, Gdk::Color const* c, uint32_t peakcolor, MeterType type,
		   float val)
{
	Scale const& s = scale_of (type);
	// red_from tells the K types from the others. With K20, -16 is red, -17 yellow and -23 green.
	if (!std::isnan (s.red_from)) {
		if (val >= s.red_from) {
			cr->set_source_rgb (1, 0, 0);
		} else if (val >= s.yellow_from) {
			cr->set_source_rgb (0.8, 0.8, 0);
		} else {
			cr->set_source_rgb (0, 1, 0);
		}
	} else if (val >= s.peak_from || std::find (s.peak_at.begin (), s.peak_at.end (), val) != s.peak_at.end ()) {
		// The packed colour has red in its highest byte; the lowest byte is not used.
		cr->set_source_rgb (((peakcolor >> 24) & 0xff) * (1.0 / 255.0),
				    ((peakcolor >> 16) & 0xff) * (1.0 / 255.0),
				    ((peakcolor >> 8) & 0xff) * (1.0 / 255.0));
	} else {
		cr->set_source_rgb (c->get_red_p (), c->get_green_p (), c->get_blue_p ());
	}
	return s.fraction (val);
}

TickTable
tick_table (MeterType type, DataType dt)
{
	TickTable t;
	// MIDI ticks are velocities from 0 to 127 and the same for all meter types; the value stored
	// is the line width.
	if (dt.symbol () == DataType::MIDI) {
		for (float v : { 0, 64, 100, 127 }) {
			t[v] = 1.f;
		}
		for (float v : { 16, 32, 48, 80, 96, 112 }) {
			t[v] = 0.5f;
		}
		return t;
	}
	// Other kinds of data get an empty table, so nothing is drawn for them.
	if (dt.symbol () != DataType::AUDIO) {
		return t;
	}
	Scale const& s = scale_of (type);
	for (Mark const& m : s.ticks) {
		t[m.level] = m.width;
	}
	if (s.line_up) {
		t[line_up_level ()] = 1.f;
	}
	return t;
}

// sel is an in-out value: scales with a selector of -1 leave it alone, so the caller has to set it
// before the call.
LabelTable
audio_labels (MeterType type, size_t n_types, int& sel)
{
	Scale const& s = scale_of (type);
	LabelTable l;
	for (Label const& m : s.labels) {
		l[m.level] = m.text;
	}
	// The extra labels are added when audio has the scale to itself.
	if (n_types == 1) {
		for (Label const& m : s.alone) {
			l[m.level] = m.text;
		}
		if (s.line_up) {
			// tick_table takes the level from the same function, so the label sits on its tick:
			// -24 for setting 0, -25 for the others.
			l[line_up_level ()] = line_up_level () == -24.f ? "-24" : "-25";
		}
	}
	if (s.midi_selector >= 0) {
		sel = s.midi_selector;
	}
	return l;
}

std::vector<int>
midi_labels (size_t n_types, int sel)
{
	// A scale for MIDI alone gets the full list whatever sel holds.
	if (n_types == 1) {
		return { 0, 16, 32, 48, 64, 80, 96, 100, 112, 127 };
	}
	switch (sel) {
	case 1:
		return { 0, 24, 48, 72, 127 };
	case 2:
		return { 0, 16, 40, 64, 112, 127 };
	case 3:
		return { 0, 16, 56, 72, 112, 127 };
	case 4:
		return { 0, 16, 48, 84, 100 };
	// The selector 0 of the K, Nordic and VU scales ends here; render_metrics skips MIDI before it
	// gets this far.
	default:
		return {};
	}
}

std::string
scale_name (MeterType type, DataType dt)
{
	if (dt.symbol () == DataType::MIDI) {
		return "mid";
	}
	if (dt.symbol () != DataType::AUDIO) {
		return "";
	}
	// Not translated, unlike the long name.
	return scale_of (type).short_name;
}

namespace {

Cairo::RefPtr<Cairo::Pattern>
render_ticks (Gtk::Widget& w, MeterType type, std::vector<DataType> const& types, int width, int height)
{
	std::string const name = w.get_name ();
	size_t const n = types.size ();
	// The stripe is a whole number of pixels and at least 2 wide: a UI scale of 1.5 gives 3.
	float const s = rintf (std::max (2.f, 2.f * UIConfiguration::instance ().get_ui_scale ()));
	float stripe_x = 0, stripe_w = 0;
	bool typed = true;
	// The widget's name decides the layout. Bar and Mark areas get a narrow red stripe, at the
	// right edge for names ending in Left and at the left edge for Right; Mark areas use the
	// widget's colours in place of the meter type's. Renaming a widget therefore changes how it is
	// drawn.
	bool const bar = name.compare (0, 3, "Bar") == 0;
	bool const mark = name.compare (0, 4, "Mark") == 0;
	if (ends_with (name, "Left")) {
		stripe_x = width - s;
		stripe_w = bar || mark ? s : 0;
		typed = !mark;
	} else if (ends_with (name, "Right")) {
		stripe_w = bar || mark ? s : 0;
		typed = !mark;
	} else {
		// Names without a side have the stripe across the full width.
		stripe_w = (float) width;
		typed = n == 0;
	}

	Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, width, height);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surface);
	cr->rectangle (0, 0, width, height);
	if (typed) {
		set_bg_color (w, cr, type);
	} else {
		set_source (cr, w.get_style ()->get_bg (Gtk::STATE_NORMAL));
	}
	cr->fill ();

	int const h = std::min (height, max_pattern_metric_size);
	uint32_t const peakcolor = UIConfiguration::instance ().color ("meterbridge peaklabel");

	for (DataType const& dt : types) {
		Gdk::Color c;
		// Beside audio, MIDI takes another foreground colour so that the two sets of marks can be
		// told apart.
		if (n > 1 && dt.symbol () == DataType::MIDI) {
			c = w.get_style ()->get_fg (Gtk::STATE_ACTIVE);
		} else if (typed) {
			set_fg_color (type, &c);
		} else {
			c = w.get_style ()->get_fg (Gtk::STATE_NORMAL);
		}
		TickTable const ticks = tick_table (type, dt);
		Scale const& scale = scale_of (type);
		// Painted before the ticks, which would otherwise lie under the stripe.
		if (dt.symbol () == DataType::AUDIO && !std::isnan (scale.zone_low)) {
			mtr_red_stripe (cr, stripe_x, stripe_w, h, scale.zone_high, scale.zone_low);
		}
		for (auto const& t : ticks) {
			cr->set_line_width (t.second);
			if (dt.symbol () == DataType::AUDIO) {
				float const f = mtr_col_and_fract (cr, &c, peakcolor, type, t.first);
				int y = h - (int) floorf (f * (float) h);
				// A full-scale level such as 0 dB on a K scale has the fraction 1 and gives y = 0;
				// it is moved down to 1 to keep clear of the edge.
				if (y <= 0) {
					y = 1;
				}
				// The half pixel centres the line on a pixel row, so thin lines stay sharp.
				cr->move_to (0, y + 0.5);
				cr->line_to (width, y + 0.5);
				cr->stroke ();
			} else {
				// MIDI ticks are dots. At h = 100, velocity 127 gives 101 - 100 = 1 and 64 gives
				// 101 - 50 = 51, while 0 gives 101 and is held at 100.
				int y = (h + 1) - (int) floorf ((float) (t.first / 127.f) * (float) h);
				y = std::min (y, h);
				set_source (cr, c);
				cr->arc (width * 0.5, y + 0.5, 1, 0, 2 * M_PI);
				cr->fill ();
			}
		}
	}
	// The pattern keeps its own reference to the surface, which therefore outlives this function.
	Cairo::RefPtr<Cairo::Pattern> p = Cairo::SurfacePattern::create (surface);
	return p;
}

void
show_layout (Cairo::RefPtr<Cairo::Context> const& cr, Glib::RefPtr<Pango::Layout> const& layout)
{
	pango_cairo_show_layout (cr->cobj (), layout->gobj ());
}

Cairo::RefPtr<Cairo::Pattern>
render_metrics (Gtk::Widget& w, MeterType type, std::vector<DataType> const& types, int width, int height)
{
	std::string const name = w.get_name ();
	size_t const n = types.size ();
	bool const left = ends_with (name, "Left");
	bool const right = ends_with (name, "Right");
	// Areas with a side use the meter type's colours and centre their audio labels; others use the
	// widget's colours and set the text to the right. Left areas have their marks at the right
	// edge.
	bool const centred = left || right || n == 0;
	bool const typed = centred;
	bool const marks_right = left;

	Cairo::RefPtr<Cairo::ImageSurface> surface =
		Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 2 * width, 2 * height);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surface);
	cr->scale (2, 2);
	Glib::RefPtr<Pango::Layout> layout = w.create_pango_layout ("");
	Pango::FontDescription const audio_font = scale_font (Pango::WEIGHT_NORMAL, Pango::STRETCH_NORMAL, 8, true);
	Pango::FontDescription const midi_font =
		scale_font (Pango::WEIGHT_ULTRALIGHT, Pango::STRETCH_ULTRA_CONDENSED, 7, false);
	Pango::FontDescription const name_font =
		scale_font (Pango::WEIGHT_ULTRALIGHT, Pango::STRETCH_ULTRA_CONDENSED, 6, false);

	cr->rectangle (0, 0, width, height);
	if (typed) {
		set_bg_color (w, cr, type);
	} else {
		set_source (cr, w.get_style ()->get_bg (Gtk::STATE_NORMAL));
	}
	cr->fill ();
	cr->set_line_width (1.0);

	int const h = std::min (height, max_pattern_metric_size);
	uint32_t const peakcolor = UIConfiguration::instance ().color ("meterbridge peaklabel");
	// Without channels the plain background is the whole picture. This also keeps types.front ()
	// below from being called on an empty vector.
	if (n == 0) {
		return Cairo::SurfacePattern::create (surface);
	}

	// Selector 1 holds for MIDI until an audio scale sets another one, so the order of types
	// matters: audio has to come first for its selector to count.
	int sel = 1;
	Gdk::Color c;
	for (DataType const& dt : types) {
		bool const midi = dt.symbol () == DataType::MIDI;
		// The audio scale before it has asked for no MIDI labels.
		if (n > 1 && midi && sel == 0) {
			continue;
		}
		if (n > 1 && midi) {
			c = w.get_style ()->get_fg (Gtk::STATE_ACTIVE);
		} else if (typed) {
			set_fg_color (type, &c);
		} else {
			c = w.get_style ()->get_fg (Gtk::STATE_NORMAL);
		}
		if (dt.symbol () == DataType::AUDIO) {
			layout->set_font_description (audio_font);
			LabelTable const labels = audio_labels (type, n, sel);
			for (auto const& l : labels) {
				// Sets the colour of the short mark drawn next as well as its height.
				float const f = mtr_col_and_fract (cr, &c, peakcolor, type, l.first);
				int y = h - (int) floorf (f * (float) h);
				if (y <= 0) {
					y = 1;
				}
				cr->move_to (marks_right ? width - 1.5 : 0, y + 0.5);
				cr->line_to (marks_right ? width : 1.5, y + 0.5);
				cr->stroke ();
				layout->set_text (l.second);
				int tw, th;
				layout->get_pixel_size (tw, th);
				int ty = y - (th / 2) - 1;
				// Keeps the text whole at both ends: with h = 100 and text 10 high, a mark at y =
				// 1 gives -5, held at 0, and one at y = 100 gives 94, held at 90.
				ty = std::max (0, std::min (ty, h - th));
				double const x = centred ? (width - tw) * 0.5 : width - 3 - tw;
				cr->move_to (x, ty);
				cr->set_line_width (0.12);
				cr->set_source_rgb (0, 0, 0);
				// A thin black outline goes under the text, so the colour has to be set again
				// before the label itself is shown.
				pango_cairo_layout_path (cr->cobj (), layout->gobj ());
				cr->stroke_preserve ();
				cr->set_line_width (1.0);
				mtr_col_and_fract (cr, &c, peakcolor, type, l.first);
				cr->move_to (x, ty);
				show_layout (cr, layout);
				// stroke_preserve left the outline in the current path; without this the next
				// label's mark would be stroked together with it.
				cr->begin_new_path ();
			}
		} else if (midi) {
			layout->set_font_description (midi_font);
			for (int v : midi_labels (n, sel)) {
				// Rounded to the nearest pixel, where the tick dots round down, so a label can sit
				// one pixel off its dot.
				int y = (h + 1) - (int) lrintf ((float) (v / 127.f) * (float) h);
				y = std::min (y, h);
				layout->set_text (std::to_string (v));
				int tw, th;
				layout->get_pixel_size (tw, th);
				int ty = y - (th / 2) - 1;
				ty = std::max (0, std::min (ty, h - th));
				double const x = width - 3 - tw;
				cr->move_to (x, ty);
				cr->set_line_width (0.12);
				cr->set_source_rgb (0, 0, 0);
				pango_cairo_layout_path (cr->cobj (), layout->gobj ());
				cr->stroke_preserve ();
				cr->set_line_width (1.0);
				set_source (cr, c);
				cr->move_to (x, ty);
				show_layout (cr, layout);
				cr->begin_new_path ();
			}
		}
	}
	// A mixed scale carries a name when it has no MIDI labels, and it is then that of the first
	// type.
	if (n == 1 || sel == 0) {
		layout->set_font_description (name_font);
		layout->set_text (scale_name (type, types.front ()));
		int tw, th;
		layout->get_pixel_size (tw, th);
		if (typed) {
			// c still holds the colour of the last type drawn.
			set_source (cr, c);
		} else {
			set_source (cr, w.get_style ()->get_fg (Gtk::STATE_ACTIVE));
		}
		cr->move_to (left ? width - 2 - tw : 2, h - th - 0.5);
		show_layout (cr, layout);
	}
	return Cairo::SurfacePattern::create (surface);
}

/* Paints the scale from its cache, rendering it once per widget size,
 * type and channel kinds; a scale rendered at twice the size is drawn
 * at half. */
bool
expose_cached (GdkEventExpose* ev, MeterType type, std::vector<DataType> const& types, Gtk::DrawingArea* area,
	       PatternMap& cache,
	       Cairo::RefPtr<Cairo::Pattern> (*render) (Gtk::Widget&, MeterType, std::vector<DataType> const&, int,
							int),
	       double scale)
{
	Glib::RefPtr<Gdk::Window> win = area->get_window ();
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	// Limits the painting to the part that was exposed, although the whole scale is drawn below.
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	MeterMatricsMapKey const key = make_key (area, type, types);
	int width, height;
	win->get_size (width, height);
	// Rendering is costly, so the pattern is looked up first and render runs on a miss alone.
	PatternMap::iterator i = cache.find (key);
	if (i == cache.end ()) {
		i = cache.insert (std::make_pair (key, render (*area, type, types, width, height))).first;
	}
	if (scale != 1.0) {
		// The scale has to be set before the source, because cairo fixes a pattern to the
		// coordinates in force at set_source.
		cr->scale (scale, scale);
		cairo_set_antialias (cr->cobj (), CAIRO_ANTIALIAS_BEST);
	}
	cr->set_source (i->second);
	// Divided by the scale to cover the window again: at 0.5 a width of 20 becomes 40 units of
	// half a pixel.
	cr->rectangle (0, 0, width / scale, height / scale);
	cr->fill ();
	return true;
}

} // namespace

bool
meter_expose_ticks (GdkEventExpose* ev, MeterType type, std::vector<DataType> types, Gtk::DrawingArea* area)
{
	return expose_cached (ev, type, types, area, ticks_patterns, render_ticks, 1.0);
}

bool
meter_expose_metrics (GdkEventExpose* ev, MeterType type, std::vector<DataType> types, Gtk::DrawingArea* area)
{
	return expose_cached (ev, type, types, area, metric_patterns, render_metrics, 0.5);
}

void
meter_clear_pattern_cache (int which)
{
	for (PatternMap* m : { &metric_patterns, &ticks_patterns }) {
		for (PatternMap::iterator i = m->begin (); i != m->end ();) {
			// which is a mask of name_class bits: 3 drops the Left and Right scales and keeps the
			// others, and 0 drops nothing.
			if (which & name_class (i->first.name)) {
				// The iterator moves on before the entry goes, since erase makes the erased one
				// invalid.
				m->erase (i++);
			} else {
				++i;
			}
		}
	}
	// Sent after both caches are done, so that a repaint doesn't find an old pattern; it is sent
	// even when nothing was dropped.
	RedrawMetrics (); /* EMIT SIGNAL */
}

} // namespace SorrelMeter
