/* Timed playback streamed from disk: stereo tracks (64 unless --tracks
 * says), each with files of its own (a 10 s 1 kHz tone imported per
 * track, its region repeated along the playlist), through their channel
 * strips into the master, rolled for the given seconds (default 60) at
 * 48 kHz on "JACK" (a private "jackd -d dummy") and on "None (Dummy)",
 * with the period --period gives (default 256 frames). --backend jack or
 * dummy runs only that one; --ecasound also runs ecasound on the same
 * strips (the channel-strip LADSPA processors, a loop device into the
 * master's) on a private dummy server of its own.
 *
 * Prints for each run the DSP load (process time per period, mean and
 * peak of 10 readings a second), the xruns, the disk underruns, how far
 * the transport got in the wall-clock time, the CPU of each busy thread
 * and of the JACK server, and the process's peak memory. */
#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <glibmm/fileutils.h>
#include <jack/jack.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

extern char** environ;

using namespace SORREL;

namespace {

const int rate = 48000;

struct Options {
	int tracks = 64;
	int period = 256;
	double seconds = 60.0;
	bool jack = true;
	bool dummy = true;
	bool ecasound = false;
};

long
peak_rss_kb ()
{
	struct rusage ru;
	getrusage (RUSAGE_SELF, &ru);
	return ru.ru_maxrss;
}

void
write_tone (std::string const& path, int frames)
{
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = 2;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	std::vector<float> d (2 * 4800);
	for (int done = 0; done < frames; done += 4800) {
		for (int i = 0; i < 4800; ++i) {
			d[2 * i] = d[2 * i + 1] = 0.05f * (float) std::sin (2 * M_PI * 1000.0 * (done + i) / rate);
		}
		sf_writef_float (sf, d.data (), std::min (4800, frames - done));
	}
	sf_close (sf);
}

/* user plus system clock ticks of a /proc stat line, and its name */
bool
read_stat (std::string const& path, std::string& name, long& ticks, int* ppid = nullptr)
{
	std::ifstream f (path);
	std::string line;
	if (!std::getline (f, line)) {
		return false;
	}
	const size_t open = line.find ('('), close = line.rfind (')');
	if (open == std::string::npos || close == std::string::npos) {
		return false;
	}
	name = line.substr (open + 1, close - open - 1);
	std::istringstream rest (line.substr (close + 2));
	std::string state;
	long v[13];
	rest >> state;
	for (long& x : v) {
		rest >> x;
	}
	/* fields 4 (ppid) .. 15 (stime) */
	if (ppid) {
		*ppid = (int) v[0];
	}
	ticks = v[10] + v[11];
	return true;
}

/* CPU ticks per thread of this process ("name/tid") and per child process */
std::map<std::string, long>
cpu_snapshot ()
{
	std::map<std::string, long> m;
	if (DIR* d = opendir ("/proc/self/task")) {
		while (dirent* e = readdir (d)) {
			std::string name;
			long t;
			if (e->d_name[0] != '.' &&
			    read_stat (std::string ("/proc/self/task/") + e->d_name + "/stat", name, t)) {
				m[name + "/" + e->d_name] = t;
			}
		}
		closedir (d);
	}
	if (DIR* d = opendir ("/proc")) {
		while (dirent* e = readdir (d)) {
			std::string name;
			long t;
			int ppid;
			if (isdigit (e->d_name[0]) &&
			    read_stat (std::string ("/proc/") + e->d_name + "/stat", name, t, &ppid) &&
			    ppid == getpid ()) {
				m["process " + name] = t;
			}
		}
		closedir (d);
	}
	return m;
}

void
print_cpu (std::map<std::string, long> const& before, std::map<std::string, long> const& after, double wall)
{
	const double hz = (double) sysconf (_SC_CLK_TCK);
	std::vector<std::pair<double, std::string>> busy;
	for (auto const& a : after) {
		auto b = before.find (a.first);
		const double pct = 100.0 * (a.second - (b == before.end () ? 0 : b->second)) / hz / wall;
		if (pct >= 1.0) {
			busy.push_back ({ pct, a.first });
		}
	}
	std::sort (busy.rbegin (), busy.rend ());
	printf ("    CPU (%% of one core):");
	for (auto const& b : busy) {
		printf (" %s %.0f%%", b.second.c_str (), b.first);
	}
	printf ("\n");
}

double
rusage_cpu (struct rusage const& ru)
{
	return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + 1e-6 * (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

int
run (AudioEngine& e, std::string const& backend, std::string const& dir, Options const& o)
{
	boost::shared_ptr<AudioBackend> b = e.set_backend (backend, "playback-bench", "");
	if (!b) {
		fprintf (stderr, "no back end %s\n", backend.c_str ());
		return 1;
	}
	if (backend == "JACK") {
		b->set_driver ("Dummy");
	}
	e.set_sample_rate (rate);
	e.set_buffer_size (o.period);
	if (e.start ()) {
		fprintf (stderr, "%s does not start: %s\n", backend.c_str (), e.last_backend_error ().c_str ());
		return 1;
	}
	const std::string name = "bench-" + std::string (backend == "JACK" ? "jack" : "dummy");
	BusProfile bp;
	bp.master_out_channels = 2;
	Session* s = new Session (e, dir + "/" + name, name, &bp);
	e.set_session (s);
	const int frames = 10 * rate;
	const std::string wav = dir + "/tone.wav";
	if (!Glib::file_test (wav, Glib::FILE_TEST_EXISTS)) {
		write_tone (wav, frames);
	}
	for (int t = 0; t < o.tracks; ++t) {
		std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->import_audio_file (wav);
		Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<AudioTrack> tr = s->new_audio_track (2, 2, nullptr, 1, "T").front ();
		for (samplepos_t at = 0; at < (samplepos_t) ((o.seconds + 1) * rate); at += frames) {
			tr->playlist ()->add_region (AudioRegion::create (*s, sl, "tone"), at);
		}
	}
	std::atomic<int> underruns { 0 };
	Kiln::ScopedConnection uc;
	DiskReader::Underrun.connect_same_thread (uc, [&] { ++underruns; });
	e.reset_xruns ();
	s->request_locate (0, true);
	double sum = 0, peak = 0;
	int n = 0;
	const auto cpu0 = cpu_snapshot ();
	const auto t0 = std::chrono::steady_clock::now ();
	const samplepos_t from = s->transport_sample ();
	const auto until = t0 + std::chrono::duration<double> (o.seconds);
	while (std::chrono::steady_clock::now () < until) {
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
		const double l = e.get_dsp_load ();
		sum += l;
		peak = std::max (peak, l);
		++n;
	}
	const samplepos_t to = s->transport_sample ();
	const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
	const auto cpu1 = cpu_snapshot ();
	s->request_stop ();
	printf ("%-13s %d stereo tracks from disk, 48 kHz, %d frames, %.0f s: DSP load mean %.1f%% peak %.1f%%, xruns "
		"%u, disk underruns %d, transport %.1f s in %.1f s, peak memory %ld MB\n",
		backend.c_str (), o.tracks, o.period, o.seconds, n ? sum / n : 0.0, peak, e.xruns (), underruns.load (),
		(double) (to - from) / rate, wall, peak_rss_kb () / 1024);
	print_cpu (cpu0, cpu1, wall);
	fflush (stdout);
	e.remove_session ();
	delete s;
	e.stop ();
	return 0;
}

pid_t
spawn (std::vector<std::string> args, std::string const& log)
{
	std::vector<char*> argv;
	for (std::string& a : args) {
		argv.push_back (&a[0]);
	}
	argv.push_back (nullptr);
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	posix_spawn_file_actions_addopen (&fa, 1, log.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_adddup2 (&fa, 1, 2);
	pid_t pid = -1;
	if (posix_spawnp (&pid, argv[0], &fa, nullptr, argv.data (), environ)) {
		pid = -1;
	}
	posix_spawn_file_actions_destroy (&fa);
	return pid;
}

std::atomic<int> peer_xruns { 0 };

void
quiet (const char*)
{
}

int
count_xrun (void*)
{
	++peer_xruns;
	return 0;
}

/* ecasound on the same strips: each track a chain from the tone through
 * the track strip's processors into a loop device, the master's chain
 * from there to the server's outputs */
int
run_ecasound (std::string const& dir, Options const& o)
{
	const std::string server = "playback-bench-peer-" + std::to_string (getpid ());
	const pid_t jackd = spawn (
		{ "jackd", "-n", server, "-d", "dummy", "-r", std::to_string (rate), "-p", std::to_string (o.period) },
		dir + "/jackd.log");
	if (jackd < 0) {
		fprintf (stderr, "jackd does not start\n");
		return 1;
	}
	setenv ("JACK_DEFAULT_SERVER", server.c_str (), 1);
	jack_client_t* mon = nullptr;
	/* not a word while the server comes up */
	jack_set_error_function (quiet);
	jack_set_info_function (quiet);
	for (int i = 0; i < 100 && !mon; ++i) {
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		mon = jack_client_open ("playback-bench-monitor", JackNoStartServer, nullptr);
	}
	int rv = 1;
	if (!mon) {
		fprintf (stderr, "the peer's JACK server does not answer\n");
	} else {
		peer_xruns = 0;
		jack_set_xrun_callback (mon, count_xrun, nullptr);
		jack_activate (mon);
		const std::string wav = dir + "/peer-tone.wav";
		write_tone (wav, (int) ((o.seconds + 2) * rate));
		std::vector<std::string> args = { "ecasound", "-q", "-b:" + std::to_string (o.period),
						  "-f:f32_le,2,48000", "-t:" + std::to_string ((int) o.seconds) };
		std::string all = "-a:";
		for (int t = 0; t < o.tracks; ++t) {
			const std::string chain = "t" + std::to_string (t);
			args.insert (args.end (),
				     { "-a:" + chain, "-i:" + wav, "-el:plugin_channel_pre", "-el:plugin_channel_eq",
				       "-el:plugin_channel_comp", "-el:plugin_pan_amp_sum,1,1,0.5" });
			all += (t ? "," : "") + chain;
		}
		/* one loop output for all track chains: the master's input */
		args.insert (args.end (), { all, "-o:loop,1" });
		args.insert (args.end (), { "-a:master", "-i:loop,1", "-el:plugin_master_pre", "-el:plugin_master_eq",
					    "-el:plugin_master_comp", "-el:plugin_pan_amp_sum,1,1,0.5",
					    "-el:plugin_master_post", "-o:jack,system" });
		const auto cpu0 = cpu_snapshot ();
		const auto t0 = std::chrono::steady_clock::now ();
		const pid_t eca = spawn (args, dir + "/ecasound.log");
		double sum = 0, peak = 0;
		int n = 0, status = 0;
		struct rusage ru = {};
		std::map<std::string, long> cpu1;
		if (eca > 0) {
			for (;;) {
				std::this_thread::sleep_for (std::chrono::milliseconds (100));
				const double l = jack_cpu_load (mon);
				sum += l;
				peak = std::max (peak, l);
				++n;
				siginfo_t si = {};
				if (waitid (P_PID, (id_t) eca, &si, WEXITED | WNOHANG | WNOWAIT) == 0 &&
				    si.si_pid == eca) {
					/* its threads' times are still there until it is reaped */
					cpu1 = cpu_snapshot ();
					wait4 (eca, &status, 0, &ru);
					break;
				}
			}
		}
		const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
		if (eca > 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0) {
			printf ("%-13s %d stereo tracks from one file, 48 kHz, %d frames, %.0f s: JACK DSP load mean "
				"%.1f%% peak %.1f%%, xruns %d, played in %.1f s, ecasound CPU %.0f%% of one core\n",
				"ecasound", o.tracks, o.period, o.seconds, n ? sum / n : 0.0, peak, peer_xruns.load (),
				wall, 100.0 * rusage_cpu (ru) / wall);
			print_cpu (cpu0, cpu1, wall);
			rv = 0;
		} else {
			fprintf (stderr, "ecasound failed (is LADSPA_PATH set to the channel strip's folder?):\n%s\n",
				 Glib::file_get_contents (dir + "/ecasound.log").c_str ());
		}
		jack_client_close (mon);
	}
	kill (jackd, SIGTERM);
	waitpid (jackd, nullptr, 0);
	return rv;
}

void
usage ()
{
	fprintf (stderr, "usage: playback_bench [--tracks N] [--period FRAMES] [--backend jack|dummy|both] "
			 "[--ecasound] [SECONDS]\n");
}

} // namespace

int
main (int argc, char** argv)
{
	Options o;
	static const struct option longopts[] = {
		{ "tracks", required_argument, nullptr, 't' },  { "period", required_argument, nullptr, 'p' },
		{ "backend", required_argument, nullptr, 'b' }, { "ecasound", no_argument, nullptr, 'e' },
		{ "help", no_argument, nullptr, 'h' },          { nullptr, 0, nullptr, 0 },
	};
	int c;
	while ((c = getopt_long (argc, argv, "t:p:b:eh", longopts, nullptr)) != -1) {
		switch (c) {
		case 't':
			o.tracks = atoi (optarg);
			break;
		case 'p':
			o.period = atoi (optarg);
			break;
		case 'b':
			o.jack = !strcmp (optarg, "jack") || !strcmp (optarg, "both");
			o.dummy = !strcmp (optarg, "dummy") || !strcmp (optarg, "both");
			break;
		case 'e':
			o.ecasound = true;
			break;
		default:
			usage ();
			return c == 'h' ? 0 : 1;
		}
	}
	if (optind < argc) {
		o.seconds = atof (argv[optind]);
	}
	if (o.tracks < 1 || o.tracks > 4096 || o.period < 16 || o.period > 8192 || (o.period & (o.period - 1)) ||
	    !(o.seconds > 0) || (!o.jack && !o.dummy && !o.ecasound)) {
		usage ();
		return 1;
	}
	const std::string server = "playback-bench-" + std::to_string (getpid ());
	setenv ("JACK_DEFAULT_SERVER", server.c_str (), 1);
	setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
	char tmpl[] = "/tmp/playback-bench-XXXXXX";
	const char* dir = mkdtemp (tmpl);
	if (!dir || !SORREL::init (false, true, "", false)) {
		return 1;
	}
	AudioEngine* e = AudioEngine::create ();
	int rv = 0;
	if (o.jack) {
		rv |= run (*e, "JACK", dir, o);
	}
	if (o.dummy) {
		rv |= run (*e, "None (Dummy)", dir, o);
	}
	AudioEngine::destroy ();
	SORREL::cleanup ();
	if (o.ecasound) {
		rv |= run_ecasound (dir, o);
	}
	const std::string rm = std::string ("rm -rf '") + dir + "'";
	if (system (rm.c_str ())) {
	}
	return rv;
}
