/*
 * Empties the sources, paths and errors of an import together.
 */
#include "sorrel/import_status.h"

#include "sorrel/source.h"

namespace SORREL {

void
ImportStatus::clear ()
{
	sources.clear ();
	paths.clear ();
	errors.clear ();
}

} // namespace SORREL
