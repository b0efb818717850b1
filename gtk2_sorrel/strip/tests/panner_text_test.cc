/* The texts on the panner's bars: the azimuth as left or right of
 * centre in percent (rounded, the sign dropped), the width in percent. */
#include <gtest/gtest.h>

#include "strip/panner_ui.h"

TEST (PannerText, AzimuthAndWidthReadAsPercent)
{
	struct Case {
		double azimuth;
		char const* text;
	} const az[] = {
		{ 0.0, "L50" }, { 0.25, "L25" }, { 0.496, "C" }, { 0.5, "C" },
		{ 0.504, "C" }, { 0.506, "R1" }, { 1.0, "R50" },
	};
	for (Case const& c : az) {
		EXPECT_EQ (c.text, PannerUI::azimuth_text (c.azimuth)) << c.azimuth;
	}
	EXPECT_EQ ("W100%", PannerUI::width_text (1.0));
	EXPECT_EQ ("W50%", PannerUI::width_text (0.5));
	EXPECT_EQ ("W0%", PannerUI::width_text (0.0));
}
