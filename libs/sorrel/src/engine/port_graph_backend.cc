/*
 * Keeps a graph of ports in memory and moves audio and MIDI through it. A port owns its buffer,
 * and a connection is a pair of pointers, one at either end; outputs are read where they lie,
 * while inputs are mixed or merged from their sources when their buffer is asked for. One mutex,
 * _lock, guards the graph. Calls that change names or connections collect the affected names in
 * _touched under it and pass them to the client through tell once it is released. A process cycle
 * holds the same mutex from cycle_begin to cycle_end, so the graph stands still meanwhile.
 */
#include "port_graph_backend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <regex>

namespace SORREL {

/* one cycle's MIDI events in time order, in storage of a fixed size (the
 * process thread never allocates) */
struct PortGraphBackend::MidiEventBuffer {
	static const uint32_t max_events = 1024;
	static const uint32_t max_bytes = 16384;
	struct Event {
		pframes_t time;
		uint32_t size;
		uint32_t offset;
	};
	uint32_t count = 0;
	uint32_t used = 0;
	Event events[max_events];
	uint8_t data[max_bytes];

	// Only the counters go back; old events and bytes stay until overwritten, which keeps this
	// cheap enough for each cycle.
	void clear () { count = used = 0; }
	int put (pframes_t t, uint8_t const* d, size_t n)
	{
		// An event is stored whole or refused. Equal times are accepted but earlier ones are not:
		// after an event at 10, another at 10 fits and one at 9 gives -1. merge_midi relies on
		// this order.
		if (n == 0 || count == max_events || used + n > max_bytes || (count && t < events[count - 1].time)) {
			return -1;
		}
		events[count++] = Event { t, (uint32_t) n, used };
		memcpy (data + used, d, n);
		used += (uint32_t) n;
		return 0;
	}
};

// The connections are plain pointers that own nothing and are kept at both ends. Whoever removes a
// port must take it out of its peers' lists before it is freed, or they dangle.
struct PortGraphBackend::GraphPort {
	std::string name; // full name
	std::string pretty;
	DataType type;
	PortFlags flags;
	std::vector<GraphPort*> connections;
	// Sized for a block in audio ports and empty in others; midi is likewise null unless the port
	// is a MIDI one. get_buffer tells the kinds apart by this.
	std::vector<Sample> buffer;
	std::unique_ptr<MidiEventBuffer> midi;
	LatencyRange capture_latency;
	LatencyRange playback_latency;

