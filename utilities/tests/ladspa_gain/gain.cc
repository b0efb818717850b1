/* A LADSPA plug-in from outside the program's own: "mz_test_gain" scales
 * its stereo signal by its "Gain" control, as a third-party amplifier does,
 * for the checks that the session tools host what the GUI hosts. */
#include <ladspa.h>

namespace {

// A host gets the descriptor from ladspa_descriptor, creates a Gain, connects its five ports and
// then calls run for each block. Port order ties everything together: control, two inputs, two
// outputs, the same in ports, kinds, names and hints. The pointers start null and their buffers
// belong to the host.
struct Gain {
	LADSPA_Data* ports[5] = {};
};

LADSPA_Handle
instantiate (const LADSPA_Descriptor*, unsigned long)
{
	return new Gain;
}

void
connect (LADSPA_Handle h, unsigned long port, LADSPA_Data* data)
{
	if (port < 5) {
		static_cast<Gain*> (h)->ports[port] = data;
	}
}

void
run (LADSPA_Handle h, unsigned long n)
{
	Gain& g = *static_cast<Gain*> (h);
	// With a port still unconnected, the block is skipped and the outputs stay untouched.
	for (LADSPA_Data* p : g.ports) {
		if (!p) {
			return;
		}
	}
	const LADSPA_Data k = *g.ports[0];
	for (int c = 0; c < 2; ++c) {
		for (unsigned long i = 0; i < n; ++i) {
			// Channel c reads port 1 + c and writes port 3 + c: for c = 1, input 2 goes to output
			// 4. A gain of 0.5 turns 0.8 into 0.4.
			g.ports[3 + c][i] = k * g.ports[1 + c][i];
		}
	}
}

void
cleanup (LADSPA_Handle h)
{
	delete static_cast<Gain*> (h);
}

const LADSPA_PortDescriptor kinds[] = { LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
					LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
					LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO };
const char* const names[] = { "Gain", "Input L", "Input R", "Output L", "Output R" };
const LADSPA_PortRangeHint hints[] = {
	{ LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_1, 0.f, 2.f },
	{ 0, 0.f, 0.f },
	{ 0, 0.f, 0.f },
	{ 0, 0.f, 0.f },
	{ 0, 0.f, 0.f },
};

LADSPA_Descriptor
make ()
{
	LADSPA_Descriptor d = LADSPA_Descriptor ();
	d.UniqueID = 9871;
	d.Label = "mz_test_gain";
	d.Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE;
	d.Name = "MZ Test Gain";
	d.Maker = "MartenZeta tests";
	d.Copyright = "None";
	d.PortCount = 5;
	d.PortDescriptors = kinds;
	d.PortNames = names;
	d.PortRangeHints = hints;
	d.instantiate = instantiate;
	d.connect_port = connect;
	d.run = run;
	d.cleanup = cleanup;
	return d;
}

const LADSPA_Descriptor descriptor = make ();

} // namespace

extern "C" __attribute__ ((visibility ("default"))) const LADSPA_Descriptor*
ladspa_descriptor (unsigned long index)
{
	// Null for index 1 and up tells the host that the list has ended.
	return index == 0 ? &descriptor : nullptr;
}
