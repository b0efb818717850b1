/*
 * Speaks OSC with a session manager: it takes the manager's host, port and protocol from a URL,
 * opens a server for the answers, and turns incoming messages into virtual command calls whose
 * results go back as replies. One of init or init_thread comes first, then announce; the manager's
 * reply to that sets active and manager_address, which the later sends depend on. Incoming
 * messages pass a source check before the other handlers see them. NSM_Client fills in open and
 * save, and gathers the errors raised during a save to send them as the reason.
 */
#include "app/nsm_client.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "guikit/application.h"
#include "kiln/error.h"
#include "kiln/receiver.h"
#include "sorrel/session.h"

#include "app/sorrel_ui.h"
#include "config/command_line.h"

namespace NSM {

namespace {

/* the numeric addresses a host name stands for */
bool
host_has_address (std::string const& host, std::string const& numeric)
{
	struct addrinfo hints;
	// getaddrinfo requires the unused hint fields to be zero. AF_UNSPEC admits both IPv4 and IPv6,
	// and naming one socket type avoids the same address being listed once per type.
	memset (&hints, 0, sizeof (hints));
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_DGRAM;
	struct addrinfo* found = 0;
	// A name that cannot be resolved counts as no match. There is no list to free in that case.
	if (getaddrinfo (host.c_str (), 0, &hints, &found) != 0) {
		return false;
	}
	bool match = false;
	for (struct addrinfo* a = found; a && !match; a = a->ai_next) {
		char text[NI_MAXHOST];
		if (getnameinfo (a->ai_addr, a->ai_addrlen, text, sizeof (text), 0, 0, NI_NUMERICHOST) == 0) {
			match = numeric == text;
		}
	}
	freeaddrinfo (found);
	return match;
}

char*
copy_of (char const* s)
{
	// strdup must not be given null, so null stays null. The copy belongs to the caller and is
	// released with free.
	return s ? strdup (s) : 0;
}

} // namespace

Client::Client ()
	: manager_url ("")
	, osc_server (0)
	, osc_thread (0)
	, manager_address (0)
	, active (false)
	, client_id (0)
	, manager_name (0)
	, client_path (0)
{
}

Client::~Client ()
{
	// A server obtained from a server thread is owned by that thread and goes with it, so
	// osc_server is freed by itself only when init made it. Stopping first ensures no handler is
	// running on this object.
	if (osc_thread) {
		lo_server_thread_stop (osc_thread);
		lo_server_thread_free (osc_thread);
	} else if (osc_server) {
		lo_server_free (osc_server);
	}
	if (manager_address) {
		lo_address_free (manager_address);
	}
	free (client_id);
	free (manager_name);
	free (client_path);
}

int
Client::remember_manager (char const* url)
{
	// Only the pointer is kept and announce reads it again, so the caller's text must stay valid
	// as long as the client is used.
	manager_url = url;
	lo_address addr = lo_address_new_from_url (url);
	if (!addr) {
		return -1;
	}
	const int proto = lo_address_get_protocol (addr);
	// The strings returned by liblo belong to addr, so they are copied before it is freed. A
	// missing part becomes an empty string, since std::string cannot be built from null.
	manager_host = lo_address_get_hostname (addr) ? lo_address_get_hostname (addr) : "";
	manager_port = lo_address_get_port (addr) ? lo_address_get_port (addr) : "";
	lo_address_free (addr);
	return proto;
}

int
Client::init (char const* url)
{
	const int proto = remember_manager (url);
	if (proto < 0) {
		return -1;
	}
	// A null port lets liblo pick a free one. The protocol is the manager's, so that this server
	// can also be the sender of messages to it.
	osc_server = lo_server_new_with_proto (0, proto, 0);
	if (!osc_server) {
		return -1;
	}
	add_methods ();
	return 0;
}

int
Client::init_thread (char const* url)
{
	const int proto = remember_manager (url);
	if (proto < 0) {
		return -1;
	}
	// The thread is only created here and handles nothing until start is called. If a later step
	// fails, the destructor still frees what was made.
	osc_thread = lo_server_thread_new_with_proto (0, proto, 0);
	osc_server = osc_thread ? lo_server_thread_get_server (osc_thread) : 0;
	if (!osc_thread || !osc_server) {
		return -1;
	}
	add_methods ();
	return 0;
}

void
Client::add_methods ()
{
	// liblo tries methods in the order they were added, and a null path and type match everything.
	// A handler returning non-zero passes the message on, so osc_foreign must stay first and the
	// catch-all osc_broadcast last.
	lo_server_add_method (osc_server, 0, 0, &Client::osc_foreign, this);
	lo_server_add_method (osc_server, "/error", "sis", &Client::osc_error, this);
	lo_server_add_method (osc_server, "/reply", "ssss", &Client::osc_announce_reply, this);
	lo_server_add_method (osc_server, "/nsm/client/open", "sss", &Client::osc_open, this);
	lo_server_add_method (osc_server, "/nsm/client/save", "", &Client::osc_save, this);
	lo_server_add_method (osc_server, "/nsm/client/session_is_loaded", "", &Client::osc_session_is_loaded, this);
	lo_server_add_method (osc_server, 0, 0, &Client::osc_broadcast, this);
}

void
Client::start ()
{
	if (osc_thread) {
		lo_server_thread_start (osc_thread);
	}
}

void
Client::stop ()
{
	if (osc_thread) {
		lo_server_thread_stop (osc_thread);
	}
}

void
Client::check (int timeout_ms)
{
	if (!osc_server) {
		return;
	}
	// Waits once for the first message, then handles all that are queued, so a rarely made call
	// does not leave a backlog.
	if (lo_server_wait (osc_server, timeout_ms)) {
		while (lo_server_recv_noblock (osc_server, 0)) {
		}
	}
}

bool
Client::from_manager (lo_message msg) const
{
	lo_address src = lo_message_get_source (msg);
	if (!src || !lo_address_get_hostname (src) || !lo_address_get_port (src)) {
		return false;
	}
	// The port is compared first, so that a host name is looked up only for messages from the
	// right port.
	if (manager_port != lo_address_get_port (src)) {
		return false;
	}
	const std::string host = lo_address_get_hostname (src);
	// The source may be given in numeric form while the URL holds a name: localhost then matches
	// through its resolved loopback address.
	return host == manager_host || host_has_address (manager_host, host);
}

void
Client::announce (char const* application_name, char const* capabilities, char const* executable_name)
{
	lo_address to = lo_address_new_from_url (manager_url);
	if (!to) {
		return;
	}
	// Sending from osc_server makes its port the source of the message, so the manager's answer
	// arrives where the handlers are. The cast keeps the process id in step with the last i of the
	// type string.
	lo_send_from (to, osc_server, LO_TT_IMMEDIATE, "/nsm/server/announce", "sssiii", application_name, capabilities,
		      executable_name, 1, 0, (int) getpid ());
	lo_address_free (to);
}

void
Client::is_dirty ()
{
	if (active) {
		lo_send_from (manager_address, osc_server, LO_TT_IMMEDIATE, "/nsm/client/is_dirty", "");
	}
}

void
Client::is_clean ()
{
	if (active) {
		lo_send_from (manager_address, osc_server, LO_TT_IMMEDIATE, "/nsm/client/is_clean", "");
	}
}

void
Client::progress (float fraction)
{
	if (active) {
		lo_send_from (manager_address, osc_server, LO_TT_IMMEDIATE, "/nsm/client/progress", "f", fraction);
	}
}

void
Client::message (int priority, char const* text)
{
	if (active) {
		lo_send_from (manager_address, osc_server, LO_TT_IMMEDIATE, "/nsm/client/message", "is", priority,
			      text);
	}
}

void
Client::broadcast (lo_message msg)
{
	if (active) {
		lo_send_message_from (manager_address, osc_server, "/nsm/server/broadcast", msg);
	}
}

void
Client::reply (char const* path, int result, char const* out_msg)
{
	// Tests the address and not active: a command is still answered after an announce error has
	// cleared active, but not before the first announce reply has supplied an address.
	if (!manager_address) {
		return;
	}
	// A save that returns -6 goes out as /error with the path, -6 and the text; a result of 0 goes
	// out as /reply with "OK", and out_msg is not sent.
	if (result) {
		lo_send_from (manager_address, osc_server, LO_TT_IMMEDIATE, "/error", "sis", path, result,
			      out_msg ? out_msg : "");
	} else {
		lo_send_from (manager_address, osc_server, LO_TT_IMMEDIATE, "/reply", "ss", path, "OK");
	}
}

int
Client::osc_foreign (char const*, char const*, lo_arg**, int, lo_message msg, void* user_data)
{
	/* 0: taken (and dropped) here; 1: on to the real handlers */
	return static_cast<Client*> (user_data)->from_manager (msg) ? 1 : 0;
}

int
Client::osc_open (char const*, char const*, lo_arg** argv, int, lo_message, void* user_data)
{
	Client* c = static_cast<Client*> (user_data);
	// The argument texts lie inside the message, which does not outlive the handler, hence the
	// copies. Pointers got earlier from get_client_id or get_client_path end here.
	free (c->client_id);
	free (c->client_path);
	c->client_id = copy_of (arg_string (argv[2]));
	c->client_path = copy_of (arg_string (argv[0]));
	char* out_msg = 0;
	const int r = c->command_open (arg_string (argv[0]), arg_string (argv[1]), arg_string (argv[2]), &out_msg);
	c->reply ("/nsm/client/open", r, out_msg);
	free (out_msg);
	return 0;
}

int
Client::osc_save (char const*, char const*, lo_arg**, int, lo_message, void* user_data)
{
	Client* c = static_cast<Client*> (user_data);
	char* out_msg = 0;
	const int r = c->command_save (&out_msg);
	c->reply ("/nsm/client/save", r, out_msg);
	free (out_msg);
	return 0;
}

int
Client::osc_session_is_loaded (char const*, char const*, lo_arg**, int, lo_message, void* user_data)
{
	static_cast<Client*> (user_data)->command_session_is_loaded ();
	return 0;
}

int
Client::osc_announce_reply (char const*, char const*, lo_arg** argv, int, lo_message msg, void* user_data)
{
	Client* c = static_cast<Client*> (user_data);
	// A reply names the command it answers in its first argument. One for another command returns
	// -1 and so travels on to osc_broadcast.
	if (strcmp (arg_string (argv[0]), "/nsm/server/announce")) {
		return -1;
	}
	c->active = true;
	free (c->manager_name);
	c->manager_name = copy_of (arg_string (argv[2]));
	if (c->manager_address) {
		lo_address_free (c->manager_address);
	}
	// The source address belongs to the message, so a separate one is built from its URL text,
	// which liblo allocates and the caller frees.
	char* url = lo_address_get_url (lo_message_get_source (msg));
	c->manager_address = lo_address_new_from_url (url);
	free (url);
	c->command_active (true);
	return 0;
}

int
Client::osc_error (char const*, char const*, lo_arg** argv, int, lo_message, void* user_data)
{
	Client* c = static_cast<Client*> (user_data);
	if (strcmp (arg_string (argv[0]), "/nsm/server/announce")) {
		return -1;
	}
	c->active = false;
	c->command_active (false);
	return 0;
}

int
Client::osc_broadcast (char const* path, char const*, lo_arg**, int, lo_message msg, void* user_data)
{
	return static_cast<Client*> (user_data)->command_broadcast (path, msg);
}

} // namespace NSM

