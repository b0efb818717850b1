/*
 * Holds the maps that tie plug-in pins to the insert's channels, side-chain keys and outputs, and
 * runs the plug-in instances through them. Default maps are derived from the wiring; an edit
 * replaces a map and marks the set as custom, which decides whether a later channel change trims
 * the maps or rebuilds them. Edits do their allocating first, then change the maps under the
 * process lock and signal once it is released. For a block, the inputs are copied aside, keys are
 * delayed, instances run into scratch buffers, and the results are summed or passed through to the
 * outputs.
 */
#include "sorrel/plugin_insert.h"

#include <algorithm>
#include <cstring>

#include <kiln/tsan_lock.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"
#include "sorrel/route_processor_change.h"

namespace SORREL {

namespace {

/* a plug-in has one MIDI pin each way, and the insert one MIDI output:
 * a map's MIDI is its pin 0 (or output 0) and the one index it names */
bool
midi_mapped (ChanMapping const& m)
{
	// The index found is dropped; what counts is whether pin 0 has an entry, so a map naming index
	// 0 is still mapped.
	bool v;
	m.get (DataType::MIDI, 0, &v);
	return v;
}

// Carries the one MIDI entry over to a map rebuilt from audio entries alone. Without an entry in
// the source, the target is left as it was.
void
copy_midi (ChanMapping const& from, ChanMapping& to)
{
	bool v;
	const uint32_t k = from.get (DataType::MIDI, 0, &v);
	if (v) {
		to.set (DataType::MIDI, 0, k);
	}
}

} // namespace

ChanCount
PluginInsert::natural_input_streams () const
{
	// These are the pins of one instance, read from the first wiring, and zero when there is no
	// wiring. The flattened maps use this number as their stride.
	return ChanCount (DataType::AUDIO, _wiring.empty () ? 0 : (uint32_t) _wiring.front ().in.size ());
}

ChanCount
PluginInsert::natural_output_streams () const
{
	return ChanCount (DataType::AUDIO, _wiring.empty () ? 0 : (uint32_t) _wiring.front ().out.size ());
}

// Flattens the maps of all instances into one. Pin j of instance i gets key i * n + j, so with two
// audio pins each, pin 0 of instance 1 is key 2. MIDI is keyed by instance instead. Pins without
// an entry leave a gap, and later keys do not move up.
ChanMapping
PluginInsert::input_map () const
{
	ChanMapping m;
	if (mapped ()) {
		const uint32_t n = natural_input_streams ().n_audio ();
		for (uint32_t i = 0; i < _in_maps.size (); ++i) {
			for (uint32_t j = 0; j < n; ++j) {
				bool v;
				const uint32_t c = _in_maps[i].get (DataType::AUDIO, j, &v);
				if (v) {
					m.set (DataType::AUDIO, i * n + j, c);
				}
			}
			bool v;
			const uint32_t k = _in_maps[i].get (DataType::MIDI, 0, &v);
			if (v) {
				m.set (DataType::MIDI, i, k);
			}
		}
		return m;
	}
	// Outside mapped mode the answer comes from the wiring, where the instances of a plug-in with
	// MIDI input all read the route's MIDI, index 0.
	for (uint32_t i = 0; _plugins.front ()->has_midi_input () && i < _plugins.size (); ++i) {
		m.set (DataType::MIDI, i, 0);
	}
	uint32_t pin = 0;
	for (Wiring const& w : _wiring) {
		// Restarts for each instance, so all instances read the same keys. Key sources are
		// numbered after the channels: with two channels, the first side-chain pin reads index 2
		// and the second index 3.
		uint32_t key = 0;
		for (Pin const& p : w.in) {
			if (p.channel >= 0) {
				m.set (DataType::AUDIO, pin, (uint32_t) p.channel);
			} else if (_plugins.front ()->port_info (p.port).sidechain) {
				m.set (DataType::AUDIO, pin, _channels + key++);
			}
			// Counts unconnected pins too, which keeps the keys in step with pin positions.
			++pin;
		}
	}
	return m;
}

ChanMapping
PluginInsert::output_map () const
{
	ChanMapping m;
	if (mapped ()) {
		const uint32_t n = natural_output_streams ().n_audio ();
		for (uint32_t i = 0; i < _out_maps.size (); ++i) {
			for (uint32_t j = 0; j < n; ++j) {
				bool v;
				const uint32_t c = _out_maps[i].get (DataType::AUDIO, j, &v);
				if (v) {
					m.set (DataType::AUDIO, i * n + j, c);
				}
			}
			if (midi_mapped (_out_maps[i])) {
				// The insert has one MIDI output, so the value is 0 whatever index the instance's
				// map names.
				m.set (DataType::MIDI, i, 0);
			}
		}
		return m;
	}
	if (_plugins.front ()->has_midi_output ()) {
		m.set (DataType::MIDI, 0, 0);
	}
	uint32_t pin = 0;
	for (Wiring const& w : _wiring) {
		for (Pin const& p : w.out) {
			if (p.channel >= 0) {
				m.set (DataType::AUDIO, pin, (uint32_t) p.channel);
			}
			++pin;
		}
	}
	return m;
}

ChanMapping
PluginInsert::thru_map () const
{
	if (mapped ()) {
		return _thru;
	}
	ChanMapping m;
	// Channels that some pin writes are marked first, so that what is left can pass. With four
	// channels and pins writing 0 and 1, channels 2 and 3 map to themselves.
	std::vector<bool> written (_channels, false);
	for (Wiring const& w : _wiring) {
		for (Pin const& p : w.out) {
			if (p.channel >= 0 && (uint32_t) p.channel < _channels) {
				written[p.channel] = true;
			}
		}
	}
	/* strict I/O feeds the rest from the outputs: nothing passes then */
	const bool fills = _strict_io.load () && _plugins.size () == 1 && !_wiring.front ().out.empty ();
	for (uint32_t c = 0; c < _channels && !fills; ++c) {
		if (!written[c]) {
			m.set (DataType::AUDIO, c, c);
		}
	}
	/* the route's MIDI passes on, unless the plug-in sends its own */
	if (_plugins.front ()->has_midi_input () && !_plugins.front ()->has_midi_output ()) {
		m.set (DataType::MIDI, 0, 0);
	}
	return m;
}

ChanMapping
PluginInsert::input_map (uint32_t instance) const
{
	// An instance past the end yields an empty map, which set_channels relies on when it asks for
	// instances that are only now being added.
	return instance < _in_maps.size () ? _in_maps[instance] : ChanMapping ();
}

ChanMapping
PluginInsert::output_map (uint32_t instance) const
{
	return instance < _out_maps.size () ? _out_maps[instance] : ChanMapping ();
}

// Throws away maps set by hand and returns to the defaults. Callers that signal the change
// themselves pass false to avoid a second signal.
void
PluginInsert::reset_map (bool emit)
{
	std::vector<ChanMapping> in, out;
	ChanMapping thru;
	default_maps (in, out, thru);
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		// Swapping leaves the old vectors in the locals, so they are freed after the lock is
		// released.
		_in_maps.swap (in);
		_out_maps.swap (out);
		_thru = thru;
		_custom = false;
	}
	if (emit) {
		PluginConfigChanged (); /* EMIT SIGNAL */
	}
}

