/*
 * Describes a parameter's range and converts its values: between MIDI notes and their names,
 * between values and control positions from 0 to 1, and between two values and the change that
 * separates them. to_interface and from_interface are inverses and choose among the same scales in
 * the same order, so they must be changed together. Likewise compute_delta and apply_delta both
 * rely on is_linear.
 */
#include "sorrel/parameter_descriptor.h"
#include "sorrel/decibels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <libintl.h>

namespace SORREL {

ParameterDescriptor::ParameterDescriptor ()
	: normal (0.f)
	, lower (0.f)
	, upper (1.f)
	, toggled (false)
	, logarithmic (false)
	, rangesteps (0)
	, key (0)
	, datatype (0)
	, type (NullAutomation)
	, unit (NONE)
	, step (0.f)
	, smallstep (0.f)
	, largestep (0.f)
	, integer_step (false)
	, sr_dependent (false)
	, enumeration (false)
	, inline_ctrl (false)
{
}

ParameterDescriptor::ParameterDescriptor (AutomationType t)
	: ParameterDescriptor ()
{
	type = t;
}

namespace {
char const* const note_names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

std::string
ParameterDescriptor::midi_note_name (uint8_t note, bool translate)
{
	char buf[16];
	if (note > 127) {
		snprintf (buf, sizeof (buf), "%d", note);
		return buf;
	}
	char const* name = note_names[note % 12];
	if (translate) {
		/* translators may rename notes (e.g. "H" for B) under the context "Note|" */
		std::string ctx = std::string ("Note|") + name;
		char const* t = dgettext (GETTEXT_PACKAGE, ctx.c_str ());
		// dgettext returns its argument when there is no translation. Without this test the
		// context would show up in the name, as in "Note|C4".
		if (t != ctx.c_str () && std::string (t) != ctx) {
			name = t;
		}
	}
	// Note 60 gives 60 / 12 - 1 = 4, so "C4"; note 0 gives "C-1".
	snprintf (buf, sizeof (buf), "%s%d", name, note / 12 - 1);
	return buf;
}

uint8_t
ParameterDescriptor::midi_note_num (std::string const& name)
{
	std::string::size_type i = 0;
	while (i < name.size () && isspace (static_cast<unsigned char> (name[i]))) {
		++i;
	}
	if (i >= name.size ()) {
		return 255;
	}
	// Semitones above C, indexed by letter starting at A. Octaves change at C, which is why A and
	// B have the highest numbers.
	static int const base[] = { 9, 11, 0, 2, 4, 5, 7 }; /* A B C D E F G */
	char letter = static_cast<char> (toupper (static_cast<unsigned char> (name[i])));
	if (letter < 'A' || letter > 'G') {
		return 255;
	}
	int pitch = base[letter - 'A'];
	++i;
	if (i < name.size () && name[i] == '#') {
		++pitch;
		++i;
	} else if (i < name.size () && name[i] == 'b') {
		// May go below 0, which the sum at the end absorbs: "Cb4" is 5 * 12 - 1 = 59, the same as
		// "B3".
		--pitch;
		++i;
	}
	bool neg = false;
	if (i < name.size () && name[i] == '-') {
		neg = true;
		++i;
	}
	if (i >= name.size () || !isdigit (static_cast<unsigned char> (name[i]))) {
		return 255;
	}
	int octave = 0;
	while (i < name.size () && isdigit (static_cast<unsigned char> (name[i]))) {
		octave = octave * 10 + (name[i] - '0');
		// Stops a long run of digits before the int can overflow; the exact limit is tested on the
		// finished note number.
		if (octave > 20) {
			return 255;
		}
		++i;
	}
	while (i < name.size () && isspace (static_cast<unsigned char> (name[i]))) {
		++i;
	}
	if (i != name.size ()) {
		return 255;
	}
	if (neg) {
		octave = -octave;
	}
	// Undoes midi_note_name: "C-1" is 0 and "G9" is 10 * 12 + 7 = 127, while "G#9" comes to 128
	// and is refused with 255.
	int const n = (octave + 1) * 12 + pitch;
	if (n < 0 || n > 127) {
		return 255;
	}
	return static_cast<uint8_t> (n);
}

namespace {
/* as the controls map them: the faders' law */
bool
on_fader_law (AutomationType t)
{
	return t == GainAutomation || t == EnvelopeAutomation;
}
} // namespace

float
ParameterDescriptor::to_interface (float val, bool) const
{
	const double lo = lower, hi = upper;
	// Written as a negation so that a NaN limit is caught along with an empty or reversed range,
	// before any division by it.
	if (!(hi > lo)) {
		return 0.f;
	}
	if (toggled) {
		return val >= 0.5 * (lo + hi) ? 1.f : 0.f;
	}
	double p;
	if (on_fader_law (type) && lo == 0.0) {
		p = gain_to_slider_position_with_max (val, hi);
	} else if (logarithmic && lo > 0.0) {
		// Equal ratios take equal distances: from 20 to 20000, the value 200 sits at log 10 / log
		// 1000, a third of the way. Values under the lower limit are raised to it first, which
		// keeps the logarithm defined.
		p = std::log (std::max (lo, (double) val) / lo) / std::log (hi / lo);
	} else {
		p = (val - lo) / (hi - lo);
	}
	return (float) std::min (1.0, std::max (0.0, p));
}

float
ParameterDescriptor::from_interface (float pos, bool) const
{
	// Clamped first, so a position beyond either end yields the limit there.
	const double p = std::min (1.0, std::max (0.0, (double) pos));
	const double lo = lower, hi = upper;
	if (toggled) {
		return p >= 0.5 ? upper : lower;
	}
	if (on_fader_law (type) && lo == 0.0) {
		return (float) slider_position_to_gain_with_max (p, hi);
	}
	if (logarithmic && lo > 0.0) {
		return (float) (lo * std::pow (hi / lo, p));
	}
	return (float) (lo + p * (hi - lo));
}

bool
ParameterDescriptor::is_linear () const
{
	// Decides whether a change is a difference or a ratio. Send levels and trim count as ratios
	// here even when their logarithmic flag is off.
	return !logarithmic && !on_fader_law (type) && type != BusSendLevel && type != TrimAutomation;
}

float
ParameterDescriptor::compute_delta (float from, float to) const
{
	if (is_linear ()) {
		return to - from;
	}
	// Going from 0.5 to 1 is a factor of 2, which apply_delta turns into 0.5 for a value of 0.25.
	// No factor leads away from 0, so 0 is returned instead of dividing by it.
	return from == 0.f ? 0.f : to / from;
}

float
ParameterDescriptor::apply_delta (float val, float delta) const
{
	return is_linear () ? val + delta : val * delta;
}

} // namespace SORREL