	GraphPort (std::string const& n, DataType t, PortFlags f, uint32_t block)
		: name (n)
		, type (t)
		, flags (f)
		, buffer (t.symbol () == DataType::AUDIO ? block : 0, 0.f)
		, midi (t.symbol () == DataType::MIDI ? new MidiEventBuffer : nullptr)
	{
	}
	bool is_output () const { return flags & IsOutput; }
};

PortGraphBackend::PortGraphBackend (Client& c, std::string const& client_name)
	: _client (c)
	, _client_name (client_name.empty () ? std::string ("martenzeta") : client_name)
{
}

PortGraphBackend::~PortGraphBackend () {}

int
PortGraphBackend::set_sample_rate (float r)
{
	// The range test is negated as a whole so that NaN, which fails both comparisons, is refused
	// too.
	if (running () || !(r >= 8000.f && r <= 768000.f)) {
		return -1;
	}
	_rate = r;
	return 0;
}

int
PortGraphBackend::set_buffer_size (uint32_t n)
{
	if (running () || n < min_buffer_size || n > max_buffer_size) {
		return -1;
	}
	_block = n;
	/* the ports' buffers hold a block: no cycle runs while stopped */
	std::lock_guard<std::mutex> lm (_lock);
	// Buffers must hold the larger of the two blocks: with a device block of 1024, choosing 256
	// here still leaves them at 1024.
	_max_block = std::max (_device_block, n);
	for (auto const& p : _ports) {
		if (p->type.symbol () == DataType::AUDIO) {
			p->buffer.assign (_max_block, 0.f);
		}
	}
	return 0;
}

// Needs _lock held by the caller, as do valid, add_port, touch and forget_port. The mutex is not
// recursive, so none of them may take it.
PortGraphBackend::GraphPort*
PortGraphBackend::find (std::string const& n) const
{
	auto it = _by_name.find (n);
	return it == _by_name.end () ? nullptr : it->second;
}

bool
PortGraphBackend::valid (PortHandle h) const
{
	// The handle is looked up as a bare address and not dereferenced, so one whose port has gone
	// can be asked about.
	return h && _handles.count (h) > 0;
}

// Takes ownership of p and enters it in the indexes. IsPhysical must be in its flags by now, since
// _physical is filled from them here.
PortGraphBackend::GraphPort*
PortGraphBackend::add_port (GraphPort* p)
{
	_ports.emplace_back (p);
	_by_name.emplace (p->name, p);
	_handles.insert (p);
	if (p->flags & IsPhysical) {
		_physical.push_back (p);
	}
	touch (p);
	return p;
}

// Notes the port and its peers, whose connections change along with it. Call it before cutting
// connections or changing the name, while the old names can still be read.
void
PortGraphBackend::touch (GraphPort* p)
{
	_touched.push_back (p->name);
	for (GraphPort* o : p->connections) {
		_touched.push_back (o->name);
	}
}

// Must be called without _lock: the callbacks run with it released, so a client may ask about
// ports from inside them. With wake false the names are still passed on, but
// ports_changed_callback is not called.
void
PortGraphBackend::tell (bool wake)
{
	std::vector<std::string> names;
	{
		std::lock_guard<std::mutex> lm (_lock);
		names.swap (_touched);
	}
	for (std::string const& n : names) {
		_client.port_touched_callback (n);
	}
	if (wake) {
		_client.ports_changed_callback ();
	}
}

void
PortGraphBackend::forget_port (GraphPort* p)
{
	auto n = _by_name.find (p->name);
	// The name is erased only if it still leads to this port, so an entry that belongs to another
	// one survives. The port itself stays in _ports.
	if (n != _by_name.end () && n->second == p) {
		_by_name.erase (n);
	}
	_handles.erase (p);
}

PortEngine::PortHandle
PortGraphBackend::register_port (std::string const& shortname, DataType t, PortFlags f)
{
	if (shortname.empty () || !(f & (IsInput | IsOutput))) {
		return nullptr;
	}
	const std::string full = _client_name + ":" + shortname;
	GraphPort* made;
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (find (full)) {
			return nullptr;
		}
		// IsPhysical is stripped, so a port registered this way stays out of _physical and does
		// not show up as a device's port.
		made = add_port (new GraphPort (full, t, (PortFlags) (f & ~IsPhysical), _max_block));
	}
	tell ();
	return made;
}

void
PortGraphBackend::unregister_port (PortHandle h)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		GraphPort* gp = static_cast<GraphPort*> (h);
		// The address is compared with the owned ports before anything is read through it; an
		// unknown handle, or one unregistered already, is ignored.
		auto it = std::find_if (_ports.begin (), _ports.end (),
					[gp] (std::unique_ptr<GraphPort> const& p) { return p.get () == gp; });
		if (it == _ports.end ()) {
			return;
		}
		touch (gp);
		forget_port (gp);
		_physical.erase (std::remove (_physical.begin (), _physical.end (), gp), _physical.end ());
		for (GraphPort* o : gp->connections) {
			o->connections.erase (std::remove (o->connections.begin (), o->connections.end (), gp),
					      o->connections.end ());
		}
		// Last, because this frees the port: the steps above still read its name and its
		// connections.
		_ports.erase (it);
	}
	tell ();
}

int
PortGraphBackend::set_port_name (PortHandle h, std::string const& shortname)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		const std::string full = _client_name + ":" + shortname;
		// Keeping the port's own present name is allowed; only a name held by a different port is
		// refused.
		if (!valid (h) || shortname.empty () || (find (full) && find (full) != h)) {
			return -1;
		}
		GraphPort* p = static_cast<GraphPort*> (h);
		// Touched before and after the change, so the client hears of both the old name and the
		// new one. The handle stays the same, and so do the connections.
		touch (p);
		forget_port (p);
		p->name = full;
		_by_name[full] = p;
		// forget_port took the handle out together with the name, so it has to be entered again or
		// valid would refuse the port.
		_handles.insert (p);
		touch (p);
	}
	/* seen at the next look, as before any naming */
	tell (false);
	return 0;
}

std::string
PortGraphBackend::get_port_name (PortHandle h) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return valid (h) ? static_cast<GraphPort*> (h)->name : std::string ();
}

PortEngine::PortHandle
PortGraphBackend::get_port_by_name (std::string const& n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return find (n);
}

