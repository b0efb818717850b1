#include "sorrel/port.h"

#include <algorithm>
#include <cstring>

#include <glib.h>

#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/port_manager.h"

namespace SORREL {

bool Port::_connecting_blocked = false;

Port::Port (std::string const& name, DataType type, bool is_output)
	: _manager (AudioEngine::instance ())
	, _name (name)
	, _type (type)
	, _is_output (is_output)
{
	if (_manager) {
		_manager->add_port (this);
	}
}

Port::~Port ()
{
	if (_manager) {
		_manager->remove_port (this);
	}
}

std::string
Port::full_name () const
{
	const std::string n = name ();
	return _manager ? _manager->make_port_name_non_relative (n) : n;
}

void
Port::set_name (std::string const& n)
{
	if (n == name ()) {
		return;
	}
	/* The whole rename under the manager's port lock: a look at the
	 * connections (the notifier's refresh) in between would read the
	 * other ends' connections under the old name and put it back in
	 * their records after they took the new one, to be made again with
	 * whatever port takes that name later. */
	std::unique_lock<std::recursive_mutex> pl;
	if (_manager) {
		pl = std::unique_lock<std::recursive_mutex> (_manager->_ports_lock);
	}
	const std::string was = full_name ();
	const std::string was_short = name ();
	/* found under either name meanwhile: a look-up checks the name itself */
	if (_manager) {
		_manager->index_name (this, n);
	}
	{
		std::lock_guard<std::mutex> op (_op_lock);
		std::lock_guard<std::mutex> lm (_name_lock);
		_name = n;
	}
	if (_manager) {
		_manager->unindex_name (this, was_short);
		_manager->record_changed (this);
	}
	/* our ports at the other ends keep the connection under the new name */
	std::vector<std::string> others;
	get_connections (others);
	for (std::string const& o : others) {
		Port* peer = _manager ? _manager->find_port (o) : nullptr;
		if (peer && peer != this) {
			peer->rename_connection (was, full_name ());
		}
	}
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	if (PortEngine::PortHandle h = port_handle ()) {
		if (pe->set_port_name (h, n)) {
			/* the name is taken there: register afresh under it, or not at all */
			drop ();
			pe->unregister_port (h);
			reestablish ();
		}
	}
}

int
Port::reestablish ()
{
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	if (!pe || !pe->port_engine_available ()) {
		return -1;
	}
	if (port_handle ()) {
		return 0;
	}
	PortEngine::PortHandle h = pe->register_port (name (), _type, flags ());
	if (!h) {
		return -1;
	}
	_handle.store (h, std::memory_order_release);
	/* the back end is told again what the engine's path adds */
	const LatencyRange lat = private_latency_range (false);
	if (_is_output && lat.max > 0) {
		pe->set_latency_range (h, false, lat);
	}
	reconnect ();
	return 0;
}

void
Port::drop ()
{
	_handle.store (nullptr, std::memory_order_release);
}

void
Port::reconnect (bool unseen_only)
{
	std::lock_guard<std::mutex> op (_op_lock);
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	if (!h || !pe || _connecting_blocked) {
		return;
	}
	std::set<std::string> want;
	{
		std::lock_guard<std::mutex> lm (_connections_lock);
		for (auto const& c : _connections) {
			if (!_suspect.count (c) && !(unseen_only && _seen.count (c))) {
				want.insert (c);
			}
		}
	}
	const std::string me = full_name ();
	for (auto const& o : want) {
		if (pe->get_port_by_name (o) && !pe->connected_to (h, o)) {
			/* our own making again, not a change to tell */
			_manager->expect_echo (me, o, true);
			if (pe->connect (me, o)) {
				_manager->cancel_echo (me, o, true);
			}
		}
	}
}

bool
Port::refresh_connections ()
{
	std::lock_guard<std::mutex> op (_op_lock);
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	if (!h || !pe) {
		return false;
	}
	std::vector<std::string> now;
	pe->get_connections (h, now);
	bool unsure = false;
	const int64_t now_us = g_get_monotonic_time ();
	const int64_t suspect_wait_us = 500000;
	std::lock_guard<std::mutex> lm (_connections_lock);
	for (auto it = _connections.begin (); it != _connections.end ();) {
		const bool made = std::find (now.begin (), now.end (), *it) != now.end ();
		const bool exists = pe->get_port_by_name (*it) != nullptr;
		if (made) {
			_seen.insert (*it);
			_suspect.erase (*it);
		} else if (!exists) {
			/* kept, to be made again when it comes back */
			_seen.erase (*it);
			_suspect.erase (*it);
		} else if (_suspect.count (*it)) {
			/* still broken a while later while both ends exist: undone
			 * outside, not a port on its way out */
			if (now_us - _suspect[*it] >= suspect_wait_us) {
				_seen.erase (*it);
				_suspect.erase (*it);
				it = _connections.erase (it);
				continue;
			}
			unsure = true;
		} else if (_seen.count (*it)) {
			/* a server breaks the connections of a port before the port
			 * goes (and tells of the port a little later): look again
			 * before taking it as undone */
			_suspect[*it] = now_us;
			unsure = true;
		}
		++it;
	}
	const int64_t lag_us = 2000000;
	for (auto it = _dropped.begin (); it != _dropped.end ();) {
		const bool shown = std::find (now.begin (), now.end (), it->first) != now.end ();
		if (!shown || now_us - it->second >= lag_us) {
			it = _dropped.erase (it);
		} else {
			++it;
		}
	}
	for (std::string const& n : now) {
		if (_dropped.count (n)) {
			unsure = true;
			continue;
		}
		_connections.insert (n);
		_seen.insert (n);
	}
	return unsure;
}

bool
Port::settled () const
{
	std::lock_guard<std::mutex> lm (_connections_lock);
	return _suspect.empty () && _dropped.empty () && _seen.size () >= _connections.size () &&
	       std::includes (_seen.begin (), _seen.end (), _connections.begin (), _connections.end ());
}

int
Port::connect (std::string const& other_name)
{
	if (other_name.empty ()) {
		return -1;
	}
	const std::string other = _manager ? _manager->make_port_name_non_relative (other_name) : other_name;
	bool made = false;
	{
		std::lock_guard<std::mutex> op (_op_lock);
		PortEngine::PortHandle h = port_handle ();
		PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
		if (h && pe && !_connecting_blocked && pe->get_port_by_name (other)) {
			_manager->expect_echo (full_name (), other, true);
			if (pe->connect (full_name (), other)) {
				_manager->cancel_echo (full_name (), other, true);
				return -1;
			}
			made = true;
		}
		std::lock_guard<std::mutex> lm (_connections_lock);
		_connections.insert (other);
		_dropped.erase (other);
		if (_manager) {
			_manager->record_changed (this);
		}
	}
	if (made && _manager) {
		_manager->PortConnectedOrDisconnected (full_name (), other, true); /* EMIT SIGNAL */
	}
	return 0;
}

int
Port::disconnect (std::string const& other_name)
{
	const std::string other = _manager ? _manager->make_port_name_non_relative (other_name) : other_name;
	/* One of ours at the other end forgets it too, both ports' locks
	 * held together: the notifier reconnects a port from its own record,
	 * and would make it again between the two ends' changes. */
	Port* peer = _manager ? _manager->find_port (other) : nullptr;
	if (peer == this) {
		peer = nullptr;
	}
	std::unique_lock<std::mutex> op (_op_lock, std::defer_lock);
	std::unique_lock<std::mutex> peer_op;
	if (peer) {
		peer_op = std::unique_lock<std::mutex> (peer->_op_lock, std::defer_lock);
		std::lock (op, peer_op);
	} else {
		op.lock ();
	}
	bool had;
	{
		std::lock_guard<std::mutex> lm (_connections_lock);
		had = _connections.erase (other) > 0;
		_seen.erase (other);
		_suspect.erase (other);
		_dropped[other] = g_get_monotonic_time ();
		if (_manager) {
			_manager->record_changed (this);
		}
	}
	if (peer) {
		peer->forget_connection (full_name ());
	}
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	/* asked of the back end whatever it says of the connection from this
	 * end: a server's view of an input's connections may lag behind */
	bool const asked = h && pe && pe->get_port_by_name (other);
	if (asked) {
		_manager->expect_echo (full_name (), other, false);
	}
	if (asked && pe->disconnect (full_name (), other) == 0) {
		op.unlock ();
		if (peer_op.owns_lock ()) {
			peer_op.unlock ();
		}
		if (_manager) {
			_manager->PortConnectedOrDisconnected (full_name (), other, false); /* EMIT SIGNAL */
		}
		return 0;
	}
	if (asked) {
		_manager->cancel_echo (full_name (), other, false);
	}
	return had ? 0 : -1;
}

void
Port::forget_connection (std::string const& other)
{
	std::lock_guard<std::mutex> lm (_connections_lock);
	_connections.erase (other);
	_seen.erase (other);
	_suspect.erase (other);
	_dropped[other] = g_get_monotonic_time ();
	if (_manager) {
		_manager->record_changed (this);
	}
}

void
Port::rename_connection (std::string const& was, std::string const& now)
{
	std::lock_guard<std::mutex> lm (_connections_lock);
	if (_connections.erase (was)) {
		_connections.insert (now);
		if (_seen.erase (was)) {
			_seen.insert (now);
		}
	}
	_suspect.erase (was);
	if (_manager) {
		_manager->record_changed (this);
	}
}

void
Port::disconnect_all ()
{
	/* one by one, so each other end of ours forgets it and each is told */
	std::vector<std::string> gone;
	{
		std::lock_guard<std::mutex> op (_op_lock);
		{
			std::lock_guard<std::mutex> lm (_connections_lock);
			gone.assign (_connections.begin (), _connections.end ());
		}
		PortEngine::PortHandle h = port_handle ();
		PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
		if (h && pe) {
			pe->get_connections (h, gone);
		}
	}
	std::sort (gone.begin (), gone.end ());
	gone.erase (std::unique (gone.begin (), gone.end ()), gone.end ());
	for (std::string const& other : gone) {
		disconnect (other);
	}
	/* and whatever came meanwhile */
	std::lock_guard<std::mutex> op (_op_lock);
	{
		std::lock_guard<std::mutex> lm (_connections_lock);
		_connections.clear ();
		_seen.clear ();
		_suspect.clear ();
		if (_manager) {
			_manager->record_changed (this);
		}
	}
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	if (h && pe) {
		std::vector<std::string> left;
		pe->get_connections (h, left);
		for (std::string const& o : left) {
			_manager->expect_echo (full_name (), o, false);
		}
		if (pe->disconnect_all (h)) {
			for (std::string const& o : left) {
				_manager->cancel_echo (full_name (), o, false);
			}
		}
	}
}

bool
Port::connected () const
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	return h && pe && pe->connected (h);
}

