/* The OSC surface on a free UDP port, with a liblo client of the test's
 * own: values set and read back, the transport's actions, feedback to the
 * clients that asked for it, and a clear answer to everything that is
 * wrong (unknown addresses, wrong arguments, out-of-range values, bytes
 * that are no OSC) with nothing changed. */
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <lo/lo.h>

#include "sorrel/mute_control.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/solo_control.h"
#include "surface_fixture.h"
#include "surfaces/osc_control_protocol.h"

using namespace SORREL;
using namespace SorrelSurfaces;
using namespace SorrelSurfacesTest;
using SorrelTest::eventually;

namespace {

/* a message as the client got it: its address, then each argument */
typedef std::vector<std::string> Got;

class Client
{
public:
	Client ()
		: server (lo_server_new (nullptr, nullptr))
	{
		lo_server_add_method (server, nullptr, nullptr, &Client::handler, this);
	}
	~Client ()
	{
		if (to) {
			lo_address_free (to);
		}
		lo_server_free (server);
	}
	void aim (int port)
	{
		if (to) {
			lo_address_free (to);
		}
		to = lo_address_new ("127.0.0.1", std::to_string (port).c_str ());
	}
	int port () const { return lo_server_get_port (server); }

	/* a message of ints ('i'), floats ('f') and strings ('s') */
	template <typename... A>
	void send (char const* path, char const* types, A... args)
	{
		lo_message m = lo_message_new ();
		add (m, types, args...);
		lo_send_message_from (to, server, path, m);
		lo_message_free (m);
	}

	/* waits for a message whose first words are these */
	bool wait_for (Got const& start, Got* whole = nullptr)
	{
		return eventually ([&] {
			pump ();
			for (Got const& g : got) {
				if (g.size () >= start.size () &&
				    std::equal (start.begin (), start.end (), g.begin ())) {
					if (whole) {
						*whole = g;
					}
					return true;
				}
			}
			return false;
		});
	}
	void pump ()
	{
		while (lo_server_recv_noblock (server, 0) > 0) {
		}
	}
	void forget () { pump (), got.clear (); }

	lo_server server;
	lo_address to = nullptr;
	std::vector<Got> got;

private:
	static void add (lo_message, char const*) {}
	template <typename T, typename... A>
	static void add (lo_message m, char const* types, T v, A... rest)
	{
		if (*types == 'i') {
			lo_message_add_int32 (m, (int32_t) v);
		} else if (*types == 'f') {
			lo_message_add_float (m, (float) v);
		} else if (*types == 'd') {
			lo_message_add_double (m, (double) v);
		}
		add (m, types + 1, rest...);
	}
	template <typename... A>
	static void add (lo_message m, char const* types, char const* v, A... rest)
	{
		lo_message_add_string (m, v);
		add (m, types + 1, rest...);
	}
	static int handler (char const* path, char const* types, lo_arg** argv, int argc, lo_message, void* self)
	{
		Got g { path };
		/* an argument may lie misaligned for the union: copied out */
		auto value = [&argv] (int i, auto v) {
			std::memcpy (&v, static_cast<void const*> (argv[i]), sizeof v);
			return v;
		};
		for (int i = 0; i < argc; ++i) {
			char buf[64];
			switch (types[i]) {
			case 'i':
				g.push_back (std::to_string (value (i, int32_t ())));
				break;
			case 'h':
				g.push_back (std::to_string (value (i, int64_t ())));
				break;
			case 'f':
				snprintf (buf, sizeof buf, "%.3f", value (i, 0.f));
				g.push_back (buf);
				break;
			case 's':
				g.push_back (reinterpret_cast<char const*> (argv[i]));
				break;
			default:
				g.push_back (std::string ("?") + types[i]);
			}
		}
		static_cast<Client*> (self)->got.push_back (g);
		return 0;
	}
};

class OSCTest : public SurfaceSessionTest
{
protected:
	void SetUp () override
	{
		SurfaceSessionTest::SetUp ();
		if (HasFatalFailure ()) {
			return;
		}
		start_surface ();
	}
	void start_surface ()
	{
		surface.reset (new OSCControlProtocol);
		std::string why;
		/* any free port: the one in the settings may be taken */
		ASSERT_TRUE (surface->set_port (0, why)) << why;
		surface->set_session (session.get ());
		ASSERT_EQ (0u, surface->url ().find ("osc.udp://")) << surface->url ();
		client.aim (port_of (surface->url ()));
	}
	void TearDown () override
	{
		surface.reset ();
		SurfaceSessionTest::TearDown ();
	}
	static int port_of (std::string const& url)
	{
		std::string::size_type const colon = url.rfind (':');
		return atoi (url.c_str () + colon + 1);
	}