PortFlags
PortGraphBackend::get_port_flags (PortHandle h) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return valid (h) ? static_cast<GraphPort*> (h)->flags : (PortFlags) 0;
}

DataType
PortGraphBackend::port_data_type (PortHandle h) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return valid (h) ? static_cast<GraphPort*> (h)->type : DataType (DataType::NIL);
}

std::string
PortGraphBackend::get_pretty_name (std::string const& n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	GraphPort* p = find (n);
	return p ? p->pretty : std::string ();
}

int
PortGraphBackend::set_pretty_name (PortHandle h, std::string const& pretty)
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!valid (h)) {
		return -1;
	}
	static_cast<GraphPort*> (h)->pretty = pretty;
	return 0;
}

// Appends the matching full names to out and returns how many it added. An empty pattern matches
// any name, and one that does not compile yields 0 rather than an exception. The expression is
// built before the lock is taken, which keeps the hold short.
int
PortGraphBackend::get_ports (std::string const& pattern, DataType t, PortFlags f, std::vector<std::string>& out) const
{
	std::regex re;
	if (!pattern.empty ()) {
		try {
			re = std::regex (pattern, std::regex::extended);
		} catch (std::regex_error const&) {
			return 0;
		}
	}
	std::lock_guard<std::mutex> lm (_lock);
	int n = 0;
	auto take = [&] (GraphPort const* p) {
		// NIL stands for any type, and all the bits in f must be present: IsOutput with IsPhysical
		// skips an output that is not physical, while 0 lets any flags through.
		if ((t.symbol () != DataType::NIL && p->type != t) || (p->flags & f) != f) {
			return;
		}
		if (!pattern.empty () && !std::regex_search (p->name, re)) {
			return;
		}
		out.push_back (p->name);
		++n;
	};
	if (f & IsPhysical) {
		for (GraphPort const* p : _physical) {
			take (p);
		}
	} else {
		for (auto const& p : _ports) {
			take (p.get ());
		}
	}
	return n;
}

// Takes the two names in either order and sorts out source and destination itself. Making a
// connection that exists succeeds without telling the client; breaking one that does not exist
// returns -1.
int
PortGraphBackend::make_connection (std::string const& a, std::string const& b, bool on)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		GraphPort* pa = find (a);
		GraphPort* pb = find (b);
		if (!pa || !pb || pa->is_output () == pb->is_output () || pa->type != pb->type) {
			return -1;
		}
		GraphPort* src = pa->is_output () ? pa : pb;
		GraphPort* dst = pa->is_output () ? pb : pa;
		// Looking at one end is enough, since both lists are always changed together.
		auto it = std::find (dst->connections.begin (), dst->connections.end (), src);
		if (on) {
			if (it != dst->connections.end ()) {
				return 0;
			}
			dst->connections.push_back (src);
			src->connections.push_back (dst);
		} else {
			if (it == dst->connections.end ()) {
				return -1;
			}
			dst->connections.erase (it);
			src->connections.erase (std::remove (src->connections.begin (), src->connections.end (), dst),
						src->connections.end ());
		}
		_touched.push_back (src->name);
		_touched.push_back (dst->name);
	}
	tell ();
	return 0;
}

int
PortGraphBackend::connect (std::string const& a, std::string const& b)
{
	return make_connection (a, b, true);
}

int
PortGraphBackend::disconnect (std::string const& a, std::string const& b)
{
	return make_connection (a, b, false);
}

int
PortGraphBackend::disconnect_all (PortHandle h)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (!valid (h)) {
			return -1;
		}
		GraphPort* gp = static_cast<GraphPort*> (h);
		// Before the lists are cleared, as the peers' names are found through them.
		touch (gp);
		for (GraphPort* o : gp->connections) {
			o->connections.erase (std::remove (o->connections.begin (), o->connections.end (), gp),
					      o->connections.end ());
		}
		gp->connections.clear ();
	}
	tell ();
	return 0;
}

bool
PortGraphBackend::connected (PortHandle h) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return valid (h) && !static_cast<GraphPort*> (h)->connections.empty ();
}

bool
PortGraphBackend::connected_to (PortHandle h, std::string const& n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!valid (h)) {
		return false;
	}
	for (GraphPort* o : static_cast<GraphPort*> (h)->connections) {
		if (o->name == n) {
			return true;
		}
	}
	return false;
}

