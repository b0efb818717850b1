#include "descriptor_scan.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lua5.3/lua.hpp>

#include "sorrel/luastate.h"

namespace SORREL {

namespace {

/* a descriptor is the first thing a script does; whatever runs before it
 * gets this many instructions */
int const scan_instruction_budget = 1000000;
/* what one text's interpreter may hold; the interpreter refuses more */
size_t const scan_memory_cap = 128 * 1024 * 1024;
/* a single call that the budget never sees (a backtracking pattern) ends
 * only with the child; generous, as a scan under a debugger or a
 * sanitizer crawls */
int const scan_time_limit_ms = 5000;
/* a child's start (the fork of a large process, slow on a busy machine
 * or under a sanitizer) counts against its first text, which gets this */
int const scan_start_limit_ms = 30000;

char const* const descriptor_key = "_mz_descriptor";
char stop_marker;

/* what one text's interpreter has used, reached through its allocator */
struct Limits {
	lua_Alloc base;
	void* base_ud;
	size_t used;
	bool memory_refused;
	bool budget_spent;
};

void*
capped_alloc (void* ud, void* ptr, size_t osize, size_t nsize)
{
	Limits* l = static_cast<Limits*> (ud);
	size_t const old = ptr ? osize : 0;
	if (nsize > old && l->used - old + nsize > scan_memory_cap) {
		l->memory_refused = true;
		return nullptr;
	}
	void* r = l->base (l->base_ud, ptr, osize, nsize);
	if (r || nsize == 0) {
		l->used = l->used - old + nsize;
	}
	return r;
}

Limits*
limits_of (lua_State* L)
{
	void* ud = nullptr;
	lua_getallocf (L, &ud);
	return static_cast<Limits*> (ud);
}

/* the descriptor function of a scan: keeps its table and stops the chunk */
int
take_descriptor (lua_State* L)
{
	luaL_checktype (L, 1, LUA_TTABLE);
	lua_pushvalue (L, 1);
	lua_setfield (L, LUA_REGISTRYINDEX, descriptor_key);
	lua_pushlightuserdata (L, &stop_marker);
	return lua_error (L);
}

void
out_of_budget (lua_State* L, lua_Debug*)
{
	limits_of (L)->budget_spent = true;
	/* from now on at every instruction: a pcall caught the first error,
	 * it must not buy the script another budget */
	lua_sethook (L, &out_of_budget, LUA_MASKCOUNT, 1);
	luaL_error (L, "the script runs too long before its descriptor");
}

std::string
text_field (lua_State* L, int table, char const* key)
{
	lua_getfield (L, table, key);
	std::string r;
	if (lua_type (L, -1) == LUA_TSTRING) {
		size_t n = 0;
		char const* s = lua_tolstring (L, -1, &n);
		r.assign (s, n);
	}
	lua_pop (L, 1);
	return r;
}

void
read_descriptor (lua_State* L, ScannedDescriptor& d)
{
	lua_getfield (L, LUA_REGISTRYINDEX, descriptor_key);
	if (!lua_istable (L, -1)) {
		return;
	}
	int const t = lua_gettop (L);
	LuaScriptInfo::ScriptType const type = LuaScriptInfo::str2type (text_field (L, t, "type"));
	std::string const name = text_field (L, t, "name");
	if (type == LuaScriptInfo::Invalid || name.empty ()) {
		return;
	}
	d.outcome = ScannedDescriptor::Found;
	d.type = type;
	d.name = name;
	if (type == LuaScriptInfo::EditorAction) {
		if (lua_flag_field (L, t, "route_setup")) {
			d.subtype |= LuaScriptInfo::RouteSetup;
		}
		if (lua_flag_field (L, t, "session_setup")) {
			d.subtype |= LuaScriptInfo::SessionSetup;
		}
	}
	d.author = text_field (L, t, "author");
	d.license = text_field (L, t, "license");
	d.category = text_field (L, t, "category");
	d.description = text_field (L, t, "description");
}

/* in the child: the text run up to its descriptor */
ScannedDescriptor
evaluate (std::string const& script)
{
	ScannedDescriptor d;
	Limits limits = {};
	{
		LuaState lua;
		lua.sandbox (true);
		lua_State* L = lua.getState ();
		limits.base = lua_getallocf (L, &limits.base_ud);
		limits.used = (size_t) lua_gc (L, LUA_GCCOUNT, 0) * 1024 + (size_t) lua_gc (L, LUA_GCCOUNTB, 0);
		lua_setallocf (L, &capped_alloc, &limits);
		lua_pushcfunction (L, &take_descriptor);
		lua_setglobal (L, "sorrel");
		if (luaL_loadbufferx (L, script.data (), script.size (), "=script", "t") == LUA_OK) {
			/* finalizers run with hooks off: only the time limit ends those */
			lua_sethook (L, &out_of_budget, LUA_MASKCOUNT, scan_instruction_budget);
			lua_pcall (L, 0, 0, 0);
			lua_settop (L, 0);
			read_descriptor (L, d);
		}
	}
	if (d.outcome != ScannedDescriptor::Found) {
		if (limits.memory_refused) {
			d.outcome = ScannedDescriptor::TooMuchMemory;
		} else if (limits.budget_spent) {
			d.outcome = ScannedDescriptor::TooLong;
		}
	}
	return d;
}

void
put_u32 (std::string& out, uint32_t v)
{
	out.append (reinterpret_cast<char const*> (&v), sizeof (v));
}

void
put_text (std::string& out, std::string const& s)
{
	put_u32 (out, (uint32_t) s.size ());
	out += s;
}

std::string
record_of (ScannedDescriptor const& d)
{
	std::string body;
	put_u32 (body, (uint32_t) d.outcome);
	put_u32 (body, (uint32_t) d.type);
	put_u32 (body, d.subtype);
	for (std::string const* s : { &d.name, &d.author, &d.license, &d.category, &d.description }) {
		put_text (body, *s);
	}
	std::string rec;
	put_u32 (rec, (uint32_t) body.size ());
	return rec + body;
}

class RecordReader
{
public:
	RecordReader (std::string const& b)
		: buf (b)
	{
	}