void
PluginInsert::default_maps (std::vector<ChanMapping>& in, std::vector<ChanMapping>& out, ChanMapping& thru) const
{
	in.assign (_wiring.size (), ChanMapping ());
	out.assign (_wiring.size (), ChanMapping ());
	thru = ChanMapping ();
	/* the pins onto the outputs in order, as far as there are outputs;
	 * the channels no pin writes pass, within the outputs */
	const uint32_t outs = out_width ();
	// Instances start this many outputs apart, the wider of their main inputs and outputs. With
	// two inputs and one output, instance 1 writes output 2 and output 1 is left to pass through.
	const uint32_t width = (uint32_t) std::max (_ins.size (), _outs.size ());
	// Sized for the larger of the two, as it is marked by output and later read by channel.
	std::vector<bool> written (std::max (outs, _channels), false);
	for (uint32_t i = 0; i < _wiring.size (); ++i) {
		Wiring const& w = _wiring[i];
		uint32_t key = 0;
		for (uint32_t j = 0; j < w.in.size (); ++j) {
			if (w.in[j].channel >= 0) {
				in[i].set (DataType::AUDIO, j, (uint32_t) w.in[j].channel);
			} else if (j >= _ins.size ()) {
				in[i].set (DataType::AUDIO, j, _channels + key++);
			}
		}
		for (uint32_t j = 0; j < w.out.size (); ++j) {
			const uint32_t c = i * width + j;
			// A pin whose output would lie past the width gets no entry, and its signal goes
			// nowhere.
			if (c < outs) {
				out[i].set (DataType::AUDIO, j, c);
				written[c] = true;
			}
		}
	}
	for (uint32_t c = 0; c < std::min (outs, _channels); ++c) {
		if (!written[c]) {
			thru.set (DataType::AUDIO, c, c);
		}
	}
	/* every instance hears the route's MIDI, which passes on past it
	 * unless the plug-in sends MIDI of its own: the first instance's
	 * goes on in its place */
	Plugin const& p = *_plugins.front ();
	if (p.has_midi_input ()) {
		for (ChanMapping& m : in) {
			m.set (DataType::MIDI, 0, 0);
		}
		if (!p.has_midi_output ()) {
			thru.set (DataType::MIDI, 0, 0);
		}
	}
	if (p.has_midi_output () && !out.empty ()) {
		out.front ().set (DataType::MIDI, 0, 0);
	}
}

