/* An LV2 instrument for the host's tests: a sine per held note (the last
 * one wins) on both outputs at "level", silent while no note is held.
 * It asks for the URID map, as real instruments do. Its inline display
 * is one colour, the held note + 1 in the blue byte, on rows padded to
 * w + 3 pixels; it asks for a redraw when the note changed since the last
 * run. */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include "lv2ext/inline_display.h"

namespace {

const char* const uri = "urn:martenzeta:test:probe-synth";

struct Synth {
	const LV2_Atom_Sequence* midi = nullptr;
	float* out[2] = { nullptr, nullptr };
	const float* level = nullptr;
	double rate = 48000;
	double phase = 0;
	int note = -1;
	LV2_URID midi_event = 0;
	const MZ_LV2_Inline_Display* queue_draw = nullptr;
	int drawn_note = -2;
	std::vector<uint32_t> pixels;
	MZ_LV2_Inline_Display_Image_Surface surface = {};
};

LV2_Handle
instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
	LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i) {
		if (!strcmp (features[i]->URI, LV2_URID__map)) {
			map = static_cast<LV2_URID_Map*> (features[i]->data);
		}
	}
	if (!map) {
		return nullptr;
	}
	Synth* s = new Synth;
	s->rate = rate;
	for (int i = 0; features[i]; ++i) {
		if (!strcmp (features[i]->URI, MZ_LV2_INLINEDISPLAY__queue_draw)) {
			s->queue_draw = static_cast<const MZ_LV2_Inline_Display*> (features[i]->data);
		}
	}
	s->midi_event = map->map (map->handle, LV2_MIDI__MidiEvent);
	return s;
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Synth* s = static_cast<Synth*> (h);
	switch (port) {
	case 0:
		s->midi = static_cast<const LV2_Atom_Sequence*> (data);
		break;
	case 1:
	case 2:
		s->out[port - 1] = static_cast<float*> (data);
		break;
	case 3:
		s->level = static_cast<const float*> (data);
		break;
	}
}

void
run (LV2_Handle h, uint32_t n)
{
	Synth* s = static_cast<Synth*> (h);
	LV2_ATOM_SEQUENCE_FOREACH (s->midi, ev)
	{
		if (ev->body.type != s->midi_event || ev->body.size < 3) {
			continue;
		}
		const uint8_t* m = reinterpret_cast<const uint8_t*> (ev + 1);
		if ((m[0] & 0xf0) == 0x90 && m[2] > 0) {
			s->note = m[1];
		} else if ((m[0] & 0xf0) == 0x80 || (m[0] & 0xf0) == 0x90) {
			if (m[1] == s->note) {
				s->note = -1;
			}
		}
	}
	if (s->queue_draw && s->note != s->drawn_note) {
		s->drawn_note = s->note;
		s->queue_draw->queue_draw (s->queue_draw->handle);
	}
	const double f = s->note < 0 ? 0 : 440.0 * std::pow (2.0, (s->note - 69) / 12.0);
	for (uint32_t i = 0; i < n; ++i) {
		const float v = s->note < 0 ? 0.f : *s->level * (float) std::sin (s->phase);
		s->phase = std::fmod (s->phase + 2 * M_PI * f / s->rate, 2 * M_PI);
		s->out[0][i] = v;
		s->out[1][i] = v;
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Synth*> (h);
}

MZ_LV2_Inline_Display_Image_Surface*
render (LV2_Handle h, uint32_t w, uint32_t max_h)
{
	Synth* s = static_cast<Synth*> (h);
	const uint32_t height = max_h < 10 ? max_h : 10;
	s->pixels.assign ((size_t) (w + 3) * height, 0xff000000u | (uint32_t) (s->note + 1));
	s->surface = { reinterpret_cast<unsigned char*> (s->pixels.data ()), (int) w, (int) height, (int) (w + 3) * 4 };
	return &s->surface;
}

const void*
extension_data (const char* u)
{
	static const MZ_LV2_Inline_Display_Interface display = { render };
	return strcmp (u, MZ_LV2_INLINEDISPLAY__interface) ? nullptr : &display;
}

const LV2_Descriptor descriptor = { uri, instantiate, connect_port, nullptr, run, nullptr, cleanup, extension_data };

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor*
lv2_descriptor (uint32_t index)
{
	return index == 0 ? &descriptor : nullptr;
}