	bool u32 (uint32_t& v)
	{
		if (buf.size () - at < sizeof (v)) {
			return false;
		}
		memcpy (&v, buf.data () + at, sizeof (v));
		at += sizeof (v);
		return true;
	}

	bool text (std::string& s)
	{
		uint32_t n;
		if (!u32 (n) || buf.size () - at < n) {
			return false;
		}
		s.assign (buf, at, n);
		at += n;
		return true;
	}

private:
	std::string const& buf;
	size_t at = 0;
};

bool
parse_record (std::string const& body, ScannedDescriptor& d)
{
	RecordReader r (body);
	uint32_t outcome, type;
	if (!r.u32 (outcome) || !r.u32 (type) || !r.u32 (d.subtype) || outcome > ScannedDescriptor::Broken) {
		return false;
	}
	d.outcome = (ScannedDescriptor::Outcome) outcome;
	d.type = (LuaScriptInfo::ScriptType) type;
	for (std::string* s : { &d.name, &d.author, &d.license, &d.category, &d.description }) {
		if (!r.text (*s)) {
			return false;
		}
	}
	return true;
}

bool
write_all (int fd, std::string const& data)
{
	size_t done = 0;
	while (done < data.size ()) {
		ssize_t const n = write (fd, data.data () + done, data.size () - done);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			return false;
		}
		done += (size_t) n;
	}
	return true;
}

/* the child's whole life: only Lua and the pipe, then _exit, so that none
 * of the parent's exit handlers or buffered output runs twice */
[[noreturn]] void
child_scan (std::vector<std::string> const& texts, size_t from, int fd)
{
	for (size_t i = from; i < texts.size (); ++i) {
		if (!write_all (fd, record_of (evaluate (texts[i])))) {
			_exit (1);
		}
	}
	_exit (0);
}

using Clock = std::chrono::steady_clock;

/* Reads the child's records into results from next on, each within the
 * time limit of the one before (the first within the start limit); false
 * when the child must be stopped. */
bool
collect (int fd, std::vector<ScannedDescriptor>& results, size_t& next)
{
	std::string buf;
	Clock::time_point deadline = Clock::now () + std::chrono::milliseconds (scan_start_limit_ms);
	char chunk[65536];
	while (next < results.size ()) {
		auto const left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now ());
		if (left.count () <= 0) {
			results[next].outcome = ScannedDescriptor::TimedOut;
			return false;
		}
		struct pollfd p = { fd, POLLIN, 0 };
		int const ready = poll (&p, 1, (int) left.count ());
		if (ready < 0 && errno == EINTR) {
			continue;
		}
		if (ready == 0) {
			continue; // the deadline above says so
		}
		ssize_t const n = ready < 0 ? -1 : read (fd, chunk, sizeof (chunk));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			/* the child died inside this text */
			results[next].outcome = ScannedDescriptor::Broken;
			return false;
		}
		buf.append (chunk, (size_t) n);
		uint32_t len;
		while (next < results.size () && buf.size () >= sizeof (len)) {
			memcpy (&len, buf.data (), sizeof (len));
			if (buf.size () - sizeof (len) < len) {
				break;
			}
			ScannedDescriptor d;
			if (!parse_record (buf.substr (sizeof (len), len), d)) {
				results[next].outcome = ScannedDescriptor::Broken;
				return false;
			}
			results[next++] = d;
			buf.erase (0, sizeof (len) + len);
			deadline = Clock::now () + std::chrono::milliseconds (scan_time_limit_ms);
		}
	}
	return true;
}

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

std::vector<ScannedDescriptor>
scan_in_children (std::vector<std::string> const& texts)
{
	std::vector<ScannedDescriptor> results (texts.size ());
	size_t next = 0;
	while (next < texts.size ()) {
		int fds[2];
		if (pipe2 (fds, O_CLOEXEC) != 0) {
			break;
		}
		pid_t const pid = fork ();
		if (pid < 0) {
			close (fds[0]);
			close (fds[1]);
			break;
		}
		if (pid == 0) {
			close (fds[0]);
			child_scan (texts, next, fds[1]);
		}
		close (fds[1]);
		if (!collect (fds[0], results, next)) {
			kill (pid, SIGKILL);
			++next; // the text that stopped it; a new child takes the rest
		}
		close (fds[0]);
		while (waitpid (pid, nullptr, 0) < 0 && errno == EINTR) {
		}
	}
	/* no child could be started: the rest is not run in this process */
	for (; next < texts.size (); ++next) {
		results[next].outcome = ScannedDescriptor::Broken;
	}
	return results;
}

/* A text's descriptor depends on the text alone, so each is scanned once:
 * the GUI asks again for the same scripts (a hook's parameters, each
 * listing), and a fork of a large process is slow and, under a
 * sanitizer's allocator, may stall its child. A stop by time or a broken
 * child says nothing of the text and is tried again next time. */
std::mutex known_lock;
std::unordered_map<std::string, ScannedDescriptor> known;
size_t const known_cap = 512;

bool
lasting (ScannedDescriptor const& d)
{
	return d.outcome != ScannedDescriptor::TimedOut && d.outcome != ScannedDescriptor::Broken;
}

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
