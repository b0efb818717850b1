/* LV2 oscillators of the tests' own: each adds a sine of amplitude 0.25 at
 * its "freq" port's frequency (in Hz) to its input while its "gate" is on.
 * The frequency port is marked as counted in the sample rate; the two
 * plug-ins differ in the unit of its default (see tone.ttl). */
#include <cmath>

#include <lv2/core/lv2.h>

namespace {

struct Tone {
	explicit Tone (double r)
		: rate (r)
	{
	}
	double rate;
	double phase = 0.0;
	float const* in = nullptr;
	float* out = nullptr;
	float const* freq = nullptr;
	float const* gate = nullptr;
};

LV2_Handle
instantiate (LV2_Descriptor const*, double rate, char const*, LV2_Feature const* const*)
{
	return new Tone (rate);
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Tone* t = static_cast<Tone*> (h);
	switch (port) {
	case 0:
		t->in = static_cast<float const*> (data);
		break;
	case 1:
		t->out = static_cast<float*> (data);
		break;
	case 2:
		t->freq = static_cast<float const*> (data);
		break;
	case 3:
		t->gate = static_cast<float const*> (data);
		break;
	}
}

void
run (LV2_Handle h, uint32_t n)
{
	Tone* t = static_cast<Tone*> (h);
	if (!t->in || !t->out || !t->freq || !t->gate) {
		return;
	}
	const double step = 2.0 * M_PI * *t->freq / t->rate;
	const float level = *t->gate > 0.5f ? 0.25f : 0.f;
	for (uint32_t i = 0; i < n; ++i) {
		t->out[i] = t->in[i] + level * (float) std::sin (t->phase);
		t->phase = std::fmod (t->phase + step, 2.0 * M_PI);
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Tone*> (h);
}

LV2_Descriptor
make (char const* uri)
{
	LV2_Descriptor x = {};
	x.URI = uri;
	x.instantiate = instantiate;
	x.connect_port = connect_port;
	x.run = run;
	x.cleanup = cleanup;
	return x;
}

LV2_Descriptor const descriptors[] = { make ("urn:martenzeta:test:tone"), make ("urn:martenzeta:test:tone-fraction") };

} // namespace

extern "C" LV2_SYMBOL_EXPORT LV2_Descriptor const*
lv2_descriptor (uint32_t index)
{
	return index < sizeof (descriptors) / sizeof (descriptors[0]) ? &descriptors[index] : nullptr;
}
