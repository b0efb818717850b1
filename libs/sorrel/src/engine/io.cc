/*
 * Manages the ordered audio ports of an IO, plus an optional MIDI port, and their wiring to other
 * ports and bundles. Changes to the port list are made with the engine's process lock held and
 * then the list's own lock, while look-ups copy the list under the latter alone. Owners take part
 * through two hooks: _reshape may refuse a new port count before anything is added, and _feed is
 * told which index a port has. Changes are announced by signal after the locks are released.
 */
#include "sorrel/io.h"

#include <algorithm>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/io_port_count.h"

namespace SORREL {

// Shared by all IO objects: it carries the new count but not which IO changed.
Kiln::Signal1<void, ChanCount> PortCountChanged;

namespace {

// Runs f with the process lock held, or directly when there is no engine. Callers take _ports_lock
// inside f, so calling this with _ports_lock already held would reverse the lock order.
template <typename F>
void
between_cycles (F f)
{
	if (AudioEngine* e = AudioEngine::instance ()) {
		Kiln::TsanLock lm (e->process_lock ());
		f ();
	} else {
		f ();
	}
}

} // namespace

void
IO::set_name (std::string const& n)
{
	if (n == _name) {
		return;
	}
	_name = n;
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		_ports[i]->set_name (port_name (i));
	}
	NameChanged (); /* EMIT SIGNAL */
}

void
IO::set_pretty_name (std::string const& p)
{
	_pretty = p;
	apply_pretty_name ();
}

void
IO::apply_pretty_name ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e) {
		return;
	}
	// Only a leading IO name is replaced: with name "Bass" and pretty name "Kick", "Bass/audio_in
	// 1" is shown as "Kick/audio_in 1". An empty pretty name passes on an empty string.
	const std::string prefix = _name + "/";
	for (Port* p : ports ()) {
		std::string n = p->name ();
		if (n.compare (0, prefix.size (), prefix) == 0) {
			n = n.substr (prefix.size ());
		}
		e->set_port_pretty_name (p->full_name (), _pretty.empty () ? std::string () : _pretty + "/" + n);
	}
}

std::string
IO::port_name (uint32_t n) const
{
	// Index 0 is numbered 1, so the first input of "Bass" is "Bass/audio_in 1".
	return _name + (_direction == Input ? "/audio_in " : "/audio_out ") + std::to_string (n + 1);
}

// Grows or shrinks the audio ports to n at the end of the list. From 2 to 4 it makes indices 2 and
// 3 first and then appends both in one step; from 4 to 2 nothing is made and the last two are
// popped. An unchanged count emits nothing.
void
IO::ensure_ports (uint32_t n)
{
	/* ports register and unregister with the back end outside the locks:
	 * a server may wait for a cycle, and a cycle for the process lock */
	std::vector<boost::shared_ptr<AudioPort>> made;
	for (uint32_t i = n_ports ().n_audio (); i < n; ++i) {
		made.push_back (make_port<AudioPort> (port_name (i), _direction == Output));
	}
	// Keeps the removed ports alive until both locks are released, so a last reference is not
	// dropped inside the lambda.
	std::vector<boost::shared_ptr<AudioPort>> gone;
	between_cycles ([&] () {
		std::lock_guard<std::mutex> lm (_ports_lock);
		while (_ports.size () > n) {
			gone.push_back (_ports.back ());
			_ports.pop_back ();
		}
		for (auto const& p : made) {
			_ports.push_back (p);
		}
	});
	if (!_pretty.empty () && !made.empty ()) {
		apply_pretty_name ();
	}
	if (!made.empty () || !gone.empty ()) {
		PortCountChanged (n_ports ()); /* EMIT SIGNAL */
	}
}

int
IO::connect (uint32_t n, std::string const& other)
{
	return n < _ports.size () ? _ports[n]->connect (other) : -1;
}

int
IO::disconnect (uint32_t n, std::string const& other)
{
	return n < _ports.size () ? _ports[n]->disconnect (other) : -1;
}

