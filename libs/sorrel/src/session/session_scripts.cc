/* The session's session scripts: one interpreter of their own, shared by
 * the GUI thread (registering, removing, saving) and the process thread
 * (running), which only tries the lock so that a cycle never waits.
 *
 * A script is bounded wherever it runs: its loading (top level and
 * factory) and each cycle's call get an instruction budget and a time
 * limit that a pcall or a coroutine cannot reset, also inside one long
 * call of the string library, the interpreter a memory cap, and it
 * reaches only what the process thread may call (LuaBindings::process).
 * A script past a bound is refused or removed with a message.
 *
 * The process thread never logs, allocates in C++ or emits: what a cycle
 * has to tell (a script's print, a script it gave up on) goes as a record
 * into a ring that the engine's notifier drains (emit_pending_rt_notices),
 * which also takes the failed scripts out of the list. */

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <lua5.3/lua.hpp>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/ringbuffer.h>
#include <kiln/xml++.h>

#include "luabridge/luabridge.h"
#include "sorrel/audioengine.h"
#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"
#include "sorrel/session_scripts.h"

namespace SORREL {

namespace {

/* what the interpreter is given (SessionScripts::set_binder) */
std::atomic<SessionScripts::Binder> binder { nullptr };

/* instructions a script may run while it loads, and in one cycle */
long const load_budget = 10000000;
long const cycle_budget = 1000000;
/* and the time the script's thread spends, which also bounds what one
 * call of the library takes: far more than the budget needs, even under a
 * sanitizer, and than filling the memory cap takes */
int64_t const load_time_ns = 5000000000LL;
int64_t const cycle_time_ns = 1000000000LL;
/* instructions between looks at the budget */
int const hook_period = 1000;
/* looks at the budget between two at the clock, a system call */
long const clock_period = 16;
/* what the interpreter of all of a session's scripts may hold */
size_t const memory_cap = (size_t) 64 << 20;
/* room for what cycles tell between two looks of the notifier; a
 * record's text is cut to what fits in one */
uint32_t const notice_ring_size = 32768;
size_t const notice_max = 1024;
char const notice_print = 'p';
char const notice_removed = 'r';

} // namespace

struct SessionScripts::Interpreter {
	/* reached from the interpreter's allocator and its count hook */
	struct Bounds {
		lua_Alloc base = nullptr;
		void* base_ud = nullptr;
		size_t used = 0;
		/* only scripts are held to the cap: the glue around their calls
		 * runs unprotected, where a refusal would end the program */
		bool capped = false;
		long budget = 0;
		long spent = 0;
		/* the thread's CPU time: what other work on the machine takes
		 * is not the script's */
		int64_t deadline_ns = INT64_MAX;
		bool budget_spent = false;
	};

	struct Script {
		std::string name;
		std::string text;
		LuaScriptParamList args;
		int fn; /* registry reference of the function the factory returned */
		/* it raised in a cycle: it runs no more and goes with the next
		 * drain (or change of the list) */
		bool failed = false;
	};

	std::mutex lock;
	Bounds bounds;
	std::unique_ptr<LuaState> lua; /* made with the first script */
	Kiln::ScopedConnection print_connection;
	std::vector<Script> scripts;
	/* kept with scripts under the lock: a cycle with none costs one load */
	std::atomic<bool> any { false };
	void counted () { any.store (!scripts.empty (), std::memory_order_relaxed); }

	/* records of the cycles (kind, 16-bit length, text), written under
	 * the lock, read under drain_lock */
	Kiln::RingBuffer<char> notices { notice_ring_size };
	std::atomic<uint32_t> lost { 0 };
	std::mutex drain_lock;
	/* under the lock: the scripts run in a cycle, not in a GUI call */
	bool in_cycle = false;

	/* the process thread's side: one record, or a count of it lost */
	void note (char kind, char const* a, size_t alen, char const* b = nullptr, size_t blen = 0)
	{
		char rec[3 + notice_max];
		size_t const an = std::min (alen, notice_max);
		size_t const bn = b ? std::min (blen, notice_max - an - (an < notice_max ? 1 : 0)) : 0;
		size_t len = an;
		memcpy (rec + 3, a, an);
		if (b && an < notice_max) {
			rec[3 + len++] = '\0';
			memcpy (rec + 3 + len, b, bn);
			len += bn;
		}
		rec[0] = kind;
		rec[1] = (char) (len & 0xff);
		rec[2] = (char) (len >> 8);
		if (notices.write_space () < 3 + len) {
			lost.fetch_add (1, std::memory_order_relaxed);
			return;
		}
		notices.write (rec, (uint32_t) (3 + len));
	}

