/*
 * Checks the colour helpers: conversion between packed colours and HSV, the modifiers that shift
 * saturation, value and alpha, their text form, and the alpha and contrast functions. Packed
 * colours hold red in the top byte and alpha in the lowest. Each test runs on its own, mostly from
 * a table of cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "guikit/colors.h"

using namespace Guikit;

TEST (Colors, HsvRoundTripKeepsEveryChannel)
{
	Color const cases[] = { 0x000000ff, 0xffffffff, 0xff000080, 0x00ff0000,
				0x0000ffff, 0x745692ff, 0x42ae78c0, 0x808080ff };
	for (Color c : cases) {
		HSV hsv (c);
		// Exact equality: the trip through floating point must round back to the same byte in each
		// channel, even for a colour with zero alpha.
		EXPECT_EQ (c, hsv.color ()) << std::hex << c;
		EXPECT_EQ (c, hsva_to_color (hsv.h, hsv.s, hsv.v, hsv.a)) << std::hex << c;
	}
}

TEST (Colors, HsvComponentsOfPrimaries)
{
	// Grey has no hue or saturation and both are expected as 0; its value is 0x80 / 255, that is
	// 128 / 255.
	struct {
		Color c;
		double h, s, v;
	} const rows[] = {
		{ 0xff0000ff, 0, 1, 1 },
		{ 0x00ff00ff, 120, 1, 1 },
		{ 0x0000ffff, 240, 1, 1 },
		{ 0x808080ff, 0, 0, 128 / 255.0 },
	};
	for (auto const& r : rows) {
		HSV hsv (r.c);
		EXPECT_NEAR (r.h, hsv.h, 1e-9);
		EXPECT_NEAR (r.s, hsv.s, 1e-9);
		EXPECT_NEAR (r.v, hsv.v, 1e-9);
		EXPECT_NEAR (1.0, hsv.a, 1e-9);
	}
}

TEST (Colors, ModifierKinds)
{
	HSV const base (200, 0.5, 0.5, 1.0);
	// Add gives 0.5 + 0.1 = 0.6, 0.5 - 0.2 = 0.3 and 1.0 - 0.5 = 0.5; assign with -1 keeps the old
	// 0.5.
	struct {
		SVAModifier m;
		double s, v, a;
		char const* why;
	} const rows[] = {
		{ SVAModifier (), 0.5, 0.5, 1.0, "all-zero changes nothing" },
		{ SVAModifier (SVAModifier::Add, 0.1, -0.2, -0.5), 0.6, 0.3, 0.5, "add" },
		{ SVAModifier (SVAModifier::Multiply, 2.0, 0.5, 0.25), 1.0, 0.25, 0.25, "multiply clamps" },
		{ SVAModifier (SVAModifier::Assign, -1, 0.9, 0.3), 0.5, 0.9, 0.3, "assign skips negatives" },
	};
	for (auto const& r : rows) {
		HSV out = base.mod (r.m);
		// No kind of modifier may touch the hue.
		EXPECT_NEAR (200, out.h, 1e-9) << r.why;
		EXPECT_NEAR (r.s, out.s, 1e-9) << r.why;
		EXPECT_NEAR (r.v, out.v, 1e-9) << r.why;
		EXPECT_NEAR (r.a, out.a, 1e-9) << r.why;
	}
}

TEST (Colors, ModifierTextRoundTripAndBadText)
{
	SVAModifier const mods[] = { SVAModifier (), SVAModifier (SVAModifier::Multiply, 1.25, 0.8, 1),
				     SVAModifier (SVAModifier::Assign, -1, -1, 0.55) };
	for (auto const& m : mods) {
		EXPECT_TRUE (m == SVAModifier (m.to_string ())) << m.to_string ();
	}
	// Components left out of the text take the neutral value of their kind: -1 for assign, 1 for
	// multiply.
	EXPECT_TRUE (SVAModifier ("= a:0.5") == SVAModifier (SVAModifier::Assign, -1, -1, 0.5));
	EXPECT_TRUE (SVAModifier ("* v:0.5") == SVAModifier (SVAModifier::Multiply, 1, 0.5, 1));
	char const* bad[] = { "", "garbage", "* q:1", "* v:", "* v:1x", "% s:1" };
	for (char const* b : bad) {
		// Malformed text yields the default modifier, which changes nothing when applied.
		EXPECT_TRUE (SVAModifier (b) == SVAModifier ()) << b;
	}
}

TEST (Colors, AlphaAndContrast)
{
	// 128 / 255 must come back as 0x80, with the colour bytes untouched.
	EXPECT_EQ (0x11223380u, change_alpha (0x112233ff, 128 / 255.0));
	EXPECT_EQ (0xffffffffu, contrasting_text_color (0x101010ff));
	EXPECT_EQ (0x000000ffu, contrasting_text_color (0xf0f0f0ff));
}
