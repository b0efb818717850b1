/* An LV2 plug-in of the tests' own that answers every atom message on its
 * control input with the same message on its notify output, and passes
 * its audio through. Several URIs share it, one per editor the tests need. */
#include <cstdlib>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

namespace {

struct Echo {
	LV2_Atom_Sequence const* in = nullptr;
	LV2_Atom_Sequence* out = nullptr;
	float const* audio_in = nullptr;
	float* audio_out = nullptr;
	float const* level = nullptr; // read by nothing: a control for the editor to show
	LV2_URID sequence = 0;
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
	if (!map) {
		return nullptr;
	}
	Echo* e = new Echo;
	e->sequence = map->map (map->handle, LV2_ATOM__Sequence);
	return e;
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Echo* e = static_cast<Echo*> (h);
	switch (port) {
	case 0:
		e->in = static_cast<LV2_Atom_Sequence const*> (data);
		break;
	case 1:
		e->out = static_cast<LV2_Atom_Sequence*> (data);
		break;
	case 2:
		e->audio_in = static_cast<float const*> (data);
		break;
	case 3:
		e->audio_out = static_cast<float*> (data);
		break;
	case 4:
		e->level = static_cast<float const*> (data);
		break;
	}
}

void
run (LV2_Handle h, uint32_t nframes)
{
	Echo* e = static_cast<Echo*> (h);
	if (e->audio_in && e->audio_out && e->audio_in != e->audio_out) {
		memmove (e->audio_out, e->audio_in, nframes * sizeof (float));
	}
	if (!e->out) {
		return;
	}
	uint32_t const capacity = e->out->atom.size;
	e->out->atom.type = e->sequence;
	e->out->atom.size = sizeof (LV2_Atom_Sequence_Body);
	e->out->body.unit = 0;
	e->out->body.pad = 0;
	if (!e->in) {
		return;
	}
	LV2_ATOM_SEQUENCE_FOREACH (e->in, ev)
	{
		uint32_t const need = lv2_atom_pad_size (sizeof (LV2_Atom_Event) + ev->body.size);
		if (e->out->atom.size + need > capacity) {
			break;
		}
		uint8_t* at = reinterpret_cast<uint8_t*> (e->out) + sizeof (LV2_Atom) + e->out->atom.size;
		memcpy (at, ev, sizeof (LV2_Atom_Event) + ev->body.size);
		e->out->atom.size += need;
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Echo*> (h);
}

LV2_Descriptor const descriptors[] = {
	{ "urn:martenzeta:test:echo", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr },
	{ "urn:martenzeta:test:echo-fixed", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr },
	{ "urn:martenzeta:test:echo-external", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr },
	{ "urn:martenzeta:test:echo-external-old", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr },
	/* its editor's library is not in the bundle */
	{ "urn:martenzeta:test:echo-lost-editor", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr },
	/* with a control input */
	{ "urn:martenzeta:test:echo-knob", instantiate, connect_port, nullptr, run, nullptr, cleanup, nullptr },
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT LV2_Descriptor const*
lv2_descriptor (uint32_t index)
{
	return index < sizeof (descriptors) / sizeof (descriptors[0]) ? &descriptors[index] : nullptr;
}