	std::unique_ptr<OSCControlProtocol> surface;
	Client client;
};

} // namespace

TEST_F (OSCTest, AStripsValuesAreSetAndReadBack)
{
	boost::shared_ptr<AutomationControl> gain = strip (1)->gain_control ();
	client.send ("/strip/gain", "if", 1, -6.0);
	EXPECT_TRUE (eventually ([&] { return std::fabs (gain->get_value () - 0.50119) < 1e-4; }));
	client.send ("/strip/gain", "i", 1);
	EXPECT_TRUE (client.wait_for ({ "/strip/gain", "1", "-6.000" }));
	client.send ("/strip/fader", "if", 2, 0.0);
	EXPECT_TRUE (eventually ([&] { return strip (2)->gain_control ()->get_value () == 0.0; }));
	client.send ("/strip/gain", "i", 2);
	EXPECT_TRUE (client.wait_for ({ "/strip/gain", "2", "-200.000" })) << "silence";
	client.send ("/strip/pan", "if", 1, 0.25);
	EXPECT_TRUE (eventually ([&] { return strip (1)->pan_azimuth_control ()->get_value () == 0.25; }));
	client.send ("/strip/mute", "ii", 1, 1);
	client.send ("/strip/solo", "ii", 2, 1);
	client.send ("/strip/recenable", "ii", 1, 1);
	EXPECT_TRUE (eventually ([&] { return strip (1)->mute_control ()->get_value () > 0; }));
	EXPECT_TRUE (eventually ([&] { return strip (2)->solo_control ()->get_value () > 0; }));
	EXPECT_TRUE (eventually ([&] { return strip (1)->rec_enable_control ()->get_value () > 0; }));
	for (Got const& g :
	     { Got { "/strip/mute", "1", "1" }, Got { "/strip/solo", "2", "1" }, Got { "/strip/recenable", "1", "1" },
	       Got { "/strip/pan", "1", "0.250" }, Got { "/strip/name", "2", "Two" } }) {
		client.send (g[0].c_str (), "i", atoi (g[1].c_str ()));
		EXPECT_TRUE (client.wait_for (g)) << g[0];
	}
	client.send ("/master/gain", "f", -200.0);
	EXPECT_TRUE (
		eventually ([&] { return session->routes ().master_out ()->gain_control ()->get_value () == 0.0; }));

	client.forget ();
	client.send ("/strip/list", "");
	EXPECT_TRUE (client.wait_for ({ "/strip/count", "2" }));
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "1", "One" }));
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "2", "Two" }));
}

