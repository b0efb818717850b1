/* The string and table functions of the Lua library that can run for
 * minutes inside one call (a backtracking pattern, a huge repetition or
 * concatenation), where no instruction hook looks: replaced by ones that
 * do the same and, after as many steps of their own as the count hook's
 * count, call that hook as if that many instructions had run. Whatever
 * bounds a script by its count hook (an instruction budget, a time limit,
 * a stop the user asked for) so reaches into these calls too; without a
 * count hook they only run.
 *
 * Replaced: string.find, string.match, string.gmatch, string.gsub,
 * string.rep and table.concat (the string methods are the string table's,
 * so s:find is the same). Their results and their errors are those of the
 * functions they replace.
 *
 * The thread that owns the interpreter; allocates as the originals do. */
#pragma once

struct lua_State;

namespace SORREL {

/* replaces the functions in the interpreter's "string" and "table"
 * libraries, which must be open */
void bound_library_calls (lua_State*);

} // namespace SORREL
