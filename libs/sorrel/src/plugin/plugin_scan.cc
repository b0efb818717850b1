/* The LADSPA scan: each library is read by the scanner program in a child
 * process (argv only, no shell), whose list is read with a time-out from
 * a pipe of its own (descriptor 3), never from the output the library
 * shares: a library that prints a list and exits is no plug-in.
 * The libraries read and the ones that failed are kept in two files of
 * the user's configuration folder, keyed by path, time and size. */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/run_tree.h"
#include "sorrel/sorrel.h"

extern char** environ;

namespace SORREL {

namespace {

/* the scanner's output is a few lines per plug-in: more is not a list */
const size_t max_output = 4 * 1024 * 1024;

std::vector<std::string>
split (std::string const& line, char sep)
{
	std::vector<std::string> f;
	std::stringstream ss (line);
	std::string x;
	while (std::getline (ss, x, sep)) {
		f.push_back (x);
	}
	return f;
}

/* the plug-ins of the scanner's output; false when it did not end */
bool
parse_scan (std::string const& out, std::string const& path, std::vector<PluginInfo>& plugins)
{
	bool ended = false;
	for (std::string const& line : split (out, '\n')) {
		std::vector<std::string> f = split (line, '\t');
		if (line == "E") {
			ended = true;
		} else if (f.size () >= 7 && f[0] == "P") {
			PluginInfo i;
			i.type = PluginInfo::LADSPA;
			i.path = path;
			i.index = (uint32_t) strtoul (f[1].c_str (), nullptr, 10);
			i.unique_id = f[2];
			i.label = f[3];
			i.n_audio_inputs = (uint32_t) strtoul (f[4].c_str (), nullptr, 10);
			i.n_audio_outputs = (uint32_t) strtoul (f[5].c_str (), nullptr, 10);
			i.name = f[6];
			i.creator = f.size () > 7 ? f[7] : std::string ();
			plugins.push_back (i);
		}
	}
	return ended;
}

/* a pipe whose ends are above the descriptors a child is given (0 to 3),
 * so that handing one on cannot close another */
bool
scan_pipe (int p[2])
{
	if (pipe2 (p, O_CLOEXEC) != 0) {
		return false;
	}
	for (int i = 0; i < 2; ++i) {
		if (p[i] <= 3) {
			int const high = fcntl (p[i], F_DUPFD_CLOEXEC, 10);
			if (high < 0) {
				int const e = errno;
				close (p[0]);
				close (p[1]);
				errno = e;
				return false;
			}
			close (p[i]);
			p[i] = high;
		}
	}
	return true;
}

/* what one library may take to be read when the configuration allows
 * more: a library that hangs must not hold the first start for long
 * (tenths of a second) */
int const ladspa_scan_limit = 50;

void
read_into (int fd, std::string& out, bool& open)
{
	char buf[4096];
	ssize_t n = read (fd, buf, sizeof (buf));
	if (n > 0) {
		out.append (buf, (size_t) n);
	} else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
		open = false;
	}
}

} // namespace

std::string
PluginManager::blacklist_file ()
{
	return Glib::build_filename (user_config_directory (), "plugin_blacklist");
}

std::string
PluginManager::cache_file ()
{
	return Glib::build_filename (user_config_directory (), "plugin_cache");
}

std::string
PluginManager::ladspa_scanner ()
{
	std::string const tree = run_tree_folder ();
	if (!tree.empty ()) {
		std::string const p = Glib::build_filename (tree, "bin", "martenzeta6-ladspa-scan");
		if (Glib::file_test (p, Glib::FILE_TEST_IS_EXECUTABLE)) {
			return p;
		}
	}
	return MZ_LADSPA_SCANNER;
}

int
PluginManager::scan_timeout () const
{
	if (_scan_timeout >= 0) {
		return _scan_timeout;
	}
	return Config ? Config->get_vst_scan_timeout () : 1200;
}

int
PluginManager::ladspa_scan_timeout () const
{
	int const configured = scan_timeout ();
	/* an own limit as given; 0 is the user's choice of no limit */
	if (_scan_timeout >= 0 || configured <= 0) {
		return configured;
	}
	return std::min (configured, ladspa_scan_limit);
}

