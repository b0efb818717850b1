/* The LV2 host's inline display, with the tests' own instrument, which
 * draws one colour for its held note on padded rows and asks for a redraw
 * from its run when the note changes. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_buffer.h"

using namespace SORREL;

namespace {

const char* const synth_uri = "urn:martenzeta:test:probe-synth";
const char* const sampler_uri = "urn:martenzeta:test:probe-sampler";

/* one run of the instrument, with these events at the block's start */
void
run_with (LV2Plugin& p, std::vector<std::vector<uint8_t>> const& events)
{
	std::vector<Sample> l (64), r (64);
	p.connect_audio (1, l.data ());
	p.connect_audio (2, r.data ());
	MidiBuffer m;
	for (auto const& e : events) {
		m.push_back (0, (uint32_t) e.size (), e.data ());
	}
	p.connect_midi (&m);
	p.run (64);
	p.connect_midi (nullptr);
}

uint32_t
first_pixel (Plugin::DisplayImageSurface const* s)
{
	uint32_t v;
	std::memcpy (&v, s->data, sizeof v);
	return v;
}

} // namespace

TEST (LV2InlineDisplay, APluginsPictureAndItsRedrawRequestsReachTheHost)
{
	LV2Plugin p (synth_uri, 48000);
	ASSERT_TRUE (p.has_inline_display ());
	EXPECT_TRUE (p.inline_display_in_editor ()) << "the plug-in lists it among its features";
	p.set_control (3, 0.5f);
	p.activate ();

	Plugin::DisplayImageSurface const* s = p.render_inline_display (16, 4);
	ASSERT_TRUE (s);
	EXPECT_EQ (16, s->width);
	EXPECT_EQ (4, s->height);
	EXPECT_EQ (19 * 4, s->stride) << "rows wider than the picture are the plug-in's to choose";
	EXPECT_EQ (0xff000000u, first_pixel (s)) << "no note held";

	/* asked for from the audio thread, counted for each display to see */
	uint32_t const before = p.inline_display_requests ();
	run_with (p, { { 0x90, 60, 100 } });
	EXPECT_EQ (before + 1, p.inline_display_requests ());
	EXPECT_EQ (0xff00003du, first_pixel (p.render_inline_display (16, 4)));
	run_with (p, {});
	EXPECT_EQ (before + 1, p.inline_display_requests ()) << "nothing changed";

	/* a picture no one can copy is none */
	EXPECT_FALSE (p.render_inline_display (0, 4));
	EXPECT_FALSE (p.render_inline_display (16, 0));
	p.deactivate ();
}

TEST (LV2InlineDisplay, APluginWithoutAPictureHasNoneForItsEditor)
{
	LV2Plugin p (sampler_uri, 48000);
	EXPECT_FALSE (p.has_inline_display ());
	EXPECT_FALSE (p.inline_display_in_editor ());
}
