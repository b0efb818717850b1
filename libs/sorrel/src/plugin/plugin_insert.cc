/*
 * Runs one or more instances of a plug-in over a route's channels, block by block, together with
 * their controls, MIDI, side chain and saved state. Audio takes one of two paths in run: the fixed
 * wiring made by layout, which works in the route's own buffers, or the pin maps, which run_mapped
 * plays from copies. Setup methods generally build their replacements first and swap them in under
 * the engine's process lock. Side-chain ports are listed under _sidechain_lock, and what the audio
 * side needs of them is passed through the atomics in KeyFeed. Control changes raise
 * _controls_moved, which makes the next block push the values to the instances.
 */
#include "sorrel/plugin_insert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/path_properties.h"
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

// The first instance supplies the port lists, the instance count and the controls; the others are
// addressed with its port numbers, so the factory has to give instances with the same ports.
PluginInsert::PluginInsert (Session& s, std::string const& name,
			    std::function<boost::shared_ptr<Plugin> ()> const& factory, uint32_t channels)
	: Processor (s, name)
	, _controls_moved (ControlChangeFlag::make ())
	, _automation_cue (AutomationList::make_group_cue ())
	, _channels (channels)
	, _factory (factory)
{
	boost::shared_ptr<Plugin> first = factory ();
	_plugins.push_back (first);

	for (uint32_t p = 0; p < first->port_count (); ++p) {
		Plugin::PortInfo const& pi = first->port_info (p);
		// Side-chain inputs stay out of _ins, so they do not count towards the width below. Pins
		// and maps number them after the main inputs.
		if (pi.is_audio) {
			(pi.is_input ? (pi.sidechain ? _keys : _ins) : _outs).push_back (p);
		}
	}
	// Instances are added until the channels are covered by whole widths: a mono plug-in on 2
	// channels runs twice, a stereo one on 5 channels runs twice and leaves the fifth channel
	// without an instance.
	const uint32_t width = (uint32_t) std::max (_ins.size (), _outs.size ());
	/* an instrument plays the route's MIDI once, however wide the route */
	const uint32_t count = (width > 0 && width < channels && !first->has_midi_input ()) ? channels / width : 1;
	_automatic_count = count;
	for (uint32_t i = 1; i < count; ++i) {
		_plugins.push_back (factory ());
	}
	// default_maps reads _wiring, so the layout has to be made before it.
	layout (count, _wiring, _buffers, _silence);
	/* made under the process lock, and not yet run: no lock of its own */
	default_maps (_in_maps, _out_maps, _thru);

	// Both lists are indexed by port number and hold null where the port is of another kind, which
	// is why later code tests an entry before using it.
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
			// _control_list is the list bind_control edits in place, while _played holds the
			// controls whose automation this insert runs itself. They start out equal and part
			// when a control is bound from elsewhere.
			_control_list.push_back (_controls[p]);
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
	// Looked up once _outputs is filled. It stays null if the plug-in has no control output of
	// that name, and plugin_latency then gives 0.
	_latency_output = control_output_by_name ("latency");
}

// Fills the caller's containers rather than the members, so set_count can prepare a new layout
// while the old one is still playing. Pins hold raw pointers into buffers, so wiring, buffers and
// silence have to be installed together.
void
PluginInsert::layout (uint32_t count, std::vector<Wiring>& wiring, std::vector<SampleBuffer>& buffers,
		      Sample*& silence) const
{
	std::vector<uint32_t> const &ins = _ins, &keys = _keys, &outs = _outs;
	const uint32_t channels = _channels;
	const uint32_t width = (uint32_t) std::max (ins.size (), outs.size ());
	buffers.clear ();
	// Room for the worst case: the silence buffer plus one per main input and output of each
	// instance, 5 for two mono instances. The vector therefore does not grow while pointers into
	// it are handed out.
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
			// Instances take consecutive blocks of width channels: with width 2, pin 1 of instance
			// 1 is on channel 3. Pins past the last channel read silence.
			const uint32_t c = i * width + j;
			if (c < channels) {
				w.in.push_back ({ ins[j], (int32_t) c, copy_inputs ? own () : nullptr });
			} else {
				w.in.push_back ({ ins[j], -1, silence });
			}
		}
		// The fixed wiring gives side-chain pins silence; the key signals reach the plug-in
		// through run_mapped.
		for (uint32_t k : keys) {
			w.in.push_back ({ k, -1, silence });
		}
		// Tells run that this instance has at least one pin on the shared silence buffer, which
		// then has to be zeroed before the instance plays.
		w.reads_silence = !keys.empty () || (i * width + ins.size () > channels);
		for (uint32_t j = 0; j < outs.size (); ++j) {
			const uint32_t c = i * width + j;
			// An output past the last channel still needs somewhere to write, so it gets a buffer
			// of its own whose contents are not used.
			w.out.push_back ({ outs[j], c < channels ? (int32_t) c : -1, c < channels ? nullptr : own () });
		}
	}
}

// An inactive insert adds no delay, since run returns before touching the audio. Otherwise a
// latency set by the user replaces the one the plug-in reports.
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
	// Negative requests become 0, so they cannot be mistaken for the -1 that unset_user_latency
	// stores.
	_user_latency.store (std::max<samplecnt_t> (0, l));
	_session.route_processors_changed (RouteProcessorChange ());
}

void
PluginInsert::unset_user_latency ()
{
	_user_latency.store (-1);
	_session.route_processors_changed (RouteProcessorChange ());
}

samplecnt_t
PluginInsert::plugin_latency () const
{
	if (!_latency_output || !active ()) {
		return 0;
	}
	const double l = _latency_output->get_value ();
	// The value comes from the plug-in, so it is checked before the cast: NaN, zero, negative
	// numbers and anything from 1e9 up count as 0, and 63.6 becomes 64.
	return l > 0 && l < 1e9 ? (samplecnt_t) std::lround (l) : 0;
}

PluginInsert::~PluginInsert ()
{
	// _controls may include controls bound from elsewhere that outlive the insert, so they stop
	// watching the flag before it is dropped. _played holds the insert's own controls, which still
	// carry the automation cue.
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

// Counts the pins of one instance, side-chain pins included, as layout appends those to the main
// inputs.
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

// Flattens the maps of the instances into one, where pin j of instance i has the key i * n + j:
// with n 2, the first pin of instance 1 is key 2. Values from _channels upwards name side-chain
// inputs, and pins without a source are left unset.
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
		}
		return m;
	}
	// The pin count also advances over unconnected pins, so the numbering agrees with the one used
	// for maps above.
	uint32_t pin = 0;
	for (Wiring const& w : _wiring) {
		// The key number starts again for each instance, as they share the same side-chain inputs:
		// with 2 channels, the first key pin of any instance gets the value 2.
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
		}
		return m;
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
	// The fixed wiring works in place, so a channel that no output pin writes keeps its input.
	// Those channels are reported as passing through.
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