TEST_F (OSCTest, WhatCannotBeDoneIsAnsweredWithWhyAndChangesNothing)
{
	boost::shared_ptr<AutomationControl> gain = strip (1)->gain_control ();
	gain->set_value (1.0, Kiln::Controllable::NoGroup);
	Warnings msgs;
	struct Row {
		char const* path;
		char const* types;
		double a, b;
		char const* why;
	} const rows[] = {
		{ "/strip/bogus", "if", 1, 0.5, "unknown address" },
		{ "/nowhere", "", 0, 0, "unknown address" },
		{ "/strip/fader", "if", 9, 0.5, "there is no strip 9" },
		{ "/strip/fader", "if", 0, 0.5, "a strip's number first" },
		{ "/strip/fader", "ff", 1.5, 0.5, "a strip's number first" },
		{ "/strip/fader", "if", 1, 1.5, "1.5 is outside 0 to 1" },
		{ "/strip/fader", "if", 1, -0.1, "outside 0 to 1" },
		{ "/strip/fader", "iff", 1, 0.5, "expects a strip's number and a position" },
		{ "/strip/gain", "if", 1, 20, "above the fader's top" },
		{ "/strip/gain", "if", 1, NAN, "not nan" },
		/* as absurd as +1e308, which is above the top */
		{ "/strip/gain", "id", 1, -1e308, "below -1000 dB" },
		{ "/strip/mute", "ii", 1, 2, "neither 0 nor 1" },
		{ "/strip/name", "if", 1, 2, "expects a strip's number and no value" },
		{ "/master/pan", "f", 0.5, 0, "unknown address" },
		{ "/select/fader", "f", 0.5, 0, "no strip is selected" },
		{ "/locate", "f", -5, 0, "no sample to locate to" },
		{ "/transport_speed", "f", 100, 0, "outside -8 to 8" },
		{ "/feedback", "i", 3, 0, "expects 0 or 1" },
		{ "/transport_play", "i", 1, 0, "expects no value" },
	};
	for (Row const& r : rows) {
		client.forget ();
		std::string const t = r.types;
		if (t.empty ()) {
			client.send (r.path, "");
		} else if (t.size () == 1) {
			client.send (r.path, r.types, r.a);
		} else if (t.size () == 2) {
			client.send (r.path, r.types, r.a, r.b);
		} else {
			client.send (r.path, r.types, r.a, r.b, r.b);
		}
		Got g;
		ASSERT_TRUE (client.wait_for ({ "/error", r.path }, &g)) << r.path;
		ASSERT_EQ (3u, g.size ()) << r.path;
		EXPECT_NE (std::string::npos, g[2].find (r.why)) << r.path << ": " << g[2];
	}
	/* a string where a number belongs */
	client.forget ();
	client.send ("/strip/fader", "is", 1, "loud");
	EXPECT_TRUE (client.wait_for ({ "/error", "/strip/fader" }));
	EXPECT_EQ (1.0, gain->get_value ());
	EXPECT_EQ (0.0, strip (1)->mute_control ()->get_value ());
	EXPECT_EQ (0.0, session->transport ().transport_speed ());
	EXPECT_NE (std::string::npos, msgs.text ().find ("unknown address")) << msgs.text ();

	/* bytes that are no OSC message: logged, and the server answers on */
	int const s = socket (AF_INET, SOCK_DGRAM, 0);
	ASSERT_GE (s, 0);
	sockaddr_in to {};
	to.sin_family = AF_INET;
	to.sin_port = htons (port_of (surface->url ()));
	to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	char const junk[] = "/strip/fader\0\0\0\0,if";
	for (char const* d : { junk, "garbage without a path" }) {
		ASSERT_GT (sendto (s, d, strlen (d) + (d == junk ? sizeof junk - strlen (d) : 0), 0, (sockaddr*) &to,
				   sizeof to),
			   0);
	}
	close (s);
	client.send ("/strip/name", "i", 1);
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "1", "One" }));
	EXPECT_TRUE (eventually ([&] { return msgs.count ("no OSC") >= 1; })) << msgs.text ();
	EXPECT_EQ (1.0, gain->get_value ());
}

