#include "sorrel/plugin_insert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

namespace SORREL {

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
	return r;
}

} // namespace

PluginInsert::PluginInsert (Session& s, std::string const& name,
			    std::function<boost::shared_ptr<Plugin> ()> const& factory, uint32_t channels)
	: Processor (s, name)
	, _channels (channels)
{
	boost::shared_ptr<Plugin> first = factory ();
	_plugins.push_back (first);

	std::vector<uint32_t> ins, keys, outs;
	for (uint32_t p = 0; p < first->port_count (); ++p) {
		Plugin::PortInfo const& pi = first->port_info (p);
		if (pi.is_audio) {
			(pi.is_input ? (pi.sidechain ? keys : ins) : outs).push_back (p);
		}
	}
	const uint32_t width = (uint32_t) std::max (ins.size (), outs.size ());
	/* an instrument plays the route's MIDI once, however wide the route */
	const uint32_t count = (width > 0 && width < channels && !first->has_midi_input ()) ? channels / width : 1;
	for (uint32_t i = 1; i < count; ++i) {
		_plugins.push_back (factory ());
	}

	auto own = [this] () {
		_buffers.emplace_back (Route::max_block, 0.f);
		return _buffers.back ().data ();
	};
	if (!keys.empty () || count * ins.size () > channels) {
		_silence = own ();
	}
	const bool copy_inputs = first->inplace_broken ();
	_wiring.resize (count);
	for (uint32_t i = 0; i < count; ++i) {
		Wiring& w = _wiring[i];
		for (uint32_t j = 0; j < ins.size (); ++j) {
			const uint32_t c = i * width + j;
			if (c < channels) {
				w.in.push_back ({ ins[j], (int32_t) c, copy_inputs ? own () : nullptr });
			} else {
				w.in.push_back ({ ins[j], -1, _silence });
			}
		}
		for (uint32_t k : keys) {
			w.in.push_back ({ k, -1, _silence });
		}
		w.reads_silence = !keys.empty () || (i * width + ins.size () > channels);
		for (uint32_t j = 0; j < outs.size (); ++j) {
			const uint32_t c = i * width + j;
			w.out.push_back ({ outs[j], c < channels ? (int32_t) c : -1, c < channels ? nullptr : own () });
		}
	}

	_controls.resize (first->port_count ());
	_outputs.resize (first->port_count ());
	for (uint32_t p = 0; p < first->port_count (); ++p) {
		Plugin::PortInfo const& pi = first->port_info (p);
		if (pi.is_audio || pi.is_event) {
			continue;
		}
		if (pi.is_input) {
			_controls[p].reset (new AutomationControl (pi.name, range_of (pi)));
			/* each port a parameter of its own */
			_controls[p]->alist ()->set_parameter (Tessera::Parameter (PluginAutomation, 0, p));
			_control_list.push_back (_controls[p]);
			_played.push_back (_controls[p]);
		} else {
			_outputs[p].reset (new ReadOnlyControl (pi.name, range_of (pi)));
		}
	}
	for (auto& pl : _plugins) {
		pl->activate ();
	}
	_latency_output = control_output_by_name ("latency");
}

samplecnt_t
PluginInsert::signal_latency () const
{
	if (!_latency_output || !active ()) {
		return 0;
	}
	const double l = _latency_output->get_value ();
	return l > 0 && l < 1e9 ? (samplecnt_t) std::lround (l) : 0;
}

PluginInsert::~PluginInsert () {}

ChanCount
PluginInsert::natural_input_streams () const
{
	return ChanCount (DataType::AUDIO, _wiring.empty () ? 0 : (uint32_t) _wiring.front ().in.size ());
}

ChanCount
PluginInsert::natural_output_streams () const
{
	return ChanCount (DataType::AUDIO, _wiring.empty () ? 0 : (uint32_t) _wiring.front ().out.size ());
}

ChanMapping
PluginInsert::input_map () const
{
	ChanMapping m;
	uint32_t pin = 0;
	for (Wiring const& w : _wiring) {
		uint32_t key = 0;
		for (Pin const& p : w.in) {
			if (p.channel >= 0) {
				m.set (DataType::AUDIO, pin, (uint32_t) p.channel);
			} else if (_plugins.front ()->port_info (p.port).sidechain) {
				m.set (DataType::AUDIO, pin, _channels + key++);
			}
			++pin;
		}
	}
	return m;
}

ChanMapping
PluginInsert::output_map () const
{
	ChanMapping m;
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
	ChanMapping m;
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
	return m;
}