ChanMapping
PluginInsert::input_map (uint32_t instance) const
{
	return instance < _in_maps.size () ? _in_maps[instance] : ChanMapping ();
}

ChanMapping
PluginInsert::output_map (uint32_t instance) const
{
	return instance < _out_maps.size () ? _out_maps[instance] : ChanMapping ();
}

// Puts back the maps that match the current wiring and drops custom ones. Callers with more to
// change pass false for emit and signal once themselves. The old maps end up in the locals and are
// freed after the lock is released.
void
PluginInsert::reset_map (bool emit)
{
	std::vector<ChanMapping> in, out;
	ChanMapping thru;
	default_maps (in, out, thru);
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_in_maps.swap (in);
		_out_maps.swap (out);
		_thru = thru;
		_custom = false;
	}
	if (emit) {
		PluginConfigChanged (); /* EMIT SIGNAL */
	}
}

// Writes the fixed wiring down as maps, so that an edit of one pin starts from what is playing
// now. Works from _wiring, _channels and _preset_out, and changes no member.
void
PluginInsert::default_maps (std::vector<ChanMapping>& in, std::vector<ChanMapping>& out, ChanMapping& thru) const
{
	in.assign (_wiring.size (), ChanMapping ());
	out.assign (_wiring.size (), ChanMapping ());
	thru = ChanMapping ();
	std::vector<bool> written (_channels, false);
	// A _preset_out of 0 sets no limit. With 4 channels and _preset_out 2, channels 2 and 3 get
	// neither an output nor a thru entry, and run_mapped fills them with zeros.
	const auto kept = [this] (uint32_t c) { return _preset_out == 0 || c < _preset_out; };
	for (uint32_t i = 0; i < _wiring.size (); ++i) {
		Wiring const& w = _wiring[i];
		uint32_t key = 0;
		for (uint32_t j = 0; j < w.in.size (); ++j) {
			// Layout puts the main inputs first, so an unconnected pin from _ins.size () on is a
			// side-chain pin and takes the next key. An unconnected main input lies past the last
			// channel and stays unset.
			if (w.in[j].channel >= 0) {
				in[i].set (DataType::AUDIO, j, (uint32_t) w.in[j].channel);
			} else if (j >= _ins.size ()) {
				in[i].set (DataType::AUDIO, j, _channels + key++);
			}
		}
		for (uint32_t j = 0; j < w.out.size (); ++j) {
			const int32_t c = w.out[j].channel;
			if (c >= 0 && kept ((uint32_t) c)) {
				out[i].set (DataType::AUDIO, j, (uint32_t) c);
				written[c] = true;
			}
		}
	}
	for (uint32_t c = 0; c < _channels; ++c) {
		if (!written[c] && kept (c)) {
			thru.set (DataType::AUDIO, c, c);
		}
	}
}

// Has to run before a map is put in force, as run_mapped plays nothing while the input copies or
// the scratch buffers are too few.
void
PluginInsert::size_mapped_buffers ()
{
	/* allocated outside the lock, swapped in under it */
	std::vector<std::vector<Sample>> in_copy (_channels, std::vector<Sample> (Route::max_block, 0.f));
	std::vector<std::vector<std::vector<Sample>>> scratch (
		_plugins.size (),
		std::vector<std::vector<Sample>> (_outs.size (), std::vector<Sample> (Route::max_block, 0.f)));
	std::vector<std::vector<Sample>> key (_n_key, std::vector<Sample> (Route::max_block, 0.f));
	// One second of samples plus one block, so a full block can be written without overrunning
	// what the longest delay still has to read.
	std::vector<std::vector<Sample>> line (
		_n_key, std::vector<Sample> ((size_t) _session.sample_rate () + Route::max_block, 0.f));
	// Declared after the vectors, so the lock is released first and the old buffers are freed
	// without it.
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	_in_copy.swap (in_copy);
	_scratch.swap (scratch);
	// The key lines are replaced only if their number changes; otherwise an edit of a pin map
	// would cut off the side-chain signal they are holding back.
	if (_key.size () != key.size ()) {
		_key.swap (key);
		_key_line.swap (line);
		_key_write = 0;
	}
	/* for the graph's builder, which does not take the process lock */
	_key_lines.store (_key_line.size ());
	// The longest delay a line allows, its length less one block: 48000 samples at a rate of
	// 48000, or 0 without lines.
	_key_line_most.store (_key_line.empty () ? 0 : (samplecnt_t) (_key_line.front ().size () - Route::max_block));
}

