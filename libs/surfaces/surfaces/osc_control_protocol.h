/* OSCControlProtocol: the program as an Open Sound Control server on a
 * UDP port of the user's choice (0: any free port, which url() tells),
 * on the loopback interface unless the settings open it to the network:
 * then any host that reaches the port can drive the program.
 *
 * Strips are numbered as Surface::strips gives them. A message with its
 * value sets, one without it reads: the reply is the same address with
 * the strip and the value. Addresses (i: a strip's number, f a number, b
 * 0 or 1):
 *
 *   /strip/fader i [f]      fader position, 0 to 1
 *   /strip/gain i [f]       gain in dB, at most the fader's top and at
 *                           least -1000; -200 and below is silence,
 *                           which reads -200
 *   /strip/pan i [f]        pan position, 0 left to 1 right
 *   /strip/mute i [b]  /strip/solo i [b]  /strip/recenable i [b]
 *   /strip/name i           reply /strip/name i s (a name too long for
 *                           one datagram cut to what fits)
 *   /strip/select i b       adds to (1) or takes from (0) the selection
 *   /strip/list             replies /strip/count i, then /strip/name i s
 *                           for each strip
 *   /master/fader [f]  /master/gain [f]  /master/mute [b]
 *   /select/fader [f]  /select/gain [f]  /select/pan [f]  /select/mute [b]
 *   /select/solo [b]  /select/recenable [b]  /select/name: the first
 *                           strip of the selection
 *   /transport_play  /transport_stop  /toggle_roll  /goto_start
 *   /goto_end  /loop_toggle  /rec_enable_toggle  /undo  /redo
 *   /zoom_in  /zoom_out  /zoom_to_session  /step_tracks_up
 *   /step_tracks_down  /close_dialog: the views' requests
 *   /scroll_timeline f      the timeline by f pages
 *   /goto_view i            saved view i
 *   /access_action s        an action of the program, "Group/Name" (one
 *                           the program does not have is an error)
 *   /locate f [b]           to that sample, rolling with 1
 *   /transport_speed [f]  /transport_frame  /record_enabled
 *   /feedback b             1: the sender is told every change of the
 *                           values above from now on (all of them at once
 *                           first); 0: no longer. A client whose host
 *                           says it no longer listens loses its place,
 *                           and with all places taken a new client
 *                           takes the place of the one heard from
 *                           longest ago, which is told so
 *
 * Replies and feedback go to the sender's address and port, or with a
 * reply port set, to that port of the sender's host. What cannot be done
 * is answered with /error s s (the address, why) and logged; nothing is
 * changed by a message that is wrong in any part.
 *
 * Messages are taken in the surface's home thread (see Surface); settings
 * calls from any thread. */
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>

#include <lo/lo.h>

#include <glibmm/main.h>

#include "surfaces/surface.h"

namespace SorrelSurfaces {

class OSCControlProtocol : public Surface
{
public:
	static char const* const protocol_name;
	static constexpr int default_port = 7770;
	/* clients told of changes at most */
	static constexpr size_t max_clients = 32;

	OSCControlProtocol ();
	~OSCControlProtocol () override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	/* The UDP port asked for (0: any free one). set_port listens there
	 * before it returns; false with why when it cannot, and the server
	 * is then off until a port is set that works. */
	int port () const { return _port.load (); }
	bool set_port (int, std::string& why);
	/* the server's URL ("osc.udp://host:port/"), empty while it is off */
	std::string url () const;
	/* why the server is off, empty while it listens */
	std::string error () const;

	/* whether other hosts reach the server (off: the loopback interface
	 * only); a change listens anew before it returns, false with why as
	 * set_port */
	bool network () const { return _network.load (); }
	bool set_network (bool, std::string& why);

	/* 0: replies go to the port a message came from */
	int reply_port () const { return _reply_port.load (); }
	void set_reply_port (int);

	/* the clients told of changes, as URLs */
	std::vector<std::string> clients () const;

	/* the server started, stopped or gained or lost a client (any thread) */
	Kiln::Signal0<void> StatusChanged;

	/* a value as feedback tells it: the address, the strip's number
	 * (none for master and selection addresses) and a number or a text */
	struct Value {
		std::string path;
		int ssid = 0;
		bool is_text = false;
		bool is_int = false;
		double number = 0;
		std::string text;
		bool operator== (Value const& o) const
		{
			return is_text == o.is_text && is_int == o.is_int && number == o.number && text == o.text;
		}
	};

private:
	/* where a datagram came from or goes to, and the socket that serves it */
	struct Peer {
		sockaddr_storage address {};
		socklen_t length = 0;
		int fd = -1;
	};
	struct Client {
		Peer to;
		std::string url;
		/* its messages' sender, and when it was heard from last */
		std::string sender;
		int64_t heard_ns = 0;
	};
	struct Socket {
		int fd;
		Glib::RefPtr<Glib::IOSource> watch;
	};
	typedef std::vector<lo_arg*> Args;

	void session_changed () override;
	void selection_changed () override;
	void periodic () override;

	bool open_server (std::string& why);
	bool open_socket (int family, int port, bool any_host, std::string& why);
	void close_server ();
	bool readable (int fd, Glib::IOCondition);
	/* the hosts' word that a client no longer listens */
	void take_errors (int fd);
	void dispatch_datagram (char* data, size_t size, int depth);
	void dispatch (std::string const& path, std::string const& types, lo_arg** argv, int argc, lo_message msg);
	/* the session's and the editor's requests; false for another address */
	bool dispatch_request (SORREL::Session&, std::string const& path, std::string const& types, lo_arg** argv,
			       int argc, lo_message msg);
	/* a strip's, the master's or the selection's control */
	void dispatch_strip (SORREL::Session&, std::string const& path, std::string const& types, lo_arg** argv,
			     int argc, lo_message msg);

	/* where replies to the message being handled go */
	Peer reply_peer () const;
	void reply (lo_message from, lo_message m, std::string const& path);
	void reply_error (lo_message from, std::string const& path, std::string const& why);
	/* false when the message does not fit a datagram or cannot be sent */
	bool send (Peer const&, std::string const& path, lo_message m);
	static std::string url_of (Peer const&);

	static lo_message message_of (Value const&);
	/* every value feedback tells, by address and strip */
	void current_values (std::map<std::string, Value>&);
	void add_client (lo_message from);
	void remove_client (lo_message from);
	void drop_client (std::vector<Client>::iterator, std::string const& why);
	/* tells one client every value; returns what it told */
	std::map<std::string, Value> tell_all (Peer const&);

	std::atomic<int> _port { default_port };
	std::atomic<int> _reply_port { 0 };
	std::atomic<bool> _network { false };

	/* the home thread's */
	bool _opened = false;
	std::vector<Socket> _sockets;
	/* the sender of the message being handled */
	Peer _from;
	std::vector<char> _datagram;
	std::vector<Client> _clients;
	/* what the clients were told last */
	std::map<std::string, Value> _told;

	mutable std::mutex _status_lock;
	std::string _url;
	std::string _error;
	std::vector<std::string> _client_urls;
};

} // namespace SorrelSurfaces