std::function<boost::shared_ptr<Plugin> ()>
PluginInsert::factory_for (PluginInfo const& info, double rate)
{
	const PluginInfo::Type type = info.type;
	const std::string id = info.unique_id, name = info.name, path = info.path, label = info.label;
	return [type, id, name, path, label, rate] () -> boost::shared_ptr<Plugin> {
		boost::shared_ptr<Plugin> p;
		if (type == PluginInfo::LV2) {
			p.reset (new LV2Plugin (id, rate));
		} else if (type == PluginInfo::LADSPA && !label.empty ()) {
			/* the library and label as the scan read them */
			p.reset (new LadspaPlugin (path, label, rate));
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
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		for (boost::shared_ptr<Plugin> const& p : _plugins) {
			if (!p->load_preset (r)) {
				return false;
			}
		}
		take_plugin_controls ();
	}
	_last_preset = r;
	_preset_values.assign (_controls.size (), 0.0);
	for (uint32_t i = 0; i < _controls.size (); ++i) {
		if (_controls[i]) {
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
	_controls[port] = c;
}

MidnamProvider*
PluginInsert::midnam_provider () const
{
	return dynamic_cast<MidnamProvider*> (_plugins.front ().get ());
}

bool
PluginInsert::write_immediate_event (size_t size, uint8_t const* buf)
{
	if (!_plugins.front ()->has_midi_input () || size < 1 || size > 3 || !buf || !(buf[0] & 0x80)) {
		return false;
	}
	ImmediateEvent ev = { (uint8_t) size, { 0, 0, 0 } };
	memcpy (ev.bytes, buf, size);
	return _immediate_events.write (&ev, 1) == 1;
}

void
PluginInsert::run (BufferSet& bufs, samplepos_t position, pframes_t nframes) noexcept
{
	if (!active () || bufs.count () < _channels || nframes > Route::max_block) {
		return;
	}
	auto const started = std::chrono::steady_clock::now ();
	for (auto const& c : _played) {
		c->automation_run (position, nframes, Route::rt_block_rolling ());
	}
	MidiBuffer const* midi = bufs.midi ();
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
	for (uint32_t i = 0; i < _plugins.size (); ++i) {
		Plugin& pl = *_plugins[i];
		Wiring const& w = _wiring[i];
		for (uint32_t p = 0; p < _controls.size (); ++p) {
			if (_controls[p]) {
				pl.set_control (p, (float) _controls[p]->get_value ());
			}
		}
		/* a plug-in may have written where it should only read */
		if (w.reads_silence) {
			memset (_silence, 0, sizeof (Sample) * nframes);
		}
		for (Pin const& pin : w.in) {
			Sample* b = pin.own;
			if (pin.channel >= 0) {
				if (b) {
					memcpy (b, bufs.channel ((uint32_t) pin.channel), sizeof (Sample) * nframes);
				} else {
					b = bufs.channel ((uint32_t) pin.channel);
				}
			}
			pl.connect_audio (pin.port, b);
		}
		for (Pin const& pin : w.out) {
			pl.connect_audio (pin.port, pin.channel >= 0 ? bufs.channel ((uint32_t) pin.channel) : pin.own);
		}
		pl.connect_midi (midi);
		pl.run (nframes);
	}
	if (_strict_io.load (std::memory_order_relaxed) && _plugins.size () == 1) {
		std::vector<Pin> const& outs = _wiring.front ().out;
		const uint32_t n = (uint32_t) outs.size ();
		if (n > 0 && n < _channels) {
			for (uint32_t c = n; c < _channels; ++c) {
				memcpy (bufs.channel (c), bufs.channel (c % n), sizeof (Sample) * nframes);
			}
		}
	}
	for (uint32_t p = 0; p < _outputs.size (); ++p) {
		if (_outputs[p]) {
			_outputs[p]->set_value_rt (_plugins.front ()->control (p));
		}
	}
	record_cycle ((uint64_t) std::chrono::duration_cast<std::chrono::microseconds> (
			      std::chrono::steady_clock::now () - started)
			      .count ());
}

void
PluginInsert::record_cycle (uint64_t us) noexcept
{
	if (_clear_stats.exchange (false)) {
		_stat_count.store (0);
	}
	uint64_t const n = _stat_count.load ();
	if (n == 0) {
		_stat_min.store (us);
		_stat_max.store (us);
		_stat_sum.store (0);
		_stat_sum2.store (0);
	} else {
		_stat_min.store (std::min (_stat_min.load (), us));
		_stat_max.store (std::max (_stat_max.load (), us));
	}
	_stat_sum.store (_stat_sum.load () + (double) us);
	_stat_sum2.store (_stat_sum2.load () + (double) us * (double) us);
	_stat_count.store (n + 1);
}

bool
PluginInsert::get_stats (uint64_t& min, uint64_t& max, double& avg, double& dev) const
{
	uint64_t const n = _stat_count.load ();
	if (n == 0 || _clear_stats.load ()) {
		return false;
	}
	min = _stat_min.load ();
	max = _stat_max.load ();
	avg = _stat_sum.load () / (double) n;
	dev = std::sqrt (std::max (0.0, _stat_sum2.load () / (double) n - avg * avg));
	return true;
}

XMLNode&
PluginInsert::get_state ()
{
	XMLNode& node = Processor::get_state ();
	node.set_property ("type", _plugins.front ()->type_name ());
	boost::shared_ptr<Plugin> p = _plugins.front ();
	node.set_property ("label", p->label ());
	node.set_property ("unique-id", p->unique_id ());
	node.set_property ("count", (uint32_t) _plugins.size ());
	for (uint32_t i = 0; i < _controls.size (); ++i) {
		if (_controls[i] && _controls[i]->name () == p->port_info (i).name) {
			XMLNode& c = _controls[i]->get_state ();
			c.set_property ("parameter", i);
			node.add_child_nocopy (c);
		}
	}
	return node;
}

int
PluginInsert::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	for (XMLNode* child : node.children ()) {
		if (child->name () != "Controllable") {
			continue;
		}
		uint32_t port;
		if (!child->get_property ("parameter", port)) {
			continue;
		}
		boost::shared_ptr<AutomationControl> c = control (port);
		/* controls bound to the route (gain, pan) are the route's to restore */
		if (c && c->name () == _plugins.front ()->port_info (port).name) {
			if (c->restore_state (*child, version)) {
				_session.note_repair ("control values outside their range were clamped");
			}
		}
	}
	return 0;
}

} // namespace SORREL