int
PortGraphBackend::get_connections (PortHandle h, std::vector<std::string>& out) const
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!valid (h)) {
		return 0;
	}
	for (GraphPort* o : static_cast<GraphPort*> (h)->connections) {
		out.push_back (o->name);
	}
	// The count covers this port's connections only, not what out held before.
	return (int) static_cast<GraphPort*> (h)->connections.size ();
}

namespace {
/* an input's events: those of every output connected to it, in time order */
template <class Port>
void
merge_midi (Port& p)
{
	auto& into = *p.midi;
	into.clear ();
	// At most 64 sources are merged, so the read positions fit in a fixed array on the stack and
	// nothing is allocated.
	const size_t n = std::min<size_t> (p.connections.size (), 64);
	uint32_t next[64] = { 0 };
	for (;;) {
		size_t best = n;
		pframes_t t = 0;
		for (size_t c = 0; c < n; ++c) {
			auto const* b = p.connections[c]->midi.get ();
			// The strict comparison gives equal times to the earlier connection. Sources with
			// events at 5, 20 and at 5, 10 come out as 5 from the first, 5 and 10 from the second,
			// then 20.
			if (b && next[c] < b->count && (best == n || b->events[next[c]].time < t)) {
				best = c;
				t = b->events[next[c]].time;
			}
		}
		if (best == n) {
			return;
		}
		auto const* b = p.connections[best]->midi.get ();
		auto const& e = b->events[next[best]++];
		// The read position has moved on already, so an event refused by a full buffer is left out
		// and the loop still ends.
		into.put (e.time, b->data + e.offset, e.size);
	}
}
} // namespace

// Takes no lock: between cycle_begin and cycle_end the thread already holds it, and locking again
// would hang. The handle is not looked up either, so it must be null or a live port. An input is
// worked out afresh at each call.
void*
PortGraphBackend::get_buffer (PortHandle h, pframes_t nframes)
{
	GraphPort* p = static_cast<GraphPort*> (h);
	if (p && p->midi) {
		if (!p->is_output ()) {
			merge_midi (*p);
		}
		return p->midi.get ();
	}
	if (!p || p->type.symbol () != DataType::AUDIO) {
		return nullptr;
	}
	// A request longer than the buffer is cut to its size, so the caller may rely on no more
	// samples than that.
	nframes = std::min<pframes_t> (nframes, (pframes_t) p->buffer.size ());
	if (!p->is_output ()) {
		Sample* d = p->buffer.data ();
		if (p->connections.empty ()) {
			memset (d, 0, sizeof (Sample) * nframes);
		} else {
			// The first source overwrites what the last call left and the others are added: 0.25
			// and 0.5 give 0.75. Sums are not limited.
			memcpy (d, p->connections[0]->buffer.data (), sizeof (Sample) * nframes);
			for (size_t i = 1; i < p->connections.size (); ++i) {
				Sample const* s = p->connections[i]->buffer.data ();
				for (pframes_t n = 0; n < nframes; ++n) {
					d[n] += s[n];
				}
			}
		}
	}
	return p->buffer.data ();
}

LatencyRange
PortGraphBackend::get_latency_range (PortHandle h, bool for_playback) const
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!valid (h)) {
		return LatencyRange ();
	}
	GraphPort* p = static_cast<GraphPort*> (h);
	/* as a server does: the capture latency of an input and the playback
	 * latency of an output are those of the ports at the other end, the
	 * widest range of them (a device's port keeps its own) */
	const bool carried = for_playback == p->is_output () && !(p->flags & IsPhysical);
	if (!carried || p->connections.empty ()) {
		return for_playback ? p->playback_latency : p->capture_latency;
	}
	// Starts inside out so that the first peer sets both ends: 64..64 and 128..256 together give
	// 64..256.
	LatencyRange r { UINT32_MAX, 0 };
	for (GraphPort const* o : p->connections) {
		LatencyRange const& l = for_playback ? o->playback_latency : o->capture_latency;
		r.min = std::min (r.min, l.min);
		r.max = std::max (r.max, l.max);
	}
	return r;
}

// Stores the range on the port itself. In the direction that get_latency_range takes from the
// peers, it is seen only while nothing is connected.
void
PortGraphBackend::set_latency_range (PortHandle h, bool for_playback, LatencyRange r)
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!valid (h)) {
		return;
	}
	GraphPort* p = static_cast<GraphPort*> (h);
	(for_playback ? p->playback_latency : p->capture_latency) = r;
}

