/* The grid types and snap modes with the names and labels of the
 * actions that choose them: the grid code and the snap actions share
 * them. Constant data. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/editing.h"
#include "config/i18n.h"

namespace GridChoices {

// One row per grid type, tying the type to its action and its divisions. The pointers are to
// string literals, so the table can be constexpr and nothing in it is ever freed.
struct GridInfo {
	Editing::GridType type;
	// Not derivable from the type: GridTypeBeatDiv16 has "grid-type-asixteenthbeat" while its
	// neighbours have plain plurals. Look the name up here instead of building it.
	char const* action;
	// N_ marks the text for translation but leaves it untranslated, so code that shows a label has
	// to pass it through _ () first.
	char const* label;
	// Parts a quarter note is cut into: "1/16 Note" has 4, the 8th triplet 3. Zero for no grid and
	// for the timecode, minutes and CD frame grids, so check before dividing by it.
	int32_t beat_divisions;
	// Equal to beat_divisions in each row but the bar's, where -1 stands against 1 and so tells a
	// bar from a quarter note.
	int32_t music_divisions;
};

/* in grid type order */
inline constexpr GridInfo grids[] = {
	{ Editing::GridTypeNone, "grid-type-none", N_ ("No Grid"), 0, 0 },
	{ Editing::GridTypeBar, "grid-type-bar", N_ ("Bar"), 1, -1 },
	{ Editing::GridTypeBeat, "grid-type-beat", N_ ("1/4 Note"), 1, 1 },
	{ Editing::GridTypeBeatDiv2, "grid-type-halves", N_ ("1/8 Note"), 2, 2 },
	{ Editing::GridTypeBeatDiv4, "grid-type-quarters", N_ ("1/16 Note"), 4, 4 },
	{ Editing::GridTypeBeatDiv8, "grid-type-eighths", N_ ("1/32 Note"), 8, 8 },
	{ Editing::GridTypeBeatDiv16, "grid-type-asixteenthbeat", N_ ("1/64 Note"), 16, 16 },
	{ Editing::GridTypeBeatDiv32, "grid-type-thirtyseconds", N_ ("1/128 Note"), 32, 32 },
	{ Editing::GridTypeBeatDiv3, "grid-type-thirds", N_ ("1/3 (8th triplet)"), 3, 3 },
	{ Editing::GridTypeBeatDiv6, "grid-type-sixths", N_ ("1/6 (16th triplet)"), 6, 6 },
	{ Editing::GridTypeBeatDiv12, "grid-type-twelfths", N_ ("1/12 (32nd triplet)"), 12, 12 },
	{ Editing::GridTypeBeatDiv24, "grid-type-twentyfourths", N_ ("1/24 (64th triplet)"), 24, 24 },
	{ Editing::GridTypeBeatDiv5, "grid-type-fifths", N_ ("1/5 (8th quintuplet)"), 5, 5 },
	{ Editing::GridTypeBeatDiv10, "grid-type-tenths", N_ ("1/10 (16th quintuplet)"), 10, 10 },
	{ Editing::GridTypeBeatDiv20, "grid-type-twentieths", N_ ("1/20 (32nd quintuplet)"), 20, 20 },
	{ Editing::GridTypeBeatDiv7, "grid-type-sevenths", N_ ("1/7 (8th septuplet)"), 7, 7 },
	{ Editing::GridTypeBeatDiv14, "grid-type-fourteenths", N_ ("1/14 (16th septuplet)"), 14, 14 },
	{ Editing::GridTypeBeatDiv28, "grid-type-twentyeighths", N_ ("1/28 (32nd septuplet)"), 28, 28 },
	{ Editing::GridTypeTimecode, "grid-type-timecode", N_ ("Timecode"), 0, 0 },
	{ Editing::GridTypeMinSec, "grid-type-minsec", N_ ("MinSec"), 0, 0 },
	{ Editing::GridTypeCDFrame, "grid-type-cdframe", N_ ("CD Frames"), 0, 0 },
};
// Counted from the table, 21 at present, so a new row is picked up here. grid_registration_order
// is a separate list naming the same 21 types, and a new type has to be added there by hand.
inline constexpr size_t n_grids = sizeof (grids) / sizeof (grids[0]);

// The same idea for snap modes, without divisions.
struct SnapInfo {
	Editing::SnapMode mode;
	char const* action;
	char const* label;
};

// SnapOff carries the same label as GridTypeNone, so tell the two apart by mode or action, not by
// the text.
inline constexpr SnapInfo snaps[] = {
	{ Editing::SnapOff, "snap-off", N_ ("No Grid") },
	{ Editing::SnapNormal, "snap-normal", N_ ("Grid") },
	{ Editing::SnapMagnetic, "snap-magnetic", N_ ("Magnetic") },
};

/* the order the grid type actions are registered in */
inline constexpr Editing::GridType grid_registration_order[] = {
	Editing::GridTypeBeatDiv32, Editing::GridTypeBeatDiv28, Editing::GridTypeBeatDiv24, Editing::GridTypeBeatDiv20,
	Editing::GridTypeBeatDiv16, Editing::GridTypeBeatDiv14, Editing::GridTypeBeatDiv12, Editing::GridTypeBeatDiv10,
	Editing::GridTypeBeatDiv8,  Editing::GridTypeBeatDiv7,  Editing::GridTypeBeatDiv6,  Editing::GridTypeBeatDiv5,
	Editing::GridTypeBeatDiv4,  Editing::GridTypeBeatDiv3,  Editing::GridTypeBeatDiv2,  Editing::GridTypeTimecode,
	Editing::GridTypeMinSec,    Editing::GridTypeCDFrame,   Editing::GridTypeBeat,      Editing::GridTypeBar,
	Editing::GridTypeNone,
};

} // namespace GridChoices
