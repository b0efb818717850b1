/* LV2 plug-ins of the tests' own for latency: each delays its audio by a
 * fixed count of samples and writes a count on a control output whose
 * name is not "latency". Which port tells the latency is what the
 * description marks: a port property on one URI, a designation on
 * another, nothing on a third (whose output is a plain meter). */
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lv2/core/lv2.h>

namespace {

struct Delay {
	explicit Delay (uint32_t n, float told)
		: line (n, 0.f)
		, reported (told)
	{
	}
	std::vector<float> line;
	float reported;
	size_t pos = 0;
	float const* in = nullptr;
	float* out = nullptr;
	float* latency = nullptr;
};

struct Kind {
	char const* uri;
	uint32_t delay;
	float reported;
};

Kind const kinds[] = {
	{ "urn:martenzeta:test:delay-reports", 64, 64.f },
	{ "urn:martenzeta:test:delay-designated", 240, 240.f },
	{ "urn:martenzeta:test:latency-meter", 0, 64.f },
	/* reports what MZ_TEST_LATENCY says when it is made, whatever that is */
	{ "urn:martenzeta:test:latency-told", 0, 0.f },
};

LV2_Handle
instantiate (LV2_Descriptor const* d, double, char const*, LV2_Feature const* const*)
{
	for (Kind const& k : kinds) {
		if (!strcmp (d->URI, k.uri)) {
			char const* told = getenv ("MZ_TEST_LATENCY");
			return new Delay (k.delay, &k == &kinds[3] && told ? strtof (told, nullptr) : k.reported);
		}
	}
	return nullptr;
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Delay* d = static_cast<Delay*> (h);
	switch (port) {
	case 0:
		d->in = static_cast<float const*> (data);
		break;
	case 1:
		d->out = static_cast<float*> (data);
		break;
	case 2:
		d->latency = static_cast<float*> (data);
		break;
	}
}

void
run (LV2_Handle h, uint32_t n)
{
	Delay* d = static_cast<Delay*> (h);
	if (!d->in || !d->out || !d->latency) {
		return;
	}
	*d->latency = d->reported;
	if (d->line.empty ()) {
		memmove (d->out, d->in, n * sizeof (float));
		return;
	}
	for (uint32_t i = 0; i < n; ++i) {
		const float x = d->in[i];
		d->out[i] = d->line[d->pos];
		d->line[d->pos] = x;
		d->pos = (d->pos + 1) % d->line.size ();
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Delay*> (h);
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

LV2_Descriptor const descriptors[] = { make (kinds[0].uri), make (kinds[1].uri), make (kinds[2].uri),
				       make (kinds[3].uri) };

} // namespace

extern "C" LV2_SYMBOL_EXPORT LV2_Descriptor const*
lv2_descriptor (uint32_t index)
{
	return index < sizeof (descriptors) / sizeof (descriptors[0]) ? &descriptors[index] : nullptr;
}
