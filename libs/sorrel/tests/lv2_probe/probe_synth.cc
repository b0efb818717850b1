/* An LV2 instrument for the host's tests: a sine per held note (the last
 * one wins) on both outputs at "level" times the last value of controller
 * 7 on 127 (127 before any), silent while no note is held.
 * It asks for the URID map, as real instruments do. Its inline display
 * is one colour, the held note + 1 in the blue byte, on rows padded to
 * w + 3 pixels; it asks for a redraw when the note changed since the last
 * run. The green byte is the last program it was changed to + 1 (0 before
 * any).
 *
 * The sampler of the same bundle has one file setting, "Sample": told a
 * path by a set message on its control input, it reads the file, replies
 * with the path on its notify output and plays the file's length in bytes
 * as a constant on its output (0 before any file).
 *
 * The named synth is the synth naming its programs through the host's
 * note-names extension (model "Probe Named", programs 1 and 2 of bank 0
 * "Probe Piano" and "Probe Organ"); the misnamed one offers a document
 * that asks for an external entity, which a host must refuse. */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include "lv2ext/inline_display.h"
#include "lv2ext/midnam.h"

namespace {

const char* const uri = "urn:martenzeta:test:probe-synth";

struct Synth {
	const LV2_Atom_Sequence* midi = nullptr;
	float* out[2] = { nullptr, nullptr };
	const float* level = nullptr;
	double rate = 48000;
	double phase = 0;
	int note = -1;
	int program = -1;
	float volume = 1.f;
	LV2_URID midi_event = 0;
	const MZ_LV2_Inline_Display* queue_draw = nullptr;
	int drawn_note = -2;
	std::vector<uint32_t> pixels;
	MZ_LV2_Inline_Display_Image_Surface surface = {};
};

LV2_Handle
instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
	LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i) {
		if (!strcmp (features[i]->URI, LV2_URID__map)) {
			map = static_cast<LV2_URID_Map*> (features[i]->data);
		}
	}
	if (!map) {
		return nullptr;
	}
	Synth* s = new Synth;
	s->rate = rate;
	for (int i = 0; features[i]; ++i) {
		if (!strcmp (features[i]->URI, MZ_LV2_INLINEDISPLAY__queue_draw)) {
			s->queue_draw = static_cast<const MZ_LV2_Inline_Display*> (features[i]->data);
		}
	}
	s->midi_event = map->map (map->handle, LV2_MIDI__MidiEvent);
	return s;
}

void
connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Synth* s = static_cast<Synth*> (h);
	switch (port) {
	case 0:
		s->midi = static_cast<const LV2_Atom_Sequence*> (data);
		break;
	case 1:
	case 2:
		s->out[port - 1] = static_cast<float*> (data);
		break;
	case 3:
		s->level = static_cast<const float*> (data);
		break;
	}
}

void
run (LV2_Handle h, uint32_t n)
{
	Synth* s = static_cast<Synth*> (h);
	LV2_ATOM_SEQUENCE_FOREACH (s->midi, ev)
	{
		if (ev->body.type != s->midi_event || ev->body.size < 2) {
			continue;
		}
		const uint8_t* m = reinterpret_cast<const uint8_t*> (ev + 1);
		if ((m[0] & 0xf0) == 0xc0) {
			s->program = m[1];
			continue;
		}
		if (ev->body.size < 3) {
			continue;
		}
		if ((m[0] & 0xf0) == 0xb0 && m[1] == 7) {
			s->volume = (float) m[2] / 127.f;
		} else if ((m[0] & 0xf0) == 0x90 && m[2] > 0) {
			s->note = m[1];
		} else if ((m[0] & 0xf0) == 0x80 || (m[0] & 0xf0) == 0x90) {
			if (m[1] == s->note) {
				s->note = -1;
			}
		}
	}
	if (s->queue_draw && s->note != s->drawn_note) {
		s->drawn_note = s->note;
		s->queue_draw->queue_draw (s->queue_draw->handle);
	}
	const double f = s->note < 0 ? 0 : 440.0 * std::pow (2.0, (s->note - 69) / 12.0);
	for (uint32_t i = 0; i < n; ++i) {
		const float v = s->note < 0 ? 0.f : *s->level * s->volume * (float) std::sin (s->phase);
		s->phase = std::fmod (s->phase + 2 * M_PI * f / s->rate, 2 * M_PI);
		s->out[0][i] = v;
		s->out[1][i] = v;
	}
}

void
cleanup (LV2_Handle h)
{
	delete static_cast<Synth*> (h);
}