void
PluginInsert::set_input_map (uint32_t instance, ChanMapping const& m)
{
	if (instance >= _plugins.size ()) {
		return;
	}
	// The buffers come first: once the map is in force, run_mapped needs them to play at all. The
	// call takes the process lock itself, so it must stay outside the block below.
	size_mapped_buffers ();
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_in_maps[instance] = m;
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

// Brings the insert to count instances. Returns false, with the running ones untouched, if the
// count is not allowed or a new instance cannot be made. On success the pin maps go back to their
// defaults, so custom maps have to be set after this call.
bool
PluginInsert::set_count (uint32_t count)
{
	// 0, more than the larger of 32 and _channels, and any change for a plug-in with MIDI input
	// are refused. Asking such a plug-in for the count it already has still reports success.
	if (count == 0 || count > std::max<uint32_t> (32, _channels) || _plugins.front ()->has_midi_input ()) {
		return count == get_count ();
	}
	// The first instances are carried over with their internal state; surplus ones remain in the
	// old vector and are released after the swap, outside the lock.
	std::vector<boost::shared_ptr<Plugin>> plugins (_plugins.begin (),
							_plugins.begin () + std::min (count, get_count ()));
	try {
		while (plugins.size () < count) {
			boost::shared_ptr<Plugin> p = _factory ();
			p->activate ();
			plugins.push_back (p);
		}
	} catch (std::exception const&) {
		return false;
	}
	std::vector<Wiring> wiring;
	std::vector<SampleBuffer> buffers;
	Sample* silence = nullptr;
	layout (count, wiring, buffers, silence);
	{
		// Instances, wiring, buffers and the silence pointer change within one hold of the lock,
		// so a block cannot see pins that point into freed buffers or wiring for a different
		// count.
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_plugins.swap (plugins);
		_wiring.swap (wiring);
		_buffers.swap (buffers);
		_silence = silence;
	}
	size_mapped_buffers ();
	// The defaults are derived from _wiring, so this has to follow the swap.
	reset_map (false);
	/* new instances start from their defaults */
	_controls_moved->raise ();
	_session.route_processors_changed (RouteProcessorChange ());
	PluginConfigChanged (); /* EMIT SIGNAL */
	return true;
}

// Limits the default outputs to the first n channels, 0 meaning no limit. Going through reset_map
// discards custom pin maps, so this too comes before setting any.
bool
PluginInsert::set_preset_out (uint32_t n)
{
	if (n > _channels) {
		return false;
	}
	size_mapped_buffers ();
	_preset_out = n;
	reset_map (false);
	PluginConfigChanged (); /* EMIT SIGNAL */
	return true;
}

// Only stores the wish, as the maps can be checked once the insert knows its channels;
// apply_pre_seed does that.
void
PluginInsert::pre_seed (ChanCount const& in, ChanCount const& out, ChanMapping const& in_map,
			ChanMapping const& out_map, ChanMapping const& thru_map)
{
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
	// The counts are cleared before anything is checked, so a seed is tried once: a second call
	// finds 0 outputs and leaves.
	_seed_in = _seed_out = ChanCount ();
	// Maps meant for other channel counts would put pins in the wrong place, so a seed that does
	// not fit exactly is dropped as a whole.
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
	// Input values may also name side-chain inputs, which follow the channels. With 2 channels and
	// one key the accepted values are 0, 1 and 2.
	const uint32_t inputs = _channels + std::max<uint32_t> (_n_key, (uint32_t) _keys.size ());
	// The seed describes a single set of pins, so it goes to instance 0; further instances keep
	// their default maps.
	set_input_map (0, within (_seed_in_map, natural_input_streams ().n_audio (), inputs));
	set_output_map (0, within (_seed_out_map, natural_output_streams ().n_audio (), _channels));
	set_thru_map (within (_seed_thru, _channels, _channels));
}

// Gives the route a port takes its signal from, or null. The port does not keep the route alive,
// and one read from a session file has just an id until the route exists. The callers hold
// _sidechain_lock.
boost::shared_ptr<Route>
PluginInsert::sc_source (ScPort const& p) const
{
	boost::shared_ptr<Route> r = p.source.lock ();
	if (!r && !p.source_id.empty ()) {
		/* a loaded port meets its source once the route is in the session */
		r = _session.route_by_id (Kiln::ID (p.source_id));
	}
	return r;
}

std::string
PluginInsert::sidechain_io_name () const
{
	/* its ports are named after it, beside the session's sends and inserts */
	const std::string base = name () + " SC";
	// Tries "X SC", then "X SC 2", "X SC 3" and so on until the session accepts one.
	for (int n = 1;; ++n) {
		const std::string c = n == 1 ? base : base + " " + std::to_string (n);
		if (_session.io_name_is_legal (c)) {
			return c;
		}
	}
}

boost::shared_ptr<IO>
PluginInsert::sidechain_input () const
{
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	// _sc_io is kept when the side chain is switched off, so the flag, not the pointer, tells
	// whether there is an input to show.
	return _sc_on.load () ? _sc_io : boost::shared_ptr<IO> ();
}

// Makes the number of IO ports match the audio side-chain ports, creating the IO on first use. An
// IO that exists is kept and emptied when the side chain goes, so a later one finds it again.
void
PluginInsert::sync_sidechain_io ()
{
	if (!_sc_on.load () && !_sc_io) {
		return;
	}
	if (!_sc_io) {
		boost::shared_ptr<IO> io (new IO (sidechain_io_name (), IO::Input));
		/* the insert reads each port's buffer itself; the IO may take
		 * every port, as the side chain may keep only MIDI ports */
		io->set_port_feed ([] (AudioPort&, uint32_t) {});
		io->set_may_lose_last_port (true);
		// The process lock is taken before _sidechain_lock here and wherever both are held; the
		// reverse order could deadlock.
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		_sc_io = io;
	}
	// The count is copied out under the lock and used after it is released, so the calls on the IO
	// below run without _sidechain_lock.
	uint32_t n = 0;
	{
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		n = _sc_on.load () ? (uint32_t) _sc_audio.size () : 0;
	}
	if (_sc_io->n_ports ().n_audio () == n) {
		return;
	}
	if (n == 0) {
		_sc_io->disconnect_all ();
	}
	_sc_io->ensure_ports (n);
	_sc_io->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
}

void
PluginInsert::set_sidechain_port_feed (uint32_t n, bool played, samplecnt_t delay)
{
	if (n >= max_sidechain_ports) {
		return;
	}
	// The delay is stored before port_on, whose release pairs with the acquire in run_mapped: a
	// block that sees the port switched on also sees its delay. A port without a line yet stays
	// off.
	_key_feeds[n].port_delay.store (std::min (delay, _key_line_most.load ()));
	_key_feeds[n].port_on.store (played && n < _key_lines.load (), std::memory_order_release);
}

// Follows every change of the side-chain ports. The lines are sized before the graph is told,
// because set_sidechain_feed and set_sidechain_port_feed check against _key_lines and
// _key_line_most. Call it without the process lock or _sidechain_lock, as its steps take them.
void
PluginInsert::sidechain_changed ()
{
	sync_sidechain_io ();
	size_mapped_buffers ();
	size_midi_key_lines ();
	/* the sources play first from now on */
	_session.io_processors_changed ();
	PluginConfigChanged (); /* EMIT SIGNAL */
}

void
PluginInsert::size_midi_key_lines ()
{
	/* made and freed outside the lock, moved in under it */
	const size_t n = std::min<size_t> (_n_midi_key.load (), max_sidechain_ports);
	std::vector<std::unique_ptr<MidiDelayLine>> lines;
	// Reserved here so that the push_back calls under the lock do not allocate.
	lines.reserve (max_sidechain_ports);
	std::vector<std::unique_ptr<MidiDelayLine>> made;
	for (size_t k = _midi_lines.size (); k < n; ++k) {
		made.emplace_back (new MidiDelayLine);
	}
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	// Existing lines are moved, not remade, so the events they hold are still played. Going from 2
	// lines to 3, one is made, and k 2 takes made[0]. Surplus lines are freed once the lock is
	// released.
	for (size_t k = 0; k < n; ++k) {
		lines.push_back (k < _midi_lines.size () ? std::move (_midi_lines[k])
							 : std::move (made[k - _midi_lines.size ()]));
	}
	_midi_lines.swap (lines);
}

bool
PluginInsert::add_sidechain ()
{
	if (_sc_on.load ()) {
		return false;
	}
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		// A new side chain starts with one audio port that has no source. The feed of that slot is
		// cleared first, since it may still name a route from an earlier side chain.
		_sc_audio.assign (1, ScPort ());
		_sc_midi.clear ();
		_key_feeds[0].route.store (nullptr);
		_n_midi_key.store (0);
		_n_key = 1;
		_sc_on.store (true);
	}
	sidechain_changed ();
	return true;
}

void
PluginInsert::remove_sidechain ()
{
	if (!_sc_on.load ()) {
		return;
	}
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		_sc_audio.clear ();
		_sc_midi.clear ();
		// The port connections are switched off in all slots, so a side chain added later does not
		// start out reading them.
		for (KeyFeed& f : _key_feeds) {
			f.port_on.store (false);
		}
		_n_midi_key.store (0);
		_n_key = 0;
		_sc_on.store (false);
	}
	sidechain_changed ();
}

