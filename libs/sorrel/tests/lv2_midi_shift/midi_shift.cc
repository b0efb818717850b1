/* An LV2 MIDI effect of the tests' own: every note it takes comes out
 * moved by its "shift" control, everything else as it came. */
#include <cstdlib>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

namespace {

// Moves note-on and note-off events by the control value and appends them to the output sequence.
// instantiate maps the MIDI event type once, connect_port stores the host's buffers, and run works
// through those pointers, so both sequences must be connected before it is called.
struct Shift {
	LV2_Atom_Sequence const* in = nullptr;
	LV2_Atom_Sequence* out = nullptr;
	float const* shift = nullptr;
	LV2_URID midi_event = 0;
};

LV2_Handle
instantiate (LV2_Descriptor const*, double, char const*, LV2_Feature const* const* features)
{
	LV2_URID_Map const* map = nullptr;
	for (int i = 0; features && features[i]; ++i) {
		if (!strcmp (features[i]->URI, LV2_URID__map)) {
			map = static_cast<LV2_URID_Map const*> (features[i]->data);
		}
	}
	// Without the host's URID map, MIDI events could not be recognised, so no instance is made.
	if (!map) {
		return nullptr;
	}
	Shift* s = new Shift;
	s->midi_event = map->map (map->handle, LV2_MIDI__MidiEvent);
	return s;
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Shift* s = static_cast<Shift*> (h);
	switch (port) {
	case 0:
		s->in = static_cast<LV2_Atom_Sequence const*> (data);
		break;
	case 1:
		s->out = static_cast<LV2_Atom_Sequence*> (data);
		break;
	case 2:
		s->shift = static_cast<float const*> (data);
		break;
	}
}

void
run (LV2_Handle h, uint32_t)
{
	Shift* s = static_cast<Shift*> (h);
	/* the host gave the output's room as a chunk */
	const uint32_t room = s->out->atom.size;
	// Clearing overwrites atom.size, so room has to be read first.
	lv2_atom_sequence_clear (s->out);
	s->out->atom.type = s->in->atom.type;
	// The cast drops the fraction: 2.9 moves by 2, -2.9 by -2.
	const int by = s->shift ? (int) *s->shift : 0;
	LV2_ATOM_SEQUENCE_FOREACH (s->in, ev)
	{
		if (ev->body.type != s->midi_event || ev->body.size > 3) {
			continue;
		}
		uint8_t msg[3];
		memcpy (msg, ev + 1, ev->body.size);
		const uint8_t status = msg[0] & 0xf0;
		if ((status == 0x80 || status == 0x90) && ev->body.size == 3) {
			const int n = msg[1] + by;
			// Notes out of range are dropped, not clamped: 120 moved by 12 gives 132.
			if (n < 0 || n > 127) {
				continue;
			}
			msg[1] = (uint8_t) n;
		}
		// The append copies the bytes that follow the header, so body must come directly after
		// head.
		struct {
			LV2_Atom_Event head;
			uint8_t body[8];
		} out;
		out.head.time.frames = ev->time.frames;
		out.head.body.type = ev->body.type;
		out.head.body.size = ev->body.size;
		memcpy (out.body, msg, ev->body.size);
		lv2_atom_sequence_append_event (s->out, room, &out.head);
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Shift*> (h);
}

LV2_Descriptor const descriptor = {
	"urn:martenzeta:test:midi-shift", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr,
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT LV2_Descriptor const*
lv2_descriptor (uint32_t index)
{
	return index == 0 ? &descriptor : nullptr;
}