int
NSM_Client::command_open (char const* name, char const*, char const* client_id, char**)
{
	SORREL_COMMAND_LINE::backend_client_name = client_id;
	Guikit::Application::instance ()->request_open (name);
	return 0;
}

namespace {

/* the protocol's codes of a failed command */
int const nsm_error_general = -1;
int const nsm_error_no_session_open = -6;

/* the errors told in this thread while it lives: why a save failed */
class ErrorsOfThisThread : public Receiver
{
public:
	ErrorsOfThisThread ()
		: _thread (std::this_thread::get_id ())
	{
		listen_to (Kiln::error);
	}
	// Hanging up here, while the lock and the text still exist, keeps a late message from reaching
	// members already destroyed.
	~ErrorsOfThisThread () override { hangup (); }

	std::string text () const
	{
		std::lock_guard<std::mutex> l (_lock);
		return _text;
	}

protected:
	void receive (Transmitter::Channel, char const* msg) override
	{
		// An error from another thread is unrelated to the save and must not be reported as its
		// cause.
		if (std::this_thread::get_id () != _thread) {
			return;
		}
		std::lock_guard<std::mutex> l (_lock);
		_text += (_text.empty () ? "" : "; ") + std::string (msg);
	}

private:
	std::thread::id const _thread;
	mutable std::mutex _lock;
	std::string _text;
};

} // namespace

int
NSM_Client::command_save (char** out_msg)
{
	/* a save that wrote nothing must not be answered as done: the
	 * manager would take the session as kept */
	SORREL_UI* ui = SORREL_UI::instance ();
	SORREL::Session* s = ui->current_session ();
	if (!s) {
		*out_msg = strdup ("No session is open: nothing was saved.");
		return nsm_error_no_session_open;
	}
	// Must exist before the save starts, as it hears only errors sent during its lifetime. When
	// deletion is in progress no save is tried, so the general text is normally the answer.
	ErrorsOfThisThread errors;
	if (s->deletion_in_progress () || ui->save_state_canfail ("", false) != 0) {
		std::string const why = errors.text ();
		*out_msg = strdup ((why.empty () ? std::string ("The session was not saved.") : why).c_str ());
		return nsm_error_general;
	}
	return 0;
}
