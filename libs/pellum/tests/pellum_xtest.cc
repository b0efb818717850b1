/* The video monitor program in a real window: the frame it shows for a
 * seek and an offset (its pixels against ffmpeg's own decoding), the
 * on-screen display, the state replies the GUI reads, keys reported,
 * files it cannot show, and how it ends. */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

/* How long a wait for the monitor may take before it counts as failed:
 * generous, as a machine busy with builds or the sanitizers runs it slowly. */
std::chrono::seconds const patience (30);

/* polls until done () holds or the patience runs out; true when it held */
template <typename F>
bool
wait_until (F done)
{
	auto const end = std::chrono::steady_clock::now () + patience;
	while (!done ()) {
		if (std::chrono::steady_clock::now () > end) {
			return false;
		}
		usleep (20000);
	}
	return true;
}

int
run (std::vector<std::string> const& argv, std::string const& out_file = "/dev/null")
{
	pid_t const pid = fork ();
	if (pid == 0) {
		int const fd = open (out_file.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2 (fd, 1);
		dup2 (fd, 2);
		std::vector<char*> a;
		for (auto const& s : argv) {
			a.push_back ((char*) s.c_str ());
		}
		a.push_back (nullptr);
		execvp (a[0], a.data ());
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

/* the monitor as the GUI runs it: commands in, reply lines out */
class Pellum
{
public:
	explicit Pellum (std::vector<std::string> const& args = { "-R", "-J" })
	{
		int in[2], out[2];
		EXPECT_EQ (0, pipe (in));
		EXPECT_EQ (0, pipe (out));
		pid = fork ();
		if (pid == 0) {
			dup2 (in[0], 0);
			dup2 (out[1], 1);
			close (in[1]);
			close (out[0]);
			std::vector<char*> a { getenv ("PELLUM_EXE") };
			for (auto const& s : args) {
				a.push_back ((char*) s.c_str ());
			}
			a.push_back (nullptr);
			execv (a[0], a.data ());
			_exit (127);
		}
		close (in[0]);
		close (out[1]);
		to = in[1];
		from = out[0];
	}
	~Pellum ()
	{
		if (to >= 0) {
			close (to);
		}
		close (from);
		if (pid > 0) {
			kill (pid, SIGKILL);
			waitpid (pid, nullptr, 0);
		}
	}

	void send (std::string const& line)
	{
		std::string const l = line + "\n";
		ASSERT_EQ ((ssize_t) l.size (), write (to, l.data (), l.size ()));
	}

	/* the next reply line, or "" when none comes in good time */
	std::string line ()
	{
		auto const end = std::chrono::steady_clock::now () + patience;
		while (std::chrono::steady_clock::now () < end) {
			std::string::size_type const nl = buffer.find ('\n');
			if (nl != std::string::npos) {
				std::string const l = buffer.substr (0, nl);
				buffer.erase (0, nl + 1);
				return l;
			}
			pollfd p { from, POLLIN, 0 };
			if (poll (&p, 1, 50) > 0) {
				char b[4096];
				ssize_t const n = read (from, b, sizeof (b));
				if (n <= 0) {
					return std::string ();
				}
				buffer.append (b, (size_t) n);
			}
		}
		return std::string ();
	}

	/* the reply to a "get", skipping what came before it */
	std::string ask (std::string const& what, std::string const& key)
	{
		send ("get " + what);
		for (int i = 0; i < 50; ++i) {
			std::string const l = line ();
			if (l.empty ()) {
				break;
			}
			if (l.compare (0, 5 + key.size () + 1, "@201 " + key + "=") == 0) {
				return l.substr (6 + key.size ());
			}
		}
		return "(no reply)";
	}

	/* how it ended, -1 when it still runs after a good while */
	int exit_status ()
	{
		int st = 0;
		if (!wait_until ([&] { return waitpid (pid, &st, WNOHANG) == pid; })) {
			return -1;
		}
		pid = -1;
		return WIFEXITED (st) ? WEXITSTATUS (st) : 128;
	}

	void close_input ()
	{
		close (to);
		to = -1;
	}

private:
	pid_t pid = -1;
	int to = -1;
	int from = -1;
	std::string buffer;
};

std::string const ffmpeg = "/usr/bin/ffmpeg";

class PellumTest : public ::testing::Test
{
protected:
	std::string dir;
	std::string clip;
	std::string frames; /* every frame of clip, RGB, 320x240 */
	static size_t const frame_bytes = 320 * 240 * 3;

	void SetUp () override
	{
		gdk_init (nullptr, nullptr);
		char tmpl[] = "/tmp/pellum-test-XXXXXX";
		dir = mkdtemp (tmpl);
		clip = dir + "/clip.mp4";
		/* one encoder thread, so the frames are the same on every machine;
		 * the hue turns a good step each frame, so that neighbours differ
		 * by far more than the test picture's small frame counter */
		ASSERT_EQ (0, run ({ ffmpeg, "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
				     "testsrc=size=320x240:rate=25:duration=2", "-vf", "hue=H=0.6*n", "-threads", "1",
				     "-c:v", "mpeg4", "-g", "12", "-y", clip }));
		ASSERT_EQ (0, run ({ ffmpeg, "-hide_banner", "-loglevel", "error", "-i", clip, "-f", "rawvideo",
				     "-pix_fmt", "rgb24", "-y", dir + "/frames.rgb" }));
		frames = slurp (dir + "/frames.rgb");
		ASSERT_EQ (50 * frame_bytes, frames.size ());
	}

	void TearDown () override { run ({ "/bin/rm", "-rf", dir }); }

	/* what the screen shows at the monitor's window, packed RGB */
	static std::string screen (Pellum& p, int& w, int& h)
	{
		int x = 0, y = 0;
		sscanf (p.ask ("windowpos", "windowpos").c_str (), "%d,%d", &x, &y);
		sscanf (p.ask ("windowsize", "windowsize").c_str (), "%dx%d", &w, &h);
		GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (nullptr, gdk_get_default_root_window (), nullptr, x, y, 0,
							      0, w, h);
		if (!pb) {
			return std::string ();
		}
		std::string out;
		int const stride = gdk_pixbuf_get_rowstride (pb);
		int const n = gdk_pixbuf_get_n_channels (pb);
		guchar const* px = gdk_pixbuf_get_pixels (pb);
		for (int r = 0; r < h; ++r) {
			for (int c = 0; c < w; ++c) {
				out.append ((char const*) px + r * stride + c * n, 3);
			}
		}
		g_object_unref (pb);
		return out;
	}

	double difference (std::string const& shown, int frame, size_t rows_from = 0, size_t rows_to = 240) const
	{
		if (shown.size () != frame_bytes) {
			return 1e9;
		}
		double sum = 0;
		size_t const a = rows_from * 320 * 3, b = rows_to * 320 * 3;
		for (size_t i = a; i < b; ++i) {
			sum += std::abs ((int) (unsigned char) shown[i] -
					 (int) (unsigned char) frames[frame * frame_bytes + i]);
		}
		return sum / (b - a);
	}

	/* waits (bounded) until the window shows this frame */
	double shows (Pellum& p, int frame)
	{
		double best = 1e9;
		wait_until ([&] {
			int w = 0, h = 0;
			best = std::min (best, difference (screen (p, w, h), frame));
			return best < 2;
		});
		return best;
	}

	void open_clip (Pellum& p)
	{
		p.send ("load " + clip);
		EXPECT_EQ ("@200 load=ok", p.line ());
		for (char const* c : { "osd mode 0", "window xy 20,30", "window resize 100%" }) {
			p.send (c);
		}
		std::string size;
		wait_until ([&] { return (size = p.ask ("windowsize", "windowsize")) == "320x240"; });
		ASSERT_EQ ("320x240", size);
	}
};

} // namespace

TEST_F (PellumTest, ASeekShowsThatFrameAndTheOffsetMovesIt)
{
	Pellum p;
	open_clip (p);
	for (int f : { 17, 18, 3, 49 }) {
		p.send ("seek " + std::to_string (f));
		EXPECT_LT (shows (p, f), 2) << "frame " << f;
		int w, h;
		std::string const s = screen (p, w, h);
		for (int other : { f - 1, f + 1 }) {
			if (other >= 0 && other < 50) {
				EXPECT_GT (difference (s, other), difference (s, f) + 10)
					<< f << " looks like " << other;
			}
		}
	}
	/* the GUI sends the video's start as a negative offset */
	p.send ("seek 30");
	p.send ("set offset -5");
	EXPECT_LT (shows (p, 25), 2);
	EXPECT_EQ ("-5", p.ask ("offset", "offset"));
	/* before the video starts: black */
	p.send ("seek 2");
	int w, h;
	std::string black;
	wait_until ([&] {
		black = screen (p, w, h);
		return black.find_first_not_of ('\0') == std::string::npos;
	});
	EXPECT_EQ (std::string::npos, black.find_first_not_of ('\0'));
}

TEST_F (PellumTest, TheOnScreenDisplayDrawsOverTheBottomOfThePicture)
{
	Pellum p;
	open_clip (p);
	p.send ("seek 10");
	ASSERT_LT (shows (p, 10), 2);
	p.send ("osd mode 11");
	EXPECT_EQ ("11", p.ask ("osdcfg", "osdmode"));
	double bottom = 0;
	wait_until ([&] {
		int w, h;
		return (bottom = difference (screen (p, w, h), 10, 180, 240)) > 5;
	});
	EXPECT_GT (bottom, 5) << "frame number and timecode over the picture";
	int w, h;
	EXPECT_LT (difference (screen (p, w, h), 10, 0, 120), 2) << "the top of the picture stays";
}

TEST_F (PellumTest, TheStateRepliesAreWhatTheGuiReadsAndStoresBack)
{
	Pellum p;
	open_clip (p);
	struct Case {
		char const* command;
		char const* get;
		char const* key;
		char const* value;
	} const cases[] = {
		{ "window letterbox off", "letterbox", "letterbox", "0" },
		{ "window letterbox on", "letterbox", "letterbox", "1" },
		{ "window ontop on", "ontop", "windowontop", "1" },
		{ "window ontop off", "ontop", "windowontop", "0" },
		{ "window zoom off", "fullscreen", "fullscreen", "0" },
		{ "set offset -25", "offset", "offset", "-25" },
		{ "osd mode 74", "osdcfg", "osdmode", "10" }, /* 64 is never kept */
		{ "window xy 40,50", "windowpos", "windowpos", "40,50" },
		{ "window size 200x150", "windowsize", "windowsize", "200x150" },
	};
	for (Case const& c : cases) {
		p.send (c.command);
		std::string v;
		/* the window system takes its time over moves and sizes */
		wait_until ([&] { return (v = p.ask (c.get, c.key)) == c.value; });
		EXPECT_EQ (c.value, v) << c.command;
	}
	p.send ("quit");
	EXPECT_EQ (0, p.exit_status ());
}

TEST_F (PellumTest, KeysPressedInTheWindowAreReported)
{
	Pellum p;
	open_clip (p);
	p.send ("notify keyboard");
	std::string id;
	wait_until ([&] {
		run ({ "xdotool", "search", "--name", "^Video Monitor - clip.mp4$" }, dir + "/id.txt");
		id = slurp (dir + "/id.txt");
		id = id.substr (0, id.find ('\n'));
		return !id.empty ();
	});
	ASSERT_FALSE (id.empty ());
	run ({ "xdotool", "key", "--window", id, "a" });
	std::string l;
	for (int i = 0; i < 20 && l.compare (0, 5, "@310 ") != 0; ++i) {
		l = p.line ();
	}
	EXPECT_EQ ("@310 keypress=97", l);
}

TEST_F (PellumTest, AFileItCannotShowIsAnsweredNotFound)
{
	ASSERT_EQ (0, mkfifo ((dir + "/fifo.mp4").c_str (), 0644));
	std::ofstream (dir + "/noise.mp4") << std::string (4000, 'z');
	Pellum p;
	for (std::string f : { dir + "/missing.mp4", dir + "/fifo.mp4", dir + "/noise.mp4", dir }) {
		p.send ("load " + f);
		std::string const l = p.line ();
		EXPECT_EQ (0u, l.find ("@403 load=")) << f << ": " << l;
	}
	/* and it still takes commands */
	EXPECT_EQ ("1", p.ask ("letterbox", "letterbox"));
}

TEST_F (PellumTest, ItEndsWhenItsInputEndsAndTellsItsVersion)
{
	Pellum p;
	p.close_input ();
	EXPECT_EQ (0, p.exit_status ());

	std::string const out = dir + "/v.txt";
	EXPECT_EQ (0, run ({ getenv ("PELLUM_EXE"), "--version" }, out));
	int major = 0, minor = 0, micro = 0;
	std::string const text = slurp (out);
	ASSERT_NE (std::string::npos, text.find (" version "));
	ASSERT_EQ (3, sscanf (text.c_str () + text.find (" version ") + 9, "%d.%d.%d", &major, &minor, &micro));
	EXPECT_TRUE (major > 0 || minor > 7 || (minor == 7 && micro > 6)) << "newer than the oldest the GUI takes";
	EXPECT_NE (0, run ({ getenv ("PELLUM_EXE"), "-x" }, out));
	EXPECT_NE (std::string::npos, slurp (out).find ("unknown option"));
}
