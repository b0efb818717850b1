/* Timed playback streamed from disk: stereo tracks (64 unless --tracks
 * says), each with files of its own (a 10 s 1 kHz tone imported per
 * track, its region repeated along the playlist), through their channel
 * strips into the master, rolled for the given seconds (default 60) at
 * 48 kHz on "JACK" (a private "jackd -d dummy") and on "None (Dummy)",
 * with the period --period gives (default 256 frames). --backend jack or
 * dummy runs only that one; --ecasound also runs ecasound on the same
 * strips (the channel-strip LADSPA processors, a loop device into the
 * master's) on a private dummy server of its own. Both are measured over
 * the same steady interval: the given seconds, one second after the roll
 * (or the peer's playing) began, without the start-up.
 *
 * Prints for each run the DSP load (process time per period, mean and
 * peak of 10 readings a second), the xruns (beside those of a client that
 * does nothing on a dummy server of its own over the same seconds, with
 * --null-client), the disk underruns, how far the transport got in the
 * wall-clock time, the CPU of the whole process, of each busy thread and
 * of the JACK server, the memory a track adds (stopped, and after the
 * roll) and the process's peak memory. Run in series (--threads 1), the
 * process thread's time per cycle less the strips' own DSP (run alone
 * here on the same block) gives the engine's cost per track and cycle.
 * --stopped leaves the transport where it is; --pair-serial runs each
 * round twice, with the workers "processor-usage" asks for and in
 * series, and prints the ratio of their CPU; --rounds repeats. */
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
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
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
#include "sorrel/bus_profile.h"
#include "sorrel/disk_reader.h"
#include "sorrel/init.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/playlist.h"
#include "sorrel/process_pool.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/sorrel.h"

extern char** environ;

using namespace SORREL;

