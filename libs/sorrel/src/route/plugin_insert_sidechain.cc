/*
 * Keeps the side-chain inputs of a plug-in insert: which route and channel each audio or MIDI port
 * takes, and whether a feed is currently there to be read. The port lists are guarded by
 * _sidechain_lock, while the feed arrays hold atomics indexed by the same port number. Code
 * needing both locks takes the engine's process lock first and _sidechain_lock second. Methods
 * that add, remove or re-source ports change the lists, let go of the locks and then call
 * sidechain_changed, which brings the IO, the buffers and the MIDI lines into step. The feed
 * setters then fill the slots in again.
 */
#include "sorrel/plugin_insert.h"

#include <algorithm>

#include <kiln/tsan_lock.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"

namespace SORREL {

// Callers hold _sidechain_lock, as p is an element of a guarded list. The result is empty when the
// weak pointer is unset or expired and no id is left to look up.
boost::shared_ptr<Route>
PluginInsert::sc_source (ScPort const& p) const
{
	boost::shared_ptr<Route> r = p.source.lock ();
	if (!r && !p.source_id.empty ()) {
		/* a loaded port meets its source once the route is in the session */
		r = _session.route_context ().route_by_id (Kiln::ID (p.source_id));
	}
	return r;
}

std::string
PluginInsert::sidechain_io_name () const
{
	/* its ports are named after it, beside the session's sends and inserts */
	const std::string base = name () + " SC";
	// Tries names until the session accepts one: an insert called "Comp" gets "Comp SC", then
	// "Comp SC 2", "Comp SC 3" and so on.
	for (int n = 1;; ++n) {
		const std::string c = n == 1 ? base : base + " " + std::to_string (n);
		if (_session.route_context ().io_name_is_legal (c)) {
			return c;
		}
	}
}

// The IO outlives a side chain that is turned off, so the on flag decides whether callers get to
// see it.
boost::shared_ptr<IO>
PluginInsert::sidechain_input () const
{
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	return _sc_on.load () ? _sc_io : boost::shared_ptr<IO> ();
}

// Makes the IO on first need and gives it one port per audio side-chain port; MIDI ports have none
// here. Call it without _sidechain_lock, which it takes itself and which is not recursive.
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
		// The IO is built and named before the locks are taken, so they cover just the pointer's
		// assignment.
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		_sc_io = io;
	}
	uint32_t n = 0;
	{
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		n = _sc_on.load () ? (uint32_t) _sc_audio.size () : 0;
	}
	// With the count already right, nothing is signalled. A side chain of MIDI ports alone ends
	// here too, with n at 0.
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
	// The delay is stored before the flag's release store, so a reader that sees port_on set also
	// sees the delay that belongs to it. Delays are cut to what the key lines can hold.
	_key_feeds[n].port_delay.store (std::min (delay, _key_line_most.load ()));
	_key_feeds[n].port_on.store (played && n < _key_lines.load (), std::memory_order_release);
}

// Call this with no lock held, because the steps below take the process lock and _sidechain_lock
// themselves. The signal comes last, so listeners find ports and buffers already matching the new
// lists.
void
PluginInsert::sidechain_changed ()
{
	sync_sidechain_io ();
	size_mapped_buffers ();
	size_midi_key_lines ();
	/* the sources play first from now on */
	_session.route_context ().io_processors_changed ();
	PluginConfigChanged (); /* EMIT SIGNAL */
}

void
PluginInsert::size_midi_key_lines ()
{
	/* made and freed outside the lock, moved in under it */
	const size_t n = std::min<size_t> (_n_midi_key.load (), max_sidechain_ports);
	// Both vectors are declared before the lock and so destroyed after it is released: surplus
	// lines left in the old vector are freed outside it. The reserve keeps push_back from
	// allocating while the lock is held.
	std::vector<std::unique_ptr<MidiKeyLine>> lines;
	lines.reserve (max_sidechain_ports);
	std::vector<std::unique_ptr<MidiKeyLine>> made;
	for (size_t k = _midi_lines.size (); k < n; ++k) {
		made.emplace_back (new MidiKeyLine);
	}
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	// Existing lines keep their place and their held events. With one line present and n at 3,
	// index 0 is moved over and indices 1 and 2 come from made[0] and made[1].
	for (size_t k = 0; k < n; ++k) {
		lines.push_back (k < _midi_lines.size () ? std::move (_midi_lines[k])
							 : std::move (made[k - _midi_lines.size ()]));
	}
	_midi_lines.swap (lines);
}

