/* LV2 instruments for the fan-out tests: four outputs of no group, and
 * ten outputs in a mono, a 5.1 and a three-port group whose ports
 * interleave. Output k plays a 500 Hz sine of peak (k + 1) / 20, so a
 * level tells which output reached a channel. */
#include <cmath>
#include <cstdlib>

#include <lv2/core/lv2.h>

namespace {

struct Probe {
	float* out[10] = {};
	double step = 0; // phase per sample, in radians
	double phase = 0;
};

LV2_Handle
instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*)
{
	Probe* p = new Probe;
	p->step = 2 * M_PI * 500 / rate;
	return p;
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
	Probe* p = static_cast<Probe*> (h);
	for (uint32_t i = 0; i < n; ++i) {
		const float v = (float) std::sin (p->phase + p->step * i);
		for (int k = 0; k < 10; ++k) {
			if (p->out[k]) {
				p->out[k][i] = v * (float) (k + 1) / 20.f;
			}
		}
	}
	p->phase = std::fmod (p->phase + p->step * n, 2 * M_PI);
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
