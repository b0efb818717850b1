#include "tableau/scroll_group.h"

#include <algorithm>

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
	/* the group sits elsewhere in its parent now */
	extent_changed ();
}

void
ScrollGroup::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	/* in the group's coordinates its place starts at the scroll offset */
	Rect const own (std::max (area.x0, _scroll_offset.x), std::max (area.y0, _scroll_offset.y), area.x1, area.y1);
	if (own.x0 >= own.x1 || own.y0 >= own.y1) {
		return;
	}
	ctx->save ();
	ctx->rectangle (own.x0, own.y0, own.x1 - own.x0, own.y1 - own.y0);
	ctx->clip ();
	render_children (own, ctx);
	ctx->restore ();
}

Duple
ScrollGroup::origin () const
{
	return Duple (position ().x - _scroll_offset.x, position ().y - _scroll_offset.y);
}

} // namespace SorrelCanvas