ChanCount
PluginInsert::n_sidechain_ports () const
{
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	ChanCount c (DataType::AUDIO, (uint32_t) _sc_audio.size ());
	c.set_midi ((uint32_t) _sc_midi.size ());
	return c;
}

bool
PluginInsert::add_sidechain_port (DataType t)
{
	const bool midi = t.symbol () == DataType::MIDI;
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		std::vector<ScPort>& v = midi ? _sc_midi : _sc_audio;
		if (!_sc_on.load () || v.size () >= max_sidechain_ports) {
			return false;
		}
		// The size before push_back is the index of the new port. Its feed may be left over from a
		// removed port, so it is cleared before the larger count lets the audio side reach it.
		KeyFeed& f = (midi ? _midi_feeds : _key_feeds)[v.size ()];
		f.route.store (nullptr);
		f.port_on.store (false);
		v.push_back (ScPort ());
		if (midi) {
			_n_midi_key.store ((uint32_t) v.size ());
		} else {
			_n_key = (uint32_t) v.size ();
		}
	}
	sidechain_changed ();
	return true;
}

// Removes port n and moves the later ones down by one: settings, held MIDI events, IO connections
// and pins. The feeds are just cleared, as they can be named again from the ports.
bool
PluginInsert::remove_sidechain_port (DataType t, uint32_t n)
{
	const bool midi = t.symbol () == DataType::MIDI;
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		std::vector<ScPort>& v = midi ? _sc_midi : _sc_audio;
		// The last remaining port is refused; remove_sidechain is the way to get rid of that one.
		if (n >= v.size () || _sc_audio.size () + _sc_midi.size () < 2) {
			return false;
		}
		v.erase (v.begin () + n);
		if (!midi) {
			for (uint32_t k = n; k < max_sidechain_ports; ++k) {
				_key_feeds[k].port_on.store (false);
			}
		}
		if (midi && n < _midi_lines.size ()) {
			/* the later ports' held events move up with them */
			_midi_lines[n]->clear ();
			// The removed line goes to the end, where size_midi_key_lines drops it. From A, B, C
			// with n 0 this gives B, C, A, and a count of 2 then keeps B and C.
			std::rotate (_midi_lines.begin () + n, _midi_lines.begin () + n + 1, _midi_lines.end ());
		}
		KeyFeed* f = midi ? _midi_feeds : _key_feeds;
		/* the later ports move up; the graph's rebuild names them again */
		for (uint32_t k = n; k < max_sidechain_ports; ++k) {
			f[k].route.store (nullptr);
		}
		if (midi) {
			_n_midi_key.store ((uint32_t) v.size ());
		} else {
			_n_key = (uint32_t) v.size ();
		}
	}
	if (!midi && _sc_io) {
		/* its port goes with it, the later ones move up with their
		 * connections */
		if (boost::shared_ptr<AudioPort> p = _sc_io->audio (n)) {
			_sc_io->remove_port (p.get (), this);
		}
	}
	if (!midi) {
		/* pins on the ports past it lose them or take the next */
		for (uint32_t i = 0; i < _in_maps.size (); ++i) {
			ChanMapping m;
			for (uint32_t j = 0; j < natural_input_streams ().n_audio (); ++j) {
				bool v;
				const uint32_t c = _in_maps[i].get (DataType::AUDIO, j, &v);
				// Side-chain inputs are numbered from _channels. With 2 channels and port 0
				// removed, a pin on 2 loses its source, a pin on 3 moves to 2, and pins on 0 and 1
				// are unaffected.
				if (v && (c < _channels + n)) {
					m.set (DataType::AUDIO, j, c);
				} else if (v && c > _channels + n) {
					m.set (DataType::AUDIO, j, c - 1);
				}
			}
			// set_input_map marks the maps as custom, so it is left alone when the defaults are in
			// use.
			if (_custom) {
				set_input_map (i, m);
			}
		}
	}
	sidechain_changed ();
	return true;
}

bool
PluginInsert::set_sidechain_port_source (DataType t, uint32_t n, boost::shared_ptr<Route> const& src, uint32_t channel,
					 Route const* own)
{
	const bool midi = t.symbol () == DataType::MIDI;
	// A route cannot feed its own side chain, as its sources have to play before it. For audio the
	// channel must exist on the source, unless all_channels asks for the sum. A null source is
	// accepted and clears the port.
	if (src && (src.get () == own ||
		    (!midi && (src->n_buffers () == 0 || (channel != all_channels && channel >= src->n_buffers ()))))) {
		return false;
	}
	{
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		std::vector<ScPort>& v = midi ? _sc_midi : _sc_audio;
		if (n >= v.size ()) {
			return false;
		}
		// The stored id goes as well, or sc_source would fall back to the source from the session
		// file once the new one is gone.
		v[n].source = src;
		v[n].source_id.clear ();
		v[n].channel = midi ? 0 : channel;
		(midi ? _midi_feeds : _key_feeds)[n].route.store (nullptr);
	}
	sidechain_changed ();
	return true;
}

PluginInsert::SidechainFeed
PluginInsert::sidechain_port_source (DataType t, uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	std::vector<ScPort> const& v = t.symbol () == DataType::MIDI ? _sc_midi : _sc_audio;
	if (n >= v.size ()) {
		return SidechainFeed { boost::shared_ptr<Route> (), 0 };
	}
	return SidechainFeed { sc_source (v[n]), v[n].channel };
}

// Replaces the whole side chain with one audio port per channel of src: a stereo source gives two
// ports, on channels 0 and 1. Channels beyond max_sidechain_ports are left out, MIDI ports are
// removed, and a null src switches the side chain off.
bool
PluginInsert::set_sidechain_source (boost::shared_ptr<Route> const& src, Route const* own)
{
	if (src && (src.get () == own || src->n_buffers () == 0)) {
		return false;
	}
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		_sc_audio.clear ();
		_sc_midi.clear ();
		const uint32_t n = src ? std::min (src->n_buffers (), max_sidechain_ports) : 0;
		for (uint32_t c = 0; c < n; ++c) {
			ScPort p;
			p.source = src;
			p.channel = c;
			_sc_audio.push_back (p);
			_key_feeds[c].route.store (nullptr);
		}
		_n_midi_key.store (0);
		_n_key = n;
		_sc_on.store (n > 0);
	}
	sidechain_changed ();
	return true;
}

// Gives the first source found, audio ports before MIDI ports, or null if none has one.
boost::shared_ptr<Route>
PluginInsert::sidechain_source () const
{
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	for (auto const* v : { &_sc_audio, &_sc_midi }) {
		for (ScPort const& p : *v) {
			if (boost::shared_ptr<Route> r = sc_source (p)) {
				return r;
			}
		}
	}
	return boost::shared_ptr<Route> ();
}