// Needs _lock held by the caller. Run again whenever a systemic latency or the set of device ports
// changes, as the ports keep copies of these values.
void
PortGraphBackend::set_device_latencies ()
{
	const uint32_t in = device_capture_latency ();
	const uint32_t out = device_playback_latency ();
	for (GraphPort* p : _capture) {
		p->capture_latency.min = p->capture_latency.max = in;
	}
	for (GraphPort* p : _playback) {
		p->playback_latency.min = p->playback_latency.max = out;
	}
}

int
PortGraphBackend::set_systemic_input_latency (uint32_t n)
{
	if (AudioBackend::set_systemic_input_latency (n)) {
		return -1;
	}
	std::lock_guard<std::mutex> lm (_lock);
	set_device_latencies ();
	return 0;
}

int
PortGraphBackend::set_systemic_output_latency (uint32_t n)
{
	if (AudioBackend::set_systemic_output_latency (n)) {
		return -1;
	}
	std::lock_guard<std::mutex> lm (_lock);
	set_device_latencies ();
	return 0;
}

// Brings the device's audio ports to the wanted counts. If both counts are unchanged the ports
// stay, with their connections, and only names and latencies are renewed. The lock is let go in
// the middle because drop_physical_ports takes it itself.
void
PortGraphBackend::make_physical_ports (uint32_t n_in, uint32_t n_out, std::string const& in_pretty,
				       std::string const& out_pretty, uint32_t max_block)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		/* a block of the engine's or of the device's, the larger (the
		 * device is stopped: no cycle reads the buffers) */
		_device_block = max_block;
		const uint32_t was = _max_block;
		_max_block = std::max<uint32_t> (max_block, _block);
		for (auto const& p : _ports) {
			// Buffers are only ever grown here; with a smaller block they keep their size and
			// contents.
			if (_max_block > was && p->type.symbol () == DataType::AUDIO) {
				p->buffer.assign (_max_block, 0.f);
			}
		}
		auto keep = [] (std::vector<GraphPort*>& v, uint32_t n) { return v.size () == n; };
		// A change on one side replaces both: going from 2 in and 2 out to 2 in and 4 out marks
		// all four old ports.
		if (!keep (_capture, n_in) || !keep (_playback, n_out)) {
			for (GraphPort* p : _capture) {
				p->flags = (PortFlags) 0; // marked for removal below
			}
			for (GraphPort* p : _playback) {
				p->flags = (PortFlags) 0;
			}
		}
	}
	drop_physical_ports ();
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_capture.empty ()) {
			for (uint32_t i = 0; i < n_in; ++i) {
				_capture.push_back (add_port (
					new GraphPort ("system:capture_" + std::to_string (i + 1), DataType::AUDIO,
						       (PortFlags) (IsOutput | IsPhysical | IsTerminal), _max_block)));
			}
		}
		if (_playback.empty ()) {
			for (uint32_t i = 0; i < n_out; ++i) {
				_playback.push_back (add_port (
					new GraphPort ("system:playback_" + std::to_string (i + 1), DataType::AUDIO,
						       (PortFlags) (IsInput | IsPhysical | IsTerminal), _max_block)));
			}
		}
		for (uint32_t i = 0; i < _capture.size (); ++i) {
			_capture[i]->pretty =
				in_pretty.empty () ? std::string () : in_pretty + " " + std::to_string (i + 1);
		}
		for (uint32_t i = 0; i < _playback.size (); ++i) {
			_playback[i]->pretty =
				out_pretty.empty () ? std::string () : out_pretty + " " + std::to_string (i + 1);
		}
		set_device_latencies ();
	}
	/* the device's ports are seen at the next look, as before any naming */
	tell (false);
}

/* holding _lock: the ports go, and every connection to them */
void
PortGraphBackend::erase_ports (std::vector<GraphPort*> const& gone)
{
	// The pointers in the caller's list dangle afterwards, so the caller has to clear it, along
	// with any other list that holds them.
	for (GraphPort* g : gone) {
		touch (g);
		forget_port (g);
		_physical.erase (std::remove (_physical.begin (), _physical.end (), g), _physical.end ());
		for (auto& p : _ports) {
			p->connections.erase (std::remove (p->connections.begin (), p->connections.end (), g),
					      p->connections.end ());
		}
		_ports.erase (std::find_if (_ports.begin (), _ports.end (),
					    [g] (std::unique_ptr<GraphPort> const& p) { return p.get () == g; }));
	}
}

