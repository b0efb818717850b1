/* The video server's status and docroot checks against a small HTTP
 * server of the test's own, and the search for the video monitor and the
 * video server with their version checks against fake programs. */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "video/tests/video_fixture.h"
#include "video/video_file_info.h"

using namespace video_test;

namespace {

/* answers every GET with one fixed body and keeps the request paths */
class FakeServer
{
public:
	// Port 0 lets the kernel pick a free port, and getsockname () reads back which one it took.
	// listen () runs before the thread starts, so a client that connects right after construction
	// is queued, not refused.
	explicit FakeServer (std::string body)
		: _body (std::move (body))
	{
		_fd = socket (AF_INET, SOCK_STREAM, 0);
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
		bind (_fd, (sockaddr*) &a, sizeof (a));
		socklen_t len = sizeof (a);
		getsockname (_fd, (sockaddr*) &a, &len);
		_port = ntohs (a.sin_port);
		listen (_fd, 8);
		_thread = std::thread ([this] () { serve (); });
	}
	~FakeServer ()
	{
		// The flag goes first, so the loop ends even if accept () still hands over a connection.
		// shutdown () then wakes a thread blocked in accept (), and join () can return; destroying
		// a std::thread that is still joinable would end the program.
		_stop = true;
		shutdown (_fd, SHUT_RDWR);
		close (_fd);
		_thread.join ();
	}
	int port () const { return _port; }
	std::vector<std::string> paths ()
	{
		// Returns a copy made under the lock, because the serving thread may be appending to the
		// list.
		std::lock_guard<std::mutex> lm (_lock);
		return _paths;
	}

private:
	void serve ()
	{
		while (!_stop) {
			int const c = accept (_fd, nullptr, nullptr);
			if (c < 0) {
				return;
			}
			char buf[4096];
			ssize_t const n = read (c, buf, sizeof (buf) - 1);
			// A failed read gives an empty request instead of a negative length.
			std::string const req (buf, n > 0 ? n : 0);
			std::string::size_type const sp = req.find (' ');
			{
				std::lock_guard<std::mutex> lm (_lock);
				// The path lies between the first two spaces: in "GET /status HTTP/1.0" they are
				// at 3 and 11, so 11 - 3 - 1 = 7 characters, "/status". It is stored before the
				// reply is written, so a client that has its answer finds its request in paths ().
				_paths.push_back (req.substr (sp + 1, req.find (' ', sp + 1) - sp - 1));
			}
			std::string const reply =
				"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string (_body.size ()) +
				"\r\nConnection: close\r\n\r\n" + _body;
			ssize_t const w = write (c, reply.data (), reply.size ());
			(void) w;
			close (c);
		}
	}

	std::string _body;
	int _fd = -1;
	int _port = 0;
	std::atomic<bool> _stop { false };
	std::mutex _lock;
	std::vector<std::string> _paths;
	std::thread _thread;
};

class VideoFileInfoTest : public VideoTest
{
};

} // namespace

TEST_F (VideoFileInfoTest, RequestUrls)
{
	EXPECT_EQ ("http://127.0.0.1:1554/status", VideoFileInfo::request_url ("http://127.0.0.1:1554/", "status"));
	EXPECT_EQ ("http://127.0.0.1:1554/status", VideoFileInfo::request_url ("http://127.0.0.1:1554", "status"));
	EXPECT_EQ ("/status", VideoFileInfo::request_url ("", "status"));
	// An over-long address is cut to 1023 characters, not refused.
	EXPECT_EQ (1023u, VideoFileInfo::request_url (std::string (2000, 'x'), "status").size ());
}

TEST_F (VideoFileInfoTest, ServerStatus)
{
	// The online text counts wherever it stands in the reply, as the second case has other text on
	// both sides. A server that answers with another status is not online.
	struct Case {
		char const* body;
		bool online;
	} const cases[] = {
		{ "status: ok, online.", true },
		{ "mirvox 1.2\nstatus: ok, online. uptime 5s\n", true },
		{ "status: starting", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.body);
		// A new server for each case, so paths () holds that case's single request.
		FakeServer server (c.body);
		std::string const url = "http://127.0.0.1:" + std::to_string (server.port ());
		EXPECT_EQ (c.online, VideoFileInfo::check_server (url));
		EXPECT_EQ (std::vector<std::string> { "/status" }, server.paths ());
	}
	/* nobody listening */
	video_test::UnusedPort const nobody;
	EXPECT_FALSE (VideoFileInfo::check_server (nobody.url ()));
}

