/* The engine library's life: init () and cleanup () run once, in the main
 * thread, before and after every other use of the library. They see the
 * whole engine, so they hand the floors below what comes from above them
 * (the Lua bindings the session scripts' interpreter is given). */
#pragma once

namespace SORREL {

/* Starts the library (enum names, the per-thread request pools, the
 * configuration) and binds its translation domain "sorrel6" to localedir
 * (when given); true on success. The flags select nothing yet. */
bool init (bool with_vst, bool try_optimization, const char* localedir, bool with_gui = false);
void cleanup ();
bool initialized ();

} // namespace SORREL
