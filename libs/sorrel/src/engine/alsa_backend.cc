/*
 * Runs the engine's process cycle on ALSA PCM devices, with sequencer MIDI beside them. The device
 * lists pair a shown name with an ALSA name, and pcm_name () turns the first back into the second
 * for probing and opening. start () opens the devices, takes over the period they settled on,
 * makes the ports and starts the process thread last. main_loop () then reads capture, calls the
 * engine and writes playback one _block at a time, restarting the devices after a failed transfer.
 * stop () ends the thread before it closes what the thread uses.
 */
#include "alsa_backend.h"
#include "sorrel/denormals.h"

#include <time.h>

#include <algorithm>

#include <alsa/asoundlib.h>

namespace SORREL {

namespace {

// Lists each PCM device of the asked direction twice: as hw, the device as it is, and as plughw,
// where ALSA converts format, rate and channels. A card whose control interface cannot be opened
// is left out.
void
add_card_devices (std::vector<std::pair<std::string, std::string>>& out, bool capture)
{
	int card = -1;
	// snd_card_next () takes -1 to mean the first card and sets card back to -1 after the last
	// one, which ends the loop.
	while (snd_card_next (&card) == 0 && card >= 0) {
		char* name = nullptr;
		std::string cname =
			snd_card_get_name (card, &name) == 0 && name ? name : "card " + std::to_string (card);
		// ALSA allocates the name with malloc and leaves it to the caller; cname already holds a
		// copy, and free () accepts the null left when the call failed.
		free (name);
		snd_ctl_t* ctl;
		if (snd_ctl_open (&ctl, ("hw:" + std::to_string (card)).c_str (), 0) < 0) {
			continue;
		}
		// This is stack memory that is given back when the function returns, not at the end of a
		// turn, so it is taken once per card and reused for its devices.
		snd_pcm_info_t* info;
		snd_pcm_info_alloca (&info);
		int dev = -1;
		while (snd_ctl_pcm_next_device (ctl, &dev) == 0 && dev >= 0) {
			snd_pcm_info_set_device (info, (unsigned) dev);
			snd_pcm_info_set_subdevice (info, 0);
			snd_pcm_info_set_stream (info, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK);
			// A device that has no stream in the asked direction fails here and is skipped.
			if (snd_ctl_pcm_info (ctl, info) < 0) {
				continue;
			}
			const std::string id = std::to_string (card) + "," + std::to_string (dev);
			std::string shown = cname;
			if (snd_pcm_info_get_name (info) && *snd_pcm_info_get_name (info)) {
				shown += " " + std::string (snd_pcm_info_get_name (info));
			}
			out.emplace_back (shown + " (hw:" + id + ")", "hw:" + id);
			out.emplace_back (shown + " (plughw:" + id + ")", "plughw:" + id);
		}
		snd_ctl_close (ctl);
	}
}

void
add_hinted_devices (std::vector<std::pair<std::string, std::string>>& out, bool capture)
{
	void** hints;
	if (snd_device_name_hint (-1, "pcm", &hints) < 0) {
		return;
	}
	for (void** h = hints; *h; ++h) {
		char* n = snd_device_name_get_hint (*h, "NAME");
		char* io = snd_device_name_get_hint (*h, "IOID");
		// A hint without IOID serves both directions, so it passes for capture and for playback
		// alike.
		const bool ok = n && (!io || std::string (io) == (capture ? "Input" : "Output"));
		/* the cards' own devices are listed above, by number */
		if (ok && std::string (n).find ("CARD=") == std::string::npos) {
			out.emplace_back (n, n);
		}
		free (n);
		free (io);
	}
	snd_device_name_free_hint (hints);
}

// Declared ahead because the two functions call each other: a slave given by name has to be looked
// up before its own slave can be followed.
bool never_blocks_named (std::string const& pcm, int depth);

/* follows the chain of slaves down to the PCM that does the work */
bool
never_blocks_at (snd_config_t* pcm, int depth)
{
	snd_config_t* n;
	const char* type = nullptr;
	if (snd_config_search (pcm, "type", &n) >= 0 && snd_config_get_string (n, &type) >= 0 && type &&
	    std::string (type) == "null") {
		return true;
	}
	// The depth limit ends a chain whose definitions refer to one another in a circle. The type is
	// tested before the limit, so a null PCM at depth 9 is still found, but nothing beyond it.
	if (depth > 8 || snd_config_search (pcm, "slave.pcm", &n) < 0) {
		return false;
	}
	// A slave is either a definition written in place, followed directly, or the name of another
	// PCM, looked up first.
	if (snd_config_get_type (n) == SND_CONFIG_TYPE_COMPOUND) {
		return never_blocks_at (n, depth + 1);
	}
	const char* slave = nullptr;
	return snd_config_get_string (n, &slave) >= 0 && slave && never_blocks_named (slave, depth + 1);
}

bool
never_blocks_named (std::string const& pcm, int depth)
{
	snd_config_t* conf;
	/* one that cannot be resolved is for opening it to tell */
	if (snd_config_update () < 0 || snd_config_search_definition (snd_config, "pcm", pcm.c_str (), &conf) < 0) {
		return false;
	}
	const bool r = never_blocks_at (conf, depth);
	// snd_config_search_definition () hands over an expanded copy that the caller must delete, and
	// only after the walk, which reads nodes and strings inside it.
	snd_config_delete (conf);
	return r;
}

} // namespace

AlsaBackend::AlsaBackend (Client& client, std::string const& client_name)
	: ProcessThreadBackend (client, client_name)
	, _input_device (get_standard_device_name (DeviceNone))
	, _output_device (get_standard_device_name (DeviceNone))
{
	_midi_option = get_standard_device_name (DeviceNone);
	_devices_seen = device_list (true).size () + device_list (false).size ();
}

AlsaBackend::~AlsaBackend ()
{
	// The process thread works on this object's devices and port lists, so it has to end before
	// they are destroyed.
	stop ();
}

std::vector<std::pair<std::string, std::string>>
AlsaBackend::device_list (bool capture)
{
	std::vector<std::pair<std::string, std::string>> r;
	add_card_devices (r, capture);
	add_hinted_devices (r, capture);
	return r;
}

std::string
AlsaBackend::pcm_name (std::string const& shown)
{
	// The last " (" is searched, so a card name with parentheses of its own still works. "USB
	// Audio (hw:1,0)" has 18 characters and open is 9: substr (11, 6) gives "hw:1,0". A name
	// without that ending, such as a hinted one, is returned unchanged.
	const std::string::size_type open = shown.rfind (" (");
	if (!shown.empty () && shown.back () == ')' && open != std::string::npos) {
		return shown.substr (open + 2, shown.size () - open - 3);
	}
	return shown;
}

bool
AlsaBackend::never_blocks (std::string const& pcm)
{
	return never_blocks_named (pcm, 0);
}

std::vector<AudioBackend::DeviceStatus>
AlsaBackend::enumerate_devices () const
{
	return enumerate_output_devices ();
}

std::vector<AudioBackend::DeviceStatus>
AlsaBackend::enumerate_input_devices () const
{
	std::vector<DeviceStatus> r (1, DeviceStatus (get_standard_device_name (DeviceNone), true));
	for (auto const& d : device_list (true)) {
		r.emplace_back (d.first, true);
	}
	return r;
}

std::vector<AudioBackend::DeviceStatus>
AlsaBackend::enumerate_output_devices () const
{
	std::vector<DeviceStatus> r (1, DeviceStatus (get_standard_device_name (DeviceNone), true));
	for (auto const& d : device_list (false)) {
		r.emplace_back (d.first, true);
	}
	return r;
}

std::string
AlsaBackend::device_name () const
{
	// The output device speaks for both; the input's name is given when no output is chosen.
	return device_is_none (_output_device) ? _input_device : _output_device;
}

int
AlsaBackend::set_device_name (std::string const& d)
{
	if (set_input_device_name (d) || set_output_device_name (d)) {
		return -1;
	}
	return 0;
}

int
AlsaBackend::set_input_device_name (std::string const& d)
{
	if (running ()) {
		return -1;
	}
	_input_device = d.empty () ? get_standard_device_name (DeviceNone) : d;
	return 0;
}

int
AlsaBackend::set_output_device_name (std::string const& d)
{
	if (running ()) {
		return -1;
	}
	_output_device = d.empty () ? get_standard_device_name (DeviceNone) : d;
	return 0;
}

bool
AlsaBackend::update_devices ()
{
	const size_t n = device_list (true).size () + device_list (false).size ();
	if (n == _devices_seen) {
		return false;
	}
	// Stored before the callback, so that a call made from inside it finds the new count and does
	// not tell the same change again.
	_devices_seen = n;
	_client.device_list_changed_callback ();
	return true;
}

std::vector<float>
AlsaBackend::available_sample_rates (std::string const& device) const
{
	if (device_is_none (device)) {
		return std::vector<float> ();
	}
	const std::string pcm = pcm_name (device);
	std::vector<float> r = AlsaPcm::probe_rates (pcm, false);
	return r.empty () ? AlsaPcm::probe_rates (pcm, true) : r;
}

std::vector<uint32_t>
AlsaBackend::available_buffer_sizes (std::string const& device) const
{
	if (device_is_none (device)) {
		return std::vector<uint32_t> ();
	}
	const std::string pcm = pcm_name (device);
	std::vector<uint32_t> r = AlsaPcm::probe_period_sizes (pcm, false);
	return r.empty () ? AlsaPcm::probe_period_sizes (pcm, true) : r;
}

int
AlsaBackend::set_period_size (uint32_t n)
{
	if (running () || n < 2 || n > 16) {
		return -1;
	}
	// This is the number of periods in the device's buffer; their length is _block.
	_nperiods = n;
	return 0;
}

int
AlsaBackend::set_input_channels (uint32_t n)
{
	if (running () || n > 1024) {
		return -1;
	}
	// A wish handed to the device in start (); the count it really opened with goes into
	// _n_inputs.
	_want_inputs = n;
	return 0;
}

int
AlsaBackend::set_output_channels (uint32_t n)
{
	if (running () || n > 1024) {
		return -1;
	}
	_want_outputs = n;
	return 0;
}

int
AlsaBackend::start (bool)
{
	if (running ()) {
		return 0;
	}
	release_thread ();
	const bool want_in = !device_is_none (_input_device);
	const bool want_out = !device_is_none (_output_device);
	if (!want_in && !want_out) {
		set_error ("no input or output device chosen");
		return -1;
	}
	AlsaPcm::Settings s;
	s.rate = (unsigned) _rate;
	s.period = _block;
	s.nperiods = _nperiods;
	if (want_out) {
		s.channels = _want_outputs;
		if (_playback.open (pcm_name (_output_device), false, s)) {
			set_error (_playback.error ());
			return -1;
		}
		/* the capture side runs with what playback settled on */
		s.period = _playback.period ();
		s.nperiods = _playback.nperiods ();
	}
	if (want_in) {
		s.channels = _want_inputs;
		if (_capture.open (pcm_name (_input_device), true, s)) {
			set_error (_capture.error ());
			_playback.close ();
			return -1;
		}
		// A device may settle on another period than the one asked for. main_loop () moves one
		// _block through both in each cycle, so differing periods cannot be run together.
		if (want_out && _capture.period () != _playback.period ()) {
			set_error ("the input and output devices cannot run with the same period size");
			_capture.close ();
			_playback.close ();
			return -1;
		}
	}
	// What the device settled on replaces the settings, and this must come before the ports and
	// buffers are made, since they are sized by _block.
	AlsaPcm const& lead = want_out ? _playback : _capture;
	_block = lead.period ();
	_nperiods = lead.nperiods ();
	_n_inputs = want_in ? _capture.channels () : 0;
	_n_outputs = want_out ? _playback.channels () : 0;
	make_physical_ports (_n_inputs, _n_outputs, _input_device, _output_device, _block);
	_silence.assign (std::max (_n_inputs, _n_outputs), std::vector<float> (_block, 0.f));

	if ((_playback.is_open () && _playback.restart () < 0) || (_capture.is_open () && _capture.restart () < 0)) {
		set_error ("the devices did not start");
		_capture.close ();
		_playback.close ();
		return -1;
	}
	// MIDI starts once _block is final: start_midi () passes it on and adds it to the latency of
	// the outputs.
	if (start_midi ()) {
		set_error ("the MIDI devices cannot be opened");
		_capture.close ();
		_playback.close ();
		return -1;
	}
	// Last of all, because main_loop () reads the channel counts, the block size and the MIDI port
	// lists without a lock; they have to be complete before it runs.
	if (start_process_thread ()) {
		_capture.close ();
		_playback.close ();
		stop_midi ();
		set_error ("cannot start the process thread");
		return -1;
	}
	return 0;
}

int
AlsaBackend::stop ()
{
	// The thread goes first: main_loop () uses both devices and walks the MIDI port lists, which
	// the calls below close and clear.
	stop_process_thread ();
	_capture.close ();
	_playback.close ();
	stop_midi ();
	return 0;
}

void
AlsaBackend::main_loop ()
{
	wait_until_started ();
	{
		struct sched_param p;
		p.sched_priority = 70;
		/* without the right to run in real time it runs as it is */
		pthread_setschedparam (pthread_self (), SCHED_FIFO, &p);
	}
	// The time one block lasts, against which the load is measured: 256 samples at 48000 Hz are
	// 5333333 ns, so a cycle that works for 1333333 ns is published as about 25 percent.
	const int64_t period_ns = (int64_t) (1e9 * _block / _rate);
	samplepos_t done = 0;
	bool was_freewheeling = false;
	std::vector<float*> in (_n_inputs);
	std::vector<float const*> out (_n_outputs);

	while (!stop_requested ()) {
		// Read once per cycle, so that the read, the write and the idle call below agree even if
		// the mode changes in between.
		const bool fw = freewheeling ();
		if (was_freewheeling && !fw) {
			/* the devices ran dry meanwhile */
			if (_playback.is_open ()) {
				_playback.restart ();
			}
			if (_capture.is_open ()) {
				_capture.restart ();
			}
		}
		was_freewheeling = fw;

		// Without the cycle the devices are still read and written, but the engine is not called
		// and no cycle_end () is due.
		const bool locked = cycle_begin ();
		for (uint32_t c = 0; c < _n_inputs; ++c) {
			in[c] = locked ? capture_buffer (c) : _silence[c].data ();
		}
		if (_capture.is_open () && !fw) {
			if (_capture.read (in.data (), _n_inputs) < 0) {
				// The continue below skips the usual cycle_end (), so a cycle that was begun has
				// to be ended here.
				if (locked) {
					cycle_end ();
				}
				_client.xrun_callback ();
				// Both devices are restarted though capture alone failed. If either cannot be, the
				// break leads to the halt told after the loop.
				if ((_playback.is_open () && _playback.restart () < 0) || _capture.restart () < 0) {
					break;
				}
				continue;
			}
		} else if (locked) {
			// While freewheeling the capture device is not read, so the ports are zeroed;
			// otherwise the engine would be given the block of an earlier cycle again.
			for (uint32_t c = 0; c < _n_inputs; ++c) {
				std::fill_n (in[c], _block, 0.f);
			}
		}

		// The clock starts after the capture read and stops before the playback write, so time
		// spent in the devices does not count as load.
		const int64_t before = now_ns ();
		int rv = 0;
		if (locked) {
			// Input events are collected before the engine's callback, which can then use them in
			// this same block, and output ports are sent after it has filled them.
			_midi.cycle ();
			for (size_t m = 0; m < _midi_in_ports.size (); ++m) {
				_midi.read_input (m, *this, midi_capture_buffer (_midi_in_ports[m]), _block);
			}
			apply_denormal_model ();
			rv = _client.process_callback (_block);
			for (uint32_t c = 0; c < _n_outputs; ++c) {
				out[c] = playback_buffer (c, _block);
			}
			for (size_t m = 0; m < _midi_out_ports.size (); ++m) {
				_midi.write_output (m, *this, midi_playback_buffer (_midi_out_ports[m]));
			}
			cycle_end ();
		} else {
			for (uint32_t c = 0; c < _n_outputs; ++c) {
				out[c] = _silence[c].data ();
			}
		}
		const int64_t after = now_ns ();
		done += _block;
		publish (done, std::min (100.f, 100.f * (float) (after - before) / (float) period_ns));
		if (rv != 0) {
			// Returns instead of breaking out, since the check after the loop would tell a second
			// halt with another reason.
			halted ("the engine's process callback failed");
			return;
		}

		/* the outputs were read under the lock; the samples are the ports'
		 * own and stay until the next cycle */
		if (_playback.is_open () && !fw) {
			// A block that could not be written is not tried again; after a successful restart the
			// loop goes on with the next one.
			if (_playback.write (out.data (), _n_outputs) < 0) {
				_client.xrun_callback ();
				if (_playback.restart () < 0 || (_capture.is_open () && _capture.restart () < 0)) {
					break;
				}
			}
		}
		if (fw) {
			_client.freewheel_idle ();
		}
	}
	// Reached with no stop requested when a restart failed and broke the loop; an ordinary stop is
	// not told as a halt.
	if (!stop_requested ()) {
		halted ("the ALSA device failed");
	}
}

/* MIDI */

std::vector<std::string>
AlsaBackend::enumerate_midi_options () const
{
	return std::vector<std::string> { sequencer_option (), get_standard_device_name (DeviceNone) };
}

std::vector<AudioBackend::DeviceStatus>
AlsaBackend::enumerate_midi_devices () const
{
	std::vector<DeviceStatus> v;
	if (_midi_option == sequencer_option ()) {
		for (auto const& d : AlsaSeqMidi::list ()) {
			v.push_back (DeviceStatus (d.name, true));
		}
	}
	return v;
}

int
AlsaBackend::set_midi_device_enabled (std::string const& n, bool yn)
{
	/* takes effect at the next start: the ports are made there */
	_midi_settings[n].enabled = yn;
	return 0;
}

bool
AlsaBackend::midi_device_enabled (std::string const& n) const
{
	auto i = _midi_settings.find (n);
	// A device nobody has set has no entry and counts as disabled; looking it up with find () does
	// not create one.
	return i != _midi_settings.end () && i->second.enabled;
}

int
AlsaBackend::set_systemic_midi_input_latency (std::string const& n, uint32_t l)
{
	// Kept by device name, so it can be set before the device is present; start_midi () gives it
	// to the port it makes.
	_midi_settings[n].input_latency = l;
	return 0;
}

int
AlsaBackend::set_systemic_midi_output_latency (std::string const& n, uint32_t l)
{
	_midi_settings[n].output_latency = l;
	return 0;
}

uint32_t
AlsaBackend::systemic_midi_input_latency (std::string const& n) const
{
	auto i = _midi_settings.find (n);
	return i == _midi_settings.end () ? 0 : i->second.input_latency;
}

uint32_t
AlsaBackend::systemic_midi_output_latency (std::string const& n) const
{
	auto i = _midi_settings.find (n);
	return i == _midi_settings.end () ? 0 : i->second.output_latency;
}

int
AlsaBackend::start_midi ()
{
	// The lists below are appended to, so ports left from an earlier start have to go first.
	stop_midi ();
	if (_midi_option != sequencer_option ()) {
		return 0;
	}
	std::vector<AlsaSeqMidi::Device> use;
	for (auto const& d : AlsaSeqMidi::list ()) {
		if (midi_device_enabled (d.name)) {
			use.push_back (d);
		}
	}
	// No enabled device is a success, not an error: audio starts without MIDI.
	if (use.empty ()) {
		return 0;
	}
	if (_midi.start (my_name (), use, _rate, _block)) {
		return -1;
	}
	// Ports are added in the order of _midi's own inputs, because main_loop () uses one index for
	// both.
	for (size_t i = 0; i < _midi.n_inputs (); ++i) {
		LatencyRange l;
		l.min = l.max = systemic_midi_input_latency (_midi.input_name (i));
		_midi_in_ports.push_back (add_physical_midi_port (true, _midi.input_name (i), l));
	}
	for (size_t i = 0; i < _midi.n_outputs (); ++i) {
		LatencyRange l;
		// An output gets one block on top of its set latency: with _block 256 and 100 set, min and
		// max are both 356, where an input would get 100.
		l.min = l.max = _block + systemic_midi_output_latency (_midi.output_name (i));
		_midi_out_ports.push_back (add_physical_midi_port (false, _midi.output_name (i), l));
	}
	return 0;
}

void
AlsaBackend::stop_midi ()
{
	_midi.stop ();
	// The handles are dropped together with the ports they stand for, so that no later cycle uses
	// one whose port was removed.
	_midi_in_ports.clear ();
	_midi_out_ports.clear ();
	remove_physical_midi_ports ();
}

} // namespace SORREL