std::vector<boost::shared_ptr<Route>>
PluginInsert::sidechain_sources () const
{
	std::vector<boost::shared_ptr<Route>> out;
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	for (auto* v : { &_sc_audio, &_sc_midi }) {
		for (ScPort& p : *v) {
			boost::shared_ptr<Route> r = sc_source (p);
			// A source found by its id is remembered directly and the id dropped, which spares the
			// search next time.
			if (r && !p.source_id.empty ()) {
				p.source = r;
				p.source_id.clear ();
			}
			// Several ports may take channels of the same route, which is listed once.
			if (r && std::find (out.begin (), out.end (), r) == out.end ()) {
				out.push_back (r);
			}
		}
	}
	return out;
}

// Called with one source route at a time and updates the ports that take from it. If played is
// false their route becomes null, and the audio side then reads nothing from it.
void
PluginInsert::set_sidechain_feed (Route const* source, bool played, samplecnt_t delay)
{
	const samplecnt_t most = _key_line_most.load ();
	const size_t lines = _key_lines.load ();
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	for (size_t k = 0; k < _sc_audio.size (); ++k) {
		if (sc_source (_sc_audio[k]).get () != source) {
			continue;
		}
		KeyFeed& f = _key_feeds[k];
		// Channel and delay are stored before the route, whose release pairs with the acquire in
		// run_mapped, so a block that sees the route also sees settings that belong to it. A port
		// without a line gets no route yet.
		f.channel.store (_sc_audio[k].channel);
		f.delay.store (std::min (delay, most));
		f.route.store (played && k < lines ? source : nullptr, std::memory_order_release);
	}
	for (size_t k = 0; k < _sc_midi.size (); ++k) {
		if (sc_source (_sc_midi[k]).get () == source) {
			/* held back up to a second, like the audio lines */
			_midi_feeds[k].delay.store (std::min (delay, (samplecnt_t) _session.sample_rate ()));
			_midi_feeds[k].route.store (played ? source : nullptr, std::memory_order_release);
		}
	}
}

// The feeds hold plain pointers that do not keep a route alive, so they have to be cleared when
// the source has gone, before another block follows them.
void
PluginInsert::drop_lost_sidechain_feeds ()
{
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	for (size_t k = 0; k < _sc_audio.size (); ++k) {
		if (!sc_source (_sc_audio[k])) {
			_key_feeds[k].route.store (nullptr);
		}
	}
	for (size_t k = 0; k < _sc_midi.size (); ++k) {
		if (!sc_source (_sc_midi[k])) {
			_midi_feeds[k].route.store (nullptr);
		}
	}
}

samplecnt_t
PluginInsert::sidechain_delay () const
{
	samplecnt_t d = 0;
	for (uint32_t k = 0; k < _n_key && k < max_sidechain_ports; ++k) {
		// The route's delay goes before the connections' delay, the same choice run_mapped makes.
		// Feeds of 64 and 128 samples give 128.
		if (_key_feeds[k].route.load ()) {
			d = std::max (d, _key_feeds[k].delay.load ());
		} else if (_key_feeds[k].port_on.load ()) {
			d = std::max (d, _key_feeds[k].port_delay.load ());
		}
	}
	for (uint32_t k = 0; k < _n_midi_key.load () && k < max_sidechain_ports; ++k) {
		if (_midi_feeds[k].route.load ()) {
			d = std::max (d, _midi_feeds[k].delay.load ());
		}
	}
	return d;
}

// Plays one block by the pin maps: copies the inputs, fetches the delayed side-chain signals, runs
// the instances into scratch buffers, then mixes those into the route's channels. Because reading
// and writing are kept apart, a map may cross, share or drop channels freely.
void
PluginInsert::run_mapped (BufferSet& bufs, MidiBuffer const* midi, pframes_t nframes) noexcept
{
	// Until size_mapped_buffers has caught up with the channels and instances, the audio is left
	// as it came in.
	if (_in_copy.size () < _channels || _scratch.size () < _plugins.size ()) {
		return;
	}
	// Copied before anything is written: instances and thru entries all read the signal as it
	// entered the insert, not one another's output.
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
			// Capped at the line's size less one block, so reading stays within what the line
			// still holds whatever delay was stored.
			const size_t delay =
				(size_t) std::min<samplecnt_t> ((samplecnt_t) size - Route::max_block,
								src ? f.delay.load (std::memory_order_relaxed)
								    : f.port_delay.load (std::memory_order_relaxed));
			Sample* line = _key_line[c].data ();
			Sample* out = _key[c].data ();
			// The read position trails the write position around the ring: with size 10, write
			// position 2 and delay 3 it is (2 + 10 - 3) % 10 = 9. With delay 0 both are equal, and
			// the sample just written is read back at once.
			size_t w = _key_write, r = (_key_write + size - delay) % size;
			for (pframes_t i = 0; i < nframes; ++i) {
				// With all_channels the source's channels are summed on top of what the
				// connections brought; a single channel is taken in place of it. Without a source
				// the connections' signal stands alone.
				Sample v = port ? port[i] : 0.f;
				if (ch == all_channels) {
					for (uint32_t k = 0; k < n_from; ++k) {
						v += from[k][i];
					}
				} else if (ch < n_from) {
					v = from[ch][i];
				}
				line[w] = v;
				out[i] = line[r];
				w = w + 1 == size ? 0 : w + 1;
				r = r + 1 == size ? 0 : r + 1;
			}
		}
		// Moved once, after the last key, because the lines share one write position and have to
		// start the block from the same place.
		_key_write = (_key_write + nframes) % size;
	}
	const uint32_t n_in = (uint32_t) (_ins.size () + _keys.size ());
	for (uint32_t i = 0; i < _plugins.size (); ++i) {
		Plugin& pl = *_plugins[i];
		memset (_silence, 0, sizeof (Sample) * nframes);
		for (uint32_t j = 0; j < n_in; ++j) {
			const uint32_t port = j < _ins.size () ? _ins[j] : _keys[j - _ins.size ()];
			bool v;
			const uint32_t src = _in_maps[i].get (DataType::AUDIO, j, &v);
			// Silence is the fallback for a pin without a source and for a key number that is not
			// there. With 2 channels, source 3 is key 1.
			Sample* b = _silence;
			if (v && src < _channels) {
				b = _in_copy[src].data ();
			} else if (v && src - _channels < n_key) {
				b = _key[src - _channels].data ();
			}
			pl.connect_audio (port, b);
		}
		for (uint32_t j = 0; j < _outs.size (); ++j) {
			pl.connect_audio (_outs[j], _scratch[i][j].data ());
		}
		pl.connect_midi (midi);
		pl.run (nframes);
	}
	for (uint32_t c = 0; c < _channels; ++c) {
		Sample* d = bufs.channel (c);
		bool written = false;
		for (uint32_t i = 0; i < _plugins.size (); ++i) {
			for (uint32_t j = 0; j < _outs.size (); ++j) {
				bool v;
				// get sets v, and || evaluates its left side first, so v is valid when it is
				// tested.
				if (_out_maps[i].get (DataType::AUDIO, j, &v) != c || !v) {
					continue;
				}
				Sample const* s = _scratch[i][j].data ();
				// The first output on a channel replaces the input that is still in the buffer,
				// and further ones are added to it. Starting with an addition would mix the dry
				// signal in.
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
		// A channel no output reached takes its thru source, which may be an input or a side-chain
		// signal, or else is zeroed so that the dry input does not leak through.
		bool v;
		const uint32_t src = _thru.get (DataType::AUDIO, c, &v);
		if (v && src < _channels) {
			memcpy (d, _in_copy[src].data (), sizeof (Sample) * nframes);
		} else if (v && src - _channels < n_key) {
			memcpy (d, _key[src - _channels].data (), sizeof (Sample) * nframes);
		} else {
			memset (d, 0, sizeof (Sample) * nframes);
		}
	}
}

// Copies what it needs out of info, so the returned function can be kept and called long after
// info is gone. An unsupported format is noticed when the function is called: set_count catches
// the exception, the constructor lets it pass to its caller.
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
		// A control bound from the route carries its own name, not the port's, and is left as the
		// route set it.
		if (_controls[i] && _controls[i]->name () == p->port_info (i).name) {
			_controls[i]->set_value (p->control (i));
		}
	}
}