// Must run before maps are put to use, since run_mapped indexes these buffers by channel, instance
// and pin.
void
PluginInsert::size_mapped_buffers ()
{
	/* allocated outside the lock, swapped in under it */
	std::vector<std::vector<Sample>> in_copy (_channels, std::vector<Sample> (Route::max_block, 0.f));
	std::vector<std::vector<std::vector<Sample>>> scratch (
		_plugins.size (),
		std::vector<std::vector<Sample>> (_outs.size (), std::vector<Sample> (Route::max_block, 0.f)));
	std::vector<std::vector<Sample>> key (_n_key, std::vector<Sample> (Route::max_block, 0.f));
	std::vector<std::vector<Sample>> line (
		_n_key, std::vector<Sample> ((size_t) _session.sample_rate () + Route::max_block, 0.f));
	// Declared after the new vectors, so it is destroyed before them: the old buffers swapped into
	// them are freed with the lock already released.
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	_in_copy.swap (in_copy);
	_scratch.swap (scratch);
	// With an unchanged number of keys the delay lines stay, so a map edit does not cut the audio
	// still waiting in them. New lines start silent, with the write position back at zero.
	if (_key.size () != key.size ()) {
		_key.swap (key);
		_key_line.swap (line);
		_key_write = 0;
	}
	/* for the graph's builder, which does not take the process lock */
	_key_lines.store (_key_line.size ());
	// The longest delay a line serves is its length less one maximum block, the same limit
	// run_mapped applies. That is one second of samples, or zero without keys.
	_key_line_most.store (_key_line.empty () ? 0 : (samplecnt_t) (_key_line.front ().size () - Route::max_block));
}

void
PluginInsert::set_input_map (uint32_t instance, ChanMapping const& m)
{
	// An instance that does not exist is ignored without a signal.
	if (instance >= _plugins.size ()) {
		return;
	}
	// Takes and releases the process lock itself, so it has to come before the block below rather
	// than inside it.
	size_mapped_buffers ();
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_in_maps[instance] = m;
		// Marks the maps as set by hand, so set_channels trims them instead of building defaults.
		_custom = true;
	}
	PluginConfigChanged (); /* EMIT SIGNAL */
}

void
PluginInsert::set_output_map (uint32_t instance, ChanMapping const& m)
{
	if (instance >= _plugins.size ()) {
		return;
	}
	size_mapped_buffers ();
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_out_maps[instance] = m;
		_custom = true;
	}
	PluginConfigChanged (); /* EMIT SIGNAL */
}

void
PluginInsert::set_thru_map (ChanMapping const& m)
{
	size_mapped_buffers ();
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_thru = m;
		_custom = true;
	}
	PluginConfigChanged (); /* EMIT SIGNAL */
}

bool
PluginInsert::instances (uint32_t count, std::vector<boost::shared_ptr<Plugin>>& plugins) const
{
	// Running instances are kept and shared with the caller's list; the factory makes just the
	// difference. Going from two to three reuses two and activates one.
	plugins.assign (_plugins.begin (), _plugins.begin () + std::min (count, get_count ()));
	try {
		while (plugins.size () < count) {
			boost::shared_ptr<Plugin> p = _factory ();
			p->activate ();
			plugins.push_back (p);
		}
	} catch (std::exception const&) {
		// The caller's list may be partly filled here, but the insert's own list is untouched, so
		// callers can simply return.
		return false;
	}
	return true;
}

