/* Shared by the video tests: a scratch folder, test videos made by the real
 * ffmpeg (lavfi test picture and a sine), ffprobe's view of a file, fake
 * ffmpeg programs put first in PATH, the warnings the code sends, and a
 * loopback port nobody answers on. */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "kiln/error.h"
#include "kiln/receiver.h"
#include "kiln/scoped_connections.h"
#include "kiln/system_exec.h"
#include "kiln/transmitter.h"
#include "sorrel/gui_support.h"

#include "guikit/gtk_ui.h"

#include "tests/ui_fixture.h"

namespace video_test {

/* A loopback port that nothing answers on, whatever else runs on the
 * machine (a video server may hold the default port): bound here and not
 * listening, so a connection to it is refused and nobody else takes it,
 * until release () hands it to a program that is to listen on it. */
class UnusedPort
{
public:
	UnusedPort ()
	{
		_fd = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in a {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
		socklen_t len = sizeof (a);
		if (_fd >= 0 && bind (_fd, (sockaddr*) &a, sizeof (a)) == 0 &&
		    getsockname (_fd, (sockaddr*) &a, &len) == 0) {
			_number = ntohs (a.sin_port);
		}
		EXPECT_GT (_number, 0) << "no loopback port to be had";
	}
	~UnusedPort () { release (); }
	UnusedPort (UnusedPort const&) = delete;
	UnusedPort& operator= (UnusedPort const&) = delete;

	int number () const { return _number; }
	std::string url () const { return "http://127.0.0.1:" + std::to_string (_number) + "/"; }
	void release ()
	{
		if (_fd >= 0) {
			close (_fd);
			_fd = -1;
		}
	}

private:
	int _fd = -1;
	int _number = 0;
};

/* runs a program (no shell) and returns what it wrote to its output */
inline std::string
run_capture (std::vector<std::string> const& argv, int* status = nullptr)
{
	Kiln::SystemExec x (argv[0], argv);
	std::mutex lock;
	std::string out;
	Kiln::ScopedConnectionList c;
	x.ReadStdout.connect_same_thread (c, [&] (std::string s, size_t) {
		std::lock_guard<std::mutex> lm (lock);
		out += s;
	});
	if (x.start (Kiln::SystemExec::IgnoreAndClose) != 0) {
		return std::string ();
	}
	int const st = x.wait ();
	if (status) {
		*status = st;
	}
	x.terminate ();
	std::lock_guard<std::mutex> lm (lock);
	return out;
}

/* a video of the test picture with a sine, made by the real ffmpeg; one
 * encoder thread, so that it comes out the same on every machine */
inline bool
make_video (std::string const& path, double seconds = 2, char const* size = "320x240", int rate = 25)
{
	std::string const d = std::to_string (seconds);
	std::string const picture =
		std::string ("testsrc=size=") + size + ":rate=" + std::to_string (rate) + ":duration=" + d;
	std::string const tone = "sine=frequency=440:sample_rate=44100:duration=" + d;
	int st = -1;
	run_capture (
		{ "/usr/bin/ffmpeg", "-loglevel", "error", "-f",   "lavfi", "-i",   picture, "-f", "lavfi", "-i", tone,
		  "-shortest",       "-threads",  "1",     "-c:v", "mpeg4", "-c:a", "aac",   "-y", path },
		&st);
	return st == 0 && Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR);
}

/* ffprobe's entries of each stream: codec_type, codec_name, width, ... */
inline std::vector<std::map<std::string, std::string>>
probe_streams (std::string const& path)
{
	std::string const out =
		run_capture ({ "/usr/bin/ffprobe", "-v", "error", "-show_entries",
			       "stream=codec_type,codec_name,width,height,channels,sample_rate,duration", "-of",
			       "default=nw=0", path });
	std::vector<std::map<std::string, std::string>> streams;
	std::string::size_type p = 0;
	while (p < out.size ()) {
		std::string::size_type e = out.find ('\n', p);
		if (e == std::string::npos) {
			e = out.size ();
		}
		std::string const line = out.substr (p, e - p);
		p = e + 1;
		if (line == "[STREAM]") {
			streams.emplace_back ();
		} else if (!streams.empty () && line.find ('=') != std::string::npos) {
			streams.back ()[line.substr (0, line.find ('='))] = line.substr (line.find ('=') + 1);
		}
	}
	return streams;
}

class Warnings : public Receiver
{
public:
	Warnings ()
	{
		listen_to (Kiln::warning);
		listen_to (Kiln::error);
	}
	~Warnings () { hangup (); }
	std::string all ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _text;
	}
	void clear ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		_text.clear ();
	}

protected:
	void receive (Transmitter::Channel, char const* msg) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		_text += msg;
		_text += "\n";
	}

private:
	std::mutex _lock;
	std::string _text;
};

class VideoTest : public UITest
{
protected:
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		/* as the application object does: waiting code lets the GUI loop run */
		static Kiln::ScopedConnectionList idle;
		SORREL::GUIIdle.connect_same_thread (idle, boost::function<void ()> (&UITest::run_pending));
	}

	void SetUp () override
	{
		char tmpl[] = "/tmp/mz-video-XXXXXX";
		ASSERT_NE (nullptr, mkdtemp (tmpl));
		dir = tmpl;
		char const* p = getenv ("PATH");
		saved_path = p ? p : "";
	}

	void TearDown () override
	{
		setenv ("PATH", saved_path.c_str (), 1);
		run_capture ({ "/bin/rm", "-rf", dir });
	}

	std::string file (std::string const& name) const { return Glib::build_filename (dir, name); }

	/* fake programs first in PATH, named as the lookup prefers them */
	void install_fake (std::string const& name, std::string const& script)
	{
		std::string const bin = file ("bin");
		mkdir (bin.c_str (), 0755);
		std::string const p = Glib::build_filename (bin, name);
		std::ofstream (p) << "#!/bin/sh\n" << script;
		chmod (p.c_str (), 0755);
		setenv ("PATH", (bin + ":" + saved_path).c_str (), 1);
	}

	/* a fake ffmpeg_mirvox that writes its arguments, one a line, to args.txt,
	   prints the given output and exits */
	void fake_ffmpeg (std::string const& output = std::string ())
	{
		install_fake ("ffmpeg_mirvox", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
						       file ("args.txt") + "'\nprintf '" + output + "'\n");
	}

	std::vector<std::string> fake_args () const
	{
		std::vector<std::string> lines;
		std::ifstream f (file ("args.txt"));
		for (std::string l; std::getline (f, l);) {
			lines.push_back (l);
		}
		return lines;
	}

	std::string dir;
	std::string saved_path;
};

} // namespace video_test
