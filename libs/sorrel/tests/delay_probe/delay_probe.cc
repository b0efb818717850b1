/* A LADSPA plug-in for the latency tests: "delay_64" delays its two
 * channels by 64 samples and says so on its "latency" output, as a
 * look-ahead processor does. */
#include <ladspa.h>

#include "../ladspa_probe.h"

#include <vector>

namespace {

// Each channel has a ring of exactly this many samples, and a slot is read just before it is
// overwritten, so what comes out went in one full turn earlier. The host gets the descriptor,
// instantiates a Delay, connects its ports and calls run per block. Ring and position persist
// between calls, so block size doesn't matter.
const unsigned long delay = 64;

struct Delay {
	std::vector<LADSPA_Data*> ports = std::vector<LADSPA_Data*> (5, nullptr);
	std::vector<LADSPA_Data> line[2] = { std::vector<LADSPA_Data> (delay, 0.f),
					     std::vector<LADSPA_Data> (delay, 0.f) };
	unsigned long pos = 0;
};

LADSPA_Handle
instantiate (const LADSPA_Descriptor*, unsigned long)
{
	return new Delay;
}

void
run (LADSPA_Handle h, unsigned long n)
{
	Delay& d = *static_cast<Delay*> (h);
	// Until all five ports are connected, nothing is written, not even the latency.
	for (LADSPA_Data* p : d.ports) {
		if (!p) {
			return;
		}
	}
	*d.ports[4] = (LADSPA_Data) delay;
	unsigned long pos = d.pos;
	for (unsigned long i = 0; i < n; ++i) {
		for (int c = 0; c < 2; ++c) {
			// Taken before the output is written, since a LADSPA host may pass one buffer for
			// both.
			const LADSPA_Data x = d.ports[c][i];
			// Input 0 goes into slot 0 and comes out at sample 64; before that the zeros of the
			// fresh line are heard.
			d.ports[2 + c][i] = d.line[c][pos];
			d.line[c][pos] = x;
		}
		pos = (pos + 1) % delay;
	}
	d.pos = pos;
}

const LADSPA_PortDescriptor kinds[] = { LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
					LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
					LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL };
const char* const names[] = { "in 1", "in 2", "out 1", "out 2", "latency" };
const LADSPA_PortRangeHint hints[5] = {};

LADSPA_Descriptor
make ()
{
	LADSPA_Descriptor x = LADSPA_Descriptor ();
	x.UniqueID = 9981;
	x.Label = "delay_64";
	x.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
	x.Name = "delay_64";
	x.Maker = "MartenZeta tests";
	x.Copyright = "None";
	x.PortCount = 5;
	x.PortDescriptors = kinds;
	x.PortNames = names;
	x.PortRangeHints = hints;
	x.instantiate = instantiate;
	x.connect_port = probe_connect<Delay>;
	x.run = run;
	x.cleanup = probe_cleanup<Delay>;
	return x;
}

const LADSPA_Descriptor descriptor = make ();

} // namespace

extern "C" __attribute__ ((visibility ("default"))) const LADSPA_Descriptor*
ladspa_descriptor (unsigned long index)
{
	return index == 0 ? &descriptor : nullptr;
}
