/*
 * Backs variant type checks, the clearing of import lists and nested progress. Progress keeps a
 * stack of slices of the overall 0..1 range: ascend() pushes one, set_progress() maps its argument
 * into the top one, descend() pops it.
 */
#include "sorrel/import_status.h"
#include "sorrel/progress.h"
#include "sorrel/source.h"
#include "sorrel/variant.h"

#include <kiln/compose.h>

namespace SORREL {

const char*
Variant::type_name (Type t)
{
	switch (t) {
	case NOTHING: return "nothing";
	case BEATS:   return "beats";
	case BOOL:    return "bool";
	case DOUBLE:  return "double";
	case FLOAT:   return "float";
	case INT:     return "int";
	case LONG:    return "long";
	case PATH:    return "path";
	case STRING:  return "string";
	case URI:     return "uri";
	}
	return "unknown";
}

void
Variant::check (Type t) const
{
	if (_type != t) {
		throw std::domain_error (string_compose ("get_%1 called on %2 variant", type_name (t), type_name (_type)));
	}
}

void
ImportStatus::clear ()
{
	sources.clear ();
	paths.clear ();
}

void
Progress::set_progress (float p)
{
	p = std::min (1.f, std::max (0.f, p));
	_overall = _levels.empty () ? p : _levels.back ().base + p * _levels.back ().span;
	set_overall_progress (_overall);
}

void
Progress::ascend (float span)
{
	/* a nested step covers `span` of its parent, starting where it stands */
	const float parent = _levels.empty () ? 1.f : _levels.back ().span;
	// With 0.2 done and no level open, ascend (0.5) pushes base 0.2 and span 0.5; set_progress
	// (0.5) then reports 0.45.
	_levels.push_back (Level { _overall, parent * std::min (1.f, std::max (0.f, span)) });
}

void
Progress::descend ()
{
	if (!_levels.empty ()) {
		Level l = _levels.back ();
		_levels.pop_back ();
		// Counts the step as complete even if it stopped short, so the next ascend() starts at its
		// end.
		_overall = l.base + l.span;
	}
}

} // namespace SORREL
