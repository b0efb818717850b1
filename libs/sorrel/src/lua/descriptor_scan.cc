#include "descriptor_scan.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lua5.3/lua.hpp>

#include "descriptor_record.h"
#include "sorrel/run_tree.h"

extern char** environ;

namespace SORREL {

namespace {

/* a single call that the helper's instruction budget never sees (a
 * backtracking pattern, a finalizer) ends only with the helper; generous,
 * as a scan under a debugger or a sanitizer crawls */
int const scan_time_limit_ms = 5000;
/* the helper's start (on a busy machine or under a sanitizer) counts
 * against its first text, which gets this */
int const scan_start_limit_ms = 30000;

using Clock = std::chrono::steady_clock;

std::string
scanner_program ()
{
	std::string const tree = run_tree_folder ();
	if (!tree.empty ()) {
		std::string const p = tree + "/bin/martenzeta6-lua-scan";
		if (access (p.c_str (), X_OK) == 0) {
			return p;
		}
	}
	return MZ_LUA_SCANNER;
}

ScannedDescriptor
judged (DescriptorRecord::Result const& r)
{
	using namespace DescriptorRecord;
	ScannedDescriptor d;
	LuaScriptInfo::ScriptType const type = LuaScriptInfo::str2type (r.type);
	if ((r.flags & HasTable) && type != LuaScriptInfo::Invalid && !r.name.empty ()) {
		d.outcome = ScannedDescriptor::Found;
		d.type = type;
		d.name = r.name;
		if (type == LuaScriptInfo::EditorAction) {
			if (r.flags & RouteSetup) {
				d.subtype |= LuaScriptInfo::RouteSetup;
			}
			if (r.flags & SessionSetup) {
				d.subtype |= LuaScriptInfo::SessionSetup;
			}
		}
		d.author = r.author;
		d.license = r.license;
		d.category = r.category;
		d.description = r.description;
	} else if (r.flags & MemoryRefused) {
		d.outcome = ScannedDescriptor::TooMuchMemory;
	} else if (r.flags & BudgetSpent) {
		d.outcome = ScannedDescriptor::TooLong;
	}
	return d;
}

/* One helper process and its end of the socket. The helper runs nothing
 * of this process: a fork of a multi-threaded program may not allocate
 * before it execs, as another thread may have held the allocator's lock. */
class Scanner
{
public:
	~Scanner () { stop (true); }

	bool start ()
	{
		int sv[2];
		if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
			return false;
		}
		std::string const program = scanner_program ();
		posix_spawn_file_actions_t fa;
		posix_spawn_file_actions_init (&fa);
		posix_spawn_file_actions_addopen (&fa, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen (&fa, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_adddup2 (&fa, sv[1], 3);
		char* argv[] = { const_cast<char*> (program.c_str ()), nullptr };
		int const rc = posix_spawn (&_pid, program.c_str (), &fa, nullptr, argv, environ);
		posix_spawn_file_actions_destroy (&fa);
		close (sv[1]);
		if (rc != 0) {
			_pid = -1;
			close (sv[0]);
			return false;
		}
		_fd = sv[0];
		fcntl (_fd, F_SETFL, fcntl (_fd, F_GETFL) | O_NONBLOCK);
		return true;
	}

	/* The text's result within the deadline; TimedOut or Broken when the
	 * helper must be stopped. */
	ScannedDescriptor scan (std::string const& text, Clock::time_point deadline)
	{
		ScannedDescriptor d;
		d.outcome = ScannedDescriptor::Broken;
		std::string const out = DescriptorRecord::framed (text);
		size_t sent = 0;
		std::string in;
		uint32_t len = 0;
		while (in.size () < sizeof (len) || in.size () - sizeof (len) < len) {
			auto const left =
				std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now ());
			if (left.count () <= 0) {
				d.outcome = ScannedDescriptor::TimedOut;
				return d;
			}
			struct pollfd p = { _fd, (short) (sent < out.size () ? POLLOUT : POLLIN), 0 };
			int const ready = poll (&p, 1, (int) left.count ());
			if (ready <= 0) {
				if (ready < 0 && errno != EINTR) {
					return d;
				}
				continue; // the deadline above says so
			}
			if (sent < out.size ()) {
				ssize_t const n = send (_fd, out.data () + sent, out.size () - sent, MSG_NOSIGNAL);
				if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
					continue;
				}
				if (n <= 0) {
					return d; // the helper died
				}
				sent += (size_t) n;
				continue;
			}
			char chunk[65536];
			ssize_t const n = read (_fd, chunk, sizeof (chunk));
			if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
				continue;
			}
			if (n <= 0) {
				return d; // the helper died inside this text
			}
			in.append (chunk, (size_t) n);
			if (in.size () >= sizeof (len)) {
				memcpy (&len, in.data (), sizeof (len));
			}
		}
		DescriptorRecord::Result r;
		if (in.size () != sizeof (len) + len || !DescriptorRecord::decode (in.substr (sizeof (len)), r)) {
			return d;
		}
		return judged (r);
	}

