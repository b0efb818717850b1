#include "tableau/scroll_group.h"

namespace SorrelCanvas {

ScrollGroup::ScrollGroup (Container* parent, ScrollSensitivity s)
	: Container (parent)
	, _sensitivity (s)
{
}

void
ScrollGroup::scroll_to (Duple const& d)
{
	/* the canvas redraws everything after a scroll: no damage here */
	_scroll_offset =
		Duple ((_sensitivity & ScrollsHorizontally) ? d.x : 0, (_sensitivity & ScrollsVertically) ? d.y : 0);
}

Duple
ScrollGroup::origin () const
{
	return Duple (position ().x - _scroll_offset.x, position ().y - _scroll_offset.y);
}

} // namespace SorrelCanvas
