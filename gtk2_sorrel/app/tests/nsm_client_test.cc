/* The session-manager client against a manager of the test's own (a
 * liblo server on the loopback): the announce and its reply, the open and
 * save commands with their replies, the modified-state reports, and
 * commands from any other address dropped unanswered; an open that comes
 * before the program listens for documents waits for it. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>
#include <unistd.h>

#include <lo/lo.h>

#include "guikit/application.h"

#include "app/nsm_client.h"
#include "config/command_line.h"

namespace {

// One received message, with its arguments turned into text so that whole messages can be compared
// as lists of strings.
struct Seen {
	std::string path;
	std::vector<std::string> strings;
};

/* a manager: it notes every message it gets */
struct FakeManager {
	// Stands in for the session manager on a socket of its own. Messages arrive only while pump
	// runs, since no thread serves the socket, and the first one tells it where the client is;
	// until then client is null and nothing can be sent to it.
	lo_server server;
	std::vector<Seen> seen;
	lo_address client = 0;

	FakeManager ()
	{
		// A null port lets liblo choose a free one, so the address is known only by asking url
		// afterwards.
		server = lo_server_new_with_proto (0, LO_UDP, 0);
		// A null path and a null type string match whatever arrives. The server keeps this
		// pointer, so the object must stay where it was constructed.
		lo_server_add_method (server, 0, 0, &FakeManager::note, this);
	}
	~FakeManager ()
	{
		if (client) {
			lo_address_free (client);
		}
		lo_server_free (server);
	}
	// The string from liblo is allocated for the caller, so it is copied and then freed here.
	std::string url () const
	{
		char* u = lo_server_get_url (server);
		std::string r (u);
		free (u);
		return r;
	}
	void pump ()
	{
		// Takes messages until 20 ms pass without one, so several that are already queued are
		// noted in a single call.
		while (lo_server_recv_noblock (server, 20) > 0) {
		}
	}
	static int note (char const* path, char const* types, lo_arg** argv, int argc, lo_message msg, void* data)
	{
		FakeManager* m = static_cast<FakeManager*> (data);
		Seen s { path, {} };
		for (int i = 0; i < argc; ++i) {
			// An integer 3 becomes "3" and a string stays as it is; an argument of another type
			// leaves a "?" so that the positions of the rest still match.
			s.strings.push_back (types[i] == 's'   ? std::string (NSM::arg_string (argv[i]))
					     : types[i] == 'i' ? std::to_string (NSM::arg_int (argv[i]))
							       : "?");
		}
		m->seen.push_back (s);
		// Only the first sender is remembered. The source address belongs to the message, so an
		// own copy is made through its URL, and the destructor frees it.
		if (!m->client) {
			char* u = lo_address_get_url (lo_message_get_source (msg));
			m->client = lo_address_new_from_url (u);
			free (u);
		}
		// Zero tells liblo that the message has been handled.
		return 0;
	}
	std::vector<std::string> paths () const
	{
		std::vector<std::string> r;
		for (Seen const& s : seen) {
			r.push_back (s.path);
		}
		return r;
	}
};

// Records the commands that get through. Setting save_result to something other than 0 makes the
// next save fail with that code and a message, while saved still counts the attempt.
struct TestClient : public NSM::Client {
	int opened = 0, saved = 0;
	std::string opened_name;
	int save_result = 0;
	int command_open (char const* name, char const*, char const*, char**) override
	{
		++opened;
		opened_name = name;
		return 0;
	}
	int command_save (char** out_msg) override
	{
		++saved;
		if (save_result) {
			*out_msg = strdup ("disk full");
		}
		return save_result;
	}
};

} // namespace

