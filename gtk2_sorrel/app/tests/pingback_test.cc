/* The announcement fetch against an HTTPS server of the test's own on the
 * loopback (Python's, with a certificate made for it): what replaces the
 * cache file, and what leaves it as it was. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/spawn.h>

#include "app/pingback.h"
#include "config/sorrel_curl.h"

namespace {

// The server binds to port 0, so the system picks a free port, and prints the number once the
// socket is listening. The flush matters because its output is a pipe, which Python would
// otherwise buffer while the set-up waits for it. The bodies of 140 and 141 bytes lie on either
// side of the length limit, and /moved leads from HTTPS to a plain HTTP address.
const char* const server_py = R"(
import http.server, ssl, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        bodies = {'/140': b'a' * 140, '/141': b'b' * 141, '/empty': b'',
                  '/binary': b'\xff\xfe not text', '/markup': b'<b>new</b> & more'}
        if self.path == '/moved':
            self.send_response(302)
            self.send_header('Location', 'http://127.0.0.1:1/140')
            self.end_headers()
            return
        if self.path not in bodies:
            self.send_response(404)
            self.end_headers()
            return
        b = bodies[self.path]
        self.send_response(200)
        self.send_header('Content-Length', str(len(b)))
        self.end_headers()
        self.wfile.write(b)
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
c.load_cert_chain(sys.argv[1], sys.argv[2])
s.socket = c.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

class Announcements : public ::testing::Test
{
protected:
	static inline std::string dir, cert;
	static inline int port = 0;
	static inline Glib::Pid server = 0;

	static void SetUpTestSuite ()
	{
		curl_global_init (CURL_GLOBAL_DEFAULT);
		char t[] = "/tmp/mz-pingback-XXXXXX";
		// mkdtemp replaces the X's in the array itself, which is why the template is not a string
		// constant.
		dir = mkdtemp (t);
		cert = dir + "/cert.pem";
		const std::string key = dir + "/key.pem";
		// The URLs name the host by its number, so the certificate carries that address as an
		// alternative name for the host check to match.
		const std::string make_cert = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
					      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
					      key + " -out " + cert + " >/dev/null 2>&1";
		ASSERT_EQ (system (make_cert.c_str ()), 0);
		Glib::file_set_contents (dir + "/server.py", server_py);

		int out = -1;
		const std::vector<std::string> argv { "python3", dir + "/server.py", cert, key };
		// Only the standard output is piped, to read the port from it; the null pointers leave the
		// other two streams alone.
		Glib::spawn_async_with_pipes (dir, argv, Glib::SPAWN_SEARCH_PATH, sigc::slot<void> (), &server, 0, &out,
					      0);
		FILE* f = fdopen (out, "r");
		ASSERT_TRUE (f);
		// This blocks until the script has printed its port, so no test can ask before the server
		// is listening.
		ASSERT_EQ (fscanf (f, "%d", &port), 1);
		// The certificate signed itself, so it has to be named as its own authority for the fetch
		// to accept the server.
		SorrelCurl::HttpGet::ca_info = strdup (cert.c_str ());
	}

	static void TearDownTestSuite ()
	{
		// The id is still 0 when the set-up stopped before the server was started.
		if (server) {
			kill (server, SIGTERM);
			Glib::spawn_close_pid (server);
		}
		std::string rm = "rm -rf " + dir;
		EXPECT_EQ (system (rm.c_str ()), 0);
	}

	static std::string url (const char* path) { return "https://127.0.0.1:" + std::to_string (port) + path; }
};

} // namespace

TEST_F (Announcements, OnlyAShortTextOverHttpsReplacesTheCache)
{
	const std::string cache = dir + "/cache";
	struct Case {
		const char* why;
		std::string url;
		bool replaced;
		std::string stored; // when replaced
	} const cases[] = {
		{ "the longest text kept", url ("/140"), true, std::string (140, 'a') },
		{ "one byte too many", url ("/141"), false, "" },
		{ "nothing said", url ("/empty"), false, "" },
		{ "not found", url ("/missing"), false, "" },
		{ "not text", url ("/binary"), false, "" },
		/* stored as it came: the dialog shows it as text, not markup */
		{ "markup", url ("/markup"), true, "<b>new</b> & more" },
		{ "plain HTTP is not asked", "http://127.0.0.1:" + std::to_string (port) + "/140", false, "" },
		{ "nor reached through a redirect", url ("/moved"), false, "" },
	};
	for (Case const& c : cases) {
		// Each case starts from the same content, so a replacement made by an earlier one cannot
		// be taken for this one's result.
		Glib::file_set_contents (cache, "old");
		SORREL::fetch_announcement (c.url, cache);
		EXPECT_EQ (Glib::file_get_contents (cache), c.replaced ? c.stored : std::string ("old")) << c.why;
		// Whether the fetch succeeds or not, the temporary file beside the cache must be gone
		// afterwards.
		EXPECT_FALSE (Glib::file_test (cache + ".tmp", Glib::FILE_TEST_EXISTS)) << c.why;
	}
}

TEST (AnnouncementUrl, EndsWithTheRevisionUpToItsFirstDash)
{
	// A revision without a dash is used whole; "6.0.251-12-gabc" is cut at its first dash and
	// gives the same address.
	EXPECT_EQ (SORREL::announcement_url ("6.0.251"),
		   "https://announcements.martenzeta.org/marten/announcements_osx_6.0.251");
	EXPECT_EQ (SORREL::announcement_url ("6.0.251-12-gabc"),
		   "https://announcements.martenzeta.org/marten/announcements_osx_6.0.251");
}