bool
Port::connected_to (std::string const& other) const
{
	const std::string o = _manager ? _manager->make_port_name_non_relative (other) : other;
	std::lock_guard<std::mutex> lm (_connections_lock);
	return _connections.count (o) > 0;
}

int
Port::get_connections (std::vector<std::string>& out) const
{
	std::lock_guard<std::mutex> lm (_connections_lock);
	out.insert (out.end (), _connections.begin (), _connections.end ());
	return (int) _connections.size ();
}

LatencyRange
Port::public_latency_range (bool playback) const
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	return h && pe ? pe->get_latency_range (h, playback) : LatencyRange ();
}

void
Port::set_public_latency_range (LatencyRange r, bool playback)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = _manager ? _manager->port_engine () : nullptr;
	if (h && pe) {
		pe->set_latency_range (h, playback, r);
	}
}

LatencyRange
Port::private_latency_range (bool playback) const
{
	std::lock_guard<std::mutex> lm (_op_lock);
	return playback ? _private_playback : _private_capture;
}

void
Port::set_private_latency_range (LatencyRange r, bool playback)
{
	std::lock_guard<std::mutex> lm (_op_lock);
	(playback ? _private_playback : _private_capture) = r;
}

XMLNode&
Port::get_state () const
{
	XMLNode* node = new XMLNode ("Port");
	node->set_property ("type", std::string (_type.to_string ()));
	node->set_property ("name", name ());
	std::lock_guard<std::mutex> lm (_connections_lock);
	for (auto const& c : _connections) {
		XMLNode* cn = new XMLNode ("Connection");
		cn->set_property ("other", c);
		node->add_child_nocopy (*cn);
	}
	return *node;
}