bool
PluginInsert::set_count (uint32_t count)
{
	// Zero, a count above the larger of 32 and the channel count, and multiples of a plug-in with
	// MIDI input are refused. Asking for the count already in place still reports success in those
	// cases.
	if (count == 0 || count > std::max<uint32_t> (32, _channels) || _plugins.front ()->has_midi_input ()) {
		return count == get_count ();
	}
	std::vector<boost::shared_ptr<Plugin>> plugins;
	if (!instances (count, plugins)) {
		return false;
	}
	std::vector<Wiring> wiring;
	std::vector<SampleBuffer> buffers;
	Sample* silence = nullptr;
	layout (count, _channels, wiring, buffers, silence);
	{
		// The wiring and buffers were laid out for exactly this count, so they change together
		// with the instances. Instances dropped here live on in the local list until the function
		// returns.
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_plugins.swap (plugins);
		_wiring.swap (wiring);
		_buffers.swap (buffers);
		_silence = silence;
	}
	size_mapped_buffers ();
	// A new count discards maps set by hand, as the defaults are built again from the new wiring.
	reset_map (false);
	/* new instances start from their defaults */
	_controls_moved->raise ();
	_session.route_context ().route_processors_changed (RouteProcessorChange ());
	PluginConfigChanged (); /* EMIT SIGNAL */
	return true;
}

bool
PluginInsert::set_channels (uint32_t channels)
{
	// Zero channels is a failure; the present number is a success with nothing to do.
	if (channels == _channels || channels == 0) {
		return channels != 0;
	}
	const uint32_t automatic = count_for (channels);
	// A count chosen by hand survives a change of channels; otherwise the count follows them.
	const uint32_t count = manual_count () ? get_count () : automatic;
	std::vector<boost::shared_ptr<Plugin>> plugins;
	if (!instances (count, plugins)) {
		return false;
	}
	std::vector<Wiring> wiring;
	std::vector<SampleBuffer> buffers;
	Sample* silence = nullptr;
	layout (count, channels, wiring, buffers, silence);
	/* maps set by hand keep what still names a pin and a channel there is */
	const uint32_t n_in = (uint32_t) (_ins.size () + _keys.size ());
	const uint32_t inputs = channels + std::max<uint32_t> (_n_key, (uint32_t) _keys.size ());
	// Copies the audio entries whose key and value are both in range. With two values allowed, an
	// entry naming 1 stays and one naming 3 is dropped. MIDI is not copied, hence the copy_midi
	// calls after it.
	const auto within = [] (ChanMapping const& m, uint32_t keys, uint32_t values) {
		ChanMapping r;
		for (uint32_t k = 0; k < keys; ++k) {
			bool valid;
			const uint32_t v = m.get (DataType::AUDIO, k, &valid);
			if (valid && v < values) {
				r.set (DataType::AUDIO, k, v);
			}
		}
		return r;
	};
	std::vector<ChanMapping> in (count), out (count);
	ChanMapping thru;
	if (_custom) {
		for (uint32_t i = 0; i < count; ++i) {
			in[i] = within (input_map (i), n_in, inputs);
			copy_midi (input_map (i), in[i]);
			// When _n_out is zero the outputs are as many as the channels, so the limit moves with
			// the new channel number.
			out[i] = within (output_map (i), (uint32_t) _outs.size (), _n_out ? _n_out : channels);
			copy_midi (output_map (i), out[i]);
		}
		thru = within (_thru, _n_out ? _n_out : channels, inputs);
		copy_midi (_thru, thru);
	}
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_plugins.swap (plugins);
		_wiring.swap (wiring);
		_buffers.swap (buffers);
		_silence = silence;
		// Changes along with the wiring laid out for it. Until the buffers are resized below, the
		// size check at the top of run_mapped skips blocks that need more than there are.
		_channels = channels;
		_automatic_count = automatic;
		if (_custom) {
			_in_maps.swap (in);
			_out_maps.swap (out);
			_thru = thru;
		}
	}
	if (_preset_out > channels) {
		_preset_out = 0;
	}
	size_mapped_buffers ();
	// Custom maps were already trimmed and swapped in above; resetting them here would lose them.
	if (!_custom) {
		reset_map (false);
	}
	_controls_moved->raise ();
	PluginConfigChanged (); /* EMIT SIGNAL */
	return true;
}

