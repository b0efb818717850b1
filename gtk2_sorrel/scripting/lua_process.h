/* What GUI scripts reach of the program's actions and of other programs:
 * SorrelUI.actionlist () gives a table per action group mapping each
 * labelled action's label to its path; os.execute (command) runs a
 * program and waits for it, os.forkexec (program, ...) starts one and
 * returns at once.
 *
 * A program is always started with its arguments as they are, never by
 * a shell: os.execute splits its command into words (quotes and
 * backslashes work as in a shell, nothing else does) and runs the first
 * word, looked up on PATH, with the others as arguments. The child's
 * input is closed and what it prints is dropped.
 *
 * GUI thread only; os.execute blocks it until the program ends.
 */
#pragma once

struct lua_State;

namespace LuaProcess {

/* SorrelUI.actionlist */
void bind_actionlist (lua_State*);
/* os.execute and os.forkexec, or (unbind) neither */
void bind_processes (lua_State*);
void unbind_processes (lua_State*);

} // namespace LuaProcess
