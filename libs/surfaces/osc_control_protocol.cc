/*
 * Answers OSC requests that arrive over UDP and tells subscribed clients of changed values.
 * readable() takes datagrams from a socket, dispatch_datagram() unpacks bundles, and dispatch()
 * passes each message to dispatch_request() and then dispatch_strip(), which act on the session or
 * answer through reply(). periodic() opens the server if nothing has yet, then compares
 * current_values() with _told and sends what differs. _from is the sender of the datagram in hand,
 * and replies and subscriptions take their address from it. The texts that url(), error() and
 * clients() give out are kept under _status_lock.
 */
#include "surfaces/osc_control_protocol.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/decibels.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

using namespace SORREL;

namespace SorrelSurfaces {

char const* const OSCControlProtocol::protocol_name = "Open Sound Control (OSC)";

namespace {

/* messages taken at one wake; the rest after the other requests */
int const messages_per_wake = 1000;
/* the dB that stands for silence, and the least a client may give:
 * below it no number is a level (a float's smallest is near -900 dB) */
double const silence_dB = -200.0;
double const lowest_dB = -1000.0;
/* what one UDP datagram carries at most */
size_t const max_datagram = 65507;
/* bundles inside bundles taken */
int const max_bundle_depth = 8;

// The monotonic clock does not jump when the system's time is set, so the ages of clients stay
// comparable.
int64_t
monotonic_ns ()
{
	timespec t;
	clock_gettime (CLOCK_MONOTONIC, &t);
	return (int64_t) t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The values index whats[] in current_values(), so both have to keep the same order.
enum What { Fader, Gain, Pan, Mute, Solo, RecEnable, Name };

struct WhatName {
	What what;
	char const* name;
	char const* expects;
};
WhatName const whats[] = {
	{ Fader, "fader", "a position from 0 to 1" },
	{ Gain, "gain", "a gain in dB" },
	{ Pan, "pan", "a position from 0 (left) to 1 (right)" },
	{ Mute, "mute", "0 or 1" },
	{ Solo, "solo", "0 or 1" },
	{ RecEnable, "recenable", "0 or 1" },
	{ Name, "name", "no value" },
};

WhatName const*
what_of (std::string const& n)
{
	for (WhatName const& w : whats) {
		if (n == w.name) {
			return &w;
		}
	}
	return nullptr;
}

/* an argument's bytes lie in the message at 4-byte steps, so an 8-byte
 * one may be misaligned for its type: copied out, never read in place */
template <typename T>
T
arg_value (lo_arg const* a)
{
	T v;
	std::memcpy (&v, static_cast<void const*> (a), sizeof v);
	return v;
}

// False for a type that is no number, such as a string. 'T' and 'F' carry no bytes in a message,
// so a is not read for them.
bool
number_of (char type, lo_arg const* a, double& v)
{
	switch (type) {
	case 'i':
		v = arg_value<int32_t> (a);
		return true;
	case 'h':
		v = (double) arg_value<int64_t> (a);
		return true;
	case 'f':
		v = arg_value<float> (a);
		return true;
	case 'd':
		v = arg_value<double> (a);
		return true;
	case 'T':
		v = 1;
		return true;
	case 'F':
		v = 0;
		return true;
	default:
		return false;
	}
}

/* a whole number in range, taken from any of the number types */
bool
whole_of (char type, lo_arg const* a, double lo, double hi, long& n)
{
	double v;
	// The range is tested on the double, before the cast, because casting a value that does not
	// fit a long is undefined. 1.0 from a client that sends only floats passes as 1; 1.5 does not.
	if (!number_of (type, a, v) || !std::isfinite (v) || v != std::floor (v) || v < lo || v > hi) {
		return false;
	}
	n = (long) v;
	return true;
}

// Fader and Gain are the same control in two scales: read_value() and set_control() do the
// conversion. The result is null for Name, and callers also treat a null control as one the strip
// lacks.
boost::shared_ptr<AutomationControl>
control_of (Stripable& st, What w)
{
	switch (w) {
	case Fader:
	case Gain:
		return st.gain_control ();
	case Pan:
		return st.pan_azimuth_control ();
	case Mute:
		return st.mute_control ();
	case Solo:
		return st.solo_control ();
	case RecEnable:
		return st.rec_enable_control ();
	case Name:
		break;
	}
	return boost::shared_ptr<AutomationControl> ();
}

// Zero has no logarithm, so it is given as silence_dB, and tiny gains are held at that floor too.
// set_control() takes that same number back as a gain of 0.
double
gain_dB (double coefficient)
{
	if (coefficient <= 0.0) {
		return silence_dB;
	}
	return std::max (silence_dB, (double) accurate_coefficient_to_dB ((float) coefficient));
}

/* a name (after a strip's number, unless 0) cut at a character so
 * that its message fits a datagram */
lo_message
name_message (int32_t ssid, std::string const& name, char const* path)
{
	// Each round builds the message and measures it, since the length includes the path, the types
	// and padding. The caller has to free the result.
	std::string n = name;
	for (;;) {
		lo_message m = lo_message_new ();
		if (ssid > 0) {
			lo_message_add_int32 (m, ssid);
		}
		lo_message_add_string (m, n.c_str ());
		size_t const len = lo_message_length (m, path);
		if (len <= max_datagram || n.empty ()) {
			return m;
		}
		lo_message_free (m);
		// Takes off as many bytes as the message is over: at 65512 bytes, 5 go. The inner min
		// keeps the subtraction from wrapping when the name is shorter than the excess.
		size_t cut = n.size () - std::min (n.size (), len - max_datagram);
		// Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back to its first byte
		// removes the character whole instead of leaving half of it.
		while (cut > 0 && ((unsigned char) n[cut] & 0xc0) == 0x80) {
			--cut;
		}
		n.resize (cut);
	}
}

} // namespace

OSCControlProtocol::OSCControlProtocol ()
	: Surface (protocol_name)
{
	/* the server opens at the first look, after the saved settings came */
	start ();
}

OSCControlProtocol::~OSCControlProtocol ()
{
	run_in_thread ([this] () { close_server (); });
	stop ();
}

XMLNode&
OSCControlProtocol::get_state ()
{
	XMLNode& node = Surface::get_state ();
	node.set_property ("port", _port.load ());
	node.set_property ("reply-port", _reply_port.load ());
	node.set_property ("network", _network.load ());
	return node;
}

// Returns 0 even when a port cannot be opened; the failure goes to the log. A port or network
// setting equal to the present one opens nothing here, and periodic() then opens the server.
int
OSCControlProtocol::set_state (XMLNode const& node, int)
{
	int rp = 0;
	if (node.get_property ("reply-port", rp) && rp >= 0 && rp <= 65535) {
		set_reply_port (rp);
	}
	bool net;
	if (node.get_property ("network", net) && net != _network.load ()) {
		std::string why;
		if (!set_network (net, why)) {
			Kiln::warning << string_compose ("%1: not listening on UDP port %2: %3", name (), _port.load (),
							 why)
				      << endmsg;
		}
	}
	int p;
	if (node.get_property ("port", p) && p != _port.load ()) {
		std::string why;
		if (!set_port (p, why)) {
			Kiln::warning << string_compose ("%1: not listening on UDP port %2: %3", name (), p, why)
				      << endmsg;
		}
	}
	return 0;
}

// Port 0 is allowed and lets the system choose a free one, which url() then shows. An invalid port
// leaves the running server alone, but a valid one that cannot be bound leaves no server at all,
// since the old one is closed first.
bool
OSCControlProtocol::set_port (int p, std::string& why)
{
	if (p < 0 || p > 65535) {
		why = string_compose ("%1 is no UDP port", p);
		return false;
	}
	_port.store (p);
	bool ok = false;
	// _sockets, _clients and _told have no lock, so they are changed in the surface's thread. The
	// lambda writes ok and why by reference, which relies on run_in_thread() returning only after
	// it has run.
	run_in_thread ([this, &ok, &why] () {
		close_server ();
		// Tells periodic() that an opening was tried, even a failed one, so that it does not open
		// a second set of sockets.
		_opened = true;
		ok = open_server (why);
	});
	return ok;
}

// The sockets are bound either to the loopback or to all interfaces, so a change means closing and
// opening them again. As in set_port(), all subscriptions are lost with it.
bool
OSCControlProtocol::set_network (bool yn, std::string& why)
{
	_network.store (yn);
	bool ok = false;
	run_in_thread ([this, &ok, &why] () {
		close_server ();
		_opened = true;
		ok = open_server (why);
	});
	return ok;
}

// 0 means that replies go to the port a request came from. Clients already subscribed keep the
// address they were added with.
void
OSCControlProtocol::set_reply_port (int p)
{
	_reply_port.store (std::clamp (p, 0, 65535));
}

// Returns a copy made under the lock, since the string may be replaced as soon as the lock is
// released.
std::string
OSCControlProtocol::url () const
{
	std::lock_guard<std::mutex> lm (_status_lock);
	return _url;
}

std::string
OSCControlProtocol::error () const
{
	std::lock_guard<std::mutex> lm (_status_lock);
	return _error;
}

std::vector<std::string>
OSCControlProtocol::clients () const
{
	std::lock_guard<std::mutex> lm (_status_lock);
	return _client_urls;
}

// Adds one bound and watched socket to _sockets, or gives false with why and leaves nothing open.
// It does not close sockets opened before.
bool
OSCControlProtocol::open_socket (int family, int port, bool any_host, std::string& why)
{
	int const fd = socket (family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		why = strerror (errno);
		return false;
	}
	int const one = 1, zero = 0;
	sockaddr_storage at {};
	socklen_t len;
	if (family == AF_INET6) {
		/* the network's socket takes IPv4 too; the loopback's only ::1 */
		setsockopt (fd, IPPROTO_IPV6, IPV6_V6ONLY, any_host ? &zero : &one, sizeof (int));
		setsockopt (fd, IPPROTO_IPV6, IPV6_RECVERR, &one, sizeof one);
		sockaddr_in6& a = reinterpret_cast<sockaddr_in6&> (at);
		a.sin6_family = AF_INET6;
		a.sin6_port = htons (port);
		a.sin6_addr = any_host ? in6addr_any : in6addr_loopback;
		len = sizeof a;
	} else {
		sockaddr_in& a = reinterpret_cast<sockaddr_in&> (at);
		a.sin_family = AF_INET;
		a.sin_port = htons (port);
		a.sin_addr.s_addr = htonl (any_host ? INADDR_ANY : INADDR_LOOPBACK);
		len = sizeof a;
	}
	/* the hosts tell a port that is closed to us: that client goes */
	setsockopt (fd, IPPROTO_IP, IP_RECVERR, &one, sizeof one);
	// The options above are set before this because IPV6_V6ONLY cannot be changed once the socket
	// is bound.
	if (bind (fd, reinterpret_cast<sockaddr*> (&at), len) != 0) {
		why = strerror (errno);
		close (fd);
		return false;
	}
	// IO_ERR is watched besides IO_IN so that an entry in the error queue wakes the loop even when
	// no datagram has come.
	Glib::RefPtr<Glib::IOSource> w = Glib::IOSource::create (fd, Glib::IO_IN | Glib::IO_ERR);
	w->connect ([this, fd] (Glib::IOCondition c) { return readable (fd, c); });
	w->attach (home_context ());
	// Keeps the descriptor and its watch together, because close_server() has to end both.
	_sockets.push_back (Socket { fd, w });
	return true;
}

/* the port of a socket */
static int
bound_port (int fd)
{
	// Asks the socket itself because the port given to bind may have been 0. Returns 0 when the
	// system gives no answer.
	sockaddr_storage at {};
	socklen_t len = sizeof at;
	if (getsockname (fd, reinterpret_cast<sockaddr*> (&at), &len) != 0) {
		return 0;
	}
	return ntohs (at.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&> (at).sin6_port
					       : reinterpret_cast<sockaddr_in&> (at).sin_port);
}

// Expects _sockets to be empty, since the port it shows is taken from the first one; set_port()
// and set_network() call close_server() before it. StatusChanged is emitted after the lock is
// released, so a handler can call url() or error() without a deadlock.
bool
OSCControlProtocol::open_server (std::string& why)
{
	int const p = _port.load ();
	bool const any_host = _network.load ();
	std::string err;
	bool ok;
	if (any_host) {
		/* one socket for both families where the host has IPv6 */
		ok = open_socket (AF_INET6, p, true, err) || open_socket (AF_INET, p, true, err);
	} else {
		// For port 0 the system chooses here, say 40000, and the IPv6 loopback is then tried on
		// 40000 too and not on 0, which would give it another port.
		ok = open_socket (AF_INET, p, false, err);
		std::string v6;
		/* ::1 too where there is one, on the same port; without, 127.0.0.1 serves */
		if (ok && !open_socket (AF_INET6, bound_port (_sockets.front ().fd), false, v6)) {
		}
	}
	if (!ok) {
		why = string_compose ("UDP port %1 cannot be opened: %2", p, err);
		std::lock_guard<std::mutex> lm (_status_lock);
		_url.clear ();
		_error = why;
	} else {
		std::string host = "127.0.0.1";
		if (any_host) {
			char h[256] = "";
			// One byte less than the buffer is offered, so the name ends in a zero even if the
			// system cuts it. Without a host name the loopback address stays in the URL.
			if (gethostname (h, sizeof h - 1) == 0 && h[0]) {
				host = h;
			}
		}
		std::lock_guard<std::mutex> lm (_status_lock);
		_url = string_compose ("osc.udp://%1:%2/", host, bound_port (_sockets.front ().fd));
		_error.clear ();
	}
	StatusChanged (); /* EMIT SIGNAL */
	return ok;
}

void
OSCControlProtocol::close_server ()
{
	for (Socket& k : _sockets) {
		// The watch goes before the descriptor, so the loop does not poll a number that is closed
		// or already used for another file.
		k.watch->destroy ();
		close (k.fd);
	}
	_sockets.clear ();
	// Clients hold the descriptor of the socket they came in on, so they cannot outlive the
	// sockets and have to subscribe again.
	_clients.clear ();
	_told.clear ();
	std::lock_guard<std::mutex> lm (_status_lock);
	_url.clear ();
	_client_urls.clear ();
}

bool
OSCControlProtocol::readable (int fd, Glib::IOCondition)
{
	/* an error left in the queue would wake the loop for ever */
	take_errors (fd);
	_datagram.resize (max_datagram + 1);
	// The limit keeps a flood of datagrams from holding the thread. Failed reads count too, so a
	// lasting error cannot loop here without end.
	for (int n = 0; n < messages_per_wake; ++n) {
		Peer from;
		from.length = sizeof from.address;
		from.fd = fd;
		ssize_t const got = recvfrom (fd, _datagram.data (), _datagram.size (), MSG_DONTWAIT,
					      reinterpret_cast<sockaddr*> (&from.address), &from.length);
		if (got < 0) {
			if (errno == EAGAIN || errno == EWOULDBLOCK) {
				break;
			}
			/* a host's word on an earlier datagram, told once more */
			take_errors (fd);
			continue;
		}
		// Set before the dispatch, since reply_peer(), add_client() and remove_client() work out
		// the client's address from it.
		_from = from;
		std::string const sender = url_of (from);
		// Any datagram from a subscriber counts as a sign of life, not only a /feedback. The
		// comparison uses the address it sends from, which differs from its url when a reply port
		// is set.
		for (Client& c : _clients) {
			if (c.sender == sender) {
				c.heard_ns = monotonic_ns ();
			}
		}
		dispatch_datagram (_datagram.data (), (size_t) got, 0);
	}
	/* more may wait; the source calls again while the socket is readable */
	return true;
}

// Reads the socket's error queue, where the system reports datagrams that could not be delivered,
// and drops the clients they were meant for. UDP itself gives no other word that a client has
// gone.
void
OSCControlProtocol::take_errors (int fd)
{
	for (int n = 0; n < messages_per_wake; ++n) {
		char data[64];
		char control[512];
		sockaddr_storage to {};
		iovec iov { data, sizeof data };
		msghdr mh {};
		mh.msg_name = &to;
		mh.msg_namelen = sizeof to;
		mh.msg_iov = &iov;
		mh.msg_iovlen = 1;
		mh.msg_control = control;
		mh.msg_controllen = sizeof control;
		// Fails at once when the queue is empty, which is the usual way out. For an error, the
		// name filled in is the address the lost datagram was sent to, not that of a sender.
		if (recvmsg (fd, &mh, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
			return;
		}
		for (cmsghdr* c = CMSG_FIRSTHDR (&mh); c; c = CMSG_NXTHDR (&mh, c)) {
			// Both levels are looked for because an IPv6 socket that takes IPv4 too can report
			// errors of either kind.
			bool const v4 = c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR;
			bool const v6 = c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR;
			if (!v4 && !v6) {
				continue;
			}
			sock_extended_err e;
			memcpy (&e, CMSG_DATA (c), sizeof e);
			// Only errors that say the port or host cannot be reached end a subscription; others
			// leave the client in place.
			if (e.ee_errno != ECONNREFUSED && e.ee_errno != EHOSTUNREACH && e.ee_errno != ENETUNREACH &&
			    e.ee_errno != EHOSTDOWN) {
				continue;
			}
			Peer gone;
			gone.address = to;
			gone.length = mh.msg_namelen;
			std::string const u = url_of (gone);
			for (auto i = _clients.begin (); i != _clients.end (); ++i) {
				if (i->url == u) {
					drop_client (i, strerror (e.ee_errno));
					// drop_client() erases from _clients, so the iterator is no longer valid and
					// the loop must not go on.
					break;
				}
			}
		}
	}
}

void
OSCControlProtocol::dispatch_datagram (char* data, size_t size, int depth)
{
	// The word with its closing zero takes 8 bytes and the time tag 8 more, hence at least 16. The
	// time tag is not read: elements are carried out on arrival.
	if (size >= 16 && memcmp (data, "#bundle", 8) == 0) {
		// The outermost bundle has depth 0, so depths 0 to 7 are taken and a ninth level is
		// dropped. This bounds the recursion, whatever a datagram holds.
		if (depth >= max_bundle_depth) {
			warn_limited ("malformed", "a bundle nested too deep was dropped");
			return;
		}
		/* after the time tag, elements of a size and as many bytes */
		for (size_t at = 16; at + 4 <= size;) {
			uint32_t n;
			memcpy (&n, data + at, 4);
			n = ntohl (n);
			at += 4;
			// Compared with what is left instead of adding n to at, so a huge size cannot wrap
			// round and pass. at is never beyond size here, so the subtraction cannot wrap either.
			if (n > size - at) {
				warn_limited ("malformed", "a bundle whose element overruns it was dropped");
				return;
			}
			dispatch_datagram (data + at, n, depth + 1);
			at += n;
		}
		return;
	}
	int result = 0;
	// A size of 0 is not given to the library, and counts as malformed. A bundle's element may
	// well have that size.
	lo_message m = size ? lo_message_deserialise (data, size, &result) : nullptr;
	if (!m) {
		warn_limited ("malformed", string_compose ("a message that is no OSC was dropped (error %1)", result));
		return;
	}
	char const* path = lo_get_path (data, (ssize_t) size);
	char const* types = lo_message_get_types (m);
	dispatch (path ? path : "", types ? types : "", lo_message_get_argv (m), lo_message_get_argc (m), m);
	lo_message_free (m);
}

// Clients are told apart by this text, so the same peer has to give the same string each time. It
// is empty when the address cannot be written out.
std::string
OSCControlProtocol::url_of (Peer const& p)
{
	char host[NI_MAXHOST] = "";
	char port[NI_MAXSERV] = "";
	// The numeric flags avoid a name lookup, which could block the thread for each datagram.
	if (getnameinfo (reinterpret_cast<sockaddr const*> (&p.address), p.length, host, sizeof host, port, sizeof port,
			 NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
		return std::string ();
	}
	std::string h = host;
	// An IPv6 socket shows IPv4 peers as mapped addresses. Without the prefix they read like plain
	// IPv4 ones; the dot tells them from other addresses, and what still has a colon gets the
	// brackets a URL needs.
	if (h.compare (0, 7, "::ffff:") == 0 && h.find ('.') != std::string::npos) {
		h = h.substr (7);
	}
	if (h.find (':') != std::string::npos) {
		h = "[" + h + "]";
	}
	return string_compose ("osc.udp://%1:%2/", h, port);
}

// The sender's address with the port replaced if a reply port is set. The descriptor stays the
// same, so the answer leaves by the socket the request came in on.
OSCControlProtocol::Peer
OSCControlProtocol::reply_peer () const
{
	Peer to = _from;
	if (int const rp = _reply_port.load ()) {
		if (to.address.ss_family == AF_INET6) {
			reinterpret_cast<sockaddr_in6&> (to.address).sin6_port = htons (rp);
		} else {
			reinterpret_cast<sockaddr_in&> (to.address).sin_port = htons (rp);
		}
	}
	return to;
}

// Does not free m: the caller keeps it and may send it to several clients, as periodic() does. It
// does not wait for room in the socket, so a message may be lost, and false is all that tells of
// it.
bool
OSCControlProtocol::send (Peer const& to, std::string const& path, lo_message m)
{
	if (to.fd < 0 || _sockets.empty ()) {
		return false;
	}
	size_t len = lo_message_length (m, path.c_str ());
	if (len > max_datagram) {
		warn_limited (
			"too long:" + path,
			string_compose ("%1: a reply too long for a datagram (%2 bytes) was not sent", path, len));
		return false;
	}
	_datagram.resize (std::max (len, max_datagram + 1));
	lo_message_serialise (m, path.c_str (), _datagram.data (), &len);
	// The second attempt is made only after an error that may belong to an earlier datagram. For
	// any other, such as a full buffer, trying again at once would not help.
	for (int attempt = 0; attempt < 2; ++attempt) {
		if (sendto (to.fd, _datagram.data (), len, MSG_DONTWAIT,
			    reinterpret_cast<sockaddr const*> (&to.address), to.length) == (ssize_t) len) {
			return true;
		}
		/* the host's word on an earlier datagram (to another client)
		 * comes back here once, and this one was not sent */
		if (errno != ECONNREFUSED && errno != EHOSTUNREACH && errno != ENETUNREACH && errno != EHOSTDOWN) {
			break;
		}
	}
	return false;
}

// Frees m whether or not it was sent, so callers hand it over and must not touch it afterwards.
void
OSCControlProtocol::reply (lo_message, lo_message m, std::string const& path)
{
	send (reply_peer (), path, m);
	lo_message_free (m);
}

// The client gets /error with two strings, the address it used and the reason. The same goes to
// the log through warn_limited(), with a key for each address.
void
OSCControlProtocol::reply_error (lo_message from, std::string const& path, std::string const& why)
{
	warn_limited ("error:" + path, string_compose ("%1: %2", path, why));
	lo_message m = lo_message_new ();
	lo_message_add_string (m, path.c_str ());
	lo_message_add_string (m, why.c_str ());
	reply (from, m, "/error");
}

// The strip's number comes first if it is above 0, then the value: strip 3 at -6 dB becomes the
// arguments 3 and -6.0. The caller has to free the message.
lo_message
OSCControlProtocol::message_of (Value const& v)
{
	if (v.is_text) {
		return name_message (v.ssid, v.text, v.path.c_str ());
	}
	lo_message m = lo_message_new ();
	if (v.ssid > 0) {
		lo_message_add_int32 (m, v.ssid);
	}
	if (v.is_int) {
		lo_message_add_int32 (m, (int32_t) v.number);
	} else {
		lo_message_add_float (m, (float) v.number);
	}
	return m;
}

namespace {

/* a strip's value as feedback and replies tell it; false without it */
bool
read_value (Stripable& st, What w, std::string const& path, int ssid, OSCControlProtocol::Value& v)
{
	// All fields that tell the kind of value are set anew, so a Value used before gives no wrong
	// type to message_of().
	v.path = path;
	v.ssid = ssid;
	v.is_text = false;
	v.is_int = false;
	if (w == Name) {
		v.is_text = true;
		v.text = st.name ();
		return true;
	}
	boost::shared_ptr<AutomationControl> c = control_of (st, w);
	if (!c) {
		return false;
	}
	double const x = c->get_value ();
	switch (w) {
	case Fader:
		v.number = c->internal_to_interface (x);
		break;
	case Gain:
		v.number = gain_dB (x);
		break;
	case Pan:
		v.number = x;
		break;
	default:
		v.is_int = true;
		// Any value above the lowest counts as on, so the client sees only 0 or 1 whatever range
		// the control has.
		v.number = x > c->lower () ? 1 : 0;
		break;
	}
	return true;
}

/* a value a client sets; false with why when it is outside the control's */
bool
set_control (What w, AutomationControl& c, double x, std::string& why)
{
	switch (w) {
	case Fader:
	case Pan:
		if (x < 0 || x > 1) {
			why = string_compose ("%1 is outside 0 to 1", x);
			return false;
		}
		// A fader position is converted to the control's own scale, the reverse of read_value();
		// pan is used as it is. UseGroup lets the strip's group follow the change.
		c.set_value (w == Fader ? c.interface_to_internal (x) : x, Kiln::Controllable::UseGroup);
		return true;
	case Gain: {
		// The top goes out as a rounded number, so a client may send back slightly more than it.
		// With a top of 6 dB, 6.004 passes and is held to c.upper () below, while 6.01 is refused.
		double const top = gain_dB (c.upper ());
		if (x > top + 0.005) {
			why = string_compose ("%1 dB is above the fader's top (%2 dB)", x, top);
			return false;
		}
		if (x < lowest_dB) {
			why = string_compose ("%1 dB is below %2 dB, the least a gain is given", x, lowest_dB);
			return false;
		}
		// From -200 dB down to -1000 the gain becomes exactly 0, so -250 is silence and not a very
		// small level.
		c.set_value (x <= silence_dB ? 0.0 : std::min (c.upper (), (double) dB_to_coefficient ((float) x)),
			     Kiln::Controllable::UseGroup);
		return true;
	}
	default:
		if (x != 0 && x != 1) {
			why = string_compose ("%1 is neither 0 nor 1", x);
			return false;
		}
		c.set_value (x ? c.upper () : c.lower (), Kiln::Controllable::UseGroup);
		return true;
	}
}

} // namespace

// The string and numbers in argv belong to msg and are valid only during this call. Each path ends
// in an action, a reply or an /error message.
void
OSCControlProtocol::dispatch (std::string const& path, std::string const& types, lo_arg** argv, int argc,
			      lo_message msg)
{
	auto fail = [&] (std::string const& why) { reply_error (msg, path, why); };

	/* requests that need no session */
	if (path == "/feedback") {
		long on;
		if (argc != 1 || !whole_of (types[0], argv[0], 0, 1, on)) {
			return fail ("expects 0 or 1");
		}
		if (on) {
			add_client (msg);
		} else {
			remove_client (msg);
		}
		return;
	}
	Session* s = session ();
	if (!s) {
		return fail ("no session is open");
	}
	if (!dispatch_request (*s, path, types, argv, argc, msg)) {
		dispatch_strip (*s, path, types, argv, argc, msg);
	}
}

// True means that the address was known here, even if the request failed and was answered with an
// error. False sends it on to dispatch_strip(), so fail returns true to prevent a second error.
bool
OSCControlProtocol::dispatch_request (Session& s, std::string const& path, std::string const& types, lo_arg** argv,
				      int argc, lo_message msg)
{
	auto fail = [&] (std::string const& why) {
		reply_error (msg, path, why);
		return true;
	};

	struct Simple {
		char const* path;
		char const* group;
		char const* action;
	};
	static Simple const simple[] = {
		{ "/transport_play", "Transport", "Roll" },      { "/transport_stop", "Transport", "Stop" },
		{ "/toggle_roll", "Transport", "ToggleRoll" },   { "/goto_start", "Transport", "GotoStart" },
		{ "/goto_end", "Transport", "GotoEnd" },         { "/loop_toggle", "Transport", "Loop" },
		{ "/rec_enable_toggle", "Transport", "Record" },
	};
	for (Simple const& a : simple) {
		if (path == a.path) {
			if (argc != 0) {
				return fail ("expects no value");
			}
			BasicUI::AccessAction (a.group, a.action); /* EMIT SIGNAL */
			return true;
		}
	}
	// The signals are held by reference, so that emitting through the table reaches the handlers
	// connected to them.
	struct Request {
		char const* path;
		Kiln::Signal0<void>& signal;
	};
	static Request const requests[] = {
		{ "/undo", ControlProtocol::Undo },
		{ "/redo", ControlProtocol::Redo },
		{ "/zoom_in", ControlProtocol::ZoomIn },
		{ "/zoom_out", ControlProtocol::ZoomOut },
		{ "/zoom_to_session", ControlProtocol::ZoomToSession },
		{ "/step_tracks_up", ControlProtocol::StepTracksUp },
		{ "/step_tracks_down", ControlProtocol::StepTracksDown },
		{ "/close_dialog", ControlProtocol::CloseDialog },
	};
	for (Request const& r : requests) {
		if (path == r.path) {
			if (argc != 0) {
				return fail ("expects no value");
			}
			r.signal (); /* EMIT SIGNAL */
			return true;
		}
	}
	if (path == "/scroll_timeline") {
		double pages;
		if (argc != 1 || !number_of (types[0], argv[0], pages) || !std::isfinite (pages) ||
		    std::fabs (pages) > 100) {
			return fail ("expects a number of pages from -100 to 100");
		}
		ControlProtocol::ScrollTimeline ((float) pages); /* EMIT SIGNAL */
		return true;
	}
	if (path == "/goto_view") {
		long n;
		if (argc != 1 || !whole_of (types[0], argv[0], 0, 1000, n)) {
			return fail ("expects a view's number from 0 to 1000");
		}
		ControlProtocol::GotoView ((uint32_t) n); /* EMIT SIGNAL */
		return true;
	}
	if (path == "/access_action") {
		// Anything but a single string becomes an empty one, which the test for the slash then
		// refuses with the same message.
		std::string a = argc == 1 && types[0] == 's' ? std::string (reinterpret_cast<char const*> (argv[0]))
							     : std::string ();
		std::string::size_type const slash = a.find ('/');
		if (slash == std::string::npos || slash == 0 || slash + 1 == a.size ()) {
			return fail ("expects an action as \"Group/Name\"");
		}
		if (!BasicUI::has_action (a.substr (0, slash), a.substr (slash + 1))) {
			return fail (string_compose ("the program has no action \"%1\"", a));
		}
		BasicUI::AccessAction (a.substr (0, slash), a.substr (slash + 1)); /* EMIT SIGNAL */
		return true;
	}
	if (path == "/locate") {
		double at;
		long roll = 0;
		// The count is tested first, since types and argv have no entry to read beyond it. Without
		// a second argument roll stays 0.
		if (argc < 1 || argc > 2 || !number_of (types[0], argv[0], at) ||
		    (argc == 2 && !whole_of (types[1], argv[1], 0, 1, roll))) {
			return fail ("expects a sample and 0 or 1 (roll)");
		}
		// 9.0e15 lies just below 2 to the power of 53, up to where a double holds each whole
		// number exactly. The cast below then fits and drops any fraction: 100.7 locates to 100.
		if (!std::isfinite (at) || at < 0 || at > 9.0e15) {
			return fail (string_compose ("%1 is no sample to locate to", at));
		}
		s.transport ().request_locate ((samplepos_t) at, roll != 0);
		return true;
	}
	if (path == "/transport_speed") {
		// Without a value the address is a question, answered under the same path; with one it is
		// a request.
		if (argc == 0) {
			Value v;
			v.number = s.transport ().transport_speed ();
			reply (msg, message_of (v), path);
			return true;
		}
		double sp;
		if (argc != 1 || !number_of (types[0], argv[0], sp) || !std::isfinite (sp)) {
			return fail ("expects a speed");
		}
		if (std::fabs (sp) > 8.0) {
			return fail (string_compose ("%1 is outside -8 to 8", sp));
		}
		s.transport ().request_transport_speed (sp);
		return true;
	}
	if (path == "/transport_frame" || path == "/record_enabled") {
		if (argc != 0) {
			return fail ("is read only");
		}
		lo_message m = lo_message_new ();
		if (path == "/transport_frame") {
			// Sent as 64 bits, because a position in samples outgrows 32 bits: at 48000 per second
			// after about 12 hours.
			lo_message_add_int64 (m, s.transport ().transport_sample ());
		} else {
			lo_message_add_int32 (m, s.record ().record_status () != SessionRecord::Disabled ? 1 : 0);
		}
		reply (msg, m, path);
		return true;
	}
	if (path == "/strip/list") {
		std::vector<boost::shared_ptr<Route>> const all = strips (s);
		lo_message m = lo_message_new ();
		// The count goes first, so that a client knows how many names to expect. Each name is a
		// datagram of its own, numbered from 1 as /strip requests expect.
		lo_message_add_int32 (m, (int32_t) all.size ());
		reply (msg, m, "/strip/count");
		for (size_t i = 0; i < all.size (); ++i) {
			reply (msg, name_message ((int32_t) i + 1, all[i]->name (), "/strip/name"), "/strip/name");
		}
		return true;
	}
	return false;
}

// Handles /strip, /master and /select addresses. "/strip/gain 3 -6" sets strip 3 to -6 dB,
// "/strip/gain 3" asks for its gain, and "/master/gain" needs no number. Any address not known by
// then is answered with an error.
void
OSCControlProtocol::dispatch_strip (Session& s, std::string const& path, std::string const& types, lo_arg** argv,
				    int argc, lo_message msg)
{
	auto fail = [&] (std::string const& why) { reply_error (msg, path, why); };

	/* a strip's, the master's or the selection's control */
	std::string family, leaf;
	// The search starts after the leading slash: "/strip/gain" splits into "/strip" and "gain".
	// Without a second slash both stay empty, which ends as an unknown address.
	std::string::size_type const slash = path.find ('/', 1);
	if (slash != std::string::npos) {
		family = path.substr (0, slash);
		leaf = path.substr (slash + 1);
	}
	bool const by_number = family == "/strip";
	if (!by_number && family != "/master" && family != "/select") {
		return fail ("unknown address");
	}
	int first = 0;
	boost::shared_ptr<Stripable> st;
	int ssid = 0;
	if (by_number) {
		long n;
		if (argc < 1 || !whole_of (types[0], argv[0], 1, 1e9, n)) {
			return fail ("expects a strip's number first");
		}
		// The number is a place in this list as it is now, so after strips are added, removed or
		// moved it can mean another one.
		std::vector<boost::shared_ptr<Route>> const all = strips (s);
		if ((size_t) n > all.size ()) {
			return fail (string_compose ("there is no strip %1", n));
		}
		ssid = (int) n;
		st = all[n - 1];
		first = 1;
	} else if (family == "/master") {
		st = s.routes ().master_out ();
	} else {
		st = first_selected ();
		if (!st) {
			return fail ("no strip is selected");
		}
	}
	// Taken ahead of what_of(), which does not know "select" because it is no control and has no
	// value to tell.
	if (by_number && leaf == "select") {
		long on;
		if (argc != 2 || !whole_of (types[1], argv[1], 0, 1, on)) {
			return fail ("expects a strip's number and 0 or 1");
		}
		if (on) {
			ControlProtocol::AddStripableToSelection (st); /* EMIT SIGNAL */
		} else if (st->is_selected ()) {
			/* the views toggle on a removal */
			ControlProtocol::RemoveStripableFromSelection (st); /* EMIT SIGNAL */
		}
		return;
	}
	WhatName const* w = what_of (leaf);
	// The master takes only fader, gain and mute, the same three that current_values() tells of
	// it.
	if (!w || (family == "/master" && w->what != Fader && w->what != Gain && w->what != Mute)) {
		return fail ("unknown address");
	}
	if (!st) {
		return fail ("the session has no master bus");
	}
	// What is left after the strip's number: 0 is a question, 1 a value to set, and more is an
	// error.
	int const values = argc - first;
	if (values == 0) {
		Value v;
		if (!read_value (*st, w->what, path, ssid, v)) {
			return fail (string_compose ("%1 has no %2", st->name (), w->name));
		}
		return reply (msg, message_of (v), path);
	}
	double x;
	// The count is tested before types[first] is read. A name can be asked for but not set, so any
	// value for it fails here.
	if (values != 1 || w->what == Name || !number_of (types[first], argv[first], x)) {
		return fail (string_compose ("expects %1%2", by_number ? "a strip's number and " : "", w->expects));
	}
	boost::shared_ptr<AutomationControl> c = control_of (*st, w->what);
	if (!c) {
		return fail (string_compose ("%1 has no %2", st->name (), w->name));
	}
	if (!std::isfinite (x)) {
		return fail (string_compose ("expects %1, not %2", w->expects, x));
	}
	std::string why;
	// Success is not answered directly. Subscribed clients, the one that asked among them, hear of
	// the new value from periodic().
	if (!set_control (w->what, *c, x, why)) {
		return fail (why);
	}
}

// Subscribes the sender of the datagram in hand and sends it all present values. Asking again adds
// no second entry but sends the values anew, which lets a restarted client catch up.
void
OSCControlProtocol::add_client (lo_message)
{
	Peer const to = reply_peer ();
	std::string const u = url_of (to);
	for (Client& c : _clients) {
		if (c.url == u) {
			tell_all (c.to);
			return;
		}
	}
	if (_clients.size () >= max_clients) {
		/* a client that went without a word must not keep the others out */
		auto oldest =
			std::min_element (_clients.begin (), _clients.end (),
					  [] (Client const& a, Client const& b) { return a.heard_ns < b.heard_ns; });
		// The client to be dropped is told before drop_client() erases it, as its address goes
		// with the entry.
		lo_message m = lo_message_new ();
		lo_message_add_string (m, "/feedback");
		lo_message_add_string (m, string_compose ("%1 clients are told already: a newer one took the place "
							  "of this one, heard from longest ago",
							  max_clients)
						  .c_str ());
		send (oldest->to, "/error", m);
		lo_message_free (m);
		drop_client (oldest, "a newer client took its place");
	}
	bool const first = _clients.empty ();
	// Holds two addresses: u is where values are sent and errors are matched, the other is where
	// its datagrams come from and keeps heard_ns up to date.
	_clients.push_back (Client { to, u, url_of (_from), monotonic_ns () });
	{
		std::lock_guard<std::mutex> lm (_status_lock);
		_client_urls.push_back (u);
	}
	std::map<std::string, Value> told = tell_all (to);
	/* the others were told up to now already; the first must not be told
	 * it all again at the next look */
	if (first) {
		_told.swap (told);
	}
	StatusChanged (); /* EMIT SIGNAL */
}

// Looks for the address that add_client() would store, so the reply port has to be the same as
// when the client subscribed. A sender that is not subscribed is passed over without an error.
void
OSCControlProtocol::remove_client (lo_message)
{
	std::string const u = url_of (reply_peer ());
	for (auto c = _clients.begin (); c != _clients.end (); ++c) {
		if (c->url == u) {
			_clients.erase (c);
			std::lock_guard<std::mutex> lm (_status_lock);
			// _clients and _client_urls get and lose their entries together, so the URL is there
			// to be found.
			_client_urls.erase (std::find (_client_urls.begin (), _client_urls.end (), u));
			break;
		}
	}
	StatusChanged (); /* EMIT SIGNAL */
}

// The iterator, and any other into _clients, is invalid afterwards. The log line comes first
// because it reads the entry. The signal comes after the inner block, when the lock is free again.
void
OSCControlProtocol::drop_client (std::vector<Client>::iterator c, std::string const& why)
{
	Kiln::info << string_compose ("%1: %2 is told of changes no more: %3", name (), c->url, why) << endmsg;
	{
		std::lock_guard<std::mutex> lm (_status_lock);
		auto u = std::find (_client_urls.begin (), _client_urls.end (), c->url);
		if (u != _client_urls.end ()) {
			_client_urls.erase (u);
		}
	}
	_clients.erase (c);
	StatusChanged (); /* EMIT SIGNAL */
}

// Adds nothing without a session. Controls that a strip does not have are left out, so a missing
// key means there is no such value.
void
OSCControlProtocol::current_values (std::map<std::string, Value>& values)
{
	Session* s = session ();
	if (!s) {
		return;
	}
	// Path and number together make the key, such as "/strip/gain 3"; values without a strip's
	// number use 0.
	auto add = [&values] (Value const& v) { values[v.path + " " + std::to_string (v.ssid)] = v; };
	std::vector<boost::shared_ptr<Route>> const all = strips (*s);
	for (size_t i = 0; i < all.size (); ++i) {
		for (WhatName const& w : whats) {
			Value v;
			if (read_value (*all[i], w.what, std::string ("/strip/") + w.name, (int) i + 1, v)) {
				add (v);
			}
		}
	}
	if (boost::shared_ptr<Route> m = s->routes ().master_out ()) {
		for (What w : { Fader, Gain, Mute }) {
			Value v;
			if (read_value (*m, w, std::string ("/master/") + whats[w].name, 0, v)) {
				add (v);
			}
		}
	}
	if (boost::shared_ptr<Stripable> sel = first_selected ()) {
		for (WhatName const& w : whats) {
			Value v;
			if (read_value (*sel, w.what, std::string ("/select/") + w.name, 0, v)) {
				add (v);
			}
		}
	}
	Value speed;
	speed.path = "/transport_speed";
	speed.number = s->transport ().transport_speed ();
	add (speed);
	Value rec;
	rec.path = "/record_enabled";
	rec.is_int = true;
	rec.number = s->record ().record_status () != SessionRecord::Disabled ? 1 : 0;
	add (rec);
}

// Sends everything to one client, changed or not, and returns what was sent so that add_client()
// can use it as the new _told.
std::map<std::string, OSCControlProtocol::Value>
OSCControlProtocol::tell_all (Peer const& to)
{
	std::map<std::string, Value> now;
	current_values (now);
	for (auto const& v : now) {
		lo_message m = message_of (v.second);
		send (to, v.second.path, m);
		lo_message_free (m);
	}
	return now;
}

// Reads all values once and sends those that differ from _told to each client. A value that
// changes and returns between two looks is not noticed.
void
OSCControlProtocol::periodic ()
{
	if (!_opened) {
		_opened = true;
		std::string why;
		if (!open_server (why)) {
			Kiln::warning << string_compose ("%1: not listening on UDP port %2: %3", name (), _port.load (),
							 why)
				      << endmsg;
		}
	}
	// Without clients the session is not read at all. _told is emptied, so no old state is
	// compared when a client comes.
	if (_clients.empty ()) {
		_told.clear ();
		return;
	}
	std::map<std::string, Value> now;
	current_values (now);
	for (auto const& v : now) {
		auto was = _told.find (v.first);
		if (was != _told.end () && was->second == v.second) {
			continue;
		}
		lo_message m = message_of (v.second);
		// One message serves all clients, since send() leaves it to be freed here.
		for (Client const& c : _clients) {
			send (c.to, v.second.path, m);
		}
		lo_message_free (m);
	}
	// Replaces the old values as a whole, so the entry of a strip that is gone disappears, and
	// counts as new if it returns. Clients get no message about a value that went away.
	_told.swap (now);
}

// An empty _told makes each value of the new session count as changed, even where it equals the
// old session's.
void
OSCControlProtocol::session_changed ()
{
	_told.clear ();
}

void
OSCControlProtocol::selection_changed ()
{
	/* the selection's addresses are told afresh at the next look */
	for (auto i = _told.begin (); i != _told.end ();) {
		if (i->first.compare (0, 8, "/select/") == 0) {
			i = _told.erase (i);
		} else {
			++i;
		}
	}
}

} // namespace SorrelSurfaces
