/* A LADSPA plug-in for the host's tests: two inputs and a key input, two
 * outputs and an auxiliary output, a level control and a count of the
 * ports it found unconnected at its last run. It reads every input and
 * writes every output, as a third-party plug-in may. */
#include <ladspa.h>

#include "../ladspa_probe.h"

#include <cstdlib>

namespace {

enum Port { InL, InR, Key, OutL, OutR, Aux, Level, Unconnected, NPorts };

struct Probe {
	LADSPA_Data* ports[NPorts] = {};
};

LADSPA_Handle
instantiate (const LADSPA_Descriptor*, unsigned long)
{
	return new Probe;
}

void
run (LADSPA_Handle h, unsigned long n)
{
	Probe& p = *static_cast<Probe*> (h);
	int missing = 0;
	for (LADSPA_Data* d : p.ports) {
		missing += d == nullptr;
	}
	if (missing) {
		/* a control port is all it can safely report on */
		if (p.ports[Unconnected]) {
			*p.ports[Unconnected] = (LADSPA_Data) missing;
		}
		return;
	}
	*p.ports[Unconnected] = 0;
	const LADSPA_Data g = *p.ports[Level];
	for (unsigned long i = 0; i < n; ++i) {
		const LADSPA_Data k = p.ports[Key][i];
		p.ports[OutL][i] = g * p.ports[InL][i] + k;
		p.ports[OutR][i] = g * p.ports[InR][i] + k;
		p.ports[Aux][i] = k;
	}
}

const LADSPA_PortDescriptor port_descriptors[NPorts] = {
	LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
	LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,   LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
	LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,  LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
	LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL,
};
const char* const port_names[NPorts] = { "in L", "in R", "key", "out L", "out R", "aux", "level", "unconnected" };
const LADSPA_PortRangeHint port_hints[NPorts] = {
	{ 0, 0, 0 },
	{ 0, 0, 0 },
	{ 0, 0, 0 },
	{ 0, 0, 0 },
	{ 0, 0, 0 },
	{ 0, 0, 0 },
	{ LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_1, 0.f, 2.f },
	{ LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE, 0.f, (float) NPorts },
};

const LADSPA_Descriptor descriptor = {
	9990,
	"port_probe",
	LADSPA_PROPERTY_HARD_RT_CAPABLE,
	"Port Probe",
	"MartenZeta tests",
	"None",
	NPorts,
	port_descriptors,
	port_names,
	port_hints,
	nullptr,
	instantiate,
	probe_connect<Probe>,
	nullptr,
	run,
	nullptr,
	nullptr,
	nullptr,
	probe_cleanup<Probe>,
};

} // namespace

extern "C" __attribute__ ((visibility ("default"))) const LADSPA_Descriptor*
ladspa_descriptor (unsigned long i)
{
	return i == 0 ? &descriptor : nullptr;
}
