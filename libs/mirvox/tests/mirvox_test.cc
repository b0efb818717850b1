/* The video server against videos made by the real ffmpeg: the
 * information it gives, frames that match ffmpeg's own decoding frame by
 * frame, the folder listing, the requests it refuses (outside the docroot,
 * damaged files, FIFOs, bad numbers, oversized requests), a silent client
 * that holds up nobody, and the program's command line. */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mirvox/server.h"

namespace {

/* runs a program (no shell); its output into out_file when given */
int
run (std::vector<std::string> const& argv, std::string const& out_file = std::string (), bool quiet = true)
{
	pid_t const pid = fork ();
	if (pid == 0) {
		if (!out_file.empty ()) {
			int const fd = open (out_file.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2 (fd, 1);
			dup2 (fd, 2);
		} else if (quiet) {
			int const fd = open ("/dev/null", O_WRONLY);
			dup2 (fd, 1);
			dup2 (fd, 2);
		}
		std::vector<char*> a;
		for (auto const& s : argv) {
			a.push_back ((char*) s.c_str ());
		}
		a.push_back (nullptr);
		execv (a[0], a.data ());
		_exit (127);
	}
	int st = 0;
	waitpid (pid, &st, 0);
	return WIFEXITED (st) ? WEXITSTATUS (st) : -1;
}

std::string
slurp (std::string const& path)
{
	std::ifstream f (path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf ();
	return s.str ();
}

struct Http {
	int status = 0;
	std::string body;
};

int
connect_to (int port)
{
	int const fd = socket (AF_INET, SOCK_STREAM, 0);
	timeval tv { 20, 0 };
	setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof (tv));
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	a.sin_port = htons ((uint16_t) port);
	if (connect (fd, (sockaddr*) &a, sizeof (a)) != 0) {
		close (fd);
		return -1;
	}
	return fd;
}

Http
raw_request (int port, std::string const& request)
{
	Http h;
	int const fd = connect_to (port);
	if (fd < 0) {
		return h;
	}
	send (fd, request.data (), request.size (), MSG_NOSIGNAL);
	std::string all;
	char buf[65536];
	ssize_t n;
	while ((n = recv (fd, buf, sizeof (buf), 0)) > 0) {
		all.append (buf, (size_t) n);
	}
	close (fd);
	std::string::size_type const end = all.find ("\r\n\r\n");
	if (all.compare (0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) {
		return h;
	}
	h.status = atoi (all.c_str () + 9);
	h.body = all.substr (end + 4);
	return h;
}

Http
get (int port, std::string const& target)
{
	return raw_request (port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) +
					  "\r\nConnection: close\r\n\r\n");
}

std::vector<std::string>
csv_row (std::string const& line)
{
	std::vector<std::string> f;
	std::string cell;
	bool quoted = false;
	for (char c : line) {
		if (c == '"') {
			quoted = !quoted;
		} else if (c == ',' && !quoted) {
			f.push_back (cell);
			cell.clear ();
		} else if (c != '\n') {
			cell += c;
		}
	}
	f.push_back (cell);
	return f;
}

/* rows of a CSV text as a standard reader reads them: a doubled quote in
 * a quoted field is one quote, line breaks in one belong to the field */
std::vector<std::vector<std::string>>
csv_rows (std::string const& text)
{
	std::vector<std::vector<std::string>> rows;
	std::vector<std::string> row;
	std::string cell;
	bool quoted = false;
	for (size_t i = 0; i < text.size (); ++i) {
		char const c = text[i];
		if (quoted) {
			if (c == '"' && i + 1 < text.size () && text[i + 1] == '"') {
				cell += '"';
				++i;
			} else if (c == '"') {
				quoted = false;
			} else {
				cell += c;
			}
		} else if (c == '"') {
			quoted = true;
		} else if (c == ',') {
			row.push_back (cell);
			cell.clear ();
		} else if (c == '\n') {
			row.push_back (cell);
			rows.push_back (row);
			row.clear ();
			cell.clear ();
		} else {
			cell += c;
		}
	}
	return rows;
}

/* the most memory the process has held since the last reset */
long
peak_kib ()
{
	std::ifstream f ("/proc/self/status");
	std::string line;
	while (std::getline (f, line)) {
		if (line.compare (0, 6, "VmHWM:") == 0) {
			return atol (line.c_str () + 6);
		}
	}
	return -1;
}

/* what the process holds now */
long
rss_kib ()
{
	std::ifstream f ("/proc/self/status");
	std::string line;
	while (std::getline (f, line)) {
		if (line.compare (0, 6, "VmRSS:") == 0) {
			return atol (line.c_str () + 6);
		}
	}
	return -1;
}

void
reset_peak ()
{
	std::ofstream ("/proc/self/clear_refs") << "5";
}

std::string const ffmpeg = "/usr/bin/ffmpeg";

/* A test picture. One encoder thread: the encoder's output depends on its
 * thread count, and the frames must be the same on every machine. */
bool
make_video (std::string const& path, std::string const& size, std::string const& rate, double seconds,
	    std::string const& codec, std::string const& extra_filter = std::string ())
{
	std::string vf = "testsrc=size=" + size + ":rate=" + rate + ":duration=" + std::to_string (seconds);
	std::vector<std::string> a { ffmpeg, "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", vf };
	if (!extra_filter.empty ()) {
		a.insert (a.end (), { "-vf", extra_filter });
	}
	a.insert (a.end (), { "-threads", "1", "-c:v", codec, "-pix_fmt", "yuv420p", "-g", "12", "-y", path });
	if (codec == "mjpeg") {
		a[a.size () - 5] = "yuvj420p";
	}
	return run (a) == 0;
}

/* every frame as ffmpeg itself decodes it, packed RGB at its own size */
std::string
ffmpeg_frames (std::string const& video, std::string const& scratch)
{
	std::string const out = scratch + "/ref.rgb";
	run ({ ffmpeg, "-hide_banner", "-loglevel", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-y",
	       out });
	return slurp (out);
}

double
mean_difference (std::string const& a, std::string const& b)
{
	if (a.size () != b.size () || a.empty ()) {
		return 1e9;
	}
	double sum = 0;
	for (size_t i = 0; i < a.size (); ++i) {
		sum += std::abs ((int) (unsigned char) a[i] - (int) (unsigned char) b[i]);
	}
	return sum / a.size ();
}

class MirvoxTest : public ::testing::Test
{
protected:
	std::string dir;
	std::string root;
	std::unique_ptr<Mirvox::Server> server;
	std::thread accept_thread;
	int port = 0;

	void SetUp () override
	{
		char tmpl[] = "/tmp/mirvox-test-XXXXXX";
		dir = mkdtemp (tmpl);
		root = dir + "/root";
		mkdir (root.c_str (), 0755);
		/* the test picture alone changes only in its small frame counter
		 * from one frame to the next; turning its hue a good step each
		 * frame tells neighbours apart by far more than decoding differs */
		ASSERT_TRUE (make_video (root + "/clip.mp4", "320x240", "25", 2, "mpeg4", "hue=H=0.6*n"));
	}

	void start (Mirvox::Server::Limits const& limits = Mirvox::Server::Limits ())
	{
		Mirvox::Docroot d;
		ASSERT_TRUE (d.set (root + "/"));
		server.reset (new Mirvox::Server (d, 64 << 20, limits));
		std::string error;
		ASSERT_TRUE (server->listen ("127.0.0.1", 0, error)) << error;
		port = server->port ();
		accept_thread = std::thread ([this] { server->run (); });
	}

	void TearDown () override
	{
		if (server) {
			server->stop ();
			accept_thread.join ();
			server.reset ();
		}
		run ({ "/bin/rm", "-rf", dir });
	}

	std::string frame_url (std::string const& file, int64_t n, int w, int h, char const* format = "rgb")
	{
		return "/?frame=" + std::to_string (n) + "&w=" + std::to_string (w) + "&h=" + std::to_string (h) +
		       "&file=" + Mirvox::url_encode (file) + "&format=" + format;
	}
};

} // namespace

TEST_F (MirvoxTest, StatusSettingsAndFlushAnswerAsTheClientReadsThem)
{
	start ();
	Http s = get (port, "/status");
	EXPECT_EQ (200, s.status);
	EXPECT_NE (std::string::npos, s.body.find ("status: ok, online."));
	Http rc = get (port, "/rc?format=csv");
	EXPECT_EQ (200, rc.status);
	EXPECT_EQ (root + "/", csv_row (rc.body.substr (0, rc.body.find ('\n')))[0]) << "the docroot as given";
	EXPECT_EQ (200, get (port, "/admin/flush_cache").status);
	EXPECT_EQ (404, get (port, "/nothing").status);
}

TEST_F (MirvoxTest, InformationGivesSizeAspectRateAndLengthInFrames)
{
	struct Case {
		char const* file;
		char const* size;
		char const* rate;
		double seconds;
		char const* codec;
		char const* filter;
		double aspect, fps;
		int64_t frames;
	} const cases[] = {
		{ "a.mp4", "320x240", "25", 2, "mpeg4", "", 4.0 / 3.0, 25, 50 },
		{ "b.avi", "160x90", "30000/1001", 1, "mjpeg", "", 16.0 / 9.0, 30000.0 / 1001, 30 },
		/* pixels twice as wide as high: the display aspect counts them */
		{ "c.mkv", "200x200", "24", 1, "mpeg4", "setsar=2", 2.0, 24, 24 },
	};
	for (Case const& c : cases) {
		ASSERT_TRUE (make_video (root + "/" + c.file, c.size, c.rate, c.seconds, c.codec, c.filter)) << c.file;
	}
	start ();
	for (Case const& c : cases) {
		Http r = get (port, std::string ("/info/?file=") + c.file + "&format=csv");
		ASSERT_EQ (200, r.status) << c.file << r.body;
		std::vector<std::string> f = csv_row (r.body);
		ASSERT_EQ (6u, f.size ()) << c.file << ": " << r.body;
		EXPECT_EQ ("1", f[0]);
		EXPECT_NEAR (c.aspect, atof (f[3].c_str ()), 1e-6) << c.file;
		EXPECT_NEAR (c.fps, atof (f[4].c_str ()), 1e-6) << c.file;
		/* ffmpeg may round the last frame of a fractional rate either way */
		EXPECT_NEAR ((double) c.frames, atof (f[5].c_str ()), 1) << c.file;
	}
}

TEST_F (MirvoxTest, EachFrameNumberGivesThatFrameAsFfmpegDecodesIt)
{
	start ();
	std::string const video = root + "/clip.mp4";
	size_t const size = 320 * 240 * 3;
	std::string const all = ffmpeg_frames (video, dir);
	ASSERT_EQ (50 * size, all.size ());
	auto ref = [&] (int64_t n) { return all.substr (n * size, size); };
	/* forward by decoding on, back and far by seeking, past a key frame */
	for (int64_t n : { 0, 1, 2, 13, 49, 30, 11, 12, 25 }) {
		Http r = get (port, frame_url ("clip.mp4", n, 320, 240));
		ASSERT_EQ (200, r.status) << n;
		ASSERT_EQ (320u * 240 * 3, r.body.size ());
		double const same = mean_difference (r.body, ref (n));
		EXPECT_LT (same, 1.5) << "frame " << n;
		for (int64_t other : { n - 1, n + 1 }) {
			if (other >= 0 && other < 50) {
				EXPECT_GT (mean_difference (r.body, ref (other)), same + 10)
					<< "frame " << n << " looks like frame " << other;
			}
		}
	}

	/* the four-byte form is the same picture, blue first, opaque */
	Http rgb = get (port, frame_url ("clip.mp4", 13, 320, 240));
	Http bgra = get (port, frame_url ("clip.mp4", 13, 320, 240, "bgra"));
	ASSERT_EQ (320u * 240 * 4, bgra.body.size ());
	bool same = true;
	for (size_t p = 0; p < 320u * 240 && same; ++p) {
		same = bgra.body[p * 4] == rgb.body[p * 3 + 2] && bgra.body[p * 4 + 1] == rgb.body[p * 3 + 1] &&
		       bgra.body[p * 4 + 2] == rgb.body[p * 3] && (unsigned char) bgra.body[p * 4 + 3] == 255;
	}
	EXPECT_TRUE (same);

	/* a thumbnail is the frame scaled, and past the end is the last frame */
	EXPECT_EQ (80u * 60 * 4, get (port, frame_url ("clip.mp4", 13, 80, 60, "bgra")).body.size ());
	EXPECT_LT (mean_difference (get (port, frame_url ("clip.mp4", 500, 320, 240)).body, ref (49)), 1.5);
}

TEST_F (MirvoxTest, ManyClientsAtOnceEachGetTheirOwnFrame)
{
	start ();
	std::vector<std::string> got (20);
	std::vector<std::thread> t;
	for (int i = 0; i < 20; ++i) {
		t.emplace_back ([&, i] { got[i] = get (port, frame_url ("clip.mp4", i * 2, 64, 48)).body; });
	}
	for (auto& x : t) {
		x.join ();
	}
	for (int i = 0; i < 20; ++i) {
		ASSERT_EQ (64u * 48 * 3, got[i].size ()) << i;
		/* asked again one at a time: the same picture */
		EXPECT_EQ (got[i], get (port, frame_url ("clip.mp4", i * 2, 64, 48)).body) << i;
	}
}

TEST_F (MirvoxTest, RequestsOutsideTheDocrootOrForNoVideoAreRefused)
{
	std::string const outside = dir + "/outside.mp4";
	ASSERT_TRUE (make_video (outside, "64x48", "25", 1, "mpeg4"));
	mkdir ((root + "/sub").c_str (), 0755);
	ASSERT_EQ (0, symlink (outside.c_str (), (root + "/link-out.mp4").c_str ()));
	ASSERT_EQ (0, symlink ((dir).c_str (), (root + "/sub/up").c_str ()));
	ASSERT_EQ (0, symlink ((root + "/clip.mp4").c_str (), (root + "/sub/link-in.mp4").c_str ()));
	ASSERT_EQ (0, mkfifo ((root + "/fifo.mp4").c_str (), 0644));
	std::ofstream (root + "/noise.mp4") << std::string (5000, 'x');
	/* a real file cut after its first part */
	std::string const whole = slurp (root + "/clip.mp4");
	std::ofstream (root + "/cut.mp4", std::ios::binary) << whole.substr (0, 2000);
	start ();

	struct Case {
		std::string file;
		int status;
		char const* why;
	} const cases[] = {
		{ "clip.mp4", 200, "the file itself" },
		{ "sub/link-in.mp4", 200, "a link that stays inside" },
		{ "../outside.mp4", 403, "climbs out" },
		{ "sub/../../outside.mp4", 403, "climbs out further down" },
		{ "link-out.mp4", 403, "a link that leads out" },
		{ "sub/up/outside.mp4", 403, "a folder link that leads out" },
		{ dir + "/outside.mp4", 404, "an absolute name is below the docroot" },
		{ "missing.mp4", 404, "not there" },
		{ "fifo.mp4", 415, "a FIFO is never waited on" },
		{ "sub", 415, "a folder" },
		{ "noise.mp4", 415, "not a video" },
		{ "cut.mp4", 415, "a damaged video" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.status, get (port, "/info/?file=" + Mirvox::url_encode (c.file) + "&format=csv").status)
			<< c.file << ": " << c.why;
		EXPECT_EQ (c.status, get (port, frame_url (c.file, 3, 32, 24)).status) << c.file << ": " << c.why;
	}

	struct Bad {
		std::string target;
		char const* why;
	} const bad[] = {
		{ "/?frame=x&w=32&h=24&file=clip.mp4&format=rgb", "a frame that is no number" },
		{ "/?frame=1&w=0&h=24&file=clip.mp4&format=rgb", "no width" },
		{ "/?frame=1&w=99999&h=99999&file=clip.mp4&format=rgb", "too large" },
		{ "/?frame=1&w=32&h=24&file=clip.mp4&format=png", "a format not offered" },
		{ "/?frame=1&w=32&h=24&format=rgb", "no file" },
		{ "/?frame=1&w=32&h=24&file=clip%2&format=rgb", "a broken escape" },
		{ "/?frame=1&w=32&h=24&file=clip%00.mp4&format=rgb", "a NUL in the name" },
	};
	for (Bad const& b : bad) {
		EXPECT_EQ (400, get (port, b.target).status) << b.why;
	}
	/* the server still answers after all of it */
	EXPECT_EQ (200, get (port, frame_url ("clip.mp4", 3, 32, 24)).status);
}

/* A file in the docroot that only names media elsewhere (a DASH manifest,
 * a concatenation script, an HLS playlist) under a video's name is not
 * followed: the server decodes the file it checked or nothing, and
 * fetches no address a file names. */
TEST_F (MirvoxTest, AFileThatNamesOtherMediaIsNotFollowed)
{
	std::string const outside = dir + "/outside.mp4";
	ASSERT_TRUE (make_video (outside, "64x48", "25", 1, "mpeg4"));
	/* something listening where a manifest points: nothing may connect */
	int const lure = socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	ASSERT_EQ (0, bind (lure, (sockaddr*) &a, sizeof (a)));
	ASSERT_EQ (0, ::listen (lure, 8));
	socklen_t len = sizeof (a);
	getsockname (lure, (sockaddr*) &a, &len);
	std::string const lure_url = "http://127.0.0.1:" + std::to_string (ntohs (a.sin_port)) + "/clip.mp4";

	auto mpd = [] (std::string const& url) {
		return "<?xml version=\"1.0\"?>\n"
		       "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
		       "mediaPresentationDuration=\"PT1S\" "
		       "minBufferTime=\"PT1S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
		       " <Period><AdaptationSet mimeType=\"video/mp4\">\n"
		       "  <Representation id=\"1\" bandwidth=\"100000\" width=\"64\" height=\"48\">\n"
		       "   <BaseURL>" +
		       url + "</BaseURL>\n  </Representation>\n </AdaptationSet></Period>\n</MPD>\n";
	};
	std::ofstream (root + "/dash.mp4") << mpd ("file://" + outside);
	std::ofstream (root + "/fetch.mp4") << mpd (lure_url);
	/* names relative to the server's working folder */
	std::ofstream (root + "/concat.mp4") << "ffconcat version 1.0\nfile outside.mp4\n";
	std::ofstream (root + "/list.mp4") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
					   << outside << "\n#EXT-X-ENDLIST\n";
	char here[4096];
	ASSERT_TRUE (getcwd (here, sizeof (here)));
	ASSERT_EQ (0, chdir (dir.c_str ()));
	start ();
	for (char const* f : { "dash.mp4", "fetch.mp4", "concat.mp4", "list.mp4" }) {
		EXPECT_EQ (415, get (port, "/info/?file=" + std::string (f) + "&format=csv").status) << f;
		EXPECT_EQ (415, get (port, frame_url (f, 3, 32, 24)).status) << f;
	}
	EXPECT_EQ (0, chdir (here));
	EXPECT_LT (accept (lure, nullptr, nullptr), 0) << "a manifest's address was fetched";
	close (lure);
	EXPECT_EQ (200, get (port, frame_url ("clip.mp4", 3, 32, 24)).status);
}

/* Many large pictures at once within a small memory limit: each request
 * gets its whole picture, or busy (503) when the memory is taken, or too
 * large (413) past what a request may ask; the server answers on, and
 * once the work is over and the decoders closed nothing is held. */
TEST_F (MirvoxTest, LargePicturesAtOnceStayWithinTheMemoryLimit)
{
	Mirvox::Server::Limits l;
	l.memory_bytes = 64 << 20;
	start (l);
	EXPECT_EQ (64u << 20, server->memory_limit ());
	EXPECT_EQ (413, get (port, frame_url ("clip.mp4", 1, 4096, 2305, "bgra")).status) << "more pixels than allowed";
	EXPECT_EQ (413, get (port, frame_url ("clip.mp4", 1, 4096, 2304, "bgra")).status)
		<< "more than the memory allows at all";

	std::vector<Http> got (12);
	std::vector<std::thread> t;
	for (int i = 0; i < 12; ++i) {
		t.emplace_back ([&, i] { got[i] = get (port, frame_url ("clip.mp4", i * 4, 1024, 1024, "bgra")); });
	}
	for (auto& x : t) {
		x.join ();
	}
	int whole = 0;
	for (int i = 0; i < 12; ++i) {
		if (got[i].status == 200) {
			++whole;
			EXPECT_EQ (1024u * 1024 * 4, got[i].body.size ()) << i;
		} else {
			EXPECT_EQ (503, got[i].status) << i;
		}
	}
	EXPECT_GT (whole, 0);
	EXPECT_EQ (200, get (port, "/admin/flush_cache").status);
	EXPECT_EQ (0u, server->memory_granted ()) << "a request kept its memory";
	EXPECT_EQ (200, get (port, frame_url ("clip.mp4", 5, 1024, 1024, "bgra")).status);
}

/* Thirty large pictures at once with the default settings: once they are
 * answered and the cache is flushed, the server holds about what it held
 * before, not the pictures' memory kept for later. */
TEST_F (MirvoxTest, ManyLargePicturesAtOnceLeaveNoMemoryHeldOnceAnswered)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP () << "a sanitizer keeps freed memory in quarantine: the resident size tells nothing";
#endif
	start ();
	ASSERT_EQ (200, get (port, frame_url ("clip.mp4", 0, 64, 48)).status);
	long const before = rss_kib ();
	std::vector<int> status (30);
	std::vector<std::thread> t;
	for (int i = 0; i < 30; ++i) {
		t.emplace_back (
			[&, i] { status[i] = get (port, frame_url ("clip.mp4", i, 2048, 1152, "bgra")).status; });
	}
	for (auto& x : t) {
		x.join ();
	}
	EXPECT_GT (std::count (status.begin (), status.end (), 200), 0);
	ASSERT_EQ (200, get (port, "/admin/flush_cache").status);
	long const after = rss_kib ();
	/* a picture is 9 MiB: thirty of them kept would be 270 */
	EXPECT_LT (after - before, 48 * 1024) << "before " << before << " KiB, after " << after << " KiB";
}

