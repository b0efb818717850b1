/* Debug flags: named bits that parts of the program register and test,
   set from a comma-separated list (the -D option, SORREL_DEBUG_FLAGS).

   Register at start-up from the main thread; tests of bits may run in any
   thread (plain reads). */

#ifndef KILN_DEBUG_H
#define KILN_DEBUG_H

#include <cstdint>
#include <string>

namespace Kiln {

/* a new bit under that name (at most 64) */
uint64_t new_debug_bit (char const* name);
uint64_t debug_bits ();

/* Sets the bits named in the list. "list" or "help" prints the known
   names and returns 1 (the caller then ends); unknown names are reported
   on standard error and skipped. 0 otherwise. */
int parse_debug_options (char const* options);
void list_debug_options ();

} // namespace Kiln

#endif
