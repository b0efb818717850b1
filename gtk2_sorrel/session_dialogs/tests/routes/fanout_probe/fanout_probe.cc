/* LV2 instruments for the fan-out tests, silent: four outputs of no
 * group, and ten outputs in a mono, a 5.1 and a three-port group whose
 * ports interleave. */
#include <cstdlib>

#include <lv2/core/lv2.h>

namespace {

struct Probe {
	float* out[10] = {};
};

LV2_Handle
instantiate (const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
	return new Probe;
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	if (port >= 1 && port <= 10) {
		static_cast<Probe*> (h)->out[port - 1] = static_cast<float*> (data);
	}
}

void
run (LV2_Handle h, uint32_t n)
{
	for (float* o : static_cast<Probe*> (h)->out) {
		for (uint32_t i = 0; o && i < n; ++i) {
			o[i] = 0.f;
		}
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Probe*> (h);
}

const LV2_Descriptor descriptor = {
	"urn:martenzeta:test:fanout-probe", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr
};
const LV2_Descriptor groups = {
	"urn:martenzeta:test:fanout-groups", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor*
lv2_descriptor (uint32_t index)
{
	return index == 0 ? &descriptor : index == 1 ? &groups : nullptr;
}