MZ_LV2_Inline_Display_Image_Surface*
render (LV2_Handle h, uint32_t w, uint32_t max_h)
{
	Synth* s = static_cast<Synth*> (h);
	const uint32_t height = max_h < 10 ? max_h : 10;
	s->pixels.assign ((size_t) (w + 3) * height,
			  0xff000000u | (uint32_t) (s->program + 1) << 8 | (uint32_t) (s->note + 1));
	s->surface = { reinterpret_cast<unsigned char*> (s->pixels.data ()), (int) w, (int) height, (int) (w + 3) * 4 };
	return &s->surface;
}

const void*
extension_data (const char* u)
{
	static const MZ_LV2_Inline_Display_Interface display = { render };
	return strcmp (u, MZ_LV2_INLINEDISPLAY__interface) ? nullptr : &display;
}

const LV2_Descriptor descriptor = { uri, instantiate, connect_port, nullptr, run, nullptr, cleanup, extension_data };

const char* const named_doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <Author>probe</Author>
  <MasterDeviceNames>
    <Manufacturer>Probe</Manufacturer>
    <Model>Probe Named</Model>
    <CustomDeviceMode Name="Default">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Names"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <CustomDeviceMode Name="Solo">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Names"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Names">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="Main">
        <MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="0"/></MIDICommands>
        <PatchNameList>
          <Patch Number="1" Name="Probe Piano" ProgramChange="0"/>
          <Patch Number="2" Name="Probe Organ" ProgramChange="1"/>
        </PatchNameList>
      </PatchBank>
    </ChannelNameSet>
  </MasterDeviceNames>
</MIDINameDocument>
)";

const char* const misnamed_doc = R"(<?xml version="1.0"?>
<!DOCTYPE MIDINameDocument [ <!ENTITY x SYSTEM "file:///etc/passwd"> ]>
<MIDINameDocument><MasterDeviceNames><Manufacturer>&x;</Manufacturer><Model>Probe Misnamed</Model>
</MasterDeviceNames></MIDINameDocument>
)";

char*
copy_text (const char* t)
{
	char* c = static_cast<char*> (malloc (strlen (t) + 1));
	strcpy (c, t);
	return c;
}

char*
named_midnam (LV2_Handle)
{
	return copy_text (named_doc);
}

char*
misnamed_midnam (LV2_Handle)
{
	return copy_text (misnamed_doc);
}

char*
named_model (LV2_Handle)
{
	return copy_text ("Probe Named");
}

void
free_text (char* t)
{
	free (t);
}

const void*
named_extension_data (const char* u)
{
	static const MZ_LV2_Midnam_Interface names = { named_midnam, named_model, free_text };
	return strcmp (u, MZ_LV2_MIDNAM__interface) ? extension_data (u) : &names;
}

const void*
misnamed_extension_data (const char* u)
{
	static const MZ_LV2_Midnam_Interface names = { misnamed_midnam, named_model, free_text };
	return strcmp (u, MZ_LV2_MIDNAM__interface) ? extension_data (u) : &names;
}

const LV2_Descriptor named = { "urn:martenzeta:test:probe-named",
			       instantiate,
			       connect_port,
			       nullptr,
			       run,
			       nullptr,
			       cleanup,
			       named_extension_data };
const LV2_Descriptor misnamed = { "urn:martenzeta:test:probe-misnamed",
				  instantiate,
				  connect_port,
				  nullptr,
				  run,
				  nullptr,
				  cleanup,
				  misnamed_extension_data };

const char* const sampler_uri = "urn:martenzeta:test:probe-sampler";
const char* const sample_uri = "urn:martenzeta:test:probe-sampler#sample";

struct Sampler {
	const LV2_Atom_Sequence* control = nullptr;
	LV2_Atom_Sequence* notify = nullptr;
	float* out = nullptr;
	LV2_Atom_Forge forge;
	LV2_URID object, blank, set, property, value, path, sample;
	float length = 0.f;
};

LV2_Handle
sampler_instantiate (const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features)
{
	LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i) {
		if (!strcmp (features[i]->URI, LV2_URID__map)) {
			map = static_cast<LV2_URID_Map*> (features[i]->data);
		}
	}
	if (!map) {
		return nullptr;
	}
	Sampler* s = new Sampler;
	lv2_atom_forge_init (&s->forge, map);
	s->object = map->map (map->handle, LV2_ATOM__Object);
	s->blank = map->map (map->handle, LV2_ATOM__Blank);
	s->set = map->map (map->handle, LV2_PATCH__Set);
	s->property = map->map (map->handle, LV2_PATCH__property);
	s->value = map->map (map->handle, LV2_PATCH__value);
	s->path = map->map (map->handle, LV2_ATOM__Path);
	s->sample = map->map (map->handle, sample_uri);
	return s;
}