// Loads the preset into the instances first, then takes the resulting values over into the
// controls, so both sides agree. The process lock keeps a block from running with the preset half
// applied.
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
		/* the preset reached the instances: the controls go back to them */
		_controls_moved->raise ();
	}
	_last_preset = r;
	// Read back from the controls, not from the preset, as values may have been clamped and the
	// preset need not name every port. parameter_changed_since_last_preset compares against this
	// copy.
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
	// An exact comparison is right here, since the copy was read from the same controls: moving
	// one away and back to the same value counts as unchanged.
	for (uint32_t i = 0; i < _controls.size () && i < _preset_values.size (); ++i) {
		if (_controls[i] && _controls[i]->get_value () != _preset_values[i]) {
			return true;
		}
	}
	return false;
}

// An index past the last instance gives the first one, so null is returned only if there are no
// instances.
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
	// Tells the two formats factory_for can make apart by the object's class; whatever is not an
	// LV2Plugin counts as LADSPA.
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
	// A name that belongs to an output or audio port also gives null, as _controls has an empty
	// entry there.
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

// Lets a control owned elsewhere, such as the route's gain, stand in for one of the plug-in's.
// Ports that are not control inputs are ignored.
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
	// The replaced control may live on in other hands, so it is cut off from this insert's flags;
	// otherwise moving it would still wake the insert.
	_controls[port]->unwatch (_controls_moved);
	_controls[port]->set_rt_group_cue (nullptr);
	_controls[port] = c;
	if (c) {
		c->watch (_controls_moved);
	}
	// The new control has not moved, so without this the plug-in would keep the old value until
	// something else changed.
	_controls_moved->raise ();
}

MidnamProvider*
PluginInsert::midnam_provider () const
{
	MidnamProvider* m = dynamic_cast<MidnamProvider*> (_plugins.front ().get ());
	return m && m->has_midnam () ? m : nullptr;
}

// Queues a short MIDI message that run plays at the start of the next block. Returns false if the
// message is refused or the queue has no room.
bool
PluginInsert::write_immediate_event (size_t size, uint8_t const* buf)
{
	// The first byte must have its top bit set, as MIDI status bytes do: 0x90 60 100 is taken, 60
	// 100 alone is not. More than 3 bytes would not fit the event.
	if (!_plugins.front ()->has_midi_input () || size < 1 || size > 3 || !buf || !(buf[0] & 0x80)) {
		return false;
	}
	ImmediateEvent ev = { (uint8_t) size, { 0, 0, 0 } };
	memcpy (ev.bytes, buf, size);
	return _immediate_events.write (&ev, 1) == 1;
}

// Plays one block in place. The order matters: automation and MIDI are gathered first, then moved
// controls are pushed, then the instances run, and output controls and measurements are read last.
void
PluginInsert::run (BufferSet& bufs, samplepos_t position, pframes_t nframes) noexcept
{
	// The internal buffers hold Route::max_block samples, so a longer block cannot be played. In
	// these cases the audio passes unchanged.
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
		// The instances write into the same buffers, so the input has to be taken now; the
		// matching output is taken near the end.
		collect (bufs, nframes, false);
	}
	// Runs before _controls_moved is looked at below, so that values moved by automation can reach
	// the plug-in in this same block.
	if (_automation_cue->load (std::memory_order_relaxed)) {
		run_automation (position, nframes);
	}
	MidiBuffer const* midi = bufs.midi ();
	if (_immediate_events.read_space () > 0) {
		// Queued messages carry no time of their own and are placed at offset 0. The route's MIDI
		// buffer is not altered; the merge goes to a buffer of the insert's own.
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
		_midi_lines[k]->process (from, f.delay.load (std::memory_order_relaxed), nframes, _key_delayed);
		if (_key_delayed.empty ()) {
			continue;
		}
		// Two buffers take turns, because a merge must not write into the buffer it reads. Port 0
		// merges into _key_midi[0], port 1 reads that and writes _key_midi[1], and port 2 goes
		// back to _key_midi[0].
		_key_midi[flip].merge (midi ? *midi : _no_midi, _key_delayed);
		midi = &_key_midi[flip];
		flip ^= 1;
	}
	if (_controls_moved->take ()) {
		push_controls ();
	}
	// Asked once, so the whole block, including the strict I/O step and _pins_stale, follows the
	// same path.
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
				// An input pin with a channel has its own buffer only when the plug-in cannot work
				// in place, and then gets a copy. A pin without a channel has the silence buffer
				// as its own.
				if (b) {
					memcpy (b, bufs.channel ((uint32_t) pin.channel), sizeof (Sample) * nframes);
				} else {
					b = bufs.channel ((uint32_t) pin.channel);
				}
			}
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
	if (!by_map && _strict_io.load (std::memory_order_relaxed) && _plugins.size () == 1) {
		std::vector<Pin> const& outs = _wiring.front ().out;
		const uint32_t n = (uint32_t) outs.size ();
		if (n > 0 && n < _channels) {
			// Strict I/O repeats the plug-in's outputs over the remaining channels: with 2 outputs
			// on 5 channels, channels 2, 3 and 4 copy 0, 1 and 0.
			for (uint32_t c = n; c < _channels; ++c) {
				memcpy (bufs.channel (c), bufs.channel (c % n), sizeof (Sample) * nframes);
			}
		}
	}
	_pins_stale = by_map;
	Plugin const& first = *_plugins.front ();
	/* each output's control is touched only when its value moved: the
	 * last one sits in the list, beside the others */
	for (OutputPort& o : _output_ports) {
		const float v = first.control (o.port);
		// Compares the bits, not the numbers: a NaN differs from itself, so an ordinary comparison
		// would publish an unchanged NaN in every block.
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

// Runs the automation of the insert's own controls and lowers the shared cue once none of them
// needs it, so that later blocks can skip the loop entirely.
void
PluginInsert::run_automation (samplepos_t position, pframes_t nframes) noexcept
{
	const bool rolling = Route::rt_block_rolling ();
	for (auto const& c : _played) {
		c->automation_run (position, nframes, rolling);
	}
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
			// A control was cued between the first look and the clearing, so the cue is raised
			// again for the next block.
			_automation_cue->store (true, std::memory_order_relaxed);
			return;
		}
	}
}