/* The program under a 2 GiB address-space limit, asked for 16 different
 * frames at 8192x4096 and then at the largest size allowed, all at once:
 * it refuses or answers each and is still there. */
TEST_F (MirvoxTest, TheProgramOutlivesManyHugePicturesAtOnceUnderAnAddressSpaceLimit)
{
	char const* exe = getenv ("MIRVOX_EXE");
	ASSERT_TRUE (exe);
	int const probe = socket (AF_INET, SOCK_STREAM, 0);
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	bind (probe, (sockaddr*) &a, sizeof (a));
	socklen_t len = sizeof (a);
	getsockname (probe, (sockaddr*) &a, &len);
	int const free_port = ntohs (a.sin_port);
	close (probe);

	pid_t const pid = fork ();
	if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
		/* a sanitizer's shadow memory needs more than any such limit */
		rlimit as { (rlim_t) 2 << 30, (rlim_t) 2 << 30 };
		setrlimit (RLIMIT_AS, &as);
#endif
		int const fd = open ("/dev/null", O_WRONLY);
		dup2 (fd, 2);
		execl (exe, exe, "-p", std::to_string (free_port).c_str (), "-C", "256", (root + "/").c_str (),
		       (char*) nullptr);
		_exit (127);
	}
	/* as generous as the other start: a busy machine or the sanitizers are slow */
	Http s;
	auto const end = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	while (s.status != 200 && std::chrono::steady_clock::now () < end && waitpid (pid, nullptr, WNOHANG) == 0) {
		usleep (20000);
		s = get (free_port, "/status");
	}
	if (s.status != 200) {
		kill (pid, SIGKILL);
		waitpid (pid, nullptr, 0);
	}
	ASSERT_EQ (200, s.status);
	struct Size {
		int w, h;
	};
	for (Size const z : { Size { 8192, 4096 }, Size { 4096, 2304 } }) {
		std::vector<Http> got (16);
		std::vector<std::thread> t;
		for (int i = 0; i < 16; ++i) {
			t.emplace_back (
				[&, i] { got[i] = get (free_port, frame_url ("clip.mp4", i * 3, z.w, z.h, "bgra")); });
		}
		for (auto& x : t) {
			x.join ();
		}
		for (int i = 0; i < 16; ++i) {
			SCOPED_TRACE (std::to_string (z.w) + "x" + std::to_string (z.h) + " #" + std::to_string (i));
			EXPECT_TRUE (got[i].status == 200 || got[i].status == 503 || got[i].status == 413)
				<< got[i].status;
			if (got[i].status == 200) {
				EXPECT_EQ ((size_t) z.w * z.h * 4, got[i].body.size ());
			}
		}
		int st = 0;
		ASSERT_EQ (0, waitpid (pid, &st, WNOHANG)) << "the server ended";
		EXPECT_EQ (200, get (free_port, "/status").status);
	}
	EXPECT_EQ (320u * 240 * 4, get (free_port, frame_url ("clip.mp4", 3, 320, 240, "bgra")).body.size ());
	kill (pid, SIGTERM);
	int st = 0;
	waitpid (pid, &st, 0);
	EXPECT_TRUE (WIFEXITED (st) && WEXITSTATUS (st) == 0);
}