	/* under the lock, off the process thread */
	void purge_failed (lua_State* L)
	{
		for (auto i = scripts.begin (); i != scripts.end ();) {
			if (!i->failed) {
				++i;
				continue;
			}
			luaL_unref (L, LUA_REGISTRYINDEX, i->fn);
			i = scripts.erase (i);
		}
		counted ();
	}
};

SessionScripts::SessionScripts (Session& s)
	: _session (s)
	, _interp (new Interpreter)
{
}

SessionScripts::~SessionScripts () = default;

SessionScripts&
Session::scripts ()
{
	return *_scripts;
}

namespace {

SessionScripts::Interpreter::Bounds&
bounds_of (lua_State* L)
{
	void* ud = nullptr;
	lua_getallocf (L, &ud);
	return *static_cast<SessionScripts::Interpreter::Bounds*> (ud);
}

void*
capped_alloc (void* ud, void* ptr, size_t osize, size_t nsize)
{
	SessionScripts::Interpreter::Bounds& b = *static_cast<SessionScripts::Interpreter::Bounds*> (ud);
	size_t const old = ptr ? osize : 0;
	if (b.capped && nsize > old && b.used - old + nsize > memory_cap) {
		return nullptr;
	}
	void* r = b.base (b.base_ud, ptr, osize, nsize);
	if (r || nsize == 0) {
		b.used = b.used - old + nsize;
	}
	return r;
}

int64_t
thread_ns ()
{
	timespec t;
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
	return (int64_t) t.tv_sec * 1000000000LL + t.tv_nsec;
}

void
count_hook (lua_State* L, lua_Debug*)
{
	SessionScripts::Interpreter::Bounds& b = bounds_of (L);
	b.spent += hook_period;
	if (b.spent <= b.budget && ((b.spent / hook_period) % clock_period != 0 || thread_ns () <= b.deadline_ns)) {
		return;
	}
	b.budget_spent = true;
	LuaState::set_stopped (L, true);
	/* from now on at every instruction of this thread: a pcall that
	 * caught the error must not buy the script more time */
	lua_sethook (L, &count_hook, LUA_MASKCOUNT, 1);
	luaL_error (L, "the script ran past its budget of %d instructions", (int) b.budget);
}

/* lua_pcall within a budget of instructions and the memory cap. On
 * failure the error is popped and its text (or the bound that was passed)
 * written to why (cut to its size); nothing is allocated for it, in the
 * interpreter (which may be at its cap) or outside: the process thread
 * calls this too. */
bool
bounded_pcall (lua_State* L, int nargs, int nresults, long budget, char* why, size_t why_size)
{
	SessionScripts::Interpreter::Bounds& b = bounds_of (L);
	b.budget = budget;
	b.spent = 0;
	b.deadline_ns = thread_ns () + (budget == cycle_budget ? cycle_time_ns : load_time_ns);
	b.budget_spent = false;
	LuaState::set_stopped (L, false);
	b.capped = true;
	lua_sethook (L, &count_hook, LUA_MASKCOUNT, hook_period);
	int const rc = lua_pcall (L, nargs, nresults, 0);
	b.capped = false;
	lua_sethook (L, &count_hook, LUA_MASKCOUNT, hook_period);
	b.budget = LONG_MAX;
	b.deadline_ns = INT64_MAX;
	if (rc == LUA_OK && !b.budget_spent) {
		return true;
	}
	if (rc == LUA_OK) {
		/* a coroutine caught the bound's error and the call ended: it
		 * passed its bound all the same, and what it left goes */
		lua_pop (L, nresults);
		lua_pushnil (L);
	}
	if (b.budget_spent) {
		snprintf (why, why_size, "it runs too long (over %ld instructions at once)", budget);
	} else if (rc == LUA_ERRMEM) {
		/* a refusal the collector made good is no failure: only one
		 * that ended the call is */
		snprintf (why, why_size, "it needs more than %zu MB of memory", memory_cap >> 20);
	} else if (lua_type (L, -1) == LUA_TSTRING) {
		snprintf (why, why_size, "%s", lua_tostring (L, -1));
	} else {
		snprintf (why, why_size, "it raised an error that is not a text");
	}
	lua_pop (L, 1);
	return false;
}

bool
bounded_pcall (lua_State* L, int nargs, int nresults, long budget, std::string& why)
{
	char text[notice_max];
	if (bounded_pcall (L, nargs, nresults, budget, text, sizeof (text))) {
		return true;
	}
	why = text;
	return false;
}

/* print for the session's interpreter: in a cycle (the process thread)
 * into the ring, cut to one record; elsewhere (the GUI thread loading a
 * script) to the log at once. Only Lua API calls and plain copies while
 * an error may longjmp out. */
int
session_print (lua_State* L)
{
	SessionScripts::Interpreter* ss =
		static_cast<SessionScripts::Interpreter*> (lua_touserdata (L, lua_upvalueindex (1)));
	int const n = lua_gettop (L);
	if (ss->in_cycle) {
		char text[notice_max];
		size_t len = 0;
		for (int i = 1; i <= n && len < sizeof (text); ++i) {
			if (i > 1) {
				text[len++] = '\t';
			}
			size_t l = 0;
			char const* s = luaL_tolstring (L, i, &l);
			size_t const k = std::min (l, sizeof (text) - len);
			memcpy (text + len, s, k);
			len += k;
			lua_pop (L, 1);
		}
		ss->note (notice_print, text, len);
		return 0;
	}
	luaL_Buffer b;
	luaL_buffinit (L, &b);
	for (int i = 1; i <= n; ++i) {
		if (i > 1) {
			luaL_addchar (&b, '\t');
		}
		luaL_tolstring (L, i, 0);
		luaL_addvalue (&b);
	}
	luaL_pushresult (&b);
	size_t len = 0;
	char const* s = lua_tolstring (L, -1, &len);
	/* C++ exceptions must not unwind through the interpreter */
	try {
		Kiln::info << "session script: " << std::string (s, len) << endmsg;
	} catch (...) {
	}
	return 0;
}

std::string
pop_error (lua_State* L)
{
	std::string e = lua_isstring (L, -1) ? lua_tostring (L, -1) : "error without a message";
	lua_pop (L, 1);
	return e;
}

/* Runs the script in a table of its own over the shared globals and
 * leaves what its factory returned on the stack; throws on any failure. */
void
push_factory_function (lua_State* L, std::string const& script, LuaScriptParamList const& args)
{
	int const top = lua_gettop (L);
	auto fail = [&] (std::string const& e) {
		lua_settop (L, top);
		/* what the script made goes now, not in a cycle */
		lua_gc (L, LUA_GCCOLLECT, 0);
		throw luabridge::LuaException (e);
	};
	/* source text only: a compiled chunk is not checked by the interpreter */
	if (luaL_loadbufferx (L, script.data (), script.size (), "=session script", "t") != LUA_OK) {
		fail (pop_error (L));
	}
	lua_newtable (L);
	lua_newtable (L);
	lua_getglobal (L, "_G");
	lua_setfield (L, -2, "__index");
	lua_setmetatable (L, -2);
	int const env = lua_gettop (L);
	lua_pushvalue (L, env);
	lua_setupvalue (L, env - 1, 1);
	lua_pushvalue (L, env - 1);
	std::string why;
	if (!bounded_pcall (L, 0, 0, load_budget, why)) {
		fail (why);
	}
	/* raw: a metamethod of the script's would run here unbounded */
	lua_pushstring (L, "factory");
	lua_rawget (L, env);
	if (!lua_isfunction (L, -1)) {
		fail ("the script has no factory function");
	}
	{
		luabridge::LuaRef t = luabridge::LuaRef::newTable (L);
		LuaScriptParams::params_to_ref (&t, args);
		t.push ();
	}
	if (!bounded_pcall (L, 1, 1, load_budget, why)) {
		fail (why);
	}
	if (!lua_isfunction (L, -1)) {
		fail ("the factory returned no function");
	}
	lua_replace (L, top + 1);
	lua_settop (L, top + 1);
}

} // namespace

void
SessionScripts::set_binder (Binder b)
{
	binder.store (b);
}

void
SessionScripts::register_lua_function (std::string const& name, std::string const& script,
				       LuaScriptParamList const& args)
{
	SessionScripts::Interpreter& ss (*_interp);
	{
		std::lock_guard<std::mutex> lm (ss.lock);
		if (name.empty ()) {
			throw SessionException ("a session script needs a name");
		}
		if (std::any_of (ss.scripts.begin (), ss.scripts.end (),
				 [&] (SessionScripts::Interpreter::Script const& s) {
					 return !s.failed && s.name == name;
				 })) {
			throw SessionException (string_compose ("a session script named \"%1\" exists already", name));
		}
		if (!ss.lua) {
			ss.lua.reset (new LuaState);
			ss.lua->sandbox (true);
			lua_State* L = ss.lua->getState ();
			SessionScripts::Interpreter::Bounds& b = ss.bounds;
			b.base = lua_getallocf (L, &b.base_ud);
			b.used = (size_t) lua_gc (L, LUA_GCCOUNT, 0) * 1024 + (size_t) lua_gc (L, LUA_GCCOUNTB, 0);
			b.budget = LONG_MAX;
			lua_setallocf (L, &capped_alloc, &b);
			lua_sethook (L, &count_hook, LUA_MASKCOUNT, hook_period);
			if (Binder bind = binder.load ()) {
				bind (L, _session);
			}
			/* a script file opens with its catalogue header, a call of this */
			ss.lua->do_command ("function sorrel () end");
			/* what the interpreter itself reports (the glue's errors) */
			ss.lua->Print.connect_same_thread (
				ss.print_connection,
				+[] (std::string s) { Kiln::info << "session script: " << s << endmsg; });
			lua_pushlightuserdata (L, &ss);
			lua_pushcclosure (L, &session_print, 1);
			lua_setglobal (L, "print");
		}
		lua_State* L = ss.lua->getState ();
		ss.purge_failed (L);
		push_factory_function (L, script, args);
		ss.scripts.push_back ({ name, script, args, luaL_ref (L, LUA_REGISTRYINDEX) });
		ss.counted ();
	}
	_session.set_dirty ();
	LuaScriptsChanged (); /* EMIT SIGNAL */
}

bool
SessionScripts::unregister_lua_function (std::string const& name)
{
	SessionScripts::Interpreter& ss (*_interp);
	{
		std::lock_guard<std::mutex> lm (ss.lock);
		auto i = std::find_if (
			ss.scripts.begin (), ss.scripts.end (),
			[&] (SessionScripts::Interpreter::Script const& s) { return !s.failed && s.name == name; });
		if (i == ss.scripts.end ()) {
			return false;
		}
		luaL_unref (ss.lua->getState (), LUA_REGISTRYINDEX, i->fn);
		ss.scripts.erase (i);
		ss.counted ();
		ss.lua->collect_garbage ();
	}
	_session.set_dirty ();
	LuaScriptsChanged (); /* EMIT SIGNAL */
	return true;
}

std::vector<std::string>
SessionScripts::registered_lua_functions ()
{
	SessionScripts::Interpreter& ss (*_interp);
	std::lock_guard<std::mutex> lm (ss.lock);
	std::vector<std::string> r;
	for (SessionScripts::Interpreter::Script const& s : ss.scripts) {
		if (!s.failed) {
			r.push_back (s.name);
		}
	}
	return r;
}

void
SessionScripts::run_session_scripts (pframes_t nframes)
{
	SessionScripts::Interpreter& ss (*_interp);
	if (!ss.any.load (std::memory_order_relaxed)) {
		return;
	}
	std::unique_lock<std::mutex> lm (ss.lock, std::try_to_lock);
	if (!lm.owns_lock () || ss.scripts.empty ()) {
		return;
	}
	lua_State* L = ss.lua->getState ();
	uint32_t const told_before = ss.notices.read_space ();
	uint32_t const lost_before = ss.lost.load (std::memory_order_relaxed);
	ss.in_cycle = true;
	for (SessionScripts::Interpreter::Script& s : ss.scripts) {
		if (s.failed) {
			continue;
		}
		lua_rawgeti (L, LUA_REGISTRYINDEX, s.fn);
		lua_pushinteger (L, nframes);
		char why[notice_max];
		if (bounded_pcall (L, 1, 0, cycle_budget, why, sizeof (why))) {
			continue;
		}
		s.failed = true;
		ss.note (notice_removed, s.name.data (), s.name.size (), why, strlen (why));
	}
	ss.lua->collect_garbage_step ();
	ss.in_cycle = false;
	bool const told =
		ss.notices.read_space () != told_before || ss.lost.load (std::memory_order_relaxed) != lost_before;
	lm.unlock ();
	if (told) {
		if (AudioEngine* e = AudioEngine::instance ()) {
			e->wake_notifier ();
		}
	}
}

void
SessionScripts::emit_session_script_notices ()
{
	SessionScripts::Interpreter& ss (*_interp);
	std::lock_guard<std::mutex> dl (ss.drain_lock);
	bool removed = false;
	char head[3];
	while (ss.notices.read_space () >= sizeof (head)) {
		/* a record is written whole: its text is there with its head */
		ss.notices.read (head, sizeof (head));
		size_t const len = (unsigned char) head[1] | ((size_t) (unsigned char) head[2] << 8);
		std::string text (len, '\0');
		ss.notices.read (&text[0], (uint32_t) len);
		if (head[0] == notice_print) {
			Kiln::info << "session script: " << text << endmsg;
			continue;
		}
		size_t const split = text.find ('\0');
		std::string const name = text.substr (0, split);
		std::string const why = split == std::string::npos ? std::string () : text.substr (split + 1);
		Kiln::error << string_compose ("Session script '%1' raised an error and was removed: %2", name, why)
			    << endmsg;
		removed = true;
	}
	if (uint32_t const lost = ss.lost.exchange (0, std::memory_order_relaxed)) {
		Kiln::warning << string_compose ("%1 messages of session scripts were lost: they came faster "
						 "than they could be shown",
						 lost)
			      << endmsg;
	}
	if (!removed) {
		return;
	}
	{
		std::lock_guard<std::mutex> lm (ss.lock);
		if (ss.lua) {
			ss.purge_failed (ss.lua->getState ());
		}
	}
	LuaScriptsChanged (); /* EMIT SIGNAL */
}

void
SessionScripts::drop_session_scripts ()
{
	SessionScripts::Interpreter& ss (*_interp);
	std::lock_guard<std::mutex> lm (ss.lock);
	ss.scripts.clear ();
	ss.counted ();
	ss.print_connection.disconnect ();
	/* the interpreter holds engine objects: it goes before they do */
	ss.lua.reset ();
}

XMLNode*
SessionScripts::session_scripts_state ()
{
	SessionScripts::Interpreter& ss (*_interp);
	std::lock_guard<std::mutex> lm (ss.lock);
	XMLNode* node = new XMLNode ("Scripts");
	for (SessionScripts::Interpreter::Script const& s : ss.scripts) {
		if (s.failed) {
			continue;
		}
		XMLNode* sn = node->add_child ("Script");
		sn->set_property ("name", s.name);
		sn->add_child ("Code")->add_content (s.text);
		for (LuaScriptParamPtr const& p : s.args) {
			if (!p->optional || p->is_set) {
				XMLNode* an = sn->add_child ("Arg");
				an->set_property ("name", p->name);
				an->set_property ("value", p->value);
			}
		}
	}
	return node;
}

void
SessionScripts::load_session_scripts (XMLNode const& node)
{
	for (XMLNode* sn : node.children ("Script")) {
		std::string name;
		sn->get_property ("name", name);
		XMLNode const* code = sn->child ("Code");
		LuaScriptParamList args;
		for (XMLNode* an : sn->children ("Arg")) {
			std::string n, v;
			if (an->get_property ("name", n) && an->get_property ("value", v)) {
				LuaScriptParamPtr p (new LuaScriptParam (n, "", v, false, false));
				p->is_set = true;
				args.push_back (p);
			}
		}
		try {
			register_lua_function (name, code ? code->child_content () : std::string (), args);
		} catch (std::exception const& e) {
			Kiln::error << string_compose ("Session script '%1' could not be loaded: %2", name, e.what ())
				    << endmsg;
		}
	}
}

} // namespace SORREL
