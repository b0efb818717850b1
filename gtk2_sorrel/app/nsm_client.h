/* NSM::Client: the protocol side of running under an external session
 * manager over OSC: the announce, the manager's open and save commands
 * with their replies, and the reports of the session's modified state.
 * Only messages from the manager's own address (the host and port that
 * NSM_URL names) are taken; anything else is dropped unanswered.
 * NSM_Client is what the program does on the commands; a save that saved
 * nothing (no session open, or the engine refused to write) is answered
 * "/error" with the protocol's code and the engine's reason.
 *
 * With init, every handler and send runs in the thread that calls check
 * (the GUI thread); check(0) never blocks.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <lo/lo.h>

namespace NSM {

/* An OSC argument sits on a 4-byte boundary, which the lo_arg union (8-byte
 * members) does not promise: read it as bytes, never through the union. */
inline char const*
arg_string (lo_arg const* a)
{
	return reinterpret_cast<char const*> (a);
}

inline int32_t
arg_int (lo_arg const* a)
{
	int32_t v;
	std::memcpy (&v, a, sizeof v);
	return v;
}

class Client
{
public:
	Client ();
	virtual ~Client ();

	int init (char const* url);
	int init_thread (char const* url);
	void start ();
	void stop ();
	void check (int timeout_ms = 0);

	void announce (char const* application_name, char const* capabilities, char const* executable_name);

	void is_dirty ();
	void is_clean ();
	void progress (float fraction);
	void message (int priority, char const* text);
	void broadcast (lo_message msg);

	bool is_active () const { return active; }
	char const* get_client_id () const { return client_id; }
	char const* get_client_path () const { return client_path; }
	char const* get_manager_name () const { return manager_name; }

	/* whether a message comes from the host and port of manager_url */
	bool from_manager (lo_message msg) const;

protected:
	virtual int command_open (char const* name, char const* display_name, char const* client_id,
				  char** out_msg) = 0;
	virtual int command_save (char** out_msg) = 0;
	virtual void command_active (bool) {}
	virtual void command_session_is_loaded () {}
	virtual int command_broadcast (char const*, lo_message) { return -1; }

private:
	char const* manager_url;
	lo_server osc_server;
	lo_server_thread osc_thread;
	lo_address manager_address;
	bool active;
	char* client_id;
	char* manager_name;
	char* client_path;

	std::string manager_host;
	std::string manager_port;

	int remember_manager (char const* url);
	void add_methods ();
	void reply (char const* path, int result, char const* out_msg);

	static int osc_open (char const*, char const*, lo_arg**, int, lo_message, void*);
	static int osc_save (char const*, char const*, lo_arg**, int, lo_message, void*);
	static int osc_session_is_loaded (char const*, char const*, lo_arg**, int, lo_message, void*);
	static int osc_announce_reply (char const*, char const*, lo_arg**, int, lo_message, void*);
	static int osc_error (char const*, char const*, lo_arg**, int, lo_message, void*);
	static int osc_broadcast (char const*, char const*, lo_arg**, int, lo_message, void*);
	/* first in the table: what is not from the manager stops here */
	static int osc_foreign (char const*, char const*, lo_arg**, int, lo_message, void*);
};

} // namespace NSM

class NSM_Client : public NSM::Client
{
public:
	NSM_Client () {}

protected:
	int command_open (char const* name, char const* display_name, char const* client_id, char** out_msg) override;
	int command_save (char** out_msg) override;
};