TEST_F (MirvoxTest, TheListingNamesFoldersByUrlAndFilesByServerPath)
{
	mkdir ((root + "/my films").c_str (), 0755);
	ASSERT_TRUE (make_video (root + "/my films/take, one.mp4", "64x48", "25", 1, "mpeg4"));
	std::ofstream (root + "/.hidden.mp4") << "x";
	ASSERT_EQ (0, symlink ("/etc", (root + "/etc-link").c_str ()));
	start ();
	std::string const top = "http://127.0.0.1:" + std::to_string (port) + "/index/";

	Http r = get (port, "/index/?format=csv");
	ASSERT_EQ (200, r.status);
	EXPECT_EQ ("D," + top + "my%20films/,\"my films\"\nF," + std::to_string (slurp (root + "/clip.mp4").size ()) +
			   ",clip.mp4,\"clip.mp4\"\n",
		   r.body)
		<< "no hidden file, no link out of the docroot";

	Http sub = get (port, "/index/my%20films/?format=csv");
	ASSERT_EQ (200, sub.status);
	std::vector<std::string> f = csv_row (sub.body);
	ASSERT_EQ (4u, f.size ()) << sub.body;
	EXPECT_EQ ("my%20films%2Ftake%2C%20one.mp4", f[2]);
	EXPECT_EQ ("take, one.mp4", f[3]);
	/* the listed path is what the information request takes */
	EXPECT_EQ (200, get (port, "/info/?file=" + f[2] + "&format=csv").status);

	EXPECT_EQ (403, get (port, "/index/..%2F/?format=csv").status);
	EXPECT_EQ (403, get (port, "/index/etc-link/?format=csv").status);
	EXPECT_EQ (404, get (port, "/index/none/?format=csv").status);
}