TEST_F (OSCTest, TheTransportGoesThroughTheProgramsActionsAndIsRead)
{
	std::vector<std::string> seen;
	std::mutex m;
	Kiln::ScopedConnection c;
	BasicUI::AccessAction.connect_same_thread (c, [&] (std::string g, std::string n) {
		std::lock_guard<std::mutex> lm (m);
		seen.push_back (g + "/" + n);
	});
	for (char const* p : { "/transport_play", "/transport_stop", "/toggle_roll", "/goto_start", "/goto_end",
			       "/loop_toggle", "/rec_enable_toggle" }) {
		client.send (p, "");
	}
	/* the program says which actions it has: one it has not is an error */
	BasicUI::set_action_finder (
		[] (std::string const& g, std::string const& n) { return g == "Editor" && n == "zoom-to-session"; });
	client.send ("/access_action", "s", "Editor/no-such-action");
	client.send ("/access_action", "s", "Editor/zoom-to-session");
	Got g;
	EXPECT_TRUE (client.wait_for ({ "/error", "/access_action" }, &g));
	ASSERT_EQ (3u, g.size ());
	EXPECT_EQ ("the program has no action \"Editor/no-such-action\"", g[2]);
	EXPECT_TRUE (eventually ([&] {
		std::lock_guard<std::mutex> lm (m);
		return seen.size () == 8;
	}));
	BasicUI::set_action_finder (nullptr);
	{
		std::lock_guard<std::mutex> lm (m);
		EXPECT_EQ ((std::vector<std::string> { "Transport/Roll", "Transport/Stop", "Transport/ToggleRoll",
						       "Transport/GotoStart", "Transport/GotoEnd", "Transport/Loop",
						       "Transport/Record", "Editor/zoom-to-session" }),
			   seen);
	}
	/* the views' requests */
	Kiln::ScopedConnectionList vc;
	std::atomic<int> ups { 0 }, view { -1 };
	std::atomic<float> scrolled { 0 };
	ControlProtocol::StepTracksUp.connect_same_thread (vc, [&] () { ++ups; });
	ControlProtocol::GotoView.connect_same_thread (vc, [&] (uint32_t v) { view = (int) v; });
	ControlProtocol::ScrollTimeline.connect_same_thread (vc, [&] (float f) { scrolled = f; });
	client.send ("/step_tracks_up", "");
	client.send ("/goto_view", "i", 2);
	client.send ("/scroll_timeline", "f", 0.5);
	EXPECT_TRUE (eventually ([&] { return ups == 1 && view == 2 && scrolled == 0.5f; }));

	client.send ("/locate", "f", 48000.0);
	EXPECT_TRUE (eventually ([&] { return session->transport ().transport_sample () == 48000; }));
	client.send ("/transport_frame", "");
	EXPECT_TRUE (client.wait_for ({ "/transport_frame", "48000" }));
	client.send ("/transport_speed", "f", 1.0);
	EXPECT_TRUE (eventually ([&] { return session->transport ().transport_speed () == 1.0; }));
	client.send ("/transport_speed", "");
	EXPECT_TRUE (client.wait_for ({ "/transport_speed", "1.000" }));
	session->transport ().request_stop ();
}

TEST_F (OSCTest, FeedbackGoesToTheClientsThatAskedUntilTheyStop)
{
	Client other;
	other.aim (port_of (surface->url ()));
	client.send ("/feedback", "i", 1);
	/* everything at once first */
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "2", "Two" }));
	EXPECT_TRUE (client.wait_for ({ "/strip/mute", "1", "0" }));
	EXPECT_TRUE (client.wait_for ({ "/transport_speed", "0.000" }));
	EXPECT_TRUE (eventually ([&] { return surface->clients ().size () == 1; }));
	/* once: the next looks tell only what changed */
	std::this_thread::sleep_for (std::chrono::milliseconds (5 * Surface::feedback_interval));
	client.pump ();
	EXPECT_EQ (1, std::count (client.got.begin (), client.got.end (), Got { "/strip/name", "2", "Two" }));
	client.forget ();
	strip (1)->mute_control ()->set_value (1, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (client.wait_for ({ "/strip/mute", "1", "1" }));

	/* the selection's strip */
	StripableNotificationListPtr sl (new StripableNotificationList);
	sl->push_back (strip (2));
	surface->stripable_selection_changed (sl);
	EXPECT_TRUE (client.wait_for ({ "/select/name", "Two" }));
	client.send ("/select/fader", "f", 0.0);
	EXPECT_TRUE (eventually ([&] { return strip (2)->gain_control ()->get_value () == 0.0; }));

	/* a client that did not ask is told nothing but its replies */
	other.pump ();
	EXPECT_TRUE (other.got.empty ());

	client.send ("/feedback", "i", 0);
	EXPECT_TRUE (eventually ([&] { return surface->clients ().empty (); }));
	client.forget ();
	strip (1)->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
	std::this_thread::sleep_for (std::chrono::milliseconds (5 * Surface::feedback_interval));
	client.pump ();
	EXPECT_TRUE (client.got.empty ());
}

