/* The time bars by the actions that show them, with the property that
 * saves each and its state in a new session: the ruler layout and the
 * ruler actions share them. Constant data. */
#pragma once

#include "config/i18n.h"

namespace EditorRulers {

/* the bars top to bottom: action, label, saved property, initial state */
struct Bar {
	char const* action;
	char const* label;
	char const* property;
	bool initial;
};

inline constexpr Bar bars[] = {
	{ "toggle-minsec-ruler", N_ ("Min:Sec"), "minsec", false },
	{ "toggle-timecode-ruler", N_ ("Timecode"), "timecode", true },
	{ "toggle-samples-ruler", N_ ("Samples"), "samples", false },
	{ "toggle-bbt-ruler", N_ ("Bars & Beats"), "bbt", true },
	{ "toggle-meter-ruler", N_ ("Meter"), "meter", true },
	{ "toggle-tempo-ruler", N_ ("Tempo"), "tempo", true },
	{ "toggle-range-ruler", N_ ("Ranges"), "rangemarker", true },
	{ "toggle-loop-punch-ruler", N_ ("Loop/Punch"), "transportmarker", true },
	{ "toggle-cd-marker-ruler", N_ ("CD Markers"), "cdmarker", true },
	{ "toggle-marker-ruler", N_ ("Markers"), "marker", true },
	{ "toggle-video-ruler", N_ ("Video"), "videotl", false },
};

} // namespace EditorRulers
