/*
 * Runs one or more instances of a plug-in over a route's channels, in the route's own buffers. The
 * constructor makes the instances, sorts the first one's ports into audio and controls, and wires
 * each audio port to a channel or a private buffer. In a block, run plays automation, merges the
 * MIDI sources, pushes moved controls to the instances, runs them and publishes the first one's
 * output values. Other threads reach it through atomics, a queue of immediate events and flags
 * that save work in quiet blocks; preset loading takes the process lock. Side jobs measure run
 * times and capture signals for analysis.
 */
#include "sorrel/plugin_insert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <kiln/compose.h>
#include <kiln/tsan_lock.h>

#include "sorrel/audioengine.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"
#include "sorrel/route_processor_change.h"

namespace SORREL {

bool PluginInsert::disable_all_loaded = false;
bool PluginInsert::bypass_all_loaded = false;

namespace {

AutomationControl::Range
range_of (Plugin::PortInfo const& pi)
{
	AutomationControl::Range r;
	r.lower = pi.lower;
	r.upper = pi.upper;
	r.normal = pi.normal;
	r.toggled = pi.toggled;
	r.integer_step = pi.integer;
	r.logarithmic = pi.logarithmic;
	r.unit = pi.unit;
	return r;
}

} // namespace

PluginInsert::PluginInsert (RouteContext& s, std::string const& name,
			    std::function<boost::shared_ptr<Plugin> ()> const& factory, uint32_t channels)
	: Processor (s, name)
	, _controls_moved (ControlChangeFlag::make ())
	, _automation_cue (AutomationList::make_group_cue ())
	, _channels (channels)
	, _factory (factory)
{
	boost::shared_ptr<Plugin> first = factory ();
	// count_for and layout below ask the first instance, so it has to be in the list already.
	_plugins.push_back (first);

	for (uint32_t p = 0; p < first->port_count (); ++p) {
		Plugin::PortInfo const& pi = first->port_info (p);
		if (pi.is_audio) {
			(pi.is_input ? (pi.sidechain ? _keys : _ins) : _outs).push_back (p);
		}
	}
	const uint32_t count = count_for (channels);
	_automatic_count = count;
	for (uint32_t i = 1; i < count; ++i) {
		_plugins.push_back (factory ());
	}
	layout (count, channels, _wiring, _buffers, _silence);
	/* made under the process lock, and not yet run: no lock of its own */
	default_maps (_in_maps, _out_maps, _thru);

	_controls.resize (first->port_count ());
	_outputs.resize (first->port_count ());
	for (uint32_t p = 0; p < first->port_count (); ++p) {
		Plugin::PortInfo const& pi = first->port_info (p);
		// Audio and event ports get no control, so their slots in _controls and _outputs stay
		// null, and a walk over _controls has to check for that. Both vectors are indexed by port
		// number.
		if (pi.is_audio || pi.is_event) {
			continue;
		}
		if (pi.is_input) {
			_controls[p].reset (new AutomationControl (pi.name, range_of (pi)));
			/* each port a parameter of its own */
			_controls[p]->alist ()->set_parameter (Tessera::Parameter (PluginAutomation, 0, p));
			_control_list.push_back (_controls[p]);
			// _played starts as all input controls and loses those that bind_control replaces;
			// run_automation plays only what is left.
			_played.push_back (_controls[p]);
			_controls[p]->watch (_controls_moved);
			_controls[p]->set_rt_group_cue (_automation_cue);
		} else {
			_outputs[p].reset (new ReadOnlyControl (pi.name, range_of (pi)));
			_output_ports.push_back ({ p, _outputs[p].get () });
		}
	}
	for (auto& pl : _plugins) {
		pl->activate ();
	}
	const int latency = first->latency_port ();
	_latency_output = latency < 0 ? boost::shared_ptr<ReadOnlyControl> () : control_output ((uint32_t) latency);
}

uint32_t
PluginInsert::count_for (uint32_t channels) const
{
	const uint32_t width = (uint32_t) std::max (_ins.size (), _outs.size ());
	/* an instrument plays the route's MIDI once, however wide the route */
	if (width == 0 || width >= channels || _plugins.front ()->has_midi_input ()) {
		return 1;
	}
	/* the strip's stages reach every channel: the last instance takes the
	 * odd one out */
	return _is_channelstrip ? (channels + width - 1) / width : channels / width;
}

void
PluginInsert::layout (uint32_t count, uint32_t channels, std::vector<Wiring>& wiring,
		      std::vector<SampleBuffer>& buffers, Sample*& silence) const
{
	std::vector<uint32_t> const &ins = _ins, &keys = _keys, &outs = _outs;
	const uint32_t width = (uint32_t) std::max (ins.size (), outs.size ());
	buffers.clear ();
	// Reserved for the worst case, one silence plus one buffer per audio pin, so the vector does
	// not grow while the wiring holds pointers into its buffers.
	buffers.reserve (1 + count * (ins.size () + outs.size ()));
	auto own = [&buffers] () {
		buffers.emplace_back (Route::max_block);
		return buffers.back ().data ();
	};
	silence = own ();
	const bool copy_inputs = _plugins.front ()->inplace_broken ();
	wiring.assign (count, Wiring ());
	for (uint32_t i = 0; i < count; ++i) {
		Wiring& w = wiring[i];
		for (uint32_t j = 0; j < ins.size (); ++j) {
			const uint32_t c = i * width + j;
			if (c < channels) {
				// A null own means the plug-in works directly on the channel; a private copy is
				// made only for one that cannot run in place.
				w.in.push_back ({ ins[j], (int32_t) c, copy_inputs ? own () : nullptr });
			} else {
				// An input past the last channel reads silence: the third instance of a two-wide
				// plug-in on five channels gets channel 4 and then silence.
				w.in.push_back ({ ins[j], -1, silence });
			}
		}
		for (uint32_t k : keys) {
			w.in.push_back ({ k, -1, silence });
		}
		w.reads_silence = !keys.empty () || (i * width + ins.size () > channels);
		for (uint32_t j = 0; j < outs.size (); ++j) {
			const uint32_t c = i * width + j;
			// An output past the last channel still needs memory to write to, so it gets a private
			// buffer instead.
			w.out.push_back ({ outs[j], c < channels ? (int32_t) c : -1, c < channels ? nullptr : own () });
		}
	}
}

samplecnt_t
PluginInsert::signal_latency () const
{
	if (!active ()) {
		return 0;
	}
	return user_latency_in_force () ? user_latency () : plugin_latency ();
}

void
PluginInsert::set_user_latency (samplecnt_t l)
{
	// Zero or more is a user's figure and -1 means none is set, so a negative request is raised to
	// 0 rather than stored as unset.
	_user_latency.store (std::max<samplecnt_t> (0, l));
	_session.route_context ().route_processors_changed (RouteProcessorChange ());
}

void
PluginInsert::unset_user_latency ()
{
	_user_latency.store (-1);
	_session.route_context ().route_processors_changed (RouteProcessorChange ());
}

samplecnt_t
PluginInsert::plugin_latency () const
{
	if (!_latency_output || !active ()) {
		return 0;
	}
	const double l = _latency_output->get_value ();
	// Written as a negation so that a NaN, which fails both comparisons, is caught too; the upper
	// limit keeps lround within range.
	if (!(l >= 0 && l < 1e9)) {
		if (!_unusable_latency.load (std::memory_order_relaxed)) {
			_unusable_value.store (l, std::memory_order_relaxed);
			// Release after the value: whoever sees the flag with acquire also sees a value that
			// goes with it. Nothing here lowers the flag, so later bad values are not noted again.
			_unusable_latency.store (true, std::memory_order_release);
			/* the notifier's look at the latencies tells it */
			_session.route_context ().note_latency_change_rt ();
		}
		return 0;
	}
	return (samplecnt_t) std::lround (l);
}

std::string
PluginInsert::unusable_latency_report ()
{
	if (_unusable_told || !_unusable_latency.load (std::memory_order_acquire)) {
		return std::string ();
	}
	// Told once per insert; later calls return an empty string.
	_unusable_told = true;
	return string_compose (
		"the plug-in \"%1\" reports a latency of %2 samples, which is no latency: it is taken as 0", name (),
		_unusable_value.load (std::memory_order_relaxed));
}

PluginInsert::~PluginInsert ()
{
	// The controls are shared and may outlive the insert, so each has to let go of the flag and
	// the cue before these go away.
	for (auto const& c : _controls) {
		if (c) {
			c->unwatch (_controls_moved);
		}
	}
	for (auto const& c : _played) {
		c->set_rt_group_cue (nullptr);
	}
	ControlChangeFlag::drop (_controls_moved);
}

std::function<boost::shared_ptr<Plugin> ()>
PluginInsert::factory_for (PluginInfo const& info, double rate)
{
	const PluginInfo::Type type = info.type;
	// Copied out of the info, because the returned function may be called long after info is gone,
	// as for the analysis instance.
	const std::string id = info.unique_id, name = info.name, path = info.path, label = info.label;
	return [type, id, name, path, label, rate] () -> boost::shared_ptr<Plugin> {
		boost::shared_ptr<Plugin> p;
		if (type == PluginInfo::LV2) {
			p.reset (new LV2Plugin (id, rate));
		} else if (type == PluginInfo::LADSPA && !label.empty ()) {
			/* the library and label as the scan read them */
			p.reset (new LadspaPlugin (path, label, rate, id));
		} else {
			throw std::runtime_error ("\"" + name + "\" is of a format that does not run on a route");
		}
		p->set_info_key ((int) type, id);
		return p;
	};
}

void
PluginInsert::take_plugin_controls ()
{
	boost::shared_ptr<Plugin> p = _plugins.front ();
	for (uint32_t i = 0; i < _controls.size (); ++i) {
		// A control put here by bind_control may have another name than the port, and this test
		// then keeps the preset off it.
		if (_controls[i] && _controls[i]->name () == p->port_info (i).name) {
			_controls[i]->set_value (p->control (i));
		}
	}
}

bool
PluginInsert::load_preset (Plugin::PresetRecord const& r)
{
	if (!r.valid || _plugins.empty ()) {
		return false;
	}
	{
		// Held over all instances and the controls, so that no block runs in the middle of the
		// change.
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		for (boost::shared_ptr<Plugin> const& p : _plugins) {
			if (!p->load_preset (r)) {
				return false;
			}
		}
		take_plugin_controls ();
		/* the preset reached the instances: the controls go back to them */
		_controls_moved->raise ();
	}
	_last_preset = r;
	_preset_values.assign (_controls.size (), 0.0);
	for (uint32_t i = 0; i < _controls.size (); ++i) {
		if (_controls[i]) {
			// Taken back from the controls and not from the preset, so the exact comparison in
			// parameter_changed_since_last_preset starts out equal even where a control adjusted a
			// value.
			_preset_values[i] = _controls[i]->get_value ();
		}
	}
	PresetLoaded (); /* EMIT SIGNAL */
	return true;
}

Plugin::PresetRecord
PluginInsert::save_preset (std::string const& label)
{
	if (_plugins.empty ()) {
		return Plugin::PresetRecord ();
	}
	/* the controls, not the instance: they hold what the user set even
	 * before a block has carried it to the plug-in */
	boost::shared_ptr<Plugin> const p = _plugins.front ();
	std::vector<std::pair<std::string, float>> values;
	for (uint32_t i = 0; i < _controls.size () && i < p->port_count (); ++i) {
		if (_controls[i] && !p->port_info (i).is_event) {
			values.emplace_back (p->port_info (i).name, (float) _controls[i]->get_value ());
		}
	}
	return p->save_preset (label, values);
}

void
PluginInsert::clear_preset ()
{
	_last_preset = Plugin::PresetRecord ();
	_preset_values.clear ();
	PresetLoaded (); /* EMIT SIGNAL */
}

bool
PluginInsert::parameter_changed_since_last_preset () const
{
	if (!_last_preset.valid) {
		return false;
	}
	for (uint32_t i = 0; i < _controls.size () && i < _preset_values.size (); ++i) {
		if (_controls[i] && _controls[i]->get_value () != _preset_values[i]) {
			return true;
		}
	}
	return false;
}

boost::shared_ptr<Plugin>
PluginInsert::plugin (uint32_t index) const
{
	if (index < _plugins.size ()) {
		return _plugins[index];
	}
	return _plugins.empty () ? boost::shared_ptr<Plugin> () : _plugins.front ();
}

PluginInsert::PluginType
PluginInsert::type () const
{
	return !_plugins.empty () && dynamic_cast<LV2Plugin const*> (_plugins.front ().get ()) ? LV2 : LADSPA;
}

boost::shared_ptr<AutomationControl>
PluginInsert::control (uint32_t port) const
{
	return port < _controls.size () ? _controls[port] : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
PluginInsert::control_by_name (std::string const& name) const
{
	int p = _plugins.front ()->port_by_name (name);
	return p < 0 ? boost::shared_ptr<AutomationControl> () : control ((uint32_t) p);
}

boost::shared_ptr<ReadOnlyControl>
PluginInsert::control_output (uint32_t port) const
{
	return port < _outputs.size () ? _outputs[port] : boost::shared_ptr<ReadOnlyControl> ();
}

boost::shared_ptr<ReadOnlyControl>
PluginInsert::control_output_by_name (std::string const& name) const
{
	int p = _plugins.front ()->port_by_name (name);
	return p < 0 ? boost::shared_ptr<ReadOnlyControl> () : control_output ((uint32_t) p);
}

void
PluginInsert::bind_control (uint32_t port, boost::shared_ptr<AutomationControl> c)
{
	if (port >= _controls.size () || !_controls[port]) {
		return;
	}
	for (auto& e : _control_list) {
		if (e == _controls[port]) {
			e = c;
		}
	}
	/* the bound control is its owner's to play: a second run in the same
	 * block would end a write pass and start another */
	_played.erase (std::remove (_played.begin (), _played.end (), _controls[port]), _played.end ());
	_controls[port]->unwatch (_controls_moved);
	_controls[port]->set_rt_group_cue (nullptr);
	_controls[port] = c;
	if (c) {
		c->watch (_controls_moved);
	}
	// The new control's value has not reached the plug-in yet, so the next block is made to push
	// it.
	_controls_moved->raise ();
}

MidnamProvider*
PluginInsert::midnam_provider () const
{
	MidnamProvider* m = dynamic_cast<MidnamProvider*> (_plugins.front ().get ());
	return m && m->has_midnam () ? m : nullptr;
}

bool
PluginInsert::write_immediate_event (size_t size, uint8_t const* buf)
{
	// Accepts short messages only: one to three bytes, which is what ImmediateEvent holds, the
	// first with the status bit set. 0x90 0x3C 0x40 passes, a lone 0x3C does not.
	if (!_plugins.front ()->has_midi_input () || size < 1 || size > 3 || !buf || !(buf[0] & 0x80)) {
		return false;
	}
	ImmediateEvent ev = { (uint8_t) size, { 0, 0, 0 } };
	memcpy (ev.bytes, buf, size);
	// False also when the queue is full; the event is then dropped and the caller may try again.
	return _immediate_events.write (&ev, 1) == 1;
}

void
PluginInsert::run (BufferSet& bufs, samplepos_t position, pframes_t nframes) noexcept
{
	if (!active () || bufs.count () < _channels || nframes > Route::max_block) {
		return;
	}
	const bool timed = _stats_on.load (std::memory_order_relaxed);
	std::chrono::steady_clock::time_point started;
	if (timed) {
		started = std::chrono::steady_clock::now ();
	}
	/* read once: the requester may start a collection while this block runs */
	const bool collecting = _collect_state.load (std::memory_order_acquire) == Collecting;
	if (collecting) {
		collect (bufs, nframes, false);
	}
	if (_automation_cue->load (std::memory_order_relaxed)) {
		run_automation (position, nframes);
	}
	// The route's own MIDI is kept apart from midi, which the merges below redirect, since
	// lead_midi_on needs the original afterwards.
	MidiBuffer const* const route_midi = bufs.midi ();
	MidiBuffer const* midi = route_midi;
	if (_immediate_events.read_space () > 0) {
		_immediate_buf.clear ();
		ImmediateEvent ev;
		while (_immediate_events.read (&ev, 1) == 1) {
			_immediate_buf.push_back (0, ev.size, ev.bytes);
		}
		if (midi) {
			_merged_midi.merge (*midi, _immediate_buf);
			midi = &_merged_midi;
		} else {
			midi = &_immediate_buf;
		}
	}
	/* the MIDI side chain's sources played this block already; each
	 * port's line runs every block, fed or not, so that what it holds
	 * comes out on time */
	const uint32_t n_midi_key = std::min<uint32_t> (
		{ _n_midi_key.load (std::memory_order_acquire), max_sidechain_ports, (uint32_t) _midi_lines.size () });
	for (uint32_t k = 0, flip = 0; k < n_midi_key; ++k) {
		KeyFeed const& f = _midi_feeds[k];
		Route const* const src = f.route.load (std::memory_order_acquire);
		MidiBuffer const* from = src && !src->block_midi ().empty () ? &src->block_midi () : nullptr;
		MidiKeyLine& kl = *_midi_lines[k];
		kl.line.process (from, f.delay.load (std::memory_order_relaxed), nframes, kl.due);
		if (kl.due.empty ()) {
			continue;
		}
		// Two buffers take turns, because the merge reads the previous result and must not write
		// over it: the first port with events fills 0, the second reads 0 and fills 1.
		_key_midi[flip].merge (midi ? *midi : _no_midi, kl.due);
		midi = &_key_midi[flip];
		flip ^= 1;
	}
	// Comes after the automation, so values it has just played can reach the plug-ins in this same
	// block.
	if (_controls_moved->take ()) {
		push_controls ();
	}
	const bool by_map = mapped ();
	if (by_map) {
		run_mapped (bufs, midi, nframes);
	}
	for (uint32_t i = 0; i < _plugins.size () && !by_map; ++i) {
		Plugin& pl = *_plugins[i];
		Wiring const& w = _wiring[i];
		/* a plug-in may have written where it should only read */
		if (w.reads_silence) {
			memset (_silence, 0, sizeof (Sample) * nframes);
		}
		/* a port keeps its buffer from one block to the next */
		const bool stale = _pins_stale;
		for (Pin& pin : _wiring[i].in) {
			Sample* b = pin.own;
			if (pin.channel >= 0) {
				if (b) {
					memcpy (b, bufs.channel ((uint32_t) pin.channel), sizeof (Sample) * nframes);
				} else {
					b = bufs.channel ((uint32_t) pin.channel);
				}
			}
			// Reconnecting is skipped while the address stays the same; after a mapped block the
			// plug-in may be connected elsewhere, so its pins are then all connected anew.
			if (stale || b != pin.connected) {
				pl.connect_audio (pin.port, b);
				pin.connected = b;
			}
		}
		for (Pin& pin : _wiring[i].out) {
			Sample* b = pin.channel >= 0 ? bufs.channel ((uint32_t) pin.channel) : pin.own;
			if (stale || b != pin.connected) {
				pl.connect_audio (pin.port, b);
				pin.connected = b;
			}
		}
		pl.connect_midi (midi);
		pl.run (nframes);
	}
	lead_midi_on (bufs, route_midi, by_map);
	if (!by_map && _strict_io.load (std::memory_order_relaxed) && _plugins.size () == 1) {
		std::vector<Pin> const& outs = _wiring.front ().out;
		const uint32_t n = (uint32_t) outs.size ();
		if (n > 0 && n < _channels) {
			for (uint32_t c = n; c < _channels; ++c) {
				// Repeats the plug-in's outputs over the remaining channels: with 2 outputs on 5
				// channels, 2 and 4 copy 0 and 3 copies 1. The source index is below n, so it is
				// never one already replaced.
				memcpy (bufs.channel (c), bufs.channel (c % n), sizeof (Sample) * nframes);
			}
		}
	}
	/* a mono route's second strip channel carries its first: the strip
	 * pans the pair, one side each */
	if (_channels == 1 && bufs.count () > 1) {
		memcpy (bufs.channel (1), bufs.channel (0), sizeof (Sample) * nframes);
	}
	_pins_stale = by_map;
	Plugin const& first = *_plugins.front ();
	/* each output's control is touched only when its value moved: the
	 * last one sits in the list, beside the others */
	for (OutputPort& o : _output_ports) {
		const float v = first.control (o.port);
		// Compared as bytes, so an unchanged NaN equals itself and is not published again in each
		// block; with != it would be.
		if (!o.published || std::memcmp (&v, &o.last, sizeof v) != 0) {
			o.control->set_value_rt (v);
			o.last = v;
			o.published = true;
		}
	}
	if (collecting) {
		collect (bufs, nframes, true);
	}
	if (timed) {
		record_cycle ((uint64_t) std::chrono::duration_cast<std::chrono::microseconds> (
				      std::chrono::steady_clock::now () - started)
				      .count (),
			      nframes);
	}
}

void
PluginInsert::run_automation (samplepos_t position, pframes_t nframes) noexcept
{
	const bool rolling = Route::rt_block_rolling ();
	for (auto const& c : _played) {
		c->automation_run (position, nframes, rolling);
	}
	// Any control still cued keeps the shared cue up, and the next block comes here again.
	for (auto const& c : _played) {
		if (c->rt_cued ()) {
			return;
		}
	}
	/* cleared before the controls are looked at again: a change made in
	 * between has either been seen here or raised the flag anew (the
	 * exchange orders the two, as a fence would) */
	_automation_cue->exchange (false, std::memory_order_seq_cst);
	for (auto const& c : _played) {
		if (c->rt_cued ()) {
			_automation_cue->store (true, std::memory_order_relaxed);
			return;
		}
	}
}

void
PluginInsert::push_controls () noexcept
{
	for (auto const& p : _plugins) {
		for (uint32_t c = 0; c < _controls.size (); ++c) {
			if (_controls[c]) {
				p->set_control (c, (float) _controls[c]->get_value ());
			}
		}
	}
}

boost::shared_ptr<Plugin>
PluginInsert::get_impulse_analysis_plugin ()
{
	if (!_analysis_plugin) {
		/* a new instance may write tables its library shares with the
		 * running ones */
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_analysis_plugin = _factory ();
	}
	return _analysis_plugin;
}

void
PluginInsert::sync_impulse_analysis_plugin () const
{
	if (!_analysis_plugin) {
		return;
	}
	for (uint32_t c = 0; c < _controls.size () && c < _analysis_plugin->port_count (); ++c) {
		if (_controls[c]) {
			_analysis_plugin->set_control (c, (float) _controls[c]->get_value ());
		}
	}
}

bool
PluginInsert::collect_signal_for_analysis (samplecnt_t n)
{
	// While a collection runs the buffers belong to the process thread, so a second request is
	// refused. A finished one may be replaced.
	if (n <= 0 || _collect_state.load (std::memory_order_acquire) == Collecting) {
		return false;
	}
	_collect_in.assign (_channels, std::vector<Sample> ((size_t) n, 0.f));
	_collect_out.assign (_channels, std::vector<Sample> ((size_t) n, 0.f));
	_collect_size = n;
	_collect_fill = 0;
	// Released last: the process thread's acquire then sees buffers and counters fully set up.
	_collect_state.store (Collecting, std::memory_order_release);
	return true;
}

void
PluginInsert::collect (BufferSet const& bufs, pframes_t nframes, bool output) noexcept
{
	// The last block may hold more than is wanted: of 1000 samples in blocks of 256 the fourth
	// gives only 232.
	const samplecnt_t take = std::min<samplecnt_t> (nframes, _collect_size - _collect_fill);
	std::vector<std::vector<Sample>>& to = output ? _collect_out : _collect_in;
	for (uint32_t c = 0; c < _channels; ++c) {
		memcpy (to[c].data () + _collect_fill, bufs.channel (c), sizeof (Sample) * (size_t) take);
	}
	if (output) {
		// Only the output pass moves the fill mark, so the input and output of a block land at the
		// same offset.
		_collect_fill += take;
		if (_collect_fill >= _collect_size) {
			_collect_state.store (CollectReady, std::memory_order_release);
		}
	}
}

/* one cycle at a time writes these (the cycles are ordered by the
 * engine): plain loads and stores, each published on its own */
void
PluginInsert::record_cycle (uint64_t us, pframes_t nframes) noexcept
{
	const auto rx = std::memory_order_relaxed;
	// The reset happens in the thread that writes the figures, so it cannot collide with an
	// update; the plain load first spares an exchange in most cycles.
	if (_clear_stats.load (rx) && _clear_stats.exchange (false, std::memory_order_acquire)) {
		_stat_count.store (0, rx);
	}
	uint64_t const n = _stat_count.load (rx);
	if (n == 0) {
		_stat_min.store (us, rx);
		_stat_max.store (us, rx);
		_stat_sum.store (0, rx);
		_stat_sum2.store (0, rx);
	} else {
		_stat_min.store (std::min (_stat_min.load (rx), us), rx);
		_stat_max.store (std::max (_stat_max.load (rx), us), rx);
	}
	_stat_sum.store (_stat_sum.load (rx) + (double) us, rx);
	_stat_sum2.store (_stat_sum2.load (rx) + (double) us * (double) us, rx);
	// Stored last with release, so a reader that sees the count also finds the sums behind it.
	_stat_count.store (n + 1, std::memory_order_release);
	/* nobody looked for half a minute: no more timing until someone does */
	const samplecnt_t unread = _stats_unread.load (rx) + nframes;
	_stats_unread.store (unread, rx);
	if (unread > 30 * (samplecnt_t) _session.sample_rate ()) {
		_stats_on.store (false, rx);
	}
}

bool
PluginInsert::get_stats (uint64_t& min, uint64_t& max, double& avg, double& dev) const
{
	look_at_stats ();
	uint64_t const n = _stat_count.load (std::memory_order_acquire);
	// A pending clear counts as no data, so figures asked to be forgotten are not shown again.
	if (n == 0 || _clear_stats.load ()) {
		return false;
	}
	min = _stat_min.load ();
	max = _stat_max.load ();
	avg = _stat_sum.load () / (double) n;
	// Root of the mean square less the squared mean: runs of 10 and 20 give 500 / 2 - 15 * 15 =
	// 25, so 5. Rounding could push the difference just below zero, hence the max.
	dev = std::sqrt (std::max (0.0, _stat_sum2.load () / (double) n - avg * avg));
	return true;
}

} // namespace SORREL