namespace {

const int rate = 48000;
/* seconds of a roll (ours or the peer's) let go by before it is measured */
const double settle = 1.0;

/* on stderr when a measured interval begins: a profiler started then
 * sees the steady roll alone */
void
measuring (double seconds)
{
	fprintf (stderr, "measuring %.0f s\n", seconds);
	fflush (stderr);
}

struct Options {
	int tracks = 64;
	int period = 256;
	double seconds = 60.0;
	bool jack = true;
	bool dummy = true;
	bool ecasound = false;
	/* process threads ("processor-usage"): the user's setting unless given */
	bool threads_given = false;
	int threads = -1;
	bool stopped = false;
	bool null_client = false;
	bool pair_serial = false;
	int rounds = 1;
};

/* what one run measured */
struct Result {
	double process_cpu = 0; // the whole process, in cores
	double process_thread_cpu = 0;
	/* the process thread's and the pool's workers' */
	double processing_cpu = 0;
	double cycles = 0;
	bool ok = false;
};

long
rss_kb ()
{
	long pages = 0, resident = 0;
	if (FILE* f = fopen ("/proc/self/statm", "r")) {
		if (fscanf (f, "%ld %ld", &pages, &resident) != 2) {
			resident = 0;
		}
		fclose (f);
	}
	return resident * sysconf (_SC_PAGESIZE) / 1024;
}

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

/* Prints the busy threads; gives this process's CPU in cores (its
 * children left out) and that of its busiest thread named after the
 * program other than the main one: the back end's process thread. */
void
print_cpu (std::map<std::string, long> const& before, std::map<std::string, long> const& after, double wall,
	   double* process = nullptr, double* process_thread = nullptr, double* processing = nullptr)
{
	const double hz = (double) sysconf (_SC_CLK_TCK);
	std::vector<std::pair<double, std::string>> busy;
	double own = 0, pt = 0, workers = 0;
	const std::string main_tid = "/" + std::to_string (getpid ());
	for (auto const& a : after) {
		auto b = before.find (a.first);
		const double pct = 100.0 * (a.second - (b == before.end () ? 0 : b->second)) / hz / wall;
		const bool child = a.first.compare (0, 8, "process ") == 0;
		if (!child) {
			own += pct;
			const bool named = a.first.compare (0, 15, "playback_bench/") == 0;
			const bool main =
				a.first.size () > main_tid.size () &&
				a.first.compare (a.first.size () - main_tid.size (), main_tid.size (), main_tid) == 0;
			if (named && !main) {
				pt = std::max (pt, pct);
			}
			if (a.first.compare (0, 13, "SorrelWorker/") == 0) {
				workers += pct;
			}
		}
		if (pct >= 1.0) {
			busy.push_back ({ pct, a.first });
		}
	}
	std::sort (busy.rbegin (), busy.rend ());
	printf ("    CPU (%% of one core): this process %.0f%%:", own);
	for (auto const& b : busy) {
		printf (" %s %.0f%%", b.second.c_str (), b.first);
	}
	printf ("\n");
	if (process) {
		*process = own / 100.0;
	}
	if (process_thread) {
		*process_thread = pt / 100.0;
	}
	if (processing) {
		*processing = (pt + workers) / 100.0;
	}
}

/* "median (min-max)" of the figures */
std::string
spread (std::vector<double> v)
{
	if (v.empty ()) {
		return "none";
	}
	std::sort (v.begin (), v.end ());
	const size_t n = v.size ();
	const double median = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
	char b[64];
	snprintf (b, sizeof b, "%.2fx (%.2f-%.2f)", median, v.front (), v.back ());
	return b;
}

/* The strips' own DSP, alone: one track's (or the master's) channel-strip
 * processors in their order on a stereo tone, in blocks of `period`,
 * timed by this thread's CPU clock; microseconds per block. */
double
strip_dsp_us (std::vector<std::string> const& labels, int period)
{
	std::vector<std::unique_ptr<LadspaPlugin>> chain;
	std::vector<std::vector<float>> bufs (2, std::vector<float> ((size_t) period));
	std::vector<float> silence ((size_t) period, 0.f), scratch ((size_t) period);
	for (std::string const& l : labels) {
		chain.emplace_back (new LadspaPlugin (Route::strip_library (), l, rate));
		LadspaPlugin& p = *chain.back ();
		uint32_t in = 0, out = 0;
		for (uint32_t k = 0; k < p.port_count (); ++k) {
			Plugin::PortInfo const& pi = p.port_info (k);
			if (!pi.is_audio) {
				continue;
			}
			if (pi.is_input) {
				p.connect_audio (k, pi.sidechain || in > 1 ? silence.data () : bufs[in++].data ());
			} else {
				p.connect_audio (k, out < 2 ? bufs[out++].data () : scratch.data ());
			}
		}
		p.activate ();
	}
	auto cpu_ns = [] () {
		struct timespec ts;
		clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
		return (double) ts.tv_sec * 1e9 + (double) ts.tv_nsec;
	};
	const int cycles = std::max (2000, 2000000 / period);
	double best = 0;
	for (int round = 0; round < 3; ++round) {
		const double t0 = cpu_ns ();
		for (int c = 0; c < cycles; ++c) {
			for (int i = 0; i < period; ++i) {
				bufs[0][(size_t) i] = bufs[1][(size_t) i] =
					0.05f * (float) std::sin (2 * M_PI * 1000.0 * (c * period + i) / rate);
			}
			for (auto& p : chain) {
				p->run ((pframes_t) period);
			}
		}
		const double us = (cpu_ns () - t0) / cycles / 1000.0;
		best = round == 0 ? us : std::min (best, us);
	}
	return best;
}

/* a JACK client that does nothing, on a dummy server of its own: the
 * xruns the machine gives any client over the same seconds. It runs in
 * a process of its own (this program again, with --null-client-of): the
 * JACK library takes one server per process. Its stdin: 'r' zeroes the
 * count, the end of input has it print the count and leave. */
struct NullClient {
	pid_t server = -1;
	pid_t child = -1;
	int to_child = -1;
	FILE* from_child = nullptr;
	bool start (std::string const& dir, int period);
	void reset ();
	/* the xruns since the reset, -1 if there is no count */
	int stop ();
};

std::atomic<int> null_xruns { 0 };

int
null_count (void*)
{
	++null_xruns;
	return 0;
}

int
null_nothing (jack_nframes_t, void*)
{
	return 0;
}

pid_t spawn (std::vector<std::string> args, std::string const& log);
void quiet (const char*);

bool
NullClient::start (std::string const& dir, int period)
{
	const std::string name = "playback-bench-null-" + std::to_string (getpid ());
	server = spawn (
		{ "jackd", "-n", name, "-d", "dummy", "-r", std::to_string (rate), "-p", std::to_string (period) },
		dir + "/null-jackd.log");
	if (server < 0) {
		return false;
	}
	int in[2], out[2];
	if (pipe2 (in, O_CLOEXEC)) {
		stop ();
		return false;
	}
	if (pipe2 (out, O_CLOEXEC)) {
		close (in[0]);
		close (in[1]);
		stop ();
		return false;
	}
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	posix_spawn_file_actions_adddup2 (&fa, in[0], 0);
	posix_spawn_file_actions_adddup2 (&fa, out[1], 1);
	std::string self = "/proc/self/exe", opt = "--null-client-of";
	char* argv[] = { &self[0], &opt[0], const_cast<char*> (name.c_str ()), nullptr };
	if (posix_spawn (&child, self.c_str (), &fa, nullptr, argv, environ)) {
		child = -1;
	}
	posix_spawn_file_actions_destroy (&fa);
	close (in[0]);
	close (out[1]);
	to_child = in[1];
	from_child = fdopen (out[0], "r");
	if (!from_child) {
		close (out[0]);
	}
	char line[64] = "";
	if (child < 0 || !from_child || !fgets (line, sizeof line, from_child) || strcmp (line, "ready\n") != 0) {
		stop ();
		return false;
	}
	return true;
}

void
NullClient::reset ()
{
	if (to_child >= 0 && write (to_child, "r", 1) != 1) {
		fprintf (stderr, "the null client does not take its reset\n");
	}
}

int
NullClient::stop ()
{
	int n = -1;
	if (to_child >= 0) {
		close (to_child);
		to_child = -1;
	}
	if (from_child) {
		char line[64];
		if (fgets (line, sizeof line, from_child) && line[0] >= '0' && line[0] <= '9') {
			n = atoi (line);
		}
		fclose (from_child);
		from_child = nullptr;
	}
	if (child > 0) {
		waitpid (child, nullptr, 0);
		child = -1;
	}
	if (server > 0) {
		kill (server, SIGTERM);
		waitpid (server, nullptr, 0);
		server = -1;
	}
	return n;
}

/* the null client's own process (see NullClient) */
int
null_client_main (const char* server)
{
	jack_set_error_function (quiet);
	jack_set_info_function (quiet);
	jack_client_t* client = nullptr;
	for (int i = 0; i < 100 && !client; ++i) {
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		client = jack_client_open ("null", (jack_options_t) (JackNoStartServer | JackServerName), nullptr,
					   server);
	}
	if (!client) {
		printf ("no server\n");
		return 1;
	}
	jack_set_process_callback (client, null_nothing, nullptr);
	jack_set_xrun_callback (client, null_count, nullptr);
	if (jack_activate (client)) {
		printf ("not active\n");
		jack_client_close (client);
		return 1;
	}
	printf ("ready\n");
	fflush (stdout);
	char c;
	for (;;) {
		const ssize_t r = read (0, &c, 1);
		if (r == 1 && c == 'r') {
			null_xruns = 0;
		} else if (r == 0 || (r < 0 && errno != EINTR)) {
			break;
		}
	}
	printf ("%d\n", null_xruns.load ());
	fflush (stdout);
	jack_client_close (client);
	return 0;
}

/* The engine's JACK server, started and ended here: ended, it is waited
 * for as long as it takes, where a server killed while it winds down its
 * many ports keeps its place in JACK's table of servers, and after a few
 * such runs no server starts on the machine. */
struct OwnServer {
	pid_t pid = -1;
	bool start (std::string const& dir, int period)
	{
		const char* name = getenv ("JACK_DEFAULT_SERVER");
		pid = spawn ({ "jackd", "-n", name, "-d", "dummy", "-r", std::to_string (rate), "-p",
			       std::to_string (period) },
			     dir + "/jackd-own.log");
		jack_set_error_function (quiet);
		jack_set_info_function (quiet);
		for (int i = 0; i < 200 && pid > 0; ++i) {
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			if (jack_client_t* c = jack_client_open ("playback-bench-probe",
								 (jack_options_t) (JackNoStartServer | JackServerName),
								 nullptr, name)) {
				jack_client_close (c);
				return true;
			}
		}
		return false;
	}
	~OwnServer ()
	{
		if (pid > 0) {
			kill (pid, SIGTERM);
			waitpid (pid, nullptr, 0);
		}
	}
};

Result
run (AudioEngine& e, std::string const& backend, std::string const& dir, Options const& o)
{
	Result res;
	OwnServer server;
	if (backend == "JACK" && !server.start (dir, o.period)) {
		fprintf (stderr, "the JACK server does not start\n");
		return res;
	}
	boost::shared_ptr<AudioBackend> b = e.set_backend (backend, "playback-bench", "");
	if (!b) {
		fprintf (stderr, "no back end %s\n", backend.c_str ());
		return res;
	}
	if (backend == "JACK") {
		b->set_driver ("Dummy");
	}
	e.set_sample_rate (rate);
	e.set_buffer_size (o.period);
	if (e.start ()) {
		fprintf (stderr, "%s does not start: %s\n", backend.c_str (), e.last_backend_error ().c_str ());
		return res;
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
	/* what the tracks themselves take, stopped: made in one call, after
	 * the butler read what a roll starts from */
	const long rss0 = rss_kb ();
	std::list<boost::shared_ptr<AudioTrack>> made = s->routes ().new_audio_track (2, 2, nullptr, o.tracks, "T");
	for (int i = 0; i < 300; ++i) {
		bool all = true;
		for (auto const& tr : made) {
			all &= tr->disk_reader ()->buffered () > 0;
		}
		if (all) {
			break;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	const long rss1 = rss_kb ();
	for (auto const& tr : made) {
		std::vector<boost::shared_ptr<AudioFileSource>> srcs = s->media ().import_audio_file (wav);
		Region::SourceList sl (srcs.begin (), srcs.end ());
		for (samplepos_t at = 0; at < (samplepos_t) ((o.seconds + settle + 1) * rate); at += frames) {
			tr->playlist ()->add_region (AudioRegion::create (*s, sl, "tone"), at);
		}
	}
	NullClient null;
	if (o.null_client && !null.start (dir, o.period)) {
		fprintf (stderr, "the null client's JACK server does not start\n");
	}
	std::atomic<int> underruns { 0 };
	Kiln::ScopedConnection uc;
	DiskReader::Underrun.connect_same_thread (uc, [&] { ++underruns; });
	e.reset_xruns ();
	null.reset ();
	s->transport ().request_locate (0, !o.stopped);
	/* the steady roll only, as for the peer: the locate and the first
	 * refills are not counted */
	const auto rolled = std::chrono::steady_clock::now () + std::chrono::seconds (10);
	while (!o.stopped && !s->transport ().transport_rolling () && std::chrono::steady_clock::now () < rolled) {
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	std::this_thread::sleep_for (std::chrono::duration<double> (settle));
	e.reset_xruns ();
	null.reset ();
	underruns = 0;
	measuring (o.seconds);
	double sum = 0, peak = 0;
	int n = 0;
	const auto cpu0 = cpu_snapshot ();
	const uint64_t cycles0 = e.processed_cycles ();
	const auto t0 = std::chrono::steady_clock::now ();
	const samplepos_t from = s->transport ().transport_sample ();
	const auto until = t0 + std::chrono::duration<double> (o.seconds);
	while (std::chrono::steady_clock::now () < until) {
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
		const double l = e.get_dsp_load ();
		sum += l;
		peak = std::max (peak, l);
		++n;
	}
	const samplepos_t to = s->transport ().transport_sample ();
	const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
	const auto cpu1 = cpu_snapshot ();
	const uint64_t cycles1 = e.processed_cycles ();
	const int null_xruns = null.stop ();
	const bool null_ran = null_xruns >= 0;
	const long rss2 = rss_kb ();
	s->transport ().request_stop ();
	const uint32_t threads =
		ProcessPool::threads_for (Config->get_processor_usage (), ProcessPool::usable_cores ());
	printf ("%-13s %d stereo tracks from disk, 48 kHz, %d frames, %.0f s, %s, %u process thread%s: DSP load mean "
		"%.1f%% peak %.1f%%, xruns %u",
		backend.c_str (), o.tracks, o.period, o.seconds, o.stopped ? "stopped" : "rolling", threads,
		threads == 1 ? "" : "s", n ? sum / n : 0.0, peak, e.xruns ());
	if (null_ran) {
		printf (" (a null client's on its own server meanwhile: %d)", null_xruns);
	}
	printf (", disk underruns %d, transport %.1f s in %.1f s\n", underruns.load (), (double) (to - from) / rate,
		wall);
	print_cpu (cpu0, cpu1, wall, &res.process_cpu, &res.process_thread_cpu, &res.processing_cpu);
	printf ("    memory: a track adds %.2f MB stopped, %.2f MB %s; peak %ld MB\n",
		(double) (rss1 - rss0) / 1024.0 / o.tracks, (double) (rss2 - rss0) / 1024.0 / o.tracks,
		o.stopped ? "with its regions" : "rolled", peak_rss_kb () / 1024);
	/* per second, as the back end ran them (fewer than the rate's after xruns) */
	res.cycles = (double) (cycles1 - cycles0) / wall;
	res.ok = true;
	fflush (stdout);
	e.remove_session ();
	delete s;
	e.stop ();
	return res;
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
run_ecasound (std::string const& dir, Options const& o, double* cpu)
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
		/* a file of its own for each chain, as each track has: the same
		 * 10 s tone, played over and over */
		std::vector<std::string> wavs;
		for (int t = 0; t < o.tracks; ++t) {
			wavs.push_back (dir + "/peer-tone-" + std::to_string (t) + ".wav");
			write_tone (wavs.back (), 10 * rate);
		}
		/* played until it is stopped: its start-up (the files opened,
		 * the plug-ins made) is left out as ours is */
		std::vector<std::string> args = { "ecasound", "-q", "-b:" + std::to_string (o.period),
						  "-f:f32_le,2,48000" };
		std::string all = "-a:";
		for (int t = 0; t < o.tracks; ++t) {
			const std::string chain = "t" + std::to_string (t);
			args.insert (args.end (), { "-a:" + chain, "-i:audioloop," + wavs[(size_t) t],
						    "-el:plugin_channel_pre", "-el:plugin_channel_eq",
						    "-el:plugin_channel_comp", "-el:plugin_pan_amp_sum,1,1,0.5" });
			all += (t ? "," : "") + chain;
		}
		/* one loop output for all track chains: the master's input */
		args.insert (args.end (), { all, "-o:loop,1" });
		args.insert (args.end (), { "-a:master", "-i:loop,1", "-el:plugin_master_pre", "-el:plugin_master_eq",
					    "-el:plugin_master_comp", "-el:plugin_pan_amp_sum,1,1,0.5",
					    "-el:plugin_master_post", "-o:jack,system" });
		const auto t0 = std::chrono::steady_clock::now ();
		const pid_t eca = spawn (args, dir + "/ecasound.log");
		auto gone = [eca] () {
			siginfo_t si = {};
			return waitid (P_PID, (id_t) eca, &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == eca;
		};
		/* playing once its outputs are connected to the server's, which
		 * it does when its engine starts */
		auto connected = [mon] () {
			bool yes = false;
			if (const char** ports = jack_get_ports (mon, "^ecasound:", nullptr, JackPortIsOutput)) {
				for (const char** p = ports; *p && !yes; ++p) {
					jack_port_t* port = jack_port_by_name (mon, *p);
					yes = port && jack_port_connected (port) > 0;
				}
				jack_free (ports);
			}
			return yes;
		};
		bool playing = false;
		while (eca > 0 && !gone () && std::chrono::steady_clock::now () < t0 + std::chrono::seconds (300)) {
			if ((playing = connected ())) {
				break;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		}
		const double started = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
		double sum = 0, peak = 0, wall = 0;
		int n = 0, status = 0;
		long ticks0 = 0, ticks1 = 0;
		std::map<std::string, long> cpu0, cpu1;
		const std::string stat = "/proc/" + std::to_string (eca) + "/stat";
		std::string name;
		if (playing) {
			std::this_thread::sleep_for (std::chrono::duration<double> (settle));
			peer_xruns = 0;
			measuring (o.seconds);
			cpu0 = cpu_snapshot ();
			const auto m0 = std::chrono::steady_clock::now ();
			playing = read_stat (stat, name, ticks0);
			const auto until = m0 + std::chrono::duration<double> (o.seconds);
			while (playing && std::chrono::steady_clock::now () < until && !gone ()) {
				std::this_thread::sleep_for (std::chrono::milliseconds (100));
				const double l = jack_cpu_load (mon);
				sum += l;
				peak = std::max (peak, l);
				++n;
			}
			/* the whole process's, its threads' that ended too */
			playing = playing && !gone () && read_stat (stat, name, ticks1);
			cpu1 = cpu_snapshot ();
			wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - m0).count ();
		}
		if (eca > 0) {
			if (!gone ()) {
				kill (eca, SIGTERM);
			}
			waitpid (eca, &status, 0);
		}
		if (playing && wall > 0) {
			const double cores = (double) (ticks1 - ticks0) / (double) sysconf (_SC_CLK_TCK) / wall;
			printf ("%-13s %d stereo tracks from files of their own, 48 kHz, %d frames, %.0f s after a "
				"start-up of %.1f s: JACK DSP load mean %.1f%% peak %.1f%%, xruns %d, ecasound CPU "
				"%.0f%% of one core\n",
				"ecasound", o.tracks, o.period, wall, started, n ? sum / n : 0.0, peak,
				peer_xruns.load (), 100.0 * cores);
			print_cpu (cpu0, cpu1, wall);
			*cpu = cores;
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
			 "[--ecasound] [--threads N]\n"
			 "                      [--stopped] [--null-client] [--pair-serial] [--rounds N] [SECONDS]\n"
			 "  --threads N: \"processor-usage\" for the run (-1 all cores but one, 0 all,\n"
			 "               1 the process thread alone); else the user's setting\n"
			 "  --stopped: the transport does not roll\n"
			 "  --null-client: the xruns of a client that does nothing, on a server of its own\n"
			 "  --pair-serial: each round also in series, and the ratio of their CPU\n"
			 "  --rounds N: that many rounds, each beside the peer's\n");
}

} // namespace

int
main (int argc, char** argv)
{
	if (argc == 3 && strcmp (argv[1], "--null-client-of") == 0) {
		return null_client_main (argv[2]);
	}
	Options o;
	static const struct option longopts[] = {
		{ "tracks", required_argument, nullptr, 't' },
		{ "period", required_argument, nullptr, 'p' },
		{ "backend", required_argument, nullptr, 'b' },
		{ "ecasound", no_argument, nullptr, 'e' },
		{ "threads", required_argument, nullptr, 'j' },
		{ "stopped", no_argument, nullptr, 's' },
		{ "null-client", no_argument, nullptr, 'n' },
		{ "pair-serial", no_argument, nullptr, 'P' },
		{ "rounds", required_argument, nullptr, 'r' },
		{ "help", no_argument, nullptr, 'h' },
		{ nullptr, 0, nullptr, 0 },
	};
	int c;
	while ((c = getopt_long (argc, argv, "t:p:b:ej:snPr:h", longopts, nullptr)) != -1) {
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
		case 'j':
			o.threads = atoi (optarg);
			o.threads_given = true;
			break;
		case 's':
			o.stopped = true;
			break;
		case 'n':
			o.null_client = true;
			break;
		case 'P':
			o.pair_serial = true;
			break;
		case 'r':
			o.rounds = atoi (optarg);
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
	    !(o.seconds > 0) || (!o.jack && !o.dummy && !o.ecasound) || o.rounds < 1) {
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
	/* the user's settings, "processor-usage" among them */
	Config->load_state ();
	if (o.threads_given) {
		Config->set_processor_usage (o.threads);
	}
	AudioEngine* e = AudioEngine::create ();
	int rv = 0;
	const int32_t usage = Config->get_processor_usage ();
	/* the strips' own DSP, which the engine's cost per track leaves out */
	const double track_dsp = strip_dsp_us (
		{ "plugin_channel_pre", "plugin_channel_eq", "plugin_channel_comp", "plugin_pan_amp_sum" }, o.period);
	const double master_dsp = strip_dsp_us ({ "plugin_master_pre", "plugin_master_eq", "plugin_master_comp",
						  "plugin_pan_amp_sum", "plugin_master_post" },
						o.period);
	printf ("the strips alone, %d frames a block: a track's %.2f us, the master's %.2f us\n", o.period, track_dsp,
		master_dsp);
	auto engine_cost = [&] (Result const& r) {
		if (!r.ok || r.cycles <= 0) {
			return;
		}
		const double per_cycle = r.process_thread_cpu * 1e6 / r.cycles;
		printf ("    process thread %.1f us a cycle; beyond the strips' DSP: %.2f us a track a cycle\n",
			per_cycle, (per_cycle - master_dsp) / o.tracks - track_dsp);
	};
	/* by back end: the rounds' ratios, with the workers to in series (the
	 * whole process's, and the process and worker threads'), and to the
	 * peer's */
	std::map<std::string, std::vector<double>> pooled, pooled_processing, peer_ratio;
	for (int round = 0; round < o.rounds; ++round) {
		for (const char* backend : { "JACK", "None (Dummy)" }) {
			if (!(std::string (backend) == "JACK" ? o.jack : o.dummy)) {
				continue;
			}
			Config->set_processor_usage (usage);
			Result a = run (*e, backend, dir, o);
			rv |= !a.ok;
			if (ProcessPool::threads_for (usage, ProcessPool::usable_cores ()) == 1) {
				engine_cost (a);
			}
			if (o.pair_serial) {
				Config->set_processor_usage (1);
				Result b = run (*e, backend, dir, o);
				rv |= !b.ok;
				engine_cost (b);
				Config->set_processor_usage (usage);
				if (a.ok && b.ok && b.process_cpu > 0 && b.processing_cpu > 0) {
					printf ("%s: process CPU with the workers / in series: %.2fx (%.0f%% / %.0f%% "
						"of a core); the process and worker threads' %.2fx (%.0f%% / %.0f%%)\n",
						backend, a.process_cpu / b.process_cpu, 100 * a.process_cpu,
						100 * b.process_cpu, a.processing_cpu / b.processing_cpu,
						100 * a.processing_cpu, 100 * b.processing_cpu);
					pooled[backend].push_back (a.process_cpu / b.process_cpu);
					pooled_processing[backend].push_back (a.processing_cpu / b.processing_cpu);
				}
			}
			if (o.ecasound && std::string (backend) == "JACK" && a.ok) {
				double peer = 0;
				if (run_ecasound (dir, o, &peer) == 0 && peer > 0) {
					printf ("process CPU / ecasound's: %.2fx (%.0f%% / %.0f%% of a core)\n",
						a.process_cpu / peer, 100 * a.process_cpu, 100 * peer);
					peer_ratio[backend].push_back (a.process_cpu / peer);
				}
			}
		}
		if (o.ecasound && !o.jack) {
			double peer = 0;
			rv |= run_ecasound (dir, o, &peer);
		}
	}
	for (auto const& p : pooled) {
		printf ("%s over %zu rounds, with the workers / in series: process CPU %s, the process and worker "
			"threads' %s\n",
			p.first.c_str (), p.second.size (), spread (p.second).c_str (),
			spread (pooled_processing[p.first]).c_str ());
	}
	for (auto const& p : peer_ratio) {
		printf ("%s over %zu rounds, process CPU / ecasound's: %s\n", p.first.c_str (), p.second.size (),
			spread (p.second).c_str ());
	}
	printf ("load average at the end: %s", Glib::file_get_contents ("/proc/loadavg").c_str ());
	AudioEngine::destroy ();
	SORREL::cleanup ();
	const std::string rm = std::string ("rm -rf '") + dir + "'";
	if (system (rm.c_str ())) {
	}
	return rv;
}