	/* Ends the helper: told there is no more text, or at once. */
	void stop (bool at_once)
	{
		if (_pid < 0) {
			return;
		}
		if (!at_once) {
			shutdown (_fd, SHUT_WR);
			/* it leaves as it reads the end; one that does not is ended */
			Clock::time_point const deadline =
				Clock::now () + std::chrono::milliseconds (scan_time_limit_ms);
			for (;;) {
				auto const left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline -
													 Clock::now ());
				struct pollfd p = { _fd, POLLIN, 0 };
				if (left.count () <= 0 || poll (&p, 1, (int) left.count ()) == 0) {
					at_once = true;
					break;
				}
				char c;
				ssize_t const n = read (_fd, &c, 1);
				if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
					break;
				}
			}
		}
		if (at_once) {
			kill (_pid, SIGKILL);
		}
		close (_fd);
		while (waitpid (_pid, nullptr, 0) < 0 && errno == EINTR) {
		}
		_pid = -1;
		_fd = -1;
	}

private:
	pid_t _pid = -1;
	int _fd = -1;
};

} // namespace

std::string
ScannedDescriptor::problem () const
{
	switch (outcome) {
	case TooLong:
		return "it runs too long before its descriptor";
	case TooMuchMemory:
		return "it needs too much memory before its descriptor";
	case TimedOut:
		return "it did not reach its descriptor in time and was stopped";
	case Broken:
		return "its scan ended abnormally";
	default:
		return std::string ();
	}
}

namespace {

/* a stop by time or a broken helper says nothing of the text */
bool
lasting (ScannedDescriptor const& d)
{
	return d.outcome != ScannedDescriptor::TimedOut && d.outcome != ScannedDescriptor::Broken;
}

std::vector<ScannedDescriptor>
scan_in_children (std::vector<std::string> const& texts)
{
	std::vector<ScannedDescriptor> results (texts.size ());
	size_t next = 0;
	while (next < texts.size ()) {
		Scanner scanner;
		if (!scanner.start ()) {
			break;
		}
		int limit = scan_start_limit_ms;
		bool fine = true;
		while (fine && next < texts.size ()) {
			results[next] = scanner.scan (texts[next], Clock::now () + std::chrono::milliseconds (limit));
			/* the text that stopped it is done with; a new helper takes the rest */
			fine = lasting (results[next++]);
			limit = scan_time_limit_ms;
		}
		scanner.stop (!fine);
	}
	/* no helper could be started: the rest is not run in this process */
	for (; next < texts.size (); ++next) {
		results[next].outcome = ScannedDescriptor::Broken;
	}
	return results;
}

/* A text's descriptor depends on the text alone, so each is scanned once:
 * the GUI asks again for the same scripts (a hook's parameters, each
 * listing), and each start of a helper costs. A stop by time or a broken
 * helper is tried again next time. */
std::mutex known_lock;
std::unordered_map<std::string, ScannedDescriptor> known;
size_t const known_cap = 512;

} // namespace

std::vector<ScannedDescriptor>
scan_descriptors (std::vector<std::string> const& texts)
{
	std::vector<ScannedDescriptor> results (texts.size ());
	std::vector<std::string> unknown;
	std::vector<size_t> where;
	{
		std::lock_guard<std::mutex> lm (known_lock);
		for (size_t i = 0; i < texts.size (); ++i) {
			auto const k = known.find (texts[i]);
			if (k != known.end ()) {
				results[i] = k->second;
			} else {
				unknown.push_back (texts[i]);
				where.push_back (i);
			}
		}
	}
	if (unknown.empty ()) {
		return results;
	}
	std::vector<ScannedDescriptor> const scanned = scan_in_children (unknown);
	std::lock_guard<std::mutex> lm (known_lock);
	for (size_t j = 0; j < scanned.size (); ++j) {
		results[where[j]] = scanned[j];
		if (lasting (scanned[j])) {
			if (known.size () >= known_cap) {
				known.clear ();
			}
			known[unknown[j]] = scanned[j];
		}
	}
	return results;
}

bool
lua_flag_field (lua_State* L, int table, char const* key)
{
	lua_getfield (L, table, key);
	bool const r = lua_toboolean (L, -1);
	lua_pop (L, 1);
	return r;
}

} // namespace SORREL
