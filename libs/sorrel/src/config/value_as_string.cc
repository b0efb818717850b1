/*
 * Turns a parameter value into display text by trying cases in a fixed order, the first match
 * deciding the form. Scale-point labels and toggles return at once; the other cases print into one
 * local buffer, which may gain a dB suffix at the end. A descriptor's own printf format is used
 * only after is_single_float_format accepts it; otherwise the integer or range-based forms apply.
 */
#include "sorrel/value_as_string.h"
#include "sorrel/decibels.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <libintl.h>

namespace SORREL {

namespace {

char const* const gui_domain = "gtk2_sorrel6";

/* truncation toward zero that stays defined for NaN and huge values */
int
truncate_to_int (double v)
{
	if (std::isnan (v)) {
		return 0;
	}
	// Casting a double outside int's range is undefined, so the limits are returned before the
	// cast.
	if (v >= static_cast<double> (INT_MAX)) {
		return INT_MAX;
	}
	if (v <= static_cast<double> (INT_MIN)) {
		return INT_MIN;
	}
	return static_cast<int> (v);
}

uint8_t
note_number (double v)
{
	if (!std::isfinite (v)) {
		return 0;
	}
	// Wraps modulo 256 rather than clamping: 60.5 gives 60, 61.5 gives 62, and -1 gives 255.
	double const r = std::nearbyint (v); /* halfway cases to even */
	double const m = std::fmod (r, 256.0);
	long long const n = static_cast<long long> (m < 0 ? m + 256.0 : m);
	return static_cast<uint8_t> (n & 0xff);
}

} // anonymous namespace

bool
is_single_float_format (std::string const& fmt)
{
	int conversions = 0;
	for (std::string::size_type i = 0; i < fmt.size (); ++i) {
		if (fmt[i] != '%') {
			continue;
		}
		++i;
		if (i < fmt.size () && fmt[i] == '%') {
			continue;
		}
		while (i < fmt.size () && strchr ("-+ #0'", fmt[i])) {
			++i;
		}
		// Width and precision digits share this count, so "%10.3f" has three.
		int digits = 0;
		while (i < fmt.size () && isdigit (static_cast<unsigned char> (fmt[i]))) {
			++i;
			++digits;
		}
		if (i < fmt.size () && fmt[i] == '.') {
			++i;
			while (i < fmt.size () && isdigit (static_cast<unsigned char> (fmt[i]))) {
				++i;
				++digits;
			}
		}
		if (digits > 4) {
			return false; /* widths that large are not a display format */
		}
		if (i < fmt.size () && fmt[i] == 'l') {
			++i; /* "%lf" means the same as "%f" */
		}
		// A "*" width also ends here, since it would make printf read an argument that is not
		// passed.
		if (i >= fmt.size () || !strchr ("fFeEgGaA", fmt[i])) {
			return false;
		}
		++conversions;
	}
	return conversions == 1;
}

std::string
value_as_string (ParameterDescriptor const& desc, double v)
{
	char buf[32];

	// The match is exact, so a value between two points falls through to the cases below.
	if (desc.scale_points) {
		for (auto const& sp : *desc.scale_points) {
			if (static_cast<double> (sp.second) == v) {
				return sp.first;
			}
		}
	}

	if (desc.toggled) {
		/* the words are shown by the GUI, so its catalogue translates them */
		return v > 0.0 ? dgettext (gui_domain, "on") : dgettext (gui_domain, "off");
	}

	if (desc.unit == ParameterDescriptor::MIDI_NOTE) {
		snprintf (buf, sizeof (buf), "%s",
			  ParameterDescriptor::midi_note_name (note_number (v), true).c_str ());
	} else if (desc.type == GainAutomation || desc.type == EnvelopeAutomation || desc.type == TrimAutomation ||
		   desc.type == BusSendLevel) {
		float const f = static_cast<float> (v);
		float const db = accurate_coefficient_to_dB (f);
		snprintf (buf, sizeof (buf), "%.1f dB", db);
	} else if (desc.type == PanWidthAutomation) {
		// Floor comes first so negative widths round down: -0.255 shows as -26%, where truncation
		// alone would give -25%.
		snprintf (buf, sizeof (buf), "%d%%", truncate_to_int (std::floor (v * 100.0)));
	} else if (!desc.print_format.empty () && is_single_float_format (desc.print_format)) {
		/* the format comes from plug-in data: only a checked one reaches printf */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
		snprintf (buf, sizeof (buf), desc.print_format.c_str (), v);
#pragma GCC diagnostic pop
	} else if (desc.integer_step) {
		snprintf (buf, sizeof (buf), "%d", truncate_to_int (v));
	} else {
		// Wider ranges get fewer decimals: 20 to 20000 shows one, 0 to 1 shows three.
		float const range = desc.upper - desc.lower;
		if (range >= 1000.f) {
			snprintf (buf, sizeof (buf), "%.1f", v);
		} else if (range >= 100.f) {
			snprintf (buf, sizeof (buf), "%.2f", v);
		} else {
			snprintf (buf, sizeof (buf), "%.3f", v);
		}
	}

	if (desc.print_format.empty () && desc.unit == ParameterDescriptor::DB) {
		return std::string (buf) + " dB";
	}
	return buf;
}

} // namespace SORREL
