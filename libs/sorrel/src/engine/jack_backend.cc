#include "jack_backend.h"
#include "sorrel/denormals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <jack/metadata.h>
#include <jack/midiport.h>
#include <jack/uuid.h>

#include "alsa_backend.h"

namespace SORREL {

namespace {

/* JACK reports a missing server on stderr: asking whether one runs is
 * not an error */
void
quiet (const char*)
{
}

struct QuietJack {
	QuietJack ()
	{
		jack_set_error_function (quiet);
		jack_set_info_function (quiet);
	}
};

void
keep_jack_quiet ()
{
	static QuietJack q;
}

struct Driver {
	const char* shown;
	const char* arg;
};

const Driver drivers[] = { { "ALSA", "alsa" }, { "Dummy", "dummy" }, { "FFADO", "firewire" }, { "OSS", "oss" } };

int64_t
now_ns ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

thread_local bool in_jack_shutdown = false;
/* callbacks of ours this thread runs: the server's threads must not wait
 * for notices they themselves deliver */
thread_local int in_jack_callback = 0;

std::string
server_name ()
{
	const char* s = getenv ("JACK_DEFAULT_SERVER");
	return s && *s ? s : "default";
}

/* a server that runs answers a request at once; one that keeps a
 * request this long is stopped or hangs */
constexpr std::chrono::seconds answer_time (5);

struct Request {
	std::mutex lock;
	std::condition_variable answered;
	bool done = false;
	int rv = -1;
};

bool
answered (Request& r)
{
	std::lock_guard<std::mutex> lm (r.lock);
	return r.done;
}

/* the threads of requests a server did not answer in time: each is
 * joined once it has its answer (the server woke or went), so that what
 * it did is over before a new client takes its place */
struct Unanswered {
	std::mutex lock;
	std::vector<std::pair<std::shared_ptr<Request>, std::thread>> threads;
	/* the links of clients left to such servers, which may still call
	 * them: kept for good, and known to be kept */
	std::vector<void*> links;

	void keep (std::shared_ptr<Request> r, std::thread t)
	{
		std::lock_guard<std::mutex> lm (lock);
		threads.emplace_back (std::move (r), std::move (t));
	}

	/* a server that went away answers at once: a short wait lets those
	 * answers come in */
	void keep_link (void* link)
	{
		std::lock_guard<std::mutex> lm (lock);
		links.push_back (link);
	}

	/* a request a server keeps: that server is stopped or hangs, and
	 * libjack's opens of clients wait for each other, so none is tried
	 * until it has its answer */
	bool any_kept ()
	{
		std::lock_guard<std::mutex> lm (lock);
		return std::any_of (threads.begin (), threads.end (),
				    [] (std::pair<std::shared_ptr<Request>, std::thread> const& t) {
					    return !answered (*t.first);
				    });
	}