void
IO::disconnect_all ()
{
	for (Port* p : ports ()) {
		p->disconnect_all ();
	}
}

bool
IO::connected_to (std::string const& other) const
{
	for (Port* p : ports ()) {
		if (p->connected_to (other)) {
			return true;
		}
	}
	return false;
}

std::vector<Port*>
IO::ports () const
{
	// The copy lets callers connect or disconnect without holding the lock. The pointers do not
	// own the ports, so they must not be kept beyond a port's removal. The MIDI port comes last.
	std::lock_guard<std::mutex> lm (_ports_lock);
	std::vector<Port*> v;
	for (auto const& p : _ports) {
		v.push_back (p.get ());
	}
	if (_midi_port) {
		v.push_back (_midi_port);
	}
	return v;
}

std::vector<std::string>
IO::port_full_names () const
{
	std::lock_guard<std::mutex> lm (_ports_lock);
	std::vector<std::string> v;
	for (auto const& p : _ports) {
		v.push_back (p->full_name ());
	}
	if (_midi_port) {
		v.push_back (_midi_port->full_name ());
	}
	return v;
}

bool
IO::has_port (std::string const& full_name) const
{
	for (std::string const& n : port_full_names ()) {
		if (n == full_name) {
			return true;
		}
	}
	return false;
}

int
IO::connect_ports_to_bundle (boost::shared_ptr<Bundle> b, bool exclusive, bool allow_partial, void* src)
{
	// The two sides must face opposite ways: an input IO accepts only a bundle whose ports are
	// outputs.
	if (!b || b->ports_are_inputs () == (_direction == Input)) {
		return -1;
	}
	std::vector<Port*> const mine = ports ();
	/* the bundle's channels of each type, in order */
	std::vector<uint32_t> theirs[DataType::num_types];
	for (uint32_t c = 0; c < b->n_total (); ++c) {
		DataType const t = b->channel_type (c);
		if (t.symbol () != DataType::NIL) {
			theirs[t].push_back (c);
		}
	}
	ChanCount const have = n_ports ();
	// Checked before any disconnecting, so a refused bundle leaves the wiring alone. Two audio
	// ports against one audio channel fail here; with allow_partial the first is connected and the
	// second skipped.
	if (!allow_partial) {
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			if (have.get (DataType ((DataType::Symbol) t)) != theirs[t].size ()) {
				return -1;
			}
		}
	}
	// Every port is cleared, including those for which the bundle has no channel.
	if (exclusive) {
		for (Port* p : mine) {
			p->disconnect_all ();
		}
	}
	int rv = 0;
	uint32_t next[DataType::num_types] = { 0, 0 };
	for (Port* p : mine) {
		// Counting per type pairs ports with channels whatever their order: for bundle channels
		// MIDI, audio, audio, the first audio port takes channel 1, the second channel 2 and the
		// MIDI port channel 0.
		uint32_t& k = next[p->type ()];
		if (k >= theirs[p->type ()].size ()) {
			continue;
		}
		for (std::string const& other : b->channel_ports (theirs[p->type ()][k])) {
			if (p->connect (other)) {
				rv = -1;
			}
		}
		++k;
	}
	// Sent even if some connection failed, as others may have been made.
	changed (IOChange (IOChange::ConnectionsChanged), src); /* EMIT SIGNAL */
	return rv;
}

int
IO::disconnect_ports_from_bundle (boost::shared_ptr<Bundle> b, void* src)
{
	if (!b) {
		return -1;
	}
	std::vector<uint32_t> theirs[DataType::num_types];
	for (uint32_t c = 0; c < b->n_total (); ++c) {
		DataType const t = b->channel_type (c);
		if (t.symbol () != DataType::NIL) {
			theirs[t].push_back (c);
		}
	}
	int rv = 0;
	uint32_t next[DataType::num_types] = { 0, 0 };
	for (Port* p : ports ()) {
		uint32_t& k = next[p->type ()];
		if (k >= theirs[p->type ()].size ()) {
			continue;
		}
		for (std::string const& other : b->channel_ports (theirs[p->type ()][k])) {
			// A link that does not exist is passed over and does not count as a failure.
			if (p->connected_to (other) && p->disconnect (other)) {
				rv = -1;
			}
		}
		++k;
	}
	changed (IOChange (IOChange::ConnectionsChanged), src); /* EMIT SIGNAL */
	return rv;
}