std::set<uint32_t>
PluginInsert::output_preset_counts () const
{
	std::set<uint32_t> counts;
	for (uint32_t n : _plugins.front ()->possible_output ()) {
		// Counts above the limit are left out, as set_preset_out would refuse them. The set also
		// removes duplicates.
		if (n <= max_outputs) {
			counts.insert (n);
		}
	}
	return counts;
}

bool
PluginInsert::has_output_presets (ChanCount const&, ChanCount const&) const
{
	if (_is_channelstrip) {
		return false;
	}
	std::set<uint32_t> const counts = output_preset_counts ();
	// A single count offers no choice, unless that count is 0.
	return counts.size () > 1 || counts.count (0);
}

bool
PluginInsert::set_preset_out (uint32_t n)
{
	if (n > max_outputs) {
		return false;
	}
	size_mapped_buffers ();
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_preset_out = n;
	}
	// Comes after the new preset is stored. Maps set by hand are discarded, unlike in set_outputs,
	// which trims them.
	reset_map (false);
	PluginConfigChanged (); /* EMIT SIGNAL */
	return true;
}

bool
PluginInsert::set_outputs (uint32_t n)
{
	if (n > max_outputs) {
		return false;
	}
	size_mapped_buffers ();
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_n_out = n;
		// Read after _n_out is stored, so the width is the new one.
		const uint32_t outs = out_width ();
		/* what wrote or passed onto an output that went is gone with it */
		for (ChanMapping& m : _out_maps) {
			for (uint32_t j = 0; j < _outs.size (); ++j) {
				bool v;
				// The get call on the left fills v before it is tested, so the order of the two
				// operands matters. With two outputs, a pin on output 3 loses its entry and one on
				// output 1 keeps it.
				if (m.get (DataType::AUDIO, j, &v) >= outs && v) {
					m.unset (DataType::AUDIO, j);
				}
			}
		}
		// Rebuilt from the outputs that remain, so higher entries fall away. A larger number adds
		// no entries: new outputs stay unmapped until a map names them.
		ChanMapping thru;
		for (uint32_t c = 0; c < outs; ++c) {
			bool v;
			const uint32_t src = _thru.get (DataType::AUDIO, c, &v);
			if (v) {
				thru.set (DataType::AUDIO, c, src);
			}
		}
		copy_midi (_thru, thru);
		_thru = thru;
	}
	PluginConfigChanged (); /* EMIT SIGNAL */
	return true;
}

void
PluginInsert::pre_seed (ChanCount const& in, ChanCount const& out, ChanMapping const& in_map,
			ChanMapping const& out_map, ChanMapping const& thru_map)
{
	// Only stores the seed; apply_pre_seed checks and uses it later.
	_seed_in = in;
	_seed_out = out;
	_seed_in_map = in_map;
	_seed_out_map = out_map;
	_seed_thru = thru_map;
}

void
PluginInsert::apply_pre_seed ()
{
	const ChanCount in = _seed_in;
	const ChanCount out = _seed_out;
	// Cleared before the check, so a seed is tried once: a later call finds no outputs and
	// returns, even if this one did not match.
	_seed_in = _seed_out = ChanCount ();
	if (out.n_audio () == 0 || in != input_streams () || out != output_streams ()) {
		return;
	}
	/* the pins this plug-in has, on the channels the insert has */
	const auto within = [] (ChanMapping const& m, uint32_t keys, uint32_t values) {
		ChanMapping r;
		for (uint32_t k = 0; k < keys; ++k) {
			bool valid;
			const uint32_t v = m.get (DataType::AUDIO, k, &valid);
			if (valid && v < values) {
				r.set (DataType::AUDIO, k, v);
			}
		}
		return r;
	};
	const uint32_t inputs = _channels + std::max<uint32_t> (_n_key, (uint32_t) _keys.size ());
	/* the MIDI as the layout has it: the seed is the audio's */
	ChanMapping seeded_in = within (_seed_in_map, natural_input_streams ().n_audio (), inputs);
	// Both limits are the channel count, so a seeded pass-through never names a side-chain key.
	ChanMapping seeded_thru = within (_seed_thru, _channels, _channels);
	copy_midi (input_map (0), seeded_in);
	copy_midi (thru_map (), seeded_thru);
	ChanMapping seeded_out = within (_seed_out_map, natural_output_streams ().n_audio (), _channels);
	copy_midi (output_map (0), seeded_out);
	set_input_map (0, seeded_in);
	set_output_map (0, seeded_out);
	set_thru_map (seeded_thru);
}

