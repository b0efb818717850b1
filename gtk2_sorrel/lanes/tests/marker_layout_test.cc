/* Marker shapes and label layout by type, UI scale and the room a label
 * has; a tempo curve's level within its range. */
#include <gtest/gtest.h>

#include <cfloat>

#include "editor/tempo_curve.h"
#include "lanes/marker.h"

typedef SorrelMarker M;
using SorrelCanvas::Duple;

namespace {

double
max_x (SorrelCanvas::Points const& p)
{
	double x = -DBL_MAX;
	for (Duple const& d : p) {
		x = std::max (x, d.x);
	}
	return x;
}

} // namespace

TEST (MarkerLayoutTest, ShapesAnchorsAndLabelOffsets)
{
	/* marker height 13: M = 12.5 */
	struct Case {
		M::Type type;
		double scale;
		double width; // of the outline
		Duple tip;    // a point the shape must have
		double anchor;
		double label_x;
		bool left;
	} const cases[] = {
		{ M::Mark, 1, 6, { 3, 12.5 }, 3, 10, false },
		{ M::Mark, 0.25, 2, { 1, 12.5 }, 3, 10, false }, // the lower bounds; the anchor stays 3
		{ M::Mark, 2, 12, { 6, 12.5 }, 3, 10, false },
		{ M::Tempo, 1, 6, { 3, 0 }, 3, 8, false },
		{ M::Meter, 1, 6, { 3, 0 }, 3, 8, false },
		{ M::SessionStart, 1, 6.5, { 6.5, 6.25 }, 0, 8, false },
		{ M::RangeStart, 1, 6.5, { 6.5, 6.25 }, 0, 8, false },
		{ M::SessionEnd, 1, 6, { 0, 6.25 }, 6, 0, true },
		{ M::RangeEnd, 1, 6, { 0, 6.25 }, 6, 0, true },
		{ M::LoopStart, 1, 12.5, { 12.5, 12.5 }, 0, 12.5, false },
		{ M::LoopEnd, 1, 12.5, { 0, 12.5 }, 12.5, 0, true },
		{ M::PunchIn, 1, 12.5, { 12.5, 0 }, 0, 12.5, false },
		{ M::PunchOut, 1, 12.5, { 12.5, 12.5 }, 12.5, 0, true },
	};
	for (Case const& c : cases) {
		M::Shape const s = M::shape (c.type, 13, c.scale);
		SCOPED_TRACE (testing::Message () << "type " << c.type << " scale " << c.scale);
		ASSERT_GE (s.outline.size (), 4u);
		EXPECT_EQ (s.outline.front (), s.outline.back ()) << "closed";
		EXPECT_EQ (c.width, max_x (s.outline));
		EXPECT_NE (std::find (s.outline.begin (), s.outline.end (), c.tip), s.outline.end ());
		EXPECT_EQ (c.anchor, s.anchor_offset);
		EXPECT_EQ (c.label_x, s.label_x_offset);
		EXPECT_EQ (c.left, M::label_on_left (c.type));
	}
}

TEST (MarkerLayoutTest, LabelTakesItsRoomAndTheBackgroundFollows)
{
	/* at scale 1: gap 2, M3 3 */
	struct Case {
		M::Type type;
		double text_width;
		double room;
		bool shown;
		bool background;
		double x, clamp, x0, x1;
	} const cases[] = {
		{ M::Mark, 40, DBL_MAX, true, true, 10, 42, 3, 54 },
		{ M::Mark, 200, 87, true, true, 10, 87, 3, 99 }, // a long name cut to its room
		{ M::Mark, 40, 0, false, false, 10, 0, 0, 0 },   // no room: hidden, background kept
		{ M::Mark, 40, 0.6, false, false, 10, 0, 0, 0 }, // less than a whole pixel
		{ M::Meter, 20, DBL_MAX, true, true, 8, 22, 3, 32 },
		{ M::Tempo, 50, DBL_MAX, false, true, 8, 52, -3, 9 }, // never a name
		{ M::RangeStart, 30, DBL_MAX, true, true, 8, 32, 0, 42 },
		{ M::RangeEnd, 30, DBL_MAX, true, true, -32, 32, -34, 6 }, // on the left of the end
		{ M::RangeEnd, 30, 20, true, true, -20, 20, -22, 6 },
		{ M::LoopEnd, 30, DBL_MAX, true, true, -32, 32, -34, 12.5 },
	};
	for (Case const& c : cases) {
		M::Shape const s = M::shape (c.type, 13, 1);
		M::LabelLayout const l =
			M::label_layout (c.type, c.text_width, c.room, s.anchor_offset, s.label_x_offset, 1);
		SCOPED_TRACE (testing::Message ()
			      << "type " << c.type << " width " << c.text_width << " room " << c.room);
		EXPECT_EQ (c.shown, l.shown);
		EXPECT_EQ (c.background, l.background);
		if (l.background) {
			EXPECT_EQ (c.x, l.x);
			EXPECT_EQ (c.clamp, l.clamp);
			EXPECT_EQ (c.x0, l.x0);
			EXPECT_EQ (c.x1, l.x1);
		}
	}
}

TEST (MarkerLayoutTest, TempoCurveLevels)
{
	double const h = 12.5;
	struct Case {
		double tempo, min, max, y;
	} const cases[] = {
		{ 125, 115, 125, 0 }, // the maximum at the top
		{ 115, 115, 125, h }, // the minimum at the bottom
		{ 120, 115, 125, h / 2 }, { 140, 120, 140, 0 }, { 130, 120, 140, h / 2 },
	};
	for (Case const& c : cases) {
		EXPECT_DOUBLE_EQ (c.y, TempoCurve::level (c.tempo, c.min, c.max, h)) << c.tempo;
	}
	TempoCurve::setup_sizes (15);
	EXPECT_EQ (12.5, TempoCurve::curve_height ());
	SorrelMarker::setup_sizes (15);
	EXPECT_EQ (13, SorrelMarker::marker_height);
}