TEST_F (OSCTest, RepliesGoToTheReplyPortOfTheSendersHostWhenOneIsSet)
{
	Client listener;
	surface->set_reply_port (listener.port ());
	client.send ("/strip/name", "i", 1);
	EXPECT_TRUE (listener.wait_for ({ "/strip/name", "1", "One" }));
	client.pump ();
	EXPECT_TRUE (client.got.empty ());
}

TEST_F (OSCTest, APortThatIsTakenLeavesTheServerOffWithTheReason)
{
	OSCControlProtocol second;
	std::string why;
	EXPECT_FALSE (second.set_port (port_of (surface->url ()), why));
	EXPECT_FALSE (why.empty ());
	EXPECT_EQ (why, second.error ());
	EXPECT_TRUE (second.url ().empty ());
	EXPECT_FALSE (second.set_port (70000, why));
	EXPECT_TRUE (second.set_port (0, why)) << why;
	EXPECT_FALSE (second.url ().empty ());
	EXPECT_TRUE (second.error ().empty ());
}

TEST_F (OSCTest, AFloodOfMessagesIsTakenInBatchesAndEndsAtTheLastValue)
{
	boost::shared_ptr<AutomationControl> pan = strip (1)->pan_azimuth_control ();
	for (int i = 0; i < 5000; ++i) {
		client.send ("/strip/pan", "if", 1, (i % 100) / 100.0);
	}
	/* what the socket could not hold is lost on the way (UDP): the last
	 * value is sent again until it is taken */
	int tries = 0;
	EXPECT_TRUE (eventually ([&] {
		if (tries++ % 100 == 0) {
			client.send ("/strip/pan", "if", 1, 0.75);
		}
		return pan->get_value () == 0.75f;
	}));
	/* and the surface answers still: a question the full socket lost on
	 * the way is asked again */
	tries = 0;
	EXPECT_TRUE (eventually ([&] {
		if (tries++ % 100 == 0) {
			client.send ("/strip/name", "i", 2);
		}
		client.pump ();
		return std::find (client.got.begin (), client.got.end (), Got { "/strip/name", "2", "Two" }) !=
		       client.got.end ();
	}));
}

namespace {

/* the local addresses (as the kernel lists them, in hex) that UDP
 * sockets on this port are bound to */
std::set<std::string>
bound_addresses (int port)
{
	std::set<std::string> r;
	char want[8];
	snprintf (want, sizeof want, "%04X", port);
	for (char const* table : { "/proc/net/udp", "/proc/net/udp6" }) {
		std::ifstream f (table);
		std::string line;
		std::getline (f, line);
		while (std::getline (f, line)) {
			std::istringstream is (line);
			std::string slot, local;
			is >> slot >> local;
			std::string::size_type const colon = local.rfind (':');
			if (colon != std::string::npos && local.substr (colon + 1) == want) {
				r.insert (local.substr (0, colon));
			}
		}
	}
	return r;
}

} // namespace

/* Only this computer reaches the server unless its settings open it to
 * the network, which is kept with them. */
TEST_F (OSCTest, TheServerListensOnTheLoopbackUnlessOpenedToTheNetwork)
{
	int const port = port_of (surface->url ());
	EXPECT_FALSE (surface->network ());
	EXPECT_EQ (0u, surface->url ().find ("osc.udp://127.0.0.1:")) << surface->url ();
	std::set<std::string> const loopback = bound_addresses (port);
	EXPECT_TRUE (loopback.count ("0100007F")) << "127.0.0.1";
	for (std::string const& a : loopback) {
		EXPECT_TRUE (a == "0100007F" || a == "00000000000000000000000001000000") << a << " is no loopback";
	}

	std::string why;
	ASSERT_TRUE (surface->set_network (true, why)) << why;
	int const open = port_of (surface->url ());
	std::set<std::string> const any = bound_addresses (open);
	EXPECT_TRUE (any.count ("00000000") || any.count ("00000000000000000000000000000000"));
	client.aim (open);
	client.send ("/strip/name", "i", 1);
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "1", "One" })) << "the loopback still reaches it";

	XMLNode& state = surface->get_state ();
	OSCControlProtocol again;
	again.set_state (state, 0);
	EXPECT_TRUE (again.network ());
	delete &state;
	ASSERT_TRUE (surface->set_network (false, why)) << why;
	EXPECT_TRUE (bound_addresses (port_of (surface->url ())).count ("0100007F"));
}

