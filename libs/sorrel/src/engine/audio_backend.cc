/*
 * Supplies the parts of an audio back end that are not tied to one driver: standard device names,
 * the rates and buffer sizes a device pair shares, systemic latencies and the MIDI option. The
 * pair queries build on the single-device ones, where the name of DeviceNone marks an unused side.
 */
#include "sorrel/audio_backend.h"

namespace SORREL {

std::string
AudioBackend::get_standard_device_name (StandardDeviceName d)
{
	switch (d) {
	case DeviceNone:
		return "None";
	case DeviceDefault:
		return "Default";
	}
	return std::string ();
}

std::vector<float>
AudioBackend::available_sample_rates2 (std::string const& in, std::string const& out) const
{
	/* a device pair runs at the rates both sides offer */
	std::vector<float> a = available_sample_rates (in == get_standard_device_name (DeviceNone) ? out : in);
	// With one side unused there is nothing to match, and the list already fetched is that of the
	// other side.
	if (in == get_standard_device_name (DeviceNone) || out == get_standard_device_name (DeviceNone)) {
		return a;
	}
	std::vector<float> b = available_sample_rates (out);
	std::vector<float> r;
	// Keeps the input's order: 44100 and 48000 against 48000 and 96000 leaves 48000. The break
	// stops a rate listed twice in b from being added twice.
	for (float x : a) {
		for (float y : b) {
			if (x == y) {
				r.push_back (x);
				break;
			}
		}
	}
	return r;
}

std::vector<uint32_t>
AudioBackend::available_buffer_sizes2 (std::string const& in, std::string const& out) const
{
	std::vector<uint32_t> a = available_buffer_sizes (in == get_standard_device_name (DeviceNone) ? out : in);
	if (in == get_standard_device_name (DeviceNone) || out == get_standard_device_name (DeviceNone)) {
		return a;
	}
	std::vector<uint32_t> b = available_buffer_sizes (out);
	std::vector<uint32_t> r;
	for (uint32_t x : a) {
		for (uint32_t y : b) {
			if (x == y) {
				r.push_back (x);
				break;
			}
		}
	}
	return r;
}

std::vector<uint32_t>
AudioBackend::available_period_sizes (std::string const&) const
{
	return std::vector<uint32_t> ();
}

int
AudioBackend::set_systemic_input_latency (uint32_t n)
{
	// A refusal leaves the stored latency as it was.
	if (running () && !can_change_systemic_latency_when_running ()) {
		return -1;
	}
	_systemic_input_latency = n;
	return 0;
}

int
AudioBackend::set_systemic_output_latency (uint32_t n)
{
	if (running () && !can_change_systemic_latency_when_running ()) {
		return -1;
	}
	_systemic_output_latency = n;
	return 0;
}

std::vector<std::string>
AudioBackend::enumerate_midi_options () const
{
	return std::vector<std::string> (1, get_standard_device_name (DeviceNone));
}

int
AudioBackend::set_midi_option (std::string const& o)
{
	// Only a listed option is taken; with the list above that is "None" alone.
	for (auto const& m : enumerate_midi_options ()) {
		if (m == o) {
			_midi_option = o;
			return 0;
		}
	}
	return -1;
}

} // namespace SORREL