// Sends all controls to all instances, not just the one that moved. That is also how instances
// added by set_count or filled by a preset come to agree with the controls.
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

// Makes the instance on first request and returns the same one afterwards. It is not in _plugins,
// so run does not play it and push_controls does not reach it.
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

// Brings the analysis instance to the current control values, which it does not receive from
// push_controls. Does nothing before that instance has been made.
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

// Starts recording n samples of what enters and leaves the insert; run fills the buffers block by
// block. Refused for n of 0 or less and while a recording is under way.
bool
PluginInsert::collect_signal_for_analysis (samplecnt_t n)
{
	if (n <= 0 || _collect_state.load (std::memory_order_acquire) == Collecting) {
		return false;
	}
	_collect_in.assign (_channels, std::vector<Sample> ((size_t) n, 0.f));
	_collect_out.assign (_channels, std::vector<Sample> ((size_t) n, 0.f));
	_collect_size = n;
	_collect_fill = 0;
	// Stored last, with release: until then run does not touch the buffers, and once it reads
	// Collecting it also sees their new size and position.
	_collect_state.store (Collecting, std::memory_order_release);
	return true;
}

void
PluginInsert::collect (BufferSet const& bufs, pframes_t nframes, bool output) noexcept
{
	// The last block may be cut short: for 1000 samples in blocks of 512 the calls take 512 and
	// then 488.
	const samplecnt_t take = std::min<samplecnt_t> (nframes, _collect_size - _collect_fill);
	std::vector<std::vector<Sample>>& to = output ? _collect_out : _collect_in;
	for (uint32_t c = 0; c < _channels; ++c) {
		memcpy (to[c].data () + _collect_fill, bufs.channel (c), sizeof (Sample) * (size_t) take);
	}
	// Called twice per block, for input and then output, at the same position. Moving on after the
	// output alone keeps the two recordings aligned.
	if (output) {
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
	// The plain load comes first so that the costlier exchange runs only when a reset was
	// requested. Setting the count to 0 is enough, as the branch below then starts the other
	// figures afresh.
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
	// The count goes last, with release, so a reader that acquires it finds figures that include
	// at least that many cycles.
	_stat_count.store (n + 1, std::memory_order_release);
	/* nobody looked for half a minute: no more timing until someone does */
	const samplecnt_t unread = _stats_unread.load (rx) + nframes;
	_stats_unread.store (unread, rx);
	// At a rate of 48000 this is 1440000 samples played since the count of unread samples was last
	// reset.
	if (unread > 30 * (samplecnt_t) _session.sample_rate ()) {
		_stats_on.store (false, rx);
	}
}

bool
PluginInsert::get_stats (uint64_t& min, uint64_t& max, double& avg, double& dev) const
{
	look_at_stats ();
	uint64_t const n = _stat_count.load (std::memory_order_acquire);
	// A reset that was requested but not yet carried out by a cycle also counts as no data, so old
	// figures are not shown. The arguments are left untouched.
	if (n == 0 || _clear_stats.load ()) {
		return false;
	}
	min = _stat_min.load ();
	max = _stat_max.load ();
	avg = _stat_sum.load () / (double) n;
	// The mean of the squares less the square of the mean. Cycles of 2 and 4 give sums 6 and 20,
	// so avg is 3 and dev is sqrt (10 - 9) = 1. The figures are loaded one by one and rounded, so
	// the difference can fall below 0, which sqrt could not take.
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
	if (_preset_out > 0) {
		node.set_property ("preset-out", _preset_out);
	}
	if (user_latency_in_force ()) {
		node.set_property ("user-latency", (int64_t) user_latency ());
	}
	if (_sc_on.load ()) {
		/* each port's source by the route's id, and the channel it takes */
		XMLNode* sc = node.add_child ("Sidechain");
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		for (auto const* v : { &_sc_audio, &_sc_midi }) {
			for (ScPort const& p : *v) {
				XMLNode* port = sc->add_child ("Port");
				port->set_property ("type", v == &_sc_midi ? "midi" : "audio");
				const boost::shared_ptr<Route> r = sc_source (p);
				// A source whose route has not been found yet is written with the id it was loaded
				// with, so saving early does not lose the connection.
				if (r || !p.source_id.empty ()) {
					port->set_property ("source", r ? r->id ().to_s () : p.source_id);
					if (v == &_sc_audio) {
						port->set_property ("channel", p.channel == all_channels
										       ? std::string ("all")
										       : std::to_string (p.channel));
					}
				}
			}
		}
		if (_sc_io) {
			/* its ports' connections, by the other ends' names */
			sc->add_child_nocopy (_sc_io->get_state ());
		}
	}
	// Default maps follow from the count and preset-out and are not written. A stereo plug-in with
	// its inputs swapped gives "0:1 1:0"; pins without a source are left out.
	if (_custom) {
		/* "pin:channel ..." per instance, and the thru map's "output:input ..." */
		auto text = [] (ChanMapping const& m, uint32_t n) {
			std::string t;
			for (uint32_t i = 0; i < n; ++i) {
				bool v;
				const uint32_t c = m.get (DataType::AUDIO, i, &v);
				if (v) {
					t += (t.empty () ? "" : " ") + std::to_string (i) + ":" + std::to_string (c);
				}
			}
			return t;
		};
		for (uint32_t i = 0; i < _plugins.size (); ++i) {
			XMLNode* m = node.add_child ("PinMap");
			m->set_property ("instance", i);
			m->set_property ("inputs", text (_in_maps[i], natural_input_streams ().n_audio ()));
			m->set_property ("outputs", text (_out_maps[i], natural_output_streams ().n_audio ()));
		}
		node.add_child ("ThruMap")->set_property ("map", text (_thru, _channels));
	}
	for (uint32_t i = 0; i < _controls.size (); ++i) {
		// Skips controls bound from elsewhere, whose name differs from the port's; their owner
		// saves them.
		if (_controls[i] && _controls[i]->name () == p->port_info (i).name) {
			XMLNode& c = _controls[i]->get_state ();
			c.set_property ("parameter", i);
			node.add_child_nocopy (c);
		}
	}
	if (PathProperties const* pp = dynamic_cast<PathProperties const*> (p.get ())) {
		for (PathProperties::Property const& prop : pp->path_properties ()) {
			std::string const path = pp->path_property (prop.key);
			// Written by id rather than key, because set_state looks the property up by id and
			// takes the key from the plug-in it finds there.
			if (!prop.id.empty () && !path.empty ()) {
				XMLNode* c = node.add_child ("PathProperty");
				c->set_property ("id", prop.id);
				c->set_property ("path", path);
			}
		}
	}
	return node;
}

// The order of the steps matters: count and preset-out both reset the pin maps, and the side chain
// decides which inputs a map may name, so the maps are restored after all three. Control values
// and files follow once the instances are in place.
int
PluginInsert::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	uint32_t count;
	if (node.get_property ("count", count) && count != get_count () && count > 0) {
		set_count (count);
	}
	int64_t latency;
	if (node.get_property ("user-latency", latency) && latency >= 0) {
		_user_latency.store ((samplecnt_t) latency);
	}
	// A node without the property leaves 0 here, which lifts a limit the insert may have had
	// before.
	uint32_t preset = 0;
	node.get_property ("preset-out", preset);
	if (preset != _preset_out) {
		set_preset_out (preset);
	}
	if (XMLNode const* sc = node.child ("Sidechain")) {
		std::vector<ScPort> audio, midi;
		for (XMLNode const* port : sc->children ()) {
			std::string type, ch;
			if (port->name () != "Port" || !port->get_property ("type", type) ||
			    (type != "audio" && type != "midi")) {
				continue;
			}
			ScPort p;
			// The source route may not be loaded yet, so just its id is kept, and sc_source looks
			// it up when it is needed.
			port->get_property ("source", p.source_id);
			if (port->get_property ("channel", ch) && ch != "all") {
				char* end = nullptr;
				const unsigned long c = strtoul (ch.c_str (), &end, 10);
				// The whole text has to be a number below 1024: "3" gives 3, while "3x" and "5000"
				// give 0. A missing channel is treated like "all".
				p.channel = end && *end == 0 && !ch.empty () && c < 1024 ? (uint32_t) c : 0;
			} else {
				p.channel = all_channels;
			}
			std::vector<ScPort>& v = type == "midi" ? midi : audio;
			if (v.size () < max_sidechain_ports) {
				v.push_back (p);
			}
		}
		if (audio.size () + midi.size () > 0) {
			{
				Kiln::TsanLock pl (_session.engine ().process_lock ());
				std::lock_guard<std::mutex> lm (_sidechain_lock);
				_sc_audio.swap (audio);
				_sc_midi.swap (midi);
				// The feeds still describe the ports from before, so they are cleared in the same
				// hold of the locks that puts the new ports in.
				for (uint32_t k = 0; k < max_sidechain_ports; ++k) {
					_key_feeds[k].route.store (nullptr);
					_key_feeds[k].port_on.store (false);
					_midi_feeds[k].route.store (nullptr);
				}
				_n_key = (uint32_t) _sc_audio.size ();
				_n_midi_key.store ((uint32_t) _sc_midi.size ());
				_sc_on.store (true);
			}
			XMLNode const* io = sc->child ("IO");
			std::string io_name;
			// Has to be made before sidechain_changed, which would otherwise create the IO under a
			// freshly chosen name. An IO the insert already has is kept.
			if (io && !_sc_io && io->get_property ("name", io_name) && !io_name.empty ()) {
				/* the name its ports had, which the other ends recorded */
				boost::shared_ptr<IO> made (new IO (io_name, IO::Input));
				made->set_port_feed ([] (AudioPort&, uint32_t) {});
				made->set_may_lose_last_port (true);
				Kiln::TsanLock pl (_session.engine ().process_lock ());
				std::lock_guard<std::mutex> lm (_sidechain_lock);
				_sc_io = made;
			}
			sidechain_changed ();
			// By now sidechain_changed has given the IO its ports, so the saved connections have
			// something to attach to.
			if (io && _sc_io) {
				_sc_io->set_state (*io, version);
			}
		}
	}
	/* the pairs of a map's text, each within the pins and channels there are */
	auto parse = [] (std::string const& t, uint32_t keys, uint32_t values) {
		ChanMapping m;
		std::istringstream in (t);
		std::string pair;
		while (in >> pair) {
			unsigned a, b;
			char colon;
			std::istringstream p (pair);
			// Pairs that do not read as number, colon, number, or that lie out of range, are left
			// out one by one: with 2 keys and 2 values, "0:1 3:0 1:0" keeps the first and the
			// last.
			if (p >> a >> colon >> b && colon == ':' && a < keys && b < values) {
				m.set (DataType::AUDIO, a, b);
			}
		}
		return m;
	};
	const uint32_t inputs = _channels + std::max<uint32_t> (_n_key, (uint32_t) _keys.size ());
	for (XMLNode* child : node.children ()) {
		std::string t;
		uint32_t i;
		if (child->name () == "PinMap" && child->get_property ("instance", i) && i < get_count ()) {
			if (child->get_property ("inputs", t)) {
				set_input_map (i, parse (t, natural_input_streams ().n_audio (), inputs));
			}
			if (child->get_property ("outputs", t)) {
				set_output_map (i, parse (t, natural_output_streams ().n_audio (), _channels));
			}
		} else if (child->name () == "ThruMap" && child->get_property ("map", t)) {
			/* an output may copy a side-chain input as well */
			set_thru_map (parse (t, _channels, inputs));
		}
	}
	for (XMLNode* child : node.children ()) {
		if (child->name () != "Controllable") {
			continue;
		}
		uint32_t port;
		if (!child->get_property ("parameter", port)) {
			continue;
		}
		// A port number past the end, or one that is no control input, gives null and is skipped.
		boost::shared_ptr<AutomationControl> c = control (port);
		/* controls bound to the route (gain, pan) are the route's to restore */
		if (c && c->name () == _plugins.front ()->port_info (port).name) {
			if (c->restore_state (*child, version)) {
				_session.note_repair ("control values outside their range were clamped");
			}
		}
	}
	/* every instance gets the file; one the plug-in refuses now is said and left out */
	for (XMLNode* child : node.children ()) {
		std::string id, path;
		if (child->name () != "PathProperty" || !child->get_property ("id", id) ||
		    !child->get_property ("path", path)) {
			continue;
		}
		for (boost::shared_ptr<Plugin> const& pl : _plugins) {
			PathProperties* const pp = dynamic_cast<PathProperties*> (pl.get ());
			if (!pp) {
				continue;
			}
			// Matched by id against what the plug-in offers now, so an entry whose property no
			// longer exists has no effect.
			for (PathProperties::Property const& prop : pp->path_properties ()) {
				if (prop.id == id) {
					pp->set_path_property (prop.key, path);
				}
			}
		}
	}
	return 0;
}

} // namespace SORREL
