/*
 * Guards the typed getters: each one calls check before it touches the union or the string, so a
 * wrong request throws instead of reading a member that was not set for that type.
 */
#include "sorrel/variant.h"

#include <kiln/compose.h>

namespace SORREL {

const char*
Variant::type_name (Type t)
{
	switch (t) {
	case NOTHING:
		return "nothing";
	case BEATS:
		return "beats";
	case BOOL:
		return "bool";
	case DOUBLE:
		return "double";
	case FLOAT:
		return "float";
	case INT:
		return "int";
	case LONG:
		return "long";
	case PATH:
		return "path";
	case STRING:
		return "string";
	case URI:
		return "uri";
	}
	return "unknown";
}

void
Variant::check (Type t) const
{
	// The match is exact, without conversion: get_double on a FLOAT variant throws too.
	if (_type != t) {
		throw std::domain_error (
			string_compose ("get_%1 called on %2 variant", type_name (t), type_name (_type)));
	}
}

} // namespace SORREL