int
IO::disconnect (void* src)
{
	for (Port* p : ports ()) {
		p->disconnect_all ();
	}
	changed (IOChange (IOChange::ConnectionsChanged), src); /* EMIT SIGNAL */
	return 0;
}

void
IO::append_port (boost::shared_ptr<AudioPort> p)
{
	// The size before the push is the index the port is about to get: a third port is fed as 2.
	if (_feed) {
		_feed (*p, (uint32_t) _ports.size ());
	}
	between_cycles ([&] () {
		std::lock_guard<std::mutex> lm (_ports_lock);
		_ports.push_back (p);
	});
}

void
IO::take_port (uint32_t n)
{
	// This reference keeps the port alive after the erase, until the engine has been told to
	// remove it.
	boost::shared_ptr<AudioPort> p = _ports[n];
	between_cycles ([&] () {
		std::lock_guard<std::mutex> lm (_ports_lock);
		_ports.erase (_ports.begin () + n);
	});
	/* out of the back end now, though a look-up elsewhere may still hold
	 * it a moment: its number may be taken next */
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->remove_port (p.get ());
	}
}

int
IO::add_port (std::string const& connection, void* src, DataType t)
{
	if (!can_add_port (t)) {
		return -1;
	}
	if (t.symbol () == DataType::MIDI) {
		// The owner creates the MIDI port while reshaping, so it is looked up only afterwards.
		Port* p = _reshape (t, true, 0) ? midi_port () : nullptr;
		if (!p) {
			return -1;
		}
		if (!connection.empty ()) {
			p->connect (connection);
		}
		changed (IOChange (IOChange::ConfigurationChanged), src); /* EMIT SIGNAL */
		PortCountChanged (n_ports ());                            /* EMIT SIGNAL */
		return 0;
	}
	/* the owner takes the channel before the port is there to feed it */
	if (_reshape && !_reshape (t, true, (uint32_t) _ports.size ())) {
		return -1;
	}
	/* registered with the back end before the cycle may see it */
	append_port (make_port<AudioPort> (port_name ((uint32_t) _ports.size ()), _direction == Output));
	if (!connection.empty ()) {
		_ports.back ()->connect (connection);
	}
	if (!_pretty.empty ()) {
		apply_pretty_name ();
	}
	changed (IOChange (IOChange::ConfigurationChanged), src); /* EMIT SIGNAL */
	PortCountChanged (n_ports ());                            /* EMIT SIGNAL */
	return 0;
}

int
IO::remove_port (Port* port, void* src)
{
	if (!_feed && !_reshape) {
		return -1;
	}
	if (port && port == midi_port ()) {
		if (!_reshape || n_ports ().n_total () < 2) {
			return -1;
		}
		port->disconnect_all ();
		if (!_reshape (DataType::MIDI, false, 0)) {
			return -1;
		}
		changed (IOChange (IOChange::ConfigurationChanged), src); /* EMIT SIGNAL */
		PortCountChanged (n_ports ());                            /* EMIT SIGNAL */
		return 0;
	}
	uint32_t n = 0;
	while (n < _ports.size () && _ports[n].get () != port) {
		++n;
	}
	// Also catches a null or foreign port, for which the search runs to the end. The last
	// remaining port goes only if _may_lose_last allows it.
	if (n == _ports.size () || (n_ports ().n_total () < 2 && !_may_lose_last)) {
		return -1;
	}
	// The owner is asked before anything is disconnected, so a refusal leaves the port and its
	// wiring in place.
	if (_reshape && !_reshape (DataType::AUDIO, false, n)) {
		return -1;
	}
	/* our ports at the other ends forget it, so no later port of this
	 * name is connected in its place */
	port->disconnect_all ();
	take_port (n);
	// Going upwards, each new name has just been given up: after "audio_in 2" is removed, 3
	// becomes 2 and then 4 becomes 3.
	for (uint32_t i = n; i < _ports.size (); ++i) {
		_ports[i]->set_name (port_name (i));
	}
	if (!_pretty.empty ()) {
		apply_pretty_name ();
	}
	if (_feed) {
		// The ports behind the gap have moved down by one, so their feeds are renumbered while no
		// cycle runs.
		between_cycles ([&] () {
			for (uint32_t i = n; i < _ports.size (); ++i) {
				_feed (*_ports[i], i);
			}
		});
	}
	changed (IOChange (IOChange::ConfigurationChanged), src); /* EMIT SIGNAL */
	PortCountChanged (n_ports ());                            /* EMIT SIGNAL */
	return 0;
}

