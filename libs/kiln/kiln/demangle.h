/* Type names for saved state: demangle_symbol turns a compiler type name
   into its namespace-qualified class name ("SORREL::Locations");
   demangled_name gives that of an object's dynamic type.

   Any thread; allocates. */

#ifndef KILN_DEMANGLE_H
#define KILN_DEMANGLE_H

#include <string>
#include <typeinfo>

namespace Kiln {

/* the input itself when it is not a mangled name */
std::string demangle_symbol (std::string const& mangled_symbol);

template <typename T>
std::string
demangled_name (T const& obj)
{
	return demangle_symbol (typeid (obj).name ());
}

} // namespace Kiln

#endif
