/* LuaState: one Lua 5.3 interpreter with the standard libraries, whose
 * print goes to the Print signal instead of standard output, an optional
 * sandbox, chunks run in protected mode and garbage collection on demand.
 * The string functions that can run long in one call report to the count
 * hook (lua_bounded_library.h), so a hook bounds them too. A script's
 * xpcall handler runs only while no bound has stopped the script: the
 * error a count hook raises runs the handler with every hook off, where
 * nothing would end it.
 *
 * A LuaState belongs to the thread that uses it; it does not lock.
 * Running a chunk allocates and may block for as long as the chunk runs.
 * Print is emitted in that thread, inside the call that prints. */
#pragma once

#include <string>

#include <kiln/signals.h>

struct lua_State;

class LuaState
{
public:
	LuaState ();
	virtual ~LuaState ();

	LuaState (LuaState const&) = delete;
	LuaState& operator= (LuaState const&) = delete;

	/* Runs a chunk ("=lua" is its name); 0 on success. A compile or run
	 * error is emitted on Print and gives -1. */
	int do_command (std::string const&);
	int do_file (std::string const&);

	/* Full collection, and one incremental step. */
	void collect_garbage ();
	void collect_garbage_step (int kbytes = -1);

	/* Removes what reaches outside the interpreter: loading files and
	 * modules, debug, os.execute/exit/getenv and, unless rt_safe is
	 * false, io and os.remove/rename/tmpname; load takes source text
	 * only. A finalizer (__gc) runs where the collector runs, beyond
	 * every bound: a real-time sandbox refuses a table one, the other runs
	 * it through the caller like any chunk, its error printed. With false
	 * the files stay in reach, and with them a way to start programs:
	 * io.popen, or a file that something runs later. */
	void sandbox (bool rt_safe = false);

	lua_State* getState () { return L; }

	/* Whether a bound (a budget, a time limit, the user's stop) stopped
	 * the script that runs: a hook that raises its bound's error sets it,
	 * the owner clears it before the next run. Allocates nothing, so the
	 * process thread and a hook may call both. */
	static void set_stopped (lua_State*, bool);
	static bool stopped (lua_State*);

	/* How do_command, do_file and pcall call a function: lua_pcall
	 * (without a message handler) unless the owner bounds its runs, as
	 * the GUI does with its time limit and the user's stop. A new state
	 * takes the default caller, which a program sets once. */
	typedef int (*Caller) (lua_State*, int nargs, int nresults);
	void set_caller (Caller c) { _caller = c; }
	static void set_default_caller (Caller);
	/* the function below its nargs arguments, through the caller */
	int pcall (int nargs, int nresults);

	/* Each text the interpreter prints: print's arguments joined with
	 * tabs, and error messages. */
	Kiln::Signal1<void, std::string> Print;

protected:
	lua_State* L;
	Caller _caller;

private:
	void init ();
	void print (std::string const&);
	static int _print (lua_State*);
	static int _setmetatable (lua_State*);
	static int _finalize (lua_State*);
};
