/* LADSPA plug-ins for the host's channel tests, one per shape: "io_I_O"
 * has I inputs and O outputs, "_key" adds a side-chain input "#key",
 * "_broken" declares it cannot run in place and writes every output
 * before it reads an input, so a shared buffer gives a wrong result.
 *
 * Output j is 10 (j + 1) x[j mod I] + the sum of the inputs + 100 key,
 * a mix that tells which channel fed which input. A plug-in that finds a
 * port unconnected writes nothing. */
#include <ladspa.h>

#include "../ladspa_probe.h"

#include <vector>

namespace {

struct Shape {
	const char* label;
	unsigned long ins;
	unsigned long outs;
	bool key;
	bool broken;
};

const Shape shapes[] = {
	{ "io_1_1", 1, 1, false, false },       { "io_2_2", 2, 2, false, false },
	{ "io_3_3", 3, 3, false, false },       { "io_1_2", 1, 2, false, false },
	{ "io_2_1", 2, 1, false, false },       { "io_2_2_key", 2, 2, true, false },
	{ "io_1_1_broken", 1, 1, false, true }, { "io_2_2_broken", 2, 2, false, true },
	{ "io_1_2_broken", 1, 2, false, true }, { "io_2_2_key_broken", 2, 2, true, true },
};
constexpr unsigned long n_shapes = sizeof (shapes) / sizeof (shapes[0]);

struct Probe {
	Shape const* shape;
	std::vector<LADSPA_Data*> ports;
};

unsigned long
n_ports (Shape const& s)
{
	return s.ins + (s.key ? 1 : 0) + s.outs;
}

LADSPA_Handle
instantiate (const LADSPA_Descriptor* d, unsigned long)
{
	Shape const& s = *static_cast<Shape const*> (d->ImplementationData);
	return new Probe { &s, std::vector<LADSPA_Data*> (n_ports (s), nullptr) };
}

void
run (LADSPA_Handle h, unsigned long n)
{
	Probe& p = *static_cast<Probe*> (h);
	Shape const& s = *p.shape;
	for (LADSPA_Data* d : p.ports) {
		if (!d) {
			return;
		}
	}
	LADSPA_Data* const* in = p.ports.data ();
	LADSPA_Data* key = s.key ? p.ports[s.ins] : nullptr;
	LADSPA_Data* const* out = p.ports.data () + s.ins + (s.key ? 1 : 0);
	if (s.broken) {
		/* clears its outputs first, as a plug-in that accumulates does */
		for (unsigned long j = 0; j < s.outs; ++j) {
			for (unsigned long i = 0; i < n; ++i) {
				out[j][i] = 0.f;
			}
		}
	}
	LADSPA_Data x[3];
	for (unsigned long i = 0; i < n; ++i) {
		/* every input of a sample is read before its outputs are written:
		 * in place is safe unless the shape says otherwise */
		LADSPA_Data sum = key ? 100.f * key[i] : 0.f;
		for (unsigned long k = 0; k < s.ins; ++k) {
			x[k] = in[k][i];
			sum += x[k];
		}
		for (unsigned long j = 0; j < s.outs; ++j) {
			out[j][i] = 10.f * (LADSPA_Data) (j + 1) * x[j % s.ins] + sum;
		}
	}
}

const char* const in_names[] = { "in 1", "in 2", "in 3" };
const char* const out_names[] = { "out 1", "out 2", "out 3" };

struct Descriptors {
	LADSPA_Descriptor d[n_shapes];
	std::vector<LADSPA_PortDescriptor> kinds[n_shapes];
	std::vector<const char*> names[n_shapes];
	std::vector<LADSPA_PortRangeHint> hints[n_shapes];

	Descriptors ()
	{
		for (unsigned long i = 0; i < n_shapes; ++i) {
			Shape const& s = shapes[i];
			for (unsigned long k = 0; k < s.ins; ++k) {
				kinds[i].push_back (LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO);
				names[i].push_back (in_names[k]);
			}
			if (s.key) {
				kinds[i].push_back (LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO);
				names[i].push_back ("#key");
			}
			for (unsigned long k = 0; k < s.outs; ++k) {
				kinds[i].push_back (LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO);
				names[i].push_back (out_names[k]);
			}
			hints[i].assign (n_ports (s), LADSPA_PortRangeHint { 0, 0.f, 0.f });
			LADSPA_Descriptor& x = d[i];
			x = LADSPA_Descriptor ();
			x.UniqueID = 9991 + i;
			x.Label = s.label;
			x.Properties =
				LADSPA_PROPERTY_HARD_RT_CAPABLE | (s.broken ? LADSPA_PROPERTY_INPLACE_BROKEN : 0);
			x.Name = s.label;
			x.Maker = "MartenZeta tests";
			x.Copyright = "None";
			x.PortCount = n_ports (s);
			x.PortDescriptors = kinds[i].data ();
			x.PortNames = names[i].data ();
			x.PortRangeHints = hints[i].data ();
			x.ImplementationData = const_cast<Shape*> (&s);
			x.instantiate = instantiate;
			x.connect_port = probe_connect<Probe>;
			x.run = run;
			x.cleanup = probe_cleanup<Probe>;
		}
	}
};

const Descriptors descriptors;

} // namespace

extern "C" __attribute__ ((visibility ("default"))) const LADSPA_Descriptor*
ladspa_descriptor (unsigned long i)
{
	return i < n_shapes ? &descriptors.d[i] : nullptr;
}