// Starts with a single audio port that has no source. Returns false, changing nothing, if the side
// chain is already on.
bool
PluginInsert::add_sidechain ()
{
	if (_sc_on.load ()) {
		return false;
	}
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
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
		// Routes may stay behind in the slots: the counts drop to 0, and a slot's route is cleared
		// when a port takes it again.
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
		// The size before push_back is the new port's index. Its slot is emptied before the count
		// grows to include it, so a former port's feed cannot show up under the new one.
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

bool
PluginInsert::remove_sidechain_port (DataType t, uint32_t n)
{
	const bool midi = t.symbol () == DataType::MIDI;
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		std::vector<ScPort>& v = midi ? _sc_midi : _sc_audio;
		// The last remaining port is refused here; remove_sidechain is the way to turn the whole
		// side chain off.
		if (n >= v.size () || _sc_audio.size () + _sc_midi.size () < 2) {
			return false;
		}
		v.erase (v.begin () + n);
		if (!midi) {
			for (uint32_t k = n; k < max_sidechain_ports; ++k) {
				_key_feeds[k].port_on.store (false);
			}
		}
		// The removed port's line is emptied and rotated to the end, where size_midi_key_lines
		// drops it as surplus.
		if (midi && n < _midi_lines.size ()) {
			/* the later ports' held events move up with them */
			_midi_lines[n]->clear ();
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
	// This comes before sidechain_changed, so that the port taken out is the n-th one and
	// sync_sidechain_io then finds the count already matching.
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
				// Audio side-chain ports are numbered after the insert's own channels. With
				// _channels at 2 and port 1 removed, a pin on channel 2 stays, one on 3 loses its
				// connection and one on 4 moves to 3.
				if (v && (c < _channels + n)) {
					m.set (DataType::AUDIO, j, c);
				} else if (v && c > _channels + n) {
					m.set (DataType::AUDIO, j, c - 1);
				}
			}
			if (_custom) {
				set_input_map (i, m);
			}
		}
	}
	sidechain_changed ();
	return true;
}

// An empty src leaves the port in place without a source. The route given as own is refused, as is
// an audio channel the source does not have; all_channels passes for any source with buffers.
bool
PluginInsert::set_sidechain_port_source (DataType t, uint32_t n, boost::shared_ptr<Route> const& src, uint32_t channel,
					 Route const* own)
{
	const bool midi = t.symbol () == DataType::MIDI;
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
		v[n].source = src;
		// Without this, a port whose source is being taken away would find the old route again
		// through its saved id.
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

// Replaces all ports by one audio port per channel of src: a stereo source gives ports 0 and 1 on
// channels 0 and 1. Channels past max_sidechain_ports are left out, and an empty src turns the
// side chain off.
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

// Gives the first source found, looking through the audio ports before the MIDI ports.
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

// Lists each source route once, however many ports it feeds.
std::vector<boost::shared_ptr<Route>>
PluginInsert::sidechain_sources () const
{
	std::vector<boost::shared_ptr<Route>> out;
	std::lock_guard<std::mutex> lm (_sidechain_lock);
	for (auto* v : { &_sc_audio, &_sc_midi }) {
		for (ScPort& p : *v) {
			boost::shared_ptr<Route> r = sc_source (p);
			// A source found by its saved id is from here on held by weak pointer, which spares
			// later lookups and lets the port notice when the route goes away.
			if (r && !p.source_id.empty ()) {
				p.source = r;
				p.source_id.clear ();
			}
			if (r && std::find (out.begin (), out.end (), r) == out.end ()) {
				out.push_back (r);
			}
		}
	}
	return out;
}

// Updates every port that takes its signal from this source; a source that is not played has its
// route cleared there.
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
		f.channel.store (_sc_audio[k].channel);
		f.delay.store (std::min (delay, most));
		// The route goes in last, with release order: a reader that sees it also sees the channel
		// and delay stored above. A port without a key line gets no route.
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

// The feeds hold plain route pointers that do not keep a route alive, so a slot must be emptied
// once its port's source is gone.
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

// The longest delay among the feeds in use. A route takes precedence over the port: a slot with
// route delay 64 and port_delay 256 counts as 64, and as 256 only once the route is cleared while
// port_on is set.
samplecnt_t
PluginInsert::sidechain_delay () const
{
	samplecnt_t d = 0;
	for (uint32_t k = 0; k < _n_key && k < max_sidechain_ports; ++k) {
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

} // namespace SORREL
