/* A video server of the tests' own on the loopback: it answers the status,
 * settings, information, flush, folder-listing and frame requests with
 * fixed answers, each frame a plain colour of its number (four bytes a
 * pixel, or three for "format=rgb"), and keeps the paths it was asked for.
 * One connection at a time, in a thread of its own. */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeVideoServer
{
public:
	struct Colour {
		uint8_t r, g, b;
		bool operator== (Colour const& o) const { return r == o.r && g == o.g && b == o.b; }
	};

	/* far apart for neighbouring frames, never the placeholders' colours */
	static Colour frame_colour (int64_t frame)
	{
		return Colour { (uint8_t) (40 + (frame * 71) % 200), (uint8_t) (30 + (frame * 113) % 190),
				(uint8_t) (20 + (frame * 37) % 210) };
	}

	FakeVideoServer ()
	{
		fd = socket (AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
		sockaddr_in a {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
		a.sin_port = 0;
		bind (fd, (sockaddr*) &a, sizeof (a));
		socklen_t len = sizeof (a);
		getsockname (fd, (sockaddr*) &a, &len);
		port = ntohs (a.sin_port);
		listen (fd, 64);
		worker = std::thread ([this] { serve (); });
	}

	~FakeVideoServer ()
	{
		stopping = true;
		shutdown (fd, SHUT_RDWR);
		close (fd);
		worker.join ();
	}

	std::string url () const { return "http://127.0.0.1:" + std::to_string (port); }

	/* the information answer, a CSV row */
	void set_info (std::string const& csv)
	{
		std::lock_guard<std::mutex> l (m);
		info = csv;
	}
	void set_docroot (std::string const& d)
	{
		std::lock_guard<std::mutex> l (m);
		docroot = d;
	}
	/* the CSV answer to the folder listing at path ("/index/" and below) */
	void set_listing (std::string const& path, std::string const& csv)
	{
		std::lock_guard<std::mutex> l (m);
		listings[path] = csv;
	}
	/* the next n frame requests are answered "busy" */
	void set_busy (int n) { busy = n; }
	/* frames answered with this status instead, 0 for frames */
	void set_frame_status (int s) { frame_status = s; }
	/* frames one byte short */
	void set_short_frames (bool yn) { short_frames = yn; }

	std::vector<std::string> paths () const
	{
		std::lock_guard<std::mutex> l (m);
		return seen;
	}
	size_t count (std::string const& prefix) const
	{
		size_t n = 0;
		for (auto const& p : paths ()) {
			n += p.compare (0, prefix.size (), prefix) == 0;
		}
		return n;
	}
	void clear_paths ()
	{
		std::lock_guard<std::mutex> l (m);
		seen.clear ();
	}

	/* the value of key in a query, "" when absent */
	static std::string query_value (std::string const& path, std::string const& key)
	{
		std::string::size_type q = path.find ('?');
		while (q != std::string::npos) {
			std::string::size_type const e = path.find ('&', q + 1);
			std::string const kv =
				path.substr (q + 1, e == std::string::npos ? std::string::npos : e - q - 1);
			if (kv.compare (0, key.size () + 1, key + "=") == 0) {
				return kv.substr (key.size () + 1);
			}
			q = e;
		}
		return std::string ();
	}

private:
	int fd;
	int port = 0;
	std::atomic<bool> stopping { false };
	std::atomic<int> busy { 0 };
	std::atomic<int> frame_status { 0 };
	std::atomic<bool> short_frames { false };
	std::thread worker;
	mutable std::mutex m;
	std::string info = "1,x,y,1.5,25,250";
	std::string docroot = "/";
	std::vector<std::string> seen;
	std::map<std::string, std::string> listings;

	void serve ()
	{
		while (!stopping) {
			int c = accept (fd, 0, 0);
			if (c < 0) {
				return;
			}
			std::string req;
			char buf[4096];
			while (req.find ("\r\n\r\n") == std::string::npos) {
				ssize_t n = read (c, buf, sizeof (buf));
				if (n <= 0) {
					break;
				}
				req.append (buf, n);
			}
			if (req.compare (0, 4, "GET ") == 0) {
				std::string const path = req.substr (4, req.find (' ', 4) - 4);
				{
					std::lock_guard<std::mutex> l (m);
					seen.push_back (path);
				}
				answer (c, path);
			}
			close (c);
		}
	}

	static void send_all (int c, std::string const& s)
	{
		size_t off = 0;
		while (off < s.size ()) {
			ssize_t w = send (c, s.data () + off, s.size () - off, MSG_NOSIGNAL);
			if (w <= 0) {
				return;
			}
			off += (size_t) w;
		}
	}

	static void reply (int c, int status, std::string const& body)
	{
		send_all (c, "HTTP/1.0 " + std::to_string (status) + " X\r\nContent-Length: " +
				     std::to_string (body.size ()) + "\r\nConnection: close\r\n\r\n" + body);
	}

	void answer (int c, std::string const& path)
	{
		std::lock_guard<std::mutex> l (m);
		if (path == "/status") {
			reply (c, 200, "status: ok, online.");
		} else if (path == "/rc?format=csv") {
			reply (c, 200, docroot + ",x\n");
		} else if (path.compare (0, 12, "/info/?file=") == 0) {
			reply (c, 200, info);
		} else if (listings.count (path)) {
			reply (c, 200, listings[path]);
		} else if (path == "/admin/flush_cache") {
			reply (c, 200, "");
		} else if (path.compare (0, 8, "/?frame=") == 0) {
			if (busy > 0) {
				--busy;
				reply (c, 503, "");
			} else if (frame_status) {
				reply (c, frame_status, "");
			} else {
				frame (c, path);
			}
		} else {
			reply (c, 404, "");
		}
	}

	void frame (int c, std::string const& path)
	{
		int64_t const n = atoll (query_value (path, "frame").c_str ());
		int const w = atoi (query_value (path, "w").c_str ());
		int const h = atoi (query_value (path, "h").c_str ());
		Colour const col = frame_colour (n);
		bool const rgb = query_value (path, "format") == "rgb";
		std::string body;
		body.reserve ((size_t) w * h * 4);
		for (int i = 0; i < w * h; ++i) {
			if (rgb) {
				body += (char) col.r;
				body += (char) col.g;
				body += (char) col.b;
				continue;
			}
			body += (char) col.b;
			body += (char) col.g;
			body += (char) col.r;
			body += (char) 255;
		}
		if (short_frames && !body.empty ()) {
			body.pop_back ();
		}
		reply (c, 200, body);
	}
};