boost::shared_ptr<Bundle>
IO::bundle ()
{
	// Created once and refilled on each call, so holders of an earlier result see the new name and
	// channels too.
	if (!_bundle) {
		_bundle.reset (new Bundle (_name, _direction == Input));
	}
	std::vector<Bundle::Channel> chans;
	std::string const prefix = _name + "/";
	auto add = [&] (Port const& p) {
		std::string n = p.name ();
		if (n.compare (0, prefix.size (), prefix) == 0) {
			n = n.substr (prefix.size ());
		}
		chans.push_back (Bundle::Channel (n, p.type ()));
		chans.back ().ports.push_back (p.full_name ());
	};
	for (auto const& p : _ports) {
		add (*p);
	}
	if (_midi_port) {
		add (*_midi_port);
	}
	_bundle->set_name (_name);
	_bundle->set_channels (chans);
	return _bundle;
}

XMLNode&
IO::get_state () const
{
	// The caller takes over this newly allocated node. Only the audio ports are written as
	// children.
	XMLNode* node = new XMLNode ("IO");
	node->set_property ("name", _name);
	node->set_property ("direction", std::string (_direction == Input ? "Input" : "Output"));
	if (!_pretty.empty ()) {
		node->set_property ("pretty-name", _pretty);
	}
	for (auto const& p : _ports) {
		node->add_child_nocopy (p->get_state ());
	}
	return *node;
}

int
IO::set_state (XMLNode const& node, int version)
{
	if (node.name () != "IO") {
		return -1;
	}
	/* ports are matched by position: a renamed route keeps its wiring */
	XMLNodeList const saved = node.children ("Port");
	bool configured = false;
	// A state without ports leaves the present ones alone. Otherwise the surplus is taken from the
	// end, so the remaining ports need no renumbering: with 4 ports and 2 saved, index 3 goes,
	// then 2.
	while (!saved.empty () && _ports.size () > saved.size ()) {
		_ports.back ()->disconnect_all ();
		take_port ((uint32_t) _ports.size () - 1);
		configured = true;
	}
	/* an owner that reshapes to its ports was made with the saved count */
	while (_ports.size () < saved.size () && _feed) {
		append_port (make_port<AudioPort> (port_name ((uint32_t) _ports.size ()), _direction == Output));
		configured = true;
	}
	std::string pretty;
	// Done once the ports exist, so the ones just added get the pretty name as well.
	if (node.get_property ("pretty-name", pretty)) {
		set_pretty_name (pretty);
	}
	uint32_t i = 0;
	for (XMLNode* child : saved) {
		// Saved entries beyond the present ports are skipped, which can happen when there is no
		// _feed to add them.
		if (i < _ports.size ()) {
			_ports[i]->set_state (*child, version);
		}
		++i;
	}
	if (configured) {
		changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
		PortCountChanged (n_ports ());                             /* EMIT SIGNAL */
	}
	return 0;
}

} // namespace SORREL