/* Names with quotes, commas and line breaks come back whole through a
 * CSV reader; the server path beside them still finds the file. */
TEST_F (MirvoxTest, TheListingQuotesNamesAsCsvDoes)
{
	std::string const odd = "say \"cut\", then\nroll.mp4";
	ASSERT_TRUE (make_video (root + "/" + odd, "64x48", "25", 1, "mpeg4"));
	mkdir ((root + "/\"a\"\r\nb").c_str (), 0755);
	start ();
	Http r = get (port, "/index/?format=csv");
	ASSERT_EQ (200, r.status);
	auto const rows = csv_rows (r.body);
	ASSERT_EQ (3u, rows.size ()) << r.body;
	ASSERT_EQ (3u, rows[0].size ()) << r.body;
	EXPECT_EQ ("\"a\"\r\nb", rows[0][2]);
	ASSERT_EQ (4u, rows[2].size ()) << r.body;
	EXPECT_EQ (odd, rows[2][3]);
	EXPECT_EQ (200, get (port, "/info/?file=" + rows[2][2] + "&format=csv").status);
}

/* Two hundred clients that send half a request line and wait: the others
 * are answered at once, and each of the slow ones gets "timed out" soon. */
TEST_F (MirvoxTest, SlowClientsHoldNoSlotOfThoseThatAsked)
{
	start ();
	std::vector<int> slow;
	for (int i = 0; i < 200; ++i) {
		int const fd = connect_to (port);
		ASSERT_GE (fd, 0);
		send (fd, "GET /sta", 8, MSG_NOSIGNAL);
		slow.push_back (fd);
	}
	std::vector<Http> got (20);
	std::vector<std::thread> t;
	for (int i = 0; i < 20; ++i) {
		t.emplace_back ([&, i] { got[i] = get (port, i % 2 ? "/status" : frame_url ("clip.mp4", i, 32, 24)); });
	}
	for (auto& x : t) {
		x.join ();
	}
	for (int i = 0; i < 20; ++i) {
		EXPECT_EQ (200, got[i].status) << i;
	}
	/* each slow one is told, within the receive limit of connect_to */
	int timed_out = 0;
	for (int fd : slow) {
		char buf[256] = { 0 };
		if (recv (fd, buf, sizeof (buf) - 1, MSG_WAITALL) > 0 && strncmp (buf, "HTTP/1.1 408", 12) == 0) {
			++timed_out;
		}
		close (fd);
	}
	EXPECT_EQ (200, timed_out);
	EXPECT_EQ (200, get (port, "/status").status);
}

