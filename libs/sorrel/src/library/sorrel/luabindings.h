/* LuaBindings: what the engine offers Lua scripts, registered into an
 * interpreter with the luabridge layer.
 *
 *   stddef:  the "C" namespace (helpers over C++ values)
 *   common:  the engine classes in "SORREL": routes, tracks, busses and
 *            their controls, playlists, regions, sources, locations,
 *            the audio engine, and "SORREL.DSP" level conversions
 *   session: the Session class (routes, tracks, import, transport,
 *            locations, undo, save)
 *   process: what a session script may reach, all of it safe to call
 *            from the process thread: the session's names, rate,
 *            transport position and routes, the routes' controls (read
 *            and set) and "SORREL.DSP"; the session's calls that wait,
 *            change its routes or write files raise an error saying so
 *            (the script is then removed). Instead of common and session.
 *   osc:     the "SORREL.OSC" namespace
 *   set_session: publishes the session as the global "Session" (nil for
 *            none); objects of a previous session held by scripts are
 *            dropped, so that a script can never reach a deleted one
 *   give_session_scripts: hands stddef, process and set_session to the
 *            session scripts' interpreter (SessionScripts::set_binder);
 *            SORREL::init calls it, and a program that links these
 *            bindings has them given before main
 *
 * Call from the thread that owns the interpreter; registration allocates. */
#pragma once

struct lua_State;

namespace SORREL {

class Session;

namespace LuaBindings {

void stddef (lua_State*);
void common (lua_State*);
void session (lua_State*);
void process (lua_State*);
void osc (lua_State*);
void set_session (lua_State*, Session*);
void give_session_scripts ();

} // namespace LuaBindings
} // namespace SORREL
