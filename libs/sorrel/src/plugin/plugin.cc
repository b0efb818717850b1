/*
 * Finds ports by name or kind and stores, lists and applies presets for a plug-in whose ports sit
 * in _ports. Port numbers are indexes into _ports, and _controls is read and written with the same
 * index. User presets live in PluginManager under the key _info_type and _info_id, so saving and
 * removing refuse while _info_type is negative. Changes to the user presets are written out first
 * and announced through PresetsChanged afterwards.
 */
#include "sorrel/plugin.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sorrel/plugin_manager.h"

namespace SORREL {

int
Plugin::port_by_name (std::string const& name, uint32_t nth) const
{
	// Ports may share a name, so nth counts down over the matches. With ports "a", "b", "a" and
	// nth 1, the match at 0 lowers nth to 0 and the match at 2 is returned.
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		if (_ports[i].name == name) {
			if (nth == 0) {
				return (int) i;
			}
			--nth;
		}
	}
	return -1;
}

int
Plugin::latency_port () const
{
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		PortInfo const& pi = _ports[i];
		if (pi.name == "latency" && !pi.is_input && !pi.is_audio && !pi.is_event) {
			return (int) i;
		}
	}
	return -1;
}

uint32_t
Plugin::n_audio_inputs () const
{
	uint32_t n = 0;
	for (auto const& p : _ports) {
		n += (p.is_audio && p.is_input) ? 1 : 0;
	}
	return n;
}

uint32_t
Plugin::n_audio_outputs () const
{
	uint32_t n = 0;
	for (auto const& p : _ports) {
		n += (p.is_audio && !p.is_input) ? 1 : 0;
	}
	return n;
}

bool
Plugin::is_instrument () const
{
	// With audio inputs present, MIDI in and audio out could also be an effect, so then the
	// plug-in's own declaration decides.
	return has_midi_input () && n_audio_outputs () > 0 && (n_audio_inputs () == 0 || declares_instrument ());
}

Plugin::IOPortDescription
Plugin::describe_io_port (bool input, uint32_t nth) const
{
	IOPortDescription d;
	std::vector<PortInfo const*> audio;
	for (auto const& p : _ports) {
		if (p.is_audio && p.is_input == input) {
			audio.push_back (&p);
		}
	}
	// nth counts the audio ports of one direction, not port numbers; past the last one the default
	// description is returned.
	if (nth >= audio.size ()) {
		return d;
	}
	PortInfo const& port = *audio[nth];
	d.name = port.name;
	if (!port.group.empty ()) {
		d.group_name = port.group;
		for (uint32_t i = 0; i < nth; ++i) {
			d.group_channel += audio[i]->group == port.group ? 1 : 0;
		}
		return d;
	}
	/* numbered among the ports of no group */
	uint32_t ungrouped = 0, total = 0;
	for (uint32_t i = 0; i < audio.size (); ++i) {
		if (audio[i]->group.empty ()) {
			ungrouped += i < nth ? 1 : 0;
			++total;
		}
	}
	// Ungrouped ports are paired. Of three outputs, the second has ungrouped 1, so first is 0 and
	// it is "Out 1+2", channel 1; the third has first 2, no partner, and is "Out 3", channel 0.
	const uint32_t first = ungrouped - ungrouped % 2;
	const char* const dir = input ? "In" : "Out";
	d.group_name = first + 1 < total
			       ? std::string (dir) + " " + std::to_string (first + 1) + "+" + std::to_string (first + 2)
			       : std::string (dir) + " " + std::to_string (first + 1);
	d.group_channel = ungrouped % 2;
	return d;
}

} // namespace SORREL

namespace SORREL {

Kiln::Signal2<void, std::string, Plugin*> Plugin::PresetsChanged;

std::vector<Plugin::PresetRecord>
Plugin::get_presets () const
{
	std::vector<PresetRecord> v = factory_presets ();
	for (PresetRecord const& r :
	     PluginManager::instance ().user_presets ((PluginInfo::Type) _info_type, _info_id)) {
		v.push_back (r);
	}
	return v;
}

Plugin::PresetRecord
Plugin::save_preset (std::string const& label)
{
	if (_info_type < 0 || label.empty ()) {
		return PresetRecord ();
	}
	PluginManager::PresetValues values;
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		PortInfo const& pi = _ports[i];
		if (!pi.is_audio && !pi.is_event && pi.is_input) {
			values.emplace_back (pi.name, _controls[i]);
		}
	}
	return save_preset (label, values);
}

Plugin::PresetRecord
Plugin::save_preset (std::string const& label, std::vector<std::pair<std::string, float>> const& values)
{
	if (_info_type < 0 || label.empty ()) {
		return PresetRecord ();
	}
	PluginManager& pm = PluginManager::instance ();
	// Leaves before the preset is added, so the list in memory gains nothing that cannot be
	// written.
	if (pm.presets_file_unreadable ()) {
		pm.save_presets (); /* says why nothing is saved */
		return PresetRecord ();
	}
	PresetRecord const r = pm.add_user_preset ((PluginInfo::Type) _info_type, _info_id, label, values);
	pm.save_presets ();
	PresetsChanged (label, this); /* EMIT SIGNAL */
	return r;
}

bool
Plugin::load_preset (PresetRecord const& r)
{
	PluginManager::PresetValues const* values =
		PluginManager::instance ().user_preset ((PluginInfo::Type) _info_type, _info_id, r.uri);
	if (!r.valid || !values) {
		return false;
	}
	for (auto const& v : *values) {
		int const port = port_by_name (v.first);
		// Names the plug-in no longer has give -1 and are skipped, and controls the preset does
		// not mention keep their value.
		if (port >= 0 && !_ports[port].is_audio && _ports[port].is_input) {
			PortInfo const& pi = _ports[port];
			float x = v.second;
			/* a value saved by another version of the plug-in stays in bounds */
			if (pi.bounded_below && !pi.sample_rate) {
				x = std::max (x, pi.lower);
			}
			if (pi.bounded_above && !pi.sample_rate) {
				x = std::min (x, pi.upper);
			}
			_controls[port] = x;
		}
	}
	return true;
}

bool
Plugin::remove_preset (std::string const& label)
{
	if (_info_type < 0) {
		return false;
	}
	PluginManager& pm = PluginManager::instance ();
	if (!pm.remove_user_preset ((PluginInfo::Type) _info_type, _info_id, label)) {
		return false;
	}
	pm.save_presets ();
	PresetsChanged (label, this); /* EMIT SIGNAL */
	return true;
}

} // namespace SORREL