/* A small file whose one picture is far larger than the memory allows is
 * refused before that picture is decoded: the server's memory does not
 * grow by the picture's size. */
TEST_F (MirvoxTest, APictureTooLargeForTheMemoryIsRefusedBeforeDecoding)
{
	std::string const big = root + "/big.mov";
	ASSERT_EQ (0, run ({ ffmpeg, "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
			     "color=c=black:s=6000x6000:r=1:d=1", "-frames:v", "1", "-threads", "1", "-c:v", "png",
			     "-pix_fmt", "gray", "-y", big }));
	Mirvox::Server::Limits l;
	l.memory_bytes = 64 << 20;
	start (l);
	/* the small video first: what opening any file costs is not counted */
	ASSERT_EQ (200, get (port, frame_url ("clip.mp4", 1, 32, 24)).status);
	reset_peak ();
	long const before = peak_kib ();
	ASSERT_GT (before, 0);
	EXPECT_EQ (413, get (port, "/info/?file=big.mov&format=csv").status);
	EXPECT_EQ (413, get (port, frame_url ("big.mov", 0, 32, 32)).status);
	/* the picture alone is 6000x6000 bytes, about 35 MB */
	EXPECT_LT (peak_kib () - before, 12 * 1024) << "KiB more at the peak";
	EXPECT_EQ (200, get (port, frame_url ("clip.mp4", 2, 32, 24)).status);
}

