/* An LV2 effect for the processor row's tests that draws its own picture
 * through the host's inline-display extension: two channels passed
 * through unchanged, and a picture of three colours (a dark ground, a
 * band across its middle and a bar at a third of its width), as tall as
 * a quarter of the width it is given, within the host's limit. */
#include <cstdint>
#include <cstring>
#include <vector>

#include <lv2/core/lv2.h>

#include "lv2ext/inline_display.h"

namespace {

struct Probe {
	const float* in[2] = { nullptr, nullptr };
	float* out[2] = { nullptr, nullptr };
	std::vector<uint32_t> pixels;
	MZ_LV2_Inline_Display_Image_Surface surface = {};
};

LV2_Handle
instantiate (const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
	return new Probe;
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Probe* p = static_cast<Probe*> (h);
	if (port < 2) {
		p->in[port] = static_cast<const float*> (data);
	} else if (port < 4) {
		p->out[port - 2] = static_cast<float*> (data);
	}
}

void
run (LV2_Handle h, uint32_t n)
{
	Probe* p = static_cast<Probe*> (h);
	for (int c = 0; c < 2; ++c) {
		if (p->in[c] && p->out[c] && p->in[c] != p->out[c]) {
			std::memmove (p->out[c], p->in[c], n * sizeof (float));
		}
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Probe*> (h);
}

MZ_LV2_Inline_Display_Image_Surface*
render (LV2_Handle h, uint32_t w, uint32_t max_h)
{
	if (w < 8 || w > 4096 || max_h < 4) {
		return nullptr;
	}
	Probe* p = static_cast<Probe*> (h);
	uint32_t height = w / 4 < 12 ? 12 : w / 4;
	if (height > max_h) {
		height = max_h;
	}
	p->pixels.assign ((size_t) w * height, 0xff1a1a1au);
	for (uint32_t y = height / 3; y < height - height / 3; ++y) {
		for (uint32_t x = 0; x < w; ++x) {
			p->pixels[y * w + x] = 0xff5a7a9au;
		}
	}
	for (uint32_t y = 0; y < height; ++y) {
		for (uint32_t x = w / 3; x < w / 3 + 3; ++x) {
			p->pixels[y * w + x] = 0xffe0902au;
		}
	}
	p->surface = { reinterpret_cast<unsigned char*> (p->pixels.data ()), (int) w, (int) height, (int) w * 4 };
	return &p->surface;
}

const void*
extension_data (const char* uri)
{
	static const MZ_LV2_Inline_Display_Interface display = { render };
	return std::strcmp (uri, MZ_LV2_INLINEDISPLAY__interface) ? nullptr : &display;
}

const LV2_Descriptor descriptor = {
	"urn:martenzeta:test:inline-probe", instantiate, connect_port, nullptr, run, nullptr, cleanup, extension_data
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor*
lv2_descriptor (uint32_t index)
{
	return index == 0 ? &descriptor : nullptr;
}