	void join_answered ()
	{
		std::lock_guard<std::mutex> lm (lock);
		const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (500);
		for (auto i = threads.begin (); i != threads.end ();) {
			bool done;
			{
				std::unique_lock<std::mutex> rl (i->first->lock);
				Request& r = *i->first;
				done = r.answered.wait_until (rl, until, [&r] { return r.done; });
			}
			if (done) {
				i->second.join ();
				i = threads.erase (i);
			} else {
				++i;
			}
		}
	}
};

/* never destroyed: a thread still waiting at exit must not be destroyed
 * joinable */
Unanswered&
unanswered_requests ()
{
	static Unanswered* u = new Unanswered;
	return *u;
}

/* a server that runs can fail a client's first word while other servers
 * of the machine come and go: a communication error, not a missing
 * server, and asked again it answers */
jack_client_t*
open_client_now (std::string const& name)
{
	for (int attempt = 0;; ++attempt) {
		jack_status_t st;
		jack_client_t* c = jack_client_open (name.c_str (), JackNoStartServer, &st);
		if (c || !(st & JackServerError) || attempt == 50) {
			return c;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
}

struct OpenRequest : public Request {
	jack_client_t* client = nullptr;
	/* the asker gave up waiting: the client is the request's to close */
	bool abandoned = false;
};

/* A client of the server, within the time any request has. Unanswered
 * (false) when the server keeps the open, or another it kept: the thread
 * stays with the unanswered requests and closes what it gets at last. */
bool
open_client (std::string const& name, jack_client_t*& client)
{
	client = nullptr;
	if (unanswered_requests ().any_kept ()) {
		return false;
	}
	auto r = std::make_shared<OpenRequest> ();
	auto run = [r, name] () {
		jack_client_t* const c = open_client_now (name);
		std::lock_guard<std::mutex> lm (r->lock);
		if (r->abandoned && c) {
			jack_client_close (c);
		} else {
			r->client = c;
		}
		r->done = true;
		r->answered.notify_all ();
	};
	std::thread t;
	try {
		t = std::thread (run);
	} catch (std::system_error const&) {
		run ();
	}
	std::unique_lock<std::mutex> lm (r->lock);
	if (r->answered.wait_for (lm, answer_time, [&] { return r->done; })) {
		client = r->client;
		lm.unlock ();
		if (t.joinable ()) {
			t.join ();
		}
		return true;
	}
	r->abandoned = true;
	lm.unlock ();
	unanswered_requests ().keep (r, std::move (t));
	return false;
}

/* a probe's client, closed within the time any request has */
void
close_probe (jack_client_t* c)
{
	auto r = std::make_shared<Request> ();
	auto run = [r, c] () {
		jack_client_close (c);
		std::lock_guard<std::mutex> lm (r->lock);
		r->done = true;
		r->answered.notify_all ();
	};
	std::thread t;
	try {
		t = std::thread (run);
	} catch (std::system_error const&) {
		run ();
	}
	std::unique_lock<std::mutex> lm (r->lock);
	if (r->answered.wait_for (lm, answer_time, [&] { return r->done; })) {
		lm.unlock ();
		if (t.joinable ()) {
			t.join ();
		}
		return;
	}
	lm.unlock ();
	unanswered_requests ().keep (r, std::move (t));
}

} // namespace

JackBackend::JackBackend (Client& client, std::string const& client_name)
	: _client (client)
	, _client_name (client_name.empty () ? std::string ("martenzeta") : client_name)
{
	keep_jack_quiet ();
	std::vector<std::string> d = enumerate_drivers ();
	_driver = d.empty () ? std::string () : d.front ();
	/* without a sound card a first start runs on the driver that keeps
	 * time by itself */
	if (_driver == "ALSA" && enumerate_devices ().empty () &&
	    std::find (d.begin (), d.end (), "Dummy") != d.end ()) {
		_driver = "Dummy";
	}
	_device = get_standard_device_name (DeviceDefault);
	_midi_option = get_standard_device_name (DeviceNone);
}

JackBackend::~JackBackend ()
{
	stop ();
}

JackBackend::Linked::Linked (void* arg)
	: _link (static_cast<Link*> (arg))
{
	/* counted before the cut is read: a cut made after this sees the count */
	_link->busy.fetch_add (1);
	_backend = _link->cut.load () ? nullptr : _link->backend;
	++in_jack_callback;
}

JackBackend::Linked::~Linked ()
{
	--in_jack_callback;
	_link->busy.fetch_sub (1);
}

int
JackBackend::ask_server (std::function<int (jack_client_t*)> request)
{
	if (!_jack || _unanswered.load ()) {
		return -1;
	}
	/* the request may outlive this call on a server that does not answer:
	 * it shares nothing with the caller but the request's own state */
	auto r = std::make_shared<Request> ();
	jack_client_t* const c = _jack;
	auto run = [r, c, request = std::move (request)] () {
		int const rv = request (c);
		std::lock_guard<std::mutex> lm (r->lock);
		r->rv = rv;
		r->done = true;
		r->answered.notify_all ();
	};
	std::thread t;
	try {
		t = std::thread (run);
	} catch (std::system_error const&) {
		run ();
	}
	std::unique_lock<std::mutex> lm (r->lock);
	if (r->answered.wait_for (lm, answer_time, [&] { return r->done; })) {
		const int rv = r->rv;
		lm.unlock ();
		if (t.joinable ()) {
			t.join ();
		}
		return rv;
	}
	lm.unlock ();
	unanswered_requests ().keep (r, std::move (t));
	_unanswered = true;
	set_error ("the JACK server \"" + server_name () + "\" does not answer");
	/* one of ours serves no one any more */
	stop_server ();
	return -1;
}

void
JackBackend::close_client ()
{
	if (!_jack) {
		return;
	}
	if (ask_server ([] (jack_client_t* c) { return jack_client_close (c); }) != 0 && _unanswered.load ()) {
		/* left to a server that may still call it back, to no one; a
		 * callback already under way ends first (a server that stopped
		 * answering runs none) */
		_link->cut = true;
		for (int i = 0; i < 2000 && _link->busy.load () > 0; ++i) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
		unanswered_requests ().keep_link (_link);
	} else {
		delete _link;
	}
	_jack = nullptr;
	_link = nullptr;
	std::lock_guard<std::mutex> lm (_ports_lock);
	_own_ports.clear ();
	_own_capture_latency.clear ();
}

bool
JackBackend::server_running () const
{
	if (_jack) {
		return true;
	}
	jack_client_t* c;
	if (!open_client (_client_name + "-probe", c)) {
		/* there, but stopped or hung: asking again would only wait again */
		return true;
	}
	if (!c) {
		_probed_block.store (0);
		return false;
	}
	/* what a server that runs has, to be told before we connect */
	_probed_rate.store ((float) jack_get_sample_rate (c));
	_probed_block.store (jack_get_buffer_size (c));
	close_probe (c);
	return true;
}

bool
JackBackend::setup_required () const
{
	/* a server we started is ours to set up; one that runs is not */
	return _server_pid > 0 || !server_running ();
}

std::vector<std::string>
JackBackend::driver_files () const
{
	std::vector<std::string> dirs;
	if (const char* d = getenv ("JACK_DRIVER_DIR")) {
		dirs.push_back (d);
	}
	dirs.push_back ("/usr/lib/x86_64-linux-gnu/jack");
	dirs.push_back ("/usr/lib/jack");
	dirs.push_back ("/usr/local/lib/jack");
	return dirs;
}

std::vector<std::string>
JackBackend::enumerate_drivers () const
{
	std::vector<std::string> r;
	for (Driver const& d : drivers) {
		for (auto const& dir : driver_files ()) {
			if (access ((dir + "/jack_" + d.arg + ".so").c_str (), R_OK) == 0) {
				r.push_back (d.shown);
				break;
			}
		}
	}
	return r;
}

int
JackBackend::set_driver (std::string const& d)
{
	for (auto const& n : enumerate_drivers ()) {
		if (n == d) {
			_driver = d;
			return 0;
		}
	}
	return -1;
}

std::vector<AudioBackend::DeviceStatus>
JackBackend::enumerate_devices () const
{
	std::vector<DeviceStatus> r;
	if (_driver == "ALSA") {
		for (auto const& d : AlsaBackend::device_list (false)) {
			/* the server would run its cycles back to back, at full load */
			if (!AlsaBackend::never_blocks (d.second)) {
				r.emplace_back (d.first, true);
			}
		}
		return r;
	}
	r.emplace_back (get_standard_device_name (DeviceDefault), true);
	return r;
}

int
JackBackend::set_device_name (std::string const& d)
{
	if (d.empty ()) {
		/* the set-up shows this as the reason its start failed */
		set_error ("no device to run the JACK server on");
		return -1;
	}
	_device = d;
	return 0;
}

bool
JackBackend::update_devices ()
{
	_client.device_list_changed_callback ();
	return true;
}

std::vector<float>
JackBackend::available_sample_rates (std::string const&) const
{
	if (_jack) {
		return std::vector<float> (1, (float) jack_get_sample_rate (_jack));
	}
	return { 22050.f, 32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 192000.f };
}

std::vector<uint32_t>
JackBackend::available_buffer_sizes (std::string const&) const
{
	return { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
}

std::vector<uint32_t>
JackBackend::available_period_sizes (std::string const& driver) const
{
	if (driver == "ALSA") {
		return { 2, 3 };
	}
	if (driver == "FFADO") {
		return { 2, 3, 4 };
	}
	return std::vector<uint32_t> ();
}

int
JackBackend::set_period_size (uint32_t n)
{
	if (_jack || n < 2 || n > 16) {
		return -1;
	}
	_nperiods = n;
	return 0;
}

int
JackBackend::set_sample_rate (float r)
{
	if (_jack) {
		/* a running server keeps its rate */
		return r == (float) jack_get_sample_rate (_jack) ? 0 : -1;
	}
	if (!(r >= 8000.f && r <= 768000.f)) {
		return -1;
	}
	_rate = r;
	return 0;
}

int
JackBackend::set_buffer_size (uint32_t n)
{
	if (n < 16 || n > 8192) {
		return -1;
	}
	if (_jack) {
		return ask_server ([n] (jack_client_t* c) { return jack_set_buffer_size (c, n); }) == 0 ? 0 : -1;
	}
	_block = n;
	return 0;
}

float
JackBackend::sample_rate () const
{
	if (_jack) {
		return (float) jack_get_sample_rate (_jack);
	}
	return _server_pid <= 0 && _probed_block.load () ? _probed_rate.load () : _rate;
}

uint32_t
JackBackend::buffer_size () const
{
	if (_jack) {
		return _jack_block.load ();
	}
	return _server_pid <= 0 && _probed_block.load () ? _probed_block.load () : _block;
}

int
JackBackend::set_input_channels (uint32_t n)
{
	if (_jack) {
		return -1;
	}
	_want_inputs = n;
	return 0;
}

int
JackBackend::set_output_channels (uint32_t n)
{
	if (_jack) {
		return -1;
	}
	_want_outputs = n;
	return 0;
}

uint32_t
JackBackend::input_channels () const
{
	if (!_jack) {
		return _want_inputs;
	}
	std::vector<std::string> p;
	return (uint32_t) get_ports (std::string (), DataType::AUDIO, (PortFlags) (IsOutput | IsPhysical), p);
}

uint32_t
JackBackend::output_channels () const
{
	if (!_jack) {
		return _want_outputs;
	}
	std::vector<std::string> p;
	return (uint32_t) get_ports (std::string (), DataType::AUDIO, (PortFlags) (IsInput | IsPhysical), p);
}

int
JackBackend::launch_server ()
{
	std::string drv = "dummy";
	for (Driver const& d : drivers) {
		if (_driver == d.shown) {
			drv = d.arg;
		}
	}
	std::vector<std::string> args = { "jackd",
					  "-n",
					  server_name (),
					  "-d",
					  drv,
					  "-r",
					  std::to_string ((int) _rate),
					  "-p",
					  std::to_string (_block) };
	if (drv == "alsa") {
		std::string dev = AlsaBackend::pcm_name (_device);
		if (dev == get_standard_device_name (DeviceDefault)) {
			dev = "hw:0";
		}
		args.insert (args.end (), { "-d", dev, "-n", std::to_string (_nperiods) });
	} else if (drv == "firewire") {
		args.insert (args.end (), { "-n", std::to_string (_nperiods) });
	}
	if (drv == "dummy" || drv == "alsa") {
		if (_want_inputs) {
			args.insert (args.end (), { drv == "dummy" ? "-C" : "-i", std::to_string (_want_inputs) });
		}
		if (_want_outputs) {
			args.insert (args.end (), { drv == "dummy" ? "-P" : "-o", std::to_string (_want_outputs) });
		}
	}
	std::vector<char*> argv;
	for (auto& a : args) {
		argv.push_back (&a[0]);
	}
	argv.push_back (nullptr);

	/* the server is ours: it must end with this process however that ends
	 * (a kill, a crash), not outlive it; the child tells an exec failure
	 * through a pipe that closes on a successful exec */
	int const null_in = open ("/dev/null", O_RDONLY | O_CLOEXEC);
	int const null_out = open ("/dev/null", O_WRONLY | O_CLOEXEC);
	int report[2] = { -1, -1 };
	if (null_in < 0 || null_out < 0 || pipe2 (report, O_CLOEXEC)) {
		int const err = errno;
		for (int fd : { null_in, null_out, report[0], report[1] }) {
			if (fd >= 0) {
				close (fd);
			}
		}
		set_error (std::string ("cannot start the JACK server (jackd): ") + strerror (err));
		return -1;
	}
	pid_t const parent = getpid ();
	pid_t const pid = fork ();
	if (pid == 0) {
		/* only async-signal-safe calls from here on */
		prctl (PR_SET_PDEATHSIG, SIGTERM);
		int err = 0;
		if (getppid () != parent) {
			_exit (127);
		}
		if (dup2 (null_in, 0) < 0 || dup2 (null_out, 1) < 0 || dup2 (null_out, 2) < 0) {
			err = errno;
		} else {
			execvp ("jackd", argv.data ());
			err = errno;
		}
		ssize_t const n = write (report[1], &err, sizeof (err));
		(void) n;
		_exit (127);
	}
	int const fork_err = errno;
	close (null_in);
	close (null_out);
	close (report[1]);
	int err = pid < 0 ? fork_err : 0;
	if (pid > 0) {
		ssize_t n;
		do {
			n = read (report[0], &err, sizeof (err));
		} while (n < 0 && errno == EINTR);
		if (n != (ssize_t) sizeof (err)) {
			err = 0; /* closed by the exec: jackd runs */
		} else {
			waitpid (pid, nullptr, 0);
		}
	}
	close (report[0]);
	if (err) {
		set_error (std::string ("cannot start the JACK server (jackd): ") + strerror (err));
		return -1;
	}
	_server_pid = pid;
	/* it takes a moment to come up; one that ends meanwhile refused the settings */
	for (int i = 0; i < 200; ++i) {
		int status;
		if (waitpid (pid, &status, WNOHANG) == pid) {
			_server_pid = -1;
			set_error ("the JACK server did not start with these settings (driver " + _driver +
				   ", device " + _device + ")");
			return -1;
		}
		if (server_running ()) {
			return 0;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	stop_server ();
	set_error ("the JACK server did not come up");
	return -1;
}

void
JackBackend::stop_server ()
{
	if (_server_pid <= 0) {
		return;
	}
	kill (_server_pid, SIGTERM);
	/* a stopped server ends too */
	kill (_server_pid, SIGCONT);
	for (int i = 0; i < 100; ++i) {
		int status;
		if (waitpid (_server_pid, &status, WNOHANG) == _server_pid) {
			_server_pid = -1;
			return;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	kill (_server_pid, SIGKILL);
	waitpid (_server_pid, nullptr, 0);
	_server_pid = -1;
}

int
JackBackend::start (bool)
{
	if (_running.load ()) {
		return 0;
	}
	/* the client of a server that went away */
	close_client ();
	unanswered_requests ().join_answered ();
	if (!server_running () && launch_server ()) {
		return -1;
	}
	if (!open_client (_client_name, _jack)) {
		set_error ("the JACK server \"" + server_name () + "\" does not answer");
		stop_server ();
		return -1;
	}
	if (!_jack) {
		set_error ("cannot connect to the JACK server \"" + server_name () + "\"");
		stop_server ();
		return -1;
	}
	_unanswered = false;
	_link = new Link { this };
	{
		std::lock_guard<std::mutex> lm (_graph_lock);
		_graph_change_pending = false;
		_graph_notices_late = false;
	}
	_jack_block = jack_get_buffer_size (_jack);
	_jack_rate = (float) jack_get_sample_rate (_jack);
	_sample_time = 0;
	jack_set_process_callback (_jack, process_thunk, _link);
	jack_on_info_shutdown (_jack, shutdown_thunk, _link);
	jack_set_xrun_callback (_jack, xrun_thunk, _link);
	jack_set_port_registration_callback (_jack, registration_thunk, _link);
	jack_set_port_connect_callback (_jack, connect_thunk, _link);
	jack_set_buffer_size_callback (_jack, buffer_size_thunk, _link);
	jack_set_freewheel_callback (_jack, freewheel_thunk, _link);
	jack_set_latency_callback (_jack, latency_thunk, _link);
	jack_set_graph_order_callback (_jack, graph_order_thunk, _link);
	_running = true;
	const uint64_t seen = graph_notices ();
	if (ask_server (jack_activate)) {
		_running = false;
		const bool unanswered = _unanswered.load ();
		close_client ();
		stop_server ();
		if (!unanswered) {
			set_error ("the JACK server refused to run this client");
		}
		return -1;
	}
	/* our ports join the graph */
	graph_changed (seen);
	return 0;
}

int
JackBackend::stop ()
{
	if (in_jack_shutdown) {
		/* closing from JACK's own thread would wait for it: start() or
		 * the destructor closes the dead client */
		_running = false;
		return 0;
	}
	if (_jack) {
		/* the server's settings stay what the engine reports */
		_block = _jack_block.load ();
		_rate = (float) jack_get_sample_rate (_jack);
		if (_running.load ()) {
			ask_server (jack_deactivate);
		}
	}
	close_client ();
	_running = false;
	_freewheeling = false;
	stop_server ();
	/* a server of ours that was ended answers its last requests now */
	unanswered_requests ().join_answered ();
	return 0;
}

int
JackBackend::freewheel (bool onoff)
{
	if (!_jack) {
		return -1;
	}
	if (ask_server ([onoff] (jack_client_t* c) { return jack_set_freewheel (c, onoff ? 1 : 0); })) {
		return -1;
	}
	_freewheeling = onoff;
	return 0;
}

int
JackBackend::process_thunk (jack_nframes_t n, void* arg)
{
	Linked b (arg);
	if (!b) {
		return 0;
	}
	/* closing the client may cancel this thread; an unwind through the
	 * engine's cycle would end the program, so it waits for the server's
	 * own code */
	int cancel_state;
	pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &cancel_state);
	b->_cycles_begun.fetch_add (1, std::memory_order_relaxed);
	const int64_t before = now_ns ();
	apply_denormal_model ();
	const int rv = b->_client.process_callback (n);
	const int64_t after = now_ns ();
	const float rate = b->_jack_rate.load (std::memory_order_relaxed);
	const float period_ns = 1e9f * (float) n / rate;
	b->_dsp_load.store (std::min (100.f, 100.f * (float) (after - before) / period_ns));
	b->_sample_time.fetch_add (n);
	pthread_setcancelstate (cancel_state, nullptr);
	return rv;
}

void
JackBackend::shutdown_thunk (jack_status_t, const char* reason, void* arg)
{
	Linked b (arg);
	if (!b) {
		return;
	}
	in_jack_shutdown = true;
	b->_running = false;
	b->_client.halted_callback (reason && *reason ? reason : "the JACK server went away");
	in_jack_shutdown = false;
}

int
JackBackend::xrun_thunk (void* arg)
{
	if (Linked b { arg }) {
		b->_client.xrun_callback ();
	}
	return 0;
}

void
JackBackend::registration_thunk (jack_port_id_t, int, void* arg)
{
	if (Linked b { arg }) {
		b->_client.ports_changed_callback ();
	}
}

void
JackBackend::connect_thunk (jack_port_id_t a, jack_port_id_t b, int yn, void* arg)
{
	Linked self (arg);
	if (!self) {
		return;
	}
	/* a port gone by now has no name to tell: the look below sees the rest */
	jack_port_t* pa = self->_jack ? jack_port_by_id (self->_jack, a) : nullptr;
	jack_port_t* pb = self->_jack ? jack_port_by_id (self->_jack, b) : nullptr;
	if (pa && pb) {
		self->_client.connection_changed_callback (jack_port_name (pa), jack_port_name (pb), yn != 0);
	}
	self->_client.ports_changed_callback ();
}

int
JackBackend::buffer_size_thunk (jack_nframes_t n, void* arg)
{
	if (Linked b { arg }) {
		b->_jack_block = n;
	}
	return 0;
}

void
JackBackend::freewheel_thunk (int on, void* arg)
{
	if (Linked b { arg }) {
		b->_freewheeling = on != 0;
	}
}

void
JackBackend::latency_thunk (jack_latency_callback_mode_t mode, void* arg)
{
	/* JACK would take every input of ours to feed every output; our ports
	 * start their own paths: what they add is the engine's to say (the
	 * processing up to each output) */
	Linked b (arg);
	if (!b) {
		return;
	}
	const int flag = mode == JackCaptureLatency ? JackPortIsOutput : JackPortIsInput;
	std::lock_guard<std::mutex> lm (b->_ports_lock);
	for (jack_port_t* p : b->_own_ports) {
		if (jack_port_flags (p) & flag) {
			jack_latency_range_t r = { 0, 0 };
			auto it = b->_own_capture_latency.find (p);
			if (mode == JackCaptureLatency && it != b->_own_capture_latency.end ()) {
				r = it->second;
			}
			jack_port_set_latency_range (p, mode, &r);
		}
	}
}

int
JackBackend::graph_order_thunk (void* arg)
{
	if (Linked b { arg }) {
		std::lock_guard<std::mutex> lm (b->_graph_lock);
		++b->_graph_notices;
		b->_graph_settled.notify_all ();
	}
	return 0;
}

uint64_t
JackBackend::graph_notices ()
{
	std::lock_guard<std::mutex> lm (_graph_lock);
	return _graph_notices;
}

void
JackBackend::graph_changed (uint64_t notices_before)
{
	if (!_running.load ()) {
		return;
	}
	std::lock_guard<std::mutex> lm (_graph_lock);
	_graph_change_pending = true;
	_graph_changed_after = notices_before;
	_graph_changed_cycle = _cycles_begun.load ();
}

/* The library walks our port list at each latency notice before our
 * callback is called, and a port's removal takes its node out of that list
 * in the calling thread: a removal in the middle of a walk leaves the walk
 * on freed memory. Every change of the graph brings a group of notices at
 * the server's next cycle, ending with a graph order notice, and the
 * server sends notices and answers requests in one thread. So a removal
 * waits until the group of our last change has come: a notice counted
 * after the change, and a cycle begun after it (the server sends the group
 * as it begins the cycle), so that the group of an earlier change still
 * under way is not taken for it. The removal's own request then first
 * asks the server a question, answered only once a notice it is sending
 * (for another program's change) has been answered by us. */
void
JackBackend::wait_for_graph_notices ()
{
	/* a server's own thread would wait for itself; a server that stopped
	 * sends nothing, hence the bound */
	if (in_jack_callback > 0 || !_running.load () || _unanswered.load ()) {
		return;
	}
	std::unique_lock<std::mutex> lm (_graph_lock);
	if (!_graph_change_pending) {
		return;
	}
	auto settled = [&] {
		return _graph_notices > _graph_changed_after && _cycles_begun.load () > _graph_changed_cycle;
	};
	const auto until =
		std::chrono::steady_clock::now () + std::chrono::milliseconds (_graph_notices_late ? 100 : 1000);
	bool met = settled ();
	/* the notice wakes us, the clock of the process thread does not */
	while (!met && std::chrono::steady_clock::now () < until) {
		_graph_settled.wait_for (lm, std::chrono::milliseconds (1));
		met = settled ();
	}
	_graph_notices_late = !met;
	_graph_change_pending = false;
}

/* ports */

std::string
JackBackend::my_name () const
{
	return _jack ? jack_get_client_name (_jack) : _client_name;
}

PortEngine::PortHandle
JackBackend::register_port (std::string const& shortname, DataType t, PortFlags f)
{
	if (!_jack) {
		return nullptr;
	}
	const char* type = t.symbol () == DataType::MIDI ? JACK_DEFAULT_MIDI_TYPE : JACK_DEFAULT_AUDIO_TYPE;
	unsigned long const flags = (unsigned long) (f & (IsInput | IsOutput | IsTerminal));
	auto made = std::make_shared<jack_port_t*> (nullptr);
	const uint64_t seen = graph_notices ();
	ask_server ([made, shortname, type, flags] (jack_client_t* c) {
		*made = jack_port_register (c, shortname.c_str (), type, flags, 0);
		return 0;
	});
	jack_port_t* p = *made;
	if (p) {
		graph_changed (seen);
		std::lock_guard<std::mutex> lm (_ports_lock);
		_own_ports.insert (p);
	}
	return p;
}

void
JackBackend::unregister_port (PortHandle h)
{
	if (_jack && h) {
		{
			std::lock_guard<std::mutex> lm (_ports_lock);
			_own_ports.erase (static_cast<jack_port_t*> (h));
			_own_capture_latency.erase (static_cast<jack_port_t*> (h));
		}
		jack_port_t* const p = static_cast<jack_port_t*> (h);
		wait_for_graph_notices ();
		const uint64_t seen = graph_notices ();
		if (ask_server ([p] (jack_client_t* c) {
			    /* answered once a notice under way has been */
			    if (char* u = jack_get_uuid_for_client_name (c, jack_get_client_name (c))) {
				    jack_free (u);
			    }
			    return jack_port_unregister (c, p);
		    }) == 0) {
			graph_changed (seen);
		}
	}
}

int
JackBackend::set_port_name (PortHandle h, std::string const& shortname)
{
	jack_port_t* const p = static_cast<jack_port_t*> (h);
	return h ? ask_server (
			   [p, shortname] (jack_client_t* c) { return jack_port_rename (c, p, shortname.c_str ()); })
		 : -1;
}

std::string
JackBackend::get_port_name (PortHandle h) const
{
	return h ? jack_port_name (static_cast<jack_port_t*> (h)) : std::string ();
}

PortEngine::PortHandle
JackBackend::get_port_by_name (std::string const& n) const
{
	return _jack ? jack_port_by_name (_jack, n.c_str ()) : nullptr;
}

PortFlags
JackBackend::get_port_flags (PortHandle h) const
{
	/* our flags are JACK's bits */
	return h ? (PortFlags) jack_port_flags (static_cast<jack_port_t*> (h)) : (PortFlags) 0;
}

DataType
JackBackend::port_data_type (PortHandle h) const
{
	if (!h) {
		return DataType::NIL;
	}
	const char* t = jack_port_type (static_cast<jack_port_t*> (h));
	if (t && strcmp (t, JACK_DEFAULT_MIDI_TYPE) == 0) {
		return DataType::MIDI;
	}
	return t && strcmp (t, JACK_DEFAULT_AUDIO_TYPE) == 0 ? DataType::AUDIO : DataType::NIL;
}

std::string
JackBackend::get_pretty_name (std::string const& n) const
{
	jack_port_t* p = static_cast<jack_port_t*> (get_port_by_name (n));
	if (!p) {
		return std::string ();
	}
	char* value = nullptr;
	char* type = nullptr;
	std::string r;
	if (jack_get_property (jack_port_uuid (p), JACK_METADATA_PRETTY_NAME, &value, &type) == 0 && value) {
		r = value;
	}
	jack_free (value);
	jack_free (type);
	return r;
}

int
JackBackend::set_pretty_name (PortHandle h, std::string const& pretty)
{
	if (!_jack || !h) {
		return -1;
	}
	jack_uuid_t const id = jack_port_uuid (static_cast<jack_port_t*> (h));
	return ask_server ([id, pretty] (jack_client_t* c) {
		return jack_set_property (c, id, JACK_METADATA_PRETTY_NAME, pretty.c_str (), "text/plain");
	});
}

int
JackBackend::get_ports (std::string const& pattern, DataType t, PortFlags f, std::vector<std::string>& out) const
{
	if (!_jack) {
		return 0;
	}
	const char* type = t.symbol () == DataType::AUDIO  ? JACK_DEFAULT_AUDIO_TYPE
			   : t.symbol () == DataType::MIDI ? JACK_DEFAULT_MIDI_TYPE
							   : nullptr;
	const char** ports =
		jack_get_ports (_jack, pattern.empty () ? nullptr : pattern.c_str (), type, (unsigned long) f);
	int n = 0;
	for (const char** p = ports; p && *p; ++p, ++n) {
		out.push_back (*p);
	}
	jack_free (ports);
	return n;
}

int
JackBackend::connect (std::string const& a, std::string const& b)
{
	if (!_jack) {
		return -1;
	}
	jack_port_t* pa = jack_port_by_name (_jack, a.c_str ());
	const bool a_out = pa && (jack_port_flags (pa) & JackPortIsOutput);
	std::string const src = a_out ? a : b;
	std::string const dst = a_out ? b : a;
	const uint64_t seen = graph_notices ();
	const int rv =
		ask_server ([src, dst] (jack_client_t* c) { return jack_connect (c, src.c_str (), dst.c_str ()); });
	if (rv == 0) {
		graph_changed (seen);
	}
	return rv == 0 || rv == EEXIST ? 0 : -1;
}

int
JackBackend::disconnect (std::string const& a, std::string const& b)
{
	if (!_jack) {
		return -1;
	}
	jack_port_t* pa = jack_port_by_name (_jack, a.c_str ());
	const bool a_out = pa && (jack_port_flags (pa) & JackPortIsOutput);
	std::string const src = a_out ? a : b;
	std::string const dst = a_out ? b : a;
	const uint64_t seen = graph_notices ();
	if (ask_server ([src, dst] (jack_client_t* c) { return jack_disconnect (c, src.c_str (), dst.c_str ()); })) {
		return -1;
	}
	graph_changed (seen);
	return 0;
}

int
JackBackend::disconnect_all (PortHandle h)
{
	jack_port_t* const p = static_cast<jack_port_t*> (h);
	if (!h) {
		return -1;
	}
	/* a port without connections leaves the graph as it is */
	const bool had = jack_port_connected (p) > 0;
	const uint64_t seen = graph_notices ();
	if (ask_server ([p] (jack_client_t* c) { return jack_port_disconnect (c, p); })) {
		return -1;
	}
	if (had) {
		graph_changed (seen);
	}
	return 0;
}

bool
JackBackend::connected (PortHandle h) const
{
	return h && jack_port_connected (static_cast<jack_port_t*> (h)) > 0;
}

bool
JackBackend::connected_to (PortHandle h, std::string const& n) const
{
	return h && jack_port_connected_to (static_cast<jack_port_t*> (h), n.c_str ());
}

int
JackBackend::get_connections (PortHandle h, std::vector<std::string>& out) const
{
	if (!_jack || !h) {
		return 0;
	}
	const char** c = jack_port_get_all_connections (_jack, static_cast<jack_port_t*> (h));
	int n = 0;
	for (const char** p = c; p && *p; ++p, ++n) {
		out.push_back (*p);
	}
	jack_free (c);
	return n;
}

void*
JackBackend::get_buffer (PortHandle h, pframes_t n)
{
	return jack_port_get_buffer (static_cast<jack_port_t*> (h), n);
}

LatencyRange
JackBackend::get_latency_range (PortHandle h, bool playback) const
{
	LatencyRange r;
	if (!h) {
		return r;
	}
	jack_latency_range_t jr;
	jack_port_get_latency_range (static_cast<jack_port_t*> (h), playback ? JackPlaybackLatency : JackCaptureLatency,
				     &jr);
	r.min = jr.min;
	r.max = jr.max;
	return r;
}

void
JackBackend::set_latency_range (PortHandle h, bool playback, LatencyRange r)
{
	if (!h) {
		return;
	}
	jack_latency_range_t jr = { r.min, r.max };
	jack_port_t* p = static_cast<jack_port_t*> (h);
	if (!playback) {
		/* kept for the latency callback, which the server calls at the
		 * next change of the graph (asking for it here could wait on
		 * our own client's thread) */
		std::lock_guard<std::mutex> lm (_ports_lock);
		if (_own_ports.count (p) && (jack_port_flags (p) & JackPortIsOutput)) {
			_own_capture_latency[p] = jr;
		}
	}
	jack_port_set_latency_range (p, playback ? JackPlaybackLatency : JackCaptureLatency, &jr);
}

/* MIDI buffers are the server's */

uint32_t
JackBackend::get_midi_event_count (void* b)
{
	return b ? jack_midi_get_event_count (b) : 0;
}

int
JackBackend::midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** data, void* b, uint32_t index)
{
	jack_midi_event_t ev;
	if (!b || jack_midi_event_get (&ev, b, index)) {
		return -1;
	}
	timestamp = ev.time;
	size = ev.size;
	*data = ev.buffer;
	return 0;
}

int
JackBackend::midi_event_put (void* b, pframes_t timestamp, uint8_t const* data, size_t size)
{
	return b ? jack_midi_event_write (b, timestamp, data, size) : -1;
}

void
JackBackend::midi_clear (void* b)
{
	if (b) {
		jack_midi_clear_buffer (b);
	}
}

} // namespace SORREL