TEST_F (MirvoxTest, ASilentClientHoldsUpNobodyAndOversizedRequestsAreRefused)
{
	Mirvox::Server::Limits l;
	l.io_timeout_ms = 30000;
	start (l);
	int const silent = connect_to (port);
	ASSERT_GE (silent, 0);
	send (silent, "GET /status HT", 14, MSG_NOSIGNAL);
	/* answered while the first connection waits for the rest */
	EXPECT_EQ (200, get (port, frame_url ("clip.mp4", 7, 32, 24)).status);

	EXPECT_EQ (414, raw_request (port, "GET /" + std::string (9000, 'a') + " HTTP/1.1\r\n\r\n").status);
	std::string headers = "GET /status HTTP/1.1\r\n";
	for (int i = 0; i < 400; ++i) {
		headers += "X-Filler-" + std::to_string (i) + ": " + std::string (40, 'b') + "\r\n";
	}
	EXPECT_EQ (431, raw_request (port, headers + "\r\n").status);
	EXPECT_EQ (400, raw_request (port, "nonsense\r\n\r\n").status);
	EXPECT_EQ (405, raw_request (port, "POST /status HTTP/1.1\r\n\r\n").status);
	close (silent);
}

TEST_F (MirvoxTest, TheProgramTakesTheLaunchersCommandLineAndRefusesOthers)
{
	char const* exe = getenv ("MIRVOX_EXE");
	ASSERT_TRUE (exe);
	std::string const out = dir + "/out.txt";
	EXPECT_EQ (0, run ({ exe, "--version" }, out));
	EXPECT_EQ (0u, slurp (out).find ("mirvox v"));

	struct Bad {
		std::vector<std::string> args;
		char const* says;
	} const bad[] = {
		{ {}, "no docroot" },
		{ { "-P", "0.0.0.0", root }, "loopback only" },
		{ { "-p", "70000", root }, "port" },
		{ { "-p" }, "needs a value" },
		{ { "-x", root }, "unknown option" },
		{ { dir + "/none" }, "not a folder" },
	};
	for (Bad const& b : bad) {
		std::vector<std::string> a { exe };
		a.insert (a.end (), b.args.begin (), b.args.end ());
		EXPECT_NE (0, run (a, out)) << b.says;
		EXPECT_NE (std::string::npos, slurp (out).find (b.says)) << slurp (out);
	}

	/* a free port, then the server on it as the GUI starts it */
	int const probe = socket (AF_INET, SOCK_STREAM, 0);
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	bind (probe, (sockaddr*) &a, sizeof (a));
	socklen_t len = sizeof (a);
	getsockname (probe, (sockaddr*) &a, &len);
	int const free_port = ntohs (a.sin_port);
	close (probe);

	pid_t const pid = fork ();
	if (pid == 0) {
		int const fd = open ("/dev/null", O_WRONLY);
		dup2 (fd, 2);
		execl (exe, exe, "-P", "127.0.0.1", "-p", std::to_string (free_port).c_str (), "-C", "256",
		       (root + "/").c_str (), (char*) nullptr);
		_exit (127);
	}
	/* it answers once it listens: a generous limit, as a busy machine or the
	 * sanitizers start it slowly, but no longer than it runs */
	Http s;
	auto const end = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	while (s.status != 200 && std::chrono::steady_clock::now () < end && waitpid (pid, nullptr, WNOHANG) == 0) {
		usleep (20000);
		s = get (free_port, "/status");
	}
	EXPECT_EQ (200, s.status);
	EXPECT_EQ (320u * 240 * 4, get (free_port, frame_url ("clip.mp4", 3, 320, 240, "bgra")).body.size ());
	kill (pid, SIGTERM);
	int st = 0;
	waitpid (pid, &st, 0);
	EXPECT_TRUE (WIFEXITED (st) && WEXITSTATUS (st) == 0) << "ends cleanly on SIGTERM";
}