TEST (NsmClient, TheManagerDrivesTheClientAndNoOneElseDoes)
{
	FakeManager manager;
	TestClient client;
	/* kept, as the environment keeps NSM_URL */
	const std::string url = manager.url ();
	ASSERT_EQ (client.init (url.c_str ()), 0);

	client.announce ("MartenZeta", ":dirty:", "sorrel6");
	manager.pump ();
	ASSERT_EQ (manager.paths (), std::vector<std::string> { "/nsm/server/announce" });
	// The last three arguments are sent as integers and compared here as text; the final one is
	// the id of this process.
	EXPECT_EQ (manager.seen[0].strings, (std::vector<std::string> { "MartenZeta", ":dirty:", "sorrel6", "1", "0",
									std::to_string (getpid ()) }));

	/* not told yet: nothing reported */
	client.is_dirty ();
	// The count below stays at 1, the announce alone: a client whose announce has not been
	// answered keeps its modified state to itself.
	manager.pump ();
	EXPECT_EQ (manager.seen.size (), 1u);

	/* a stranger on another port, answering and commanding first */
	lo_server stranger = lo_server_new_with_proto (0, LO_UDP, 0);
	// The content has the form of a genuine reply. What differs is the socket it is sent from, and
	// so the source address the client sees.
	lo_send_from (manager.client, stranger, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce", "hi", "Fake",
		      ":");
	lo_send_from (manager.client, stranger, LO_TT_IMMEDIATE, "/nsm/client/open", "sss", "/tmp/evil", "Evil",
		      "nEVIL");
	lo_send_from (manager.client, stranger, LO_TT_IMMEDIATE, "/nsm/client/save", "");
	client.check (50);
	client.check (50);
	// Had the forged reply been accepted, the client would now be active, and the counters would
	// show whether the commands had run.
	EXPECT_FALSE (client.is_active ());
	EXPECT_EQ (client.opened, 0);
	EXPECT_EQ (client.saved, 0);
	EXPECT_FALSE (client.get_client_id ());
	while (lo_server_recv_noblock (stranger, 20) > 0) {
	}
	lo_server_free (stranger);

	/* the manager itself */
	lo_send_from (manager.client, manager.server, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce",
		      "welcome", "Fake Manager", ":server-control:");
	client.check (200);
	EXPECT_TRUE (client.is_active ());
	EXPECT_STREQ (client.get_manager_name (), "Fake Manager");

	lo_send_from (manager.client, manager.server, LO_TT_IMMEDIATE, "/nsm/client/open", "sss", "/tmp/s/Song", "Song",
		      "nABCD");
	// The reply has made the client active, so this open is carried out; its third argument
	// becomes the client id.
	client.check (200);
	EXPECT_EQ (client.opened, 1);
	EXPECT_EQ (client.opened_name, "/tmp/s/Song");
	EXPECT_STREQ (client.get_client_id (), "nABCD");

	lo_send_from (manager.client, manager.server, LO_TT_IMMEDIATE, "/nsm/client/save", "");
	client.check (200);
	// From here command_save returns 3, and the client has to answer with an error carrying that
	// code and the text, not with a reply.
	client.save_result = 3;
	lo_send_from (manager.client, manager.server, LO_TT_IMMEDIATE, "/nsm/client/save", "");
	client.check (200);
	EXPECT_EQ (client.saved, 2);

	// The same call that sent nothing before the handshake now produces a message.
	client.is_dirty ();
	client.is_clean ();
	manager.pump ();
	// Index 0 is the announce, 1 the answer to the open, 2 that to the good save and 3 that to the
	// failing one; the checks below rely on this order.
	ASSERT_EQ (manager.paths (), (std::vector<std::string> { "/nsm/server/announce", "/reply", "/reply", "/error",
								 "/nsm/client/is_dirty", "/nsm/client/is_clean" }));
	EXPECT_EQ (manager.seen[1].strings, (std::vector<std::string> { "/nsm/client/open", "OK" }));
	EXPECT_EQ (manager.seen[2].strings, (std::vector<std::string> { "/nsm/client/save", "OK" }));
	EXPECT_EQ (manager.seen[3].strings, (std::vector<std::string> { "/nsm/client/save", "3", "disk full" }));
}

TEST (NsmClient, AnUnusableManagerAddressFailsTheStart)
{
	TestClient client;
	EXPECT_EQ (client.init ("not a url"), -1);
}

/* The manager opens during the handshake, before the start-up has
 * anything that loads documents: the request waits and goes, once, to
 * the first listener. */
TEST (NsmClient, AnOpenBeforeAnyoneListensGoesToTheFirstListener)
{
	Guikit::Application* app = Guikit::Application::instance ();
	// The application object is one per process, so a listener left connected by another test
	// would take the request at once and nothing would wait.
	ASSERT_TRUE (app->ShouldLoad.empty ()) << "this test needs the program not yet listening";

	FakeManager manager;
	NSM_Client client;
	const std::string url = manager.url ();
	ASSERT_EQ (client.init (url.c_str ()), 0);
	client.announce ("MartenZeta", ":dirty:", "sorrel6");
	manager.pump ();
	// The address was taken from the announce in note; without it there is nowhere to send the
	// reply and the command.
	ASSERT_TRUE (manager.client);
	lo_send_from (manager.client, manager.server, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce",
		      "welcome", "Fake Manager", ":");
	lo_send_from (manager.client, manager.server, LO_TT_IMMEDIATE, "/nsm/client/open", "sss",
		      "/tmp/nsm/Song/MartenZeta.nWXYZ", "Song", "nWXYZ");
	// Two messages are waiting, the reply and then the open, and the open counts only once the
	// reply has made the manager known.
	client.check (200);
	client.check (200);
	ASSERT_STREQ (client.get_client_id (), "nWXYZ");
	// The client id also becomes the backend client name, which is a global and is therefore
	// cleared at the end of the test.
	EXPECT_EQ (SORREL_COMMAND_LINE::backend_client_name, "nWXYZ");
	manager.pump ();
	// Announce and reply make two: the open is answered with OK although its path has not reached
	// a listener yet.
	ASSERT_EQ (manager.seen.size (), 2u);
	EXPECT_EQ (manager.seen[1].strings, (std::vector<std::string> { "/nsm/client/open", "OK" }));

	std::vector<std::string> first, second;
	// The waiting path is delivered inside connect_open itself, so the vector is filled by the
	// time the call returns.
	sigc::connection a = app->connect_open ([&first] (std::string p) { first.push_back (p); });
	EXPECT_EQ (first, std::vector<std::string> { "/tmp/nsm/Song/MartenZeta.nWXYZ" });
	sigc::connection b = app->connect_open ([&second] (std::string p) { second.push_back (p); });
	EXPECT_TRUE (second.empty ()) << "handed on once";

	/* with someone listening a request goes straight to every listener */
	app->request_open ("/tmp/other");
	// The first listener now has the held path and this one, the second just this one.
	EXPECT_EQ (first.size (), 2u);
	EXPECT_EQ (second, std::vector<std::string> { "/tmp/other" });
	// With both gone the program is again without a listener, which brings back the waiting state
	// for the next requests.
	a.disconnect ();
	b.disconnect ();

	/* a later early request replaces the one before it */
	app->request_open ("/tmp/one");
	app->request_open ("/tmp/two");
	std::vector<std::string> late;
	sigc::connection c = app->connect_open ([&late] (std::string p) { late.push_back (p); });
	EXPECT_EQ (late, std::vector<std::string> { "/tmp/two" });
	c.disconnect ();
	SORREL_COMMAND_LINE::backend_client_name.clear ();
}