void
PluginInsert::run_mapped (BufferSet& bufs, MidiBuffer const* midi, pframes_t nframes) noexcept
{
	// Buffers too small for the present channels or instances mean a change is under way; the
	// block is left as it came.
	if (_in_copy.size () < _channels || _scratch.size () < _plugins.size ()) {
		return;
	}
	// The outputs are written into the same buffers the inputs arrive in, so pins and
	// pass-throughs read from this copy. Otherwise swapping two channels would read one already
	// overwritten.
	for (uint32_t c = 0; c < _channels; ++c) {
		memcpy (_in_copy[c].data (), bufs.channel (c), sizeof (Sample) * nframes);
	}
	const uint32_t n_key = (uint32_t) std::min<size_t> (_key.size (), max_sidechain_ports);
	if (n_key > 0) {
		/* the sources played this block already; through each key's delay */
		const size_t size = _key_line.front ().size ();
		for (uint32_t c = 0; c < n_key; ++c) {
			KeyFeed const& f = _key_feeds[c];
			Route const* const src = f.route.load (std::memory_order_acquire);
			Sample const* const* from = src ? src->send_buffers (false) : nullptr;
			const uint32_t n_from = src ? src->n_buffers () : 0;
			const uint32_t ch = f.channel.load (std::memory_order_relaxed);
			/* what the port's connections gave it this block (its senders
			 * played first); the route's own feed sets the delay when both do */
			Sample const* port = nullptr;
			if (f.port_on.load (std::memory_order_acquire) && _sc_io) {
				if (AudioPort* p = _sc_io->audio_rt (c)) {
					port = p->backend_input (nframes);
				}
			}
			const size_t delay =
				(size_t) std::min<samplecnt_t> ((samplecnt_t) size - Route::max_block,
								src ? f.delay.load (std::memory_order_relaxed)
								    : f.port_delay.load (std::memory_order_relaxed));
			Sample* line = _key_line[c].data ();
			Sample* out = _key[c].data ();
			// The read position trails the write position by the delay; adding the size first
			// keeps the unsigned difference from wrapping. With size 10, write position 2 and
			// delay 5, reading starts at 7.
			size_t w = _key_write, r = (_key_write + size - delay) % size;
			for (pframes_t i = 0; i < nframes; ++i) {
				Sample v = port ? port[i] : 0.f;
				if (ch == all_channels) {
					for (uint32_t k = 0; k < n_from; ++k) {
						v += from[k][i];
					}
				} else if (ch < n_from) {
					v = from[ch][i];
				}
				// Written before the read, so a delay of zero returns this very sample.
				line[w] = v;
				out[i] = line[r];
				w = w + 1 == size ? 0 : w + 1;
				r = r + 1 == size ? 0 : r + 1;
			}
		}
		// All keys share one write position, so it advances after the last of them is done.
		_key_write = (_key_write + nframes) % size;
	}
	const uint32_t n_in = (uint32_t) (_ins.size () + _keys.size ());
	for (uint32_t i = 0; i < _plugins.size (); ++i) {
		Plugin& pl = *_plugins[i];
		// Unmapped pins are connected to this buffer, which is cleared again for each instance in
		// case the one before wrote to it.
		memset (_silence, 0, sizeof (Sample) * nframes);
		for (uint32_t j = 0; j < n_in; ++j) {
			// Map keys count the main inputs first and the side-chain pins after them, the order
			// default_maps uses.
			const uint32_t port = j < _ins.size () ? _ins[j] : _keys[j - _ins.size ()];
			bool v;
			const uint32_t src = _in_maps[i].get (DataType::AUDIO, j, &v);
			Sample* b = _silence;
			if (v && src < _channels) {
				b = _in_copy[src].data ();
			} else if (v && src - _channels < n_key) {
				b = _key[src - _channels].data ();
			}
			pl.connect_audio (port, b);
		}
		for (uint32_t j = 0; j < _outs.size (); ++j) {
			// Outputs go to scratch, so a pin mapped to no output still has somewhere to write,
			// and several pins can be summed into one output below.
			pl.connect_audio (_outs[j], _scratch[i][j].data ());
		}
		pl.connect_midi (midi_for_pin (_in_maps[i], midi));
		pl.run (nframes);
	}
	/* the insert's outputs, as many as there are buffers for; what it ran
	 * on past them is silent after it, but for one output, which feeds
	 * both sides of the strip as a mono route's channel does */
	const uint32_t outs = std::min (out_width (), bufs.count ());
	// With four channels and one output, clearing starts at channel 2, and channel 1 is filled at
	// the end. With no outputs it starts at 0.
	for (uint32_t c = std::max<uint32_t> (outs, outs == 1 ? 2 : outs); c < _channels; ++c) {
		memset (bufs.channel (c), 0, sizeof (Sample) * nframes);
	}
	for (uint32_t c = 0; c < outs; ++c) {
		Sample* d = bufs.channel (c);
		bool written = false;
		for (uint32_t i = 0; i < _plugins.size (); ++i) {
			for (uint32_t j = 0; j < _outs.size (); ++j) {
				bool v;
				if (_out_maps[i].get (DataType::AUDIO, j, &v) != c || !v) {
					continue;
				}
				Sample const* s = _scratch[i][j].data ();
				// The first pin replaces the input still in the buffer and later ones add to it.
				// Adding from the start would mix the dry input in.
				if (written) {
					for (pframes_t k = 0; k < nframes; ++k) {
						d[k] += s[k];
					}
				} else {
					memcpy (d, s, sizeof (Sample) * nframes);
				}
				written = true;
			}
		}
		if (written) {
			continue;
		}
		bool v;
		// Reached only when no pin wrote this output, so a mapped pin wins over a pass-through.
		const uint32_t src = _thru.get (DataType::AUDIO, c, &v);
		if (v && src < _channels) {
			memcpy (d, _in_copy[src].data (), sizeof (Sample) * nframes);
		} else if (v && src - _channels < n_key) {
			memcpy (d, _key[src - _channels].data (), sizeof (Sample) * nframes);
		} else {
			memset (d, 0, sizeof (Sample) * nframes);
		}
	}
	// Has to come last, when channel 0 holds its final signal.
	if (outs == 1 && _channels > 1) {
		memcpy (bufs.channel (1), bufs.channel (0), sizeof (Sample) * nframes);
	}
}