/* Clients that asked for feedback and went (their socket closed) lose
 * their places, and clients that keep their places without a word are
 * made room for, the one heard from longest ago told so: no number of
 * datagrams keeps a new client out. */
TEST_F (OSCTest, NoClientsThatWentOrKeepSilentLockTheOthersOut)
{
	{
		std::vector<std::unique_ptr<Client>> gone;
		for (size_t i = 0; i < OSCControlProtocol::max_clients; ++i) {
			gone.emplace_back (new Client);
			gone.back ()->aim (port_of (surface->url ()));
			gone.back ()->send ("/feedback", "i", 1);
		}
		EXPECT_TRUE (
			eventually ([&] { return surface->clients ().size () == OSCControlProtocol::max_clients; }));
	}
	/* what is told them next, their hosts answer that no one listens */
	strip (1)->mute_control ()->set_value (1, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (eventually ([&] { return surface->clients ().empty (); })) << "their hosts said they are gone";
	client.send ("/feedback", "i", 1);
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "2", "Two" }));

	std::vector<std::unique_ptr<Client>> silent;
	for (size_t i = 1; i < OSCControlProtocol::max_clients; ++i) {
		silent.emplace_back (new Client);
		silent.back ()->aim (port_of (surface->url ()));
		silent.back ()->send ("/feedback", "i", 1);
		ASSERT_TRUE (silent.back ()->wait_for ({ "/strip/name", "2", "Two" }));
	}
	/* the first client speaks again: the second oldest is heard from longest ago */
	client.send ("/strip/name", "i", 1);
	ASSERT_TRUE (client.wait_for ({ "/strip/name", "1", "One" }));
	Client late;
	late.aim (port_of (surface->url ()));
	late.send ("/feedback", "i", 1);
	EXPECT_TRUE (late.wait_for ({ "/strip/name", "2", "Two" }));
	Got g;
	EXPECT_TRUE (silent.front ()->wait_for ({ "/error", "/feedback" }, &g));
	EXPECT_EQ (OSCControlProtocol::max_clients, surface->clients ().size ());
	client.pump ();
	EXPECT_EQ (0, std::count_if (client.got.begin (), client.got.end (),
				     [] (Got const& x) { return x[0] == "/error"; }));
}

/* A name too long for one datagram is told cut to what fits, in replies,
 * the list and feedback alike. */
TEST_F (OSCTest, AStripsNameTooLongForADatagramIsToldCut)
{
	std::string const name (100000, 'n');
	boost::shared_ptr<Route> one = strip (1);
	/* renamed before the surface's thread starts: the strip's name is
	 * the editor's to change, and a datagram orders nothing the thread
	 * checker can see */
	surface.reset ();
	ASSERT_TRUE (one->set_name (name));
	ASSERT_EQ (name.size (), one->name ().size ());
	start_surface ();
	Got g;
	client.send ("/strip/name", "i", 1);
	ASSERT_TRUE (client.wait_for ({ "/strip/name", "1" }, &g));
	ASSERT_EQ (3u, g.size ());
	EXPECT_GT (g[2].size (), 60000u);
	EXPECT_EQ (0u, name.find (g[2]));
	client.forget ();
	client.send ("/strip/list", "");
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "2", "Two" }));
	EXPECT_TRUE (client.wait_for ({ "/strip/name", "1" }, &g));
	EXPECT_EQ (0u, name.find (g[2]));
}