TEST_F (VideoFileInfoTest, ServerDocroot)
{
	FakeServer server ("\"/srv/video\",1554,\"rest\"\r\n");
	// The host is given by name because the docroot is compared only for such an address; the
	// numeric one further down is accepted unasked.
	std::string const named = "http://localhost:" + std::to_string (server.port ()) + "/";
	EXPECT_TRUE (VideoFileInfo::check_server_docroot (named, "/srv/video"));
	// Created after the matching check, so it collects only what the mismatch sends.
	Warnings w;
	EXPECT_FALSE (VideoFileInfo::check_server_docroot (named, "/"));
	EXPECT_NE (std::string::npos, w.all ().find ("video-server: '/srv/video'")) << w.all ();
	EXPECT_EQ ((std::vector<std::string> { "/rc?format=csv", "/rc?format=csv" }), server.paths ());
	/* the default address names the host by number: not compared */
	EXPECT_TRUE (VideoFileInfo::check_server_docroot ("http://127.0.0.1:" + std::to_string (server.port ()) + "/",
							  "/elsewhere"));
	// Still two requests: the numeric address was accepted without asking the server.
	EXPECT_EQ (2u, server.paths ().size ());

	/* a quoted docroot keeps its comma */
	FakeServer quoted ("\"/srv/a,b\",1554\r\n");
	EXPECT_TRUE (VideoFileInfo::check_server_docroot ("http://localhost:" + std::to_string (quoted.port ()) + "/",
							  "/srv/a,b"));

	FakeServer empty ("");
	EXPECT_FALSE (
		VideoFileInfo::check_server_docroot ("http://localhost:" + std::to_string (empty.port ()) + "/", "/"))
		<< "no answer to compare";
}

/* The monitor's version from "... version X.Y.Z": 0.7.7 or later. */
TEST_F (VideoFileInfoTest, MonitorVersion)
{
	// A version counts only after the word "version" and with three numbers, so "1.0" and "pellum
	// 1.2.3" are both turned down.
	struct Case {
		char const* output;
		bool accepted;
	} const cases[] = {
		{ "pellum version 0.7.6", false },
		{ "pellum version 0.7.7", true },
		{ "pellum version 0.8.0", true },
		{ "pellum version 1.0.0", true },
		{ "pellum version 1.0", false },
		{ "pellum 1.2.3", false },
		{ "", false }, /* says nothing: no version */
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.output);
		install_fake ("pellum", std::string ("echo '") + c.output + "'\n");
		// With PMREMOTE set, the search would take that program and not the fake in PATH.
		unsetenv ("PMREMOTE");
		Warnings w;
		std::string const exe = VideoFileInfo::find_pellum ();
		EXPECT_EQ (c.accepted, !exe.empty ());
		// Output without a readable version gets the same "too old" warning as an old version.
		EXPECT_EQ (!c.accepted, w.all ().find ("is too old") != std::string::npos) << w.all ();
	}
	/* PMREMOTE names another program */
	install_fake ("my-monitor", "echo 'remote version 2.0.0'\n");
	setenv ("PMREMOTE", file ("bin/my-monitor").c_str (), 1);
	EXPECT_EQ (file ("bin/my-monitor"), VideoFileInfo::find_pellum ());
	// TearDown () restores only PATH, so this variable would leak into later tests.
	unsetenv ("PMREMOTE");

	/* found, but its interpreter is missing: it cannot start */
	install_fake ("pellum", "");
	// Rewriting the file keeps the 0755 mode from install_fake (), so the lookup finds an
	// executable and only the launch fails.
	std::ofstream (file ("bin/pellum")) << "#!/nonexistent/interpreter\n";
	{
		Warnings w;
		EXPECT_EQ ("", VideoFileInfo::find_pellum ());
		EXPECT_NE (std::string::npos, w.all ().find ("Video-monitor 'pellum' cannot be launched.")) << w.all ();
		EXPECT_EQ (std::string::npos, w.all ().find ("too old")) << w.all ();
	}

	// This folder was never made, and replacing the whole PATH also hides a monitor installed on
	// the machine.
	setenv ("PATH", file ("empty").c_str (), 1);
	Warnings w;
	EXPECT_EQ ("", VideoFileInfo::find_pellum ());
	EXPECT_NE (std::string::npos, w.all ().find ("Video-monitor 'pellum' was not found")) << w.all ();
}

TEST_F (VideoFileInfoTest, ServerVersion)
{
	install_fake ("mirvox", "echo 'mirvox v1.2.3 (c) the authors'\n");
	// Each number of the version takes one byte: 1.2.3 becomes 0x010203.
	EXPECT_EQ (0x010203u, VideoFileInfo::find_mirvox (0));
	// A version passed in comes back as it is, though the fake would report 1.2.3.
	EXPECT_EQ (0x020000u, VideoFileInfo::find_mirvox (0x020000)) << "known once read";
	install_fake ("mirvox", "echo 'mirvox 1.2'\n");
	// Two numbers are not enough: the result is 0, which also means not known.
	EXPECT_EQ (0u, VideoFileInfo::find_mirvox (0));
}
