/* The HTTP client against a small server of our own on the loopback. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "config/sorrel_curl.h"

namespace {

/* Answers each connection by the request path:
 *   /ok -> 200 "hello", /empty -> 200 with no body, /missing -> 404,
 *   /nocontent -> 204, /moved -> 302, /huge -> 200 with a body over the limit,
 *   /stream -> the same body without its length. */
class LoopbackServer
{
public:
	// Binding to port 0 lets the system pick a free port, which getsockname reads back for url().
	// The thread starts last, once the socket is listening and the port is known.
	LoopbackServer ()
	{
		fd = socket (AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
		sockaddr_in a {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
		a.sin_port = 0;
		// An EXPECT, because the ASSERT macros return from the function and cannot be used in a
		// constructor.
		EXPECT_EQ (0, bind (fd, (sockaddr*) &a, sizeof (a)));
		socklen_t len = sizeof (a);
		getsockname (fd, (sockaddr*) &a, &len);
		port = ntohs (a.sin_port);
		listen (fd, 8);
		worker = std::thread ([this] { serve (); });
	}

	~LoopbackServer ()
	{
		// The flag goes up before the shutdown, which on Linux makes a blocked accept return an
		// error. serve then leaves its loop and the join can finish.
		stopping = true;
		shutdown (fd, SHUT_RDWR);
		close (fd);
		worker.join ();
	}

	std::string url (const char* path) const { return "http://127.0.0.1:" + std::to_string (port) + path; }

	// Atomic because the worker thread counts while the test thread reads.
	std::atomic<int> requests { 0 };

private:
	void serve ()
	{
		while (!stopping) {
			int c = accept (fd, 0, 0);
			if (c < 0) {
				return;
			}
			++requests;
			char buf[4096];
			ssize_t n = read (c, buf, sizeof (buf) - 1);
			buf[n > 0 ? n : 0] = 0;
			std::string req (buf);
			// Skips the four characters of "GET " and stops at the next space: in "GET /ok
			// HTTP/1.1" that space is at 7, so 7 - 4 = 3 characters give "/ok".
			std::string path = req.substr (4, req.find (' ', 4) - 4);
			answer (c, path);
			close (c);
		}
	}

	// send may take only part of the data, so this goes on from the offset until all is out. A
	// failed send ends it quietly, since a client that refuses an oversized body is expected to
	// hang up.
	static void send_all (int c, std::string const& s)
	{
		size_t off = 0;
		while (off < s.size ()) {
			/* the client may hang up early: no SIGPIPE for the test */
			ssize_t w = send (c, s.data () + off, s.size () - off, MSG_NOSIGNAL);
			if (w <= 0) {
				return;
			}
			off += w;
		}
	}

	static void answer (int c, std::string const& path)
	{
		if (path == "/ok") {
			send_all (c, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
		} else if (path == "/empty") {
			send_all (c, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
		} else if (path == "/nocontent") {
			// A 204 has no body by definition, so no length is given.
			send_all (c, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
		} else if (path == "/moved") {
			send_all (c, "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 3\r\nConnection: "
				     "close\r\n\r\nmov");
		} else if (path == "/huge" || path == "/stream") {
			/* announced, or only found out by reading to the end */
			const size_t size = SorrelCurl::HttpGet::max_body_size + 1024;
			// Without a length, the client learns the end of the body only from the connection
			// closing, so /stream cannot be judged from its headers.
			send_all (c, path == "/huge" ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string (size) +
							       "\r\nConnection: close\r\n\r\n"
						     : std::string ("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"));
			std::string chunk (1 << 20, 'x');
			// The last piece is cut to what remains, so the body is exactly size bytes, 1024 over
			// the limit.
			for (size_t sent = 0; sent < size; sent += chunk.size ()) {
				send_all (c, chunk.substr (0, std::min (chunk.size (), size - sent)));
			}
		} else {
			send_all (c,
				  "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
		}
	}

	int fd;
	int port;
	std::atomic<bool> stopping { false };
	std::thread worker;
};

class HttpGetTest : public ::testing::Test
{
protected:
	// libcurl's global setup runs once, before the fixture starts any server thread.
	static void SetUpTestSuite () { curl_global_init (CURL_GLOBAL_DEFAULT); }
	// Made anew for each test, so the request count starts from zero.
	LoopbackServer server;
};

} // namespace

TEST_F (HttpGetTest, OkBodyIsReturnedWithStatus)
{
	SorrelCurl::HttpGet h (false, true);
	char* body = h.get (server.url ("/ok").c_str (), false);
	// The buffer stays with h and must not be freed here; the persistent form further down is the
	// one the caller frees.
	ASSERT_NE (nullptr, body);
	EXPECT_STREQ ("hello", body);
	EXPECT_EQ (200, h.status ());
	EXPECT_EQ (0, h.result ());
}

TEST_F (HttpGetTest, NonOkStatusesGiveNothing)
{
	struct {
		const char* path;
		long status;
	} const cases[] = {
		{ "/missing", 404 }, { "/nocontent", 204 }, { "/moved", 302 }, /* redirects are not followed */
	};
	// The body is withheld for anything but 200, yet status() still tells which answer came.
	for (auto const& c : cases) {
		SorrelCurl::HttpGet h (false, true);
		EXPECT_EQ (nullptr, h.get (server.url (c.path).c_str (), true)) << c.path;
		EXPECT_EQ (c.status, h.status ()) << c.path;
	}
}

TEST_F (HttpGetTest, RefusedUrlsTouchNoNetwork)
{
	// The scheme must be a lower-case one the client accepts: the capitals alone get the first URL
	// refused. Status starts at 0, so the -1 shows that a refusal writes it.
	const char* const urls[] = { "HTTP://127.0.0.1/ok", "ftp://127.0.0.1/ok", "file:///etc/passwd",
				     "127.0.0.1/ok" };
	for (auto url : urls) {
		int status = 0;
		EXPECT_EQ (nullptr, SorrelCurl::http_get (url, &status, false)) << url;
		EXPECT_EQ (-1, status) << url;
	}
	SorrelCurl::HttpGet h;
	EXPECT_EQ (nullptr, h.get (nullptr, false));
	EXPECT_EQ (-1, h.status ());
	EXPECT_EQ (0, server.requests.load ());
}

TEST_F (HttpGetTest, StringFormIsEmptyForEmptyBodyAndFailure)
{
	// The string form cannot tell an empty page from a failed request; callers who need to know
	// must use the form with a status.
	EXPECT_EQ ("hello", SorrelCurl::http_get (server.url ("/ok"), false));
	EXPECT_EQ ("", SorrelCurl::http_get (server.url ("/empty"), false));
	EXPECT_EQ ("", SorrelCurl::http_get (server.url ("/missing"), false));
}

TEST_F (HttpGetTest, PersistentBuffersBelongToTheCaller)
{
	int status = 0;
	char* a = SorrelCurl::http_get (server.url ("/ok").c_str (), &status, false);
	char* b = SorrelCurl::http_get (server.url ("/ok").c_str (), &status, false);
	ASSERT_TRUE (a && b);
	// Both buffers are alive at once, so equal pointers would mean the second request had reused
	// the first one's memory.
	EXPECT_NE (a, b);
	EXPECT_STREQ ("hello", a);
	EXPECT_EQ (200, status);
	free (a);
	free (b);

	/* without persist, the next get takes the previous buffer back */
	SorrelCurl::HttpGet h (false, true);
	ASSERT_NE (nullptr, h.get (server.url ("/ok").c_str (), false));
	// From here on the pointer from the previous get must not be used, even though this request
	// failed.
	EXPECT_EQ (nullptr, h.get (server.url ("/missing").c_str (), false));
	EXPECT_EQ (404, h.status ());
}

TEST_F (HttpGetTest, OversizedBodyFailsInsteadOfGrowingWithoutBound)
{
	for (const char* path : { "/huge", "/stream" }) {
		SorrelCurl::HttpGet h (false, true);
		EXPECT_EQ (nullptr, h.get (server.url (path).c_str (), false)) << path;
		// The failure has to show in result(), because the server's own status for both paths is
		// 200.
		EXPECT_NE (0, h.result ()) << path;
	}
}