std::map<std::string, std::string>
PluginManager::blacklist () const
{
	std::map<std::string, std::string> m;
	for (auto const& b : _blacklist) {
		m[b.first] = b.second.reason;
	}
	return m;
}

bool
PluginManager::scan_ladspa_library (std::string const& path, ScannedFile& result, bool& cancelled)
{
	cancelled = false;
	std::string const scanner = ladspa_scanner ();
	int out[2], err[2];
	if (!scan_pipe (out)) {
		result.reason = strerror (errno);
		return false;
	}
	if (!scan_pipe (err)) {
		result.reason = strerror (errno);
		close (out[0]);
		close (out[1]);
		return false;
	}
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	posix_spawn_file_actions_addopen (&fa, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen (&fa, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2 (&fa, err[1], 2);
	posix_spawn_file_actions_adddup2 (&fa, out[1], 3);
	char* argv[] = { const_cast<char*> (scanner.c_str ()), const_cast<char*> (path.c_str ()), nullptr };
	/* a group of its own: what the library starts goes with the scan */
	posix_spawnattr_t attr;
	posix_spawnattr_init (&attr);
	posix_spawnattr_setflags (&attr, POSIX_SPAWN_SETPGROUP);
	posix_spawnattr_setpgroup (&attr, 0);
	pid_t pid = 0;
	int const rc = posix_spawn (&pid, scanner.c_str (), &fa, &attr, argv, environ);
	posix_spawnattr_destroy (&attr);
	posix_spawn_file_actions_destroy (&fa);
	close (out[1]);
	close (err[1]);
	if (rc != 0) {
		close (out[0]);
		close (err[0]);
		result.reason = string_compose ("cannot run the scanner %1: %2", scanner, strerror (rc));
		/* not the library's fault */
		cancelled = true;
		Kiln::error << result.reason << endmsg;
		return false;
	}

	typedef std::chrono::steady_clock Clock;
	int const limit = ladspa_scan_timeout ();
	Clock::time_point const deadline = Clock::now () + std::chrono::milliseconds (100 * (int64_t) limit);
	_cancel_timeout = false;
	std::string stdout_text, stderr_text;
	bool out_open = true, err_open = true, timed_out = false;
	while (out_open || err_open) {
		struct pollfd pf[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
		pf[0].fd = out_open ? out[0] : -1;
		pf[1].fd = err_open ? err[0] : -1;
		int const n = poll (pf, 2, 100);
		if (n > 0) {
			if (pf[0].revents) {
				read_into (out[0], stdout_text, out_open);
			}
			if (pf[1].revents) {
				read_into (err[0], stderr_text, err_open);
			}
		}
		if (stdout_text.size () + stderr_text.size () > max_output) {
			result.reason = "writes more than a plug-in list";
			break;
		}
		if (_cancel_scan) {
			cancelled = true;
			break;
		}
		/* the scanner ended but a child of the library's holds the pipes:
		 * what is in them is all there is */
		siginfo_t ended;
		ended.si_pid = 0;
		if (n == 0 && waitid (P_PID, (id_t) pid, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
		    ended.si_pid == pid) {
			break;
		}
		if (limit > 0 && !_cancel_timeout) {
			auto const left =
				std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now ());
			if (left.count () <= 0) {
				timed_out = true;
				break;
			}
			PluginScanTimeout ((int) ((left.count () + 99) / 100)); /* EMIT SIGNAL */
		} else {
			/* untimed: still a beat, so that a dialog can take a cancel */
			PluginScanTimeout (0); /* EMIT SIGNAL */
		}
	}
	PluginScanTimeout (0); /* EMIT SIGNAL */
	close (out[0]);
	close (err[0]);
	bool stopped = timed_out || cancelled || !result.reason.empty ();
	/* a scanner that closed its pipes ends at once; one that does not
	 * within the time left is stopped too */
	auto ended = [pid] () {
		siginfo_t info;
		info.si_pid = 0;
		return waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
	};
	while (!stopped && !ended ()) {
		if (limit > 0 && !_cancel_timeout && Clock::now () >= deadline) {
			timed_out = stopped = true;
			break;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	if (stopped) {
		kill (pid, SIGKILL);
	}
	/* what the library started goes too: before the scanner is reaped,
	 * while its group has its id */
	kill (-pid, SIGKILL);
	int status = 0;
	while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (cancelled) {
		return false;
	}
	if (timed_out) {
		result.reason = string_compose ("timed out after %1 s", limit / 10.0);
		return false;
	}
	if (!result.reason.empty ()) {
		return false;
	}
	if (WIFSIGNALED (status)) {
		result.reason = string_compose ("crashed (%1)", strsignal (WTERMSIG (status)));
		return false;
	}
	if (!WIFEXITED (status) || WEXITSTATUS (status) != 0) {
		std::string e = stderr_text;
		while (!e.empty () && (e.back () == '\n' || e.back () == ' ')) {
			e.pop_back ();
		}
		result.reason = e.empty () ? string_compose ("the scanner ended with %1", WEXITSTATUS (status)) : e;
		return false;
	}
	if (!parse_scan (stdout_text, path, result.plugins)) {
		result.reason = "its plug-in list ended early";
		return false;
	}
	return true;
}

void
PluginManager::load_scan_files ()
{
	_cache.clear ();
	_blacklist.clear ();
	for (int which = 0; which < 2; ++which) {
		std::string const file = which ? blacklist_file () : cache_file ();
		if (!Glib::file_test (file, Glib::FILE_TEST_EXISTS)) {
			continue;
		}
		XMLTree tree;
		char const* root_name = which ? "PluginBlacklist" : "PluginCache";
		if (!tree.read (file) || !tree.root () || tree.root ()->name () != root_name) {
			/* only a record of what can be read again: the next scan writes it anew */
			Kiln::warning << string_compose (
						 "The file %1 cannot be read; the libraries it names are scanned again",
						 file)
				      << endmsg;
			continue;
		}
		for (XMLNode const* l : tree.root ()->children ("Library")) {
			std::string path;
			ScannedFile f;
			if (!l->get_property ("path", path) || !l->get_property ("mtime", f.mtime) ||
			    !l->get_property ("size", f.size)) {
				continue;
			}
			l->get_property ("reason", f.reason);
			for (XMLNode const* p : l->children ("Plugin")) {
				PluginInfo i;
				i.type = PluginInfo::LADSPA;
				i.path = path;
				if (!p->get_property ("index", i.index) ||
				    !p->get_property ("unique-id", i.unique_id)) {
					continue;
				}
				p->get_property ("label", i.label);
				p->get_property ("name", i.name);
				p->get_property ("creator", i.creator);
				p->get_property ("audio-inputs", i.n_audio_inputs);
				p->get_property ("audio-outputs", i.n_audio_outputs);
				f.plugins.push_back (i);
			}
			(which ? _blacklist : _cache)[path] = f;
		}
	}
}

void
PluginManager::save_scan_files () const
{
	for (int which = 0; which < 2; ++which) {
		XMLNode* root = new XMLNode (which ? "PluginBlacklist" : "PluginCache");
		for (auto const& e : which ? _blacklist : _cache) {
			XMLNode* l = root->add_child ("Library");
			l->set_property ("path", e.first);
			l->set_property ("mtime", e.second.mtime);
			l->set_property ("size", e.second.size);
			if (which) {
				l->set_property ("reason", e.second.reason);
			}
			for (PluginInfo const& i : e.second.plugins) {
				XMLNode* p = l->add_child ("Plugin");
				p->set_property ("index", i.index);
				p->set_property ("unique-id", i.unique_id);
				p->set_property ("label", i.label);
				p->set_property ("name", i.name);
				p->set_property ("creator", i.creator);
				p->set_property ("audio-inputs", i.n_audio_inputs);
				p->set_property ("audio-outputs", i.n_audio_outputs);
			}
		}
		std::string const file = which ? blacklist_file () : cache_file ();
		/* a failed write leaves the old one */
		XMLTree tree;
		tree.set_root (root);
		if (!tree.write (file)) {
			Kiln::error << string_compose ("Cannot write %1: %2", file, tree.error_message ()) << endmsg;
		}
	}
}

} // namespace SORREL
