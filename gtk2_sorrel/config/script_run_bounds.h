/* ScriptRunBounds: the bounds of every script the GUI runs (action
 * scripts, hooks, the scripting window, the script manager's Add and
 * Call, setup and template scripts). A run may spend so much time running
 * Lua (the time spent inside one long call of an engine binding, which is
 * work the script asked for, does not count) and so many instructions,
 * the long calls of the string library included; past either it is
 * stopped with an error. Once a run has kept the GUI for a second, a
 * small window says which script runs and offers to stop it (its button,
 * Return or Escape); Ctrl+Q stops it too and then quits as asked.
 *
 * Runs nest (a hook called from inside an action script): the bounds are
 * the outermost run's.
 *
 * GUI thread only. While a run is shown, only the stop window's events
 * are handled; the others are kept and handed back to the main loop when
 * the run is over. */
#pragma once

#include <string>

struct lua_State;

namespace ScriptRunBounds {

/* lua_pcall (no message handler) within the bounds; on a stop the error
 * on the stack says why. Called off the GUI thread (or in a child the
 * program forked), it is plain lua_pcall. */
int pcall (lua_State*, int nargs, int nresults);

/* makes the calling thread the GUI thread, and pcall the way every
 * interpreter made from now on runs its chunks (LuaState's default
 * caller); once is enough */
void install ();

/* whether the last outermost run was stopped by a bound or the user,
 * and why; how many outermost runs were stopped so far, for a caller
 * whose one gesture makes several runs (a look at a script, then its
 * run): a stop ends the gesture */
bool last_run_stopped ();
std::string last_stop_reason ();
unsigned stops ();

/* for tests: the time (seconds of Lua) and the instructions a run may
 * take, and when the stop window shows; each <= 0 for the built-in one */
void set_limits (double seconds, double instructions, double show_after_seconds);

} // namespace ScriptRunBounds