// Index 0 is the joined MIDI the caller hands in and higher ones are side-chain ports, one up:
// index 2 is port 1. A pin without an entry gets the empty buffer.
MidiBuffer const*
PluginInsert::midi_for_pin (ChanMapping const& in_map, MidiBuffer const* joined) const noexcept
{
	bool v;
	const uint32_t k = in_map.get (DataType::MIDI, 0, &v);
	if (!v) {
		return &_no_midi;
	}
	return k == 0 ? joined : key_midi (k - 1);
}

MidiBuffer const*
PluginInsert::key_midi (uint32_t port) const noexcept
{
	// Bounded by the published count, the port limit and the lines that exist, so a map naming a
	// port that is gone yields the empty buffer.
	const uint32_t n_key = std::min<uint32_t> (
		{ _n_midi_key.load (std::memory_order_acquire), max_sidechain_ports, (uint32_t) _midi_lines.size () });
	return port < n_key ? &_midi_lines[port]->due : &_no_midi;
}

void
PluginInsert::lead_midi_on (BufferSet& bufs, MidiBuffer const* route_midi, bool by_map) noexcept
{
	Plugin const& first = *_plugins.front ();
	if (!first.has_midi_input () && !first.has_midi_output ()) {
		return; // the MIDI passes an audio plug-in untouched
	}
	// Without maps the first instance's MIDI output replaces the route's. A plug-in that just
	// receives MIDI leaves the route's in place.
	if (!by_map) {
		if (first.has_midi_output ()) {
			bufs.set_midi (first.midi_output ());
		}
		return;
	}
	for (uint32_t i = 0; i < _plugins.size () && i < _out_maps.size (); ++i) {
		// The first instance that is both mapped and has a MIDI buffer wins; MIDI from the others
		// is not merged. If there is none, the pass-through map decides.
		if (midi_mapped (_out_maps[i]) && _plugins[i]->midi_output ()) {
			bufs.set_midi (_plugins[i]->midi_output ());
			return;
		}
	}
	bool v;
	const uint32_t k = _thru.get (DataType::MIDI, 0, &v);
	if (!v) {
		bufs.set_midi (nullptr);
		return;
	}
	/* the route's MIDI as it came, or a side-chain port's alone */
	bufs.set_midi (k == 0 ? route_midi : key_midi (k - 1));
}

} // namespace SORREL