void
PortGraphBackend::drop_physical_ports ()
{
	bool changed = false;
	{
		std::lock_guard<std::mutex> lm (_lock);
		std::vector<GraphPort*> gone;
		for (GraphPort* p : _capture) {
			// Zero flags are the mark set by make_physical_ports. Without marked ports this
			// returns early and the client is not told.
			if (p->flags == 0) {
				gone.push_back (p);
			}
		}
		for (GraphPort* p : _playback) {
			if (p->flags == 0) {
				gone.push_back (p);
			}
		}
		if (gone.empty ()) {
			return;
		}
		erase_ports (gone);
		// Both lists can be emptied whole, since the marking covers both or neither.
		_capture.clear ();
		_playback.clear ();
		changed = true;
	}
	if (changed) {
		tell ();
	}
}

// Does not wait, so the process thread is not held up by a change to the graph. On false the cycle
// must leave the ports alone and must not call cycle_end.
bool
PortGraphBackend::cycle_begin ()
{
	return _lock.try_lock ();
}

// Only after cycle_begin returned true, and on the same thread, as a mutex must be unlocked by its
// holder.
void
PortGraphBackend::cycle_end ()
{
	_lock.unlock ();
}

// The device's samples go straight into the capture port's own buffer, where connected inputs read
// them; fill it before those inputs are asked for. A channel out of range gives null.
Sample*
PortGraphBackend::capture_buffer (uint32_t chn)
{
	return chn < _capture.size () ? _capture[chn]->buffer.data () : nullptr;
}

Sample const*
PortGraphBackend::playback_buffer (uint32_t chn, pframes_t nframes)
{
	return chn < _playback.size () ? static_cast<Sample const*> (get_buffer (_playback[chn], nframes)) : nullptr;
}

uint32_t
PortGraphBackend::get_midi_event_count (void* b)
{
	return b ? static_cast<MidiEventBuffer*> (b)->count : 0;
}

// The data is not copied: the pointer leads into the buffer and holds good until that is cleared
// or refilled. On -1 the outputs are left unset.
int
PortGraphBackend::midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** data, void* b, uint32_t index)
{
	MidiEventBuffer* m = static_cast<MidiEventBuffer*> (b);
	if (!m || index >= m->count) {
		return -1;
	}
	timestamp = m->events[index].time;
	size = m->events[index].size;
	*data = m->data + m->events[index].offset;
	return 0;
}

int
PortGraphBackend::midi_event_put (void* b, pframes_t timestamp, uint8_t const* data, size_t size)
{
	return b ? static_cast<MidiEventBuffer*> (b)->put (timestamp, data, size) : -1;
}

void
PortGraphBackend::midi_clear (void* b)
{
	if (b) {
		static_cast<MidiEventBuffer*> (b)->clear ();
	}
}

PortGraphBackend::GraphPort*
PortGraphBackend::add_physical_midi_port (bool capture, std::string const& pretty, LatencyRange latency)
{
	GraphPort* made;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// Takes the lowest free number: with system:midi_capture_1 and system:midi_capture_3
		// present, the next one is system:midi_capture_2.
		uint32_t n = 1;
		std::string name;
		do {
			name = std::string (capture ? "system:midi_capture_" : "system:midi_playback_") +
			       std::to_string (n++);
		} while (find (name));
		made = add_port (new GraphPort (name, DataType::MIDI,
						(PortFlags) ((capture ? IsOutput : IsInput) | IsPhysical | IsTerminal),
						_max_block));
		made->pretty = pretty;
		(capture ? made->capture_latency : made->playback_latency) = latency;
		// Listed apart from _capture and _playback, so a change in the audio channel counts leaves
		// the MIDI ports in place.
		_midi_physical.push_back (made);
	}
	tell ();
	return made;
}

void
PortGraphBackend::remove_physical_midi_ports ()
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_midi_physical.empty ()) {
			return;
		}
		erase_ports (_midi_physical);
		_midi_physical.clear ();
	}
	tell ();
}

// Emptied for the device's new events, so ask for it once a cycle and before connected inputs are
// read: a second call drops what was put in. The port must be a MIDI one.
void*
PortGraphBackend::midi_capture_buffer (GraphPort* p)
{
	p->midi->clear ();
	return p->midi.get ();
}

// Merges directly, without get_buffer's checks, so p must be a MIDI input, and the call belongs
// inside a cycle.
void*
PortGraphBackend::midi_playback_buffer (GraphPort* p)
{
	merge_midi (*p);
	return p->midi.get ();
}

} // namespace SORREL
