#include "sorrel/progress.h"

namespace SORREL {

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
	_levels.push_back (Level { _overall, parent * std::min (1.f, std::max (0.f, span)) });
}

void
Progress::descend ()
{
	if (!_levels.empty ()) {
		Level l = _levels.back ();
		_levels.pop_back ();
		_overall = l.base + l.span;
	}
}

} // namespace SORREL