int
Port::set_state (XMLNode const& node, int)
{
	if (node.name () != "Port") {
		return -1;
	}
	std::set<std::string> c;
	for (XMLNode* child : node.children ("Connection")) {
		std::string o;
		if (child->get_property ("other", o) && !o.empty ()) {
			c.insert (o);
		}
	}
	{
		std::lock_guard<std::mutex> op (_op_lock);
		std::lock_guard<std::mutex> lm (_connections_lock);
		_connections.swap (c);
		_seen.clear ();
		_suspect.clear ();
		if (_manager) {
			_manager->record_changed (this);
		}
	}
	reconnect ();
	return 0;
}

Sample const*
AudioPort::backend_input (pframes_t nframes)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = h && _manager ? _manager->port_engine () : nullptr;
	return pe ? static_cast<Sample const*> (pe->get_buffer (h, nframes)) : nullptr;
}

void
AudioPort::publish_silence (pframes_t nframes)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = h && _manager ? _manager->port_engine () : nullptr;
	if (Sample* d = pe ? static_cast<Sample*> (pe->get_buffer (h, nframes)) : nullptr) {
		memset (d, 0, sizeof (Sample) * nframes);
	}
}

void
AudioPort::publish (pframes_t nframes)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = h && _manager ? _manager->port_engine () : nullptr;
	if (!pe || !_buffer.data ()) {
		return;
	}
	if (Sample* d = static_cast<Sample*> (pe->get_buffer (h, nframes))) {
		memcpy (d, _buffer.data (), sizeof (Sample) * nframes);
	}
}

} // namespace SORREL