void
sampler_connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Sampler* s = static_cast<Sampler*> (h);
	switch (port) {
	case 0:
		s->control = static_cast<const LV2_Atom_Sequence*> (data);
		break;
	case 1:
		s->notify = static_cast<LV2_Atom_Sequence*> (data);
		break;
	case 2:
		s->out = static_cast<float*> (data);
		break;
	}
}

void
sampler_run (LV2_Handle h, uint32_t n)
{
	Sampler* s = static_cast<Sampler*> (h);
	const uint32_t room = s->notify->atom.size;
	lv2_atom_forge_set_buffer (&s->forge, reinterpret_cast<uint8_t*> (s->notify), sizeof (LV2_Atom) + room);
	LV2_Atom_Forge_Frame seq;
	lv2_atom_forge_sequence_head (&s->forge, &seq, 0);
	LV2_ATOM_SEQUENCE_FOREACH (s->control, ev)
	{
		if (ev->body.type != s->object && ev->body.type != s->blank) {
			continue;
		}
		const LV2_Atom_Object* obj = reinterpret_cast<const LV2_Atom_Object*> (&ev->body);
		const LV2_Atom* prop = nullptr;
		const LV2_Atom* value = nullptr;
		lv2_atom_object_get (obj, s->property, &prop, s->value, &value, 0);
		if (obj->body.otype != s->set || !prop || !value || value->type != s->path ||
		    reinterpret_cast<const LV2_Atom_URID*> (prop)->body != s->sample) {
			continue;
		}
		/* a test plug-in may read its file in its run */
		const std::string file (static_cast<const char*> (LV2_ATOM_BODY_CONST (value)));
		std::ifstream in (file, std::ios::binary | std::ios::ate);
		s->length = in ? (float) in.tellg () : 0.f;
		LV2_Atom_Forge_Frame frame;
		lv2_atom_forge_frame_time (&s->forge, 0);
		lv2_atom_forge_object (&s->forge, &frame, 0, s->set);
		lv2_atom_forge_key (&s->forge, s->property);
		lv2_atom_forge_urid (&s->forge, s->sample);
		lv2_atom_forge_key (&s->forge, s->value);
		lv2_atom_forge_path (&s->forge, file.c_str (), (uint32_t) file.size () + 1);
		lv2_atom_forge_pop (&s->forge, &frame);
	}
	lv2_atom_forge_pop (&s->forge, &seq);
	for (uint32_t i = 0; i < n; ++i) {
		s->out[i] = s->length;
	}
}

void
sampler_cleanup (LV2_Handle h)
{
	delete static_cast<Sampler*> (h);
}

const LV2_Descriptor sampler = {
	sampler_uri, sampler_instantiate, sampler_connect_port, nullptr, sampler_run, nullptr, sampler_cleanup, nullptr
};

/* plays each block backwards: it writes its output while it still reads
 * its input, so it cannot run in place and says so */
struct Reverser {
	const float* in = nullptr;
	float* out = nullptr;
};

LV2_Handle
reverser_instantiate (const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
	return new Reverser;
}

void
reverser_connect_port (LV2_Handle h, uint32_t port, void* data)
{
	Reverser* r = static_cast<Reverser*> (h);
	if (port == 0) {
		r->in = static_cast<const float*> (data);
	} else if (port == 1) {
		r->out = static_cast<float*> (data);
	}
}

void
reverser_run (LV2_Handle h, uint32_t n)
{
	Reverser* r = static_cast<Reverser*> (h);
	for (uint32_t i = 0; i < n; ++i) {
		r->out[i] = r->in[n - 1 - i];
	}
}

void
reverser_cleanup (LV2_Handle h)
{
	delete static_cast<Reverser*> (h);
}

const LV2_Descriptor reverser = { "urn:martenzeta:test:probe-reverser",
				  reverser_instantiate,
				  reverser_connect_port,
				  nullptr,
				  reverser_run,
				  nullptr,
				  reverser_cleanup,
				  nullptr };

/* the reverser again, with controls in units: only the port
 * descriptions matter */
const LV2_Descriptor tuner = { "urn:martenzeta:test:probe-tuner",
			       reverser_instantiate,
			       reverser_connect_port,
			       nullptr,
			       reverser_run,
			       nullptr,
			       reverser_cleanup,
			       nullptr };

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor*
lv2_descriptor (uint32_t index)
{
	const LV2_Descriptor* const all[] = { &descriptor, &sampler, &named, &misnamed, &reverser, &tuner };
	return index < sizeof (all) / sizeof (all[0]) ? all[index] : nullptr;
}
